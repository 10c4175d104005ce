#!/usr/bin/env bash
# Longer fuzzing campaigns for the readers of outside files.
#   tools/fuzz.sh [seconds] [target...]
# Builds the libFuzzer targets with clang in build/fuzz, then runs each target
# for the given time (default 600 s) over the seeds and with the length bound
# its CTest run has (tests/fuzz/<target>/, the folders it names, the seeds its
# seed maker writes, with the larger ones a target names for campaigns). New inputs collect in build/fuzz/corpus/<target>/ (the
# seeds stay as they are); a crash is written to
# build/fuzz/artifacts/<target>-crash-* and ends that target's run. Without
# targets every fuzz_* target is run in turn.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-600}
shift || true
build="$root/build/fuzz"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZEL_SANITIZE=ON > /dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for seeds in "$root"/tests/fuzz/fuzz_*/; do
        targets+=("$(basename "$seeds")")
    done
fi
cmake --build "$build" --target "${targets[@]}" -j "$(nproc)"

export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

mkdir -p "$build/artifacts"
# A target's scratch folder is made in the working folder: the build's, never
# the source tree.
cd "$build"
status=0
for target in "${targets[@]}"; do
    corpus="$build/corpus/$target"
    mkdir -p "$corpus"
    # max_len, seeds and seed_maker, as the build wrote them for the target.
    max_len=4096
    seeds=("$root/tests/fuzz/$target")
    seed_maker=()
    # shellcheck source=/dev/null
    source "$build/tests/fuzz/$target.options"
    if [ ${#seed_maker[@]} -gt 0 ]; then
        "${seed_maker[@]}"
    fi
    echo "== $target for $seconds s"
    if ! "$build/tests/fuzz/$target" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
            -rss_limit_mb=2560 -close_fd_mask=2 -print_final_stats=1 \
            -artifact_prefix="$build/artifacts/$target-" "$corpus" "${seeds[@]}"; then
        echo "!! $target found a failing input; see $build/artifacts/"
        status=1
    fi
done
exit $status
