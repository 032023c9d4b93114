#!/usr/bin/env bash
# A killed install leaves its temporary file beside the old archive. On a tight volume that
# file alone would make the space check refuse every retry: the retry removes it first (and
# nothing else), then installs.
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
use_fresh_prefix install_leftover

root="$WINEPREFIX/drive_c/velnari-e2e"
dist="$root/dist"
mkdir -p "$dist"
cp "$VELNARI_EXE" "$dist/"
head -c 40M /dev/urandom > "$dist/data.xp3"

small=$(mktemp -d /tmp/velnari-leftover.XXXXXX)
trap 'rc=$?; umount "$small" 2>/dev/null; rm -rf "$small"; (exit $rc); harness_finish' EXIT
# 40 MiB of patch plus the 64 MiB margin fit in 120 MiB, but not beside a 40 MiB leftover.
mount -t tmpfs -o size=120m tmpfs "$small" || fail "cannot mount a small volume"
game="$small/game"
mkdir -p "$game"
echo stub > "$game/Velnari.exe"
head -c 1M /dev/urandom > "$game/data.xp3"
cp "$game/data.xp3" "$root/old-data.xp3"
head -c 40M /dev/urandom > "$game/data.xp3.hgtmp"   # what the killed install wrote
echo "not ours" > "$game/notes.hgtmp"

start_app "$dist/VelnariPatchSetup.exe" --silent --test-install "$(winpath "$game")"
wait_exit "$APP_PID" 120 || fail "test install did not end by itself"
log=$(log_file)
grep -aqF "  leftover removed: $(winpath "$game")\\data.xp3.hgtmp" "$log" || fail "no leftover line"
grep -aq '  error sheet: errNoSpace' "$log" && fail "the leftover made the space check refuse"
grep -aq '  install ok in ' "$log" || fail "the retry did not install"
cmp -s "$dist/data.xp3" "$game/data.xp3" || fail "data.xp3 differs after install"
[ -e "$game/data.xp3.hgtmp" ] && fail "a temporary file is left"
[ "$(cat "$game/notes.hgtmp")" = "not ours" ] || fail "a file that is not ours was touched"
echo "install leftover ok"
