#!/usr/bin/env bash
# Creates the base Wine prefix once per build tree and starts one Xvfb for the whole run.
set -euo pipefail
# Wine needs an absolute prefix path: a relative build tree is made absolute first.
mkdir -p "$1/harness"
export VELNARI_BUILD=$(cd "$1" && pwd)
HARNESS_DIR="$VELNARI_BUILD/harness"
export WINEPREFIX="$HARNESS_DIR/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    rm -rf "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || { echo "wineboot could not create the prefix $WINEPREFIX" >&2; exit 1; }
    wineserver -w
fi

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
