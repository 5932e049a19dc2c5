-- Demo month, what blocks G, H and K of the EFD file read: the stock of the
-- warehouses with its movements and valuation, CIAP assets with their
-- November instalments, production orders of the month.

INSERT INTO korvo_mat.familia (codigo_familia, descricao, imprime_inventario, aplicacao_direta) VALUES
    (1, 'Mercadorias para revenda', 1, 0),
    (2, 'Material de uso e consumo', 1, 1);
UPDATE korvo_mat.material SET codigo_familia = 1 WHERE codigo_material IN (1, 2, 3, 4, 6);
UPDATE korvo_mat.material SET codigo_familia = 1, tipo_material = 'P', custo_mercado = 1.10 WHERE codigo_material = 5;
UPDATE korvo_ven.produto p SET sequencial_produto = p.codigo_material;

INSERT INTO korvo_mat.almoxarifado (codigo_almoxarifado, codigo_empresa, descricao, terceiros, id_entidade_relacionada) VALUES
    (1, 1, 'Depósito central', 0, NULL),
    (2, 1, 'Armazém geral em Curitiba', 1, 6);
INSERT INTO korvo_mat.estoque (codigo_material, codigo_almoxarifado) VALUES
    (1, 1), (2, 1), (3, 1), (4, 1), (4, 2), (5, 1);
-- Rice 1000 from October and 1500 bought at 15.00, 500 sold: 2000 left.
-- Beans 2000 at 5.60, 700 sold. Olive oil 400 at 22.00 (80 sold) and 100 at
-- 21.00 in the third-party warehouse. Soft drinks all sold. Boxes 400 left.
INSERT INTO korvo_mat.movimento_estoque (codigo_material, codigo_almoxarifado, data_movimento, tipo_movimento,
                                         quantidade, valor_total) VALUES
    (1, 1, '2025-10-01', 'E', 1000, 15000.00),
    (1, 1, '2025-11-04', 'E', 1500, 22500.00),
    (1, 1, '2025-11-07', 'S', 500, 7500.00),
    (2, 1, '2025-11-04', 'E', 2000, 11200.00),
    (2, 1, '2025-11-18', 'S', 700, 3920.00),
    (4, 1, '2025-11-04', 'E', 400, 8800.00),
    (4, 1, '2025-11-28', 'S', 80, 1760.00),
    (4, 2, '2025-11-25', 'E', 100, 2100.00),
    (3, 1, '2025-11-05', 'E', 2000, 8200.00),
    (3, 1, '2025-11-24', 'S', 2000, 8200.00),
    (5, 1, '2025-11-10', 'E', 500, 600.00),
    (5, 1, '2025-11-26', 'S', 100, 120.00);
INSERT INTO korvo_pcp.custo_produto (sequencial_produto, data_custo, codigo_almoxarifado, custo_unitario) VALUES
    (1, '2025-11-01', NULL, 14.00), (4, '2025-11-01', NULL, 20.50);
INSERT INTO korvo_pcp.custo_produto (sequencial_produto, data_custo, codigo_almoxarifado, custo_unitario) VALUES
    (2, '2025-11-01', NULL, 5.60), (5, '2025-11-01', NULL, 1.20);
INSERT INTO korvo_ven.tabela_preco (sequencial_tabela_preco, descricao, percentual_ajuste) VALUES
    (1, 'Tabela atacado', 10);
INSERT INTO korvo_ven.tabela_preco_item (sequencial_tabela_preco, sequencial_produto, data_vigencia, preco) VALUES
    (1, 1, '2025-10-01', 20.00), (1, 2, '2025-10-01', 8.00), (1, 4, '2025-10-01', 28.00);
INSERT INTO korvo_ven.tabela_preco_item (sequencial_tabela_preco, sequencial_produto, data_vigencia, preco) VALUES
    (1, 5, '2025-10-01', 2.00);

-- CIAP: a forklift bought in June (instalment 6 of 48) and a truck scale
-- bought in November with its own purchase, NF-e 5203 (instalment 1). With
-- the cold room the month's instalments add up to 43.98, which at the month's
-- share of taxed outputs gives the 40.00 credited in the assessment.
INSERT INTO korvo_fis.bem (id_bem, codigo_empresa, codigo_bem, descricao, id_categoria, codigo_objeto_custo,
                           observacao_local, vida_util, data_aquisicao, valor_original_ciap, sequencial_item_entrada) VALUES
    (11, 1, 'EMP-001', 'Empilhadeira elétrica', 1, 'ADM01', 'Depósito central', 10, '2025-06-15', 960.00, NULL),
    (12, 1, 'BAL-002', 'Balança rodoviária', 1, 'ADM01', 'Pátio de carga', 10, '2025-11-10', 671.04, 9603);
INSERT INTO korvo_fis.conta_corrente_ciap (id_conta_corrente_ciap, id_bem, data_referencia, numero_parcela,
                                           valor_parcela, ativo) VALUES
    (11, 11, '2025-11-30', 6, 20.00, 1),
    (12, 12, '2025-11-30', 1, 13.98, 1);

-- Production: food baskets assembled from rice and beans. Order 1 closed on
-- 5 November (100 baskets), order 2 on 28 November (40, 2 of them left
-- over), order 3 a joint production of repacked rice and beans, order 4
-- assembled by a third party. Every order of the month is closed by its end.
INSERT INTO korvo_mat.material (codigo_material, nome, unidade_medida, ncm, tipo_item_efd, codigo_familia) VALUES
    (17, 'Cesta básica', 'UN', '19059090', '04', 1),
    -- what the joint repacking produces: finished goods of their own, apart
    -- from the rice and beans bought for resale
    (18, 'Arroz tipo 1 5kg reembalado', 'PCT', '10063021', '04', 1),
    (19, 'Feijão carioca 1kg reembalado', 'PCT', '07133319', '04', 1);
INSERT INTO korvo_pcp.familia (codigo_familia, descricao, ordem_custo) VALUES (1, 'Cestas e kits', 1);
-- What the orders consume: raw materials and packaging of their own, bought
-- in bulk, apart from the goods the company resells.
INSERT INTO korvo_mat.familia (codigo_familia, descricao, imprime_inventario, aplicacao_direta) VALUES
    (3, 'Matérias-primas e embalagens', 1, 0);
INSERT INTO korvo_mat.material (codigo_material, nome, unidade_medida, ncm, tipo_item_efd, codigo_familia) VALUES
    (21, 'Arroz tipo 1 a granel', 'KG', '10063021', '01', 3),
    (22, 'Feijão carioca a granel', 'KG', '07133319', '01', 3),
    (24, 'Azeite extra virgem a granel', 'KG', '15091000', '01', 3),
    (26, 'Caixa para cesta básica', 'UN', '48191000', '02', 3);
INSERT INTO korvo_ven.produto (codigo_produto, codigo_material, descricao, principal, sequencial_produto, codigo_familia_pcp)
VALUES ('P007', 17, 'Cesta básica', 1, 7, 1),
       ('P018', 18, 'Arroz tipo 1 5kg reembalado', 1, 18, 1),
       ('P019', 19, 'Feijão carioca 1kg reembalado', 1, 19, 1);
INSERT INTO korvo_pcp.linha_producao (id_linha_producao, codigo_empresa, descricao, tipo_processo) VALUES
    (1, 1, 'Montagem de cestas', 'P'),
    (2, 1, 'Montagem por terceiros', 'B');
INSERT INTO korvo_pcp.ordem_producao (id_ordem_producao, id_linha_producao, codigo_produto, data_abertura,
                                      data_encerramento, operacao, origem, producao_conjunta) VALUES
    (1, 1, 'P007', '2025-11-03 07:00', '2025-11-05 17:00', 'P', 'P', 0),
    (2, 1, 'P007', '2025-11-20 07:00', '2025-11-28 17:00', 'P', 'P', 0),
    (3, 1, 'P018', '2025-11-10 07:00', '2025-11-12 17:00', 'P', 'P', 1),
    (4, 2, 'P007', '2025-11-13 07:00', '2025-11-15 17:00', 'P', 'B', 0);
INSERT INTO korvo_pcp.lote_entrada (id_lote_entrada, id_ordem_producao, codigo_produto, especie, data_producao, quantidade) VALUES
    (1, 1, 'P007', 'PRD', '2025-11-05 16:00', 100),
    (2, 2, 'P007', 'PRD', '2025-11-28 16:00', 40),
    (3, 2, 'P007', 'SOB', '2025-11-28 16:00', 2),
    (4, 3, 'P018', 'PRD', '2025-11-12 16:00', 30),
    (5, 3, 'P019', 'PRD', '2025-11-12 16:00', 20),
    (6, 4, 'P007', 'PRD', '2025-11-15 16:00', 10);
INSERT INTO korvo_mat.requisicao (id_requisicao, id_ordem_producao, codigo_almoxarifado, data_requisicao) VALUES
    (1, 1, 1, '2025-11-03 08:00'), (2, 2, 1, '2025-11-20 08:00');
INSERT INTO korvo_mat.item_requisicao (id_item_requisicao, id_requisicao, codigo_material, quantidade) VALUES
    (1, 1, 21, 100), (2, 1, 22, 200), (3, 2, 21, 40);
-- Order 5 reprocesses baskets; order 6 is a joint repacking of beans by a
-- third party, who returns the rice it consumed; the third party's order 4
-- consumed basket boxes sent back to it.
INSERT INTO korvo_pcp.ordem_producao (id_ordem_producao, id_linha_producao, codigo_produto, data_abertura,
                                      data_encerramento, operacao, origem, producao_conjunta) VALUES
    (5, 1, 'P007', '2025-11-21 07:00', '2025-11-22 17:00', 'R', 'P', 0),
    (6, 2, 'P019', '2025-11-16 07:00', '2025-11-17 17:00', 'P', 'B', 1);
INSERT INTO korvo_pcp.lote_entrada (id_lote_entrada, id_ordem_producao, codigo_produto, especie, data_producao, quantidade) VALUES
    (8, 5, 'P007', 'PRD', '2025-11-22 16:00', 5),
    (9, 6, 'P019', 'PRD', '2025-11-17 16:00', 8);
INSERT INTO korvo_mat.requisicao (id_requisicao, id_ordem_producao, codigo_almoxarifado, data_requisicao) VALUES
    (3, 5, 1, '2025-11-21 08:00'), (4, 3, 1, '2025-11-10 08:00');
INSERT INTO korvo_mat.item_requisicao (id_item_requisicao, id_requisicao, codigo_material, quantidade) VALUES
    (4, 3, 22, 10), (5, 4, 24, 6);
INSERT INTO korvo_pcp.tabela_pcp_ret_beneficiamento (id_ret_beneficiamento, id_ordem_producao, tipo_retorno,
                                                     codigo_material, quantidade, data_retorno) VALUES
    (1, 4, 'A', 26, 24, '2025-11-15'), (2, 6, 'A', 21, 9, '2025-11-17');
UPDATE korvo_fis.apuracao_icms SET gera_bloco_k = 1, bloco_k_completo = 0, tipo_doc_bloco_k = 0
 WHERE id_apuracao_icms = 2;
SELECT pkg_bloco_k.grava_tabela_pcp('2025-11-01', '2025-11-30', 1, 2, 1);
-- The production department closed each order when it ended.
UPDATE korvo_pcp.tabela_pcp SET data_fechamento = data_encerramento
 WHERE id_apuracao_icms = 2 AND data_encerramento < '2025-12-01';
-- Olive oil turned into baskets' contents outside an order.
INSERT INTO korvo_pcp.transformacao_produto (id_transformacao_produto, codigo_empresa, data_encerramento,
       codigo_produto_origem, codigo_produto_destino, quantidade_origem, quantidade_destino) VALUES
    (1, 1, '2025-11-18 15:00', 'P004', 'P007', 12, 12),
    (2, 1, '2025-11-19 15:00', 'P007', 'P007', 5, 5);
