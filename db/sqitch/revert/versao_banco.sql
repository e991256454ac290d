-- Revert kolma:versao_banco from pg

BEGIN;

DROP FUNCTION kolma.versao_banco();

COMMIT;
