#!/usr/bin/env bash
# scripts/windows-data-tests.sh where the system forbids user namespaces
# (unshare -Urm fails, as a stand-in unshare does here): in CI (CI=true) the
# step fails with the reason before it runs anything, for its full-disk
# tests could not run; by hand it goes on and says that those tests skip.
# The libraries' step is a stand-in that names a prefix with the header the
# script looks for; nothing is built and Wine is never started in CI's case.
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=tests/windows/script_test_common.sh
source tests/windows/script_test_common.sh

copy=$work/checkout
mkdir -p "$copy/scripts" "$work/bin" "$work/prefix/include"
cp scripts/windows-data-tests.sh scripts/wine-common.sh scripts/windows-deps-lib.sh scripts/apt-retry.sh "$copy/scripts/"
touch "$work/prefix/include/httplib.h"
cat >"$copy/scripts/windows-deps.sh" <<STUB
#!/usr/bin/env bash
mkdir -p build
printf 'VX_WIN_PREFIX=%s\nVX_WIN_TOOLCHAIN=/dev/null\n' "$work/prefix" >build/windows-deps.env
STUB
cat >"$work/bin/unshare" <<'STUB'
#!/usr/bin/env bash
echo "unshare: unshare failed: Operation not permitted" >&2
exit 1
STUB
chmod +x "$work/bin/unshare"

# run NAME ENV...: the step with the stand-in unshare; its output in
# $work/NAME.out, its status in run_status.
run() {
  local name=$1
  shift
  run_status=0
  env "$@" PATH="$work/bin:$PATH" timeout 120 bash "$copy/scripts/windows-data-tests.sh" --run-only \
    >"$work/$name.out" 2>&1 || run_status=$?
}

run ci CI=true
[ "$run_status" -ne 0 ] || fail "in CI, a step without its full-disk tests passed: $(cat "$work/ci.out")"
grep -q "Operation not permitted" "$work/ci.out" || fail "in CI, the failure does not give unshare's reason: $(cat "$work/ci.out")"
grep -q "full-disk tests cannot run; in CI they must" "$work/ci.out" \
  || fail "in CI, the failure does not say what is missing: $(cat "$work/ci.out")"
! grep -q "skip" "$work/ci.out" || fail "in CI, the step speaks of skipping: $(cat "$work/ci.out")"
! grep -q "Wine prefix\|running .* test programs" "$work/ci.out" || fail "in CI, the step went on to Wine: $(cat "$work/ci.out")"

# By hand the step goes on (here to a failure of its own: nothing is built).
run by-hand -u CI
grep -q "Operation not permitted): the full-disk tests skip" "$work/by-hand.out" \
  || fail "by hand, the step does not say that the full-disk tests skip, and why: $(cat "$work/by-hand.out")"
! grep -q "in CI they must" "$work/by-hand.out" || fail "by hand, the step fails as in CI: $(cat "$work/by-hand.out")"

if [ "$failures" -ne 0 ]; then
  echo "data_tests_namespace_test: $failures failure(s)"
  exit 1
fi
echo "data_tests_namespace_test: passed"
