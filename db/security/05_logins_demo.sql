-- Demo operator logins. LOGIN NOINHERIT: an operator holds the station's
-- rights only after "SET ROLE kolma_user" (preceded by the role password check).
-- Roles are cluster-wide: created when missing, password reset on every
-- load; like 00_papeis.sql, a short transaction of its own.

DO $$ BEGIN PERFORM pg_advisory_xact_lock(hashtext('kolma: papeis do cluster')); END $$;

DO $$
DECLARE
    v_login text;
BEGIN
    FOREACH v_login IN ARRAY ARRAY['operador', 'operador2'] LOOP
        BEGIN
            IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = v_login) THEN
                EXECUTE format('CREATE ROLE %I LOGIN NOINHERIT', v_login);
            END IF;
        EXCEPTION WHEN duplicate_object OR unique_violation THEN
            NULL;
        END;
        EXECUTE format('ALTER ROLE %I LOGIN NOINHERIT', v_login);
        EXECUTE format('GRANT kolma_user TO %I', v_login);
        -- database-level settings are lost when a plant is cloned from a
        -- template; the login keeps its own
        EXECUTE format('ALTER ROLE %I SET search_path = kolma_pec, kolma, public', v_login);
    END LOOP;
END;
$$;

\getenv demo_pw KOLMA_DEMO_PASSWORD
\if :{?demo_pw}
\else
DO $$ BEGIN RAISE EXCEPTION 'KOLMA_DEMO_PASSWORD is not set'; END $$;
\endif

SELECT format('ALTER ROLE %I PASSWORD %L', l, :'demo_pw')
  FROM unnest(ARRAY['operador', 'operador2']) l
\gexec

\unset demo_pw
