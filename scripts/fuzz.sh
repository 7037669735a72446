#!/usr/bin/env bash
# Fuzzes the saved-state reader, the machine settings reader and qtarn-render's input path
# with libFuzzer under ASan and UBSan (the build of scripts/sanitize.sh).
#
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]   each target for SECONDS (default 600); new
#                                                inputs are merged into tests/fuzz/corpus/TARGET
#   bash scripts/fuzz.sh --replay [TARGET...]    runs every committed corpus input once (CI)
#
# Targets: state, settings, audiofile. A crash leaves its input in BUILD/fuzz-artifacts; once
# fixed, commit it into the corpus as regression-<what> so the replay keeps checking it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${QTARN_SANITIZE_BUILD_DIR:-$root/build-sanitize}"

replay=0
if [[ "${1:-}" == --replay ]]; then
  replay=1
  shift
fi
seconds=600
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
targets=("$@")
((${#targets[@]})) || targets=(state settings audiofile)

QTARN_SANITIZE_BUILD_ONLY=1 bash "$root/scripts/sanitize.sh"

# The targets make their own temporary HOME as well; this one covers libFuzzer and the shell.
HOME=$(mktemp -d "${TMPDIR:-/tmp}/qtarn-fuzz-home-XXXXXX")
export HOME
trap 'rm -rf "$HOME"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

status=0
for target in "${targets[@]}"; do
  bin="$build/fuzz/qtarn-fuzz-$target"
  corpus="$root/tests/fuzz/corpus/$target"
  [[ -x "$bin" && -d "$corpus" ]] || { echo "fuzz: no target or corpus for '$target'" >&2; exit 2; }

  if ((replay)); then
    echo "fuzz: replaying $(ls "$corpus" | wc -l) inputs of $target"
    "$bin" -timeout=30 "$corpus"/* > "$build/fuzz-replay-$target.log" 2>&1 \
      || { status=1; tail -40 "$build/fuzz-replay-$target.log"; echo "fuzz: $target FAILED on a committed input" >&2; }
    continue
  fi

  artifacts="$build/fuzz-artifacts/$target"
  work="$build/fuzz-work/$target"
  rm -rf "$work"
  mkdir -p "$artifacts" "$work/new" "$work/merged"
  log="$build/fuzz-$target.log"
  echo "fuzz: $target for ${seconds}s (log $log)"
  if ! "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$artifacts/" "$work/new" "$corpus" > "$log" 2>&1; then
    status=1
    tail -40 "$log"
    echo "fuzz: $target found a fault; its input is in $artifacts" >&2
  fi

  # Keep only inputs that add coverage; seeds and regression cases always stay.
  "$bin" -merge=1 "$work/merged" "$corpus" "$work/new" > "$work/merge.log" 2>&1
  find "$corpus" -type f ! -name 'seed-*' ! -name 'regression-*' -delete
  cp "$work/merged"/. "$corpus/" -r
  # Drop merged copies of seeds and regressions (their content hash is their name there).
  for kept in "$corpus"/seed-* "$corpus"/regression-*; do
    [[ -e "$kept" ]] || continue
    rm -f "$corpus/$(sha1sum "$kept" | cut -d' ' -f1)"
  done

  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | awk '{print $2}' | tail -1)
  cov=$(grep -E '^#[0-9]+' "$log" | grep -o 'cov: [0-9]* ft: [0-9]*' | tail -1)
  echo "fuzz: $target: ${execs:-?} executions, ${cov:-no coverage line}, corpus $(ls "$corpus" | wc -l) files"
done
exit $status
