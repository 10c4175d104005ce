#!/usr/bin/env bash
# Instructions two functions of a benchmark program take in one profiled run
# (callgrind counts instructions, not seconds: the figures repeat whatever
# else the machine does), each with all it calls, and the second's share of
# the first's. Both must run as often as each other, as in a paired benchmark.
#   tools/instructions.sh BENCH FILTER FIRST SECOND
#   tools/instructions.sh build/gcc/bench/career_bench SaveWithABooking saveAlone saveWithABooking
set -euo pipefail

if [ $# -ne 4 ]; then
    echo "usage: $0 BENCH FILTER FIRST SECOND" >&2
    exit 2
fi
bench=$1
filter=$2
first=$3
second=$4
command -v valgrind >/dev/null || { echo "$0: valgrind is not installed" >&2; exit 1; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
valgrind --tool=callgrind --callgrind-out-file="$out/profile" "$bench" --benchmark_filter="$filter" \
    >"$out/bench.txt" 2>"$out/valgrind.txt" || { cat "$out/valgrind.txt" >&2; exit 1; }
callgrind_annotate --inclusive=yes "$out/profile" >"$out/annotated.txt" 2>/dev/null

# A function's inclusive count: the first line naming it as a function.
count() {
    awk -v name="$1" '
        index($0, ":" name "(") || index($0, "::" name "(") {
            gsub(",", "", $1); print $1; exit
        }' "$out/annotated.txt"
}
a=$(count "$first")
b=$(count "$second")
if [ -z "$a" ] || [ -z "$b" ]; then
    echo "$0: $first or $second was not found in the profile" >&2
    exit 1
fi
grep -E "^BM_" "$out/bench.txt" || true
awk -v a="$a" -v b="$b" -v fa="$first" -v fb="$second" 'BEGIN {
    printf "%s: %d instructions\n%s: %d instructions\nratio: %.3f\n", fa, a, fb, b, b / a
}'
