-- Revert kolma:envio_rastreabilidade_falhas from pg

BEGIN;

DO $$
BEGIN
    EXECUTE format('ALTER DATABASE %I RESET tcp_keepalives_idle', current_database());
    EXECUTE format('ALTER DATABASE %I RESET tcp_keepalives_interval', current_database());
    EXECUTE format('ALTER DATABASE %I RESET tcp_keepalives_count', current_database());
END;
$$;

ALTER TABLE kolma.config_kolma
    DROP COLUMN envio_rastreabilidade_recusas,
    DROP COLUMN envio_rastreabilidade_dias;

REVOKE DELETE ON kolma_pec.envio_rastreabilidade FROM kolma_user;

-- What was being sent or had failed waits again, as the earlier queue knew only that.
UPDATE kolma_pec.envio_rastreabilidade SET situacao = 'P' WHERE situacao IN ('S', 'F');

DROP INDEX kolma_pec.ix_envio_rastreabilidade_expurgo;
DROP INDEX kolma_pec.ix_envio_rastreabilidade_falha;
DROP INDEX kolma_pec.ix_envio_rastreabilidade_registro;
DROP INDEX kolma_pec.ix_envio_rastreabilidade_pendente;
CREATE INDEX ix_envio_rastreabilidade_pendente
    ON kolma_pec.envio_rastreabilidade (id_envio_rastreabilidade)
 WHERE situacao = 'P';
CREATE INDEX ix_envio_rastreabilidade_registro
    ON kolma_pec.envio_rastreabilidade (id_registro_abate)
 WHERE situacao = 'P';

ALTER TABLE kolma_pec.envio_rastreabilidade
    DROP CONSTRAINT ck_envio_rastreabilidade_situacao,
    ADD CONSTRAINT ck_envio_rastreabilidade_situacao CHECK (situacao IN ('P', 'E', 'X')),
    DROP COLUMN recusas,
    DROP COLUMN falha_transporte,
    DROP COLUMN prazo_envio,
    DROP COLUMN marca_envio;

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

    -- A classification reversed before it went out is not sent. A hand-off a
    -- sender holds is on its way already: skipped, not waited for (the line
    -- never waits on the service).
    UPDATE kolma_pec.envio_rastreabilidade e
       SET situacao = 'X'
     WHERE e.id_envio_rastreabilidade IN (
               SELECT f.id_envio_rastreabilidade
                 FROM kolma_pec.envio_rastreabilidade f
                WHERE f.id_registro_abate = v_id
                  AND f.situacao = 'P'
                  AND f.tipo = 'C'
                  AND (v_banda = 'AB' OR f.banda = 'AB' OR f.banda = v_banda)
                  FOR UPDATE SKIP LOCKED);

    INSERT INTO kolma.log_kolma (usuario, data, form, action, observacao)
    VALUES (SESSION_USER, date_trunc('second', LOCALTIMESTAMP), 'PKG_REGISTRO_ABATE', 'ESTORNO',
            'ID_REGISTRO_ABATE:' || v_id || '; BANDA:' || v_banda);
END;
$$;

COMMIT;
