-- Verify kolma:plant_baseline on pg
-- The objects every plant of this version has (the demo's own are not among them). Also what
-- db/upgrade-plant.sh asks of a plant built before versioned changes before adopting it.

BEGIN;

DO $$
DECLARE
    v_nome text;
    v_faltam text[] := '{}';
BEGIN
    FOREACH v_nome IN ARRAY ARRAY[
        'kolma.clausula_in', 'kolma.clausula_in_sessao', 'kolma.config_kolma', 'kolma.dual', 'kolma.log_kolma',
        'kolma.senha_papel', 'kolma.v_posicao_etiqueta', 'kolma_fis.empresa', 'kolma_mat.almoxarifado',
        'kolma_mat.camara', 'kolma_mat.endereco_almoxarifado', 'kolma_mat.historico_bloqueio_endereco',
        'kolma_mat.integracao_api', 'kolma_mat.integracao_log', 'kolma_mat.integracao_recurso',
        'kolma_mat.motivo_bloqueio_endereco', 'kolma_pcp.arquivos_grf', 'kolma_pcp.arquivos_grf_impressao',
        'kolma_pcp.linha_producao', 'kolma_pcp.pacote_grf', 'kolma_pcp.parametro_balanca',
        'kolma_pec.carcaca_pesagem', 'kolma_pec.carcaca_pesagem_ecotrace', 'kolma_pec.classificacao_pesagem',
        'kolma_pec.destino_abate', 'kolma_pec.destino_abate_motivo', 'kolma_pec.dia', 'kolma_pec.especie_gado',
        'kolma_pec.genero', 'kolma_pec.genero_idade', 'kolma_pec.historico_abertura_camara',
        'kolma_pec.historico_anomalia', 'kolma_pec.idade', 'kolma_pec.item_ordem_compra_gado',
        'kolma_pec.lote_abate', 'kolma_pec.lote_abate_curral', 'kolma_pec.motivo_desclassificacao',
        'kolma_pec.nomenclatura_abate', 'kolma_pec.ocorrencia_qualidade', 'kolma_pec.ordem_compra_gado',
        'kolma_pec.parametros', 'kolma_pec.propriedade_rural', 'kolma_pec.qualidade_carcaca', 'kolma_pec.raca',
        'kolma_pec.registro_abate', 'kolma_pec.registro_abate_ocorrencia', 'kolma_pec.tipificacao_carcaca',
        'kolma_pec.tipificacao_gado', 'kolma_rh.funcionario', 'kolma_ven.entidade', 'kolma_ven.layout_exp',
        'kolma_ven.layout_exp_campo', 'kolma_ven.layout_exp_grf', 'kolma_ven.layout_exp_registro',
        'kolma_ven.produto',
        'kolma_pcp.sq_arquivos_grf_impressao', 'kolma_pec.sq_historico_anomalia',
        'kolma_pec.sq_registro_abate_ocorrencia',
        'kolma.ix_clausula_in_sessao', 'kolma_mat.ix_endereco_almoxarifado_camara',
        'kolma_mat.ix_endereco_almoxarifado_descricao', 'kolma_mat.ix_historico_bloqueio_endereco',
        'kolma_pec.ix_carcaca_pesagem_data', 'kolma_pec.ix_carcaca_pesagem_endereco_sem_peso1',
        'kolma_pec.ix_carcaca_pesagem_endereco_sem_peso2', 'kolma_pec.ix_carcaca_pesagem_lote',
        'kolma_pec.ix_carcaca_pesagem_sem_peso1', 'kolma_pec.ix_carcaca_pesagem_sem_peso2',
        'kolma_pec.ix_historico_abertura_camara', 'kolma_pec.ix_historico_anomalia_registro',
        'kolma_pec.ix_item_ordem_compra_gado_ordem', 'kolma_pec.ix_lote_abate_curral_lote',
        'kolma_pec.ix_lote_abate_data', 'kolma_pec.ix_lote_abate_ordem', 'kolma_pec.ix_registro_abate_cracha',
        'kolma_pec.ix_registro_abate_data_class_banda_b', 'kolma_pec.ix_registro_abate_data_classificacao',
        'kolma_pec.ix_registro_abate_data_sequencia', 'kolma_pec.ix_registro_abate_endereco',
        'kolma_pec.ix_registro_abate_endereco_b', 'kolma_pec.ix_registro_abate_endereco_b_pendente',
        'kolma_pec.ix_registro_abate_endereco_pendente', 'kolma_pec.ix_registro_abate_lote',
        'kolma_pec.ix_registro_abate_ocorrencia_registro', 'kolma_pec.ix_registro_abate_pesagem',
        'kolma_pec.ix_registro_abate_sem_pesagem']
    LOOP
        IF to_regclass(v_nome) IS NULL THEN
            v_faltam := v_faltam || v_nome;
        END IF;
    END LOOP;
    FOREACH v_nome IN ARRAY ARRAY[
        'kolma.configurar_banco()',
        'kolma.grava_log_kolma(character varying,character varying,character varying)',
        'kolma.hash_senha_papel()',
        'kolma.months_between(timestamp without time zone,timestamp without time zone)',
        'kolma.pkg_kolma_get_empresa()',
        'kolma.pkg_kolma_set_empresa(numeric)',
        'kolma.set_nls_parameters()',
        'kolma.texto_para_hex_utf16(text)',
        'kolma.to_char(double precision,text,text)',
        'kolma.to_char(numeric,text,text)',
        'kolma.to_date(timestamp without time zone)',
        'kolma.trg_clausula_in_limpeza()',
        'kolma.trunc(timestamp without time zone)',
        'kolma_mat.pkg_integracao_log_inserir_log_ecotrace(numeric,character varying,character varying,numeric,character varying,text,text,text)',
        'kolma_pec.pkg_historico_anomalia_procedencia_rebaixada_camara(numeric,timestamp without time zone,character varying)',
        'kolma_pec.pkg_registro_abate_estornar_classificacao_final(numeric,character varying)',
        'kolma_pec.procedencia_apos_anomalias(integer,character varying,integer)',
        'kolma_pec.registrar_impressao_etiqueta(character varying,timestamp without time zone,numeric,numeric)',
        'kolma_pec.trg_historico_anomalia_procedencia()',
        'kolma_pec.trg_registro_abate_classificacao()',
        'kolma_ven.pkg_layout_exp_setar_data_utilizacao(numeric)']
    LOOP
        IF to_regprocedure(v_nome) IS NULL THEN
            v_faltam := v_faltam || v_nome;
        END IF;
    END LOOP;
    FOREACH v_nome IN ARRAY ARRAY[
        'kolma.clausula_in_sessao.trg_clausula_in_limpeza',
        'kolma_pec.historico_anomalia.trg_historico_anomalia_procedencia',
        'kolma_pec.registro_abate.trg_registro_abate_classificacao_ins',
        'kolma_pec.registro_abate.trg_registro_abate_classificacao_upd']
    LOOP
        IF NOT EXISTS (SELECT 1
                         FROM pg_trigger t
                         JOIN pg_class c ON c.oid = t.tgrelid
                         JOIN pg_namespace n ON n.oid = c.relnamespace
                        WHERE n.nspname || '.' || c.relname || '.' || t.tgname = v_nome) THEN
            v_faltam := v_faltam || v_nome;
        END IF;
    END LOOP;
    IF to_regrole('kolma_user') IS NULL THEN
        v_faltam := v_faltam || 'papel kolma_user'::text;
    ELSIF NOT has_table_privilege('kolma_user', 'kolma_pec.registro_abate', 'UPDATE') THEN
        v_faltam := v_faltam || 'direitos de kolma_user'::text;
    END IF;
    IF (SELECT count(*)
          FROM pg_constraint c
          JOIN pg_namespace n ON n.oid = c.connamespace
         WHERE c.contype = 'f' AND n.nspname LIKE 'kolma%') < 65 THEN
        v_faltam := v_faltam || 'chaves estrangeiras'::text;
    END IF;
    IF cardinality(v_faltam) > 0 THEN
        RAISE EXCEPTION 'objetos da planta ausentes: %', array_to_string(v_faltam, ', ');
    END IF;
END;
$$;

ROLLBACK;
