#!/usr/bin/env bash
# Builds the Windows program and its installer, here, with mingw-w64:
#   1. the Windows libraries (scripts/windows-deps.sh: once per machine, cached
#      outside the checkout);
#   2. appcore and vextoradesktop.exe, Release, cross-compiled in
#      build/windows-program (ccache as every build);
#   3. build/windows-program/dist/: the folder that runs on a Windows 10 or 11
#      machine with nothing else installed (the program, its libraries, Qt's,
#      Qt's plugins, the MinGW runtime, qt.conf), stripped;
#   4. a check of the import tables of every file there: each library imported
#      is Windows's own or in the folder;
#   5. build/windows-program/VextoraDesktop-Setup-<version>.exe (NSIS,
#      packaging/windows/installer.nsi, through scripts/windows-installer.sh).
#
# Usage: windows-program.sh [--dev] [--tests] [--as-version VERSION+BUILD]
#   --dev         the development configuration (VX_ENVIRONMENT=dev) in place
#                 of the production one
#   --tests       also configures the tree with the tests (VX_BUILD_TESTS=ON,
#                 GoogleTest from the Windows libraries) and builds them
#   --as-version  the program as another version (1.0.1+10), in a tree of its
#                 own, build/windows-program-<version>: the installer's test
#                 updates from it. Only two files compile anew (the version's
#                 readers); ccache has the rest.
set -euo pipefail
cd "$(dirname "$0")/.."

environment=prod
with_tests=0
as_version=
while [ $# -gt 0 ]; do
  case "$1" in
    --dev) environment=dev ;;
    --tests) with_tests=1 ;;
    --as-version)
      as_version=${2:-}
      [[ "$as_version" =~ ^[0-9]+\.[0-9]+\.[0-9]+\+[0-9]+$ ]] \
        || { echo "windows-program: --as-version wants VERSION+BUILD (1.0.1+10), not '$as_version'" >&2; exit 2; }
      shift ;;
    *) echo "windows-program: unknown option '$1' (known: --dev, --tests, --as-version)" >&2; exit 2 ;;
  esac
  shift
done

started=$SECONDS
# Installs what is missing (scripts/setup.sh) and builds the libraries once.
bash scripts/windows-deps.sh
CROSS=x86_64-w64-mingw32
for tool in "$CROSS-objdump" "$CROSS-strip" makensis; do
  command -v "$tool" >/dev/null || { echo "windows-program: $tool missing (run scripts/setup.sh)" >&2; exit 1; }
done
# shellcheck source=/dev/null
. build/windows-deps.env
export VX_WIN_PREFIX
echo "windows-program: Windows libraries in $VX_WIN_PREFIX"

out=build/windows-program
[ -n "$as_version" ] && out=build/windows-program-${as_version%+*}
dist=$out/dist
configure=(
  -DCMAKE_TOOLCHAIN_FILE="$VX_WIN_TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_PREFIX_PATH="$VX_WIN_PREFIX"
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DVX_ENVIRONMENT="$environment" -DVX_AS_VERSION="$as_version"
)
# The tests stay configured once asked for: a run without --tests does not
# take them out of the tree.
[ "$with_tests" -eq 1 ] && configure+=(-DVX_BUILD_TESTS=ON)
# shellcheck source=windows-deps-lib.sh
source scripts/windows-deps-lib.sh
forget_other_libraries "$out" "$VX_WIN_PREFIX"
echo "windows-program: configuring $out ($environment)"
PKG_CONFIG_LIBDIR="$VX_WIN_PREFIX/lib/pkgconfig" PKG_CONFIG_PATH="" \
  cmake -S . -B "$out" -G Ninja "${configure[@]}" >"$out.configure.log" 2>&1 \
  || { cat "$out.configure.log" >&2; echo "windows-program: configure failed (log: $out.configure.log)" >&2; exit 1; }
targets=(--target vextoradesktop appcore)
[ "$with_tests" -eq 1 ] && targets=()
cmake --build "$out" -j "${VX_WIN_JOBS:-$(nproc)}" "${targets[@]}"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/CMakeCache.txt")
[ -n "$version" ] || { echo "windows-program: no version in $out/CMakeCache.txt" >&2; exit 1; }
build_number=$(sed -n 's/^set(VX_BUILD_NUMBER \([0-9]*\))/\1/p' CMakeLists.txt)
[ -n "$as_version" ] && build_number=${as_version#*+}

# --- The folder -------------------------------------------------------------
echo "windows-program: laying out $dist"
rm -rf "$dist"
mkdir -p "$dist"
cp "$out/vextoradesktop.exe" "$dist/"
# Qt's plugins the program loads: the platform, the style, TLS over Schannel,
# the network's state (the Network List Manager: the connectivity service
# learns when the line goes down), the picture formats beyond PNG (product
# pictures from the back end).
plugins=(
  platforms/qwindows.dll
  styles/qwindowsvistastyle.dll
  tls/qschannelbackend.dll
  networkinformation/qnetworklistmanager.dll
  imageformats/qjpeg.dll imageformats/qgif.dll imageformats/qico.dll
)
for plugin in "${plugins[@]}"; do
  mkdir -p "$dist/$(dirname "$plugin")"
  cp "$VX_WIN_PREFIX/plugins/$plugin" "$dist/$plugin"
done
# Plugins from the folder itself, whatever the folder is called.
printf '[Paths]\nPrefix = .\nPlugins = .\n' >"$dist/qt.conf"

# Every library that a file of the folder imports and that is found among
# the project's own (appcore, the channels' registry), Qt's, the other Windows
# libraries' or the MinGW runtime's, until none is missing.
gcc_runtime=$(dirname "$("$CROSS-g++-posix" -print-file-name=libstdc++-6.dll)")
library_dirs=("$out" "$VX_WIN_PREFIX/bin" "$gcc_runtime" "/usr/$CROSS/lib")
imports_of() { "$CROSS-objdump" -p "$1" | sed -n 's/^\s*DLL Name: //p'; }
while :; do
  added=0
  while IFS= read -r file; do
    while IFS= read -r name; do
      [ -e "$dist/$name" ] && continue
      for dir in "${library_dirs[@]}"; do
        if [ -f "$dir/$name" ]; then
          cp "$dir/$name" "$dist/$name"
          added=1
          break
        fi
      done
    done < <(imports_of "$file")
  done < <(find "$dist" -iname '*.exe' -o -iname '*.dll')
  [ "$added" -eq 0 ] && break
done
find "$dist" \( -iname '*.exe' -o -iname '*.dll' \) -exec "$CROSS-strip" --strip-unneeded {} +

# --- The import check ---------------------------------------------------------
bash scripts/windows-imports-check.sh "$dist"

# --- The installer ------------------------------------------------------------
setup=$out/VextoraDesktop-Setup-$version.exe
echo "windows-program: building $setup"
bash scripts/windows-installer.sh "$dist" "$version" "$build_number" "$setup"

echo "windows-program: $dist $(du -sh "$dist" | cut -f1), $setup $(du -h "$setup" | cut -f1), $((SECONDS - started)) s"
