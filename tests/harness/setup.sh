#!/usr/bin/env bash
# Creates the base Wine prefix once per build tree and starts one Xvfb for the whole run.
set -euo pipefail
# Wine needs an absolute prefix path: a relative build tree is made absolute first.
mkdir -p "$1/harness"
export VELNARI_BUILD=$(cd "$1" && pwd)
HARNESS_DIR="$VELNARI_BUILD/harness"
export WINEPREFIX="$HARNESS_DIR/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
source "$(dirname "$0")/../../scripts/wine_prefix.sh"
make_prefix "$WINEPREFIX" || exit 1

# Which program the end-to-end tests run: the shipped 32-bit one when this machine runs 32-bit
# code under Wine (a 32-bit helper answers with its own exit code), else the x86_64 build.
win32="${VELNARI_WIN32:-$VELNARI_BUILD/win-i686}"
code=0
wine "$win32/holdopen.exe" >/dev/null 2>&1 || code=$?
if [ "$code" -eq 2 ]; then
    echo shipped > "$HARNESS_DIR/program"
    echo "32-bit programs run here: the end-to-end tests run the shipped program"
else
    echo x86_64 > "$HARNESS_DIR/program"
    echo "THIS MACHINE CANNOT RUN 32-BIT WINDOWS PROGRAMS (a 32-bit helper ended with $code):" \
        "the end-to-end tests run the x86_64 build, not the shipped program" >&2
fi
rm -rf "$HARNESS_DIR/ran"

if [ -f "$HARNESS_DIR/xvfb.pid" ] && kill -0 "$(cat "$HARNESS_DIR/xvfb.pid")" 2>/dev/null; then
    exit 0
fi
source "$(dirname "$0")/../../scripts/xvfb.sh"
if start_xvfb 90 199 1920x1200x24; then
    echo "$XVFB_PID" > "$HARNESS_DIR/xvfb.pid"
    echo "$XVFB_DISPLAY" > "$HARNESS_DIR/display"
    echo "Xvfb $XVFB_DISPLAY (pid $XVFB_PID)"
    exit 0
fi
echo "no free X display" >&2
exit 1
