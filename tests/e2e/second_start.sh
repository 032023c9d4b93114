#!/usr/bin/env bash
# A second start while the first installer runs brings the first window to the front (also
# from minimised, and also while it still shows its two-language title) and exits with 0.
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
use_fresh_prefix second_start

start_app "$VELNARI_EXE" --silent
wait_window 60 >/dev/null || fail "no window"

# Another program takes the foreground.
wine notepad >/dev/null 2>&1 &
notepad=$!
for _ in $(seq 100); do [ "$(wine "$HWIN" foreground | tr -d '\r')" = no ] && break; sleep 0.1; done
[ "$(wine "$HWIN" foreground | tr -d '\r')" = no ] || fail "could not move the foreground away"

wine "$VELNARI_EXE" --silent >/dev/null 2>&1
[ $? -eq 0 ] || fail "second instance did not exit with 0"
# The first window takes the activation when its thread next reads messages, between frames.
wait_foreground() {
    for _ in $(seq 100); do [ "$(wine "$HWIN" foreground | tr -d '\r')" = yes ] && return 0; sleep 0.1; done
    return 1
}
wait_foreground || fail "first window not brought to the front"

# Minimised: restored and brought forward.
wine "$HWIN" minimize
for _ in $(seq 50); do [ "$(wine "$HWIN" iconic | tr -d '\r')" = yes ] && break; sleep 0.1; done
[ "$(wine "$HWIN" iconic | tr -d '\r')" = yes ] || fail "could not minimise the first window"
wine "$VELNARI_EXE" --silent --lang tc >/dev/null 2>&1
[ $? -eq 0 ] || fail "second instance did not exit with 0"
[ "$(wine "$HWIN" iconic | tr -d '\r')" = no ] || fail "first window still minimised"
wait_foreground || fail "restored window not in front"

kill -0 "$APP_PID" 2>/dev/null || fail "first instance died"
kill "$notepad" 2>/dev/null
wine "$HWIN" close
wait_exit "$APP_PID" 20 || fail "window did not close"
echo "second start ok"
