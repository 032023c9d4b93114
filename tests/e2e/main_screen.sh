#!/usr/bin/env bash
# The main screen in the real window, in every location state (detecting, found, picked,
# installed, forced, not found, not a game folder) and while installing, in both languages at
# 1920 x 1080 and 1280 x 720 client sizes; the install button's hover and press looks under the
# pointer. The pictures stay in the build tree (pictures/main_screen) for looking at.
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
use_fresh_prefix main_screen
root=$(test_root)
pictures="$VELNARI_BUILD/pictures/main_screen"
rm -rf "$pictures"
mkdir -p "$pictures"

# Detection must take long enough to be seen, with a library list of a size the program reads
# (it stops after a few dozen libraries). Each listed library is spelled in capitals in a folder
# that also holds three hundred thousand files, so every look-up under it makes Wine search that
# folder for the name in another letter case. D: is the last library.
make_steam_world "$root"
library_list="$WINEPREFIX/drive_c/Program Files (x86)/Steam/steamapps/libraryfolders.vdf"
long=$(printf 'a%.0s' $(seq 150))
mkdir -p "$WINEPREFIX/drive_c/libs/$long"
(cd "$WINEPREFIX/drive_c/libs/$long" && seq -f 'l%05g' 1 62 | xargs mkdir -p && seq -f 'f%06g' 1 300000 | xargs touch)
LONG_CAPITALS=$(echo "$long" | tr a-z A-Z)
write_library_list() { # number of libraries before D: (at most 62)
    awk -v n="$1" -v long="$LONG_CAPITALS" 'BEGIN {
        printf "\"libraryfolders\"\n{\n"
        for (i = 1; i <= n + 1; i++) {
            path = i <= n ? sprintf("C:\\\\LIBS\\\\%s\\\\L%05d", long, i) : "D:\\\\"
            printf "\t\"%d\"\n\t{\n\t\t\"path\"\t\t\"%s\"\n\t}\n", i, path
        }
        printf "}\n" }' >"$library_list"
}
# Folders to pick: another game folder, and an empty one.
mkdir -p "$root/library/Games/Velnari" "$root/library/Empty"
cp "$HWIN" "$root/library/Games/Velnari/Velnari.exe"
# The copy must run long enough for two pictures; it is cancelled. A sparse archive of 640 MiB
# costs no disk, and the copy is held to the pace of a slow disk (every write into its temporary
# file waits 10 ms under strace: the engine writes 256 KiB a call, about 25 MiB/s), so the
# free space the install asks for stays small.
make_installer_folder "$root/installer"
truncate -s 640M "$INSTALLER_DIR/data.xp3"
# The server and the prefix's services come up outside strace, which then follows only the
# installer: a service started under it would be left behind when it lets go.
wineserver -p
wine "$HWIN" find >/dev/null 2>&1
APP_WRAPPER=(strace -f -qq -I 1 --seccomp-bpf -o /dev/null -P "$root/library/Empty/data.xp3.hgtmp"
    -e trace=write,pwrite64 -e inject=write,pwrite64:delay_enter=10000)
head -c 1000000 /dev/urandom >"$INSTALLER_DIR/patch1.xp3"

CARD="48 740 1110 1050"        # location card
PANEL="1130 740 1872 1050"     # install panel
BUTTON="1190 940 1820 1000"    # install button face
INSTALL_AT="1502 985"
FOLDER_AT="1040 868"
REDETECT_AT="870 868"
CANCEL_AT="1815 940"
TITLE_SC='【海登游戏】《纸灯笼与白猫》补丁安装程序（简体中文）'
TITLE_TC='【海登遊戲】『紙燈籠與白貓』修補檔安裝程式（繁體中文）'
PICK_TITLE='请选择《纸灯笼与白猫》的游戏安装目录'

# Pictures of the client area (without a window manager the X window is the client area).
# Checks come after a run: a check between pictures would let the detection end unseen.
pic() { echo "$pictures/$1_${SIZE}.png"; }
shoot() { screenshot "$WID" "$(pic "$1")"; }
not_blank() { # name
    local colours
    colours=$(/usr/bin/identify -format '%k' "$(pic "$1")")
    [ "${colours:-0}" -gt 500 ] || fail "$1 at $SIZE: a blank picture ($colours colours)"
}
# The pictures show other texts inside a canvas rectangle. The fish drift in front of every
# card, so changed pixels would count them; text ink (dark grey texts) and the white label on
# the red install button are what the fish never make. A real change moves at least 586 such
# pixels at 1920 x 1080 and 252 at 1280 x 720 (the chip of a forced folder); the fish hide a
# few dozen.
changed_least() {
    awk -v w="$CLIENT_W" -v h="$CLIENT_H" 'BEGIN {
        s = (w / 1920 < h / 1080) ? w / 1920 : h / 1080
        printf "%d\n", 300 * s * s }'
}
expect_change() { # a b rectangle-name what
    local n
    n=$(ink_diff "$(pic "$1")" "$(pic "$2")" ${!3})
    [ "${n:-0}" -gt "$(changed_least)" ] ||
        fail "$4 at $SIZE: $1 and $2 show the same texts ($n ink pixels differ)"
}
# Pixels of a canvas rectangle that are white (the install button's label) in one picture only.
label_diff() { # a.png b.png left top right bottom
    local l t r b geometry f
    read -r l t < <(canvas_to_screen "$3" "$4")
    read -r r b < <(canvas_to_screen "$5" "$6")
    geometry="$((r - l))x$((b - t))+$((l - ORIGIN_X))+$((t - ORIGIN_Y))"
    for f in a b; do
        /usr/bin/convert "$([ $f = a ] && echo "$1" || echo "$2")" -crop "$geometry" +repage \
            -separate -evaluate-sequence min -threshold 90% "$TEST_ARTIFACTS/label-$f.png"
    done
    /usr/bin/compare -metric AE "$TEST_ARTIFACTS/label-a.png" "$TEST_ARTIFACTS/label-b.png" null: 2>&1 |
        awk '{ print int($1) }'
}
expect_label_change() { # a b what
    local n
    n=$(label_diff "$(pic "$1")" "$(pic "$2")" $BUTTON)
    [ "${n:-0}" -gt "$(changed_least)" ] ||
        fail "$3 at $SIZE: $1 and $2 show the same button label ($n pixels differ)"
}
away() { xdotool mousemove 0 0; sleep 0.5; }
title() { wine "$HWIN" title | tr -d '\r'; }
wait_pixel() { # x y RRGGBB [tries]
    local x y
    read -r x y < <(canvas_to_screen "$1" "$2")
    wait_pixel_screen "$x" "$y" "$3" "${4:-60}"
}
wait_pixel_screen() { # screen-x screen-y RRGGBB [tries]
    local n=0 c
    while [ "$n" -lt "${4:-60}" ]; do
        c=$(/usr/bin/import -window "$WID" -crop "1x1+$(($1 - ORIGIN_X))+$(($2 - ORIGIN_Y))" +repage -depth 8 txt:- \
            2>/dev/null | grep -o '#[0-9A-Fa-f]\{6\}' | head -n 1 | tr -d '#')
        near_colour "$c" "$3" && return 0
        sleep 0.5
        n=$((n + 1))
    done
    return 1
}
# Switches the language by the header switch. Drawing can lag well behind input on a busy
# machine, so the switch counts once the title has changed and the frame shows the chosen
# half of the switch; that frame also shows whatever happened before the click.
language() { # sc|tc
    local want=$TITLE_SC at="1596 60" lit="1555 50" try waited
    [ "$1" = tc ] && { want=$TITLE_TC; at="1681 60"; lit="1652 50"; }
    for try in 1 2; do
        [ "$(title)" = "$want" ] && break
        click_canvas $at
        waited=0
        while [ "$(title)" != "$want" ] && [ "$waited" -lt 20 ]; do sleep 0.25; waited=$((waited + 1)); done
    done
    [ "$(title)" = "$want" ] || fail "language $1 not taken at $SIZE"
    away
    wait_pixel $lit FCE8E8 || fail "language $1 not drawn at $SIZE"
}
# One state in both languages: name_tc and name_sc; the window rests in Simplified.
shoot_both() { # name
    language tc
    shoot "$1_tc"
    language sc
    shoot "$1_sc"
}
locate_count() { grep -ac '  locate: ' "$(log_file)"; }
wait_locate() { # count-before
    local waited=0
    while [ "$(locate_count)" -le "$1" ] && [ "$waited" -lt 1800 ]; do sleep 0.1; waited=$((waited + 1)); done
    [ "$(locate_count)" -gt "$1" ]
}
dialog_id() { xdotool search --onlyvisible --name "^$PICK_TITLE\$" 2>/dev/null | head -n 1; }
pick() { # windows-path
    click_canvas $FOLDER_AT
    local dialog="" waited=0
    while [ -z "$dialog" ] && [ "$waited" -lt 150 ]; do
        sleep 0.2
        dialog=$(dialog_id)
        waited=$((waited + 1))
    done
    [ -n "$dialog" ] || fail "no folder dialog at $SIZE"
    sleep 0.5
    xdotool windowfocus "$dialog" 2>/dev/null
    xdotool type --window "$dialog" --delay 20 "$1"
    xdotool key --window "$dialog" Return
    waited=0
    while [ -n "$(dialog_id)" ] && [ "$waited" -lt 150 ]; do sleep 0.2; waited=$((waited + 1)); done
    [ -z "$(dialog_id)" ] || fail "folder dialog did not close at $SIZE"
    sleep 1.5
    away
}

run_size() { # WxH
    SIZE=$1
    rm -f "$(log_file)"
    write_library_list 0
    start_app "$INSTALLER_EXE" --silent --lang sc --size "$SIZE"
    WID=$(wait_window 60) || fail "no window at $SIZE"
    wait_log '  render target' 60 || fail "nothing drawn at $SIZE"
    # The X server may show the window at another size for a moment before it settles.
    local tries=0
    client_geometry
    while [ "${CLIENT_W}x${CLIENT_H}" != "$SIZE" ] && [ "$tries" -lt 40 ]; do
        sleep 0.25
        client_geometry
        tries=$((tries + 1))
    done
    [ "${CLIENT_W}x${CLIENT_H}" = "$SIZE" ] || fail "client area ${CLIENT_W}x${CLIENT_H}, wanted $SIZE"
    # The film, its end and the entrance of the main screen: the folder button's face.
    wait_pixel 1040 882 FCE8E8 120 || { shoot late; fail "main screen not drawn at $SIZE"; }
    wait_locate 0 || fail "detection did not end at $SIZE"
    grep -aq '  locate: D:\\steamapps\\common\\' "$(log_file)" || fail "game not found at $SIZE"
    shoot_both found

    # The install button under the pointer: hover, then press, then dragged away and let go.
    # The button's face takes the hover shade (60 % of the way to the deep red), then the deep red.
    xdotool mousemove $(canvas_to_screen $INSTALL_AT)
    wait_pixel 1250 960 DC4646 || { shoot hover_sc; fail "no hover look at $SIZE"; }
    shoot hover_sc
    xdotool mousedown 1
    wait_pixel 1250 961 D43F3F || { shoot press_sc; fail "no press look at $SIZE"; }
    shoot press_sc
    xdotool mousemove $(canvas_to_screen 600 400)
    sleep 0.3
    xdotool mouseup 1
    away
    grep -aq '  install -> ' "$(log_file)" && fail "a press released elsewhere started an install at $SIZE"

    # Detecting: a search through the long list, still running while both pictures are taken.
    write_library_list 62
    click_canvas $REDETECT_AT
    away
    shoot_both detecting
    [ "$(locate_count)" -eq 1 ] || fail "detection ended before the detecting pictures at $SIZE"
    wait_locate 1 || fail "re-detection did not end at $SIZE"
    write_library_list 0
    # Clicks hit the regions of the last frame drawn: wait for the enabled install button.
    wait_pixel 1250 960 E85050 || fail "install button not enabled again at $SIZE"

    # Not a game folder: the executable went away and Install finds out.
    mkdir -p "$root/away"
    mv "$GAME_DIR/Velnari.exe" "$GAME_DIR/data.xp3" "$root/away/"
    click_canvas $INSTALL_AT
    away
    shoot_both invalid
    mv "$root/away/Velnari.exe" "$root/away/data.xp3" "$GAME_DIR/"
    grep -aq '  install -> ' "$(log_file)" && fail "an install started into a folder without the game at $SIZE"

    # Not found: the game folder is gone when detection runs again (a short list this time).
    write_library_list 0
    mv "$GAME_DIR" "$root/game.away"
    local before
    before=$(locate_count)
    click_canvas $REDETECT_AT
    wait_locate "$before" || fail "re-detection did not end at $SIZE"
    mv "$root/game.away" "$GAME_DIR"
    sleep 1
    away
    grep -a '  locate: ' "$(log_file)" | tail -n 1 | grep -aq '  locate:  via not-found' ||
        fail "re-detection found something at $SIZE"
    shoot_both notfound

    # Picked by hand, then the same folder once the patch is in it.
    pick 'D:\Games\Velnari'
    grep -aq '  picked: D:\\Games\\Velnari -> D:\\Games\\Velnari' "$(log_file)" || fail "pick not taken at $SIZE"
    shoot_both picked
    truncate -s "$(stat -c %s "$INSTALLER_DIR/data.xp3")" "$root/library/Games/Velnari/data.xp3"
    cp "$INSTALLER_DIR/patch1.xp3" "$root/library/Games/Velnari/"
    pick 'D:\Games\Velnari'
    shoot_both installed
    rm -f "$root/library/Games/Velnari/"*.xp3

    # Forced: an empty folder, refused, then taken anyway.
    pick 'D:\Empty'
    wait_log '  error sheet: errPicked D:\\Empty' 10 || fail "no refusal of the empty folder at $SIZE"
    # The sheet's header band is drawn in place once it has popped up.
    local x y
    read -r x y < <(sheet_to_screen 720 400 160 10)
    wait_pixel_screen "$x" "$y" F7F7FA || fail "refusal sheet not drawn at $SIZE"
    click_sheet 720 400 527 331
    wait_log '  forced target: D:\\Empty' 10 || fail "empty folder not forced at $SIZE"
    sleep 1.5
    away
    shoot_both forced

    # Installing into the forced folder, then cancelled.
    click_canvas $INSTALL_AT
    wait_log '  install -> D:\\Empty' 20 || fail "install did not start at $SIZE"
    away
    shoot_both installing
    grep -aq '  install ok' "$(log_file)" && fail "install ended before its pictures at $SIZE"
    click_canvas $CANCEL_AT
    local waited=0
    while ls "$root/library/Empty/"*.hgtmp >/dev/null 2>&1 && [ "$waited" -lt 300 ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    ls "$root/library/Empty/"*.hgtmp >/dev/null 2>&1 && fail "cancelled copy left its temporary file at $SIZE"
    # Back to the idle panel (closing during an install would ask first).
    wait_pixel 1250 960 E85050 || fail "install panel not idle after the cancel at $SIZE"
    wine "$HWIN" close
    # strace -f also follows the processes Wine starts for the program (its services, the
    # desktop), which outlive it: the program's own end is its log's last line, and strace then
    # lets go of the rest (-I 1: a SIGTERM detaches it from them, which run on).
    wait_log '  exit.?$' 30 >/dev/null || fail "window did not close at $SIZE"
    local program waited=0
    program=$(pgrep -P "$APP_PID" | head -n 1)
    while [ -n "$program" ] && kill -0 "$program" 2>/dev/null && [ "$waited" -lt 300 ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    kill -TERM "$APP_PID" 2>/dev/null
    wait "$APP_PID" 2>/dev/null

    for name in detecting found invalid notfound picked installed forced installing; do
        not_blank "${name}_sc"
        not_blank "${name}_tc"
        expect_change "${name}_sc" "${name}_tc" CARD "language of $name"
    done
    # Each step changes what the card or the panel shows.
    expect_change detecting_sc found_sc CARD "detecting to found"
    expect_change found_sc invalid_sc CARD "found to invalid"
    expect_change invalid_sc notfound_sc CARD "invalid to not found"
    expect_change notfound_sc picked_sc CARD "not found to picked"
    expect_label_change picked_sc installed_sc "picked to installed"
    expect_change installed_sc forced_sc CARD "installed to forced"
    expect_change forced_sc installing_sc PANEL "forced to installing"
}

run_size 1920x1080
run_size 1280x720
echo "main screen ok: pictures in $pictures"
