#!/usr/bin/env bash
# The window is a module the program loads only when it opens a window: the program itself
# names no SDL (a game in a terminal never loads it), the module names every library it needs,
# and the program finds the module where it is installed, or says in one line why not.
# Usage: module.sh PROGRAM MODULE
set -euo pipefail
game=$1
module=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }
for lib in libSDL2 libX11 libpng; do
    ! ldd "$game" | grep -q "$lib" || fail "the program loads $lib at its start: $(ldd "$game")"
done
needed "$module" | grep -q '^libSDL2' || fail "the module does not name SDL2: $(needed "$module")"
exported=$(nm -D --defined-only "$module" | awk '$2 == "T" {print $3}')
[ "$exported" = kr_open_window_platform ] || fail "the module exports more than its entry: $exported"

lists=$(dirname "$game")  # the word lists are beside it in the build tree
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Each case: where the program is copied, what stands where the module would be, and the line.
run() {  # run DIR EXPECTED: the program in DIR opens a window with no display to open it on
    local out status=0
    out=$(cd "$lists" && env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER= "$1/kalmaritari" --window \
        </dev/null 2>&1) || status=$?
    [ "$status" -eq 1 ] || fail "$1: status $status, not 1: $out"
    [ "$(wc -l <<<"$out")" -eq 1 ] || fail "$1: more than one line: $out"
    [[ "$out" == *"$2"* ]] || fail "$1: '$out' does not say '$2'"
}
mkdir -p "$work/alone" "$work/installed/games" "$work/installed/lib/games/kalmaritari" "$work/broken"
cp "$game" "$work/alone/"
run "$work/alone" "the window is not installed (no kalmaritari-window.so in $work/lib/games/kalmaritari)"
cp "$game" "$work/installed/games/"
cp "$module" "$work/installed/lib/games/kalmaritari/"
run "$work/installed/games" "no display to open a window on"
cp "$game" "$work/broken/"
head -c 4096 /dev/zero >"$work/broken/kalmaritari-window.so"
run "$work/broken" "cannot open a window: $work/broken/kalmaritari-window.so: invalid ELF header"
echo "module OK" >&2
