#!/usr/bin/env bash
# Configures and builds the native tree, which also builds both Windows programs.
# VELNARI_VERSION=a.b.c.d sets the program's version for this build tree (a release).
set -euo pipefail
# One UTF-8 locale whatever the caller's: the game's folder has a Chinese name, which a plain C
# locale loses between the shell, Wine and the program.
export LC_ALL=C.UTF-8 LANG=C.UTF-8
unset LANGUAGE
cd "$(dirname "$0")/.."
build=${VELNARI_BUILD_DIR:-build}
if [ ! -f "$build/build.ninja" ] || [ -n "${VELNARI_VERSION:-}" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    ${VELNARI_VERSION:+"-DVELNARI_VERSION=$VELNARI_VERSION"} >/dev/null
fi
cmake --build "$build"
