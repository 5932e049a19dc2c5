// The record table against the authority's history of the layout: every
// record and field with the month it enters the layout (Guia Prático 3.0.8,
// Seção 1, and what the Guia of each period adds where that chapter is
// silent), checked in each of the layout codes. What the table writes
// otherwise is listed below as a departure, with its reason.
#include "core/DateTime.h"
#include "efd/engine/U_LeiauteEFD.h"
#include "efd/engine/U_RegistrosEFD.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace korvo;

namespace {

// Each layout code with the first month of its period (MM/YYYY).
const std::pair<const char*, const char*> kPeriodos[] = {
    {"002", "01/2009"}, {"003", "01/2010"}, {"004", "01/2011"}, {"005", "01/2012"}, {"006", "07/2012"},
    {"007", "01/2013"}, {"008", "01/2014"}, {"009", "01/2015"}, {"010", "01/2016"}, {"011", "01/2017"},
    {"012", "01/2018"}, {"013", "01/2019"}, {"014", "01/2020"}, {"015", "01/2021"}, {"016", "01/2022"},
    {"017", "01/2023"}, {"018", "01/2024"}, {"019", "01/2025"},
};

// The code whose period takes that month.
std::string CodigoDoMes(const std::string& mes)
{
    const auto chave = [](const std::string& m) { return m.substr(3) + m.substr(0, 2); };
    std::string codigo;
    for (const auto& [c, inicio] : kPeriodos)
        if (chave(inicio) <= chave(mes)) codigo = c;
    return codigo;
}

// Records, by the month they enter the layout.
const std::pair<const char*, const char*> kRegistros[] = {
    {"01/2010", "1700 1710 1800 C105"},
    {"01/2011", "0300 0305 0500 0600 1900 1910 1920 1921 1922 1923 1925 1926 G001 G110 G125 G126 G130 G140 G990"},
    {"07/2012", "1010 1390 1391 D195 D197 H020"},
    {"01/2016", "0210 C101 D101 E300 E310 E311 E312 E313 E316 K001 K100 K200 K220 K230 K235 K250 K255 K990"},
    {"01/2017", "K210 K215 K260 K265 K270 K275 K280"},
    {"01/2018", "E531"},
    {"01/2019", "1960 1970 1975 1980 B001 B020 B025 B030 B035 B350 B420 B440 B460 B470 B500 B510 B990 C177 C191 K290 "
                "K291 K292 K300 K301 K302"},
    {"01/2020", "0002 1250 1255 C180 C185 C330 C380 C430 C480 C591 C595 C597 C810 C815 C870 C880 H030"},
    {"01/2021", "C181 C186"},
    {"01/2022", "1601"},
    // Where the chapter is silent, as the Guia of each period has them.
    {"01/2011", "C116 C800 C850 C860 C890 D350 D355"},
    {"01/2013", "C465"},
    {"01/2023", "0221 C855 C857 C895 C897 D700 D730 D731 D735 D737 D750 D760 D761 K010"},
};
// Records that leave the layout, with the month they are last in (Guia 3.0.9).
const std::pair<const char*, const char*> kSaem[] = {{"0210", "12/2021"}, {"1600", "12/2021"}};

// Fields added to an existing record: its number (REG is 1), its name, the month.
struct TCampoNovo {
    const char* registro;
    int numero;
    const char* nome;
    const char* mes;
};
const TCampoNovo kCampos[] = {
    {"0205", 5, "COD_ANT_ITEM", "01/2010"},        {"1500", 26, "TP_LIGACAO", "01/2010"},
    {"1500", 27, "COD_GRUPO_TENSAO", "01/2010"},   {"C120", 6, "NUM_ACDRAW", "01/2010"},
    {"C190", 12, "COD_OBS", "01/2010"},            {"C500", 26, "TP_LIGACAO", "01/2010"},
    {"C500", 27, "COD_GRUPO_TENSAO", "01/2010"},   {"D500", 24, "TP_ASSINANTE", "01/2010"},
    {"E116", 10, "MES_REF", "01/2011"},            {"E250", 10, "MES_REF", "01/2011"},
    {"H005", 4, "MOT_INV", "07/2012"},             {"H010", 11, "VL_ITEM_IR", "01/2015"},
    {"0200", 13, "CEST", "01/2017"},               {"1210", 5, "CHV_DOCe", "01/2017"},
    {"1923", 10, "CHV_DOCe", "01/2017"},           {"C113", 10, "CHV_DOCe", "01/2017"},
    {"C176", 10, "CHAVE_NFE_ULT_E", "01/2017"},    {"C176", 11, "NUM_ITEM_ULT_E", "01/2017"},
    {"C176", 12, "VL_UNIT_BC_ICMS_ULT_E", "01/2017"}, {"C176", 13, "ALIQ_ICMS_ULT_E", "01/2017"},
    {"C176", 14, "VL_UNIT_LIMITE_BC_ICMS_ULT_E", "01/2017"}, {"C176", 15, "VL_UNIT_ICMS_ULT_E", "01/2017"},
    {"C176", 16, "ALIQ_ST_ULT_E", "01/2017"},      {"C176", 17, "VL_UNIT_RES", "01/2017"},
    {"C176", 18, "COD_RESP_RET", "01/2017"},       {"C176", 19, "COD_MOT_RES", "01/2017"},
    {"C176", 20, "CHAVE_NFE_RET", "01/2017"},      {"C176", 21, "COD_PART_NFE_RET", "01/2017"},
    {"C176", 22, "SER_NFE_RET", "01/2017"},        {"C176", 23, "NUM_NFE_RET", "01/2017"},
    {"C176", 24, "ITEM_NFE_RET", "01/2017"},       {"C176", 25, "COD_DA", "01/2017"},
    {"C176", 26, "NUM_DA", "01/2017"},             {"E113", 10, "CHV_DOCe", "01/2017"},
    {"E240", 10, "CHV_DOCe", "01/2017"},
    {"E310", 1, "REG", "01/2017"},                 {"E310", 2, "IND_MOV_FCP_DIFAL", "01/2017"},
    {"E310", 3, "VL_SLD_CRED_ANT_DIFAL", "01/2017"}, {"E310", 4, "VL_TOT_DEBITOS_DIFAL", "01/2017"},
    {"E310", 5, "VL_OUT_DEB_DIFAL", "01/2017"},    {"E310", 6, "VL_TOT_CREDITOS_DIFAL", "01/2017"},
    {"E310", 7, "VL_OUT_CRED_DIFAL", "01/2017"},   {"E310", 8, "VL_SLD_DEV_ANT_DIFAL", "01/2017"},
    {"E310", 9, "VL_DEDUÇÕES_DIFAL", "01/2017"},   {"E310", 10, "VL_RECOL_DIFAL", "01/2017"},
    {"E310", 11, "VL_SLD_CRED_TRANSPORTAR_DIFAL", "01/2017"}, {"E310", 12, "DEB_ESP_DIFAL", "01/2017"},
    {"E310", 13, "VL_SLD_CRED_ANT_FCP", "01/2017"}, {"E310", 14, "VL_TOT_DEB_FCP", "01/2017"},
    {"E310", 15, "VL_OUT_DEB_FCP", "01/2017"},     {"E310", 16, "VL_TOT_CRED_FCP", "01/2017"},
    {"E310", 17, "VL_OUT_CRED_FCP", "01/2017"},    {"E310", 18, "VL_SLD_DEV_ANT_FCP", "01/2017"},
    {"E310", 19, "VL_DEDUÇÕES_FCP", "01/2017"},    {"E310", 20, "VL_RECOL_FCP", "01/2017"},
    {"E310", 21, "VL_SLD_CRED_TRANSPORTAR_FCP", "01/2017"}, {"E310", 22, "DEB_ESP_FCP", "01/2017"},
    {"D100", 24, "COD_MUN_ORIG", "01/2018"},       {"D100", 25, "COD_MUN_DEST", "01/2018"},
    {"K220", 6, "QTD_DEST", "01/2018"},            {"C170", 38, "VL_ABAT_NT", "01/2019"},
    {"C176", 27, "VL_UNIT_RES_FCP", "01/2019"},    {"1010", 14, "IND_REST_RESSARC_COMPL_ICMS", "01/2020"},
    {"1391", 18, "COD_ITEM", "01/2020"},           {"1391", 19, "TP_RESIDUO", "01/2020"},
    {"1391", 20, "QTD_RESIDUO", "01/2020"},        {"C500", 28, "CHV_DOCe", "01/2020"},
    {"C500", 29, "FIN_DOCe", "01/2020"},           {"C500", 30, "CHV_DOCe_REF", "01/2020"},
    {"C500", 31, "IND_DEST", "01/2020"},           {"C500", 32, "COD_MUN_DEST", "01/2020"},
    {"C500", 33, "COD_CTA", "01/2020"},            {"G130", 9, "NUM_DA", "01/2020"},
    {"G140", 4, "QTDE", "01/2020"},                {"G140", 5, "UNID", "01/2020"},
    {"G140", 6, "VL_ICMS_OP_APLICADO", "01/2020"}, {"G140", 7, "VL_ICMS_ST_APLICADO", "01/2020"},
    {"G140", 8, "VL_ICMS_FRT_APLICADO", "01/2020"}, {"G140", 9, "VL_ICMS_DIF_APLICADO", "01/2020"},
    {"0220", 4, "COD_BARRA", "01/2022"},           {"C500", 34, "COD_MOD_DOC_REF", "01/2022"},
    {"C500", 35, "HASH_DOC_REF", "01/2022"},       {"C500", 36, "SER_DOC_REF", "01/2022"},
    {"C500", 37, "NUM_DOC_REF", "01/2022"},        {"C500", 38, "MES_DOC_REF", "01/2022"},
    {"C500", 39, "ENER_INJET", "01/2022"},         {"C500", 40, "OUTRAS_DED", "01/2022"},
    // Where the chapter is silent: 1010's GIAF answers, absent from Guia 2.0.22 (ten fields), in 3.0.1.
    {"1010", 11, "IND_GIAF1", "01/2019"},          {"1010", 12, "IND_GIAF3", "01/2019"},
    {"1010", 13, "IND_GIAF4", "01/2019"},
};

// A numeric field whose decimals the Guias of the periods give otherwise, from the month they hold.
struct TCasas {
    const char* registro;
    const char* campo;
    int casas;
    const char* mes;
};
const TCasas kCasas[] = {
    // "N - 02" in Guia 2.0.0 to 2.0.5, "N - 04" from 2.0.6 (September 2011).
    {"C170", "ALIQ_PIS", 2, "01/2009"},
    {"C170", "ALIQ_PIS", 4, "01/2011"},
    {"C170", "ALIQ_COFINS", 2, "01/2009"},
    {"C170", "ALIQ_COFINS", 4, "01/2011"},
};

// The records of the history that no query of the module writes: they stay out of the record table.
const char* const kNaoEscritos =
    "1800 C105 1900 1910 1920 1921 1922 1923 1925 1926 G126 1390 1391 H020 E312 E313 K210 K215 K270 K275 K280 E531 "
    "1960 1970 1975 1980 B020 B025 B030 B035 B350 B420 B440 B460 B470 B500 B510 C177 1250 1255 C180 C185 C330 C380 C430 "
    "C480 C591 C595 C597 C810 C815 C870 C880 H030 C181 C186 0221 C857 C897 D700 D730 D731 D735 D737 D750 D760 D761 "
    "C465 D350 D355 1500 1210 E240";

// Where the record table departs from the history, and why: a record's first
// and last layout code as the table has them.
struct TPartida {
    const char* registros;
    const char* desde;
    const char* ate;
    const char* porque;
};
const TPartida kPartidas[] = {
    {"K001 K100 K200 K220 K230 K235 K250 K255 K990", "009", "019",
     "2.0.14 writes block K for a 2015 period that asks for it: the layout of 2015 defines its records"},
    {"C176", "002", "002", "the ST refund of the last entry is written by the first layout alone"},
    {"C300 C310 C320 C321 C350 C370 C390", "002", "004", "the consumer notes of model 02 are written up to 2011 only"},
};

std::vector<std::string> Palavras(const std::string& texto)
{
    std::istringstream in(texto);
    std::vector<std::string> r;
    for (std::string p; in >> p;) r.push_back(p);
    return r;
}

// The authority's names carry accents the table's names leave out (VL_DEDUÇÕES_DIFAL).
std::string SemAcentos(const std::string& nome)
{
    std::string r;
    for (size_t i = 0; i < nome.size(); ++i) {
        if (nome.compare(i, 2, "\xC3\x87") == 0) r += 'C', ++i;
        else if (nome.compare(i, 2, "\xC3\x95") == 0) r += 'O', ++i;
        else r += nome[i];
    }
    return r;
}

// A layout row with every block written: the ranges alone decide.
TLeiauteEFD Completo(const std::string& codigo)
{
    TLeiauteEFD l = LinhaLeiauteEFD(codigo);
    l.BlocosComRegistros = "0BCDEGHK19";
    return l;
}

std::string Ultimo() { return LeiautesEFD().back().Codigo; }

} // namespace

// The reference's codes are the layout table's, in its order.
TEST(HistoricoLeiauteEFD, TheCodesAreTheLayoutTables)
{
    std::vector<std::string> codigos, linhas;
    for (const auto& [c, mes] : kPeriodos) codigos.push_back(c);
    for (const TLeiauteEFD& l : LeiautesEFD()) linhas.push_back(l.Codigo);
    EXPECT_EQ(linhas, codigos);
    EXPECT_EQ(CodigoDoMes("06/2012"), "005");
    EXPECT_EQ(CodigoDoMes("07/2012"), "006");
    EXPECT_EQ(CodigoDoMes("12/2021"), "015");
}

// Each record in the layouts from the month it enters (to the month it leaves),
// a record the history does not list in every layout; the departures as listed.
TEST(HistoricoLeiauteEFD, EachRecordIsInTheLayoutsOfItsMonths)
{
    std::map<std::string, std::pair<std::string, std::string>> faixas;  // record -> first and last code
    for (const auto& [mes, registros] : kRegistros)
        for (const std::string& r : Palavras(registros)) faixas[r] = {CodigoDoMes(mes), Ultimo()};
    for (const auto& [r, mes] : kSaem) faixas[r].second = CodigoDoMes(mes);
    std::map<std::string, const TPartida*> partidas;
    for (const TPartida& p : kPartidas)
        for (const std::string& r : Palavras(p.registros)) partidas[r] = &p;
    const std::vector<std::string> naoEscritos = Palavras(kNaoEscritos);
    for (const std::string& r : naoEscritos) EXPECT_EQ(RegistroEFD(r), nullptr) << r << " is written now: check its range";

    for (const TRegistroEFD& r : RegistrosEFD()) {
        SCOPED_TRACE(r.Codigo);
        auto [desde, ate] = faixas.count(r.Codigo) ? faixas.at(r.Codigo) : std::pair{std::string("002"), Ultimo()};
        if (partidas.count(r.Codigo)) {
            // A departure holds only where the history says otherwise.
            EXPECT_TRUE(desde != partidas.at(r.Codigo)->desde || ate != partidas.at(r.Codigo)->ate);
            desde = partidas.at(r.Codigo)->desde;
            ate = partidas.at(r.Codigo)->ate;
        }
        for (const auto& [codigo, mes] : kPeriodos) {
            const bool esperado = codigo >= desde && codigo <= ate;
            EXPECT_EQ(r.Existe(Completo(codigo)), esperado)
                << "in " << codigo << (partidas.count(r.Codigo) ? std::string(": ") + partidas.at(r.Codigo)->porque : "");
        }
    }
}

// Each added field at its number from the month it enters, absent before it;
// a field the history does not list is in every layout of its record. E310 is
// renumbered in 2017: until then its own form of 14 fields.
TEST(HistoricoLeiauteEFD, EachFieldIsAtItsNumberFromItsMonth)
{
    std::set<std::pair<std::string, std::string>> listados;
    const std::vector<std::string> naoEscritos = Palavras(kNaoEscritos);
    for (const TCampoNovo& k : kCampos) {
        SCOPED_TRACE(std::string(k.registro) + " " + k.nome);
        const std::string nome = SemAcentos(k.nome), desde = CodigoDoMes(k.mes);
        listados.insert({k.registro, nome});
        const TRegistroEFD* r = RegistroEFD(k.registro);
        if (!r) {
            EXPECT_NE(std::find(naoEscritos.begin(), naoEscritos.end(), k.registro), naoEscritos.end());
            continue;
        }
        for (const auto& [codigo, mes] : kPeriodos) {
            const TLeiauteEFD l = Completo(codigo);
            if (!r->Existe(l)) continue;
            const std::vector<std::string> nomes = r->NomesCampos(l);
            if (codigo >= desde) {
                ASSERT_GE(nomes.size(), static_cast<size_t>(k.numero)) << codigo;
                EXPECT_EQ(nomes[k.numero - 1], nome) << codigo;
            } else if (std::string(k.registro) != "E310") {
                EXPECT_TRUE(std::find(nomes.begin(), nomes.end(), nome) == nomes.end()) << "in " << codigo;
            }
        }
    }
    EXPECT_EQ(RegistroEFD("E310")->NumeroCampos(Completo("010")), 14);
    for (const TRegistroEFD& r : RegistrosEFD()) {
        if (r.Codigo == "E310") continue;
        for (const TCampoEFD& c : r.Campos) {
            if (listados.count({r.Codigo, c.Nome})) continue;
            for (const auto& [codigo, mes] : kPeriodos) {
                const TLeiauteEFD l = Completo(codigo);
                if (r.Existe(l)) {
                    EXPECT_TRUE(c.Existe(l)) << r.Codigo << " " << c.Nome << " in " << codigo;
                }
            }
        }
    }
}

// Each row takes the periods of its code's months and refuses the others with
// the first layouts' warning; the newest row stays open at its end. "003" and
// "004" keep their windows' own last day (the next year's first).
TEST(HistoricoLeiauteEFD, EachRowTakesThePeriodOfItsCode)
{
    const auto dia = [](const std::string& mes, int deslocamento) {
        const TDateParts p = DecodeDate(EncodeDate(std::stoi(mes.substr(3)), std::stoi(mes.substr(0, 2)), 1) + deslocamento);
        return p.year * 10000 + p.month * 100 + p.day;
    };
    const std::string aviso = "Período não permitido nesta versão. ";
    const size_t n = std::size(kPeriodos);
    for (size_t i = 0; i < n; ++i) {
        const auto& [codigo, inicio] = kPeriodos[i];
        SCOPED_TRACE(codigo);
        const TLeiauteEFD& l = LinhaLeiauteEFD(codigo);
        const int primeiro = dia(inicio, 0);
        EXPECT_EQ(l.PeriodoDesde, primeiro);
        EXPECT_EQ(l.PeriodoRecusado(dia(inicio, -1), dia(inicio, -1)).rfind(aviso, 0), 0u);
        if (i + 1 == n) {
            EXPECT_EQ(l.PeriodoAte, 0);
            EXPECT_EQ(l.PeriodoRecusado(primeiro, 20991231), "");
            continue;
        }
        const std::string seguinte = kPeriodos[i + 1].second;
        const bool janelaPropria = std::string(codigo) == "003" || std::string(codigo) == "004";
        const int ultimo = dia(seguinte, janelaPropria ? 0 : -1);
        EXPECT_EQ(l.PeriodoAte, ultimo);
        EXPECT_EQ(l.PeriodoRecusado(primeiro, ultimo), "");
        EXPECT_EQ(l.PeriodoRecusado(dia(seguinte, 1), dia(seguinte, 1)).rfind(aviso, 0), 0u);
    }
}

// A numeric field's decimals in each layout are those of the Guia of its period.
TEST(HistoricoLeiauteEFD, EachFieldHasTheDecimalsOfItsPeriodsGuia)
{
    for (const auto& [codigo, inicio] : kPeriodos) {
        const TLeiauteEFD l = Completo(codigo);
        std::map<std::pair<std::string, std::string>, int> casas;
        for (const TCasas& k : kCasas)
            if (CodigoDoMes(k.mes) <= codigo) casas[{k.registro, k.campo}] = k.casas;
        for (const auto& [campo, n] : casas) {
            const TRegistroEFD* r = RegistroEFD(campo.first);
            ASSERT_NE(r, nullptr) << campo.first;
            const auto c = std::find_if(r->Campos.begin(), r->Campos.end(),
                                        [&](const TCampoEFD& f) { return f.Nome == campo.second; });
            ASSERT_NE(c, r->Campos.end()) << campo.second;
            EXPECT_EQ(c->Escrita(l).Casas, n) << campo.first << " " << campo.second << " in " << codigo;
        }
    }
}
