#!/usr/bin/env bash
# The Windows zip: one folder named for the version, with the window's program, the six word
# lists and their English ones, the catalog, the font, and LICENSE and README.txt with CR LF
# at every line's end (Notepad of old shows bare LF as one line). Needs KR_WINDOWS_ZIP.
set -euo pipefail
: "${KR_WINDOWS_ZIP:?the Windows zip}"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
(cd "$dir" && cmake -E tar xf "$KR_WINDOWS_ZIP")
name=$(basename "$KR_WINDOWS_ZIP" .zip)
top=$dir/$name
status=0
fail() { echo "zip_test: $*"; status=1; }
[ "$(ls "$dir")" = "$name" ] || fail "not one folder $name: $(ls "$dir")"
for f in kalmaritari.exe LICENSE README.txt default8x16.psf.gz share/locale/en/LC_MESSAGES/kalmaritari.mo \
    Nimet.txt Nimet2.txt jengit.txt autot.txt Syy1.txt Syy2.txt \
    en/Nimet.txt en/Nimet2.txt en/jengit.txt en/autot.txt en/Syy1.txt en/Syy2.txt; do
    [ -s "$top/$f" ] || fail "no $f"
done
for f in LICENSE README.txt; do
    [ -s "$top/$f" ] || continue
    # Every LF has its CR before it, and no CR stands alone.
    lf=$(tr -cd '\n' <"$top/$f" | wc -c)
    crlf=$(grep -c $'\r$' "$top/$f" || true)
    cr=$(tr -cd '\r' <"$top/$f" | wc -c)
    [ "$lf" -gt 0 ] && [ "$lf" -eq "$crlf" ] && [ "$cr" -eq "$lf" ] ||
        fail "$f: $lf line ends, $crlf of them CR LF, $cr CRs"
done
grep -q "kalmaritari-console.exe" "$top/README.txt" || fail "README.txt does not name the console's program"
grep -q -- '--lang en' "$top/README.txt" || fail "README.txt does not say how to play in English"
exit $status
