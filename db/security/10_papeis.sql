-- Cluster-wide role of the station and the hash of its password.
-- Roles outlive databases: create when missing, never fail when present
-- (also when another plant database is being built at the same time).

DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kolma_user') THEN
        CREATE ROLE kolma_user NOLOGIN;
    END IF;
EXCEPTION WHEN duplicate_object OR unique_violation THEN
    NULL;
END;
$$;

-- The password never appears on a command line: psql reads it from the
-- environment.
\getenv kolma_role_pw KOLMA_ROLE_PASSWORD
\if :{?kolma_role_pw}
\else
DO $$ BEGIN RAISE EXCEPTION 'KOLMA_ROLE_PASSWORD is not set'; END $$;
\endif

INSERT INTO kolma.senha_papel (papel, hash)
VALUES ('KOLMA_USER', public.crypt(:'kolma_role_pw', public.gen_salt('bf')));

\unset kolma_role_pw
