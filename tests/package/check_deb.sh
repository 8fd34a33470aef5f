#!/usr/bin/env bash
# Checks a built .deb as a player's system would meet it: its control fields, lintian, and the
# program extracted with dpkg -x into a temporary root, run from an unrelated directory (so it
# finds its word lists relative to itself) in tmux up to the title screen, and started by the
# menu entry's command on a private X server.
# Usage: check_deb.sh PACKAGE.deb [FRONT_ENDS]   FRONT_ENDS: what --version must list
set -euo pipefail
deb=$(realpath "$1")
front_ends=${2:-}
fail() { echo "FAIL: $*" >&2; exit 1; }

field() { dpkg-deb -f "$deb" "$1"; }
version=$(field Version)
arch=$(field Architecture)
[ "$(basename "$deb")" = "kalmaritari_${version}_${arch}.deb" ] || fail "file name $(basename "$deb")"
[ "$(field Package)" = kalmaritari ] || fail "Package: $(field Package)"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
# It carries its font, so installing it asks no question (console-data would, for a keymap).
[ -z "$(field Recommends)" ] || fail "Recommends: $(field Recommends)"
# Computed from the program's shared libraries, so the C and C++ runtimes are there, and the
# hall of fame's SQLite.
[[ "$(field Depends)" == *libc6* && "$(field Depends)" == *libstdc++6* &&
    "$(field Depends)" == *libsqlite3-0* ]] ||
    fail "Depends: $(field Depends)"
# The window's module is among the files Depends is computed from.
[[ "$front_ends" != *window* || "$(field Depends)" == *libsdl2* ]] || fail "Depends: $(field Depends)"
[ "$(field Description | wc -l)" -ge 3 ] || fail "no long description"
# Nothing is made at install time: no maintainer scripts.
control=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep -v '^$' | sort | tr '\n' ' ')
[ "$control" = "control md5sums " ] || fail "control files: $control"

# lintian: no errors. Warnings and notes are shown; the README's packaging notes say why each
# that remains is there.
report=$(lintian --display-info --display-experimental --pedantic "$deb" 2>&1 |
    grep -v '^running with root privileges' || true)
[ -z "$report" ] || printf '%s\n' "$report" >&2
! grep -q '^E:' <<<"$report" || fail "lintian reports errors"

work=$(mktemp -d)
socket=kr-package-$$
pids=()
cleanup() {
    tmux -L "$socket" kill-server 2>/dev/null || true
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
root=$work/root
elsewhere=$work/elsewhere  # an unrelated directory, and an empty home
mkdir -p "$root" "$elsewhere"
dpkg -x "$deb" "$root"
game=$root/usr/games/kalmaritari
[ -x "$game" ] || fail "no usr/games/kalmaritari in the package"

exec_line=$(grep '^Exec=' "$root/usr/share/applications/kalmaritari.desktop")
[ "$exec_line" = "Exec=/usr/games/kalmaritari --window" ] || fail "desktop entry: $exec_line"
read -r -a menu_command <<<"${exec_line#Exec=}"
menu_command[0]=$root${menu_command[0]}

shown=$(cd "$elsewhere" && "$game" --version </dev/null)
[ "${shown%%$'\n'*}" = "kalmaritari $version" ] || fail "the extracted program says: $shown"
[ -z "$front_ends" ] || grep -qx "front ends: $front_ends" <<<"$shown" ||
    fail "the extracted program should have $front_ends: $shown"

if [ -e /usr/share/kalmaritari ]; then
    echo "note: /usr/share/kalmaritari exists here, so the title may come from it rather" \
        "than from the extracted tree" >&2
fi
tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -c "$elsewhere" \
    env -u XDG_DATA_HOME HOME="$elsewhere" TERM=xterm-256color \
    sh -c "'$game'; echo \"game ended: \$?\"; sleep 600"
screen=""
for _ in $(seq 1 120); do
    screen=$(tmux -L "$socket" capture-pane -p)
    grep -q '(U) Uusi peli' <<<"$screen" && break
    grep -q 'game ended' <<<"$screen" && break
    sleep 0.5
done
grep -q 'KalmaRitari' <<<"$screen" && grep -q '(U) Uusi peli' <<<"$screen" ||
    fail "the extracted game did not reach its title screen:"$'\n'"$screen"

# The menu's command on a desktop (a private X server): no terminal, and a window opens.
if [[ "$front_ends" == *window* ]]; then
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
    pids+=($!)
    for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.2; done
    [ -s "$work/display" ] || fail "Xvfb did not start"
    display=:$(head -n 1 "$work/display")
    (cd "$elsewhere" && exec setsid env -u XDG_DATA_HOME HOME="$elsewhere" DISPLAY="$display" \
        SDL_AUDIODRIVER=dummy "${menu_command[@]}" </dev/null >"$work/window.out" 2>&1) &
    pids+=($!)
    opened=""
    for _ in $(seq 1 120); do
        opened=$(DISPLAY=$display xdotool search --name '^KalmaRitari$' 2>/dev/null || true)
        [ -n "$opened" ] && break
        kill -0 "${pids[-1]}" 2>/dev/null || break
        sleep 0.5
    done
    [ -n "$opened" ] || fail "the menu's command opened no window: $(cat "$work/window.out")"
fi
echo "package OK: $(basename "$deb")" >&2
