#!/usr/bin/env bash
# Builds the whole test suite with AddressSanitizer and UndefinedBehaviorSanitizer (clang) in its
# own build folder and runs it through CTest; any report fails the run. The same build carries
# libFuzzer's coverage hooks, so scripts/fuzz.sh reuses it instead of compiling everything again.
# Extra arguments go to ctest (for example -R Soak).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${QTARN_SANITIZE_BUILD_DIR:-$root/build-sanitize}"
jobs="${QTARN_JOBS:-$(nproc)}"

bash "$root/scripts/setup.sh"

if [[ ! -f "$build/CMakeCache.txt" ]]; then
  flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fsanitize=fuzzer-no-link -fno-omit-frame-pointer"
  # Only the standalone wrapper: a sanitized plug-in cannot be loaded by the uninstrumented
  # hosts of the host tests, which are left out below.
  cmake -S "$root" -B "$build" \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS_RELEASE="-O1 -g -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O1 -g -DNDEBUG" \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DQTARN_FORMATS=Standalone -DQTARN_BENCH=OFF -DQTARN_FUZZ=ON \
    -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cmake --build "$build" -j"$jobs"

if [[ "${QTARN_SANITIZE_BUILD_ONLY:-0}" == 1 ]]; then
  exit 0
fi
ctest --test-dir "$build" --label-exclude hosts --output-on-failure -j"$jobs" "$@"
