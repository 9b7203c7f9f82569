#!/usr/bin/env bash
# Checks that a folder of Windows binaries runs on a Windows machine with
# nothing else installed: every library that an .exe or .dll in the folder
# (its subfolders included: Qt's plugins) imports is either Windows's own
# or a file at the top of the folder, where the loader looks next to the
# program. Fails naming each importer and the library it lacks.
#
# Usage: windows-imports-check.sh FOLDER
set -euo pipefail
folder=${1:?usage: windows-imports-check.sh FOLDER}
objdump=x86_64-w64-mingw32-objdump

# Libraries of Windows 10 and 11 themselves (lower case). The API sets
# (api-ms-win-*, ext-ms-win-*) are Windows's too.
system_libraries=" advapi32.dll authz.dll bcrypt.dll cfgmgr32.dll comctl32.dll comdlg32.dll
 crypt32.dll d2d1.dll d3d11.dll d3d12.dll d3d9.dll dcomp.dll dnsapi.dll dwmapi.dll dwrite.dll
 dxgi.dll gdi32.dll gdiplus.dll imm32.dll iphlpapi.dll kernel32.dll mpr.dll msvcrt.dll ncrypt.dll
 netapi32.dll normaliz.dll ntdll.dll ole32.dll oleaut32.dll oleacc.dll opengl32.dll propsys.dll
 psapi.dll rpcrt4.dll secur32.dll setupapi.dll shcore.dll shell32.dll shlwapi.dll
 uiautomationcore.dll user32.dll userenv.dll uxtheme.dll version.dll winhttp.dll wininet.dll
 winmm.dll winspool.drv ws2_32.dll wtsapi32.dll "

[ -d "$folder" ] || { echo "imports-check: no folder $folder" >&2; exit 1; }
# The folder's top-level files, in lower case: Windows's loader ignores case.
present=" $(find "$folder" -maxdepth 1 -type f -printf '%f\n' | tr '[:upper:]' '[:lower:]' | tr '\n' ' ') "

missing=0
checked=0
while IFS= read -r -d '' file; do
  checked=$((checked + 1))
  imports=$("$objdump" -p "$file" | sed -n 's/^\s*DLL Name: //p' | tr -d '\r') \
    || { echo "imports-check: cannot read ${file#"$folder"/}" >&2; missing=1; continue; }
  while IFS= read -r name; do
    [ -n "$name" ] || continue
    lower=$(printf '%s' "$name" | tr '[:upper:]' '[:lower:]')
    case "$lower" in api-ms-win-* | ext-ms-win-*) continue ;; esac
    case "$system_libraries$present" in *" $lower "*) continue ;; esac
    echo "imports-check: ${file#"$folder"/} imports $name, neither Windows's own nor in the folder" >&2
    missing=1
  done <<<"$imports"
done < <(find "$folder" -type f \( -iname '*.exe' -o -iname '*.dll' \) -print0)

[ "$checked" -gt 0 ] || { echo "imports-check: no .exe or .dll in $folder" >&2; exit 1; }
[ "$missing" -eq 0 ] || exit 1
echo "imports-check: $checked files in $folder import only Windows's libraries and the folder's"
