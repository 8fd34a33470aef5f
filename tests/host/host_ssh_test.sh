#!/bin/bash
# --host behind a real sshd on a loopback port, its own configuration, host key and
# authorized_keys in a scratch folder, and real `ssh -tt` clients in tmux panes: A plays to
# the hub; B watches A, sees A's hub and then A's next screen live; A's connection is killed
# and A, connecting again, goes on on the same screen; A's career ends in bankruptcy and is in
# the hall B's menu shows; a command is refused, --plain plays plain; one watcher a game and
# the idle time are kept; a third
# connection past --max-players 2 is told and disconnected.
# Usage: host_ssh_test.sh KALMARITARI. Without sshd, ssh or tmux it skips (status 77).
set -u
kr=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
sshd=$(command -v sshd || echo /usr/sbin/sshd)
for need in "$sshd" ssh ssh-keygen tmux python3; do
    command -v "$need" >/dev/null 2>&1 || { echo "host_ssh_test: skipped: no $need"; exit 77; }
done

tmp=$(mktemp -d)
sock=kr_host_$$
cleanup() {
    [ -n "${KR_KEEP:-}" ] || tmux -L "$sock" kill-server 2>/dev/null
    [ -f "$tmp/sshd.pid" ] && kill "$(cat "$tmp/sshd.pid")" 2>/dev/null
    [ -n "${KR_KEEP:-}" ] && { echo "kept $tmp"; return; }
    rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
    echo "host_ssh_test: FAIL: $*" >&2
    for pane in A B C; do
        echo "--- pane $pane" >&2
        tmux -L "$sock" capture-pane -p -t "$pane" >&2
    done
    echo "--- sshd" >&2
    tail -20 "$tmp/sshd.log" >&2
    exit 1
}

ssh-keygen -q -t ed25519 -N '' -f "$tmp/host_key"
for who in a b c; do ssh-keygen -q -t ed25519 -N '' -C "$who" -f "$tmp/$who"; done
cat "$tmp"/a.pub "$tmp"/b.pub "$tmp"/c.pub >"$tmp/authorized_keys"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p /run/sshd 2>/dev/null
cat >"$tmp/sshd_config" <<CONF
Port $port
ListenAddress 127.0.0.1
HostKey $tmp/host_key
PidFile $tmp/sshd.pid
AuthorizedKeysFile $tmp/authorized_keys
StrictModes no
UsePAM no
PasswordAuthentication no
KbdInteractiveAuthentication no
PubkeyAuthentication yes
PermitRootLogin prohibit-password
ExposeAuthInfo yes
PermitTTY yes
AllowTcpForwarding no
AllowAgentForwarding no
AllowStreamLocalForwarding no
X11Forwarding no
PermitTunnel no
AcceptEnv LANG LC_ALL LC_CTYPE
ForceCommand $tmp/host.sh
CONF
# The host's options for the next connections: the test changes them between its parts.
echo "--max-players 2" >"$tmp/options"
cat >"$tmp/host.sh" <<HOST
#!/bin/sh
exec $kr --host $tmp/dir \$(cat $tmp/options)
HOST
chmod +x "$tmp/host.sh"
"$sshd" -f "$tmp/sshd_config" -E "$tmp/sshd.log" || fail "sshd did not start"
for _ in $(seq 50); do [ -s "$tmp/sshd.pid" ] && break; sleep 0.1; done

connect() {  # pane key [args]
    local pane=$1 key=$2
    shift 2
    tmux -L "$sock" kill-session -t "$pane" 2>/dev/null
    tmux -L "$sock" new-session -d -s "$pane" -x 80 -y 25 \
        "LANG=C.UTF-8 ssh -tt -F /dev/null -o SendEnv=LANG -p $port -i $tmp/$key -o IdentitiesOnly=yes -o BatchMode=yes \
-o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o LogLevel=ERROR \
$(id -un)@127.0.0.1 $*; echo; echo '[ended]'; sleep 600"
}
screen() { tmux -L "$sock" capture-pane -p -t "$1"; }
send() {
    local pane=$1
    shift
    tmux -L "$sock" send-keys -t "$pane" "$@"
}
wait_for() {  # pane what text...
    local pane=$1 what=$2
    shift 2
    for _ in $(seq 600); do
        local s ok=1
        s=$(screen "$pane")
        for text in "$@"; do grep -qF -- "$text" <<<"$s" || ok=0; done
        [ $ok = 1 ] && return 0
        sleep 0.1
    done
    fail "$pane: $what: no \"$*\" on the screen"
}
# A screen that has stopped changing.
settled() {
    local last now
    last=$(screen "$1")
    for _ in $(seq 50); do
        sleep 0.2
        now=$(screen "$1")
        [ "$now" = "$last" ] && { printf '%s\n' "$now"; return; }
        last=$now
    done
    printf '%s\n' "$now"
}

# A's first visit: language, name, the menu, the game's title, a career to the hub.
connect A a
wait_for A "first visit" "Valitse kieli"
send A s
wait_for A "the name" "Anna nimi:"
send A -l Aino
send A Enter
wait_for A "the menu" "Pelaaja: Aino" "(P) Pelaa" "(K) Katso peliä"
send A p
wait_for A "the title" "(U) Uusi peli"
send A u
wait_for A "the game's name" "Anna nimi:"
send A -l Zorro
send A Enter
wait_for A "the hub" "(D) Diilerit"

# B, in English, watches A: A's hub, then A's next screen as it comes.
connect B b
wait_for B "first visit" "Valitse kieli"
send B e
wait_for B "the name" "Your name:"
send B -l Aino
send B Enter
wait_for B "a name taken" "taken"
send B -l Bertta
send B Enter
wait_for B "the menu" "(W) Watch a game"
send B w
wait_for B "the live games" "Aino" "(1)"
send B 1
wait_for B "A's hub" "(D) Diilerit"
[ "$(settled B)" = "$(settled A)" ] || fail "B does not see A's hub as A does"

# Each player is kept by the key's fingerprint as ssh-keygen shows it, with the name and
# language chosen.
for who in "a Aino fi" "b Bertta en"; do
    set -- $who
    fp=$(ssh-keygen -lf "$tmp/$1.pub" | cut -d' ' -f2)
    got=$(python3 -c 'import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
print("|".join(str(x) for x in db.execute("SELECT name, lang FROM players WHERE fingerprint=?", (sys.argv[2],)).fetchone() or ()))' "$tmp/dir/host.sqlite3" "$fp")
    [ "$got" = "$2|$3" ] || fail "player $1 ($fp) kept as \"$got\", not \"$2|$3\""
done

# The third connection is past --max-players 2.
connect C c
wait_for C "the host full" "[ended]"
screen C | grep -qF "täynnä" || fail "C was not told the host is full"

send A d
wait_for A "the dealers" "Keskitason"
a_dealers=$(settled A)
grep -qF "(D) Diilerit" <<<"$a_dealers" && fail "A's D did not leave the hub"
wait_for B "the dealers, live" "Keskitason"
[ "$(settled B)" = "$a_dealers" ] || fail "B does not follow A live"
send B q
wait_for B "back to the list" "(B) Back"
send B b
wait_for B "B's menu" "(W) Watch a game"

# A's connection is killed; A connects again and goes on where it stopped.
tmux -L "$sock" kill-session -t A
sleep 1
connect A a
wait_for A "A's menu again" "(P) Jatka uraa"
send A p
wait_for A "the dealers again" "Keskitason"
[ "$(settled A)" = "$a_dealers" ] || fail "A did not go on on the same screen"

# Bankruptcy: thirty visits to the drug den spend what it takes, and the month's end ends it.
send A p
wait_for A "back at the hub" "(D) Diilerit"
for visit in $(seq 30); do
    send A h
    for _ in $(seq 100); do grep -qF "(D) Diilerit" <<<"$(screen A)" || break; sleep 0.05; done
    send A Space
    wait_for A "back from visit $visit" "(D) Diilerit"
done
send A s
wait_for A "the menu after the career" "(P) Pelaa" "Pelaaja: Aino"

# A's career is in the host's hall, under A's name on the host, as B's menu shows it.
send B h
wait_for B "the hall" "Hall of fame" "Aino" "bankrupt"
grep -qF "Zorro" <<<"$(screen B)" && fail "the hall shows the name typed in the game, not A's"
send B Space
wait_for B "B's menu again" "(W) Watch a game"

send A l
wait_for A "A leaves" "[ended]"
send B q
wait_for B "B leaves" "[ended]"

# Nothing but the game: a command is refused in one line; --plain is the plain mode.
connect C a ls
wait_for C "a command refused" "[ended]"
screen C | grep -qF "this host takes no command but --plain" || fail "ls was not refused"
connect C a -- --plain
wait_for C "the plain menu" "Pelaaja: Aino"
send C l Enter
wait_for C "plain, leaving" "[ended]"

# One watcher a game, and sessions that idle are ended, the run kept.
echo "--max-players 4 --max-watchers 1 --idle 0.25" >"$tmp/options"
connect A a
wait_for A "A's menu" "(P) Pelaa"
send A p
wait_for A "a new career's title" "(U) Uusi peli"
connect B b
wait_for B "B's menu" "(W) Watch a game"
send B w
wait_for B "the live games" "Aino" "(1)"
send B 1
wait_for B "B watches A" "(U) Uusi peli"
connect C c
wait_for C "first visit" "Valitse kieli"
send C s
wait_for C "the name" "Anna nimi:"
send C -l Cecilia
send C Enter
wait_for C "the menu" "(K) Katso peliä"
send C k
wait_for C "the live games" "Aino" "(1)"
send C 1
wait_for C "one watcher only" "Peliä katsoo jo niin moni kuin voi."
connect D c -- --plain
wait_for D "the plain menu" "Pelaaja: Cecilia"
for pane in A B C D; do wait_for "$pane" "$pane idles out" "[ended]"; done
screen A | grep -qF "Olit liian kauan poissa" || fail "A was not told why the session ended"
echo "host_ssh_test: ok"
