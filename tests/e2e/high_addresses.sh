#!/usr/bin/env bash
# The program with every free address below 2 GiB taken before it starts (below 4 GiB for the
# x86_64 build), so that what it allocates lies above: a pointer kept in a 32-bit integer, or
# compared as a signed number, would lose its top bit there and crash or corrupt something. The
# shipped program is large-address-aware for that room. It draws states of its window that must
# match their reference pictures, and installs a patch of a delta and a whole archive that must
# leave exactly the new archives, its window shown all along. Each run must have had memory of its
# own above the line, or it showed nothing.
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/../harness/shots.sh"
use_fresh_prefix high_addresses

highmem="$VELNARI_EXE_TREE/highmem.exe"
[ -f "$highmem" ] || fail "no $highmem"

# The figures of the summary come from the game's volume: one of a fixed size, as in
# screen_pictures.sh.
volume=$(mktemp -d /tmp/velnari-games.XXXXXX)
trap 'rc=$?; umount "$volume" 2>/dev/null; rmdir "$volume"; (exit $rc); harness_finish' EXIT
mount -t tmpfs -o size=200g tmpfs "$volume" || fail "cannot mount the game volume"
ln -sfn "$volume" "$WINEPREFIX/drive_c/Games"
shots_setup

# Runs the program through highmem; sets HIGH_CODE and HIGH_PRIVATE (MiB above the line).
run_high() { # what program-windows-path argument...
    local what=$1 out
    shift
    out=$(wine "$highmem" "$@" 2>>"$TEST_ARTIFACTS/wine-output.txt" | tr -d '\r')
    HIGH_CODE=$?
    echo "$what: $out" | tr '\n' ' ' >>"$TEST_ARTIFACTS/highmem.txt"
    echo >>"$TEST_ARTIFACTS/highmem.txt"
    HIGH_PRIVATE=$(sed -n 's/^private above [0-9] GiB: at most \([0-9]*\) MiB$/\1/p' <<<"$out")
    grep -q '^reserved [0-9]* MiB below' <<<"$out" || fail "$what: highmem did not start the program: $out"
    [ "${HIGH_PRIVATE:-0}" -ge 1 ] || fail "$what: no memory of the program above the line ($out)"
}

PICTURES="$VELNARI_SOURCE/tests/pictures"
states=("main-sc - sc -" "lang-sc lang sc -" "installing-sc installing sc -")
# At 1280x720 only the shipped program matches its reference (screen_pictures.sh says why).
[ "$VELNARI_EXE" = "$VELNARI_RELEASE/VelnariPatchSetup.exe" ] && states+=("installing-sc-1280x720 installing sc 1280x720")
for entry in "${states[@]}"; do
    read -r name state lang size <<<"$entry"
    args=(--shot "$(winpath "$SHOTS_OUT/$name.png")" --lang "$lang" --dir "$SHOTS_GAME")
    [ "$state" != - ] && args+=(--state "$state")
    [ "$size" != - ] && args+=(--size "$size")
    run_high "$name" "$SHOTS_EXE" "${args[@]}"
    [ "$HIGH_CODE" -eq 0 ] && [ -s "$SHOTS_OUT/$name.png" ] || fail "$name: exit $HIGH_CODE, no picture"
    same_as_reference "$name" "$PICTURES/$name.png" || fail "$name differs from its reference above the line"
done

# A patch of a delta and a whole archive, as install_delta.sh makes one.
root="$WINEPREFIX/drive_c/velnari-e2e"
dist="$root/dist"
game="$root/game"
work="$root/work"
mkdir -p "$dist" "$game" "$work"
cp "$VELNARI_EXE" "$dist/"
echo stub > "$game/Velnari.exe"
head -c 24M /dev/urandom > "$work/old.xp3"
{ head -c 5M "$work/old.xp3"; head -c 700K /dev/urandom; tail -c +$((5 * 1048576 + 300001)) "$work/old.xp3" | head -c 14M
  head -c 1M /dev/urandom; tail -c 3M "$work/old.xp3"; } > "$work/new.xp3"
head -c 40M /dev/urandom > "$dist/patch1.xp3"
"$VELNARI_BUILD/tools/hdiffz" -s-64 -c-zlib "$work/old.xp3" "$work/new.xp3" "$dist/data.xp3.delta" > /dev/null ||
    fail "hdiffz failed"
digest() { sha256sum "$1" | cut -c1-64; }
printf 'velnari-patch 1\npatch1.xp3\t%s\t%s\ndata.xp3\t%s\t%s\t%s\t%s\tdata.xp3.delta\n' \
    "$(stat -c %s "$dist/patch1.xp3")" "$(digest "$dist/patch1.xp3")" "$(stat -c %s "$work/new.xp3")" \
    "$(digest "$work/new.xp3")" "$(stat -c %s "$work/old.xp3")" "$(digest "$work/old.xp3")" > "$dist/PATCHLIST"
(cd "$dist" && sha256sum -b VelnariPatchSetup.exe PATCHLIST data.xp3.delta patch1.xp3 > SHA256SUMS)
cp "$work/old.xp3" "$game/data.xp3"
: > "$(log_file)"
run_high install "$(winpath "$dist")\\VelnariPatchSetup.exe" --silent --test-install "$(winpath "$game")"
[ "$HIGH_CODE" -eq 0 ] || fail "install: exit code $HIGH_CODE"
grep -aq '  rebuilt data.xp3 from data.xp3.delta' "$(log_file)" || fail "install: data.xp3 was not rebuilt"
cmp -s "$work/new.xp3" "$game/data.xp3" || fail "install: data.xp3 is not the new archive"
cmp -s "$dist/patch1.xp3" "$game/patch1.xp3" || fail "install: patch1.xp3 is not the patch's"
echo "runs above the line: $(tr '\n' ';' < "$TEST_ARTIFACTS/highmem.txt")"
echo "high addresses ok"
