-- What the EFD file's blocks 0 and C read beyond the assessment month:
-- postal codes, units, natures, item types, a description change, an
-- ICMS-ST registration in MG, observations and a CIAP asset.
INSERT INTO korvo_fin.cidade (id_cidade, nome, uf, codigo_municipio_ibge) VALUES
    (1, 'São Paulo', 'SP', 3550308), (2, 'Rio de Janeiro', 'RJ', 3304557), (3, 'Belo Horizonte', 'MG', 3106200),
    (4, 'Salvador', 'BA', 2927408), (5, 'Curitiba', 'PR', 4106902);
INSERT INTO korvo_fin.cep (cep, id_cidade, logradouro, bairro) VALUES
    ('01310100', 1, 'Avenida Paulista', 'Bela Vista'),
    ('01001000', 1, 'Praça da Sé', 'Sé'),
    ('20040002', 2, 'Rua da Assembleia', 'Centro');

UPDATE korvo_fis.empresa SET fax = '(11) 3333-4445' WHERE codigo_empresa = 1;
UPDATE korvo_ven.entidade SET cep = '01001-000', endereco = 'Praça da Sé', numero = '100', complemento = 'Sala 12',
       bairro = 'Sé', fone = '(11) 3222-1100', e_mail = 'contato@contabilexemplo.com.br'
 WHERE id_entidade = 8;
UPDATE korvo_ven.entidade SET endereco = 'Rua da Assembleia', numero = '10', bairro = 'Centro', cep = '20040-002'
 WHERE id_entidade = 2;
UPDATE korvo_ven.entidade SET endereco = 'Rua das Flores', numero = '25', bairro = 'Centro' WHERE endereco IS NULL;
INSERT INTO korvo_fin.cliente (codigo_cliente, id_entidade) VALUES (101, 1), (102, 2), (103, 3);

UPDATE korvo.config_korvo SET inicio_vigencia_codigo_cest = '2016-01-01';

INSERT INTO korvo_mat.unidade_medida (codigo_unidade_medida, descricao) VALUES
    ('PCT', 'Pacote'), ('UN', 'Unidade'), ('FD', 'Fardo com 6 pacotes'), ('CX', 'Caixa'), ('KG', 'Quilograma');
INSERT INTO korvo_mat.conversao_unidade (codigo_material, codigo_unidade_medida, fator_conversao) VALUES (1, 'FD', 6);
-- The rice of purchase 5119 came in bales of six packs, the bale with its
-- GTIN-14 on the NF-e; the beans of the same NF-e came without a GTIN.
UPDATE korvo_nfe.item_nota SET unidade_medida = 'FD', quantidade = 250, valor_unitario = 90.00, gtin = '17891234567892'
 WHERE id_item_nota = 22;
UPDATE korvo_nfe.item_nota SET gtin = 'SEM GTIN' WHERE id_item_nota = 23;

INSERT INTO korvo_mat.natureza_operacao (codigo_natureza_operacao, nome) VALUES
    (1102, 'Compra para comercialização'),
    (1403, 'Compra para comercialização em operação com mercadoria sujeita ao regime de substituição tributária'),
    (2101, 'Compra para industrialização'),
    (2202, 'Devolução de venda de mercadoria adquirida ou recebida de terceiros'),
    (2411, 'Devolução de venda de mercadoria adquirida ou recebida de terceiros em operação com mercadoria sujeita ao regime de substituição tributária'),
    (2556, 'Compra de material para uso ou consumo'),
    (5101, 'Venda de produção do estabelecimento'),
    (5102, 'Venda de mercadoria adquirida ou recebida de terceiros'),
    (5401, 'Venda de produção do estabelecimento em operação com produto sujeito ao regime de substituição tributária'),
    (5405, 'Venda de mercadoria adquirida ou recebida de terceiros em operação com mercadoria sujeita ao regime de substituição tributária, na condição de contribuinte substituído'),
    (5910, 'Remessa em bonificação, doação ou brinde'),
    (6101, 'Venda de produção do estabelecimento'),
    (6102, 'Venda de mercadoria adquirida ou recebida de terceiros'),
    (6108, 'Venda de mercadoria adquirida ou recebida de terceiros, destinada a não contribuinte'),
    (6401, 'Venda de produção do estabelecimento em operação com produto sujeito ao regime de substituição tributária');

INSERT INTO korvo_fis.tipo_item_efd (codigo_tipo_efd, descricao) VALUES
    ('00', 'Mercadoria para Revenda'), ('01', 'Matéria-prima'), ('02', 'Embalagem'), ('03', 'Produto em Processo'),
    ('04', 'Produto Acabado'), ('05', 'Subproduto'), ('06', 'Produto Intermediário'), ('07', 'Material de Uso e Consumo'),
    ('08', 'Ativo Imobilizado'), ('09', 'Serviços'), ('10', 'Outros insumos'), ('99', 'Outras');
INSERT INTO korvo_fis.genero_item (id_genero_item, codigo, descricao) VALUES (1, '10', 'Cereais');
UPDATE korvo_mat.material SET aliquota_icms_interno = 18, id_genero_item = 1 WHERE codigo_material = 1;
-- The internal rate of the other goods the company sells.
UPDATE korvo_mat.material SET aliquota_icms_interno = 18 WHERE codigo_material IN (2, 3, 4, 6);
UPDATE korvo_ven.produto SET codigo_barra = '7891234567895', data_criacao = '2024-03-01' WHERE codigo_produto = 'P001';
UPDATE korvo_ven.produto SET data_criacao = '2024-03-01' WHERE data_criacao IS NULL;

-- The bean's description was changed on 10 November.
INSERT INTO korvo.parametro_log (nome_tabela, nome_campo, chave, valor_anterior, valor_novo, data) VALUES
    ('KORVO_VEN.PRODUTO', 'DESCRICAO', 'P002', 'Feijao carioca tipo 1 1kg', 'Feijão carioca 1kg', '2025-11-10 09:30:00');

INSERT INTO korvo_fis.substituto_tributario (codigo_empresa, uf, inscricao_estadual) VALUES (1, 'MG', '0019876540009');

-- Observations of the month: a note's free text and a book observation.
INSERT INTO korvo_fis.observacao_livro (id_observacao_livro, descricao) VALUES
    (1, 'Dif. Aliquota no vr de R$ 36,00 sobre material de uso e consumo');
UPDATE korvo_nfe.nota_fiscal SET observacoes = 'Pedido 4512 - entrega parcelada' WHERE id_nota_fiscal = 4;
UPDATE korvo_nfe.nota_fiscal SET id_observacao_livro = 1 WHERE id_nota_fiscal = 21;
UPDATE korvo_nfe.nota_fiscal nf SET cnpj_cpf_dest = e.cpf_cnpj
  FROM korvo_ven.entidade e WHERE e.id_entidade = nf.id_entidade AND nf.cnpj_cpf_dest IS NULL;

-- A CIAP asset with its November ledger row: ICMS of 480.00 in 48 instalments of 10.00.
-- The company's accounts, each with the number the clerk types.
INSERT INTO korvo_fis.conta_contabil (codigo_conta_contabil, codigo_empresa, conta, classificacao, descricao, grupo_contas,
                                      data_criacao) VALUES
    (1, 1, '1.2', '1.2', 'Imobilizado', '01', '2020-01-02'),
    (2, 1, '1.2.01', '1.2.01', 'Máquinas e equipamentos', '01', '2020-01-02'),
    (3, 1, '1.1.09', '1.1.09', 'Estoques', '01', '2020-01-02');
-- The inventory's account of the layouts that require one in H010.
UPDATE korvo_fis.parametro_livros SET conta_inventario = '1.1.09' WHERE codigo_empresa = 1;
INSERT INTO korvo_ger.objeto_custo (codigo_objeto_custo, descricao, ativo, data_criacao) VALUES
    ('ADM01', 'Administração', 1, '2020-01-02');
INSERT INTO korvo_fis.categoria (id_categoria, descricao, codigo_conta_aquisicao) VALUES (1, 'Máquinas', 2);
INSERT INTO korvo_fis.bem (id_bem, codigo_empresa, codigo_bem, descricao, id_categoria, codigo_objeto_custo,
       observacao_local, vida_util, data_aquisicao, valor_original_ciap) VALUES
    (1, 1, 'BEM0001', 'Câmara fria 20m3', 1, 'ADM01', 'Depósito de perecíveis', 10, '2024-06-15', 480.00);
INSERT INTO korvo_fis.conta_corrente_ciap (id_bem, data_referencia, numero_parcela, valor_icms, valor_parcela) VALUES
    (1, '2025-11-01', 18, 480.00, 10.00);

-- Returns of the month that name the sales they return.
INSERT INTO korvo_nfe.nota_fiscal_devolucao (id_nota_fiscal_devolucao, id_nota_fiscal) VALUES (22, 4), (23, 5), (24, 7);
UPDATE korvo_nfe.nota_fiscal SET observacoes = 'Devolução parcial da NF 1004' WHERE id_nota_fiscal = 22;
-- Documents named on the supplies entry screen, by notes without an observation:
-- the return 5161 names the sale 1005 it returns, and the rice of purchase 5175
-- completes the order that purchase 5119 delivered first.
INSERT INTO korvo_mat.nota_entrada_documentos (sequencial_nota_entrada, nota_saida_relacionada, nota_entrada_relacionada)
VALUES (23, 5, NULL), (25, NULL, 17);

-- Documents of the other groups of block C, all without own ICMS (beverage
-- sold under ICMS-ST, electricity without credit): a coupon of the store's
-- ECF closed by its Z reduction, the electricity bill and a CF-e SAT.
INSERT INTO korvo_fis.modelo_documento_efd (id_modelo_documento_efd, codigo, descricao) VALUES
    (1, '2D', 'Cupom Fiscal emitido por ECF'), (2, '59', 'Cupom Fiscal Eletrônico CF-e SAT');
INSERT INTO korvo_fin.pdv (sequencial_pdv, codigo_empresa, codigo_pdv, serie_nota, modelo, numero_serie,
       id_modelo_documento_efd, sat_numero_serie_equipamento) VALUES
    (1, 1, '001', 'E1', 'ECF-IF MP-4200 TH FI', 'BE091910100011223344', 1, NULL),
    (2, 1, '002', NULL, 'SAT SAT-100', NULL, 2, '900012345');
INSERT INTO korvo_fis.tipo_totalizador_ecf (codigo_totalizador, descricao, possui_carga_tributaria) VALUES
    ('F1', 'Substituição tributária', 0), ('T1800', 'Tributado a 18%', 1);
INSERT INTO korvo_fis.reducao_z (id_reducao_z, sequencial_pdv, codigo_empresa, data, contador_reinicio,
       contador_reducao_z, numero_coo, valor_grande_total, valor_venda_bruta) VALUES
    (1, 1, 1, '2025-11-20 22:00:00', 1, 245, 1502, 152340.50, 96.00);
INSERT INTO korvo_fis.reducao_z_item (id_reducao_z, codigo_totalizador, valor_acumulado) VALUES (1, 'F1', 96.00);

INSERT INTO korvo_ven.entidade (id_entidade, codigo_entidade, nome, tipo_pessoa, tipo_entidade, cpf_cnpj, rg_inscricao,
       uf, codigo_municipio, cep, endereco, numero, bairro, contribuinte_icms) VALUES
    (9, 9, 'Consumidor não identificado', 'F', 'C', NULL, NULL, 'SP', 3550308, NULL, 'Avenida Paulista', '1000', 'Bela Vista', 0),
    (10, 10, 'Companhia Paulista de Energia S.A.', 'J', 'J', '61695227000193', '110000004114', 'SP', 3550308,
     '01310-100', 'Avenida Paulista', '2000', 'Bela Vista', 1);
INSERT INTO korvo_mat.material (codigo_material, nome, unidade_medida, ncm, tipo_item_efd) VALUES
    (7, 'Energia elétrica', 'KWH', '27160000', '07');
INSERT INTO korvo_mat.unidade_medida (codigo_unidade_medida, descricao) VALUES ('KWH', 'Quilowatt-hora');
INSERT INTO korvo_mat.natureza_operacao (codigo_natureza_operacao, nome) VALUES
    (1253, 'Compra de energia elétrica por estabelecimento comercial');
INSERT INTO korvo_fis.observacao_livro (id_observacao_livro, descricao) VALUES (2, 'Venda a consumidor por CF-e SAT');

INSERT INTO korvo_mat.nota_saida (sequencial_nota, codigo_empresa, serie, numero, data_emissao, categoria, sequencial_pdv, origem) VALUES
    (40, 1, 'E1', 1501, '2025-11-20', 1, NULL, 'M'),
    (42, 1, '001', 3301, '2025-11-21', 1, 2, 'M');
INSERT INTO korvo_mat.nota_entrada (sequencial_nota, codigo_empresa, serie, numero, data_emissao, data_entrada, categoria) VALUES
    (41, 1, '1', 778812, '2025-11-12', '2025-11-12', 2);
INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, sequencial_nota, id_entidade, modelo,
       serie, documento, data_emissao, data_saida_entrada, chave_acesso, situacao_nfe, cod_sit, emitente,
       tipo_documento, categoria, registro_efd, modalidade_frete, valor_total, codigo_tipo_ligacao, codigo_grupo_tensao,
       id_observacao_livro) VALUES
    (40, 1, 'S', 40, 9, '2D', 'E1', 1501, '2025-11-20 10:15:00', '2025-11-20 10:15:00', NULL, 'A', '00', 'P', '1', 1,
     'C400', 9, 96.00, NULL, NULL, NULL),
    (41, 1, 'E', 41, 10, '06', '1', 778812, '2025-11-12 08:00:00', '2025-11-12 08:00:00', NULL, 'A', '00', 'T', '0', 2,
     'C500', 9, 850.00, 3, 7, NULL),
    (42, 1, 'S', 42, 9, '59', '001', 3301, '2025-11-21 16:40:00', '2025-11-21 16:40:00',
     '35251111222333000181599000123450033010000420', 'A', '00', 'P', '1', 1, 'C800', 9, 75.00, NULL, NULL, 2);
INSERT INTO korvo_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_material, codigo_produto, descricao,
       ncm, unidade_medida, quantidade, valor_unitario, total_item, valor_contabil, cfop, cst_icms, cst_ipi, cst_pis,
       cst_cofins, valor_icms_outras) VALUES
    (40, 40, 1, 6, 'P006', 'Cerveja lata 350ml', '22030000', 'UN', 24, 4.00, 96.00, 96.00, 5405, '060', '53', '01', '01', 96.00),
    (41, 41, 1, 7, NULL, 'Energia elétrica', '27160000', 'KWH', 1000, 0.85, 850.00, 850.00, 1253, '090', '49', '01', '01', 850.00),
    (42, 42, 1, 3, 'P003', 'Refrigerante cola 2L', '22021000', 'UN', 10, 7.50, 75.00, 75.00, 5405, '060', '53', '01', '01', 75.00);
INSERT INTO korvo_mat.item_entrada (sequencial_item_entrada, sequencial_nota, codigo_material, id_item_nota) VALUES (41, 41, 7, 41);
