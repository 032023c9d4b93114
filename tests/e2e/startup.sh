#!/usr/bin/env bash
# The real program starts under Wine, opens its window, refuses a second instance and
# closes cleanly on WM_CLOSE, logging start and exit.
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/../harness/driving.sh"
use_fresh_prefix startup

start_app "$VELNARI_EXE" --silent --lang sc
wid=$(wait_window 60) || fail "no window"
wait_log '  start .*--silent --lang sc' 10 || fail "no start line"
wait_log '  patch: 0 files, 0 bytes' 5 || fail "no patch line"
# The version the build was given, once, on its own line.
[ "$(grep -ac "  version ${VELNARI_VERSION//./\\.}"$'\r'"\$" "$(log_file)")" -eq 1 ] || fail "no version line for $VELNARI_VERSION"
screenshot "$wid" "$TEST_ARTIFACTS/window.png"

# A second start exits with 0 at once and leaves the first one running.
wine "$VELNARI_EXE" --silent >/dev/null 2>&1
second=$?
[ "$second" -eq 0 ] || fail "second instance exited with $second"
kill -0 "$APP_PID" 2>/dev/null || fail "first instance died"
[ "$(grep -ac '  start ' "$(log_file)")" -eq 2 ] || fail "second instance did not log its start"

title=$(wine "$HWIN" title | tr -d '\r')
[ "$title" = "$TITLE_SC" ] || fail "title '$title', expected '$TITLE_SC'"

wine "$HWIN" close
wait_exit "$APP_PID" 20 || fail "window did not close"
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
tail -n 1 "$(log_file)" | grep -aq '  exit' || fail "last line is not exit"
# Lines are CR LF and time-stamped.
grep -avqE '^[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}  .*'$'\r''$' "$(log_file)" && fail "malformed log line"
echo "startup ok"
