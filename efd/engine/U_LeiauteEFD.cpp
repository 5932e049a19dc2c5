#include "efd/engine/U_LeiauteEFD.h"

#include <stdexcept>

namespace korvo {

const std::vector<TLeiauteEFD>& LeiautesEFD()
{
    // Block C before 3.1.6: each child of C100 is written for every document whose
    // query has rows, whatever its model, observations, item flag or poverty-fund
    // total (C172 and C191 where the month has any); before 3.1.2 C197 also
    // follows a document's first C195 only.
    static const std::map<std::string, std::string> kFilhosC100Ate017 = {
        {"C110", "sempre"}, {"C140", "sempre"}, {"C160", "sempre"}, {"C170", "sempre"},
        {"C172", "itens_com_c172"}, {"C190", "sempre"}, {"C191", "chaves_com_c191"},
    };
    static const std::map<std::string, std::string> kBlocoCAte016 = [] {
        auto m = kFilhosC100Ate017;
        m["C197"] = "primeira_c195";
        return m;
    }();
    // Columns: code, caption, window, staged window, COD_VER, companies, production with a
    // partial block K, key 92 with quantities, offal per K291 row, IND_TP_LEIAUTE,
    // audit of orders without consumption, 0150 name and number cuts, the price
    // table read from its entry, items without NCM in the report, the rules chosen
    // for the records of the blocks.
    static const std::vector<TLeiauteEFD> t = {
        {"014", "Escrituração Fiscal Digital - V. 3.0.3", "F_ExportacaoEFD303", "", "'014'", TEmpresasEFD::Empresa,
         false, false, true, false, false, 0, 0, true, false, kBlocoCAte016},
        {"015", "Escrituração Fiscal Digital - V. 3.0.6", "F_ExportacaoEFD306", "", "'015'", TEmpresasEFD::Empresa,
         false, false, true, false, false, 0, 0, true, false, kBlocoCAte016},
        {"016", "Escrituração Fiscal Digital - V. 3.0.8", "F_ExportacaoEFD308", "", "'016'", TEmpresasEFD::Cnpj,
         false, false, true, false, false, 60, 10, true, false, kBlocoCAte016},
        {"017", "Escrituração Fiscal Digital - V. 3.1.2", "F_ExportacaoEFD312", "", "'017'",
         TEmpresasEFD::CnpjEInscricaoAparados, true, false, true, true, false, 60, 60, true, true, kFilhosC100Ate017},
        {"018", "Escrituração Fiscal Digital - V. 3.1.6", "F_ExportacaoEFD316", "",
         "CASE WHEN CAST(a.data_inicial AS date) >= DATE '2024-01-01' THEN '018' ELSE '017' END",
         TEmpresasEFD::CnpjEInscricaoAparados, false, false, true},
        {"019", "Escrituração Fiscal Digital - V. 3.1.6", "F_ExportacaoEFD318", "F_ExportacaoEFD318_V2",
         "CASE WHEN CAST(a.data_inicial AS date) >= DATE '2025-01-01' THEN '019' ELSE '018' END",
         TEmpresasEFD::CnpjEInscricao, true, true, false},
    };
    return t;
}

const TLeiauteEFD* LeiauteEFD(const std::string& codigo)
{
    for (const TLeiauteEFD& l : LeiautesEFD())
        if (l.Codigo == codigo) return &l;
    return nullptr;
}

const TLeiauteEFD& LinhaLeiauteEFD(const std::string& codigo)
{
    if (const TLeiauteEFD* l = LeiauteEFD(codigo)) return *l;
    throw std::logic_error("leiaute EFD sem linha: " + codigo);
}

} // namespace korvo
