#!/usr/bin/env bash
# The import check of the Windows folder (scripts/windows-imports-check.sh)
# on small binaries made here: a program that imports a library of its own.
set -euo pipefail
cd "$(dirname "$0")/../.."
check=scripts/windows-imports-check.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc=x86_64-w64-mingw32-gcc-posix

printf '__declspec(dllexport) int probe(void) { return 7; }\n' >"$work/probe.c"
printf 'int probe(void);\nint main(void) { return probe(); }\n' >"$work/main.c"
"$cc" -shared -o "$work/libvxprobe.dll" "$work/probe.c" -Wl,--out-implib,"$work/libvxprobe.dll.a"
"$cc" -o "$work/main.exe" "$work/main.c" "$work/libvxprobe.dll.a"

failures=0
# expect NAME pass|fail [TEXT]: runs the check on $work/NAME; a failure must
# name TEXT.
expect() {
  local folder=$work/$1 want=$2 text=${3:-} out status=0
  out=$(bash "$check" "$folder" 2>&1) || status=$?
  if { [ "$want" = pass ] && [ "$status" -ne 0 ]; } || { [ "$want" = fail ] && [ "$status" -eq 0 ]; } \
    || { [ -n "$text" ] && [[ "$out" != *"$text"* ]]; }; then
    echo "FAIL: $1: expected $want${text:+ naming '$text'}, got status $status:"
    echo "$out"
    failures=$((failures + 1))
  fi
}

# The program beside its library (the system's own imports pass as they are).
mkdir -p "$work/whole" && cp "$work/main.exe" "$work/libvxprobe.dll" "$work/whole/"
expect whole pass
# The library missing: the check names it and the importer.
mkdir -p "$work/missing" && cp "$work/main.exe" "$work/missing/"
expect missing fail "main.exe imports libvxprobe.dll"
# Only in a subfolder: the loader does not look there.
mkdir -p "$work/nested/plugins" && cp "$work/main.exe" "$work/nested/" && cp "$work/libvxprobe.dll" "$work/nested/plugins/"
expect nested fail "libvxprobe.dll"
# A plugin in a subfolder whose import is at the top: found.
mkdir -p "$work/plugin/platforms" && cp "$work/libvxprobe.dll" "$work/plugin/" && cp "$work/main.exe" "$work/plugin/platforms/"
expect plugin pass
# Windows's loader ignores case.
mkdir -p "$work/upper" && cp "$work/main.exe" "$work/upper/" && cp "$work/libvxprobe.dll" "$work/upper/LIBVXPROBE.DLL"
expect upper pass
# No binaries at all is a fault of the folder, not a pass.
mkdir -p "$work/empty"
expect empty fail "no .exe or .dll"

if [ "$failures" -ne 0 ]; then
  echo "imports_check_test: $failures failed"
  exit 1
fi
echo "imports_check_test: 6 passed, 0 failed"
