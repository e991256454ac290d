-- Verify kolma:direitos_minimos on pg

BEGIN;

DO $$
BEGIN
    IF has_table_privilege('kolma_user', 'kolma_mat.camara', 'UPDATE')
       OR has_table_privilege('kolma_user', 'kolma_pec.lote_abate', 'INSERT') THEN
        RAISE EXCEPTION 'kolma_user ainda grava tabelas que a estação só lê';
    END IF;
    IF NOT (has_table_privilege('kolma_user', 'kolma_pec.registro_abate', 'UPDATE')
            AND has_table_privilege('kolma_user', 'kolma_pec.registro_abate_ocorrencia', 'INSERT,DELETE')
            AND has_table_privilege('kolma_user', 'kolma_pec.carcaca_pesagem_ecotrace', 'INSERT')
            AND has_table_privilege('kolma_user', 'kolma.log_kolma', 'INSERT')) THEN
        RAISE EXCEPTION 'kolma_user sem os direitos de gravação da estação';
    END IF;
END;
$$;

ROLLBACK;
