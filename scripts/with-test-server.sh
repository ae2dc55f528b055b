#!/usr/bin/env bash
# Runs a command beside a throwaway PostgreSQL server, named to it by TESSIVAR_TEST_PG; the server is
# stopped and its folder removed on every exit. Fails when the server cannot start.
#   scripts/with-test-server.sh COMMAND [ARGS…]      (run from the repository's folder)
set -euo pipefail
cd "$(dirname "$0")/.."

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
"$@" || status=$?
exit "$status"
