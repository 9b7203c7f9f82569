# What the steps that run Windows test programs under Wine share; sourced by
# scripts/windows-test.sh, scripts/windows-data-tests.sh and
# tests/windows/wine_verdict_test.sh. The caller sets WINEPREFIX, $wine (Wine's
# loader) and $wineserver.

# What Wine prints while the test programs run: nothing but its heap's
# checks. With the heap channel's warnings on, Wine validates the block each
# heap call is given and reports a block freed twice or not from the heap
# ("warn:heap:..."), where Windows ends the program (STATUS_HEAP_CORRUPTION);
# Wine goes on, so gtest_verdict fails a program whose output holds such a
# line. (Wine 8 finds a write past a block's end only with its heap's trace,
# +heap, whose output is far too large for a whole run: that stays unseen.)
WINE_TEST_DEBUG=-all,err+heap,warn+heap

# wine_prefix_ready NAME BOUND: makes the private prefix $WINEPREFIX once
# (wineboot), turns Wine's crash dialog off in it, and waits until the Wine
# server that these started has ended. NAME starts the lines it prints; BOUND
# (seconds) bounds each of the three.
#
# Without the dialog, a program that crashes ends at once with Wine's backtrace
# in its output, instead of waiting on a display nobody sees until its bound.
# Without the wait, the tests that follow join the server that wineboot
# started, whose desktop has no display (the prefix is made without one), and
# no window can be made in them; a server started by the tests themselves has
# theirs.
wine_prefix_ready() {
  local name=$1 bound=$2
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "$name: making the Wine prefix"
    timeout "$bound" "$wine" wineboot -i </dev/null >/dev/null 2>&1
  fi
  if ! grep -qs '^"ShowCrashDialog"=dword:00000000' "$WINEPREFIX/user.reg"; then
    timeout "$bound" "$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
      </dev/null >/dev/null 2>&1
  fi
  timeout "$bound" "$wineserver" -w
}

# gtest_verdict LOG STATUS: the verdict on one run of a GoogleTest program from
# its whole output (LOG) and its exit status. It passed only when the log ends
# with GoogleTest's summary, whole and with nothing after it (the count of the
# tests that ran, those that passed, the skipped and the failed ones each
# named), the counts add up, none failed, and the status is 0. Under Wine a
# crash may end with status 0, and one after the summary (at the program's
# end) adds Wine's backtrace after it: neither passes; nor does a run in which
# Wine's heap checks (WINE_TEST_DEBUG) found a fault, wherever its line is. The one line Wine itself
# may print after the summary of a program that ended well ("wine client
# error:..."; a thread losing its link to the Wine server as the process ends)
# is let through.
#
# Sets verdict (passed, failed or unfinished), verdict_why (what was wrong,
# empty when it passed), verdict_ran, verdict_passed, verdict_skipped and
# verdict_failed (the summary's counts, 0 without one), and verdict_named (the
# skipped and failed tests as the summary names them, one a line: "SKIPPED
# Suite.Name" or "FAILED Suite.Name"). Returns 0 only when it passed.
gtest_verdict() {
  local log=$1 status=$2 summary
  summary=$(tr -d '\r' <"$log" 2>/dev/null | awk '
    # The last summary of the output, and what follows it.
    /^\[==========\] [0-9]+ tests? from [0-9]+ test (suites?|cases?) ran\./ {
      start = NR; ran = $2; n = 0; next
    }
    start { after[++n] = $0 }
    /^[0-9a-f]+:(err|warn):heap:/ && heap == "" { heap = $0 }
    END {
      passed = -1; skipped = 0; failed = 0; failing = 0; named_skipped = 0; named_failed = 0; named = ""
      for (i = 1; start && i <= n; ++i) {
        line = after[i]
        if (i == 1 && line ~ /^\[  PASSED  \] [0-9]+ tests?\.$/) { split(line, f, " "); passed = f[4] + 0; continue }
        if (line ~ /^\[  SKIPPED \] [0-9]+ tests?, listed below:$/) { split(line, f, " "); skipped = f[4] + 0; continue }
        if (line ~ /^\[  FAILED  \] [0-9]+ tests?, listed below:$/) { split(line, f, " "); failed = f[4] + 0; failing = 1; continue }
        if (line ~ /^\[  SKIPPED \] [^ ]+$/) { ++named_skipped; named = named "SKIPPED " substr(line, 14) "\n"; continue }
        # A failure outside the tests: the set-up or tear-down of a suite.
        if (line ~ /^\[  FAILED  \] [^ ]+: SetUpTestSuite or TearDownTestSuite$/) { failing = 1; continue }
        if (line ~ /^\[  FAILED  \] [^ ]+(, where .*)?$/) {
          ++named_failed; sub(/, where .*/, "", line); named = named "FAILED " substr(line, 14) "\n"; continue
        }
        if (line ~ /^ ?[0-9]+ FAILED TESTS?( SUITES?)?$/ || line ~ /^  YOU HAVE [0-9]+ DISABLED TESTS?$/ || line == "") continue
        # The line Wine itself prints when the link of a thread to the Wine
        # server breaks as the process ends (the server let go of the process
        # first), at times cut after its first words: not output of the
        # program, and the status still decides.
        if (line ~ /^wine client error:[0-9a-f]+: /) continue
        why = "its summary is followed by other output: \"" substr(line, 1, 120) "\""
        break
      }
      if (heap != "") why = "Wine found a fault in its heap, which ends the program on Windows: \"" substr(heap, 1, 160) "\""
      else if (!start) why = "its output has no summary of GoogleTest: it ended before its tests did"
      else if (why == "" && passed < 0) why = "its summary is not whole: no count of passed tests"
      else if (why == "" && passed + skipped + failed != ran)
        why = "its summary does not add up: " ran " ran, " passed " passed, " skipped " skipped, " failed " failed"
      else if (why == "" && (named_skipped != skipped || named_failed != failed))
        why = "its summary is not whole: " named_skipped " of " skipped " skipped and " named_failed " of " failed " failed tests named"
      printf "counts %d %d %d %d %d\n", ran, (passed < 0 ? 0 : passed), skipped, failed, failing
      if (why != "") print "why " why
      printf "%s", named
    }')
  local failing
  read -r _ verdict_ran verdict_passed verdict_skipped verdict_failed failing <<<"$(grep '^counts ' <<<"$summary")"
  verdict_named=$(grep -E '^(SKIPPED|FAILED) ' <<<"$summary" || true)
  verdict_why=$(sed -n 's/^why //p' <<<"$summary")
  if [ -n "$verdict_why" ]; then
    verdict=unfinished
  elif [ "$failing" = 1 ]; then
    verdict=failed verdict_why="tests failed: $verdict_failed"
  elif [ "$status" != 0 ]; then
    verdict=unfinished verdict_why="its summary is whole, but it ended with status $status"
  else
    verdict=passed
    return 0
  fi
  return 1
}
