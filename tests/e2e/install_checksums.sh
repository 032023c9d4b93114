#!/usr/bin/env bash
# A SHA256SUMS beside the installer. A correct list verifies every archive, then installs them;
# one byte changed in the middle of a 100 MiB archive, or in the archive written last, stops the
# install before any archive is replaced (every archive of the game byte-identical, no temporary
# file, errCorrupt naming the damaged one); a listed archive that is missing, an archive the list
# does not name, a malformed line and a system without SHA-256 are refused before anything is
# written; without the file the install runs as it always did.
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
# Every archive is written and verified before the first one replaces its old archive.
order=$(since "$before" | grep -aoE $'  (verified|installed) [^\r]*' | sed 's/^  //' | awk '{ print $1 }' | tr '\n' ' ')
[ "$order" = "verified verified verified installed installed installed " ] || fail "archives moved before all were verified: $order"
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
diff -r "$root/old" "$game" >/dev/null || fail "the game folder changed after the damaged data.xp3: $(ls "$game")"
since "$before" | grep -aq '  installed ' && fail "an archive was installed despite the damaged data.xp3"
cp "$root/data.good" "$dist/data.xp3"

# The archive written last damaged: the ones before it are verified, yet none is installed.
last=$(grep -aoE $'  verified [^\r]*' "$(log_file)" | head -n 3 | tail -n 1 | sed 's/^  verified //')
[ -n "$last" ] || fail "no third verified line"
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
done
since "$before" | grep -aq '  installed ' && fail "an archive was installed despite the damaged $last"
diff -r "$root/old" "$game" >/dev/null || fail "the game folder changed after the damaged $last: $(ls "$game")"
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

# A system whose SHA-256 cannot be had (bcrypt.dll does not load) is told so before anything
# is written, with a sheet of its own, not after a whole copy.
write_sums
reset_game
overrides=$WINEDLLOVERRIDES
before=$(lines_before)
WINEDLLOVERRIDES="$overrides;bcrypt=d" expect_refusal errSumsHash ""
since "$before" | grep -aq '  checksums: no SHA-256 from bcrypt.dll' || fail "no log line for the missing SHA-256"

# No list: installed as before, nothing said about verification.
rm "$dist/SHA256SUMS"
reset_game
before=$(lines_before)
run_install
since "$before" | grep -aq '  install ok in ' || fail "install without a list failed"
since "$before" | grep -aqE '  (verified|checksums)' && fail "verification without a list"
for f in "${archives[@]}"; do cmp -s "$dist/$f" "$game/$f" || fail "$f differs after install"; done
echo "install checksums ok"
