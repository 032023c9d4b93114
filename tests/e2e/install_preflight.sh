#!/usr/bin/env bash
# Refusals before any file is touched, each leaving the game folder as it was: too little room
# on a small volume, the game running, a folder the process may not write (test-install and
# elevated runs show the error instead of relaunching). A test install then ends by itself
# with the refusal's exit code; an elevated run keeps its window open.
# Also runs the Win32-side cases that need such a volume or folder: the copy engine on a
# volume that fills up during the copy, and the relaunch of a normal run.
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
use_fresh_prefix install_preflight

root="$WINEPREFIX/drive_c/velnari-e2e"
dist="$root/dist"
game="$root/game"
mkdir -p "$dist" "$game"
cp "$VELNARI_EXE" "$dist/"
head -c 2M /dev/urandom > "$dist/data.xp3"
head -c 1M /dev/urandom > "$game/data.xp3"
cp "$game/data.xp3" "$root/old-data.xp3"

small=$(mktemp -d /tmp/velnari-small.XXXXXX)
locked=$(mktemp -d /tmp/velnari-locked.XXXXXX)
helpers=()
cleanup() {
    for p in "${helpers[@]}"; do kill "$p" 2>/dev/null; done
    chattr -i "$locked" 2>/dev/null
    umount "$small" 2>/dev/null
    rm -rf "$small" "$locked"
}
trap 'rc=$?; cleanup; (exit $rc); harness_finish' EXIT
mount -t tmpfs -o size=16m tmpfs "$small" || fail "cannot mount a small volume"

# Starts a run, waits until the preflight has answered with the error sheet of the given key.
# With an exit code, the program must then end by itself with that code and say so in the log
# (a test install); with "-" its window must stay open (an elevated run).
expect_refusal() { # key code args...
    local key=$1 code=$2
    shift 2
    local before lines
    before=$(grep -ac "  error sheet: $key" "$(log_file)" 2>/dev/null)
    lines=$(cat "$(log_file)" 2>/dev/null | wc -l)
    start_app "$dist/VelnariPatchSetup.exe" --silent "$@"
    local waited=0
    while [ "$(grep -ac "  error sheet: $key" "$(log_file)")" -le "${before:-0}" ]; do
        sleep 0.1
        waited=$((waited + 1))
        [ "$waited" -lt 200 ] || fail "no $key sheet for $*"
    done
    if [ "$code" = - ]; then
        wait_window 60 >/dev/null || fail "no window"
        sleep 1
        kill -0 "$APP_PID" 2>/dev/null || fail "the program ended after $key"
        wine "$HWIN" close
        wait_exit "$APP_PID" 20 || fail "window did not close after $key"
        return
    fi
    wait_exit "$APP_PID" 20 || fail "the test install stayed open after $key"
    [ "$EXIT_CODE" -eq "$code" ] || fail "exit code $EXIT_CODE after $key, expected $code"
    log_has_since "$lines" "  test install refused: $key" || fail "no refusal line for $key"
    tail -n 1 "$(log_file)" | grep -aq '  exit' || fail "exit is not the last line after $key"
}

# Too little room: the patch plus 64 MiB does not fit on a 16 MiB volume.
mkdir -p "$small/game"
echo stub > "$small/game/Velnari.exe"
expect_refusal errNoSpace 7 --test-install "$(winpath "$small/game")"
# The sheet names what the check needs: the 2 MiB patch and the 64 MiB margin.
grep -aqF '  error sheet: errNoSpace 66.0 MB' "$(log_file)" ||
    fail "errNoSpace does not name the needed 66.0 MB: $(grep -a 'errNoSpace' "$(log_file)")"
[ "$(ls "$small/game")" = "Velnari.exe" ] || fail "files written to the small volume: $(ls "$small/game")"

# The game running, from any folder.
mkdir -p "$root/elsewhere"
cp "$VELNARI_EXE_TREE/holdopen.exe" "$root/elsewhere/Velnari.exe"
wine "$root/elsewhere/Velnari.exe" - 120 > "$TEST_ARTIFACTS/game.out" 2>&1 &
helpers+=($!)
for _ in $(seq 100); do grep -qs held "$TEST_ARTIFACTS/game.out" && break; sleep 0.1; done
expect_refusal errRunning 6 --test-install "$(winpath "$game")"
kill "${helpers[0]}" 2>/dev/null
wait "${helpers[0]}" 2>/dev/null
cmp -s "$game/data.xp3" "$root/old-data.xp3" || fail "archive changed while the game ran"

# A folder the process may not write: no relaunch in test-install or elevated runs.
echo stub > "$locked/Velnari.exe"
cp "$root/old-data.xp3" "$locked/data.xp3"
chattr +i "$locked" || fail "cannot protect a folder"
expect_refusal errAccess 8 --test-install "$(winpath "$locked")"
expect_refusal errAccess - --elevated --lang sc --dir "$(winpath "$locked")"
grep -aq '  elevate' "$(log_file)" && fail "a relaunch was attempted"
cmp -s "$locked/data.xp3" "$root/old-data.xp3" || fail "archive changed in the protected folder"
[ "$(ls -A "$locked" | wc -l)" -eq 2 ] || fail "files left in the protected folder: $(ls -A "$locked")"

# Win32-side cases that need the small volume or the protected folder.
umount "$small" && mount -t tmpfs -o size=16m tmpfs "$small" || fail "cannot remount the small volume"
# Both builds' Win32 tests, the shipped architecture's first.
for tests in "${VELNARI_WIN32_TESTS:-$VELNARI_BUILD/win-i686-tests}" "$VELNARI_WIN64"; do
    VELNARI_SMALL_VOLUME="$(winpath "$small")" VELNARI_READONLY_DIR="$(winpath "$locked")" \
        wine "$tests/win_tests.exe" \
        --gtest_filter='CopyEngine.VolumeFillingUp*:CopyEngine.Unwritable*:ProtectedFolder.*' \
        --gtest_also_run_disabled_tests > "$TEST_ARTIFACTS/win_tests.txt" 2>&1
    rc=$?
    cat "$TEST_ARTIFACTS/win_tests.txt"
    [ "$rc" -eq 0 ] || fail "Win32-side fault tests failed ($tests)"
    grep -q 'SKIPPED' "$TEST_ARTIFACTS/win_tests.txt" && fail "fault tests were skipped ($tests)"
    grep -q '\[  PASSED  \] 4 tests' "$TEST_ARTIFACTS/win_tests.txt" || fail "fault tests did not run ($tests)"
done
echo "install preflight ok"
