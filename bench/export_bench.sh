#!/usr/bin/env bash
# The export's pictures beside general optimisers of the same animation. A soak career (seed 5
# unless given, to its farewell) is exported as a GIF and an APNG by the game; the GIF is
# optimised again by `gifsicle -O3` (and `gifdiff` must find the two the same to the eye), and
# the APNG's frames, whole, are assembled again by `apngasm -z0`.
#   bench/export_bench.sh <kalmaritari> <kr_soak> <apng_frames> <data dir> [seed]
# Installs gifsicle (with gifdiff) and apngasm when run as root. Prints the sizes and times as
# a Markdown table; fails when gifdiff finds the two GIFs differ.
set -euo pipefail
game=$(realpath "$1")
soak=$(realpath "$2")
frames=$(realpath "$3")
data=$(realpath "$4")
seed=${5:-5}
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/setup.sh"
ensure_packages "${KR_PKGS_BENCH[@]}"
dir=$(mktemp -d /tmp/kr-export-bench-XXXXXX)
trap 'rm -rf "$dir"' EXIT
"$soak" --seed "$seed" --write "$dir/career.rec" >/dev/null
cd "$data"  # the shipped word lists, as the career was played on them

now() { date +%s.%N; }
since() { echo "$1 $(now)" | awk '{ printf "%.2f s", $2 - $1 }'; }
bytes() { stat -c %s "$1"; }
ratio() { echo "$1 $2" | awk '{ printf "%.3f", $1 / $2 }'; }

start=$(now)
"$game" --replay "$dir/career.rec" --export "$dir/ours.gif" 2>/dev/null
gif_time=$(since "$start")
start=$(now)
gifsicle -O3 "$dir/ours.gif" -o "$dir/gifsicle.gif"
gifsicle_time=$(since "$start")
if gifdiff "$dir/ours.gif" "$dir/gifsicle.gif" >/dev/null; then same=same; else same=DIFFERENT; fi

start=$(now)
"$game" --replay "$dir/career.rec" --export "$dir/ours.png" 2>/dev/null
png_time=$(since "$start")
mkdir "$dir/frames"
count=$("$frames" "$dir/ours.png" "$dir/frames")
start=$(now)
apngasm "$dir/apngasm.png" "$dir"/frames/frame*.png -z0 >/dev/null
apngasm_time=$(since "$start")

echo "Career $seed: $count APNG frames; gifdiff: $same."
echo
echo "| picture | ours | time | optimiser | its size | time | ours / its |"
echo "|---|---|---|---|---|---|---|"
echo "| GIF | $(bytes "$dir/ours.gif") B | $gif_time | gifsicle -O3 (of ours) | $(bytes "$dir/gifsicle.gif") B | $gifsicle_time | $(ratio "$(bytes "$dir/ours.gif")" "$(bytes "$dir/gifsicle.gif")") |"
echo "| APNG | $(bytes "$dir/ours.png") B | $png_time | apngasm -z0 (of its frames) | $(bytes "$dir/apngasm.png") B | $apngasm_time | $(ratio "$(bytes "$dir/ours.png")" "$(bytes "$dir/apngasm.png")") |"
[ "$same" = same ]
