-- Deploy kolma:carimbo_truncado to pg
-- requires: versao_banco
-- Stamps are truncated to the second, never rounded up to a second that has not come yet
-- (LOCALTIMESTAMP(0) rounds): the audit log, the reversal log, the second copy, the layout use
-- and the columns' defaults.

BEGIN;

CREATE OR REPLACE FUNCTION kolma.grava_log_kolma(p_form varchar, p_action varchar, p_observacao varchar)
RETURNS void
LANGUAGE plpgsql VOLATILE
AS $$
BEGIN
    INSERT INTO kolma.log_kolma (usuario, data, form, action, observacao)
    VALUES (SESSION_USER, date_trunc('second', LOCALTIMESTAMP), p_form, p_action, p_observacao);
EXCEPTION WHEN OTHERS THEN
    NULL;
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

    INSERT INTO kolma.log_kolma (usuario, data, form, action, observacao)
    VALUES (SESSION_USER, date_trunc('second', LOCALTIMESTAMP), 'PKG_REGISTRO_ABATE', 'ESTORNO',
            'ID_REGISTRO_ABATE:' || v_id || '; BANDA:' || v_banda);
END;
$$;

CREATE OR REPLACE FUNCTION kolma_pec.registrar_impressao_etiqueta(p_cracha varchar,
                                                       p_data_abate timestamp,
                                                       p_codigo_empresa numeric,
                                                       p_segunda_via numeric)
RETURNS integer
LANGUAGE plpgsql VOLATILE
AS $$
DECLARE
    v_linhas integer := 0;
BEGIN
    IF COALESCE(p_segunda_via, 0) <> 0 THEN
        UPDATE kolma_pec.registro_abate
           SET segunda_via                   = 1,
               usuario_segunda_via           = btrim(SESSION_USER),
               procedencia_imp_segunda_via   = procedencia_final,
               procedencia_imp_segunda_via_b = procedencia_final_b,
               data_imp_segunda_via          = date_trunc('second', LOCALTIMESTAMP)
         WHERE substr(cracha, 1, 4) = substr(p_cracha, 1, 4)
           AND data_abate     = p_data_abate::date
           AND codigo_empresa = p_codigo_empresa::integer
           AND COALESCE(imprimiu, 0) = 1;
        GET DIAGNOSTICS v_linhas = ROW_COUNT;
        IF v_linhas > 0 THEN
            RETURN v_linhas;
        END IF;
    END IF;
    -- first printing (also a second copy of a record never printed)
    UPDATE kolma_pec.registro_abate
       SET imprimiu                = 1,
           procedencia_impressao   = procedencia_final,
           procedencia_impressao_b = procedencia_final_b
     WHERE substr(cracha, 1, 4) = substr(p_cracha, 1, 4)
       AND data_abate     = p_data_abate::date
       AND codigo_empresa = p_codigo_empresa::integer;
    GET DIAGNOSTICS v_linhas = ROW_COUNT;
    RETURN v_linhas;
END;
$$;

CREATE OR REPLACE FUNCTION kolma_ven.pkg_layout_exp_setar_data_utilizacao(p_id_layout_exp numeric)
RETURNS void
LANGUAGE sql VOLATILE
AS $$
    UPDATE kolma_ven.layout_exp
       SET data_utilizacao    = date_trunc('second', LOCALTIMESTAMP),
           usuario_utilizacao = SESSION_USER
     WHERE id_layout_exp = p_id_layout_exp::integer;
$$;

ALTER TABLE kolma_ven.layout_exp ALTER COLUMN data_cadastro SET DEFAULT date_trunc('second', LOCALTIMESTAMP);
ALTER TABLE kolma_mat.historico_bloqueio_endereco ALTER COLUMN data SET DEFAULT date_trunc('second', LOCALTIMESTAMP);
ALTER TABLE kolma_mat.integracao_log ALTER COLUMN data_inclusao SET DEFAULT date_trunc('second', LOCALTIMESTAMP);
ALTER TABLE kolma_pcp.pacote_grf ALTER COLUMN data_cadastro SET DEFAULT date_trunc('second', LOCALTIMESTAMP);
ALTER TABLE kolma_pec.carcaca_pesagem_ecotrace ALTER COLUMN data_inclusao SET DEFAULT date_trunc('second', LOCALTIMESTAMP);
ALTER TABLE kolma_pec.registro_abate ALTER COLUMN data_inclusao SET DEFAULT date_trunc('second', LOCALTIMESTAMP);
ALTER TABLE kolma_pec.registro_abate_ocorrencia ALTER COLUMN data_inclusao SET DEFAULT date_trunc('second', LOCALTIMESTAMP);
ALTER TABLE kolma_pec.historico_anomalia ALTER COLUMN data_inclusao SET DEFAULT date_trunc('second', LOCALTIMESTAMP);
ALTER TABLE kolma_pec.historico_abertura_camara ALTER COLUMN data SET DEFAULT date_trunc('second', LOCALTIMESTAMP);

COMMIT;
