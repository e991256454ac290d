-- Verify kolma:carimbo_truncado on pg

BEGIN;

DO $$
DECLARE
    v_nome text;
BEGIN
    SELECT string_agg(p.oid::regprocedure::text, ', ') INTO v_nome
      FROM pg_proc p
     WHERE (p.oid IN ('kolma.grava_log_kolma(varchar, varchar, varchar)'::regprocedure,
                      'kolma_ven.pkg_layout_exp_setar_data_utilizacao(numeric)'::regprocedure)
            OR (p.pronamespace = 'kolma_pec'::regnamespace
                AND p.proname IN ('pkg_registro_abate_estornar_classificacao_final',
                                  'registrar_impressao_etiqueta')))
       AND p.prosrc ILIKE '%LOCALTIMESTAMP(0)%';
    IF v_nome IS NOT NULL THEN
        RAISE EXCEPTION 'rotinas ainda arredondam o carimbo: %', v_nome;
    END IF;
    SELECT string_agg(c.table_schema || '.' || c.table_name || '.' || c.column_name, ', ') INTO v_nome
      FROM information_schema.columns c
     WHERE c.table_schema LIKE 'kolma%'
       AND c.column_default ILIKE '%LOCALTIMESTAMP(0)%';
    IF v_nome IS NOT NULL THEN
        RAISE EXCEPTION 'colunas ainda arredondam o carimbo: %', v_nome;
    END IF;
END;
$$;

ROLLBACK;
