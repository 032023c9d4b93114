#!/usr/bin/env bash
# Stops the run's Xvfb (by its PID) and the base prefix's wineserver.
HARNESS_DIR="$1/harness"
WINEPREFIX="$HARNESS_DIR/prefix" wineserver -k >/dev/null 2>&1 || true
if [ -f "$HARNESS_DIR/xvfb.pid" ]; then
    kill "$(cat "$HARNESS_DIR/xvfb.pid")" 2>/dev/null || true
    rm -f "$HARNESS_DIR/xvfb.pid" "$HARNESS_DIR/display"
fi
rm -rf "$HARNESS_DIR/prefixes"
exit 0
