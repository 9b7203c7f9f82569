#!/usr/bin/env bash
# Usage: wine-on-display.sh COMMAND [ARGUMENT...], on a display of its own
# (inside xvfb-run), with WINEPREFIX set and $WINESERVER naming Wine's server.
#
# Runs the command, then ends every Wine process of the prefix while the
# display is still there, and exits with the command's status. Wine's desktop
# and services outlive the programs that started them and keep their output:
# left to lose the display when xvfb-run ends it, they would write "X
# connection ... broken" after the end of a program's output.
"$@" && status=0 || status=$?
"${WINESERVER:-wineserver}" -k >/dev/null 2>&1 || true
timeout 60 "${WINESERVER:-wineserver}" -w >/dev/null 2>&1 || true
exit "$status"
