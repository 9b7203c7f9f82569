#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/) with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in build/fuzz, then runs each one for a bounded
# time, starting from its seed corpus. Fails on any crash, sanitizer report,
# leak, time-out or memory blow-up; the input that caused it is saved under
# build/fuzz/artifacts/ and can be replayed with `build/fuzz/fuzz/<target> <file>`.
#
#   scripts/fuzz.sh                       every target, VX_FUZZ_SECONDS each (default 8)
#   VX_FUZZ_SECONDS=600 scripts/fuzz.sh table_json_fuzzer   one target, ten minutes
#
# New inputs found go to build/fuzz/corpus/<target>/, never into the
# repository; a run continues from them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

seconds=${VX_FUZZ_SECONDS:-8}
out=build/fuzz
cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++-14 -DVX_BUILD_FUZZ=ON >/dev/null
# Like the test build: about a gigabyte per compiler process for the table layer.
mem_gb=$(awk '/MemAvailable/ {print int($2 / 1048576)}' /proc/meminfo)
jobs=$(( mem_gb / 2 )); [ "$jobs" -ge 1 ] || jobs=1
[ "$jobs" -le "$(nproc)" ] || jobs=$(nproc)
# VX_BUILD_NICE (default 0): the build's niceness, as in ./test.sh.
nice -n "${VX_BUILD_NICE:-0}" cmake --build "$out" --target fuzzers -j "$jobs"

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM=offscreen
failed=()
for target in "${targets[@]}"; do
  corpus="$out/corpus/$target"
  mkdir -p "$corpus" "$out/artifacts"
  echo "fuzz: $target for ${seconds}s"
  if ! "$out/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$out/artifacts/$target-" -print_final_stats=1 \
      "$corpus" "fuzz/corpus/$target" >"$out/$target.log" 2>&1; then
    failed+=("$target")
    tail -n 60 "$out/$target.log"
  else
    grep -E '^stat::number_of_executed_units' "$out/$target.log" || true
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failed: ${failed[*]} (inputs in $out/artifacts/)" >&2
  exit 1
fi
echo "fuzz: ${#targets[@]} targets clean"
