#!/usr/bin/env python3
"""Makes the single-file page: index.html with its scripts inlined (the program's script
already holds the .wasm and the data), so the page opens straight from the file system.

Usage: single_file.py INDEX_HTML PAGE_JS PROGRAM_JS OUT_HTML
"""
import sys


def inline(script: str) -> str:
    # A script's text ends at the first "</script", whatever it is part of.
    return "<script>" + script.replace("</script", "<\\/script") + "</script>"


def main() -> int:
    index, page, program, out = sys.argv[1:5]
    html = open(index, encoding="utf-8").read()
    for src, path in (("page.js", page), ("kalmaritari.js", program)):
        tag = '<script src="%s"></script>' % src
        if tag not in html:
            print("single_file.py: %s has no %s" % (index, tag), file=sys.stderr)
            return 1
        html = html.replace(tag, inline(open(path, encoding="utf-8").read()))
    with open(out, "w", encoding="utf-8") as f:
        f.write(html)
    return 0


if __name__ == "__main__":
    sys.exit(main())
