#!/usr/bin/env bash
# Runs each fuzz target for a bounded time, seeded from the test fixtures;
# any finding fails. The targets belong to the sanitizer build (clang,
# libFuzzer, ASan, UBSan): it is configured here if it is not yet, and the
# targets are brought up to date.
# FUZZ_SECONDS sets the processor time each target gets (default 30). All
# targets run at once and share the cores, so the run takes FUZZ_SECONDS x
# targets / cores (75 s for five targets on two cores): no core idles while
# the last target runs alone.
set -euo pipefail
cd "$(dirname "$0")/.."
targets=(fuzz_presets fuzz_settings fuzz_scanners fuzz_chart fuzz_batch)
cores=$(nproc)
seconds=${FUZZ_SECONDS:-30}
if [ "${#targets[@]}" -gt "$cores" ]; then
  seconds=$(( (seconds * ${#targets[@]} + cores - 1) / cores ))
fi
bash scripts/ninja-folders.sh asan
[ -f build/asan/CMakeCache.txt ] || cmake --preset asan
cmake --build --preset asan --target "${targets[@]}"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0:halt_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
declare -A seeds=(
  [fuzz_presets]=tests/data/presets
  [fuzz_settings]=tests/data/settings
  [fuzz_scanners]=tests/data/scanners
  [fuzz_chart]=tests/data/chart
  [fuzz_batch]=tests/data/batch
)
fuzz() {  # TARGET: runs it, leaving its exit status in $work/TARGET.status
  local target=$1 corpus=$work/$1
  mkdir -p "$corpus"
  cp -r "${seeds[$target]}"/. "$corpus"/ 2>/dev/null || true
  local status=0
  local dict=()
  [ -f "fuzz/$target.dict" ] && dict=(-dict="fuzz/$target.dict")
  build/asan/fuzz/$target -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 "${dict[@]}" \
    -artifact_prefix="$work/$target-" -print_final_stats=1 "$corpus" > "$work/$target.log" 2>&1 || status=$?
  echo $status > "$work/$target.status"
}
echo "== fuzzing ${targets[*]} at once, for ${seconds} s on $cores cores"
for target in "${targets[@]}"; do
  fuzz "$target" &
done
wait
failed=0
passed=0
for target in "${targets[@]}"; do
  if [ "$(cat "$work/$target.status")" -ne 0 ]; then
    failed=$((failed + 1))
    tail -n 60 "$work/$target.log"
    mkdir -p build/asan/findings
    cp "$work/$target"-* build/asan/findings/ 2>/dev/null || true
    echo "FINDING in $target (inputs kept in build/asan/findings)"
  else
    passed=$((passed + 1))
    echo "$target: $(grep -E 'stat::number_of_executed_units' "$work/$target.log" || true)"
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
