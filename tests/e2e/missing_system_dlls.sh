#!/usr/bin/env bash
# Without Direct2D or DirectWrite in the system the program says so in its message box and ends
# with 1, having logged only its start; without winmm it runs silently and installs as usual.
# (Wine is told to refuse each DLL; the program loads them only at run time, so it starts.)
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/../harness/driving.sh"
use_fresh_prefix missing_system_dlls

root="$WINEPREFIX/drive_c/velnari-e2e"
dist="$root/dist"
game="$root/game"
mkdir -p "$dist" "$game"
cp "$VELNARI_EXE" "$dist/"
head -c 2M /dev/urandom > "$dist/data.xp3"
head -c 1M /dev/urandom > "$game/data.xp3"
echo stub > "$game/Velnari.exe"
base_overrides=$WINEDLLOVERRIDES

for missing in d2d1 dwrite; do
    rm -f "$(log_file)"
    # Started directly: start_app would wait for a first frame that never comes.
    WINEDLLOVERRIDES="$base_overrides;$missing=" wine "$dist/VelnariPatchSetup.exe" --silent \
        --shot "$(winpath "$TEST_ARTIFACTS/$missing.png")" --state main >>"$TEST_ARTIFACTS/wine-output.txt" 2>&1 &
    APP_PID=$!
    box=$(wait_dialog 'HALDEN GAMES' '' 60) || fail "without $missing: no message box"
    xdotool key --window "$box" Return
    wait_exit "$APP_PID" 30 || fail "without $missing: the program did not end after its message"
    [ "$EXIT_CODE" -eq 1 ] || fail "without $missing: exit code $EXIT_CODE"
    # The start and version lines come before any DLL is needed; nothing after them.
    [ "$(grep -ac . "$(log_file)")" -eq 2 ] && grep -aq '  start ' "$(log_file)" &&
        grep -aq '  version ' "$(log_file)" ||
        fail "without $missing: the log holds more than its start and version lines"
    [ ! -e "$TEST_ARTIFACTS/$missing.png" ] || fail "without $missing: a picture was written"
done

rm -f "$(log_file)"
WINEDLLOVERRIDES="$base_overrides;winmm=" start_app "$dist/VelnariPatchSetup.exe" --test-install "$(winpath "$game")"
wait_exit "$APP_PID" 120 || fail "without winmm: the test install did not end"
[ "$EXIT_CODE" -eq 0 ] || fail "without winmm: exit code $EXIT_CODE"
grep -aq '  audio: no device' "$(log_file)" || fail "without winmm: no 'audio: no device' line"
grep -aq '  install ok in ' "$(log_file)" || fail "without winmm: the install did not finish"
cmp -s "$dist/data.xp3" "$game/data.xp3" || fail "without winmm: archive not installed"
echo "missing system dlls ok"
