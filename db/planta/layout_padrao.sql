-- The plant's default carcass label, for a company without a layout of its own: one label per
-- half and cut (1 hindquarter, 2 plate, 3 forequarter), as a ZPL template for 203 and 300 dpi.
-- Made once per plant (found again by its description), given to companies without a layout.
SELECT EXISTS (SELECT 1 FROM kolma_pec.parametros p
                 JOIN kolma_ven.layout_exp l ON l.id_layout_exp = p.layout_etiqueta_classificacao
                WHERE p.codigo_empresa = :'empresa') AS tem_layout,
       EXISTS (SELECT 1 FROM kolma_ven.layout_exp WHERE descricao = 'ETIQUETA CARCACA PADRAO') AS padrao_existe
\gset
\if :tem_layout
\elif :padrao_existe
\else
INSERT INTO kolma_ven.layout_exp (descricao, ativo, novo_layout, sql, layout_etiqueta, layout_etiqueta_300dpi)
VALUES ('ETIQUETA CARCACA PADRAO', 1, 1,
$q$SELECT p.origem,
       substr(r.cracha, 1, 4)::varchar(4)                          AS cracha,
       r.sequencia_abate,
       r.data_abate::timestamp                                     AS data_abate,
       to_char(r.data_abate, 'DD/MM/YYYY')::varchar(10)            AS data_abate_texto,
       l.numero_lote,
       l.sequencia                                                 AS sequencia_lote,
       b.banda::varchar(1)                                         AS banda,
       p.peca::varchar(20)                                         AS peca,
       e.descricao                                                 AS especie,
       q.descricao                                                 AS qualidade,
       t.descricao                                                 AS destino,
       (substr(r.cracha, 1, 4) || to_char(r.data_abate, 'DDMMYYYY') || b.banda)::varchar(13) AS codigo_barras,
       COALESCE(emp.nome_fantasia, emp.razao_social)               AS nome_empresa,
       COALESCE(emp.numero_sif, '')::varchar(10)                   AS numero_sif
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
 WHERE substr(r.cracha, 1, 4) = substr(CAST(:CRACHA AS varchar), 1, 4)
   AND r.data_abate = CAST(:DATA_ABATE AS date)
   AND r.codigo_empresa = CAST(:EMPRESA AS integer)
   AND (COALESCE(CAST(:BANDA AS varchar), 'AB') = 'AB' OR b.banda = CAST(:BANDA AS varchar))
 ORDER BY b.banda, p.origem$q$,
       E'^XA\n^CI28\n'
    || E'^FO40,30^A0N,36,36^FD<<NOME_EMPRESA>>  SIF <<NUMERO_SIF>>^FS\n'
    || E'^FO40,80^A0N,30,30^FDLOTE <<NUMERO_LOTE>>  SEQ <<SEQUENCIA_ABATE>>  CRACHA <<CRACHA>>^FS\n'
    || E'^FO40,120^A0N,30,30^FDBANDA <<BANDA>> - <<PECA>>^FS\n'
    || E'^FO40,160^A0N,30,30^FD<<ESPECIE>> <<QUALIDADE>> <<DESTINO>>^FS\n'
    || E'^FO40,200^A0N,30,30^FDABATE <<DATA_ABATE_TEXTO>>^FS\n'
    || E'^FO40,250^BY2^BCN,80,Y,N,N^FD<<CODIGO_BARRAS>>^FS\n'
    || E'^XZ',
       E'^XA\n^CI28\n'
    || E'^FO60,45^A0N,54,54^FD<<NOME_EMPRESA>>  SIF <<NUMERO_SIF>>^FS\n'
    || E'^FO60,120^A0N,45,45^FDLOTE <<NUMERO_LOTE>>  SEQ <<SEQUENCIA_ABATE>>  CRACHA <<CRACHA>>^FS\n'
    || E'^FO60,180^A0N,45,45^FDBANDA <<BANDA>> - <<PECA>>^FS\n'
    || E'^FO60,240^A0N,45,45^FD<<ESPECIE>> <<QUALIDADE>> <<DESTINO>>^FS\n'
    || E'^FO60,300^A0N,45,45^FDABATE <<DATA_ABATE_TEXTO>>^FS\n'
    || E'^FO60,375^BY3^BCN,120,Y,N,N^FD<<CODIGO_BARRAS>>^FS\n'
    || E'^XZ');
\endif
\if :tem_layout
\else
UPDATE kolma_pec.parametros
   SET layout_etiqueta_classificacao = (SELECT min(id_layout_exp) FROM kolma_ven.layout_exp
                                         WHERE descricao = 'ETIQUETA CARCACA PADRAO')
 WHERE codigo_empresa = :'empresa';
\endif
