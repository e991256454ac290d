-- Demo plant: the carcass labels the demo stations print. One row per label,
-- i.e. per half and cut (ORIGEM 1 traseiro, 2 ponta de agulha, 3 dianteiro),
-- with the establishment (company name and inspection number), the cut,
-- badge, half, slaughter date, age band, weight class, destination and the
-- label barcode. Layout 5 is a ZPL template for 203, 300 and 600 dpi (UTF-8
-- text, ^CI28) on 4 x 3 in labels; layout 6 is a field layout (lines in the
-- Windows code page, ^CI27). Company 1 prints layout 5, company 2 layout 6.

SET search_path = kolma_pec, kolma, public;

CREATE TEMPORARY TABLE demo_sql_etiqueta_carcaca (texto text) ON COMMIT DROP;
INSERT INTO demo_sql_etiqueta_carcaca VALUES ($q$SELECT p.origem,
       emp.razao_social::varchar(100)                               AS estabelecimento,
       emp.numero_sif::varchar(10)                                  AS numero_sif,
       p.peca::varchar(20)                                          AS peca,
       kolma.texto_para_hex_utf16(p.peca_texto)::varchar(200)      AS peca_hex,
       substr(r.cracha, 1, 4)::varchar(4)                           AS cracha,
       r.sequencia_abate,
       b.banda::varchar(1)                                          AS banda,
       r.data_abate::timestamp                                      AS data_abate,
       to_char(r.data_abate, 'DD/MM/YYYY')::varchar(10)             AS data_abate_texto,
       l.numero_lote,
       cl.descricao                                                 AS classe_peso,
       t.descricao                                                  AS destino,
       e.descricao                                                  AS especie,
       q.descricao                                                  AS qualidade,
       i.descricao                                                  AS faixa_idade,
       (CASE b.banda WHEN 'A' THEN cp.peso1 ELSE cp.peso2 END)::double precision AS peso,
       kolma.to_char(CASE b.banda WHEN 'A' THEN cp.peso1 ELSE cp.peso2 END, 'FM9G990D0',
                     'NLS_NUMERIC_CHARACTERS='',.''')::varchar(10)  AS peso_texto,
       (substr(r.cracha, 1, 4) || to_char(r.data_abate, 'DDMMYYYY') || b.banda)::varchar(13) AS codigo_barras
  FROM kolma_pec.registro_abate r
  JOIN kolma_fis.empresa emp ON emp.codigo_empresa = r.codigo_empresa
  JOIN kolma_pec.lote_abate l ON l.id_lote_abate = r.id_lote_abate
 CROSS JOIN (VALUES ('A'), ('B')) b(banda)
 CROSS JOIN (VALUES (1, 'TRASEIRO', 'Peça 1: Traseiro'),
                    (2, 'PONTA DE AGULHA', 'Peça 2: Ponta de agulha'),
                    (3, 'DIANTEIRO', 'Peça 3: Dianteiro')) p(origem, peca, peca_texto)
  LEFT JOIN kolma_pec.especie_gado e ON e.id_especie_gado = r.id_especie
  LEFT JOIN kolma_pec.idade i ON i.id_idade = r.id_idade
  LEFT JOIN kolma_pec.qualidade_carcaca q
         ON q.id_qualidade_carcaca = CASE b.banda WHEN 'A' THEN r.id_qualidade ELSE COALESCE(r.id_qualidade_b, r.id_qualidade) END
  LEFT JOIN kolma_pec.tipificacao_gado t
         ON t.id_tipificacao_gado = CASE b.banda WHEN 'A' THEN r.id_tipificacao ELSE COALESCE(r.id_tipificacao_b, r.id_tipificacao) END
  LEFT JOIN kolma_pec.carcaca_pesagem cp ON cp.id_carcaca_pesagem = r.id_carcaca_pesagem
  LEFT JOIN kolma_pec.classificacao_pesagem cl ON cl.id_classificacao_pesagem = cp.id_classificacao_pesagem
 WHERE substr(r.cracha, 1, 4) = substr(CAST(:CRACHA AS varchar), 1, 4)
   AND r.data_abate = CAST(:DATA_ABATE AS date)
   AND r.codigo_empresa = CAST(:EMPRESA AS integer)
   AND (COALESCE(CAST(:BANDA AS varchar), 'AB') = 'AB' OR b.banda = CAST(:BANDA AS varchar))
 ORDER BY b.banda, p.origem$q$);

-- The same label at three resolutions: positions, fonts, the label's width
-- and length (4 x 3 in) and the barcode's module grow with the dots per inch
-- (f = 1, 1.5, 3).
CREATE TEMPORARY TABLE demo_modelo_etiqueta (dpi integer, texto text) ON COMMIT DROP;
INSERT INTO demo_modelo_etiqueta
SELECT r.dpi,
       E'^XA\n^CI28\n'
    || format(E'^PW%s\n^LL%s\n', round(800 * r.f), round(609 * r.f))
    || format(E'^FO%s,%s^A0N,%s,%s^FD<<ESTABELECIMENTO>>^FS\n',
              round(30 * r.f), round(20 * r.f), round(30 * r.f), round(30 * r.f))
    || format(E'^FO%s,%s^A0N,%s,%s^FDSIF <<NUMERO_SIF>>^FS\n',
              round(30 * r.f), round(55 * r.f), round(26 * r.f), round(26 * r.f))
    || format(E'^FO%s,%s^GB%s,%s,%s^FS\n',
              round(30 * r.f), round(88 * r.f), round(740 * r.f), round(2 * r.f), round(2 * r.f))
    || format(E'^FO%s,%s^A0N,%s,%s^FD<<UNICODE PECA_HEX>> - BANDA <<BANDA>>^FS\n',
              round(30 * r.f), round(105 * r.f), round(44 * r.f), round(44 * r.f))
    || format(E'^FO%s,%s^A0N,%s,%s^FDCRACHA <<CRACHA>>  SEQ <<SEQUENCIA_ABATE>>  LOTE <<NUMERO_LOTE>>^FS\n',
              round(30 * r.f), round(165 * r.f), round(30 * r.f), round(30 * r.f))
    || format(E'^FO%s,%s^A0N,%s,%s^FDABATE <<DATA_ABATE_TEXTO>>  <<ESPECIE>>  <<QUALIDADE>>^FS\n',
              round(30 * r.f), round(205 * r.f), round(30 * r.f), round(30 * r.f))
    || format(E'^FO%s,%s^A0N,%s,%s^FDIDADE <<FAIXA_IDADE>>^FS\n',
              round(30 * r.f), round(245 * r.f), round(30 * r.f), round(30 * r.f))
    || format(E'^FO%s,%s^A0N,%s,%s^FDCLASSE <<CLASSE_PESO>>  PESO <<PESO_TEXTO>> kg^FS\n',
              round(30 * r.f), round(285 * r.f), round(30 * r.f), round(30 * r.f))
    || format(E'^FO%s,%s^A0N,%s,%s^FDDESTINO <<DESTINO>>^FS\n',
              round(30 * r.f), round(325 * r.f), round(30 * r.f), round(30 * r.f))
    || format(E'^FO%s,%s^BY%s^BCN,%s,Y,N,N^FD<<CODIGO_BARRAS>>^FS\n',
              round(30 * r.f), round(375 * r.f), round(2 * r.f), round(90 * r.f))
    || '^XZ'
  FROM (VALUES (203, 1.0), (300, 1.5), (600, 3.0)) r(dpi, f);

INSERT INTO kolma_ven.layout_exp (id_layout_exp, descricao, ativo, novo_layout, sql,
                                  layout_etiqueta, layout_etiqueta_300dpi, layout_etiqueta_600dpi)
SELECT 5, 'ETIQUETA CARCACA ZPL', 1, 1, s.texto,
       (SELECT texto FROM demo_modelo_etiqueta WHERE dpi = 203),
       (SELECT texto FROM demo_modelo_etiqueta WHERE dpi = 300),
       (SELECT texto FROM demo_modelo_etiqueta WHERE dpi = 600)
  FROM demo_sql_etiqueta_carcaca s;

INSERT INTO kolma_ven.layout_exp (id_layout_exp, descricao, ativo, novo_layout, sql)
SELECT 6, 'ETIQUETA CARCACA CAMPOS', 1, 0, s.texto FROM demo_sql_etiqueta_carcaca s;

-- Field layout 6: one register per ZPL line.
INSERT INTO kolma_ven.layout_exp_registro (id_layout_exp_registro, id_layout_exp, ordem, descricao) VALUES
    (61, 6, 1, 'INICIO'),
    (62, 6, 2, 'PECA E BANDA'),
    (63, 6, 3, 'CRACHA'),
    (64, 6, 4, 'ABATE'),
    (65, 6, 5, 'CLASSE E PESO'),
    (66, 6, 6, 'DESTINO'),
    (67, 6, 7, 'CODIGO DE BARRAS'),
    (68, 6, 8, 'FIM');

INSERT INTO kolma_ven.layout_exp_campo (id_layout_exp_registro, ordem, tipo, conteudo, formato, tamanho, nome) VALUES
    (61, 1, 'C', '^XA^CI27',                      NULL,         8,  'INICIO'),
    (62, 1, 'C', '^FO30,30^A0N,44,44^FD',         NULL,         21, 'ROTULO PECA'),
    (62, 2, 'V', 'PECA',                          NULL,         16, 'PECA'),
    (62, 3, 'C', ' - BANDA ',                     NULL,         9,  'ROTULO BANDA'),
    (62, 4, 'V', 'BANDA',                         NULL,         1,  'BANDA'),
    (62, 5, 'C', '^FS',                           NULL,         3,  'FIM CAMPO'),
    (63, 1, 'C', '^FO30,90^A0N,30,30^FDCRACHA ',  NULL,         28, 'ROTULO CRACHA'),
    (63, 2, 'V', 'CRACHA',                        NULL,         4,  'CRACHA'),
    (63, 3, 'C', ' SEQ ',                         NULL,         5,  'ROTULO SEQUENCIA'),
    (63, 4, 'V', 'SEQUENCIA_ABATE',               '0000',       4,  'SEQUENCIA'),
    (63, 5, 'C', '^FS',                           NULL,         3,  'FIM CAMPO'),
    (64, 1, 'C', '^FO30,130^A0N,30,30^FDABATE ',  NULL,         28, 'ROTULO ABATE'),
    (64, 2, 'V', 'DATA_ABATE',                    'DD/MM/YYYY', 10, 'DATA ABATE'),
    (64, 3, 'C', '^FS',                           NULL,         3,  'FIM CAMPO'),
    (65, 1, 'C', '^FO30,170^A0N,30,30^FDCLASSE ', NULL,         29, 'ROTULO CLASSE'),
    (65, 2, 'V', 'CLASSE_PESO',                   NULL,         11, 'CLASSE'),
    (65, 3, 'C', 'PESO ',                         NULL,         5,  'ROTULO PESO'),
    (65, 4, 'V', 'PESO',                          'FM9G990D0',  8,  'PESO'),
    (65, 5, 'C', 'kg^FS',                         NULL,         5,  'FIM CAMPO'),
    (66, 1, 'C', '^FO30,210^A0N,30,30^FDDESTINO ', NULL,        30, 'ROTULO DESTINO'),
    (66, 2, 'V', 'DESTINO',                       NULL,         30, 'DESTINO'),
    (66, 3, 'C', '^FS',                           NULL,         3,  'FIM CAMPO'),
    (67, 1, 'C', '^FO30,255^BY2^BCN,90,Y,N,N^FD', NULL,         29, 'ROTULO CODIGO'),
    (67, 2, 'V', 'CODIGO_BARRAS',                 NULL,         13, 'CODIGO DE BARRAS'),
    (67, 3, 'C', '^FS',                           NULL,         3,  'FIM CAMPO'),
    (68, 1, 'C', '^XZ',                           NULL,         3,  'FIM');

-- The demo stations print these.
UPDATE kolma_pec.parametros SET layout_etiqueta_classificacao = 5 WHERE codigo_empresa = 1;
UPDATE kolma_pec.parametros SET layout_etiqueta_classificacao = 6 WHERE codigo_empresa = 2;
