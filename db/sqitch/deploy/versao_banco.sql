-- Deploy kolma:versao_banco to pg
-- requires: plant_baseline
-- The plant's version is the last change of this project deployed on it: the station compares
-- it with the last change of the plan it was built with, in one statement at connection time.

BEGIN;

-- Reads the registry as its owner: operators get the name of the version, not the registry.
CREATE FUNCTION kolma.versao_banco()
RETURNS varchar
LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
    SELECT c.change::varchar
      FROM sqitch.changes c
     WHERE c.project = 'kolma'
     ORDER BY c.committed_at DESC
     LIMIT 1
$$;

REVOKE EXECUTE ON FUNCTION kolma.versao_banco() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION kolma.versao_banco() TO kolma_user;

COMMIT;
