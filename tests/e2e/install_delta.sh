#!/usr/bin/env bash
# A patch that ships one archive as a delta and one whole: the delta is rebuilt from the
# player's own archive byte-identical to the publisher's, a second run finds both current and
# writes nothing, and everything that cannot give the listed archive (a game archive of another
# version, damaged or missing, a delta damaged in the download, a delta that rebuilds other bytes than listed, lists
# a stranger could write) is refused with the game folder as it was and no temporary file left.
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
use_fresh_prefix install_delta

root="$WINEPREFIX/drive_c/velnari-e2e"
dist="$root/dist"
game="$root/game"
work="$root/work"
mkdir -p "$dist" "$game" "$work"
cp "$VELNARI_EXE" "$dist/"
echo stub > "$game/Velnari.exe"

# An old archive and its new version: an edit, an insertion and a removal, so that most of the
# new archive is the old one's bytes at shifted offsets.
head -c 24M /dev/urandom > "$work/old.xp3"
{ head -c 5M "$work/old.xp3"; head -c 700K /dev/urandom; tail -c +$((5 * 1048576 + 300001)) "$work/old.xp3" | head -c 14M
  head -c 1M /dev/urandom; tail -c 3M "$work/old.xp3"; } > "$work/new.xp3"
head -c 2M /dev/urandom > "$dist/patch1.xp3"
"$VELNARI_BUILD/tools/hdiffz" -s-64 -c-zlib "$work/old.xp3" "$work/new.xp3" "$dist/data.xp3.delta" > /dev/null ||
    fail "hdiffz failed"
delta_size=$(stat -c %s "$dist/data.xp3.delta")
[ "$delta_size" -lt $((4 * 1048576)) ] || fail "the delta is $delta_size bytes: it does not reuse the old archive"

digest() { sha256sum "$1" | cut -c1-64; }
write_lists() {
    # The whole archive first: it is written and verified before the rebuild fails.
    printf 'velnari-patch 1\npatch1.xp3\t%s\t%s\ndata.xp3\t%s\t%s\t%s\t%s\tdata.xp3.delta\n' \
        "$(stat -c %s "$dist/patch1.xp3")" "$(digest "$dist/patch1.xp3")" "$(stat -c %s "$work/new.xp3")" \
        "$(digest "$work/new.xp3")" "$(stat -c %s "$work/old.xp3")" "$(digest "$work/old.xp3")" > "$dist/PATCHLIST"
    (cd "$dist" && sha256sum -b VelnariPatchSetup.exe PATCHLIST data.xp3.delta patch1.xp3 > SHA256SUMS)
}
write_lists

snapshot() { (cd "$game" && find . -type f -printf '%p %s\n' | sort && sha256sum $(find . -type f | sort)); }
no_temp() { ls -A "$game" | grep -q 'hgtmp\|hgpatch_probe' && fail "temporary file left ($1): $(ls -A "$game")"; return 0; }

run_install() { # expected exit code
    : > "$(log_file)" 2>/dev/null || true
    start_app "$dist/VelnariPatchSetup.exe" --silent --test-install "$(winpath "$game")"
    wait_exit "$APP_PID" 120 || fail "test install did not end by itself"
    [ "$EXIT_CODE" -eq "$1" ] || fail "exit code $EXIT_CODE, expected $1: $(grep -a 'failed\|refused\|check' "$(log_file)")"
}

refused_unchanged() { # what, expected exit code, expected log line (regex)
    local before
    before=$(snapshot)
    run_install "$2"
    grep -aqE "$3" "$(log_file)" || fail "$1: no line /$3/ in $(cat "$(log_file)")"
    grep -aq '  installed ' "$(log_file)" && fail "$1: an archive was installed"
    [ "$(snapshot)" = "$before" ] || fail "$1: the game folder changed"
    no_temp "$1"
}

# 1. A game archive of the base's size with other bytes: damaged, refused before anything is
# written, the list of the first format naming no versions.
head -c 24M /dev/urandom > "$game/data.xp3"
refused_unchanged "another copy of the base's size" 10 '  test install refused: errArchiveDamaged data\.xp3'
grep -aq '  verdict data.xp3: damaged' "$(log_file)" || fail "no verdict line"
grep -aq '  verdict patch1.xp3: whole (was missing)' "$(log_file)" || fail "no verdict line for the whole archive"
grep -aqF '  error sheet: errArchiveDamaged data.xp3||' "$(log_file)" || fail "not the sheet of a damaged archive"
# ... of another size (a version the patch does not know), or none at all.
head -c 3M /dev/urandom > "$game/data.xp3"
refused_unchanged "another size" 10 '  test install refused: errArchiveUnknown data\.xp3'
grep -aq '  verdict data.xp3: unknown' "$(log_file)" || fail "no verdict line"
rm "$game/data.xp3"
refused_unchanged "no archive" 10 '  verdict data\.xp3: missing'
grep -aq '  test install refused: errArchiveMissing data.xp3' "$(log_file)" || fail "not refused as missing"

cp "$work/old.xp3" "$game/data.xp3"

# 2. A delta damaged in the download: SHA256SUMS says so before the rebuild starts.
cp "$dist/data.xp3.delta" "$work/good.delta"
printf '\x55' | dd of="$dist/data.xp3.delta" bs=1 seek=$((delta_size / 2)) conv=notrunc status=none
refused_unchanged "damaged delta" 2 '  install failed: errCorrupt data\.xp3\.delta'
# 3. The same damage with SHA256SUMS made from it: the rebuilt bytes are not the listed ones,
# which only the digest of what was written can tell.
write_lists
refused_unchanged "delta rebuilding other bytes" 2 '  install failed: errCorrupt data\.xp3\.delta'
grep -aq '  verified patch1.xp3' "$(log_file)" || fail "the whole archive was not written first"
cp "$work/good.delta" "$dist/data.xp3.delta"
write_lists

# 4. The patch as published: the delta rebuilt, the whole archive copied, both checked.
run_install 0
cmp -s "$work/new.xp3" "$game/data.xp3" || fail "data.xp3 was not rebuilt byte-identical"
cmp -s "$dist/patch1.xp3" "$game/patch1.xp3" || fail "patch1.xp3 differs"
no_temp "installed"
for line in 'verdict data.xp3: from the version it updates via data.xp3.delta' 'rebuilt data.xp3 from data.xp3.delta' \
    'verified data.xp3' 'installed data.xp3' 'installed patch1.xp3'; do
    grep -aq "  $line" "$(log_file)" || fail "no line \"$line\""
done

# 5. Run again: both archives are current and nothing is written.
before=$(stat -c %Y "$game/data.xp3" "$game/patch1.xp3")
run_install 0
grep -aq '  verdict data.xp3: current' "$(log_file)" || fail "data.xp3 not found current"
grep -aq '  verdict patch1.xp3: current' "$(log_file)" || fail "patch1.xp3 not found current"
grep -aq '  installed ' "$(log_file)" && fail "a current archive was written again"
[ "$(stat -c %Y "$game/data.xp3" "$game/patch1.xp3")" = "$before" ] || fail "a current archive was touched"

# 6. Files that do not belong together: a delta beside the installer that the list does not
# name, and a list naming a delta that is not there.
cp "$dist/data.xp3.delta" "$dist/voice.xp3.delta"
refused_unchanged "unlisted delta" 9 '  test install refused: errListUnlisted'
rm "$dist/voice.xp3.delta"
mv "$dist/data.xp3.delta" "$work/held.delta"
refused_unchanged "missing delta" 9 '  test install refused: errSumsMissing'
mv "$work/held.delta" "$dist/data.xp3.delta"
# A patch list changed after SHA256SUMS was made, and one that is not well formed.
cp "$dist/PATCHLIST" "$work/PATCHLIST"
printf '# edited\n' >> "$dist/PATCHLIST"
refused_unchanged "patch list changed" 9 '  test install refused: errCorrupt'
grep -aq '  checksums: PATCHLIST does not match its line' "$(log_file)" || fail "no line for the changed list"
printf 'velnari-patch 1\ndata.xp3\tbroken\n' > "$dist/PATCHLIST"
(cd "$dist" && sha256sum -b VelnariPatchSetup.exe PATCHLIST data.xp3.delta patch1.xp3 > SHA256SUMS)
refused_unchanged "patch list not well formed" 9 '  test install refused: errListLine'
grep -aq '  patch list: PATCHLIST line 2 is not well formed' "$(log_file)" || fail "no line for the broken list"
# Lists a stranger could hand out, each with a SHA256SUMS that vouches for it: names that could
# mean another file (a letter case outside ASCII, an 8.3 short name, a device), a list past its
# line limit in 16 MiB, a line of millions of tabs, and sizes that add up past any disk.
hostile_list() { # PATCHLIST lines after the format line
    printf 'velnari-patch 1\n%s' "$1" > "$dist/PATCHLIST"
    (cd "$dist" && sha256sum -b VelnariPatchSetup.exe PATCHLIST data.xp3.delta patch1.xp3 > SHA256SUMS)
}
whole_line="patch1.xp3\t$(stat -c %s "$dist/patch1.xp3")\t$(digest "$dist/patch1.xp3")"
delta_line() { # name, rebuilt size
    printf '%s\t%s\t%s\t%s\t%s\tdata.xp3.delta' "$1" "$2" "$(digest "$work/new.xp3")" "$(stat -c %s "$work/old.xp3")" \
        "$(digest "$work/old.xp3")"
}
for name in 'd\xc3\xa4t\xc3\xa4.xp3' 'DATA~1.XP3' 'COM\xc2\xb9.xp3' 'nul .xp3' 'CONOUT$.xp3'; do
    hostile_list "$(printf "$whole_line")"$'\n'"$(delta_line "$(printf "$name")" "$(stat -c %s "$work/new.xp3")")"$'\n'
    refused_unchanged "a list naming $(printf "$name")" 9 '  patch list: PATCHLIST line 3 is not well formed'
done
/usr/bin/python3 - "$dist/PATCHLIST" <<'PY'
import sys
with open(sys.argv[1], "w") as f:
    f.write("velnari-patch 1\n")
    i = 0
    # Up to the reader's limit of 16 MiB, in more than 40,000 lines.
    while f.tell() + 100 <= 16 << 20:
        f.write("a%d.xp3\t5\t%s\n" % (i, "0" * 64))
        i += 1
PY
(cd "$dist" && sha256sum -b VelnariPatchSetup.exe PATCHLIST data.xp3.delta patch1.xp3 > SHA256SUMS)
refused_unchanged "a list of 16 MiB" 9 '  test install refused: errListLine'
grep -aq '  patch list: PATCHLIST goes on past 10000 lines' "$(log_file)" || fail "no line for the long list"
{ printf 'velnari-patch 1\n'; head -c 16000000 /dev/zero | tr '\0' '\t'; } > "$dist/PATCHLIST"
(cd "$dist" && sha256sum -b VelnariPatchSetup.exe PATCHLIST data.xp3.delta patch1.xp3 > SHA256SUMS)
refused_unchanged "a line of tabs" 9 '  patch list: PATCHLIST line 2 is not well formed'
hostile_list "$(printf "$whole_line")"$'\n'"$(delta_line data.xp3 9223372036854775807)"$'\n'
refused_unchanged "sizes past any disk" 7 '  test install refused: errNoSpace'
# A file beside the installer named as a short name is no archive to install by, list or not.
cp "$work/PATCHLIST" "$dist/PATCHLIST"
write_lists
head -c 1000 /dev/urandom > "$dist/DATA~1.XP3"
refused_unchanged "an archive named as a short name" 9 '  test install refused: errName'
grep -aq '  patch: DATA~1.XP3 is not a file name to install by' "$(log_file)" || fail "no line for the short name"
rm "$dist/DATA~1.XP3"

# 7. Killed in the middle of a rebuild (strace holds each write into the temp file for 20 ms, so
# the rebuild takes seconds): the game keeps its old archive, and the next start removes the
# temp file and installs.
cp "$work/old.xp3" "$game/data.xp3"
rm -f "$game/patch1.xp3"
: > "$(log_file)"
wineserver -p
strace -f -qq --seccomp-bpf -o /dev/null -P "$game/data.xp3.hgtmp" -e trace=write,pwrite64 \
    -e inject=write,pwrite64:delay_enter=20000 \
    wine "$dist/VelnariPatchSetup.exe" --silent --test-install "$(winpath "$game")" >>"$TEST_ARTIFACTS/wine-output.txt" 2>&1 &
slow=$!
trap 'rc=$?; kill -9 "$slow" 2>/dev/null; (exit $rc); harness_finish' EXIT
for _ in $(seq 1500); do
    [ "$(du --block-size=1 "$game/data.xp3.hgtmp" 2>/dev/null | cut -f1)" -gt $((6 * 1048576)) ] 2>/dev/null && break
    sleep 0.02
done
[ "$(du --block-size=1 "$game/data.xp3.hgtmp" 2>/dev/null | cut -f1)" -gt $((6 * 1048576)) ] || fail "the rebuild did not start"
# The installer is strace's own child; nothing else of the machine's is touched.
pkill -9 -P "$slow" || fail "no installer under strace to kill"
kill -9 "$slow" 2>/dev/null
wait "$slow" 2>/dev/null
sleep 1
grep -aq '  installed ' "$(log_file)" && fail "the killed installer went on"
cmp -s "$work/old.xp3" "$game/data.xp3" || fail "the old archive changed under the kill"
# patch1.xp3 came first and was written whole; its temp file waits for the moves too.
left=$(ls -A "$game" | grep -v '^Velnari.exe$\|^data.xp3$' | tr '\n' ' ')
[ "$left" = "data.xp3.hgtmp patch1.xp3.hgtmp " ] || fail "after the kill the game folder holds: $(ls -A "$game" | tr '\n' ' ')"
run_install 0
grep -aq '  leftover removed: .*data.xp3.hgtmp' "$(log_file)" || fail "the leftover was not removed"
grep -aq '  leftover removed: .*patch1.xp3.hgtmp' "$(log_file)" || fail "the leftover was not removed"
cmp -s "$work/new.xp3" "$game/data.xp3" || fail "data.xp3 was not rebuilt after the kill"
no_temp "after the kill"
echo "install delta ok"
