-- Demo plant: cold-chamber addressing, loaded after the day's records.
--
-- The chambers, addresses, eligibilities and reasons the addressing shows
-- (kept when an earlier file already made them), a chamber with one place
-- left, an address that takes one product only and already holds another,
-- and, at the end, addressing switched on for both companies (company 1
-- with the chamber destination check).

SET search_path = kolma_pec, kolma, public;

INSERT INTO kolma_mat.almoxarifado (codigo_almoxarifado, descricao, codigo_empresa) VALUES
    (101, 'CAMARAS FRIAS MATRIZ', 1),
    (201, 'CAMARAS FRIAS FILIAL', 2)
ON CONFLICT DO NOTHING;

-- Chamber 8 has room for one carcass: the second carcass read into it
-- meets "Capacidade da Câmara Esgotada!".
INSERT INTO kolma_mat.camara (id_camara, numero_camara, descricao, capacidade, sequencia_armazenagem, ativo) VALUES
    (1, 1,  'CAMARA UE',              120, 1, 1),
    (2, 2,  'CAMARA CHINA',           120, 2, 1),
    (3, 3,  'CAMARA MERCADO INTERNO', 200, 3, 1),
    (4, 4,  'CAMARA PEQUENA',         2,   4, 1),
    (5, 5,  'CAMARA DESATIVADA',      100, 5, 0),
    (6, 11, 'CAMARA FILIAL A',        150, 1, 1),
    (7, 12, 'CAMARA FILIAL B',        150, 2, 1),
    (8, 8,  'CAMARA DE ESPERA',       1,   6, 1)
ON CONFLICT DO NOTHING;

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
    (18, 'F12-T01', 7, 201, 1, 'L', 'C', 40, 0, 'F12T01', 'C', 1),
    (19, 'C08-T01', 8, 101, 1, 'L', 'C', 10, 0, 'C08T01', 'C', 1)
ON CONFLICT DO NOTHING;

INSERT INTO kolma_mat.motivo_bloqueio_endereco (id_motivo_bloqueio_endereco, descricao) VALUES
    (1, 'MANUTENCAO DO TRILHO'),
    (2, 'LIMPEZA PROGRAMADA')
ON CONFLICT DO NOTHING;

-- C03-B01 is blocked; its latest blocking names the reason shown.
INSERT INTO kolma_mat.historico_bloqueio_endereco (id_endereco_almoxarifado, id_motivo_bloqueio_endereco, tipo, data,
                                                   usuario, observacao)
SELECT 10, 1, 'B', CURRENT_DATE - 1 + time '16:30', 'SUPERVISOR', 'TRILHO DANIFICADO'
 WHERE NOT EXISTS (SELECT 1 FROM kolma_mat.historico_bloqueio_endereco h
                    WHERE h.id_endereco_almoxarifado = 10 AND h.tipo = 'B');

-- Eligibilities by priority (1 the most demanding) and the reasons that
-- disqualify from them: HEMATOMA and MISTURA are offered for priority 1,
-- CONTUSAO for 2, ABSCESSO for 3.
INSERT INTO kolma_pec.motivo_desclassificacao (sigla, descricao, ativo, visib_enderecamento) VALUES
    ('I#D.I.A.', 'IDADE DIVERGENTE DO D.I.A.',          1, 0),
    ('CRONO',    'CRONOLOGIA DENTARIA FORA DA FAIXA',   1, 0),
    ('HEMATOMA', 'HEMATOMA PROFUNDO',                   1, 1),
    ('CONTUSAO', 'CONTUSAO GENERALIZADA',               1, 1),
    ('ABSCESSO', 'ABSCESSO VACINAL',                    1, 1),
    ('MISTURA',  'MISTURA DE HABILITACOES NA CAMARA',   1, 1),
    ('ANTIGO',   'MOTIVO DESATIVADO',                   0, 1)
ON CONFLICT DO NOTHING;

INSERT INTO kolma_pec.destino_abate (id_destino_abate, sigla, descricao, prioridade, tipo_destino,
                                     exigencia_cronologia, mes_minino_cronologia, mes_maximo_cronologia,
                                     motivo_desclass_cronologia, ativo) VALUES
    (1, 'UE',  'UNIAO EUROPEIA',  1, 'P', 1, 0, 30, 'CRONO', 1),
    (2, 'CHN', 'CHINA',           2, 'P', 1, 0, 30, 'CRONO', 1),
    (3, 'CHL', 'CHILE',           3, 'P', 0, NULL, NULL, NULL, 1),
    (4, 'MI',  'MERCADO INTERNO', 4, 'P', 0, NULL, NULL, NULL, 1),
    (5, 'RUS', 'RUSSIA',          3, 'P', 0, NULL, NULL, NULL, 0)
ON CONFLICT DO NOTHING;

INSERT INTO kolma_pec.destino_abate_motivo (id_destino_abate, motivo_desclassificacao, desclassifica) VALUES
    (1, 'I#D.I.A.', 1), (2, 'I#D.I.A.', 1),
    (1, 'CRONO',    1), (2, 'CRONO',    1),
    (1, 'HEMATOMA', 1), (4, 'HEMATOMA', 0),
    (1, 'CONTUSAO', 1), (2, 'CONTUSAO', 1),
    (1, 'ABSCESSO', 1), (2, 'ABSCESSO', 1), (3, 'ABSCESSO', 1),
    (1, 'MISTURA',  1), (4, 'MISTURA',  0),
    (1, 'ANTIGO',   1), (2, 'ANTIGO',   1)
ON CONFLICT DO NOTHING;

-- Chamber openings: chamber 2's latest opening of another day was not
-- released (left out of the list, warned about by the destination check).
INSERT INTO kolma_pec.historico_abertura_camara (id_camara, data_abate, liberada, usuario, data)
SELECT v.camara, v.dia, v.liberada, 'SUPERVISOR', v.dia + time '05:00'
  FROM (VALUES (1, CURRENT_DATE - 1, 1), (1, CURRENT_DATE, 0), (2, CURRENT_DATE - 1, 0),
               (3, CURRENT_DATE - 2, 1), (6, CURRENT_DATE - 1, 1), (7, CURRENT_DATE - 1, 1)) v(camara, dia, liberada)
 WHERE NOT EXISTS (SELECT 1 FROM kolma_pec.historico_abertura_camara h
                    WHERE h.id_camara = v.camara AND h.data_abate = v.dia);

-- C03-T02 takes one product only and holds a VACA carcass (product 2) of
-- yesterday, still hanging (classified, not weighed): a BOI read into it
-- is refused for mixing products.
CREATE TEMPORARY TABLE demo_mistura ON COMMIT DROP AS
SELECT r.*
  FROM kolma_pec.registro_abate r
 WHERE r.codigo_empresa = 1
   AND r.data_abate = CURRENT_DATE - 1
   AND r.id_especie = 2
 ORDER BY r.id_registro_abate
 LIMIT 1;

UPDATE demo_mistura d
   SET id_registro_abate          = (SELECT max(id_registro_abate) + 1 FROM kolma_pec.registro_abate),
       sequencia_abate            = x.seq,
       cracha                     = lpad((100 + x.seq)::text, 4, '0') || '/' || x.seq,
       numero_brinco              = '105' || lpad(x.seq::text, 12, '9'),
       tag_rfid                   = '982999' || lpad(x.seq::text, 9, '0'),
       id_carcaca_pesagem         = NULL,
       id_endereco_almoxarifado   = 8,
       id_endereco_almoxarifado_b = 8,
       classificado               = 1,
       classificado_banda_b       = 1
  FROM (SELECT max(sequencia_abate) + 1 AS seq
          FROM kolma_pec.registro_abate
         WHERE codigo_empresa = 1 AND data_abate = CURRENT_DATE - 1) x;

INSERT INTO kolma_pec.registro_abate SELECT * FROM demo_mistura;

-- Addressing on for both companies. The chamber destination check stays off: a half whose anomalies lower its destination would
-- stop the reading in slaughter order with a question. Setting valida_destino_camara = 1 for
-- company 1 shows it (chamber 1 is the European Union's).
UPDATE kolma_pec.parametros SET utiliza_end_class_final = 1, valida_destino_camara = 0 WHERE codigo_empresa = 1;
UPDATE kolma_pec.parametros SET utiliza_end_class_final = 1, valida_destino_camara = 0 WHERE codigo_empresa = 2;
