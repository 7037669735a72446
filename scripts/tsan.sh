#!/usr/bin/env bash
# Builds the test binary with ThreadSanitizer (clang) in its own build folder and runs the
# thread test: the audio thread at block cadence against the editor's message thread, for
# QTARN_THREAD_SECONDS (default 12). Any race report fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${QTARN_TSAN_BUILD_DIR:-$root/build-tsan}"
jobs="${QTARN_JOBS:-$(nproc)}"

bash "$root/scripts/setup.sh"

if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$build" \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS_RELEASE="-O1 -g -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O1 -g -DNDEBUG" \
    -DCMAKE_C_FLAGS="-fsanitize=thread" \
    -DCMAKE_CXX_FLAGS="-fsanitize=thread" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" \
    -DQTARN_FORMATS=Standalone -DQTARN_BENCH=OFF -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST
fi
cmake --build "$build" -j"$jobs" --target qtarn-tests

HOME=$(mktemp -d "${TMPDIR:-/tmp}/qtarn-tsan-home-XXXXXX")
export HOME
trap 'rm -rf "$HOME"' EXIT
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1}"
QTARN_THREAD_SECONDS="${QTARN_THREAD_SECONDS:-12}" "$build/tests/qtarn-tests" --gtest_filter='Threads.*'
