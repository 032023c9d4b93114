#!/usr/bin/env bash
# Everything from a fresh machine to a test verdict: set-up, build, then every test
# (native with sanitizers, fuzzers, Win32-side under Wine, end to end in a real window).
set -euo pipefail
# One UTF-8 locale whatever the caller's: the game's folder has a Chinese name, which a plain C
# locale loses between the shell, Wine and the program.
export LC_ALL=C.UTF-8 LANG=C.UTF-8
unset LANGUAGE
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
build=${VELNARI_BUILD_DIR:-build}
code=0
ctest --test-dir "$build" --output-on-failure -j2 "$@" || code=$?

# Which program the end-to-end tests ran, in the last lines, where a reader looks.
ran="$build/harness/ran"
if [ -d "$ran" ] && [ -n "$(ls -A "$ran" 2>/dev/null)" ]; then
  echo
  echo "End-to-end tests by the program they ran:"
  (cd "$ran" && for t in *; do printf '%s\t%s\n' "$(cat "$t")" "$t"; done) | sort |
    awk -F'\t' '$1 != last { if (last != "") printf "\n"; printf "  %s:\n   ", $1; last = $1 } { printf " %s", $2 } END { printf "\n" }'
  if [ "$(cat "$build/harness/program" 2>/dev/null)" = x86_64 ]; then
    echo
    echo "THE SHIPPED PROGRAM WAS NOT TESTED: this machine cannot run 32-bit Windows programs under Wine"
    echo "(the kernel lacks 32-bit support, or wine32:i386 is missing), so the end-to-end tests ran the"
    echo "x86_64 build of the same sources. Run the tests where 32-bit code runs before shipping."
  fi
fi
exit "$code"
