#!/usr/bin/env bash
# The log is never written through a hard link at its name: the other file stays byte-identical
# and the program runs as usual without a log. Once the name is a plain file again, the log
# takes the next run's lines. (Wine 8 cannot make a Windows symbolic link and shows a Unix one
# as a plain file, so the reparse-point refusal is not tested here.)
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
use_fresh_prefix log_link

root="$WINEPREFIX/drive_c/velnari-e2e"
dist="$root/dist"
game="$root/game"
mkdir -p "$dist" "$game" "$(temp_dir)"
cp "$VELNARI_EXE" "$dist/"
head -c 2M /dev/urandom > "$dist/data.xp3"
head -c 1M /dev/urandom > "$game/data.xp3"
echo stub > "$game/Velnari.exe"

# Someone else's file, which the elevated instance must not append to.
victim="$WINEPREFIX/drive_c/users/Public/settings.ini"
mkdir -p "$(dirname "$victim")"
printf '[user]\r\nname=player\r\n' > "$victim"
cp "$victim" "$TEST_ARTIFACTS/settings.ini.before"
rm -f "$(log_file)"
ln "$victim" "$(log_file)"

run_install() {
    start_app "$dist/VelnariPatchSetup.exe" --silent --test-install "$(winpath "$game")"
    wait_exit "$APP_PID" 120 || fail "test install did not end by itself"
    [ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
    cmp -s "$dist/data.xp3" "$game/data.xp3" || fail "archive not installed"
}

run_install
cmp "$TEST_ARTIFACTS/settings.ini.before" "$victim" || fail "the linked file was written through the log's name"
[ "$(stat -c %h "$victim")" -eq 2 ] || fail "the link at the log's name was replaced"

# A plain file at the name: the same run logs again.
rm -f "$(log_file)"
head -c 1M /dev/urandom > "$game/data.xp3"
run_install
wait_log '  install ok in ' 1 || fail "no install line in a plain log"
tail -n 1 "$(log_file)" | grep -aq '  exit' || fail "exit is not the last line"
cmp -s "$TEST_ARTIFACTS/settings.ini.before" "$victim" || fail "the once linked file changed"
echo "log link ok"
