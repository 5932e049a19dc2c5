-- Demo companies of the state declarations: company 20 in Bahia (DMA) and
-- company 21 in Santa Catarina (DIME), each with October 2025 assessed and
-- closed. Company 1's data is left as it is.
INSERT INTO korvo_mat.estado (uf, nome, codigo_ibge) VALUES ('SC', 'Santa Catarina', 42) ON CONFLICT DO NOTHING;
INSERT INTO korvo_fin.cidade (id_cidade, nome, uf, codigo_municipio_ibge) VALUES
    (430, 'Florianópolis', 'SC', 4205407);
INSERT INTO korvo_fin.cep (cep, id_cidade, logradouro, bairro) VALUES
    ('40020000', 4, 'Avenida Sete de Setembro', 'Centro'),
    ('88010000', 430, 'Rua Felipe Schmidt', 'Centro');

INSERT INTO korvo_fis.empresa (codigo_empresa, razao_social, nome_fantasia, cgc, tipo_pessoa, inscricao_estadual, uf,
                               codigo_municipio, endereco, numero, bairro, cep, fone)
VALUES (20, 'Distribuidora Baiana Exemplo Ltda', 'Baiana Exemplo', '44555666000181', 'J', '12345663', 'BA', 2927408,
        'Avenida Sete de Setembro', '500', 'Centro', '40020000', '7132221111'),
       (21, 'Comércio Catarinense Exemplo Ltda', 'Catarinense Exemplo', '55666777000181', 'J', '255123450', 'SC',
        4205407, 'Rua Felipe Schmidt', '300', 'Centro', '88010000', '4832223333');

INSERT INTO korvo_fis.configuracao_exercicio (codigo_empresa, ano, contador_nome, contador_crc, contador_cpf, data_inicio,
       data_final, end_escritorio_contabil, num_escritorio_contabil, bairro_escritorio_contabil,
       cep_escritorio_contabil, fone_escritorio_contabil) VALUES
    (20, 2025, 'Beatriz Contadora', 'BA12345', '52998224725', '2025-01-01', '2025-12-31', 'Avenida Sete de Setembro',
     '120', 'Centro', '40020000', '(71) 3222-4444'),
    (21, 2025, 'Carlos Contador', 'SC54321', '11144477735', '2025-01-01', '2025-12-31', 'Rua Felipe Schmidt', '45',
     'Centro', '88010000', '(48) 3222-5555');

INSERT INTO korvo_ven.entidade (id_entidade, codigo_entidade, nome, tipo_pessoa, tipo_entidade, cpf_cnpj, uf,
                                codigo_municipio, contribuinte_icms) VALUES
    (201, 201, 'Ana Catarinense', 'F', 'F', '39053344705', 'SC', 4205407, 0);

-- October 2025: a sale inside the state, one to São Paulo and one purchase each.
INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, sequencial_nota, id_entidade, modelo,
       serie, documento, data_emissao, data_saida_entrada, chave_acesso, situacao_nfe, cod_sit, emitente, valor_total) VALUES
    (4301, 20, 'S', 4301, 4, '55', '1', 4301, '2025-10-06', '2025-10-06', '29251044555666000181550010000043011000301075', 'A', '00', 'P', 500),
    (4302, 20, 'S', 4302, 1, '55', '1', 4302, '2025-10-08', '2025-10-08', '29251044555666000181550010000043021000301145', 'A', '00', 'P', 1000),
    (4303, 20, 'E', 4303, 7, '55', '1', 4303, '2025-10-09', '2025-10-10', '35251055667788000186550010000043031000301216', 'A', '00', 'T', 800),
    (4311, 21, 'S', 4311, 1, '55', '1', 4311, '2025-10-07', '2025-10-07', '42251055666777000181550010000043111000301774', 'A', '00', 'P', 1000),
    (4312, 21, 'S', 4312, 201, '55', '1', 4312, '2025-10-14', '2025-10-14', '42251055666777000181550010000043121000301844', 'A', '00', 'P', 300),
    (4313, 21, 'E', 4313, 6, '55', '1', 4313, '2025-10-15', '2025-10-16', '41251076543210000198550010000043131000301916', 'A', '00', 'T', 600);
INSERT INTO korvo_nfe.item_nota (id_nota_fiscal, numero_item, codigo_material, descricao, quantidade, valor_unitario,
       total_item, valor_contabil, cfop, cst_icms, base_calculo_icms, aliquota_icms, valor_icms) VALUES
    (4301, 1, 1, 'Arroz tipo 1 5kg', 20, 25, 500, 500, 5102, '000', 500, 18, 90),
    (4302, 1, 2, 'Feijão carioca 1kg', 100, 10, 1000, 1000, 6102, '000', 1000, 12, 120),
    (4303, 1, 1, 'Arroz tipo 1 5kg', 40, 20, 800, 800, 2102, '000', 800, 12, 96),
    (4311, 1, 2, 'Feijão carioca 1kg', 100, 10, 1000, 1000, 6102, '000', 1000, 12, 120),
    (4312, 1, 1, 'Arroz tipo 1 5kg', 12, 25, 300, 300, 5102, '000', 300, 17, 51),
    (4313, 1, 4, 'Azeite extra virgem 500ml', 30, 20, 600, 600, 2102, '000', 600, 12, 72);
INSERT INTO korvo_mat.nota_entrada (sequencial_nota, codigo_empresa, serie, numero, data_emissao, data_entrada,
       data_livro, uf, base_icms, valor_icms, valor_total) VALUES
    (4303, 20, '1', 4303, '2025-10-09', '2025-10-10', '2025-10-10', 'SP', 800, 96, 800),
    (4313, 21, '1', 4313, '2025-10-15', '2025-10-16', '2025-10-16', 'PR', 600, 72, 600);
INSERT INTO korvo_mat.item_entrada (sequencial_item_entrada, sequencial_nota, codigo_material, id_item_nota)
SELECT i.id_nota_fiscal, i.id_nota_fiscal, i.codigo_material, i.id_item_nota
  FROM korvo_nfe.item_nota i WHERE i.id_nota_fiscal IN (4303, 4313);

INSERT INTO korvo_fis.apuracao_icms (id_apuracao_icms, codigo_empresa, tipo, data_inicial, data_final, ano, mes,
       valor_saida, valor_entrada, total_debito, total_credito, saldo_devedor, imposto_recolher,
       nome_contador, cpf_contador, crc_contador, id_entidade_escritorio, id_historico_icms, usuario_apuracao, data_apuracao, usuario_fechamento, data_fechamento) VALUES
    (4301, 20, 'P', '2025-10-01', '2025-10-31', 2025, 10, 210, 96, 210, 96, 114, 114,
     'Beatriz Contadora', '52998224725', 'BA12345', 8, 8, 'KORVO', '2025-11-05 10:00:00', 'KORVO', '2025-11-06 09:00:00'),
    (4302, 21, 'P', '2025-10-01', '2025-10-31', 2025, 10, 171, 72, 171, 72, 99, 99,
     'Carlos Contador', '11144477735', 'SC54321', 8, 8, 'KORVO', '2025-11-05 10:00:00', 'KORVO', '2025-11-06 09:00:00');
