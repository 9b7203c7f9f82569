#!/usr/bin/env bash
# Runs the screen-reader walk many times in a row against one build: each run
# is the program on a private X display and AT-SPI bus, a sale and an order
# driven over AT-SPI while a reader in another process walks the whole tree
# (tests/shell/screen_reader/sale_and_order.py, the test
# shell.ScreenReader.ASaleAndAnOrderWhileAReaderWalksTheTree). Prints each run
# and the count of runs and failures; the output of a failed run is kept in
# <build>/screen-reader/. Exits non-zero when any run failed.
#
# Usage: screen-reader-check.sh [-n 50] [build folder]
#   build folder  default build/app, the Release build that ./run.sh makes:
#                 cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=Release -DVX_ENVIRONMENT=dev
#                 cmake --build build/app -j 3 --target vextoradesktop fake-backend
#                 (build/test for the sanitizer build)
set -euo pipefail
cd "$(dirname "$0")/.."

runs=50
while getopts "n:" option; do
  case "$option" in
    n) runs="$OPTARG" ;;
    *) echo "usage: $0 [-n runs] [build folder]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
build="${1:-build/app}"
program="$build/vextoradesktop"
fake="$build/tools/fake-backend/fake-backend"
if [ ! -x "$program" ] || [ ! -x "$fake" ]; then
  echo "screen-reader-check: no $program or $fake: build the targets vextoradesktop and fake-backend first" >&2
  exit 2
fi
bash scripts/setup.sh

logs="$build/screen-reader"
rm -rf "$logs"
mkdir -p "$logs"
failed=0
for run in $(seq 1 "$runs"); do
  log="$logs/run-$run.log"
  if /usr/bin/python3 tests/shell/screen_reader/sale_and_order.py --program "$program" --fake-backend "$fake" \
      > "$log" 2>&1; then
    echo "run $run: $(grep -m1 '^passed' "$log")"
    rm -f "$log"
  else
    failed=$((failed + 1))
    echo "run $run: $(grep -m1 '^FAILED' "$log" || echo 'FAILED') (output: $log)"
  fi
done
echo "screen-reader-check: $runs runs, $failed failed, against $program"
[ "$failed" -eq 0 ]
