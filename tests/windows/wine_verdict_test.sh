#!/usr/bin/env bash
# The verdict on a test program's run under Wine (gtest_verdict,
# scripts/wine-common.sh), which scripts/windows-test.sh and
# scripts/windows-data-tests.sh give every program they run: on GoogleTest
# programs made to pass, fail, crash, end early or free a block twice
# (verdict_probe.exe, built by
# scripts/windows-check.sh), run under Wine in the private prefix, and on
# outputs cut or changed here. Run by scripts/windows-test.sh once the prefix
# is ready.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/wine-common.sh
probe=build/windows/verdict_probe.exe
wine=${wine:-$(command -v wine64 || echo /usr/lib/wine/wine64)}
wineserver=${wineserver:-$(command -v wineserver || echo /usr/lib/wine/wineserver)}
[ -f "$probe" ] || { echo "wine_verdict_test: $probe missing (scripts/windows-check.sh builds it)" >&2; exit 1; }
: "${WINEPREFIX:?the private prefix (scripts/windows-test.sh sets it)}"
work=$(mktemp -d)
# The Wine server these runs started ends with them: the tests that follow
# start their own, on their display.
trap '"$wineserver" -k >/dev/null 2>&1 || true; timeout 60 "$wineserver" -w || true; rm -rf "$work"' EXIT

failures=0 cases=0
# expect NAME STATUS WANT [TEXT]: the verdict on $work/NAME.log with STATUS
# must be WANT, and its reason must hold TEXT.
expect() {
  local name=$1 status=$2 want=$3 text=${4:-}
  cases=$((cases + 1))
  gtest_verdict "$work/$name.log" "$status" || true
  if [ "$verdict" != "$want" ] || [[ "$verdict_why" != *"$text"* ]]; then
    echo "FAIL: $name (status $status): expected $want${text:+ saying '$text'}, got $verdict: $verdict_why"
    tail -n 5 "$work/$name.log" | sed 's/^/    /'
    failures=$((failures + 1))
  fi
}
# run MODE: the probe under Wine as the steps run a program: its output in
# $work/MODE.log, its exit status in $work/MODE.status.
run() {
  local status=0
  WINEDEBUG=$WINE_TEST_DEBUG timeout -k 10 120 "$wine" "$probe" "$1" --gtest_color=no </dev/null >"$work/$1.log" 2>&1 || status=$?
  echo "$status" >"$work/$1.status"
}

for mode in pass fail crash exit crash-at-end double-free; do run "$mode" & done
wait
status() { cat "$work/$1.status"; }

expect pass "$(status pass)" passed
[ "$verdict_ran/$verdict_passed/$verdict_skipped/$verdict_failed" = 3/2/1/0 ] \
  || { echo "FAIL: pass: counts $verdict_ran/$verdict_passed/$verdict_skipped/$verdict_failed, not 3/2/1/0"; failures=$((failures + 1)); }
[ "$verdict_named" = "SKIPPED Probe.Third" ] || { echo "FAIL: pass: named '$verdict_named'"; failures=$((failures + 1)); }
expect fail "$(status fail)" failed "1"
# A crash in a test: Wine ends it with the fault's code or, at times, with 0.
expect crash "$(status crash)" unfinished "no summary"
expect crash 0 unfinished "no summary"
# Ended with 0 half way: no crash, no summary either.
expect exit "$(status exit)" unfinished "no summary"
[ "$(status exit)" = 0 ] || { echo "FAIL: exit ended with $(status exit), not 0"; failures=$((failures + 1)); }
# A crash on the way out, after the summary: Wine's backtrace follows it.
expect crash-at-end "$(status crash-at-end)" unfinished "followed by other output"
expect crash-at-end 0 unfinished "followed by other output"
# A block freed twice: Windows ends the program; Wine's heap checks say so
# and the program goes on to a whole summary and 0, which must not pass.
expect double-free "$(status double-free)" unfinished "fault in its heap"
expect double-free 0 unfinished "fault in its heap"
# A whole summary with a status that is not 0.
cp "$work/pass.log" "$work/pass-status.log"
expect pass-status 3 unfinished "status 3"

# Wine's line when a thread loses its link to the Wine server as the process
# ends, whole or cut short, after the summary: the status and the summary still
# decide.
noisy() { { cat "$work/$1.log"; printf '%b' "$3"; } >"$work/$2.log"; }
noisy pass noise-cut 'wine client error:128: '
expect noise-cut 0 passed
noisy pass noise-whole 'wine client error:3c: read: Connection reset by peer\n'
expect noise-whole 0 passed
expect noise-whole 1 unfinished "status 1"
noisy fail noise-fail 'wine client error:128: '
expect noise-fail 1 failed "1"
noisy crash-at-end noise-crash 'wine client error:128: '
expect noise-crash 0 unfinished "followed by other output"

# Outputs cut or changed: the summary cut after its first line, a count that
# does not add up, a skipped test not named.
summary_line=$(grep -n '^\[==========\] .* ran\.' "$work/pass.log" | cut -d: -f1)
head -n "$summary_line" "$work/pass.log" >"$work/cut.log"
expect cut 0 unfinished "not whole"
sed 's/^\[  PASSED  \] 2 tests\./[  PASSED  ] 1 test./' "$work/pass.log" >"$work/counts.log"
expect counts 0 unfinished "does not add up"
grep -v '^\[  SKIPPED \] Probe\.Third.$' "$work/pass.log" >"$work/unnamed.log"
expect unnamed 0 unfinished "not whole"

if [ "$failures" -ne 0 ]; then
  echo "wine_verdict_test: $failures of $cases failed"
  exit 1
fi
echo "wine_verdict_test: $cases passed, 0 failed"
