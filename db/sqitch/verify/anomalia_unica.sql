-- Verify kolma:anomalia_unica on pg

BEGIN;

SELECT 1 / COUNT(*)
  FROM pg_catalog.pg_index i
 WHERE i.indexrelid = 'kolma_pec.ux_historico_anomalia_metade_motivo'::regclass
   AND i.indisunique;

ROLLBACK;
