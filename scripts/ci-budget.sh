# The time budget of a CI run (.ci/run), sourced by it and by
# scripts/ci-windows-line.sh.
#
# CI ends a run at VX_CI_LIMIT seconds (90 minutes) and the machine it gets
# may be small: a cold run costs some 400 CPU-minutes (docs/WINDOWS.md), more
# than two or four cores give in that time. The Linux line must run whole;
# the Windows line (the Windows libraries, the program, the Windows test
# programs) resumes its builds at the next run on the machine (the libraries'
# trees stay in their cache, the program's objects in ccache). So the Windows
# line's builds get a deadline: the run's limit, less a margin (VX_CI_MARGIN,
# 300 s) and less what the Wine steps that follow them take (measured by the
# last whole run on this machine and a quarter more, else 600 s).
# VX_CI_WINDOWS_BUDGET (seconds from the run's start) sets the deadline
# instead. What the budget stopped or left out is said at the end of the run,
# which still passes: a following run goes on from there.

# Where a run keeps what it measured for the next run on this machine.
ci_state_dir() {
  printf '%s' "${VX_CI_CACHE:-$HOME/.cache/vextora-ci}"
}

# ci_plan STARTED: the budget of a run started at STARTED (epoch seconds).
# Sets ci_limit_at (the epoch second by which the run must be over, less the
# margin), ci_wine_estimate (seconds), ci_deadline (the Windows line's builds
# end by then), ci_windows_nice and ci_linux_nice (the niceness of each line's
# builds), and prints them.
ci_plan() {
  local started=$1 limit=${VX_CI_LIMIT:-5400} margin=${VX_CI_MARGIN:-300}
  local measured estimate_from budget budget_from cores cold_cpu=${VX_CI_COLD_CPU_MINUTES:-480}
  measured=$(cat "$(ci_state_dir)/wine-steps.seconds" 2>/dev/null || true)
  if [[ "$measured" =~ ^[0-9]+$ ]]; then
    ci_wine_estimate=$((measured * 5 / 4))
    estimate_from="the last whole run here took $measured s, and a quarter more"
  else
    ci_wine_estimate=600
    estimate_from="no whole run measured on this machine yet"
  fi
  ci_limit_at=$((started + limit - margin))
  if [ -n "${VX_CI_WINDOWS_BUDGET:-}" ]; then
    budget=$VX_CI_WINDOWS_BUDGET
    budget_from="VX_CI_WINDOWS_BUDGET"
  else
    budget=$((limit - margin - ci_wine_estimate))
    budget_from="the limit $limit s, less a margin of $margin s and the Wine steps' $ci_wine_estimate s"
  fi
  ci_deadline=$((started + budget))
  # The Windows line is the longer one when cold: its builds go first where
  # the cold run's CPU time (VX_CI_COLD_CPU_MINUTES, 480: the 400 measured and
  # a fifth more) fits the cores within the budget, so that it ends in this
  # run. Where it does not, the Linux line's go first, for that line must be
  # whole, and the Windows line takes what is left and goes on next run.
  cores=$(nproc)
  if [ $((cores * budget / 60)) -ge "$cold_cpu" ]; then
    ci_windows_nice=0 ci_linux_nice=10
  else
    ci_windows_nice=19 ci_linux_nice=0
  fi
  echo "ci: budget: the Windows line's builds stop $budget s after the run's start ($budget_from; the Wine steps: $estimate_from)"
  if [ "$ci_windows_nice" -eq 0 ]; then
    echo "ci: budget: $cores cores: the Windows line's builds go first (a cold run fits them)"
  else
    echo "ci: budget: $cores cores: the Linux line's builds go first (a cold run does not fit $cores cores; the Windows line takes what is left)"
  fi
}

# ci_not_run_report FILE: says loudly, once the run is over, what it did not
# run and why (one line of FILE a step).
ci_not_run_report() {
  local line
  echo "ci: ======================================================================"
  echo "ci: NOT RUN in this run (the run passes without them; a following run on"
  echo "ci: this machine goes on where this one stopped):"
  while IFS= read -r line; do echo "ci:   $line"; done <"$1"
  echo "ci: ======================================================================"
}
