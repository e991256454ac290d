-- An operator's login: LOGIN NOINHERIT, granted the station's role (enabled by the station with
-- SET ROLE once the role password matches). Its password arrives as a SCRAM verifier made by the
-- command; the login name goes into the statements as a quoted identifier.
\getenv verificador KOLMA_PLANTA_VERIFICADOR
\if :{?verificador}
\else
\set verificador ''
\endif
-- roles are cluster-wide: plant builds and this command create them one at a time
DO $$ BEGIN PERFORM pg_advisory_xact_lock(hashtext('kolma: papeis do cluster')); END $$;
SELECT NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = :'login') AS novo,
       :'verificador' = '' AS sem_senha
\gset
\if :novo
\if :sem_senha
DO $$ BEGIN RAISE EXCEPTION 'a senha do operador é obrigatória no primeiro cadastro (--senha-arquivo ou --senha-stdin)'; END $$;
\endif
SELECT format('CREATE ROLE %I LOGIN NOINHERIT', :'login')
\gexec
\endif
SELECT format('ALTER ROLE %I LOGIN NOINHERIT', :'login')
\gexec
\if :sem_senha
\else
SELECT format('ALTER ROLE %I PASSWORD %L', :'login', :'verificador')
\gexec
\endif
\unset verificador
SELECT format('GRANT kolma_user TO %I', :'login')
\gexec

-- The employee row: the station reads it for the right to type badges.
SELECT :'empresa' <> '' AS com_funcionario
\gset
\if :com_funcionario
INSERT INTO kolma_rh.funcionario (nome, username, codigo_empresa, permite_digit_manual_cracha)
VALUES (COALESCE(NULLIF(:'nome', ''), upper(:'login')), upper(:'login'), CAST(:'empresa' AS integer),
        CAST(:'digita' AS smallint))
ON CONFLICT (username) DO UPDATE
   SET nome = CASE WHEN :'nome' = '' THEN kolma_rh.funcionario.nome ELSE EXCLUDED.nome END,
       codigo_empresa = EXCLUDED.codigo_empresa,
       permite_digit_manual_cracha = EXCLUDED.permite_digit_manual_cracha,
       ativo = 1;
\endif

\pset tuples_only on
\pset format unaligned
SELECT 'operador ' || r.rolname || ': login' || CASE WHEN r.rolinherit THEN '' ELSE ' NOINHERIT' END
       || ', papel KOLMA_USER' || CASE WHEN f.username IS NULL THEN ''
                                       ELSE ', funcionário ' || f.nome || ' (empresa ' || f.codigo_empresa || ')' END
  FROM pg_roles r LEFT JOIN kolma_rh.funcionario f ON upper(f.username::text) COLLATE "C" = upper(r.rolname::text)
 WHERE r.rolname = :'login';
