#!/usr/bin/env bash
# A run recorded on Linux replays on Windows to the same final screen, and one recorded on
# Windows (keys into the window under wine on Xvfb) replays on Linux to the same screen as
# there: the recording is the same file on both. Needs KR_WINDOWS_BUILD, WINE and
# KR_LINUX_GAME (the Linux build's program).
set -euo pipefail
: "${KR_WINDOWS_BUILD:?the Windows build}" "${WINE:?wine}" "${KR_LINUX_GAME:?the Linux program}"
exe=$KR_WINDOWS_BUILD/kalmaritari.exe
dir=$(mktemp -d)
xvfb=
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT
cd "$dir"
cp "$(dirname "$KR_LINUX_GAME")"/*.txt .
fail() { echo "replay_test: $*" >&2; exit 1; }
# Windows writes its text to stdout with CR LF.
unix() { tr -d '\r'; }
# replays_alike NAME FROM OTHER: NAME.rec, recorded on FROM and whole, replays on Linux to the
# hub and on OTHER to the same screen.
replays_alike() {
    local rec=$1.rec from=$2 other=$3
    grep -q '^e$' "$rec" || fail "no whole recording from $from: $(cat "$rec")"
    "$KR_LINUX_GAME" --replay "$rec" >"$1-on-linux.txt" || true
    "$WINE" "$exe" --replay "$rec" 2>/dev/null | unix >"$1-on-windows.txt" || true
    grep -q Diilerit "$1-on-linux.txt" || fail "the $from recording does not reach the hub on Linux: $(cat "$rec")"
    cmp -s "$1-on-linux.txt" "$1-on-windows.txt" ||
        fail "a $from recording replays differently on $other: $(diff "$1-on-linux.txt" "$1-on-windows.txt" | head -20)"
}

# Xvfb picks a free display itself and says which.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>display >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 1 600); do [ -s display ] && break; sleep 0.1; done
[ -s display ] || fail "Xvfb did not start"
display=:$(head -n 1 display)
export DISPLAY=$display
# Wine's session takes its display from the program that starts it: none may be left from
# programs started without one.
wineserver -w

# Linux to Windows: a new game for "testi", ended at the hub.
printf 'u\ntesti\n' | "$KR_LINUX_GAME" --plain --record linux.rec >/dev/null 2>&1 || true
replays_alike linux Linux Windows

# Windows to Linux: the same keys typed into the window.
KALMARITARI_NO_MESSAGE_BOX=1 SDL_AUDIODRIVER=dummy "$WINE" "$exe" --record windows.rec \
    >/dev/null 2>windows.err &
game=$!
# The title is up once the recording has its first present; keys before then are still taken
# in order, but the window must be there to get them.
window=
for _ in $(seq 1 1800); do
    kill -0 "$game" 2>/dev/null || fail "the game ended before its window: $(cat windows.err)"
    window=$(xdotool search --name '^KalmaRitari$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || fail "no window: $(cat windows.err)"
# Each key is sent once the screen before it has been shown (presents are recorded as "p").
presents() { grep -c '^p ' windows.rec 2>/dev/null || true; }
shown_after() {
    local before=$1
    for _ in $(seq 1 1200); do [ "$(presents)" -gt "$before" ] && return 0; sleep 0.1; done
    fail "the game showed nothing new: $(cat windows.rec)"
}
shown_after 0
before=$(presents)
xdotool key u
shown_after "$before"
xdotool type testi
xdotool key Return
# The hub: shown after the game has taken the Return (a close drops keys not yet taken).
hub_shown() { awk '/^k 0d$/ { taken = 1 } taken && /^p / { found = 1 } END { exit !found }' windows.rec; }
for _ in $(seq 1 1200); do hub_shown && break; sleep 0.1; done
hub_shown || fail "the game did not show the hub: $(cat windows.rec)"
xdotool key alt+F4
for _ in $(seq 1 600); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
kill -0 "$game" 2>/dev/null && { kill "$game"; fail "the game did not end on Alt+F4"; }
wait "$game" || true
replays_alike windows Windows Linux
