-- Cluster-wide role of the station. Roles outlive databases: created when
-- missing, never failing when present. Runs in a short transaction of its
-- own, serialized with other plant builds on the same server.

DO $$ BEGIN PERFORM pg_advisory_xact_lock(hashtext('kolma: papeis do cluster')); END $$;

DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kolma_user') THEN
        CREATE ROLE kolma_user NOLOGIN;
    END IF;
EXCEPTION WHEN duplicate_object OR unique_violation THEN
    NULL;
END;
$$;
