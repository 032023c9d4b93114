#!/usr/bin/env bash
# A patch unpacked in part: its PATCHLIST did not come out of the zip. The delta file beside the
# program is the patch's own, so the player is told that the patch is incomplete and that
# PATCHLIST is the file missing, as for a missing delta, never that the delta does not belong;
# with SHA256SUMS naming PATCHLIST, without any SHA256SUMS, and for a patch of whole archives
# whose SHA256SUMS names it. Each refusal leaves the game folder as it was. In the window the
# same start shows the same sheet.
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/../harness/driving.sh"
use_fresh_prefix install_incomplete_patch

root=$(test_root)
make_steam_world "$root"
game=$GAME_DIR
dist="$root/dist"
whole="$root/whole"
mkdir -p "$dist" "$whole"
cp "$VELNARI_EXE" "$dist/"
cp "$VELNARI_EXE" "$whole/"
head -c 1M /dev/urandom > "$game/patch1.xp3"

digest() { sha256sum "$1" | cut -c1-64; }
# A delta patch: data.xp3 rebuilt from a delta, patch1.xp3 shipped whole. The refusal comes
# before any delta is read, so the delta's bytes need not be a real delta.
head -c 300K /dev/urandom > "$dist/data.xp3.delta"
head -c 2M /dev/urandom > "$dist/patch1.xp3"
printf 'velnari-patch 1\npatch1.xp3\t%s\t%s\ndata.xp3\t3500000\t%s\t%s\t%s\tdata.xp3.delta\n' \
    "$(stat -c %s "$dist/patch1.xp3")" "$(digest "$dist/patch1.xp3")" "$(digest "$dist/patch1.xp3")" \
    "$(stat -c %s "$game/data.xp3")" "$(digest "$game/data.xp3")" > "$dist/PATCHLIST"
(cd "$dist" && sha256sum -b VelnariPatchSetup.exe PATCHLIST data.xp3.delta patch1.xp3 > SHA256SUMS)
# A patch of whole archives that carries a PATCHLIST too.
head -c 2M /dev/urandom > "$whole/data.xp3"
printf 'velnari-patch 1\ndata.xp3\t%s\t%s\n' "$(stat -c %s "$whole/data.xp3")" "$(digest "$whole/data.xp3")" \
    > "$whole/PATCHLIST"
(cd "$whole" && sha256sum -b VelnariPatchSetup.exe PATCHLIST data.xp3 > SHA256SUMS)
rm "$dist/PATCHLIST" "$whole/PATCHLIST"

fingerprint() { (cd "$game" && find . -type f | sort | xargs -r sha256sum); }
before=$(fingerprint)

refused() { # what, program folder
    : > "$(log_file)"
    start_app "$2/VelnariPatchSetup.exe" --silent --test-install "$(winpath "$game")"
    wait_exit "$APP_PID" 60 || fail "$1: the test install did not end by itself"
    [ "$EXIT_CODE" -eq 9 ] || fail "$1: exit code $EXIT_CODE, expected 9: $(grep -a 'refused\|sheet' "$(log_file)")"
    grep -aq '  error sheet: errSumsMissing PATCHLIST'$'\r''$' "$(log_file)" || fail "$1: PATCHLIST not named as missing"
    grep -aq '  test install refused: errSumsMissing' "$(log_file)" || fail "$1: no refusal line"
    grep -aq 'Unlisted' "$(log_file)" && fail "$1: a file of the patch was called foreign"
    [ "$(fingerprint)" = "$before" ] || fail "$1: the game folder changed"
    ls -A "$game" | grep -q 'hgtmp\|hgpatch_probe' && fail "$1: temporary file left"
    return 0
}

refused "delta patch, SHA256SUMS names PATCHLIST" "$dist"
refused "whole patch, SHA256SUMS names PATCHLIST" "$whole"
rm "$dist/SHA256SUMS"
refused "delta patch without any list" "$dist"

# The window: the game found through Steam, Install pressed with that patch beside the program.
: > "$(log_file)"
start_road_app "$dist/VelnariPatchSetup.exe" --silent --lang sc
wid=$(main_window "$TITLE_SC") || fail "no window"
wait_log '  locate: D:\\steamapps\\common\\纸灯笼与白猫 via ' 30 || fail "game not found"
skip_intro "$wid"
click_install
wait_log '  error sheet: errSumsMissing PATCHLIST'$'\r''$' 20 || fail "the window did not name PATCHLIST as missing"
wait_still "$wid" "$TEST_ARTIFACTS/missing_list.png"
grep -aq 'Unlisted' "$(log_file)" && fail "the window called a file of the patch foreign"
wine "$HWIN" close
wait_exit "$APP_PID" 20 || fail "the window did not close"
[ "$(fingerprint)" = "$before" ] || fail "the window's refusal changed the game folder"
echo "incomplete patch ok"
