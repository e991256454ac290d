-- A workstation of a company (KOLMA_PCP.PARAMETRO_BALANCA): created, copied from another of the
-- same company, or changed by the options given; what was not given stays as it was.
SELECT NOT EXISTS (SELECT 1 FROM kolma_fis.empresa WHERE codigo_empresa = :'empresa') AS sem_empresa,
       NOT EXISTS (SELECT 1 FROM kolma_pcp.parametro_balanca
                    WHERE codigo_empresa = :'empresa' AND estacao = :'estacao') AS nova,
       :'origem' <> '' AS copia,
       :'origem' <> '' AND NOT EXISTS (SELECT 1 FROM kolma_pcp.parametro_balanca
                                        WHERE codigo_empresa = :'empresa' AND estacao = :'origem') AS sem_origem
\gset
\if :sem_empresa
DO $$ BEGIN RAISE EXCEPTION 'empresa não cadastrada (kolma-planta preparar)'; END $$;
\endif
\if :sem_origem
DO $$ BEGIN RAISE EXCEPTION 'estação de origem não cadastrada nesta empresa'; END $$;
\endif

\if :copia
CREATE TEMPORARY TABLE estacao_origem ON COMMIT DROP AS
SELECT * FROM kolma_pcp.parametro_balanca WHERE codigo_empresa = :'empresa' AND estacao = :'origem';
-- every column but the key, the company and the name, by the catalog's identifiers
SELECT string_agg(quote_ident(attname), ', ' ORDER BY attnum) AS colunas
  FROM pg_attribute
 WHERE attrelid = 'kolma_pcp.parametro_balanca'::regclass AND attnum > 0 AND NOT attisdropped
   AND attname NOT IN ('id_parametro_balanca', 'codigo_empresa', 'estacao')
\gset
\if :nova
INSERT INTO kolma_pcp.parametro_balanca (codigo_empresa, estacao, :colunas)
SELECT :'empresa', :'estacao', :colunas FROM estacao_origem;
\else
UPDATE kolma_pcp.parametro_balanca SET (:colunas) = (SELECT :colunas FROM estacao_origem)
 WHERE codigo_empresa = :'empresa' AND estacao = :'estacao';
\endif
\elif :nova
-- a classification station: serial reader on COM1 (9600 8N1, packets ending in CR), one printer
-- on LPT1 at 203 dpi
INSERT INTO kolma_pcp.parametro_balanca (
        codigo_empresa, estacao, descricao, qtde_impressoras_estacao, porta_impressora_1,
        resolucao_impressora_zebra, usa_spool_impressao_etiqueta, armazena_buffer, sleep,
        utiliza_estabilizacao_balanca, utiliza_estabilizacao_balancao,
        porta_leitor, tipo_leitor, string_fim_leitor, bits_segundos_leitor, bits_dados_leitor,
        bits_parada_leitor, paridade_leitor, controle_fluxo_leitor, enviar_feedback_leitor_serial,
        ativa_leitor_2, utiliza_leitor_ph, terminal_sem_porta_serial, terminal_dif)
VALUES (:'empresa', :'estacao', 'CLASSIFICACAO FINAL', 1, 'LPT1', '1', 0, 0, 0, 1, 1,
        'COM1', 'S', chr(13), 9600, 8, 1, 'NENHUM', 'NENHUM', 0, 0, 0, 0, 0);
\endif

UPDATE kolma_pcp.parametro_balanca
   SET porta_impressora_1 = COALESCE(NULLIF(:'imp1', ''), porta_impressora_1),
       porta_impressora_2 = CASE :'imp2' WHEN '' THEN porta_impressora_2 WHEN '-' THEN NULL ELSE :'imp2' END,
       resolucao_impressora_zebra = COALESCE(NULLIF(:'resolucao', ''), resolucao_impressora_zebra),
       descricao = COALESCE(NULLIF(:'descricao', ''), descricao)
 WHERE codigo_empresa = :'empresa' AND estacao = :'estacao';
UPDATE kolma_pcp.parametro_balanca
   SET qtde_impressoras_estacao = CASE WHEN porta_impressora_2 IS NULL THEN 1 ELSE 2 END
 WHERE codigo_empresa = :'empresa' AND estacao = :'estacao' AND porta_impressora_1 IS NOT NULL;
-- a serial reader keeps its line settings, a new one gets 8N1 without flow control
UPDATE kolma_pcp.parametro_balanca
   SET porta_leitor = :'leitor', tipo_leitor = 'S', terminal_sem_porta_serial = 0,
       string_fim_leitor = COALESCE(string_fim_leitor, chr(13)),
       bits_segundos_leitor = COALESCE(NULLIF(bits_segundos_leitor, 0), 9600),
       bits_dados_leitor = COALESCE(NULLIF(bits_dados_leitor, 0), 8),
       bits_parada_leitor = COALESCE(NULLIF(bits_parada_leitor, 0), 1),
       paridade_leitor = COALESCE(paridade_leitor, 'NENHUM'),
       controle_fluxo_leitor = COALESCE(controle_fluxo_leitor, 'NENHUM')
 WHERE codigo_empresa = :'empresa' AND estacao = :'estacao' AND :'leitor' <> '';
UPDATE kolma_pcp.parametro_balanca
   SET bits_segundos_leitor = COALESCE(CAST(NULLIF(:'velocidade', '') AS integer), bits_segundos_leitor)
 WHERE codigo_empresa = :'empresa' AND estacao = :'estacao';
-- a keyboard-type (USB) reader: no serial port to open
UPDATE kolma_pcp.parametro_balanca
   SET porta_leitor = NULL, tipo_leitor = 'U', terminal_sem_porta_serial = 1
 WHERE codigo_empresa = :'empresa' AND estacao = :'estacao' AND :'teclado' = '1';

\pset tuples_only on
\pset format unaligned
SELECT 'estação ' || estacao || ' (empresa ' || codigo_empresa || '): impressoras '
       || COALESCE(porta_impressora_1, '-') || ' ' || COALESCE(porta_impressora_2, '-')
       || ', ' || CASE resolucao_impressora_zebra WHEN '2' THEN '300' WHEN '3' THEN '600' ELSE '203' END || ' dpi'
       || ', leitor ' || CASE WHEN COALESCE(terminal_sem_porta_serial, 0) <> 0 THEN 'de teclado'
                              ELSE COALESCE(porta_leitor, '-') || ' ' || COALESCE(bits_segundos_leitor::text, '?') END
  FROM kolma_pcp.parametro_balanca
 WHERE codigo_empresa = :'empresa' AND estacao = :'estacao';
