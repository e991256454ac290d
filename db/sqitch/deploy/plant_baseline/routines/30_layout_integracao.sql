-- KOLMA_VEN.PKG_LAYOUT_EXP and KOLMA_MAT.PKG_INTEGRACAO_LOG, plus a helper
-- for label data queries.

-- PKG_LAYOUT_EXP.SETAR_DATA_UTILIZACAO: records that a layout was used.
CREATE FUNCTION kolma_ven.pkg_layout_exp_setar_data_utilizacao(p_id_layout_exp numeric)
RETURNS void
LANGUAGE sql VOLATILE
AS $$
    UPDATE kolma_ven.layout_exp
       SET data_utilizacao    = LOCALTIMESTAMP(0),
           usuario_utilizacao = SESSION_USER
     WHERE id_layout_exp = p_id_layout_exp::integer;
$$;

-- PKG_INTEGRACAO_LOG.INSERIR_LOG_ECOTRACE: one row per exchange with a
-- service. DATAHORA comes as text 'dd/mm/yyyy  hh:mm:ss' from the client's
-- clock; it is kept as sent and also parsed when it reads as a date.
CREATE FUNCTION kolma_mat.pkg_integracao_log_inserir_log_ecotrace(p_id_integracao_recurso numeric,
                                                                  p_datahora varchar,
                                                                  p_identificador varchar,
                                                                  p_chave numeric,
                                                                  p_situacao varchar,
                                                                  p_json_envio text,
                                                                  p_json_retorno text,
                                                                  p_mensagem_retorno text)
RETURNS void
LANGUAGE plpgsql VOLATILE
AS $$
DECLARE
    v_data_hora timestamp(0);
BEGIN
    BEGIN
        v_data_hora := to_timestamp(p_datahora, 'DD/MM/YYYY HH24:MI:SS')::timestamp(0);
    EXCEPTION WHEN OTHERS THEN
        v_data_hora := NULL;
    END;
    INSERT INTO kolma_mat.integracao_log
           (id_integracao_recurso, datahora, data_hora, identificador, chave, situacao,
            json_envio, json_retorno, mensagem_retorno)
    VALUES (p_id_integracao_recurso, left(p_datahora, 30), v_data_hora, left(p_identificador, 1000),
            p_chave, left(p_situacao, 30), p_json_envio, NULLIF(p_json_retorno, ''), p_mensagem_retorno);
END;
$$;

-- Text as hexadecimal UTF-16LE code units (4 digits per character, low byte
-- first), the form that "<<UNICODE column>>" placeholders of ZPL templates
-- decode. Characters outside the basic plane are not expected on labels.
CREATE FUNCTION kolma.texto_para_hex_utf16(p_texto text)
RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
AS $$
    SELECT COALESCE(upper(string_agg(lpad(to_hex(ascii(c) & 255), 2, '0')
                                     || lpad(to_hex((ascii(c) >> 8) & 255), 2, '0'), '' ORDER BY i)), '')
      FROM unnest(string_to_array(p_texto, NULL)) WITH ORDINALITY AS t(c, i);
$$;
