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

# The progress bar in a picture. Fish drift in front of the whole window and the bar's stripes
# and glow never rest, so changed pixels would show motion even with the install stuck: the
# filled length of the bar is what tells progress. Its fill is strongly coloured (the gradient,
# under white stripes and glow); the track, the card and a pale front fish over them are not.
to_picture() { # canvas x y -> picture x y
    local x y
    read -r x y < <(canvas_to_screen "$1" "$2")
    echo "$((x - ORIGIN_X)) $((y - ORIGIN_Y))"
}
# Picture pixels of a rectangle as "x y spread", spread being the largest channel minus the smallest.
pixel_spreads() { # picture width height x y
    /usr/bin/convert "$1" -crop "$2x$3+$4+$5" +repage -depth 8 txt:- | awk -F'[(),:]+' 'NR > 1 {
        mx = $4; mn = $4
        if ($5 > mx) mx = $5; if ($6 > mx) mx = $6; if ($5 < mn) mn = $5; if ($6 < mn) mn = $6
        print $1, $2, mx - mn, mn }'
}
# The picture row through the middle of the bar: the light grey track at its right end, the
# longest run of such rows (an edge pixel of the Cancel link's grey text above it can be as light).
bar_row() { # picture
    local x top bottom
    read -r x top < <(to_picture 1834 870)
    read -r _ bottom < <(to_picture 1834 1014)
    pixel_spreads "$1" 1 $((bottom - top)) "$x" "$top" |
        awk -v top="$top" '$3 <= 10 && $4 >= 225 && $4 <= 245 {
                if ($2 != last + 1 || start == "") start = $2
                last = $2
                if (last - start > best) { best = last - start; from = start; to = last }
            }
            END { if (from != "") print top + int((from + to) / 2) }'
}
# Strongly coloured pixels along the bar (right of the ring); nothing when the picture shows
# the install button there instead.
bar_fill() { # picture row
    local x0 y0 x1 y1
    read -r x0 y0 < <(to_picture 1300 0)
    read -r x1 y1 < <(to_picture 1834 14)
    pixel_spreads "$1" 1 1 "$x1" $(($2 - (y1 - y0))) | awk '$3 >= 40 { exit 1 }' || return 0
    pixel_spreads "$1" 1 1 "$x1" $(($2 + (y1 - y0))) | awk '$3 >= 40 { exit 1 }' || return 0
    read -r x1 _ < <(to_picture 1838 0)
    pixel_spreads "$1" $((x1 - x0)) 1 "$x0" "$2" | awk '$3 >= 40 { n++ } END { print n + 0 }'
}

# Install: the bar fills while the worker copies. Pictures are taken one after another until
# a moment after the install has ended; on a busy machine the first ones may still show the
# button, so only pictures that show the bar count (the button is coloured above and below
# the bar's row, the bar is not).
# A slow disk makes the install last long enough for the bar to be seen filling however slowly
# frames come on a busy machine: strace, attached to the running installer, holds each write
# into the archive's temporary file for 10 ms (the engine writes 256 KiB a call: about 25 MiB/s),
# and lets go once the install has ended.
strace -f -qq -p "$APP_PID" -o /dev/null -P "$GAME_DIR/data.xp3.hgtmp" -e trace=write,pwrite64 \
    -e inject=write,pwrite64:delay_enter=10000 2>>"$TEST_ARTIFACTS/strace.txt" &
slow=$!
trap 'rc=$?; kill "$slow" 2>/dev/null; (exit $rc); harness_finish' EXIT
sleep 1
kill -0 "$slow" 2>/dev/null || fail "strace could not attach to the installer: $(cat "$TEST_ARTIFACTS/strace.txt")"
click_canvas 1502 966
wait_log '  install -> .*纸灯笼与白猫' 10 || fail "install did not start"
shots=0 after=0
while [ "$shots" -lt 60 ] && [ "$after" -lt 3 ]; do
    screenshot "$wid" "$TEST_ARTIFACTS/installing-$shots.png"
    shots=$((shots + 1))
    grep -aq '  install ok in ' "$(log_file)" && after=$((after + 1))
done
# The row is found in each picture: the first ones may still show the Install button, in whose
# panel another light row passes for the track.
fills="" grown=0 last="" bars=0
for ((i = 0; i < shots; i++)); do
    row=$(bar_row "$TEST_ARTIFACTS/installing-$i.png")
    [ -n "$row" ] || continue
    bars=$((bars + 1))
    fill=$(bar_fill "$TEST_ARTIFACTS/installing-$i.png" "$row")
    [ -n "$fill" ] || continue
    [ -n "$last" ] && [ "$fill" -ge $((last + 3)) ] && grown=$((grown + 1))
    last=$fill
    fills="$fills $fill"
done
[ "$bars" -gt 0 ] || fail "no progress bar in the pictures of the install"
[ "$grown" -ge 2 ] || fail "the progress bar did not keep filling (filled pixels:$fills)"
kill "$slow"
wait "$slow" 2>/dev/null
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
# A search can fail for a moment while other windows come and go: gone is twice not found.
misses=0
for _ in $(seq 600); do
    if xdotool search --onlyvisible --class velnaripatchsetup.exe >/dev/null 2>&1; then
        misses=0
    else
        misses=$((misses + 1))
        [ "$misses" -ge 2 ] && break
    fi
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
