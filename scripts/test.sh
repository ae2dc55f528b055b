#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test on SQLite and on a throwaway PostgreSQL server.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=${JOBS:-$(nproc)}
cmake -S . -B build -G Ninja
cmake --build build -j"$jobs"

bash scripts/with-test-server.sh ctest --test-dir build --output-on-failure -j"$jobs"
