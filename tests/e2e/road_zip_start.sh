#!/usr/bin/env bash
# A player starts the program from inside the zip: only the program is unpacked, into a folder
# under the temporary folder. Before the film or the language question, with nothing clicked,
# the program says that the zip must be unpacked first and shows the folder it searched.
# The player then unpacks the zip and starts the real copy while that window is still open:
# the new start wins, the old window closes by itself and the new one runs as the only
# instance. A further start beside the real copy still leaves it alone.
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/../harness/driving.sh"
use_fresh_prefix road_zip_start
root=$(test_root)
make_steam_world "$root"

# Where Explorer puts a program started from inside a zip.
zipdir="$(temp_dir)/Temp1_VelnariPatch.zip/VelnariPatch"
mkdir -p "$zipdir"
cp "$VELNARI_EXE" "$zipdir/"

start_app "$zipdir/VelnariPatchSetup.exe" --silent
first=$APP_PID
wid=$(wait_window 60) || fail "no window"
wait_log '  error sheet: noPayloadZip [A-Za-z]:\\.*\\Temp\\Temp1_VelnariPatch\.zip\\VelnariPatch'$'\r''$' 20 ||
    fail "no sheet naming the zip's folder"
grep -aq '  error sheet: noPayload ' "$(log_file)" && fail "the plain no-patch sheet was shown"
client_geometry
wait_still "$wid" "$TEST_ARTIFACTS/zip_sheet.png"
# The title still names both languages: no language was asked for, and none chosen.
[ "$(wine "$HWIN" title | tr -d '\r')" = 'HALDEN GAMES  ·  纸灯笼与白猫 / 紙燈籠與白貓' ] ||
    fail "the language question came first"

# The unpacked copy, with the patch beside it.
make_installer_folder "$root/Downloads/VelnariPatch" 2
lines=$(cat "$(log_file)" | wc -l)
start_app "$INSTALLER_EXE" --silent --lang sc
second=$APP_PID
wait_exit "$first" 60 || fail "the window started from the zip did not close"
[ "$EXIT_CODE" -eq 0 ] || fail "the closed first instance exited with $EXIT_CODE"
log_has_since "$lines" "  new start from $(winpath "$root/Downloads/VelnariPatch"): closing for it" ||
    fail "the first instance did not give way"
log_has_since "$lines" '  second start: taking over' || fail "the new start did not take over"
kill -0 "$second" 2>/dev/null || fail "the unpacked copy did not keep running"
wait_window 60 >/dev/null || fail "the unpacked copy has no window"
wait_log '  patch: 1 files, 2000000 bytes' 10 || fail "the window is not the unpacked copy's"
# On a busy machine the window may be found a moment before its title is set.
title=""
for _ in $(seq 50); do
    title=$(wine "$HWIN" title | tr -d '\r')
    [ "$title" = "$TITLE_SC" ] && break
    sleep 0.1
done
[ "$title" = "$TITLE_SC" ] || fail "the window is not the unpacked copy's (title '$title')"

# Another start beside it finds an instance with the patch from its own folder: it stays,
# and the new start leaves at once, as before.
lines=$(cat "$(log_file)" | wc -l)
wine "$INSTALLER_EXE" --silent >/dev/null 2>&1
[ $? -eq 0 ] || fail "third start did not exit with 0"
log_has_since "$lines" "  new start from $(winpath "$INSTALLER_DIR"): staying" ||
    fail "the running copy did not answer"
log_has_since "$lines" '  second start: taking over' && fail "the third start took over"
kill -0 "$second" 2>/dev/null || fail "the running copy closed for an equal start"

wine "$HWIN" close
wait_exit "$second" 20 || fail "window did not close"
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
echo "zip start road ok"
