#!/usr/bin/env bash
# Formats the C++ files git tracks (source/, tools/, tests/, bench/) with the root .clang-format.
#   bash scripts/format.sh           rewrites them in place
#   bash scripts/format.sh --check   changes nothing; lists each difference and fails if any
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

mode=(-i)
case "${1:-}" in
  --check) mode=(--dry-run --Werror) ;;
  "") ;;
  *)
    echo "usage: bash scripts/format.sh [--check]" >&2
    exit 2
    ;;
esac

format=${CLANG_FORMAT:-clang-format}
if ! command -v "$format" >/dev/null; then
  echo "format.sh: $format not found (bash scripts/setup.sh installs it)" >&2
  exit 2
fi

mapfile -d '' files < <(git ls-files -z -- 'source/*.cpp' 'source/*.h' 'tools/*.cpp' 'tools/*.h' \
  'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h')
((${#files[@]})) || exit 0
"$format" --style=file "${mode[@]}" "${files[@]}"
