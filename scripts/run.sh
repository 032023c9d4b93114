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

# Demo Steam: its install folder in the registry, a second library on D:, the game in it.
steam="$WINEPREFIX/drive_c/Program Files (x86)/Steam"
library="$demo/library"
game="$library/steamapps/common/纸灯笼与白猫"
mkdir -p "$steam/steamapps" "$steam/config" "$game"
ln -sfn "$library" "$WINEPREFIX/dosdevices/d:"
cat > "$steam/steamapps/libraryfolders.vdf" <<'VDF'
"libraryfolders"
{
	"0"
	{
		"path"		"C:\\Program Files (x86)\\Steam"
		"label"		""
		"apps"
		{
		}
	}
	"1"
	{
		"path"		"D:\\"
		"label"		""
		"apps"
		{
			"2468013"		"734003200"
		}
	}
}
VDF
cat > "$library/steamapps/appmanifest_2468013.acf" <<'ACF'
"AppState"
{
	"appid"		"2468013"
	"name"		"Velnari"
	"installdir"		"纸灯笼与白猫"
}
ACF
cp "$build/win-x86_64/hwin.exe" "$game/Velnari.exe"   # a stand-in executable
[ -f "$game/data.xp3" ] || head -c 3000000 /dev/urandom > "$game/data.xp3"
wine reg add 'HKCU\Software\Valve\Steam' /v SteamPath /t REG_SZ /d 'c:/program files (x86)/steam' /f >/dev/null 2>&1
wine reg add 'HKLM\Software\Valve\Steam' /v InstallPath /t REG_SZ /d 'C:\Program Files (x86)\Steam' /f /reg:32 >/dev/null 2>&1
wineserver -w

# The installer folder as a publisher ships it: the program and the archives side by side.
installer="$demo/installer"
mkdir -p "$installer"
cp "$build/win-x86_64/VelnariPatchSetup.exe" "$installer/"
[ -f "$installer/data.xp3" ] || head -c 24000000 /dev/urandom > "$installer/data.xp3"
[ -f "$installer/patch_chs.xp3" ] || head -c 6000000 /dev/urandom > "$installer/patch_chs.xp3"

log="$WINEPREFIX/drive_c/users/$(id -un)/Temp/VelnariPatchSetup.log"
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  wine "$installer/VelnariPatchSetup.exe" "$@"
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
wine "$installer/VelnariPatchSetup.exe" "$@" >/dev/null 2>&1 &
app=$!
wid=""
for _ in $(seq 300); do
  wid=$(xdotool search --class velnaripatchsetup.exe 2>/dev/null | tail -n 1) && [ -n "$wid" ] && break
  sleep 0.1
done
shots="$demo/screenshots"
mkdir -p "$shots"
for t in 1 5 9; do
  sleep $((t == 1 ? 1 : 4))
  [ -n "$wid" ] && /usr/bin/import -window "$wid" "$shots/after-${t}s.png" 2>/dev/null || true
done
wine "$build/win-x86_64/hwin.exe" close >/dev/null 2>&1 || true
wait $app 2>/dev/null || true
echo "screenshots: $shots"
echo "log: $log"
tail -n 20 "$log" 2>/dev/null || true
