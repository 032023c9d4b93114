# Makes a Wine prefix for the demo and the tests; sourced. A prefix made before 32-bit Wine was
# installed cannot start anything once it is ("could not load kernel32.dll"), so each prefix
# notes whether wine32 was there when it was made and is made again when that has changed.
wine32_state() {
    dpkg-query -W -f='${Status} ${Version}' wine32:i386 2>/dev/null | grep -q '^install ok installed' &&
        echo "wine32 $(dpkg-query -W -f='${Version}' wine32:i386)" || echo "no wine32"
}

make_prefix() { # prefix
    local prefix=$1 state
    state=$(wine32_state)
    if [ -f "$prefix/system.reg" ] && [ "$(cat "$prefix/.made-with" 2>/dev/null)" = "$state" ]; then
        return 0
    fi
    echo "creating the Wine prefix $prefix ($state)"
    # A prefix without its registry is what an interrupted creation leaves: start it again.
    WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1 || true
    rm -rf "$prefix"
    if ! WINEPREFIX="$prefix" wineboot -i >/dev/null 2>&1; then
        echo "wineboot could not create the prefix $prefix" >&2
        return 1
    fi
    # A crash ends the program with Wine's backtrace on stderr instead of waiting on a dialog.
    WINEPREFIX="$prefix" wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
        >/dev/null 2>&1
    # Registry changes reach the prefix files only when its server has ended.
    WINEPREFIX="$prefix" wineserver -w
    echo "$state" > "$prefix/.made-with"
}
