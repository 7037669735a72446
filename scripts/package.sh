#!/usr/bin/env bash
# Builds the Debian package (q-tarn_VERSION_ARCH.deb) in a build folder of its own, configured
# for /usr, so that build/ is never touched, and checks it with lintian. Prints the package's
# path as its last line. QTARN_PACKAGE_DIR sets the folder (default build-package),
# QTARN_JOBS the parallelism; ccache is used when it is installed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${QTARN_PACKAGE_DIR:-$root/build-package}"
jobs="${QTARN_JOBS:-$(nproc)}"

mkdir -p "$build"
# The host test builds the package here as well: one build at a time.
exec 9>"$build/.package.lock"
flock 9

if [[ ! -f "$build/CMakeCache.txt" ]]; then
  launcher=()
  if command -v ccache >/dev/null; then
    # Paths relative to the source tree let this folder reuse what build/ compiled.
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  # Debian's hardening for the link (read-only relocations, immediate binding). The compiler
  # flags stay those of build/, so that ccache serves them and /usr/bin/qtarn-render renders
  # exactly what build/bin/qtarn-render does.
  ldflags=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get LDFLAGS)
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DQTARN_INSTALL_LAYOUT=system -DQTARN_TESTS=OFF -DQTARN_BENCH=OFF "${launcher[@]}" \
    -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" \
    -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" >&2
fi
grep -q '^QTARN_INSTALL_LAYOUT:STRING=system$' "$build/CMakeCache.txt" \
  || { echo "package: $build is not configured with the system layout; remove it and run again" >&2; exit 1; }
[[ "$(grep '^CMAKE_INSTALL_PREFIX:' "$build/CMakeCache.txt" | cut -d= -f2-)" == /usr ]] \
  || { echo "package: $build is not configured for the prefix /usr; remove it and run again" >&2; exit 1; }

export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
cmake --build "$build" -j"$jobs" >&2

rm -f "$build"/q-tarn_*.deb
(cd "$build" && cpack -G DEB >&2)
deb=$(ls "$build"/q-tarn_*.deb)

if command -v lintian >/dev/null; then
  # Errors fail the build; warnings are listed in the README with the reason they stay.
  lintian --fail-on error --info "$deb" >&2
else
  echo "package: lintian is missing (bash scripts/setup.sh installs it); the package is unchecked" >&2
fi
echo "$deb"
