-- Revert kolma:direitos_minimos from pg

BEGIN;

GRANT SELECT, INSERT, UPDATE, DELETE
   ON ALL TABLES IN SCHEMA kolma, kolma_pec, kolma_pcp, kolma_mat, kolma_ven, kolma_rh, kolma_fis
   TO kolma_user;
REVOKE INSERT, UPDATE, DELETE ON kolma.dual, kolma.v_posicao_etiqueta FROM kolma_user;
REVOKE ALL ON kolma.senha_papel, kolma.clausula_in_sessao FROM kolma_user;

ALTER DEFAULT PRIVILEGES IN SCHEMA kolma, kolma_pec, kolma_pcp, kolma_mat, kolma_ven, kolma_rh, kolma_fis
    GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES TO kolma_user;

COMMIT;
