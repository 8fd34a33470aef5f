#!/usr/bin/env bash
# tests/lib/tmux_screen.sh, which the fresh-system and Windows console tests play through, on a
# real tmux: wait_for returns once every text is on the screen, fails naming what is missing
# after its time, and fails at once, saying how, when the game has ended first.
# Usage: tmux_screen_test.sh SOURCE_DIR
set -uo pipefail
command -v tmux >/dev/null 2>&1 || { echo "tmux_screen_test: skipped: no tmux"; exit 0; }
work=$(mktemp -d)
socket=kr-screen-test-$$
trap 'tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$work"' EXIT
bad() { echo "FAIL: $*" >&2; exit 1; }

source "$1/tests/lib/tmux_screen.sh"
game_ended() {
    [ -f "$work/ended" ] || return 1
    echo "ended before $1"
}
# As the scripts' own: it ends the (sub)shell it runs in, noting why.
screen_failed() {
    printf '%s: %s\n' "$1" "$2" >"$work/failed"
    exit 1
}

tmux -L "$socket" new-session -d -s kr -x 80 -y 25 "printf 'KalmaRitari\n(U) Uusi peli\n'; sleep 60"
(wait_for "title" 10 "KalmaRitari" "(U) Uusi peli")
[ -f "$work/failed" ] && bad "the title was not seen: $(cat "$work/failed")"

start=$SECONDS
(wait_for "hub" 2 "KalmaRitari" "Diilerit")
[ "$(cat "$work/failed" 2>/dev/null)" = "hub: no \"KalmaRitari Diilerit\" on the screen after 2s" ] ||
    bad "a missing text: $(cat "$work/failed" 2>/dev/null)"
[ $((SECONDS - start)) -ge 2 ] || bad "gave up before its time"

rm -f "$work/failed"
touch "$work/ended"
start=$SECONDS
(wait_for "hub" 30 "Diilerit")
[ "$(cat "$work/failed" 2>/dev/null)" = "hub: ended before \"Diilerit\"" ] ||
    bad "an ended game: $(cat "$work/failed" 2>/dev/null)"
[ $((SECONDS - start)) -lt 10 ] || bad "an ended game was waited for"
echo "tmux_screen_test: ok"
