#!/usr/bin/env bash
# Installs what is missing, builds, and starts tessivar-host (on its demo database unless told otherwise).
# Arguments are passed on to tessivar-host.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build -j"$(nproc)"
exec build/tessivar-host "$@"
