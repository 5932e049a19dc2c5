-- Adjustment histories whose GIA sub-item takes refund records (tables Q25
-- and Q26), and the suppliers' own codes offered in the document searches.
INSERT INTO korvo_fis.historico_icms (id_historico_icms, descricao, codigo_subitem, descricao_fundamentacao_legal,
       tipo, estorno, extra_apuracao, efd_gia) VALUES
    (3001, 'Ressarcimento de ICMS retido por substituição', 7.30, 'Art. 269 do RICMS/SP', 'C', 0, 0, 1),
    (3002, 'Débito de ICMS-ST de saída a contribuinte substituído', 2.10, 'Art. 264 do RICMS/SP', 'D', 0, 0, 1);
UPDATE korvo_mat.fornecedor f SET codigo_fornecedor = e.codigo_entidade
  FROM korvo_ven.entidade e
 WHERE e.id_entidade = f.id_entidade AND f.codigo_fornecedor IS NULL;
