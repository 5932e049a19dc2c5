-- The printed assessment books: numbering settings, the ICMS/IPI figures of
-- one assessment and the CFOP summaries of its period.

-- Pages per book (0: no limit) and the page at which numbering restarts.
ALTER TABLE korvo.config_korvo
    ADD COLUMN IF NOT EXISTS numero_pagina_livro_entrada numeric(6) DEFAULT 0,
    ADD COLUMN IF NOT EXISTS pagina_inicial_livro_entrada numeric(6) DEFAULT 0;

-- Every company registered under the same CNPJ as the given one (all branches).
CREATE FUNCTION pkg_apuracao_icms.empresas_mesmo_cnpj(p_codigo_empresa numeric)
RETURNS SETOF numeric
LANGUAGE sql STABLE AS $$
    SELECT e.codigo_empresa
      FROM korvo_fis.empresa e
      JOIN korvo_fis.empresa b ON b.codigo_empresa = p_codigo_empresa
     WHERE e.codigo_empresa = p_codigo_empresa
        OR btrim(e.cgc) = btrim(b.cgc)
$$;

-- One row with the figures of the ICMS and IPI books of an assessment
-- (principal period or partial). Void documents carry no tax, as in the
-- assessment itself.
CREATE FUNCTION pkg_apuracao_icms.livro_apuracao(p_data_inicial timestamp, p_data_final timestamp,
                                                 p_codigo_empresa numeric, p_id_apuracao numeric)
RETURNS TABLE (
    resumo_cfop integer, debito_imposto integer, credito_imposto integer, apuracao_saldos integer,
    quebra_outros_debitos integer, quebra_outros_creditos integer,
    quebra_estorno_creditos integer, quebra_estorno_debitos integer,
    id_apuracao_icms numeric, razao_social varchar, cgc varchar, inscricao_estadual varchar, usuario varchar,
    valor_imposto_icms_debito numeric, valor_imposto_icms_credito numeric,
    outros_debitos_icms numeric, estornos_credito_icms numeric, outros_credito_icms numeric,
    estornos_debito_icms numeric, deducao_icms numeric,
    total_debito_imposto_icms numeric, subtotal_icms numeric, saldo_credor_icms numeric,
    total_credito_imposto_icms numeric, saldo_devedor_icms numeric, imposto_recolher_icms numeric,
    saldocr_trans_seguinte_icms numeric,
    valor_imposto_ipi_debito numeric, valor_imposto_ipi_credito numeric,
    outros_debitos_ipi numeric, estornos_credito_ipi numeric, outros_credito_ipi numeric,
    estornos_debito_ipi numeric, deducao_ipi numeric,
    total_debito_imposto_ipi numeric, subtotal_ipi numeric, saldo_credor_ipi numeric,
    total_credito_imposto_ipi numeric, saldo_devedor_ipi numeric, imposto_recolher_ipi numeric,
    saldocr_trans_seguinte_ipi numeric)
LANGUAGE plpgsql STABLE AS $$
DECLARE
    v_anterior date := (p_data_inicial::date - interval '1 month')::date;
    v_vespera date := p_data_inicial::date - 1;
    v_principal bigint;
    v_saldo_a numeric := 0;
    v_saldo_b numeric := 0;
BEGIN
    resumo_cfop := 7; debito_imposto := 0; credito_imposto := 1; apuracao_saldos := 2;
    quebra_outros_debitos := 3; quebra_outros_creditos := 4; quebra_estorno_creditos := 5;
    quebra_estorno_debitos := 6;
    id_apuracao_icms := p_id_apuracao;
    usuario := session_user::varchar;

    SELECT e.razao_social, e.cgc, translate(e.inscricao_estadual, '.-/\;', '')
      INTO razao_social, cgc, inscricao_estadual
      FROM korvo_fis.apuracao_icms a
      JOIN korvo_fis.empresa e ON e.codigo_empresa = a.codigo_empresa
     WHERE a.id_apuracao_icms = p_id_apuracao;

    SELECT d.* INTO valor_imposto_icms_debito, valor_imposto_ipi_debito,
                    valor_imposto_icms_credito, valor_imposto_ipi_credito
      FROM pkg_apuracao_icms.impostos_documentos(ARRAY(SELECT pkg_apuracao_icms.empresas_mesmo_cnpj(p_codigo_empresa)),
                                                 p_data_inicial, p_data_final) d;

    -- Amounts collected outside the assessment, and the FEEF entries, are no
    -- other debits of the balance: the book's tax to pay is the one the
    -- period window stores and the EFD file declares.
    SELECT COALESCE(sum(i.valor) FILTER (WHERE h.tipo = 'D' AND h.estorno = 0 AND COALESCE(h.extra_apuracao, 0) = 0
                                           AND COALESCE(NULLIF(i.origem, ''), 'M') <> 'F'), 0),
           COALESCE(sum(i.valor) FILTER (WHERE h.tipo = 'C' AND h.estorno = 1), 0),
           COALESCE(sum(i.valor) FILTER (WHERE h.tipo = 'C' AND h.estorno = 0), 0),
           COALESCE(sum(i.valor) FILTER (WHERE h.tipo = 'D' AND h.estorno = 1), 0),
           COALESCE(sum(i.valor) FILTER (WHERE h.tipo = 'E' AND h.estorno = 0
                                           AND COALESCE(NULLIF(i.origem, ''), 'M') <> 'U'), 0)
      INTO outros_debitos_icms, estornos_credito_icms, outros_credito_icms, estornos_debito_icms, deducao_icms
      FROM korvo_fis.apuracao_icms_item i
      JOIN korvo_fis.historico_icms h ON h.id_historico_icms = i.id_historico_icms
     WHERE i.id_apuracao_icms = p_id_apuracao;

    SELECT a.* INTO outros_debitos_ipi, estornos_credito_ipi, outros_credito_ipi, estornos_debito_ipi, deducao_ipi
      FROM pkg_apuracao_icms.ajustes_ipi(ARRAY[p_id_apuracao::bigint]) a;

    -- Previous ICMS credit: the principal period of the month before, plus,
    -- for a partial, the latest assessment earlier in its own month other than
    -- its principal. Both are added, also when they are equal.
    SELECT COALESCE((SELECT a.saldo_credor_transportar
                       FROM korvo_fis.apuracao_icms a
                      WHERE a.codigo_empresa IN (SELECT pkg_apuracao_icms.empresas_mesmo_cnpj(p_codigo_empresa))
                        AND a.data_inicial::date = v_anterior
                        AND NOT EXISTS (SELECT 1 FROM korvo_fis.relacionamento_apuracao_icms r
                                         WHERE r.id_apuracao_icms_parcial = a.id_apuracao_icms)
                      ORDER BY a.id_apuracao_icms
                      LIMIT 1), 0)
      INTO v_saldo_a;
    SELECT r.id_apuracao_icms_principal INTO v_principal
      FROM korvo_fis.relacionamento_apuracao_icms r
     WHERE r.id_apuracao_icms_parcial = p_id_apuracao;
    IF FOUND THEN
        SELECT COALESCE((SELECT a.saldo_credor_transportar
                           FROM korvo_fis.apuracao_icms a
                          WHERE a.codigo_empresa = p_codigo_empresa
                            AND a.data_inicial::date BETWEEN date_trunc('month', v_vespera)::date AND v_vespera
                            AND a.id_apuracao_icms <> v_principal
                          ORDER BY a.data_inicial DESC, a.id_apuracao_icms DESC
                          LIMIT 1), 0)
          INTO v_saldo_b;
    END IF;
    saldo_credor_icms := COALESCE(v_saldo_a, 0) + COALESCE(v_saldo_b, 0);

    SELECT COALESCE((SELECT p.saldo_credor_transportar
                       FROM korvo_fis.apuracao_ipi p
                      WHERE p.codigo_empresa IN (SELECT pkg_apuracao_icms.empresas_mesmo_cnpj(p_codigo_empresa))
                        AND p.data_inicial::date = v_anterior
                      ORDER BY p.id_apuracao_ipi
                      LIMIT 1), 0)
      INTO saldo_credor_ipi;

    SELECT t.* INTO total_debito_imposto_icms, subtotal_icms, total_credito_imposto_icms,
                    saldo_devedor_icms, imposto_recolher_icms, saldocr_trans_seguinte_icms
      FROM pkg_apuracao_icms.totais_saldo(valor_imposto_icms_debito, outros_debitos_icms, estornos_credito_icms,
                                          valor_imposto_icms_credito, outros_credito_icms, estornos_debito_icms,
                                          saldo_credor_icms, deducao_icms, false) t;
    SELECT t.* INTO total_debito_imposto_ipi, subtotal_ipi, total_credito_imposto_ipi,
                    saldo_devedor_ipi, imposto_recolher_ipi, saldocr_trans_seguinte_ipi
      FROM pkg_apuracao_icms.totais_saldo(valor_imposto_ipi_debito, outros_debitos_ipi, estornos_credito_ipi,
                                          valor_imposto_ipi_credito, outros_credito_ipi, estornos_debito_ipi,
                                          saldo_credor_ipi, deducao_ipi, true) t;
    RETURN NEXT;
END
$$;

-- The CFOP summary of a period for the books: entries (by entry date) or
-- exits (by issue date, without cancelled or denied ones), ICMS or IPI
-- columns, one row per CFOP with the period totals by the CFOP's first digit.
CREATE FUNCTION pkg_apuracao_icms.livro_resumo_cfop(p_data_inicial timestamp, p_data_final timestamp,
                                                    p_codigo_empresa numeric, p_saidas boolean, p_ipi boolean)
RETURNS TABLE (
    cfop numeric, tipo integer, tipo_descricao varchar,
    valor_contabil numeric, base_calculo numeric, valor numeric, valor_isentas numeric, valor_outras numeric,
    valor_st numeric, valor_ipi numeric, valor_difal numeric,
    valor_contabil_dentro numeric, valor_contabil_fora numeric, valor_contabil_exterior numeric, valor_contabil_total numeric,
    base_calculo_dentro numeric, base_calculo_fora numeric, base_calculo_exterior numeric, base_calculo_total numeric,
    valor_dentro numeric, valor_fora numeric, valor_exterior numeric, valor_total numeric,
    valor_isentas_dentro numeric, valor_isentas_fora numeric, valor_isentas_exterior numeric, valor_isentas_total numeric,
    valor_outras_dentro numeric, valor_outras_fora numeric, valor_outras_exterior numeric, valor_outras_total numeric,
    valor_st_dentro numeric, valor_st_fora numeric, valor_st_exterior numeric, valor_st_total numeric,
    valor_ipi_dentro numeric, valor_ipi_fora numeric, valor_ipi_exterior numeric, valor_ipi_total numeric,
    valor_difal_dentro numeric, valor_difal_fora numeric, valor_difal_exterior numeric, valor_difal_total numeric)
LANGUAGE sql STABLE AS $$
    WITH docs AS (
        SELECT n.cfop, n.valor_contabil, n.base_calculo_icms, n.valor_icms, n.valor_icms_isentas, n.valor_icms_outras,
               n.valor_icms_st, n.vlr_ipi_item, n.base_calculo_ipi, n.valor_ipi_isentas, n.valor_ipi_outras,
               COALESCE(n.valor_icms_inter_uf_destino, 0) + COALESCE(n.valor_icms_inter_uf_rem, 0) AS difal
          FROM korvo_fis.v_nota_entrada_icms n
         WHERE NOT p_saidas
           AND n.codigo_empresa IN (SELECT pkg_apuracao_icms.empresas_mesmo_cnpj(p_codigo_empresa))
           AND n.data_saida_entrada >= p_data_inicial::date AND n.data_saida_entrada < p_data_final::date + 1
           AND pkg_apuracao_icms.documento_valido(n.cod_sit)
        UNION ALL
        SELECT s.cfop, s.valor_contabil, s.base_calculo_icms, s.valor_icms, s.valor_icms_isentas, s.valor_icms_outras,
               s.valor_icms_st, s.vlr_ipi_item, s.base_calculo_ipi, s.valor_ipi_isentas, s.valor_ipi_outras,
               COALESCE(s.valor_icms_inter_uf_destino, 0) + COALESCE(s.valor_icms_inter_uf_rem, 0)
          FROM korvo_fis.v_nota_saida_icms s
         WHERE p_saidas
           AND s.codigo_empresa IN (SELECT pkg_apuracao_icms.empresas_mesmo_cnpj(p_codigo_empresa))
           AND s.data_emissao >= p_data_inicial::date AND s.data_emissao < p_data_final::date + 1
           AND COALESCE(s.situacao_nfe, 'A') NOT IN ('C', 'G')
           AND pkg_apuracao_icms.documento_valido(s.cod_sit)),
    linhas AS (
        SELECT d.cfop,
               left(d.cfop::text, 1) AS digito,
               COALESCE(sum(d.valor_contabil), 0) AS vc,
               COALESCE(sum(CASE WHEN p_ipi THEN d.base_calculo_ipi ELSE d.base_calculo_icms END), 0) AS bc,
               COALESCE(sum(CASE WHEN p_ipi THEN d.vlr_ipi_item ELSE d.valor_icms END), 0) AS vl,
               COALESCE(sum(CASE WHEN p_ipi THEN d.valor_ipi_isentas ELSE d.valor_icms_isentas END), 0) AS ise,
               COALESCE(sum(CASE WHEN p_ipi THEN d.valor_ipi_outras ELSE d.valor_icms_outras END), 0) AS outr,
               CASE WHEN p_ipi THEN 0 ELSE COALESCE(sum(d.valor_icms_st), 0) END AS st,
               CASE WHEN p_ipi THEN 0 ELSE COALESCE(sum(d.vlr_ipi_item), 0) END AS ipi,
               CASE WHEN p_ipi THEN 0 ELSE COALESCE(sum(d.difal), 0) END AS dif
          FROM docs d
         GROUP BY d.cfop)
    SELECT l.cfop,
           CASE WHEN p_saidas AND NOT p_ipi THEN 2 ELSE 1 END,
           (CASE WHEN p_saidas THEN 'SAIDA' ELSE 'ENTRADA' END)::varchar,
           l.vc, l.bc, l.vl, l.ise, l.outr, l.st, l.ipi, l.dif,
           sum(CASE WHEN l.digito IN ('1', '5') THEN l.vc ELSE 0 END) OVER (), sum(CASE WHEN l.digito IN ('2', '6') THEN l.vc ELSE 0 END) OVER (),
           sum(CASE WHEN l.digito IN ('3', '7') THEN l.vc ELSE 0 END) OVER (), sum(l.vc) OVER (),
           sum(CASE WHEN l.digito IN ('1', '5') THEN l.bc ELSE 0 END) OVER (), sum(CASE WHEN l.digito IN ('2', '6') THEN l.bc ELSE 0 END) OVER (),
           sum(CASE WHEN l.digito IN ('3', '7') THEN l.bc ELSE 0 END) OVER (), sum(l.bc) OVER (),
           sum(CASE WHEN l.digito IN ('1', '5') THEN l.vl ELSE 0 END) OVER (), sum(CASE WHEN l.digito IN ('2', '6') THEN l.vl ELSE 0 END) OVER (),
           sum(CASE WHEN l.digito IN ('3', '7') THEN l.vl ELSE 0 END) OVER (), sum(l.vl) OVER (),
           sum(CASE WHEN l.digito IN ('1', '5') THEN l.ise ELSE 0 END) OVER (), sum(CASE WHEN l.digito IN ('2', '6') THEN l.ise ELSE 0 END) OVER (),
           sum(CASE WHEN l.digito IN ('3', '7') THEN l.ise ELSE 0 END) OVER (), sum(l.ise) OVER (),
           sum(CASE WHEN l.digito IN ('1', '5') THEN l.outr ELSE 0 END) OVER (), sum(CASE WHEN l.digito IN ('2', '6') THEN l.outr ELSE 0 END) OVER (),
           sum(CASE WHEN l.digito IN ('3', '7') THEN l.outr ELSE 0 END) OVER (), sum(l.outr) OVER (),
           sum(CASE WHEN l.digito IN ('1', '5') THEN l.st ELSE 0 END) OVER (), sum(CASE WHEN l.digito IN ('2', '6') THEN l.st ELSE 0 END) OVER (),
           sum(CASE WHEN l.digito IN ('3', '7') THEN l.st ELSE 0 END) OVER (), sum(l.st) OVER (),
           sum(CASE WHEN l.digito IN ('1', '5') THEN l.ipi ELSE 0 END) OVER (), sum(CASE WHEN l.digito IN ('2', '6') THEN l.ipi ELSE 0 END) OVER (),
           sum(CASE WHEN l.digito IN ('3', '7') THEN l.ipi ELSE 0 END) OVER (), sum(l.ipi) OVER (),
           sum(CASE WHEN l.digito IN ('1', '5') THEN l.dif ELSE 0 END) OVER (), sum(CASE WHEN l.digito IN ('2', '6') THEN l.dif ELSE 0 END) OVER (),
           sum(CASE WHEN l.digito IN ('3', '7') THEN l.dif ELSE 0 END) OVER (), sum(l.dif) OVER ()
      FROM linhas l
     ORDER BY l.cfop
$$;
