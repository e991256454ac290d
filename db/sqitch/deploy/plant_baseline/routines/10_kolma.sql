-- KOLMA: session routines, role password check, Oracle built-ins the
-- station's statements use and PostgreSQL lacks.
-- Every routine is a function: the client calls them with SELECT through
-- prepared statements (CALL cannot be prepared).

-- Session company ----------------------------------------------------------

CREATE FUNCTION kolma.pkg_kolma_set_empresa(empresa numeric)
RETURNS void
LANGUAGE sql VOLATILE
AS $$
    -- session-wide (not transaction-local), like a package variable
    SELECT set_config('kolma.empresa', COALESCE(empresa::text, ''), false);
$$;

CREATE FUNCTION kolma.pkg_kolma_get_empresa()
RETURNS numeric
LANGUAGE sql STABLE
AS $$
    SELECT NULLIF(current_setting('kolma.empresa', true), '')::numeric;
$$;

-- Session formats: day-first dates on input, ISO on output; the plant's time
-- zone when the configuration names one. Also the plant's search_path:
-- copies of a plant database (CREATE DATABASE ... TEMPLATE) lose the
-- database-level setting, the station's session must not.
CREATE FUNCTION kolma.set_nls_parameters()
RETURNS void
LANGUAGE plpgsql VOLATILE
AS $$
DECLARE
    v_fuso kolma.config_kolma.fuso_horario%TYPE;
BEGIN
    PERFORM set_config('search_path', 'kolma_pec, kolma, public', false);
    PERFORM set_config('DateStyle', 'ISO, DMY', false);
    -- The station's statements read one day of rows; starting parallel workers costs more than
    -- it saves (several times slower on a two-core server).
    PERFORM set_config('max_parallel_workers_per_gather', '0', false);
    -- The station prepares its statements once per session; their values (a day, a company, a
    -- lot, a record) never change the best plan, so each is planned once, not on every run.
    PERFORM set_config('plan_cache_mode', 'force_generic_plan', false);
    SELECT c.fuso_horario INTO v_fuso FROM kolma.config_kolma c LIMIT 1;
    IF v_fuso IS NOT NULL THEN
        PERFORM set_config('TimeZone', v_fuso, false);
    END IF;
END;
$$;

-- Oracle built-ins -----------------------------------------------------------

-- MONTHS_BETWEEN: whole months when both dates fall on the same day of the
-- month or both on the last day of their months (time ignored); otherwise the
-- remainder counts days and time over a 31-day month.
CREATE FUNCTION kolma.months_between(d1 timestamp, d2 timestamp)
RETURNS numeric
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
AS $$
    SELECT (extract(year FROM d1) - extract(year FROM d2)) * 12
         + (extract(month FROM d1) - extract(month FROM d2))
         + CASE
             WHEN extract(day FROM d1) = extract(day FROM d2)
               OR (    d1::date = (date_trunc('month', d1) + interval '1 month - 1 day')::date
                   AND d2::date = (date_trunc('month', d2) + interval '1 month - 1 day')::date)
             THEN 0
             ELSE (  extract(day FROM d1) - extract(day FROM d2)
                   + (extract(epoch FROM d1::time) - extract(epoch FROM d2::time)) / 86400) / 31
           END;
$$;

-- TRUNC(date) and TO_DATE(date): the day without its time. Returning a date
-- keeps Oracle's "TRUNC(SYSDATE) - 30" day arithmetic working.
CREATE FUNCTION kolma.trunc(d timestamp)
RETURNS date
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
AS $$ SELECT d::date; $$;

CREATE FUNCTION kolma.to_date(d timestamp)
RETURNS date
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
AS $$ SELECT d::date; $$;

-- TO_CHAR(number, format, 'NLS_NUMERIC_CHARACTERS=''<decimal><group>''')
-- as field layouts write it. D and G take the given characters; a format
-- written with '.' and ',' keeps them, as in Oracle.
CREATE FUNCTION kolma.to_char(valor numeric, formato text, nls text)
RETURNS text
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE
SET lc_numeric = 'C'
AS $$
DECLARE
    v_nls  text[];
    v_fmt  text;
BEGIN
    IF valor IS NULL OR formato IS NULL THEN
        RETURN NULL;
    END IF;
    v_nls := regexp_match(COALESCE(nls, ''), 'NLS_NUMERIC_CHARACTERS\s*=\s*''(.)(.)''', 'i');
    -- D and G outside double-quoted literals
    v_fmt := regexp_replace(formato, '"[^"]*"', '', 'g');
    IF v_nls IS NULL OR v_fmt !~* '[dg]' THEN
        RETURN pg_catalog.to_char(valor, formato);
    END IF;
    -- with lc_numeric C, D prints '.' and G prints ','
    RETURN translate(pg_catalog.to_char(valor, formato), '.,', v_nls[1] || v_nls[2]);
END;
$$;

CREATE FUNCTION kolma.to_char(valor double precision, formato text, nls text)
RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE
AS $$ SELECT kolma.to_char(valor::numeric, formato, nls); $$;

-- Role password --------------------------------------------------------------

-- Oracle enables KOLMA_USER with "SET ROLE ... IDENTIFIED BY". Here the
-- client checks the role password against this bcrypt hash itself, so the
-- password never travels to the server (nor into its log), then runs
-- "SET ROLE kolma_user". Only members of kolma_user get the hash.
CREATE FUNCTION kolma.hash_senha_papel()
RETURNS text
LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
    SELECT s.hash
      FROM kolma.senha_papel s
     WHERE s.papel = 'KOLMA_USER'
       AND pg_has_role(session_user, 'kolma_user', 'MEMBER');
$$;

-- Per-database settings are not copied by CREATE DATABASE ... TEMPLATE:
-- run this once in every copy of a plant database.
CREATE FUNCTION kolma.configurar_banco()
RETURNS void
LANGUAGE plpgsql VOLATILE
AS $$
BEGIN
    EXECUTE format('ALTER DATABASE %I SET search_path = kolma_pec, kolma, public', current_database());
END;
$$;

-- Audit log ------------------------------------------------------------------

-- The station's audit block as one call: never fails towards the caller.
CREATE FUNCTION kolma.grava_log_kolma(p_form varchar, p_action varchar, p_observacao varchar)
RETURNS void
LANGUAGE plpgsql VOLATILE
AS $$
BEGIN
    INSERT INTO kolma.log_kolma (usuario, data, form, action, observacao)
    VALUES (SESSION_USER, LOCALTIMESTAMP(0), p_form, p_action, p_observacao);
EXCEPTION WHEN OTHERS THEN
    NULL;
END;
$$;

-- IN lists -------------------------------------------------------------------

-- Rows left by sessions that ended are dropped whenever a list is filled.
CREATE FUNCTION kolma.trg_clausula_in_limpeza()
RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    DELETE FROM kolma.clausula_in_sessao c
     WHERE NOT EXISTS (SELECT 1 FROM pg_stat_activity a WHERE a.pid = c.sessao);
    RETURN NULL;
END;
$$;

CREATE TRIGGER trg_clausula_in_limpeza
AFTER INSERT ON kolma.clausula_in_sessao
FOR EACH STATEMENT EXECUTE FUNCTION kolma.trg_clausula_in_limpeza();
