#!/usr/bin/env bash
# A throwaway PostgreSQL 15 server for the tests.
#   eval "$(scripts/pg-test-server.sh start DIR)"   starts one in DIR and exports TESSIVAR_TEST_PG
#   scripts/pg-test-server.sh stop DIR [fast]        stops it at once, as a crash does (DIR is left for
#                                                    the caller to remove); "fast" shuts it down as a
#                                                    restart does, with every commit written out
# Started again in the same DIR, the server keeps its data and, while it is free, its port.
# TESSIVAR_PG_SETTINGS adds server settings ("-c name=value …").
# The admin user "postgres" logs in without a password on the loopback address; every other role
# (the application role) must give its password.
set -euo pipefail

PGBIN=${PGBIN:-/usr/lib/postgresql/15/bin}
cmd=${1:-}
dir=${2:-}
if [[ -z "$cmd" || -z "$dir" ]]; then
    echo "usage: $0 start|stop DIR" >&2
    exit 2
fi
dir=$(mkdir -p "$dir" && cd "$dir" && pwd)
data="$dir/data"

# initdb and the server refuse to run as root: run them as the postgres user then.
as_owner() {
    if [[ $(id -u) -eq 0 ]]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

# A port nobody listens on yet (bash's /dev/tcp connects when one does).
free_port() {
    local port
    for _ in $(seq 1 100); do
        port=$((20000 + RANDOM % 40000))
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            echo "$port"
            return 0
        fi
    done
    return 1
}

case "$cmd" in
start)
    if [[ ! -x "$PGBIN/initdb" ]]; then
        echo "PostgreSQL 15 is not installed ($PGBIN/initdb missing); run scripts/install-deps.sh" >&2
        exit 1
    fi
    if [[ $(id -u) -eq 0 ]]; then
        chown postgres "$dir"
        chmod 700 "$dir"
    fi
    if [[ ! -f "$data/PG_VERSION" ]]; then
        as_owner "$PGBIN/initdb" -D "$data" -U postgres --auth=trust --encoding=UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 || {
            cat "$dir/initdb.log" >&2
            exit 1
        }
        cat >"$data/pg_hba.conf" <<'HBA'
local all postgres                  trust
host  all postgres  127.0.0.1/32    trust
host  all all       127.0.0.1/32    scram-sha-256
HBA
        if [[ $(id -u) -eq 0 ]]; then chown postgres "$data/pg_hba.conf"; fi
    fi
    # A server started again in the same folder keeps its port while it is free, so that its clients
    # find it where it was. Another program may take the port between the check and the start: then
    # try another one.
    previous=
    if [[ -f "$dir/port" ]]; then previous=$(cat "$dir/port"); fi
    started=
    for _ in 1 2 3 4 5; do
        if [[ -n "$previous" ]] && ! (exec 3<>"/dev/tcp/127.0.0.1/$previous") 2>/dev/null; then
            port=$previous
        else
            port=$(free_port) || break
        fi
        previous=
        echo "$port" >"$dir/port"
        if as_owner "$PGBIN/pg_ctl" -D "$data" -l "$dir/server.log" -w -t 60 \
            -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=$dir -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200 -c password_encryption=scram-sha-256 ${TESSIVAR_PG_SETTINGS:-}" \
            start >"$dir/pg_ctl.log" 2>&1; then
            started=1
            break
        fi
    done
    if [[ -z "$started" ]]; then
        cat "$dir/pg_ctl.log" "$dir/server.log" >&2 2>/dev/null || true
        exit 1
    fi
    # It is up only when it answers a query.
    for _ in $(seq 1 50); do
        if "$PGBIN/psql" -h 127.0.0.1 -p "$port" -U postgres -d postgres -tAc 'select 1' >/dev/null 2>&1; then
            echo "export TESSIVAR_TEST_PG='Driver=PostgreSQL;Server=127.0.0.1;Port=$port;Database=postgres;Uid=postgres;Pwd='"
            exit 0
        fi
        sleep 0.2
    done
    echo "the PostgreSQL test server did not answer on port $port" >&2
    cat "$dir/server.log" >&2 2>/dev/null || true
    exit 1
    ;;
stop)
    if [[ -f "$data/postmaster.pid" ]]; then
        as_owner "$PGBIN/pg_ctl" -D "$data" -m "${3:-immediate}" -w stop >/dev/null 2>&1 || true
    fi
    ;;
*)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
