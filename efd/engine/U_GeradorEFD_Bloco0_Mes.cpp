// The month's item rows as block 0's code lists read them: one pass over the
// item view per run, reduced to the few distinct tuples that the lists take,
// so that each list costs what its codes cost and not what the month's rows do.
#include "efd/engine/U_GeradorEFD.h"
#include "efd/engine/U_GeradorEFD_Bloco0_Sql.h"

namespace korvo {

namespace {

// An output that is not an NFC-e (model 65), whose lines name no code; before
// 2.0.13 the file knows no NFC-e and writes a model 65 note as any other.
static std::string ForaNfce(const TLeiauteEFD& l)
{
    return l.Desde("008") ? " AND v.modelo <> '65'" : "";
}

// A row of a document of the period that block 0 lists: inputs, and outputs
// not of model 65, of a valid situation.
static std::string DocumentoDoPeriodo(const TLeiauteEFD& l)
{
    return " v.valido AND (v.entrada OR (v.saida" + ForaNfce(l) + ")) ";
}

// The table's columns with the types of the view's own (the conditions as
// booleans); created once per database session, on the session's first run.
const std::string kCriarCodigosMes =
    "CREATE TEMPORARY TABLE" + CodigosMes() + "AS"
    " SELECT CAST(NULL AS char(1)) lista,"
    "        v.codigo_material, v.codigo_material material_rec, v.codigo_produto, v.descricao, v.unidade_medida,"
    "        v.ncm, v.aliquota_icms, v.codigo_cest, v.gtin,"
    "        true item_e, true item_s, true ajuste_e, true ajuste_s, true mt, true fe,"
    "        v.cfop, true nat,"
    "        v.codigo_empresa, v.id_entidade, v.cod_part, v.uf, v.tipo_pessoa, v.tipo_nota, v.emitente, v.origem,"
    "        v.cnpj_cpf_dest, v.inscricao_estadual_dest, v.id_nota_fiscal id_propriedade_rural,"
    "        true st, true part_e, true part_s,"
    "        v.id_nota_fiscal, v.observacoes,"
    "        v.id_observacao_livro, true obs, true obs_c800, v.cod_cta_item cod_cta"
    "   FROM korvo_fis.v_nota_fiscal_icms v WITH NO DATA";

// The rows of C197 and D197 lines as the layout's records select them.
std::string AjusteEntrada(const TLeiauteEFD& l)
{
    if (l.Desde("017")) return AjusteEntradaDoDia();
    return l.Desde("016") ? AjusteEntradaAnteriorDoDia(CodigoDifalDocumento())
                          : AjusteEntradaAnteriorDoDia(CodigoDifalCategoria());
}
std::string AjusteSaida(const TLeiauteEFD& l)
{
    return l.Desde("017") ? AjusteSaidaDoDia() : AjusteSaidaAnteriorDoDia();
}

// Where the layout reads the documents of a supplies entry, a further branch of
// the columns of 0450: `valor` for a C100 entry of the period that names some.
std::string EntradaComDocumentos(const TLeiauteEFD& l, const std::string& valor)
{
    if (!l.DocumentosDaEntradaDeSuprimentos) return {};
    return " WHEN v.registro_efd = 'C100' AND" + DocumentoDoPeriodo(l) + "AND" + DocumentosDaEntrada("v") +
           SeEscrito(l, {"C110"}) + " THEN " + valor;
}

// A record's rows name their account only where the layout has its COD_CTA.
std::string SeNomeiaConta(const TLeiauteEFD& l, const char* registro)
{
    return IndiceCampo(registro, "COD_CTA", l) < 0 ? " AND false" : "";
}

// The accounts that 0500 declares: those the C170 lines (the items of the
// C100 documents of the models whose items are written) and the D500 lines
// (cancelled ones too; denied and invalidated ones only before "017") name,
// and the one each D100 document of a regular situation names (the greatest
// of its items'). Both conditions are the document's: the first tells that
// its items name their own account, the second gives the document's one.
std::string ContaDosItens(const TLeiauteEFD& l)
{
    return "(v.valido AND v.registro_efd = 'C100' AND v.geraregistroitem = 1"
           " AND btrim(v.modelo) IN ('01', '1B', '04', '55'" + std::string(l.Desde("008") ? "" : ", '65'") + ")" +
           SeNomeiaConta(l, "C170") + ")"
           " OR (v.registro_efd = 'D500'" + std::string(l.Desde("017") ? " AND v.cod_sit NOT IN ('04', '05')" : "") +
           SeNomeiaConta(l, "D500") + ")";
}
std::string ContaDoDocumento(const TLeiauteEFD& l)
{
    return "CASE WHEN v.registro_efd = 'D100' AND v.cod_sit NOT IN ('02', '03', '04', '05')" + SeNomeiaConta(l, "D100") +
           " THEN (SELECT NULLIF(btrim(max(i.cod_cta_item)), '') FROM korvo_nfe.item_nota i"
           "        WHERE i.id_nota_fiscal = v.id_nota_fiscal) END";
}

// The first layouts write no C170 line of an item of quantity 0: it names no item there.
std::string ComQuantidade(const TLeiauteEFD& l)
{
    return l.Desde("005") ? "" : " AND (v.registro_efd <> 'C100' OR v.quantidade <> 0)";
}

// The documents of the given records whose items are listed; D110 lists the
// items of the model 07 notes the company issues (no Guia presents it for
// entries), and the transport service for one whose items are not listed.
const char* const kTransporteD110 = "v.registro_efd = 'D100' AND v.modelo = '07'";
std::string ComItens(const std::string& registros)
{
    return " v.registro_efd IN (" + registros + ") AND v.geraregistroitem = 1";
}
std::string ComTransporte(const std::string& registros)
{
    return " (" + ComItens(registros) + " OR (" + kTransporteD110 + "))";
}

// The item columns of a month's row: the transport service's for a model 07
// note issued whose items are not listed.
std::string ColunasDoItem()
{
    const std::string material = "CASE WHEN v.entrada THEN " + MaterialRecebimento("v") + " END";
    const std::string servico = std::string("v.saida AND ") + kTransporteD110 + " AND v.geraregistroitem = 0";
    auto coluna = [&](const std::string& valor, const std::string& item) {
        return "CASE WHEN " + servico + " THEN " + valor + " ELSE " + item + " END";
    };
    const std::string nome = std::string("CAST(") + efd::kServicoTransporte + " AS varchar)";
    return coluna("NULL", "v.codigo_material") + " codigo_material, " + coluna("NULL", material) + " material_rec, " +
           coluna(nome, "v.codigo_produto") + " codigo_produto, " + coluna(nome, "v.descricao") + " descricao, " +
           coluna("'UN'", "v.unidade_medida") + " unidade_medida, " + coluna("NULL", "v.ncm") + " ncm, " +
           coluna("0", "v.aliquota_icms") + " aliquota_icms, " + coluna("NULL", "v.codigo_cest") + " codigo_cest, " +
           coluna("NULL", "v.gtin") + " gtin,";
}

// The month's documents of the file's companies (MesItens), each with its
// period and void tests and the conditions of block 0's sources that are the
// document's own, told once per document instead of once for each of its item
// rows. The columns are the item view's, read from its tables; as in the view,
// a document names codes only through its item rows. A column stays empty
// where its kind's sources would not take the document (documents without
// observations), and the per-document lookups run only where they are used.
std::string DocumentosDoMes(const TLeiauteEFD& l)
{
    return std::string() +
    "SELECT v.*,"
    // Documents whose items the item records list.
    "       v.entrada AND v.valido AND" + ComItens(RegItensEntrada()) + SeEscrito(l, RegistrosDeItens()) + " item_e,"
    "       v.saida AND v.valido AND" + ComTransporte(RegItensSaida()) + SeEscrito(l, RegistrosDeItens()) + " item_s,"
    // Outputs carried by a transport document that starts in Mato Grosso.
    "       v.saida AND COALESCE(v.situacao_nfe, ' ') NOT IN ('C', 'G')"
    "       AND v.sequencial_nota IN (SELECT t.sequencial_nota_saida FROM korvo_fis.cte t"
    "                                  JOIN korvo_fin.cidade ci ON ci.id_cidade = t.id_cidade_inicio_prestacao"
    "                                 WHERE ci.uf = 'MT')" + SeEscrito(l, {"C170", "D100"}) + " mt,"
    // Purchases from other parties' stock records under categories without a
    // DIPAM code (0200 takes those of the items that inventory or block K name).
    "       v.entrada AND btrim(v.origem) = 'FE' AND COALESCE(v.situacao_nfe, ' ') NOT IN ('C', 'G')"
    "       AND (EXISTS (SELECT 1 FROM korvo_nfe.nota_fiscal nf WHERE nf.id_nota_fiscal = v.id_nota_fiscal"
    "                    AND NULLIF(btrim(nf.codigo_gia_dest), '') IS NOT NULL)"
    "            OR EXISTS (SELECT 1 FROM korvo_pec.propriedade_rural pr"
    "                         JOIN korvo_fin.cidade cp ON cp.id_cidade = pr.id_cidade"
    "                        WHERE pr.id_entidade = v.id_entidade AND NULLIF(btrim(cp.codigo_gia), '') IS NOT NULL))"
    "       AND NOT EXISTS (SELECT 1 FROM korvo_pec.produtor_rural pf WHERE pf.id_entidade = v.id_entidade"
    "                       AND pf.tipo_pessoa = 'A')"
    "       AND NOT EXISTS (SELECT 1 FROM korvo_fis.parametro_livros pl"
    "                       JOIN korvo_fis.parametro_dipam pd ON pd.id_parametro_livro = pl.id_parametro_livro"
    "                      WHERE pl.codigo_empresa = v.codigo_empresa AND pd.tipo_categoria = 'E'"
    "                        AND pd.categoria = v.categoria AND NULLIF(btrim(pd.codigo_ipm), '') IS NOT NULL) fe,"
    // The documents whose items' CFOPs C170 lines name: C100 documents of the models whose items are written.
    "       (v.entrada OR v.saida) AND v.valido AND v.registro_efd = 'C100' AND v.geraregistroitem = 1"
    "       AND btrim(v.modelo) IN ('01', '1B', '04', '55'" + (l.Desde("008") ? "" : ", '65'") + ")" + SeEscrito(l, {"C170"}) + " nat,"
    // The participants of the received and of the issued documents; of the
    // received ones, the property that the document names.
    "       v.entrada AND v.valido AND v.registro_efd IN ('C100', 'C500', 'D100', 'D500')"
    + SeEscrito(l, RegistrosDeDocumentos()) + " part_e,"
    "       CASE WHEN v.entrada AND v.valido AND v.registro_efd IN ('C100', 'C500', 'D100', 'D500')"
    "            THEN (SELECT nf.id_propriedade_rural FROM korvo_nfe.nota_fiscal nf"
    "                   WHERE nf.id_nota_fiscal = v.id_nota_fiscal) END id_propriedade_rural,"
    "       v.saida AND v.valido AND v.registro_efd IN ('C100', 'C500', 'D100', 'D500')" + ForaNfce(l)
    + SemBpeDaExcecao6(l, "v") + SeEscrito(l, RegistrosDeDocumentos()) + " part_s,"
    // Documents of the period with an observation (0450), inputs and outputs
    // not of model 65, where the layout reads them the C100 entries without one
    // that name documents of their supplies entry (their C110 text), and the
    // documents' book observations (C100 and D100, and C800).
    "       CASE WHEN NULLIF(btrim(v.observacoes), '') IS NOT NULL AND" + DocumentoDoPeriodo(l)
    + "            AND v.registro_efd IN ('C100', 'C500', 'D100', 'D500')" + SeEscrito(l, RegistrosDeInformacoes())
    + " THEN v.id_nota_fiscal" + EntradaComDocumentos(l, "v.id_nota_fiscal") + " END id_informado,"
    "       CASE WHEN NULLIF(btrim(v.observacoes), '') IS NOT NULL AND" + DocumentoDoPeriodo(l)
    + "            AND v.registro_efd IN ('C100', 'C500', 'D100', 'D500')" + SeEscrito(l, RegistrosDeInformacoes())
    + " THEN v.observacoes" + EntradaComDocumentos(l, kTextoDocumentosDaEntrada) + " END informacao,"
    // A C100 document's observation is named by C195, a D100's by D195: each only where its layout has it.
    "       v.id_observacao_livro IS NOT NULL AND" + DocumentoDoPeriodo(l)
    + "AND ((v.registro_efd = 'C100'" + SeEscrito(l, {"C195"}) + ") OR (v.registro_efd = 'D100'" + SeEscrito(l, {"D195"}) + ")) obs,"
    "       v.id_observacao_livro IS NOT NULL AND" + DocumentoDoPeriodo(l) + "AND v.registro_efd = 'C800'"
    + SeEscrito(l, {"C855"}) + " obs_c800,"
    "       " + ContaDosItens(l) + " conta_dos_itens,"
    "       " + ContaDoDocumento(l) + " conta_do_documento"
    "  FROM (SELECT nf.id_nota_fiscal, nf.sequencial_nota, nf.codigo_empresa, nf.tipo_nota, nf.modelo, nf.data_emissao,"
    "               nf.situacao_nfe, nf.cod_sit, nf.emitente, nf.registro_efd, nf.gerar_registro_item geraregistroitem,"
    "               nf.origem, nf.categoria, nf.cod_ajuste_difal, nf.cnpj_cpf_dest, nf.inscricao_estadual_dest,"
    "               nf.id_observacao_livro, nf.observacoes,"
    "               e.id_entidade, e.codigo_entidade::text cod_part, e.uf, e.tipo_pessoa,"
    "               nf.tipo_nota = 'E' AND" + EntradaNoPeriodo("nf") + SemBpeDaExcecao6(l, "nf") + " entrada,"
    "               nf.tipo_nota = 'S' AND" + SaidaNoPeriodo("nf") + "saida,"
    "               " + NaoCanceladoDenegadoNemInutilizado("nf") + " valido"
    "          FROM korvo_nfe.nota_fiscal nf"
    "          JOIN korvo_ven.entidade e ON e.id_entidade = nf.id_entidade"
    "          JOIN korvo_fis.empresa emp ON emp.codigo_empresa = nf.codigo_empresa"
    "         WHERE" + MesItens("nf") + " OFFSET 0) v"
    " WHERE v.entrada OR v.saida OFFSET 0";
}

// The month's item rows, each with its document's conditions and those of
// the sources that depend on the item, reduced in one pass to each kind's
// distinct tuples.
std::string SqlCodigosMes(const TLeiauteEFD& l)
{
    return std::string() +
    "INSERT INTO" + CodigosMes()
    + "SELECT CASE WHEN GROUPING(r.codigo_material) = 0 THEN 'I' WHEN GROUPING(r.cfop) = 0 THEN 'N'"
    "            WHEN GROUPING(r.id_entidade) = 0 THEN 'P' WHEN GROUPING(r.id_nota_fiscal) = 0 THEN 'D'"
    "            WHEN GROUPING(r.cod_cta) = 0 THEN 'A' ELSE 'O' END,"
    "       r.codigo_material, r.material_rec, r.codigo_produto, r.descricao, r.unidade_medida, r.ncm,"
    "       r.aliquota_icms, r.codigo_cest, r.gtin, r.item_e, r.item_s, r.ajuste_e, r.ajuste_s, r.mt, r.fe,"
    "       r.cfop, r.nat,"
    "       r.codigo_empresa, r.id_entidade, r.cod_part, r.uf, r.tipo_pessoa, r.tipo_nota, r.emitente, r.origem,"
    "       r.cnpj_cpf_dest, r.inscricao_estadual_dest, r.id_propriedade_rural,"
    "       r.st, r.part_e, r.part_s,"
    "       r.id_nota_fiscal, r.observacoes,"
    "       r.id_observacao_livro, r.obs, r.obs_c800, r.cod_cta"
    "  FROM (SELECT " + ColunasDoItem() +
    // Items of the item records, and rows of the C197 and D197 adjustments.
    "               v.item_e" + ComQuantidade(l) + " item_e,"
    "               v.item_s" + ComQuantidade(l) + " item_s,"
    "               v.entrada AND v.valido AND" + AjusteEntrada(l) + SeEscrito(l, RegistrosDeAjustes()) + " ajuste_e,"
    "               v.saida AND v.valido AND" + AjusteSaida(l) + SeEscrito(l, RegistrosDeAjustes()) + " ajuste_s,"
    "               v.mt, v.fe, v.cfop, v.nat,"
    "               v.codigo_empresa, v.id_entidade, v.cod_part, v.uf, v.tipo_pessoa, v.tipo_nota, v.emitente, v.origem,"
    "               v.cnpj_cpf_dest, v.inscricao_estadual_dest,"
    // ICMS-ST rows of the period, whatever their record.
    "               (v.entrada OR v.saida) AND v.aliquota_icms_st > 0 st,"
    "               v.part_e, v.id_propriedade_rural, v.part_s,"
    "               v.id_informado id_nota_fiscal, v.informacao observacoes,"
    "               v.id_observacao_livro, v.obs, v.obs_c800,"
    "               CASE WHEN v.conta_dos_itens THEN NULLIF(btrim(v.cod_cta_item), '') ELSE v.conta_do_documento END cod_cta"
    "          FROM (SELECT d.*, i.id_item_nota, i.codigo_material, i.codigo_produto, i.descricao, i.unidade_medida,"
    "                       i.gtin, i.ncm, i.aliquota_icms, i.codigo_cest, i.cfop, i.quantidade,"
    "                       i.aliquota_icms_diferencial, i.aliquota_icms_st, i.cod_cta_item"
    "                  FROM (" + DocumentosDoMes(l) + ") d"
    "                  JOIN korvo_nfe.item_nota i ON i.id_nota_fiscal = d.id_nota_fiscal) v) r"
    " GROUP BY GROUPING SETS ("
    "   (r.codigo_material, r.material_rec, r.codigo_produto, r.descricao, r.unidade_medida, r.ncm, r.aliquota_icms,"
    "    r.codigo_cest, r.gtin, r.item_e, r.item_s, r.ajuste_e, r.ajuste_s, r.mt, r.fe),"
    "   (r.cfop, r.nat),"
    "   (r.codigo_empresa, r.id_entidade, r.cod_part, r.uf, r.tipo_pessoa, r.tipo_nota, r.emitente, r.origem,"
    "    r.cnpj_cpf_dest, r.inscricao_estadual_dest, r.id_propriedade_rural, r.st, r.part_e, r.part_s),"
    "   (r.id_nota_fiscal, r.observacoes),"
    "   (r.id_observacao_livro, r.obs, r.obs_c800),"
    "   (r.cod_cta))";
}

} // namespace

void DefinirConsultasBloco0Mes(TCatalogoEFD& c)
{
    c.Definir("Q_CodigosMes_Existe", "SELECT to_regclass('pg_temp.efd_codigos_mes') IS NOT NULL existe");
    c.Definir("Q_CodigosMes_Criar", kCriarCodigosMes);
    // Nothing stays from an earlier run: each run fills the table anew.
    c.Definir("Q_CodigosMes_Limpar", "TRUNCATE" + CodigosMes());
    c.Definir("Q_CodigosMes", SqlCodigosMes(c.Leiaute()));
    // The lists join the few tuples to the registers: plans from their true size.
    c.Definir("Q_CodigosMes_Analisar", "ANALYZE" + CodigosMes());
    // The session's work memory raised to a floor for a statement (a larger
    // setting of the host's stays), and given back after it.
    c.Definir("Q_MemoriaDeTrabalho",
              "SELECT current_setting('work_mem') anterior,"
              " set_config('work_mem', CASE WHEN pg_size_bytes(current_setting('work_mem')) < pg_size_bytes(:valor)"
              " THEN :valor ELSE current_setting('work_mem') END, false) atual");
    c.Definir("Q_MemoriaDeTrabalho_Restaurar", "SELECT set_config('work_mem', :valor, false) atual");
}

} // namespace korvo
