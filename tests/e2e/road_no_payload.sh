#!/usr/bin/env bash
# Started with no archive beside it, the installer says so once the intro is over, after the
# language is chosen, and its only button closes the program.
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
use_fresh_prefix road_no_payload
root=$(test_root)
make_steam_world "$root"
make_installer_folder "$root/installer"   # the program alone

start_app "$INSTALLER_EXE" --silent
wid=$(wait_window 60) || fail "no window"
wait_log '  patch: 0 files, 0 bytes' 10 || fail "no patch line"
wait_log '  render target' 30 || fail "nothing drawn"
client_geometry

# The film ends by itself; the language sheet follows and a card click chooses.
sleep 6
wait_still "$wid" "$TEST_ARTIFACTS/language.png" || fail "language sheet did not settle"
click_sheet 860 432 226 236
wait_log '  error sheet: noPayload ' 10 || fail "no noPayload sheet"
wait_still "$wid" "$TEST_ARTIFACTS/no_payload.png" || fail "sheet did not settle"

# Its one button, across the whole row, exits.
click_sheet 720 400 360 331
wait_exit "$APP_PID" 10 || fail "exit button did not close the program"
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
tail -n 1 "$(log_file)" | grep -aq '  exit' || fail "no exit line"
echo "no payload road ok"
