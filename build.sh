#!/usr/bin/env bash
# Set-up, build and run on Debian 12. Safe to run again.
#   ./build.sh run    builds the program and starts it in data/
#   ./build.sh test   builds the sanitizer build (clang) and the Release build (gcc)
#                     and runs every test in both
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mode=${1:-}

run_packages=(cmake ninja-build g++ pkg-config libsdl1.2-compat-dev libx11-dev libgl-dev libglu1-mesa-dev
              libgl1-mesa-dri libstb-dev)
# llvm gives the sanitizers their symbolizer; libegl1 serves SDL's window in
# memory, which a test asks for by name; the font tools' tests render the
# DejaVu faces of fonts-dejavu-extra too.
test_packages=("${run_packages[@]}" clang libclang-rt-14-dev llvm googletest libgtest-dev libgmock-dev
               libbenchmark-dev python3 libfreetype-dev zlib1g-dev fonts-dejavu-core fonts-dejavu-extra xvfb xauth
               xdotool imagemagick ntfs-3g libegl1 rsync)

install_packages() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

jobs=$(nproc)

case "$mode" in
run)
    install_packages "${run_packages[@]}"
    cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEL_TESTS=OFF
    cmake --build "$root/build/release" -j "$jobs"
    if [ ! -x "$root/build/release/app/vorn" ]; then
        echo "The program does not run yet."
        exit 0
    fi
    cd "$root/data"
    exec "$root/build/release/app/vorn"
    ;;
test)
    install_packages "${test_packages[@]}"
    # A warning of either compiler fails: the sanitizer build with clang, and everything
    # (tests, tools and benchmarks too) compiled with gcc as the run build compiles it.
    cmake -S "$root" -B "$root/build/test" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZEL_SANITIZE=ON -DZEL_WERROR=ON
    cmake --build "$root/build/test" -j "$jobs"
    cmake -S "$root" -B "$root/build/gcc" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DZEL_WERROR=ON
    cmake --build "$root/build/gcc" -j "$jobs"
    # The leak check leaves out the thread-local storage of libraries loaded at
    # run time (the GL driver's): its record of those blocks goes wrong with
    # this system's C library, and reading a bogus one crashed the exit of a
    # window test about one time in thirty.
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0
    export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    export SDL_AUDIODRIVER=dummy
    # Every time limit of the tests is multiplied by ZEL_TEST_TIME_SCALE (1 when unset);
    # set it above 1 on a much slower machine.
    timeout=$(awk -v s="${ZEL_TEST_TIME_SCALE:-1}" 'BEGIN { t = int(300 * s); print (t < 300 ? 300 : t) }')
    # Both builds' tests at once: players run the gcc Release build, and a fault
    # may show in one build only. Each run starts its own X server in its own
    # build folder (tests/xvfb-server.sh) and every test keeps its files in a
    # folder of its own, so the two runs do not meet. The gcc run's output is
    # kept and shown after the sanitizer run's.
    gcc_log="$root/build/gcc/ctest.log"
    (cd "$root/build/gcc" && exec ctest --output-on-failure -j "$jobs" --timeout "$timeout") >"$gcc_log" 2>&1 &
    gcc_tests=$!
    sanitizer_status=0
    (cd "$root/build/test" && exec ctest --output-on-failure -j "$jobs" --timeout "$timeout") || sanitizer_status=$?
    gcc_status=0
    wait "$gcc_tests" || gcc_status=$?
    echo
    echo "Tests of the gcc Release build (build/gcc):"
    cat "$gcc_log"
    echo
    [ "$sanitizer_status" -eq 0 ] && echo "Sanitizer build (build/test): all tests passed" \
        || echo "Sanitizer build (build/test): tests FAILED"
    [ "$gcc_status" -eq 0 ] && echo "gcc Release build (build/gcc): all tests passed" \
        || echo "gcc Release build (build/gcc): tests FAILED"
    [ "$sanitizer_status" -eq 0 ] && [ "$gcc_status" -eq 0 ]
    ;;
*)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
