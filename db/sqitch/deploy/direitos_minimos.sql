-- Deploy kolma:direitos_minimos to pg
-- requires: carimbo_truncado
-- kolma_user reads the plant and writes only what the station's statements and the plant routines
-- it calls (which run with its rights) write, so a missing right shows at once. The chamber lock
-- of the save is an advisory lock: no right to write the chamber is needed.

BEGIN;

REVOKE INSERT, UPDATE, DELETE
    ON ALL TABLES IN SCHEMA kolma, kolma_pec, kolma_pcp, kolma_mat, kolma_ven, kolma_rh, kolma_fis
  FROM kolma_user;

-- the classification, the label registration, the weighing link and the workstation's ports
GRANT UPDATE ON kolma_pec.registro_abate, kolma_pec.carcaca_pesagem, kolma_pcp.parametro_balanca,
                kolma_ven.layout_exp
   TO kolma_user;
-- anomalies, quality occurrences (the reversal deletes both) and the session's IN lists
GRANT INSERT, DELETE ON kolma_pec.historico_anomalia, kolma_pec.registro_abate_ocorrencia, kolma.clausula_in
   TO kolma_user;
-- audit and integration logs, graphics sent to printers, carcass barcodes the traceability service answers
GRANT INSERT ON kolma.log_kolma, kolma_mat.integracao_log, kolma_pcp.arquivos_grf_impressao,
                kolma_pec.carcaca_pesagem_ecotrace
   TO kolma_user;

-- Tables added later by the database owner: read only, until a change grants what the station writes.
ALTER DEFAULT PRIVILEGES IN SCHEMA kolma, kolma_pec, kolma_pcp, kolma_mat, kolma_ven, kolma_rh, kolma_fis
    REVOKE INSERT, UPDATE, DELETE ON TABLES FROM kolma_user;

COMMIT;
