#!/usr/bin/env bash
# Starts the program from a build folder: under xvfb-run when there is no display.
set -euo pipefail
build="$1"; shift
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  exec xvfb-run -a "$build/vextoradesktop" "$@"
fi
exec "$build/vextoradesktop" "$@"
