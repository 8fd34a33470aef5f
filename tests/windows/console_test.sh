#!/bin/bash
# kalmaritari-console.exe as a player meets it: under wine, in a console drawn in tmux, on the
# classic console calls (wine's VT support is partial). It reaches the title, plays to the hub
# and quits; a second run ends with Ctrl-C at the title, a third goes bankrupt (its last line
# stays), and a fourth ends with Ctrl-C drawing VT sequences. A probe of ours
# (console_probe.cpp) starts each run in its own console and reads the console's modes, code
# pages, colour table, buffer and cursor before, while and after the game runs: afterwards they
# must be as they were before, and while a name is typed the cursor stands after it.
#
# Environment: KR_WINDOWS_BUILD (the cross build, with kalmaritari-console.exe), WINE (the
# wine command, default wine), WINEPREFIX (default: a fresh one in the scratch folder).
# Without wine or tmux it skips, unless KR_REQUIRE_FRESH=1.
set -u
here=$(cd "$(dirname "$0")" && pwd)
WINE=${WINE:-wine}

missing=()
command -v tmux >/dev/null 2>&1 || missing+=(tmux)
command -v "${WINE%% *}" >/dev/null 2>&1 || missing+=(wine)
if [ ${#missing[@]} -gt 0 ]; then
    if [ "${KR_REQUIRE_FRESH:-0}" = 1 ]; then
        echo "console_test: FAIL: ${missing[*]} missing (KR_REQUIRE_FRESH=1)" >&2
        exit 1
    fi
    echo "console_test: skipped: ${missing[*]} not installed"
    exit 0
fi

fail() {
    echo "console_test: FAIL: $*" >&2
    exit 1
}
exe=${KR_WINDOWS_BUILD:?KR_WINDOWS_BUILD: the Windows cross build}/kalmaritari-console.exe
[ -f "$exe" ] || fail "no $exe"

work=$(mktemp -d)
# One tmux server a run, each on its own socket: a server still ending is never reused.
runs=0
socket=
cleanup() {
    local n
    for n in $(seq "$runs"); do
        tmux -L "kr-wincon-$$-$n" kill-server 2>/dev/null
        rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/kr-wincon-$$-$n"
    done
    [ -n "${own_prefix:-}" ] && WINEPREFIX=$WINEPREFIX wineserver -k 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
if [ -z "${WINEPREFIX:-}" ]; then
    export WINEPREFIX=$work/prefix
    own_prefix=1
fi
export WINEDEBUG=-all

# The probe is built with the cross build's own compiler.
cxx=$(sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' \
    "$KR_WINDOWS_BUILD"/CMakeFiles/*/CMakeCXXCompiler.cmake 2>/dev/null | head -n 1)
[ -n "$cxx" ] || cxx=x86_64-w64-mingw32-g++-posix
"$cxx" -std=c++20 -O2 -municode -static -o "$work/probe.exe" "$here/console_probe.cpp" ||
    fail "cannot build the console probe with $cxx"

# A path as wine's drive Z: shows it.
winpath() { printf 'Z:%s' "${1//\//\\}"; }

source "$here/../lib/tmux_screen.sh"
game_ended() {
    [ -f "$work/ended" ] || return 1
    echo "the console ended before $1"
}
screen_failed() {
    screen
    fail "$1: $2"
}
send() { tmux -L "$socket" send-keys -t kr "$@"; }
# gone WHAT SECONDS TEXT: until TEXT is no longer on the screen.
gone() {
    local what=$1 end=$((SECONDS + $2)) text=$3
    while [ $SECONDS -lt $end ]; do
        screen | grep -qF -- "$text" || return 0
        [ -f "$work/ended" ] && break
        sleep 0.3
    done
    screen
    fail "$what: \"$text\" still on the screen"
}

# start NAME WAY: the game under the probe, which shares its console, in a 100 x 30 tmux (not
# the game's own size, so that a buffer left at 80 x 25 shows), drawing the WAY given
# (KALMARITARI_CONSOLE: classic or vt).
start() {
    local name=$1 way=$2
    rm -f "$work/ended" "$work/probe.txt"
    # The pane stays after the game, with what the game left on it.
    printf 'cd %q && %s probe.exe probe.txt %q; touch ended; exec sleep 3600\n' "$work" "$WINE" \
        "\"$(winpath "$exe")\" --lang fi" >"$work/run.sh"
    [ -z "$socket" ] || tmux -L "$socket" kill-server 2>/dev/null
    runs=$((runs + 1))
    socket=kr-wincon-$$-$runs
    printf 'set -g default-terminal tmux-256color\n' >"$work/tmux.conf"
    LANG=C.UTF-8 KALMARITARI_CONSOLE=$way tmux -L "$socket" -f "$work/tmux.conf" \
        new-session -d -s kr -x 100 -y 30 "bash $work/run.sh" || fail "$name: cannot start tmux"
}

# The probe's lines so far, without Windows' line ends.
probed() { [ ! -f "$work/probe.txt" ] || tr -d '\r' <"$work/probe.txt"; }
# seen WHAT SECONDS PATTERN: until the probe has seen the console in a state that PATTERN (an
# extended regular expression) matches, while the game runs.
seen() {
    local what=$1 limit=$2 pattern=$3 end=$((SECONDS + $2))
    while [ $SECONDS -lt $end ]; do
        probed | grep -qE "^during: .*$pattern" && return 0
        [ -f "$work/ended" ] && break
        sleep 0.5
    done
    screen
    fail "$what: the console was never seen so ($pattern); it was:
$(probed | grep '^during: ')"
}

# finished NAME STATUS: the game ended with STATUS and gave the console back as it found it.
finished() {
    local name=$1 want=$2 end=$((SECONDS + 60))
    while [ ! -f "$work/ended" ] && [ $SECONDS -lt $end ]; do sleep 0.5; done
    [ -f "$work/ended" ] || { screen; fail "$name: still running a minute after the end"; }
    local before status after
    before=$(probed | sed -n 's/^before: //p')
    status=$(probed | sed -n 's/^status: //p')
    after=$(probed | sed -n 's/^after: //p')
    [ -n "$before" ] && [ "$before" != "no console" ] || fail "$name: the probe found no console"
    [ "$status" = "$want" ] || { screen; fail "$name: status $status, not $want"; }
    [ "$before" = "$after" ] || fail "$name: the console was not given back as it was:
before: $before
after:  $after"
    echo "console_test: $name: status $status, the console as before ($after)"
}

# The classic way, as wine gets it by itself: a buffer of 80 x 25 of the game's own.
start "to the hub and quit" classic
wait_for "the title" 120 "KalmaRitari" "(U) Uusi peli"
seen "at the title" 30 'buffer 80x25, window 0,0-79,24,'
send u
wait_for "U at the title" 30 "Anna nimi:"
# While a line is typed, the console's cursor stands on the cell after its text, where a
# screen reader and the player look (the console draws no cursor of its own elsewhere).
send -l Tes
wait_for "typing a name" 30 "Tes"
cell=$(screen | awk '!found && index($0, "Tes") { print index($0, "Tes") + 2 "," NR - 1; found = 1 }')
seen "the cursor after the typed text" 30 ", cursor at $cell\$"
send -l ti
send Enter
wait_for "a name" 30 "|raha:" "(S) Seuraava Kuukausi"
send P
wait_for "P at the hub" 30 "Oletko varma?"
send -l k
send Enter
wait_for "K to the quit question" 30 "Press a key"
send Space
send Escape
finished "to the hub and quit" 0

start "Ctrl-C at the title" classic
wait_for "the title" 120 "KalmaRitari" "(U) Uusi peli"
send C-c
finished "Ctrl-C at the title" 130

# Bankrupt: the game ends by itself, and its last line stays in the console after it. The drug
# den charges at random, up to 1800 a visit; thirty visits surely spend the 11000 it takes.
start "bankrupt" classic
wait_for "the title" 120 "KalmaRitari" "(U) Uusi peli"
send u
wait_for "U at the title" 30 "Anna nimi:"
# A name of this run's own: wine's prefix, and the hall of fame in it, may be kept.
bankrupt=Konkurssi$$
send -l "$bankrupt"
send Enter
wait_for "a name" 30 "|raha:" "(D) Diilerit"
for visit in $(seq 30); do
    send h
    gone "visit $visit to the drug den" 30 "(D) Diilerit"
    send Space
    wait_for "back from visit $visit" 30 "(D) Diilerit"
done
send s
finished "bankrupt" 0
screen | grep -qF "Fyrkka loppu. Harmi! THE END." ||
    { screen; fail "bankrupt: the last line did not stay in the console"; }
# The career is in the hall of fame, as the console's; the one quit at the hub is not.
hall=$(cd "$work" && $WINE "$exe" --hall --tsv 2>&1 | tr -d '\r')
printf '%s\n' "$hall" | grep -qP "^\d+\t$bankrupt\tbankrupt\t15\t-\d+\t1\t[-0-9T:]+Z\tfi\tconsole\t[0-9a-f]{64}\$" ||
    fail "bankrupt: not in the hall of fame:
$hall"
! printf '%s\n' "$hall" | grep -qP "^\d+\tTesti\t" || fail "the career quit at the hub is in the hall of fame"
echo "console_test: bankrupt: in the hall of fame"


# The VT way, asked for: wine takes the sequences only in part, so what it draws is not read,
# only that the console was switched (VT output, UTF-8) and is given back.
start "the VT way, Ctrl-C" vt
seen "the VT way" 120 'output mode [0-9a-f]*[4567cdef], code pages [0-9]+/65001,'
send C-c
finished "the VT way, Ctrl-C" 130
