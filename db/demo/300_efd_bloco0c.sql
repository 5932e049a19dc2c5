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
-- The rice of sale 1010 went out in bales.
UPDATE korvo_nfe.item_nota SET unidade_medida = 'FD' WHERE id_item_nota = 13;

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
UPDATE korvo_ven.produto SET codigo_barra = '7891234567895', data_criacao = '2024-03-01' WHERE codigo_produto = 'P001';
UPDATE korvo_ven.produto SET data_criacao = '2024-03-01' WHERE data_criacao IS NULL;

-- The bean's description was changed on 10 November.
INSERT INTO korvo.parametro_log (nome_tabela, nome_campo, chave, valor_anterior, valor_novo, data) VALUES
    ('KORVO_VEN.PRODUTO', 'DESCRICAO', 'P002', 'Feijao carioca tipo 1 1kg', 'Feijão carioca 1kg', '2025-11-10 09:30:00');

INSERT INTO korvo_fis.substituto_tributario (codigo_empresa, uf, inscricao_estadual) VALUES (1, 'MG', '0019876540099');

-- Observations of the month: a note's free text and a book observation.
INSERT INTO korvo_fis.observacao_livro (id_observacao_livro, descricao) VALUES
    (1, 'Dif. Aliquota no vr de R$ 36,00 sobre material de uso e consumo');
UPDATE korvo_nfe.nota_fiscal SET observacoes = 'Pedido 4512 - entrega parcelada' WHERE id_nota_fiscal = 4;
UPDATE korvo_nfe.nota_fiscal SET id_observacao_livro = 1 WHERE id_nota_fiscal = 21;
UPDATE korvo_nfe.nota_fiscal nf SET cnpj_cpf_dest = e.cpf_cnpj
  FROM korvo_ven.entidade e WHERE e.id_entidade = nf.id_entidade AND nf.cnpj_cpf_dest IS NULL;

-- A CIAP asset with its November ledger row.
INSERT INTO korvo_fis.conta_contabil (codigo_conta_contabil, classificacao, descricao, grupo_contas, data_criacao) VALUES
    (1, '1.2', 'Imobilizado', '01', '2020-01-02'),
    (2, '1.2.01', 'Máquinas e equipamentos', '01', '2020-01-02');
INSERT INTO korvo_ger.objeto_custo (codigo_objeto_custo, descricao, ativo, data_criacao) VALUES
    ('ADM01', 'Administração', 1, '2020-01-02');
INSERT INTO korvo_fis.categoria (id_categoria, descricao, codigo_conta_aquisicao) VALUES (1, 'Máquinas', 2);
INSERT INTO korvo_fis.bem (id_bem, codigo_empresa, codigo_bem, descricao, id_categoria, codigo_objeto_custo,
       observacao_local, vida_util, data_aquisicao) VALUES
    (1, 1, 'BEM0001', 'Câmara fria 20m3', 1, 'ADM01', 'Depósito de perecíveis', 10, '2024-06-15');
INSERT INTO korvo_fis.conta_corrente_ciap (id_bem, data_referencia, numero_parcela, valor_icms, valor_parcela) VALUES
    (1, '2025-11-01', 18, 1920.00, 40.00);
