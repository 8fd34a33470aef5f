#!/usr/bin/env bash
# What Explorer shows of the two programs, read back from their files (resources.py): the
# game's icon, each of its bitmap sizes pixel for pixel as the package's icon is drawn (by the
# native kr_make_icon the cross build names), and the version information of the project's
# version, naming each program's own file. Needs KR_WINDOWS_BUILD; no wine.
set -euo pipefail
: "${KR_WINDOWS_BUILD:?the Windows build}"
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
status=0
fail() { echo "resources_test: $*" >&2; status=1; }
cache=$KR_WINDOWS_BUILD/CMakeCache.txt
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$cache")
tool=$(sed -n 's/^KR_MAKE_ICON:FILEPATH=//p' "$cache")
[ -n "$version" ] || fail "no version in $cache"
[ -x "$tool" ] || { fail "the build names no native icon tool (KR_MAKE_ICON: \"$tool\")"; exit 1; }
sizes=(16 32 48 64)
"$tool" "$dir/png" "${sizes[@]}"
for exe in kalmaritari.exe kalmaritari-console.exe; do
    file=$KR_WINDOWS_BUILD/$exe
    [ -f "$file" ] || { fail "no $file"; continue; }
    python3 "$here/resources.py" "$file" version >"$dir/version" || { fail "$exe: no version"; continue; }
    for want in "FILEVERSION $version.0" "PRODUCTVERSION $version.0" "FileVersion=$version" \
        "ProductVersion=$version" "ProductName=KalmaRitari" "OriginalFilename=$exe"; do
        grep -qxF "$want" "$dir/version" || fail "$exe: no \"$want\" in its version: $(cat "$dir/version")"
    done
    python3 "$here/resources.py" "$file" ico "$dir/$exe.ico" || { fail "$exe: no icon"; continue; }
    for size in "${sizes[@]}"; do
        python3 "$here/resources.py" "$dir/$exe.ico" pixels "$size" >"$dir/icon" &&
            python3 "$here/resources.py" "$dir/png/$size/kalmaritari.png" png >"$dir/drawn" &&
            cmp -s "$dir/icon" "$dir/drawn" || fail "$exe: its $size-pixel icon is not the game's"
    done
    # The large one Explorer takes for its big views.
    grep -c . <(python3 - "$dir/$exe.ico" <<'PY'
import struct, sys
ico = open(sys.argv[1], "rb").read()
for i in range(struct.unpack_from("<H", ico, 4)[0]):
    w, length, offset = ico[6 + 16 * i], *struct.unpack_from("<II", ico, 6 + 16 * i + 8)
    if w == 0 and ico[offset:offset + 8] == b"\x89PNG\r\n\x1a\n":
        print("256")
PY
    ) >/dev/null || fail "$exe: no 256-pixel image in its icon"
done
[ $status -eq 0 ] && echo "resources_test: both programs carry the game's icon and version $version"
exit $status
