#!/usr/bin/env bash
# Unattended install: three archives beside the installer (one over 100 MiB) land in the
# game folder byte-identical, the log tells the steps in order and the program closes
# itself; a second run installs over them cleanly; a folder without the game is refused,
# nothing is copied, and the program ends by itself with the refusal's exit code.
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
use_fresh_prefix test_install

root="$WINEPREFIX/drive_c/velnari-e2e"
dist="$root/dist"
game="$root/game"
mkdir -p "$dist" "$game"
cp "$VELNARI_EXE" "$dist/"
head -c 110M /dev/urandom > "$dist/data.xp3"
head -c 3M /dev/urandom > "$dist/patch1.xp3"
head -c 5000 /dev/urandom > "$dist/Patch2.XP3"
# Not archives, although a search for *.xp3 finds them through their short names.
head -c 7000 /dev/urandom > "$dist/data.xp3_old"
head -c 7000 /dev/urandom > "$dist/voice.xp3.bak"
total=$(( $(stat -c %s "$dist/data.xp3") + $(stat -c %s "$dist/patch1.xp3") + $(stat -c %s "$dist/Patch2.XP3") ))
head -c 1M /dev/urandom > "$game/data.xp3"
echo stub > "$game/Velnari.exe"

run_install() {
    start_app "$dist/VelnariPatchSetup.exe" --silent --test-install "$(winpath "$game")"
    wait_exit "$APP_PID" 120 || fail "test install did not end by itself"
    [ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
}

check_installed() {
    for f in data.xp3 patch1.xp3 Patch2.XP3; do
        cmp -s "$dist/$f" "$game/$f" || fail "$f differs after install"
    done
    ls "$game" | grep -q 'hgtmp\|hgpatch_probe' && fail "temporary files left: $(ls "$game")"
    [ "$(ls "$game" | wc -l)" -eq 4 ] || fail "unexpected files: $(ls "$game")"
}

run_install
check_installed
log=$(log_file)
grep -aq "  patch: 3 files, $total bytes" "$log" || fail "no patch line"
grep -aqF "  install -> $(winpath "$game") ($total bytes)" "$log" || fail "no install line"
# One "installed" line per archive, after the start line and before the success line.
order=$(grep -aoE $'  (install ->|installed [^\r]*|install ok in [0-9]+\.[0-9]s|exit)' "$log" | sed 's/^  //')
expected_shape='^install -> (installed (data\.xp3|patch1\.xp3|Patch2\.XP3) ){3}install ok in [0-9]+\.[0-9]s exit $'
echo "$order" | tr '\n' ' ' | grep -qE "$expected_shape" || fail "log lines out of order: $order"
[ "$(echo "$order" | grep -c '^installed ' | sort -u)" -eq 3 ] || fail "not one line per archive"
[ "$(echo "$order" | grep '^installed ' | sort -u | wc -l)" -eq 3 ] || fail "an archive was logged twice"
tail -n 1 "$log" | grep -aq '  exit' || fail "exit is not the last line"

# A second run installs over the installed patch and ends the same way.
run_install
check_installed
[ "$(grep -ac '  install ok in ' "$log")" -eq 2 ] || fail "second run did not succeed"

# A folder that does not hold the game: refused, nothing copied, and nobody has to close the
# window: the program ends by itself with the code of that refusal.
other="$root/not-a-game"
mkdir -p "$other"
start_app "$dist/VelnariPatchSetup.exe" --silent --test-install "$(winpath "$other")"
wait_exit "$APP_PID" 60 || fail "the program stayed open after a refused folder"
[ "$EXIT_CODE" -eq 5 ] || fail "exit code $EXIT_CODE after a refused folder, expected 5"
wait_log '  start .*not-a-game' 10 || fail "no start line"
grep -aq '  test install refused: notGameFolder' "$log" || fail "no refusal line"
[ "$(grep -ac '  install -> ' "$log")" -eq 2 ] || fail "an install started into a non-game folder"
[ -z "$(ls -A "$other")" ] || fail "files were copied into a non-game folder: $(ls -A "$other")"
tail -n 1 "$log" | grep -aq '  exit' || fail "exit is not the last line"
echo "test install ok"
