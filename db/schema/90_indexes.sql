-- Secondary indexes, built after any bulk load. The station's statements run
-- every few seconds against REGISTRO_ABATE (about a million rows a year);
-- each of them pins the slaughter day, an address, a weighing or a lot.

-- Record lookup and printing registration: company + day, badge prefix.
-- The lookup's "SUBSTR(R.CRACHA,1,LENGTH(:CRACHA)) = :CRACHA" cannot use the
-- third column (its length is a parameter) and filters the day's rows; the
-- printing update's "SUBSTR(CRACHA,1,4) = SUBSTR(:CRACHA,1,4)" uses all three.
CREATE INDEX ix_registro_abate_cracha
    ON kolma_pec.registro_abate (codigo_empresa, data_abate, substr(cracha, 1, 4));

-- Day's records by sequence (last badge, defaults of the last classification).
CREATE INDEX ix_registro_abate_data_sequencia
    ON kolma_pec.registro_abate (data_abate, sequencia_abate);

-- Classified halves of a day, newest first.
CREATE INDEX ix_registro_abate_data_classificacao
    ON kolma_pec.registro_abate (data_abate, data_classificacao)
 WHERE data_classificacao IS NOT NULL;
CREATE INDEX ix_registro_abate_data_class_banda_b
    ON kolma_pec.registro_abate (data_abate, data_class_banda_b)
 WHERE data_class_banda_b IS NOT NULL;

-- "Carcaças Classificadas": the day's classified halves without a weighing, and the weighings
-- still missing a half's weight (few at any time), so the list never probes every weighed half.
CREATE INDEX ix_registro_abate_sem_pesagem
    ON kolma_pec.registro_abate (data_abate, classificado, classificado_banda_b)
 WHERE id_carcaca_pesagem IS NULL;
CREATE INDEX ix_carcaca_pesagem_sem_peso1
    ON kolma_pec.carcaca_pesagem (id_carcaca_pesagem)
 WHERE COALESCE(peso1, 0) = 0;
CREATE INDEX ix_carcaca_pesagem_sem_peso2
    ON kolma_pec.carcaca_pesagem (id_carcaca_pesagem)
 WHERE COALESCE(peso2, 0) = 0;

CREATE INDEX ix_registro_abate_lote
    ON kolma_pec.registro_abate (id_lote_abate);

-- Weighing link: "no record holds this weighing yet".
CREATE INDEX ix_registro_abate_pesagem
    ON kolma_pec.registro_abate (id_carcaca_pesagem)
 WHERE id_carcaca_pesagem IS NOT NULL;

-- Chamber occupancy per address and day (address list, chamber panel,
-- chamber destination check, reasons dialog).
CREATE INDEX ix_registro_abate_endereco
    ON kolma_pec.registro_abate (id_endereco_almoxarifado, data_abate)
 WHERE id_endereco_almoxarifado IS NOT NULL;
CREATE INDEX ix_registro_abate_endereco_b
    ON kolma_pec.registro_abate (id_endereco_almoxarifado_b, data_abate)
 WHERE id_endereco_almoxarifado_b IS NOT NULL;

-- Position check: classified halves still waiting for the scale, per address.
CREATE INDEX ix_registro_abate_endereco_pendente
    ON kolma_pec.registro_abate (id_endereco_almoxarifado)
 WHERE classificado = 1 AND id_carcaca_pesagem IS NULL;
CREATE INDEX ix_registro_abate_endereco_b_pendente
    ON kolma_pec.registro_abate (id_endereco_almoxarifado_b)
 WHERE classificado = 1 AND id_carcaca_pesagem IS NULL;

CREATE INDEX ix_carcaca_pesagem_lote
    ON kolma_pec.carcaca_pesagem (id_lote_abate, id_carcaca_pesagem);
CREATE INDEX ix_carcaca_pesagem_data
    ON kolma_pec.carcaca_pesagem (data_abate);

CREATE INDEX ix_lote_abate_data
    ON kolma_pec.lote_abate (data_abate, codigo_empresa);
CREATE INDEX ix_lote_abate_ordem
    ON kolma_pec.lote_abate (id_ordem_compra_gado);
CREATE INDEX ix_lote_abate_curral_lote
    ON kolma_pec.lote_abate_curral (id_lote_abate);
CREATE INDEX ix_item_ordem_compra_gado_ordem
    ON kolma_pec.item_ordem_compra_gado (id_ordem_compra_gado);

CREATE INDEX ix_historico_anomalia_registro
    ON kolma_pec.historico_anomalia (id_registro_abate, motivo_desclassificacao);
CREATE INDEX ix_registro_abate_ocorrencia_registro
    ON kolma_pec.registro_abate_ocorrencia (id_registro_abate);
CREATE INDEX ix_historico_abertura_camara
    ON kolma_pec.historico_abertura_camara (id_camara, data_abate);

CREATE INDEX ix_endereco_almoxarifado_camara
    ON kolma_mat.endereco_almoxarifado (id_camara);
CREATE INDEX ix_endereco_almoxarifado_descricao
    ON kolma_mat.endereco_almoxarifado (descricao);
CREATE INDEX ix_historico_bloqueio_endereco
    ON kolma_mat.historico_bloqueio_endereco (id_endereco_almoxarifado, data);
-- The product check of addressing looks for weighings still hanging at an
-- address (a half not weighed yet): few rows, whatever the history.
CREATE INDEX ix_carcaca_pesagem_endereco_sem_peso1
    ON kolma_pec.carcaca_pesagem (id_endereco_almoxarifado)
 WHERE COALESCE(peso1, 0) = 0;
CREATE INDEX ix_carcaca_pesagem_endereco_sem_peso2
    ON kolma_pec.carcaca_pesagem (id_endereco_almoxarifado)
 WHERE COALESCE(peso2, 0) = 0;

-- The senders' queue: only waiting hand-offs, in order; the reversal finds a
-- record's waiting hand-offs.
CREATE INDEX ix_envio_rastreabilidade_pendente
    ON kolma_pec.envio_rastreabilidade (id_envio_rastreabilidade)
 WHERE situacao = 'P';
CREATE INDEX ix_envio_rastreabilidade_registro
    ON kolma_pec.envio_rastreabilidade (id_registro_abate)
 WHERE situacao = 'P';
