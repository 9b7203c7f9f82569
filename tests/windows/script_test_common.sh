# Sourced by the script tests here: a work folder removed at the end, and
# fail(), which counts a failed check and says it.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
