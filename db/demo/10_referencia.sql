-- Demo plant: companies, configuration and reference lists.
-- Identifiers are given explicitly so that tests can name them; the
-- identity sequences are moved past them at the end of the load.

SET search_path = kolma_pec, kolma, public;

INSERT INTO kolma_fis.empresa (codigo_empresa, razao_social, nome_fantasia, cgc, inscricao_estadual, numero_sif) VALUES
    (1, 'FRIGORIFICO DEMONSTRACAO LTDA',          'FRIGODEMO MATRIZ', '12.345.678/0001-95', '28.123.456-7', '4321'),
    (2, 'FRIGORIFICO DEMONSTRACAO LTDA - FILIAL', 'FRIGODEMO FILIAL', '12.345.678/0002-76', '28.765.432-1', '4322');

INSERT INTO kolma.config_kolma (tipo_sequencia_abate, codigo_pais_empresa, ativa_log_auditoria, fuso_horario, descricao_instalacao)
VALUES ('E', '5860', 0, NULL, 'PLANTA DE DEMONSTRACAO');

-- Suppliers and their rural properties. Property 2 has no CNPJ of its own,
-- so the supplier's CPF is sent instead.
INSERT INTO kolma_ven.entidade (id_entidade, nome, tipo_pessoa, cpf_cnpj, rg_inscricao) VALUES
    (1, 'AGROPECUARIA BOA VISTA LTDA', 'J', '23.456.789/0001-10', '283.456.789'),
    (2, 'JOAO DA SILVA PEREIRA',       'F', '123.456.789-09',     '1234567'),
    (3, 'FAZENDAS REUNIDAS S/A',       'J', '34.567.890/0001-20', '284.567.890');

INSERT INTO kolma_pec.propriedade_rural (id_propriedade_rural, nome, id_entidade, cnpj_propriedade, inscricao_produtor, municipio, uf) VALUES
    (1, 'FAZENDA BOA VISTA',     1, '23.456.789/0002-00', '10.123.456-7', 'CAMPO GRANDE', 'MS'),
    (2, 'SITIO SAO JOAO',        2, NULL,                 NULL,           'DOURADOS',     'MS'),
    (3, 'FAZENDA REUNIDAS II',   3, '34.567.890/0003-82', '10.987.654-3', 'ARAGUAINA',    'TO');

INSERT INTO kolma_ven.produto (sequencial_produto, codigo_produto, descricao) VALUES
    (1, '10010', 'CARCACA BOVINA MACHO'),
    (2, '10020', 'CARCACA BOVINA FEMEA'),
    (3, '10030', 'CARCACA BOVINA MACHO INTEIRO');

-- Genders and age bands. Castrated males admit 2D to 6D, females every
-- band, entire males have no GENERO_IDADE row (so every band too).
INSERT INTO kolma_pec.genero (id_genero, descricao, sexo) VALUES
    (1, 'MACHO CASTRADO', 'M'),
    (2, 'FEMEA',          'F'),
    (3, 'MACHO INTEIRO',  'M');

INSERT INTO kolma_pec.idade (id_idade, codigo_idade, descricao, meses_inicio, meses_fim) VALUES
    (1, 'DL', 'DENTE DE LEITE', 0,  12),
    (2, '2D', '2 DENTES',       13, 24),
    (3, '4D', '4 DENTES',       25, 36),
    (4, '6D', '6 DENTES',       37, 48),
    (5, '8D', '8 DENTES',       49, 999);

INSERT INTO kolma_pec.genero_idade (id_genero, id_idade)
SELECT 1, i FROM generate_series(2, 4) i
UNION ALL
SELECT 2, i FROM generate_series(1, 5) i;

-- BUFALO has no gender (outside the "non-negotiated" list) and no product;
-- GARROTE is inactive.
INSERT INTO kolma_pec.especie_gado (id_especie_gado, descricao, id_genero, sexo, sequencial_produto, ativo) VALUES
    (1, 'BOI',           1,    'M', 1,    1),
    (2, 'VACA',          2,    'F', 2,    1),
    (3, 'NOVILHA',       2,    'F', 2,    1),
    (4, 'TOURO INTEIRO', 3,    'M', 3,    1),
    (5, 'BUFALO',        NULL, 'M', NULL, 1),
    (6, 'GARROTE',       1,    'M', 1,    0);

INSERT INTO kolma_pec.tipificacao_gado (id_tipificacao_gado, descricao, sigla, desconto, ativo) VALUES
    (1, 'MERCADO INTERNO', 'MI',   0.00, 1),
    (2, 'EXPORTACAO',      'EXP',  0.00, 1),
    (3, 'CONSERVA',        'CON',  5.00, 1),
    (4, 'DESCARTE',        'DESC', 9.00, 0);

-- ID_CLASSIFICACAO is the grading id the automatic classification returns.
INSERT INTO kolma_pec.qualidade_carcaca (id_qualidade_carcaca, descricao, id_classificacao) VALUES
    (1, 'PRIME',      1),
    (2, 'SUPERIOR',   2),
    (3, 'PADRAO',     3),
    (4, 'INDUSTRIAL', 4);

INSERT INTO kolma_pec.tipificacao_carcaca (id_tipificacao_carcaca, descricao, sigla, ativo) VALUES
    (1, 'CONVEXA',      'C',  1),
    (2, 'SUBCONVEXA',   'SC', 1),
    (3, 'RETILINEA',    'R',  1),
    (4, 'SUBRETILINEA', 'SR', 1),
    (5, 'CONCAVA',      'CO', 1),
    (6, 'NAO AVALIADA', 'NA', 0);

-- Eligibilities: priority 1 is the most demanding market.
INSERT INTO kolma_pec.motivo_desclassificacao (sigla, descricao, ativo, visib_enderecamento) VALUES
    ('I#D.I.A.', 'IDADE DIVERGENTE DO D.I.A.',          1, 0),
    ('CRONO',    'CRONOLOGIA DENTARIA FORA DA FAIXA',   1, 0),
    ('HEMATOMA', 'HEMATOMA PROFUNDO',                   1, 1),
    ('CONTUSAO', 'CONTUSAO GENERALIZADA',               1, 1),
    ('ABSCESSO', 'ABSCESSO VACINAL',                    1, 1),
    ('MISTURA',  'MISTURA DE HABILITACOES NA CAMARA',   1, 1),
    ('ANTIGO',   'MOTIVO DESATIVADO',                   0, 1);

INSERT INTO kolma_pec.destino_abate (id_destino_abate, sigla, descricao, prioridade, tipo_destino,
                                     exigencia_cronologia, mes_minino_cronologia, mes_maximo_cronologia,
                                     motivo_desclass_cronologia, ativo) VALUES
    (1, 'UE',  'UNIAO EUROPEIA',  1, 'P', 1, 0, 30, 'CRONO', 1),
    (2, 'CHN', 'CHINA',           2, 'P', 1, 0, 30, 'CRONO', 1),
    (3, 'CHL', 'CHILE',           3, 'P', 0, NULL, NULL, NULL, 1),
    (4, 'MI',  'MERCADO INTERNO', 4, 'P', 0, NULL, NULL, NULL, 1),
    (5, 'RUS', 'RUSSIA',          3, 'P', 0, NULL, NULL, NULL, 0);

-- Highest eligibility each reason disqualifies: HEMATOMA and MISTURA 1 (UE),
-- CONTUSAO 2 (CHN), ABSCESSO 3 (CHL).
INSERT INTO kolma_pec.destino_abate_motivo (id_destino_abate, motivo_desclassificacao, desclassifica) VALUES
    (1, 'I#D.I.A.', 1), (2, 'I#D.I.A.', 1),
    (1, 'CRONO',    1), (2, 'CRONO',    1),
    (1, 'HEMATOMA', 1), (4, 'HEMATOMA', 0),
    (1, 'CONTUSAO', 1), (2, 'CONTUSAO', 1),
    (1, 'ABSCESSO', 1), (2, 'ABSCESSO', 1), (3, 'ABSCESSO', 1),
    (1, 'MISTURA',  1), (4, 'MISTURA',  0),
    (1, 'ANTIGO',   1), (2, 'ANTIGO',   1);

INSERT INTO kolma_pec.ocorrencia_qualidade (id_ocorrencia_qualidade, codigo, descricao) VALUES
    (1, 'HEM',  'HEMATOMA'),
    (2, 'CONT', 'CONTUSAO'),
    (3, 'ABSC', 'ABSCESSO'),
    (4, 'FRAT', 'FRATURA'),
    (5, 'ESF',  'FALHA DE ESFOLA');

INSERT INTO kolma_pec.raca (id_raca, descricao, controla_classificacao_raca) VALUES
    (1, 'NELORE',                1),
    (2, 'ANGUS',                 0),
    (3, 'CRUZAMENTO INDUSTRIAL', 0);

-- Weight classes by total carcass weight (PESO1 + PESO2), per company and species.
INSERT INTO kolma_pec.classificacao_pesagem (id_classificacao_pesagem, descricao, peso_inicial, peso_final,
                                             id_especie_gado, codigo_empresa)
SELECT row_number() OVER (ORDER BY e, s, f.ordem), f.descricao, f.inicial, f.final, s, e
  FROM generate_series(1, 2) e
 CROSS JOIN generate_series(1, 5) s
 CROSS JOIN (VALUES (1, 'LEVE',   0.000,   239.999),
                    (2, 'MEDIO',  240.000, 299.999),
                    (3, 'PESADO', 300.000, 9999.999)) f(ordem, descricao, inicial, final);

-- Company 1, BOI, 2 DENTES, PRIME, MEDIO (class 2): NELORE carcasses get it.
INSERT INTO kolma_pec.nomenclatura_abate (id_nomenclatura_abate, descricao, codigo_empresa, id_especie_gado,
                                          id_idade, id_qualidade_carcaca, id_classificacao_pesagem) VALUES
    (1, 'BOI 2D PRIME MEDIO',   1, 1, 2, 1, 2),
    (2, 'BOI 2D PRIME PESADO',  1, 1, 2, 1, 3),
    (3, 'BOI 4D SUPERIOR',      1, 1, 3, 2, 2);

-- Warehouse: chambers and addresses --------------------------------------

INSERT INTO kolma_mat.almoxarifado (codigo_almoxarifado, descricao, codigo_empresa) VALUES
    (101, 'CAMARAS FRIAS MATRIZ', 1),
    (201, 'CAMARAS FRIAS FILIAL', 2);

INSERT INTO kolma_mat.camara (id_camara, numero_camara, descricao, capacidade, sequencia_armazenagem, ativo) VALUES
    (1, 1,  'CAMARA UE',              120, 1, 1),
    (2, 2,  'CAMARA CHINA',           120, 2, 1),
    (3, 3,  'CAMARA MERCADO INTERNO', 200, 3, 1),
    (4, 4,  'CAMARA PEQUENA',         2,   4, 1),
    (5, 5,  'CAMARA DESATIVADA',      100, 5, 0),
    (6, 11, 'CAMARA FILIAL A',        150, 1, 1),
    (7, 12, 'CAMARA FILIAL B',        150, 2, 1);

INSERT INTO kolma_mat.endereco_almoxarifado (id_endereco_almoxarifado, descricao, id_camara, codigo_almoxarifado,
        ativo, situacao, tipo_endereco, numero_posicoes, alocado, busca, modo_armazenagem, permite_misturar_produtos) VALUES
    (1,  'C01-T01', 1, 101, 1, 'L', 'C', 30, 0, 'C01T01', 'C', 1),
    (2,  'C01-T02', 1, 101, 1, 'L', 'C', 30, 0, 'C01T02', 'C', 1),
    (3,  'C01-T03', 1, 101, 1, 'L', 'C', 30, 0, 'C01T03', NULL, NULL),
    (4,  'C01-T04', 1, 101, 1, 'L', 'C', 30, 0, 'C01T04', 'C', 1),
    (5,  'C02-T01', 2, 101, 1, 'L', 'C', 30, 0, 'C02T01', 'C', 1),
    (6,  'C02-T02', 2, 101, 1, 'L', 'C', 30, 0, 'C02T02', 'C', 1),
    (7,  'C03-T01', 3, 101, 1, 'L', 'C', 30, 0, 'C03T01', 'C', 1),
    (8,  'C03-T02', 3, 101, 1, 'L', 'C', 30, 0, 'C03T02', 'C', 0),   -- one product only
    (9,  'C03-P01', 3, 101, 1, 'L', 'C', 30, 0, 'C03P01', 'P', 1),   -- pallets
    (10, 'C03-B01', 3, 101, 1, 'B', 'C', 30, 0, 'C03B01', 'C', 1),   -- blocked
    (11, 'C03-U01', 3, 101, 1, 'L', 'U', 1,  0, 'C03U01', 'C', 1),   -- single, free
    (12, 'C03-U02', 3, 101, 1, 'L', 'U', 1,  1, 'C03U02', 'C', 1),   -- single, allocated
    (13, 'C03-X01', 3, 101, 0, 'L', 'C', 30, 0, 'C03X01', 'C', 1),   -- inactive
    (14, 'C04-T01', 4, 101, 1, 'L', 'C', 10, 0, 'C04T01', 'C', 1),
    (15, 'C05-T01', 5, 101, 1, 'L', 'C', 30, 0, 'C05T01', 'C', 1),
    (16, 'F11-T01', 6, 201, 1, 'L', 'C', 40, 0, 'F11T01', 'C', 1),
    (17, 'F11-T02', 6, 201, 1, 'L', 'C', 40, 0, 'F11T02', 'C', 1),
    (18, 'F12-T01', 7, 201, 1, 'L', 'C', 40, 0, 'F12T01', 'C', 1);

INSERT INTO kolma_mat.motivo_bloqueio_endereco (id_motivo_bloqueio_endereco, descricao) VALUES
    (1, 'MANUTENCAO DO TRILHO'),
    (2, 'LIMPEZA PROGRAMADA');

INSERT INTO kolma_mat.historico_bloqueio_endereco (id_endereco_almoxarifado, id_motivo_bloqueio_endereco, tipo, data, usuario, observacao) VALUES
    (10, 2, 'B', CURRENT_DATE - 3 + time '07:00', 'SUPERVISOR', 'LIMPEZA SEMANAL'),
    (10, 2, 'D', CURRENT_DATE - 3 + time '11:00', 'SUPERVISOR', 'LIBERADO APOS LIMPEZA'),
    (10, 1, 'B', CURRENT_DATE - 1 + time '16:30', 'SUPERVISOR', 'TRILHO DANIFICADO');

-- Production lines: line 3 follows a storage plan (no addressing at the
-- station); no demo lot uses it.
INSERT INTO kolma_pcp.linha_producao (id_linha_producao, codigo_empresa, descricao, utiliza_plano_armazenagem) VALUES
    (1, 1, 'LINHA DE ABATE 1',              0),
    (2, 2, 'LINHA DE ABATE FILIAL',         0),
    (3, 1, 'LINHA COM PLANO DE ARMAZENAGEM', 1);
