-- Demo plant history for benchmarks: :historico_dias days before yesterday,
-- 27 lots of 100 animals a day (18 lots company 1, 9 lots company 2), i.e.
-- 2,700 slaughter records and weighings a day, all classified, weighed and
-- gone from the chambers. Set-based; foreign keys and secondary indexes are
-- built after this file.

SELECT (:historico_dias)::integer > 0 AS gerar_historico \gset
\if :gerar_historico

SET search_path = kolma_pec, kolma, public;

SELECT COALESCE(max(id_ordem_compra_gado), 0) AS base_oc FROM kolma_pec.ordem_compra_gado \gset
SELECT COALESCE(max(id_lote_abate), 0)        AS base_lote FROM kolma_pec.lote_abate \gset
SELECT COALESCE(max(id_carcaca_pesagem), 0)   AS base_cp FROM kolma_pec.carcaca_pesagem \gset
SELECT COALESCE(max(id_registro_abate), 0)    AS base_ra FROM kolma_pec.registro_abate \gset

-- one row per lot: L numbers the lots 1..27*N
CREATE TEMPORARY TABLE hist_lote ON COMMIT DROP AS
SELECT (d.i - 1) * 27 + j AS l,
       CURRENT_DATE - 1 - d.i AS dia,
       CASE WHEN j <= 18 THEN 1 ELSE 2 END AS empresa,
       CASE WHEN j <= 18 THEN j ELSE j - 18 END AS seq_lote,
       CASE WHEN j <= 18 THEN (ARRAY[1, 2, 3])[j % 3 + 1] ELSE (ARRAY[1, 4])[j % 2 + 1] END AS especie,
       CASE WHEN j <= 18 THEN (ARRAY[1, 2, 4])[j % 3 + 1] ELSE 4 END AS destino,
       CASE WHEN j <= 18 THEN 1 + j % 2 ELSE 3 END AS propriedade
  FROM generate_series(1, (:historico_dias)::integer) AS d(i)
 CROSS JOIN generate_series(1, 27) AS j
 ORDER BY 1;

INSERT INTO kolma_pec.ordem_compra_gado (id_ordem_compra_gado, codigo_empresa, id_linha_producao,
        id_propriedade_rural, id_entidade_proprietario, data_compra, quantidade_animais)
SELECT :base_oc + h.l, h.empresa, h.empresa, h.propriedade, h.propriedade, h.dia - 3, 100
  FROM hist_lote h;

INSERT INTO kolma_pec.item_ordem_compra_gado (id_ordem_compra_gado, id_especie_gado, quantidade, preco_arroba)
SELECT :base_oc + h.l, h.especie, 100, 300.00
  FROM hist_lote h;

INSERT INTO kolma_pec.lote_abate (id_lote_abate, codigo_empresa, numero_lote, sequencia, data_abate,
                                  id_ordem_compra_gado, id_destino_abate)
SELECT :base_lote + h.l, h.empresa, 1000 + h.l % 9000, h.seq_lote, h.dia, :base_oc + h.l, h.destino
  FROM hist_lote h;

INSERT INTO kolma_pec.lote_abate_curral (id_lote_abate, numero_curral, quantidade)
SELECT :base_lote + h.l, h.seq_lote, 100
  FROM hist_lote h;

-- one row per animal: A numbers the animals 1..2700*N
CREATE TEMPORARY TABLE hist_animal ON COMMIT DROP AS
SELECT (h.l - 1) * 100 + k AS a,
       h.*,
       (h.seq_lote - 1) * 100 + k AS seq,
       round(115 + ((h.l * 100 + k)::bigint * 7919 % 450) / 10.0, 1) AS peso1,
       CASE WHEN h.empresa = 1 THEN 1 + (h.l * 100 + k) % 7 ELSE 16 + (h.l * 100 + k) % 3 END AS endereco
  FROM hist_lote h
 CROSS JOIN generate_series(1, 100) AS k
 -- a plant stores a day's records together, in slaughter order
 ORDER BY 1;

INSERT INTO kolma_pec.carcaca_pesagem (id_carcaca_pesagem, id_lote_abate, codigo_empresa, data_abate, data_pesagem,
        nome_terminal, local_pesagem_dif, peso1, peso2, id_classificacao_pesagem,
        id_endereco_almoxarifado, id_endereco_almoxarifado_b, codigo_almoxarifado,
        id_especie_gado, id_tipificacao_gado, id_tipificacao_gado_b, id_tipificacao_carcaca,
        id_qualidade_carcaca, id_idade, liberado_saida)
SELECT :base_cp + x.a, :base_lote + x.l, x.empresa, x.dia, x.dia + time '06:30' + x.seq * interval '15 seconds',
       CASE x.empresa WHEN 1 THEN 'BALANCA01' ELSE 'BALANCA11' END, 'A',
       x.peso1, x.peso1 - x.a % 30 / 10.0,
       -- classes are numbered per company and species: LEVE, MEDIO, PESADO
       (x.empresa - 1) * 15 + (x.especie - 1) * 3
           + CASE WHEN 2 * x.peso1 - x.a % 30 / 10.0 >= 300 THEN 3
                  WHEN 2 * x.peso1 - x.a % 30 / 10.0 >= 240 THEN 2 ELSE 1 END,
       x.endereco, x.endereco, CASE x.empresa WHEN 1 THEN 101 ELSE 201 END,
       x.especie, 2, 2, 1 + x.a % 5, 1 + x.a % 3, CASE x.especie WHEN 2 THEN 4 WHEN 4 THEN 3 ELSE 2 END,
       1
  FROM hist_animal x;

INSERT INTO kolma_pec.registro_abate (
        id_registro_abate, codigo_empresa, data_abate, id_lote_abate, sequencia_abate, cracha, sexo,
        id_raca, numero_brinco, tag_rfid, id_especie, id_idade, id_classificacao_auto, id_classificacao_auto_b,
        id_tipificacao_carcaca, id_tipificacao, id_qualidade, id_tipificacao_b, id_qualidade_b,
        classificado, classificado_banda_b, classificado_dif, classificado_dif_banda_b,
        usuario_classificacao, data_classificacao, usuario_class_banda_b, data_class_banda_b,
        ultima_banda_classificada, ultimo_ponto_atualizado, sequencia_classificacao,
        id_endereco_almoxarifado, id_endereco_almoxarifado_b, id_carcaca_pesagem,
        procedencia_final, procedencia_final_b, procedencia_classfinal, procedencia_classfinal_b,
        imprimiu, data_inclusao)
SELECT :base_ra + x.a, x.empresa, x.dia, :base_lote + x.l, x.seq,
       lpad(x.seq::text, 4, '0') || '/' || x.seq,
       CASE WHEN x.especie IN (2, 3) THEN 'F' ELSE 'M' END,
       1 + x.a % 3,
       '105' || lpad((:base_ra + x.a)::text, 12, '0'),
       '982000' || lpad((:base_ra + x.a)::text, 9, '0'),
       x.especie, CASE x.especie WHEN 2 THEN 4 WHEN 4 THEN 3 ELSE 2 END,
       1 + x.a % 3, 1 + x.a % 3,
       1 + x.a % 5, 2, 1 + x.a % 3,
       CASE x.empresa WHEN 1 THEN 2 END, CASE x.empresa WHEN 1 THEN 1 + x.a % 3 END,
       1, CASE x.empresa WHEN 1 THEN 1 ELSE 0 END, 0, 0,
       'operador', x.dia + time '06:00' + x.seq * interval '15 seconds',
       CASE x.empresa WHEN 1 THEN 'operador' END,
       CASE x.empresa WHEN 1 THEN x.dia + time '06:01' + x.seq * interval '15 seconds' END,
       CASE x.empresa WHEN 1 THEN 'B' ELSE 'AB' END, 'FIN', x.seq,
       x.endereco, CASE x.empresa WHEN 1 THEN x.endereco END, :base_cp + x.a,
       CASE x.empresa WHEN 1 THEN x.destino END, CASE x.empresa WHEN 1 THEN x.destino END,
       x.destino, CASE x.empresa WHEN 1 THEN x.destino END,
       1, x.dia + time '04:00'
  FROM hist_animal x;

\endif
