-- Verify kolma:empresa_numero_sif on pg

BEGIN;

SELECT numero_sif FROM kolma_fis.empresa WHERE false;

ROLLBACK;
