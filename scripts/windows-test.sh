#!/usr/bin/env bash
# Runs the Windows tests (build/windows/windows_tests.exe, built by
# scripts/windows-check.sh) under Wine, headless: a private Wine prefix under
# build/, a private virtual display (Xvfb, never the user's; without xvfb-run
# there is none, and the tests that need a window skip; with it they fail when
# none can be made), and a private CUPS
# scheduler whose queues Wine's spooler shows as printers
# (build/test/tests/runner/with_private_cupsd, built by ./test.sh). The whole
# step is bounded by VX_WINE_TIMEOUT seconds (default 600). The program passes
# only when its output ends with GoogleTest's whole summary, no test failed and
# it ended with 0 (gtest_verdict, scripts/wine-common.sh): under Wine a crash
# can end with status 0. Its output is also in build/windows/windows_tests.log.
# Then tests/windows/wine_verdict_test.sh shows that verdict on programs made
# to crash or to end early.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=wine-common.sh
source scripts/wine-common.sh

exe=build/windows/windows_tests.exe
helper=build/test/tests/runner/with_private_cupsd
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
for need in "$exe" "$helper" "$wine" "$wineserver"; do
  [ -x "$need" ] || [ -f "$need" ] || { echo "windows-test: $need missing" >&2; exit 1; }
done

export WINEPREFIX="$PWD/build/wine-prefix" WINESERVER=$wineserver
export WINEDEBUG=$WINE_TEST_DEBUG  # scripts/wine-common.sh: the heap's checks only
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installers
unset DISPLAY WAYLAND_DISPLAY
limit=${VX_WINE_TIMEOUT:-600}
started=$(date +%s)

stop_wine() { "$wineserver" -k >/dev/null 2>&1 || true; }
trap stop_wine EXIT

wine_prefix_ready windows-test "$limit"

echo "windows-test: running the Windows tests under Wine"
display=()
# With a display, a window that cannot be made fails its test instead of skipping it.
if command -v xvfb-run >/dev/null; then display=(xvfb-run -a); export VX_WINDOWS_DISPLAY=1; fi
log=build/windows/windows_tests.log
{
  status=0
  timeout "$((limit - ($(date +%s) - started)))" "${display[@]}" bash scripts/wine-on-display.sh \
    "$helper" -- "$wine" "$exe" --gtest_color=no </dev/null 2>&1 || status=$?
  echo "$status" >"$log.status"
} | tee "$log"
echo "windows-test: $(( $(date +%s) - started )) s under Wine"
bash tests/windows/wine_verdict_test.sh
if ! gtest_verdict "$log" "$(cat "$log.status")"; then
  echo "windows-test: $exe $verdict: $verdict_why (its output: $log)" >&2
  exit 1
fi
