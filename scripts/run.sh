#!/usr/bin/env bash
# Builds the installer and starts it in a demo sandbox: a private Wine prefix whose Steam
# library holds a demo game, with demo archives beside the installer. With a display the
# window opens there; without one it runs under Xvfb and leaves a screenshot and the log.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
build=$(cd "${VELNARI_BUILD_DIR:-build}" && pwd)
demo="$build/demo"
export WINEPREFIX="$demo/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

mkdir -p "$demo"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "creating the demo Wine prefix (once)..."
  wineboot -i >/dev/null 2>&1
fi
# Registry edits reach the prefix files only when its wineserver ends; a server started
# without a display would also keep the window off the display chosen below.
wineserver -k >/dev/null 2>&1 || true

# Demo Steam with the game in a second library on D:, and the installer folder as a publisher
# ships it: the program and the archives side by side.
export VELNARI_BUILD="$build"
source tests/harness/world.sh
make_steam_world "$demo"
make_installer_folder "$demo/installer" 24 6

log="$WINEPREFIX/drive_c/users/$(id -un)/Temp/VelnariPatchSetup.log"
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  wine "$INSTALLER_EXE" "$@"
  echo "log: $log"
  exit 0
fi

# No display: run it on a private Xvfb, take screenshots along the way, then close it.
for n in $(seq 200 299); do [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break; done
Xvfb ":$n" -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wineserver -k 2>/dev/null || true' EXIT
export DISPLAY=":$n"
sleep 1
logged=$(cat "$log" 2>/dev/null | wc -l)
wine "$INSTALLER_EXE" "$@" >/dev/null 2>&1 &
app=$!
wid=""
for _ in $(seq 300); do
  # Only the shown one: the program's hidden helper windows share its class, and a screenshot
  # of an unmapped window never returns.
  wid=$(xdotool search --onlyvisible --class velnaripatchsetup.exe 2>/dev/null | tail -n 1) && [ -n "$wid" ] && break
  sleep 0.1
done
# The first frame comes a moment after the window; time the screenshots from it.
for _ in $(seq 300); do tail -n +$((logged + 1)) "$log" 2>/dev/null | grep -aq '  render target' && break; sleep 0.1; done
shots="$demo/screenshots"
mkdir -p "$shots"
for t in 1 5 9; do
  sleep $((t == 1 ? 1 : 4))
  [ -n "$wid" ] && timeout 30 /usr/bin/import -window "$wid" "$shots/after-${t}s.png" 2>/dev/null || true
done
# Close it as a user would; if it has not gone within 20 s, say so and stop the prefix's
# processes, rather than waiting for ever.
wine "$build/win-x86_64/hwin.exe" close >/dev/null 2>&1 || true
for _ in $(seq 200); do kill -0 $app 2>/dev/null || break; sleep 0.1; done
if kill -0 $app 2>/dev/null; then
  echo "the window did not close within 20 s; stopping it"
  wineserver -k >/dev/null 2>&1 || true
fi
wait $app 2>/dev/null || true
echo "screenshots: $shots"
echo "log: $log"
tail -n 20 "$log" 2>/dev/null || true
