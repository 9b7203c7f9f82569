#!/usr/bin/env bash
# CI's time budget (.ci/run, scripts/ci-budget.sh, scripts/ci-windows-line.sh)
# on a copy of the checkout whose steps are stand-ins that note that they
# ran (and with what niceness): the Windows libraries' build stands in as a
# build that never ends unless stopped. Shows that a Windows line stopped at
# its budget is ended whole (its build's children too), that the steps after
# it and the Wine steps are not run and said so, and that the run still
# passes with the Linux line whole; that with time enough every step runs and
# the Wine steps' time is kept for the next budget; that the Wine steps are
# left out, saying why, when the Linux line leaves too little time for them;
# that a failing Windows step still fails the run; that a run that ends early
# takes the Windows line's build along; and which line's builds go first on
# two cores and on eight.
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=tests/windows/script_test_common.sh
source tests/windows/script_test_common.sh

copy=$work/checkout
mkdir -p "$copy/.ci" "$copy/scripts" "$work/bin"
cp .ci/run "$copy/.ci/"
cp scripts/ci-budget.sh scripts/ci-windows-line.sh "$copy/scripts/"
# stand_in PATH BODY: a step that notes its name, its arguments and its
# niceness in $RAN, then runs BODY.
stand_in() {
  printf '#!/usr/bin/env bash\necho "%s $* nice=$(nice) build_nice=${VX_BUILD_NICE:-}" >>"$RAN"\n%s\n' \
    "$(basename "$1" .sh)" "$2" >"$copy/$1"
  chmod +x "$copy/$1"
}
# A step named by FAIL_STEP fails, once the libraries' build is under way.
for s in scripts/setup.sh test.sh scripts/fuzz.sh scripts/windows-check.sh scripts/windows-test.sh \
  scripts/windows-data-tests.sh scripts/windows-program-test.sh; do
  stand_in "$s" '[ "${FAIL_STEP:-}" != "$(basename "$0" .sh)" ] && exit 0
for _ in $(seq 600); do [ -n "${DEPS_QUICK:-}" ] || [ -f "$RAN.child" ] && break; sleep 0.1; done
exit 3'
done
stand_in scripts/windows-program.sh '[ "${FAIL_STEP:-}" != windows-program ] || exit 3'
# The libraries' build: a compiler that runs until it is stopped (or at once
# when DEPS_QUICK is set), its pid in $RAN.child.
stand_in scripts/windows-deps.sh '
[ -n "${DEPS_QUICK:-}" ] && exit 0
sleep 100000 &
echo $! >"$RAN.child"
trap "echo windows-deps-stopped >>\"\$RAN\"; exit 143" TERM
wait'
printf '#!/usr/bin/env bash\necho "${CORES:-8}"\n' >"$work/bin/nproc"
chmod +x "$work/bin/nproc"

# run NAME ENV...: .ci/run with ENV; its output in $work/NAME.out, the steps
# it ran in $work/NAME.ran, its status in run_status.
run() {
  local name=$1
  shift
  rm -rf "$copy/build"
  : >"$work/$name.ran"
  run_status=0
  env RAN="$work/$name.ran" VX_CI_CACHE="$work/state-$name" PATH="$work/bin:$PATH" "$@" \
    timeout 300 bash "$copy/.ci/run" >"$work/$name.out" 2>&1 || run_status=$?
}
ran() { grep -q "^$2" "$work/$1.ran"; }
said() { grep -qF -- "$2" "$work/$1.out"; }
# gone PIDFILE: the process it names has ended (a stop is sent at once; the
# bound is for a machine that is slow to deliver it).
gone() {
  local pid
  pid=$(cat "$1" 2>/dev/null) || return 0
  for _ in $(seq 600); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
  return 1
}

# A small machine, a budget that ends while the libraries build. (On a busy
# machine the budget may end before the build has started: it is doubled
# until the build runs when it ends.)
for budget in 2 4 8 16 32 64 128; do
  run stopped CORES=2 VX_CI_WINDOWS_BUDGET=$budget
  said stopped "windows-deps: not run (the time budget had ended)" || break
done
[ "$run_status" -eq 0 ] || fail "a run whose Windows line was stopped at its budget failed: $(cat "$work/stopped.out")"
for step in setup test fuzz windows-check windows-test; do
  ran stopped "$step" || fail "the Linux line's $step did not run: $(cat "$work/stopped.ran")"
done
ran stopped windows-deps-stopped || fail "the libraries' build was not stopped: $(cat "$work/stopped.ran")"
gone "$work/stopped.ran.child" || fail "a child of the stopped libraries' build still runs"
for step in windows-program windows-data-tests windows-program-test; do
  ! ran stopped "$step" || fail "$step ran after the budget: $(cat "$work/stopped.ran")"
done
said stopped "NOT RUN" || fail "the run does not say loudly what it did not run: $(cat "$work/stopped.out")"
for line in "windows-deps: stopped at the time budget" "windows-program: not run" \
  "windows-program-earlier: not run" "windows-data-tests-build: not run" "windows-program-test, windows-data-tests"; do
  said stopped "ci:   $line" || fail "the report lacks '$line': $(cat "$work/stopped.out")"
done
[ ! -e "$work/state-stopped/wine-steps.seconds" ] || fail "a run without the Wine steps recorded their time"
# Two cores do not fit a cold run: the Linux line's builds go first.
grep -q '^test .* build_nice=0$' "$work/stopped.ran" || fail "on two cores the Linux build yields: $(cat "$work/stopped.ran")"
grep -q '^windows-deps .*nice=19 ' "$work/stopped.ran" || fail "on two cores the Windows build does not yield: $(cat "$work/stopped.ran")"

# Time enough: every step, the Wine steps' time kept, nothing reported.
run whole CORES=8 DEPS_QUICK=1
[ "$run_status" -eq 0 ] || fail "a whole run failed: $(cat "$work/whole.out")"
for step in windows-deps windows-program "windows-program --as-version 1.0.1+10" "windows-data-tests --build-only" \
  windows-program-test "windows-data-tests --run-only" test fuzz; do
  ran whole "$step" || fail "a whole run did not run $step: $(cat "$work/whole.ran")"
done
! said whole "NOT RUN" || fail "a whole run reports steps not run: $(cat "$work/whole.out")"
[[ "$(cat "$work/state-whole/wine-steps.seconds" 2>/dev/null)" =~ ^[0-9]+$ ]] \
  || fail "a whole run did not keep the Wine steps' time"
grep -q '^test .* build_nice=10$' "$work/whole.ran" || fail "on eight cores the Linux build does not yield: $(cat "$work/whole.ran")"
# (The niceness this test runs at is the steps' least.)
grep -q "^windows-deps .*nice=$(nice) " "$work/whole.ran" || fail "on eight cores the Windows build yields: $(cat "$work/whole.ran")"

# The Linux line leaves less time than the Wine steps took last: they are
# left out, saying why.
mkdir -p "$work/state-late"
echo 200 >"$work/state-late/wine-steps.seconds"
run late DEPS_QUICK=1 VX_CI_LIMIT=100 VX_CI_MARGIN=0 VX_CI_WINDOWS_BUDGET=1000
[ "$run_status" -eq 0 ] || fail "a run without time for the Wine steps failed: $(cat "$work/late.out")"
ran late "windows-data-tests --build-only" || fail "the Windows line was not whole: $(cat "$work/late.ran")"
! ran late windows-program-test || fail "the Wine steps ran without time for them"
said late "they take about 250 s" || fail "the run does not say why the Wine steps did not run: $(cat "$work/late.out")"

# A Windows step that fails fails the run, budget or not.
run failing DEPS_QUICK=1 FAIL_STEP=windows-program
[ "$run_status" -ne 0 ] || fail "a failing Windows step passed: $(cat "$work/failing.out")"
said failing "ci: windows failed" || fail "the failing line is not named: $(cat "$work/failing.out")"

# A run that ends early (the Linux line fails) takes the Windows line along.
run early FAIL_STEP=test
[ "$run_status" -ne 0 ] || fail "a run whose tests failed passed"
[ -f "$work/early.ran.child" ] || fail "the libraries' build had not started when the tests failed"
gone "$work/early.ran.child" || fail "the libraries' build outlived a run that ended early"

if [ "$failures" -ne 0 ]; then
  echo "ci_budget_test: $failures failure(s)"
  exit 1
fi
echo "ci_budget_test: passed"
