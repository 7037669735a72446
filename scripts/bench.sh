#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs them; every engine figure is printed beside its peers
# from the same run. Extra arguments go to the benchmark executable, for example
#   bash scripts/bench.sh --benchmark_filter=engineVersusClassic --benchmark_repetitions=5
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${QTARN_BUILD_DIR:-$root/build}"

bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" --target qtarn-bench

if (($# == 0)); then
  set -- --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
fi
"$build/bin/qtarn-bench" "$@"
