#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer into build-fuzz and runs each
# for SECONDS (default 60) from its seeds in tests/fuzz/corpus/<target>. Inputs
# that reach new code go to build-fuzz/corpus/<target>; an input that crashes a
# target is written into the seed folder, to be committed there (the test run
# replays every seed), and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
seconds=${1:-60}
dir=build-fuzz
CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSURGERY_FUZZ=ON \
  -DSURGERY_BENCH=OFF >/dev/null
if ! cmake --build "$dir" -j "$(nproc)" --target fuzz_targets >"$dir/build.log" 2>&1; then
  cat "$dir/build.log"
  exit 1
fi
status=0
for name in script settings particle particle_draw skeleton; do
  seeds=tests/fuzz/corpus/$name
  work=$dir/corpus/$name
  log=$dir/fuzz-$name.log
  mkdir -p "$work"
  if ! "$dir/tests/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -max_len=8192 -print_final_stats=1 -artifact_prefix="$seeds/crash-" "$work" "$seeds" \
       >"$log" 2>&1; then
    status=1
    tail -n 60 "$log"
    echo "fuzz: $name FAILED; the input is kept in $seeds (see $log)"
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  corpus=$(grep -o 'corp: [0-9]*/[0-9]*[a-zA-Z]*' "$log" | tail -n 1 | cut -d' ' -f2)
  echo "fuzz: $name: ${runs:-?} executions in $seconds s, corpus ${corpus:-?} (inputs/bytes)," \
       "$(find "$seeds" -type f | wc -l) seeds in the tree"
done
exit $status
