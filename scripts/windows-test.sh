#!/usr/bin/env bash
# Runs the Windows tests (build/windows/windows_tests.exe, built by
# scripts/windows-check.sh) under Wine, headless: a private Wine prefix under
# build/, a private virtual display (Xvfb, never the user's; without xvfb-run
# there is none, and the tests that need a window skip), and a private CUPS
# scheduler whose queues Wine's spooler shows as printers
# (build/test/tests/runner/with_private_cupsd, built by ./test.sh). The whole step is bounded by VX_WINE_TIMEOUT seconds (default 600).
set -euo pipefail
cd "$(dirname "$0")/.."

exe=build/windows/windows_tests.exe
helper=build/test/tests/runner/with_private_cupsd
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
for need in "$exe" "$helper" "$wine" "$wineserver"; do
  [ -x "$need" ] || [ -f "$need" ] || { echo "windows-test: $need missing" >&2; exit 1; }
done

export WINEPREFIX="$PWD/build/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installers
unset DISPLAY WAYLAND_DISPLAY
limit=${VX_WINE_TIMEOUT:-600}
started=$(date +%s)

stop_wine() { "$wineserver" -k >/dev/null 2>&1 || true; }
trap stop_wine EXIT

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "windows-test: making the Wine prefix"
  timeout "$limit" "$wine" wineboot -i </dev/null >/dev/null 2>&1
fi

echo "windows-test: running the Windows tests under Wine"
status=0
display=()
if command -v xvfb-run >/dev/null; then display=(xvfb-run -a); fi
timeout "$((limit - ($(date +%s) - started)))" "${display[@]}" "$helper" -- "$wine" "$exe" </dev/null || status=$?
echo "windows-test: $(( $(date +%s) - started )) s under Wine"
exit "$status"
