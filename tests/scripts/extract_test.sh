#!/usr/bin/env bash
# po/extract.py on a small tree of its own: a text is its run of adjacent literals with their
# escapes as written, the window's notes are texts too, texts of no letters are left out, and
# --check fails on a template that is no longer what the sources make.
# Usage: extract_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$work/po" "$work/src/screens" "$work/src/frontends/window" "$work/src/main"
touch "$work/src/main/hall.h" "$work/src/screens/host_screens.h"
cp "$source_dir/po/extract.py" "$work/po/"
cat >"$work/src/screens/a.cpp" <<'CPP'
show("Hän sanoi \"ei\" ja lähti."_cp);
show("Kaksi "
     "palaa"_cp);
show(" -- 100 --"_cp);
CPP
echo 'note("Kuva tallennettu"_cp);' >"$work/src/frontends/window/b.cpp"
python3 "$work/po/extract.py"
pot=$work/po/kalmaritari.pot
grep -qxF 'msgid "Hän sanoi \"ei\" ja lähti."' "$pot" || fail "the escaped quotes: $(cat "$pot")"
grep -qxF 'msgid "Kaksi palaa"' "$pot" || fail "adjacent literals are one text: $(cat "$pot")"
grep -qxF 'msgid "Kuva tallennettu"' "$pot" || fail "the window's note: $(cat "$pot")"
! grep -qF -- '-- 100 --' "$pot" || fail "a text of no letters"
python3 "$work/po/extract.py" --check || fail "--check on the template just written"
echo 'show("Uusi teksti"_cp);' >>"$work/src/screens/a.cpp"
status=0
python3 "$work/po/extract.py" --check 2>"$work/err" || status=$?
[ "$status" = 1 ] || fail "--check on an old template exits $status"
grep -q "is not current" "$work/err" || fail "--check says nothing: $(cat "$work/err")"
echo "extract: ok"
