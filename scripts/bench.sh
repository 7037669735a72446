#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs them; every engine figure is printed beside its peers
# from the same run. Extra arguments go to the benchmark executable, for example
#   bash scripts/bench.sh --benchmark_filter=engineVersusClassic --benchmark_repetitions=5
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${QTARN_BUILD_DIR:-$root/build}"

bash "$root/scripts/setup.sh"
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$build" -j"${QTARN_JOBS:-$(nproc)}" --target qtarn-bench

if (($# == 0)); then
  set -- --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
fi
"$build/bin/qtarn-bench" "$@"
