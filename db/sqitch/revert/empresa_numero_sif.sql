-- Revert kolma:empresa_numero_sif from pg

BEGIN;

ALTER TABLE kolma_fis.empresa DROP COLUMN numero_sif;

COMMIT;
