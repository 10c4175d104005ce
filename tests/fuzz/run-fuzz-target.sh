#!/usr/bin/env bash
# Runs a fuzz target as CTest does, with its time limits multiplied by
# ZEL_TEST_TIME_SCALE like every time limit of the tests:
#   run-fuzz-target.sh SECONDS INPUT_SECONDS TARGET ARGUMENTS...
# SECONDS caps the time for new inputs (-max_total_time), INPUT_SECONDS the time
# of any one input (-timeout): an input slower than that is reported as a hang,
# so on a loaded machine it must not be one that only waited for the processor.
set -euo pipefail

scaled() {
    awk -v t="$1" -v s="${ZEL_TEST_TIME_SCALE:-1}" 'BEGIN { s += 0; print int(t * (s > 1 ? s : 1)) }'
}

total=$(scaled "$1")
input=$(scaled "$2")
target=$3
shift 3
exec "$target" -max_total_time="$total" -timeout="$input" "$@"
