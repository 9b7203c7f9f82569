#!/usr/bin/env bash
# Cross-compiles the Windows-only code with mingw-w64 so that it keeps building.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "windows-check: nothing to compile yet"
