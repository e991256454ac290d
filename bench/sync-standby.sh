#!/usr/bin/env bash
# What synchronous commit to a standby costs a save: bench_save on a primary with a streaming
# standby, both made here on 127.0.0.1 (free ports, a temporary folder, stopped at the end), first
# with the standby asynchronous, then synchronous (synchronous_standby_names = '*').
#
#   bench/sync-standby.sh [N]      N carcasses per run (default 200, so 2N saves)
#
# KOLMA_BUILD_DIR chooses the build folder (default build/). Secrets are made up per run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KOLMA_BUILD_DIR:-$root/build}"
carcacas="${1:-200}"
pgbin=/usr/lib/postgresql/15/bin
[ -x "$build/bench/bench_save" ] || { echo "bench_save not built in $build" >&2; exit 2; }

as_owner() {
    if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

work="$(mktemp -d)"
primary="$work/primary"
standby="$work/standby"
run="$work/run"
stop_all() {
    for d in "$standby" "$primary"; do
        if [ -f "$d/postmaster.pid" ]; then
            as_owner "$pgbin/pg_ctl" -D "$d" -m fast stop >/dev/null || true
        fi
    done
    rm -rf "$work"
}
trap stop_all EXIT

KOLMA_ROLE_PASSWORD="$("$root/scripts/random-secret.sh" 29 'A-Z0-9')"
KOLMA_DEMO_PASSWORD="$("$root/scripts/random-secret.sh" 16 'a-z0-9')"
PGPASSWORD="$("$root/scripts/random-secret.sh" 24 'a-zA-Z0-9')"
export KOLMA_ROLE_PASSWORD KOLMA_DEMO_PASSWORD PGPASSWORD

mkdir -p "$primary" "$standby" "$run"
chmod 700 "$standby"
printf '%s\n' "$PGPASSWORD" >"$work/pw"
if [ "$(id -u)" -eq 0 ]; then
    chmod 711 "$work"
    chown postgres: "$primary" "$standby" "$run" "$work/pw"
fi
as_owner "$pgbin/initdb" -D "$primary" -U postgres --pwfile="$work/pw" --auth-local=trust \
    --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 >/dev/null
rm -f "$work/pw"
p_port="$(free_port)"
s_port="$(free_port)"
settings() { # port
    printf "listen_addresses = '127.0.0.1'\nport = %s\nunix_socket_directories = '%s'\n" "$1" "$run"
}
settings "$p_port" >>"$primary/postgresql.conf"
as_owner "$pgbin/pg_ctl" -D "$primary" -l "$run/primary.log" -w start >/dev/null

export PGHOST=127.0.0.1 PGPORT="$p_port" PGUSER=postgres
"$root/db/create-plant.sh" bench_sync --demo

as_owner "$pgbin/pg_basebackup" -h "$run" -p "$p_port" -U postgres -D "$standby" -R -X stream -c fast
settings "$s_port" >>"$standby/postgresql.conf"
as_owner "$pgbin/pg_ctl" -D "$standby" -l "$run/standby.log" -w start >/dev/null

primary_sql() { psql -X -At -d postgres -c "$1"; }
for modo in async sync; do
    if [ "$modo" = sync ]; then
        primary_sql "ALTER SYSTEM SET synchronous_standby_names = '*'" >/dev/null
    else
        primary_sql "ALTER SYSTEM RESET synchronous_standby_names" >/dev/null
    fi
    primary_sql "SELECT pg_reload_conf()" >/dev/null
    for _ in $(seq 100); do
        [ "$(primary_sql "SELECT string_agg(sync_state, ',') FROM pg_stat_replication")" = "$modo" ] && break
        sleep 0.2
    done
    echo "== standby $modo: $(primary_sql "SELECT string_agg(application_name || ' ' || state || ' ' || sync_state, ', ') FROM pg_stat_replication")"
    "$build/bench/bench_save" bench_sync "$carcacas"
done
