-- Rights of KOLMA_USER. Operators are LOGIN roles created NOINHERIT and
-- granted kolma_user: they hold these rights only after "SET ROLE kolma_user".

-- Before SET ROLE an operator can only read the role password's hash.
GRANT USAGE ON SCHEMA kolma TO PUBLIC;

GRANT USAGE ON SCHEMA kolma, kolma_pec, kolma_pcp, kolma_mat, kolma_ven, kolma_rh, kolma_fis TO kolma_user;

-- The station reads the plant; it writes only what its statements and the plant routines it
-- calls (which run with its rights) write. Nothing else, so a missing right shows at once.
GRANT SELECT
   ON ALL TABLES IN SCHEMA kolma, kolma_pec, kolma_pcp, kolma_mat, kolma_ven, kolma_rh, kolma_fis
   TO kolma_user;
-- private tables
REVOKE ALL ON kolma.senha_papel, kolma.clausula_in_sessao FROM kolma_user;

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

GRANT USAGE, SELECT
   ON ALL SEQUENCES IN SCHEMA kolma, kolma_pec, kolma_pcp, kolma_mat, kolma_ven, kolma_rh, kolma_fis
   TO kolma_user;

-- Functions are executable by PUBLIC unless revoked.
REVOKE EXECUTE
    ON ALL FUNCTIONS IN SCHEMA kolma, kolma_pec, kolma_pcp, kolma_mat, kolma_ven, kolma_rh, kolma_fis
  FROM PUBLIC;
GRANT EXECUTE
   ON ALL FUNCTIONS IN SCHEMA kolma, kolma_pec, kolma_pcp, kolma_mat, kolma_ven, kolma_rh, kolma_fis
   TO kolma_user;
REVOKE EXECUTE ON FUNCTION kolma.configurar_banco() FROM kolma_user;
GRANT EXECUTE ON FUNCTION kolma.hash_senha_papel() TO PUBLIC;

-- Objects added later by the database owner follow the same rules.
ALTER DEFAULT PRIVILEGES REVOKE EXECUTE ON FUNCTIONS FROM PUBLIC;
ALTER DEFAULT PRIVILEGES IN SCHEMA kolma, kolma_pec, kolma_pcp, kolma_mat, kolma_ven, kolma_rh, kolma_fis
    GRANT SELECT ON TABLES TO kolma_user;
ALTER DEFAULT PRIVILEGES IN SCHEMA kolma, kolma_pec, kolma_pcp, kolma_mat, kolma_ven, kolma_rh, kolma_fis
    GRANT USAGE, SELECT ON SEQUENCES TO kolma_user;
