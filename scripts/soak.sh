#!/usr/bin/env bash
# The long automation soak: every type at 44.1, 48 and 96 kHz under random automation and
# hostile input, with the release build. Prints the figures (audio hours, worst block time,
# largest wet gain seen).
#
#   bash scripts/soak.sh [SECONDS] [SEED]   SECONDS of active input (default 600; every stretch's
#                                           tail comes on top), SEED random unless given
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${QTARN_BUILD_DIR:-$root/build}"
seconds="${1:-600}"
seed="${2:-$RANDOM$RANDOM}"

bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" --target qtarn-tests

HOME=$(mktemp -d "${TMPDIR:-/tmp}/qtarn-soak-home-XXXXXX")
export HOME
trap 'rm -rf "$HOME"' EXIT
QTARN_SOAK_SECONDS="$seconds" QTARN_SOAK_SEED="$seed" "$build/tests/qtarn-tests" --gtest_filter='Soak.*'
