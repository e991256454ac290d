-- Foreign keys, added after the demo and history load so that bulk inserts
-- are validated once, set-wise. "None" is NULL in these columns, never 0;
-- columns where the plant writes 0 for "none" (REGISTRO_ABATE.ID_DIA,
-- ID_CLASSIFICACAO_AUTO*) and the weighing's copies of the classification
-- carry no key.

ALTER TABLE kolma_ven.layout_exp_registro
  ADD CONSTRAINT fk_layout_exp_registro_layout FOREIGN KEY (id_layout_exp) REFERENCES kolma_ven.layout_exp ON DELETE CASCADE;
ALTER TABLE kolma_ven.layout_exp_campo
  ADD CONSTRAINT fk_layout_exp_campo_registro FOREIGN KEY (id_layout_exp_registro) REFERENCES kolma_ven.layout_exp_registro ON DELETE CASCADE;
ALTER TABLE kolma_ven.layout_exp_grf
  ADD CONSTRAINT fk_layout_exp_grf_layout FOREIGN KEY (id_layout_exp) REFERENCES kolma_ven.layout_exp ON DELETE CASCADE,
  ADD CONSTRAINT fk_layout_exp_grf_pacote FOREIGN KEY (id_pacote_grf) REFERENCES kolma_pcp.pacote_grf;

ALTER TABLE kolma_rh.funcionario
  ADD CONSTRAINT fk_funcionario_empresa FOREIGN KEY (codigo_empresa) REFERENCES kolma_fis.empresa;

ALTER TABLE kolma_mat.almoxarifado
  ADD CONSTRAINT fk_almoxarifado_empresa FOREIGN KEY (codigo_empresa) REFERENCES kolma_fis.empresa;
ALTER TABLE kolma_mat.endereco_almoxarifado
  ADD CONSTRAINT fk_endereco_camara FOREIGN KEY (id_camara) REFERENCES kolma_mat.camara,
  ADD CONSTRAINT fk_endereco_almoxarifado FOREIGN KEY (codigo_almoxarifado) REFERENCES kolma_mat.almoxarifado;
ALTER TABLE kolma_mat.historico_bloqueio_endereco
  ADD CONSTRAINT fk_hist_bloqueio_endereco FOREIGN KEY (id_endereco_almoxarifado) REFERENCES kolma_mat.endereco_almoxarifado,
  ADD CONSTRAINT fk_hist_bloqueio_motivo FOREIGN KEY (id_motivo_bloqueio_endereco) REFERENCES kolma_mat.motivo_bloqueio_endereco;
ALTER TABLE kolma_mat.integracao_recurso
  ADD CONSTRAINT fk_integracao_recurso_api FOREIGN KEY (id_integracao_api) REFERENCES kolma_mat.integracao_api;

ALTER TABLE kolma_pcp.linha_producao
  ADD CONSTRAINT fk_linha_producao_empresa FOREIGN KEY (codigo_empresa) REFERENCES kolma_fis.empresa;
ALTER TABLE kolma_pcp.parametro_balanca
  ADD CONSTRAINT fk_parametro_balanca_empresa FOREIGN KEY (codigo_empresa) REFERENCES kolma_fis.empresa;
ALTER TABLE kolma_pcp.arquivos_grf
  ADD CONSTRAINT fk_arquivos_grf_pacote FOREIGN KEY (id_pacote_grf) REFERENCES kolma_pcp.pacote_grf ON DELETE CASCADE;
ALTER TABLE kolma_pcp.arquivos_grf_impressao
  ADD CONSTRAINT fk_arquivos_grf_impressao_arquivo FOREIGN KEY (id_arquivos_grf) REFERENCES kolma_pcp.arquivos_grf ON DELETE CASCADE;

ALTER TABLE kolma_pec.parametros
  ADD CONSTRAINT fk_parametros_empresa FOREIGN KEY (codigo_empresa) REFERENCES kolma_fis.empresa,
  ADD CONSTRAINT fk_parametros_layout FOREIGN KEY (layout_etiqueta_classificacao) REFERENCES kolma_ven.layout_exp,
  ADD CONSTRAINT fk_parametros_api_class_auto FOREIGN KEY (id_api_class_auto_carcaca) REFERENCES kolma_mat.integracao_api,
  ADD CONSTRAINT fk_parametros_qualidade_ia FOREIGN KEY (id_qualidade_carcaca_ia) REFERENCES kolma_pec.qualidade_carcaca;
ALTER TABLE kolma_pec.genero_idade
  ADD CONSTRAINT fk_genero_idade_genero FOREIGN KEY (id_genero) REFERENCES kolma_pec.genero,
  ADD CONSTRAINT fk_genero_idade_idade FOREIGN KEY (id_idade) REFERENCES kolma_pec.idade;
ALTER TABLE kolma_pec.especie_gado
  ADD CONSTRAINT fk_especie_gado_genero FOREIGN KEY (id_genero) REFERENCES kolma_pec.genero,
  ADD CONSTRAINT fk_especie_gado_produto FOREIGN KEY (sequencial_produto) REFERENCES kolma_ven.produto;
ALTER TABLE kolma_pec.destino_abate_motivo
  ADD CONSTRAINT fk_destino_abate_motivo_destino FOREIGN KEY (id_destino_abate) REFERENCES kolma_pec.destino_abate,
  ADD CONSTRAINT fk_destino_abate_motivo_motivo FOREIGN KEY (motivo_desclassificacao) REFERENCES kolma_pec.motivo_desclassificacao;
ALTER TABLE kolma_pec.dia
  ADD CONSTRAINT fk_dia_idade FOREIGN KEY (id_idade) REFERENCES kolma_pec.idade,
  ADD CONSTRAINT fk_dia_especie FOREIGN KEY (id_especie_gado) REFERENCES kolma_pec.especie_gado;
ALTER TABLE kolma_pec.classificacao_pesagem
  ADD CONSTRAINT fk_classificacao_pesagem_especie FOREIGN KEY (id_especie_gado) REFERENCES kolma_pec.especie_gado,
  ADD CONSTRAINT fk_classificacao_pesagem_empresa FOREIGN KEY (codigo_empresa) REFERENCES kolma_fis.empresa;
ALTER TABLE kolma_pec.nomenclatura_abate
  ADD CONSTRAINT fk_nomenclatura_empresa FOREIGN KEY (codigo_empresa) REFERENCES kolma_fis.empresa;
ALTER TABLE kolma_pec.propriedade_rural
  ADD CONSTRAINT fk_propriedade_rural_entidade FOREIGN KEY (id_entidade) REFERENCES kolma_ven.entidade;
ALTER TABLE kolma_pec.ordem_compra_gado
  ADD CONSTRAINT fk_ordem_compra_empresa FOREIGN KEY (codigo_empresa) REFERENCES kolma_fis.empresa,
  ADD CONSTRAINT fk_ordem_compra_linha FOREIGN KEY (id_linha_producao) REFERENCES kolma_pcp.linha_producao,
  ADD CONSTRAINT fk_ordem_compra_propriedade FOREIGN KEY (id_propriedade_rural) REFERENCES kolma_pec.propriedade_rural,
  ADD CONSTRAINT fk_ordem_compra_proprietario FOREIGN KEY (id_entidade_proprietario) REFERENCES kolma_ven.entidade;
ALTER TABLE kolma_pec.item_ordem_compra_gado
  ADD CONSTRAINT fk_item_ordem_compra_ordem FOREIGN KEY (id_ordem_compra_gado) REFERENCES kolma_pec.ordem_compra_gado ON DELETE CASCADE,
  ADD CONSTRAINT fk_item_ordem_compra_especie FOREIGN KEY (id_especie_gado) REFERENCES kolma_pec.especie_gado;
ALTER TABLE kolma_pec.lote_abate
  ADD CONSTRAINT fk_lote_abate_empresa FOREIGN KEY (codigo_empresa) REFERENCES kolma_fis.empresa,
  ADD CONSTRAINT fk_lote_abate_ordem FOREIGN KEY (id_ordem_compra_gado) REFERENCES kolma_pec.ordem_compra_gado,
  ADD CONSTRAINT fk_lote_abate_destino FOREIGN KEY (id_destino_abate) REFERENCES kolma_pec.destino_abate;
ALTER TABLE kolma_pec.lote_abate_curral
  ADD CONSTRAINT fk_lote_abate_curral_lote FOREIGN KEY (id_lote_abate) REFERENCES kolma_pec.lote_abate ON DELETE CASCADE;
ALTER TABLE kolma_pec.carcaca_pesagem
  ADD CONSTRAINT fk_carcaca_pesagem_lote FOREIGN KEY (id_lote_abate) REFERENCES kolma_pec.lote_abate,
  ADD CONSTRAINT fk_carcaca_pesagem_classificacao FOREIGN KEY (id_classificacao_pesagem) REFERENCES kolma_pec.classificacao_pesagem;

ALTER TABLE kolma_pec.registro_abate
  ADD CONSTRAINT fk_registro_abate_empresa FOREIGN KEY (codigo_empresa) REFERENCES kolma_fis.empresa,
  ADD CONSTRAINT fk_registro_abate_lote FOREIGN KEY (id_lote_abate) REFERENCES kolma_pec.lote_abate,
  ADD CONSTRAINT fk_registro_abate_raca FOREIGN KEY (id_raca) REFERENCES kolma_pec.raca,
  ADD CONSTRAINT fk_registro_abate_especie FOREIGN KEY (id_especie) REFERENCES kolma_pec.especie_gado,
  ADD CONSTRAINT fk_registro_abate_tipif_carcaca FOREIGN KEY (id_tipificacao_carcaca) REFERENCES kolma_pec.tipificacao_carcaca,
  ADD CONSTRAINT fk_registro_abate_idade FOREIGN KEY (id_idade) REFERENCES kolma_pec.idade,
  ADD CONSTRAINT fk_registro_abate_tipificacao FOREIGN KEY (id_tipificacao) REFERENCES kolma_pec.tipificacao_gado,
  ADD CONSTRAINT fk_registro_abate_tipificacao_b FOREIGN KEY (id_tipificacao_b) REFERENCES kolma_pec.tipificacao_gado,
  ADD CONSTRAINT fk_registro_abate_qualidade FOREIGN KEY (id_qualidade) REFERENCES kolma_pec.qualidade_carcaca,
  ADD CONSTRAINT fk_registro_abate_qualidade_b FOREIGN KEY (id_qualidade_b) REFERENCES kolma_pec.qualidade_carcaca,
  ADD CONSTRAINT fk_registro_abate_nomenclatura FOREIGN KEY (id_nomenclatura_abate) REFERENCES kolma_pec.nomenclatura_abate,
  ADD CONSTRAINT fk_registro_abate_endereco FOREIGN KEY (id_endereco_almoxarifado) REFERENCES kolma_mat.endereco_almoxarifado,
  ADD CONSTRAINT fk_registro_abate_endereco_b FOREIGN KEY (id_endereco_almoxarifado_b) REFERENCES kolma_mat.endereco_almoxarifado,
  ADD CONSTRAINT fk_registro_abate_pesagem FOREIGN KEY (id_carcaca_pesagem) REFERENCES kolma_pec.carcaca_pesagem,
  ADD CONSTRAINT fk_registro_abate_proc_final FOREIGN KEY (procedencia_final) REFERENCES kolma_pec.destino_abate,
  ADD CONSTRAINT fk_registro_abate_proc_final_b FOREIGN KEY (procedencia_final_b) REFERENCES kolma_pec.destino_abate,
  ADD CONSTRAINT fk_registro_abate_proc_classfinal FOREIGN KEY (procedencia_classfinal) REFERENCES kolma_pec.destino_abate,
  ADD CONSTRAINT fk_registro_abate_proc_classfinal_b FOREIGN KEY (procedencia_classfinal_b) REFERENCES kolma_pec.destino_abate;
ALTER TABLE kolma_pec.registro_abate_ocorrencia
  ADD CONSTRAINT fk_registro_abate_ocorrencia_registro FOREIGN KEY (id_registro_abate) REFERENCES kolma_pec.registro_abate ON DELETE CASCADE,
  ADD CONSTRAINT fk_registro_abate_ocorrencia_ocorrencia FOREIGN KEY (id_ocorrencia_qualidade) REFERENCES kolma_pec.ocorrencia_qualidade;
ALTER TABLE kolma_pec.historico_anomalia
  ADD CONSTRAINT fk_historico_anomalia_registro FOREIGN KEY (id_registro_abate) REFERENCES kolma_pec.registro_abate ON DELETE CASCADE;
ALTER TABLE kolma_pec.historico_abertura_camara
  ADD CONSTRAINT fk_historico_abertura_camara FOREIGN KEY (id_camara) REFERENCES kolma_mat.camara;
