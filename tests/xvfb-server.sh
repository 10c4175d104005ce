#!/usr/bin/env bash
# The one X server a test run shares, started before the window tests and stopped
# after them (CTest fixture tests run "start FOLDER" and "stop FOLDER").
# FOLDER keeps "pid", the server's log and "display" (":N"), which is written
# only once the server takes clients; tests/platform/XvfbFixture.h reads it.
# The screen has room for the input corner and the place of the other windows
# that XvfbFixture.h lays out, and for the largest window a test opens.
set -euo pipefail

action=${1:-}
folder=${2:-}
if [ -z "$folder" ] || { [ "$action" != start ] && [ "$action" != stop ]; }; then
    echo "usage: $0 start|stop FOLDER" >&2
    exit 2
fi

geometry=3400x1600x24
# Where the pointer waits between tests: outside every window a test opens.
park_x=1285
park_y=1029
# Seconds to wait, multiplied like every wait of the tests.
scale=${ZEL_TEST_TIME_SCALE:-1}
wait_tenths=$(awk -v s="$scale" 'BEGIN { t = int(300 * s); print (t < 300 ? 300 : t) }')

ours() {
    [ -r "/proc/$1/cmdline" ] && tr '\0' ' ' <"/proc/$1/cmdline" | grep -q '^Xvfb '
}

stop_server() {
    [ -f "$folder/pid" ] || return 0
    local pid
    pid=$(cat "$folder/pid")
    rm -f "$folder/display"
    if [ -n "$pid" ] && ours "$pid"; then
        kill "$pid" 2>/dev/null || true
        for ((i = 0; i < wait_tenths; ++i)); do
            ours "$pid" || break
            sleep 0.1
        done
        if ours "$pid"; then
            kill -9 "$pid" 2>/dev/null || true
        fi
    fi
    rm -f "$folder/pid"
}

if [ "$action" = stop ]; then
    stop_server
    exit 0
fi

# A server left by a run that was cut short goes first.
stop_server
mkdir -p "$folder"
rm -f "$folder/number" "$folder/input.lock"
# Detached: the server outlives this script, and CTest's output pipes are not its own.
setsid Xvfb -displayfd 3 -screen 0 "$geometry" -nolisten tcp -noreset \
    3>"$folder/number" </dev/null >"$folder/server.log" 2>&1 &
echo $! >"$folder/pid"

for ((i = 0; i < wait_tenths; ++i)); do
    # The number comes with its line end once the server takes clients.
    if [ "$(wc -l <"$folder/number")" -ge 1 ]; then
        break
    fi
    if ! kill -0 "$(cat "$folder/pid")" 2>/dev/null; then
        echo "Xvfb ended at start:" >&2
        cat "$folder/server.log" >&2
        exit 1
    fi
    sleep 0.1
done
number=$(head -n 1 "$folder/number" 2>/dev/null || true)
if [ -z "$number" ]; then
    echo "Xvfb gave no display number in time" >&2
    stop_server
    exit 1
fi
DISPLAY=":$number" xdotool mousemove "$park_x" "$park_y"
echo ":$number" >"$folder/display.tmp"
mv "$folder/display.tmp" "$folder/display"
echo "Xvfb $(cat "$folder/pid") on :$number"
