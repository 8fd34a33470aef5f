#!/usr/bin/env python3
"""Capacity of --host: many sessions at the hub at once, and many watchers.

    bench/host_bench.py KALMARITARI [PLAYERS, default 200] [WATCHERS, default 200]

Each session is a `kalmaritari --host DIR` process behind a pseudo-terminal of its own (80x25,
TERM=xterm-256color, LANG=C.UTF-8) with the environment sshd gives it (SSH_USER_AUTH naming a
key of its own), as ForceCommand would start it; sshd itself is left out, so the figures are
the game's alone. Players go through the first visit to a career's hub; watchers through
theirs to the list of games and watch one. Then: resident memory (RSS and PSS) a session, the
CPU all of them use in 10 s of idling, and key-to-screen latency (a key written to a player's
terminal until its next screen is read back there, and in each terminal watching it).
"""
import base64
import fcntl
import os
import pty
import selectors
import signal
import statistics
import struct
import sys
import tempfile
import termios
import time

GAME = os.path.abspath(sys.argv[1])
PLAYERS = int(sys.argv[2]) if len(sys.argv) > 2 else 200
WATCHERS = int(sys.argv[3]) if len(sys.argv) > 3 else 200
work = tempfile.mkdtemp(prefix="kr-host-bench-")
sel = selectors.DefaultSelector()


class Session:
    def __init__(self, n):
        auth = os.path.join(work, f"auth{n}")
        with open(auth, "w") as f:
            key = b"\0\0\0\x0bssh-ed25519\0\0\0\x20" + os.urandom(32)
            f.write("publickey ssh-ed25519 " + base64.b64encode(key).decode() + "\n")
        env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", SSH_USER_AUTH=auth)
        env.pop("SSH_ORIGINAL_COMMAND", None)
        pid, fd = pty.fork()
        if pid == 0:
            os.execve(GAME, [GAME, "--host", os.path.join(work, "dir"), "--max-players",
                             "100000", "--max-watchers", "100000"], env)
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        os.set_blocking(fd, False)
        os.set_inheritable(fd, False)  # as sshd, no session holds another one's terminal
        self.pid, self.fd, self.out, self.mark = pid, fd, b"", 0
        sel.register(fd, selectors.EVENT_READ, self)

    def send(self, data):
        self.mark = len(self.out)
        os.write(self.fd, data)

    def seen(self, text):
        return text in self.out[self.mark:]


def pump(timeout):
    for key, _ in sel.select(timeout):
        s = key.data
        try:
            s.out += os.read(s.fd, 65536)
        except OSError:
            sel.unregister(s.fd)


def wait_all(sessions, text, limit=120):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if all(s.seen(text) for s in sessions):
            return
        pump(0.05)
    missing = [s for s in sessions if not s.seen(text)]
    sys.exit(f"host_bench: {len(missing)} sessions never showed {text!r}; one of them showed "
             f"{missing[0].out[-300:]!r}")


def step(sessions, text, key):
    wait_all(sessions, text)
    for s in sessions:
        s.send(key(s) if callable(key) else key)


def first_visit(sessions, prefix):
    step(sessions, b"Valitse kieli", b"s")
    step(sessions, b"Anna nimi", lambda s: f"{prefix}{s.pid}\r".encode())


def p99(values):
    values = sorted(values)
    return values[min(len(values) - 1, int(len(values) * 0.99))] * 1000


def memory(pids):
    rss, pss = [], []
    for pid in pids:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Rss:"):
                    rss.append(int(line.split()[1]))
                elif line.startswith("Pss:"):
                    pss.append(int(line.split()[1]))
    return statistics.mean(rss) / 1024, statistics.mean(pss) / 1024


def cpu(pids):
    total = 0
    for pid in pids:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        total += int(fields[11]) + int(fields[12])
    return total / os.sysconf("SC_CLK_TCK")


def main():
    start = time.monotonic()
    players = [Session(n) for n in range(PLAYERS)]
    first_visit(players, "p")
    step(players, b"Katso", b"p")
    step(players, b"Uusi peli", b"u")
    step(players, b"Anna nimi", lambda s: f"P{s.pid}\r".encode())
    wait_all(players, b"Diilerit")
    print(f"{PLAYERS} players at the hub in {time.monotonic() - start:.1f} s")
    watchers = [Session(PLAYERS + n) for n in range(WATCHERS)]
    first_visit(watchers, "w")
    step(watchers, b"Katso", b"k")
    step(watchers, b"(1)", lambda s: str(s.pid % 9 + 1).encode())
    wait_all(watchers, b"Diilerit")
    print(f"{WATCHERS} watchers watching")
    everyone = players + watchers
    pids = [s.pid for s in everyone]

    rss, pss = memory([s.pid for s in players])
    wrss, wpss = memory([s.pid for s in watchers])
    print(f"player:  RSS {rss:.1f} MiB, PSS {pss:.1f} MiB")
    print(f"watcher: RSS {wrss:.1f} MiB, PSS {wpss:.1f} MiB")
    before = cpu(pids)
    end = time.monotonic() + 10
    while time.monotonic() < end:
        pump(0.1)
    used = cpu(pids) - before
    print(f"idle: {used:.2f} CPU seconds in 10 s for {len(pids)} sessions "
          f"({used / 10 * 100:.1f} % of one core)")

    # One player at a time: its own screen, and every terminal watching it.
    mine, theirs = [], []
    for s in players:
        for key, text in ((b"d", b"Keskitason"), (b"p", b"Diilerit")):
            for w in watchers:
                w.mark = len(w.out)
            t = time.monotonic()
            s.send(key)
            got = {}
            while time.monotonic() - t < 2 and not s.seen(text):
                pump(0.005)
            mine.append(time.monotonic() - t)
            # Watchers that watch this one show it within a second more.
            while time.monotonic() - t < 1:
                for w in watchers:
                    if w not in got and w.seen(text):
                        got[w] = time.monotonic() - t
                pump(0.005)
            theirs.extend(got.values())
    print(f"latency one at a time: player p99 {p99(mine):.1f} ms (n={len(mine)}), "
          f"watcher p99 {p99(theirs):.1f} ms (n={len(theirs)})")

    # Every player at once.
    burst = []
    for key, text in ((b"d", b"Keskitason"), (b"p", b"Diilerit")):
        t = time.monotonic()
        for s in players:
            s.send(key)
        done = {}
        while len(done) < len(players) and time.monotonic() - t < 30:
            pump(0.005)
            for s in players:
                if s not in done and s.seen(text):
                    done[s] = time.monotonic() - t
        burst.extend(done.values())
    print(f"latency all {PLAYERS} at once: player p99 {p99(burst):.1f} ms")

    for s in everyone:
        os.kill(s.pid, signal.SIGHUP)
    for s in everyone:
        os.waitpid(s.pid, 0)


if __name__ == "__main__":
    main()
