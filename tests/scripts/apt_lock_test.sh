#!/usr/bin/env bash
# The set-up waits while another apt-get or dpkg holds their locks, says so, and gives up after
# its bound with one line; apt-get is asked to wait too. The locks are files in a scratch root
# (KR_APT_ROOT), held with flock(1) and with a POSIX lock as dpkg takes it; apt-get, dpkg-query
# and id are stand-ins, so the real system is never touched.
# Usage: apt_lock_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
holders=()
cleanup() {
    for pid in "${holders[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

root=$work/root
mkdir -p "$root/var/lib/dpkg" "$root/var/lib/apt/lists" "$work/stubs"
touch "$root/var/lib/dpkg/lock-frontend" "$root/var/lib/dpkg/lock" "$root/var/lib/apt/lists/lock"
# apt-get notes its arguments, and whether a lock was still held when it started.
cat >"$work/stubs/apt-get" <<STUB
#!/bin/sh
[ -e "$work/released" ] || echo "started while the lock was held" >>"$work/apt-get"
echo "\$*" >>"$work/apt-get"
STUB
printf '#!/bin/sh\nexit 1\n' >"$work/stubs/dpkg-query"  # nothing is installed
printf '#!/bin/sh\necho 0\n' >"$work/stubs/id"            # as root
chmod +x "$work/stubs"/*

# Runs ensure_packages in a shell of its own, as a command of scripts/ does.
ensure() {
    rm -f "$work/apt-get"
    PATH=$work/stubs:$PATH KR_APT_ROOT=$root ROOT=$source_dir bash -c \
        'source "$ROOT/scripts/setup.sh"; ensure_packages some-package' >"$work/out" 2>"$work/err"
}

# Nothing holds a lock: no word of waiting, and apt-get is told how long to wait itself.
touch "$work/released"
ensure || fail "with no lock held: $(cat "$work/err")"
! grep -q Waiting "$work/err" || fail "waited for no lock: $(cat "$work/err")"
grep -q -- "-o DPkg::Lock::Timeout=600 update" "$work/apt-get" ||
    fail "apt-get was not told to wait: $(cat "$work/apt-get")"
grep -q -- "-o DPkg::Lock::Timeout=600 install -y -q some-package" "$work/apt-get" ||
    fail "apt-get install: $(cat "$work/apt-get")"

# A lock taken the two ways: flock(1), and a POSIX record lock (fcntl), which dpkg and apt use.
hold() {  # hold LOCK SECONDS: released, and "released" written, after SECONDS
    rm -f "$work/released"
    if [ "$2" = posix ]; then
        python3 -c 'import fcntl, sys, time
f = open(sys.argv[1], "w"); fcntl.lockf(f, fcntl.LOCK_EX); open(sys.argv[2], "w").close()
time.sleep(float(sys.argv[3])); open(sys.argv[4], "w").close()' \
            "$1" "$work/taken" "$3" "$work/released" >/dev/null 2>&1 &
    else
        flock "$1" sh -c ': >"$1"; sleep "$2"; : >"$3"' sh "$work/taken" "$3" "$work/released" \
            >/dev/null 2>&1 &
    fi
    holders+=($!)
    for _ in $(seq 1 50); do [ -e "$work/taken" ] && break; sleep 0.1; done
    [ -e "$work/taken" ] || fail "the lock holder did not start"
    rm -f "$work/taken"
}

for way in flock posix; do
    for lock in var/lib/dpkg/lock-frontend var/lib/apt/lists/lock; do
        hold "$root/$lock" "$way" 2
        ensure || fail "$way on $lock: $(cat "$work/err")"
        grep -q "Waiting for another apt-get or dpkg to finish (it holds $root/$lock" "$work/err" ||
            fail "$way on $lock: it did not say that it waits: $(cat "$work/err")"
        ! grep -q "while the lock was held" "$work/apt-get" ||
            fail "$way on $lock: apt-get started while the lock was held"
        grep -q "install -y -q some-package" "$work/apt-get" || fail "$way: no install"
        wait "${holders[-1]}"
    done
done

# Held beyond the bound: one line that says so, status 1, apt-get never started.
hold "$root/var/lib/dpkg/lock-frontend" flock 6
start=$SECONDS
KR_APT_LOCK_WAIT=2 ensure && fail "went on while the lock was held"
[ $((SECONDS - start)) -lt 20 ] || fail "waited $((SECONDS - start))s for a bound of 2s"
grep -q "lock-frontend is still held after 2s" "$work/err" || fail "$(cat "$work/err")"
[ ! -e "$work/apt-get" ] || fail "apt-get ran: $(cat "$work/apt-get")"
echo "apt's locks are waited for" >&2
