#!/usr/bin/env bash
# An install killed between its moves leaves some archives new and the rest old; the next run
# finds the new ones current (their size and SHA-256 are the listed ones), writes only the
# others, and ends with every archive as published. A damaged installed archive of the right
# size is not current: a reinstall repairs it. strace holds every look at an archive in the game
# folder for a second, so that the moment between two moves is long enough to kill in.
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
use_fresh_prefix install_resume

root="$WINEPREFIX/drive_c/velnari-e2e"
dist="$root/dist"
game="$root/game"
mkdir -p "$dist" "$game"
cp "$VELNARI_EXE" "$dist/"
echo stub > "$game/Velnari.exe"
archives=(a.xp3 b.xp3 c.xp3)
for f in "${archives[@]}"; do
    head -c 6M /dev/urandom > "$dist/$f"
    head -c 1M /dev/urandom > "$game/$f"
done
(cd "$dist" && sha256sum -b "${archives[@]}" > SHA256SUMS)

slow=""
trap 'rc=$?; [ -n "$slow" ] && kill -9 "$slow" 2>/dev/null; (exit $rc); harness_finish' EXIT
wineserver -p
wine "$HWIN" find >/dev/null 2>&1

paths=()
for f in "${archives[@]}"; do paths+=(-P "$game/$f"); done
strace -f -qq --seccomp-bpf -o /dev/null "${paths[@]}" -e trace=%stat -e inject=%stat:delay_exit=1000000 \
    wine "$dist/VelnariPatchSetup.exe" --silent --test-install "$(winpath "$game")" >>"$TEST_ARTIFACTS/wine-output.txt" 2>&1 &
slow=$!
wait_log '  installed a.xp3' 120 >/dev/null || fail "the first move never came: $(cat "$(log_file)")"
pkill -9 -f 'VelnariPatchSetup.exe' || true
kill -9 "$slow" 2>/dev/null
wait "$slow" 2>/dev/null
slow=""
sleep 1
grep -aq '  install ok' "$(log_file)" && fail "the install ended before the kill"

new=() old=()
for f in "${archives[@]}"; do
    if cmp -s "$dist/$f" "$game/$f"; then new+=("$f"); else old+=("$f"); fi
done
[ ${#new[@]} -ge 1 ] && [ ${#old[@]} -ge 1 ] || fail "the kill did not fall between two moves (new: ${new[*]})"

: > "$(log_file)"
start_app "$dist/VelnariPatchSetup.exe" --silent --test-install "$(winpath "$game")"
wait_exit "$APP_PID" 120 || fail "the second run did not end by itself"
[ "$EXIT_CODE" -eq 0 ] || fail "the second run ended with $EXIT_CODE"
log=$(log_file)
for f in "${new[@]}"; do
    grep -aq "  current $f" "$log" || fail "$f, moved in before the kill, was not found current"
    grep -aq "  installed $f" "$log" && fail "$f was written again"
done
for f in "${old[@]}"; do
    grep -aq "  installed $f" "$log" || fail "$f was not installed by the second run"
done
for f in "${archives[@]}"; do cmp -s "$dist/$f" "$game/$f" || fail "$f differs after the second run"; done
ls -A "$game" | grep -q hgtmp && fail "temporary file left: $(ls -A "$game")"

# A damaged archive of the right size is written again; the others stay as they are.
printf '\x00' | dd of="$game/b.xp3" bs=1 seek=4096 conv=notrunc status=none
: > "$log"
start_app "$dist/VelnariPatchSetup.exe" --silent --test-install "$(winpath "$game")"
wait_exit "$APP_PID" 120 || fail "the repair did not end by itself"
[ "$EXIT_CODE" -eq 0 ] || fail "the repair ended with $EXIT_CODE"
grep -aq '  installed b.xp3' "$log" || fail "the damaged archive was not written again"
[ "$(grep -ac '  installed ' "$log")" -eq 1 ] || fail "more than the damaged archive was written"
cmp -s "$dist/b.xp3" "$game/b.xp3" || fail "b.xp3 was not repaired"
echo "install resume ok (new after the kill: ${new[*]})"
