#!/usr/bin/env bash
# Builds the artwork generator and repaints the six embedded images in resources/, plus the
# composed preview in docs/. The output is deterministic: rerunning it changes no bytes.
# Usage: scripts/artwork.sh            (build directory: build/artwork, or $QTARN_ART_BUILD)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${QTARN_ART_BUILD:-$root/build/artwork}

cmake -S "$root" -B "$build" -DQTARN_TESTS=OFF -DQTARN_BENCH=OFF >/dev/null
cmake --build "$build" --target qtarn-artwork -j2

tool=$(find "$build/tools/artwork" -type f -name qtarn-artwork -perm -u+x | head -n 1)
"$tool" "$root/resources" --preview "$root/docs/artwork-preview.png"
