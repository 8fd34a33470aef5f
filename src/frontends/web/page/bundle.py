#!/usr/bin/env python3
"""Makes page.js, one classic script, from the page's modules (script/*.mjs, from
script/main.mjs): each module becomes a function run once, in the order of its imports, whose
exports its importers take. Only the forms the modules use are understood, and anything else
is refused rather than bundled wrong:

    import { a, b } from './name.mjs';
    export function f / export async function f / export const c / export class C

Usage: bundle.py ENTRY_MJS OUT_JS
"""
import pathlib
import re
import sys

IMPORT = re.compile(r"^import \{([^}]*)\} from '\./([\w-]+\.mjs)';$", re.M)
EXPORT = re.compile(r"^export (?:async function|function|const|class) (\w+)", re.M)


def fail(message):
    print("bundle.py: " + message, file=sys.stderr)
    sys.exit(1)


def main():
    if len(sys.argv) != 3:
        fail("usage: bundle.py ENTRY_MJS OUT_JS")
    entry = pathlib.Path(sys.argv[1]).resolve()
    order, visiting, sources = [], set(), {}

    def visit(path):
        if path in sources:
            return
        if path in visiting:
            fail("%s imports itself through others" % path.name)
        visiting.add(path)
        text = path.read_text(encoding="utf-8")
        for match in IMPORT.finditer(text):
            visit(path.parent / match.group(2))
        rest = IMPORT.sub("", text)
        if re.search(r"^\s*(import|export)\b", EXPORT.sub("", rest), re.M):
            fail("%s: an import or export of a form not understood" % path.name)
        sources[path] = text
        order.append(path)

    visit(entry)
    name = lambda path: "$" + re.sub(r"\W", "_", path.stem)
    out = ["// Made by bundle.py from script/*.mjs: edit those.", "'use strict';", ""]
    for path in order:
        text = sources[path]
        exports = EXPORT.findall(text)

        def take(match):
            names = [n.strip() for n in match.group(1).split(",") if n.strip()]
            return "const { %s } = %s;" % (", ".join(names), name(path.parent / match.group(2)))

        body = EXPORT.sub(lambda m: m.group(0)[len("export "):], IMPORT.sub(take, text))
        out.append("// --- %s ---" % path.name)
        out.append("const %s = (() => {" % name(path))
        out.append(body.rstrip("\n"))
        out.append("return { %s };" % ", ".join(exports))
        out.append("})();")
        out.append("")
    pathlib.Path(sys.argv[2]).write_text("\n".join(out), encoding="utf-8")


if __name__ == "__main__":
    main()
