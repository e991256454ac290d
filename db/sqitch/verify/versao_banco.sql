-- Verify kolma:versao_banco on pg

BEGIN;

DO $$
BEGIN
    IF NOT has_function_privilege('kolma_user', 'kolma.versao_banco()', 'EXECUTE') THEN
        RAISE EXCEPTION 'kolma_user não executa kolma.versao_banco()';
    END IF;
    IF has_function_privilege('public', 'kolma.versao_banco()', 'EXECUTE') THEN
        RAISE EXCEPTION 'kolma.versao_banco() executável por PUBLIC';
    END IF;
END;
$$;
SELECT kolma.versao_banco();

ROLLBACK;
