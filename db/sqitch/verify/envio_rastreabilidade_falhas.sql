-- Verify kolma:envio_rastreabilidade_falhas on pg

BEGIN;

SELECT recusas, falha_transporte, prazo_envio, marca_envio
  FROM kolma_pec.envio_rastreabilidade
 WHERE false;
SELECT envio_rastreabilidade_recusas, envio_rastreabilidade_dias FROM kolma.config_kolma WHERE false;

DO $$
BEGIN
    IF NOT has_table_privilege('kolma_user', 'kolma_pec.envio_rastreabilidade', 'SELECT,INSERT,UPDATE,DELETE') THEN
        RAISE EXCEPTION 'kolma_user sem os direitos da fila de envios';
    END IF;
    IF position('''F''' IN
                (SELECT prosrc FROM pg_proc
                  WHERE proname = 'pkg_registro_abate_estornar_classificacao_final'
                    AND pronamespace = 'kolma_pec'::regnamespace)) = 0 THEN
        RAISE EXCEPTION 'o estorno não cancela os envios que falharam';
    END IF;
END;
$$;

ROLLBACK;
