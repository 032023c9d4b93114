#!/usr/bin/env bash
# Every state screenshot mode names, in both languages at 1920x1080 and one at 1280x720, drawn
# and compared with its reference picture in tests/pictures/. The renderer is software and
# pinned by the system's packages, so a picture only changes when a painter does: a moved
# rectangle, a changed colour, a missing text or another font. A failure names the state and
# keeps the new picture and a difference image (changed pixels in red) beside the artefacts.
#
# After an intended change of the screens, rewrite the references and review them in the diff
# of the commit:   bash scripts/update_pictures.sh
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/../harness/shots.sh"
use_fresh_prefix screen_pictures

# The summary panel and the location card show the volume's size and free space: the game
# folder lies on a volume of a fixed size, so those figures are the same on every machine. The
# volume sits outside the prefix (C:\Games links to it), so removing the prefix never meets a
# mount point, even after a run that was killed.
volume=$(mktemp -d /tmp/velnari-games.XXXXXX)
trap 'rc=$?; umount "$volume" 2>/dev/null; rmdir "$volume"; (exit $rc); harness_finish' EXIT
mount -t tmpfs -o size=200g tmpfs "$volume" || fail "cannot mount the game volume"
ln -sfn "$volume" "$WINEPREFIX/drive_c/Games"
shots_setup

PICTURES="$VELNARI_SOURCE/tests/pictures"
UPDATE=${VELNARI_UPDATE_PICTURES:-}
# The references are the shipped program's pictures, never the stand-in's.
if [ -n "$UPDATE" ] && [ "$VELNARI_EXE" != "$VELNARI_RELEASE/VelnariPatchSetup.exe" ]; then
    fail "the references are the shipped program's; this run would draw them with $VELNARI_EXE_KIND"
fi
[ -n "$UPDATE" ] && mkdir -p "$PICTURES"

# name state lang size folder. "main" is the plain main screen (no --state); "-" is the default
# size or the game folder. The picked form is shown with a folder that is not the game's.
downloads='C:\Users\Player\Downloads'
cases=()
for lang in sc tc; do
    for state in main intro lang notfound invalid checking installing complete done donerepaired donecurrent error \
        pickedfound picked hover; do
        folder=-
        [ "$state" = picked ] && folder=$downloads
        cases+=("$state-$lang $state $lang - $folder")
    done
done
cases+=("installing-sc-1280x720 installing sc 1280x720 -")
# A damaged archive stopped by the SHA256SUMS check, named in the message.
cases+=("corrupt-sc error:errCorrupt:data.xp3 sc - -" "corrupt-tc error:errCorrupt:data.xp3 tc - -")
# The game's archive is not the version a delta of the patch updates.
cases+=("base-sc error:errBase:data.xp3 sc - -" "base-tc error:errBase:data.xp3 tc - -")
# The game's copy of an archive the patch cannot bring to its version: missing, damaged, or of a
# version it does not know, with the versions it updates; and the last for a list that names no
# versions.
for verdict in missing:Missing damaged:Damaged unknown:Unknown; do
    cases+=("archive${verdict%%:*}-sc error:errArchive${verdict#*:}:data.xp3|1.1、1.2|1.3 sc - -"
        "archive${verdict%%:*}-tc error:errArchive${verdict#*:}:data.xp3|1.1、1.2|1.3 tc - -")
done
cases+=("archiveunnamed-sc error:errArchiveUnknown:data.xp3|| sc - -" "archiveunnamed-tc error:errArchiveUnknown:data.xp3|| tc - -")
# The patch unpacked straight into the game's folder: nothing there is the patch, and the sheet
# says where the patch belongs. A file beside the program that the patch list does not name,
# which may be one of the game's: the way on is a fresh folder, never a deletion.
cases+=("ingame-sc ingame sc - -" "ingame-tc ingame tc - -")
cases+=("unlisted-sc error:errListUnlisted:data.xp3 sc - -" "unlisted-tc error:errListUnlisted:data.xp3 tc - -")
# A patch changed after its publisher signed it, refused by the program's seal.
cases+=("changed-sc error:errChanged:SHA256SUMS sc - -" "changed-tc error:errChanged:SHA256SUMS tc - -")
# A path too long for its lines keeps its drive and first folder and its last folders, on the
# card and in the sheet.
long='C:\Users\Player Name\Documents\我的 游戏 收藏夹 (备份 2024)\SteamLibrary\steamapps\common\纸灯笼与白猫'
cases+=("pickedfound-long-sc pickedfound sc - $long")

# The references are the shipped program's. Where this machine runs the x86_64 build instead,
# one state cannot match them: at 1280x720 Wine's 64-bit DirectWrite snaps some text baselines
# to a hair above the pixel its 32-bit side gives (67.4999924 against 67.5 for the same layout;
# tests/harness/textsnap.cpp shows it), so those texts come out 1 px higher. That state is left
# out and named; every other state is drawn alike by both builds.
shipped_only=()
[ "$VELNARI_EXE" = "$VELNARI_RELEASE/VelnariPatchSetup.exe" ] || shipped_only=(installing-sc-1280x720)

failed=()
skipped=()
for entry in "${cases[@]}"; do
    read -r name state lang size folder <<<"$entry"
    if [ -z "$UPDATE" ] && [[ " ${shipped_only[*]} " == *" $name "* ]]; then
        skipped+=("$name")
        continue
    fi
    [ "$state" = main ] && state=""
    [ "$size" = - ] && size=""
    SHOTS_DIR=
    [ "$folder" != - ] && SHOTS_DIR=$folder
    if ! shot "$name" "$state" "$lang" "$size" || [ ! -s "$SHOTS_OUT/$name.png" ]; then
        echo "FAIL $name: no picture" >&2
        failed+=("$name")
        continue
    fi
    if [ -n "$UPDATE" ]; then
        reference_form "$SHOTS_OUT/$name.png" "$PICTURES/$name.png"
        continue
    fi
    if [ ! -f "$PICTURES/$name.png" ]; then
        echo "FAIL $name: no reference picture tests/pictures/$name.png" >&2
        failed+=("$name")
        continue
    fi
    # Only the pictures that differ stay beside the artefacts.
    if same_as_reference "$name" "$PICTURES/$name.png"; then
        rm -f "$SHOTS_OUT/$name.png"
    else
        failed+=("$name")
    fi
done

if [ -n "$UPDATE" ]; then
    [ "${#failed[@]}" -eq 0 ] || fail "no picture for: ${failed[*]}"
    echo "reference pictures written to $PICTURES"
    exit 0
fi
[ "${#failed[@]}" -eq 0 ] ||
    fail "pictures differ from their references: ${failed[*]} (new pictures and differences in $TEST_ARTIFACTS)"
[ "${#skipped[@]}" -eq 0 ] ||
    echo "NOT COMPARED with $VELNARI_EXE_KIND (Wine's 64-bit DirectWrite places their text 1 px higher): ${skipped[*]}"
echo "screen pictures match their references"
