#!/usr/bin/env python3
"""Builds the six word-list files in data/ from the UTF-8 sources in data/word_lists/.

The English lists are built the same way from data/word_lists/en/ into data/en/.

The sources hold one entry per line in UTF-8 with LF line ends, so they can be edited with any
editor. The game reads code page 437 with CR LF line ends; this script converts and checks.

    data/make_word_lists.py          write data/*.txt
    data/make_word_lists.py --check  only check that data/*.txt are up to date

Checks on every entry: no empty line, no leading or trailing blank, first character above "!"
(the game skips other lines), only printable ASCII and the letters listed in LETTERS, no
duplicates; reasons start in lower case and end in "!" or "."; the longest offer built from
the lists fits in three screen rows.
"""

import argparse
import pathlib
import sys

DATA = pathlib.Path(__file__).resolve().parent
ROOT = DATA.parent
SOURCES = DATA / "word_lists"

# A language: where its sources are, where its lists go, and the pieces its offers join the
# entries with (the person offer's first, between the names, before the reason; the car offer's
# first and before the reason; the gang offer's first and last).
LANGUAGES = {
    "fi": (SOURCES, DATA, ("Tapa ", " ", ", ", "Tuhoa ", ", ", "Hyökkää ", " kimppuun.")),
    "en": (SOURCES / "en", DATA / "en", ("Kill ", " ", ", ", "Destroy the ", ", ", "Attack the ", ".")),
}

LETTERS = "äöåÄÖÅéüÜ"  # the non-ASCII letters the lists may use, all in code page 437
SCREEN_COLS = 80
MAX_ROWS = 3

# name: (minimum count, maximum entry length, is a reason)
LISTS = {
    "Nimet.txt": (400, 20, False),
    "Nimet2.txt": (400, 24, False),
    "jengit.txt": (120, 40, False),
    "autot.txt": (120, 40, False),
    "Syy1.txt": (200, 119, True),
    "Syy2.txt": (150, 119, True),
}


def read_source(sources, name):
    text = (sources / name).read_text(encoding="utf-8")
    if not text.endswith("\n"):
        raise ValueError(f"{name}: the last line has no line end")
    return text[:-1].split("\n")


def check_entries(name, entries):
    minimum, max_length, is_reason = LISTS[name]
    problems = []
    seen = {}
    for number, entry in enumerate(entries, start=1):
        where = f"{name}:{number}: {entry!r}"
        if not entry:
            problems.append(f"{where}: empty line")
            continue
        if entry != entry.strip():
            problems.append(f"{where}: leading or trailing blank")
        if entry[0] < "!":
            problems.append(f"{where}: the game skips a line starting with a blank or control")
        elif entry[0] == "!":
            problems.append(f"{where}: starts with '!' (the game skips a lone '!')")
        bad = [c for c in entry if not (" " <= c <= "~" or c in LETTERS)]
        if bad:
            problems.append(f"{where}: characters outside the allowed set: {bad!r}")
        if len(entry) > max_length:
            problems.append(f"{where}: longer than {max_length}")
        if entry in seen:
            problems.append(f"{where}: duplicate of line {seen[entry]}")
        seen.setdefault(entry, number)
        if is_reason:
            if not entry[0].islower():
                problems.append(f"{where}: a reason must start in lower case")
            if entry[-1] not in "!.":
                problems.append(f"{where}: a reason must end in '!' or '.'")
        elif entry.endswith("."):
            problems.append(f"{where}: must not end in '.' (the game adds one)")
    if len(entries) < minimum:
        problems.append(f"{name}: {len(entries)} entries, at least {minimum} wanted")
    return problems


def check_offer_lengths(lists, pieces):
    longest = {name: max(map(len, entries)) for name, entries in lists.items()}
    kill, between, before_reason, destroy, before_car_reason, attack, after_gang = map(len, pieces)
    widest = {
        "person offer": kill
        + longest["Nimet.txt"]
        + between
        + longest["Nimet2.txt"]
        + before_reason
        + longest["Syy1.txt"],
        "car offer": destroy + longest["autot.txt"] + before_car_reason + longest["Syy2.txt"],
        "gang offer": attack + longest["jengit.txt"] + after_gang,
    }
    return [
        f"the longest {what} takes {width} columns, more than {MAX_ROWS} rows"
        for what, width in widest.items()
        if width > MAX_ROWS * SCREEN_COLS
    ]


def encode(entries):
    return "".join(entry + "\r\n" for entry in entries).encode("cp437")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="only check data/ is up to date")
    args = parser.parse_args()

    stale = []
    for sources, out, pieces in LANGUAGES.values():
        lists = {name: read_source(sources, name) for name in LISTS}
        problems = []
        for name, entries in lists.items():
            problems += [f"{sources.relative_to(ROOT)}/{p}" for p in check_entries(name, entries)]
        if not problems:
            problems += check_offer_lengths(lists, pieces)
        if problems:
            print("\n".join(problems), file=sys.stderr)
            return 1
        for name, entries in lists.items():
            target = out / name
            wanted = encode(entries)
            if target.exists() and target.read_bytes() == wanted:
                continue
            if args.check:
                stale.append(str(target.relative_to(ROOT)))
                continue
            out.mkdir(exist_ok=True)
            target.write_bytes(wanted)
            print(f"wrote {target.relative_to(ROOT)}: {len(entries)} entries")
    if stale:
        print("out of date: " + ", ".join(stale), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
