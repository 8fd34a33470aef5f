#!/usr/bin/env bash
# The language on Windows, with the zip unpacked and its programs started in their own folder
# as Explorer starts them: an English run recorded on Linux (in the terminal, in tmux) replays
# there to the same screen, its contracts filled from the English lists and not the Finnish
# ones beside the program; with nothing in the environment, the programs speak Windows'
# display language (wine's: English); --help names the Windows folders; and the window's
# program, which has no console, sends the player to the console's program for help.
# Needs KR_WINDOWS_ZIP, WINE, KR_LINUX_GAME and tmux.
set -euo pipefail
: "${KR_WINDOWS_ZIP:?the Windows zip}" "${WINE:?wine}" "${KR_LINUX_GAME:?the Linux program}"
command -v tmux >/dev/null || { echo "language_test: no tmux" >&2; exit 1; }
dir=$(mktemp -d)
socket=kr-lang-$$
cleanup() {
    tmux -L "$socket" kill-server 2>/dev/null || true
    rm -rf "$dir"
}
trap cleanup EXIT
status=0
fail() { echo "language_test: $*" >&2; status=1; }
(cd "$dir" && cmake -E tar xf "$KR_WINDOWS_ZIP")
top=$dir/$(basename "$KR_WINDOWS_ZIP" .zip)
winpath() { printf 'Z:%s' "${1//\//\\}"; }
unix() { tr -d '\r'; }

# An English run on Linux: a new game, a dealer's contract on the screen, then Ctrl-C.
mkdir "$dir/linux"
screen() { tmux -L "$socket" capture-pane -p -t kr; }
wait_for() {
    for _ in $(seq 1 100); do screen | grep -qF -- "$1" && return 0; sleep 0.1; done
    screen >&2
    echo "language_test: no \"$1\" in the Linux game" >&2
    exit 1
}
tmux -L "$socket" new-session -d -s kr -x 80 -y 25 \
    "cd $dir/linux && TERM=xterm-256color $KR_LINUX_GAME --terminal --lang en --record en.rec; sleep 60"
wait_for "(N) New game"
tmux -L "$socket" send-keys -t kr n
wait_for "name"
tmux -L "$socket" send-keys -t kr -l testi
tmux -L "$socket" send-keys -t kr Enter
wait_for "(D) Dealers"
tmux -L "$socket" send-keys -t kr d
wait_for "(E) Dealers of easy jobs"
tmux -L "$socket" send-keys -t kr e
wait_for "(Y/N)"
tmux -L "$socket" send-keys -t kr C-c
for _ in $(seq 1 100); do grep -q '^e$' "$dir/linux/en.rec" 2>/dev/null && break; sleep 0.1; done
rec=$dir/linux/en.rec
grep -q '^e$' "$rec" || { fail "the Linux recording has no end: $(cat "$rec")"; exit 1; }
(cd "$dir/linux" && "$KR_LINUX_GAME" --replay en.rec >linux.txt) || true
grep -q '^Kill ' "$dir/linux/linux.txt" || { fail "no contract on Linux: $(cat "$dir/linux/linux.txt")"; exit 1; }

# Replayed by both programs from their own folder, in the language the recording names.
for exe in kalmaritari-console.exe kalmaritari.exe; do
    (cd "$top" && KALMARITARI_NO_MESSAGE_BOX=1 "$WINE" "$exe" --replay "$(winpath "$rec")" \
        2>"$dir/$exe.err" | unix >"$dir/$exe.txt") || true
    cmp -s "$dir/linux/linux.txt" "$dir/$exe.txt" ||
        fail "$exe in its folder replays the English run otherwise: $(cat "$dir/$exe.err")
$(diff "$dir/linux/linux.txt" "$dir/$exe.txt" | head -20)"
done

# Nothing in the environment: Windows' display language, which wine takes from its LANG.
clean='set LANG=&& set LC_ALL=&& set LC_MESSAGES=&& set LANGUAGE=&&'
(cd "$top" && LANG=en_US.UTF-8 LC_ALL= "$WINE" cmd /c "$clean kalmaritari-console.exe --help" \
    2>/dev/null | unix >"$dir/help.txt") || true
grep -qF "Enter. (Q) Quit on the title" "$dir/help.txt" ||
    fail "with nothing set, an English Windows is not spoken to in English: $(grep -F 'Enter. (' "$dir/help.txt")"
grep -qF '%LOCALAPPDATA%\kalmaritari' "$dir/help.txt" || fail "--help does not name %LOCALAPPDATA%\\kalmaritari"
tr -s ' \n' ' ' <"$dir/help.txt" | grep -qF "else Windows' display language" || fail "--help does not say the display language counts"
! grep -q 'XDG\|~/\.' "$dir/help.txt" || fail "--help names the XDG folders: $(grep 'XDG\|~/\.' "$dir/help.txt")"

# The window's program has no console to read --help in.
code=0
(cd "$top" && KALMARITARI_NO_MESSAGE_BOX=1 "$WINE" kalmaritari.exe --scale 99 >/dev/null 2>"$dir/scale.err") || code=$?
[ "$code" -eq 2 ] || fail "kalmaritari.exe --scale 99: status $code, not 2"
grep -qF "see kalmaritari-console.exe --help" "$dir/scale.err" ||
    fail "kalmaritari.exe's message does not send to the console's help: $(cat "$dir/scale.err")"

[ $status -eq 0 ] && echo "language_test: the English run replays in the zip's folder; the display language and the help are Windows'"
exit $status
