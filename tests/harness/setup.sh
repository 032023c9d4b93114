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
for n in $(seq 90 199); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 50); do
        [ -e "/tmp/.X11-unix/X$n" ] && break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "$pid" > "$HARNESS_DIR/xvfb.pid"
        echo ":$n" > "$HARNESS_DIR/display"
        echo "Xvfb :$n (pid $pid)"
        exit 0
    fi
done
echo "no free X display" >&2
exit 1
