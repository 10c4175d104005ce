#!/usr/bin/env bash
# The one X server a test run shares, started before the window tests and stopped
# after them (CTest fixture tests run "start FOLDER" and "stop FOLDER").
# FOLDER keeps "pid", the server's log and "display" (":N"), which is written
# only once the server takes clients; tests/platform/XvfbFixture.h reads it.
# The screen holds the input corner and the start of the place of the other
# windows that XvfbFixture.h lays out.
# "prepare DISPLAY" readies a server that a test program started for itself.
set -euo pipefail

action=${1:-}
folder=${2:-}
if [ -z "$folder" ] || { [ "$action" != start ] && [ "$action" != stop ] && [ "$action" != prepare ]; }; then
    echo "usage: $0 start|stop FOLDER, or $0 prepare DISPLAY" >&2
    exit 2
fi

geometry=2048x1536x24
# Where the pointer waits between tests: outside every window a test opens.
park_x=1285
park_y=1029
# Tenths of a second to wait for the server: as long as the fixture test may
# take (the run's 300 s, multiplied like every limit of the tests), since a
# loaded machine starts and stops it late.
wait_tenths=$(awk -v s="${ZEL_TEST_TIME_SCALE:-1}" 'BEGIN { t = int(3000 * s); print (t < 3000 ? 3000 : t) }')

# Without a window manager SDL gives every window it shows the keyboard focus,
# so a window one test opens would take the keys another test types. The root
# window names itself as a window manager's check window, which tells SDL that
# one is there (nothing else acts as one). The pointer waits where no window is.
wm_check='
import ctypes
import sys

x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
display = x11.XOpenDisplay(sys.argv[1].encode())
if not display:
    sys.exit("cannot open display " + sys.argv[1])
root = ctypes.c_ulong(x11.XDefaultRootWindow(display))
check = x11.XInternAtom(display, b"_NET_SUPPORTING_WM_CHECK", 0)
XA_WINDOW = 33
PROP_MODE_REPLACE = 0
x11.XChangeProperty(display, root.value, check, XA_WINDOW, 32, PROP_MODE_REPLACE, ctypes.byref(root), 1)
x11.XCloseDisplay(display)
'

prepare() {
    python3 -c "$wm_check" "$1"
    DISPLAY="$1" xdotool mousemove "$park_x" "$park_y"
}

if [ "$action" = prepare ]; then
    prepare "$folder"
    exit 0
fi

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
prepare ":$number"
echo ":$number" >"$folder/display.tmp"
mv "$folder/display.tmp" "$folder/display"
echo "Xvfb $(cat "$folder/pid") on :$number"
