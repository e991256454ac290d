-- Revert kolma:plant_baseline from pg
-- Leaves an empty database: every table of the plant and its rows go with their schemas. The
-- cluster role kolma_user and the extension pgcrypto stay (other databases may use them).

BEGIN;

DROP SCHEMA kolma, kolma_pec, kolma_pcp, kolma_mat, kolma_ven, kolma_rh, kolma_fis CASCADE;
ALTER DEFAULT PRIVILEGES GRANT EXECUTE ON FUNCTIONS TO PUBLIC;
DO $$ BEGIN EXECUTE format('ALTER DATABASE %I RESET search_path', current_database()); END $$;

COMMIT;
