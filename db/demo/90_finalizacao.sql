-- Demo plant: sequences past the explicit ids, and the day the demo was
-- built, so that a copy made on a later day can be moved to today.

DO $$
DECLARE
    c record;
BEGIN
    FOR c IN
        SELECT n.nspname, t.relname, a.attname,
               pg_get_serial_sequence(format('%I.%I', n.nspname, t.relname), a.attname) AS seq
          FROM pg_attribute a
          JOIN pg_class t ON t.oid = a.attrelid
          JOIN pg_namespace n ON n.oid = t.relnamespace
         WHERE n.nspname LIKE 'kolma%'
           AND t.relkind = 'r'
           AND a.attnum > 0
           AND NOT a.attisdropped
           AND pg_get_serial_sequence(format('%I.%I', n.nspname, t.relname), a.attname) IS NOT NULL
    LOOP
        EXECUTE format('SELECT setval(%L, COALESCE((SELECT max(%I) FROM %I.%I), 0) + 1, false)',
                       c.seq, c.attname, c.nspname, c.relname);
    END LOOP;
END;
$$;

CREATE TABLE kolma.demo_info (
    data_base  date NOT NULL   -- CURRENT_DATE when the demo was built or last moved
);
INSERT INTO kolma.demo_info VALUES (CURRENT_DATE);

-- Moves every date and date-time of the plant by the days passed since
-- data_base, so that "today" and "yesterday" of the demo are today and
-- yesterday again (for template copies made on an earlier day). Returns the
-- number of days moved. Run as the database owner.
CREATE FUNCTION kolma.demo_atualizar_datas()
RETURNS integer
LANGUAGE plpgsql VOLATILE
AS $$
DECLARE
    v_dias integer;
    t record;
BEGIN
    SELECT CURRENT_DATE - d.data_base INTO v_dias FROM kolma.demo_info d FOR UPDATE;
    IF v_dias IS NULL OR v_dias = 0 THEN
        RETURN 0;
    END IF;
    FOR t IN
        SELECT c.table_schema, c.table_name,
               string_agg(format('%1$I = %1$I + %2$s', c.column_name,
                                 CASE c.data_type WHEN 'date' THEN v_dias::text
                                      ELSE format('interval %L', v_dias || ' days') END), ', ') AS atribuicoes
          FROM information_schema.columns c
          JOIN information_schema.tables tb
            ON tb.table_schema = c.table_schema AND tb.table_name = c.table_name AND tb.table_type = 'BASE TABLE'
         WHERE c.table_schema LIKE 'kolma%'
           AND c.data_type IN ('date', 'timestamp without time zone')
           AND NOT (c.table_schema = 'kolma' AND c.table_name = 'demo_info')
         GROUP BY c.table_schema, c.table_name
    LOOP
        EXECUTE format('UPDATE %I.%I SET %s', t.table_schema, t.table_name, t.atribuicoes);
    END LOOP;
    UPDATE kolma.demo_info SET data_base = CURRENT_DATE;
    RETURN v_dias;
END;
$$;
