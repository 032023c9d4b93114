#!/usr/bin/env bash
# Screenshot mode draws the two picked-folder forms of the error sheet, the intro film and the
# hovered install button; an output path in a folder that does not exist gives exit code 1
# with the failing HRESULT in the log and no file.
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/../harness/shots.sh"
use_fresh_prefix screenshots_forms
shots_setup

check_shot pickedfound-tc pickedfound tc ""
check_shot picked-sc-small picked sc 1280x720
check_shot intro-tc-small intro tc 1280x720
check_shot hover-sc hover sc ""
[ "$SHOTS_FAILURES" -eq 0 ] || fail "$SHOTS_FAILURES screenshot checks failed"

wine "$SHOTS_EXE" --shot 'C:\no\such\folder\x.png' --state done --lang sc >>"$TEST_ARTIFACTS/wine-output.txt" 2>&1
code=$?
[ "$code" -eq 1 ] || fail "missing folder gave exit code $code"
tail -n 1 "$(log_file)" | grep -aqE '  shot C:\\no\\such\\folder\\x\.png -> 0x8[0-9A-F]{7}'$'\r''$' ||
    fail "no failing shot line"
[ -e "$WINEPREFIX/drive_c/no" ] && fail "something was created for the failed picture"
echo "screenshots of the sheet forms ok"
