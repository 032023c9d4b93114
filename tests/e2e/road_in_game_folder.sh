#!/usr/bin/env bash
# A player unpacks the patch straight into the game's folder and starts the program there. The
# game's own archives lie beside it, with the patch's lists and its delta: none of them is taken
# for the patch. Before the film and with nothing clicked, the window says that the patch needs
# a folder of its own and shows the game's folder; nothing is listed as the patch, nothing is
# called installed, Install cannot be pressed, and its one button closes the program. A test
# install started there is refused with 12 before anything is read. Nothing in the game's folder
# changes. A patch folder chosen as its own target (it holds a data.xp3, so it passes for a game
# folder) is refused with 12 too, instead of finding its archives current and reporting an
# install that wrote nothing.
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/../harness/driving.sh"
use_fresh_prefix road_in_game_folder
root=$(test_root)
make_steam_world "$root"

# The game with two archives, and the patch's files spilled among them: the program, the lists
# and the delta that would rebuild data.xp3, but no line for patch1.xp3, which the patch leaves
# alone.
head -c 1500000 /dev/urandom > "$GAME_DIR/patch1.xp3"
cp "$VELNARI_EXE" "$GAME_DIR/"
head -c 200000 /dev/urandom > "$GAME_DIR/data.xp3.delta"
digest() { sha256sum "$1" | cut -c1-64; }
printf 'velnari-patch 1\ndata.xp3\t3100000\t%s\t%s\t%s\tdata.xp3.delta\n' "$(digest "$GAME_DIR/patch1.xp3")" \
    "$(stat -c %s "$GAME_DIR/data.xp3")" "$(digest "$GAME_DIR/data.xp3")" > "$GAME_DIR/PATCHLIST"
(cd "$GAME_DIR" && sha256sum -b VelnariPatchSetup.exe PATCHLIST data.xp3.delta > SHA256SUMS)
echo "notices" > "$GAME_DIR/NOTICES.txt"
fingerprint() { (cd "$1" && find . -type f | sort | xargs -r -d '\n' sha256sum); }
before=$(fingerprint "$GAME_DIR")
game_line='[A-Za-z]:\\(.*\\)?steamapps\\common\\纸灯笼与白猫'

# 1. The window.
start_app "$GAME_DIR/VelnariPatchSetup.exe" --silent
wid=$(wait_window 60) || fail "no window"
wait_log '  patch: none; Velnari\.exe lies beside the program' 20 || fail "no line saying why nothing is the patch"
wait_log '  patch: 0 files, 0 bytes' 10 || fail "the game's archives were counted as the patch"
wait_log "  error sheet: noPayloadGame $game_line"$'\r''$' 20 || fail "no sheet naming the game's folder"
grep -aqE '  error sheet: (noPayload|errListUnlisted|errSumsUnlisted) ' "$(log_file)" && fail "another sheet was shown"
client_geometry
wait_still "$wid" "$TEST_ARTIFACTS/in_game_sheet.png"
# Said before the film and the language question: the title still names both languages.
[ "$(wine "$HWIN" title | tr -d '\r')" = 'HALDEN GAMES  ·  纸灯笼与白猫 / 紙燈籠與白貓' ] ||
    fail "the language question came first"
# Its one button, across the whole row, exits.
click_sheet 720 400 360 331
wait_exit "$APP_PID" 20 || fail "the exit button did not close the program"
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
grep -aq '  install -> ' "$(log_file)" && fail "an install began"
[ "$(fingerprint "$GAME_DIR")" = "$before" ] || fail "the game's folder changed"

# 2. A test install from there, into the game's folder (as a support script would run it).
: > "$(log_file)"
start_app "$GAME_DIR/VelnariPatchSetup.exe" --silent --test-install "$(winpath "$GAME_DIR")"
wait_exit "$APP_PID" 60 || fail "the test install did not end by itself"
[ "$EXIT_CODE" -eq 12 ] || fail "test install exit code $EXIT_CODE, expected 12"
grep -aq '  test install refused: noPayloadGame' "$(log_file)" || fail "no refusal line"
grep -aq '  patch list: \|  checksums: ' "$(log_file)" && fail "the game's folder was read as a patch"
tail -n 1 "$(log_file)" | grep -aq '  exit' || fail "exit is not the last line"
[ "$(fingerprint "$GAME_DIR")" = "$before" ] || fail "the test install changed the game's folder"

# 3. A whole patch with its SHA256SUMS, installed into its own folder.
make_installer_folder "$root/Downloads/VelnariPatch" 2
(cd "$INSTALLER_DIR" && sha256sum -b VelnariPatchSetup.exe data.xp3 > SHA256SUMS)
own=$(fingerprint "$INSTALLER_DIR")
: > "$(log_file)"
start_app "$INSTALLER_EXE" --silent --test-install "$(winpath "$INSTALLER_DIR")"
wait_exit "$APP_PID" 60 || fail "the test install into its own folder did not end by itself"
[ "$EXIT_CODE" -eq 12 ] || fail "own folder: exit code $EXIT_CODE, expected 12"
grep -aq '  test install refused: errSameDir' "$(log_file)" || fail "own folder: no refusal line"
grep -aq '  verdict \|  install ok' "$(log_file)" && fail "own folder: its archives were taken for installed"
[ "$(fingerprint "$INSTALLER_DIR")" = "$own" ] || fail "own folder: the patch folder changed"
echo "in game folder road ok"
