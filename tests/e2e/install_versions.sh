#!/usr/bin/env bash
# One patch for two versions of the game (1.1 and 1.2 to 1.3), its PATCHLIST of the second
# format written as the publisher's tool writes it: data.xp3 differs in every version (a delta
# from each), voice.xp3 is the same in 1.1 and 1.2 (one delta for both), patch1.xp3 is the same
# in all three (left out of the download, listed only) and movie.xp3 ships whole. A game of
# either version and a game of a mix of them are installed byte-identical; a game whose copy is
# damaged, of a version the patch does not know, or missing (a left-out archive among them) is
# refused before anything is written, every archive's verdict in the log and the first refusing
# archive on the sheet with the versions. A full patch (whole lines only) replaces an archive of
# any version and finds a current one current.
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
use_fresh_prefix install_versions

root="$WINEPREFIX/drive_c/velnari-versions"
dist="$root/dist"
game="$root/game"
work="$root/work"
mkdir -p "$dist" "$game" "$work/1.1" "$work/1.2" "$work/1.3"
cp "$VELNARI_EXE" "$dist/"
echo stub > "$game/Velnari.exe"

# Versions of an archive: each an edit and an insertion on the one before.
next_version() { # old new
    { head -c 1M "$1"; head -c 200K /dev/urandom; tail -c +$((1048576 + 100001)) "$1"; } > "$2"
}
head -c 3M /dev/urandom > "$work/1.1/data.xp3"
next_version "$work/1.1/data.xp3" "$work/1.2/data.xp3"
next_version "$work/1.2/data.xp3" "$work/1.3/data.xp3"
head -c 2M /dev/urandom > "$work/1.1/voice.xp3"
cp "$work/1.1/voice.xp3" "$work/1.2/voice.xp3"
next_version "$work/1.2/voice.xp3" "$work/1.3/voice.xp3"
head -c 1M /dev/urandom > "$work/1.1/patch1.xp3"
cp "$work/1.1/patch1.xp3" "$work/1.2/patch1.xp3"
cp "$work/1.1/patch1.xp3" "$work/1.3/patch1.xp3"
head -c 300K /dev/urandom > "$work/1.1/movie.xp3"
cp "$work/1.1/movie.xp3" "$work/1.2/movie.xp3"
head -c 500K /dev/urandom > "$work/1.3/movie.xp3"
cp "$work/1.3/movie.xp3" "$dist/movie.xp3"

delta() { # old new delta
    "$VELNARI_BUILD/tools/hdiffz" -s-64 -c-zlib "$1" "$2" "$dist/$3" > /dev/null || fail "hdiffz failed for $3"
}
delta "$work/1.1/data.xp3" "$work/1.3/data.xp3" data.xp3.1.1.delta
delta "$work/1.2/data.xp3" "$work/1.3/data.xp3" data.xp3.1.2.delta
delta "$work/1.1/voice.xp3" "$work/1.3/voice.xp3" voice.xp3.delta

digest() { sha256sum "$1" | cut -c1-64; }
size() { stat -c %s "$1"; }
line() { # kind version-folder name source
    printf '%s\t%s\t%s\n' "$(size "$work/$2/$3")" "$(digest "$work/$2/$3")" "$4"
}
archive_line() { printf 'archive\t%s\t' "$2"; line x "$1" "$2" "$3"; }
from_line() { printf 'from\t%s\t' "$1"; line x "$1" "$2" "$3"; }
sums() { (cd "$dist" && sha256sum -b VelnariPatchSetup.exe PATCHLIST $(ls "$dist" | grep '\.delta$\|\.xp3$') > SHA256SUMS); }
{
    printf 'velnari-patch 2\n# 1.1, 1.2 -> 1.3\ntarget\t1.3\n'
    archive_line 1.3 data.xp3 -
    from_line 1.1 data.xp3 data.xp3.1.1.delta
    from_line 1.2 data.xp3 data.xp3.1.2.delta
    archive_line 1.3 voice.xp3 -
    from_line 1.1 voice.xp3 voice.xp3.delta
    from_line 1.2 voice.xp3 voice.xp3.delta
    archive_line 1.3 patch1.xp3 -
    from_line 1.1 patch1.xp3 -
    from_line 1.2 patch1.xp3 -
    archive_line 1.3 movie.xp3 whole
    from_line 1.1 movie.xp3 -
} > "$dist/PATCHLIST"
sums

snapshot() { (cd "$game" && find . -type f -printf '%p %s\n' | sort && sha256sum $(find . -type f | sort)); }
no_temp() { ls -A "$game" | grep -q 'hgtmp\|hgpatch_probe' && fail "temporary file left ($1): $(ls -A "$game")"; return 0; }
logged() { grep -aqF "  $1"$'\r' "$(log_file)"; }

run_install() { # expected exit code
    : > "$(log_file)" 2>/dev/null || true
    start_app "$dist/VelnariPatchSetup.exe" --silent --test-install "$(winpath "$game")"
    wait_exit "$APP_PID" 120 || fail "test install did not end by itself"
    [ "$EXIT_CODE" -eq "$1" ] || fail "exit code $EXIT_CODE, expected $1: $(grep -a 'failed\|refused\|verdict' "$(log_file)")"
}
# The game as one version has it, or each archive from the version named.
lay_game() { # data voice patch1 movie (a version, or - for none)
    local name v
    for name in data.xp3 voice.xp3 patch1.xp3 movie.xp3; do
        v=$1
        shift
        rm -f "$game/$name"
        [ "$v" = - ] || cp "$work/$v/$name" "$game/$name"
    done
}
installed_13() { # what
    local name
    for name in data.xp3 voice.xp3 patch1.xp3 movie.xp3; do
        cmp -s "$work/1.3/$name" "$game/$name" || fail "$1: $name is not 1.3's, byte for byte"
    done
    no_temp "$1"
}
expect_lines() { # what, lines...
    local what=$1 l
    shift
    for l in "$@"; do logged "$l" || fail "$what: no line \"$l\" in: $(grep -a 'verdict\|refused\|error sheet' "$(log_file)")"; done
}
refused_unchanged() { # what, key, archive, verdict lines...
    local what=$1 key=$2 name=$3 before
    shift 3
    before=$(snapshot)
    run_install 10
    expect_lines "$what" "test install refused: $key $name" "$@"
    grep -aqF "  error sheet: $key $name|1.1、1.2|1.3" "$(log_file)" || fail "$what: the sheet is not $key for $name and the versions"
    grep -aq '  installed \|  rebuilt ' "$(log_file)" && fail "$what: an archive was written"
    [ "$(snapshot)" = "$before" ] || fail "$what: the game folder changed"
    no_temp "$what"
}

# 1. A game of 1.1: both deltas of 1.1, the left-out archive current, the whole one written.
lay_game 1.1 1.1 1.1 1.1
run_install 0
installed_13 "from 1.1"
expect_lines "from 1.1" "patch list: format 2, 4 archives, 1 shipped whole" \
    "verdict data.xp3: from 1.1 via data.xp3.1.1.delta" "verdict voice.xp3: from 1.1 via voice.xp3.delta" \
    "verdict patch1.xp3: current" "verdict movie.xp3: whole (was from 1.1)" \
    "rebuilt data.xp3 from data.xp3.1.1.delta" "rebuilt voice.xp3 from voice.xp3.delta"
# ... and again: everything current, nothing written.
before=$(stat -c %Y "$game"/*.xp3)
run_install 0
for name in data.xp3 voice.xp3 patch1.xp3 movie.xp3; do expect_lines "again" "verdict $name: current"; done
[ "$(stat -c %Y "$game"/*.xp3)" = "$before" ] || fail "a current archive was touched"

# 2. A game of 1.2, and one of a mix: 1.2's data, 1.1's voice, 1.3's patch1, no movie.
lay_game 1.2 1.2 1.2 1.2
run_install 0
installed_13 "from 1.2"
# voice.xp3 of 1.2 is 1.1's, byte for byte: the first version listed with that copy names it.
expect_lines "from 1.2" "verdict data.xp3: from 1.2 via data.xp3.1.2.delta" "verdict voice.xp3: from 1.1 via voice.xp3.delta" \
    "verdict movie.xp3: whole (was from 1.1)"
lay_game 1.2 1.1 1.3 -
run_install 0
installed_13 "a mix"
expect_lines "a mix" "verdict data.xp3: from 1.2 via data.xp3.1.2.delta" "verdict voice.xp3: from 1.1 via voice.xp3.delta" \
    "verdict patch1.xp3: current" "verdict movie.xp3: whole (was missing)"

# 3. The left-out archive damaged after an install of 1.2 (its size, 64 bytes changed): the
# patch cannot mend it, and nothing at all is written, not even the archives it could.
lay_game 1.2 1.2 1.2 1.2
printf '%064d' 7 | dd of="$game/patch1.xp3" bs=1 seek=5000 conv=notrunc status=none
refused_unchanged "left-out archive damaged" errArchiveDamaged patch1.xp3 \
    "verdict data.xp3: from 1.2 via data.xp3.1.2.delta" "verdict patch1.xp3: damaged" "verdict movie.xp3: whole (was from 1.1)"
# ... of another version (another size, as a newer game's would be).
head -c 1100K /dev/urandom > "$game/patch1.xp3"
refused_unchanged "left-out archive of another version" errArchiveUnknown patch1.xp3 "verdict patch1.xp3: unknown"
# ... or not there at all.
rm "$game/patch1.xp3"
refused_unchanged "left-out archive missing" errArchiveMissing patch1.xp3 "verdict patch1.xp3: missing"

# 4. An archive with deltas: damaged (the size of 1.1's copy), of an unknown version, missing.
# With two archives in the way, the sheet names the first in the list and the log has both.
lay_game 1.1 1.1 1.1 1.1
printf '%064d' 7 | dd of="$game/data.xp3" bs=1 seek=70000 conv=notrunc status=none
refused_unchanged "damaged" errArchiveDamaged data.xp3 "verdict data.xp3: damaged" "verdict voice.xp3: from 1.1 via voice.xp3.delta"
head -c 4M /dev/urandom > "$game/data.xp3"
rm "$game/voice.xp3"
refused_unchanged "unknown, with a missing one after it" errArchiveUnknown data.xp3 "verdict data.xp3: unknown" \
    "verdict voice.xp3: missing"
cp "$work/1.1/data.xp3" "$game/data.xp3"
refused_unchanged "missing" errArchiveMissing voice.xp3 "verdict data.xp3: from 1.1 via data.xp3.1.1.delta" \
    "verdict voice.xp3: missing"

# 5. A full patch of the same version (whole lines only, a target and no versions): it writes
# over a copy of any version, finds a current one current and mends a damaged one.
full="$root/full"
mkdir -p "$full"
cp "$VELNARI_EXE" "$full/"
{
    printf 'velnari-patch 2\ntarget\t1.3\n'
    for name in data.xp3 voice.xp3 patch1.xp3 movie.xp3; do
        cp "$work/1.3/$name" "$full/"
        archive_line 1.3 "$name" whole
    done
} > "$full/PATCHLIST"
(cd "$full" && sha256sum -b VelnariPatchSetup.exe PATCHLIST *.xp3 > SHA256SUMS)
dist=$full
lay_game 1.1 1.3 1.3 -
head -c 4M /dev/urandom > "$game/data.xp3"
printf '%064d' 7 | dd of="$game/patch1.xp3" bs=1 seek=5000 conv=notrunc status=none
run_install 0
installed_13 "full patch"
expect_lines "full patch" "verdict data.xp3: whole (was unknown)" "verdict voice.xp3: current" \
    "verdict patch1.xp3: whole (was damaged)" "verdict movie.xp3: whole (was missing)"
grep -aq '  done: repaired patch1.xp3' "$(log_file)" || fail "the damaged archive was not told as repaired: $(grep -a 'done:' "$(log_file)")"
echo "install versions ok"
