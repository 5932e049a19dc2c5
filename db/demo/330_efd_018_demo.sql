-- Demo month of layout code "018": March 2024 of company 1, assessed and
-- closed long before the later months, with a sale, a purchase from the
-- Paraná supplier carrying FCP-ST without an FCP total, and a sale with FCP.
-- Its ICMS is paid within the month after, so the later months carry nothing from it.
INSERT INTO korvo_fis.apuracao_icms (id_apuracao_icms, codigo_empresa, tipo, data_inicial, data_final, ano, mes,
       valor_saida, valor_entrada, total_debito, total_credito, saldo_credor_transportar,
       nome_contador, cpf_contador, crc_contador, id_entidade_escritorio, id_historico_icms,
       usuario_apuracao, data_apuracao, gera_bloco_k, id_tabela_obrigacao_icms, codigo_receita_efd,
       data_vencimento_recolher)
VALUES (8000, 1, 'P', '2024-03-01', '2024-03-31', 2024, 3, 0, 0, 0, 0, 0,
        'Carlos Contador', '11144477735', 'SP123456/O-1', 8, 8,
        'KORVO', '2024-04-05 10:00:00', 0, 1, '046-2', '2024-04-10');

INSERT INTO korvo_mat.natureza_operacao (codigo_natureza_operacao, nome) VALUES
    (2403, 'Compra para comercialização em operação com mercadoria sujeita ao regime de substituição tributária');

INSERT INTO korvo_mat.nota_saida (sequencial_nota, codigo_empresa, serie, numero, data_emissao, categoria) VALUES
    (8000, 1, '1', 801, '2024-03-04', 1),
    (8001, 1, '1', 802, '2024-03-12', 1);
INSERT INTO korvo_mat.nota_entrada (sequencial_nota, codigo_empresa, serie, numero, data_emissao, data_entrada, categoria) VALUES
    (8002, 1, '1', 4801, '2024-03-06', '2024-03-07', 1);

INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, sequencial_nota, id_entidade, modelo,
       serie, documento, data_emissao, data_saida_entrada, chave_acesso, situacao_nfe, cod_sit, emitente,
       tipo_documento, categoria, consumidor_final, modalidade_frete, valor_total,
       vr_icms_inter_uf_rem_tot, vlr_icms_inter_uf_destino_tot, vlr_combate_pobreza_tot) VALUES
    (8000, 1, 'S', 8000, 1, '55', '1', 801, '2024-03-04 10:00:00', '2024-03-04 14:00:00', '35240311222333000181550010000008011000080012', 'A', '00', 'P', '1', 1, 0, 0, 2475.00, 0, 0, 0),
    (8001, 1, 'S', 8001, 4, '55', '1', 802, '2024-03-12 10:00:00', '2024-03-12 14:00:00', '35240311222333000181550010000008021000080028', 'A', '00', 'P', '1', 1, 1, 0, 349.00, 0.00, 41.88, 6.98),
    (8002, 1, 'E', 8002, 6, '55', '1', 4801, '2024-03-06 10:00:00', '2024-03-07 14:00:00', '41240376543210000198550010000048011000080025', 'A', '00', 'T', '0', 1, 0, 9, 3300.00, 0, 0, 0);

INSERT INTO korvo_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_material, codigo_produto, descricao,
       ncm, codigo_cest, unidade_medida, quantidade, valor_unitario, total_item, valor_contabil, cfop, cst_icms, cst_ipi,
       cst_pis, cst_cofins, base_calculo_icms, aliquota_icms, valor_icms, valor_icms_isentas, valor_icms_outras,
       base_calculo_icms_st, aliquota_icms_st, valor_icms_st, base_calculo_ipi, aliquota_ipi, vlr_ipi_item,
       base_calculo_icms_uf_destino, aliquota_icms_inter, aliq_icms_interna_uf_destino, aliquota_fcp_uf_destino,
       valor_icms_inter_uf_destino, valor_combate_pobreza, base_calculo_icms_diferencial, aliquota_icms_diferencial,
       valor_icms_diferencial) VALUES
    (8000, 8000, 1, 1, 'P001', 'Arroz tipo 1 5kg', '10063021', NULL, 'PCT', 100, 22.50, 2250.00, 2475.00, 5101, '000', '50', '01', '01', 2250.00, 18, 405.00, 0, 0, 0, 0, 0, 2250.00, 10, 225.00, 0, 0, 0, 0, 0, 0, 0, 0, 0),
    (8001, 8001, 1, 4, 'P004', 'Azeite extra virgem 500ml', '15091000', NULL, 'UN', 10, 34.90, 349.00, 349.00, 6108, '000', '53', '01', '01', 349.00, 7, 24.43, 0, 0, 0, 0, 0, 0, 0, 0.00, 349.00, 12, 19, 2, 41.88, 6.98, 0, 0, 0),
    (8002, 8002, 1, 3, 'P003', 'Refrigerante cola 2L', '22021000', '0300700', 'UN', 500, 6.00, 3000.00, 3300.00, 2403, '010', '49', '01', '01', 3000.00, 12, 360.00, 0, 0, 4200.00, 18, 300.00, 0, 0, 0.00, 0, 0, 0, 0, 0, 0, 0, 0, 0);
UPDATE korvo_nfe.item_nota SET base_calculo_fcp_st = 4200.00, aliquota_calculo_fcp_st = 2, valor_fcp_st = 84.00
 WHERE id_item_nota = 8002;

INSERT INTO korvo_mat.item_entrada (sequencial_item_entrada, sequencial_nota, codigo_material, id_item_nota) VALUES
    (8002, 8002, 3, 8002);
UPDATE korvo_nfe.nota_fiscal SET gerar_registro_item = 0
 WHERE emitente = 'P' AND modelo = '55' AND id_nota_fiscal BETWEEN 8000 AND 8999;
UPDATE korvo_nfe.nota_fiscal nf SET cnpj_cpf_dest = e.cpf_cnpj
  FROM korvo_ven.entidade e WHERE e.id_entidade = nf.id_entidade AND nf.id_nota_fiscal BETWEEN 8000 AND 8999;

-- The month assessed from its documents, then closed.
SET DateStyle = 'ISO, DMY';
SELECT pkg_apuracao_icms.apurar_feef(1, '01/03/2024', '31/03/2024', 8000, 0, 1);
SELECT pkg_apuracao_icms.apurar_fundersul(1, '01/03/2024', '31/03/2024', 8000, 0, 1);
SELECT pkg_apuracao_icms.apurar_fundeinfra(1, '01/03/2024', '31/03/2024', 8000, 0, NULL);
SELECT pkg_apuracao_icms_st.apurar_icms_st(8000);
SELECT pkg_apuracao_difal.apurar_difal(8000);
SELECT pkg_apuracao_icms.gerar_apuracao_icms(1, '01/03/2024', '31/03/2024', 8000, 0, 1);
-- Closed with the payment fields of each tax to pay, as "Fechar" asks for them.
UPDATE korvo_fis.apuracao_icms_st SET id_tabela_obrigacao_icms = 3, codigo_receita_efd = '100099',
       data_vencimento_recolher = '2024-04-09'
 WHERE id_apuracao_icms = 8000;
UPDATE korvo_fis.apuracao_difal SET id_tabela_obrigacao_icms = CASE origem WHEN 'F' THEN 7 ELSE 4 END,
       codigo_receita_efd = '100102', data_vencimento_recolher = '2024-04-10'
 WHERE id_apuracao_icms = 8000;
UPDATE korvo_fis.apuracao_icms SET usuario_fechamento = 'KORVO', data_fechamento = '2024-04-06 09:00:00'
 WHERE id_apuracao_icms = 8000;
-- The IPI of the sale of rice, due in full.
INSERT INTO korvo_fis.apuracao_ipi (id_apuracao_ipi, codigo_empresa, ano, mes, data_inicial, data_final,
       valor_saida, valor_entrada, saldo_credor_transportar, imposto_recolher, usuario_fechamento, data_fechamento)
VALUES (8000, 1, 2024, 3, '2024-03-01', '2024-03-31', 225.00, 0, 0, 225.00, 'KORVO', '2024-04-06 09:00:00');
