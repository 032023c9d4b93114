#!/usr/bin/env bash
# The publisher's tool and the installer agree: a patch made by tools/release/make_patch.sh
# --from (one archive changed, shipped as a delta; one unchanged, left out; one new, shipped
# whole) installs into a game folder holding the old archives, and the game then holds exactly
# the new version. The shipped program is the 32-bit one, which does not run here: the patch
# gets the x86_64 build of the same sources in its place (SHA256SUMS lines for the program are
# not the installer's to check).
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
use_fresh_prefix install_published_patch

root="$WINEPREFIX/drive_c/velnari-e2e"
old="$root/old" new="$root/new" game="$root/game"
mkdir -p "$old" "$new" "$game"
head -c 12M /dev/urandom > "$old/data.xp3"
head -c 1M /dev/urandom > "$old/patch1.xp3"
{ head -c 4M "$old/data.xp3"; head -c 300K /dev/urandom; tail -c +$((4 * 1048576 + 100001)) "$old/data.xp3"; } > "$new/data.xp3"
cp "$old/patch1.xp3" "$new/patch1.xp3"
head -c 700K /dev/urandom > "$new/voice.xp3"
cp "$old/data.xp3" "$old/patch1.xp3" "$game/"
echo stub > "$game/Velnari.exe"

patch="$root/out/Velnari Patch 9"
bash "$VELNARI_SOURCE/tools/release/make_patch.sh" --unsigned --from "$old" --to 9 "$patch" \
    "$new/data.xp3" "$new/patch1.xp3" "$new/voice.xp3" > "$TEST_ARTIFACTS/make_patch.txt" 2>&1 ||
    fail "make_patch failed: $(cat "$TEST_ARTIFACTS/make_patch.txt")"
[ "$(ls "$patch" | tr '\n' ' ')" = "NOTICES.txt PATCHLIST SHA256SUMS VelnariPatchSetup.exe data.xp3.delta voice.xp3 " ] ||
    fail "the patch holds: $(ls "$patch" | tr '\n' ' ')"
cp "$VELNARI_EXE" "$patch/VelnariPatchSetup.exe"

start_app "$patch/VelnariPatchSetup.exe" --silent --test-install "$(winpath "$game")"
wait_exit "$APP_PID" 120 || fail "test install did not end by itself"
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE: $(cat "$(log_file)")"
for f in data.xp3 patch1.xp3 voice.xp3; do cmp -s "$new/$f" "$game/$f" || fail "$f is not the new version"; done
grep -aq '  rebuilt data.xp3 from data.xp3.delta' "$(log_file)" || fail "data.xp3 was not rebuilt from its delta"
grep -aq '  installed patch1.xp3' "$(log_file)" && fail "the unchanged archive was written"
ls -A "$game" | grep -q hgtmp && fail "temporary file left: $(ls -A "$game")"
echo "published patch installs ok"
