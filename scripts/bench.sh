#!/usr/bin/env bash
# Builds the benchmarks and runs them on SQLite and on a throwaway PostgreSQL server:
#   scripts/bench.sh [benchmark options]     e.g. --benchmark_filter=Fill
# The people list of a node is filled with 10,000 and 100,000 persons (14 field values each), with the
# field summary on and off, beside the time of reading the same query's rows alone; and the filled list
# of 100,000 rows is sorted on another column. An Auto batch enrolment of 9,999 cards runs beside inserting
# the same rows in one transaction (--benchmark_filter=BatchEnroll for that one alone).
# The find dialog's card stamp and VORKA searches run over 1,000,000 credentials beside a point query
# (--benchmark_filter=FindCredential).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=${JOBS:-$(nproc)}
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSIVAR_BUILD_TESTS=OFF -DTESSIVAR_BUILD_BENCH=ON
cmake --build build-bench -j"$jobs" --target tessivar_bench

# The server analyses a table soon after it has been filled, as a site's server has long done by the time
# its lists are opened: the benchmarks then measure one plan of each statement, not whichever one the
# server held when it last woke up (once a minute by default).
export TESSIVAR_PG_SETTINGS="-c autovacuum_naptime=1"
QT_QPA_PLATFORM=offscreen bash scripts/with-test-server.sh build-bench/bench/tessivar_bench "$@"
