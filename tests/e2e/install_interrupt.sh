#!/usr/bin/env bash
# Copies that cannot finish leave the old archive byte-identical: an archive held open by
# another program fails at the move as in use, a source that shrinks while it is copied
# fails as a read error, and a kill in the middle of a large archive leaves at most the
# temporary file, which the next run overwrites.
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
use_fresh_prefix install_interrupt

root="$WINEPREFIX/drive_c/velnari-e2e"
dist="$root/dist"
game="$root/game"
mkdir -p "$dist" "$game"
cp "$VELNARI_EXE" "$dist/"
echo stub > "$game/Velnari.exe"
head -c 3M /dev/urandom > "$game/data.xp3"
cp "$game/data.xp3" "$root/old-data.xp3"

helper=""
trap 'rc=$?; [ -n "$helper" ] && kill "$helper" 2>/dev/null; (exit $rc); harness_finish' EXIT

old_intact() { cmp -s "$game/data.xp3" "$root/old-data.xp3" || fail "old archive changed ($1)"; }
no_temp() { ls -A "$game" | grep -q 'hgtmp\|hgpatch_probe' && fail "temporary file left ($1): $(ls -A "$game")"; return 0; }

run_to_failure() { # expected "install failed" line (regex)
    start_app "$dist/VelnariPatchSetup.exe" --silent --test-install "$(winpath "$game")"
    wait_exit "$APP_PID" 120 || fail "test install did not end by itself"
    # A failed copy is never reported as success: it has an exit code of its own.
    [ "$EXIT_CODE" -eq 2 ] || fail "exit code $EXIT_CODE after a failed copy, expected 2"
    grep -aqE "  install failed: $1" "$(log_file)" || fail "no failure line /$1/"
}

# Waits until the temporary file of data.xp3 exists and has data in it (allocated blocks).
wait_copy_started() {
    for _ in $(seq 1000); do
        local blocks
        blocks=$(stat -c %b "$game/data.xp3.hgtmp" 2>/dev/null || echo 0)
        [ "$blocks" -gt 32768 ] && return 0
        sleep 0.01
    done
    fail "the copy did not start"
}

# 1. Another program holds the old archive open without sharing.
head -c 20M /dev/urandom > "$dist/data.xp3"
wine "$VELNARI_EXE_TREE/holdopen.exe" "$(winpath "$game/data.xp3")" 120 > "$TEST_ARTIFACTS/hold.out" 2>&1 &
helper=$!
for _ in $(seq 100); do grep -qs held "$TEST_ARTIFACTS/hold.out" && break; sleep 0.1; done
grep -q held "$TEST_ARTIFACTS/hold.out" || fail "helper could not hold the archive"
run_to_failure 'errInUse #(5|32)'
grep -aq '  test install failed' "$(log_file)" || fail "no test install failed line"
kill "$helper"; wait "$helper" 2>/dev/null; helper=""
old_intact "in use"
no_temp "in use"

# 2. The source shrinks while it is copied (a large sparse archive cut short).
truncate -s 1G "$dist/data.xp3"
start_app "$dist/VelnariPatchSetup.exe" --silent --test-install "$(winpath "$game")"
wait_copy_started
truncate -s 4M "$dist/data.xp3"
wait_exit "$APP_PID" 120 || fail "test install did not end by itself"
grep -aqE '  install failed: errRead [A-Z]:.*\\dist\\data\.xp3' "$(log_file)" || fail "no read failure with the source path"
old_intact "shrunk source"
no_temp "shrunk source"

# 3. The installer is killed in the middle of a large archive.
truncate -s 1G "$dist/data.xp3"
start_app "$dist/VelnariPatchSetup.exe" --silent --test-install "$(winpath "$game")"
wait_copy_started
kill -9 "$APP_PID"
wait "$APP_PID" 2>/dev/null
sleep 2
grep -aq '  installed data.xp3' "$(log_file)" && fail "the killed installer went on"
old_intact "killed"
left=$(ls -A "$game" | grep -v '^Velnari.exe$\|^data.xp3$')
[ -z "$left" ] || [ "$left" = "data.xp3.hgtmp" ] || fail "unexpected files after the kill: $left"

# The next run overwrites the leftover and installs.
head -c 30M /dev/urandom > "$dist/data.xp3"
start_app "$dist/VelnariPatchSetup.exe" --silent --test-install "$(winpath "$game")"
wait_exit "$APP_PID" 120 || fail "test install did not end by itself"
grep -aq '  install ok in ' "$(log_file)" || fail "the run after the kill did not succeed"
cmp -s "$dist/data.xp3" "$game/data.xp3" || fail "archive differs after the run after the kill"
no_temp "after the kill"
echo "install interrupt ok"
