#!/usr/bin/env bash
# After a build, the generated resource files are current: with unchanged sources a further
# build would not make them again (the pipeline runs only when a drawing, a generator or
# its script changes).
set -euo pipefail
plan=$(ninja -C "$VELNARI_BUILD" -n assets/stamp)
echo "$plan"
if grep -q "Generating resource assets" <<<"$plan"; then
    echo "the assets would be generated again" >&2
    exit 1
fi
