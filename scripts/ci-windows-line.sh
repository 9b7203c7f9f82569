#!/usr/bin/env bash
# The Windows line of a CI run (.ci/run runs it beside the Linux line): the
# Windows libraries (scripts/windows-deps.sh), the program and its installer,
# the same program as an earlier version (for the installer's update test),
# and the Windows test programs' build, each stopped at DEADLINE (epoch
# seconds; scripts/ci-budget.sh). A build stopped there is ended cleanly
# (SIGTERM to all of it, SIGKILL a minute later only if something stays) and
# keeps what it built: the libraries' trees in their cache (Qt's ninja goes on
# from where it stopped), the program's and the test programs' objects in
# ccache. The steps after it are not run. Each step stopped or not run is a
# line of build/ci-windows-unrun.txt, which .ci/run reports; the line then
# ends with 0. A step that fails ends it with its status.
#
# Usage: ci-windows-line.sh DEADLINE
set -euo pipefail
cd "$(dirname "$0")/.."
deadline=${1:?usage: ci-windows-line.sh DEADLINE (epoch seconds)}
unrun=build/ci-windows-unrun.txt
mkdir -p build
: >"$unrun"

# A run that ends early ends this line with it (the running step's group is
# timeout's own, which a signal to this line's group does not reach).
running=
trap '[ -z "$running" ] || kill -TERM "$running" 2>/dev/null; exit 143' TERM INT HUP

# within_budget NAME COMMAND...: COMMAND, stopped at the deadline.
within_budget() {
  local name=$1 t0=$SECONDS remaining status=0
  shift
  if [ -s "$unrun" ]; then
    echo "$name: not run (it needs the step stopped above)" >>"$unrun"
    echo "ci: $name: not run (the time budget ended before it)"
    return 0
  fi
  remaining=$((deadline - $(date +%s)))
  if [ "$remaining" -le 0 ]; then
    echo "$name: not run (the time budget had ended)" >>"$unrun"
    echo "ci: $name: not run (the time budget had ended)"
    return 0
  fi
  # timeout runs COMMAND in a process group of its own and signals all of it.
  timeout --kill-after=60 "$remaining" "$@" &
  running=$!
  wait "$running" || status=$?
  running=
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    echo "$name: stopped at the time budget after $((SECONDS - t0)) s; what it built is kept and the next run goes on from there" >>"$unrun"
    echo "ci: $name: STOPPED at the time budget after $((SECONDS - t0)) s"
    return 0
  fi
  [ "$status" -eq 0 ] || return "$status"
  echo "ci: $name: $((SECONDS - t0)) s"
}

within_budget windows-deps bash scripts/windows-deps.sh
within_budget windows-program bash scripts/windows-program.sh
within_budget windows-program-earlier bash scripts/windows-program.sh --as-version 1.0.1+10
within_budget windows-data-tests-build bash scripts/windows-data-tests.sh --build-only
