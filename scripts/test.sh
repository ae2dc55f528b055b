#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test on SQLite and on a throwaway PostgreSQL server.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=${JOBS:-$(nproc)}
cmake -S . -B build -G Ninja
cmake --build build -j"$jobs"

pgdir=$(mktemp -d)
cleanup() {
    bash scripts/pg-test-server.sh stop "$pgdir" || true
    rm -rf "$pgdir"
}
trap cleanup EXIT

if ! env_line=$(bash scripts/pg-test-server.sh start "$pgdir"); then
    echo "The PostgreSQL test server could not start." >&2
    exit 1
fi
eval "$env_line"
export TESSIVAR_TEST_PG

status=0
(cd build && ctest --output-on-failure -j"$jobs") || status=$?
exit "$status"
