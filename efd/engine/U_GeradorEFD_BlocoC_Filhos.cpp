// The child records of a C100 document: information, referenced documents,
// imports, volumes, FCP, observations and adjustments.
#include "efd/engine/U_GeradorEFD.h"
#include "efd/engine/U_GeradorEFD_Bloco0_Sql.h"
#include "efd/engine/U_GeradorEFD_BlocoC_Mes.h"
#include "efd/engine/U_RegistrosEFD.h"

namespace korvo {

namespace {

// A condition that leaves out the NFC-e (model 65), which the file knows from
// 2.0.13; before it a model 65 note is written as any other.
std::string ForaNfce(const TLeiauteEFD& l, const std::string& condicao)
{
    return l.Desde("008") ? condicao : "";
}

std::string SqlRegistroC110(const std::string& doc, const TLeiauteEFD& l)
{
    const std::string comObservacao = "NULLIF(btrim(nf.observacoes), '') IS NOT NULL";
    const bool daEntrada = l.DocumentosDaEntradaDeSuprimentos;
    const std::string texto =
        daEntrada ? "CASE WHEN " + comObservacao + " THEN nf.observacoes ELSE " + kTextoDocumentosDaEntrada + " END" : "nf.observacoes";
    return std::string() +
    "SELECT DISTINCT 'C110' \"REG\", " + CodInfDoId("nf.id_nota_fiscal") + " \"COD_INF\","
    " " + TextoEmUmaLinha(texto, "247") + " \"TXT_COMPL\", nf.id_nota_fiscal \"ID_NOTA_FISCAL\""
    "  FROM korvo_nfe.nota_fiscal nf"
    " WHERE nf.id_nota_fiscal = " + doc + " AND" + NaoCanceladoDenegadoNemInutilizado("nf")
    + ForaNfce(l, "   AND NOT (nf.tipo_nota = 'S' AND nf.modelo = '65')")
    + " AND " + (daEntrada ? "(" + comObservacao + " OR" + DocumentosDaEntrada("nf") + ")" : comObservacao);
}

// A referenced document r of participant re, as a C113 line.
static std::string C113(const std::string& oper, const std::string& chave, const std::string& descricao,
                        const std::string& participante = "re.codigo_entidade::text", const std::string& entidade = "re.id_entidade")
{
    return "SELECT 'C113' \"REG\", " + oper + " \"IND_OPER\","
        " " + IndEmitOuEmitente("r") + " \"IND_EMIT\", " + participante + " \"COD_PART\","
        " COALESCE(NULLIF(btrim(r.modelo), ''), '55') \"COD_MOD\", r.serie \"SER\", ' ' \"SUB\","
        " substr(r.documento::text, 1, 9) \"NUM_DOC\", " + efd::Data("r.data_emissao") + " \"DT_DOC\","
        " " + chave + " \"CHV_DOCE\", '#FIM#' fim, '" + descricao + "' \"DESCRICAO\", r.id_nota_fiscal, " + entidade + " \"ID_ENTIDADE\"";
}

static std::string OperNota()
{
    return "CASE r.tipo_nota WHEN 'E' THEN '0' ELSE '1' END";
}
static std::string Chave55()
{
    return "CASE WHEN COALESCE(NULLIF(btrim(r.modelo), ''), '55') = '55' THEN r.chave_acesso ELSE ' ' END";
}

const char* const kReferenciadaSaida = "REFERENCIADA SAIDA";
const char* const kReferenciadaEntrada = "REFERENCIADA ENTRADA";

// The output (nota_saida_relacionada, tipo 'S') or entry (nota_entrada_relacionada,
// tipo 'E') notes that the supplies entry of document nf names. Coupons are
// no C113 lines (C114 and C116 are theirs), an NFC-e names no participant,
// and a document is referenced only on or after its own day.
static std::string DocumentosDaEntradaC113(const std::string& doc, const char* coluna, const char* tipo,
                                           const std::string& descricao)
{
    const std::string nfce = "btrim(r.modelo) = '65'";
    return C113("COALESCE(r.tipo_documento, " + OperNota() + ")", Chave55(), descricao,
                "CASE WHEN " + nfce + " THEN ' ' ELSE re.codigo_entidade::text END",
                "CASE WHEN " + nfce + " THEN NULL ELSE re.id_entidade END")
        + "  FROM korvo_nfe.nota_fiscal nf"
        "  JOIN korvo_mat.nota_entrada_documentos de ON de.sequencial_nota_entrada = nf.sequencial_nota"
        "  JOIN korvo_nfe.nota_fiscal r ON r.sequencial_nota = de." + coluna + " AND r.tipo_nota = '" + tipo + "'"
        "  JOIN korvo_ven.entidade re ON re.id_entidade = r.id_entidade"
        " WHERE nf.id_nota_fiscal = " + doc + " AND nf.tipo_nota = 'E'"
        "   AND COALESCE(NULLIF(btrim(r.modelo), ''), '55') NOT IN ('2D', '02', '2E', '59')"
        "   AND CAST(r.data_emissao AS date) <= CAST(nf.data_emissao AS date)";
}
// A producer note's model without its leading zeros.
static std::string ModeloProdutor()
{
    return "ltrim(btrim(p.modelo), '0')";
}

std::string SqlRegistroC113(const std::string& doc, const TLeiauteEFD& l)
{
    // From "016" a returned document's references are of its own company; 3.0.6 and 3.0.3 take them of any.
    const std::string mesmaEmpresa = l.Desde("016") ? " AND r.codigo_empresa = nf.codigo_empresa" : "";
    const bool daEntrada = l.DocumentosDaEntradaDeSuprimentos;
    const std::string sql = std::string() +
    C113(OperNota(), Chave55(), "ENTRADA")
    + "  FROM korvo_nfe.nota_fiscal_devolucao d"
    "  JOIN korvo_nfe.nota_fiscal nf ON nf.id_nota_fiscal = d.id_nota_fiscal_devolucao"
    "  JOIN korvo_nfe.nota_fiscal r ON r.id_nota_fiscal = d.id_nota_fiscal" + mesmaEmpresa +
    "  JOIN korvo_ven.entidade re ON re.id_entidade = r.id_entidade"
    " WHERE d.id_nota_fiscal_devolucao = " + doc + " AND r.tipo_nota = 'E'"
    " UNION ALL "
    + (daEntrada ? DocumentosDaEntradaC113(doc, "nota_saida_relacionada", "S", kReferenciadaSaida) + " UNION ALL "
                   + DocumentosDaEntradaC113(doc, "nota_entrada_relacionada", "E", kReferenciadaEntrada) + " UNION ALL "
                 : std::string())
    // The notes joined to the livestock settlement that this complement note completes.
    + C113("'0'", Chave55(), "COMPLEMENTO")
    + "  FROM korvo_pec.acerto_nota_fiscal c"
    "  JOIN korvo_pec.acerto_nota_fiscal j ON j.id_acerto = c.id_acerto AND j.tipo_nota = 'J'"
    "   AND j.id_nota_fiscal <> c.id_nota_fiscal"
    "  JOIN korvo_nfe.nota_fiscal r ON r.id_nota_fiscal = j.id_nota_fiscal"
    "  JOIN korvo_ven.entidade re ON re.id_entidade = r.id_entidade"
    " WHERE c.id_nota_fiscal = " + doc + " AND c.tipo_nota = 'C' AND c.categoria_complemento IS NOT NULL"
    " UNION ALL "
    // The producer's own notes for the cattle of this input's settlement.
    "SELECT 'C113',"
    " CASE WHEN COALESCE(no.operacao, CASE WHEN p.cfop < 5000 THEN 'E' ELSE 'S' END) = 'E' THEN '0' ELSE '1' END,"
    " CASE WHEN korvo.so_numero(COALESCE(pe.cpf_cnpj, en.cpf_cnpj)) = korvo.so_numero(em.cgc) THEN '0' ELSE '1' END,"
    " en.codigo_entidade::text,"
    " CASE WHEN " + ModeloProdutor() + " = '5' THEN '55' WHEN COALESCE(" + ModeloProdutor() + ", '') = '' THEN '04'"
    " ELSE lpad(" + ModeloProdutor() + ", 2, '0') END,"
    " p.serie, ' ', substr(p.numero::text, 1, 9), " + efd::Data("p.data_emissao") + ","
    " CASE WHEN " + ModeloProdutor() + " = '5' THEN p.chave_acesso ELSE ' ' END, '#FIM#', 'PRODUTOR',"
    " p.id_nota_fiscal_produtor, en.id_entidade"
    "  FROM korvo_nfe.nota_fiscal nf"
    "  JOIN korvo_ven.entidade en ON en.id_entidade = nf.id_entidade"
    "  JOIN korvo_fis.empresa em ON em.codigo_empresa = nf.codigo_empresa"
    "  JOIN korvo_pec.acerto_nota_fiscal an ON an.id_nota_fiscal = nf.id_nota_fiscal"
    "  JOIN korvo_pec.nota_fiscal_produtor p ON p.id_acerto = an.id_acerto"
    "  LEFT JOIN korvo_pec.propriedade_rural pr ON pr.id_propriedade_rural = p.id_propriedade_rural"
    "  LEFT JOIN korvo_ven.entidade pe ON pe.id_entidade = pr.id_entidade"
    "  LEFT JOIN korvo_mat.natureza_operacao no ON no.codigo_natureza_operacao = p.cfop"
    " WHERE nf.id_nota_fiscal = " + doc + " AND nf.tipo_nota = 'E'"
    "   AND COALESCE(" + ModeloProdutor() + ", '') <> '7'"
    " UNION ALL "
    + C113(OperNota(), "r.chave_acesso", "SAIDAS")
    + "  FROM korvo_nfe.nota_fiscal_devolucao d"
    "  JOIN korvo_nfe.nota_fiscal nf ON nf.id_nota_fiscal = d.id_nota_fiscal_devolucao"
    "  JOIN korvo_nfe.nota_fiscal r ON r.id_nota_fiscal = d.id_nota_fiscal" + mesmaEmpresa +
    "  JOIN korvo_ven.entidade re ON re.id_entidade = r.id_entidade"
    " WHERE d.id_nota_fiscal_devolucao = " + doc + " AND r.tipo_nota = 'S' AND r.modelo NOT IN (" + (l.Desde("008") ? "'65', '59'" : "'59'") + ")"
    " UNION ALL "
    "SELECT 'C113', '1', " + IndEmitOuEmitente("r") + ", ' ', '65', r.serie, ' ', substr(r.documento::text, 1, 9),"
    " " + efd::Data("r.data_emissao") + ", r.chave_acesso, '#FIM#', 'NFCE', r.id_nota_fiscal, CAST(NULL AS bigint)"
    "  FROM korvo_nfe.nota_fiscal nf"
    "  JOIN korvo_mat.nota_saida ns ON ns.sequencial_nota = nf.sequencial_nota"
    "  JOIN korvo_nfe.nota_fiscal r ON r.id_nota_fiscal = ns.id_nota_fiscal_referencia AND r.modelo = '65'"
    " WHERE nf.id_nota_fiscal = " + doc + " AND nf.tipo_nota = 'S' AND ns.origem = 'M'"
    "   AND ns.sequencial_pdv IS NOT NULL";
    // A document named by two sources (a returned sale typed on the supplies
    // entry too) is one line, by the layout's key: the first source's.
    const std::string linhas = !daEntrada ? sql :
        "SELECT r113_.\"REG\", r113_.\"IND_OPER\", r113_.\"IND_EMIT\", r113_.\"COD_PART\", r113_.\"COD_MOD\","
        " r113_.\"SER\", r113_.\"SUB\", r113_.\"NUM_DOC\", r113_.\"DT_DOC\", r113_.\"CHV_DOCE\", r113_.fim,"
        " r113_.\"DESCRICAO\", r113_.id_nota_fiscal, r113_.\"ID_ENTIDADE\""
        "  FROM (SELECT u_.*, ROW_NUMBER() OVER (PARTITION BY u_.\"IND_EMIT\","
        "               CASE WHEN u_.\"IND_EMIT\" = '1' THEN u_.\"COD_PART\" END, u_.\"COD_MOD\", u_.\"SER\", u_.\"NUM_DOC\""
        "               ORDER BY CASE u_.\"DESCRICAO\" WHEN 'ENTRADA' THEN 1 WHEN '" + std::string(kReferenciadaSaida) + "' THEN 2"
        "                        WHEN '" + kReferenciadaEntrada + "' THEN 3 WHEN 'COMPLEMENTO' THEN 4 WHEN 'PRODUTOR' THEN 5"
        "                        WHEN 'SAIDAS' THEN 6 ELSE 7 END, u_.id_nota_fiscal) n_"
        "          FROM (" + sql + ") u_) r113_"
        " WHERE r113_.n_ = 1";
    if (IndiceCampo("C113", "CHV_DOCe", l) >= 0) return linhas + " ORDER BY 13";
    // Before 2.0.19 the line ends at DT_DOC: the key follows the marker, read and not written.
    return "SELECT c113_.\"REG\", c113_.\"IND_OPER\", c113_.\"IND_EMIT\", c113_.\"COD_PART\", c113_.\"COD_MOD\","
           " c113_.\"SER\", c113_.\"SUB\", c113_.\"NUM_DOC\", c113_.\"DT_DOC\", c113_.fim, c113_.\"CHV_DOCE\","
           " c113_.\"DESCRICAO\", c113_.id_nota_fiscal, c113_.\"ID_ENTIDADE\" FROM (" + linhas + " ORDER BY 13) c113_ ORDER BY 13";
}

// The equipment's serial number in 21 characters, in 20 up to 2.0.9B.
std::string SqlRegistroC114(const std::string& doc, const TLeiauteEFD& l)
{
    return std::string() +
    "SELECT 'C114' \"REG\", md.codigo \"COD_MOD\", substr(p.numero_serie, 1, " + (l.Desde("007") ? "21" : "20") + ") \"ECF_FAB\","
    " substr(p.codigo_pdv, 1, 3) \"ECF_CX\", substr(ns.numero_cupom_fiscal::text, 1, 6) \"NUM_DOC\","
    " " + efd::Data("ns.data_emissao_cupom_fiscal") + " \"DT_DOC\", nf.id_nota_fiscal \"ID_NOTA_FISCAL\""
    "  FROM korvo_nfe.nota_fiscal nf"
    "  JOIN korvo_mat.nota_saida ns ON ns.sequencial_nota = nf.sequencial_nota"
    "  JOIN korvo_fin.pdv p ON p.sequencial_pdv = ns.sequencial_pdv"
    "  LEFT JOIN korvo_fis.modelo_documento_efd md ON md.id_modelo_documento_efd = p.id_modelo_documento_efd"
    " WHERE nf.id_nota_fiscal = " + doc + " AND nf.tipo_nota = 'S'" + ForaNfce(l, " AND nf.modelo <> '65'") +
    "   AND ns.numero_cupom_fiscal IS NOT NULL";
}

std::string SqlRegistroC115(const std::string& doc)
{
    return std::string() +
    "SELECT 'C115' \"REG\", '0' \"IND_CARGA\","
    " CASE WHEN em.tipo_pessoa = 'J' THEN substr(translate(em.cgc, '.-/', ''), 1, 14) ELSE ' ' END \"CNPJ_COL\","
    " substr(translate(em.inscricao_estadual, '.-/', ''), 1, 14) \"IE_COL\","
    " CASE WHEN em.tipo_pessoa = 'F' THEN substr(translate(em.cgc, '.-/', ''), 1, 11) ELSE ' ' END \"CPF_COL\","
    " to_char(cie.codigo_municipio_ibge, 'FM0000000') \"COD_MUN_COL\","
    " CASE WHEN en.tipo_pessoa = 'J' THEN substr(korvo.so_numero(en.cpf_cnpj), 1, 14) ELSE ' ' END \"CNPJ_ENTG\","
    " CASE WHEN en.tipo_pessoa = 'E' THEN ' ' ELSE substr(korvo.so_numero(en.rg_inscricao), 1, 14) END \"IE_ENTG\","
    " CASE WHEN en.tipo_pessoa = 'F' THEN substr(korvo.so_numero(en.cpf_cnpj), 1, 11) ELSE ' ' END \"CPF_ENTG\","
    " to_char(cil.codigo_municipio_ibge, 'FM0000000') \"COD_MUN_ENTG\","
    " en.tipo_pessoa \"TIPO_DEST\", en.uf \"UF\", en.id_entidade \"ID_ENTIDADE\""
    "  FROM korvo_nfe.nota_fiscal nf"
    "  JOIN korvo_fis.empresa em ON em.codigo_empresa = nf.codigo_empresa"
    "  JOIN korvo_mat.nota_saida ns ON ns.sequencial_nota = nf.sequencial_nota"
    "  JOIN korvo_ven.pedido pe ON pe.numero_pedido = ns.numero_pedido"
    "  JOIN korvo_fin.local_entrega le ON le.id_local_entrega = pe.id_local_entrega"
    "  JOIN korvo_ven.entidade en ON en.id_entidade = le.id_entidade"
    "  LEFT JOIN korvo_fin.cep ce ON ce.cep = replace(em.cep, '-', '')"
    "  LEFT JOIN korvo_fin.cidade cie ON cie.id_cidade = ce.id_cidade"
    "  LEFT JOIN korvo_fin.cep cl ON cl.cep = replace(le.cep, '-', '')"
    "  LEFT JOIN korvo_fin.cidade cil ON cil.id_cidade = cl.id_cidade"
    " WHERE nf.id_nota_fiscal = " + doc + " AND nf.tipo_nota = 'S' AND nf.modelo IN ('01', '1B', '04')";
}

// Services taxed by ISSQN, IRRF and social security, as amounts.
static std::string Tributo(const std::string& campo, const std::string& tipo)
{
    return efd::Arredondado("sum(CASE WHEN t.tipo_imposto = " + tipo + " THEN t." + campo + " ELSE 0 END)", 2);
}
std::string SqlRegistroC130(const std::string& doc, const TLeiauteEFD& l)
{
    return std::string() +
    "SELECT 'C130' reg, " + efd::Arredondado("nf.valor_total", 2) + " vl_serv_nt,"
    " " + Tributo("base_calculo", "11") + " vl_bc_issqn, " + Tributo("imposto_debitado", "11") + " vl_issqn,"
    " " + Tributo("base_calculo", "5") + " vl_bc_irrf, " + Tributo("imposto_debitado", "5") + " vl_irrf,"
    " " + Tributo("base_calculo", "6") + " vl_bc_prev, " + Tributo("imposto_debitado", "6") + " vl_prev,"
    " nf.id_nota_fiscal"
    "  FROM korvo_nfe.nota_fiscal nf JOIN korvo_fis.tributacao_saida t ON t.id_nota_fiscal = nf.id_nota_fiscal"
    " WHERE nf.id_nota_fiscal = " + doc + " AND nf.tipo_nota = 'S'" + ForaNfce(l, " AND nf.modelo <> '65'") +
    "   AND t.tipo_imposto IN (11, 5, 6)"
    " GROUP BY nf.id_nota_fiscal, nf.valor_total";
}
// The documents (nf) that C130 can have rows for, as its month form lists
// them: an output with one of those taxes, looked up per document (a
// subquery the planner keeps as such) instead of by reading the table whole.
static std::string DocumentosComC130()
{
    return "nf.tipo_nota = 'S' AND (SELECT 1 FROM korvo_fis.tributacao_saida t"
           " WHERE t.id_nota_fiscal = nf.id_nota_fiscal AND t.tipo_imposto IN (11, 5, 6) LIMIT 1) IS NOT NULL";
}

// The titles of a model 01 document: receivables of a sale, payables of a
// purchase (for supplier advances the amount due on the note).
static std::string Titulos(const std::string& doc)
{
    return " SELECT nf.emitente, t.codigo_especie, t.numero_titulo, t.valor vl_tit, t.data_vencimento,"
        " t.id_titulo_receber chave, 'R' tipo, false adiantamento"
        "  FROM korvo_nfe.nota_fiscal nf"
        "  JOIN korvo_fin.relacionamento_titulo_receber r ON r.sequencial_nota = nf.sequencial_nota"
        "  JOIN korvo_fin.titulo_receber t ON t.id_titulo_receber = r.id_titulo_receber"
        " WHERE nf.id_nota_fiscal = " + doc + " AND nf.tipo_nota = 'S' AND nf.modelo = '01'"
        " UNION ALL"
        " SELECT nf.emitente, t.codigo_especie, t.numero_titulo,"
        " CASE WHEN ad.id_titulo_pagar IS NOT NULL THEN vn.valor ELSE t.valor END, COALESCE(vn.data_vencimento, t.data_vencimento),"
        " t.id_titulo_pagar, 'P', ad.id_titulo_pagar IS NOT NULL"
        "  FROM korvo_nfe.nota_fiscal nf"
        "  JOIN korvo_mat.vencimentos_nota vn ON vn.sequencial_nota = nf.sequencial_nota"
        "  JOIN korvo_fin.titulo_pagar t ON t.id_titulo_pagar = vn.id_titulo_pagar"
        "  LEFT JOIN korvo_fin.adiantamento_fornecedor ad ON ad.id_titulo_pagar = t.id_titulo_pagar"
        " WHERE nf.id_nota_fiscal = " + doc + " AND nf.tipo_nota = 'E' AND nf.modelo = '01'";
}

static std::string RegistroC140(const std::string& doc)
{
    return "SELECT 'C140' reg, " + IndEmitOuEmitente("x") + " ind_emit,"
        " CASE x.codigo_especie WHEN 'DUP' THEN '00' WHEN 'CHQ' THEN '01' ELSE '99' END ind_tit,"
        " e.descricao desc_tit, x.numero_titulo num_tit, 1 qtd_parc, " + efd::Arredondado("x.vl_tit", 2) + " vl_tit, x.chave, x.tipo"
        "  FROM (" + Titulos(doc) + ") x LEFT JOIN korvo_fin.especie_titulo e ON e.codigo_especie = x.codigo_especie"
        " ORDER BY x.data_vencimento, x.chave";
}

// The instalments under the document's C140 line: those of its title; up to
// 3.0.1, whose C140 is one line per document, those of every title it has.
static std::string SqlRegistroC141(const TLeiauteEFD& l)
{
    const std::string titulos = l.Desde("014") ? "p.chave = :chave_titulo" : "CAST(:chave_titulo AS bigint) IS NOT NULL";
    return "SELECT 'C141' reg, num_parc, " + efd::Data("dt_vcto") + " dt_vcto, " + efd::Arredondado("vl_tit", 2) + " vl_parc FROM ("
    " SELECT x.*, ROW_NUMBER() OVER (PARTITION BY x.tipo ORDER BY x.data_vencimento, x.chave) num_parc,"
    " CASE WHEN x.adiantamento THEN GREATEST(x.data_vencimento, CAST(:data_doc AS timestamp)) ELSE x.data_vencimento END dt_vcto"
    "  FROM (" + Titulos(":id_nota_fiscal") + ") x) p"
    " WHERE " + titulos + " ORDER BY num_parc";
}

std::string SqlRegistroC116(const std::string& doc)
{
    return std::string() +
    "SELECT 'C116' reg, r.modelo cod_mod,"
    " substr(COALESCE(pr.sat_numero_serie_equipamento, p.sat_numero_serie_equipamento), 1, 9) nr_sat,"
    " r.chave_acesso chv_cfe, substr(r.documento::text, 1, 6) num_cfe, " + efd::Data("r.data_emissao") + " dt_doc"
    "  FROM korvo_nfe.nota_fiscal nf"
    "  JOIN korvo_mat.nota_saida ns ON ns.sequencial_nota = nf.sequencial_nota"
    "  JOIN korvo_fin.pdv p ON p.sequencial_pdv = ns.sequencial_pdv"
    "  JOIN korvo_nfe.nota_fiscal r ON r.id_nota_fiscal = ns.id_nota_fiscal_referencia AND r.modelo = '59'"
    "  LEFT JOIN korvo_mat.nota_saida nsr ON nsr.sequencial_nota = r.sequencial_nota"
    "  LEFT JOIN korvo_fin.pdv pr ON pr.sequencial_pdv = nsr.sequencial_pdv"
    " WHERE nf.id_nota_fiscal = " + doc + " AND nf.tipo_nota = 'S' AND ns.origem = 'M'";
}

std::string SqlRegistroC120(const std::string& doc)
{
    return std::string() +
    "SELECT 'C120' \"REG\", COALESCE(v.tipo_di, 0) \"COD_DOC_IMP\", v.numero_di \"NUM_DOC_IMP\","
    " " + efd::Arredondado("trunc(sum(v.valor_pis), 2)", 2) + " \"PIS_IMP\", " + efd::Arredondado("trunc(sum(v.valor_cofins), 2)", 2) + " \"COFINS_IMP\","
    " max(v.numero_acdraw) \"NUM_ACDRAW\""
    "  FROM korvo_fis.v_nota_entrada_icms v"
    " WHERE v.id_nota_fiscal = " + doc + " AND v.importacao = 1 AND v.valor_pis + v.valor_cofins > 0"
    " GROUP BY COALESCE(v.tipo_di, 0), v.numero_di ORDER BY 3";
}

// The carrier: blank where the document's party carries for itself (up to
// 2.0.14; from 2.0.18 for every carrier); up to 2.0.9B also the cancelled documents' volumes.
std::string SqlRegistroC160(const std::string& doc, const TLeiauteEFD& l)
{
    const std::string proprio = l.Desde("010") ? "en.ramo_atividade = 'TRAN'"
                                               : "en.ramo_atividade = 'TRAN' AND korvo.so_numero(en.cpf_cnpj) = korvo.so_numero(em.cgc)";
    return std::string() +
    "SELECT 'C160' \"REG\", CASE WHEN " + proprio + " THEN ' ' ELSE en.codigo_entidade::text END \"COD_PART\","
    " COALESCE(NULLIF(nf.placa, ''), ' ') \"VEIC_ID\", round(nf.quantidade_volumes) \"QTD_VOL\","
    " " + efd::Arredondado("nf.peso_bruto", 2) + " \"PESO_BRT\", " + efd::Arredondado("nf.peso_liquido", 2) + " \"PESO_LIQ\","
    " COALESCE(NULLIF(nf.uf_placa, ''), ' ') \"UF_ID\","
    " CASE WHEN " + proprio + " THEN 0 ELSE en.id_entidade END \"CODIGO_PARTICIPANTE\""
    "  FROM korvo_nfe.nota_fiscal nf JOIN korvo_ven.entidade en ON en.id_entidade = nf.id_entidade"
    + (l.Desde("010") ? "" : "  JOIN korvo_fis.empresa em ON em.codigo_empresa = nf.codigo_empresa") +
    " WHERE nf.id_nota_fiscal = " + doc + " AND nf.tipo_nota = 'S' AND nf.modelo IN ('01', '04')"
    + (l.Desde("007") ? "   AND nf.cod_sit <> '02'" : "");
}

const char* const kRegistroC172 =
    "SELECT 'C172' reg, '0,00' vl_bc_issqn, '0,00' aliq_issqn, '0,00' vl_issqn"
    "  FROM korvo_fis.v_nota_saida_icms v WHERE v.id_item_nota = :id_item_nota AND v.modelo = '01'";

// FCP per item row of the document (the item's own share of the total),
// under the C190 line of the item's CST, CFOP and rate.
static std::string C191Chave()
{
    return " lpad(btrim(v.cst_icms), 3, '0') cst_icms, to_char(v.cfop, 'FM0000') cfop,"
        " " + efd::Arredondado("trunc(COALESCE(v.aliquota_icms, 0), 2)", 2) + " aliq_icms";
}
// The FCP rows of a document's items, with the key of their C190 line.
std::string SqlFcpDosItens(const std::string& doc, const TLeiauteEFD& l)
{
    return std::string(
        "SELECT 'C191' reg,"
        " " + efd::Arredondado("CASE WHEN v.cst_icms IN ('000', '010', '020', '051', '070') THEN v.valor_combate_pobreza ELSE 0 END", 2) + " vl_fcp_op,"
        " " + efd::Arredondado("CASE WHEN v.cst_icms IN ('030', '070', '090', '201', '202', '203', '900') THEN v.valor_combate_pobreza ELSE 0 END", 2) + " vl_fcp_st,"
        " " + efd::Arredondado("CASE WHEN v.cst_icms IN ('060', '500') THEN v.valor_combate_pobreza ELSE 0 END", 2) + " vl_fcp_ret,"
        " v.id_nota_fiscal, v.id_item_nota, 1 ordem," + C191Chave()
        + "  FROM korvo_fis.v_nota_fiscal_icms v"
        " WHERE v.id_nota_fiscal = ") + doc + " AND v.valor_combate_pobreza > 0" +
        // The FCP-ST and retained FCP-ST of inputs, from "019" on.
        (l.Desde("019")
             ? std::string(" UNION ALL "
               "SELECT 'C191', '0,00',"
               " " + efd::Arredondado("CASE WHEN v.cst_icms IN ('030', '090', '201', '202', '203', '900') THEN v.valor_fcp_st ELSE 0 END", 2) + ","
               " " + efd::Arredondado("CASE WHEN v.cst_icms IN ('060', '500') THEN v.valor_fcp_st_ret ELSE 0 END", 2) + ","
               " v.id_nota_fiscal, v.id_item_nota, 2," + C191Chave()
               + "  FROM korvo_fis.v_nota_entrada_icms v"
               " WHERE v.id_nota_fiscal = ") + doc + " AND (v.valor_fcp_st > 0 OR v.valor_fcp_st_ret > 0)"
             : std::string());
}

std::string SqlRegistroC191(const TLeiauteEFD& l)
{
    return "SELECT * FROM (" + SqlFcpDosItens(":id_nota_fiscal", l) +
        ") f WHERE f.cst_icms = CAST(:cst_icms AS varchar) AND f.cfop = CAST(:cfop AS varchar)"
        " AND f.aliq_icms = CAST(:aliq_icms AS varchar)"
        " ORDER BY f.id_item_nota, f.ordem";
}

static std::string DescComplementar()
{
    return "CASE WHEN o.descricao = 'Recolhimento da contribuição destinada ao FUNDERSUL' THEN 'MS70000002'"
        " WHEN o.descricao LIKE '%Dif. Aliquota no vr de%' THEN 'MS70000001' ELSE 'OUTROS' END";
}

std::string SqlRegistroC195(const std::string& doc, const TLeiauteEFD& l)
{
    const std::string documento = std::string() +
    "SELECT DISTINCT 'C195' \"REG\", " + CodInfDoId("o.id_observacao_livro") + " \"COD_OBS\","
    " " + TextoEmUmaLinha("o.descricao", "247") + " \"TXT_COMPL\", '#FIM#' fim, nf.id_nota_fiscal \"ID_NOTA_FISCAL\","
    " o.id_observacao_livro \"ID_OBSERVACAO_LIVRO\", " + DescComplementar() + " \"DESC_COMPLEMENTAR\","
    " 0::bigint \"ID_OBSERVACAO_FISCAL_AJUSTE\""
    "  FROM korvo_nfe.nota_fiscal nf JOIN korvo_fis.observacao_livro o ON o.id_observacao_livro = nf.id_observacao_livro"
    " WHERE nf.id_nota_fiscal = " + doc + " AND" + NaoCanceladoDenegadoNemInutilizado("nf") + ForaNfce(l, " AND NOT (nf.tipo_nota = 'S' AND nf.modelo = '65')");
    // Layouts before "017" have no observations of their own for the
    // adjustments of Portaria CAT 66 and of electricity bills: the document's
    // observation alone.
    if (!l.Desde("017")) return documento + " ORDER BY 7, 6";
    return documento +
    "   AND NOT EXISTS (SELECT 1 FROM korvo_nfe.nota_fiscal_ajuste aj"
    "                    WHERE aj.id_nota_fiscal = nf.id_nota_fiscal AND" + AjusteComObservacaoPropria("aj") + ")"
    " UNION "
    "SELECT 'C195', " + CodInfDoId("o.id_observacao_livro") + ", " + TextoEmUmaLinha("o.descricao", "247") + ", '#FIM#',"
    " aj.id_nota_fiscal, o.id_observacao_livro, " + DescComplementar() + ","
    " CASE WHEN aj.id_apuracao_icms IS NOT NULL THEN o.id_observacao_livro ELSE 0 END"
    "  FROM korvo_nfe.nota_fiscal_ajuste aj JOIN korvo_fis.observacao_livro o ON o.id_observacao_livro = aj.id_observacao_livro"
    " WHERE aj.id_nota_fiscal = " + doc + " AND" + AjusteComObservacaoPropria("aj") +
    " ORDER BY 7, 6";
}
// The documents (nf) that C195 can have rows for: with an observation, or
// from "017" an adjustment of their own, looked up per document as for C130.
static std::string DocumentosComC195(const TLeiauteEFD& l)
{
    if (!l.Desde("017")) return "nf.id_observacao_livro IS NOT NULL";
    return "nf.id_observacao_livro IS NOT NULL OR (SELECT 1 FROM korvo_nfe.nota_fiscal_ajuste aj"
           " WHERE aj.id_nota_fiscal = nf.id_nota_fiscal AND" + AjusteComObservacaoPropria("aj") + " LIMIT 1) IS NOT NULL";
}

// Adjustment rows of a document (code, description, item, base, rate,
// ICMS, other values), grouped per code, item and rate.
static std::string SemAjusteDaObservacao()
{
    return " NOT EXISTS (SELECT 1 FROM korvo_nfe.nota_fiscal_ajuste aj WHERE aj.id_nota_fiscal = :ID_NOTA_FISCAL"
        " AND" + AjusteComObservacaoPropria("aj") + " AND aj.id_observacao_livro = :ID_OBSERVACAO_LIVRO) ";
}

// The sources of C197: each a selection of (code, description, item, base,
// rate, ICMS, other values); `resto` closes its conditions.
static std::string C197Difal(const std::string& codigo, const std::string& resto)
{
    return "  SELECT " + codigo + " cod_aj,"
        "         COALESCE(substr(o.descricao, 1, 247), 'DIFERENCIAL DE ALIQUOTA') descr,"
        "         " + CodItemEntrada("v", "pp0") + " cod_item, v.base_calculo_icms_diferencial bc,"
        "         v.aliquota_icms_diferencial aliq,"
        "         CASE WHEN em.cons_dif_aliquota_c197 = 'I' THEN v.valor_icms_diferencial ELSE 0 END icms,"
        "         CASE WHEN em.cons_dif_aliquota_c197 = 'O' THEN v.valor_icms_diferencial ELSE 0 END outros"
        "    FROM korvo_fis.v_nota_entrada_icms v" + ProdutoPrincipal("v", "pp0")
        + "    JOIN korvo_fis.empresa em ON em.codigo_empresa = v.codigo_empresa"
        "    LEFT JOIN korvo_mat.categoria_nota_entrada ce ON ce.sequencial_categoria_entrada = v.categoria"
        "    LEFT JOIN korvo_fis.observacao_livro o ON o.id_observacao_livro = v.id_observacao_livro"
        "   WHERE v.id_nota_fiscal = :ID_NOTA_FISCAL AND em.gerar_registro_c197 = 1 AND v.aliquota_icms_diferencial > 0"
        "     AND " + codigo + " IS NOT NULL" + resto;
}
static std::string C197CodigoDifal()
{
    return "COALESCE(NULLIF(v.cod_ajuste_difal, ''), ce.codigo_ajuste_dif_aliquota)";
}
// Fundersul of outputs from March 2019.
static std::string C197Fundersul(const std::string& resto)
{
    return "  SELECT 'MS70000002', COALESCE(substr(o.descricao, 1, 247), 'FUNDERSUL'), " + CodItemSaida("v") + ", 0, 0,"
        "         i.valor_fundersul, 0"
        "    FROM korvo_fis.v_nota_saida_icms v JOIN korvo_nfe.item_nota i ON i.id_item_nota = v.id_item_nota"
        "    LEFT JOIN korvo_fis.observacao_livro o ON o.id_observacao_livro = v.id_observacao_livro"
        "   WHERE v.id_nota_fiscal = :ID_NOTA_FISCAL AND i.valor_fundersul > 0"
        "     AND CAST(v.data_emissao AS date) >= DATE '2019-03-01'" + resto;
}
// Presumed credit of inputs and of outputs from March 2019.
static std::string C197Presumido(const std::string& resto)
{
    return "  SELECT v.cod_ajuste_credito_presumido, 'CRÉDITO PRESUMIDO', NULL, v.base_credito_presumido,"
        "         v.aliquota_credito_presumido, v.valor_credito_presumido, 0"
        "    FROM korvo_fis.v_nota_fiscal_icms v"
        "   WHERE v.id_nota_fiscal = :ID_NOTA_FISCAL AND :GERA_CREDITO_PRESUMIDO_C197 = 1"
        "     AND v.aliquota_credito_presumido > 0 AND v.valor_credito_presumido > 0"
        "     AND NULLIF(v.cod_ajuste_credito_presumido, '') IS NOT NULL"
        "     AND (v.tipo_nota = 'E' OR CAST(v.data_emissao AS date) >= DATE '2019-03-01')" + resto;
}
static std::string C197Inicio()
{
    return "SELECT 'C197' \"REG\", substr(a.cod_aj, 1, 10) \"COD_AJ\", max(a.descr) \"DESCR_COMPL_AJ\", a.cod_item \"COD_ITEM\","
        " " + efd::Arredondado("sum(trunc(a.bc, 2))", 2) + " \"VL_BC_ICMS\", " + efd::Arredondado("trunc(a.aliq, 2)", 2) + " \"ALIQ_ICMS\","
        " " + efd::Arredondado("sum(trunc(a.icms, 2))", 2) + " \"VL_ICMS\", " + efd::Arredondado("sum(trunc(a.outros, 2))", 2) + " \"VL_OUTROS\""
        " FROM (";
}
static std::string C197Fim()
{
    return " ) a"
        " GROUP BY a.cod_aj, a.cod_item, trunc(a.aliq, 2)"
        " ORDER BY 2, 4";
}
static std::string ESemAjuste()
{
    return " AND" + SemAjusteDaObservacao();
}

const std::string kRegistroC197 =
    C197Inicio()
    // Rate difference of inputs.
    + C197Difal(C197CodigoDifal(), ESemAjuste())
    + "  UNION ALL"
    + C197Fundersul(ESemAjuste())
    + "  UNION ALL"
    + C197Presumido(ESemAjuste())
    // ICMS relief of inputs and of outputs from March 2019.
    + "  UNION ALL"
    "  SELECT v.cod_ajuste_icms_desonerado, 'ICMS DESONERADO', NULL, v.base_desoneracao_icms,"
    "         v.aliquota_desoneracao_icms, v.valor_desoneracao_icms, 0"
    "    FROM korvo_fis.v_nota_fiscal_icms v JOIN korvo_fis.empresa em ON em.codigo_empresa = v.codigo_empresa"
    "   WHERE v.id_nota_fiscal = :ID_NOTA_FISCAL AND NULLIF(v.cod_ajuste_icms_desonerado, '') IS NOT NULL"
    "     AND v.aliquota_desoneracao_icms > 0 AND v.valor_desoneracao_icms > 0"
    "     AND ((v.tipo_nota = 'E' AND em.gerar_registro_c197 = 1)"
    "          OR (v.tipo_nota = 'S' AND CAST(v.data_emissao AS date) >= DATE '2019-03-01')) AND" + SemAjusteDaObservacao()
    // The document's own adjustments for the given observation.
    + "  UNION ALL"
    "  SELECT aj.cod_ajuste, substr(aj.decricao, 1, 247), NULL, aj.base_calculo_icms, aj.aliquota_icms, aj.valor_icms,"
    "         aj.outros_valores"
    "    FROM korvo_nfe.nota_fiscal_ajuste aj"
    "   WHERE aj.id_nota_fiscal = :ID_NOTA_FISCAL AND" + AjusteComObservacaoPropria("aj") +
    "     AND aj.id_observacao_livro = :ID_OBSERVACAO_LIVRO"
    + C197Fim();

// 3.0.8: the rate difference, the Fundersul and the presumed credit only, once per document.
const std::string kRegistroC197_016 =
    C197Inicio()
    + C197Difal(C197CodigoDifal(), "")
    + "  UNION ALL"
    + C197Fundersul("")
    + "  UNION ALL"
    + C197Presumido("")
    + C197Fim();

// 3.0.6 and 3.0.3: the rate difference under its category's code alone, and the Fundersul.
const std::string kRegistroC197_015 =
    C197Inicio()
    + C197Difal("ce.codigo_ajuste_dif_aliquota", "")
    + "  UNION ALL"
    + C197Fundersul("")
    + C197Fim();


} // namespace

void DefinirConsultasBlocoCFilhos(TCatalogoEFD& c)
{
    c.Definir("Q_RegistroC110", SqlRegistroC110(":ID_NOTA_FISCAL", c.Leiaute()));
    c.Definir("Q_RegistroC113", SqlRegistroC113(":ID_NOTA_FISCAL", c.Leiaute()));
    c.Definir("Q_RegistroC114", SqlRegistroC114(":ID_NOTA_FISCAL", c.Leiaute()));
    c.Definir("Q_RegistroC115", SqlRegistroC115(":ID_NOTA_FISCAL"));
    c.Definir("Q_RegistroC116", SqlRegistroC116(":id_nota_fiscal"));
    c.Definir("Q_RegistroC130", SqlRegistroC130(":id_nota_fiscal", c.Leiaute()));
    c.Definir("Q_RegistroC140", RegistroC140(":id_nota_fiscal"));
    c.Definir("Q_RegistroC141", SqlRegistroC141(c.Leiaute()));
    c.Definir("Q_RegistroC120", SqlRegistroC120(":ID_NOTA_FISCAL"));
    c.Definir("Q_RegistroC160", SqlRegistroC160(":ID_NOTA_FISCAL", c.Leiaute()));
    c.Definir("Q_RegistroC172", kRegistroC172);
    c.Definir("Q_RegistroC191", SqlRegistroC191(c.Leiaute()));
    c.Definir("Q_RegistroC195", SqlRegistroC195(":ID_NOTA_FISCAL", c.Leiaute()));
    c.Definir("Q_RegistroC197", c.Leiaute().Desde("017")   ? kRegistroC197
                                : c.Leiaute().Desde("016") ? kRegistroC197_016
                                                           : kRegistroC197_015);

    // The month forms that block C reads alongside its documents; a record
    // that the writer asks for only under some documents reads only those
    // (the conditions follow the C100 columns it tests).
    // C110 and the records under it: documents with an observation, and where
    // the layout reads them the entries that name documents of their supplies entry.
    const std::string comObservacao = "NULLIF(nf.observacoes, '') IS NOT NULL" +
        (c.Leiaute().DocumentosDaEntradaDeSuprimentos ? " OR" + DocumentosDaEntrada("nf") : std::string());
    const char* const modelo01 = "btrim(nf.modelo) = '01'";
    const char* const modelos01e04 = "btrim(nf.modelo) IN ('01', '04')";
    c.Definir("Q_RegistroC110" + SufixoMes(), SqlFilhoDoMes(SqlRegistroC110(DocumentoDoMes(), c.Leiaute()), comObservacao));
    c.Definir("Q_RegistroC113" + SufixoMes(), SqlFilhoDoMes(SqlRegistroC113(DocumentoDoMes(), c.Leiaute()), comObservacao));
    c.Definir("Q_RegistroC114" + SufixoMes(), SqlFilhoDoMes(SqlRegistroC114(DocumentoDoMes(), c.Leiaute()), comObservacao));
    c.Definir("Q_RegistroC115" + SufixoMes(), SqlFilhoDoMes(SqlRegistroC115(DocumentoDoMes()), comObservacao));
    c.Definir("Q_RegistroC116" + SufixoMes(), SqlFilhoDoMes(SqlRegistroC116(DocumentoDoMes()), comObservacao));
    c.Definir("Q_RegistroC120" + SufixoMes(), SqlFilhoDoMes(SqlRegistroC120(DocumentoDoMes()), modelo01));
    // Records whose rows come only from some documents read only those: their
    // own query needs the same of the document, so no row is left out.
    c.Definir("Q_RegistroC130" + SufixoMes(), SqlFilhoDoMes(SqlRegistroC130(DocumentoDoMes(), c.Leiaute()), DocumentosComC130()));
    c.Definir("Q_RegistroC140" + SufixoMes(), SqlFilhoDoMes(RegistroC140(DocumentoDoMes()), modelo01));
    c.Definir("Q_RegistroC160" + SufixoMes(), SqlFilhoDoMes(SqlRegistroC160(DocumentoDoMes(), c.Leiaute()), modelos01e04));
    c.Definir("Q_RegistroC195" + SufixoMes(),
              SqlFilhoDoMes(SqlRegistroC195(DocumentoDoMes(), c.Leiaute()), DocumentosComC195(c.Leiaute())));
    // Where C172 and C191 are asked for under every item and summary line, the
    // month tells which items and summary keys have any, so that their queries
    // run only there: the items of model 01 outputs, the keys of the FCP rows.
    if (c.Leiaute().Escolhe("C172", "itens_com_c172"))
        c.Definir("Q_ItensComC172" + SufixoMes(),
                  SqlFilhoDoMes("SELECT v.id_item_nota \"ID_ITEM_NOTA\" FROM korvo_fis.v_nota_saida_icms v"
                                " WHERE v.id_nota_fiscal = " + DocumentoDoMes() + " AND v.modelo = '01'",
                                "nf.tipo_nota = 'S' AND nf.modelo = '01'"));
    if (c.Leiaute().Escolhe("C191", "chaves_com_c191"))
        c.Definir("Q_ChavesComC191" + SufixoMes(),
                  SqlFilhoDoMes("SELECT DISTINCT f.cst_icms, f.cfop, f.aliq_icms FROM (" +
                                SqlFcpDosItens(DocumentoDoMes(), c.Leiaute()) + ") f"));

    // The participants that the month's C160 lines and the C113 lines under
    // C110 name, in one statement over the same month forms, for block 0:
    // of the documents that have C100 lines (the view's rows), C113 only under
    // a C100 line whose observation is not blank where C110 follows it (the
    // layout chooses no other rule for C110), as the writer takes them.
    c.Definir("Q_ParticipantesC160",
              "SELECT DISTINCT p.part FROM ("
              " SELECT c160.\"CODIGO_PARTICIPANTE\" part, c160.\"DOC_ID_\" doc FROM (" +
                  c.Sql("Q_RegistroC160" + SufixoMes()) + ") c160"
              " UNION ALL"
              " SELECT c113.\"ID_ENTIDADE\", c113.\"DOC_ID_\" FROM (" + c.Sql("Q_RegistroC113" + SufixoMes()) + ") c113"
              "  JOIN korvo_nfe.nota_fiscal o ON o.id_nota_fiscal = c113.\"DOC_ID_\""
              " WHERE " + std::string(!c.Leiaute().Regras.count("C110") ? "substr(o.observacoes, 1, 247) ~ '[^\\x01- ]' AND " : "") +
              "   c113.\"DOC_ID_\" IN (SELECT c110.\"DOC_ID_\" FROM (" + c.Sql("Q_RegistroC110" + SufixoMes()) +
                  ") c110)"
              ") p WHERE p.part > 0"
              " AND EXISTS (SELECT 1 FROM korvo_fis.v_nota_fiscal_icms v WHERE v.id_nota_fiscal = p.doc)"
              " ORDER BY p.part");
}

} // namespace korvo
