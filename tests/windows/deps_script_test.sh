#!/usr/bin/env bash
# The Windows libraries' build script (scripts/windows-deps.sh) where it
# decides without building: the cache's key, the lock that keeps two builds
# apart, and the apt calls that are tried again. apt and dpkg-query are
# stand-ins here, so nothing is fetched.
set -euo pipefail
cd "$(dirname "$0")/../.."
checkout=$PWD
# shellcheck source=tests/windows/script_test_common.sh
source tests/windows/script_test_common.sh

# --- The key ------------------------------------------------------------------
# A copy of the script with its toolchain file, and stand-ins for apt-get
# (the versions it serves come from fake-served.txt; every call is logged)
# and dpkg-query (installed versions from fake-installed.txt).
copy=$work/checkout
mkdir -p "$copy/scripts" "$copy/cmake" "$work/bin"
cp scripts/windows-deps.sh scripts/windows-deps-lib.sh scripts/apt-retry.sh "$copy/scripts/"
cp cmake/mingw-w64-x86_64.cmake "$copy/cmake/"
cat >"$work/bin/apt-get" <<EOF
#!/usr/bin/env bash
echo "\$*" >>"$work/apt-calls.txt"
for arg in "\$@"; do last=\$arg; done
case " \$* " in
  *" update "*) exit 0 ;;
  *" --print-uris "*)
    version=\$(sed -n "s/^\$last //p" "$work/fake-served.txt")
    [ -n "\$version" ] || exit 100
    echo "'http://deb.example/\${last}_\$version.dsc' \${last}_\$version.dsc 100 SHA256:00"
    ;;
  *) exit 100 ;;
esac
EOF
cat >"$work/bin/dpkg-query" <<EOF
#!/usr/bin/env bash
for arg in "\$@"; do last=\$arg; done
version=\$(sed -n "s/^\$last //p" "$work/fake-installed.txt")
[ -n "\$version" ] || exit 1
printf '%s' "\$version"
EOF
chmod +x "$work/bin/apt-get" "$work/bin/dpkg-query"
cat >"$work/fake-served.txt" <<'EOF'
qt6-base 6.4.2+dfsg-10
sqlite3 3.40.1-2+deb12u2
libsodium 1.0.18-1+deb12u1
simdjson 3.0.1-1
nlohmann-json3 3.11.2-2
cpp-httplib 0.11.4+ds-1
EOF
cat >"$work/fake-installed.txt" <<'EOF'
g++-mingw-w64-x86-64-posix 12.2.0-14+deb12u1+25.2+b1
gcc-mingw-w64-x86-64-posix-runtime 12.2.0-14+deb12u1+25.2+b1
mingw-w64-x86-64-dev 10.0.0-3
binutils-mingw-w64-x86-64 2.40-2+10.4
qt6-base-dev-tools 6.4.2+dfsg-10
googletest 1.12.1-0.2
EOF
key() {
  PATH="$work/bin:$PATH" VX_WINDOWS_CACHE="$work/cache" bash "$copy/scripts/windows-deps.sh" --print-key | sed -n 1p
}
base=$(key)
[[ "$base" == qt6.4.2+dfsg-10-sqlite3.40.1-2+deb12u2-* ]] || fail "the key names the revisions served: $base"
[ "$(key)" = "$base" ] || fail "the same inputs give the same key"

# changed DESCRIPTION COMMAND...: the key after COMMAND differs from the
# base; the inputs are put back afterwards.
changed() {
  local what=$1 after
  shift
  cp "$work/fake-served.txt" "$work/served.bak"
  cp "$work/fake-installed.txt" "$work/installed.bak"
  cp "$copy/cmake/mingw-w64-x86_64.cmake" "$work/toolchain.bak"
  cp "$copy/scripts/windows-deps.sh" "$work/script.bak"
  "$@"
  after=$(key)
  [ -n "$after" ] && [ "$after" != "$base" ] || fail "the key does not change with $what ($after)"
  cp "$work/served.bak" "$work/fake-served.txt"
  cp "$work/installed.bak" "$work/fake-installed.txt"
  cp "$work/toolchain.bak" "$copy/cmake/mingw-w64-x86_64.cmake"
  cp "$work/script.bak" "$copy/scripts/windows-deps.sh"
}
changed "a security revision of Qt" sed -i 's/^qt6-base .*/qt6-base 6.4.2+dfsg-10+deb12u1/' "$work/fake-served.txt"
changed "a security revision of SQLite" sed -i 's/^sqlite3 .*/sqlite3 3.40.1-2+deb12u3/' "$work/fake-served.txt"
changed "a new libsodium revision" sed -i 's/^libsodium .*/libsodium 1.0.18-1+deb12u2/' "$work/fake-served.txt"
changed "the MinGW headers' version" sed -i 's/^mingw-w64-x86-64-dev .*/mingw-w64-x86-64-dev 10.0.0-4/' "$work/fake-installed.txt"
changed "the MinGW runtime's version" sed -i 's/^gcc-mingw-w64-x86-64-posix-runtime .*/gcc-mingw-w64-x86-64-posix-runtime 12.2.0-15/' "$work/fake-installed.txt"
changed "the toolchain file" sh -c "echo 'set(CMAKE_CROSSCOMPILING_EMULATOR wine64)' >>'$copy/cmake/mingw-w64-x86_64.cmake'"
changed "an option of simdjson's build" sed -i 's/-DSIMDJSON_ENABLE_THREADS=ON/-DSIMDJSON_ENABLE_THREADS=OFF/' "$copy/scripts/windows-deps.sh"
changed "an option of QCoro's build" sed -i 's/-DQCORO_WITH_QTNETWORK=ON/-DQCORO_WITH_QTNETWORK=OFF/' "$copy/scripts/windows-deps.sh"
changed "libsodium's configure options" sed -i 's/^SODIUM_OPTIONS=(--disable-static --enable-shared)/SODIUM_OPTIONS=(--enable-static --enable-shared)/' "$copy/scripts/windows-deps.sh"

# Every apt call read the cache's own lists and configuration, never the
# machine's (whose sources list must not gain trixie or any other suite).
if grep -v -- "Dir::Etc::SourceList=$work/cache/apt/" "$work/apt-calls.txt" | grep -q .; then
  fail "an apt call used the machine's configuration: $(grep -v -- "Dir::Etc::SourceList=$work/cache/apt/" "$work/apt-calls.txt" | sed -n 1p)"
fi
grep -q 'bookworm-security' "$work/cache/apt/bookworm/sources.list" || fail "the security suite's sources are read"

# --- The steps beside Qt's build ----------------------------------------------
# The steps themselves stand in (each notes its name in the prefix), so that
# only the script's order is tried: the steps that need no Qt run beside it,
# QCoro after it. One of them failing ends the script with its name and log,
# and the prefix is never marked whole.
steps_run() {  # steps_run FAILING_STEP: the script's status; its output in steps.out
  local build=$work/steps-$1
  rm -rf "$build" && cp -r "$copy" "$build"
  printf '#!/usr/bin/env bash\nexit 0\n' >"$build/scripts/setup.sh"
  # The sources' step leaves a source and a build tree, as Qt's steps do.
  local fake="step_sources() { mkdir -p \"\$work/src/qt6-base\" \"\$work/build/qtbase\"; echo times >\"\$work/build/qtbase/.ninja_log\"; }"
  for s in qtbase sqlite sodium simdjson nlohmann qcoro httplib googletest; do
    if [ "$s" = "$1" ]; then
      fake+=$'\n'"step_$s() { echo '$s: make failed'; return 1; }"
    elif [ "$s" = qtbase ]; then
      # Qt's build goes on once the first step beside it has run (or after
      # 30 s, when nothing runs beside it).
      fake+=$'\n'"step_qtbase() { for _ in \$(seq 300); do grep -qx sqlite \"\$prefix/steps.txt\" 2>/dev/null && break; sleep 0.1; done; echo qtbase >>\"\$prefix/steps.txt\"; }"
    else
      fake+=$'\n'"step_$s() { echo $s >>\"\$prefix/steps.txt\"; }"
    fi
  done
  printf '%s\n' "$fake" >"$work/fake-steps.sh"
  sed -i "/^step sources\$/e cat $work/fake-steps.sh" "$build/scripts/windows-deps.sh"
  local status=0
  PATH="$work/bin:$PATH" VX_WINDOWS_CACHE="$work/steps-cache-$1" bash "$build/scripts/windows-deps.sh" \
    >"$work/steps.out" 2>&1 || status=$?
  steps_prefix=$(ls -d "$work/steps-cache-$1"/qt*)
  return "$status"
}
steps_run none || fail "the stand-in steps pass: $(cat "$work/steps.out")"
[ -f "$steps_prefix/.complete" ] || fail "a whole build marks its prefix whole"
[ "$(sed -n '$p' "$steps_prefix/steps.txt")" = qcoro ] || fail "QCoro is built last, after Qt: $(cat "$steps_prefix/steps.txt")"
[ "$(sed -n '1p' "$steps_prefix/steps.txt")" = sqlite ] || fail "the steps that need no Qt run beside its build, not after it"
[ "$(sort "$steps_prefix/steps.txt" | tr '\n' ' ')" = "googletest httplib nlohmann qcoro qtbase simdjson sodium sqlite " ] \
  || fail "every step ran once: $(cat "$steps_prefix/steps.txt")"
steps_work=$(ls -d "$work/steps-cache-none/work"/qt*)
[ ! -e "$steps_work/build" ] && [ ! -e "$steps_work/src" ] \
  || fail "a whole build leaves its source and build trees: $(ls "$steps_work")"
[ -f "$steps_work/logs/qtbase.ninja_log" ] || fail "a whole build keeps Qt's build times in its logs: $(ls "$steps_work/logs")"
for failing in sodium qtbase; do
  steps_run "$failing" && fail "a failed $failing step passed"
  [ -d "$(ls -d "$work/steps-cache-$failing/work"/qt*)/build/qtbase" ] \
    || fail "a build whose $failing step failed loses its build tree (a rerun goes on from it)"
  [ ! -f "$steps_prefix/.complete" ] || fail "a build whose $failing step failed marks its prefix whole"
  grep -q "step '$failing' failed; log: .*/$failing.log" "$work/steps.out" \
    || fail "a failed $failing step is named with its log: $(cat "$work/steps.out")"
  ! grep -qx qcoro "$steps_prefix/steps.txt" 2>/dev/null || fail "QCoro was built after a failed $failing step"
done

# Stopped from outside (SIGTERM to the whole build, as CI's time budget stops
# it) in the middle of Qt's build: it says that it stopped, not that a step
# failed; Qt's tree stays and the prefix is not whole; the next run goes on
# with Qt's step (its sources' step done before) and ends whole.
stop_build=$work/steps-stopped
rm -rf "$stop_build" && cp -r "$copy" "$stop_build"
printf '#!/usr/bin/env bash\nexit 0\n' >"$stop_build/scripts/setup.sh"
cat >"$work/fake-stop-steps.sh" <<'STEPS'
step_sources() { mkdir -p "$work/src/qt6-base"; }
step_qtbase() {
  mkdir -p "$work/build/qtbase"
  echo "object $(date +%s%N)" >>"$work/build/qtbase/objects.txt"
  echo qtbase >>"$prefix/steps.txt"
  if [ ! -f "$work/build/qtbase/resumed" ]; then
    touch "$work/build/qtbase/resumed"
    # Under way once the compiler runs (a stop sent before it would miss it).
    sleep 100000 &
    echo $! >"$VX_WINDOWS_CACHE.qt-under-way"
    wait
  fi
}
STEPS
for s in sqlite sodium simdjson nlohmann qcoro httplib googletest; do
  echo "step_$s() { echo $s >>\"\$prefix/steps.txt\"; }" >>"$work/fake-stop-steps.sh"
done
sed -i "/^step sources\$/e cat $work/fake-stop-steps.sh" "$stop_build/scripts/windows-deps.sh"
stop_cache=$work/steps-cache-stopped
PATH="$work/bin:$PATH" VX_WINDOWS_CACHE=$stop_cache setsid bash "$stop_build/scripts/windows-deps.sh" \
  >"$work/stopped.out" 2>&1 &
stopped_pid=$!
for _ in $(seq 3000); do [ -s "$stop_cache.qt-under-way" ] && break; sleep 0.1; done
kill -TERM -- -"$stopped_pid"
status=0
wait "$stopped_pid" || status=$?
compiler=$(cat "$stop_cache.qt-under-way")
for _ in $(seq 600); do kill -0 "$compiler" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$compiler" 2>/dev/null; then
  fail "Qt's compiler outlived the stop"
  kill "$compiler"
fi
[ "$status" -ne 0 ] || fail "a stopped build ended with 0"
grep -q "stopped in step 'qtbase'; what it built stays" "$work/stopped.out" \
  || fail "a stopped build does not say where it stopped: $(cat "$work/stopped.out")"
! grep -q "failed" "$work/stopped.out" || fail "a stopped build says that a step failed: $(cat "$work/stopped.out")"
stop_work=$(ls -d "$stop_cache/work"/qt*)
stop_prefix=$(ls -d "$stop_cache"/qt*)
[ -f "$stop_work/build/qtbase/objects.txt" ] || fail "a stopped build lost Qt's build tree"
[ ! -f "$stop_prefix/.complete" ] || fail "a stopped build marked its prefix whole"
PATH="$work/bin:$PATH" VX_WINDOWS_CACHE=$stop_cache bash "$stop_build/scripts/windows-deps.sh" >"$work/resumed.out" 2>&1 \
  || fail "the run after a stop failed: $(cat "$work/resumed.out")"
grep -q "sources: done before" "$work/resumed.out" || fail "the run after a stop did the sources again: $(cat "$work/resumed.out")"
[ -f "$stop_prefix/.complete" ] || fail "the run after a stop did not end whole: $(cat "$work/resumed.out")"
[ "$(grep -cx qtbase "$stop_prefix/steps.txt")" = 2 ] || fail "Qt's step did not go on at the run after the stop: $(cat "$stop_prefix/steps.txt")"

# A source package apt does not serve ends the script with its name.
sed -i '/^simdjson /d' "$work/fake-served.txt"
out=$(PATH="$work/bin:$PATH" VX_WINDOWS_CACHE="$work/cache" bash "$copy/scripts/windows-deps.sh" --print-key 2>&1) \
  && fail "a source package that is not served passed" || true
[[ "$out" == *"serves no source package simdjson"* ]] || fail "a missing source package is named: $out"

# --- The lock -----------------------------------------------------------------
# shellcheck source=scripts/windows-deps-lib.sh
. scripts/windows-deps-lib.sh
lock=$work/lock-cache/.lock
# The first build holds the lock until it is told to end.
(
  hold_cache_lock "$lock"
  touch "$work/first-holds"
  while [ ! -f "$work/first-may-end" ]; do sleep 0.05; done
  echo "first ended" >>"$work/order.txt"
) &
first=$!
while [ ! -f "$work/first-holds" ]; do sleep 0.05; done
(
  hold_cache_lock "$lock" 2>"$work/second.err"
  echo "second holds" >>"$work/order.txt"
) &
second=$!
# The second one says that it waits, and waits.
for _ in $(seq 1 100); do
  grep -q 'waiting for it' "$work/second.err" 2>/dev/null && break
  sleep 0.05
done
grep -q 'another build of the Windows libraries is running; waiting for it to end' "$work/second.err" \
  || fail "a second build says that it waits for the first: $(cat "$work/second.err")"
[ ! -f "$work/order.txt" ] || fail "the second build went on while the first held the lock: $(cat "$work/order.txt")"
touch "$work/first-may-end"
wait "$first" "$second"
[ "$(cat "$work/order.txt")" = "$(printf 'first ended\nsecond holds')" ] \
  || fail "the second build goes on only once the first has ended: $(cat "$work/order.txt")"

# --- apt tried again only while its lock is held ------------------------------
# A command that fails with apt's words for a held lock twice, then passes.
cat >"$work/locked-twice" <<EOF
#!/usr/bin/env bash
n=\$(cat "$work/tries" 2>/dev/null || echo 0); echo \$((n + 1)) >"$work/tries"
if [ "\$n" -lt 2 ]; then
  echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" >&2
  exit 100
fi
echo fetched
EOF
cat >"$work/not-served" <<EOF
#!/usr/bin/env bash
n=\$(cat "$work/tries" 2>/dev/null || echo 0); echo \$((n + 1)) >"$work/tries"
echo "E: Unable to find a source package for qcoro" >&2
exit 100
EOF
chmod +x "$work/locked-twice" "$work/not-served"
rm -f "$work/tries"
out=$(VX_APT_LOCK_PAUSE=0 apt_retry "$work/locked-twice") || fail "a held lock is waited for: $out"
[ "$(cat "$work/tries")" = 3 ] || fail "apt is tried again while its lock is held (tries: $(cat "$work/tries"))"
rm -f "$work/tries"
status=0
out=$(VX_APT_LOCK_PAUSE=0 apt_retry "$work/not-served") || status=$?
[ "$status" -eq 100 ] || fail "a source that cannot be had fails with apt's status (got $status)"
[ "$(cat "$work/tries")" = 1 ] || fail "a source that cannot be had is not tried again (tries: $(cat "$work/tries"))"
[[ "$out" == *"Unable to find a source package"* ]] || fail "apt's words are shown: $out"

# A build tree configured against another key's libraries is configured
# afresh; one configured against these is kept.
for case in other same; do
  tree=$work/tree-$case
  mkdir -p "$tree/CMakeFiles"
  prefix_in_cache=$work/cache/prefix-a
  [ "$case" = other ] && prefix_in_cache=$work/cache/prefix-old
  printf 'CMAKE_PREFIX_PATH:UNINITIALIZED=%s\n' "$prefix_in_cache" >"$tree/CMakeCache.txt"
  forget_other_libraries "$tree" "$work/cache/prefix-a" >/dev/null
  if [ "$case" = other ] && [ -e "$tree/CMakeCache.txt" ]; then fail "a tree of other libraries keeps its CMake cache"; fi
  if [ "$case" = same ] && [ ! -e "$tree/CMakeCache.txt" ]; then fail "a tree of these libraries loses its CMake cache"; fi
done

if [ "$failures" -ne 0 ]; then
  echo "deps_script_test: $failures failure(s)"
  exit 1
fi
echo "deps_script_test: passed"
