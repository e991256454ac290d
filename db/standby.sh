#!/bin/sh
# The plant database on two machines with Debian's own tools: a streaming standby of the primary,
# its promotion when the primary is lost, the old primary rebuilt as the new standby, and
# synchronous commit to the standby switched on or off. The standby made here can be rewound
# later (WAL hints on, WAL kept), so the switch back needs no whole new copy. Run as root (the
# PostgreSQL tools run as the postgres system user). See db/README.md, "A standby server".
#
#   db/standby.sh make PRIMARY_HOST [--primary-port P] [--user U] [--cluster 15/NAME] [--port P]
#                      [--datadir DIR] [--slot NAME] [--replace]
#   db/standby.sh rebuild NEW_PRIMARY_HOST [--primary-port P] [--user U] [--cluster 15/NAME] [--fresh]
#   db/standby.sh promote [--cluster 15/NAME]
#   db/standby.sh sync on|off [--cluster 15/NAME]
#   db/standby.sh status [--cluster 15/NAME]
#
# The replication login's password comes from ~postgres/.pgpass (never from the command line).
set -eu

uso() {
    sed -n '/^#   db\/standby.sh make/,/^#   db\/standby.sh status/p' "$0" | sed 's/^#   //' >&2
    exit 2
}

[ $# -ge 1 ] || uso
ACAO=$1
shift
ALVO=""
case "$ACAO" in
    make|rebuild)
        [ $# -ge 1 ] || uso
        ALVO=$1
        shift ;;
    sync)
        [ $# -ge 1 ] || uso
        ALVO=$1
        shift
        case "$ALVO" in on|off) ;; *) uso ;; esac ;;
    promote|status) ;;
    *) uso ;;
esac

PORTA_PRIMARIO=5432
USUARIO=replicador
CLUSTER=15/main
PORTA=""
DATADIR=""
SLOT=""
SUBSTITUIR=0
DO_ZERO=0
while [ $# -gt 0 ]; do
    case "$1" in
        --primary-port) PORTA_PRIMARIO=$2; shift ;;
        --user) USUARIO=$2; shift ;;
        --cluster) CLUSTER=$2; shift ;;
        --port) PORTA=$2; shift ;;
        --datadir) DATADIR=$2; shift ;;
        --slot) SLOT=$2; shift ;;
        --replace) SUBSTITUIR=1 ;;
        --fresh) DO_ZERO=1 ;;
        *) echo "opção desconhecida: $1" >&2; uso ;;
    esac
    shift
done

VERSAO=${CLUSTER%%/*}
NOME=${CLUSTER#*/}
BIN=/usr/lib/postgresql/$VERSAO/bin

como_postgres() {
    if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
# Column of pg_lsclusters for this cluster (3 port, 4 status, 6 data directory); empty when none.
coluna() {
    pg_lsclusters -h 2>/dev/null | awk -v v="$VERSAO" -v n="$NOME" -v c="$1" '$1 == v && $2 == n { print $c }'
}
# Debian's psql finds the cluster's port and socket folder from its configuration.
sql() {
    como_postgres psql --cluster "$CLUSTER" -X -At -v ON_ERROR_STOP=1 -d postgres -c "$1"
}
# A copy that may one day be the primary, and be rewound after it: pg_rewind needs WAL hints
# (set before the servers part ways), and the new standby the WAL written while it was away.
configura_para_rebobinar() {
    pg_conftool -s "$VERSAO" "$NOME" set wal_log_hints on
    if ! pg_conftool -s "$VERSAO" "$NOME" show wal_keep_size >/dev/null 2>&1; then
        pg_conftool -s "$VERSAO" "$NOME" set wal_keep_size 1GB
    fi
}
copia_do_primario() { # data directory
    set -- "$1" -h "$ALVO" -p "$PORTA_PRIMARIO" -U "$USUARIO" -D "$1" -R -X stream -c fast -P
    if [ -n "$SLOT" ]; then
        set -- "$@" -C -S "$SLOT"
    fi
    shift
    como_postgres "$BIN/pg_basebackup" "$@"
}

case "$ACAO" in
make)
    if [ -z "$(coluna 2)" ]; then
        set -- "$VERSAO" "$NOME"
        [ -z "$PORTA" ] || set -- "$@" -p "$PORTA"
        [ -z "$DATADIR" ] || set -- "$@" -d "$DATADIR"
        pg_createcluster "$@" >/dev/null
    elif [ "$SUBSTITUIR" -eq 0 ]; then
        echo "o cluster $CLUSTER já existe ($(coluna 6)); --replace apaga os seus dados e o refaz como cópia" >&2
        exit 1
    fi
    DADOS=$(coluna 6)
    pg_ctlcluster "$VERSAO" "$NOME" stop >/dev/null 2>&1 || true
    configura_para_rebobinar
    # Debian keeps the configuration in /etc/postgresql: only the data directory is replaced.
    find "$DADOS" -mindepth 1 -delete
    copia_do_primario "$DADOS"
    pg_ctlcluster "$VERSAO" "$NOME" start
    echo "servidor em espera $CLUSTER (porta $(coluna 3)) recebendo de $ALVO:$PORTA_PRIMARIO"
    ;;
rebuild)
    # The old primary must never start again as a primary: stations would write to it.
    DADOS=$(coluna 6)
    [ -n "$DADOS" ] || { echo "o cluster $CLUSTER não existe" >&2; exit 1; }
    pg_ctlcluster "$VERSAO" "$NOME" stop -m fast >/dev/null 2>&1 || true
    if [ "$DO_ZERO" -eq 0 ]; then
        # Needs wal_log_hints = on (or data checksums) on the old primary before it was lost.
        # Its configuration lives in /etc/postgresql: pg_rewind finishes the crash recovery with it.
        CONF=${PG_CLUSTER_CONF_ROOT:-/etc/postgresql}/$VERSAO/$NOME/postgresql.conf
        if ! como_postgres "$BIN/pg_rewind" --target-pgdata="$DADOS" --config-file="$CONF" -R \
            --source-server="host=$ALVO port=$PORTA_PRIMARIO user=$USUARIO dbname=postgres"; then
            echo "pg_rewind falhou; refaça a cópia inteira com --fresh" >&2
            exit 1
        fi
    else
        find "$DADOS" -mindepth 1 -delete
        copia_do_primario "$DADOS"
    fi
    pg_ctlcluster "$VERSAO" "$NOME" start
    echo "$CLUSTER refeito como servidor em espera de $ALVO:$PORTA_PRIMARIO"
    ;;
promote)
    pg_ctlcluster "$VERSAO" "$NOME" promote
    for _ in $(seq 60); do
        [ "$(sql "SELECT pg_is_in_recovery()")" = f ] && break
        sleep 1
    done
    # The copy may carry the old primary's synchronous_standby_names: with no standby behind it,
    # every save would wait for good.
    sql "ALTER SYSTEM RESET synchronous_standby_names" >/dev/null
    sql "SELECT pg_reload_conf()" >/dev/null
    # The new timeline reaches the control file only with a checkpoint; pg_rewind reads it there,
    # and an old primary rebuilt before it would find "no rewind required" and never catch up.
    sql "CHECKPOINT" >/dev/null
    echo "$CLUSTER promovido a servidor principal (commit síncrono: off)"
    ;;
sync)
    # On the primary. On: a commit returns only once the standby has it, and waits (without
    # limit) while no standby is connected; off again while the standby is down.
    if [ "$ALVO" = on ]; then
        sql "ALTER SYSTEM SET synchronous_standby_names = '*'" >/dev/null
    else
        sql "ALTER SYSTEM RESET synchronous_standby_names" >/dev/null
    fi
    sql "SELECT pg_reload_conf()" >/dev/null
    echo "commit síncrono: $ALVO"
    ;;
status)
    if [ "$(sql "SELECT pg_is_in_recovery()")" = t ]; then
        echo "$CLUSTER: servidor em espera"
        sql "SELECT 'recebendo de ' || sender_host || ':' || sender_port || ', ' || status FROM pg_stat_wal_receiver"
    else
        # Any standby name list makes commits wait for a standby ("sync on" sets '*').
        if [ -n "$(sql "SHOW synchronous_standby_names")" ]; then SINCRONO=on; else SINCRONO=off; fi
        echo "$CLUSTER: servidor principal, commit síncrono: $SINCRONO"
        sql "SELECT 'em espera: ' || coalesce(host(client_addr), 'local') || ' ' || state || ' ' || sync_state FROM pg_stat_replication"
    fi
    ;;
esac
