# What the scripts that play the game in tmux (session kr on the server $socket) read off its
# screen. Sourced; the script gives two functions of its own:
#   game_ended TEXT   true (saying how, in words that end with TEXT) once the game has ended
#   screen_failed WHAT WHY   shows what the screen held and fails the script

screen() { tmux -L "$socket" capture-pane -p -t kr 2>/dev/null; }

# wait_for WHAT SECONDS TEXT...: until every TEXT is on the screen; fails if the game ends
# first. The screen is looked at, not the clock: a slow machine only waits longer.
wait_for() {
    local what=$1 limit=$2 end text missing how
    shift 2
    end=$((SECONDS + limit))
    while [ $SECONDS -lt $end ]; do
        missing=0
        for text in "$@"; do screen | grep -qF -- "$text" || missing=1; done
        [ $missing -eq 0 ] && return 0
        if how=$(game_ended "\"$*\""); then screen_failed "$what" "$how"; fi
        sleep 0.5
    done
    screen_failed "$what" "no \"$*\" on the screen after ${limit}s"
}
