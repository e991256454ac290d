#!/bin/sh
# Brings an existing plant database to the version of this tree (db/sqitch), in place.
#
#   db/upgrade-plant.sh DBNAME [--status] [-h HOST] [-p PORT] [-U USER]
#
# The server and user come from the options or the libpq environment (PGHOST, PGPORT, PGUSER,
# PGPASSWORD); the user owns the plant's objects (the one that built it, usually postgres).
#   --status   shows the version found and the changes that would be deployed; changes nothing.
#
# A plant built before its changes were versioned is recognised by its objects and adopted: its
# first change is recorded as deployed without running it. A database without the plant's objects,
# or one carrying changes this tree does not know (a newer version), is refused untouched. Each
# change runs in its own transaction and is verified; a failure reverts what this run deployed.
set -eu

uso() {
    echo "uso: $0 DBNAME [--status] [-h HOST] [-p PORT] [-U USER]" >&2
    exit 2
}

DIR=$(cd "$(dirname "$0")" && pwd)
PROJETO="$DIR/sqitch"
DB=""
STATUS=0

while [ $# -gt 0 ]; do
    case "$1" in
        --status) STATUS=1 ;;
        -h|--host) [ $# -ge 2 ] || uso; PGHOST=$2; export PGHOST; shift ;;
        -p|--port) [ $# -ge 2 ] || uso; PGPORT=$2; export PGPORT; shift ;;
        -U|--user) [ $# -ge 2 ] || uso; PGUSER=$2; export PGUSER; shift ;;
        --help) uso ;;
        -*) echo "opção desconhecida: $1" >&2; uso ;;
        *)  [ -z "$DB" ] || uso
            DB=$1 ;;
    esac
    shift
done
[ -n "$DB" ] || uso
if ! command -v sqitch >/dev/null; then
    echo "sqitch não encontrado (pacotes sqitch e libdbd-pg-perl)" >&2
    exit 2
fi

PGOPTIONS="${PGOPTIONS:-} -c client_min_messages=warning"
export PGOPTIONS
psql_() {
    psql -X -q -v ON_ERROR_STOP=1 -d "$DB" "$@"
}
sqitch_() {
    cmd=$1
    shift
    sqitch "$cmd" --chdir "$PROJETO" --db-name "$DB" "$@"
}

# What the database holds: the plant's objects, the registry, the version marker.
estado=$(psql_ -At -F ' ' -c "SELECT to_regclass('kolma_pec.registro_abate') IS NOT NULL,
                                     to_regclass('sqitch.changes') IS NOT NULL,
                                     to_regprocedure('kolma.versao_banco()') IS NOT NULL") || {
    echo "não foi possível ler o banco \"$DB\"" >&2
    exit 1
}
set -- $estado
tem_planta=$1
tem_registro=$2
tem_marcador=$3

implantadas=""
if [ "$tem_registro" = "t" ]; then
    implantadas=$(psql_ -At -F ' ' -c "SELECT change_id, change FROM sqitch.changes
                                        WHERE project = 'kolma' ORDER BY committed_at")
fi
plano=$(sqitch plan --chdir "$PROJETO" --no-headers --format 'format:%H %n')
ultima_do_plano=$(printf '%s\n' "$plano" | tail -n 1 | cut -d' ' -f2)

if [ -z "$implantadas" ]; then
    if [ "$tem_planta" != "t" ]; then
        echo "o banco \"$DB\" não tem os objetos da planta: não é uma planta conhecida; nada foi feito" >&2
        echo "(uma planta nova se cria com db/create-plant.sh)" >&2
        exit 1
    fi
    if [ "$tem_marcador" = "t" ]; then
        echo "o banco \"$DB\" tem objetos de versões registradas, mas não o registro de versões (schema sqitch): nada foi feito" >&2
        exit 1
    fi
    # Built before versioned changes: it must hold the whole first version to be adopted.
    if ! psql_ -f "$PROJETO/verify/plant_baseline.sql" >/dev/null; then
        echo "o banco \"$DB\" não corresponde à primeira versão da planta (plant_baseline): nada foi feito" >&2
        exit 1
    fi
    versao="plant_baseline (anterior ao registro de versões)"
else
    # Every change deployed there must be one this tree knows.
    desconhecidas=$(printf '%s\n' "$implantadas" | while read -r id nome; do
        printf '%s\n' "$plano" | grep -q "^$id " || printf ' %s' "$nome"
    done)
    if [ -n "$desconhecidas" ]; then
        echo "o banco \"$DB\" tem mudanças que esta versão não conhece:$desconhecidas" >&2
        echo "(banco mais novo que esta árvore, versão exigida $ultima_do_plano): nada foi feito" >&2
        exit 1
    fi
    versao=$(printf '%s\n' "$implantadas" | tail -n 1 | cut -d' ' -f2)
fi

# Changes of the plan not yet on the database, in order.
pendentes=$(printf '%s\n' "$plano" | while read -r id nome; do
    printf '%s\n' "$implantadas" | grep -q "^$id " || printf '%s\n' "$nome"
done)
[ -n "$implantadas" ] || pendentes=$(printf '%s\n' "$pendentes" | grep -vx plant_baseline || true)

echo "banco \"$DB\": versão $versao; versão desta árvore: $ultima_do_plano"
if [ -z "$pendentes" ]; then
    echo "nada a fazer: o banco já está na versão $ultima_do_plano"
    exit 0
fi
echo "mudanças a aplicar, na ordem:"
printf '%s\n' "$pendentes" | sed 's/^/  + /'
if [ "$STATUS" -eq 1 ]; then
    exit 0
fi

if [ -z "$implantadas" ]; then
    # Adoption: the first change's objects are there already.
    sqitch_ deploy --quiet --log-only --to plant_baseline
    echo "registrada a versão plant_baseline (já presente no banco, não executada)"
fi
if ! sqitch_ deploy; then
    echo "falha ao atualizar o banco \"$DB\": as mudanças desta execução foram revertidas" >&2
    exit 1
fi
echo "banco \"$DB\" atualizado para a versão $(psql_ -At -c "SELECT kolma.versao_banco()")"
# What the new version asks of plant IT: companies whose labels would print without their
# inspection number.
sem_sif=$(psql_ -At -c "SELECT string_agg(codigo_empresa::text, ' ' ORDER BY codigo_empresa)
                          FROM kolma_fis.empresa WHERE numero_sif IS NULL") || sem_sif=""
for empresa in $sem_sif; do
    echo "empresa $empresa sem número SIF: kolma-planta -d $DB sif $empresa NUMERO"
done
