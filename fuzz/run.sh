#!/usr/bin/env bash
# Runs every fuzz target of a build made with -DZELM_FUZZ=ON on its corpus for
# the given number of seconds, all at once, and fails when any of them finds a
# crash, a leak or a hang (or is missing). Builds nothing. The corpus in the
# repository is only read; what a run adds goes to a scratch directory, and
# the inputs that failed are kept under <build-dir>/fuzz-findings.
#
#   fuzz/run.sh <build-dir> <seconds>
set -uo pipefail

if [[ $# -ne 2 || ! "$2" =~ ^[0-9]+$ ]]; then
  echo "usage: $0 <build-dir> <seconds>" >&2
  exit 2
fi
build=$(cd "$1" && pwd) || exit 2
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
findings="$build/fuzz-findings"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$findings"

targets=()
for source in "$here"/*_fuzz.cpp; do
  targets+=("$(basename "$source" .cpp)")
done

for target in "${targets[@]}"; do
  binary="$build/$target"
  if [[ ! -x "$binary" ]]; then
    echo "$target: not built in $build (configure with -DZELM_FUZZ=ON)" >&2
    echo 1 >"$scratch/$target.status"
    continue
  fi
  mkdir -p "$scratch/$target" "$here/corpus/$target"
  (
    "$binary" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
      -artifact_prefix="$findings/$target-" "$scratch/$target" "$here/corpus/$target" \
      >"$scratch/$target.log" 2>&1
    echo $? >"$scratch/$target.status"
  ) &
done
wait

failed=0
for target in "${targets[@]}"; do
  status=$(cat "$scratch/$target.status" 2>/dev/null || echo 1)
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$scratch/$target.log" 2>/dev/null |
    grep -o '[0-9]*$')
  if [[ "$status" == 0 ]]; then
    echo "$target: ${runs:-?} runs in ${seconds}s, no finding"
  else
    failed=1
    echo "$target: FAILED (status $status); inputs kept in $findings" >&2
    [[ -f "$scratch/$target.log" ]] && tail -n 40 "$scratch/$target.log" >&2
  fi
done
exit $failed
