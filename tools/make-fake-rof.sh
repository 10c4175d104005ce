#!/bin/sh
# Makes the folder layout of an installed simulator, as far as Vorn looks at it:
# an empty bin_game/release/ROF.exe, data/startup.cfg and data/Missions/.
#   make-fake-rof.sh FOLDER [--mixed-case]
# --mixed-case names the executable's folders and file in other letter cases,
# as a Windows installation copied to a case-sensitive disk may have them.
set -eu
if [ $# -lt 1 ]; then
    echo "usage: $0 FOLDER [--mixed-case]" >&2
    exit 2
fi
root=$1
if [ "${2:-}" = "--mixed-case" ]; then
    bin="$root/Bin_Game/RELEASE"
    exe="$bin/rof.EXE"
else
    bin="$root/bin_game/release"
    exe="$bin/ROF.exe"
fi
mkdir -p "$bin" "$root/data/Missions"
: > "$exe"
printf 'mission_text_log = 1\r\n' > "$root/data/startup.cfg"
