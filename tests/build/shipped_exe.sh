#!/usr/bin/env bash
# The shipped i686 program is a PE32 GUI executable that needs only system DLLs.
set -euo pipefail
exe="$VELNARI_WIN32/VelnariPatchSetup.exe"
desc=$(file -b "$exe")
echo "$desc"
case "$desc" in
  "PE32 executable (GUI) Intel 80386"*) ;;
  *) echo "not a PE32 GUI executable: $desc" >&2; exit 1 ;;
esac
system_dlls='^(kernel32|user32|gdi32|advapi32|shell32|shlwapi|ole32|oleaut32|d2d1|dwrite|windowscodecs|winmm|msvcrt|comctl32|comdlg32)\.dll$'
bad=0
for dll in $(i686-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/ {print tolower($3)}'); do
    echo "imports $dll"
    [[ "$dll" =~ $system_dlls ]] || { echo "non-system DLL: $dll" >&2; bad=1; }
done
exit $bad
