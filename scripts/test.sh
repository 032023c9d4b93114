#!/usr/bin/env bash
# Everything from a fresh machine to a test verdict: set-up, build, then every test
# (native with sanitizers, fuzzers, Win32-side under Wine, end to end in a real window).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
build=${VELNARI_BUILD_DIR:-build}
ctest --test-dir "$build" --output-on-failure -j2 "$@"
