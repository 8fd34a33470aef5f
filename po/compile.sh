#!/bin/sh
# compile.sh PO MO [--endianness=big]: a UTF-8 catalog as a code page 437 .mo, checked.
# msgfmt does no conversion of its own here; it only warns that CP437 is not a name every
# system knows, which is no concern for a file only the game reads.
set -eu
po=$1 mo=$2
tmp=$mo.cp437.po
sed 's/charset=UTF-8/charset=CP437/' "$po" | iconv -f UTF-8 -t CP437 >"$tmp"
if ! msgfmt --check ${3:+"$3"} -o "$mo" "$tmp" 2>"$mo.log"; then
    cat "$mo.log" >&2
    exit 1
fi
grep -v -e 'not a portable encoding name' -e 'conversion to user' "$mo.log" >&2 || true
