#!/usr/bin/env bash
# How fast start-up decodes the music: a 176 s, 192 kbps stereo track at 44.1 kHz, decoded
# by decodeClip built as the program builds it (optimised, no sanitizers), against its
# playing time (target: at least 200 times faster than real time on one core). lame's own
# decoder on the same file is the reference run, so the ratio between the two says how the
# machine compares.
set -euo pipefail
# One UTF-8 locale whatever the caller's: the game's folder has a Chinese name, which a plain C
# locale loses between the shell, Wine and the program.
export LC_ALL=C.UTF-8 LANG=C.UTF-8
unset LANGUAGE
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Dense content (pink noise with a tone mixed in), so the encoder spends all its bits.
sox -R -n -r 44100 -c 2 -b 16 "$work/track.wav" synth 176 pinknoise synth 176 sine mix 330 vol 0.4
lame --quiet --cbr -b 192 "$work/track.wav" "$work/track.mp3"

${CXX:-clang++} -std=c++17 -O2 -DNDEBUG -I. -Inode_modules/minimp3/lib \
    bench/decode_bench.cpp audio/clip_decode.cpp -o "$work/decode_bench"

read -r _ decode _ length < <(taskset -c 0 "$work/decode_bench" "$work/track.mp3" 5)
start=$(date +%s.%N)
taskset -c 0 lame --quiet --decode "$work/track.mp3" "$work/reference.wav"
reference=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN {print b - a}')

awk -v d="$decode" -v l="$length" -v r="$reference" -v size="$(stat -c %s "$work/track.mp3")" 'BEGIN {
    printf "track: %.1f s, %.1f MB of MP3\n", l, size / 1048576
    printf "decodeClip: %.3f s = %.0f times faster than real time (target 200)\n", d, l / d
    printf "reference (lame --decode, one run): %.3f s = %.0f times real time\n", r, l / r
    printf "ratio decodeClip / reference time: %.2f\n", d / r
    exit !(l / d >= 200)
}'
