# apt_retry COMMAND...: runs an apt command, its output shown as it comes. It
# is tried again only while another process holds one of apt's locks (the
# package lists', the archives' or dpkg's), every VX_APT_LOCK_PAUSE seconds
# (10) for at most VX_APT_LOCK_WAIT seconds (300), saying so each time; any
# other failure ends it at once with apt's status. Sourced by
# scripts/setup.sh and scripts/windows-deps-lib.sh.
apt_retry() {
  local pause=${VX_APT_LOCK_PAUSE:-10} limit=${VX_APT_LOCK_WAIT:-300} waited=0 out status
  out=$(mktemp)
  while :; do
    { "$@" 2>&1 | tee "$out"; status=${PIPESTATUS[0]}; } || true
    if [ "$status" -eq 0 ]; then
      rm -f "$out"
      return 0
    fi
    if ! grep -qE 'Could not get lock|Unable to acquire the dpkg frontend lock|Unable to lock|is held by process' "$out"; then
      rm -f "$out"
      return "$status"
    fi
    if [ "$waited" -ge "$limit" ]; then
      echo "apt: its lock was still held after ${waited} s; giving up" >&2
      rm -f "$out"
      return "$status"
    fi
    echo "apt: another process holds apt's lock; waiting for it, trying again in ${pause} s (at most ${limit} s in all)"
    sleep "$pause"
    waited=$((waited + pause))
  done
}
