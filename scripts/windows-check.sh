#!/usr/bin/env bash
# Cross-compiles the Windows-only code (Qt-free) with mingw-w64 into a small
# Windows test program, so that it keeps building; also compiles the program's
# resources, and checks the syntax of the Qt sources that call the Windows code
# (against the host's Qt headers: there is no Qt for Windows here). Runs the
# program under wine only when VX_WINE=1 and wine exists.
# Exits non-zero on any compile failure.
set -euo pipefail
cd "$(dirname "$0")/.."

CXX=x86_64-w64-mingw32-g++-posix
WINDRES=x86_64-w64-mingw32-windres
for tool in "$CXX" "$WINDRES"; do
  command -v "$tool" >/dev/null || { echo "windows-check: $tool missing (run scripts/setup.sh)" >&2; exit 1; }
done

out=build/windows-check
mkdir -p "$out"

# The version comes from the one place it is set.
version=$(sed -n 's/^set(VX_VERSION \([0-9.]*\))/\1/p' CMakeLists.txt)
build=$(sed -n 's/^set(VX_BUILD_NUMBER \([0-9]*\))/\1/p' CMakeLists.txt)
IFS=. read -r major minor patch <<<"$version"
sed -e "s/@PROJECT_VERSION_MAJOR@/$major/" -e "s/@PROJECT_VERSION_MINOR@/$minor/" \
    -e "s/@PROJECT_VERSION_PATCH@/$patch/" -e "s/@VX_BUILD_NUMBER@/$build/g" -e "s/@VX_VERSION@/$version/" \
    src/runner/win32/version.h.in >"$out/version.h"

sources=(
  src/runner/win32/*.cpp
  src/runner/printers/*.cpp
  src/runner/printers/fake/*.cpp
  src/runner/printers/win32/*.cpp
  src/platform/channels/channel_registry.cpp
  src/platform/win32/*.cpp
  tests/runner/windows/check_main.cpp
)

# nlohmann json is header-only: its folder alone, not the host's whole include tree.
mkdir -p "$out/include"
ln -sfn /usr/include/nlohmann "$out/include/nlohmann"

echo "windows-check: resources"
"$WINDRES" -I "$out" -I src/runner/win32 src/runner/win32/vextoradesktop.rc -O coff -o "$out/resources.o"

echo "windows-check: compiling ${#sources[@]} files"
"$CXX" -std=c++20 -Wall -Wextra -Werror -Wno-unused-parameter -O1 -static \
  -DUNICODE -D_UNICODE -DWIN32_LEAN_AND_MEAN -D_WIN32_WINNT=0x0A00 -DVX_CHANNELS_LIBRARY \
  -I src -isystem "$out/include" "${sources[@]}" "$out/resources.o" \
  -o "$out/windows-check.exe" \
  -lole32 -ldwmapi -lshell32 -ladvapi32 -lcrypt32 -lwinspool -lgdi32

echo "windows-check: built $out/windows-check.exe"

# The Qt side of the Windows steps: syntax only.
qt_sources=(
  src/runner/program.cpp
  src/runner/main_window.cpp
  src/platform/secret_store.cpp
  src/platform/secret_store_dpapi.cpp
)
read -r -a qt_includes <<<"$(pkg-config --cflags-only-I Qt6Widgets | sed 's/-I/-isystem /g')"
echo "windows-check: syntax of ${#qt_sources[@]} Qt sources"
for source in "${qt_sources[@]}"; do
  "$CXX" -std=c++20 -fsyntax-only -Wall -Wextra -Werror -Wno-unused-parameter \
    -DUNICODE -D_UNICODE -D_WIN32_WINNT=0x0A00 -DVX_VERSION='"0"' -DVX_BUILD_NUMBER='"0"' \
    -I src -isystem "$out/include" "${qt_includes[@]}" "$source"
done
if [ "${VX_WINE:-0}" = 1 ] && command -v wine >/dev/null; then
  wine "$out/windows-check.exe"
fi
