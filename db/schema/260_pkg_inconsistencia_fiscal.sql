-- Documents of a period that keep the assessment and the EFD from being
-- trusted: notes still being typed or processed, own electronic invoices
-- issued in contingency and not yet authorised, and items whose CFOP does not
-- match the direction of the document.
CREATE SCHEMA IF NOT EXISTS pkg_inconsistencia_fiscal;

-- The point of sale of a sales note is looked up by a function loaded later.
SET check_function_bodies = off;

CREATE FUNCTION pkg_inconsistencia_fiscal.ppl_inconsistencia_fiscal(p_codigo_empresa numeric,
                                                                    p_data_inicial timestamp,
                                                                    p_data_final timestamp,
                                                                    p_consolidar_empresa_cnpj numeric DEFAULT 1)
RETURNS TABLE (tipo text, origem text, codigo_empresa numeric, bloco_efd text, pdv text, modelo text,
               especie text, serie text, documento numeric, forma_emissao text, data_emissao timestamp,
               data_saida_entrada timestamp, descricao_inconsistencia text, situacao text, apuracao text)
LANGUAGE sql STABLE AS $$
    WITH notas AS (
        SELECT nf.*,
               CASE nf.forma_emissao
                    WHEN '1' THEN 'Normal'
                    WHEN '2' THEN 'Contigencia'
                    WHEN '9' THEN 'Contigencia'
                    WHEN '3' THEN 'SCAN'
                    WHEN '6' THEN 'SCAN'
                    WHEN '7' THEN 'SCAN'
                    WHEN '4' THEN 'DPEC'
                    WHEN '5' THEN 'FS-DA'
                    ELSE 'Normal' END AS forma
          FROM korvo_nfe.nota_fiscal nf
         WHERE nf.codigo_empresa IN (SELECT pkg_apuracao_icms.empresas_grupo(p_codigo_empresa, p_consolidar_empresa_cnpj))
           AND ((nf.tipo_nota = 'S' AND nf.data_emissao >= p_data_inicial::date
                 AND nf.data_emissao < p_data_final::date + 1)
                OR (nf.tipo_nota = 'E' AND nf.data_saida_entrada >= p_data_inicial::date
                    AND nf.data_saida_entrada < p_data_final::date + 1))),
    achados AS (
        SELECT n.id_nota_fiscal,
               CASE n.situacao WHEN 'D' THEN 'Nota em digitação' ELSE 'Nota em processamento' END AS descricao
          FROM notas n WHERE n.situacao IN ('D', 'P')
        UNION ALL
        SELECT n.id_nota_fiscal, 'Nota emitida em contingência não autorizada'
          FROM notas n
         WHERE n.emitente = 'P' AND n.modelo IN ('55', '65') AND n.forma <> 'Normal'
           AND COALESCE(n.situacao_nfe, 'A') NOT IN ('A', 'C', 'G')
        UNION ALL
        SELECT DISTINCT n.id_nota_fiscal, 'CFOP ' || i.cfop || ' incompatível com o tipo da nota'
          FROM notas n JOIN korvo_nfe.item_nota i ON i.id_nota_fiscal = n.id_nota_fiscal
         WHERE pkg_apuracao_icms.documento_valido(n.cod_sit)
           AND ((n.tipo_nota = 'E' AND i.cfop >= 5000) OR (n.tipo_nota = 'S' AND i.cfop < 5000)))
    SELECT CASE n.tipo_nota WHEN 'E' THEN 'ENTRADA' ELSE 'SAIDA' END, n.origem, n.codigo_empresa,
           n.registro_efd,
           CASE WHEN n.tipo_nota = 'S' THEN korvo_fis.pdv_nota_saida(n.sequencial_nota) END, n.modelo, n.especie, n.serie, n.documento, n.forma,
           n.data_emissao, n.data_saida_entrada, a.descricao, n.situacao, 'ICMS/IPI'
      FROM achados a JOIN notas n ON n.id_nota_fiscal = a.id_nota_fiscal
     ORDER BY n.tipo_nota, n.data_emissao, n.documento
$$;
RESET check_function_bodies;
