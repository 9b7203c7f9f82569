#!/usr/bin/env bash
# Builds the program (Release, build/app) and starts it. Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup.sh
cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=Release -DVX_ENVIRONMENT="${VX_ENVIRONMENT:-dev}" >/dev/null
cmake --build build/app --target vextoradesktop fake-backend
exec bash scripts/run-demo.sh build/app "$@"
