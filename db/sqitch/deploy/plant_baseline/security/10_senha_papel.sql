-- bcrypt hash of the KOLMA_USER password (checked by the station itself).
-- create-plant.sh makes the hash: the password never reaches the server,
-- so no statement log can hold it.
\getenv kolma_role_hash KOLMA_ROLE_HASH
\if :{?kolma_role_hash}
\else
DO $$ BEGIN RAISE EXCEPTION 'KOLMA_ROLE_HASH is not set'; END $$;
\endif

INSERT INTO kolma.senha_papel (papel, hash)
VALUES ('KOLMA_USER', :'kolma_role_hash');

\unset kolma_role_hash
