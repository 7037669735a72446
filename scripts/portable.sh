#!/usr/bin/env bash
# The engine's portable build, checked on this x86-64 machine: the test suite built with
# QTARN_PORTABLE forced on (its own build folder, the rest of the build reused from ccache)
# runs the engine tests; then the engine's DSP units are cross-compiled for aarch64 with
# Debian's g++-aarch64-linux-gnu (compile only: they must build for a target without x86
# variants and with NEON in place of SSE/AVX).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${QTARN_PORTABLE_BUILD_DIR:-$root/build-portable}"
jobs="${QTARN_JOBS:-$(nproc)}"

bash "$root/scripts/setup.sh"

export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQTARN_PORTABLE=ON -DQTARN_BENCH=OFF "${launcher[@]}"
fi
cmake --build "$build" -j"$jobs" --target qtarn-tests
ctest --test-dir "$build" --output-on-failure -j"$jobs" -R '^Engine'

# The engine's headers reach into the framework's modules; these are the settings a JUCE
# build would otherwise write into its generated header.
cross=aarch64-linux-gnu-g++
out=$(mktemp -d "${TMPDIR:-/tmp}/qtarn-aarch64-XXXXXX")
trap 'rm -rf "$out"' EXIT
defines=(-DNDEBUG=1 -DLINUX=1 -DJUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1 -DJUCE_STANDALONE_APPLICATION=0)
for module in core events data_structures graphics gui_basics gui_extra audio_basics audio_formats audio_processors dsp; do
  defines+=("-DJUCE_MODULE_AVAILABLE_juce_$module=1")
done
for unit in TarnSignalFlow TarnVoicing TarnDelayLines; do
  echo "portable: $cross $unit.cpp"
  ccache_cmd=()
  command -v ccache >/dev/null && ccache_cmd=(ccache)
  "${ccache_cmd[@]}" "$cross" -std=gnu++17 -O3 -ffp-contract=off -Wall -Wextra -Werror \
    "${defines[@]}" -I"$root/source" -I/usr/share/juce/modules \
    -c "$root/source/engine/$unit.cpp" -o "$out/$unit.o"
done
