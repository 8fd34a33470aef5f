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
grep -q '^e$' linux.rec || fail "no whole recording from Linux: $(cat linux.rec)"
"$KR_LINUX_GAME" --replay linux.rec >linux-on-linux.txt || true
"$WINE" "$exe" --replay linux.rec 2>/dev/null | unix >linux-on-windows.txt || true
grep -q Diilerit linux-on-linux.txt || fail "the Linux replay does not reach the hub"
cmp -s linux-on-linux.txt linux-on-windows.txt ||
    fail "a Linux recording replays differently on Windows: $(diff linux-on-linux.txt linux-on-windows.txt | head -20)"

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
for _ in $(seq 1 600); do grep -q '^p ' windows.rec 2>/dev/null && break; sleep 0.1; done
xdotool key u
sleep 0.5
xdotool type testi
xdotool key Return
# The hub's first present follows the name.
for _ in $(seq 1 600); do [ "$(grep -c '^p ' windows.rec)" -ge 3 ] && break; sleep 0.1; done
sleep 1
xdotool key alt+F4
for _ in $(seq 1 600); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
kill -0 "$game" 2>/dev/null && { kill "$game"; fail "the game did not end on Alt+F4"; }
wait "$game" || true
grep -q '^e$' windows.rec || fail "no whole recording from Windows: $(cat windows.rec)"
"$KR_LINUX_GAME" --replay windows.rec >windows-on-linux.txt || true
"$WINE" "$exe" --replay windows.rec 2>/dev/null | unix >windows-on-windows.txt || true
grep -q Diilerit windows-on-linux.txt || fail "the Windows recording does not reach the hub on Linux: $(cat windows.rec)"
cmp -s windows-on-linux.txt windows-on-windows.txt ||
    fail "a Windows recording replays differently on Linux: $(diff windows-on-linux.txt windows-on-windows.txt | head -20)"
