#!/usr/bin/env bash
# Builds the benchmarks and runs them on SQLite and on a throwaway PostgreSQL server:
#   scripts/bench.sh [benchmark options]     e.g. --benchmark_filter=Fill
# The people list of a node is filled with 10,000 and 100,000 persons (14 field values each), with the
# field summary on and off, beside the time of reading the same query's rows alone; and the filled list
# of 100,000 rows is sorted on another column.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=${JOBS:-$(nproc)}
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSIVAR_BUILD_TESTS=OFF -DTESSIVAR_BUILD_BENCH=ON
cmake --build build-bench -j"$jobs" --target tessivar_bench

pgdir=$(mktemp -d)
cleanup() {
    bash scripts/pg-test-server.sh stop "$pgdir" || true
    rm -rf "$pgdir"
}
trap cleanup EXIT

if ! env_line=$(bash scripts/pg-test-server.sh start "$pgdir"); then
    echo "The PostgreSQL server for the benchmarks could not start." >&2
    exit 1
fi
eval "$env_line"
export TESSIVAR_TEST_PG

QT_QPA_PLATFORM=offscreen build-bench/bench/tessivar_bench "$@"
