-- Server package of the ICMS-ST assessment (EFD E200/E210), one row per UF.
CREATE SCHEMA IF NOT EXISTS pkg_apuracao_icms_st;

-- The ST of the month's valid exits and entries per UF of the participants
-- (the company's UF when a participant has none), from the month's sums per
-- kind of document, UF and CFOP (the sales' ST as they retain it); the CFOPs
-- sorted out on those few rows.
CREATE FUNCTION pkg_apuracao_icms_st.movimento_uf(p_empresas numeric[], p_data_inicial timestamp,
                                                  p_data_final timestamp, p_uf_empresa char)
RETURNS TABLE (uf char(2), saida numeric, entrada numeric, devolucao numeric)
LANGUAGE plpgsql STABLE PARALLEL UNSAFE AS $$
BEGIN
    RETURN QUERY
    SELECT m.uf, m.saida, m.entrada, m.devolucao
      FROM (SELECT COALESCE(g.uf, p_uf_empresa) AS uf,
                   sum(g.st) FILTER (WHERE g.saida) AS saida,
                   sum(CASE WHEN g.cfop IN (1603, 2603) THEN g.st ELSE 0 END) FILTER (WHERE NOT g.saida) AS entrada,
                   sum(CASE WHEN pkg_apuracao_icms.cfop_devolucao_st(g.cfop) THEN g.st ELSE 0 END)
                       FILTER (WHERE NOT g.saida) AS devolucao
              FROM pkg_apuracao_icms.movimento_apuracao(p_empresas, p_data_inicial, p_data_final) g
             GROUP BY 1) m
     WHERE COALESCE(m.saida, 0) <> 0 OR COALESCE(m.entrada, 0) <> 0 OR COALESCE(m.devolucao, 0) <> 0;
END
$$;

-- Per UF of the participants: ST retained on sales (VL_RETENCAO_ST), ST of
-- returned goods (VL_DEVOL_ST) and ST refunds (CFOP 1603/2603, VL_RESSARC_ST);
-- the credit balance of the previous month's row of the UF; then the
-- entries of each row and its balance. Rows keep their ids (and the payment
-- fields typed on them) from run to run; a row without movement, balance or
-- entries is removed. A partial with a UF assesses that UF only.
CREATE FUNCTION pkg_apuracao_icms_st.apurar_icms_st(p_id_apuracao_icms numeric) RETURNS void
LANGUAGE plpgsql SET jit = off AS $$
DECLARE
    v_id bigint := pkg_apuracao_icms.apuracao_alvo(NULL, p_id_apuracao_icms, 0);
    a korvo_fis.apuracao_icms%ROWTYPE;
    v_uf_empresa char(2);
    v_uf_parcial char(2);
    v_anterior bigint;
BEGIN
    SELECT * INTO a FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = v_id;
    SELECT e.uf INTO v_uf_empresa FROM korvo_fis.empresa e WHERE e.codigo_empresa = a.codigo_empresa;
    IF pkg_apuracao_icms.e_parcial(v_id) THEN
        v_uf_parcial := NULLIF(btrim(a.uf), '');
    ELSE
        v_anterior := pkg_apuracao_icms.apuracao_anterior(a.codigo_empresa, a.data_inicial);
    END IF;

    UPDATE korvo_fis.apuracao_icms_st
       SET valor_saida = 0, valor_entrada = 0, valor_devolucao_icms_st = 0, saldo_credor_periodo_anterior = 0
     WHERE id_apuracao_icms = v_id;

    WITH mov AS (
        SELECT * FROM pkg_apuracao_icms_st.movimento_uf(
            ARRAY(SELECT pkg_apuracao_icms.empresas_grupo(a.codigo_empresa, 1)), a.data_inicial, a.data_final,
            v_uf_empresa)),
    ant AS (
        SELECT st.uf, st.saldo_credor_transportar AS saldo
          FROM korvo_fis.apuracao_icms_st st
         WHERE st.id_apuracao_icms = v_anterior AND st.saldo_credor_transportar > 0),
    ufs AS (SELECT uf FROM mov UNION SELECT uf FROM ant)
    INSERT INTO korvo_fis.apuracao_icms_st AS t
           (id_apuracao_icms, uf, valor_saida, valor_entrada, valor_devolucao_icms_st, saldo_credor_periodo_anterior)
    SELECT v_id, u.uf, COALESCE(m.saida, 0), COALESCE(m.entrada, 0), COALESCE(m.devolucao, 0), COALESCE(p.saldo, 0)
      FROM ufs u
      LEFT JOIN mov m ON m.uf = u.uf
      LEFT JOIN ant p ON p.uf = u.uf
     WHERE v_uf_parcial IS NULL OR u.uf = v_uf_parcial
    ON CONFLICT (id_apuracao_icms, uf) DO UPDATE
       SET valor_saida = EXCLUDED.valor_saida,
           valor_entrada = EXCLUDED.valor_entrada,
           valor_devolucao_icms_st = EXCLUDED.valor_devolucao_icms_st,
           saldo_credor_periodo_anterior = EXCLUDED.saldo_credor_periodo_anterior;

    DELETE FROM korvo_fis.apuracao_icms_st st
     WHERE st.id_apuracao_icms = v_id
       AND st.valor_saida = 0 AND st.valor_entrada = 0 AND st.valor_devolucao_icms_st = 0
       AND st.saldo_credor_periodo_anterior = 0
       AND NOT EXISTS (SELECT 1 FROM korvo_fis.apuracao_icms_st_item i
                        WHERE i.id_apuracao_icms_st = st.id_apuracao_icms_st);

    UPDATE korvo_fis.apuracao_icms_st st
       SET outro_debito = x.outro_debito,
           estorno_credito = x.estorno_credito,
           outro_credito = x.outro_credito,
           estorno_debito = x.estorno_debito,
           deducao = x.deducao,
           valor_icms_extra_apuracao_st = x.extra,
           total_debito = x.debito,
           total_credito = x.credito,
           saldo_devedor = b.saldo_devedor,
           imposto_recolher = b.imposto_recolher,
           saldo_credor_transportar = b.saldo_credor_transportar
      FROM (SELECT r.id_apuracao_icms_st, e.*,
                   r.valor_saida + e.estorno_credito + e.outro_debito AS debito,
                   r.valor_entrada + e.estorno_debito + e.outro_credito + r.saldo_credor_periodo_anterior
                       + r.valor_devolucao_icms_st AS credito
              FROM korvo_fis.apuracao_icms_st r
              CROSS JOIN LATERAL (
                  SELECT COALESCE(sum(i.valor) FILTER (WHERE h.tipo = 'D' AND h.estorno = 0
                                                         AND COALESCE(h.extra_apuracao, 0) = 0), 0) AS outro_debito,
                         COALESCE(sum(i.valor) FILTER (WHERE h.tipo = 'C' AND h.estorno = 1), 0) AS estorno_credito,
                         COALESCE(sum(i.valor) FILTER (WHERE h.tipo = 'C' AND h.estorno = 0), 0) AS outro_credito,
                         COALESCE(sum(i.valor) FILTER (WHERE h.tipo = 'D' AND h.estorno = 1), 0) AS estorno_debito,
                         COALESCE(sum(i.valor) FILTER (WHERE h.tipo = 'E' AND h.estorno = 0), 0) AS deducao,
                         COALESCE(sum(i.valor) FILTER (WHERE h.tipo = 'D' AND h.estorno = 0
                                                         AND h.extra_apuracao = 1), 0) AS extra
                    FROM korvo_fis.apuracao_icms_st_item i
                    JOIN korvo_fis.historico_icms h ON h.id_historico_icms = i.id_historico_icms
                   WHERE i.id_apuracao_icms_st = r.id_apuracao_icms_st) e
             WHERE r.id_apuracao_icms = v_id) x
      CROSS JOIN LATERAL pkg_apuracao_icms.saldo(x.debito, x.credito, x.deducao, false) b
     WHERE st.id_apuracao_icms_st = x.id_apuracao_icms_st;
END
$$;
