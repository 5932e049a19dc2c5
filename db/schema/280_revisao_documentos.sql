-- Document review of the period window: the business item tables that the
-- review writes its codes to, the presumed-credit bulk change and the
-- Portaria CAT 66/2018 divergences with their C197/D197 adjustments.

-- The sales items of products and of services. Both are the fiscal items of
-- the sales notes (the items the fiscal views read), so a code written here
-- is what the grids and the EFD see.
CREATE VIEW korvo_ven.item_saida_produto AS
SELECT i.id_item_nota, i.id_nota_fiscal, i.numero_item, i.codigo_material, i.codigo_produto, i.descricao,
       i.cfop, i.cod_ajuste_credito_presumido, i.id_historico_cred_presumido, i.cod_ajuste_presumido_apuracao,
       i.cod_ajuste_icms_desonerado, i.base_credito_presumido, i.aliquota_credito_presumido,
       i.valor_credito_presumido
  FROM korvo_nfe.item_nota i
 WHERE i.codigo_material IS NOT NULL
   AND EXISTS (SELECT 1 FROM korvo_nfe.nota_fiscal nf WHERE nf.id_nota_fiscal = i.id_nota_fiscal AND nf.tipo_nota = 'S');

CREATE VIEW korvo_mat.item_nota_servico AS
SELECT i.id_item_nota, i.id_nota_fiscal, i.numero_item, i.codigo_produto, i.descricao,
       i.cfop, i.cod_ajuste_credito_presumido, i.id_historico_cred_presumido, i.cod_ajuste_presumido_apuracao,
       i.cod_ajuste_icms_desonerado, i.base_credito_presumido, i.aliquota_credito_presumido,
       i.valor_credito_presumido
  FROM korvo_nfe.item_nota i
 WHERE i.codigo_material IS NULL
   AND EXISTS (SELECT 1 FROM korvo_nfe.nota_fiscal nf WHERE nf.id_nota_fiscal = i.id_nota_fiscal AND nf.tipo_nota = 'S');

-- The purchase item keeps its own codes; its fiscal item follows them.
ALTER TABLE korvo_mat.item_entrada
    ADD COLUMN IF NOT EXISTS cod_ajuste_credito_presumido varchar(10),
    ADD COLUMN IF NOT EXISTS id_historico_cred_presumido bigint REFERENCES korvo_fis.historico_icms,
    ADD COLUMN IF NOT EXISTS cod_ajuste_presumido_apuracao varchar(10),
    ADD COLUMN IF NOT EXISTS cod_ajuste_icms_desonerado varchar(10);

CREATE FUNCTION korvo_mat.item_entrada_codigos_fiscais() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    IF NEW.id_item_nota IS NOT NULL THEN
        UPDATE korvo_nfe.item_nota
           SET cod_ajuste_credito_presumido = NEW.cod_ajuste_credito_presumido,
               id_historico_cred_presumido = NEW.id_historico_cred_presumido,
               cod_ajuste_presumido_apuracao = NEW.cod_ajuste_presumido_apuracao,
               cod_ajuste_icms_desonerado = NEW.cod_ajuste_icms_desonerado
         WHERE id_item_nota = NEW.id_item_nota;
    END IF;
    RETURN NEW;
END
$$;

CREATE TRIGGER item_entrada_codigos_fiscais
    AFTER UPDATE OF cod_ajuste_credito_presumido, id_historico_cred_presumido, cod_ajuste_presumido_apuracao,
                    cod_ajuste_icms_desonerado ON korvo_mat.item_entrada
    FOR EACH ROW EXECUTE FUNCTION korvo_mat.item_entrada_codigos_fiscais();

-- Account of a purchase item: the acquisition account of its asset category,
-- else the account the fiscal item carries.
CREATE FUNCTION korvo_fis.conta_contabil_item(p_sequencial_nota numeric, p_codigo_material numeric) RETURNS text
LANGUAGE plpgsql STABLE AS $$
BEGIN
    RETURN COALESCE(
        (SELECT c.classificacao
           FROM korvo_mat.item_entrada ie
           JOIN korvo_fis.categoria cat ON cat.id_categoria = ie.id_categoria_bem
           JOIN korvo_fis.conta_contabil c ON c.codigo_conta_contabil = cat.codigo_conta_aquisicao
          WHERE ie.sequencial_nota = p_sequencial_nota AND ie.codigo_material = p_codigo_material
          ORDER BY ie.sequencial_item_entrada LIMIT 1),
        (SELECT i.cod_cta_item
           FROM korvo_mat.item_entrada ie
           JOIN korvo_nfe.item_nota i ON i.id_item_nota = ie.id_item_nota
          WHERE ie.sequencial_nota = p_sequencial_nota AND ie.codigo_material = p_codigo_material
            AND i.cod_cta_item IS NOT NULL
          ORDER BY ie.sequencial_item_entrada LIMIT 1));
END
$$;

-- The point of sale of a sales note: its own, or for a note without one the
-- point of the note's series that has a Z reduction on the issue date.
CREATE FUNCTION korvo_fis.pdv_nota_saida(p_sequencial_nota numeric) RETURNS text
LANGUAGE plpgsql STABLE AS $$
BEGIN
    RETURN (
        SELECT CASE WHEN ns.sequencial_pdv IS NULL THEN
                   (SELECT p.codigo_pdv FROM korvo_fin.pdv p
                     WHERE p.serie_nota = ns.serie
                       AND EXISTS (SELECT 1 FROM korvo_fis.reducao_z z
                                    WHERE z.sequencial_pdv = p.sequencial_pdv
                                      AND z.data::date = ns.data_emissao::date)
                     ORDER BY p.sequencial_pdv LIMIT 1)
               ELSE (SELECT p.codigo_pdv FROM korvo_fin.pdv p WHERE p.sequencial_pdv = ns.sequencial_pdv) END
          FROM korvo_mat.nota_saida ns
         WHERE ns.sequencial_nota = p_sequencial_nota);
END
$$;

-- Presumed or granted credit of the items listed under key 99 of the scratch
-- table: each flag 1 replaces its column (an empty code or a history 0
-- clears it); the base flag recomputes base (ICMS base, else the accounting
-- value) and credit (base times rate) with the rate the item ends with.
-- TIPO 'S' takes sales items, any other value purchase items. Returns the
-- number of items changed.
CREATE FUNCTION pkg_apuracao_icms.altera_credpresumido_outorgado(
    p_atualiza_cod_ajuste_doc numeric, p_cod_ajuste_doc text,
    p_atualiza_cod_ajuste_apura numeric, p_cod_ajuste_apuracao text,
    p_atualiza_historico numeric, p_codigo_historico numeric,
    p_atualiza_aliquota numeric, p_aliquota numeric,
    p_atualiza_base_valor numeric, tipo text)
RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
    v_doc text := NULLIF(btrim(COALESCE(p_cod_ajuste_doc, '')), '');
    v_apu text := NULLIF(btrim(COALESCE(p_cod_ajuste_apuracao, '')), '');
    v_hist bigint := NULLIF(COALESCE(p_codigo_historico, 0), 0);
    v_aliq numeric := NULLIF(COALESCE(p_aliquota, 0), 0);
    v_tipo char(1) := CASE WHEN tipo = 'S' THEN 'S' ELSE 'E' END;
    v_n integer;
BEGIN
    IF COALESCE(p_atualiza_historico, 0) = 1 AND v_hist IS NOT NULL
       AND NOT EXISTS (SELECT 1 FROM korvo_fis.historico_icms h WHERE h.id_historico_icms = v_hist) THEN
        RAISE EXCEPTION 'Código Histórico % inválido ou não cadastrado.', v_hist;
    END IF;
    UPDATE korvo_nfe.item_nota i
       SET cod_ajuste_credito_presumido = CASE WHEN p_atualiza_cod_ajuste_doc = 1 THEN v_doc
                                               ELSE i.cod_ajuste_credito_presumido END,
           cod_ajuste_presumido_apuracao = CASE WHEN p_atualiza_cod_ajuste_apura = 1 THEN v_apu
                                                ELSE i.cod_ajuste_presumido_apuracao END,
           id_historico_cred_presumido = CASE WHEN p_atualiza_historico = 1 THEN v_hist
                                              ELSE i.id_historico_cred_presumido END,
           aliquota_credito_presumido = CASE WHEN p_atualiza_aliquota = 1 THEN v_aliq
                                             ELSE i.aliquota_credito_presumido END,
           base_credito_presumido = CASE WHEN p_atualiza_base_valor = 1 THEN
                                             CASE WHEN COALESCE(i.base_calculo_icms, 0) <> 0 THEN i.base_calculo_icms
                                                  ELSE COALESCE(i.valor_contabil, 0) END
                                         ELSE i.base_credito_presumido END,
           valor_credito_presumido = CASE WHEN p_atualiza_base_valor = 1 THEN
                                              round((CASE WHEN COALESCE(i.base_calculo_icms, 0) <> 0 THEN i.base_calculo_icms
                                                          ELSE COALESCE(i.valor_contabil, 0) END)
                                                    * COALESCE(CASE WHEN p_atualiza_aliquota = 1 THEN v_aliq
                                                                    ELSE i.aliquota_credito_presumido END, 0) / 100, 2)
                                          ELSE i.valor_credito_presumido END
      FROM korvo_nfe.nota_fiscal nf
     WHERE nf.id_nota_fiscal = i.id_nota_fiscal
       AND nf.tipo_nota = v_tipo
       AND i.id_item_nota IN (SELECT c.numero FROM korvo.clausula_in c WHERE c.chave = 99);
    GET DIAGNOSTICS v_n = ROW_COUNT;
    -- the purchase items keep the same codes as their fiscal items
    IF v_tipo = 'E' THEN
        UPDATE korvo_mat.item_entrada ie
           SET cod_ajuste_credito_presumido = i.cod_ajuste_credito_presumido,
               cod_ajuste_presumido_apuracao = i.cod_ajuste_presumido_apuracao,
               id_historico_cred_presumido = i.id_historico_cred_presumido
          FROM korvo_nfe.item_nota i
         WHERE i.id_item_nota = ie.id_item_nota
           AND ie.id_item_nota IN (SELECT c.numero FROM korvo.clausula_in c WHERE c.chave = 99);
    END IF;
    RETURN v_n;
END
$$;

-- Codes of the Portaria CAT 66/2018 adjustments, per kind of note.
CREATE TABLE korvo_fis.ajuste_portaria_cat66 (
    tipo_nota char(1) PRIMARY KEY CHECK (tipo_nota IN ('S', 'E')),
    cod_ajuste varchar(10) NOT NULL,
    descricao varchar(500) NOT NULL
);
INSERT INTO korvo_fis.ajuste_portaria_cat66 (tipo_nota, cod_ajuste, descricao) VALUES
    ('S', 'SP90090278', 'Ajuste de divergência entre o documento (C190/D190) e a GIA - Portaria CAT 66/2018 - saídas'),
    ('E', 'SP90090279', 'Ajuste de divergência entre o documento (C190/D190) e a GIA - Portaria CAT 66/2018 - entradas');

-- The documents of a period by note, CST, CFOP and ICMS rate, with the values
-- of the document (C190/D190) beside those the GIA books. TIPO 'S' exits,
-- else entries.
CREATE FUNCTION pkg_apuracao_icms.divergencias_portaria_cat66(p_codigo_empresa numeric, p_data_inicial timestamp,
                                                              p_data_final timestamp, p_consolidar numeric,
                                                              p_tipo_nota text)
RETURNS TABLE (codigo_empresa numeric, id_nota_fiscal bigint, documento numeric, serie text, cst_icms text,
               cfop text, aliquota_icms numeric, valor_contabil numeric,
               base_calculo_icms numeric, valor_icms numeric, base_calculo_icms_st numeric, valor_icms_st numeric,
               vlr_ipi_item numeric, valor_reducao numeric, base_calculo_desoneracao_icms numeric,
               valor_desoneracao numeric,
               base_calculo_gia numeric, valor_icms_gia numeric, valor_icms_isentas_gia numeric, outras_gia numeric,
               imp_ret_substituto_st_gia numeric, valor_icms_st_substituido_gia numeric, valor_ipi_outros_gia numeric)
LANGUAGE sql STABLE AS $$
    WITH emp AS (
        SELECT e.uf FROM korvo_fis.empresa e WHERE e.codigo_empresa = p_codigo_empresa),
    grupo AS (
        SELECT pkg_apuracao_icms.empresas_grupo(p_codigo_empresa, p_consolidar) AS codigo_empresa),
    itens AS (
        SELECT v.codigo_empresa, v.id_nota_fiscal, v.documento, v.serie, v.cst_icms, v.cfop, v.aliquota_icms,
               v.valor_contabil, v.base_calculo_icms, v.valor_icms, v.base_calculo_icms_st, v.valor_icms_st,
               v.aliquota_ipi, v.vlr_ipi_item, v.valor_reducao_base_calculo, v.base_desoneracao_icms,
               v.aliquota_desoneracao_icms, v.cod_sit, v.data_emissao, v.data_saida_entrada, v.situacao_nfe,
               v.isenta_valor_contabil, v.especie, v.uf, v.base_calculo_gia, v.valor_icms_gia,
               v.valor_icms_isentas_gia, v.valor_icms_outras_gia, v.imp_ret_substituto_st_gia,
               v.valor_ipi_outras_gia, v.valor_icms_st_substituido
          FROM korvo_fis.v_nota_fiscal_icms v
         WHERE v.tipo_nota = CASE WHEN p_tipo_nota = 'S' THEN 'S' ELSE 'E' END
           AND v.codigo_empresa IN (SELECT g.codigo_empresa FROM grupo g)),
    documento AS (
        SELECT i.codigo_empresa, i.id_nota_fiscal, i.documento, i.serie, i.cst_icms, i.cfop, i.aliquota_icms,
               i.valor_contabil,
               i.base_calculo_icms, i.valor_icms,
               CASE WHEN p_tipo_nota = 'S' OR COALESCE(i.base_calculo_icms_st, 0) <> 0 THEN i.base_calculo_icms_st ELSE 0 END AS base_st,
               CASE WHEN p_tipo_nota = 'S' OR COALESCE(i.base_calculo_icms_st, 0) <> 0 THEN i.valor_icms_st ELSE 0 END AS valor_st,
               CASE WHEN p_tipo_nota = 'S' OR COALESCE(i.aliquota_ipi, 0) <> 0 THEN i.vlr_ipi_item ELSE 0 END AS ipi,
               i.valor_reducao_base_calculo AS reducao,
               CASE WHEN p_tipo_nota = 'S' THEN 0 ELSE i.base_desoneracao_icms END AS base_desoneracao,
               CASE WHEN p_tipo_nota = 'S' THEN 0
                    ELSE COALESCE(i.valor_reducao_base_calculo, 0)
                         + COALESCE(i.base_desoneracao_icms, 0) * COALESCE(i.aliquota_desoneracao_icms, 0) / 100 END
                   AS valor_desoneracao
          FROM itens i
         WHERE i.cod_sit NOT IN ('02', '03', '04', '05')
           AND i.data_saida_entrada >= p_data_inicial::date AND i.data_saida_entrada < p_data_final::date + 1),
    gia_base AS (
        SELECT i.*
          FROM itens i
          JOIN korvo_mat.estado est ON est.uf = i.uf
         CROSS JOIN emp
         WHERE CASE WHEN p_tipo_nota = 'S' THEN i.data_emissao ELSE i.data_saida_entrada END >= p_data_inicial::date
           AND CASE WHEN p_tipo_nota = 'S' THEN i.data_emissao ELSE i.data_saida_entrada END < p_data_final::date + 1
           AND COALESCE(i.situacao_nfe, 'A') NOT IN ('C', 'G')
           AND (p_tipo_nota <> 'S' OR COALESCE(i.isenta_valor_contabil, 0) <> 1)
           AND i.cfop IS NOT NULL
           AND (CASE WHEN emp.uf = 'SP' THEN i.cfop NOT IN (1602, 5602) ELSE i.cfop NOT IN (1602, 5602, 5927) END)
           AND (NOT ((i.cfop > 2000 AND i.cfop < 3000) OR (i.cfop > 6000 AND i.cfop < 7000))
                OR COALESCE(est.codigo_uf_gia, '') NOT IN ('09', '11', '26')
                OR (p_tipo_nota <> 'S' AND est.codigo_uf_gia = '26' AND upper(COALESCE(i.especie, '')) = 'CTE'
                    AND i.cfop::text LIKE '6%'))),
    gia AS (
        SELECT g.codigo_empresa, g.id_nota_fiscal, g.documento, g.serie, g.cst_icms, g.cfop, g.aliquota_icms,
               sum(g.valor_contabil) AS valor_contabil, sum(g.base_calculo_gia) AS base_gia,
               sum(g.valor_icms_gia) AS icms_gia, sum(g.valor_icms_isentas_gia) AS isentas_gia,
               sum(CASE WHEN p_tipo_nota = 'S' THEN g.valor_icms_outras_gia
                        ELSE COALESCE(g.valor_icms_outras_gia, 0) - COALESCE(g.valor_ipi_outras_gia, 0) END) AS outras_gia,
               sum(g.imp_ret_substituto_st_gia) AS st_gia,
               sum(CASE WHEN p_tipo_nota = 'S' THEN 0 ELSE g.valor_icms_st_substituido END) AS st_substituido_gia,
               sum(g.vlr_ipi_item) AS ipi_gia
          FROM gia_base g
         GROUP BY g.codigo_empresa, g.id_nota_fiscal, g.documento, g.serie, g.cst_icms, g.cfop, g.aliquota_icms
        HAVING p_tipo_nota <> 'S'
            OR COALESCE(sum(g.valor_contabil), 0) + COALESCE(sum(g.base_calculo_gia), 0) + COALESCE(sum(g.valor_icms_gia), 0)
               + COALESCE(sum(g.valor_icms_isentas_gia), 0) + COALESCE(sum(g.valor_icms_outras_gia), 0)
               + COALESCE(sum(g.imp_ret_substituto_st_gia), 0) <> 0),
    juntos AS (
        SELECT d.codigo_empresa, d.id_nota_fiscal, d.documento, d.serie, d.cst_icms, d.cfop, d.aliquota_icms,
               d.valor_contabil, d.base_calculo_icms, d.valor_icms, d.base_st, d.valor_st, d.ipi, d.reducao,
               d.base_desoneracao, d.valor_desoneracao,
               0::numeric AS base_gia, 0::numeric AS icms_gia, 0::numeric AS isentas_gia, 0::numeric AS outras_gia,
               0::numeric AS st_gia, 0::numeric AS st_substituido_gia, 0::numeric AS ipi_gia
          FROM documento d
        UNION ALL
        SELECT g.codigo_empresa, g.id_nota_fiscal, g.documento, g.serie, g.cst_icms, g.cfop, g.aliquota_icms,
               0, 0, 0, 0, 0, 0, 0, 0, 0,
               g.base_gia, g.icms_gia, g.isentas_gia, g.outras_gia, g.st_gia, g.st_substituido_gia, g.ipi_gia
          FROM gia g)
    SELECT j.codigo_empresa, j.id_nota_fiscal, j.documento, j.serie::text,
           to_char(j.cst_icms::numeric, 'FM000'), to_char(trunc(j.cfop), 'FM0000'), j.aliquota_icms,
           sum(j.valor_contabil), sum(j.base_calculo_icms), sum(j.valor_icms), sum(j.base_st), sum(j.valor_st),
           sum(j.ipi), sum(j.reducao), sum(j.base_desoneracao), round(sum(j.valor_desoneracao), 2),
           sum(j.base_gia), sum(j.icms_gia), sum(j.isentas_gia), sum(j.outras_gia), sum(j.st_gia),
           sum(j.st_substituido_gia), sum(j.ipi_gia)
      FROM juntos j
     GROUP BY j.codigo_empresa, j.id_nota_fiscal, j.documento, j.serie, j.cst_icms, j.cfop, j.aliquota_icms
     ORDER BY j.codigo_empresa, 5, 6, j.id_nota_fiscal
$$;

-- Writes the C197/D197 adjustments of the Portaria CAT 66/2018 for the notes
-- of a period whose document values differ from the GIA's: one adjustment per
-- note, CST, CFOP and rate, with the differences (GIA minus document) of the
-- base, the ICMS and, as other values, the ST and IPI. A new run replaces the
-- adjustments of the previous one. Returns the number written.
CREATE FUNCTION pkg_apuracao_icms.atualiza_portaria_cat66(p_codigo_empresa numeric, p_id_apuracao_icms numeric,
                                                          p_data_inicial timestamp, p_data_final timestamp,
                                                          p_consolidar_empresa_cnpj numeric, p_tipo_nota text)
RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
    v_tipo char(1) := CASE WHEN p_tipo_nota = 'S' THEN 'S' ELSE 'E' END;
    v_n integer;
BEGIN
    DELETE FROM korvo_nfe.nota_fiscal_ajuste a
     USING korvo_nfe.nota_fiscal nf
     WHERE nf.id_nota_fiscal = a.id_nota_fiscal AND nf.tipo_nota = v_tipo
       AND a.id_apuracao_icms = p_id_apuracao_icms AND a.tipo_ajuste = 'PC';
    INSERT INTO korvo_nfe.nota_fiscal_ajuste
           (id_nota_fiscal, id_apuracao_icms, cfop, cst, tipo_ajuste, cod_ajuste, decricao, aliquota_icms,
            base_calculo_icms, valor_icms, outros_valores)
    SELECT d.id_nota_fiscal, p_id_apuracao_icms, d.cfop::numeric, d.cst_icms, 'PC', c.cod_ajuste, c.descricao,
           COALESCE(d.aliquota_icms, 0),
           COALESCE(d.base_calculo_gia, 0) - COALESCE(d.base_calculo_icms, 0),
           COALESCE(d.valor_icms_gia, 0) - COALESCE(d.valor_icms, 0),
           (COALESCE(d.imp_ret_substituto_st_gia, 0) - COALESCE(d.valor_icms_st, 0))
             + (COALESCE(d.valor_ipi_outros_gia, 0) - COALESCE(d.vlr_ipi_item, 0))
      FROM pkg_apuracao_icms.divergencias_portaria_cat66(p_codigo_empresa, p_data_inicial, p_data_final,
                                                         p_consolidar_empresa_cnpj, v_tipo) d
      JOIN korvo_fis.ajuste_portaria_cat66 c ON c.tipo_nota = v_tipo
     WHERE COALESCE(d.base_calculo_gia, 0) <> COALESCE(d.base_calculo_icms, 0)
        OR COALESCE(d.valor_icms_gia, 0) <> COALESCE(d.valor_icms, 0)
        OR COALESCE(d.imp_ret_substituto_st_gia, 0) <> COALESCE(d.valor_icms_st, 0)
        OR COALESCE(d.valor_ipi_outros_gia, 0) <> COALESCE(d.vlr_ipi_item, 0);
    GET DIAGNOSTICS v_n = ROW_COUNT;
    RETURN v_n;
END
$$;
