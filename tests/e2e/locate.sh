#!/usr/bin/env bash
# Finding the game on a prepared machine: drives of several types for the drive scan, then
# the real program with Steam's registry value and a library only the config list names.
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
use_fresh_prefix locate

drives="$TEST_ARTIFACTS/drives"
mkdir -p "$drives/d" "$drives/e"
ln -sfn "$drives/d" "$WINEPREFIX/dosdevices/d:"
ln -sfn "$drives/e" "$WINEPREFIX/dosdevices/e:"
ln -sfn "$drives/none" "$WINEPREFIX/dosdevices/f:"
# The 64-bit side reads the drive types; with 32-bit Wine installed, reg.exe is the 32-bit one.
wine reg add 'HKLM\Software\Wine\Drives' /v e: /t REG_SZ /d cdrom /f /reg:64 >/dev/null 2>&1 || fail "reg add"
wineserver -w  # drive types are read when the server starts

# The drive scan of both builds' Win32 tests, the shipped architecture's first.
for tests in "${VELNARI_WIN32_TESTS:-$VELNARI_BUILD/win-i686-tests}" "$VELNARI_WIN64"; do
    # Each run finds the drives as the scan's test leaves them: without the games it plants.
    rm -rf "$WINEPREFIX/drive_c/SteamLibrary" "$WINEPREFIX/drive_c/Steam" "$drives/d/SteamLibrary" "$drives/e/SteamLibrary"
    VELNARI_PREPARED_DRIVES=1 wine "$tests/win_tests.exe" --gtest_filter='PreparedDrives.*' \
        >"$TEST_ARTIFACTS/drives.txt" 2>&1 || { cat "$TEST_ARTIFACTS/drives.txt"; fail "drive scan ($tests)"; }
    grep -q '1 test.*PASSED\|PASSED.*1 test' "$TEST_ARTIFACTS/drives.txt" ||
        { cat "$TEST_ARTIFACTS/drives.txt"; fail "drive scan did not run ($tests)"; }
done
rm -rf "$WINEPREFIX/drive_c/SteamLibrary" "$WINEPREFIX/drive_c/Steam" "$drives/d/SteamLibrary"

# Steam writes its path in lower case with forward slashes; the library is named only in
# config\libraryfolders.vdf, in lower case too. The log shows the game folder as stored.
game='纸灯笼与白猫'
mkdir -p "$WINEPREFIX/drive_c/Velnari Steam/config" "$drives/d/Games/SteamLib/steamapps/common/$game"
printf '"libraryfolders"\n{\n\t"1"\n\t{\n\t\t"path"\t\t"d:\\\\games\\\\steamlib"\n\t}\n}\n' \
    >"$WINEPREFIX/drive_c/Velnari Steam/config/libraryfolders.vdf"
printf 'MZ' >"$drives/d/Games/SteamLib/steamapps/common/$game/Velnari.exe"
wine reg add 'HKCU\Software\Valve\Steam' /v SteamPath /t REG_SZ /d 'c:/velnari steam' /f >/dev/null 2>&1 || fail "reg add"

start_app "$VELNARI_EXE" --silent --lang sc
wait_window 60 >/dev/null || fail "no window"
wait_log '  locate: ' 20 || fail "no locate line"
expected="  locate: D:\\Games\\SteamLib\\steamapps\\common\\$game via library:d:\\games\\steamlib steam=1"
grep -aF "$expected" "$(log_file)" >/dev/null || fail "expected: $expected"
wine "$HWIN" close
wait_exit "$APP_PID" 20 || fail "window did not close"
echo "locate ok"
