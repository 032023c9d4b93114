#!/usr/bin/env bash
# Runs one GoogleTest program of the Windows build in its own prefix copy.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
exe=$1
shift
use_fresh_prefix "$(basename "$exe" .exe)"
wine "$exe" "$@"
