-- Hash of the KOLMA_USER password (checked by kolma.habilitar_papel).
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
