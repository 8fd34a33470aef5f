#!/usr/bin/env python3
"""Writes po/kalmaritari.pot: every text the game says, as written in its sources.

A text is a run of adjacent string literals whose last one carries the _cp suffix; texts of
no letters (blanks, punctuation) need no translation and are left out. With --check, exits 1
when po/kalmaritari.pot is not what this would write.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
# The screens, the front ends' and the programs' own words to the player, and what the
# program says of the hall of fame, and the host's.
SOURCES = (
    sorted((ROOT / "src" / "screens").glob("*.cpp"))
    + sorted(
        p
        for folder in ("frontends/plain", "frontends/terminal", "frontends/window",
                       "frontends/wincon", "platform/reading", "main")
        for p in (ROOT / "src" / folder).glob("*.cpp")
    )
    + [ROOT / "src" / "main" / "hall.h", ROOT / "src" / "screens" / "host_screens.h"]
)
POT = ROOT / "po" / "kalmaritari.pot"

LITERAL = r'"(?:[^"\\\n]|\\.)*"'
RUN = re.compile(r"((?:" + LITERAL + r"\s*)*" + LITERAL + r")_cp")
PIECE = re.compile(LITERAL)

HEADER = """\
# The texts KalmaRitari shows, in the game's Finnish. Made by po/extract.py: do not edit.
#
# A translation stands where the Finnish stands: on the same row, within 80 columns, and a
# menu line keeps the form "(X) ...", where X is the key that chooses it in the language.
msgid ""
msgstr ""
"Project-Id-Version: kalmaritari\\n"
"MIME-Version: 1.0\\n"
"Content-Type: text/plain; charset=UTF-8\\n"
"Content-Transfer-Encoding: 8bit\\n"
"""


def texts():
    seen = {}
    for path in SOURCES:
        source = path.read_text(encoding="utf-8")
        for run in RUN.finditer(source):
            text = "".join(p[1:-1] for p in PIECE.findall(run.group(1)))
            if not re.search(r"[^\W\d_]", text):
                continue
            seen.setdefault(text, []).append(path.relative_to(ROOT).as_posix())
    return seen


def pot():
    out = [HEADER]
    for text, files in texts().items():
        out.append("\n#: " + " ".join(dict.fromkeys(files)) + "\n")
        out.append('msgid "' + text + '"\nmsgstr ""\n')
    return "".join(out)


def main():
    text = pot()
    if sys.argv[1:] == ["--check"]:
        if POT.read_text(encoding="utf-8") != text:
            print(f"{POT} is not current: run po/extract.py", file=sys.stderr)
            return 1
        return 0
    POT.write_text(text, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
