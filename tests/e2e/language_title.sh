#!/usr/bin/env bash
# The window title names the language the program starts in: --lang decides, without it the
# Windows UI language does (Taiwan, Hong Kong and Macao read Traditional), and an ordinary
# start without --lang carries the two-language title until the user chooses.
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
use_fresh_prefix language_title

sc='【海登游戏】《纸灯笼与白猫》补丁安装程序（简体中文）'
tc='【海登遊戲】『紙燈籠與白貓』修補檔安裝程式（繁體中文）'
both='HALDEN GAMES  ·  纸灯笼与白猫 / 紙燈籠與白貓'

# expect_title <expected> <LANG value> <arguments...>
expect_title() {
    local expected=$1 lang=$2
    shift 2
    LANG=$lang LC_ALL=$lang start_app "$VELNARI_EXE" --silent "$@"
    wait_window 60 >/dev/null || fail "no window for LANG=$lang $*"
    local title
    title=$(wine "$HWIN" title | tr -d '\r')
    wine "$HWIN" close
    wait_exit "$APP_PID" 20 || fail "window did not close for LANG=$lang $*"
    [ "$title" = "$expected" ] || fail "LANG=$lang $*: title '$title', expected '$expected'"
}

expect_title "$tc" en_US.UTF-8 --lang tc
expect_title "$sc" zh_TW.UTF-8 --lang sc
expect_title "$tc" zh_TW.UTF-8 --elevated
expect_title "$sc" en_US.UTF-8 --elevated
expect_title "$both" zh_TW.UTF-8
echo "language title ok"
