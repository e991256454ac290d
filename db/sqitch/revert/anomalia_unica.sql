-- Revert kolma:anomalia_unica from pg

BEGIN;

DROP INDEX kolma_pec.ux_historico_anomalia_metade_motivo;

COMMIT;
