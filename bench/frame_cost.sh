#!/usr/bin/env bash
# Frame cost of the settled main screen with and without the cached main layer, measured in
# one run of the Windows build under Wine and Xvfb. Usage: bench/frame_cost.sh [build-dir] [frames]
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
wine "$VELNARI_WIN64/frame_cost.exe" "$frames" | tr -d '\r'
