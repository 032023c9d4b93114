#!/usr/bin/env bash
# Rewrites the reference pictures in tests/pictures/ from the current build, after an intended
# change of the screens. Review the changed pictures in the diff before committing them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
build=${VELNARI_BUILD_DIR:-build}
VELNARI_UPDATE_PICTURES=1 ctest --test-dir "$build" -R '^e2e_screen_pictures$' --output-on-failure
