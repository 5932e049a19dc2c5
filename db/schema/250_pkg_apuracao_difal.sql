-- Server package of the DIFAL/FCP assessment (EFD E300/E310), one row per
-- UF and origin: 'D' DIFAL, 'F' FCP.
CREATE SCHEMA IF NOT EXISTS pkg_apuracao_difal;

-- The DIFAL and FCP of the month's valid exits and entries per origin and UF,
-- from the month's sums per kind of document, UF and CFOP.
CREATE FUNCTION pkg_apuracao_difal.movimento_uf(p_empresas numeric[], p_data_inicial timestamp,
                                                p_data_final timestamp, p_uf_empresa char)
RETURNS TABLE (origem char(1), uf char(2), saida numeric, entrada numeric, devolucao numeric)
LANGUAGE plpgsql STABLE PARALLEL UNSAFE AS $$
BEGIN
    -- Per UF of the participant and kind of line (sale, other entry,
    -- returned sale) each amount summed, and whether any line had it at all
    -- (a UF and origin exists when some line owes it anything).
    RETURN QUERY
    WITH por_uf AS (
        SELECT COALESCE(g.uf, p_uf_empresa) AS uf, g.saida,
               NOT g.saida AND pkg_apuracao_icms.cfop_devolucao_venda(g.cfop) AS devolucao,
               sum(g.destino) AS dest, bool_or(g.tem_destino) AS tem_dest,
               sum(g.remetente) AS rem, bool_or(g.tem_remetente) AS tem_rem,
               sum(g.pobreza) AS fcp, bool_or(g.tem_pobreza) AS tem_fcp
          FROM pkg_apuracao_icms.movimento_apuracao(p_empresas, p_data_inicial, p_data_final) g
         GROUP BY 1, 2, 3),
    -- What each UF's lines owe per origin: the destination's share and the
    -- FCP to the participant's UF, the sender's share to the company's UF.
    partes AS (
        SELECT 'D'::char(1) AS origem, u.uf, u.saida, u.devolucao, u.dest AS valor FROM por_uf u WHERE u.tem_dest
        UNION ALL
        SELECT 'D', p_uf_empresa, u.saida, u.devolucao, u.rem FROM por_uf u WHERE u.tem_rem
        UNION ALL
        SELECT 'F', u.uf, u.saida, u.devolucao, u.fcp FROM por_uf u WHERE u.tem_fcp)
    SELECT p.origem, p.uf,
           sum(p.valor) FILTER (WHERE p.saida),
           sum(p.valor) FILTER (WHERE NOT p.saida AND NOT p.devolucao),
           sum(p.valor) FILTER (WHERE p.devolucao)
      FROM partes p GROUP BY p.origem, p.uf;
END
$$;

-- Sales to final consumers of other UFs owe the destination UF its share of
-- the rate difference (VALOR_ICMS_INTER_UF_DESTINO) and the FCP
-- (VALOR_COMBATE_POBREZA); the sender's share (VALOR_ICMS_INTER_UF_REM) is
-- owed to the company's own UF. Returned sales give the same amounts back
-- as devolutions, other entries with these amounts as credits. Then the
-- previous month's credit balance of the UF and origin, the entries of each
-- row and its balance: IMPOSTO_RECOLHER holds the tax to pay after the
-- deductions, or the credit balance as a negative amount. Rows keep their ids
-- from run to run; a row without movement, balance or entries is removed.
CREATE FUNCTION pkg_apuracao_difal.apurar_difal(p_id_apuracao_icms numeric) RETURNS void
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

    UPDATE korvo_fis.apuracao_difal
       SET valor_saida_difal = 0, valor_entrada_difal = 0, valor_saida_fcp = 0, valor_entrada_fcp = 0,
           valor_devolucao_difal = 0, saldo_credor_periodo_anterior = 0
     WHERE id_apuracao_icms = v_id;

    WITH mov AS (
        SELECT * FROM pkg_apuracao_difal.movimento_uf(
            ARRAY(SELECT pkg_apuracao_icms.empresas_grupo(a.codigo_empresa, 1)), a.data_inicial, a.data_final,
            v_uf_empresa)),
    ant AS (
        SELECT d.origem, d.uf, d.saldo_credor_transportar AS saldo
          FROM korvo_fis.apuracao_difal d
         WHERE d.id_apuracao_icms = v_anterior AND d.saldo_credor_transportar > 0),
    chaves AS (SELECT origem, uf FROM mov UNION SELECT origem, uf FROM ant)
    INSERT INTO korvo_fis.apuracao_difal AS t
           (id_apuracao_icms, uf, origem, valor_saida_difal, valor_entrada_difal, valor_saida_fcp,
            valor_entrada_fcp, valor_devolucao_difal, saldo_credor_periodo_anterior)
    SELECT v_id, k.uf, k.origem,
           CASE WHEN k.origem = 'D' THEN COALESCE(m.saida, 0) ELSE 0 END,
           CASE WHEN k.origem = 'D' THEN COALESCE(m.entrada, 0) ELSE 0 END,
           CASE WHEN k.origem = 'F' THEN COALESCE(m.saida, 0) ELSE 0 END,
           CASE WHEN k.origem = 'F' THEN COALESCE(m.entrada, 0) ELSE 0 END,
           COALESCE(m.devolucao, 0), COALESCE(p.saldo, 0)
      FROM chaves k
      LEFT JOIN mov m ON m.origem = k.origem AND m.uf = k.uf
      LEFT JOIN ant p ON p.origem = k.origem AND p.uf = k.uf
     WHERE v_uf_parcial IS NULL OR k.uf = v_uf_parcial
    ON CONFLICT (id_apuracao_icms, uf, origem) DO UPDATE
       SET valor_saida_difal = EXCLUDED.valor_saida_difal,
           valor_entrada_difal = EXCLUDED.valor_entrada_difal,
           valor_saida_fcp = EXCLUDED.valor_saida_fcp,
           valor_entrada_fcp = EXCLUDED.valor_entrada_fcp,
           valor_devolucao_difal = EXCLUDED.valor_devolucao_difal,
           saldo_credor_periodo_anterior = EXCLUDED.saldo_credor_periodo_anterior;

    DELETE FROM korvo_fis.apuracao_difal d
     WHERE d.id_apuracao_icms = v_id
       AND d.valor_saida_difal = 0 AND d.valor_entrada_difal = 0 AND d.valor_saida_fcp = 0
       AND d.valor_entrada_fcp = 0 AND d.valor_devolucao_difal = 0 AND d.saldo_credor_periodo_anterior = 0
       AND NOT EXISTS (SELECT 1 FROM korvo_fis.apuracao_difal_item i
                        WHERE i.id_apuracao_difal = d.id_apuracao_difal);

    UPDATE korvo_fis.apuracao_difal d
       SET outro_debito = x.outro_debito,
           estorno_credito = x.estorno_credito,
           outro_credito = x.outro_credito,
           estorno_debito = x.estorno_debito,
           deducao = x.deducao,
           total_debito = x.debito,
           total_credito = x.credito,
           saldo_devedor = b.saldo_devedor,
           imposto_recolher = CASE WHEN b.saldo_devedor > 0 THEN b.imposto_recolher
                                   ELSE -b.saldo_credor_transportar END,
           saldo_credor_transportar = b.saldo_credor_transportar
      FROM (SELECT r.id_apuracao_difal, e.*,
                   r.valor_saida_difal + r.valor_saida_fcp + e.estorno_credito + e.outro_debito AS debito,
                   r.valor_entrada_difal + r.valor_entrada_fcp + e.estorno_debito + e.outro_credito
                       + r.saldo_credor_periodo_anterior + r.valor_devolucao_difal AS credito
              FROM korvo_fis.apuracao_difal r
              CROSS JOIN LATERAL (
                  SELECT COALESCE(sum(i.valor) FILTER (WHERE h.tipo = 'D' AND h.estorno = 0), 0) AS outro_debito,
                         COALESCE(sum(i.valor) FILTER (WHERE h.tipo = 'C' AND h.estorno = 1), 0) AS estorno_credito,
                         COALESCE(sum(i.valor) FILTER (WHERE h.tipo = 'C' AND h.estorno = 0), 0) AS outro_credito,
                         COALESCE(sum(i.valor) FILTER (WHERE h.tipo = 'D' AND h.estorno = 1), 0) AS estorno_debito,
                         COALESCE(sum(i.valor) FILTER (WHERE h.tipo = 'E' AND h.estorno = 0), 0) AS deducao
                    FROM korvo_fis.apuracao_difal_item i
                    JOIN korvo_fis.historico_icms h ON h.id_historico_icms = i.id_historico_icms
                   WHERE i.id_apuracao_difal = r.id_apuracao_difal) e
             WHERE r.id_apuracao_icms = v_id) x
      CROSS JOIN LATERAL pkg_apuracao_icms.saldo(x.debito, x.credito, x.deducao, false) b
     WHERE d.id_apuracao_difal = x.id_apuracao_difal;
END
$$;
