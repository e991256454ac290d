#!/bin/sh
# Smoke check of the plant database: builds a demo plant from scratch and
# asserts the behaviour of the plant routines. Run on a throwaway cluster:
#
#   pg_virtualenv -v 15 db/check.sh
#
# Exits non-zero on the first failure.
set -eu

DIR=$(cd "$(dirname "$0")" && pwd)
PSQL="psql -X -q -v ON_ERROR_STOP=1"
PGOPTIONS="${PGOPTIONS:-} -c client_min_messages=warning"
export PGOPTIONS

# Passwords of this run only.
aleatorio() { od -An -N32 -tx1 /dev/urandom | tr -d ' \n' | tr a-f A-F | cut -c1-29; }
KOLMA_ROLE_PASSWORD=${KOLMA_ROLE_PASSWORD:-$(aleatorio)}
KOLMA_DEMO_PASSWORD=${KOLMA_DEMO_PASSWORD:-$(aleatorio)}
export KOLMA_ROLE_PASSWORD KOLMA_DEMO_PASSWORD

DB=kolma_check_$$
DB_HIST=kolma_check_hist_$$
DB_COPIA=kolma_check_copia_$$
limpar() {
    for d in "$DB" "$DB_HIST" "$DB_COPIA"; do
        printf 'DROP DATABASE IF EXISTS :"d" WITH (FORCE);\n' | $PSQL -d postgres -v d="$d" >/dev/null 2>&1 || true
    done
}
trap limpar EXIT

falha() { echo "FALHOU: $*" >&2; exit 1; }

# Assertion helper created in each session that asserts; a failing
# assertion raises and stops psql (ON_ERROR_STOP).
AFIRMA='CREATE FUNCTION pg_temp.afirma(ok boolean, o_que text) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    IF ok IS DISTINCT FROM true THEN RAISE EXCEPTION '"'"'FALHOU: %'"'"', o_que; END IF;
END $$;'

echo "== criação"
"$DIR/create-plant.sh" "$DB" --demo >/dev/null
if "$DIR/create-plant.sh" "$DB" --demo >/dev/null 2>&1; then
    falha "create-plant.sh aceitou um banco existente sem --drop"
fi
"$DIR/create-plant.sh" "$DB_HIST" --demo --history-days 2 >/dev/null
n=$($PSQL -d "$DB_HIST" -At -c "SELECT count(*) FROM kolma_pec.registro_abate WHERE data_abate < CURRENT_DATE - 1")
[ "$n" = "5400" ] || falha "histórico de 2 dias com $n registros (esperado 5400)"

echo "== cópia por template"
printf 'CREATE DATABASE :"c" TEMPLATE :"t";\n' | $PSQL -d postgres -v c="$DB_COPIA" -v t="$DB_HIST"
{ echo "$AFIRMA"; cat <<'SQL'; } | $PSQL -d "$DB_COPIA" -o /dev/null
-- the copy lost the database-level search_path; the station's session
-- setup and configurar_banco bring it back
SET search_path TO public;
SELECT kolma.set_nls_parameters();
SELECT pg_temp.afirma((SELECT dummy FROM dual) = 'X', 'DUAL após set_nls_parameters numa cópia');
SELECT kolma.configurar_banco();
SQL
s=$($PSQL -d "$DB_COPIA" -At -c "SHOW search_path")
[ "$s" = "kolma_pec, kolma, public" ] || falha "configurar_banco na cópia: search_path = $s"

# Superuser assertions: a failing one raises and stops psql.
{ echo "$AFIRMA"; cat <<'SQL'; } | $PSQL -d "$DB" -o /dev/null
\echo == search_path e DUAL
SELECT pg_temp.afirma(current_setting('search_path') = 'kolma_pec, kolma, public', 'search_path do banco');
SELECT pg_temp.afirma((SELECT dummy FROM dual) = 'X', 'DUAL');

\echo == MONTHS_BETWEEN
SELECT pg_temp.afirma(round(months_between(d1, d2), 10) = round(esperado, 10),
                      format('months_between(%s, %s) = %s, esperado %s', d1, d2, months_between(d1, d2), esperado))
  FROM (VALUES
        ('1995-02-02'::timestamp, '1995-01-01'::timestamp, 1 + 1 / 31.0),      -- Oracle's example
        ('2024-03-15 18:00',      '2024-01-15 06:00',      2),                -- same day: time ignored
        ('2024-01-15',            '2024-03-15',            -2),
        ('2024-03-31',            '2024-02-29',            1),                -- both last days
        ('2024-04-30 23:00',      '2024-03-31',            1),
        ('2025-02-28',            '2024-02-29',            12),
        ('2024-03-30',            '2024-02-29',            1 + 1 / 31.0),      -- only one last day
        ('2024-03-16 12:00',      '2024-03-15',            1.5 / 31),          -- time counts
        ('2024-03-15',            '2024-03-16',            -1 / 31.0)
       ) c(d1, d2, esperado);
SELECT pg_temp.afirma(months_between(LOCALTIMESTAMP(0), DATE '2000-01-01') > 12, 'months_between(timestamp, date)');

\echo == TO_CHAR com NLS, TRUNC e TO_DATE de data
SELECT pg_temp.afirma(kolma.to_char(1234.5, 'FM9G990D00', 'NLS_NUMERIC_CHARACTERS='',.''') = '1.234,50', 'to_char D/G');
SELECT pg_temp.afirma(btrim(kolma.to_char(7, '0000', 'NLS_NUMERIC_CHARACTERS='',.''')) = '0007', 'to_char inteiro');
SELECT pg_temp.afirma(trunc(LOCALTIMESTAMP(0)) - 30 = CURRENT_DATE - 30, 'trunc(sysdate) - 30');
SELECT pg_temp.afirma(to_date(LOCALTIMESTAMP(0)) - 1 = CURRENT_DATE - 1, 'to_date(sysdate) - 1');

\echo == SET_NLS_PARAMETERS
UPDATE kolma.config_kolma SET fuso_horario = 'Etc/GMT-14';
SELECT kolma.set_nls_parameters();
SELECT pg_temp.afirma(current_setting('TimeZone') = 'Etc/GMT-14', 'TimeZone do fuso configurado');
SELECT pg_temp.afirma(current_setting('DateStyle') = 'ISO, DMY', 'DateStyle');
SELECT pg_temp.afirma('03/02/2025'::date = DATE '2025-02-03', 'data dia/mês');
SELECT pg_temp.afirma(abs(extract(epoch FROM LOCALTIMESTAMP(0) - (now() AT TIME ZONE 'UTC')) - 14 * 3600) < 5,
                      'LOCALTIMESTAMP no fuso da planta');
UPDATE kolma.config_kolma SET fuso_horario = NULL;

\echo == procedência rebaixada da câmara
-- demo: record 6 (chamber 1, half A) lost UE through a HEMATOMA: CHN
SELECT pg_temp.afirma(pkg_historico_anomalia_procedencia_rebaixada_camara(1, CURRENT_DATE, 'A') = 2, 'câmara 1 banda A rebaixada para CHN');
SELECT pg_temp.afirma(pkg_historico_anomalia_procedencia_rebaixada_camara(1, CURRENT_DATE, 'B') IS NULL, 'câmara 1 banda B sem rebaixa');
SELECT pg_temp.afirma(pkg_historico_anomalia_procedencia_rebaixada_camara(3, CURRENT_DATE, 'AB') IS NULL, 'câmara 3 sem rebaixa');
SELECT pg_temp.afirma((SELECT procedencia_classfinal FROM registro_abate WHERE id_registro_abate = 6) = 2,
                      'procedência após a classificação do registro 6');
SQL

echo "== empresa por sessão e IN list por sessão"
{ echo "$AFIRMA"; cat <<'SQL'; } | $PSQL -d "$DB" -o /dev/null
SELECT pg_temp.afirma(kolma.pkg_kolma_get_empresa() IS NULL, 'empresa nula antes de SET_EMPRESA');
SELECT kolma.pkg_kolma_set_empresa(2);
SELECT pg_temp.afirma(kolma.pkg_kolma_get_empresa() = 2, 'empresa 2 na sessão');
INSERT INTO kolma.clausula_in (chave, numero) VALUES (99, 1);
SELECT pg_temp.afirma((SELECT count(*) FROM kolma.clausula_in WHERE chave = 99) = 1, 'IN list da própria sessão');
SQL
{ echo "$AFIRMA"; cat <<'SQL'; } | $PSQL -d "$DB" -o /dev/null
SELECT pg_temp.afirma(kolma.pkg_kolma_get_empresa() IS NULL, 'empresa de outra sessão vazou');
SELECT kolma.pkg_kolma_set_empresa(1);
SELECT pg_temp.afirma(kolma.pkg_kolma_get_empresa() = 1, 'empresa 1 na sessão');
SELECT pg_temp.afirma((SELECT count(*) FROM kolma.clausula_in WHERE chave = 99) = 0, 'IN list de outra sessão vazou');
SQL

echo "== papel KOLMA_USER"
# The operator connects with his own login; whether the server asks for
# the password is the cluster's business, the role gate is ours.
export PGPASSWORD="$KOLMA_DEMO_PASSWORD"
if $PSQL -d "$DB" -U operador -c "SELECT 1 FROM kolma_pec.registro_abate LIMIT 1" >/dev/null 2>&1; then
    falha "operador leu REGISTRO_ABATE sem SET ROLE (deveria ser NOINHERIT)"
fi
hash=$($PSQL -d "$DB" -U operador -At -c "SELECT kolma.hash_senha_papel()" 2>&1 || true)
case "$hash" in
    '$2'*) ;;
    *) falha "hash da senha do papel: $hash" ;;
esac
if $PSQL -d "$DB" -U operador -c "SELECT * FROM kolma.senha_papel" >/dev/null 2>&1; then
    falha "operador leu os hashes de senha"
fi

{ echo "$AFIRMA"; cat <<'SQL'; } | $PSQL -d "$DB" -U operador -o /dev/null
SET ROLE kolma_user;
SELECT kolma.set_nls_parameters();
SELECT kolma.pkg_kolma_set_empresa(1);

-- the station's record lookup (company, day, badge prefix, half)
CREATE FUNCTION pg_temp.registro(date, varchar, varchar, integer) RETURNS integer[] LANGUAGE sql AS $$
SELECT array_agg(r.id_registro_abate ORDER BY r.id_registro_abate)
  FROM registro_abate r
  JOIN lote_abate l ON r.id_lote_abate = l.id_lote_abate
 WHERE r.data_abate = $1
   AND (   (COALESCE(r.classificado, 0) = 0 AND $2 = 'A')
        OR (COALESCE(r.classificado_banda_b, 0) = 0 AND $2 = 'B')
        OR (COALESCE(r.classificado, 0) = 0 AND COALESCE(r.classificado_banda_b, 0) = 0 AND $2 = 'AB'))
   AND substr(r.cracha, 1, length($3)) = $3
   AND r.codigo_empresa = $4
$$;

\echo == gatilho da classificação
-- the station clears the user and never writes the date of half A
UPDATE registro_abate SET classificado = 1, usuario_classificacao = '', id_tipificacao = 2, id_qualidade = 1,
                          ultima_banda_classificada = 'A', ultimo_ponto_atualizado = 'FIN'
 WHERE id_registro_abate = 10;
SELECT pg_temp.afirma(usuario_classificacao = 'operador', 'usuário carimbado: ' || COALESCE(usuario_classificacao, '(nulo)'))
  FROM registro_abate WHERE id_registro_abate = 10;
SELECT pg_temp.afirma(data_classificacao BETWEEN LOCALTIMESTAMP(0) - interval '1 minute' AND LOCALTIMESTAMP(0), 'data carimbada')
  FROM registro_abate WHERE id_registro_abate = 10;
SELECT pg_temp.afirma(procedencia_classfinal = 1, 'procedência após a classificação (UE)')
  FROM registro_abate WHERE id_registro_abate = 10;
-- half B and other changes leave the stamp of half A alone
UPDATE registro_abate SET data_classificacao = DATE '2000-01-01', usuario_classificacao = 'outro' WHERE id_registro_abate = 10;
UPDATE registro_abate SET classificado_banda_b = 1, usuario_class_banda_b = SESSION_USER, data_class_banda_b = LOCALTIMESTAMP(0)
 WHERE id_registro_abate = 10;
SELECT pg_temp.afirma(data_classificacao = DATE '2000-01-01' AND usuario_classificacao = 'outro', 'banda B não recarimba a banda A')
  FROM registro_abate WHERE id_registro_abate = 10;
UPDATE registro_abate SET classificado = 0 WHERE id_registro_abate = 10;
SELECT pg_temp.afirma(data_classificacao IS NOT NULL AND usuario_classificacao IS NOT NULL, 'o gatilho não limpa nada')
  FROM registro_abate WHERE id_registro_abate = 10;

\echo == estorno da classificação
-- record 9: only half A classified, the latest of the day
SELECT pg_temp.afirma(pg_temp.registro(CURRENT_DATE, 'A', '0109', 1) IS NULL, 'banda A classificada não é achada');
SELECT kolma_pec.pkg_registro_abate_estornar_classificacao_final(9, 'A');
SELECT pg_temp.afirma(pg_temp.registro(CURRENT_DATE, 'A', '0109', 1) = ARRAY[9], 'banda A estornada é achada de novo');
SELECT pg_temp.afirma(classificado = 0 AND data_classificacao IS NULL AND usuario_classificacao IS NULL
                      AND id_endereco_almoxarifado IS NULL AND ultima_banda_classificada IS NULL,
                      'estado da banda A limpo')
  FROM registro_abate WHERE id_registro_abate = 9;
-- record 5: both halves classified; reversing B keeps A and its occurrence
SELECT kolma_pec.pkg_registro_abate_estornar_classificacao_final(5, 'B');
SELECT pg_temp.afirma(pg_temp.registro(CURRENT_DATE, 'B', '0105', 1) = ARRAY[5], 'banda B estornada é achada');
SELECT pg_temp.afirma(pg_temp.registro(CURRENT_DATE, 'A', '0105', 1) IS NULL, 'banda A continua classificada');
SELECT pg_temp.afirma(classificado = 1 AND classificado_banda_b = 0 AND ultima_banda_classificada = 'A'
                      AND data_class_banda_b IS NULL AND id_endereco_almoxarifado_b IS NULL,
                      'banda B limpa, banda A intacta')
  FROM registro_abate WHERE id_registro_abate = 5;
SELECT pg_temp.afirma((SELECT count(*) FROM registro_abate_ocorrencia WHERE id_registro_abate = 5) = 1,
                      'ocorrência da banda A mantida');
-- record 6: whole carcass; its FIN anomaly goes with it
SELECT kolma_pec.pkg_registro_abate_estornar_classificacao_final(6, 'AB');
SELECT pg_temp.afirma(pg_temp.registro(CURRENT_DATE, 'AB', '0106', 1) = ARRAY[6], 'carcaça inteira estornada é achada');
SELECT pg_temp.afirma(NOT EXISTS (SELECT 1 FROM historico_anomalia WHERE id_registro_abate = 6 AND ponto_controle = 'FIN'),
                      'anomalias da classificação removidas');
-- company filter: the same badge of company 2 is untouched
SELECT pg_temp.afirma(classificado = 1, 'registro da empresa 2 intacto')
  FROM registro_abate WHERE id_registro_abate = 31;
SQL

$PSQL -d "$DB" -U operador >/dev/null 2>&1 <<'SQL' && falha "estorno aceitou banda inválida"
SET ROLE kolma_user;
SELECT kolma_pec.pkg_registro_abate_estornar_classificacao_final(7, 'C');
SQL

echo "OK"
