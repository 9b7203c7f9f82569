#!/usr/bin/env bash
# Looks for tests whose outcome depends on timing: runs every test of the
# test programs in a fresh process, several at once, many times over, and
# reports per program how many runs there were, how many failed, and which
# tests failed how often. The logs of the failed runs are kept under
# <build>/flaky/<program>/<test>.<round>.log.
#
#   scripts/flaky-check.sh                          every test program, 8 at once, 20 rounds
#   scripts/flaky-check.sh -j 4 -n 50 till_product_tests orders_tests
#   scripts/flaky-check.sh -f '^HttpClientTest\.' backend_tests
#
# Options: -j processes at once (8), -n rounds (20), -t seconds a run may
# take before it counts as failed (600), -f an extended regular expression
# that the tests' Suite.Case names must match (all tests), -b the test build (build/test, as
# ./test.sh builds it). Programs are named as in tests/<area>/CMakeLists.txt;
# without names, every program that ./test.sh runs. Exits 1 when any run failed.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=8
rounds=20
limit=600
build=build/test
filter=
while getopts "j:n:t:f:b:" opt; do
  case $opt in
    j) jobs=$OPTARG ;;
    n) rounds=$OPTARG ;;
    t) limit=$OPTARG ;;
    f) filter=$OPTARG ;;
    b) build=$OPTARG ;;
    *) sed -n '2,15p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

if [ $# -gt 0 ]; then
  programs=("$@")
else
  # The programs registered with gtest_discover_tests leave <program>[1]_include.cmake.
  mapfile -t programs < <(find "$build/tests" -name '*\[1\]_include.cmake' -printf '%f\n' |
                          sed 's/\[1\]_include\.cmake$//' | sort)
fi
[ ${#programs[@]} -gt 0 ] || { echo "flaky-check: no test programs under $build/tests (build them first)" >&2; exit 2; }

out=$build/flaky
rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0

# Every (program, test, round), shuffled so that each test runs beside others.
for name in "${programs[@]}"; do
  path=$(find "$build/tests" -type f -name "$name" -perm -u+x | head -n 1)
  if [ -z "$path" ]; then
    echo "flaky-check: $name is not built in $build" >&2
    exit 2
  fi
  path=$(realpath "$path")
  # --gtest_list_tests: "Suite." lines, then "  Case" lines (comments after "#").
  (cd "$(dirname "$path")" && "$path" --gtest_list_tests 2>/dev/null) |
    awk -v prog="$path" '
      /^[^ ]/ { suite = $1; next }
      /^  / { if ($1 !~ /^DISABLED_/ && suite !~ /(^|\/)DISABLED_/) print prog, suite $1 }' |
    { if [ -n "$filter" ]; then awk -v f="$filter" '$2 ~ f' || true; else cat; fi; } >"$work/$name.tests"
  [ -s "$work/$name.tests" ] || { echo "flaky-check: $name lists no tests" >&2; exit 2; }
  mkdir -p "$out/$name"
  for ((round = 1; round <= rounds; ++round)); do
    sed "s/\$/ $round/" "$work/$name.tests"
  done
done | shuf >"$work/runs"

run_one() {
  local prog=$1 test=$2 round=$3
  local name=${prog##*/}
  local log="$FLAKY_OUT/$name/${test//\//_}.$round.log"
  if (cd "${prog%/*}" && timeout -k 10 "$FLAKY_LIMIT" "$prog" --gtest_filter="$test") >"$log" 2>&1; then
    rm -f "$log"
    echo "$name PASS $test" >>"$FLAKY_OUT/results"
  else
    echo "$name FAIL $test" >>"$FLAKY_OUT/results"
  fi
}
export -f run_one
export FLAKY_OUT=$out FLAKY_LIMIT=$limit

total=$(wc -l <"$work/runs")
echo "flaky-check: $total runs of ${#programs[@]} programs, $jobs at once, $rounds rounds"
started=$SECONDS
touch "$out/results"
xargs -P "$jobs" -L 1 bash -c 'run_one "$@"' _ <"$work/runs" || true
echo "flaky-check: done in $((SECONDS - started)) s; logs of failed runs in $out"

# The report: per program its runs and failures, then each failing test.
printf '%-28s %8s %8s\n' program runs failed
awk '{ runs[$1]++; if ($2 == "FAIL") failed[$1]++ }
     END { for (p in runs) printf "%-28s %8d %8d\n", p, runs[p], failed[p] }' "$out/results" | sort
awk '$2 == "FAIL" { n[$1 ": " $3]++ }
     END { for (t in n) printf "  %s failed %d times\n", t, n[t] }' "$out/results" | sort
reported=$(wc -l <"$out/results")
[ "$reported" -eq "$total" ] || { echo "flaky-check: only $reported of $total runs reported" >&2; exit 1; }
! grep -q ' FAIL ' "$out/results"
