#pragma once
// The SQL vocabulary of the declarations' record queries: each function's
// name says its rule; the period's rules are the ones the engines share
// (frame/dados). Program text only; values reach the SQL as parameters.
#include "frame/dados/U_FormatosSql.h"

#include <string>

namespace korvo::declaracao {

using sql::NosDiasDoPeriodo;

// ---- amounts -----------------------------------------------------------------
// An amount as the fixed-width files write it: its cents as digits, zeros on
// the left up to the width; a negative amount keeps its sign and a wider one
// all its digits, so that the record writer refuses it by field.
inline std::string Centavos(const std::string& x, int largura)
{
    return "korvo_fis.gia_centavos(" + x + ", " + std::to_string(largura) + ")";
}
// A zero amount of that width, as a text.
inline std::string ZeroEmCentavos(int largura) { return "'" + std::string(static_cast<size_t>(largura), '0') + "'"; }
// An expression whose null reads 0.
inline std::string OuZero(const std::string& x) { return "COALESCE(" + x + ", 0)"; }

// ---- companies -----------------------------------------------------------------
// A company column within the group of :codigo_empresa (the companies of its
// CNPJ and state registration): without the company itself, which a company
// lacking either has no group to be in, and with it.
inline std::string NoGrupoDaEmpresa(const std::string& coluna)
{
    return coluna + " IN (SELECT korvo_fis.empresas_grupo(:codigo_empresa))";
}
inline std::string NoGrupoComAEmpresa(const std::string& coluna)
{
    return coluna + " IN (SELECT korvo_fis.empresas_grupo(:codigo_empresa) UNION SELECT CAST(:codigo_empresa AS numeric))";
}
// A state registration as a declaration writes it: its digits, zeros on the
// left up to the width; one of more digits comes whole, for its field to refuse.
inline std::string Inscricao(const std::string& coluna, int largura)
{
    return "korvo_fis.declaracao_inscricao(" + coluna + ", " + std::to_string(largura) + ")";
}

// ---- the period's documents --------------------------------------------------------
// A document view's id column among the documents that condicao picks (written
// on the documents' alias nf_mes: a side's company, its dates in the period), as
// a list: a superset of what the query's own rules keep, so the rows are the
// same, each document's items read by their index. Joined to the month's
// documents by their dates, the planner hashed every item row of the table once
// the table held a few other months.
inline std::string NosDocumentos(const std::string& id, const std::string& condicao)
{
    return id + " = ANY (ARRAY(SELECT nf_mes.id_nota_fiscal FROM korvo_nfe.nota_fiscal nf_mes WHERE " + condicao + "))";
}

// ---- participants ----------------------------------------------------------------
// A participant who is a person (a CPF, no state registration): its entity
// kind or its person type says "F".
inline std::string PessoaFisica(const std::string& tipoEntidade, const std::string& tipoPessoa)
{
    return "(" + tipoEntidade + " = 'F' OR " + tipoPessoa + " = 'F')";
}

// ---- documents -------------------------------------------------------------------
// A document of the fiscal views (alias v) neither cancelled nor denied, and
// one whose accounting value counts.
inline std::string NotaValida(const std::string& v) { return "COALESCE(" + v + ".situacao_nfe, ' ') NOT IN ('C', 'G')"; }
inline std::string ValorContabilNaoIsento(const std::string& v)
{
    return "COALESCE(" + v + ".isenta_valor_contabil, 0) <> 1";
}
inline std::string NotaValidaNaoIsenta(const std::string& v) { return NotaValida(v) + " AND " + ValorContabilNaoIsento(v); }
// The day an entry is booked by: the later of its entry and its issue.
inline std::string DataDaEntrada(const std::string& v)
{
    return "greatest(" + v + ".data_saida_entrada, " + v + ".data_emissao)";
}
// A producer entry's taxes count in the books when the company's parameters
// (pp) say so (1 when unset), and its note (nf) is a return when it says so.
inline std::string ProdutorLancaImposto() { return "COALESCE(pp.imprime_imposto_livros, 1)"; }
inline std::string NotaDeDevolucao() { return "COALESCE(nf.imprime_nota_devolucao, 0)"; }

// ---- the assessment ------------------------------------------------------------------
// The sum of a period's adjustment entries of a kind ('D' debits, 'C'
// credits), reversals left out; id is the period row's id.
inline std::string AjustesDoPeriodo(const std::string& tipo, const std::string& id)
{
    return "(SELECT COALESCE(sum(i.valor), 0) FROM korvo_fis.apuracao_icms_item i\n"
           "   JOIN korvo_fis.historico_icms h ON h.id_historico_icms = i.id_historico_icms\n"
           "  WHERE i.id_apuracao_icms = " +
           id + " AND h.tipo = '" + tipo + "' AND h.estorno = 0)";
}

} // namespace korvo::declaracao
