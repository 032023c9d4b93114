#!/usr/bin/env bash
# Starts the built installer in a demo sandbox: a private Wine prefix whose Steam library holds a
# demo game, with demo archives beside the installer. With a display the window opens there;
# without one it runs on a private Xvfb, takes screenshots, closes it and says where they and the
# log are.
#
#   bash scripts/demo.sh BUILD_TREE DEMO_FOLDER [installer arguments...]
#
# The demo folder may be new and empty: the prefix, the demo game and the archives are made
# here on first use and kept for the next run.
set -euo pipefail
# One UTF-8 locale whatever the caller's: the game's folder has a Chinese name, which a plain C
# locale loses between the shell, Wine and the program.
export LC_ALL=C.UTF-8 LANG=C.UTF-8
unset LANGUAGE
if [ $# -lt 2 ]; then
  echo "usage: bash scripts/demo.sh BUILD_TREE DEMO_FOLDER [installer arguments...]" >&2
  exit 2
fi
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
mkdir -p "$2"
demo=$(cd "$2" && pwd)
shift 2

for f in release/VelnariPatchSetup.exe win-x86_64/VelnariPatchSetup.exe win-i686/holdopen.exe win-i686/hwin.exe win-x86_64/hwin.exe tools/hdiffz; do
  if [ ! -f "$build/$f" ]; then
    echo "$build/$f is missing: build first (bash scripts/build.sh)" >&2
    exit 1
  fi
done
for tool in wine wineboot wineserver Xvfb xdotool xdpyinfo import identify; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool is not installed: run bash scripts/setup.sh first" >&2
    exit 1
  fi
done

export VELNARI_BUILD="$build" VELNARI_WIN64="$build/win-x86_64"
export WINEPREFIX="$demo/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
source "$source_dir/scripts/wine_prefix.sh"
make_prefix "$WINEPREFIX"
# The demo runs the program players get, the 32-bit one in build/release; a machine that cannot
# run 32-bit code gets the x86_64 build of the same sources, and is told so.
export VELNARI_EXE="$build/release/VelnariPatchSetup.exe" VELNARI_EXE_TREE="$build/win-i686"
program="the shipped 32-bit program"
if ! { wine "$build/win-i686/holdopen.exe" >/dev/null 2>&1; [ $? -eq 2 ]; }; then
  VELNARI_EXE="$build/win-x86_64/VelnariPatchSetup.exe" VELNARI_EXE_TREE="$build/win-x86_64"
  program="the x86_64 build: this machine cannot run 32-bit Windows programs"
fi
echo "demo: $VELNARI_EXE ($program)"
# Registry edits reach the prefix files only when its wineserver ends; a server started
# without a display would also keep the window off the display chosen below.
wineserver -k >/dev/null 2>&1 || true

# Demo Steam with the game in a second library on D:, and the installer folder as a publisher
# ships it: the program and the archives side by side.
# The patch ships data.xp3 as a delta against the game's own data.xp3 and patch1.xp3 whole, as
# tools/release/make_patch.sh --from does: the game holds the version the delta was made from.
source "$source_dir/tests/harness/world.sh"
versions="$demo/versions"
mkdir -p "$versions"
if [ ! -f "$versions/new-data.xp3" ]; then
  head -c 24000000 /dev/urandom > "$versions/old-data.xp3.part"
  # The new version: an edited stretch and an inserted one, so that what follows them moves.
  { head -c 8000000 "$versions/old-data.xp3.part"; head -c 1500000 /dev/urandom
    tail -c +8400001 "$versions/old-data.xp3.part"; } > "$versions/new-data.xp3.part"
  mv "$versions/old-data.xp3.part" "$versions/old-data.xp3"
  mv "$versions/new-data.xp3.part" "$versions/new-data.xp3"
fi
game_dir="$demo/library/steamapps/common/纸灯笼与白猫"
mkdir -p "$game_dir"
[ -f "$game_dir/data.xp3" ] || cp "$versions/old-data.xp3" "$game_dir/data.xp3"
make_steam_world "$demo"
# A demo folder from before the delta kept data.xp3 whole; the patch list names it a delta now.
rm -f "$demo/installer/data.xp3"
make_installer_folder "$demo/installer"
[ -f "$demo/installer/patch1.xp3" ] || head -c 6000000 /dev/urandom > "$demo/installer/patch1.xp3"
if [ ! -f "$demo/installer/data.xp3.delta" ]; then
  "$build/tools/hdiffz" -s-64 -c-zlib "$versions/old-data.xp3" "$versions/new-data.xp3" \
    "$demo/installer/data.xp3.delta.part" >/dev/null
  mv "$demo/installer/data.xp3.delta.part" "$demo/installer/data.xp3.delta"
fi
# The patch list and SHA256SUMS a publisher ships beside them, so the demo's install checks the
# game's data.xp3 and every file of the patch before it replaces anything.
digest() { sha256sum -- "$1" | cut -c1-64; }
{
  echo "velnari-patch 1"
  printf 'data.xp3\t%s\t%s\t%s\t%s\tdata.xp3.delta\n' "$(stat -c %s "$versions/new-data.xp3")" \
    "$(digest "$versions/new-data.xp3")" "$(stat -c %s "$versions/old-data.xp3")" "$(digest "$versions/old-data.xp3")"
  printf 'patch1.xp3\t%s\t%s\n' "$(stat -c %s "$demo/installer/patch1.xp3")" "$(digest "$demo/installer/patch1.xp3")"
} > "$demo/installer/PATCHLIST"
(cd "$demo/installer" && sha256sum -b -- VelnariPatchSetup.exe PATCHLIST data.xp3.delta patch1.xp3 > SHA256SUMS)

# Wine names the profile folder after the account, not after $USER.
log="$WINEPREFIX/drive_c/users/$(id -un)/Temp/VelnariPatchSetup.log"
# The log may already hold earlier runs of this prefix, or not exist yet.
logged=0
[ -f "$log" ] && logged=$(wc -l <"$log")
# Says where this run found the game. The demo's own game must be found: a run that does not
# find it shows something wrong with the machine or the program, and says so in its exit code.
report_game() {
  local line want="D:\\steamapps\\common\\${game_dir##*/}"
  line=$(awk -v n="$logged" 'NR > n && index($0, "  locate: ") { l = $0 } END { print l }' "$log" 2>/dev/null)
  line=${line#*  locate: }
  if [ -z "$line" ]; then
    echo "demo: NOT FOUND: the program logged no search for the game (log: $log)"
    return 1
  fi
  if [ "${line%% via *}" != "$want" ]; then
    echo "demo: NOT FOUND: the demo's game $want was not found (the log says: locate: $line)"
    return 1
  fi
  echo "demo: the game was found: $line"
  # A window that never got a drawing device stays black, which no exit code shows.
  if ! awk -v n="$logged" 'NR > n && index($0, "  render target") { found = 1; exit } END { exit !found }' "$log"; then
    echo "demo: the window drew nothing: no Direct2D render target was made (Wine's output: $demo/wine-output.txt)"
    return 1
  fi
}
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  wine "$INSTALLER_EXE" "$@"
  echo "log: $log"
  report_game || exit 3
  exit 0
fi
why="no display is set"
[ -n "${DISPLAY:-}" ] && why="the display $DISPLAY could not be opened"

# No display: run it on a private Xvfb, take screenshots along the way, then close it.
xvfb=""
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; wineserver -k >/dev/null 2>&1 || true' EXIT
source "$source_dir/scripts/xvfb.sh"
if ! start_xvfb 200 299 1920x1200x24; then
  echo "could not start a private Xvfb on any of the displays :200 to :299" >&2
  exit 1
fi
xvfb=$XVFB_PID
export DISPLAY=$XVFB_DISPLAY

logged_since() { # text: whether a line after the earlier runs' holds it (one process, no pipe)
  awk -v n="$logged" -v text="$1" 'NR > n && index($0, text) { found = 1; exit } END { exit !found }' \
    "$log" 2>/dev/null
}
wine "$INSTALLER_EXE" "$@" >"$demo/wine-output.txt" 2>&1 &
app=$!
wid=""
for _ in $(seq 300); do
  # Only the shown one: the program's hidden helper windows share its class, and a screenshot
  # of an unmapped window never returns.
  wid=$(xdotool search --onlyvisible --class velnaripatchsetup.exe 2>/dev/null | tail -n 1) || true
  [ -n "$wid" ] && break
  kill -0 "$app" 2>/dev/null || break
  sleep 0.1
done
# The first frame comes a moment after the window; time the screenshots from it: the intro,
# the intro's end, and the language sheet that follows it.
shots="$demo/screenshots"
rm -rf "$shots"
mkdir -p "$shots"
if [ -n "$wid" ]; then
  for _ in $(seq 300); do logged_since '  render target' && break; sleep 0.1; done
  for t in 1 5 9; do
    sleep $((t == 1 ? 1 : 4))
    timeout 30 import -window "$wid" "$shots/after-${t}s.png" 2>/dev/null || true
  done
fi
# Close it as a user would; if it has not gone within 20 s, say so and stop the prefix's
# processes, rather than waiting for ever.
closed=1
wine "$VELNARI_EXE_TREE/hwin.exe" close >/dev/null 2>&1 || true
for _ in $(seq 200); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app" 2>/dev/null; then
  closed=0
  wineserver -k >/dev/null 2>&1 || true
fi
wait "$app" 2>/dev/null || true

taken=$(cd "$shots" && ls -- *.png 2>/dev/null | paste -sd ' ') || true
echo
if [ -z "$taken" ]; then
  echo "The installer ran on a private Xvfb ($why), but no screenshot of its window was taken:"
  [ -n "$wid" ] || echo "its window never appeared."
  echo "Wine's own messages are in $demo/wine-output.txt; this run's log lines:"
  tail -n +$((logged + 1)) "$log" 2>/dev/null || echo "(the program wrote no log)"
  echo "log: $log"
  exit 1
fi
echo "The installer ran on a private Xvfb ($why) and was closed after its screenshots."
[ "$closed" -eq 1 ] || echo "It did not close within 20 s of being asked to and was stopped."
echo "screenshots: $shots"
echo "  $taken"
echo "log: $log"
echo "To see the window yourself, run this where a display is set (a desktop session, or ssh -X):"
echo "  bash $source_dir/scripts/demo.sh $build $demo"
report_game || exit 3
