-- Deploy kolma:plant_baseline to pg
-- The plant as db/ built it before its changes were versioned: schemas, tables, routines, the
-- cluster role, the role password's hash, rights, foreign keys and indexes. Plants built before
-- then are adopted at this change without running it (db/upgrade-plant.sh). The files under
-- plant_baseline/ are frozen (plant_baseline.sha256): a later object or edit is a change of its own.
--
-- Needs KOLMA_ROLE_HASH (the bcrypt hash of the KOLMA_USER password) in the environment;
-- db/create-plant.sh makes it.

BEGIN;

\ir plant_baseline/security/00_papeis.sql
\ir plant_baseline/schema/00_base.sql
\ir plant_baseline/schema/10_kolma.sql
\ir plant_baseline/schema/20_cadastros.sql
\ir plant_baseline/schema/30_pecuaria.sql
\ir plant_baseline/schema/40_views.sql
\ir plant_baseline/routines/10_kolma.sql
\ir plant_baseline/routines/20_registro_abate.sql
\ir plant_baseline/routines/30_layout_integracao.sql
\ir plant_baseline/security/10_senha_papel.sql
\ir plant_baseline/security/20_direitos.sql
\ir plant_baseline/schema/80_foreign_keys.sql
\ir plant_baseline/schema/90_indexes.sql

DO $$ BEGIN PERFORM kolma.configurar_banco(); END $$;

COMMIT;
