#!/usr/bin/env bash
# Builds the libraries the Windows program links against, with the mingw-w64
# cross-compilers, from Debian's source packages, once per machine:
#   Qt 6.4.2 qtbase (Core, Gui, Widgets, Network, PrintSupport, Test; shared,
#   the windows platform plugin, windowsvista style, Schannel TLS, bundled
#   zlib/pcre2/png/jpeg/harfbuzz/freetype), SQLite 3.40.1 with FTS5 (DLL),
#   libsodium 1.0.18 (DLL), simdjson 3.0.1 (static), nlohmann-json (headers),
#   QCoro 0.12.0 Core and Network (static) and GoogleTest (static).
#
# Everything goes to ${VX_WINDOWS_CACHE:-$HOME/.cache/vextora-windows}/<key>/,
# outside the checkout; <key> names the versions and a hash of the build
# options, so a change of either builds a new prefix beside the old one. The
# file .complete in the prefix is written last: a prefix without it is never
# used as whole (a rerun goes on from the last step that finished). Each step
# logs to <cache>/work/<key>/logs/<step>.log; a failure names the step and its
# log and exits non-zero.
#
# Prints the prefix and writes build/windows-deps.env (VX_WIN_PREFIX=...,
# VX_WIN_TOOLCHAIN=...) for scripts/windows-program.sh.
#
# Environment: VX_WINDOWS_CACHE (cache folder), VX_WIN_JOBS (parallel jobs,
# default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
checkout=$PWD

QT_VERSION=6.4.2
SQLITE_VERSION=3.40.1
SODIUM_VERSION=1.0.18
SIMDJSON_VERSION=3.0.1
NLOHMANN_VERSION=3.11.2
QCORO_VERSION=0.12.0
GTEST_DIR=/usr/src/googletest

# The Qt configuration; part of the key. OpenGL is off as an input
# (INPUT_opengl=no): turning off only the feature leaves Qt 6.4's dynamic GL
# on, which the windows platform plugin then fails to compile. The pen
# tablet is off: Debian's source leaves out its header (a till has none).
QT_OPTIONS=(
  -DBUILD_SHARED_LIBS=ON
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DBUILD_WITH_PCH=ON
  -DFEATURE_sql=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
  -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_dbus=OFF -DFEATURE_vulkan=OFF
  -DFEATURE_tabletevent=OFF
  -DFEATURE_openssl=OFF -DFEATURE_schannel=ON
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF
  -DFEATURE_system_jpeg=OFF -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_freetype=OFF -DFEATURE_system_doubleconversion=OFF
  -DFEATURE_system_md4c=OFF -DFEATURE_system_libb2=OFF
  -DFEATURE_png=ON -DFEATURE_jpeg=ON -DFEATURE_gif=ON -DFEATURE_ico=ON
  -DFEATURE_style_windowsvista=ON
)
SQLITE_CFLAGS="-O2 -DSQLITE_ENABLE_FTS5 -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_THREADSAFE=1 -DSQLITE_DQS=0"
RECIPE=1 # raise when a step below changes what it builds

bash scripts/setup.sh
CROSS=x86_64-w64-mingw32
for tool in "$CROSS-gcc-posix" "$CROSS-g++-posix" "$CROSS-windres" cmake ninja dpkg-source tclsh make autoconf automake libtoolize; do
  command -v "$tool" >/dev/null || { echo "windows-deps: $tool missing (run scripts/setup.sh)" >&2; exit 1; }
done

options_hash=$(printf '%s\n' "$RECIPE" "${QT_OPTIONS[@]}" "$SQLITE_CFLAGS" \
  "$("$CROSS-g++-posix" --version | head -1)" | sha256sum | cut -c1-10)
key="qt$QT_VERSION-sqlite$SQLITE_VERSION-sodium$SODIUM_VERSION-simdjson$SIMDJSON_VERSION-qcoro$QCORO_VERSION-$options_hash"
cache=${VX_WINDOWS_CACHE:-$HOME/.cache/vextora-windows}
prefix=$cache/$key
work=$cache/work/$key
downloads=$cache/downloads
logs=$work/logs
jobs=${VX_WIN_JOBS:-$(nproc)}
toolchain=$checkout/cmake/mingw-w64-x86_64.cmake

write_env() {
  mkdir -p build
  printf 'VX_WIN_PREFIX=%q\nVX_WIN_TOOLCHAIN=%q\n' "$prefix" "$toolchain" >build/windows-deps.env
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
# A step that fails ends the script (set -e) with the step's name and log.
on_exit() {
  local status=$?
  if [ "$status" -ne 0 ] && [ -n "$current_step" ]; then
    [ -f "$logs/$current_step.log" ] && tail -n 25 "$logs/$current_step.log" >&2
    echo "windows-deps: step '$current_step' failed; log: $logs/$current_step.log" >&2
  fi
}
trap on_exit EXIT

# Runs a step once: its function's output goes to the step's log, and a
# stamp in the work folder marks it done.
step() {
  current_step=$1
  if [ -f "$work/$1.done" ]; then
    echo "windows-deps: $1: done before"
    return 0
  fi
  local t0=$SECONDS
  echo "windows-deps: $1 ..."
  "step_$1" >"$logs/$1.log" 2>&1
  touch "$work/$1.done"
  echo "windows-deps: $1: $((SECONDS - t0)) s"
}

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
sources_file=/etc/apt/sources.list.d/vextora-src.sources

# Retries apt while another process holds its lock.
apt_retry() {
  local try
  for try in $(seq 1 30); do
    if "$@"; then return 0; fi
    echo "apt: try $try failed; retrying in 10 s"
    sleep 10
  done
  return 1
}

step_sources() {
  # Source lines only: what apt installs stays bookworm's. trixie serves the
  # QCoro 0.12 tarball that bookworm's 0.8 source does not have.
  if [ ! -f "$sources_file" ]; then
    $SUDO tee "$sources_file" >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian
Suites: trixie
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  fi
  apt_retry $SUDO apt-get update -q
  cd "$downloads"
  local pkg
  for pkg in qt6-base sqlite3 libsodium simdjson nlohmann-json3; do
    if ! ls "${pkg}"_*.dsc >/dev/null 2>&1; then
      apt_retry apt-get source --download-only -q "$pkg/bookworm"
    fi
  done
  # Its .dsc is not served: apt reports a failure but leaves the tarball.
  if [ ! -f "qcoro_$QCORO_VERSION.orig.tar.gz" ]; then
    apt-get source --download-only -q "qcoro/trixie" || true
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
  dpkg-source --no-check -x "$(ls "$downloads/${pkg}"_*.dsc | head -1)" "$dir"
  touch "$dir.unpacked"
}

step_qtbase() {
  unpack qt6-base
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
         --disable-static --enable-shared \
    && make -j "$jobs" && make install)
}

step_simdjson() {
  unpack simdjson
  local build=$work/build/simdjson
  rm -rf "$build"
  cmake -S "$work/src/simdjson" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
    -DSIMDJSON_DEVELOPER_MODE=OFF -DSIMDJSON_ENABLE_THREADS=ON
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
    -DUSE_QT_VERSION=6 -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF \
    -DQCORO_BUILD_EXAMPLES=OFF -DQCORO_BUILD_TESTING=OFF -DQCORO_ENABLE_ASAN=OFF \
    -DQCORO_WITH_QTNETWORK=ON -DQCORO_WITH_QTDBUS=OFF -DQCORO_WITH_QML=OFF \
    -DQCORO_WITH_QUICK=OFF -DQCORO_WITH_QTQUICK=OFF -DQCORO_WITH_QTWEBSOCKETS=OFF \
    -DQCORO_WITH_QTTEST=OFF
  cmake --build "$build" -j "$jobs"
  cmake --install "$build"
}

step_googletest() {
  local build=$work/build/googletest
  rm -rf "$build"
  cmake -S "$GTEST_DIR" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DBUILD_GMOCK=ON \
    -DINSTALL_GTEST=ON
  cmake --build "$build" -j "$jobs"
  cmake --install "$build"
}

for s in sources qtbase sqlite sodium simdjson nlohmann qcoro googletest; do
  step "$s"
done
current_step=""

printf 'key=%s\nbuilt=%s\nseconds=%s\n' "$key" "$(date -u +%FT%TZ)" "$((SECONDS - started))" >"$prefix/.complete"
echo "windows-deps: complete in $((SECONDS - started)) s (this run)"
times
write_env
