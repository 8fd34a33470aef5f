#!/usr/bin/env bash
# Every command in scripts/ answers --help and -h with its usage on stdout and status 0, and
# builds, installs and configures nothing: run from a copy of scripts/ with stand-ins for the
# tools it would set up with, each of which notes that it was called.
# Usage: help_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cp -r "$source_dir/scripts" "$work/scripts"
mkdir "$work/stubs"
for tool in apt-get dpkg-query cmake ctest cpack ninja make emcmake clang++ g++ python3 wine; do
    printf '#!/bin/sh\necho "%s $*" >>"%s/called"\nexit 1\n' "$tool" "$work" >"$work/stubs/$tool"
    chmod +x "$work/stubs/$tool"
done

commands=()
for script in "$work"/scripts/*; do
    [ -f "$script" ] && [ -x "$script" ] && commands+=("$(basename "$script")")
done
[ ${#commands[@]} -ge 7 ] || fail "only ${commands[*]} in scripts/"

# Usage: answers NAME STATUS STREAM ARGS...: scripts/NAME ARGS ends with STATUS, its usage first
# on STREAM (out or err), having run no tool and made no build/.
answers() {
    local name=$1 want=$2 stream=$3 status=0
    shift 3
    rm -f "$work/called"
    PATH=$work/stubs:$PATH "$work/scripts/$name" "$@" >"$work/out" 2>"$work/err" </dev/null ||
        status=$?
    [ "$status" = "$want" ] || fail "scripts/$name $*: status $status, not $want: $(cat "$work/err")"
    head -n 1 "$work/$stream" | grep -q "^Usage: .*scripts/$name" ||
        fail "scripts/$name $* does not give its usage on std$stream: $(head -n 3 "$work/$stream")"
    [ ! -e "$work/called" ] || fail "scripts/$name $* ran $(cat "$work/called")"
    [ ! -e "$work/build" ] || fail "scripts/$name $* made build/: $(ls -R "$work/build")"
}

for name in "${commands[@]}"; do
    for flag in --help -h; do
        answers "$name" 0 out "$flag"
        [ ! -s "$work/err" ] || fail "scripts/$name $flag says on stderr: $(cat "$work/err")"
    done
done

# A command line a command does not take ends with its usage on stderr and status 2, before
# anything is set up or built (a stray word must not start an hour of tests or a build).
while read -r name args; do
    # shellcheck disable=SC2086 # the words of the case, split on purpose
    answers "$name" 2 err $args
done <<'CASES'
test --bogus
test all
package --bogus
soak --bogus
soak many
soak 100 seven
soak 100 7 3
soak --replay
soak --replay a b
fuzz --bogus
fuzz no_such_fuzz
web --bogus
web --build now
windows --bogus
CASES

# play shows the game's own help too, once the game is built (and never builds it for that).
grep -q "once it is built" <(PATH=$work/stubs:$PATH "$work/scripts/play" --help) ||
    fail "scripts/play --help without a build does not say where the game's help is"
mkdir -p "$work/build/play"
printf '#!/bin/sh\n[ "$1" = --help ] && echo "the game'"'"'s help"\n' >"$work/build/play/kalmaritari"
chmod +x "$work/build/play/kalmaritari"
out=$(PATH=$work/stubs:$PATH "$work/scripts/play" --help)
grep -q "^Usage: scripts/play" <<<"$out" && grep -qx "the game's help" <<<"$out" ||
    fail "scripts/play --help with a build: $out"
[ ! -e "$work/called" ] || fail "scripts/play --help ran $(cat "$work/called")"
echo "${#commands[@]} commands answer --help: ${commands[*]}" >&2
