# A Steam world inside a Wine prefix, shared by the demo run and the end-to-end tests.
# Needs WINEPREFIX set; registry edits reach the prefix files once its wineserver has ended.

# make_steam_world ROOT [GAME_FOLDER_NAME]
# Steam in C:\Program Files (x86)\Steam (named in both registry views), a second library on D:
# (ROOT/library) that lists the game, the app manifest, and the game folder with a stand-in
# Velnari.exe and an old data.xp3. Sets GAME_DIR.
make_steam_world() {
    local root=$1 name=${2:-纸灯笼与白猫}
    local steam="$WINEPREFIX/drive_c/Program Files (x86)/Steam"
    local library="$root/library"
    GAME_DIR="$library/steamapps/common/$name"
    mkdir -p "$steam/steamapps" "$steam/config" "$GAME_DIR"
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
    printf '"AppState"\n{\n\t"appid"\t\t"2468013"\n\t"name"\t\t"Velnari"\n\t"installdir"\t\t"%s"\n}\n' "$name" \
        > "$library/steamapps/appmanifest_2468013.acf"
    local stub="${VELNARI_EXE_TREE:-$VELNARI_BUILD/win-i686}/hwin.exe"
    cp "$stub" "$GAME_DIR/Velnari.exe"
    [ -f "$GAME_DIR/data.xp3" ] || head -c 3000000 /dev/urandom > "$GAME_DIR/data.xp3"
    wine reg add 'HKCU\Software\Valve\Steam' /v SteamPath /t REG_SZ /d 'c:/program files (x86)/steam' /f >/dev/null 2>&1
    wine reg add 'HKLM\Software\Valve\Steam' /v InstallPath /t REG_SZ /d 'C:\Program Files (x86)\Steam' /f /reg:32 \
        >/dev/null 2>&1
    wineserver -w
}

# make_installer_folder DIR SIZE_MB... : the program under test ($VELNARI_EXE) with one archive per size beside it
# (data.xp3 first, then patch1.xp3, patch2.xp3, ...). Sets INSTALLER_DIR and INSTALLER_EXE.
make_installer_folder() {
    INSTALLER_DIR=$1
    shift
    mkdir -p "$INSTALLER_DIR"
    cp "${VELNARI_EXE:-$VELNARI_BUILD/release/VelnariPatchSetup.exe}" "$INSTALLER_DIR/"
    INSTALLER_EXE="$INSTALLER_DIR/VelnariPatchSetup.exe"
    local i=0 name
    for mb in "$@"; do
        if [ "$i" -eq 0 ]; then name=data.xp3; else name="patch$i.xp3"; fi
        [ -f "$INSTALLER_DIR/$name" ] || head -c $((mb * 1000000)) /dev/urandom > "$INSTALLER_DIR/$name"
        i=$((i + 1))
    done
}
