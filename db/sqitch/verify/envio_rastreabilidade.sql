-- Verify kolma:envio_rastreabilidade on pg

BEGIN;

SELECT id_envio_rastreabilidade, id_registro_abate, id_lote_abate, banda, nr_banda, tipo, dif, codigo_empresa,
       estacao, data_criacao, tentativas, proxima_tentativa, situacao, data_envio, estacao_envio, ultima_falha
  FROM kolma_pec.envio_rastreabilidade
 WHERE false;

DO $$
BEGIN
    IF NOT has_table_privilege('kolma_user', 'kolma_pec.envio_rastreabilidade', 'SELECT,INSERT,UPDATE') THEN
        RAISE EXCEPTION 'kolma_user sem os direitos da fila de envios';
    END IF;
    IF position('envio_rastreabilidade' IN
                (SELECT prosrc FROM pg_proc
                  WHERE proname = 'pkg_registro_abate_estornar_classificacao_final'
                    AND pronamespace = 'kolma_pec'::regnamespace)) = 0 THEN
        RAISE EXCEPTION 'o estorno não retira da fila os envios da classificação estornada';
    END IF;
END;
$$;

ROLLBACK;
