#!/usr/bin/env bash
# Runs the fuzz targets of build/fuzz: each over its seed corpus
# (tests/fuzz/corpus/<what>, findings kept there as regression inputs), then
# fuzzing for a bounded time. Fails on any finding; its input is left in
# <build>/findings/.
#
#   run-fuzz.sh [--build-dir DIR] [--seconds N] [--jobs J] [what...]
#
# --seconds is per target (default 5: the ten targets together take about a
# minute); new inputs found while fuzzing go to <build>/grown/<what>, never
# into the repository. Runs niced: the machine is shared.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${BUILD_ROOT:-$root/build}/fuzz"
seconds=5
jobs=1
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
if [ ${#targets[@]} -eq 0 ]; then
  for corpus in "$here"/corpus/*/; do targets+=("$(basename "$corpus")"); done
fi

mkdir -p "$build/findings"
status=0
for what in "${targets[@]}"; do
  exe="$build/fuzz_$what"
  corpus="$here/corpus/$what"
  if [ ! -x "$exe" ]; then
    echo "[fuzz] $what: $exe is missing (tools/build.sh builds it)"
    status=1
    continue
  fi
  # Every seed and every earlier finding, one run each.
  mapfile -t seeds < <(find "$corpus" -type f | sort)
  if ! nice -n 19 "$exe" "${seeds[@]}" >"$build/$what.replay.log" 2>&1; then
    echo "[fuzz] $what: a corpus input fails (log: $build/$what.replay.log)"
    tail -30 "$build/$what.replay.log"
    status=1
    continue
  fi
  grown="$build/grown/$what"
  mkdir -p "$grown"
  parallel=()
  # More than one job: libFuzzer's workers write fuzz-<n>.log in the current folder.
  [ "$jobs" -gt 1 ] && parallel=(-jobs="$jobs" -workers="$jobs")
  if (cd "$build" && nice -n 19 "$exe" "$grown" "$corpus" -max_total_time="$seconds" "${parallel[@]}" \
       -artifact_prefix="$build/findings/$what-" -print_final_stats=1 >"$build/$what.fuzz.log" 2>&1); then
    runs="$(grep -ah 'stat::number_of_executed_units' "$build/$what.fuzz.log" "$build"/fuzz-*.log 2>/dev/null | awk '{s+=$2} END {print s+0}')"
    cov="$(grep -aho 'cov: [0-9]*' "$build/$what.fuzz.log" | tail -1)"
    echo "[fuzz] $what: ${seconds}s, $runs runs, $cov"
  else
    echo "[fuzz] $what: FINDING (log: $build/$what.fuzz.log; input in $build/findings/)"
    grep -A25 'ERROR: \|runtime error' "$build/$what.fuzz.log" | head -40
    status=1
  fi
done
exit $status
