#!/usr/bin/env bash
# Builds the installer and starts it in a demo sandbox (build/demo): a private Wine prefix whose
# Steam library holds a demo game, with demo archives beside the installer. With a display the
# window opens there; without one it runs under Xvfb and prints where the screenshots and the
# log are. Arguments are passed to the installer.
set -euo pipefail
# One UTF-8 locale whatever the caller's: the game's folder has a Chinese name, which a plain C
# locale loses between the shell, Wine and the program.
export LC_ALL=C.UTF-8 LANG=C.UTF-8
unset LANGUAGE
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
build=$(cd "${VELNARI_BUILD_DIR:-build}" && pwd)
exec bash scripts/demo.sh "$build" "$build/demo" "$@"
