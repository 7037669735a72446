#!/usr/bin/env bash
# Installs what is missing, builds the standalone app and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${QTARN_BUILD_DIR:-$root/build}"

bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" --target QTarn_Standalone
exec "$build/QTarn_artefacts/Release/Standalone/Q-TARN" "$@"
