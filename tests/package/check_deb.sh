#!/usr/bin/env bash
# Checks a built .deb as a player's system would meet it: its control fields, lintian, and the
# program extracted with dpkg -x into a temporary root, run from an unrelated directory (so it
# finds its word lists relative to itself) in tmux up to the title screen.
# Usage: check_deb.sh PACKAGE.deb [FRONT_ENDS]   FRONT_ENDS: what --version must list
set -euo pipefail
deb=$(realpath "$1")
front_ends=${2:-}
fail() { echo "FAIL: $*" >&2; exit 1; }

field() { dpkg-deb -f "$deb" "$1"; }
version=$(field Version)
arch=$(field Architecture)
[ "$(basename "$deb")" = "kalmaritari_${version}_${arch}.deb" ] || fail "file name $(basename "$deb")"
[ "$(field Package)" = kalmaritari ] || fail "Package: $(field Package)"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
[[ "$(field Recommends)" == *console-data* ]] || fail "Recommends: $(field Recommends)"
# Computed from the program's shared libraries, so the C and C++ runtimes are there.
[[ "$(field Depends)" == *libc6* && "$(field Depends)" == *libstdc++6* ]] ||
    fail "Depends: $(field Depends)"
[ "$(field Description | wc -l)" -ge 3 ] || fail "no long description"
# Nothing is made at install time: no maintainer scripts.
control=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep -v '^$' | sort | tr '\n' ' ')
[ "$control" = "control md5sums " ] || fail "control files: $control"

# lintian: no errors. Warnings and notes are shown; the README's packaging notes say why each
# that remains is there.
report=$(lintian --display-info --display-experimental --pedantic "$deb" 2>&1 |
    grep -v '^running with root privileges' || true)
[ -z "$report" ] || printf '%s\n' "$report" >&2
! grep -q '^E:' <<<"$report" || fail "lintian reports errors"

work=$(mktemp -d)
socket=kr-package-$$
cleanup() {
    tmux -L "$socket" kill-server 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
root=$work/root
elsewhere=$work/elsewhere  # an unrelated directory, and an empty home
mkdir -p "$root" "$elsewhere"
dpkg -x "$deb" "$root"
game=$root/usr/games/kalmaritari
[ -x "$game" ] || fail "no usr/games/kalmaritari in the package"

exec_line=$(grep '^Exec=' "$root/usr/share/applications/kalmaritari.desktop")
[ "$exec_line" = "Exec=/usr/games/kalmaritari --window" ] || fail "desktop entry: $exec_line"

shown=$(cd "$elsewhere" && "$game" --version </dev/null)
[ "${shown%%$'\n'*}" = "kalmaritari $version" ] || fail "the extracted program says: $shown"
[ -z "$front_ends" ] || grep -qx "front ends: $front_ends" <<<"$shown" ||
    fail "the extracted program should have $front_ends: $shown"

if [ -e /usr/share/kalmaritari ]; then
    echo "note: /usr/share/kalmaritari exists here, so the title may come from it rather" \
        "than from the extracted tree" >&2
fi
tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -c "$elsewhere" \
    env -u XDG_DATA_HOME HOME="$elsewhere" TERM=xterm-256color \
    sh -c "'$game'; echo \"game ended: \$?\"; sleep 600"
screen=""
for _ in $(seq 1 120); do
    screen=$(tmux -L "$socket" capture-pane -p)
    grep -q '(U) Uusi peli' <<<"$screen" && break
    grep -q 'game ended' <<<"$screen" && break
    sleep 0.5
done
grep -q 'KalmaRitari' <<<"$screen" && grep -q '(U) Uusi peli' <<<"$screen" ||
    fail "the extracted game did not reach its title screen:"$'\n'"$screen"
echo "package OK: $(basename "$deb")" >&2
