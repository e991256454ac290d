-- ADDRESSING IS SWITCHED OFF IN THE DEMO, here and only here.
--
-- The parameter rows (20_estacoes_etiquetas.sql) describe both companies with
-- cold-chamber addressing at the station; until the station addresses
-- carcasses, a save with the address row shown is refused ("Informe Todas as
-- Classificações !"). A later demo file switches it on again.
UPDATE kolma_pec.parametros SET utiliza_end_class_final = 0 WHERE codigo_empresa IN (1, 2);
