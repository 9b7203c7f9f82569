#!/usr/bin/env bash
# Starts the program from a build folder: under xvfb-run when there is no display.
# A dev build (the default of ./run.sh) talks to the fake back end's demo
# companies; it is started first and stopped when the program ends, and
# prints on the in-memory demo printer unless VEXTORA_PRINTERS_BACKEND says
# otherwise ("cups" for the machine's printers).
set -euo pipefail
build="$1"; shift
fake="$build/tools/fake-backend/fake-backend"
if [ "${VX_ENVIRONMENT:-dev}" = "dev" ]; then
  export VEXTORA_PRINTERS_BACKEND="${VEXTORA_PRINTERS_BACKEND:-fake}"
fi
if [ "${VX_ENVIRONMENT:-dev}" = "dev" ] && [ -x "$fake" ]; then
  # VX_FAKE_CATALOGUE_DELAY_MS slows each catalogue answer (see the README).
  "$fake" --demo --host 127.0.0.2 --port 18080 --catalogue-delay-ms "${VX_FAKE_CATALOGUE_DELAY_MS:-0}" &
  fake_pid=$!
  trap 'kill "$fake_pid" 2>/dev/null || true; wait "$fake_pid" 2>/dev/null || true' EXIT
  # Wait (up to 10 s) until it listens.
  for _ in $(seq 100); do
    if (exec 3<>/dev/tcp/127.0.0.2/18080) 2>/dev/null; then break; fi
    sleep 0.1
  done
fi
status=0
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  xvfb-run -a "$build/vextoradesktop" "$@" || status=$?
else
  "$build/vextoradesktop" "$@" || status=$?
fi
exit "$status"
