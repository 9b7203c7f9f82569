#!/usr/bin/env bash
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer in
# build/test and runs them. Extra arguments go to ctest (e.g. -R '^db\.').
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup.sh
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVX_BUILD_TESTS=ON -DVX_SANITIZE=ON >/dev/null
# The table layer's templates take over a gigabyte per compiler process under
# the sanitizers: keep the parallel jobs within the machine's memory.
mem_gb=$(awk '/MemAvailable/ {print int($2 / 1048576)}' /proc/meminfo)
jobs=$(( mem_gb / 2 )); [ "$jobs" -ge 1 ] || jobs=1
[ "$jobs" -le "$(nproc)" ] || jobs=$(nproc)
# VX_BUILD_NICE (default 0): the build's niceness, for a CI whose other line
# of steps is the longer one (.ci/run); the tests run at the usual priority.
nice -n "${VX_BUILD_NICE:-0}" cmake --build build/test -j "$jobs"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build/test --output-on-failure -j "$(nproc)" "$@"
