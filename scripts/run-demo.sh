#!/usr/bin/env bash
# Runs the station on the demo plant. Installs what is missing, builds, creates (first run) and
# starts a private PostgreSQL cluster under .work/, loads the demo plant, and opens the station.
#   --rebuild      drop the cluster and its data and make them anew
#   --stop         stop the demo cluster and exit
#   --history N    with --rebuild (or on the first run): add N days of history (365 ≈ one million records)
# Without a display the station runs offscreen and its screenshot is written to .work/station.png.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$root/.work"
pgdata="$work/pgdata"
pgrun="$work/pgrun"
port="${KOLMA_DEMO_PORT:-54329}"
rebuild=0
history=0
while [ $# -gt 0 ]; do
    case "$1" in
        --rebuild) rebuild=1 ;;
        --stop) stop_only=1 ;;
        --history) history="$2"; shift ;;
        *) echo "unknown option: $1" >&2; exit 2 ;;
    esac
    shift
done

pgbin=/usr/lib/postgresql/15/bin
# initdb and the server refuse to run as root: root runs them as the postgres system user.
as_owner() {
    if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
stop_cluster() {
    if [ -f "$pgdata/postmaster.pid" ]; then
        as_owner "$pgbin/pg_ctl" -D "$pgdata" -m fast stop >/dev/null || true
    fi
}

if [ "${stop_only:-0}" -eq 1 ]; then
    stop_cluster
    exit 0
fi

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

mkdir -p "$work/secrets" "$work/printers"
chmod 700 "$work/secrets"
secret() { # name length alphabet
    local file="$work/secrets/$1"
    [ -s "$file" ] || { (umask 077; "$root/scripts/random-secret.sh" "$2" "$3" | tr -d '\n' >"$file"); }
}
secret role_password 29 'A-Z0-9'
secret demo_password 16 'a-z0-9'
secret admin_password 24 'a-zA-Z0-9'

if [ "$rebuild" -eq 1 ]; then
    stop_cluster
    rm -rf "$pgdata"
fi

if [ ! -f "$pgdata/PG_VERSION" ]; then
    echo "Creating the demo cluster in $pgdata (port $port)"
    mkdir -p "$pgdata" "$pgrun"
    cp "$work/secrets/admin_password" "$work/pgpass.tmp"
    if [ "$(id -u)" -eq 0 ]; then
        chown postgres: "$pgdata" "$pgrun" "$work/pgpass.tmp"
        chmod o+x "$work"
    fi
    as_owner "$pgbin/initdb" -D "$pgdata" -U postgres --pwfile="$work/pgpass.tmp" \
        --auth-local=scram-sha-256 --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 >/dev/null
    rm -f "$work/pgpass.tmp"
    cat >>"$pgdata/postgresql.conf" <<CONF
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = '$pgrun'
CONF
    fresh=1
fi

if ! as_owner "$pgbin/pg_ctl" -D "$pgdata" status >/dev/null 2>&1; then
    as_owner "$pgbin/pg_ctl" -D "$pgdata" -l "$pgdata/server.log" -w start >/dev/null
fi

export PGHOST=127.0.0.1 PGPORT="$port" PGUSER=postgres
PGPASSWORD="$(cat "$work/secrets/admin_password")"
KOLMA_ROLE_PASSWORD="$(cat "$work/secrets/role_password")"
KOLMA_DEMO_PASSWORD="$(cat "$work/secrets/demo_password")"
export PGPASSWORD KOLMA_ROLE_PASSWORD KOLMA_DEMO_PASSWORD

if [ "${fresh:-0}" -eq 1 ] || ! psql -d postgres -Atc "select 1 from pg_database where datname = 'plant'" | grep -q 1; then
    echo "Loading the demo plant"
    args=(plant --demo --drop)
    [ "$history" -gt 0 ] && args+=(--history-days "$history")
    "$root/db/create-plant.sh" "${args[@]}"
fi

# The serial reader: a simulator behind a pseudo-terminal. Labels typed into .work/reader-input
# (one per line, e.g. `printf '0110%sA\n' "$(date +%d%m%Y)" > .work/reader-input`) reach the
# station as reader packets.
[ -p "$work/reader-input" ] || { rm -f "$work/reader-input"; mkfifo "$work/reader-input"; }
rm -f "$work/reader.path"
"$root/build/bin/kolma-reader-sim" --path-file "$work/reader.path" --input "$work/reader-input" \
    >"$work/reader-sim.log" 2>&1 &
reader_sim=$!
# Printer 2: a network label printer simulator on 127.0.0.1 that stores what it receives in
# .work/printers/LPT2.zpl and answers the printer's status query; the station asks it before
# each label. `echo paper-out > .work/printers/LPT2.mode` (or ribbon-out, head-open, pause,
# stall, refuse) makes it fail; `echo ok > .work/printers/LPT2.mode` makes it print again.
rm -f "$work/printer2.port"
[ -s "$work/printers/LPT2.mode" ] || echo ok >"$work/printers/LPT2.mode"
"$root/build/bin/kolma-printer-sim" --port 0 --port-file "$work/printer2.port" \
    --out "$work/printers/LPT2.zpl" --control "$work/printers/LPT2.mode" >"$work/printer-sim.log" 2>&1 &
printer_sim=$!
# The traceability service and the automatic grading service: fakes on 127.0.0.1 at the ports
# the demo plant's registry names (INTEGRACAO_API), checking every request against the contract
# and recording it (without passwords or tokens) in .work/services/*.log. A mode line in
# .work/services/ecotrace.mode (or grading.mode) changes what they answer: refuse-login, error,
# error-plain, garbage, stall, "refuse 5000" (refuse connections for 5 s), ok; see
# tools/service-sim/main.cpp.
mkdir -p "$work/services"
services_pids=()
for svc in ecotrace:18080:integracao@frigodemo.com.br grading:18081:classificador@frigodemo.com.br; do
    IFS=: read -r name svc_port user <<<"$svc"
    [ -s "$work/services/$name.mode" ] || echo ok >"$work/services/$name.mode"
    rm -f "$work/services/$name.port"
    "$root/build/bin/kolma-service-sim" --service "$name" --port "$svc_port" --user "$user" \
        --password-file "$work/secrets/demo_password" --cnpj 12345678000195 --grading-id 3 --grading-name PADRAO \
        --port-file "$work/services/$name.port" --control "$work/services/$name.mode" \
        --record "$work/services/$name.log" >"$work/services/$name-sim.log" 2>&1 &
    services_pids+=($!)
done
trap 'kill "$reader_sim" "$printer_sim" "${services_pids[@]}" 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -s "$work/reader.path" ] && [ -s "$work/printer2.port" ] && break; sleep 0.1; done
for name in ecotrace grading; do
    for _ in $(seq 30); do [ -s "$work/services/$name.port" ] && break; sleep 0.1; done
    [ -s "$work/services/$name.port" ] || echo "The fake $name service did not start: see $work/services/$name-sim.log" >&2
done
reader_device="$(cat "$work/reader.path")"
printer2_port="$(cat "$work/printer2.port")"

# The station's installation settings: printers write to files, sounds from the project.
cat >"$work/station.ini" <<INI
[database]
role_password_file=$work/secrets/role_password
[ports]
LPT1=$work/printers/LPT1.zpl
LPT2=tcp://127.0.0.1:$printer2_port
LPT3=$work/printers/LPT3.zpl
PRN=$work/printers/PRN.zpl
TSPRN=$work/printers/TSPRN.zpl
COM1=$reader_device
[printer_status]
LPT2=1
[sounds]
ok=$root/share/sounds/Ok.wav
erro=$root/share/sounds/Erro.wav
INI
unset PGPASSWORD KOLMA_ROLE_PASSWORD KOLMA_DEMO_PASSWORD

host_args=(--server "host=127.0.0.1 port=$port dbname=plant" --user operador
           --password-file "$work/secrets/demo_password" --company 1)
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: the station runs offscreen and its screenshot goes to $work/station.png"
    export QT_QPA_PLATFORM=offscreen
    host_args+=(--screenshot "$work/station.png" --screenshot-delay "${KOLMA_DEMO_SCREENSHOT_DELAY:-3000}")
fi
export KOLMA_SETTINGS="$work/station.ini"
# The working folder keeps the label dialogs' PORT.INI.
cd "$work"
export ClientName="${ClientName:-ESTACAO01}"
"$root/build/bin/kolma-station" "${host_args[@]}"
