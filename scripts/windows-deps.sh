#!/usr/bin/env bash
# Builds the libraries the Windows program links against, with the mingw-w64
# cross-compilers, from Debian's source packages, once per machine:
#   Qt 6.4.2 qtbase (Core, Gui, Widgets, Network, Test; shared, the windows
#   and offscreen platform plugins, windowsvista style, Schannel TLS, bundled
#   zlib/pcre2/png/jpeg/harfbuzz/freetype), SQLite 3.40.1 with FTS5 (DLL),
#   libsodium 1.0.18 (DLL), simdjson 3.0.1 (static), nlohmann-json (headers),
#   QCoro 0.12.0 Core and Network (static), GoogleTest (static) and
#   cpp-httplib's header (for the tests' fake back end).
#
# Everything goes to ${VX_WINDOWS_CACHE:-$HOME/.cache/vextora-windows}/<key>/,
# outside the checkout. <key> names what the build depends on: the Debian
# version (with its revision) of each source package that apt serves now,
# and a hash of the build options of every step, the toolchain file, the
# versions of the MinGW compilers, headers and runtime and of the host's Qt
# tools. A new Debian revision (a security update of Qt or SQLite, say) or
# any changed option builds a new prefix beside the old one. The file
# .complete in the prefix is written last and lists those inputs: a prefix
# without it is never used as whole (a rerun goes on from the last step that
# finished). One build runs at a time: a second one waits for the first,
# saying so, then takes the cache as it is. Each step logs to
# <cache>/work/<key>/logs/<step>.log; a failure names the step and its log
# and exits non-zero.
#
# The sources come through an apt configuration of the cache's own
# (<cache>/apt: deb-src lines for bookworm and its updates and security
# suites, and for trixie, which alone serves the QCoro 0.12 tarball); the
# machine's apt configuration is left as it is.
#
# Prints the prefix and writes build/windows-deps.env (VX_WIN_PREFIX=...,
# VX_WIN_TOOLCHAIN=...) for scripts/windows-program.sh.
#
# Usage: windows-deps.sh [--print-key]
#   --print-key  prints the key and the inputs it is made of, builds nothing
#
# Environment: VX_WINDOWS_CACHE (cache folder), VX_WIN_JOBS (parallel jobs,
# default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
checkout=$PWD
# shellcheck source=scripts/windows-deps-lib.sh
. scripts/windows-deps-lib.sh

print_key=0
case "${1:-}" in
  "") ;;
  --print-key) print_key=1 ;;
  *) echo "windows-deps: unknown option '$1' (known: --print-key)" >&2; exit 2 ;;
esac

QT_VERSION=6.4.2
SQLITE_VERSION=3.40.1
QCORO_VERSION=0.12.0
GTEST_DIR=/usr/src/googletest
# The source packages taken from bookworm, and what each is in the key.
# (cpp-httplib: the Windows build of the tests' fake back end needs its whole
# header, which Debian's binary package splits for a Linux library.)
SOURCE_PACKAGES=(qt6-base sqlite3 libsodium simdjson nlohmann-json3 cpp-httplib)

# The Qt configuration: what the program and its tests use, no more (a till
# prints through the spooler and opens no wizard, date editor, colour or font
# dialog: the parts of Qt they would need are off, and so is the TUIO touch
# input over the network). OpenGL is off as an input (INPUT_opengl=no): turning
# off only the feature leaves Qt 6.4's dynamic GL on, which the windows
# platform plugin then fails to compile. The pen tablet is off: Debian's
# source leaves out its header (a till has none). The Network List Manager
# (the network-state backend on Windows) is required: its configure test is
# mended below (step_qtbase), and the build fails rather than ship without it.
QT_OPTIONS=(
  -DBUILD_SHARED_LIBS=ON
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DBUILD_WITH_PCH=ON
  -DFEATURE_sql=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
  -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_dbus=OFF -DFEATURE_vulkan=OFF
  -DFEATURE_tabletevent=OFF
  -DFEATURE_openssl=OFF -DFEATURE_schannel=ON
  -DFEATURE_networklistmanager=ON
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF
  -DFEATURE_system_jpeg=OFF -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_freetype=OFF -DFEATURE_system_doubleconversion=OFF
  -DFEATURE_system_md4c=OFF -DFEATURE_system_libb2=OFF
  -DFEATURE_png=ON -DFEATURE_jpeg=ON -DFEATURE_gif=ON -DFEATURE_ico=ON
  -DFEATURE_style_windowsvista=ON
  -DFEATURE_printsupport=OFF -DFEATURE_pdf=OFF -DFEATURE_textodfwriter=OFF
  -DFEATURE_tuiotouch=OFF
  -DFEATURE_undocommand=OFF -DFEATURE_undostack=OFF -DFEATURE_undogroup=OFF -DFEATURE_undoview=OFF
  -DFEATURE_wizard=OFF -DFEATURE_mdiarea=OFF
  -DFEATURE_calendarwidget=OFF -DFEATURE_datetimeedit=OFF -DFEATURE_dial=OFF
  -DFEATURE_lcdnumber=OFF -DFEATURE_splashscreen=OFF -DFEATURE_keysequenceedit=OFF
  -DFEATURE_fontcombobox=OFF -DFEATURE_toolbox=OFF -DFEATURE_commandlinkbutton=OFF
  -DFEATURE_columnview=OFF -DFEATURE_colordialog=OFF -DFEATURE_fontdialog=OFF
  -DFEATURE_errormessage=OFF
)
SQLITE_CFLAGS="-O2 -DSQLITE_ENABLE_FTS5 -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_THREADSAFE=1 -DSQLITE_DQS=0"
SODIUM_OPTIONS=(--disable-static --enable-shared)
SIMDJSON_OPTIONS=(-DBUILD_SHARED_LIBS=OFF -DSIMDJSON_DEVELOPER_MODE=OFF -DSIMDJSON_ENABLE_THREADS=ON)
NLOHMANN_OPTIONS=(-DJSON_BuildTests=OFF -DJSON_Install=ON -DJSON_MultipleHeaders=ON)
QCORO_OPTIONS=(
  -DUSE_QT_VERSION=6 -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF
  -DQCORO_BUILD_EXAMPLES=OFF -DQCORO_BUILD_TESTING=OFF -DQCORO_ENABLE_ASAN=OFF
  -DQCORO_WITH_QTNETWORK=ON -DQCORO_WITH_QTDBUS=OFF -DQCORO_WITH_QML=OFF
  -DQCORO_WITH_QUICK=OFF -DQCORO_WITH_QTQUICK=OFF -DQCORO_WITH_QTWEBSOCKETS=OFF
  -DQCORO_WITH_QTTEST=OFF
)
GTEST_OPTIONS=(-DBUILD_SHARED_LIBS=OFF -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON)
# The Debian packages whose versions the build depends on beyond the sources:
# the cross-compilers, the MinGW headers and runtime, the host's Qt tools
# (moc, rcc, uic) and GoogleTest's source.
TOOL_PACKAGES=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix-runtime mingw-w64-x86-64-dev
  binutils-mingw-w64-x86-64 qt6-base-dev-tools googletest
)
RECIPE=4 # raise when a step below changes what it builds in a way not named above

[ "$print_key" -eq 1 ] || bash scripts/setup.sh
CROSS=x86_64-w64-mingw32
for tool in "$CROSS-gcc-posix" "$CROSS-g++-posix" "$CROSS-windres" cmake ninja dpkg-source tclsh make autoconf automake libtoolize flock; do
  command -v "$tool" >/dev/null || { echo "windows-deps: $tool missing (run scripts/setup.sh)" >&2; exit 1; }
done

cache=${VX_WINDOWS_CACHE:-$HOME/.cache/vextora-windows}
downloads=$cache/downloads
jobs=${VX_WIN_JOBS:-$(nproc)}
toolchain=$checkout/cmake/mingw-w64-x86_64.cmake

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
# The deb-src list an earlier version of this script put into the machine's
# apt configuration (with trixie in it): taken out.
old_sources_file=/etc/apt/sources.list.d/vextora-src.sources
if [ "$print_key" -eq 0 ] && [ -f "$old_sources_file" ]; then
  $SUDO rm -f "$old_sources_file"
  echo "windows-deps: removed $old_sources_file (sources now come through $cache/apt)"
fi

# The cache's own apt configurations: one per suite set, each with its lists.
apt_root=$cache/apt
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
# apt_options NAME: the options that make apt read only the configuration NAME.
apt_options() {
  local dir=$apt_root/$1
  APT_SOURCE_OPTIONS=(
    -o "Dir::Etc::SourceList=$dir/sources.list" -o "Dir::Etc::SourceParts=$dir/parts.d"
    -o "Dir::State::Lists=$dir/lists" -o "Dir::Cache=$dir/cache"
    -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache= -o APT::Get::List-Cleanup=false
  )
}
# apt_configure NAME SUITE...: writes the configuration NAME (deb-src of the
# suites) and brings its lists up to date; with no network, the lists from the
# last run are used, saying so.
apt_configure() {
  local name=$1 dir=$apt_root/$1 suite
  shift
  mkdir -p "$dir/lists/partial" "$dir/cache" "$dir/parts.d"
  : >"$dir/sources.list.tmp"
  for suite in "$@"; do
    case "$suite" in
      *-security) echo "deb-src [signed-by=$keyring] http://deb.debian.org/debian-security $suite main" ;;
      *) echo "deb-src [signed-by=$keyring] http://deb.debian.org/debian $suite main" ;;
    esac >>"$dir/sources.list.tmp"
  done
  mv "$dir/sources.list.tmp" "$dir/sources.list"
  apt_options "$name"
  if ! apt_retry apt-get "${APT_SOURCE_OPTIONS[@]}" update -q >"$dir/update.log" 2>&1; then
    if compgen -G "$dir/lists/*Sources*" >/dev/null; then
      echo "windows-deps: apt's lists for $name could not be brought up to date (see $dir/update.log); using the last ones" >&2
    else
      cat "$dir/update.log" >&2
      echo "windows-deps: apt's lists for $name could not be fetched (log: $dir/update.log)" >&2
      return 1
    fi
  fi
}

# Only one build of the libraries at a time (the key's apt lists included).
[ "$print_key" -eq 1 ] || hold_cache_lock "$cache/.lock"

# --- The key ------------------------------------------------------------------
apt_configure bookworm bookworm bookworm-updates bookworm-security
declare -A REVISION=()
for pkg in "${SOURCE_PACKAGES[@]}"; do
  REVISION[$pkg]=$(served_version "$pkg")
  [ -n "${REVISION[$pkg]}" ] || { echo "windows-deps: apt serves no source package $pkg" >&2; exit 1; }
done
case "${REVISION[qt6-base]}" in "$QT_VERSION"*) ;; *) echo "windows-deps: qt6-base ${REVISION[qt6-base]} is served, not $QT_VERSION" >&2; exit 1 ;; esac
case "${REVISION[sqlite3]}" in "$SQLITE_VERSION"*) ;; *) echo "windows-deps: sqlite3 ${REVISION[sqlite3]} is served, not $SQLITE_VERSION" >&2; exit 1 ;; esac
inputs=$(
  echo "recipe $RECIPE"
  for pkg in "${SOURCE_PACKAGES[@]}"; do echo "source $pkg ${REVISION[$pkg]}"; done
  # Only QCoro's upstream tarball is used: its Debian revision changes nothing here.
  echo "source qcoro $QCORO_VERSION (upstream tarball)"
  for pkg in "${TOOL_PACKAGES[@]}"; do echo "package $pkg $(installed_version "$pkg")"; done
  echo "toolchain $(sha256sum <"$toolchain" | cut -c1-16)"
  echo "compiler $("$CROSS-g++-posix" --version | sed -n 1p)"
  echo "qt options ${QT_OPTIONS[*]}"
  echo "sqlite flags $SQLITE_CFLAGS"
  echo "sodium options ${SODIUM_OPTIONS[*]}"
  echo "simdjson options ${SIMDJSON_OPTIONS[*]}"
  echo "nlohmann options ${NLOHMANN_OPTIONS[*]}"
  echo "qcoro options ${QCORO_OPTIONS[*]}"
  echo "googletest options ${GTEST_OPTIONS[*]}"
)
key_name() { printf '%s' "$1" | tr -c 'A-Za-z0-9.+~-' '_'; }
key="qt$(key_name "${REVISION[qt6-base]}")-sqlite$(key_name "${REVISION[sqlite3]}")"
key+="-sodium$(key_name "${REVISION[libsodium]}")-simdjson$(key_name "${REVISION[simdjson]}")"
key+="-nlohmann$(key_name "${REVISION[nlohmann-json3]}")-qcoro$QCORO_VERSION"
key+="-$(printf '%s\n' "$inputs" | sha256sum | cut -c1-10)"
if [ "$print_key" -eq 1 ]; then
  printf '%s\n%s\n' "$key" "$inputs"
  exit 0
fi

prefix=$cache/$key
work=$cache/work/$key
logs=$work/logs

write_env() {
  mkdir -p "$checkout/build"
  # Whole or not at all: a step running beside this one may be reading it.
  printf 'VX_WIN_PREFIX=%q\nVX_WIN_TOOLCHAIN=%q\n' "$prefix" "$toolchain" >"$checkout/build/windows-deps.env.$$"
  mv "$checkout/build/windows-deps.env.$$" "$checkout/build/windows-deps.env"
  echo "$prefix"
}

if [ -f "$prefix/.complete" ]; then
  write_env
  exit 0
fi

mkdir -p "$prefix" "$work" "$downloads" "$logs"
export VX_WIN_PREFIX=$prefix
started=$SECONDS
current_step=""
stopped=0
# A step that fails ends the script (set -e) with the step's name and log. A
# stop from outside (SIGTERM: CI's time budget, scripts/ci-windows-line.sh)
# ends it too; what was built stays, and a rerun goes on from there (Qt's
# build tree is never emptied, a step's stamp is written only once it is done).
on_exit() {
  local status=$?
  if [ "$stopped" -eq 1 ]; then
    echo "windows-deps: stopped${current_step:+ in step '$current_step'}; what it built stays in $work and a rerun goes on from there" >&2
  elif [ "$status" -ne 0 ] && [ -n "$current_step" ]; then
    [ -f "$logs/$current_step.log" ] && tail -n 25 "$logs/$current_step.log" >&2
    echo "windows-deps: step '$current_step' failed; log: $logs/$current_step.log" >&2
  fi
}
trap on_exit EXIT
trap 'stopped=1; exit 143' TERM

# Runs a step once, in a shell of its own (a step's cd stays there): its
# function's output goes to the step's log, and a stamp in the work folder
# marks it done.
step() {
  current_step=$1
  if [ -f "$work/$1.done" ]; then
    echo "windows-deps: $1: done before"
    return 0
  fi
  local t0=$SECONDS
  echo "windows-deps: $1 ..."
  ( "step_$1" ) >"$logs/$1.log" 2>&1
  touch "$work/$1.done"
  echo "windows-deps: $1: $((SECONDS - t0)) s"
}

step_sources() {
  cd "$downloads"
  local pkg
  apt_options bookworm
  for pkg in "${SOURCE_PACKAGES[@]}"; do
    if [ ! -f "${pkg}_${REVISION[$pkg]}.dsc" ]; then
      apt_retry apt-get "${APT_SOURCE_OPTIONS[@]}" source --download-only -q "$pkg=${REVISION[$pkg]}"
    fi
  done
  # trixie's QCoro: its .dsc is not served, so apt reports a failure but
  # leaves the tarball; the tarball alone decides.
  if [ ! -f "qcoro_$QCORO_VERSION.orig.tar.gz" ]; then
    apt_configure trixie trixie
    apt_options trixie
    apt_retry apt-get "${APT_SOURCE_OPTIONS[@]}" source --download-only -q qcoro || true
  fi
  [ -f "qcoro_$QCORO_VERSION.orig.tar.gz" ] || { echo "qcoro_$QCORO_VERSION.orig.tar.gz not downloaded"; return 1; }
  ls -l
}

# Unpacks a Debian source package (with its patches) into the work folder,
# once: a rerun after a failed build goes on with the same tree.
unpack() {
  local pkg=$1 dir=$work/src/$1
  [ -f "$dir.unpacked" ] && return 0
  rm -rf "$dir"
  mkdir -p "$work/src"
  dpkg-source --no-check -x "$downloads/${pkg}_${REVISION[$pkg]}.dsc" "$dir"
  touch "$dir.unpacked"
}

# Qt's Network List Manager backend (the network's state on Windows) as
# MinGW's headers let it build:
# - its configure test uses IConnectionPoint, which MinGW's <netlistmgr.h>
#   does not bring in (the Windows SDK's does): without <ocidl.h> first, the
#   test fails and Qt has no network-state backend;
# - the backend reads the networks' properties "NA_InternetConnectivityV4"
#   and "...V6" by the names the Windows SDK gives as macros, which MinGW's
#   header lacks: the names are given where they are missing.
#
# Some plugins and helpers are built whatever the features say, and nothing
# here loads them: the minimal and direct2d platforms (the second compiles
# the windows platform's sources again), the certificate-only TLS backend,
# and the device-discovery and framebuffer helpers of the Linux platforms.
# Their add_subdirectory lines are taken out.
skip_qt_subdirectory() {
  local list=$work/src/qt6-base/$1 name=$2
  sed -i "s|^\( *\)add_subdirectory(\($name\))|\1# not built here: add_subdirectory(\2)|" "$list"
  grep -q "# not built here: add_subdirectory($name)" "$list" || { echo "add_subdirectory($name) was not found in $list"; return 1; }
}

mend_qt_sources() {
  skip_qt_subdirectory src/plugins/platforms/CMakeLists.txt minimal
  skip_qt_subdirectory src/plugins/platforms/CMakeLists.txt direct2d
  skip_qt_subdirectory src/plugins/tls/CMakeLists.txt certonly
  skip_qt_subdirectory src/platformsupport/CMakeLists.txt devicediscovery
  skip_qt_subdirectory src/platformsupport/CMakeLists.txt fbconvenience
  local configure=$work/src/qt6-base/src/network/configure.cmake
  local events=$work/src/qt6-base/src/plugins/networkinformation/networklistmanager/qnetworklistmanagerevents.cpp
  if ! grep -q '#include <ocidl.h>' "$configure"; then
    sed -i 's|^"#include <netlistmgr.h>$|"#include <ocidl.h>\n#include <netlistmgr.h>|' "$configure"
    grep -q '#include <ocidl.h>' "$configure" || { echo "the Network List Manager's configure test was not found in $configure"; return 1; }
  fi
  if ! grep -q 'define NA_InternetConnectivityV4' "$events"; then
    sed -i 's|^#include "qnetworklistmanagerevents.h"$|&\n\n#ifndef NA_InternetConnectivityV4\n#define NA_InternetConnectivityV4 L"NA_InternetConnectivityV4"\n#endif\n#ifndef NA_InternetConnectivityV6\n#define NA_InternetConnectivityV6 L"NA_InternetConnectivityV6"\n#endif|' "$events"
    grep -q 'define NA_InternetConnectivityV4' "$events" || { echo "the include of $events was not found"; return 1; }
  fi
  # The walk over the connected networks goes on while the enumerator's Next
  # succeeds, and S_FALSE (nothing more) is a success: it ends only when Next
  # also empties the element, which Windows does and Wine does not (its
  # enumerator leaves the last one there: the walk never ends, at the
  # backend's start). It ends at the first answer other than S_OK.
  if ! grep -q 'while (hr == S_OK && network != nullptr)' "$events"; then
    sed -i 's|^    while (SUCCEEDED(hr) \&\& network != nullptr) {$|    while (hr == S_OK \&\& network != nullptr) {|' "$events"
    grep -q 'while (hr == S_OK && network != nullptr)' "$events" || { echo "the walk over the networks was not found in $events"; return 1; }
  fi
}

step_qtbase() {
  unpack qt6-base
  mend_qt_sources
  # Not emptied first: after a failure, ninja goes on where it stopped.
  local build=$work/build/qtbase
  cmake -S "$work/src/qt6-base" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    "${QT_OPTIONS[@]}"
  cmake --build "$build" -j "$jobs"
  cmake --install "$build"
}

step_sqlite() {
  unpack sqlite3
  local src=$work/src/sqlite3 build=$work/build/sqlite
  rm -rf "$build"
  mkdir -p "$build"
  # The amalgamation is made by the host build (tcl).
  (cd "$build" && "$src/configure" --disable-tcl >/dev/null && make sqlite3.c)
  "$CROSS-gcc-posix" $SQLITE_CFLAGS -shared -o "$build/libsqlite3-0.dll" "$build/sqlite3.c" \
    -Wl,--out-implib,"$build/libsqlite3.dll.a" -Wl,--export-all-symbols
  mkdir -p "$prefix/bin" "$prefix/lib/pkgconfig" "$prefix/include"
  cp "$build/libsqlite3-0.dll" "$prefix/bin/"
  cp "$build/libsqlite3.dll.a" "$prefix/lib/"
  cp "$build/sqlite3.h" "$build/sqlite3ext.h" "$prefix/include/"
  cat >"$prefix/lib/pkgconfig/sqlite3.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: SQLite
Description: SQL database engine
Version: $SQLITE_VERSION
Libs: -L\${libdir} -lsqlite3
Cflags: -I\${includedir}
EOF
}

step_sodium() {
  unpack libsodium
  local src=$work/src/libsodium
  (cd "$src" && { [ -x configure ] || ./autogen.sh -s; } \
    && ./configure --host="$CROSS" CC="$CROSS-gcc-posix" --prefix="$prefix" \
         "${SODIUM_OPTIONS[@]}" \
    && make -j "$jobs" && make install)
}

step_simdjson() {
  unpack simdjson
  local build=$work/build/simdjson
  rm -rf "$build"
  cmake -S "$work/src/simdjson" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" "${SIMDJSON_OPTIONS[@]}"
  cmake --build "$build" -j "$jobs"
  cmake --install "$build"
}

step_nlohmann() {
  unpack nlohmann-json3
  local build=$work/build/nlohmann
  rm -rf "$build"
  cmake -S "$work/src/nlohmann-json3" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DJSON_BuildTests=OFF -DJSON_Install=ON -DJSON_MultipleHeaders=ON
  cmake --install "$build"
}

step_qcoro() {
  local src=$work/src/qcoro build=$work/build/qcoro
  rm -rf "$src" "$build"
  mkdir -p "$src"
  tar xzf "$downloads/qcoro_$QCORO_VERSION.orig.tar.gz" -C "$src" --strip-components=1
  cmake -S "$src" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    "${QCORO_OPTIONS[@]}"
  cmake --build "$build" -j "$jobs"
  cmake --install "$build"
}

step_httplib() {
  unpack cpp-httplib
  mkdir -p "$prefix/include"
  cp "$work/src/cpp-httplib/httplib.h" "$prefix/include/"
}

step_googletest() {
  local build=$work/build/googletest
  rm -rf "$build"
  cmake -S "$GTEST_DIR" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" "${GTEST_OPTIONS[@]}"
  cmake --build "$build" -j "$jobs"
  cmake --install "$build"
}

step sources
# The steps that need no Qt run beside Qt's build, whose configure, code
# generation and links leave most cores idle; a failure there names its step
# and log as any (its own exit trap) and ends the script once Qt's is over.
(
  trap on_exit EXIT
  for s in sqlite sodium simdjson nlohmann httplib googletest; do
    step "$s"
  done
) &
beside=$!
step qtbase
current_step=""
wait "$beside" || exit 1
step qcoro
current_step=""

printf 'key=%s\nbuilt=%s\nseconds=%s\n%s\n' "$key" "$(date -u +%FT%TZ)" "$((SECONDS - started))" "$inputs" \
  >"$prefix/.complete.tmp"
mv "$prefix/.complete.tmp" "$prefix/.complete"
echo "windows-deps: complete in $((SECONDS - started)) s (this run)"
# A whole prefix needs its sources and build trees no more (some 2 GB each):
# they go, for this key and any other whose prefix is whole; the logs stay,
# with Qt's build times.
for done_work in "$cache"/work/*/; do
  done_key=$(basename "$done_work")
  [ -f "$cache/$done_key/.complete" ] || continue
  [ -f "$done_work/build/qtbase/.ninja_log" ] && mkdir -p "$done_work/logs" \
    && cp "$done_work/build/qtbase/.ninja_log" "$done_work/logs/qtbase.ninja_log"
  rm -rf "$done_work/build" "$done_work/src"
done
times
write_env
