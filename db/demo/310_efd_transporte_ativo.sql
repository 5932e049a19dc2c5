-- Demo month, the transport documents and the fixed asset's purchase: a CT-e
-- the company issued for a freight from São Paulo to Rio de Janeiro, a CT-e
-- taken for the freight of goods from Curitiba, and the NF-e of the truck
-- scale that the CIAP ledger holds (BAL-002). The scale's ICMS (3,728.00 at
-- 18%: 671.04) is credited in 48 instalments by the ledger, so its entry
-- carries no credit of its own, as an input without a credit in the document.
INSERT INTO korvo_ven.entidade (id_entidade, codigo_entidade, nome, tipo_pessoa, tipo_entidade, cpf_cnpj, rg_inscricao,
       uf, codigo_municipio, cep, endereco, numero, bairro, contribuinte_icms) VALUES
    (11, 11, 'Transportadora Curitibana Ltda', 'J', 'J', '23456789000195', '9076543205', 'PR', 4106902, NULL,
     'Rua XV de Novembro', '500', 'Centro', 1),
    (12, 12, 'Balanças Paulistas Indústria e Comércio Ltda', 'J', 'J', '34567812000135', '116789018110', 'SP', 3550308,
     '01310-100', 'Avenida Paulista', '3000', 'Bela Vista', 1);
INSERT INTO korvo_mat.fornecedor (id_entidade, situacao, codigo_fornecedor) VALUES (11, 'A', 11), (12, 'A', 12);

INSERT INTO korvo_mat.material (codigo_material, nome, unidade_medida, ncm, tipo_item_efd, aliquota_icms_interno) VALUES
    (8, 'Balança rodoviária', 'UN', '84238900', '08', 18);
INSERT INTO korvo_ven.produto (codigo_produto, codigo_material, descricao, principal, data_criacao) VALUES
    ('P008', 8, 'Balança rodoviária', 1, '2025-11-10');
INSERT INTO korvo_mat.natureza_operacao (codigo_natureza_operacao, nome) VALUES
    (1551, 'Compra de bem para o ativo imobilizado');
INSERT INTO korvo_mat.categoria_nota_entrada (sequencial_categoria_entrada, descricao, codigo_ajuste_dif_aliquota) VALUES
    (9, 'Compra para o ativo imobilizado', NULL);

INSERT INTO korvo_mat.nota_saida (sequencial_nota, codigo_empresa, serie, numero, data_emissao, categoria) VALUES
    (9601, 1, '1', 7101, '2025-11-18', 1);
INSERT INTO korvo_mat.nota_entrada (sequencial_nota, codigo_empresa, serie, numero, data_emissao, data_entrada, categoria) VALUES
    (9602, 1, '1', 45021, '2025-11-25', '2025-11-25', 1),
    (9603, 1, '1', 5203, '2025-11-10', '2025-11-10', 9);
INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, sequencial_nota, id_entidade, modelo,
       serie, documento, data_emissao, data_saida_entrada, chave_acesso, situacao_nfe, cod_sit, emitente,
       tipo_documento, categoria, registro_efd, modalidade_frete, valor_total, municipio_origem_frete,
       municipio_destino_frete, cnpj_cpf_dest) VALUES
    (9601, 1, 'S', 9601, 2, '57', '1', 7101, '2025-11-18 09:00:00', '2025-11-18 10:00:00',
     '35251111222333000181570010000071011007101005', 'A', '00', 'P', '1', 1, 'D100', 0, 700.00, NULL, NULL,
     '33214567000110'),
    (9602, 1, 'E', 9602, 11, '57', '1', 45021, '2025-11-25 08:00:00', '2025-11-25 15:00:00',
     '41251123456789000195570010000450211045021006', 'A', '00', 'T', '0', 1, 'D100', 1, 700.00, 4106902, 3550308,
     '23456789000195'),
    (9603, 1, 'E', 9603, 12, '55', '1', 5203, '2025-11-10 09:00:00', '2025-11-10 15:00:00',
     '35251134567812000135550010000052031052031007', 'A', '00', 'T', '0', 9, 'C100', 9, 3728.00, NULL, NULL,
     '34567812000135');
INSERT INTO korvo_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_material, codigo_produto, descricao,
       ncm, unidade_medida, quantidade, valor_unitario, total_item, valor_contabil, cfop, cst_icms, cst_ipi, cst_pis,
       cst_cofins, base_calculo_icms, aliquota_icms, valor_icms, valor_icms_outras) VALUES
    (9601, 9601, 1, NULL, NULL, 'Frete', NULL, 'UN', 1, 700.00, 700.00, 700.00, 6353, '000', NULL, NULL, NULL,
     700.00, 12, 84.00, 0),
    (9602, 9602, 1, NULL, NULL, 'Frete', NULL, 'UN', 1, 700.00, 700.00, 700.00, 2353, '000', NULL, NULL, NULL,
     700.00, 12, 84.00, 0),
    (9603, 9603, 1, 8, 'P008', 'Balança rodoviária', '84238900', 'UN', 1, 3728.00, 3728.00, 3728.00, 1551, '090', '49',
     '01', '01', 0, 0, 0, 3728.00);
INSERT INTO korvo_mat.item_entrada (sequencial_item_entrada, sequencial_nota, codigo_material, id_item_nota) VALUES
    (9602, 9602, NULL, 9602), (9603, 9603, 8, 9603);
INSERT INTO korvo_fis.cte (id_cte, codigo_empresa, sequencial_nota_saida, chave_acesso, tipo_cte,
       id_cidade_inicio_prestacao, id_cidade_fim_prestacao) VALUES
    (9601, 1, 9601, '35251111222333000181570010000071011007101005', 0, 1, 2);
