-- What a station of the company (and of the workstation, when named) needs to start and save,
-- one line each: state|what|how to fix.
WITH c AS (SELECT * FROM kolma.config_kolma LIMIT 1),
     e AS (SELECT * FROM kolma_fis.empresa WHERE codigo_empresa = CAST(:'empresa' AS integer)),
     p AS (SELECT * FROM kolma_pec.parametros WHERE codigo_empresa = CAST(:'empresa' AS integer)),
     l AS (SELECT l.* FROM kolma_ven.layout_exp l JOIN p ON l.id_layout_exp = p.layout_etiqueta_classificacao),
     b AS (SELECT * FROM kolma_pcp.parametro_balanca
            WHERE codigo_empresa = CAST(:'empresa' AS integer) AND estacao = :'estacao'),
     eco AS (SELECT * FROM kolma_mat.integracao_api WHERE upper(nome) = 'ECOTRACE' ORDER BY id_integracao_api LIMIT 1),
     auto AS (SELECT a.* FROM kolma_mat.integracao_api a JOIN p ON a.id_integracao_api = p.id_api_class_auto_carcaca),
     itens(ordem, feito, texto, correcao) AS (
    SELECT 1, EXISTS (SELECT 1 FROM c WHERE tipo_sequencia_abate IS NOT NULL),
           'Tipo Sequência Abate nas configurações globais', 'kolma-planta preparar ' || :'empresa'
    UNION ALL
    SELECT 2, EXISTS (SELECT 1 FROM kolma.senha_papel WHERE upper(papel) = 'KOLMA_USER'),
           'senha do papel KOLMA_USER', 'crie a planta com create-plant.sh (KOLMA_ROLE_PASSWORD)'
    UNION ALL
    SELECT 3, EXISTS (SELECT 1 FROM e), 'empresa ' || :'empresa' || ' cadastrada', 'kolma-planta preparar ' || :'empresa'
    UNION ALL
    SELECT 4, EXISTS (SELECT 1 FROM e WHERE numero_sif IS NOT NULL),
           'número SIF da empresa', 'kolma-planta sif ' || :'empresa' || ' NUMERO'
    UNION ALL
    SELECT 5, EXISTS (SELECT 1 FROM p), 'parâmetros de classificação da empresa', 'kolma-planta preparar ' || :'empresa'
    UNION ALL
    SELECT 6, EXISTS (SELECT 1 FROM l WHERE ativo = 1), 'layout de etiqueta ativo da empresa',
           'kolma-planta preparar ' || :'empresa' || ' --layout ID'
    UNION ALL
    SELECT 7, EXISTS (SELECT 1 FROM b), 'estação ' || :'estacao' || ' cadastrada',
           'kolma-planta estacao ' || :'empresa' || ' ' || :'estacao' || ' [--copiar-de OUTRA]'
     WHERE :'estacao' <> ''
    UNION ALL
    SELECT 8, EXISTS (SELECT 1 FROM b WHERE porta_impressora_1 IS NOT NULL), 'impressora 1 da estação ' || :'estacao',
           'kolma-planta estacao ' || :'empresa' || ' ' || :'estacao' || ' --impressora1 PORTA'
     WHERE :'estacao' <> '' AND EXISTS (SELECT 1 FROM b)
    UNION ALL
    -- the hand-off runs only where ECOTRACE is registered: a row without address or account fails
    SELECT 9, EXISTS (SELECT 1 FROM eco WHERE COALESCE(url, '') <> '' AND COALESCE(usuario, '') <> ''
                                          AND COALESCE(senha, '') <> ''),
           'endereço e conta do serviço ECOTRACE',
           'kolma-planta servico rastreabilidade --url URL --usuario EMAIL --senha-stdin'
     WHERE EXISTS (SELECT 1 FROM eco)
    UNION ALL
    SELECT 10, EXISTS (SELECT 1 FROM auto WHERE COALESCE(url, '') <> '' AND COALESCE(usuario, '') <> ''),
           'serviço de classificação automática da empresa',
           'kolma-planta servico classificacao --empresa ' || :'empresa' || ' --url URL --usuario EMAIL --senha-stdin'
     WHERE EXISTS (SELECT 1 FROM p WHERE utiliza_class_auto_carcaca = 2)
    UNION ALL
    SELECT 11, EXISTS (SELECT 1 FROM pg_auth_members m
                         JOIN pg_roles g ON g.oid = m.roleid AND g.rolname = 'kolma_user'
                         JOIN pg_roles r ON r.oid = m.member AND r.rolcanlogin),
           'login de operador com o papel KOLMA_USER', 'kolma-planta operador LOGIN --senha-stdin'
)
SELECT CASE WHEN feito THEN 'ok' ELSE 'falta' END, texto, correcao FROM itens ORDER BY ordem;
