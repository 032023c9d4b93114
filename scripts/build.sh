#!/usr/bin/env bash
# Configures and builds the native tree, which also builds both Windows programs.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VELNARI_BUILD_DIR:-build}
if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
fi
cmake --build "$build"
