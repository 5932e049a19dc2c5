-- Demo month: November 2025 of company 1 (October closed with a credit
-- balance), with sales and purchases in several UFs, CFOPs and CSTs carrying
-- ICMS, ICMS-ST, IPI and DIFAL/FCP, and the month's adjustment entries.
INSERT INTO korvo_mat.estado (uf, nome, codigo_ibge, codigo_uf_gia) VALUES
    ('SP', 'São Paulo', 35, '25'), ('RJ', 'Rio de Janeiro', 33, '19'), ('MG', 'Minas Gerais', 31, '13'),
    ('BA', 'Bahia', 29, '05'), ('PR', 'Paraná', 41, '18'), ('GO', 'Goiás', 52, '09'),
    ('MS', 'Mato Grosso do Sul', 50, '12');

UPDATE korvo_fis.empresa SET perfil_efd = 'A', gerar_registro_c197 = 1, versao_pref = '0210',
       gera_bloco_1400 = 0, substituto_tributario = 1, gera_registro_e116_difal = 1
 WHERE codigo_empresa = 1;

INSERT INTO korvo_ven.entidade (id_entidade, codigo_entidade, nome, tipo_pessoa, tipo_entidade, cpf_cnpj, rg_inscricao, uf, codigo_municipio, contribuinte_icms) VALUES
    (1, 1, 'Supermercado Paulista Ltda', 'J', 'C', '45321987000184', '123456785119', 'SP', 3550308, 1),
    (2, 2, 'Distribuidora Carioca de Alimentos S.A.', 'J', 'C', '33214567000110', '87654320', 'RJ', 3304557, 1),
    (3, 3, 'Atacado Mineiro Ltda', 'J', 'C', '19876543000103', '0623456780027', 'MG', 3106200, 1),
    (4, 4, 'Maria Souza', 'F', 'C', '12345678909', NULL, 'BA', 2927408, 0),
    (5, 5, 'João Lima', 'F', 'C', '98765432100', NULL, 'RJ', 3304557, 0),
    (6, 6, 'Indústria de Alimentos Paranaense Ltda', 'J', 'J', '76543210000198', '9012345663', 'PR', 4106902, 1),
    (7, 7, 'Fornecedor Paulista de Bebidas Ltda', 'J', 'J', '55667788000186', '112233441119', 'SP', 3550308, 1),
    (8, 8, 'Escritório Contábil Exemplo Ltda', 'J', 'J', '10203040000194', NULL, 'SP', 3550308, 0);
SELECT setval('korvo_ven.sq_entidade', 100);
INSERT INTO korvo_mat.fornecedor (id_entidade, situacao) VALUES (6, 'A'), (7, 'A'), (8, 'A');

INSERT INTO korvo_mat.material (codigo_material, nome, unidade_medida, ncm, codigo_cest, tipo_item_efd) VALUES
    (1, 'Arroz tipo 1 5kg', 'PCT', '10063021', NULL, '00'),
    (2, 'Feijão carioca 1kg', 'PCT', '07133319', NULL, '00'),
    (3, 'Refrigerante cola 2L', 'UN', '22021000', '0300700', '00'),
    (4, 'Azeite extra virgem 500ml', 'UN', '15091000', NULL, '00'),
    (5, 'Caixa de papelão', 'UN', '48191000', NULL, '07'),
    (6, 'Cerveja lata 350ml', 'UN', '22030000', '0302100', '00');
INSERT INTO korvo_ven.produto (codigo_produto, codigo_material, descricao, principal) VALUES
    ('P001', 1, 'Arroz tipo 1 5kg', 1),
    ('P002', 2, 'Feijão carioca 1kg', 1),
    ('P003', 3, 'Refrigerante cola 2L', 1),
    ('P004', 4, 'Azeite extra virgem 500ml', 1),
    ('P005', 5, 'Caixa de papelão', 1),
    ('P006', 6, 'Cerveja lata 350ml', 1);

INSERT INTO korvo_ven.categoria_pedido (categoria, descricao) VALUES (1, 'Venda de mercadorias');
INSERT INTO korvo_mat.categoria_nota_entrada (sequencial_categoria_entrada, descricao, codigo_ajuste_dif_aliquota) VALUES
    (1, 'Compra para revenda ou industrialização', NULL),
    -- The rate difference of a purchase for use is owed: a special debit ("7"
    -- and "0" as third and fourth characters), paid apart (E116).
    (2, 'Compra para uso e consumo', 'SP70090207'),
    (3, 'Devolução de venda', NULL);
INSERT INTO korvo_ven.parametros (codigo_empresa, gerar_contribuicao_fundeinfra, recolhimento_fundeinfra) VALUES (1, 0, NULL);

-- Obligation codes (EFD table 5.4) and the book parameters.
INSERT INTO korvo_fis.tabela_obrigacao_icms (id_tabela_obrigacao_icms, codigo_obrigacao, descricao) VALUES
    (1, '000', 'ICMS a recolher'),
    (2, '001', 'ICMS da substituição tributária pelas entradas'),
    (3, '002', 'ICMS da substituição tributária pelas saídas para o Estado'),
    (4, '003', 'Antecipação do diferencial de alíquotas do ICMS'),
    (5, '004', 'Antecipação do ICMS da importação'),
    (6, '005', 'Antecipação tributária'),
    (7, '006', 'ICMS resultante da alíquota adicional dos itens incluídos no Fundo de Combate à Pobreza'),
    (8, '090', 'Outras obrigações do ICMS'),
    (9, '999', 'ICMS da substituição tributária pelas saídas para outro Estado');
INSERT INTO korvo_fis.parametro_livros (codigo_empresa, id_tabela_obrigacao_difal, codigo_receita_difal)
VALUES (1, 4, '046-2');

-- Adjustment histories.
INSERT INTO korvo_fis.historico_icms (id_historico_icms, descricao, codigo_subitem, tipo, estorno, extra_apuracao, efd_gia) VALUES
    (1, 'Outros débitos', 2.99, 'D', 0, 0, 1),
    (2, 'Estorno de créditos', 3.99, 'C', 1, 0, 1),
    (3, 'Outros créditos', 7.99, 'C', 0, 0, 1),
    (4, 'Estorno de débitos', 8.99, 'D', 1, 0, 1),
    (5, 'Deduções', 14.99, 'E', 0, 0, 1),
    (6, 'Crédito de ativo imobilizado (CIAP)', 7.09, 'C', 0, 0, 1),
    (7, 'Débito recolhido extra-apuração', NULL, 'D', 0, 1, 1),
    (8, 'Devolução de vendas', 2.01, 'D', 0, 0, 1);
INSERT INTO korvo_fis.historico_ipi (id_historico_ipi, descricao, tipo, estorno) VALUES
    (1, 'Outros débitos IPI', 'D', 0), (2, 'Outros créditos IPI', 'C', 0), (3, 'Deduções IPI', 'E', 0);

-- October 2025, closed: credit balances carried into November.
INSERT INTO korvo_fis.apuracao_icms (id_apuracao_icms, codigo_empresa, tipo, data_inicial, data_final, ano, mes,
       valor_saida, valor_entrada, total_debito, total_credito, saldo_credor_transportar,
       nome_contador, cpf_contador, crc_contador, id_entidade_escritorio, id_historico_icms,
       usuario_apuracao, data_apuracao, usuario_fechamento, data_fechamento)
VALUES (1, 1, 'P', '2025-10-01', '2025-10-31', 2025, 10, 7650.00, 7800.00, 7650.00, 7800.00, 150.00,
        'Carlos Contador', '11144477735', 'SP123456/O-1', 8, 8,
        'KORVO', '2025-11-05 10:00:00', 'KORVO', '2025-11-06 09:00:00');
INSERT INTO korvo_fis.apuracao_ipi (id_apuracao_ipi, codigo_empresa, ano, mes, data_inicial, data_final,
       valor_saida, valor_entrada, saldo_credor_transportar, usuario_fechamento, data_fechamento)
VALUES (1, 1, 2025, 10, '2025-10-01', '2025-10-31', 2900.00, 2930.00, 30.00, 'KORVO', '2025-11-06 09:00:00');
INSERT INTO korvo_fis.apuracao_difal (id_apuracao_icms, uf, origem, valor_saida_difal, valor_devolucao_difal,
       saldo_credor_transportar, imposto_recolher)
VALUES (1, 'BA', 'D', 0, 5.00, 5.00, -5.00);
UPDATE korvo_fis.apuracao_difal SET id_tabela_obrigacao_icms = 4, codigo_receita_efd = '100102',
       data_vencimento_recolher = '2025-11-10'
 WHERE id_apuracao_icms = 1;

-- November 2025, open.
INSERT INTO korvo_fis.apuracao_icms (id_apuracao_icms, codigo_empresa, tipo, data_inicial, data_final, ano, mes,
       nome_contador, cpf_contador, crc_contador, id_entidade_escritorio, id_historico_icms)
VALUES (2, 1, 'P', '2025-11-01', '2025-11-30', 2025, 11,
        'Carlos Contador', '11144477735', 'SP123456/O-1', 8, 8);
SELECT setval('korvo_fis.sq_apuracao_icms', 2);

INSERT INTO korvo_fis.apuracao_icms_item (id_apuracao_icms_item, id_apuracao_icms, id_historico_icms, valor, observacao, codigo_ajuste, origem) VALUES
    (1, 2, 1, 25.00, 'Diferença de alíquota de material de uso e consumo', 'SP000207', 'M'),
    (2, 2, 2, 10.00, 'Estorno de crédito de mercadoria perdida', 'SP010305', 'M'),
    (3, 2, 6, 40.00, 'CIAP - parcela de novembro', 'SP020708', 'M'),
    (4, 2, 5, 15.00, 'Dedução de programa de incentivo', 'SP040899', 'M'),
    (5, 2, 7, 12.00, 'ICMS recolhido em guia à parte', NULL, 'M');
SELECT setval('korvo_fis.sq_apuracao_icms_item', 5);
INSERT INTO korvo_fis.apuracao_ipi (id_apuracao_ipi, codigo_empresa, ano, mes, data_inicial, data_final)
VALUES (2, 1, 2025, 11, '2025-11-01', '2025-11-30');
INSERT INTO korvo_fis.apuracao_ipi_item (id_apuracao_ipi_item, id_apuracao_ipi, id_historico_ipi, valor, observacao, codigo_ajuste)
VALUES (1, 2, 2, 5.00, 'Crédito de IPI extemporâneo', '199');
SELECT setval('korvo_fis.sq_apuracao_ipi_item', 1);

INSERT INTO korvo_mat.nota_saida (sequencial_nota, codigo_empresa, serie, numero, data_emissao, categoria) VALUES
    (1, 1, '1', 1001, '2025-11-03', 1),
    (2, 1, '1', 1002, '2025-11-05', 1),
    (3, 1, '1', 1003, '2025-11-06', 1),
    (4, 1, '1', 1004, '2025-11-07', 1),
    (5, 1, '1', 1005, '2025-11-10', 1),
    (6, 1, '1', 1006, '2025-11-11', 1),
    (7, 1, '1', 1007, '2025-11-12', 1),
    (8, 1, '1', 1008, '2025-11-13', 1),
    (9, 1, '1', 1009, '2025-11-14', 1),
    (10, 1, '1', 1010, '2025-11-17', 1),
    (11, 1, '1', 1011, '2025-11-18', 1),
    (12, 1, '1', 1012, '2025-11-19', 1),
    (13, 1, '1', 1013, '2025-11-21', 1),
    (14, 1, '1', 1014, '2025-11-24', 1),
    (15, 1, '1', 1015, '2025-11-26', 1),
    (16, 1, '1', 1016, '2025-11-28', 1);
INSERT INTO korvo_mat.nota_entrada (sequencial_nota, codigo_empresa, serie, numero, data_emissao, data_entrada, categoria) VALUES
    (17, 1, '1', 5119, '2025-11-03', '2025-11-04', 1),
    (18, 1, '1', 5126, '2025-11-04', '2025-11-04', 1),
    (19, 1, '1', 5133, '2025-11-05', '2025-11-05', 1),
    (20, 1, '1', 5140, '2025-11-07', '2025-11-07', 1),
    (21, 1, '1', 5147, '2025-11-10', '2025-11-10', 2),
    (22, 1, '1', 5154, '2025-11-14', '2025-11-14', 3),
    (23, 1, '1', 5161, '2025-11-18', '2025-11-18', 3),
    (24, 1, '2', 5168, '2025-11-22', '2025-11-22', 3),
    (25, 1, '1', 5175, '2025-11-25', '2025-11-25', 1),
    (26, 1, '1', 5182, '2025-11-27', '2025-11-27', 1),
    (27, 1, '1', 5189, '2025-11-28', '2025-12-01', 1),
    (28, 1, '1', 5196, '2025-11-30', '2025-11-30', 1);

-- The fiscal documents; a sale is the NF-e of its sales note (same sequence), a
-- purchase that of its purchase note.
INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, sequencial_nota, id_entidade, modelo,
       serie, documento, data_emissao, data_saida_entrada, chave_acesso, situacao_nfe, cod_sit, emitente,
       tipo_documento, categoria, consumidor_final, modalidade_frete, valor_total,
       vr_icms_inter_uf_rem_tot, vlr_icms_inter_uf_destino_tot, vlr_combate_pobreza_tot) VALUES
    (1, 1, 'S', 1, 1, '55', '1', 1001, '2025-11-03 10:00:00', '2025-11-03 14:00:00', '35251111222333000181550010000010011012345677', 'A', '00', 'P', '1', 1, 0, 0, 7887.00, 0, 0, 0),
    (2, 1, 'S', 2, 1, '55', '1', 1002, '2025-11-05 10:00:00', '2025-11-05 14:00:00', '35251111222333000181550010000010021024691343', 'A', '00', 'P', '1', 1, 0, 0, 3720.00, 0, 0, 0),
    (3, 1, 'S', 3, 1, '55', '1', 1003, '2025-11-06 10:00:00', '2025-11-06 14:00:00', '35251111222333000181550010000010031037037016', 'A', '00', 'P', '1', 1, 0, 0, 4180.80, 0, 0, 0),
    (4, 1, 'S', 4, 2, '55', '1', 1004, '2025-11-07 10:00:00', '2025-11-07 14:00:00', '35251111222333000181550010000010041049382683', 'A', '00', 'P', '1', 1, 0, 0, 12100.00, 0, 0, 0),
    (5, 1, 'S', 5, 3, '55', '1', 1005, '2025-11-10 10:00:00', '2025-11-10 14:00:00', '35251111222333000181550010000010051061728354', 'A', '00', 'P', '1', 1, 0, 0, 7791.54, 0, 0, 0),
    (6, 1, 'S', 6, 4, '55', '1', 1006, '2025-11-11 10:00:00', '2025-11-11 14:00:00', '35251111222333000181550010000010061074074029', 'A', '00', 'P', '1', 1, 1, 0, 349.00, 0.00, 41.88, 6.98),
    (7, 1, 'S', 7, 5, '55', '1', 1007, '2025-11-12 10:00:00', '2025-11-12 14:00:00', '35251111222333000181550010000010071086419694', 'A', '00', 'P', '1', 1, 1, 0, 407.40, 0.00, 32.59, 8.15),
    (8, 1, 'S', 8, 1, '55', '1', 1008, '2025-11-13 10:00:00', '2025-11-13 14:00:00', '35251111222333000181550010000010081098765360', 'C', '02', 'P', '1', 1, 0, 0, 8800.00, 0, 0, 0),
    (9, 1, 'S', 9, 1, '55', '1', 1009, '2025-11-14 10:00:00', '2025-11-14 14:00:00', '35251111222333000181550010000010091111111036', 'A', '00', 'P', '1', 1, 0, 0, 768.00, 0, 0, 0),
    (10, 1, 'S', 10, 1, '55', '1', 1010, '2025-11-17 10:00:00', '2025-11-17 14:00:00', '35251111222333000181550010000010101123456700', 'A', '00', 'P', '1', 1, 0, 0, 7623.00, 0, 0, 0),
    (11, 1, 'S', 11, 2, '55', '1', 1011, '2025-11-18 10:00:00', '2025-11-18 14:00:00', '35251111222333000181550010000010111135802371', 'A', '00', 'P', '1', 1, 0, 0, 6468.00, 0, 0, 0),
    (12, 1, 'S', 12, 3, '55', '1', 1012, '2025-11-19 10:00:00', '2025-11-19 14:00:00', '35251111222333000181550010000010121148148044', 'A', '00', 'P', '1', 1, 0, 0, 4412.19, 0, 0, 0),
    (13, 1, 'S', 13, 4, '55', '1', 1013, '2025-11-21 10:00:00', '2025-11-21 14:00:00', '35251111222333000181550010000010131160493713', 'A', '00', 'P', '1', 1, 1, 0, 99.60, 0.00, 11.95, 1.99),
    (14, 1, 'S', 14, 1, '55', '1', 1014, '2025-11-24 10:00:00', '2025-11-24 14:00:00', '35251111222333000181550010000010141172839382', 'A', '00', 'P', '1', 1, 0, 0, 8090.40, 0, 0, 0),
    (15, 1, 'S', 15, 1, '55', '1', 1015, '2025-11-26 10:00:00', '2025-11-26 14:00:00', '35251111222333000181550010000010151185185057', 'A', '00', 'P', '1', 1, 0, 0, 100.00, 0, 0, 0),
    (16, 1, 'S', 16, 2, '55', '1', 1016, '2025-11-28 10:00:00', '2025-11-28 14:00:00', '35251111222333000181550010000010161197530720', 'A', '00', 'P', '1', 1, 0, 0, 2464.00, 0, 0, 0),
    (17, 1, 'E', 17, 6, '55', '1', 5119, '2025-11-03 10:00:00', '2025-11-04 14:00:00', '41251176543210000198550010000051191209876398', 'A', '00', 'T', '0', 1, 0, 9, 35385.00, 0, 0, 0),
    (18, 1, 'E', 18, 7, '55', '1', 5126, '2025-11-04 10:00:00', '2025-11-04 14:00:00', '35251155667788000186550010000051261222222063', 'A', '00', 'T', '0', 1, 0, 9, 8800.00, 0, 0, 0),
    (19, 1, 'E', 19, 7, '55', '1', 5133, '2025-11-05 10:00:00', '2025-11-05 14:00:00', '35251155667788000186550010000051331234567731', 'A', '00', 'T', '0', 1, 0, 9, 8200.00, 0, 0, 0),
    (20, 1, 'E', 20, 7, '55', '1', 5140, '2025-11-07 10:00:00', '2025-11-07 14:00:00', '35251155667788000186550010000051401246913405', 'A', '00', 'T', '0', 1, 0, 9, 5700.00, 0, 0, 0),
    (21, 1, 'E', 21, 6, '55', '1', 5147, '2025-11-10 10:00:00', '2025-11-10 14:00:00', '41251176543210000198550010000051471259259079', 'A', '00', 'T', '0', 2, 0, 9, 600.00, 0, 0, 0.00),
    (22, 1, 'E', 22, 2, '55', '1', 5154, '2025-11-14 10:00:00', '2025-11-14 14:00:00', '33251133214567000110550010000051541271604740', 'A', '00', 'T', '0', 3, 0, 9, 484.00, 0, 0, 0),
    (23, 1, 'E', 23, 3, '55', '1', 5161, '2025-11-18 10:00:00', '2025-11-18 14:00:00', '31251119876543000103550010000051611283950419', 'A', '00', 'T', '0', 3, 0, 9, 745.19, 0, 0, 0),
    (24, 1, 'E', 24, 5, '55', '2', 5168, '2025-11-22 10:00:00', '2025-11-22 14:00:00', '35251111222333000181550020000051681296296080', 'A', '00', 'P', '0', 3, 1, 9, 69.80, 0.00, 5.58, 1.40),
    (25, 1, 'E', 25, 6, '55', '1', 5175, '2025-11-25 10:00:00', '2025-11-25 14:00:00', '41251176543210000198550010000051751308641754', 'A', '00', 'T', '0', 1, 0, 9, 15960.00, 0, 0, 0),
    (26, 1, 'E', 26, 7, '55', '1', 5182, '2025-11-27 10:00:00', '2025-11-27 14:00:00', '35251155667788000186550010000051821320987420', 'A', '00', 'T', '0', 1, 0, 9, 2950.00, 0, 0, 0),
    (27, 1, 'E', 27, 6, '55', '1', 5189, '2025-11-28 10:00:00', '2025-12-01 14:00:00', '41251176543210000198550010000051891333333095', 'A', '00', 'T', '0', 1, 0, 9, 2205.00, 0, 0, 0),
    (28, 1, 'E', 28, 7, '55', '1', 5196, '2025-11-30 10:00:00', '2025-11-30 14:00:00', '35251155667788000186550010000051961345678760', 'C', '02', 'T', '0', 1, 0, 9, 550.00, 0, 0, 0);
SELECT setval('korvo_nfe.sq_nota_fiscal', 100);

INSERT INTO korvo_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_material, codigo_produto, descricao,
       ncm, codigo_cest, unidade_medida, quantidade, valor_unitario, total_item, valor_contabil, cfop, cst_icms, cst_ipi,
       cst_pis, cst_cofins, base_calculo_icms, aliquota_icms, valor_icms, valor_icms_isentas, valor_icms_outras,
       base_calculo_icms_st, aliquota_icms_st, valor_icms_st, base_calculo_ipi, aliquota_ipi, vlr_ipi_item,
       base_calculo_icms_uf_destino, aliquota_icms_inter, aliq_icms_interna_uf_destino, aliquota_fcp_uf_destino,
       valor_icms_inter_uf_destino, valor_combate_pobreza, base_calculo_icms_diferencial, aliquota_icms_diferencial,
       valor_icms_diferencial) VALUES
    (1, 1, 1, 1, 'P001', 'Arroz tipo 1 5kg', '10063021', NULL, 'PCT', 200, 22.50, 4500.00, 4950.00, 5101, '000', '50', '01', '01', 4500.00, 18, 810.00, 0, 0, 0, 0, 0, 4500.00, 10, 450.00, 0, 0, 0, 0, 0, 0, 0, 0, 0),
    (2, 1, 2, 2, 'P002', 'Feijão carioca 1kg', '07133319', NULL, 'PCT', 300, 8.90, 2670.00, 2937.00, 5101, '000', '50', '01', '01', 2670.00, 18, 480.60, 0, 0, 0, 0, 0, 2670.00, 10, 267.00, 0, 0, 0, 0, 0, 0, 0, 0, 0),
    (3, 2, 1, 4, 'P004', 'Azeite extra virgem 500ml', '15091000', NULL, 'UN', 120, 31.00, 3720.00, 3720.00, 5102, '000', '53', '01', '01', 3720.00, 18, 669.60, 0, 0, 0, 0, 0, 0, 0, 0.00, 0, 0, 0, 0, 0, 0, 0, 0, 0),
    (4, 3, 1, 3, 'P003', 'Refrigerante cola 2L', '22021000', '0300700', 'UN', 600, 6.50, 3900.00, 4180.80, 5401, '010', '53', '01', '01', 3900.00, 18, 702.00, 0, 0, 5460.00, 18, 280.80, 0, 0, 0.00, 0, 0, 0, 0, 0, 0, 0, 0, 0),
    (5, 4, 1, 1, 'P001', 'Arroz tipo 1 5kg', '10063021', NULL, 'PCT', 500, 22.00, 11000.00, 12100.00, 6101, '000', '50', '01', '01', 11000.00, 12, 1320.00, 0, 0, 0, 0, 0, 11000.00, 10, 1100.00, 0, 0, 0, 0, 0, 0, 0, 0, 0),
    (6, 5, 1, 3, 'P003', 'Refrigerante cola 2L', '22021000', '0300700', 'UN', 800, 6.40, 5120.00, 5961.54, 6401, '010', '53', '01', '01', 5120.00, 12, 614.40, 0, 0, 8088.58, 18, 841.54, 0, 0, 0.00, 0, 0, 0, 0, 0, 0, 0, 0, 0),
    (7, 5, 2, 4, 'P004', 'Azeite extra virgem 500ml', '15091000', NULL, 'UN', 60, 30.50, 1830.00, 1830.00, 6102, '000', '53', '01', '01', 1830.00, 12, 219.60, 0, 0, 0, 0, 0, 0, 0, 0.00, 0, 0, 0, 0, 0, 0, 0, 0, 0),
    (8, 6, 1, 4, 'P004', 'Azeite extra virgem 500ml', '15091000', NULL, 'UN', 10, 34.90, 349.00, 349.00, 6108, '000', '53', '01', '01', 349.00, 7, 24.43, 0, 0, 0, 0, 0, 0, 0, 0.00, 349.00, 12, 19, 2, 41.88, 6.98, 0, 0, 0),
    (9, 7, 1, 2, 'P002', 'Feijão carioca 1kg', '07133319', NULL, 'PCT', 20, 9.90, 198.00, 198.00, 6108, '000', '53', '01', '01', 198.00, 12, 23.76, 0, 0, 0, 0, 0, 0, 0, 0.00, 198.00, 12, 20, 2, 15.84, 3.96, 0, 0, 0),
    (10, 7, 2, 4, 'P004', 'Azeite extra virgem 500ml', '15091000', NULL, 'UN', 6, 34.90, 209.40, 209.40, 6108, '000', '53', '01', '01', 209.40, 12, 25.13, 0, 0, 0, 0, 0, 0, 0, 0.00, 209.40, 12, 20, 2, 16.75, 4.19, 0, 0, 0),
    (11, 8, 1, 2, 'P002', 'Feijão carioca 1kg', '07133319', NULL, 'PCT', 1000, 8.80, 8800.00, 8800.00, 5102, '000', '53', '01', '01', 8800.00, 18, 1584.00, 0, 0, 0, 0, 0, 0, 0, 0.00, 0, 0, 0, 0, 0, 0, 0, 0, 0),
    (12, 9, 1, 6, 'P006', 'Cerveja lata 350ml', '22030000', '0302100', 'UN', 240, 3.20, 768.00, 768.00, 5405, '060', '53', '01', '01', 0, 0, 0.00, 0, 768.00, 0, 0, 0, 0, 0, 0.00, 0, 0, 0, 0, 0, 0, 0, 0, 0),
    (13, 10, 1, 1, 'P001', 'Arroz tipo 1 5kg', '10063021', NULL, 'PCT', 150, 23.00, 3450.00, 3795.00, 5101, '000', '50', '01', '01', 3450.00, 18, 621.00, 0, 0, 0, 0, 0, 3450.00, 10, 345.00, 0, 0, 0, 0, 0, 0, 0, 0, 0),
    (14, 10, 2, 2, 'P002', 'Feijão carioca 1kg', '07133319', NULL, 'PCT', 400, 8.70, 3480.00, 3828.00, 5101, '000', '50', '01', '01', 3480.00, 12, 417.60, 0, 0, 0, 0, 0, 3480.00, 10, 348.00, 0, 0, 0, 0, 0, 0, 0, 0, 0),
    (15, 11, 1, 2, 'P002', 'Feijão carioca 1kg', '07133319', NULL, 'PCT', 700, 8.40, 5880.00, 6468.00, 6101, '000', '50', '01', '01', 5880.00, 12, 705.60, 0, 0, 0, 0, 0, 5880.00, 10, 588.00, 0, 0, 0, 0, 0, 0, 0, 0, 0),
    (16, 12, 1, 6, 'P006', 'Cerveja lata 350ml', '22030000', '0302100', 'UN', 1200, 3.10, 3720.00, 4412.19, 6401, '010', '53', '01', '01', 3720.00, 12, 446.40, 0, 0, 6325.49, 18, 692.19, 0, 0, 0.00, 0, 0, 0, 0, 0, 0, 0, 0, 0),
    (17, 13, 1, 1, 'P001', 'Arroz tipo 1 5kg', '10063021', NULL, 'PCT', 4, 24.90, 99.60, 99.60, 6108, '000', '53', '01', '01', 99.60, 7, 6.97, 0, 0, 0, 0, 0, 0, 0, 0.00, 99.60, 12, 19, 2, 11.95, 1.99, 0, 0, 0),
    (18, 14, 1, 4, 'P004', 'Azeite extra virgem 500ml', '15091000', NULL, 'UN', 200, 30.00, 6000.00, 6000.00, 5102, '000', '53', '01', '01', 6000.00, 18, 1080.00, 0, 0, 0, 0, 0, 0, 0, 0.00, 0, 0, 0, 0, 0, 0, 0, 0, 0),
    (19, 14, 2, 3, 'P003', 'Refrigerante cola 2L', '22021000', '0300700', 'UN', 300, 6.50, 1950.00, 2090.40, 5401, '010', '53', '01', '01', 1950.00, 18, 351.00, 0, 0, 2730.00, 18, 140.40, 0, 0, 0.00, 0, 0, 0, 0, 0, 0, 0, 0, 0),
    (20, 15, 1, 5, 'P005', 'Caixa de papelão', '48191000', NULL, 'UN', 50, 2.00, 100.00, 100.00, 5910, '041', '53', '01', '01', 0, 0, 0.00, 100.00, 0, 0, 0, 0, 0, 0, 0.00, 0, 0, 0, 0, 0, 0, 0, 0, 0),
    (21, 16, 1, 4, 'P004', 'Azeite extra virgem 500ml', '15091000', NULL, 'UN', 80, 30.80, 2464.00, 2464.00, 6102, '000', '53', '01', '01', 2464.00, 12, 295.68, 0, 0, 0, 0, 0, 0, 0, 0.00, 0, 0, 0, 0, 0, 0, 0, 0, 0),
    (22, 17, 1, 1, 'P001', 'Arroz tipo 1 5kg', '10063021', NULL, 'PCT', 1500, 15.00, 22500.00, 23625.00, 2101, '000', '00', '01', '01', 22500.00, 12, 2700.00, 0, 0, 0, 0, 0, 22500.00, 5, 1125.00, 0, 0, 0, 0, 0, 0, 0, 0, 0),
    (23, 17, 2, 2, 'P002', 'Feijão carioca 1kg', '07133319', NULL, 'PCT', 2000, 5.60, 11200.00, 11760.00, 2101, '000', '00', '01', '01', 11200.00, 12, 1344.00, 0, 0, 0, 0, 0, 11200.00, 5, 560.00, 0, 0, 0, 0, 0, 0, 0, 0, 0),
    (24, 18, 1, 4, 'P004', 'Azeite extra virgem 500ml', '15091000', NULL, 'UN', 400, 22.00, 8800.00, 8800.00, 1102, '000', '49', '01', '01', 8800.00, 18, 1584.00, 0, 0, 0, 0, 0, 0, 0, 0.00, 0, 0, 0, 0, 0, 0, 0, 0, 0),
    (25, 19, 1, 3, 'P003', 'Refrigerante cola 2L', '22021000', '0300700', 'UN', 2000, 4.10, 8200.00, 8200.00, 1403, '060', '49', '01', '01', 0, 0, 0.00, 0, 8200.00, 0, 0, 0, 0, 0, 0.00, 0, 0, 0, 0, 0, 0, 0, 0, 0),
    (26, 20, 1, 6, 'P006', 'Cerveja lata 350ml', '22030000', '0302100', 'UN', 3000, 1.90, 5700.00, 5700.00, 1403, '060', '49', '01', '01', 0, 0, 0.00, 0, 5700.00, 0, 0, 0, 0, 0, 0.00, 0, 0, 0, 0, 0, 0, 0, 0, 0),
    (27, 21, 1, 5, 'P005', 'Caixa de papelão', '48191000', NULL, 'UN', 500, 1.20, 600.00, 600.00, 2556, '090', '49', '01', '01', 0, 0, 0, 0, 600.00, 0, 0, 0, 0, 0, 0.00, 0, 0, 0, 0, 0, 0.00, 600.00, 6, 36.00),
    (28, 22, 1, 1, 'P001', 'Arroz tipo 1 5kg', '10063021', NULL, 'PCT', 20, 22.00, 440.00, 484.00, 2202, '000', '00', '01', '01', 440.00, 12, 52.80, 0, 0, 0, 0, 0, 440.00, 10, 44.00, 0, 0, 0, 0, 0, 0, 0, 0, 0),
    (29, 23, 1, 3, 'P003', 'Refrigerante cola 2L', '22021000', '0300700', 'UN', 100, 6.40, 640.00, 745.19, 2411, '010', '49', '01', '01', 640.00, 12, 76.80, 0, 0, 1011.07, 18, 105.19, 0, 0, 0.00, 0, 0, 0, 0, 0, 0, 0, 0, 0),
    (30, 24, 1, 4, 'P004', 'Azeite extra virgem 500ml', '15091000', NULL, 'UN', 2, 34.90, 69.80, 69.80, 2202, '000', '49', '01', '01', 69.80, 12, 8.38, 0, 0, 0, 0, 0, 0, 0, 0.00, 69.80, 12, 20, 2, 5.58, 1.40, 0, 0, 0),
    (31, 25, 1, 1, 'P001', 'Arroz tipo 1 5kg', '10063021', NULL, 'PCT', 1000, 15.20, 15200.00, 15960.00, 2101, '000', '00', '01', '01', 15200.00, 12, 1824.00, 0, 0, 0, 0, 0, 15200.00, 5, 760.00, 0, 0, 0, 0, 0, 0, 0, 0, 0),
    (32, 26, 1, 2, 'P002', 'Feijão carioca 1kg', '07133319', NULL, 'PCT', 500, 5.90, 2950.00, 2950.00, 1102, '000', '49', '01', '01', 2950.00, 18, 531.00, 0, 0, 0, 0, 0, 0, 0, 0.00, 0, 0, 0, 0, 0, 0, 0, 0, 0),
    (33, 27, 1, 4, 'P004', 'Azeite extra virgem 500ml', '15091000', NULL, 'UN', 100, 21.00, 2100.00, 2205.00, 2101, '000', '00', '01', '01', 2100.00, 12, 252.00, 0, 0, 0, 0, 0, 2100.00, 5, 105.00, 0, 0, 0, 0, 0, 0, 0, 0, 0),
    (34, 28, 1, 2, 'P002', 'Feijão carioca 1kg', '07133319', NULL, 'PCT', 100, 5.50, 550.00, 550.00, 1102, '000', '49', '01', '01', 550.00, 18, 99.00, 0, 0, 0, 0, 0, 0, 0, 0.00, 0, 0, 0, 0, 0, 0, 0, 0, 0);
SELECT setval('korvo_nfe.sq_item_nota', 1000);
-- The company's own NF-e carry their items in the XML the authority holds;
-- the file lists them only by their summaries.
UPDATE korvo_nfe.nota_fiscal SET gerar_registro_item = 0 WHERE emitente = 'P' AND modelo = '55';

INSERT INTO korvo_mat.item_entrada (sequencial_item_entrada, sequencial_nota, codigo_material, id_item_nota) VALUES
    (22, 17, 1, 22),
    (23, 17, 2, 23),
    (24, 18, 4, 24),
    (25, 19, 3, 25),
    (26, 20, 6, 26),
    (27, 21, 5, 27),
    (28, 22, 1, 28),
    (29, 23, 3, 29),
    (30, 24, 4, 30),
    (31, 25, 1, 31),
    (32, 26, 2, 32),
    (33, 27, 4, 33),
    (34, 28, 2, 34);
SELECT setval('korvo_mat.sq_item_entrada', 1000);
SELECT setval('korvo_mat.sq_nota', 100);
