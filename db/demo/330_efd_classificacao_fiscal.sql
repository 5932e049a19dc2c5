-- The fiscal classification of the demo's materials: the NCM that block 0
-- lists for items named by their material (inventory and block K lines).
INSERT INTO korvo_fis.classificacao_fiscal (id_classificacao_fiscal, ncm, descricao) VALUES
    (5001, '1006.30.21', 'Arroz parboilizado, polido ou brunido'),
    (5002, '0713.33.19', 'Feijão comum, exceto para semeadura'),
    (5003, '2202.10.00', 'Águas, incluindo as minerais e as gaseificadas, adicionadas de açúcar'),
    (5004, '1509.10.00', 'Azeite de oliva virgem'),
    (5005, '4819.10.00', 'Caixas de papel ou cartão, canelado'),
    (5006, '2203.00.00', 'Cervejas de malte'),
    (5007, '2716.00.00', 'Energia elétrica'),
    (5008, '1905.90.90', 'Outros produtos de padaria e pastelaria');
UPDATE korvo_mat.material m SET id_classificacao_fiscal = c.id_classificacao_fiscal
  FROM korvo_fis.classificacao_fiscal c
 WHERE c.id_classificacao_fiscal BETWEEN 5001 AND 5008 AND replace(c.ncm, '.', '') = m.ncm;
-- The company repacks and assembles what it sells: its periods carry the
-- industrial establishment's classification that block 0 (0002) declares.
UPDATE korvo_fis.apuracao_icms SET efd_clas_estab_ind = 3
 WHERE codigo_empresa = 1 AND COALESCE(atividade_preponderante, 0) = 0;
