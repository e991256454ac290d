-- Deploy kolma:envio_rastreabilidade_falhas to pg
-- requires: envio_rastreabilidade
-- The hand-off queue as the plant relies on it. A sender claims a row in a short transaction of
-- its own (SITUACAO 'S', its station in ESTACAO_ENVIO, a lease until PRAZO_ENVIO, a mark of the
-- claim in MARCA_ENVIO), sends with no transaction open, and marks it sent ('E') or waiting again
-- ('P') after a pause; a row whose lease ran out is claimed again by any sender. Only the earlier
-- rows of the same slaughter record hold a row back. A failure to reach the service
-- (FALHA_TRANSPORTE 1) is retried without limit and its pause ends when any exchange succeeds; a
-- refusal counts in RECUSAS, and past the plant's limit (KOLMA.CONFIG_KOLMA) the row is failed
-- ('F') until a supervisor sends it again. Sent and cancelled rows older than the plant's number
-- of days are deleted by the senders.

BEGIN;

ALTER TABLE kolma_pec.envio_rastreabilidade
    DROP CONSTRAINT ck_envio_rastreabilidade_situacao,
    ADD CONSTRAINT ck_envio_rastreabilidade_situacao CHECK (situacao IN ('P', 'S', 'E', 'X', 'F')),
    ADD COLUMN recusas          integer       NOT NULL DEFAULT 0,
    ADD COLUMN falha_transporte smallint      NOT NULL DEFAULT 0,
    ADD COLUMN prazo_envio      timestamp(3),
    ADD COLUMN marca_envio      bigint;

-- Waiting and being sent: what the senders look at, in order; the record's earlier rows.
DROP INDEX kolma_pec.ix_envio_rastreabilidade_pendente;
DROP INDEX kolma_pec.ix_envio_rastreabilidade_registro;
CREATE INDEX ix_envio_rastreabilidade_pendente
    ON kolma_pec.envio_rastreabilidade (id_envio_rastreabilidade)
 WHERE situacao IN ('P', 'S');
CREATE INDEX ix_envio_rastreabilidade_registro
    ON kolma_pec.envio_rastreabilidade (id_registro_abate, id_envio_rastreabilidade)
 WHERE situacao IN ('P', 'S', 'F');
CREATE INDEX ix_envio_rastreabilidade_falha
    ON kolma_pec.envio_rastreabilidade (id_envio_rastreabilidade)
 WHERE situacao = 'F';
-- The purge of old sent and cancelled rows.
CREATE INDEX ix_envio_rastreabilidade_expurgo
    ON kolma_pec.envio_rastreabilidade (data_criacao)
 WHERE situacao IN ('E', 'X');

-- The senders delete what the purge finds.
GRANT DELETE ON kolma_pec.envio_rastreabilidade TO kolma_user;

-- Plant settings: refusals before a request is failed; days sent and cancelled rows are kept.
ALTER TABLE kolma.config_kolma
    ADD COLUMN envio_rastreabilidade_recusas smallint DEFAULT 5
        CONSTRAINT ck_config_kolma_envio_recusas CHECK (envio_rastreabilidade_recusas >= 1),
    ADD COLUMN envio_rastreabilidade_dias    smallint DEFAULT 90
        CONSTRAINT ck_config_kolma_envio_dias CHECK (envio_rastreabilidade_dias >= 1);
UPDATE kolma.config_kolma SET envio_rastreabilidade_recusas = 5, envio_rastreabilidade_dias = 90;

-- A station that loses power or its network leaves a session the server would keep for hours:
-- TCP keepalives on the server side notice it within a minute (20 s idle, then 3 probes 10 s
-- apart), and with it its locks and its open transaction go. (The senders also set
-- idle_in_transaction_session_timeout on their own sessions, which never wait inside one.)
DO $$
BEGIN
    EXECUTE format('ALTER DATABASE %I SET tcp_keepalives_idle = 20', current_database());
    EXECUTE format('ALTER DATABASE %I SET tcp_keepalives_interval = 10', current_database());
    EXECUTE format('ALTER DATABASE %I SET tcp_keepalives_count = 3', current_database());
END;
$$;

CREATE OR REPLACE FUNCTION kolma_pec.pkg_registro_abate_estornar_classificacao_final(p_id_registro_abate numeric,
                                                                          p_banda varchar)
RETURNS void
LANGUAGE plpgsql VOLATILE
AS $$
DECLARE
    v_banda varchar := upper(btrim(p_banda));
    v_id    integer := p_id_registro_abate;
    v_a     boolean;
    v_b     boolean;
BEGIN
    IF v_banda IS NULL OR v_banda NOT IN ('A', 'B', 'AB') THEN
        RAISE EXCEPTION 'Banda "%" inválida para o estorno da classificação.', COALESCE(p_banda, '');
    END IF;
    v_a := v_banda IN ('A', 'AB');
    v_b := v_banda IN ('B', 'AB');

    PERFORM 1 FROM kolma_pec.registro_abate r WHERE r.id_registro_abate = v_id FOR UPDATE;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Registro de abate % não encontrado.', p_id_registro_abate;
    END IF;

    UPDATE kolma_pec.registro_abate r
       SET classificado             = CASE WHEN v_a THEN 0    ELSE r.classificado END,
           classificado_dif         = CASE WHEN v_a THEN 0    ELSE r.classificado_dif END,
           usuario_classificacao    = CASE WHEN v_a THEN NULL ELSE r.usuario_classificacao END,
           data_classificacao       = CASE WHEN v_a THEN NULL ELSE r.data_classificacao END,
           id_endereco_almoxarifado = CASE WHEN v_a THEN NULL ELSE r.id_endereco_almoxarifado END,
           procedencia_classfinal   = CASE WHEN v_a THEN NULL ELSE r.procedencia_classfinal END,
           classificado_banda_b       = CASE WHEN v_b THEN 0    ELSE r.classificado_banda_b END,
           classificado_dif_banda_b   = CASE WHEN v_b THEN 0    ELSE r.classificado_dif_banda_b END,
           usuario_class_banda_b      = CASE WHEN v_b THEN NULL ELSE r.usuario_class_banda_b END,
           data_class_banda_b         = CASE WHEN v_b THEN NULL ELSE r.data_class_banda_b END,
           id_endereco_almoxarifado_b = CASE WHEN v_b THEN NULL ELSE r.id_endereco_almoxarifado_b END,
           procedencia_classfinal_b   = CASE WHEN v_b THEN NULL ELSE r.procedencia_classfinal_b END
     WHERE r.id_registro_abate = v_id;

    UPDATE kolma_pec.registro_abate r
       SET ultima_banda_classificada = CASE
               WHEN r.classificado = 1 AND r.classificado_banda_b = 1 THEN r.ultima_banda_classificada
               WHEN r.classificado = 1 THEN 'A'
               WHEN r.classificado_banda_b = 1 THEN 'B'
           END
     WHERE r.id_registro_abate = v_id;

    DELETE FROM kolma_pec.registro_abate_ocorrencia o
     WHERE o.id_registro_abate = v_id
       AND (v_banda = 'AB' OR COALESCE(o.banda, 'AB') = v_banda);

    DELETE FROM kolma_pec.historico_anomalia h
     WHERE h.id_registro_abate = v_id
       AND h.ponto_controle = 'FIN'
       AND (v_banda = 'AB' OR COALESCE(h.banda, 'AB') = v_banda);

    -- A classification reversed before it went out is not sent, nor sent again when it had
    -- failed. A hand-off being sent (claimed under a lease) is left alone: the line never waits
    -- on the service; its sender checks the half again should it have to claim it once more.
    UPDATE kolma_pec.envio_rastreabilidade e
       SET situacao = 'X'
     WHERE e.id_envio_rastreabilidade IN (
               SELECT f.id_envio_rastreabilidade
                 FROM kolma_pec.envio_rastreabilidade f
                WHERE f.id_registro_abate = v_id
                  AND f.situacao IN ('P', 'F')
                  AND f.tipo = 'C'
                  AND (v_banda = 'AB' OR f.banda = 'AB' OR f.banda = v_banda)
                  FOR UPDATE SKIP LOCKED);

    INSERT INTO kolma.log_kolma (usuario, data, form, action, observacao)
    VALUES (SESSION_USER, date_trunc('second', LOCALTIMESTAMP), 'PKG_REGISTRO_ABATE', 'ESTORNO',
            'ID_REGISTRO_ABATE:' || v_id || '; BANDA:' || v_banda);
END;
$$;

COMMIT;
