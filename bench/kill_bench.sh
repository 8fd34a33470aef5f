#!/usr/bin/env bash
# A run killed (-9) at a random moment: does its recording hold every key whose effect the
# player saw? Each trial plays keys into a career in tmux, kills the game at a random moment,
# takes the screen it left, and replays the recording it left: the replay's last screen must
# be that screen, or the file may be ahead of it (a key written, its frame not yet shown);
# it must never be behind it.
#   bench/kill_bench.sh <kalmaritari> [trials, default 40]
# Needs tmux. Prints the count of each outcome; "lost" is a failure.
set -euo pipefail
game=$(realpath "$1")
trials=${2:-40}
command -v tmux >/dev/null || { echo "kill_bench: needs tmux" >&2; exit 2; }
dir=$(mktemp -d /tmp/kr-kill-XXXXXX)
socket="kr-kill-$$-0"
cleanup() {
    tmux -L "$socket" kill-server 2>/dev/null || true
    rm -rf "$dir"
}
trap cleanup EXIT
# The word lists beside the program.
cp "$(dirname "$game")"/*.txt "$dir"/ 2>/dev/null || true

pane() { tmux -L "$socket" capture-pane -p; }
# Rows without trailing blanks, blank rows at the end dropped.
trim() { sed -e 's/ *$//' | sed -e ':a' -e '/^\n*$/{$d;N;ba' -e '}'; }
wait_for() {
    local i
    for ((i = 0; i < 300; i++)); do
        pane | grep -qF "$1" && return 0
        sleep 0.1
    done
    echo "kill_bench: no \"$1\" on the screen" >&2
    pane >&2
    return 1
}
# The recording with its last `n` keys (and all after them) taken away.
without_last_keys() {
    local file=$1 n=$2 line
    line=$(grep -n '^k ' "$file" | tail -n "$n" | head -n 1 | cut -d: -f1)
    [ -n "$line" ] && head -n $((line - 1)) "$file"
}

# (The shell's word of the kill goes to /dev/null, not onto the screen.)
# Keys that move between the hub's screens and back without an effect (no month's end, no
# farewell): the bar, the shops, the dealers, parliament, and keys that are no choice.
keys=(b Enter a o Enter u o Enter h Enter d Enter e Enter x Escape 1 Enter)
same=0 ahead=0 lost=0
for ((t = 1; t <= trials; t++)); do
    rec="$dir/run$t.rec"
    # A server of its own for each trial: a new one on the socket of one shutting down fails.
    tmux -L "$socket" kill-server 2>/dev/null || true
    socket="kr-kill-$$-$t"
    tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 \
        "cd $dir && exec 2>/dev/null && TERM=xterm-256color sh -c 'echo \$\$ > $dir/pid; exec $game --record $rec'; sleep 600"
    tmux -L "$socket" set -g status off >/dev/null
    wait_for "(U) Uusi peli"
    tmux -L "$socket" send-keys u
    wait_for "Anna nimi:"
    tmux -L "$socket" send-keys -l Pelaaja
    tmux -L "$socket" send-keys Enter
    wait_for "(S) Seuraava Kuukausi"
    for ((k = 0; k < 3 + RANDOM % 40; k++)); do
        tmux -L "$socket" send-keys "${keys[RANDOM % ${#keys[@]}]}"
        sleep "0.0$((RANDOM % 6))"
    done
    sleep "0.0$((RANDOM % 10))"
    kill -9 "$(cat "$dir/pid")"
    sleep 0.3  # what it wrote before it died reaches the screen
    pane | trim >"$dir/shown"
    "$game" --replay "$rec" 2>/dev/null | trim >"$dir/replayed" || true
    if cmp -s "$dir/shown" "$dir/replayed"; then
        same=$((same + 1))
        continue
    fi
    found=0
    for n in 1 2 3; do
        without_last_keys "$rec" "$n" >"$dir/prefix.rec" || break
        "$game" --replay "$dir/prefix.rec" 2>/dev/null | trim >"$dir/replayed" || true
        if cmp -s "$dir/shown" "$dir/replayed"; then
            found=1
            break
        fi
    done
    if [ $found = 1 ]; then
        ahead=$((ahead + 1))
    else
        lost=$((lost + 1))
        cp "$rec" "/tmp/kill_bench_lost_$t.rec"
        cp "$dir/shown" "/tmp/kill_bench_lost_$t.shown"
        echo "kill_bench: trial $t: the screen shown is not in its recording" \
            "(kept as /tmp/kill_bench_lost_$t.*)" >&2
    fi
done
echo "$trials kills: replay on the screen shown $same, file ahead of the screen $ahead," \
    "screen ahead of the file (a key lost) $lost"
[ $lost = 0 ]
