#!/usr/bin/env bash
# Every Debian package a test stage installs is in what scripts/test installs up front, so a
# full run makes one round of apt-get and no stage makes another. Reads the calls as text:
# nothing of the stages runs.
set -euo pipefail
ROOT=$1
source "$ROOT/scripts/setup.sh"
# The packages named by the ensure_packages calls in a file, its lists expanded.
packages() {
    local word
    for word in $(sed -e ':a' -e '/\\$/N; s/\\\n//; ta' "$1" | grep -o 'ensure_packages .*' |
        sed 's/^ensure_packages //; s/[;|&].*//'); do
        if [[ $word =~ ^\"\$\{(KR_PKGS_[A-Z_]+)\[@\]\}\"$ ]]; then
            local -n list=${BASH_REMATCH[1]}
            printf '%s\n' "${list[@]}"
            unset -n list
        else
            printf '%s\n' "$word"
        fi
    done
}
upfront=$(packages "$ROOT/scripts/test" | sort -u)
status=0
for stage in "$ROOT"/scripts/test.d/*.sh; do
    for pkg in $(packages "$stage"); do
        grep -qx -- "$pkg" <<<"$upfront" || {
            echo "$(basename "$stage") installs $pkg, which scripts/test does not install up front"
            status=1
        }
    done
done
exit $status
