#!/usr/bin/env bash
# Frame cost of the settled main screen with and without the cached main layer, measured in
# one run under Wine and Xvfb: first the shipped program's architecture (build/win-i686, or the
# x86_64 tree where the harness fell back to it), then the x86_64 build for comparison.
# Usage: bench/frame_cost.sh [build-dir] [frames]
set -euo pipefail
# One UTF-8 locale whatever the caller's: the game's folder has a Chinese name, which a plain C
# locale loses between the shell, Wine and the program.
export LC_ALL=C.UTF-8 LANG=C.UTF-8
unset LANGUAGE
cd "$(dirname "$0")/.."
export VELNARI_BUILD=$(realpath "${1:-build}")
frames=${2:-40}
bash tests/harness/setup.sh "$VELNARI_BUILD" >/dev/null
source tests/harness/lib.sh
use_fresh_prefix frame_cost
dirs=("$VELNARI_EXE_TREE")
[ "$(realpath "$VELNARI_EXE_TREE")" = "$(realpath "$VELNARI_WIN64")" ] || dirs+=("$VELNARI_WIN64")
for dir in "${dirs[@]}"; do
    kind="the architecture of $VELNARI_EXE_KIND"
    [ "$dir" = "$VELNARI_EXE_TREE" ] || kind="the x86_64 build, for comparison"
    echo "$(realpath --relative-to=. "$dir")/frame_cost.exe ($kind):"
    wine "$dir/frame_cost.exe" "$frames" | tr -d '\r' | sed 's/^/  /'
done
