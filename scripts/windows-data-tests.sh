#!/usr/bin/env bash
# Builds the test programs of the areas that hold data (platform, db, backend
# and its synchronisation, printing, pos) and of the screens (ui, shell, till,
# orders) for Windows, against the libraries of scripts/windows-deps.sh, in
# build/windows-tests (Release, the toolchain
# cmake/mingw-w64-x86_64.cmake; ccache shares the program's objects), and runs
# each under Wine, headless: a private prefix of its own, build/wine-prefix-tests
# (the program's scenarios run beside it in CI, in build/wine-prefix),
# WINEDEBUG=-all (no heap checks: below), a virtual display of its own, the
# temporary folders (every test's home) in a folder named beyond Latin-1 and
# reached through a drive letter and backslashes, on a small file system of
# each program's own (below). Each program is bounded by
# VX_WINE_TEST_TIMEOUT seconds (default 900); VX_WINE_JOBS programs run at
# once (default 4). Prints "N passed, N failed, N skipped" and exits non-zero
# when a test fails or a program does not finish: a program has finished only
# when its output ends with GoogleTest's whole summary and it ended with 0
# (gtest_verdict, scripts/wine-common.sh), for under Wine a crash can end with
# status 0.
#
# Options: --build-only, --run-only; a regular expression as last argument
# picks the programs (e.g. 'db_|printing').
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=wine-common.sh
source scripts/wine-common.sh

build_only=0 run_only=0 pick=.
for arg in "$@"; do
  case $arg in
    --build-only) build_only=1 ;;
    --run-only) run_only=1 ;;
    -*) echo "usage: $0 [--build-only|--run-only] [program regex]" >&2; exit 2 ;;
    *) pick=$arg ;;
  esac
done

out=build/windows-tests
bin=$PWD/$out/bin
jobs=${VX_WIN_JOBS:-$(nproc)}
started=${VX_DATA_TESTS_STARTED:-$(date +%s)}

# The libraries (built once per machine; at once when the cache is whole).
bash scripts/windows-deps.sh >/dev/null
# shellcheck disable=SC1091
source build/windows-deps.env
prefix=$VX_WIN_PREFIX

# The fake back end needs the whole cpp-httplib header: Debian's package has
# it split for a Linux library, its source package has it whole; the
# libraries' build puts it in the prefix.
httplib_dir=$prefix
[ -f "$httplib_dir/include/httplib.h" ] || {
  echo "windows-data-tests: $prefix has no include/httplib.h: build the libraries again" >&2
  exit 1
}

if [ "$run_only" = 0 ]; then
  echo "windows-data-tests: building the Windows test programs in $out"
  # shellcheck source=windows-deps-lib.sh
  source scripts/windows-deps-lib.sh
  forget_other_libraries "$out" "$prefix"
  VX_WIN_PREFIX=$prefix PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH= \
    cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_PREFIX_PATH="$prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DHTTPLIB_INCLUDE_DIR="$httplib_dir/include" \
    -DCMAKE_RUNTIME_OUTPUT_DIRECTORY="$bin" \
    -DVX_BUILD_TESTS=ON >"$out.configure.log" 2>&1 || { cat "$out.configure.log" >&2; exit 1; }
  VX_WIN_PREFIX=$prefix cmake --build "$out" -j "$jobs" --target vx_test_programs
  echo "windows-data-tests: built in $(( $(date +%s) - started )) s"
fi
[ "$build_only" = 1 ] && exit 0

# The full-disk tests fill a file system (tests/support/full_disk.h): each
# program's temporary folder is a small one of its own, a tmpfs of
# VX_WINE_TEST_DISK (default 64m), mounted in a user and mount namespace that
# the whole Wine run lives in, its wineserver too (it opens the files).
# Where the system allows no such namespace, a run by hand goes on without it
# and those tests skip, saying so; in CI (CI=true) that is a failure with the
# reason, for a CI that skips them would pass without them.
if [ -z "${VX_DISK_NAMESPACE:-}" ]; then
  if why=$(unshare --user --map-root-user --mount sh -c 'mount -t tmpfs -o size=1m tmpfs "$1"' _ "$PWD/$out" 2>&1); then
    export VX_DISK_NAMESPACE=1 VX_DATA_TESTS_STARTED=$started
    exec unshare --user --map-root-user --mount bash scripts/windows-data-tests.sh --run-only "$pick"
  fi
  why=$(tr '\n' ' ' <<<"$why")
  if [ "${CI:-}" = true ]; then
    echo "windows-data-tests: no user and mount namespace here (unshare -Urm: ${why% }), so the full-disk tests cannot run; in CI they must (allow unprivileged user namespaces: sysctl kernel.unprivileged_userns_clone=1, or user.max_user_namespaces > 0)" >&2
    exit 1
  fi
  echo "windows-data-tests: no user and mount namespace here (unshare -Urm: ${why% }): the full-disk tests skip" >&2
fi

# Beside the programs: the libraries they load and Qt's plugins.
mingw_runtime=(
  "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)"
  "$(x86_64-w64-mingw32-g++-posix -print-file-name=libgcc_s_seh-1.dll)"
  /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll
)
for dll in "$prefix"/bin/*.dll "${mingw_runtime[@]}"; do
  [ -f "$dll" ] || { echo "windows-data-tests: $dll missing" >&2; exit 1; }
  ln -sfn "$dll" "$bin/$(basename "$dll")"
done
for plugins in "$prefix"/plugins/*/; do ln -sfn "${plugins%/}" "$bin/$(basename "$plugins")"; done

wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
export WINEPREFIX="$PWD/build/wine-prefix-tests" WINESERVER=$wineserver
# Wine's heap checks (WINE_TEST_DEBUG) stay off here: with them, the
# allocation-heavy catalogue tests ran many times slower and
# backend_sync_tests.exe passed its bound. scripts/windows-test.sh keeps them.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installers
export LC_ALL=C.UTF-8                       # the environment reaches Windows as UTF-16
unset DISPLAY WAYLAND_DISPLAY TZ             # Windows's C runtime reads no zone names
# The tests draw on Qt's offscreen platform, which on Windows takes its fonts
# from one folder (tests/support/test_main.cpp): Wine's own, which holds the
# face its windows use (Tahoma), as a Windows machine's font folder does.
wine_fonts=$(dirname "$(readlink -f "$wine")")/../../share/wine/fonts
[ -f "$wine_fonts/tahoma.ttf" ] || { echo "windows-data-tests: Wine's fonts are not in $wine_fonts" >&2; exit 1; }
wine_fonts=$(readlink -f "$wine_fonts")
export VX_TEST_FONTS="Z:${wine_fonts//\//\\}"
stop_wine() { "$wineserver" -k >/dev/null 2>&1 || true; }
trap stop_wine EXIT
# A wineserver of this prefix started outside the namespace (an earlier run's
# left behind) would open the tests' files outside it: ended first.
stop_wine
# The prefix made once, without a crash dialog (a crash ends the program at
# once, Wine's backtrace in its log), and its server ended before the programs.
wine_prefix_ready windows-data-tests 300

# Every test's home below a folder named beyond Latin-1, reached as Windows
# names it: a drive letter and backslashes; one for each program, on its own
# file system (above).
temp_root=$PWD/$out/temp
user_folder="Usuario Ñandú 日本"
rm -rf "$temp_root"
mkdir -p "$temp_root"

logs=$PWD/$out/logs
rm -rf "$logs"
mkdir -p "$logs"
limit=${VX_WINE_TEST_TIMEOUT:-900}
mapfile -t programs < <(awk '{print $2}' "$out/test-programs.txt" | grep -E -- "$pick")
[ "${#programs[@]}" -gt 0 ] || { echo "windows-data-tests: no test program matches '$pick'" >&2; exit 1; }

# One program under Wine; its output in logs/<program>.log, its exit status
# (124 when it did not finish in time) in logs/<program>.status. A script of
# its own, not a function: xvfb-run's shell passes no functions on.
# Tests whose case Wine does not behave in as Windows does: left out of the
# run, each named with its reason below and in the summary, never silently;
# they stay a check by hand on Windows (docs/WINDOWS.md).
open_faults=(
  "HttpClientTest.CancelAndCertificateFailuresAreNotRepeated|Wine's Schannel (over GnuTLS) takes a plain-text answer to the TLS greeting for a closed connection, where Windows's reports a failed handshake"
  "CashCloseQuit.AClosesNumberTheDiskHasNoRoomForIsKeptAndWrittenOnceThereIsRoom|its second case needs room for the store's small file and none for the database, and the full disk made on Windows leaves no room for any file"
  "DeclaredIndexesTest.AWriteOfTheUiThreadNeverWaitsForAnIndexBeingMade|under Wine the worker ends without the index and without a log line after the UI thread's write: not yet understood, a check by hand on Windows"
)
left_out=
for entry in "${open_faults[@]}"; do
  left_out+="${left_out:+:}${entry%%|*}"
  echo "windows-data-tests: left out under Wine: ${entry%%|*} (${entry#*|})"
done
export left_out
run_one='
  program=$1 t0=$SECONDS status=0
  temp=$temp_root/$program
  mkdir -p "$temp"
  if [ -n "${VX_DISK_NAMESPACE:-}" ]; then mount -t tmpfs -o "size=${VX_WINE_TEST_DISK:-64m}" tmpfs "$temp"; fi
  export VX_TEST_TEMP="Z:${temp//\//\\}\\$user_folder"
  (cd "$bin" && timeout -k 10 "$limit" "$wine" "$program" --gtest_color=no "--gtest_filter=-$left_out") </dev/null >"$logs/$program.log" 2>&1 || status=$?
  echo "$status" >"$logs/$program.status"
  [ -d "$temp/$user_folder" ] || echo "$VX_TEST_TEMP" >"$logs/$program.temp-unused"
  if [ -n "${VX_DISK_NAMESPACE:-}" ]; then umount "$temp"; fi
  echo "windows-data-tests: $program: exit $status, $((SECONDS - t0)) s"'
export bin logs limit wine run_one temp_root user_folder

echo "windows-data-tests: running ${#programs[@]} test programs under Wine (${VX_WINE_JOBS:-4} at once)"
wine_started=$(date +%s)
display=()
if command -v xvfb-run >/dev/null; then display=(xvfb-run -a); fi
printf '%s\n' "${programs[@]}" >"$logs/programs.txt"
"${display[@]}" bash scripts/wine-on-display.sh xargs -a "$logs/programs.txt" -P "${VX_WINE_JOBS:-4}" -I{} bash -c "$run_one" _ {}
wine_seconds=$(( $(date +%s) - wine_started ))

passed=0 failed=0 skipped=0 unfinished=0
for program in "${programs[@]}"; do
  log=$logs/$program.log
  status=$(cat "$logs/$program.status" 2>/dev/null || echo 1)
  gtest_verdict "$log" "$status" || true
  passed=$((passed + verdict_passed)) skipped=$((skipped + verdict_skipped)) failed=$((failed + verdict_failed))
  # What does not run on Windows, each with its reason in the log.
  sed -n "s|^SKIPPED |windows-data-tests: $program: skipped |p" <<<"$verdict_named"
  if [ "$verdict" = unfinished ]; then
    # A crash, the time-out, or an end before its summary.
    unfinished=$((unfinished + 1))
    echo "windows-data-tests: $program did not finish (exit $status): $verdict_why; the end of $log:" >&2
    tail -n 30 "$log" >&2
  elif [ "$verdict" = failed ]; then
    echo "windows-data-tests: $program: failures (whole output: $log):" >&2
    sed -n 's/^FAILED /[  FAILED  ] /p' <<<"$verdict_named" >&2
  fi
done
temp_used=1
for unused in "$logs"/*.temp-unused; do
  [ -f "$unused" ] || continue
  echo "windows-data-tests: $(basename "$unused" .temp-unused) did not use the temporary folder $(cat "$unused")" >&2
  temp_used=0
done

echo "windows-data-tests: $passed passed, $failed failed, $skipped skipped; $unfinished programs unfinished;" \
     "${#open_faults[@]} tests left out under Wine (${#programs[@]} programs, $wine_seconds s under Wine, $(( $(date +%s) - started )) s in all)"
[ "$failed" = 0 ] && [ "$unfinished" = 0 ] && [ "$temp_used" = 1 ]
