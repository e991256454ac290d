#!/bin/sh
# Routine backup of a plant database on the server given by the libpq environment (PGHOST,
# PGPORT, PGUSER = a superuser, PGPASSWORD or ~/.pgpass; as the postgres system user on the
# database host, none is needed): the database with pg_dump (custom format, what
# restore-plant.sh takes), the cluster's roles with pg_dumpall --roles-only, and with --base a
# copy of the whole cluster with pg_basebackup. The files hold password hashes and the services'
# passwords: they are made readable by their owner only, and a file is named as finished only
# once it is whole. The newest N backups of each kind are kept (--keep, default 14; 0 keeps all).
#
#   db/backup-plant.sh DBNAME [--dir DIR] [--keep N] [--base]
#
# DIR defaults to /var/backups/kolma. See db/README.md, "Backups".
set -eu
umask 077

uso() {
    echo "uso: $0 DBNAME [--dir DIR] [--keep N] [--base]" >&2
    exit 2
}

DB=""
PASTA=/var/backups/kolma
MANTER=14
BASE=0
while [ $# -gt 0 ]; do
    case "$1" in
        --dir) [ $# -ge 2 ] || uso; PASTA=$2; shift ;;
        --keep) [ $# -ge 2 ] || uso; MANTER=$2; shift ;;
        --base) BASE=1 ;;
        -h|--help) uso ;;
        -*) echo "opção desconhecida: $1" >&2; uso ;;
        *) [ -z "$DB" ] || uso; DB=$1 ;;
    esac
    shift
done
[ -n "$DB" ] || uso
case "$MANTER" in
    ''|*[!0-9]*) echo "--keep espera um número de cópias" >&2; exit 2 ;;
esac
case "$DB" in
    */*|.*) echo "nome de banco inválido para um arquivo: $DB" >&2; exit 2 ;;
esac

mkdir -p "$PASTA"
QUANDO=$(date +%Y%m%d-%H%M%S)
HORA='[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]-[0-9][0-9][0-9][0-9][0-9][0-9]'
PARCIAIS=""
# A failed run leaves no half-written file behind that a restore could take for a backup.
limpar() {
    for f in $PARCIAIS; do rm -rf "$f"; done
}
trap limpar EXIT
trap 'exit 1' INT TERM HUP

# Keeps the newest $MANTER of the files matching the pattern (their names sort by time).
descartar_antigos() {
    [ "$MANTER" -gt 0 ] || return 0
    # shellcheck disable=SC2012
    ls -1d "$PASTA"/$1 2>/dev/null | sort -r | tail -n +"$((MANTER + 1))" | while IFS= read -r velho; do
        rm -rf "$velho"
    done
}

DUMP="$PASTA/$DB-$QUANDO.dump"
PARCIAIS="$DUMP.partial"
pg_dump -Fc -f "$DUMP.partial" -d "$DB"
mv "$DUMP.partial" "$DUMP"

PAPEIS="$PASTA/roles-$QUANDO.sql"
PARCIAIS="$PAPEIS.partial"
pg_dumpall --roles-only -f "$PAPEIS.partial"
mv "$PAPEIS.partial" "$PAPEIS"
PARCIAIS=""
echo "$DUMP"
echo "$PAPEIS"

if [ "$BASE" -eq 1 ]; then
    COPIA="$PASTA/base-$QUANDO"
    PARCIAIS="$COPIA.partial"
    pg_basebackup -D "$COPIA.partial" -Ft -z -X stream -c fast
    mv "$COPIA.partial" "$COPIA"
    PARCIAIS=""
    echo "$COPIA"
    descartar_antigos "base-$HORA"
fi
descartar_antigos "$DB-$HORA.dump"
descartar_antigos "roles-$HORA.sql"
