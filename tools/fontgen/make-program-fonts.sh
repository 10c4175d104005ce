#!/usr/bin/env bash
# Regenerates the program's fonts in data/Fonts/ from the DejaVu faces.
#   tools/fontgen/make-program-fonts.sh [path/to/fontgen]
# The default generator is the one of the test build (./build.sh test builds it).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
fontgen=${1:-$root/build/test/tools/fontgen/fontgen}
faces=/usr/share/fonts/truetype/dejavu
out=$root/data/Fonts

mkdir -p "$out"
for face in DejaVuSans DejaVuSerif; do
    for size in 14 18 24 32; do
        "$fontgen" --font "$faces/$face.ttf" --size "$size" --out "$out/$face-$size"
    done
done
python3 "$root/tools/fontgen/fntcheck.py" --program-font "$out"/*.fnt
