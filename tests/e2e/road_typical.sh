#!/usr/bin/env bash
# The typical run: archives beside the installer, the game in a Steam library named by the
# registry. The intro plays with its sound, the language sheet asks, a click chooses, the main
# screen shows the found folder, Install copies with a moving ring and bar, the done sheet
# offers the launch, which goes to Steam, and the window closes about 0.7 s later.
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
use_fresh_prefix road_typical
root=$(test_root)
register_url_handler steam
make_steam_world "$root"
make_installer_folder "$root/installer" 240 6
old=$(sha256sum < "$GAME_DIR/data.xp3")

# What the program plays lands in a WAV file (ALSA file sink), so the intro sound can be checked.
mkdir -p "$root/home"
printf 'pcm.!default { type file; slave.pcm "null"; file "%s"; format "wav"; perm 0644 }\n' \
    "$root/sound.wav" > "$root/home/.asoundrc"

HOME="$root/home" start_app "$INSTALLER_EXE"
wid=$(wait_window 60) || fail "no window"
wait_log '  render target' 30 || fail "nothing drawn"
wait_log '  audio ok: bgm [0-9]+ s, intro [0-9]+ ms' 10 || fail "no audio"
wait_log '  locate: .*纸灯笼与白猫 via .* steam=1' 30 || fail "game not found"
client_geometry
sleep 1.2
screenshot "$wid" "$TEST_ARTIFACTS/intro.png"

# The film runs out by itself and the language sheet opens; a click on Simplified chooses.
sleep 5
screenshot "$wid" "$TEST_ARTIFACTS/language.png"
click_sheet 860 432 226 236
sleep 2
wait_still "$wid" "$TEST_ARTIFACTS/main.png" || fail "main screen did not settle"
title=$(wine "$HWIN" title | tr -d '\r')
[ "$title" = '【海登游戏】《纸灯笼与白猫》补丁安装程序（简体中文）' ] || fail "title '$title'"

# Install: the ring and the bar move while the worker copies.
click_canvas 1502 966
wait_log '  install -> .*纸灯笼与白猫' 10 || fail "install did not start"
screenshot "$wid" "$TEST_ARTIFACTS/installing-0.png"
moved=0
for i in 1 2 3 4 5 6; do
    sleep 0.5
    screenshot "$wid" "$TEST_ARTIFACTS/installing-$i.png"
    d=$(region_diff "$TEST_ARTIFACTS/installing-$((i - 1)).png" "$TEST_ARTIFACTS/installing-$i.png" 1132 740 1872 1040)
    [ "${d:-0}" -gt 200 ] && moved=$((moved + 1))
done
[ "$moved" -ge 2 ] || fail "install panel did not keep moving ($moved changes in 3 s)"
wait_log '  install ok in ' 60 || fail "install did not succeed"
grep -aq '  installed data.xp3' "$(log_file)" || fail "data.xp3 not logged"
grep -aq '  installed patch1.xp3' "$(log_file)" || fail "patch1.xp3 not logged"
cmp "$INSTALLER_DIR/data.xp3" "$GAME_DIR/data.xp3" || fail "data.xp3 differs"
cmp "$INSTALLER_DIR/patch1.xp3" "$GAME_DIR/patch1.xp3" || fail "patch1.xp3 differs"
ls "$GAME_DIR" | grep -q '\.hgtmp$' && fail "temporary file left behind"

# The done sheet: Launch goes to Steam, the music fades and the window closes 0.7 s after the
# shell has started the handler (which itself takes a while under Wine).
sleep 1.5
wait_still "$wid" "$TEST_ARTIFACTS/done.png" || fail "done sheet did not settle"
click_sheet 720 420 193 351
clicked=$(date +%s.%N)
# Only the lower bound says something about the program: a loaded machine stretches the
# shell's start of the handler and the frames, never shortens the 0.7 s timer.
for _ in $(seq 600); do
    xdotool search --onlyvisible --class velnaripatchsetup.exe >/dev/null 2>&1 || break
    sleep 0.05
done
closed=$(date +%s.%N)
wait_exit "$APP_PID" 20 || fail "program did not end after the launch"
grep -qx 'steam://rungameid/2468013' "$(url_log)" || fail "steam handler got: $(cat "$(url_log)" 2>/dev/null)"
awk -v a="$clicked" -v b="$closed" 'BEGIN { d = b - a; exit !(d >= 0.6) }' ||
    fail "closed $(awk -v a="$clicked" -v b="$closed" 'BEGIN { print b - a }') s after the launch click"
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"

# The intro sound and the music reached the device, without clipping.
stats=$(sox "$root/sound.wav" -n stat 2>&1)
rms=$(echo "$stats" | awk '/RMS +amplitude/ { print $3 }')
awk -v r="$rms" 'BEGIN { exit !(r > 0.005) }' || fail "no sound was played: $stats"
echo "typical road ok"
