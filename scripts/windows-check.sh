#!/usr/bin/env bash
# Cross-compiles the Windows-only code (Qt-free) and its tests with mingw-w64
# into build/windows/windows_tests.exe (tests/windows/; GoogleTest from
# Debian's source package), with the program's resources; and checks the
# syntax of the Qt sources that call the Windows code (against the host's Qt
# headers). scripts/windows-test.sh runs the
# tests under Wine. Exits non-zero on any compile error or warning. (The
# whole program, Qt included, is built by scripts/windows-program.sh; the
# syntax check here needs no Windows libraries.)
set -euo pipefail
cd "$(dirname "$0")/.."

CXX=x86_64-w64-mingw32-g++-posix
for tool in "$CXX" x86_64-w64-mingw32-windres; do
  command -v "$tool" >/dev/null || { echo "windows-check: $tool missing (run scripts/setup.sh)" >&2; exit 1; }
done

out=build/windows
echo "windows-check: building the Windows tests"
cmake -S tests/windows -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$out" -j "$(nproc)"
echo "windows-check: built $out/windows_tests.exe"

# The Qt side of the Windows steps: syntax only.
mkdir -p "$out/include"
ln -sfn /usr/include/nlohmann "$out/include/nlohmann"
qt_sources=(
  src/runner/program.cpp
  src/runner/main_window.cpp
  src/runner/quit_signals.cpp
  src/platform/secret_store.cpp
  src/platform/secret_store_dpapi.cpp
  src/platform/whole_file.cpp
  src/platform/log_file.cpp
  src/runner/log_line.cpp
)
read -r -a qt_includes <<<"$(pkg-config --cflags-only-I Qt6Widgets | sed 's/-I/-isystem /g')"
echo "windows-check: syntax of ${#qt_sources[@]} Qt sources"
for source in "${qt_sources[@]}"; do
  "$CXX" -std=c++20 -fsyntax-only -Wall -Wextra -Werror -Wno-unused-parameter \
    -DUNICODE -D_UNICODE -D_WIN32_WINNT=0x0A00 -DVX_VERSION='"0"' -DVX_BUILD_NUMBER='"0"' \
    -I src -isystem "$out/include" "${qt_includes[@]}" "$source"
done

# The import check that scripts/windows-program.sh runs on the shipped folder.
bash tests/windows/imports_check_test.sh
# The libraries' build script where it decides without building: its cache
# key, its lock and its apt retries.
bash tests/windows/deps_script_test.sh
# scripts/setup.sh beside another apt: it waits for apt's locks.
bash tests/windows/setup_apt_lock_test.sh
# The Windows data tests where user namespaces are forbidden: a failure in CI.
bash tests/windows/data_tests_namespace_test.sh
# CI's time budget (.ci/run) with stand-in steps.
bash tests/windows/ci_budget_test.sh
