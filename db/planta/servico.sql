-- One registry row per service (found by its name): created, or its address and account changed.
-- The password comes from the environment, never from the command line; without one, a row's
-- password stays as it was.
\getenv senha KOLMA_PLANTA_SENHA
\if :{?senha}
\else
\set senha ''
\endif
-- Stations read the registry; only another administration run waits for this lock.
LOCK TABLE kolma_mat.integracao_api IN SHARE ROW EXCLUSIVE MODE;
SELECT min(id_integracao_api) AS id_api FROM kolma_mat.integracao_api WHERE upper(nome) = :'nome_api'
\gset
\if :{?id_api}
\else
\set id_api ''
\endif
SELECT :'id_api' = '' AS nova, :'senha' = '' AS sem_senha
\gset
\if :nova
\if :sem_senha
DO $$ BEGIN RAISE EXCEPTION 'a senha do serviço é obrigatória no primeiro cadastro (--senha-arquivo ou --senha-stdin)'; END $$;
\endif
INSERT INTO kolma_mat.integracao_api (nome, usuario, senha, url) VALUES (:'nome_api', :'usuario', :'senha', :'url')
RETURNING id_integracao_api AS id_api
\gset
\else
UPDATE kolma_mat.integracao_api
   SET usuario = :'usuario', url = :'url', ativo = 1,
       senha = CASE WHEN :'senha' = '' THEN senha ELSE :'senha' END
 WHERE id_integracao_api = :id_api;
\endif
\unset senha
-- The grading service is the one a company's parameters name.
SELECT :'tipo' = 'classificacao' AND :'empresa' <> '' AS liga_empresa
\gset
\if :liga_empresa
SELECT NOT EXISTS (SELECT 1 FROM kolma_pec.parametros WHERE codigo_empresa = :'empresa') AS sem_parametros
\gset
\if :sem_parametros
DO $$ BEGIN RAISE EXCEPTION 'empresa sem parâmetros (kolma-planta preparar)'; END $$;
\endif
UPDATE kolma_pec.parametros SET id_api_class_auto_carcaca = :id_api WHERE codigo_empresa = :'empresa';
\endif
