#!/usr/bin/env bash
# The publisher's tool and the installer agree: a patch made by tools/release/make_patch.sh
# --from (one archive changed, shipped as a delta; one unchanged, left out; one new, shipped
# whole) installs into a game folder holding the old archives, and the game then holds exactly
# the new version. Then one patch for two versions (--from 1.1=… --from 1.2=… --to 1.3) installs
# on a game holding a mix of the two; and a patch made from 1.2 alone, which leaves out the
# archives 1.3 did not change, refuses a game of 1.1 before writing anything, where it once
# installed 1.3's voice.xp3 beside 1.1's other archives and called that a success. The program
# in each patch is the one under test (make_patch.sh's copy may be unsigned or of the other
# build; the lists are what is checked).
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

# One patch for 1.1 and 1.2. data.xp3 differs in every version, voice.xp3 is the same in 1.2 and
# 1.3, patch1.xp3 the same in all three.
v11="$root/v1.1" v12="$root/v1.2" v13="$root/v1.3" mixed="$root/mixed"
mkdir -p "$v11" "$v12" "$v13" "$mixed"
cp "$old/data.xp3" "$old/patch1.xp3" "$v11/"
{ head -c 300K "$new/voice.xp3"; head -c 50K /dev/urandom; tail -c +$((300 * 1024 + 1)) "$new/voice.xp3"; } > "$v11/voice.xp3"
cp "$new/data.xp3" "$new/patch1.xp3" "$new/voice.xp3" "$v12/"
{ head -c 8M "$v12/data.xp3"; head -c 200K /dev/urandom; tail -c +$((8 * 1048576 + 1)) "$v12/data.xp3"; } > "$v13/data.xp3"
cp "$v12/patch1.xp3" "$v12/voice.xp3" "$v13/"
two="$root/out/Velnari Patch 1.3"
bash "$VELNARI_SOURCE/tools/release/make_patch.sh" --unsigned --from "1.1=$v11" --from "1.2=$v12" --to 1.3 "$two" \
    "$v13/data.xp3" "$v13/patch1.xp3" "$v13/voice.xp3" > "$TEST_ARTIFACTS/make_patch_two.txt" 2>&1 ||
    fail "make_patch with two bases failed: $(cat "$TEST_ARTIFACTS/make_patch_two.txt")"
grep -q 'updates 1.1, 1.2 to 1.3' "$TEST_ARTIFACTS/make_patch_two.txt" || fail "the summary does not name the versions: $(cat "$TEST_ARTIFACTS/make_patch_two.txt")"
cp "$VELNARI_EXE" "$two/VelnariPatchSetup.exe"
# A game of a mix: 1.2's data.xp3 beside 1.1's voice.xp3.
cp "$v12/data.xp3" "$v11/voice.xp3" "$v11/patch1.xp3" "$mixed/"
echo stub > "$mixed/Velnari.exe"
start_app "$two/VelnariPatchSetup.exe" --silent --test-install "$(winpath "$mixed")"
wait_exit "$APP_PID" 120 || fail "the two-version install did not end by itself"
[ "$EXIT_CODE" -eq 0 ] || fail "two versions: exit code $EXIT_CODE: $(cat "$(log_file)")"
for f in data.xp3 patch1.xp3 voice.xp3; do cmp -s "$v13/$f" "$mixed/$f" || fail "two versions: $f is not 1.3's"; done
grep -aq '  verdict data.xp3: from 1.2 via ' "$(log_file)" || fail "no verdict naming 1.2 for data.xp3"
grep -aq '  verdict voice.xp3: from 1.1 via ' "$(log_file)" || fail "no verdict naming 1.1 for voice.xp3"
grep -aq '  verdict patch1.xp3: current' "$(log_file)" || fail "the archive left out was not found current"

# A patch from 1.2 alone ships data.xp3's delta and lists the other two, which 1.3 did not change.
# A game of 1.1 has other copies of data.xp3 and voice.xp3: refused, nothing written.
one="$root/out/Velnari Patch 1.3 from 1.2"
bash "$VELNARI_SOURCE/tools/release/make_patch.sh" --unsigned --from "1.2=$v12" --to 1.3 "$one" \
    "$v13/data.xp3" "$v13/patch1.xp3" "$v13/voice.xp3" > "$TEST_ARTIFACTS/make_patch_one.txt" 2>&1 ||
    fail "make_patch from 1.2 failed: $(cat "$TEST_ARTIFACTS/make_patch_one.txt")"
cp "$VELNARI_EXE" "$one/VelnariPatchSetup.exe"
player="$root/player-1.1"
mkdir -p "$player"
cp "$v11/data.xp3" "$v11/patch1.xp3" "$v11/voice.xp3" "$player/"
echo stub > "$player/Velnari.exe"
fingerprint() { (cd "$1" && find . -type f | sort | xargs -r -d '\n' sha256sum); }
before=$(fingerprint "$player")
start_app "$one/VelnariPatchSetup.exe" --silent --test-install "$(winpath "$player")"
wait_exit "$APP_PID" 120 || fail "the install on 1.1 did not end by itself"
[ "$EXIT_CODE" -eq 10 ] || fail "a 1.1 game with a patch from 1.2: exit code $EXIT_CODE, not 10: $(cat "$(log_file)")"
grep -aq '  verdict voice.xp3: unknown' "$(log_file)" || fail "no verdict line for 1.1's voice.xp3"
grep -aqE '  test install refused: errArchive(Unknown|Damaged) ' "$(log_file)" || fail "no refusal naming a verdict"
[ "$(fingerprint "$player")" = "$before" ] || fail "the 1.1 game changed"
echo "published patches install ok"
