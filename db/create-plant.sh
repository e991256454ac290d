#!/bin/sh
# Creates a plant database from scratch on the server given by the libpq
# environment (PGHOST, PGPORT, PGUSER = a superuser, PGPASSWORD): every
# versioned change of db/sqitch deployed, then the demo plant when asked.
#
#   db/create-plant.sh DBNAME [--demo] [--history-days N] [--drop]
#
# Environment: KOLMA_ROLE_PASSWORD (required), KOLMA_DEMO_PASSWORD (required
# with --demo), KOLMA_DEMO_API_PASSWORD (optional, service logins of the demo
# integration registry; defaults to KOLMA_DEMO_PASSWORD).
set -eu

uso() {
    echo "uso: $0 DBNAME [--demo] [--history-days N] [--drop]" >&2
    exit 2
}

DIR=$(cd "$(dirname "$0")" && pwd)
DB=""
DEMO=0
HISTORICO=0
DROP=0

while [ $# -gt 0 ]; do
    case "$1" in
        --demo) DEMO=1 ;;
        --drop) DROP=1 ;;
        --history-days)
            [ $# -ge 2 ] || uso
            HISTORICO=$2
            shift ;;
        --history-days=*) HISTORICO=${1#*=} ;;
        -h|--help) uso ;;
        -*) echo "opção desconhecida: $1" >&2; uso ;;
        *)  [ -z "$DB" ] || uso
            DB=$1 ;;
    esac
    shift
done

[ -n "$DB" ] || uso
case "$HISTORICO" in
    ''|*[!0-9]*) echo "--history-days espera um número de dias" >&2; exit 2 ;;
esac
if [ "$HISTORICO" -gt 0 ] && [ "$DEMO" -eq 0 ]; then
    echo "--history-days precisa de --demo" >&2
    exit 2
fi
if [ -z "${KOLMA_ROLE_PASSWORD:-}" ]; then
    echo "KOLMA_ROLE_PASSWORD não definida (senha do papel KOLMA_USER)" >&2
    exit 2
fi
# The role password's bcrypt hash is made here: the password itself never
# reaches the server, so no statement log can hold it.
if ! command -v mkpasswd >/dev/null; then
    echo "mkpasswd não encontrado (pacote whois)" >&2
    exit 2
fi
if ! command -v sqitch >/dev/null; then
    echo "sqitch não encontrado (pacotes sqitch e libdbd-pg-perl)" >&2
    exit 2
fi
KOLMA_ROLE_HASH=$(printf '%s\n' "$KOLMA_ROLE_PASSWORD" | mkpasswd --method=bcrypt --rounds=8 --stdin)
export KOLMA_ROLE_HASH
if [ "$DEMO" -eq 1 ] && [ -z "${KOLMA_DEMO_PASSWORD:-}" ]; then
    echo "KOLMA_DEMO_PASSWORD não definida (senha dos operadores da planta de demonstração)" >&2
    exit 2
fi

# Server notices (e.g. "role already exists") are not errors.
PGOPTIONS="${PGOPTIONS:-} -c client_min_messages=warning"
export PGOPTIONS

PSQL="psql -X -q -v ON_ERROR_STOP=1"
MANUTENCAO=${KOLMA_MAINTENANCE_DB:-postgres}

existe=$(printf "SELECT count(*) FROM pg_database WHERE datname = :'nome';\n" | \
    $PSQL -d "$MANUTENCAO" -At -v nome="$DB")

if [ "$existe" != "0" ]; then
    if [ "$DROP" -eq 0 ]; then
        echo "o banco \"$DB\" já existe (use --drop para recriá-lo)" >&2
        exit 1
    fi
    printf 'DROP DATABASE :"nome" WITH (FORCE);\n' | $PSQL -d "$MANUTENCAO" -v nome="$DB"
fi

printf "CREATE DATABASE :\"nome\" TEMPLATE template0 ENCODING 'UTF8';\n" | \
    $PSQL -d "$MANUTENCAO" -v nome="$DB"

# Cluster-wide roles first, in a short transaction of their own on the
# maintenance database: advisory locks are per database, and parallel
# builds on one server must wait for each other here.
set -- -f "$DIR/sqitch/deploy/plant_baseline/security/00_papeis.sql"
if [ "$DEMO" -eq 1 ]; then
    set -- "$@" -f "$DIR/security/05_logins_demo.sql"
fi
if ! $PSQL --single-transaction -d "$MANUTENCAO" "$@"; then
    printf 'DROP DATABASE IF EXISTS :"nome" WITH (FORCE);\n' | \
        $PSQL -d "$MANUTENCAO" -v nome="$DB" || true
    echo "falha ao criar os papéis do cluster" >&2
    exit 1
fi

# half-built plants are of no use: leave nothing behind
descartar() {
    printf 'DROP DATABASE IF EXISTS :"nome" WITH (FORCE);\n' | \
        $PSQL -d "$MANUTENCAO" -v nome="$DB" || true
    echo "falha ao carregar o banco \"$DB\"" >&2
    exit 1
}

# Every versioned change of the plant, each in its own transaction and
# verified, recorded in the database's sqitch registry.
if ! sqitch deploy --chdir "$DIR/sqitch" --quiet --db-name "$DB"; then
    descartar
fi

# Then the demo plant (on the current version) and the planner's statistics.
set --
if [ "$DEMO" -eq 1 ]; then
    for f in "$DIR"/demo/*.sql; do
        set -- "$@" -f "$f"
    done
fi
set -- "$@" \
    -c "DO \$\$ BEGIN PERFORM kolma.configurar_banco(); END \$\$" \
    -c "ANALYZE"

if ! $PSQL --single-transaction -d "$DB" -v historico_dias="$HISTORICO" "$@"; then
    descartar
fi

versao=$($PSQL -d "$DB" -At -c "SELECT kolma.versao_banco()")
echo "banco \"$DB\" criado na versão $versao$( [ "$DEMO" -eq 1 ] && echo " com a planta de demonstração" )"
