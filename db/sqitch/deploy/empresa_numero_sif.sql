-- Deploy kolma:empresa_numero_sif to pg
-- requires: direitos_minimos

BEGIN;

-- The establishment's federal inspection number, printed on the carcass labels.
ALTER TABLE kolma_fis.empresa ADD COLUMN numero_sif varchar(10);

COMMIT;
