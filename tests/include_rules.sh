#!/bin/bash
# The include rules of docs/architecture.md: every include runs down a floor or stays in its
# own folder. Prints each include that breaks a rule; fails if there is one.
# Usage: include_rules.sh SOURCE_DIR
cd "${1:?usage: include_rules.sh SOURCE_DIR}/src" || exit 2
broken=0

# Prints the project includes of the files under $1 whose target does not match $2 (an
# extended regular expression for the path in quotes), with the rule they break.
check() {
    local where=$1 allowed=$2 rule=$3 hits
    hits=$(grep -rnE '^\s*#\s*include\s+"' "$where" --include='*.h' --include='*.cpp' |
        grep -vE "#\s*include\s+\"($allowed)\"") || return 0
    printf '%s\n' "$hits" | sed "s|^|$rule: src/|" >&2
    broken=1
}

check console 'console/[^"]*' "the console model includes only console/"
check core 'console/[^"]*|core/[^"]*|platform/os/[^"]*' "core/ includes console/ and core/"
check screens 'console/[^"]*|core/[^"]*|screens/[^"]*' "screens/ includes console/, core/, screens/"
# platform/os/ only where the word lists are read.
hits=$(grep -rlE '#\s*include\s+"platform/os/' core)
[ "$hits" = "core/word_lists.cpp" ] || [ -z "$hits" ] ||
    { echo "only core/word_lists.cpp includes platform/os/:" $hits >&2; broken=1; }

for piece in platform/*/; do
    piece=${piece%/}
    case $piece in
        platform/os) allowed='platform/os/[^"]*' ;;
        # The export shows a run as the terminal and the window would: their pure pieces.
        platform/export) allowed='console/[^"]*|platform/(export|vt|raster)/[^"]*' ;;
        # A console taken over paces its frames and reads the system's clock.
        platform/takeover) allowed='console/[^"]*|platform/(takeover|pacer|os)/[^"]*' ;;
        *) allowed="console/[^\"]*|$piece/[^\"]*" ;;
    esac
    check "$piece" "$allowed" "$piece includes console/ and its own folder"
done

for front in frontends/*/; do
    front=${front%/}
    check "$front" "console/[^\"]*|platform/(vt|pacer|os|raster|record|reading|takeover)/[^\"]*|$front/[^\"]*" \
        "a front end includes console/, the shared pieces and its own folder"
done

# The program knows a front end only by its factory header, frontends/<name>/<name>.h.
hits=$(grep -rnE '#\s*include\s+"frontends/' main |
    grep -vE '#\s*include\s+"frontends/([a-z_]+)/\1\.h"') &&
    { printf 'main/ includes only a front end'"'"'s factory header: %s\n' "$hits" >&2; broken=1; }

exit $broken
