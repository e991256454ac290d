-- Rights of KOLMA_USER. Operators are LOGIN roles created NOINHERIT and
-- granted kolma_user: they hold these rights only after "SET ROLE kolma_user".

-- Before SET ROLE an operator can only read the role password's hash.
GRANT USAGE ON SCHEMA kolma TO PUBLIC;

GRANT USAGE ON SCHEMA kolma, kolma_pec, kolma_pcp, kolma_mat, kolma_ven, kolma_rh, kolma_fis TO kolma_user;

GRANT SELECT, INSERT, UPDATE, DELETE
   ON ALL TABLES IN SCHEMA kolma, kolma_pec, kolma_pcp, kolma_mat, kolma_ven, kolma_rh, kolma_fis
   TO kolma_user;
-- read-only views, private tables
REVOKE INSERT, UPDATE, DELETE ON kolma.dual, kolma.v_posicao_etiqueta FROM kolma_user;
REVOKE ALL ON kolma.senha_papel, kolma.clausula_in_sessao FROM kolma_user;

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
    GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES TO kolma_user;
ALTER DEFAULT PRIVILEGES IN SCHEMA kolma, kolma_pec, kolma_pcp, kolma_mat, kolma_ven, kolma_rh, kolma_fis
    GRANT USAGE, SELECT ON SEQUENCES TO kolma_user;
