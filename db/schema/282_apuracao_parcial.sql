-- Partial sub-periods of an assessment: the payables generated for a period
-- row, the partial's own balance, its link to the principal and its removal.

-- The cost rows of the payables (KORVO_FIN.TITULO_PAGAR) that an assessment generates.
CREATE SEQUENCE IF NOT EXISTS korvo_fin.sq_custo_titulo_pagar;
CREATE TABLE IF NOT EXISTS korvo_fin.custo_titulo_pagar (
    id_custo_titulo_pagar bigint PRIMARY KEY DEFAULT nextval('korvo_fin.sq_custo_titulo_pagar'),
    sequencial_titulo_pagar bigint NOT NULL,
    codigo_centro_custo varchar(20),
    valor numeric(15,2) DEFAULT 0
);
CREATE INDEX IF NOT EXISTS custo_titulo_pagar_titulo ON korvo_fin.custo_titulo_pagar (sequencial_titulo_pagar);

-- The ICMS and IPI balance of one partial from its own documents and entries.
-- Documents count for every company with the partial's trimmed CNPJ and state
-- registration. The previous balances come from the latest assessment of the
-- company that started between the first day of the month of the day before
-- the partial's start and that day, never from the partial's own principal;
-- among rows starting on the same day the latest id wins.
CREATE FUNCTION pkg_apuracao_icms.resumo_apuracao_parcial(p_data_inicial timestamp, p_data_final timestamp,
                                                          p_codigo_empresa numeric, p_id_apuracao numeric,
                                                          p_id_apuracao_principal numeric)
RETURNS TABLE (
    valor_imposto_icms_debito numeric, valor_imposto_ipi_debito numeric,
    valor_imposto_icms_credito numeric, valor_imposto_ipi_credito numeric,
    outros_debitos_icms numeric, debitos_extra_apuracao numeric,
    estornos_credito_icms numeric, outros_credito_icms numeric,
    estornos_debito_icms numeric, deducao_icms numeric,
    outros_debitos_ipi numeric, estornos_credito_ipi numeric, outros_credito_ipi numeric,
    estornos_debito_ipi numeric, deducao_ipi numeric,
    saldo_credor_icms numeric, saldo_credor_ipi numeric,
    devolucao_icms numeric, devolucao_ipi numeric,
    total_debito_imposto_icms numeric, subtotal_icms numeric, total_credito_imposto_icms numeric,
    saldo_devedor_icms numeric, imposto_recolher_icms numeric, saldocr_trans_seguinte_icms numeric,
    total_debito_imposto_ipi numeric, subtotal_ipi numeric, total_credito_imposto_ipi numeric,
    saldo_devedor_ipi numeric, imposto_recolher_ipi numeric, saldocr_trans_seguinte_ipi numeric)
LANGUAGE plpgsql STABLE AS $$
DECLARE
    v_vespera date := p_data_inicial::date - 1;
    v_desde date := date_trunc('month', p_data_inicial::date - 1)::date;
BEGIN
    SELECT d.* INTO valor_imposto_icms_debito, valor_imposto_ipi_debito,
                    valor_imposto_icms_credito, valor_imposto_ipi_credito
      FROM pkg_apuracao_icms.impostos_documentos(
               ARRAY(SELECT e.codigo_empresa FROM korvo_fis.empresa e
                       JOIN korvo_fis.empresa b ON b.codigo_empresa = p_codigo_empresa
                      WHERE e.codigo_empresa = p_codigo_empresa
                         OR (btrim(e.cgc) = btrim(b.cgc)
                             AND btrim(COALESCE(e.inscricao_estadual, '')) = btrim(COALESCE(b.inscricao_estadual, '')))),
               p_data_inicial, p_data_final) d;

    SELECT COALESCE(sum(i.valor) FILTER (WHERE h.tipo = 'D' AND h.estorno = 0 AND COALESCE(h.extra_apuracao, 0) = 0
                                           AND COALESCE(NULLIF(i.origem, ''), 'M') <> 'F'), 0),
           COALESCE(sum(i.valor) FILTER (WHERE h.tipo = 'D' AND h.estorno = 0 AND h.extra_apuracao = 1
                                           AND COALESCE(NULLIF(i.origem, ''), 'M') <> 'I'), 0),
           COALESCE(sum(i.valor) FILTER (WHERE h.tipo = 'C' AND h.estorno = 1), 0),
           COALESCE(sum(i.valor) FILTER (WHERE h.tipo = 'C' AND h.estorno = 0), 0),
           COALESCE(sum(i.valor) FILTER (WHERE h.tipo = 'D' AND h.estorno = 1), 0),
           COALESCE(sum(i.valor) FILTER (WHERE h.tipo = 'E' AND h.estorno = 0), 0)
      INTO outros_debitos_icms, debitos_extra_apuracao, estornos_credito_icms, outros_credito_icms,
           estornos_debito_icms, deducao_icms
      FROM korvo_fis.apuracao_icms_item i
      JOIN korvo_fis.historico_icms h ON h.id_historico_icms = i.id_historico_icms
     WHERE i.id_apuracao_icms = p_id_apuracao;

    SELECT a.* INTO outros_debitos_ipi, estornos_credito_ipi, outros_credito_ipi, estornos_debito_ipi, deducao_ipi
      FROM pkg_apuracao_icms.ajustes_ipi(ARRAY[p_id_apuracao::bigint]) a;

    SELECT COALESCE((SELECT COALESCE(a.saldo_credor_transportar, 0)
                       FROM korvo_fis.apuracao_icms a
                      WHERE a.codigo_empresa = p_codigo_empresa
                        AND a.id_apuracao_icms IS DISTINCT FROM p_id_apuracao_principal::bigint
                        AND a.data_inicial::date BETWEEN v_desde AND v_vespera
                      ORDER BY a.data_inicial DESC, a.id_apuracao_icms DESC
                      LIMIT 1), 0)
      INTO saldo_credor_icms;
    SELECT COALESCE((SELECT COALESCE(p.saldo_credor_transportar, 0)
                       FROM korvo_fis.apuracao_ipi p
                      WHERE p.codigo_empresa = p_codigo_empresa
                        AND p.id_apuracao_ipi IS DISTINCT FROM p_id_apuracao_principal::bigint
                        AND p.data_inicial::date BETWEEN v_desde AND v_vespera
                      ORDER BY p.data_inicial DESC, p.id_apuracao_ipi DESC
                      LIMIT 1), 0)
      INTO saldo_credor_ipi;

    devolucao_icms := 0;
    devolucao_ipi := 0;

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

-- Ties a partial to its principal: moves its link, or adds the first one.
CREATE FUNCTION korvo_fis.grava_relacionamento_apuracao(p_id_apuracao_icms_parcial numeric,
                                                        p_id_apuracao_icms_principal numeric) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    UPDATE korvo_fis.relacionamento_apuracao_icms
       SET id_apuracao_icms_principal = p_id_apuracao_icms_principal
     WHERE id_apuracao_icms_parcial = p_id_apuracao_icms_parcial;
    IF NOT FOUND THEN
        INSERT INTO korvo_fis.relacionamento_apuracao_icms
               (id_relacionamento_apuracao, id_apuracao_icms_principal, id_apuracao_icms_parcial)
        VALUES (nextval('korvo_fis.sq_relaciona_apuracao_icms'), p_id_apuracao_icms_principal,
                p_id_apuracao_icms_parcial);
    END IF;
END
$$;

-- Everything that hangs on a partial, before its row goes: every payable
-- generated for it with its cost rows, the copies of its entries in the
-- principal, its own entries, its IPI, ICMS-ST and DIFAL/FCP assessments with
-- their entries, and its link. Refuses an id that is not a partial of the
-- principal given, so that a principal's rows are never taken by mistake.
CREATE FUNCTION korvo_fis.exclui_apuracao_parcial(p_id_apuracao_parcial numeric, p_id_apuracao_icms numeric)
RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM korvo_fis.relacionamento_apuracao_icms r
                    WHERE r.id_apuracao_icms_parcial = p_id_apuracao_parcial
                      AND r.id_apuracao_icms_principal = p_id_apuracao_icms) THEN
        RAISE EXCEPTION 'A apuração % não é parcial da apuração %.', p_id_apuracao_parcial, p_id_apuracao_icms;
    END IF;

    DELETE FROM korvo_fin.custo_titulo_pagar c
     WHERE c.sequencial_titulo_pagar IN (SELECT t.sequencial_titulo_pagar FROM korvo_fin.titulo_pagar t
                                          WHERE t.id_apuracao_icms = p_id_apuracao_parcial);
    DELETE FROM korvo_fin.titulo_pagar WHERE id_apuracao_icms = p_id_apuracao_parcial;

    DELETE FROM korvo_fis.apuracao_icms_item c
     WHERE c.id_apuracao_icms = p_id_apuracao_icms
       AND c.id_apuracao_icms_item_parcial IN (SELECT i.id_apuracao_icms_item FROM korvo_fis.apuracao_icms_item i
                                                WHERE i.id_apuracao_icms = p_id_apuracao_parcial);
    DELETE FROM korvo_fis.apuracao_icms_item WHERE id_apuracao_icms = p_id_apuracao_parcial;

    DELETE FROM korvo_fis.apuracao_ipi_item WHERE id_apuracao_ipi = p_id_apuracao_parcial;
    DELETE FROM korvo_fis.apuracao_ipi WHERE id_apuracao_ipi = p_id_apuracao_parcial;

    DELETE FROM korvo_fis.apuracao_icms_st_item
     WHERE id_apuracao_icms_st IN (SELECT s.id_apuracao_icms_st FROM korvo_fis.apuracao_icms_st s
                                    WHERE s.id_apuracao_icms = p_id_apuracao_parcial);
    DELETE FROM korvo_fis.apuracao_icms_st WHERE id_apuracao_icms = p_id_apuracao_parcial;

    DELETE FROM korvo_fis.apuracao_difal_item
     WHERE id_apuracao_difal IN (SELECT d.id_apuracao_difal FROM korvo_fis.apuracao_difal d
                                  WHERE d.id_apuracao_icms = p_id_apuracao_parcial);
    DELETE FROM korvo_fis.apuracao_difal WHERE id_apuracao_icms = p_id_apuracao_parcial;

    DELETE FROM korvo_fis.relacionamento_apuracao_icms WHERE id_apuracao_icms_parcial = p_id_apuracao_parcial;
END
$$;
