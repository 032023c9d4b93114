#!/usr/bin/env bash
# The checksum list as publishers save it on Windows: SHA256SUMS.txt (Notepad's default name)
# in UTF-16LE with its byte-order mark and CR LF, as Windows PowerShell 5.1 writes it, with a
# comment line and spaces after a name, verifies every archive; a wrong digest in it stops that
# archive. With SHA256SUMS beside it, SHA256SUMS is the list and the log says so, also when it
# is the one that is broken.
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
use_fresh_prefix install_checksums_windows

root="$WINEPREFIX/drive_c/velnari-e2e"
dist="$root/dist"
game="$root/game"
mkdir -p "$dist" "$root/old"
cp "$VELNARI_EXE" "$dist/"
head -c 2M /dev/urandom > "$dist/data.xp3"
head -c 1M /dev/urandom > "$dist/patch1.xp3"
head -c 5000 /dev/urandom > "$dist/补丁.xp3"
archives=(data.xp3 patch1.xp3 补丁.xp3)
head -c 1M /dev/urandom > "$root/old/data.xp3"
echo stub > "$root/old/Velnari.exe"

reset_game() {
    rm -rf "$game"
    cp -a "$root/old" "$game"
}
lines_before() { cat "$(log_file)" 2>/dev/null | wc -l; }
since() { tail -n +"$(($1 + 1))" "$(log_file)"; }

# The list the preflight read, by the path its log line ends with.
listed_in() { # file name
    [[ "$(since "$before" | grep -a '  checksums: 3 archives listed in ')" == *"\\$1"$'\r' ]]
}

run_install() { # expected exit code
    start_app "$dist/VelnariPatchSetup.exe" --silent --test-install "$(winpath "$game")"
    wait_exit "$APP_PID" 120 || fail "test install did not end by itself"
    [ "$EXIT_CODE" -eq "$1" ] || { since "$before" >&2; fail "exit code $EXIT_CODE, wanted $1"; }
}

# sha256sum's lines with a comment first and spaces after the program's name, the way an
# editor leaves them.
sums_text() {
    echo "# Velnari patch"
    (cd "$dist" && sha256sum VelnariPatchSetup.exe | sed 's/$/   /' && sha256sum -b -- "${archives[@]}")
}
# UTF-16LE with its byte-order mark and CR LF: what `sha256sum ... > SHA256SUMS.txt` leaves
# in Windows PowerShell 5.1.
as_utf16() { printf '\xff\xfe'; sed 's/$/\r/' | iconv -f UTF-8 -t UTF-16LE; }
sums_text | as_utf16 > "$dist/SHA256SUMS.txt"
[ "$(head -c 4 "$dist/SHA256SUMS.txt" | od -An -tx1 | tr -d ' ')" = "fffe2300" ] || fail "not UTF-16LE with a mark"

# SHA256SUMS.txt alone: every archive verified, then installed.
reset_game
before=$(lines_before)
run_install 0
listed_in SHA256SUMS.txt || { since "$before" >&2; fail "SHA256SUMS.txt was not the list"; }
for f in "${archives[@]}"; do
    log_has_since "$before" "  verified $f"$'\r' || fail "no verified line for $f"
    cmp -s "$dist/$f" "$game/$f" || fail "$f differs after install"
done
since "$before" | grep -aq '  install ok in ' || fail "no install ok line"

# A wrong digest in it: the archive is not taken.
sums_text | sed 's/^[0-9a-f]\{64\} \*patch1.xp3$/'"$(printf 'a%.0s' {1..64})"' *patch1.xp3/' | as_utf16 > "$root/wrong.txt"
cmp -s "$root/wrong.txt" "$dist/SHA256SUMS.txt" && fail "the digest was not changed"
cp "$dist/SHA256SUMS.txt" "$root/good.txt"
cp "$root/wrong.txt" "$dist/SHA256SUMS.txt"
reset_game
before=$(lines_before)
run_install 2
log_has_since "$before" "  error sheet: errCorrupt patch1.xp3"$'\r' || { since "$before" >&2; fail "no errCorrupt naming patch1.xp3"; }
log_has_since "$before" "  verified patch1.xp3" && fail "patch1.xp3 with a wrong digest was verified"
[ ! -e "$game/patch1.xp3" ] || fail "patch1.xp3 with a wrong digest was installed"
cp "$root/good.txt" "$dist/SHA256SUMS.txt"

# Both names beside it: SHA256SUMS is the list. A wrong SHA256SUMS.txt does not count...
sums_text | sed 's/$/\r/' > "$dist/SHA256SUMS"
cp "$root/wrong.txt" "$dist/SHA256SUMS.txt"
reset_game
before=$(lines_before)
run_install 0
log_has_since "$before" "  checksums: SHA256SUMS used, SHA256SUMS.txt ignored"$'\r' ||
    { since "$before" >&2; fail "no line saying SHA256SUMS is used"; }
listed_in SHA256SUMS || fail "SHA256SUMS was not the list"
for f in "${archives[@]}"; do
    log_has_since "$before" "  verified $f"$'\r' || fail "no verified line for $f with both lists"
done

# ...and a broken SHA256SUMS is refused, not passed over for the good SHA256SUMS.txt.
cp "$root/good.txt" "$dist/SHA256SUMS.txt"
sed -i '2s/^\(.\{10\}\)./\1 /' "$dist/SHA256SUMS"
reset_game
before=$(lines_before)
run_install 9
log_has_since "$before" "  checksums: SHA256SUMS used, SHA256SUMS.txt ignored"$'\r' || fail "no line saying SHA256SUMS is used"
log_has_since "$before" "  error sheet: errSumsLine 2"$'\r' || { since "$before" >&2; fail "the broken SHA256SUMS was not refused"; }
diff -r "$root/old" "$game" >/dev/null || fail "the game folder changed after the refusal: $(ls "$game")"
echo "install checksums windows ok"
