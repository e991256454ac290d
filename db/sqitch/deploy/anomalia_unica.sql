-- Deploy kolma:anomalia_unica to pg
-- requires: plant_baseline
-- A carcass half has each anomaly reason once: reasons dialogs running at once on one address
-- wrote the same anomaly twice. An anomaly noted without a half counts for the whole carcass
-- ('AB'), as the eligibility reads it. Repeated rows already there are removed first, the
-- oldest of each kept (the eligibility a half gets from its reasons does not change).

BEGIN;

DELETE FROM kolma_pec.historico_anomalia h
 USING kolma_pec.historico_anomalia o
 WHERE o.id_registro_abate = h.id_registro_abate
   AND COALESCE(o.banda, 'AB') = COALESCE(h.banda, 'AB')
   AND o.motivo_desclassificacao = h.motivo_desclassificacao
   AND o.id_historico_anomalia < h.id_historico_anomalia;

CREATE UNIQUE INDEX ux_historico_anomalia_metade_motivo
    ON kolma_pec.historico_anomalia (id_registro_abate, (COALESCE(banda, 'AB')), motivo_desclassificacao);

COMMIT;
