// The record queries of the staged generator: the reference catalogue with the
// codes of block 0 read from the staging table instead of scratch-table keys.
#include "efd/current/U_ExportacaoEFD318_V2.h"
#include "core/Exceptions.h"

#include <regex>
#include <stdexcept>

namespace korvo {

namespace {

// Each scratch-table key that the staged run leaves empty, by the column the
// reference query reads, and the staging column that holds those codes.
struct TChaveColuna {
    int chave;
    const char* coluna;  // numero or caracter
    const char* expressao;
};
const TChaveColuna kChaves[] = {
    {6, "numero", "t.codigo_material"},
    {8, "numero", "t.codigo_material_inscricao"},
    {9, "caracter", "btrim(t.descricao_item)"},
    {10, "caracter", "btrim(t.codigo_produto)"},
    {11, "caracter", "btrim(t.unid)"},
    {13, "caracter", "btrim(t.cod_part)"},
    {92, "caracter", "btrim(t.codigo_produto_insumos)"},
};

// Participants as entity ids: only the staged codes that are whole numbers.
const char* const kParticipantesComoNumero =
    "SELECT CAST(btrim(t.cod_part) AS numeric) FROM korvo_fis.temp_movimento_efd_icms_ipi t "
    "WHERE btrim(t.cod_part) ~ '^[0-9]+$'";

std::string DoTemp(int chave, const std::string& coluna)
{
    if (chave == 13 && coluna == "numero") return kParticipantesComoNumero;
    for (const TChaveColuna& c : kChaves) {
        if (c.chave != chave) continue;
        if (coluna != c.coluna) break;
        return std::string("SELECT ") + c.expressao + " FROM korvo_fis.temp_movimento_efd_icms_ipi t WHERE " +
               c.expressao + " IS NOT NULL";
    }
    throw std::logic_error("chave " + std::to_string(chave) + " lida por " + coluna + " sem coluna de movimento");
}

bool ChaveDoTemp(int chave)
{
    if (chave == 2) return true;  // the record counts, replaced by the staged lines' own count
    for (const TChaveColuna& c : kChaves)
        if (c.chave == chave) return true;
    return false;
}

// The joint items of key 92 with their finished quantities: the staged K291
// lines carry the item, and their quantity field is the same quantity.
const char* const kItensConjuntosComPeso =
    "SELECT ci.caracter codigo_produto, ci.numero peso FROM korvo.clausula_in ci WHERE ci.chave = 92";
const char* const kItensConjuntosDoTemp =
    "SELECT btrim(t.codigo_produto_insumos) codigo_produto, "
    "CAST(replace(split_part(t.linha_arquivo1, '|', 4), ',', '.') AS numeric) peso "
    "FROM korvo_fis.temp_movimento_efd_icms_ipi t WHERE t.registro = 'K291' AND t.codigo_produto_insumos IS NOT NULL";

// The selects of a key in one query text, replaced by those of the staging table.
std::string LeDoTemp(const std::string& nome, const std::string& consulta)
{
    std::string sql = consulta;
    for (std::size_t p; (p = sql.find(kItensConjuntosComPeso)) != std::string::npos;)
        sql.replace(p, std::char_traits<char>::length(kItensConjuntosComPeso), kItensConjuntosDoTemp);
    static const std::regex selecao(
        R"(SELECT\s+(?:\w+\.)?(numero|caracter)\s+FROM\s+korvo\.clausula_in(?:\s+\w+)?\s+WHERE\s+(?:\w+\.)?chave\s*=\s*(\d+)\b)",
        std::regex::icase);
    std::string saida;
    auto inicio = sql.cbegin();
    for (std::sregex_iterator it(sql.begin(), sql.end(), selecao), fim; it != fim; ++it) {
        const std::smatch& m = *it;
        const int chave = std::stoi(m[2].str());
        saida.append(inicio, m[0].first);
        if (ChaveDoTemp(chave)) {
            std::string coluna = m[1].str();
            for (char& ch : coluna) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            saida += DoTemp(chave, coluna);
        } else {
            saida.append(m[0].first, m[0].second);
        }
        inicio = m[0].second;
    }
    saida.append(inicio, sql.cend());
    // Any other way of reading those keys would read an empty key: stop at once.
    static const std::regex resto(R"(clausula_in[^()]*chave\s*=\s*(\d+)\b)", std::regex::icase);
    for (std::sregex_iterator it(saida.begin(), saida.end(), resto), fim; it != fim; ++it)
        if (ChaveDoTemp(std::stoi((*it)[1].str())))
            throw std::logic_error(nome + " lê a chave " + (*it)[1].str() + " da korvo.clausula_in");
    return saida;
}

// Block 9's record counts over the staged lines, codes in byte order (digits before letters).
const char* const kRegistro9900 =
    "SELECT /*PRG# 8819*/ '9900' REG, registro REG_BLC, count(registro) QTD_REG_BLC "
    "FROM korvo_fis.temp_movimento_efd_icms_ipi WHERE ordem_tipo_registro > 0 AND registro IS NOT NULL "
    "GROUP BY registro, ordem_tipo_registro ORDER BY registro COLLATE \"C\"";

} // namespace

const TCatalogoEFD& CatalogoEFD019Etapas()
{
    static const TCatalogoEFD catalogo = [] {
        const TCatalogoEFD& referencia = CatalogoEFD019();
        TCatalogoEFD c = referencia;
        c.Definir("Q_Registro9900", kRegistro9900);
        for (const std::string& nome : referencia.Nomes()) {
            if (nome == "Q_REGISTRO9900") continue;
            const std::string& sql = referencia.Sql(nome);
            std::string staged = LeDoTemp(nome, sql);
            if (staged == sql) continue;
            const TCatalogoEFD::AntesDeAbrir* antes = referencia.Evento(nome);
            c.Definir(nome, std::move(staged), antes ? *antes : TCatalogoEFD::AntesDeAbrir{});
        }
        return c;
    }();
    return catalogo;
}

} // namespace korvo
