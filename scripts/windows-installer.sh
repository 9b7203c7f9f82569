#!/usr/bin/env bash
# Builds the installer of a folder of the Windows program with Debian's
# makensis (packaging/windows/installer.nsi):
#
#   windows-installer.sh <folder> <version> <build number> <installer>
#
# Its file lists come from the folder: the installer writes exactly its files,
# and an installation knows them (installed_files.txt), so that the uninstaller
# removes exactly what was installed and the next version's installer sets
# exactly those aside. The lists are written beside the installer, in
# installer-files/.
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -eq 4 ] || { echo "usage: windows-installer.sh <folder> <version> <build number> <installer>" >&2; exit 2; }
dist=$(cd "$1" && pwd)
version=$2
build_number=$3
mkdir -p "$(dirname "$4")"
setup=$(cd "$(dirname "$4")" && pwd)/$(basename "$4")
lists=$(dirname "$setup")/installer-files
rm -rf "$lists"
mkdir -p "$lists"

files=$( cd "$dist" && find . -type f | sed 's|^\./||' | LC_ALL=C sort )
# The installer reads the list as plain ASCII, a path a line.
if printf '%s\n' "$files" | LC_ALL=C grep -q '[^ -~]\|"'; then
  echo "windows-installer: a file name in $dist is not plain ASCII or has a quote:" >&2
  printf '%s\n' "$files" | LC_ALL=C grep '[^ -~]\|"' >&2
  exit 1
fi
list=installed_files.txt
{
  printf '%s\n' "$files" "$list" uninstall.exe | sed 's|/|\\|g; s|$|\r|'
} >"$lists/$list"
{
  while IFS= read -r file; do
    win=${file//\//\\}
    folder=
    case "$file" in */*) folder="\\${win%\\*}" ;; esac
    printf '!insertmacro NEW_FILE "%s" "%s" "%s"\n' "$folder" "$win" "$dist/$file"
  done <<<"$files"
  printf '!insertmacro NEW_FILE "" "%s" "%s"\n' "$list" "$lists/$list"
} >"$lists/install_files.nsh"

makensis -V2 -INPUTCHARSET UTF8 \
  -DVERSION="$version" -DBUILD_NUMBER="$build_number" -DSIZE_KB="$(du -sk "$dist" | cut -f1)" \
  -DFILES_DIR="$lists" -DICON="$PWD/src/runner/win32/app_icon.ico" \
  -DOUTFILE="$setup" packaging/windows/installer.nsi
