#!/usr/bin/env bash
# Configures (once) and builds the project into ./build. Extra arguments go to cmake --build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${QTARN_BUILD_DIR:-$root/build}"
jobs="${QTARN_JOBS:-$(nproc)}"

if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$build" -j"$jobs" "$@"
