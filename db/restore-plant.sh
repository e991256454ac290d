#!/bin/sh
# Restores a plant database from a backup of backup-plant.sh, on the server given by the libpq
# environment (PGHOST, PGPORT, PGUSER = a superuser, PGPASSWORD), stations stopped:
#
#   db/restore-plant.sh DBNAME DUMPFILE [--roles ROLESFILE] [--replace]
#
# --roles first creates the roles the backup's cluster had and this one lacks, and gives every role
# of the file its attributes and password hash back (on a new server: the operators' logins and
# the role kolma_user). The dump is restored into a new database in one transaction; only when it
# is whole does it take the name DBNAME, and an existing DBNAME is dropped then, with --replace
# (without it an existing database is refused). See db/README.md, "Backups".
set -eu

uso() {
    echo "uso: $0 DBNAME DUMPFILE [--roles ROLESFILE] [--replace]" >&2
    exit 2
}

DB=""
DUMP=""
PAPEIS=""
SUBSTITUIR=0
while [ $# -gt 0 ]; do
    case "$1" in
        --roles) [ $# -ge 2 ] || uso; PAPEIS=$2; shift ;;
        --replace) SUBSTITUIR=1 ;;
        -h|--help) uso ;;
        -*) echo "opção desconhecida: $1" >&2; uso ;;
        *) if [ -z "$DB" ]; then DB=$1; elif [ -z "$DUMP" ]; then DUMP=$1; else uso; fi ;;
    esac
    shift
done
[ -n "$DB" ] && [ -n "$DUMP" ] || uso
[ -r "$DUMP" ] || { echo "não foi possível ler $DUMP" >&2; exit 2; }
[ -z "$PAPEIS" ] || [ -r "$PAPEIS" ] || { echo "não foi possível ler $PAPEIS" >&2; exit 2; }

PGOPTIONS="${PGOPTIONS:-} -c client_min_messages=warning"
export PGOPTIONS
PSQL="psql -X -q -v ON_ERROR_STOP=1"
MANUTENCAO=${KOLMA_MAINTENANCE_DB:-postgres}

existe() {
    printf "SELECT count(*) FROM pg_database WHERE datname = :'nome';\n" | \
        $PSQL -d "$MANUTENCAO" -At -v nome="$1"
}
if [ "$(existe "$DB")" != 0 ] && [ "$SUBSTITUIR" -eq 0 ]; then
    echo "o banco \"$DB\" já existe (--replace o substitui pela cópia restaurada)" >&2
    exit 1
fi

if [ -n "$PAPEIS" ]; then
    # pg_dumpall's CREATE ROLE fails on a role this cluster has: made only where missing, the
    # ALTER ROLE after it then sets the backup's attributes and password hash either way.
    sed -E 's/^CREATE ROLE (.+);$/DO $kolma$ BEGIN CREATE ROLE \1; EXCEPTION WHEN duplicate_object THEN NULL; END $kolma$;/' \
        "$PAPEIS" | $PSQL --single-transaction -d "$MANUTENCAO"
    echo "papéis restaurados de $PAPEIS"
fi

NOVO="${DB}_restaurando"
if [ "$(existe "$NOVO")" != 0 ]; then
    printf 'DROP DATABASE :"nome" WITH (FORCE);\n' | $PSQL -d "$MANUTENCAO" -v nome="$NOVO"
fi
printf "CREATE DATABASE :\"nome\" TEMPLATE template0 ENCODING 'UTF8';\n" | \
    $PSQL -d "$MANUTENCAO" -v nome="$NOVO"
if ! pg_restore --exit-on-error --single-transaction -d "$NOVO" "$DUMP"; then
    printf 'DROP DATABASE IF EXISTS :"nome" WITH (FORCE);\n' | $PSQL -d "$MANUTENCAO" -v nome="$NOVO" || true
    echo "falha ao restaurar $DUMP; o banco \"$DB\" ficou como estava" >&2
    exit 1
fi
# The dump carries no per-database settings (search_path): the plant sets them again itself.
$PSQL -d "$NOVO" -c "DO \$\$ BEGIN PERFORM kolma.configurar_banco(); END \$\$" -c "ANALYZE"

if [ "$(existe "$DB")" != 0 ]; then
    printf 'DROP DATABASE :"nome" WITH (FORCE);\n' | $PSQL -d "$MANUTENCAO" -v nome="$DB"
fi
printf 'ALTER DATABASE :"novo" RENAME TO :"nome";\n' | $PSQL -d "$MANUTENCAO" -v novo="$NOVO" -v nome="$DB"
versao=$($PSQL -d "$DB" -At -c "SELECT kolma.versao_banco()")
echo "banco \"$DB\" restaurado de $DUMP na versão $versao"
