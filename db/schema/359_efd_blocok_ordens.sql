-- The period's production orders as K230 of 2.0.14 reads them, from the
-- production tables that pkg_bloco_k.grava_tabela_pcp built for the period:
-- one row per order and produced item of the company's own processing (no
-- reclassification, reprocessing or third party), its finished quantity net
-- of leftovers; an order still open at the period's end has no end date.
-- NRO_OP is the family's cost order and the month of the order's start, so
-- that the orders of one family and month make one document. The offal
-- orders (an item of a yield group that takes a species' carcasses) are a
-- source of their own.
CREATE FUNCTION pkg_bloco_k.ordens_k230(p_data_inicial timestamp, p_data_final timestamp,
                                        p_codigo_empresa numeric, p_miudos boolean)
RETURNS TABLE (reg text, dt_ini_op timestamp, dt_fin_op timestamp, nro_op text, cod_item varchar,
               qtde numeric, codigo_produto varchar)
LANGUAGE sql STABLE AS $$
    SELECT 'K230', date_trunc('day', t.data_programacao),
           CASE WHEN date_trunc('day', t.data_encerramento) > date_trunc('day', p_data_final) THEN NULL
                ELSE date_trunc('day', t.data_encerramento) END,
           CAST(COALESCE(f.ordem_custo, 1) AS varchar) || '-' || to_char(t.data_programacao, 'YYYYMM'),
           i.codigo_produto, i.quantidade - i.quantidade_sobra, i.codigo_produto
      FROM korvo_pcp.tabela_pcp t
      JOIN korvo_fis.apuracao_icms a ON a.id_apuracao_icms = t.id_apuracao_icms
                                    AND a.data_inicial = date_trunc('day', p_data_inicial)
      JOIN korvo_pcp.item_tabela_pcp i ON i.id_tabela_pcp = t.id_tabela_pcp
      JOIN korvo_pcp.linha_producao l ON l.id_linha_producao = t.id_linha_producao
      JOIN korvo_ven.produto p ON p.codigo_produto = i.codigo_produto
      LEFT JOIN korvo_pcp.familia f ON f.codigo_familia = p.codigo_familia_pcp
     WHERE t.codigo_empresa = p_codigo_empresa
       AND l.tipo_processo <> 'B' AND COALESCE(t.origem, ' ') <> 'B' AND COALESCE(t.operacao, 'P') NOT IN ('C', 'R')
       AND t.data_programacao < date_trunc('day', p_data_final) + INTERVAL '1 day'
       AND (t.data_encerramento IS NULL OR t.data_encerramento >= date_trunc('day', p_data_inicial))
       AND EXISTS (SELECT 1 FROM korvo_pcp.grupo_rendimento_especie ge
                    WHERE ge.codigo_grupo_rendimento = p.codigo_grupo_rendimento) = p_miudos
$$;

CREATE FUNCTION pkg_bloco_k.ppl_k230(p_data_inicial timestamp, p_data_final timestamp, p_codigo_empresa numeric)
RETURNS TABLE (reg text, dt_ini_op timestamp, dt_fin_op timestamp, nro_op text, cod_item varchar,
               qtde numeric, codigo_produto varchar)
LANGUAGE sql STABLE AS $$
    SELECT * FROM pkg_bloco_k.ordens_k230(p_data_inicial, p_data_final, p_codigo_empresa, false)
$$;

CREATE FUNCTION pkg_bloco_k.ppl_k230_miudos(p_data_inicial timestamp, p_data_final timestamp, p_codigo_empresa numeric)
RETURNS TABLE (reg text, dt_ini_op timestamp, dt_fin_op timestamp, nro_op text, cod_item varchar,
               qtde numeric, codigo_produto varchar)
LANGUAGE sql STABLE AS $$
    SELECT * FROM pkg_bloco_k.ordens_k230(p_data_inicial, p_data_final, p_codigo_empresa, true)
$$;
