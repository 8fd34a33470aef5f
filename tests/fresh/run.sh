#!/usr/bin/env bash
# The README's commands on a minimal Debian (debootstrap --variant=minbase of this machine's
# release, from the mirror its apt uses), each case in a fresh copy of that system with the
# checkout copied in, so that none profits from another's installs.
#   tests/fresh/run.sh [CASE...]     CASE: play window web package soak fuzz user windows (all by
#   default)
# The minimal system is kept as build/fresh/minbase-CODENAME.tar and the .deb files apt fetches
# in build/fresh/debs/, so later runs neither bootstrap nor download again. Needs root; where it
# cannot run it says why in one line and passes, unless KR_REQUIRE_FRESH=1 (CI), which fails.
# KR_FRESH_JOBS limits how many cases run at once (all by default).
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$ROOT/scripts/setup.sh"
FRESH=$ROOT/build/fresh
DEBS=$FRESH/debs
ALL_CASES=(play window web package soak fuzz user windows)
# Per command: generous, since on two cores the cases share them with each other's builds.
LIMIT=${KR_FRESH_TIMEOUT:-1800}

cannot_run() {
    if [ "${KR_REQUIRE_FRESH:-0}" = 1 ]; then
        echo "FAIL: the fresh-system test cannot run: $1" >&2
        exit 1
    fi
    echo "fresh: not run: $1" >&2
    exit 0
}

cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=("${ALL_CASES[@]}")
for name in "${cases[@]}"; do
    [[ " ${ALL_CASES[*]} " == *" $name "* ]] || {
        echo "usage: tests/fresh/run.sh [${ALL_CASES[*]}]..." >&2
        exit 2
    }
done

[ "$(id -u)" -eq 0 ] || cannot_run "not root (it bootstraps and enters chroots)"
os_id=$(. /etc/os-release && echo "${ID:-}")
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ "$os_id" = debian ] && [ -n "$codename" ] || cannot_run "this machine is not a Debian release"
ensure_packages debootstrap tmux

# The host's apt sources as "URI SUITE COMPONENT..." lines, from one-line .list files and
# deb822 .sources files alike.
host_sources() {
    local f
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        sed -e 's/#.*//' -e 's/\[[^]]*\]//' "$f" |
            awk '$1 == "deb" { s = $2; for (i = 3; i <= NF; ++i) s = s " " $i; print s }'
    done
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        awk '
            function flush(   u, s, nu, ns, us, ss) {
                if (v["types"] ~ /(^|[ \t])deb([ \t]|$)/ && tolower(v["enabled"]) != "no") {
                    nu = split(v["uris"], us); ns = split(v["suites"], ss)
                    for (u = 1; u <= nu; ++u) for (s = 1; s <= ns; ++s)
                        print us[u] " " ss[s] " " v["components"]
                }
                split("", v)
            }
            /^[ \t]*#/ { next }
            /^[ \t]*$/ { flush(); next }
            /^[ \t]/ { v[key] = v[key] " " $0; next }
            { key = tolower(substr($0, 1, index($0, ":") - 1)); v[key] = substr($0, index($0, ":") + 1) }
            END { flush() }' "$f"
    done
}
# Debian's own: the release, its updates and its security suite.
mapfile -t sources < <(host_sources | awk -v c="$codename" \
    '$1 ~ /debian/ && ($2 == c || $2 == c "-updates" || $2 == c "-security")' | sort -u)
# debootstrap's: the release's, debian.org's first.
mirror=$(printf '%s\n' "${sources[@]}" | awk -v c="$codename" '
    $2 == c && !any { any = $1 }
    $2 == c && $1 ~ /debian\.org/ && !org { org = $1 }
    END { print (org ? org : any) }')
[ -n "$mirror" ] || cannot_run "no Debian source for $codename in the host's apt sources"

# Mounts under DIR, deepest first.
mounts_under() {
    awk -v d="$1/" 'substr($5, 1, length(d)) == d { print $5 }' /proc/self/mountinfo | sort -r
}
# Ends what still runs inside DIR (by its root), then unmounts everything under it.
leave_system() {
    local dir=$1 p m
    for p in /proc/[0-9]*; do
        [ "$(readlink "$p/root" 2>/dev/null)" = "$dir" ] && kill -KILL "${p#/proc/}" 2>/dev/null
    done
    # Read again after each pass: an interrupted run has two of these at once on a system.
    local pass
    for pass in 1 2 3; do
        for m in $(mounts_under "$dir"); do
            umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || true
        done
        [ -z "$(mounts_under "$dir")" ] && break
    done
}
remove_dir() {
    [ -e "$1" ] || return 0
    leave_system "$1"
    [ -z "$(mounts_under "$1")" ] || { echo "FAIL: still mounted under $1" >&2; exit 1; }
    rm -rf --one-file-system "$1"
}

mkdir -p "$FRESH/probe" "$DEBS"
mount -t tmpfs probe "$FRESH/probe" 2>/dev/null && umount "$FRESH/probe" ||
    cannot_run "root here may not mount (a container without that right?)"
rmdir "$FRESH/probe"
base=$FRESH/minbase-$codename.tar
if [ ! -f "$base" ]; then
    echo "-- making a minimal $codename from $mirror" >&2
    dir=$FRESH/base
    remove_dir "$dir"
    if ! debootstrap --variant=minbase --cache-dir="$DEBS" "$codename" "$dir" "$mirror" \
        >"$FRESH/debootstrap.log" 2>&1; then
        reason=$(grep -E '^E:' "$FRESH/debootstrap.log" | tail -n 1)
        if grep -qiE 'Failed getting release|Couldn.t download|unable to resolve|connect' \
            "$FRESH/debootstrap.log"; then
            remove_dir "$dir"
            cannot_run "debootstrap cannot reach $mirror: ${reason:-see $FRESH/debootstrap.log}"
        fi
        tail -n 20 "$FRESH/debootstrap.log" >&2
        echo "FAIL: debootstrap --variant=minbase $codename $mirror" >&2
        exit 1
    fi
    printf 'deb %s\n' "${sources[@]}" >"$dir/etc/apt/sources.list"
    # apt keeps what it fetches, to be handed on to the next copies.
    { grep -rlisE 'Keep-Downloaded-Packages|/var/cache/apt/archives' "$dir/etc/apt/apt.conf.d" ||
        true; } | xargs -r rm -f
    echo 'Binary::apt::APT::Keep-Downloaded-Packages "true";' \
        >"$dir/etc/apt/apt.conf.d/90keep-downloads"
    # A throwaway system needs no fsync after every file dpkg unpacks.
    echo force-unsafe-io >"$dir/etc/dpkg/dpkg.cfg.d/90unsafe-io"
    rm -f "$dir"/var/cache/apt/archives/*.deb
    tar -C "$dir" -cf "$base.part" . && mv "$base.part" "$base"
    remove_dir "$dir"
fi

# The checkout as git knows it (changes not yet committed included), without build/.
checkout=$FRESH/checkout.tar
if git -C "$ROOT" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$ROOT" ls-files -z --cached --others --exclude-standard |
        tar -C "$ROOT" --null --ignore-failed-read -T - -cf "$checkout" 2>/dev/null
else
    tar -C "$ROOT" --exclude=./build --exclude=./.git -cf "$checkout" .
fi

# --- one case -------------------------------------------------------------------------------

# Called in a case's subshell: its own copy of the system with the checkout at /checkout.
enter_system() {
    remove_dir "$sys"
    trap leave_case EXIT
    mkdir -p "$sys/checkout"
    tar -C "$sys" -xf "$base"
    tar -C "$sys/checkout" -xf "$checkout"
    cp -l "$DEBS"/*.deb "$sys/var/cache/apt/archives/" 2>/dev/null || true
    mount -t proc proc "$sys/proc"
    local d
    for d in dev sys; do
        mount --rbind "/$d" "$sys/$d"
        mount --make-rslave "$sys/$d"
    done
    rm -f "$sys/etc/resolv.conf"
    touch "$sys/etc/resolv.conf"
    mount --bind "$(readlink -f /etc/resolv.conf)" "$sys/etc/resolv.conf"
}
leave_case() {
    tmux -L "$socket" kill-server 2>/dev/null || true
    leave_system "$sys"
    cp -l -n "$sys"/var/cache/apt/archives/*.deb "$DEBS/" 2>/dev/null || true
}

# fail COMMAND WHY: ends the case, naming the command that did not do what the README says.
fail() {
    printf '%s\n%s\n' "$1" "$2" >"$FRESH/$name.failed"
    echo "FAIL: $1: $2"
    exit 1
}

# A command line for a login shell in the system, as root or as the player.
login() {
    local user=$1 command=$2
    # TERM as where the line runs: tmux's in a pane, none without a terminal.
    printf 'env -i TERM="${TERM:-dumb}" LANG=C.UTF-8 HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin '

    if [ "$user" = root ]; then
        printf 'chroot %q /bin/bash -lc %q' "$sys" "$command"
    else
        printf 'chroot %q su - %q -c %q' "$sys" "$user" "$command"
    fi
}
# run USER COMMAND: runs it without a terminal, its output in $out, its status in $status.
run() {
    echo "\$ $2"
    out=$FRESH/$name.out
    status=0
    timeout "$LIMIT" bash -c "$(login "$1" "$2")" </dev/null >"$out" 2>&1 || status=$?
    cat "$out"
}
must_run() {
    run "$@"
    [ "$status" -eq 0 ] || fail "$2" "status $status"
}

source "$ROOT/tests/lib/tmux_screen.sh"
game_ended() {
    [ -f "$FRESH/$name.status" ] || return 1
    echo "ended with status $(cat "$FRESH/$name.status") before $1 was on the screen"
}
screen_failed() {
    tmux -L "$socket" capture-pane -p -S -40 -t kr
    fail "$1" "$2"
}
# play USER COMMAND: starts it in an 80 x 25 tmux, waits for the title and quits as a player
# does: P, the yes answer K, a key at the farewell and Esc to end the melt; status 0.
play() {
    local user=$1 command=$2 limit
    echo "\$ $command    (in tmux)"
    rm -f "$FRESH/$name.status"
    printf 'set -g remain-on-exit on\nset -g default-terminal tmux-256color\nset -g history-limit 5000\n' \
        >"$FRESH/$name.tmux.conf"
    printf '%s\necho $? >%q\n' "$(login "$user" "$command")" "$FRESH/$name.status" >"$FRESH/$name.tmux.sh"
    tmux -L "$socket" -f "$FRESH/$name.tmux.conf" new-session -d -s kr -x 80 -y 25 "bash $(printf %q "$FRESH/$name.tmux.sh")"
    wait_for "$command" "$LIMIT" "KalmaRitari" "(U) Uusi peli"
    tmux -L "$socket" send-keys -t kr P
    wait_for "$command: P at the title" 10 "Oletko Varma"
    tmux -L "$socket" send-keys -t kr -l k
    tmux -L "$socket" send-keys -t kr Enter
    wait_for "$command: K to the quit question" 10 "Press a key"
    tmux -L "$socket" send-keys -t kr Space
    tmux -L "$socket" send-keys -t kr Escape
    limit=$((SECONDS + 10))
    while [ ! -f "$FRESH/$name.status" ] && [ $SECONDS -lt $limit ]; do sleep 0.2; done
    screen
    [ -f "$FRESH/$name.status" ] || fail "$command" "still running 10s after Esc at the farewell"
    [ "$(cat "$FRESH/$name.status")" = 0 ] || fail "$command" "quit with status $(cat "$FRESH/$name.status")"
}

case_play() {
    play root "cd /checkout && ./scripts/play"
    # The run was kept in the player's runs folder, to its end line.
    local runs=("$sys"/root/.local/state/kalmaritari/run-*.rec)
    [ -f "${runs[0]}" ] || fail "./scripts/play" "no run kept in ~/.local/state/kalmaritari"
    [ "$(tail -n 1 "${runs[0]}")" = e ] || fail "./scripts/play" "the run kept has no end line"
}

case_window() {
    local command="cd /checkout && ./scripts/play --window"
    run root "$command"
    [ "$status" -eq 1 ] || fail "./scripts/play --window" "with no display: status $status, not 1"
    grep -qi 'display' "$out" || fail "./scripts/play --window" "with no display: no line saying so"
    # Built now: the answer itself takes no time.
    local start=$SECONDS
    run root "$command"
    [ "$status" -eq 1 ] && [ $((SECONDS - start)) -le 10 ] ||
        fail "./scripts/play --window" "a second time: status $status after $((SECONDS - start))s"
}

case_web() {
    must_run root "cd /checkout && ./scripts/web --build"
    local f
    for f in index.html kalmaritari.html; do
        [ -s "$sys/checkout/build/web/$f" ] || fail "./scripts/web --build" "no build/web/$f"
    done
}

case_package() {
    [ -f "$sys/checkout/scripts/package" ] ||
        fail "./scripts/package" "there is no scripts/package in this checkout"
    must_run root "cd /checkout && ./scripts/package"
    local debs=("$sys"/checkout/build/package/kalmaritari_*.deb)
    [ -f "${debs[0]}" ] || fail "./scripts/package" "no build/package/kalmaritari_*.deb"
    must_run root "cd /checkout && apt-get install -y ./build/package/kalmaritari_*.deb"
    play root "cd && /usr/games/kalmaritari"
}

case_windows() {
    must_run root "cd /checkout && ./scripts/windows"
    local zips=("$sys"/checkout/build/windows/kalmaritari-*-win64.zip)
    [ -f "${zips[0]}" ] || fail "./scripts/windows" "no build/windows/kalmaritari-*-win64.zip"
}

case_soak() {
    must_run root "cd /checkout && ./scripts/soak 20"
}

case_fuzz() {
    must_run root "cd /checkout && FUZZ_SECONDS=2 ./scripts/fuzz"
}

case_user() {
    # A machine as installed: a player's account, and package lists as fresh as apt's sources.
    must_run root "useradd -m -s /bin/bash player && cp -r /checkout /home/player/kalmaritari &&
        chown -R player:player /home/player/kalmaritari && apt-get update -qq"
    run player "cd ~/kalmaritari && ./scripts/play"
    local lines line
    lines=$(grep -E '^[[:space:]]*sudo apt-get install -y ' "$out" || true)
    [ "$status" -ne 0 ] && [ -n "$lines" ] && [ "$(wc -l <<<"$lines")" -eq 1 ] ||
        fail "./scripts/play (as a user)" "status $status, and not one sudo apt-get install line"
    line=$(sed -E 's/^[[:space:]]*sudo //' <<<"$lines")
    [[ "$line" =~ ^apt-get\ install\ -y(\ [a-z0-9][a-z0-9.+-]*)+$ ]] ||
        fail "./scripts/play (as a user)" "an install line that is not just packages: $line"
    must_run root "$line"
    play player "cd ~/kalmaritari && ./scripts/play"
}

run_case() {
    name=$1
    sys=$FRESH/case-$name
    socket=kr-fresh-$name-$$
    rm -f "$FRESH/$name.failed"
    enter_system
    "case_$name"
}

# --- all of them ----------------------------------------------------------------------------

jobs=${KR_FRESH_JOBS:-${#cases[@]}}
start=$SECONDS
pids=()
# Each case in a process group of its own, so that an interrupted run ends them whole.
set -m
stop() {
    local p c
    for p in "${pids[@]}"; do kill -- "-$p" 2>/dev/null || true; done
    set +m
    wait 2>/dev/null || true
    for c in "${cases[@]}"; do
        tmux -L "kr-fresh-$c-$$" kill-server 2>/dev/null || true
        leave_system "$FRESH/case-$c"
    done
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
for name in "${cases[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    rm -f "$FRESH/$name.passed"
    (
        began=$SECONDS
        set +e
        (set -e; run_case "$name") >"$FRESH/$name.log" 2>&1
        if [ $? -eq 0 ]; then
            touch "$FRESH/$name.passed"
            echo "-- $name: passed in $((SECONDS - began))s" >&2
        else
            echo "-- $name: FAILED after $((SECONDS - began))s" >&2
        fi
    ) &
    pids+=($!)
done
wait
trap - EXIT

failed=0
for name in "${cases[@]}"; do
    if [ -f "$FRESH/$name.passed" ]; then
        remove_dir "$FRESH/case-$name"
        rm -f "$FRESH/$name".{passed,status,tmux.conf,tmux.sh,out}
        continue
    fi
    failed=1
    if [ -f "$FRESH/$name.failed" ]; then
        { read -r command; read -r why; } <"$FRESH/$name.failed"
        echo "FAIL: fresh system, case $name: $command: $why" >&2
    else
        echo "FAIL: fresh system, case $name: could not set up its system" >&2
    fi
    tail -n 30 "$FRESH/$name.log" | sed 's/^/    /' >&2
    echo "    (whole log: $FRESH/$name.log, its system: $FRESH/case-$name)" >&2
done
echo "fresh: ${cases[*]} in $((SECONDS - start))s" >&2
exit $failed
