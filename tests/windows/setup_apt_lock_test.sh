#!/usr/bin/env bash
# scripts/setup.sh beside another apt: it waits for apt's locks, saying so,
# and goes on once they are free; held beyond its bound, it fails naming the
# lock. The real apt-get runs, on an apt configuration of the test's own
# (APT_CONFIG: empty sources, a copy of dpkg's status, lists and locks in a
# temporary folder), so the machine's apt is never locked or changed. The
# other apt is a process holding those locks as apt does (fcntl, not flock).
# One package is said to be missing (a stand-in dpkg-query): cmake, which the
# status copy has installed, so the install has nothing to do.
set -euo pipefail

cd "$(dirname "$0")/../.."
checkout=$PWD
work=$(mktemp -d)
holder_pid=
trap '[ -z "$holder_pid" ] || kill "$holder_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/dpkg" "$work/parts" "$work/bin"
: >"$work/sources.list"
cp /var/lib/dpkg/status "$work/dpkg/status"
cat >"$work/apt.conf" <<CONF
Dir::State::Lists "$work/lists";
Dir::State::status "$work/dpkg/status";
Dir::Cache "$work/cache";
Dir::Etc::SourceList "$work/sources.list";
Dir::Etc::SourceParts "$work/parts";
Dir::Etc::main "/dev/null";
Dir::Etc::Parts "$work/parts";
CONF
cat >"$work/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
for arg in "$@"; do last=$arg; done
[ "$last" = cmake ] && exit 1
printf 'install ok installed'
STUB
# Without root, setup.sh calls sudo, which would drop APT_CONFIG.
printf '#!/usr/bin/env bash\nexec "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin/dpkg-query" "$work/bin/sudo"

# hold LOCK...: another apt holds those locks until $work/release exists.
hold() {
  rm -f "$work/release" "$work/holding"
  python3 - "$work" "$@" <<'PY' &
import fcntl, os, sys, time
work, locks = sys.argv[1], sys.argv[2:]
fds = []
for name in locks:
    fd = os.open(os.path.join(work, name), os.O_RDWR | os.O_CREAT, 0o640)
    fcntl.lockf(fd, fcntl.LOCK_EX)
    fds.append(fd)
open(os.path.join(work, "holding"), "w").close()
while not os.path.exists(os.path.join(work, "release")):
    time.sleep(0.05)
PY
  holder_pid=$!
  while [ ! -f "$work/holding" ]; do sleep 0.05; done
}
released() {
  touch "$work/release"
  wait "$holder_pid" || true
  holder_pid=
}
# setup OUT: setup.sh in the background, its output in $work/OUT.
setup() {
  APT_CONFIG="$work/apt.conf" PATH="$work/bin:$PATH" VX_APT_LOCK_PAUSE=1 \
    bash "$checkout/scripts/setup.sh" >"$work/$1" 2>&1 &
  setup_pid=$!
}
# said OUT TEXT: waits until the output says TEXT (or setup has ended).
said() {
  while kill -0 "$setup_pid" 2>/dev/null && ! grep -qs "$2" "$work/$1"; do sleep 0.1; done
  grep -q "$2" "$work/$1"
}

# The package lists' lock (apt-get update), then dpkg's (the install): each
# waited for while held, with words, and the run goes on once it is free.
for lock in lists/lock dpkg/lock-frontend; do
  name=$(basename "$(dirname "$lock")")
  hold "$lock"
  setup "$name.out"
  said "$name.out" "held by process $holder_pid" || fail "setup does not say that $lock is held: $(cat "$work/$name.out")"
  kill -0 "$setup_pid" 2>/dev/null || fail "setup ended while $lock was held: $(cat "$work/$name.out")"
  released
  status=0
  wait "$setup_pid" || status=$?
  [ "$status" -eq 0 ] || fail "setup failed once $lock was free (status $status): $(cat "$work/$name.out")"
done
grep -q "another process holds apt's lock; waiting for it" "$work/lists.out" \
  || fail "setup does not say that it waits for the lists' lock: $(cat "$work/lists.out")"

# Held beyond the bound: a failure that names the lock, not a wait without end.
for lock in lists/lock dpkg/lock-frontend; do
  name=$(basename "$(dirname "$lock")")
  hold "$lock"
  status=0
  APT_CONFIG="$work/apt.conf" PATH="$work/bin:$PATH" VX_APT_LOCK_PAUSE=1 VX_APT_LOCK_WAIT=1 \
    bash scripts/setup.sh >"$work/$name-bound.out" 2>&1 || status=$?
  released
  [ "$status" -ne 0 ] || fail "setup passed while $lock stayed held"
  grep -q "Could not get lock $work/$lock" "$work/$name-bound.out" \
    || fail "the failure does not name $lock: $(cat "$work/$name-bound.out")"
  grep -q "still held after" "$work/$name-bound.out" || fail "the failure does not say it waited: $(cat "$work/$name-bound.out")"
done

if [ "$failures" -ne 0 ]; then
  echo "setup_apt_lock_test: $failures failure(s)"
  exit 1
fi
echo "setup_apt_lock_test: passed"
