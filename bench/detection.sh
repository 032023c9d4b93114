#!/usr/bin/env bash
# Cost of one detection on a typical machine under Wine (a measurement, not a test): one Steam
# root named in the registry as Steam writes it, three libraries on C:, D: and E: in its library
# list, the game in the last one. Reported beside the cost of a single attribute query on the
# same disk, measured in the same run, as the reference.
# Usage: bench/detection.sh [build-dir]
set -uo pipefail
# One UTF-8 locale whatever the caller's: the game's folder has a Chinese name, which a plain C
# locale loses between the shell, Wine and the program.
export LC_ALL=C.UTF-8 LANG=C.UTF-8
unset LANGUAGE
cd "$(dirname "$0")/.."
export VELNARI_BUILD=$(cd "${1:-build}" && pwd)
bash tests/harness/setup.sh "$VELNARI_BUILD" >/dev/null
source tests/harness/lib.sh
use_fresh_prefix bench_detection
root=$(mktemp -d)
trap 'harness_finish; rm -rf "$root"' EXIT

game='纸灯笼与白猫'
steam="$WINEPREFIX/drive_c/Program Files (x86)/Steam"
mkdir -p "$steam/steamapps/common" "$steam/config" "$root/d/SteamLibrary/steamapps/common" \
    "$root/e/SteamLibrary/steamapps/common/$game"
ln -sfn "$root/d" "$WINEPREFIX/dosdevices/d:"
ln -sfn "$root/e" "$WINEPREFIX/dosdevices/e:"
for lib in "$steam" "$root/d/SteamLibrary"; do  # other games' manifests, as Steam leaves them
    for app in 228980 440 730; do
        printf '"AppState"\n{\n\t"appid"\t\t"%s"\n\t"installdir"\t\t"Game %s"\n}\n' $app $app \
            >"$lib/steamapps/appmanifest_$app.acf"
        mkdir -p "$lib/steamapps/common/Game $app"
    done
done
printf '"AppState"\n{\n\t"appid"\t\t"2468013"\n\t"installdir"\t\t"%s"\n}\n' "$game" \
    >"$root/e/SteamLibrary/steamapps/appmanifest_2468013.acf"
printf 'MZ' >"$root/e/SteamLibrary/steamapps/common/$game/Velnari.exe"
sed -e 's|C:\\\\Games\\\\Steam|C:\\\\Program Files (x86)\\\\Steam|' -e 's|F:\\\\SteamLibrary|E:\\\\SteamLibrary|' \
    tests/fixtures/steam/libraryfolders-three-libraries.vdf >"$steam/steamapps/libraryfolders.vdf"
cp "$steam/steamapps/libraryfolders.vdf" "$steam/config/libraryfolders.vdf"
wine reg add 'HKCU\Software\Valve\Steam' /v SteamPath /t REG_SZ /d 'c:/program files (x86)/steam' /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Valve\Steam' /v SteamExe /t REG_SZ /d 'c:/program files (x86)/steam/steam.exe' /f \
    >/dev/null 2>&1
wine reg add 'HKLM\Software\Valve\Steam' /v InstallPath /t REG_SZ /d 'C:\Program Files (x86)\Steam' /f /reg:32 \
    >/dev/null 2>&1
wineserver -p >/dev/null 2>&1   # keep the server warm so runs measure the search, not Wine

wine "$VELNARI_WIN64/win_tests.exe" --gtest_also_run_disabled_tests --gtest_filter='LocationBench.*' 2>&1 |
    grep -aE '^(detection|reference):|FAILED|Failure' | tr -d '\r'
