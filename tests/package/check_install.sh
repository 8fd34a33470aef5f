#!/usr/bin/env bash
# Installs a build tree into a temporary prefix and checks what lands there: exactly the
# expected files, each accepted by its own validator, and a program that runs.
# Usage: check_install.sh BUILD_DIR WITH_ICON WITH_WINDOW WITH_FONT WITH_ENGLISH (each 0 or
# 1). Exits 77 when a validator is missing.
set -euo pipefail
build=$1
with_icon=${2:-0}
with_window=${3:-0}
with_font=${4:-0}
with_english=${5:-0}
for tool in mandoc man desktop-file-validate appstreamcli; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed" >&2; exit 77; }
done
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
prefix=$root/usr
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }

expected=(
    games/kalmaritari
    share/kalmaritari/Nimet.txt share/kalmaritari/Nimet2.txt share/kalmaritari/jengit.txt
    share/kalmaritari/autot.txt share/kalmaritari/Syy1.txt share/kalmaritari/Syy2.txt
    share/man/man6/kalmaritari.6.gz
    share/bash-completion/completions/kalmaritari
    share/doc/kalmaritari/README.md.gz
    share/doc/kalmaritari/copyright share/doc/kalmaritari/changelog.gz
    share/lintian/overrides/kalmaritari
)
expected+=(share/kalmaritari/en/Nimet.txt share/kalmaritari/en/Nimet2.txt
    share/kalmaritari/en/jengit.txt share/kalmaritari/en/autot.txt
    share/kalmaritari/en/Syy1.txt share/kalmaritari/en/Syy2.txt)
# The English catalog, where msgfmt made it.
[ "$with_english" = 1 ] && expected+=(share/locale/en/LC_MESSAGES/kalmaritari.mo)
# The menu entry opens the window, so it comes with the window only.
[ "$with_window" = 1 ] && expected+=(share/applications/kalmaritari.desktop
    share/metainfo/io.github.kalmaritari.kalmaritari.metainfo.xml
    lib/games/kalmaritari/kalmaritari-window.so)
[ "$with_font" = 1 ] && expected+=(share/kalmaritari/default8x16.psf.gz)
if [ "$with_icon" = 1 ]; then
    for size in 16 32 48 64 128 256; do
        expected+=("share/icons/hicolor/${size}x${size}/apps/kalmaritari.png")
    done
fi
diff -u <(printf '%s\n' "${expected[@]}" | sort) <(cd "$prefix" && find . -type f | sed 's|^\./||' | sort) ||
    fail "installed files differ from the expected (- expected, + installed)"

page=$prefix/share/man/man6/kalmaritari.6.gz
mandoc -Tlint -W warning "$page" || fail "mandoc -Tlint on the manual page"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man --warnings: $warnings"

# bash-completion loads it by the command's name: it must define that command's completion.
completion=$prefix/share/bash-completion/completions/kalmaritari
bash -n "$completion" || fail "bash -n on the completion"
[ "$(bash --norc -c "source '$completion' && complete -p kalmaritari")" = \
    "complete -F _kalmaritari kalmaritari" ] || fail "the completion does not complete kalmaritari"

if [ "$with_window" = 1 ]; then
    desktop=$prefix/share/applications/kalmaritari.desktop
    desktop-file-validate "$desktop" || fail "desktop-file-validate"
    grep -Eqx 'Exec=/([^ ]+/)?games/kalmaritari --window' "$desktop" ||
        fail "the desktop entry does not open the window: $(grep ^Exec= "$desktop")"
fi

# The whole tree, so that the AppStream file's desktop entry is found too.
appstreamcli validate-tree --no-net --pedantic "$root" >&2 || fail "appstreamcli validate-tree"

version=$(cd / && "$prefix/games/kalmaritari" --version </dev/null)
[ "${version%%$'\n'*}" = "kalmaritari $(sed -n 's/^kalmaritari (\([^)]*\)).*/\1/p;q' \
    "$(dirname "${BASH_SOURCE[0]}")/../../packaging/changelog")" ] ||
    fail "the installed program says: $version"
# The window's module is found where it is installed, and only it brings SDL.
if [ "$with_window" = 1 ]; then
    said=$(cd / && env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/games/kalmaritari" --window \
        </dev/null 2>&1) && fail "--window with no display succeeded: $said"
    [[ "$said" == *"no display"* ]] || fail "the installed program's --window: $said"
    ! readelf -d "$prefix/games/kalmaritari" | grep -q 'NEEDED.*libSDL2' ||
        fail "the program links SDL2 itself"
fi
echo "install tree OK: ${#expected[@]} files" >&2
