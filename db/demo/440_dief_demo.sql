-- Demo company of the DIEF: company 22 in Pará, with October 2025 assessed
-- and closed. The other companies' data is left as it is.
INSERT INTO korvo_mat.estado (uf, nome, codigo_ibge) VALUES ('PA', 'Pará', 15) ON CONFLICT DO NOTHING;
INSERT INTO korvo_fin.cidade (id_cidade, nome, uf, codigo_municipio_ibge, codigo_gia) VALUES
    (440, 'Belém', 'PA', 1501402, '0427');
INSERT INTO korvo_fin.cep (cep, id_cidade, logradouro, bairro) VALUES
    ('66035170', 440, 'Avenida Nazaré', 'Nazaré');

INSERT INTO korvo_fis.empresa (codigo_empresa, razao_social, nome_fantasia, cgc, tipo_pessoa, inscricao_estadual, uf,
                               codigo_municipio, endereco, numero, bairro, cep, fone, email)
VALUES (22, 'Comércio Paraense Exemplo Ltda', 'Paraense Exemplo', '66777888000181', 'J', '151234566', 'PA', 1501402,
        'Avenida Nazaré, 1200', '1200', 'Nazaré', '66035170', '(91) 3222-4444', 'fiscal@paraenseexemplo.com.br');

INSERT INTO korvo_fis.configuracao_exercicio (codigo_empresa, ano, contador_nome, contador_crc, contador_cpf, data_inicio,
       data_final, contador_email, contador_fone, contador_uf) VALUES
    (22, 2025, 'Daniela Contadora', 'PA01234', '123.456.789-09', '2025-01-01', '2025-12-31',
     'daniela@contabilpara.com.br', '(91) 3241-5566', 'PA');

INSERT INTO korvo_ven.entidade (id_entidade, codigo_entidade, nome, tipo_pessoa, tipo_entidade, cpf_cnpj, rg_inscricao,
                                uf, codigo_municipio, contribuinte_icms) VALUES
    (221, 221, 'Paulo Paraense', 'F', 'C', '529.982.247-25', NULL, 'PA', 1501402, 0),
    (222, 222, 'Supermercado Belém Ltda', 'J', 'C', '11.222.333/0001-81', '159876540', 'PA', 1501402, 1);

-- The DIEF's ST operations of the ST natures.
UPDATE korvo_mat.natureza_operacao SET operacao_st_dief = 1 WHERE codigo_natureza_operacao IN (1403, 2403, 5405);

-- October 2025: a sale to a consumer, an ST sale inside the state and an ST purchase from São Paulo.
INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, sequencial_nota, id_entidade, modelo,
       serie, documento, data_emissao, data_saida_entrada, chave_acesso, situacao_nfe, cod_sit, emitente, valor_total,
       codigo_gia_dest) VALUES
    (4401, 22, 'S', 4401, 221, '55', '1', 4401, '2025-10-06', '2025-10-06',
     '15251066777888000181550010000044011401010004', 'A', '00', 'P', 1000, '0427'),
    (4402, 22, 'S', 4402, 222, '55', '1', 4402, '2025-10-13', '2025-10-13',
     '15251066777888000181550010000044021402010005', 'A', '00', 'P', 538, '0427'),
    (4403, 22, 'E', 4403, 7, '55', '1', 4403, '2025-10-08', '2025-10-09',
     '35251055667788000186550010000044031403010002', 'A', '00', 'T', 860, NULL);
INSERT INTO korvo_nfe.item_nota (id_nota_fiscal, numero_item, codigo_material, descricao, quantidade, valor_unitario,
       total_item, valor_contabil, cfop, cst_icms, base_calculo_icms, aliquota_icms, valor_icms,
       base_calculo_icms_st, valor_icms_st) VALUES
    (4401, 1, 1, 'Arroz tipo 1 5kg', 40, 25, 1000, 1000, 5102, '000', 1000, 19, 190, 0, 0),
    (4402, 1, 2, 'Feijão carioca 1kg', 50, 10, 500, 538, 5405, '010', 500, 19, 95, 700, 38),
    (4403, 1, 4, 'Azeite extra virgem 500ml', 40, 20, 800, 860, 2403, '010', 800, 12, 96, 1100, 60);
INSERT INTO korvo_mat.nota_entrada (sequencial_nota, codigo_empresa, serie, numero, data_emissao, data_entrada,
       data_livro, uf, base_icms, valor_icms, valor_total) VALUES
    (4403, 22, '1', 4403, '2025-10-08', '2025-10-09', '2025-10-09', 'SP', 800, 96, 860);
INSERT INTO korvo_mat.item_entrada (sequencial_item_entrada, sequencial_nota, codigo_material, id_item_nota)
SELECT i.id_nota_fiscal, i.id_nota_fiscal, i.codigo_material, i.id_item_nota
  FROM korvo_nfe.item_nota i WHERE i.id_nota_fiscal = 4403;

INSERT INTO korvo_fis.apuracao_icms (id_apuracao_icms, codigo_empresa, tipo, data_inicial, data_final, ano, mes,
       valor_saida, valor_entrada, total_debito, total_credito, saldo_devedor, imposto_recolher,
       nome_contador, cpf_contador, crc_contador, id_entidade_escritorio, id_historico_icms, usuario_apuracao, data_apuracao, usuario_fechamento,
       data_fechamento) VALUES
    (4401, 22, 'P', '2025-10-01', '2025-10-31', 2025, 10, 285, 96, 285, 96, 189, 189,
     'Daniela Contadora', '12345678909', 'PA01234', 8, 8, 'KORVO', '2025-11-05 10:00:00', 'KORVO', '2025-11-06 09:00:00');
