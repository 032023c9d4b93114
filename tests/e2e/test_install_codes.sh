#!/usr/bin/env bash
# A script tells how a test install went from the exit code alone: every outcome in the table
# ends the program by itself (nobody touches the window) with a code of its own, writes its
# log line, and leaves the target as that outcome must.
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/../harness/driving.sh"
use_fresh_prefix test_install_codes

root="$WINEPREFIX/drive_c/velnari-e2e"
dist="$root/dist"      # the program with the patch
alone="$root/alone"    # the program without any archive
mkdir -p "$dist" "$alone"
cp "$VELNARI_EXE" "$dist/"
cp "$VELNARI_EXE" "$alone/"
head -c 2M /dev/urandom > "$dist/data.xp3"
head -c 1M /dev/urandom > "$dist/patch1.xp3"

# make_game DIR: a game folder with its own old archives.
make_game() {
    mkdir -p "$1"
    echo stub > "$1/Velnari.exe"
    head -c 1M /dev/urandom > "$1/data.xp3"
    head -c 500K /dev/urandom > "$1/patch1.xp3"
}
make_game "$root/game"
make_game "$root/locked"
make_game "$root/untouched"
mkdir -p "$root/not-a-game"

small=$(mktemp -d /tmp/velnari-small.XXXXXX)
trap 'rc=$?; [ -n "${HOLD_PID:-}" ] && release_file; umount "$small" 2>/dev/null; rm -rf "$small"; (exit $rc); harness_finish' EXIT
mount -t tmpfs -o size=16m tmpfs "$small" || fail "cannot mount a small volume"
make_game "$small/game"

# Another program keeps the locked game's patch1.xp3 open without sharing.
hold_file "$root/locked/patch1.xp3" || fail "could not hold patch1.xp3"

# A fingerprint of a folder's files, to tell a refusal touched nothing.
fingerprint() { (cd "$1" && find . -type f | sort | xargs -r md5sum); }

# outcome | program folder | target | exit code | log line | what the target must hold
cases=(
    "installed|$dist|$root/game|0|install ok in |patched"
    "locked archive|$dist|$root/locked|2|test install failed|old patch1"
    "not a game folder|$dist|$root/not-a-game|5|test install refused: notGameFolder|untouched"
    "no archives|$alone|$root/untouched|4|test install refused: noPayload|untouched"
    "no space|$dist|$small/game|7|test install refused: errNoSpace|untouched"
)
for row in "${cases[@]}"; do
    IFS='|' read -r what program target code line holds <<<"$row"
    before=$(fingerprint "$target")
    old_patch=$(md5sum < "$target/patch1.xp3" 2>/dev/null)
    lines=$(cat "$(log_file)" 2>/dev/null | wc -l)
    start_app "$program/VelnariPatchSetup.exe" --silent --test-install "$(winpath "$target")"
    wait_exit "$APP_PID" 120 || fail "$what: the program did not end by itself"
    [ "$EXIT_CODE" -eq "$code" ] || fail "$what: exit code $EXIT_CODE, expected $code"
    log_has_since "$lines" "  $line" || fail "$what: no log line '$line'"
    tail -n 1 "$(log_file)" | grep -aq '  exit' || fail "$what: exit is not the last line"
    case "$holds" in
    patched)
        cmp -s "$dist/data.xp3" "$target/data.xp3" && cmp -s "$dist/patch1.xp3" "$target/patch1.xp3" ||
            fail "$what: the patch is not in place"
        ;;
    "old patch1")
        [ "$(md5sum < "$target/patch1.xp3")" = "$old_patch" ] || fail "$what: the held archive was changed"
        # Nothing is replaced when one archive cannot be: data.xp3, written before, stays old too.
        [ "$(fingerprint "$target")" = "$before" ] || fail "$what: the target was changed"
        log_has_since "$lines" '  install failed: errInUse ' || fail "$what: not refused as in use"
        ;;
    untouched)
        [ "$(fingerprint "$target")" = "$before" ] || fail "$what: the target was changed"
        log_has_since "$lines" '  install -> ' && fail "$what: an install started"
        ;;
    esac
    ls "$target" | grep -q 'hgtmp\|hgpatch_probe' && fail "$what: temporary files left: $(ls "$target")"
    echo "$what: exit $EXIT_CODE"
done
echo "test install codes ok"
