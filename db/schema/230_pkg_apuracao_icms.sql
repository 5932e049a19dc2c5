-- Server package of the ICMS/IPI assessment.
CREATE SCHEMA IF NOT EXISTS pkg_apuracao_icms;

-- Layout code of a declaration in force for a period starting at the date;
-- dates before the first code get the first one.
CREATE FUNCTION pkg_apuracao_icms.versao_leiaute(p_declaracao text, p_data timestamp) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT COALESCE(
        (SELECT v.versao FROM korvo_fis.versao_leiaute v
          WHERE v.declaracao = p_declaracao AND v.data_inicio <= p_data::date
          ORDER BY v.data_inicio DESC LIMIT 1),
        (SELECT v.versao FROM korvo_fis.versao_leiaute v
          WHERE v.declaracao = p_declaracao
          ORDER BY v.data_inicio LIMIT 1))
$$;

CREATE FUNCTION pkg_apuracao_icms.buscaversaoefdfiscal(p_data timestamp) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT pkg_apuracao_icms.versao_leiaute('EFD', p_data) $$;

CREATE FUNCTION pkg_apuracao_icms.buscaversaopgvat(p_data timestamp) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT pkg_apuracao_icms.versao_leiaute('PGVAT', p_data) $$;

CREATE FUNCTION pkg_apuracao_icms.buscaversaodief(p_data timestamp) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT pkg_apuracao_icms.versao_leiaute('DIEF', p_data) $$;

-- Due date of the Fundeinfra contribution of a period: the company's due day
-- (10 unless set) of the month after the period, moved past a weekend.
CREATE FUNCTION pkg_apuracao_icms.calcula_vencimento_fundeinfra(p_codigo_empresa numeric, p_data_final timestamp)
RETURNS timestamp
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
DECLARE
    v_dia integer;
    v_data date;
BEGIN
    IF p_data_final IS NULL THEN
        RETURN NULL;
    END IF;
    SELECT COALESCE(p.dia_vencimento_fundeinfra, 10)::integer INTO v_dia
      FROM korvo_ven.parametros p WHERE p.codigo_empresa = p_codigo_empresa;
    v_dia := LEAST(GREATEST(COALESCE(v_dia, 10), 1), 28);
    v_data := (date_trunc('month', p_data_final) + interval '1 month')::date + (v_dia - 1);
    WHILE extract(isodow FROM v_data) IN (6, 7) LOOP
        v_data := v_data + 1;
    END LOOP;
    RETURN v_data::timestamp;
END
$$;

-- The companies whose documents a company's assessment takes: those with the
-- same CNPJ and state registration when consolidating, else the company alone.
CREATE FUNCTION pkg_apuracao_icms.empresas_grupo(p_codigo_empresa numeric, p_consolidar numeric)
RETURNS SETOF numeric
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT e.codigo_empresa
      FROM korvo_fis.empresa e
      JOIN korvo_fis.empresa b ON b.codigo_empresa = p_codigo_empresa
     WHERE e.codigo_empresa = p_codigo_empresa
        OR (COALESCE(p_consolidar, 1) = 1
            AND btrim(e.cgc) = btrim(b.cgc)
            AND btrim(COALESCE(e.inscricao_estadual, '')) = btrim(COALESCE(b.inscricao_estadual, '')))
$$;

-- A period and its partial sub-periods.
CREATE FUNCTION pkg_apuracao_icms.apuracoes_do_periodo(p_id_apuracao numeric)
RETURNS SETOF bigint
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT p_id_apuracao::bigint
    UNION
    SELECT r.id_apuracao_icms_parcial FROM korvo_fis.relacionamento_apuracao_icms r
     WHERE r.id_apuracao_icms_principal = p_id_apuracao
$$;

-- Void documents (cancelled, cancelled out of time, denied, voided numbers)
-- carry no tax.
CREATE FUNCTION pkg_apuracao_icms.documento_valido(p_cod_sit text) RETURNS boolean
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT COALESCE(p_cod_sit, '00') NOT IN ('02', '03', '04', '05') $$;

-- Own ICMS debited on a sales line: a monophasic fuel line debits only with
-- CST 053 and a positive mixture index.
CREATE FUNCTION pkg_apuracao_icms.icms_debito(p_monofasica numeric, p_cst text, p_indice_mistura numeric,
                                              p_valor_icms numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN COALESCE(p_monofasica, 0) = 0 THEN COALESCE(p_valor_icms, 0)
                WHEN p_cst = '053' AND p_indice_mistura > 0 THEN COALESCE(p_valor_icms, 0)
                ELSE 0 END
$$;

-- ICMS-ST retained on a sales line: a monophasic fuel line retains its ICMS
-- plus the monophasic ICMS retained with CST 002 or 015.
CREATE FUNCTION pkg_apuracao_icms.icms_st_saida(p_monofasica numeric, p_cst text, p_valor_icms_st numeric,
                                                p_valor_icms numeric, p_vicmsmonoreten numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN COALESCE(p_monofasica, 0) = 0 THEN COALESCE(p_valor_icms_st, 0)
                WHEN p_cst IN ('002', '015') THEN COALESCE(p_valor_icms, 0) + COALESCE(p_vicmsmonoreten, 0)
                ELSE 0 END
$$;

-- CFOPs of returned sales, and among them those of goods under ICMS-ST.
CREATE FUNCTION pkg_apuracao_icms.cfop_devolucao_venda(p_cfop numeric) RETURNS boolean
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT p_cfop IN (1201, 1202, 1203, 1204, 1410, 1411, 1660, 1661, 1662,
                      2201, 2202, 2203, 2204, 2410, 2411, 2660, 2661, 2662)
$$;

CREATE FUNCTION pkg_apuracao_icms.cfop_devolucao_st(p_cfop numeric) RETURNS boolean
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT p_cfop IN (1410, 1411, 1660, 1661, 1662, 2410, 2411, 2660, 2661, 2662)
$$;

-- The company's principal period of the month before a start date.
CREATE FUNCTION pkg_apuracao_icms.apuracao_anterior(p_codigo_empresa numeric, p_data_inicial timestamp)
RETURNS bigint
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT max(a.id_apuracao_icms)
      FROM korvo_fis.apuracao_icms a
     WHERE a.codigo_empresa = p_codigo_empresa
       AND a.data_inicial::date = (p_data_inicial::date - interval '1 month')::date
       AND NOT EXISTS (SELECT 1 FROM korvo_fis.relacionamento_apuracao_icms r
                        WHERE r.id_apuracao_icms_parcial = a.id_apuracao_icms)
$$;

-- Whether a period row is the partial side of a link.
CREATE FUNCTION pkg_apuracao_icms.e_parcial(p_id_apuracao numeric) RETURNS boolean
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT EXISTS (SELECT 1 FROM korvo_fis.relacionamento_apuracao_icms r
                    WHERE r.id_apuracao_icms_parcial = p_id_apuracao)
$$;

-- The balance of an assessment: d = debit total, c = credit total (previous
-- balance included), e = deductions. With p_deducao_credora the deductions
-- beyond the balance are carried as credit (own ICMS); otherwise they can at
-- most take the tax to zero (ICMS-ST, DIFAL, FCP).
CREATE FUNCTION pkg_apuracao_icms.saldo(p_debito numeric, p_credito numeric, p_deducao numeric,
                                        p_deducao_credora boolean,
                                        OUT saldo_devedor numeric, OUT imposto_recolher numeric,
                                        OUT saldo_credor_transportar numeric)
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    v_saldo numeric := COALESCE(p_debito, 0) - COALESCE(p_credito, 0);
    v_ded numeric := COALESCE(p_deducao, 0);
BEGIN
    saldo_devedor := GREATEST(v_saldo, 0);
    IF p_deducao_credora THEN
        imposto_recolher := GREATEST(v_saldo - v_ded, 0);
        saldo_credor_transportar := GREATEST(-(v_saldo - v_ded), 0);
    ELSE
        imposto_recolher := CASE WHEN v_saldo > 0 THEN GREATEST(v_saldo - v_ded, 0) ELSE 0 END;
        saldo_credor_transportar := GREATEST(-v_saldo, 0);
    END IF;
END
$$;

-- The totals of an ICMS or IPI balance from its parts: the documents' tax,
-- the other entries and reversals of each side, the previous credit and the
-- deductions. ICMS deductions beyond the balance are carried as credit; IPI
-- deductions may turn the tax negative and do not reach the credit carried.
CREATE FUNCTION pkg_apuracao_icms.totais_saldo(p_debito_documentos numeric, p_outros_debitos numeric,
                                               p_estornos_credito numeric, p_credito_documentos numeric,
                                               p_outros_creditos numeric, p_estornos_debito numeric,
                                               p_saldo_anterior numeric, p_deducao numeric, p_ipi boolean,
                                               OUT total_debito numeric, OUT subtotal numeric,
                                               OUT total_credito numeric, OUT saldo_devedor numeric,
                                               OUT imposto_recolher numeric, OUT saldo_credor_transportar numeric)
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
    total_debito := p_debito_documentos + p_outros_debitos + p_estornos_credito;
    subtotal := p_credito_documentos + p_outros_creditos + p_estornos_debito;
    total_credito := subtotal + p_saldo_anterior;
    IF p_ipi THEN
        saldo_devedor := GREATEST(total_debito - total_credito, 0);
        imposto_recolher := saldo_devedor - p_deducao;
        saldo_credor_transportar := GREATEST(total_credito - total_debito, 0);
    ELSE
        SELECT s.saldo_devedor, s.imposto_recolher, s.saldo_credor_transportar
          INTO saldo_devedor, imposto_recolher, saldo_credor_transportar
          FROM pkg_apuracao_icms.saldo(total_debito, total_credito, p_deducao, true) s;
    END IF;
END
$$;

-- The month's items of the valid documents of a set of companies in a period,
-- exits by issue date and entries by entry date, summed once per kind of
-- document, UF of the participant, CFOP and category: every sum that the
-- ICMS, ST, DIFAL/FCP steps, the contributions and the balances take from the
-- items, at the grain they need (the sums of these rows are exact). icms is
-- the own ICMS as a sale debits it (icms_nota as the documents carry it), st
-- the ST as a sale retains it; the tem_ columns tell whether some line had the
-- amount at all; contabil and desoneracao are the sales' bases of the
-- contributions, without cancelled or denied invoices. RETURN QUERY, unlike
-- SELECT INTO or an INSERT's query, may run with parallel workers.
CREATE FUNCTION pkg_apuracao_icms.movimento_itens(p_empresas numeric[], p_data_inicial timestamp,
                                                  p_data_final timestamp)
RETURNS TABLE (saida boolean, uf char(2), cfop numeric, categoria numeric,
               icms numeric, icms_nota numeric, ipi numeric, st numeric,
               destino numeric, remetente numeric, pobreza numeric,
               tem_destino boolean, tem_remetente boolean, tem_pobreza boolean,
               contabil numeric, desoneracao numeric)
LANGUAGE plpgsql STABLE PARALLEL SAFE SET jit = off AS $$
BEGIN
    RETURN QUERY
    SELECT v.tipo_nota = 'S', v.uf, v.cfop, v.categoria,
           sum(CASE WHEN v.tipo_nota = 'S'
                    THEN pkg_apuracao_icms.icms_debito(v.tributacao_monofasica, v.cst_icms, v.indice_mistura,
                                                       v.valor_icms)
                    ELSE v.valor_icms END),
           sum(v.valor_icms),
           sum(v.vlr_ipi_item),
           sum(CASE WHEN v.tipo_nota = 'S'
                    THEN pkg_apuracao_icms.icms_st_saida(v.tributacao_monofasica, v.cst_icms, v.valor_icms_st,
                                                         v.valor_icms, v.vicmsmonoreten)
                    ELSE v.valor_icms_st END),
           sum(v.valor_icms_inter_uf_destino),
           sum(v.valor_icms_inter_uf_rem),
           sum(v.valor_combate_pobreza),
           bool_or(COALESCE(v.valor_icms_inter_uf_destino, 0) <> 0),
           bool_or(COALESCE(v.valor_icms_inter_uf_rem, 0) <> 0),
           bool_or(COALESCE(v.valor_combate_pobreza, 0) <> 0),
           sum(v.valor_contabil) FILTER (WHERE v.tipo_nota = 'S' AND COALESCE(v.situacao_nfe, 'A') NOT IN ('C', 'G')),
           sum(v.valor_desoneracao_icms) FILTER (WHERE v.tipo_nota = 'S'
                                                   AND COALESCE(v.situacao_nfe, 'A') NOT IN ('C', 'G'))
      FROM korvo_fis.v_nota_fiscal_icms v
     WHERE v.codigo_empresa = ANY (p_empresas)
       AND ((v.tipo_nota = 'S' AND v.data_emissao >= p_data_inicial::date
             AND v.data_emissao < p_data_final::date + 1)
            OR (v.tipo_nota = 'E' AND v.data_saida_entrada >= p_data_inicial::date
                AND v.data_saida_entrada < p_data_final::date + 1))
       AND pkg_apuracao_icms.documento_valido(v.cod_sit)
     GROUP BY 1, 2, 3, 4;
END
$$;

-- Each assessment run of a session takes a number of this sequence, and its
-- end another: the month's sums of a run count only while the session's last
-- number (currval, which no rollback undoes) is the run's own.
CREATE SEQUENCE korvo_fis.sq_execucao_apuracao;

-- Ends the session's assessment run: its month's sums stop counting at once
-- and are dropped.
CREATE FUNCTION pkg_apuracao_icms.descartar_movimento_apuracao() RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM nextval('korvo_fis.sq_execucao_apuracao');
    IF to_regclass('pg_temp.movimento_apuracao') IS NOT NULL THEN
        DROP TABLE pg_temp.movimento_apuracao;
    END IF;
    IF to_regclass('pg_temp.movimento_apuracao_chave') IS NOT NULL THEN
        DROP TABLE pg_temp.movimento_apuracao_chave;
    END IF;
END
$$;

-- Starts an assessment run of the session: reads the month's items of the
-- company's consolidated set once into a temporary table that the run's
-- steps then sum instead of the items, until descartar_movimento_apuracao
-- (a new run reads them again; nothing outlives the session).
CREATE FUNCTION pkg_apuracao_icms.preparar_movimento_apuracao(p_codigo_empresa numeric, p_data_inicial timestamp,
                                                              p_data_final timestamp)
RETURNS void
LANGUAGE plpgsql SET jit = off AS $$
DECLARE
    v_empresas numeric[] := ARRAY(SELECT g.e FROM pkg_apuracao_icms.empresas_grupo(p_codigo_empresa, 1) g (e)
                                   ORDER BY 1);
BEGIN
    PERFORM pkg_apuracao_icms.descartar_movimento_apuracao();
    CREATE TEMP TABLE movimento_apuracao_chave AS
        SELECT nextval('korvo_fis.sq_execucao_apuracao') AS execucao, v_empresas AS empresas,
               p_data_inicial::date AS data_inicial, p_data_final::date AS data_final;
    CREATE TEMP TABLE movimento_apuracao AS
        SELECT * FROM pkg_apuracao_icms.movimento_itens(v_empresas, p_data_inicial, p_data_final);
END
$$;

-- The month's sums of movimento_itens: those of the session's assessment run
-- while it lasts, when it was prepared for the same companies and dates;
-- otherwise read from the items now. Reads a temporary table and the
-- session's sequence state (currval): parallel unsafe, as is every caller.
CREATE FUNCTION pkg_apuracao_icms.movimento_apuracao(p_empresas numeric[], p_data_inicial timestamp,
                                                     p_data_final timestamp)
RETURNS TABLE (saida boolean, uf char(2), cfop numeric, categoria numeric,
               icms numeric, icms_nota numeric, ipi numeric, st numeric,
               destino numeric, remetente numeric, pobreza numeric,
               tem_destino boolean, tem_remetente boolean, tem_pobreza boolean,
               contabil numeric, desoneracao numeric)
LANGUAGE plpgsql STABLE PARALLEL UNSAFE AS $$
DECLARE
    v_da_execucao boolean := false;
BEGIN
    -- (the tables are named only in statements that run when they exist)
    IF to_regclass('pg_temp.movimento_apuracao_chave') IS NOT NULL
       AND to_regclass('pg_temp.movimento_apuracao') IS NOT NULL THEN
        SELECT EXISTS (SELECT 1 FROM pg_temp.movimento_apuracao_chave c
                        WHERE c.execucao = currval('korvo_fis.sq_execucao_apuracao')
                          AND c.empresas = ARRAY(SELECT e FROM unnest(p_empresas) e ORDER BY 1)
                          AND c.data_inicial = p_data_inicial::date AND c.data_final = p_data_final::date)
          INTO v_da_execucao;
    END IF;
    IF v_da_execucao THEN
        RETURN QUERY SELECT * FROM pg_temp.movimento_apuracao;
    ELSE
        RETURN QUERY SELECT * FROM pkg_apuracao_icms.movimento_itens(p_empresas, p_data_inicial, p_data_final);
    END IF;
END
$$;

-- The ICMS and IPI of the valid documents of a set of companies in a period:
-- exits by issue date, entries by entry date.
CREATE FUNCTION pkg_apuracao_icms.impostos_documentos(p_empresas numeric[], p_data_inicial timestamp,
                                                      p_data_final timestamp)
RETURNS TABLE (icms_debito numeric, ipi_debito numeric, icms_credito numeric, ipi_credito numeric)
LANGUAGE plpgsql STABLE PARALLEL UNSAFE AS $$
BEGIN
    RETURN QUERY
    SELECT COALESCE(sum(m.icms_nota) FILTER (WHERE m.saida), 0),
           COALESCE(sum(m.ipi) FILTER (WHERE m.saida), 0),
           COALESCE(sum(m.icms_nota) FILTER (WHERE NOT m.saida), 0),
           COALESCE(sum(m.ipi) FILTER (WHERE NOT m.saida), 0)
      FROM pkg_apuracao_icms.movimento_apuracao(p_empresas, p_data_inicial, p_data_final) m;
END
$$;

-- The IPI adjustment entries of a set of assessments, by kind.
CREATE FUNCTION pkg_apuracao_icms.ajustes_ipi(p_apuracoes bigint[],
                                              OUT outros_debitos numeric, OUT estornos_credito numeric,
                                              OUT outros_creditos numeric, OUT estornos_debito numeric,
                                              OUT deducao numeric)
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT COALESCE(sum(i.valor) FILTER (WHERE h.tipo = 'D' AND h.estorno = 0), 0),
           COALESCE(sum(i.valor) FILTER (WHERE h.tipo = 'C' AND h.estorno = 1), 0),
           COALESCE(sum(i.valor) FILTER (WHERE h.tipo = 'C' AND h.estorno = 0), 0),
           COALESCE(sum(i.valor) FILTER (WHERE h.tipo = 'D' AND h.estorno = 1), 0),
           COALESCE(sum(i.valor) FILTER (WHERE h.tipo = 'E' AND h.estorno = 0), 0)
      FROM korvo_fis.apuracao_ipi_item i
      JOIN korvo_fis.historico_ipi h ON h.id_historico_ipi = i.id_historico_ipi
     WHERE i.id_apuracao_ipi = ANY (p_apuracoes)
$$;

-- The tax sums of the valid documents of a set of companies in a period,
-- exits by issue date and entries by entry date: the exits' ICMS, IPI,
-- ICMS-ST, DIFAL destination and sender shares and FCP, then the same of the
-- entries (the sales' own ICMS and ST as they debit).
CREATE FUNCTION pkg_apuracao_icms.movimento_documentos(p_empresas numeric[], p_data_inicial timestamp,
                                                       p_data_final timestamp)
RETURNS TABLE (movimento numeric[])
LANGUAGE plpgsql STABLE PARALLEL UNSAFE AS $$
BEGIN
    RETURN QUERY
    SELECT ARRAY[COALESCE(sum(m.icms) FILTER (WHERE m.saida), 0), COALESCE(sum(m.ipi) FILTER (WHERE m.saida), 0),
                 COALESCE(sum(m.st) FILTER (WHERE m.saida), 0), COALESCE(sum(m.destino) FILTER (WHERE m.saida), 0),
                 COALESCE(sum(m.remetente) FILTER (WHERE m.saida), 0),
                 COALESCE(sum(m.pobreza) FILTER (WHERE m.saida), 0),
                 COALESCE(sum(m.icms) FILTER (WHERE NOT m.saida), 0),
                 COALESCE(sum(m.ipi) FILTER (WHERE NOT m.saida), 0),
                 COALESCE(sum(m.st) FILTER (WHERE NOT m.saida), 0),
                 COALESCE(sum(m.destino) FILTER (WHERE NOT m.saida), 0),
                 COALESCE(sum(m.remetente) FILTER (WHERE NOT m.saida), 0),
                 COALESCE(sum(m.pobreza) FILTER (WHERE NOT m.saida), 0)]
      FROM pkg_apuracao_icms.movimento_apuracao(p_empresas, p_data_inicial, p_data_final) m;
END
$$;

-- The presumed/granted credit of the valid sales of a set of companies in a
-- period per history and adjustment code; read through the few items that
-- carry one (item_nota_credito_presumido), not the month's items.
CREATE FUNCTION pkg_apuracao_icms.creditos_presumidos(p_empresas numeric[], p_data_inicial timestamp,
                                                      p_data_final timestamp)
RETURNS TABLE (id_historico_icms bigint, codigo_ajuste varchar, valor numeric)
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT s.id_historico_cred_presumido, s.cod_ajuste_presumido_apuracao, sum(s.valor_credito_presumido)
      FROM korvo_fis.v_nota_saida_icms s
     WHERE s.codigo_empresa = ANY (p_empresas)
       AND s.data_emissao >= p_data_inicial::date AND s.data_emissao < p_data_final::date + 1
       AND pkg_apuracao_icms.documento_valido(s.cod_sit)
       AND s.id_historico_cred_presumido IS NOT NULL
       AND COALESCE(s.valor_credito_presumido, 0) > 0
     GROUP BY s.id_historico_cred_presumido, s.cod_ajuste_presumido_apuracao
$$;

-- One row of the balance of a period, column for column as the period window shows it.
CREATE TYPE pkg_apuracao_icms.resumo AS (
    valor_imposto_icms_debito numeric, valor_imposto_ipi_debito numeric,
    valor_imposto_icms_credito numeric, valor_imposto_ipi_credito numeric,
    outros_debitos_icms numeric, debitos_extra_apuracao numeric,
    estornos_credito_icms numeric, outros_credito_icms numeric,
    estornos_debito_icms numeric, deducao_icms numeric,
    outros_debitos_ipi numeric, estornos_credito_ipi numeric, outros_credito_ipi numeric,
    estornos_debito_ipi numeric, deducao_ipi numeric,
    saldo_credor_icms numeric, saldo_credor_ipi numeric,
    valor_icms_st_saida numeric, valor_icms_st_entrada numeric,
    difal_valor_saida_dest numeric, difal_valor_saida_rem numeric, difal_valor_saida_pobreza numeric,
    difal_valor_entr_dest numeric, difal_valor_entr_rem numeric, difal_valor_entr_pobreza numeric,
    devolucao_icms numeric, devolucao_ipi numeric,
    total_debito_imposto_icms numeric, subtotal_icms numeric, total_credito_imposto_icms numeric,
    saldo_devedor_icms numeric, imposto_recolher_icms numeric, saldocr_trans_seguinte_icms numeric,
    total_debito_imposto_ipi numeric, subtotal_ipi numeric, total_credito_imposto_ipi numeric,
    saldo_devedor_ipi numeric, imposto_recolher_ipi numeric, saldocr_trans_seguinte_ipi numeric);

-- The ICMS and IPI balance of a period (or partial) from the sums of its
-- documents and its adjustment entries, column for column as the period
-- window shows it. Entries of the partials linked to the period count; copies
-- of a partial's entries in the principal do not count twice.
CREATE FUNCTION pkg_apuracao_icms.resumo_saldos(p_movimento numeric[], p_data_inicial timestamp,
                                                p_codigo_empresa numeric, p_id_apuracao numeric)
RETURNS pkg_apuracao_icms.resumo
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
DECLARE
    r pkg_apuracao_icms.resumo;
    v_ini date := p_data_inicial::date;
    v_parcial boolean;
BEGIN
    v_parcial := pkg_apuracao_icms.e_parcial(p_id_apuracao);

    -- The document sums in the order of movimento_documentos.
    r.valor_imposto_icms_debito := p_movimento[1];
    r.valor_imposto_ipi_debito := p_movimento[2];
    r.valor_icms_st_saida := p_movimento[3];
    r.difal_valor_saida_dest := p_movimento[4];
    r.difal_valor_saida_rem := p_movimento[5];
    r.difal_valor_saida_pobreza := p_movimento[6];
    r.valor_imposto_icms_credito := p_movimento[7];
    r.valor_imposto_ipi_credito := p_movimento[8];
    r.valor_icms_st_entrada := p_movimento[9];
    r.difal_valor_entr_dest := p_movimento[10];
    r.difal_valor_entr_rem := p_movimento[11];
    r.difal_valor_entr_pobreza := p_movimento[12];

    SELECT COALESCE(sum(i.valor) FILTER (WHERE h.tipo = 'D' AND h.estorno = 0 AND COALESCE(h.extra_apuracao, 0) = 0
                                           AND COALESCE(NULLIF(i.origem, ''), 'M') <> 'F'), 0),
           COALESCE(sum(i.valor) FILTER (WHERE COALESCE(NULLIF(i.origem, ''), 'M') IN ('F', 'U', 'M')
                                           AND h.estorno = 0 AND h.extra_apuracao = 1
                                           AND (h.tipo = 'D' OR i.origem = 'U')), 0),
           COALESCE(sum(i.valor) FILTER (WHERE h.tipo = 'C' AND h.estorno = 1), 0),
           COALESCE(sum(i.valor) FILTER (WHERE h.tipo = 'C' AND h.estorno = 0), 0),
           COALESCE(sum(i.valor) FILTER (WHERE h.tipo = 'D' AND h.estorno = 1), 0),
           COALESCE(sum(i.valor) FILTER (WHERE h.tipo = 'E' AND h.estorno = 0
                                           AND COALESCE(NULLIF(i.origem, ''), 'M') <> 'U'), 0)
      INTO r.outros_debitos_icms, r.debitos_extra_apuracao, r.estornos_credito_icms, r.outros_credito_icms,
           r.estornos_debito_icms, r.deducao_icms
      FROM korvo_fis.apuracao_icms_item i
      JOIN korvo_fis.historico_icms h ON h.id_historico_icms = i.id_historico_icms
     WHERE i.id_apuracao_icms IN (SELECT pkg_apuracao_icms.apuracoes_do_periodo(p_id_apuracao))
       AND i.id_apuracao_icms_item_parcial IS NULL;

    SELECT a.* INTO r.outros_debitos_ipi, r.estornos_credito_ipi, r.outros_credito_ipi, r.estornos_debito_ipi, r.deducao_ipi
      FROM pkg_apuracao_icms.ajustes_ipi(ARRAY(SELECT pkg_apuracao_icms.apuracoes_do_periodo(p_id_apuracao))) a;

    r.saldo_credor_icms := 0;
    r.saldo_credor_ipi := 0;
    IF NOT v_parcial THEN
        SELECT COALESCE(max(a.saldo_credor_transportar), 0) INTO r.saldo_credor_icms
          FROM korvo_fis.apuracao_icms a
         WHERE a.id_apuracao_icms = pkg_apuracao_icms.apuracao_anterior(p_codigo_empresa, p_data_inicial);
        SELECT COALESCE(max(p.saldo_credor_transportar), 0) INTO r.saldo_credor_ipi
          FROM korvo_fis.apuracao_ipi p
         WHERE p.codigo_empresa = p_codigo_empresa
           AND p.data_inicial::date = (v_ini - interval '1 month')::date;
    END IF;

    r.devolucao_icms := 0;
    r.devolucao_ipi := 0;

    SELECT t.* INTO r.total_debito_imposto_icms, r.subtotal_icms, r.total_credito_imposto_icms,
                    r.saldo_devedor_icms, r.imposto_recolher_icms, r.saldocr_trans_seguinte_icms
      FROM pkg_apuracao_icms.totais_saldo(r.valor_imposto_icms_debito, r.outros_debitos_icms, r.estornos_credito_icms,
                                          r.valor_imposto_icms_credito, r.outros_credito_icms, r.estornos_debito_icms,
                                          r.saldo_credor_icms, r.deducao_icms, false) t;
    SELECT t.* INTO r.total_debito_imposto_ipi, r.subtotal_ipi, r.total_credito_imposto_ipi,
                    r.saldo_devedor_ipi, r.imposto_recolher_ipi, r.saldocr_trans_seguinte_ipi
      FROM pkg_apuracao_icms.totais_saldo(r.valor_imposto_ipi_debito, r.outros_debitos_ipi, r.estornos_credito_ipi,
                                          r.valor_imposto_ipi_credito, r.outros_credito_ipi, r.estornos_debito_ipi,
                                          r.saldo_credor_ipi, r.deducao_ipi, true) t;
    RETURN r;
END
$$;

-- The ICMS and IPI balance of a period (or partial) from its documents and
-- adjustment entries.
CREATE FUNCTION pkg_apuracao_icms.resumo_apuracao(p_data_inicial timestamp, p_data_final timestamp,
                                                  p_codigo_empresa numeric, p_id_apuracao numeric,
                                                  p_consolidar numeric DEFAULT 1)
RETURNS SETOF pkg_apuracao_icms.resumo
LANGUAGE plpgsql STABLE PARALLEL UNSAFE SET jit = off AS $$
DECLARE
    v_empresas numeric[] := ARRAY(SELECT pkg_apuracao_icms.empresas_grupo(p_codigo_empresa, p_consolidar));
    v_movimento numeric[];
BEGIN
    SELECT m.movimento INTO v_movimento
      FROM pkg_apuracao_icms.movimento_documentos(v_empresas, p_data_inicial, p_data_final) m;
    RETURN NEXT pkg_apuracao_icms.resumo_saldos(v_movimento, p_data_inicial, p_codigo_empresa, p_id_apuracao);
END
$$;

-- The period row (or partial) that a server step writes; refuses a closed one.
CREATE FUNCTION pkg_apuracao_icms.apuracao_alvo(p_codigo_empresa numeric, p_id_apuracao_icms numeric,
                                                p_id_apuracao_parcial numeric)
RETURNS bigint
LANGUAGE plpgsql AS $$
DECLARE
    v_id bigint := COALESCE(NULLIF(p_id_apuracao_parcial, 0), p_id_apuracao_icms);
    v_fechamento timestamp;
    v_empresa numeric;
BEGIN
    SELECT a.data_fechamento, a.codigo_empresa INTO v_fechamento, v_empresa
      FROM korvo_fis.apuracao_icms a WHERE a.id_apuracao_icms = v_id FOR UPDATE;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Apuração % não encontrada.', v_id;
    END IF;
    IF p_codigo_empresa IS NOT NULL AND v_empresa <> p_codigo_empresa THEN
        RAISE EXCEPTION 'A apuração % não pertence à empresa %.', v_id, p_codigo_empresa;
    END IF;
    IF v_fechamento IS NOT NULL THEN
        RAISE EXCEPTION 'A apuração % está fechada.', v_id;
    END IF;
    RETURN v_id;
END
$$;

-- The own ICMS assessment (EFD E110) of a period or partial: writes the
-- automatic presumed/granted credit entries of the sales when the period asks
-- for them, then stores the totals of the balance in the row.
CREATE FUNCTION pkg_apuracao_icms.gerar_apuracao_icms(p_codigo_empresa numeric, p_data_inicio timestamp,
                                                      p_data_final timestamp, p_id_apuracao_icms numeric,
                                                      p_id_apuracao_parcial numeric,
                                                      p_consolidar_empresa_cnpj numeric DEFAULT 1)
RETURNS void
LANGUAGE plpgsql SET jit = off AS $$
DECLARE
    v_id bigint := pkg_apuracao_icms.apuracao_alvo(p_codigo_empresa, p_id_apuracao_icms, p_id_apuracao_parcial);
    v_empresas numeric[] := ARRAY(SELECT pkg_apuracao_icms.empresas_grupo(p_codigo_empresa, p_consolidar_empresa_cnpj));
    v_credito_e110 numeric;
    v_movimento numeric[];
    r pkg_apuracao_icms.resumo;
BEGIN
    DELETE FROM korvo_fis.apuracao_icms_item
     WHERE id_apuracao_icms = v_id AND gerado_por = 'CREDITO_PRESUMIDO';

    SELECT COALESCE(a.saida_credito_registro_e110, 0) INTO v_credito_e110
      FROM korvo_fis.apuracao_icms a WHERE a.id_apuracao_icms = v_id;
    IF v_credito_e110 = 1 THEN
        INSERT INTO korvo_fis.apuracao_icms_item
               (id_apuracao_icms_item, id_apuracao_icms, id_historico_icms, valor, observacao,
                codigo_ajuste, origem, automatico, gerado_por)
        SELECT nextval('korvo_fis.sq_apuracao_icms_item'), v_id, c.id_historico_icms, c.valor,
               'Crédito presumido/outorgado das saídas ' || to_char(p_data_inicio, 'DD/MM/YYYY') ||
               ' a ' || to_char(p_data_final, 'DD/MM/YYYY'),
               c.codigo_ajuste, 'I', 1, 'CREDITO_PRESUMIDO'
          FROM pkg_apuracao_icms.creditos_presumidos(v_empresas, p_data_inicio, p_data_final) c;
    END IF;

    SELECT m.movimento INTO v_movimento
      FROM pkg_apuracao_icms.movimento_documentos(v_empresas, p_data_inicio, p_data_final) m;
    r := pkg_apuracao_icms.resumo_saldos(v_movimento, p_data_inicio, p_codigo_empresa, v_id);
    UPDATE korvo_fis.apuracao_icms
       SET valor_saida = r.valor_imposto_icms_debito,
           valor_entrada = r.valor_imposto_icms_credito,
           valor_saida_subst = r.valor_icms_st_saida,
           valor_entrada_subst = r.valor_icms_st_entrada,
           estorno_credito = r.estornos_credito_icms,
           estorno_debito = r.estornos_debito_icms,
           saldo_credor_periodo_anterior = r.saldo_credor_icms,
           deducao = r.deducao_icms,
           total_debito = r.total_debito_imposto_icms,
           total_credito = r.total_credito_imposto_icms,
           saldo_devedor = r.saldo_devedor_icms,
           imposto_recolher = r.imposto_recolher_icms,
           saldo_credor_transportar = r.saldocr_trans_seguinte_icms
     WHERE id_apuracao_icms = v_id;
END
$$;

-- The bases of a contribution per history, adjustment code and rate: the
-- valid sales of a set of companies in a period whose categories carry an EFD
-- adjustment of that kind for the UF, from the month's sums per category.
CREATE FUNCTION pkg_apuracao_icms.bases_contribuicao(p_finalidade text, p_empresas numeric[], p_uf char,
                                                     p_data_inicio timestamp, p_data_fim timestamp)
RETURNS TABLE (id_historico_icms bigint, codigo_ajuste varchar, percentual numeric, base numeric)
LANGUAGE plpgsql STABLE PARALLEL UNSAFE AS $$
BEGIN
    RETURN QUERY
    SELECT a.id_historico_icms, a.codigo_ajuste, a.percentual, sum(s.base)
      FROM (SELECT m.categoria,
                   sum(CASE WHEN p_finalidade = 'FE' THEN m.desoneracao ELSE m.contabil END) AS base
              FROM pkg_apuracao_icms.movimento_apuracao(p_empresas, p_data_inicio, p_data_fim) m
             WHERE m.saida
               AND m.categoria IN (SELECT c.categoria FROM korvo_ven.categoria_ajustes_efd c
                                    WHERE c.uf = p_uf AND c.finalidade = p_finalidade)
             GROUP BY m.categoria) s
      JOIN korvo_ven.categoria_ajustes_efd a
        ON a.categoria = s.categoria AND a.uf = p_uf AND a.finalidade = p_finalidade
     GROUP BY a.id_historico_icms, a.codigo_ajuste, a.percentual;
END
$$;

-- FEEF, Fundersul and Fundeinfra: a rate of the categories' EFD adjustments
-- (korvo_ven.categoria_ajustes_efd, for the company's UF) on the period's
-- sales of those categories, one entry per history and adjustment code. The
-- base is the accounting value, for FEEF the relieved ICMS. A new run
-- replaces the entries of the previous one and keeps their due dates.
CREATE FUNCTION pkg_apuracao_icms.apurar_contribuicao(p_finalidade text, p_codigo_empresa numeric,
                                                      p_data_inicio timestamp, p_data_fim timestamp,
                                                      p_id_apuracao_icms numeric, p_id_apuracao_parcial numeric,
                                                      p_consolidar_empresa_cnpj numeric,
                                                      p_data_vencimento timestamp)
RETURNS void
LANGUAGE plpgsql SET jit = off AS $$
DECLARE
    v_id bigint := pkg_apuracao_icms.apuracao_alvo(p_codigo_empresa, p_id_apuracao_icms, p_id_apuracao_parcial);
    v_origem char(1);
    v_rotina text;
    v_nome text;
    v_uf char(2);
    v_fundeinfra boolean;
BEGIN
    CASE p_finalidade
        WHEN 'FE' THEN v_origem := 'F'; v_rotina := 'FEEF'; v_nome := 'FEEF';
        WHEN 'FU' THEN v_origem := 'U'; v_rotina := 'FUNDERSUL'; v_nome := 'FUNDERSUL';
        WHEN 'FI' THEN v_origem := 'I'; v_rotina := 'FUNDEINFRA'; v_nome := 'FUNDEINFRA';
        ELSE RAISE EXCEPTION 'Contribuição % desconhecida.', p_finalidade;
    END CASE;

    SELECT e.uf INTO v_uf FROM korvo_fis.empresa e WHERE e.codigo_empresa = p_codigo_empresa;
    SELECT COALESCE(p.gerar_contribuicao_fundeinfra, 0) = 1 AND p.recolhimento_fundeinfra = 'A'
      INTO v_fundeinfra
      FROM korvo_ven.parametros p WHERE p.codigo_empresa = p_codigo_empresa;

    WITH antigos AS (
        DELETE FROM korvo_fis.apuracao_icms_item
         WHERE id_apuracao_icms = v_id AND gerado_por = v_rotina
        RETURNING id_historico_icms, codigo_ajuste, data_vencimento),
    vencimentos AS (
        SELECT id_historico_icms, codigo_ajuste, max(data_vencimento) AS data_vencimento
          FROM antigos GROUP BY id_historico_icms, codigo_ajuste),
    contribuicoes AS (
        SELECT * FROM pkg_apuracao_icms.bases_contribuicao(
            p_finalidade, ARRAY(SELECT pkg_apuracao_icms.empresas_grupo(p_codigo_empresa, p_consolidar_empresa_cnpj)),
            v_uf, p_data_inicio, p_data_fim))
    INSERT INTO korvo_fis.apuracao_icms_item
           (id_apuracao_icms_item, id_apuracao_icms, id_historico_icms, valor, observacao, codigo_ajuste,
            origem, data_vencimento, automatico, gerado_por)
    SELECT nextval('korvo_fis.sq_apuracao_icms_item'), v_id, c.id_historico_icms,
           round(c.base * c.percentual / 100, 2),
           v_nome || ' ' || to_char(c.percentual, 'FM990.0099') || '% sobre ' ||
           to_char(c.base, 'FM9999999999990.00'),
           c.codigo_ajuste, v_origem,
           CASE WHEN p_finalidade = 'FI'
                THEN COALESCE(p_data_vencimento,
                              pkg_apuracao_icms.calcula_vencimento_fundeinfra(p_codigo_empresa, p_data_fim))
                ELSE v.data_vencimento END,
           1, v_rotina
      FROM contribuicoes c
      LEFT JOIN vencimentos v ON v.id_historico_icms = c.id_historico_icms
                             AND v.codigo_ajuste IS NOT DISTINCT FROM c.codigo_ajuste
     WHERE round(c.base * c.percentual / 100, 2) > 0
       AND (p_finalidade <> 'FI' OR COALESCE(v_fundeinfra, false));
END
$$;

CREATE FUNCTION pkg_apuracao_icms.apurar_feef(codigo_empresa numeric, p_data_inicio timestamp, p_data_fim timestamp,
                                              p_id_apuracao_icms numeric, p_id_apuracao_parcial numeric,
                                              p_consolidar_empresa_cnpj numeric DEFAULT 1)
RETURNS void
LANGUAGE sql AS $$
    SELECT pkg_apuracao_icms.apurar_contribuicao('FE', codigo_empresa, p_data_inicio, p_data_fim,
                                                 p_id_apuracao_icms, p_id_apuracao_parcial,
                                                 p_consolidar_empresa_cnpj, NULL)
$$;

CREATE FUNCTION pkg_apuracao_icms.apurar_fundersul(codigo_empresa numeric, p_data_inicio timestamp, p_data_fim timestamp,
                                                   p_id_apuracao_icms numeric, p_id_apuracao_parcial numeric,
                                                   p_consolidar_empresa_cnpj numeric DEFAULT 1)
RETURNS void
LANGUAGE sql AS $$
    SELECT pkg_apuracao_icms.apurar_contribuicao('FU', codigo_empresa, p_data_inicio, p_data_fim,
                                                 p_id_apuracao_icms, p_id_apuracao_parcial,
                                                 p_consolidar_empresa_cnpj, NULL)
$$;

CREATE FUNCTION pkg_apuracao_icms.apurar_fundeinfra(codigo_empresa numeric, p_data_inicio timestamp, p_data_fim timestamp,
                                                    p_id_apuracao_icms numeric, p_id_apuracao_parcial numeric,
                                                    p_data_vencimento timestamp)
RETURNS void
LANGUAGE sql AS $$
    SELECT pkg_apuracao_icms.apurar_contribuicao('FI', codigo_empresa, p_data_inicio, p_data_fim,
                                                 p_id_apuracao_icms, p_id_apuracao_parcial, 1,
                                                 p_data_vencimento)
$$;
