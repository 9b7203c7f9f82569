#!/usr/bin/env bash
# Runs the Windows program (build/windows-program/dist/vextoradesktop.exe,
# built by scripts/windows-program.sh) under Wine, headless, driven from
# outside as a user drives it (tests/windows/program/program_under_wine.py):
# a private X display that Wine draws into, the private Wine prefix
# build/wine-prefix, a private CUPS scheduler whose default queue "vx_receipt"
# Wine's spooler shows as the default Windows printer
# (build/test/tests/runner/with_private_cupsd, built by ./test.sh), and the
# fake back end (build/test/tools/fake-backend/fake-backend) on a loopback
# address of its own. Then the installer
# (build/windows-program/VextoraDesktop-Setup-1.0.2.exe) is tried the same way,
# over an earlier version's (build/windows-program-1.0.1/, built by
# `scripts/windows-program.sh --as-version 1.0.1+10`).
# A failure names its step and keeps a screenshot; everything the run wrote is
# in build/windows-program-test/. The whole step is bounded by
# VX_WINE_PROGRAM_TIMEOUT seconds (default 600).
#
# Usage: windows-program-test.sh [--only NAME[,NAME]] [--keep]
#   NAME: one of the scenarios the driver lists with --list
#
# Without --only it runs every scenario: sale, order, backend_down,
# session_end, installer, installer_runs, mandatory_update and startup (a printed
# ratio, not asserted).
set -euo pipefail
cd "$(dirname "$0")/.."

dist=build/windows-program/dist
installer=build/windows-program/VextoraDesktop-Setup-1.0.2.exe
old_installer=build/windows-program-1.0.1/VextoraDesktop-Setup-1.0.1.exe
fake=build/test/tools/fake-backend/fake-backend
helper=build/test/tests/runner/with_private_cupsd
out=build/windows-program-test
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
limit=${VX_WINE_PROGRAM_TIMEOUT:-600}
started=$(date +%s)

for need in "$dist/vextoradesktop.exe" "$installer" "$old_installer" build/windows-deps.env "$fake" "$helper" "$wine" "$wineserver"; do
  [ -e "$need" ] || { echo "windows-program-test: $need missing (scripts/windows-program.sh builds the program and the installer, with --as-version 1.0.1+10 the earlier version's; ./test.sh the rest)" >&2; exit 1; }
done
for tool in Xvfb xdotool x86_64-w64-mingw32-g++-posix; do
  command -v "$tool" >/dev/null || { echo "windows-program-test: $tool missing (run scripts/setup.sh)" >&2; exit 1; }
done

rm -rf "$out"
mkdir -p "$out"
# The helpers that do what Windows does: end the session for the program;
# set a printer offline or remove it as its settings do; read a file's
# version, hold a file open as another program does, run an uninstaller.
for helper_source in end_session printer_state installer_probe; do
  x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -Wall -Wextra -Werror -static -municode -DUNICODE -D_UNICODE \
    "tests/windows/program/$helper_source.cpp" -o "$out/$helper_source.exe" -lwinspool -lversion
done
# The bare Qt window of the start-up figure, with the program's Qt for Windows.
# shellcheck source=/dev/null
. build/windows-deps.env
bare=build/windows-program-test-bare
if ! { cmake -S tests/windows/program/bare_window -B "$bare" -G Ninja -DCMAKE_BUILD_TYPE=Release \
         -DCMAKE_TOOLCHAIN_FILE="$VX_WIN_TOOLCHAIN" -DCMAKE_PREFIX_PATH="$VX_WIN_PREFIX" \
         -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
       && cmake --build "$bare"; } >"$out/bare-window.log" 2>&1; then
  cat "$out/bare-window.log" >&2
  echo "windows-program-test: the bare window does not build (log: $out/bare-window.log)" >&2
  exit 1
fi

export WINEPREFIX="$PWD/build/wine-prefix"
stop_wine() { "$wineserver" -k >/dev/null 2>&1 || true; }
trap stop_wine EXIT

status=0
timeout --kill-after=30 "$limit" "$helper" -- /usr/bin/python3 tests/windows/program/program_under_wine.py \
  --dist "$dist" --installer "$installer" --old-installer "$old_installer" \
  --installer-probe "$out/installer_probe.exe" --fake-backend "$fake" --end-session "$out/end_session.exe" \
  --printer-state "$out/printer_state.exe" --bare-window "$bare/startup_bare_window.exe" \
  --prefix "$WINEPREFIX" --wine "$wine" --wineserver "$wineserver" --out "$out" \
  --budget "$((limit - 30 - ($(date +%s) - started)))" "$@" </dev/null || status=$?
echo "windows-program-test: $(( $(date +%s) - started )) s"
exit "$status"
