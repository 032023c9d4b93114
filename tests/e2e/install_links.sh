#!/usr/bin/env bash
# Another user of the machine, who may write the game folder (a Steam library often lets every
# user), tries to make the installer write or remove a file of their choosing: a symbolic link
# or a hard link at an archive's temp name, put there before the start or during the check of
# the game's archives; the game folder swapped for a link to another game folder during that
# check; the game's data.xp3 a link to a read-only file elsewhere. Whatever each run comes to,
# every file outside the game folder stays as it was (bytes and mode), and the game's archive is
# the old one or the new one, byte for byte.
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
use_fresh_prefix install_links

root="$WINEPREFIX/drive_c/velnari-e2e"
dist="$root/dist"
outside="$root/outside"
mkdir -p "$dist" "$outside"
cp "$VELNARI_EXE" "$dist/"
# Long enough to check that a link can be planted while the game's copy of the same size is read.
head -c 160M /dev/urandom > "$dist/data.xp3"
(cd "$dist" && sha256sum -b data.xp3) > "$dist/SHA256SUMS"
head -c 300K /dev/urandom > "$outside/victim.xp3"
echo "another user's notes" > "$outside/notes.txt"
head -c 200K /dev/urandom > "$outside/readonly.xp3"
chmod a-w "$outside/readonly.xp3"

# Every file below a folder with its mode and checksum; links as links.
state() { (cd "$1" && find . \( -type f -o -type l \) -printf '%y %m %p %l\n' | sort && find . -type f -print0 | sort -z | xargs -0r md5sum); }
outside_before=$(state "$outside")
same_outside() { [ "$(state "$outside")" = "$outside_before" ] || fail "$1: a file outside the game folder changed"; }

# make_game DIR SIZE: a game folder whose data.xp3 is SIZE of old bytes.
make_game() {
    rm -rf "$1"
    mkdir -p "$1"
    echo stub > "$1/Velnari.exe"
    head -c "$2" /dev/urandom > "$1/data.xp3"
    cp "$1/data.xp3" "$1.old"
}
old_or_new() { # WHAT FILE OLD
    cmp -s "$2" "$3" || cmp -s "$2" "$dist/data.xp3" || fail "$1: data.xp3 is neither the old nor the new archive"
}
# Waits, a few times each tenth of a second, for a log line of this run.
wait_since() { # N text timeout
    local waited=0
    while [ "$waited" -lt $(($3 * 50)) ]; do
        log_has_since "$1" "$2" && return 0
        sleep 0.02
        waited=$((waited + 1))
    done
    return 1
}
run_install() { # GAME: sets APP_PID and LOG_START
    LOG_START=$(cat "$(log_file)" 2>/dev/null | wc -l)
    start_app "$dist/VelnariPatchSetup.exe" --silent --test-install "$(winpath "$1")"
}

# 1, 2: a link at the temp's name before the start. The check before the install must not remove
# what it leads to (Wine's removal through a link removes its target), nor the install write
# through it: the install fails, and the link and its target stay.
for kind in symbolic hard; do
    game="$root/game-$kind"
    make_game "$game" 1M
    if [ "$kind" = symbolic ]; then ln -s "$outside/victim.xp3" "$game/data.xp3.hgtmp"; else ln "$outside/victim.xp3" "$game/data.xp3.hgtmp"; fi
    run_install "$game"
    wait_exit "$APP_PID" 120 || fail "$kind link: the program did not end by itself"
    [ "$EXIT_CODE" -eq 2 ] || fail "$kind link: exit code $EXIT_CODE, expected 2 (nothing replaced)"
    log_has_since "$LOG_START" "  leftover kept: $(winpath "$game")\\data.xp3.hgtmp" || fail "$kind link: no 'leftover kept' line"
    same_outside "$kind link at the temp's name"
    cmp -s "$game/data.xp3" "$game.old" || fail "$kind link: the old archive changed"
    rm -f "$game/data.xp3.hgtmp"
done

# 3: the same link planted once the check before the install has removed the leftovers, while
# the install reads the game's copy (of the new archive's size, so it is read whole).
game="$root/game-during"
make_game "$game" 160M
run_install "$game"
wait_since "$LOG_START" "  install -> " 60 || fail "planted during: the install did not start"
ln -s "$outside/victim.xp3" "$game/data.xp3.hgtmp" 2>/dev/null || echo "planted during: the temp was there first"
wait_exit "$APP_PID" 120 || fail "planted during: the program did not end by itself"
same_outside "a link planted during the install"
old_or_new "planted during" "$game/data.xp3" "$game.old"
if [ -L "$game/data.xp3.hgtmp" ]; then
    [ "$EXIT_CODE" -eq 2 ] || fail "planted during: exit code $EXIT_CODE with a link at the temp's name"
    cmp -s "$game/data.xp3" "$game.old" || fail "planted during: an archive was replaced although its temp could not be made"
fi
rm -f "$game/data.xp3.hgtmp"

# 4: the game folder swapped for a link to another game folder while the game's copy is checked.
game="$root/game-swapped"
other="$root/other-game"
make_game "$game" 160M
make_game "$other" 2M
other_before=$(state "$other")
run_install "$game"
wait_since "$LOG_START" "  install -> " 60 || fail "swapped: the install did not start"
mv "$game" "$game.real" && ln -s "$other" "$game" || fail "swapped: could not swap the folder"
wait_exit "$APP_PID" 120 || fail "swapped: the program did not end by itself"
[ "$(state "$other")" = "$other_before" ] || fail "swapped: the other game folder changed: $(ls -la "$other")"
same_outside "the folder swapped"
old_or_new "swapped" "$game.real/data.xp3" "$game.old"
case "$EXIT_CODE" in
    0) cmp -s "$game.real/data.xp3" "$dist/data.xp3" || fail "swapped: success, but the held folder's archive is not new" ;;
    2) cmp -s "$game.real/data.xp3" "$game.old" || fail "swapped: a failure, but the held folder's archive was replaced" ;;
    *) fail "swapped: exit code $EXIT_CODE" ;;
esac
echo "swapped during the check: exit $EXIT_CODE"
rm "$game" && mv "$game.real" "$game"

# 5: the game's data.xp3 is a link to a read-only file elsewhere. The link itself is replaced by
# the new archive; the file it led to keeps its bytes and its mode.
game="$root/game-linked"
make_game "$game" 1M
rm "$game/data.xp3"
ln -s "$outside/readonly.xp3" "$game/data.xp3"
run_install "$game"
wait_exit "$APP_PID" 120 || fail "linked archive: the program did not end by itself"
[ "$EXIT_CODE" -eq 0 ] || fail "linked archive: exit code $EXIT_CODE, expected 0"
[ -f "$game/data.xp3" ] && [ ! -L "$game/data.xp3" ] || fail "linked archive: data.xp3 is not a file of its own"
cmp -s "$game/data.xp3" "$dist/data.xp3" || fail "linked archive: data.xp3 is not the new archive"
same_outside "a linked archive"
left=$(cd "$root" && find game-* -name '*.hgtmp' -o -name '.hgpatch_probe*')
# Under Wine a temp made in the held folder after it was swapped cannot be removed again (Wine
# removes by the path, which leads elsewhere now): the next run's check removes it.
[ -z "$left" ] || echo "note: left in the game folders: $left"
echo "install links ok"
