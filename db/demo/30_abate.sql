-- Demo plant: purchase orders, lots, weighings and the slaughter records of
-- today and yesterday, relative to CURRENT_DATE.
--
-- Badges are 4-digit numbers '0101'.. and repeat between the companies and
-- between the days (so company and date filters are proven); CRACHA is
-- badge + '/' + slaughter sequence.
--   ids  1-30  company 1 today,     badges 0101-0130, sequences 1-30
--   ids 31-50  company 2 today,     badges 0101-0120, sequences 1-20
--   ids 51-80  company 1 yesterday, badges 0101-0130, all classified, weighed
--   ids 81-100 company 2 yesterday, badges 0101-0120, all classified, weighed

SET search_path = kolma_pec, kolma, public;

INSERT INTO kolma_pec.dia (id_dia, numero_dia, data_emissao, data_nascimento, sexo, id_idade, id_especie_gado) VALUES
    (1, 'DIA-000123', CURRENT_DATE - 30, (CURRENT_DATE - interval '20 months')::date, 'M', 2, 1),
    (2, 'DIA-000456', CURRENT_DATE - 30, (CURRENT_DATE - interval '40 months')::date, 'F', 4, 2);

INSERT INTO kolma_pec.ordem_compra_gado (id_ordem_compra_gado, codigo_empresa, id_linha_producao,
        id_propriedade_rural, id_entidade_proprietario, data_compra, quantidade_animais) VALUES
    (1, 1, 1, 1, 1, CURRENT_DATE - 5, 15),
    (2, 1, 1, 2, 2, CURRENT_DATE - 5, 15),
    (3, 2, 2, 3, 3, CURRENT_DATE - 4, 20),
    (4, 1, 1, 1, 1, CURRENT_DATE - 6, 15),
    (5, 1, 1, 2, 2, CURRENT_DATE - 6, 15),
    (6, 2, 2, 3, 3, CURRENT_DATE - 5, 20);

-- Company 1 negotiated BOI+VACA (order 1) and NOVILHA+VACA (order 2);
-- company 2 BOI+TOURO INTEIRO.
INSERT INTO kolma_pec.item_ordem_compra_gado (id_ordem_compra_gado, id_especie_gado, quantidade, preco_arroba)
SELECT o.id, i.especie, i.quantidade, i.preco
  FROM (VALUES (1, 0), (2, 1), (3, 2), (4, 0), (5, 1), (6, 2)) o(id, tipo)
  JOIN (VALUES (0, 1, 10, 310.00), (0, 2, 5, 285.00),
               (1, 3, 8, 300.00), (1, 2, 7, 285.00),
               (2, 1, 12, 305.00), (2, 4, 8, 295.00)) i(tipo, especie, quantidade, preco)
    ON i.tipo = o.tipo;

INSERT INTO kolma_pec.lote_abate (id_lote_abate, codigo_empresa, numero_lote, sequencia, data_abate,
                                  id_ordem_compra_gado, id_destino_abate) VALUES
    (1, 1, 101, 1, CURRENT_DATE,     1, 1),   -- UE
    (2, 1, 102, 2, CURRENT_DATE,     2, 2),   -- CHN
    (3, 2, 201, 1, CURRENT_DATE,     3, 4),   -- MI
    (4, 1, 91,  1, CURRENT_DATE - 1, 4, 1),
    (5, 1, 92,  2, CURRENT_DATE - 1, 5, 2),
    (6, 2, 191, 1, CURRENT_DATE - 1, 6, 4);

INSERT INTO kolma_pec.lote_abate_curral (id_lote_abate, numero_curral, quantidade) VALUES
    (1, 5, 10), (1, 6, 5), (2, 7, 15), (3, 21, 20), (4, 5, 15), (5, 6, 15), (6, 21, 20);

-- Weighings -----------------------------------------------------------------
-- The scale weighs every carcass, half A then half B, before the final
-- classification, which links the lot's oldest free weighing (lowest id); so
-- every classified half of the demo is weighed, and the free weighings of a
-- lot follow its unclassified carcasses in slaughter order.
--   1-4    company 1 today, lot 1, linked to records 1-4
--   5      lot 1, weighed by the DIF scale group (never linked at ESTACAO01)
--   6      lot 1, linked to record 9 (its half A is classified, half B next)
--   7-12   lot 1, free: records 10-15
--   13-14  lot 1, linked to records 5-6
--   15-17  lot 2, free: records 16-18
--   18-20  company 2 today, lot 3, free: records 36-38
--   21-50  company 1 yesterday, linked to records 51-80
--   51-70  company 2 yesterday, linked to records 81-100
--   71-72  lot 1, linked to records 7-8
--   73     lot 1, weighed at the inspection ('D', never linked here)
--   74-85  lot 2, free: records 19-30
--   86-90  lot 3, linked to records 31-35
--   91-102 lot 3, free: records 39-50
-- DATA_PESAGEM follows the slaughter sequence of the carcass weighed.
INSERT INTO kolma_pec.carcaca_pesagem (id_carcaca_pesagem, id_lote_abate, codigo_empresa, data_abate, data_pesagem,
                                       nome_terminal, local_pesagem_dif, peso1, peso2, liberado_saida)
SELECT w.id, w.lote, w.empresa, w.dia, w.dia + time '05:00' + w.seq * interval '1 minute' + interval '20 seconds',
       w.terminal, w.local, w.peso1, w.peso2, 0
  FROM (VALUES
        (1,  1, 1, CURRENT_DATE, 1,  'BALANCA01', 'A', 131.500, 129.000),
        (2,  1, 1, CURRENT_DATE, 2,  'BALANCA01', 'A', 135.000, 133.500),
        (3,  1, 1, CURRENT_DATE, 3,  'BALANCA01', 'A', 152.500, 150.000),
        (4,  1, 1, CURRENT_DATE, 4,  'BALANCA01', 'A', 118.000, 117.500),
        (5,  1, 1, CURRENT_DATE, 4,  'DIF01',     'A', 140.000, 139.000),
        (6,  1, 1, CURRENT_DATE, 9,  'BALANCA01', 'A', 141.000, 140.500),
        (7,  1, 1, CURRENT_DATE, 10, 'BALANCA01', 'A', 133.000, 131.000),
        (8,  1, 1, CURRENT_DATE, 11, 'BALANCA01', 'A', 137.500, 136.000),
        (9,  1, 1, CURRENT_DATE, 12, 'BALANCA01', 'A', 144.000, 142.500),
        (10, 1, 1, CURRENT_DATE, 13, 'BALANCA01', 'A', 128.000, 127.000),
        (11, 1, 1, CURRENT_DATE, 14, 'BALANCA01', 'A', 149.500, 148.000),
        (12, 1, 1, CURRENT_DATE, 15, 'BALANCA01', 'A', 139.000, 138.500),
        (13, 1, 1, CURRENT_DATE, 5,  'BALANCA01', 'A', 136.000, 135.000),
        (14, 1, 1, CURRENT_DATE, 6,  'BALANCA01', 'A', 134.000, 133.500),
        (15, 2, 1, CURRENT_DATE, 16, 'BALANCA01', 'A', 112.000, 111.000),
        (16, 2, 1, CURRENT_DATE, 17, 'BALANCA01', 'A', 110.500, 109.000),
        (17, 2, 1, CURRENT_DATE, 18, 'BALANCA01', 'A', 115.000, 114.000),
        (18, 3, 2, CURRENT_DATE, 6,  'BALANCA11', 'A', 150.000, 148.500),
        (19, 3, 2, CURRENT_DATE, 7,  'BALANCA11', 'A', 162.000, 160.500),
        (20, 3, 2, CURRENT_DATE, 8,  'BALANCA11', 'A', 158.000, 157.000),
        (71, 1, 1, CURRENT_DATE, 7,  'BALANCA01', 'A', 138.000, 137.000),
        (72, 1, 1, CURRENT_DATE, 8,  'BALANCA01', 'A', 142.500, 141.000),
        (73, 1, 1, CURRENT_DATE, 8,  'BALANCA01', 'D', 141.000, 140.500)
       ) w(id, lote, empresa, dia, seq, terminal, local, peso1, peso2)
UNION ALL
-- lot 2, records 19-30; lot 3, records 31-35 and 39-50
SELECT 55 + k, 2, 1, CURRENT_DATE, CURRENT_DATE + time '05:00' + k * interval '1 minute' + interval '20 seconds',
       'BALANCA01', 'A', 105 + (k * 7) % 20, 104 + (k * 5) % 19, 0
  FROM generate_series(19, 30) k
UNION ALL
SELECT CASE WHEN k <= 5 THEN 85 + k ELSE 82 + k END, 3, 2, CURRENT_DATE,
       CURRENT_DATE + time '05:00' + k * interval '1 minute' + interval '20 seconds',
       'BALANCA11', 'A', 145 + (k * 7) % 25, 144 + (k * 5) % 23, 0
  FROM generate_series(1, 20) k
 WHERE k NOT BETWEEN 6 AND 8
UNION ALL
SELECT 20 + k, CASE WHEN k <= 15 THEN 4 ELSE 5 END, 1, CURRENT_DATE - 1, CURRENT_DATE - 1 + time '09:00' + k * interval '1 minute',
       'BALANCA01', 'A', 120 + (k * 7) % 35, 119 + (k * 5) % 33, 0
  FROM generate_series(1, 30) k
UNION ALL
SELECT 50 + k, 6, 2, CURRENT_DATE - 1, CURRENT_DATE - 1 + time '09:00' + k * interval '1 minute',
       'BALANCA11', 'A', 140 + (k * 7) % 30, 139 + (k * 5) % 31, 0
  FROM generate_series(1, 20) k;

-- Slaughter records ---------------------------------------------------------

CREATE TEMPORARY TABLE demo_registro ON COMMIT DROP AS
WITH base AS (
    -- company 1 today
    SELECT k AS id, 1 AS empresa, CURRENT_DATE AS dia, k AS seq,
           CASE WHEN k <= 15 THEN 1 ELSE 2 END AS lote,
           CASE WHEN k <= 10 THEN 1 WHEN k <= 15 THEN 2 WHEN k <= 23 THEN 3 ELSE 2 END AS especie,
           CASE WHEN k <= 10 THEN 1 WHEN k <= 15 THEN 2 ELSE 3 END AS raca,
           CASE WHEN k <= 4 THEN 'AB_PESADO' WHEN k <= 8 THEN 'AB' WHEN k = 9 THEN 'A' ELSE '-' END AS estado,
           CASE WHEN k <= 4 THEN k WHEN k IN (5, 6) THEN 8 + k WHEN k IN (7, 8) THEN 64 + k WHEN k = 9 THEN 6 END AS pesagem,
           CASE WHEN k <= 6 THEN 1 WHEN k <= 8 THEN 14 WHEN k = 9 THEN 2 END AS endereco,
           date_trunc('second', LOCALTIMESTAMP) - (40 - k * 4) * interval '1 minute' AS hora
      FROM generate_series(1, 30) k
    UNION ALL
    -- company 2 today: whole carcasses
    SELECT 30 + k, 2, CURRENT_DATE, k, 3,
           CASE WHEN k <= 12 THEN 1 ELSE 4 END,
           CASE WHEN k <= 12 THEN 1 ELSE 3 END,
           CASE WHEN k <= 5 THEN 'INTEIRA' ELSE '-' END,
           CASE WHEN k <= 5 THEN 85 + k END,
           CASE WHEN k <= 5 THEN 16 END,
           date_trunc('second', LOCALTIMESTAMP) - (30 - k * 5) * interval '1 minute'
      FROM generate_series(1, 20) k
    UNION ALL
    -- company 1 yesterday
    SELECT 50 + k, 1, CURRENT_DATE - 1, k,
           CASE WHEN k <= 15 THEN 4 ELSE 5 END,
           CASE WHEN k <= 10 THEN 1 WHEN k <= 15 THEN 2 WHEN k <= 23 THEN 3 ELSE 2 END,
           CASE WHEN k <= 10 THEN 1 WHEN k <= 15 THEN 2 ELSE 3 END,
           'AB_PESADO', 20 + k, 1 + k % 4,
           CURRENT_DATE - 1 + time '08:00' + k * 2 * interval '1 minute'
      FROM generate_series(1, 30) k
    UNION ALL
    -- company 2 yesterday
    SELECT 80 + k, 2, CURRENT_DATE - 1, k, 6,
           CASE WHEN k <= 12 THEN 1 ELSE 4 END,
           CASE WHEN k <= 12 THEN 1 ELSE 3 END,
           'INTEIRA_PESADA', 50 + k, 16 + k % 2,
           CURRENT_DATE - 1 + time '08:00' + k * 2 * interval '1 minute'
      FROM generate_series(1, 20) k
)
SELECT b.*,
       lpad((100 + b.seq)::text, 4, '0') AS cracha,
       CASE WHEN b.especie IN (2, 3) THEN 'F' ELSE 'M' END AS sexo,
       CASE b.especie WHEN 1 THEN 2 WHEN 2 THEN 4 WHEN 3 THEN 2 ELSE 3 END AS idade,
       b.estado IN ('AB_PESADO', 'AB', 'A', 'INTEIRA', 'INTEIRA_PESADA') AS classif_a,
       b.estado IN ('AB_PESADO', 'AB') AS classif_b
  FROM base b;

INSERT INTO kolma_pec.registro_abate (
        id_registro_abate, codigo_empresa, data_abate, id_lote_abate, sequencia_abate, cracha, sexo,
        id_raca, id_dia, numero_brinco, tag_rfid, id_especie, id_idade,
        id_classificacao_auto, id_classificacao_auto_b, procedencia_final, procedencia_final_b,
        id_tipificacao_carcaca, id_tipificacao, id_qualidade, id_tipificacao_b, id_qualidade_b,
        classificado, classificado_banda_b, classificado_dif, classificado_dif_banda_b,
        usuario_classificacao, data_classificacao, usuario_class_banda_b, data_class_banda_b,
        ultima_banda_classificada, ultimo_ponto_atualizado, sequencia_classificacao,
        id_endereco_almoxarifado, id_endereco_almoxarifado_b, id_carcaca_pesagem, imprimiu, data_inclusao)
SELECT r.id, r.empresa, r.dia, r.lote, r.seq, r.cracha || '/' || r.seq, r.sexo,
       r.raca,
       CASE WHEN r.id = 3 THEN 1 WHEN r.id = 12 THEN 2 WHEN r.lote = 2 THEN 0 END,
       '105' || lpad(r.id::text, 12, '0'),
       '982000' || lpad(r.id::text, 9, '0'),
       r.especie, r.idade,
       -- ids 29-30: the automatic classification has not run
       CASE WHEN r.id IN (29, 30) THEN 0 ELSE r.seq % 4 + 1 END,
       CASE WHEN r.id IN (29, 30) THEN 0 ELSE (r.seq + 1) % 4 + 1 END,
       -- company 1's earlier control points record the eligibility per
       -- animal (record 14 lost it already); company 2 leaves the lot's
       CASE WHEN r.id = 14 THEN 4 WHEN r.empresa = 1 THEN l.id_destino_abate END,
       CASE WHEN r.id = 14 THEN 4 WHEN r.empresa = 1 THEN l.id_destino_abate END,
       CASE WHEN r.classif_a THEN 2 END,
       CASE WHEN r.classif_a THEN 2 END,
       CASE WHEN r.classif_a THEN r.seq % 3 + 1 END,
       CASE WHEN r.classif_b THEN 2 END,
       CASE WHEN r.classif_b THEN r.seq % 3 + 1 END,
       CASE WHEN r.classif_a THEN 1 ELSE 0 END,
       CASE WHEN r.classif_b THEN 1 ELSE 0 END,
       0, 0,
       CASE WHEN r.classif_a THEN 'operador' END,
       CASE WHEN r.classif_a THEN r.hora END,
       CASE WHEN r.classif_b THEN 'operador' END,
       CASE WHEN r.classif_b THEN r.hora + interval '2 minutes' END,
       CASE WHEN r.classif_b THEN 'B' WHEN r.estado = 'A' THEN 'A' WHEN r.classif_a THEN 'AB' END,
       CASE WHEN r.classif_a THEN 'FIN' ELSE 'INS' END,
       CASE WHEN r.classif_a THEN r.seq END,
       CASE WHEN r.classif_a THEN r.endereco END,
       CASE WHEN r.classif_b THEN r.endereco END,
       r.pesagem,
       CASE WHEN r.classif_a THEN 1 END,
       r.dia + time '04:00'
  FROM demo_registro r
  JOIN kolma_pec.lote_abate l ON l.id_lote_abate = r.lote
 ORDER BY r.id;

-- The weighings linked to records carry their classification.
UPDATE kolma_pec.carcaca_pesagem cp
   SET id_especie_gado            = r.id_especie,
       id_tipificacao_gado        = r.id_tipificacao,
       id_tipificacao_gado_b      = COALESCE(r.id_tipificacao_b, r.id_tipificacao),
       id_tipificacao_carcaca     = r.id_tipificacao_carcaca,
       id_qualidade_carcaca       = r.id_qualidade,
       id_idade                   = r.id_idade,
       id_endereco_almoxarifado   = r.id_endereco_almoxarifado,
       id_endereco_almoxarifado_b = COALESCE(r.id_endereco_almoxarifado_b, r.id_endereco_almoxarifado),
       codigo_almoxarifado        = e.codigo_almoxarifado,
       id_classificacao_pesagem   = (SELECT c.id_classificacao_pesagem
                                       FROM kolma_pec.classificacao_pesagem c
                                      WHERE cp.peso1 + cp.peso2 BETWEEN c.peso_inicial AND c.peso_final
                                        AND c.ativo = 1
                                        AND c.id_especie_gado = r.id_especie
                                        AND c.codigo_empresa = r.codigo_empresa)
  FROM kolma_pec.registro_abate r
  JOIN kolma_mat.endereco_almoxarifado e ON e.id_endereco_almoxarifado = r.id_endereco_almoxarifado
 WHERE r.id_carcaca_pesagem = cp.id_carcaca_pesagem;

-- Anomalies and quality occurrences. The HEMATOMA of record 6 (half A)
-- costs it the UE eligibility: its PROCEDENCIA_CLASSFINAL becomes CHN.
INSERT INTO kolma_pec.historico_anomalia (id_registro_abate, resultado_classificacao, motivo_desclassificacao,
                                          ponto_controle, banda, usuario, data_inclusao) VALUES
    (6,  'NE', 'HEMATOMA', 'FIN', 'A', 'operador', date_trunc('second', LOCALTIMESTAMP) - interval '16 minutes'),
    (12, 'NE', 'I#D.I.A.', 'CAL', 'AB', 'operador', CURRENT_DATE + time '04:30'),
    (55, 'NE', 'CONTUSAO', 'FIN', 'B', 'operador', CURRENT_DATE - 1 + time '08:12');

INSERT INTO kolma_pec.registro_abate_ocorrencia (id_registro_abate, id_ocorrencia_qualidade, banda, usuario, data_inclusao) VALUES
    (5,  1, 'A',  'operador', date_trunc('second', LOCALTIMESTAMP) - interval '20 minutes'),
    (6,  2, 'B',  'operador', date_trunc('second', LOCALTIMESTAMP) - interval '14 minutes'),
    (33, 4, 'AB', 'operador', date_trunc('second', LOCALTIMESTAMP) - interval '15 minutes');

-- Chamber openings: chamber 2's last opening of another day was not
-- released (it is left out of the address list and warned about).
INSERT INTO kolma_pec.historico_abertura_camara (id_camara, data_abate, liberada, usuario, data) VALUES
    (1, CURRENT_DATE - 1, 1, 'SUPERVISOR', CURRENT_DATE - 1 + time '05:00'),
    (1, CURRENT_DATE,     0, 'SUPERVISOR', CURRENT_DATE + time '05:00'),
    (2, CURRENT_DATE - 1, 0, 'SUPERVISOR', CURRENT_DATE - 1 + time '05:00'),
    (3, CURRENT_DATE - 2, 1, 'SUPERVISOR', CURRENT_DATE - 2 + time '05:00'),
    (6, CURRENT_DATE - 1, 1, 'SUPERVISOR', CURRENT_DATE - 1 + time '05:00'),
    (7, CURRENT_DATE - 1, 1, 'SUPERVISOR', CURRENT_DATE - 1 + time '05:00');
