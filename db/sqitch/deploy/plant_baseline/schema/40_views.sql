-- Label positions in the chambers. Carcass labels ('G', hook) are the
-- weighings; LIBERADO_SAIDA = 1 once the carcass has left the chamber.
CREATE VIEW kolma.v_posicao_etiqueta AS
SELECT cp.id_carcaca_pesagem              AS id,
       'G'::varchar(1)                    AS tipo,
       cp.data_abate,
       cp.id_endereco_almoxarifado,
       COALESCE(cp.liberado_saida, 0)::smallint AS liberado_saida
  FROM kolma_pec.carcaca_pesagem cp;
