#pragma once
#include "db/Query.h"
#include "efd/engine/U_GeradorEFD_Formatos.h"
#include "efd/engine/U_LeiauteEFD.h"
#include "efd/engine/U_RegistrosEFD.h"

#include <cstdint>
#include <string>
#include <vector>

// SQL fragments shared by the record queries of blocks 0 and C; the catalogue
// composes each query's text once.

namespace korvo {

// A source of block 0's lists holds only where one of the records that name
// its codes is written in the layout: " AND false" otherwise, nothing when it holds.
inline std::string SeEscrito(const TLeiauteEFD& l, const std::vector<const char*>& registros)
{
    for (const char* r : registros)
        if (const TRegistroEFD* reg = RegistroEFD(r); reg && reg->Existe(l)) return "";
    return " AND false";
}
// The records that name the codes of the month's item rows and of their documents.
inline std::vector<const char*> RegistrosDeItens() { return {"C170", "C470", "C510", "D510"}; }
inline std::vector<const char*> RegistrosDeAjustes() { return {"C197", "D197"}; }
inline std::vector<const char*> RegistrosDeDocumentos() { return {"C100", "C500", "D100", "D500"}; }
inline std::vector<const char*> RegistrosDeInformacoes() { return {"C110", "C500", "D100", "D500"}; }

// Day of a document row: inputs by the later of entry and issue date.
inline std::string DiaDaEntrada(const std::string& v)
{
    return "CAST(GREATEST(" + v + ".data_saida_entrada, " + v + ".data_emissao) AS date)";
}
inline std::string DiaDaSaida(const std::string& v)
{
    return "CAST(" + v + ".data_emissao AS date)";
}
// A document of the period as a range that the indexes of the documents'
// dates serve (the same days as above).
inline std::string EntradaNoPeriodo(const std::string& v)
{
    return efd::NosDiasDoPeriodo("GREATEST(" + v + ".data_saida_entrada, " + v + ".data_emissao)");
}
inline std::string SaidaNoPeriodo(const std::string& v) { return efd::NosDiasDoPeriodo(v + ".data_emissao"); }

// D100's Exceção 6 from Guia 2.0.22 ("012") on: "Para bilhete de passagem
// eletrônico (BP-e), modelo 63: no registro D100, não devem ser informados os
// campos COD_PART, SUB, IND_FRT. [...] Os BP-e não devem ser escriturados nas
// entradas." Whether a document row of `v` is such a BP-e ("false" before).
inline std::string BpeDaExcecao6(const TLeiauteEFD& l, const std::string& v)
{
    return l.Desde("012") ? "(" + v + ".registro_efd = 'D100' AND " + v + ".modelo = '63')" : "false";
}
// The same rows left out: nothing before "012".
inline std::string SemBpeDaExcecao6(const TLeiauteEFD& l, const std::string& v)
{
    return l.Desde("012") ? " AND NOT " + BpeDaExcecao6(l, v) + " " : "";
}

// Void situations (cancelled, cancelled late, denied, voided numbering).
inline std::string NaoCanceladoDenegadoNemInutilizado(const std::string& v)
{
    return " " + v + ".cod_sit NOT IN (" + efd::kSituacoesSemValores + ") ";
}

// The document issuer as the layout codes it: 0 own issue, 1 third party.
inline std::string IndEmitOuEmitente(const std::string& v)
{
    return "CASE " + v + ".emitente WHEN 'P' THEN '0' WHEN 'T' THEN '1' ELSE " + v + ".emitente END";
}

// Item code of an input item (its material's main product, else "M" and
// the material) and of an output item (its product).
inline std::string CodItemEntrada(const std::string& v, const std::string& p)
{
    return "COALESCE(" + p + ".codigo_produto, " + v + ".codigo_produto, 'M' || " + v + ".codigo_material::text)";
}
inline std::string CodItemSaida(const std::string& v)
{
    return "COALESCE(" + v + ".codigo_produto, 'M' || " + v + ".codigo_material::text)";
}

// The material an input item stands for: a cattle item's is the receiving
// material of its species, any other item's its own.
inline std::string MaterialRecebimento(const std::string& v)
{
    return "(SELECT ea.codigo_material_recebimento FROM korvo_pec.item_especie_nota ien"
        " JOIN korvo_pec.especie_abate ea ON ea.codigo_especie = ien.codigo_especie"
        " WHERE ien.id_item_nota = " + v + ".id_item_nota)";
}
inline std::string MaterialEntrada(const std::string& v)
{
    return "COALESCE(" + MaterialRecebimento(v) + ", " + v + ".codigo_material)";
}

// The month's item rows as block 0's code lists take them: one session
// table per database session, filled once per run (Q_CodigosMes) with the
// distinct tuples of each list's columns, each tuple with the conditions of
// the sources that take it. Its row kinds (column lista): 'I' items, units
// and conversions; 'N' the CFOPs of natures; 'P' participants and ICMS-ST
// candidates; 'D' documents with observations; 'O' book observations.
inline std::string CodigosMes()
{
    return " pg_temp.efd_codigos_mes ";
}

// The main product of an item's material.
inline std::string ProdutoPrincipal(const std::string& v, const std::string& p)
{
    return " LEFT JOIN korvo_ven.produto " + p + " ON " + p + ".codigo_material = " + v + ".codigo_material AND " + p + ".principal = 1 "
        "AND " + p + ".codigo_produto = (SELECT min(pp.codigo_produto) FROM korvo_ven.produto pp "
        "WHERE pp.codigo_material = " + v + ".codigo_material AND pp.principal = 1) ";
}

// Six-digit information code from the last six digits of an id.
inline std::string CodInfDoId(const std::string& x)
{
    return "to_char(mod(" + x + ", 1000000), 'FM000000')";
}
// COD_INF of a document v with free-text observations: the code 0450
// declares for them (its book observation is a 0460 code, which C195 and
// D195 name); blank without them.
inline std::string CodInfDocumento(const std::string& v)
{
    return "CASE WHEN NULLIF(btrim(" + v + ".observacoes), '') IS NOT NULL THEN " + CodInfDoId(v + ".id_nota_fiscal") + " ELSE ' ' END";
}
// An entry note nf that names other documents on its supplies entry screen.
// Where the layout reads them, C113 lists those documents, and C110 and 0450
// carry the text below for the note when it has no observation of its own.
inline std::string DocumentosDaEntrada(const std::string& nf)
{
    return " " + nf + ".tipo_nota = 'E' AND EXISTS (SELECT 1 FROM korvo_mat.nota_entrada_documentos de_"
        " WHERE de_.sequencial_nota_entrada = " + nf + ".sequencial_nota) ";
}
inline constexpr const char* kTextoDocumentosDaEntrada = "'NOTA SUPRIMENTOS REFERENCIADA'";
// A document adjustment aj that carries an observation of its own (Portaria
// CAT 66, electricity bills): C195 writes it, and C197 its lines under it.
inline std::string AjusteComObservacaoPropria(const std::string& aj)
{
    return " " + aj + ".tipo_ajuste IN ('PC', 'EE')";
}
// A free text on one line, cut to n.
inline std::string TextoEmUmaLinha(const std::string& x, const std::string& n)
{
    return "substr(btrim(translate(" + x + ", E'\\r\\n\\t', '   ')), 1, " + n + ")";
}

// Assets with a CIAP ledger row in the period, those written off before it
// too when asked.
inline std::string BemCiap(const std::string& b, bool comBaixadosAntes)
{
    return " " + b + ".codigo_empresa" + efd::NaListaDasEmpresasDoArquivo()
        + (comBaixadosAntes ? std::string() : " AND (" + b + ".data_baixa IS NULL OR CAST(" + b + ".data_baixa AS date) >= :data_inicial)")
        + " AND EXISTS (SELECT 1 FROM korvo_fis.conta_corrente_ciap cc WHERE cc.id_bem = " + b + ".id_bem"
        " AND" + efd::NosDiasDoPeriodo("cc.data_referencia") + ") ";
}
// Not written off before the period.
inline std::string BemCiap(const std::string& b) { return BemCiap(b, false); }
// As the layout's G125 lists them: up to 2.0.9B those written off before the period too.
inline std::string BemCiap(const std::string& b, const TLeiauteEFD& l) { return BemCiap(b, !l.Desde("007")); }

// Document rows of the period that write item records: inputs of the given
// records and outputs of the given records.
inline std::string ItensEntrada(const std::string& registros)
{
    return " v.codigo_empresa" + efd::NaListaDasEmpresasDoArquivo() + " AND v.registro_efd IN (" + registros + ") AND v.geraregistroitem = 1"
        " AND " + EntradaNoPeriodo("v") + " AND" + NaoCanceladoDenegadoNemInutilizado("v");
}
inline std::string ItensSaida(const std::string& registros)
{
    return " v.codigo_empresa" + efd::NaListaDasEmpresasDoArquivo() + " AND v.registro_efd IN (" + registros + ") AND v.geraregistroitem = 1"
        " AND " + SaidaNoPeriodo("v") + " AND" + NaoCanceladoDenegadoNemInutilizado("v");
}
// Document rows of the period with C197 or D197 lines, with or without item
// records: inputs with a rate difference and electricity bills, with a book
// observation, and D100 documents with a book observation, of companies that
// write those lines. The _DO_DIA forms hold what sets those rows apart among
// the valid rows of the period's days of the file's companies.
inline std::string AjusteEntradaDoDia()
{
    return " v.id_observacao_livro IS NOT NULL AND COALESCE(v.situacao_nfe, ' ') NOT IN ('C', 'G')"
        " AND (EXISTS (SELECT 1 FROM korvo_fis.empresa ea"
        " WHERE ea.codigo_empresa = v.codigo_empresa AND ((v.registro_efd = 'C100' AND ea.gerar_registro_c197 = 1"
        " AND v.aliquota_icms_diferencial > 0) OR (v.registro_efd = 'D100' AND ea.gerar_registro_d197 = 1)))"
        " OR (v.registro_efd = 'C100' AND EXISTS (SELECT 1 FROM korvo_mat.categoria_nota_entrada ca"
        " WHERE ca.sequencial_categoria_entrada = v.categoria AND ca.nota_energia_eletrica = 1)))";
}
inline std::string AjusteSaidaDoDia()
{
    return " v.id_observacao_livro IS NOT NULL AND EXISTS (SELECT 1 FROM korvo_fis.empresa ea"
        " WHERE ea.codigo_empresa = v.codigo_empresa AND ((v.registro_efd = 'D100' AND ea.gerar_registro_d197 = 1)"
        " OR (v.registro_efd = 'C100' AND ea.gerar_registro_c197 = 1 AND EXISTS (SELECT 1 FROM korvo_nfe.item_nota fi"
        " WHERE fi.id_item_nota = v.id_item_nota AND fi.valor_fundersul > 0))))";
}
// Before "017" C197 and D197 have no lines of their own for electricity
// bills: an input row counts only where its rate difference gives a C197 or
// D197 line (the company writes that record, the line has its adjustment code,
// given by `codigo`), an output row only where its Fundersul contribution
// does (D197 only under an order category), as those records select them.
inline std::string AjusteEntradaAnteriorDoDia(const std::string& codigo)
{
    return " v.id_observacao_livro IS NOT NULL AND COALESCE(v.situacao_nfe, ' ') NOT IN ('C', 'G')"
        " AND v.registro_efd IN ('C100', 'D100') AND v.aliquota_icms_diferencial > 0"
        " AND EXISTS (SELECT 1 FROM korvo_fis.empresa ea WHERE ea.codigo_empresa = v.codigo_empresa"
        " AND CASE v.registro_efd WHEN 'C100' THEN ea.gerar_registro_c197 ELSE ea.gerar_registro_d197 END = 1)"
        " AND " + codigo + " IS NOT NULL";
}
// The adjustment code of a rate difference: from "016" the document's own first.
inline std::string CodigoDifalCategoria()
{
    return "(SELECT ca.codigo_ajuste_dif_aliquota FROM korvo_mat.categoria_nota_entrada ca"
        " WHERE ca.sequencial_categoria_entrada = v.categoria)";
}
inline std::string CodigoDifalDocumento()
{
    return "COALESCE(NULLIF(btrim(v.cod_ajuste_difal), ''), " + CodigoDifalCategoria() + ")";
}
inline std::string AjusteSaidaAnteriorDoDia()
{
    return " v.id_observacao_livro IS NOT NULL AND CAST(v.data_emissao AS date) >= DATE '2019-03-01'"
        " AND (v.registro_efd = 'C100' OR (v.registro_efd = 'D100'"
        " AND EXISTS (SELECT 1 FROM korvo_ven.categoria_pedido cpa WHERE cpa.categoria = v.categoria)))"
        " AND EXISTS (SELECT 1 FROM korvo_nfe.item_nota fi WHERE fi.id_item_nota = v.id_item_nota AND fi.valor_fundersul > 0)";
}
// The same with the period's days, validity and companies.
inline std::string AjusteEntradaNoPeriodo(const std::string& doDia)
{
    return " v.codigo_empresa" + efd::NaListaDasEmpresasDoArquivo() + " AND " + EntradaNoPeriodo("v") + " AND" + NaoCanceladoDenegadoNemInutilizado("v") + " AND" + doDia;
}
inline std::string AjusteSaidaNoPeriodo(const std::string& doDia)
{
    return " v.codigo_empresa" + efd::NaListaDasEmpresasDoArquivo() + " AND " + SaidaNoPeriodo("v") + " AND" + NaoCanceladoDenegadoNemInutilizado("v") + " AND" + doDia;
}
inline std::string ItensAjusteEntrada()
{
    return AjusteEntradaNoPeriodo(AjusteEntradaDoDia());
}
inline std::string ItensAjusteSaida()
{
    return AjusteSaidaNoPeriodo(AjusteSaidaDoDia());
}
inline std::string ItensAjusteEntradaAnterior(const std::string& codigo)
{
    return AjusteEntradaNoPeriodo(AjusteEntradaAnteriorDoDia(codigo));
}
inline std::string ItensAjusteSaidaAnterior()
{
    return AjusteSaidaNoPeriodo(AjusteSaidaAnteriorDoDia());
}
// The month's item rows, inputs and outputs, read once for a list that takes
// codes from both: inputs by their day of entry, outputs by their issue. The
// month's documents are found by the date indexes alone and the company tested
// on that list (the company list, which the planner cannot see through, would
// otherwise be ANDed in through an index over every document of the company),
// and their rows are read by document id.
inline std::string MesItens(const std::string& v)
{
    return " " + v + ".id_nota_fiscal = ANY (ARRAY(SELECT m.id_nota_fiscal"
        " FROM (SELECT nf.id_nota_fiscal, nf.codigo_empresa FROM korvo_nfe.nota_fiscal nf"
        " WHERE (nf.tipo_nota = 'E' AND" + EntradaNoPeriodo("nf") + ") OR (nf.tipo_nota = 'S' AND" + SaidaNoPeriodo("nf") + ")"
        " OFFSET 0) m WHERE m.codigo_empresa" + efd::NaListaDasEmpresasDoArquivo() + ")) ";
}
// A row of a document of the period of the given records: inputs by the day
// of entry, outputs by the day of issue and not of model 65.
inline std::string DocDoMes(const std::string& registros)
{
    return " v.codigo_empresa" + efd::NaListaDasEmpresasDoArquivo() + " AND v.registro_efd IN (" + registros + ") AND" + NaoCanceladoDenegadoNemInutilizado("v")
        + " AND ((v.tipo_nota = 'E' AND " + EntradaNoPeriodo("v") + ")"
        " OR (v.tipo_nota = 'S' AND v.modelo <> '65' AND " + SaidaNoPeriodo("v") + ")) ";
}

// An input C500 has no item lines (C510 belongs to outputs), so its items name no code of block 0.
// The documents whose items an item record names: no record lists a
// transport document's items, and D510 those of the company's own
// communication bills only.
inline std::string RegItensEntrada()
{
    return "'C100', 'C400'";
}
inline std::string RegItensSaida()
{
    return "'C100', 'C300', 'C400', 'C500', 'D500'";
}

// A query that runs once per parent row keeps one server-side statement.
inline void AbrePreparada(TQuery& q)
{
    if (!q.Prepared()) q.Prepare();
    q.Open();
}

} // namespace korvo
