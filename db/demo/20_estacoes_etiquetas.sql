-- Demo plant: workstations, label layouts, label graphics, integrations,
-- classification parameters and employees.

SET search_path = kolma_pec, kolma, public;

-- Workstations ---------------------------------------------------------------

-- ESTACAO01 (company 1) is the demo classification station: serial badge
-- reader on COM1, label printers on LPT1 and LPT2, 203 dpi.
INSERT INTO kolma_pcp.parametro_balanca (
        id_parametro_balanca, codigo_empresa, estacao, descricao,
        qtde_impressoras_estacao, porta_impressora_1, porta_impressora_2, resolucao_impressora_zebra,
        usa_spool_impressao_etiqueta,
        armazena_buffer, balanca, porta, sleep, caracter_estab, caracter_zerada, mascara_string_peso,
        utiliza_estabilizacao_balanca, utiliza_estabilizacao_balancao, tamanho_string, numero_decimais,
        inicio_string, fim_string, posicoes_peso, posicoes_estab, quantidade_verificacao_peso,
        variacao_verificacao_peso, bits_segundos, bits_dados, bits_parada, paridade, controle_fluxo,
        porta_leitor, tipo_leitor, string_inicio_leitor, string_fim_leitor, bits_segundos_leitor,
        bits_dados_leitor, bits_parada_leitor, paridade_leitor, controle_fluxo_leitor,
        enviar_feedback_leitor_serial,
        ativa_leitor_2, porta_leitor_2, tipo_leitor_2, string_inicio_leitor_2, string_fim_leitor_2,
        bits_segundos_leitor_2, bits_dados_leitor_2, bits_parada_leitor_2, paridade_leitor_2,
        controle_fluxo_leitor_2, env_feedback_leitor_serial_2,
        utiliza_leitor_ph, porta_leitor_ph, tipo_leitor_ph, string_inicio_leitor_ph, string_fim_leitor_ph,
        bits_segundos_leitor_ph, bits_dados_leitor_ph, bits_parada_leitor_ph, paridade_leitor_ph,
        controle_fluxo_leitor_ph, tamanho_medicao_ph, posicao_inicio_medicao_ph, numero_decimais_medicao_ph,
        terminal_sem_porta_serial, terminal_dif)
VALUES
    -- classification station of company 1
    (1, 1, 'ESTACAO01', 'CLASSIFICACAO FINAL - LINHA 1',
     2, 'LPT1', 'LPT2', '1', 0,
     0, NULL, NULL, 0, NULL, NULL, NULL,
     1, 1, 0, 0, 0, 0, 0, 0, 0,
     0, 0, 0, NULL, NULL, NULL,
     'COM1', 'S', NULL, chr(13), 9600, 8, 1, 'NENHUM', 'NENHUM', 0,
     0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0,
     0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0, 0, 0,
     0, 0),
    -- carcass scale of company 1 (weighings of the demo lots come from it)
    (2, 1, 'BALANCA01', 'BALANCA DE CARCACA - LINHA 1',
     1, 'LPT1', NULL, '2', 0,
     1, 'BALANCA TRILHO 1', 'COM2', 200, 'E', 'Z', '####0.0',
     1, 1, 16, 1, 2, 13, 4, 1, 3,
     1, 9600, 8, 1, 'NENHUM', 'NENHUM',
     'COM3', 'S', NULL, chr(13), 9600, 8, 1, 'PAR', 'HARDWARE', 1,
     0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0,
     1, 'COM4', 'S', chr(2), chr(3), 4800, 7, 2, 'ÍMPAR', 'SOFTWARE', 6, 3, 2,
     0, 0),
    -- inspection (DIF) station of company 1, keyboard-type reader
    (3, 1, 'DIF01', 'CLASSIFICACAO DIF',
     1, 'TSPRN', NULL, '1', 1,
     0, NULL, NULL, 0, NULL, NULL, NULL,
     1, 1, 0, 0, 0, 0, 0, 0, 0,
     0, 0, 0, NULL, NULL, NULL,
     NULL, 'L', NULL, NULL, 0, 0, NULL, NULL, NULL, 0,
     0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0,
     0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0, 0, 0,
     0, 1),
    -- second station of company 1: no printer chosen yet, no serial port
    (4, 1, 'ESTACAO02', 'CLASSIFICACAO FINAL - LINHA 2',
     NULL, NULL, NULL, '3', 0,
     0, NULL, NULL, 0, NULL, NULL, NULL,
     1, 1, 0, 0, 0, 0, 0, 0, 0,
     0, 0, 0, NULL, NULL, NULL,
     NULL, 'U', NULL, NULL, 0, 0, NULL, NULL, NULL, 0,
     0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0,
     0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0, 0, 0,
     1, 0),
    -- classification station of company 2 (same name, other company)
    (5, 2, 'ESTACAO01', 'CLASSIFICACAO FINAL - FILIAL',
     1, 'LPT1', NULL, '1', 0,
     0, NULL, NULL, 0, NULL, NULL, NULL,
     1, 1, 0, 0, 0, 0, 0, 0, 0,
     0, 0, 0, NULL, NULL, NULL,
     'COM1', 'S', NULL, chr(13), 19200, 8, 1, 'NENHUM', 'NENHUM', 0,
     0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0,
     0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0, 0, 0,
     0, 0),
    -- carcass scale of company 2
    (6, 2, 'BALANCA11', 'BALANCA DE CARCACA - FILIAL',
     1, 'LPT1', NULL, '1', 0,
     1, 'BALANCA TRILHO 11', 'COM2', 200, 'E', 'Z', '####0.0',
     1, 1, 16, 1, 2, 13, 4, 1, 3,
     1, 9600, 8, 1, 'NENHUM', 'NENHUM',
     'COM3', 'S', NULL, chr(13), 9600, 8, 1, 'NENHUM', 'NENHUM', 0,
     0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0,
     0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0, 0, 0,
     0, 0);

-- Label layouts ------------------------------------------------------------

-- Data query shared by the demo layouts: one row per label, i.e. per half
-- and cut (ORIGEM 1 hindquarter, 2 plate, 3 forequarter). Parameters are
-- cast so that any binding type works (blank labels bind typed NULLs).
-- Column names come back in lower case; the client reads them upper-cased.
CREATE TEMPORARY TABLE demo_sql_etiqueta (texto text) ON COMMIT DROP;
INSERT INTO demo_sql_etiqueta VALUES ($q$SELECT p.origem,
       substr(r.cracha, 1, 4)::varchar(4)                          AS cracha,
       r.sequencia_abate,
       r.data_abate::timestamp                                     AS data_abate,
       to_char(r.data_abate, 'DD/MM/YYYY')::varchar(10)            AS data_abate_texto,
       l.numero_lote,
       l.sequencia                                                 AS sequencia_lote,
       b.banda::varchar(1)                                         AS banda,
       p.peca::varchar(20)                                         AS peca,
       kolma.texto_para_hex_utf16('Peça: ' || p.peca)::varchar(200) AS peca_hex,
       e.descricao                                                 AS especie,
       q.descricao                                                 AS qualidade,
       t.descricao                                                 AS destino,
       tc.descricao                                                AS tipificacao,
       i.descricao                                                 AS idade,
       d.sigla                                                     AS habilitacao,
       (CASE b.banda WHEN 'A' THEN cp.peso1 ELSE cp.peso2 END)::double precision AS peso,
       replace(to_char(CASE b.banda WHEN 'A' THEN cp.peso1 ELSE cp.peso2 END, 'FM9990.0'), '.', ',')::varchar(10) AS peso_texto,
       (substr(r.cracha, 1, 4) || to_char(r.data_abate, 'DDMMYYYY') || b.banda)::varchar(13) AS codigo_barras,
       emp.nome_fantasia                                           AS nome_empresa
  FROM kolma_pec.registro_abate r
  JOIN kolma_pec.lote_abate l ON l.id_lote_abate = r.id_lote_abate
  JOIN kolma_fis.empresa emp ON emp.codigo_empresa = r.codigo_empresa
 CROSS JOIN (VALUES ('A'), ('B')) b(banda)
 CROSS JOIN (VALUES (1, 'TRASEIRO'), (2, 'PONTA DE AGULHA'), (3, 'DIANTEIRO')) p(origem, peca)
  LEFT JOIN kolma_pec.especie_gado e ON e.id_especie_gado = r.id_especie
  LEFT JOIN kolma_pec.qualidade_carcaca q
         ON q.id_qualidade_carcaca = CASE b.banda WHEN 'A' THEN r.id_qualidade ELSE COALESCE(r.id_qualidade_b, r.id_qualidade) END
  LEFT JOIN kolma_pec.tipificacao_gado t
         ON t.id_tipificacao_gado = CASE b.banda WHEN 'A' THEN r.id_tipificacao ELSE COALESCE(r.id_tipificacao_b, r.id_tipificacao) END
  LEFT JOIN kolma_pec.tipificacao_carcaca tc ON tc.id_tipificacao_carcaca = r.id_tipificacao_carcaca
  LEFT JOIN kolma_pec.idade i ON i.id_idade = r.id_idade
  LEFT JOIN kolma_pec.destino_abate d
         ON d.id_destino_abate = CASE b.banda
                                   WHEN 'A' THEN COALESCE(r.procedencia_classfinal, r.procedencia_final, l.id_destino_abate)
                                   ELSE COALESCE(r.procedencia_classfinal_b, r.procedencia_final_b, r.procedencia_final, l.id_destino_abate)
                                 END
  LEFT JOIN kolma_pec.carcaca_pesagem cp ON cp.id_carcaca_pesagem = r.id_carcaca_pesagem
 WHERE substr(r.cracha, 1, 4) = substr(CAST(:CRACHA AS varchar), 1, 4)
   AND r.data_abate = CAST(:DATA_ABATE AS date)
   AND r.codigo_empresa = CAST(:EMPRESA AS integer)
   AND (COALESCE(CAST(:BANDA AS varchar), 'AB') = 'AB' OR b.banda = CAST(:BANDA AS varchar))
 ORDER BY b.banda, p.origem$q$);

INSERT INTO kolma_ven.layout_exp (id_layout_exp, descricao, ativo, novo_layout, sql,
                                  layout_etiqueta, layout_etiqueta_300dpi, layout_etiqueta_600dpi)
SELECT 1, 'ETIQUETA CLASSIFICACAO ZPL', 1, 1, s.texto,
       -- 203 dpi
       E'^XA\n^CI28\n'
    || E'^FO40,30^A0N,36,36^FD<<NOME_EMPRESA>>^FS\n'
    || E'^FO40,80^A0N,30,30^FDLOTE <<NUMERO_LOTE>>  SEQ <<SEQUENCIA_ABATE>>  CRACHA <<CRACHA>>^FS\n'
    || E'^FO40,120^A0N,30,30^FDBANDA <<BANDA>> - <<UNICODE PECA_HEX>>^FS\n'
    || E'^FO40,160^A0N,30,30^FD<<ESPECIE>> <<IDADE>> <<QUALIDADE>> <<HABILITACAO>>^FS\n'
    || E'^FO40,200^A0N,30,30^FDABATE <<DATA_ABATE_TEXTO>>  PESO <<PESO_TEXTO>> KG^FS\n'
    || E'^FO40,250^BY2^BCN,80,Y,N,N^FD<<CODIGO_BARRAS>>^FS\n'
    || E'^XZ',
       -- 300 dpi
       E'^XA\n^CI28\n'
    || E'^FO60,45^A0N,54,54^FD<<NOME_EMPRESA>>^FS\n'
    || E'^FO60,120^A0N,45,45^FDLOTE <<NUMERO_LOTE>>  SEQ <<SEQUENCIA_ABATE>>  CRACHA <<CRACHA>>^FS\n'
    || E'^FO60,180^A0N,45,45^FDBANDA <<BANDA>> - <<UNICODE PECA_HEX>>^FS\n'
    || E'^FO60,240^A0N,45,45^FD<<ESPECIE>> <<IDADE>> <<QUALIDADE>> <<HABILITACAO>>^FS\n'
    || E'^FO60,300^A0N,45,45^FDABATE <<DATA_ABATE_TEXTO>>  PESO <<PESO_TEXTO>> KG^FS\n'
    || E'^FO60,375^BY3^BCN,120,Y,N,N^FD<<CODIGO_BARRAS>>^FS\n'
    || E'^XZ',
       NULL   -- no 600 dpi template
  FROM demo_sql_etiqueta s;

INSERT INTO kolma_ven.layout_exp (id_layout_exp, descricao, ativo, novo_layout, sql)
SELECT 2, 'ETIQUETA CLASSIFICACAO CAMPOS', 1, 0, s.texto FROM demo_sql_etiqueta s
UNION ALL
SELECT 3, 'ETIQUETA CLASSIFICACAO ANTIGA', 0, 0, s.texto FROM demo_sql_etiqueta s
UNION ALL
-- a data query without :EMPRESA, refused by the blank-label printing
SELECT 4, 'ETIQUETA SEM EMPRESA', 1, 0,
       'SELECT 1 AS origem, CAST(:CRACHA AS varchar) AS cracha, CAST(:DATA_ABATE AS timestamp) AS data_abate';

-- Field layout 2 (and its inactive copy 3): one register per ZPL line.
INSERT INTO kolma_ven.layout_exp_registro (id_layout_exp_registro, id_layout_exp, ordem, descricao)
SELECT (l.id - 2) * 10 + r.ordem, l.id, r.ordem, r.descricao
  FROM (VALUES (2), (3)) l(id)
 CROSS JOIN (VALUES (1, 'INICIO'), (2, 'EMPRESA'), (3, 'LOTE'), (4, 'PECA'),
                    (5, 'CLASSIFICACAO'), (6, 'ABATE E PESO'), (7, 'CODIGO DE BARRAS'), (8, 'FIM')) r(ordem, descricao);

INSERT INTO kolma_ven.layout_exp_campo (id_layout_exp_registro, ordem, tipo, conteudo, formato, tamanho, nome)
SELECT (l.id - 2) * 10 + c.registro, c.ordem, c.tipo, c.conteudo, c.formato, c.tamanho, c.nome
  FROM (VALUES (2), (3)) l(id)
 CROSS JOIN (VALUES
        (1, 1, 'C', '^XA^CI28',                      NULL,         8,  'INICIO'),
        (2, 1, 'C', '^FO40,30^A0N,36,36^FD',         NULL,         21, 'ROTULO EMPRESA'),
        (2, 2, 'V', 'NOME_EMPRESA',                  NULL,         30, 'EMPRESA'),
        (2, 3, 'C', '^FS',                           NULL,         3,  'FIM CAMPO'),
        (3, 1, 'C', '^FO40,80^A0N,30,30^FDLOTE ',    NULL,         25, 'ROTULO LOTE'),
        (3, 2, 'V', 'NUMERO_LOTE',                   '0000',       5,  'LOTE'),
        (3, 3, 'C', ' SEQ ',                         NULL,         5,  'ROTULO SEQUENCIA'),
        (3, 4, 'V', 'SEQUENCIA_ABATE',               '0000',       5,  'SEQUENCIA'),
        (3, 5, 'C', '^FS',                           NULL,         3,  'FIM CAMPO'),
        (4, 1, 'C', '^FO40,120^A0N,30,30^FDBANDA ',  NULL,         26, 'ROTULO BANDA'),
        (4, 2, 'V', 'BANDA',                         NULL,         1,  'BANDA'),
        (4, 3, 'C', ' - ',                           NULL,         3,  'SEPARADOR'),
        (4, 4, 'V', 'PECA',                          NULL,         16, 'PECA'),
        (4, 5, 'C', '^FS',                           NULL,         3,  'FIM CAMPO'),
        (5, 1, 'C', '^FO40,160^A0N,30,30^FD',        NULL,         22, 'ROTULO CLASSIFICACAO'),
        (5, 2, 'V', 'ESPECIE',                       NULL,         15, 'ESPECIE'),
        (5, 3, 'V', 'QUALIDADE',                     NULL,         12, 'QUALIDADE'),
        (5, 4, 'V', 'HABILITACAO',                   NULL,         4,  'HABILITACAO'),
        (5, 5, 'C', '^FS',                           NULL,         3,  'FIM CAMPO'),
        (6, 1, 'C', '^FO40,200^A0N,30,30^FDABATE ',  NULL,         27, 'ROTULO ABATE'),
        (6, 2, 'V', 'DATA_ABATE',                    'DD/MM/YYYY', 11, 'DATA ABATE'),
        (6, 3, 'C', 'PESO ',                         NULL,         5,  'ROTULO PESO'),
        (6, 4, 'V', 'PESO',                          'FM9990D0',   7,  'PESO'),
        (6, 5, 'C', '^FS',                           NULL,         3,  'FIM CAMPO'),
        (7, 1, 'C', '^FO40,250^BY2^BCN,80,Y,N,N^FD', NULL,         29, 'ROTULO CODIGO'),
        (7, 2, 'V', 'CODIGO_BARRAS',                 NULL,         13, 'CODIGO DE BARRAS'),
        (7, 3, 'C', '^FS',                           NULL,         3,  'FIM CAMPO'),
        (8, 1, 'C', '^XZ',                           NULL,         3,  'FIM')
     ) c(registro, ordem, tipo, conteudo, formato, tamanho, nome);

-- Label graphics: package 3 has no files.
INSERT INTO kolma_pcp.pacote_grf (id_pacote_grf, descricao) VALUES
    (1, 'LOGOTIPOS'),
    (2, 'SELOS SANITARIOS'),
    (3, 'PACOTE SEM ARQUIVOS');

INSERT INTO kolma_pcp.arquivos_grf (id_arquivos_grf, id_pacote_grf, nome_arquivo, arquivo) VALUES
    (1, 1, 'LOGO.GRF',    '~DGR:LOGO.GRF,00032,004,' || repeat('FF00', 16)),
    (2, 1, 'LOGO2.GRF',   '~DGR:LOGO2.GRF,00016,002,' || repeat('F0F0', 8)),
    (3, 2, 'SIF.GRF',     '~DGR:SIF.GRF,00032,004,' || repeat('0FF0', 16)),
    (4, 2, 'SELO_UE.GRF', '~DGR:SELO_UE.GRF,00008,002,' || repeat('AA55', 4));

INSERT INTO kolma_ven.layout_exp_grf (id_layout_exp, id_pacote_grf) VALUES
    (1, 1), (1, 2), (2, 1);

-- Integrations ---------------------------------------------------------------

-- Service logins come from the environment, like every password.
\getenv demo_api_pw KOLMA_DEMO_API_PASSWORD
\if :{?demo_api_pw}
\else
\getenv demo_api_pw KOLMA_DEMO_PASSWORD
\endif
\if :{?demo_api_pw}
\else
DO $$ BEGIN RAISE EXCEPTION 'KOLMA_DEMO_PASSWORD is not set'; END $$;
\endif

INSERT INTO kolma_mat.integracao_api (id_integracao_api, nome, usuario, senha, url) VALUES
    (1, 'ECOTRACE',                 'integracao@frigodemo.com.br',   :'demo_api_pw', 'http://127.0.0.1:18080'),
    (2, 'CLASSIFICACAO AUTOMATICA', 'classificador@frigodemo.com.br', :'demo_api_pw', 'http://127.0.0.1:18081');
\unset demo_api_pw

INSERT INTO kolma_mat.integracao_recurso (id_integracao_recurso, id_integracao_api, nome_recurso, stored_procedure, descricao) VALUES
    (1, 1, 'EnviaCorrelacionamentoAbate', '/Ecotrace/EnviaCorrelacionamentoAbate', 'Correlacionamento do abate'),
    (2, 1, 'EnviaClassificacaoAbate',     '/Ecotrace/EnviaClassificacaoAbate',     'Classificação da carcaça'),
    (3, 1, 'SolicitaCodigoBarras',        '/Ecotrace/SolicitaCodigoBarras',        'Código de barras da carcaça'),
    (4, 1, 'AtualizaPesoResgate',         '/Ecotrace/AtualizaPesoResgate',         'Peso de resgate'),
    (5, 1, 'EscalaAbate',                 '/Ecotrace/EscalaAbate',                 'Escala de abate'),
    (6, 1, 'CancelaPeso',                 '/Ecotrace/CancelaPeso',                 'Cancelamento de peso'),
    (7, 1, 'CancelaPesoMorto',            '/Ecotrace/CancelaPesoMorto',            'Cancelamento de peso morto'),
    (8, 1, 'AtualizaPeso',                '/Ecotrace/AtualizaPeso',                'Atualização de peso'),
    (9, 2, 'ConsultaSequencial',          '/grading/sequence',                     'Qualidade automática da carcaça');

-- Classification parameters ----------------------------------------------------

-- Company 1: per-half plant, label barcode with date and half, addressing,
-- occurrences, chamber destination check and half-order rule on, manual
-- quality, ZPL template layout split over two printers.
-- Company 2: whole-carcass plant, badge alone ('C'), gender confirmed at the
-- station, quality from the grading service, field layout on one printer.
INSERT INTO kolma_pec.parametros (
        codigo_empresa, layout_etiqueta_classificacao, quantidade_etiquetas, local_imp_etq_rastreabilidade,
        utiliza_etiquetas_simultaneas,
        imprimir_p1_traseiro, imprimir_p1_dianteiro, imprimir_p1_ponta_agulha,
        imprimir_p2_traseiro, imprimir_p2_dianteiro, imprimir_p2_ponta_agulha,
        modo_classificacao_final, metodo_identifica_animal_abate, solicita_senha_class_final,
        manter_foco_class_final, informar_idade_classif_final, informa_genero_primeiro_ponto,
        confirmar_genero_clas_final, utiliza_end_class_final, utiliza_apontamento_ocorrencia,
        utiliza_desclassificacao_banda, valida_classif_final_banda, valida_destino_camara,
        modo_desclassificacao_rastreab, tolerancia_mes, utiliza_tolerancia_descl_idade, ponto_desclass_cronologia,
        utiliza_class_auto_carcaca, id_api_class_auto_carcaca, id_qualidade_carcaca_ia,
        abate_genero_nao_negociado)
VALUES
    (1, 1, 2, 0,
     1,
     1, 0, 1,
     0, 1, 0,
     0, 'E', 1,
     0, 1, 0,
     0, 1, 1,
     1, 1, 1,
     0, 1, 1, 'FIN',
     0, 2, 3,
     0),
    (2, 2, 1, 0,
     0,
     1, 1, 1,
     0, 0, 0,
     0, 'C', NULL,
     NULL, 0, 1,
     1, 1, 0,
     0, 0, 0,
     0, 0, 0, 'FIN',
     2, 2, 3,
     1);

-- Employees: OPERADOR may type badges, OPERADOR2 may not. USERNAME is the
-- database login (compared without regard to case).
INSERT INTO kolma_rh.funcionario (id_funcionario, nome, username, codigo_empresa, permite_digit_manual_cracha) VALUES
    (1, 'OPERADOR DE DEMONSTRACAO',    'OPERADOR',   1, 1),
    (2, 'OPERADOR SEM DIGITACAO',      'OPERADOR2',  1, 0),
    (3, 'SUPERVISOR DA CLASSIFICACAO', 'SUPERVISOR', 1, 1);
