# Functions of scripts/windows-deps.sh, sourced by it and by its test
# (tests/windows/deps_script_test.sh).

# Holds the lock of the libraries' cache for the rest of the calling shell
# (file descriptor 9). A second build waits for the first, saying so, and
# then goes on with the cache as the first left it.
hold_cache_lock() {
  local file=$1
  mkdir -p "$(dirname "$file")"
  exec 9>>"$file"
  if ! flock -n 9; then
    echo "windows-deps: another build of the Windows libraries is running; waiting for it to end" >&2
    flock 9
    echo "windows-deps: the other build has ended; going on with the cache as it left it" >&2
  fi
}

# apt_retry: apt tried again while another process holds its lock.
# shellcheck source=scripts/apt-retry.sh
. "$(dirname "${BASH_SOURCE[0]}")/apt-retry.sh"

# The Debian version of the source package that apt would fetch with the
# options in the array APT_SOURCE_OPTIONS (the .dsc's name, without asking
# for any file); empty when apt knows no such package.
served_version() {
  local pkg=$1 dsc
  dsc=$(apt-get "${APT_SOURCE_OPTIONS[@]}" source --print-uris -qq "$pkg" 2>/dev/null \
    | awk '{print $2}' | grep -E "^${pkg}_.*\.dsc$" | sed -n 1p) || true
  dsc=${dsc#"${pkg}_"}
  printf '%s' "${dsc%.dsc}"
}

# The installed version of a Debian package, or "none".
installed_version() {
  dpkg-query -W -f='${Version}' "$1" 2>/dev/null || printf 'none'
}

# forget_other_libraries TREE PREFIX: a build tree configured against other
# libraries (an earlier key's prefix) keeps their paths in its CMake cache
# (Qt6_DIR and the like), which a new configure does not replace: that cache
# is removed, so that the tree is configured afresh against PREFIX (ccache
# keeps the objects that did not change).
forget_other_libraries() {
  local tree=$1 prefix=$2 cached
  [ -f "$tree/CMakeCache.txt" ] || return 0
  cached=$(sed -n 's/^CMAKE_PREFIX_PATH:[A-Z]*=//p' "$tree/CMakeCache.txt")
  if [ "$cached" != "$prefix" ]; then
    echo "$tree was configured against other Windows libraries ($cached): configured afresh"
    rm -rf "$tree/CMakeCache.txt" "$tree/CMakeFiles"
  fi
}
