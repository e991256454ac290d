-- KOLMA_PEC: slaughter record routines (PKG_REGISTRO_ABATE,
-- PKG_HISTORICO_ANOMALIA) and the classification trigger.

-- Eligibility of a carcass half once its anomalies are applied: the half's
-- own eligibility while no anomaly of the half disqualifies it, otherwise the
-- most demanding active eligibility, not above the own one, that none of the
-- half's anomaly reasons disqualifies. Anomalies noted for 'AB' count for
-- both halves.
CREATE FUNCTION kolma_pec.procedencia_apos_anomalias(p_id_registro_abate integer,
                                                     p_banda varchar,
                                                     p_origem integer)
RETURNS integer
LANGUAGE plpgsql STABLE
AS $$
BEGIN
    -- In PL/pgSQL the plan is kept for the session; a SQL function's body
    -- (not inlinable) is planned again on every call, which every save's
    -- classification trigger paid.
    RETURN (
    WITH motivos AS (
        SELECT dm.id_destino_abate
          FROM kolma_pec.historico_anomalia h
          JOIN kolma_pec.destino_abate_motivo dm
            ON dm.motivo_desclassificacao = h.motivo_desclassificacao
           AND dm.desclassifica = 1
          JOIN kolma_pec.motivo_desclassificacao m
            ON m.sigla = h.motivo_desclassificacao
           AND COALESCE(m.ativo, 1) = 1
         WHERE h.id_registro_abate = p_id_registro_abate
           AND COALESCE(h.banda, 'AB') IN (p_banda, 'AB')
    )
    SELECT CASE
             WHEN p_origem IS NULL
               OR NOT EXISTS (SELECT 1 FROM motivos WHERE motivos.id_destino_abate = p_origem)
             THEN p_origem
             ELSE COALESCE(
                    (SELECT d.id_destino_abate
                       FROM kolma_pec.destino_abate d
                      WHERE d.ativo = 1
                        AND d.tipo_destino = 'P'
                        AND d.prioridade >= COALESCE((SELECT o.prioridade
                                                        FROM kolma_pec.destino_abate o
                                                       WHERE o.id_destino_abate = p_origem), 0)
                        AND NOT EXISTS (SELECT 1 FROM motivos WHERE motivos.id_destino_abate = d.id_destino_abate)
                      ORDER BY d.prioridade, d.id_destino_abate
                      LIMIT 1),
                    p_origem)
           END);
END;
$$;

-- The station clears USUARIO_CLASSIFICACAO and never writes
-- DATA_CLASSIFICACAO; the database stamps both when half A (or the whole
-- carcass) becomes classified, and sets the eligibility after the final
-- classification of each half that becomes classified. Nothing is cleared.
-- The stamp is truncated to the second as the station's half-B stamp is:
-- LOCALTIMESTAMP(0) rounds to a second that has not come yet.
CREATE FUNCTION kolma_pec.trg_registro_abate_classificacao()
RETURNS trigger
LANGUAGE plpgsql
AS $$
DECLARE
    v_lote_destino integer;
    v_a boolean;   -- half A becomes classified in this statement
    v_b boolean;
BEGIN
    IF TG_OP = 'INSERT' THEN
        v_a := NEW.classificado = 1;
        v_b := NEW.classificado_banda_b = 1;
        IF v_a THEN
            -- loads may bring their own stamp
            NEW.data_classificacao    := COALESCE(NEW.data_classificacao, date_trunc('second', LOCALTIMESTAMP));
            NEW.usuario_classificacao := COALESCE(NULLIF(NEW.usuario_classificacao, ''), SESSION_USER);
        END IF;
        v_a := v_a AND NEW.procedencia_classfinal IS NULL;
        v_b := v_b AND NEW.procedencia_classfinal_b IS NULL;
    ELSE
        v_a := NEW.classificado = 1 AND OLD.classificado IS DISTINCT FROM 1;
        v_b := NEW.classificado_banda_b = 1 AND OLD.classificado_banda_b IS DISTINCT FROM 1;
        IF v_a THEN
            NEW.data_classificacao    := date_trunc('second', LOCALTIMESTAMP);
            NEW.usuario_classificacao := SESSION_USER;
        END IF;
    END IF;

    IF v_a OR v_b THEN
        SELECT l.id_destino_abate INTO v_lote_destino
          FROM kolma_pec.lote_abate l
         WHERE l.id_lote_abate = NEW.id_lote_abate;
    END IF;
    IF v_a THEN
        NEW.procedencia_classfinal := kolma_pec.procedencia_apos_anomalias(
            NEW.id_registro_abate, 'A', COALESCE(NEW.procedencia_final, v_lote_destino));
    END IF;
    IF v_b THEN
        NEW.procedencia_classfinal_b := kolma_pec.procedencia_apos_anomalias(
            NEW.id_registro_abate, 'B', COALESCE(NEW.procedencia_final_b, NEW.procedencia_final, v_lote_destino));
    END IF;
    RETURN NEW;
END;
$$;

-- Loads that bring stamps and eligibilities of their own skip the function.
CREATE TRIGGER trg_registro_abate_classificacao_ins
BEFORE INSERT ON kolma_pec.registro_abate
FOR EACH ROW
WHEN (   (NEW.classificado = 1
          AND (   NEW.data_classificacao IS NULL OR COALESCE(NEW.usuario_classificacao, '') = ''
               OR NEW.procedencia_classfinal IS NULL))
      OR (NEW.classificado_banda_b = 1 AND NEW.procedencia_classfinal_b IS NULL))
EXECUTE FUNCTION kolma_pec.trg_registro_abate_classificacao();

CREATE TRIGGER trg_registro_abate_classificacao_upd
BEFORE UPDATE ON kolma_pec.registro_abate
FOR EACH ROW
WHEN (   (NEW.classificado = 1 AND OLD.classificado IS DISTINCT FROM 1)
      OR (NEW.classificado_banda_b = 1 AND OLD.classificado_banda_b IS DISTINCT FROM 1))
EXECUTE FUNCTION kolma_pec.trg_registro_abate_classificacao();

-- An anomaly recorded or removed after a half was classified (the reasons
-- dialog downgrades every half of an address) moves that half's eligibility.
CREATE FUNCTION kolma_pec.trg_historico_anomalia_procedencia()
RETURNS trigger
LANGUAGE plpgsql
AS $$
DECLARE
    v_id integer := CASE WHEN TG_OP = 'DELETE' THEN OLD.id_registro_abate ELSE NEW.id_registro_abate END;
BEGIN
    UPDATE kolma_pec.registro_abate r
       SET procedencia_classfinal =
               CASE WHEN r.classificado = 1
                    THEN kolma_pec.procedencia_apos_anomalias(r.id_registro_abate, 'A',
                             COALESCE(r.procedencia_final, l.id_destino_abate))
                    ELSE r.procedencia_classfinal END,
           procedencia_classfinal_b =
               CASE WHEN r.classificado_banda_b = 1
                    THEN kolma_pec.procedencia_apos_anomalias(r.id_registro_abate, 'B',
                             COALESCE(r.procedencia_final_b, r.procedencia_final, l.id_destino_abate))
                    ELSE r.procedencia_classfinal_b END
      FROM kolma_pec.lote_abate l
     WHERE r.id_registro_abate = v_id
       AND l.id_lote_abate = r.id_lote_abate
       AND (r.classificado = 1 OR r.classificado_banda_b = 1);
    RETURN NULL;
END;
$$;

CREATE TRIGGER trg_historico_anomalia_procedencia
AFTER INSERT OR DELETE ON kolma_pec.historico_anomalia
FOR EACH ROW
EXECUTE FUNCTION kolma_pec.trg_historico_anomalia_procedencia();

-- PKG_REGISTRO_ABATE.ESTORNAR_CLASSIFICACAO_FINAL: undoes the final
-- classification of one half ('A', 'B') or of the whole carcass ('AB') so
-- that the half leaves the classified lists and the record lookup finds it
-- again. The chosen values (species, destination, quality...) stay as hints
-- for the next classification; the state, stamps, address, eligibility,
-- the half's quality occurrences and the anomalies written at this control
-- point go. The caller commits.
CREATE FUNCTION kolma_pec.pkg_registro_abate_estornar_classificacao_final(p_id_registro_abate numeric,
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
    VALUES (SESSION_USER, LOCALTIMESTAMP(0), 'PKG_REGISTRO_ABATE', 'ESTORNO',
            'ID_REGISTRO_ABATE:' || v_id || '; BANDA:' || v_banda);
END;
$$;

-- Label printing registration of the label job as one call (the second
-- copy is an anonymous block in Oracle). Returns the rows marked.
CREATE FUNCTION kolma_pec.registrar_impressao_etiqueta(p_cracha varchar,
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
               data_imp_segunda_via          = LOCALTIMESTAMP(0)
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

-- PKG_HISTORICO_ANOMALIA.PROCEDENCIA_REBAIXADA_CAMARA: the eligibility to
-- which the carcasses stored in a chamber on a slaughter day have been
-- downgraded by their anomalies (the least demanding such eligibility);
-- NULL when no half there lost its eligibility. Band 'A' looks at the
-- half-A addresses, 'B' at the half-B addresses, anything else at both.
CREATE FUNCTION kolma_pec.pkg_historico_anomalia_procedencia_rebaixada_camara(p_id_camara numeric,
                                                                             p_data_abate timestamp,
                                                                             p_banda varchar)
RETURNS integer
LANGUAGE sql STABLE
AS $$
    WITH metades AS (
        SELECT r.id_registro_abate, 'A'::varchar AS banda,
               COALESCE(r.procedencia_final, l.id_destino_abate) AS origem
          FROM kolma_pec.registro_abate r
          JOIN kolma_mat.endereco_almoxarifado e ON e.id_endereco_almoxarifado = r.id_endereco_almoxarifado
          JOIN kolma_pec.lote_abate l ON l.id_lote_abate = r.id_lote_abate
         WHERE e.id_camara = p_id_camara
           AND r.data_abate = p_data_abate::date
           AND COALESCE(upper(p_banda), 'AB') <> 'B'
        UNION ALL
        SELECT r.id_registro_abate, 'B'::varchar,
               COALESCE(r.procedencia_final_b, r.procedencia_final, l.id_destino_abate)
          FROM kolma_pec.registro_abate r
          JOIN kolma_mat.endereco_almoxarifado e ON e.id_endereco_almoxarifado = r.id_endereco_almoxarifado_b
          JOIN kolma_pec.lote_abate l ON l.id_lote_abate = r.id_lote_abate
         WHERE e.id_camara = p_id_camara
           AND r.data_abate = p_data_abate::date
           AND COALESCE(upper(p_banda), 'AB') <> 'A'
    ), rebaixadas AS (
        SELECT m.origem,
               kolma_pec.procedencia_apos_anomalias(m.id_registro_abate, m.banda, m.origem) AS destino
          FROM metades m
         WHERE EXISTS (SELECT 1 FROM kolma_pec.historico_anomalia h
                        WHERE h.id_registro_abate = m.id_registro_abate)
    )
    SELECT x.destino
      FROM rebaixadas x
      JOIN kolma_pec.destino_abate d ON d.id_destino_abate = x.destino
     WHERE x.destino IS DISTINCT FROM x.origem
     ORDER BY d.prioridade DESC, d.id_destino_abate
     LIMIT 1;
$$;
