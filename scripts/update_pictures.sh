#!/usr/bin/env bash
# Rewrites the reference pictures in tests/pictures/ from the current build, after an intended
# change of the screens. Review the changed pictures in the diff before committing them.
set -euo pipefail
# One UTF-8 locale whatever the caller's: the game's folder has a Chinese name, which a plain C
# locale loses between the shell, Wine and the program.
export LC_ALL=C.UTF-8 LANG=C.UTF-8
unset LANGUAGE
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
build=${VELNARI_BUILD_DIR:-build}
VELNARI_UPDATE_PICTURES=1 ctest --test-dir "$build" -R '^e2e_screen_pictures$' --output-on-failure
