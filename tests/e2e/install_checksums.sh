#!/usr/bin/env bash
# A SHA256SUMS beside the installer. A correct list installs and logs "verified" for each
# archive; one byte changed in the middle of a 100 MiB archive stops that archive before its
# move (old archive byte-identical, no temporary file, errCorrupt naming it), and with the
# archive copied last damaged the ones before it stay installed; a listed archive that is missing, an archive the list does not
# name and a malformed line are refused before anything is copied; without the file the
# install runs as it always did.
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
use_fresh_prefix install_checksums

root="$WINEPREFIX/drive_c/velnari-e2e"
dist="$root/dist"
game="$root/game"
mkdir -p "$dist" "$game" "$root/old"
cp "$VELNARI_EXE" "$dist/"
head -c 100M /dev/urandom > "$dist/data.xp3"
head -c 3M /dev/urandom > "$dist/patch1.xp3"
head -c 5000 /dev/urandom > "$dist/Patch2.XP3"
archives=(data.xp3 patch1.xp3 Patch2.XP3)
head -c 1M /dev/urandom > "$root/old/data.xp3"
head -c 2M /dev/urandom > "$root/old/patch1.xp3"
echo stub > "$root/old/Velnari.exe"

reset_game() {
    rm -rf "$game"
    cp -a "$root/old" "$game"
}
# The list as sha256sum writes it, with CR LF and one name in another letter case; the
# program's own line is there too.
write_sums() {
    (cd "$dist" && sha256sum VelnariPatchSetup.exe data.xp3 && sha256sum -b patch1.xp3 &&
        sha256sum Patch2.XP3 | sed 's/Patch2.XP3$/patch2.xp3/') | sed 's/$/\r/' > "$dist/SHA256SUMS"
}
lines_before() { cat "$(log_file)" 2>/dev/null | wc -l; }
since() { tail -n +"$(($1 + 1))" "$(log_file)"; }

run_install() { # [expected exit code, 0 when installed]
    start_app "$dist/VelnariPatchSetup.exe" --silent --test-install "$(winpath "$game")"
    wait_exit "$APP_PID" 180 || fail "test install did not end by itself"
    [ "$EXIT_CODE" -eq "${1:-0}" ] || fail "exit code $EXIT_CODE, wanted ${1:-0}"
}

# Starts a test install that the preflight must refuse with the sheet key and detail; the
# program ends by itself with the code of a bad checksum list and the game folder is left as
# it was.
expect_refusal() { # key detail
    local before
    before=$(lines_before)
    run_install 9
    log_has_since "$before" "  error sheet: $1 $2" || { since "$before" >&2; fail "no $1 sheet naming $2"; }
    log_has_since "$before" "  test install refused: $1" || fail "no refusal line for $1"
    since "$before" | grep -aq '  install -> ' && fail "an install started despite $1"
    diff -r "$root/old" "$game" >/dev/null || fail "the game folder changed after $1: $(ls "$game")"
}

# A correct list: every archive verified, then installed.
write_sums
reset_game
before=$(lines_before)
run_install
since "$before" | grep -aq '  install ok in ' || fail "install with a correct list failed"
for f in "${archives[@]}"; do
    cmp -s "$dist/$f" "$game/$f" || fail "$f differs after install"
    since "$before" | grep -aqF "  verified $f"$'\r' || fail "no verified line for $f"
done
order=$(since "$before" | grep -aoE $'  (verified|installed) [^\r]*' | sed 's/^  //' | awk '{ print $1 }' | tr '\n' ' ')
[ "$order" = "verified installed verified installed verified installed " ] || fail "verified lines out of place: $order"
ls "$game" | grep -q hgtmp && fail "temporary file left: $(ls "$game")"

# One byte changed in the middle of the 100 MiB archive.
cp "$dist/data.xp3" "$root/data.good"
middle=$((50 * 1048576))
old_byte=$(od -An -tu1 -j "$middle" -N1 "$dist/data.xp3" | tr -d ' ')
printf "\\x$(printf %02x $(((old_byte + 1) % 256)))" | dd of="$dist/data.xp3" bs=1 seek="$middle" conv=notrunc status=none
cmp -s "$dist/data.xp3" "$root/data.good" && fail "the byte was not changed"
[ "$(stat -c %s "$dist/data.xp3")" -eq "$(stat -c %s "$root/data.good")" ] || fail "the length changed"
reset_game
before=$(lines_before)
run_install 2
since "$before" | grep -aq $'  install failed: errCorrupt data.xp3\r' || { since "$before" >&2; fail "no errCorrupt failure naming data.xp3"; }
since "$before" | grep -aq $'  error sheet: errCorrupt data.xp3\r' || fail "no errCorrupt sheet"
since "$before" | grep -aq '  test install failed' || fail "no test install failed line"
since "$before" | grep -aq '  verified data.xp3' && fail "the damaged archive was logged as verified"
cmp -s "$root/old/data.xp3" "$game/data.xp3" || fail "the old data.xp3 was changed"
ls "$game" | grep -q hgtmp && fail "temporary file left: $(ls "$game")"
# The archives copied before the damaged one stay installed and verified; the later ones are
# not attempted.
seen_damaged=0
for f in $(since "$before" | grep -aoE $'  (installed [^\r]*|install failed: errCorrupt data.xp3)' | sed 's/^  //; s/^installed //; s/^install failed: errCorrupt //'); do
    if [ "$f" = data.xp3 ]; then seen_damaged=1; continue; fi
    [ "$seen_damaged" -eq 0 ] || fail "$f was installed after the damaged archive"
    cmp -s "$dist/$f" "$game/$f" || fail "$f, installed before the damaged archive, differs"
    since "$before" | grep -aqF "  verified $f" || fail "$f installed without a verified line"
done
for f in patch1.xp3 Patch2.XP3; do
    since "$before" | grep -aqF "  installed $f" && continue
    if [ -e "$root/old/$f" ]; then
        cmp -s "$root/old/$f" "$game/$f" || fail "$f, not attempted, changed"
    else
        [ ! -e "$game/$f" ] || fail "$f, not attempted, was written"
    fi
done
cp "$root/data.good" "$dist/data.xp3"

# The archive copied last damaged: every one before it is installed and verified, and stays so.
last=$(grep -aoE $'  installed [^\r]*' "$(log_file)" | head -n 3 | tail -n 1 | sed 's/^  installed //')
[ -n "$last" ] || fail "no third installed line"
cp "$dist/$last" "$root/last.good"
printf 'x' | dd of="$dist/$last" bs=1 seek=$(($(stat -c %s "$dist/$last") / 2)) conv=notrunc status=none
cmp -s "$dist/$last" "$root/last.good" && printf 'y' | dd of="$dist/$last" bs=1 seek=$(($(stat -c %s "$dist/$last") / 2)) conv=notrunc status=none
reset_game
before=$(lines_before)
run_install 2
since "$before" | grep -aqF "  install failed: errCorrupt $last"$'\r' || { since "$before" >&2; fail "no errCorrupt naming $last"; }
for f in "${archives[@]}"; do
    [ "$f" = "$last" ] && continue
    since "$before" | grep -aqF "  verified $f"$'\r' || fail "$f, before the damaged archive, not verified"
    cmp -s "$dist/$f" "$game/$f" || fail "$f, before the damaged archive, is not installed"
done
if [ -e "$root/old/$last" ]; then cmp -s "$root/old/$last" "$game/$last" || fail "the old $last changed"
else [ ! -e "$game/$last" ] || fail "the damaged $last was installed"; fi
ls "$game" | grep -q hgtmp && fail "temporary file left: $(ls "$game")"
cp "$root/last.good" "$dist/$last"

# Refusals before anything is copied.
reset_game
echo "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855  patch3.xp3" >> "$dist/SHA256SUMS"
expect_refusal errSumsMissing patch3.xp3
write_sums
head -c 4000 /dev/urandom > "$dist/extra.xp3"
expect_refusal errSumsUnlisted extra.xp3
rm "$dist/extra.xp3"
sed -i '3s/^\(.\{10\}\)./\1 /' "$dist/SHA256SUMS"
expect_refusal errSumsLine 3

# A machine that asks the crypto library for its FIPS mode (on Windows also a file any user can
# make at the root of a drive) changes nothing in a verified install: the same DLLs are loaded
# as without it, none by name for the library's self-tests.
loaded_dlls() { # out-file [variable=value]
    reset_game
    (cd "$dist" && env ${2:+"$2"} WINEDEBUG=+loaddll wine VelnariPatchSetup.exe --silent --test-install "$(winpath "$game")" \
        > "$1.trace" 2>&1) || fail "verified install failed for the DLL list ${2:-}"
    grep -aoE 'Loaded L"[^"]+"' "$1.trace" | tr 'A-Z' 'a-z' | sort -u > "$1"
}
write_sums
# Wine's own services start with the first program after its server has ended, and their DLLs
# show in the trace too: a server kept alive and a first run to start them leave only the
# installer's loads to compare.
wineserver -p
loaded_dlls "$TEST_ARTIFACTS/dlls-warm.txt"
loaded_dlls "$TEST_ARTIFACTS/dlls-plain.txt"
loaded_dlls "$TEST_ARTIFACTS/dlls-fips.txt" LIBGCRYPT_FORCE_FIPS_MODE=1
grep -q 'kernel32' "$TEST_ARTIFACTS/dlls-plain.txt" ||
    fail "no DLL loads were traced"
extra=$(comm -13 "$TEST_ARTIFACTS/dlls-plain.txt" "$TEST_ARTIFACTS/dlls-fips.txt")
[ -z "$extra" ] || fail "with the FIPS setting the install loaded more: $extra"

# No list: installed as before, nothing said about verification.
rm "$dist/SHA256SUMS"
reset_game
before=$(lines_before)
run_install
since "$before" | grep -aq '  install ok in ' || fail "install without a list failed"
since "$before" | grep -aqE '  (verified|checksums)' && fail "verification without a list"
for f in "${archives[@]}"; do cmp -s "$dist/$f" "$game/$f" || fail "$f differs after install"; done
echo "install checksums ok"
