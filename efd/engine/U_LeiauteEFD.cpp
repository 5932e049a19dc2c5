#include "efd/engine/U_LeiauteEFD.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <stdexcept>

namespace korvo {

namespace {

// Block C before 3.1.6: each child of C100 is written for every document whose
// query has rows, whatever its model, observations, item flag or poverty-fund
// total (C172 and C191 where the month has any); before 3.1.2 C197 also
// follows a document's first C195 only.
// Built on first use: the library builds the rows while it loads, before this unit's other objects.
const std::map<std::string, std::string>& FilhosC100Ate017()
{
    static const std::map<std::string, std::string> m = {
        {"C110", "sempre"}, {"C140", "sempre"}, {"C160", "sempre"}, {"C170", "sempre"},
        {"C172", "itens_com_c172"}, {"C190", "sempre"}, {"C191", "chaves_com_c191"},
    };
    return m;
}
const std::map<std::string, std::string>& BlocoCAte016()
{
    static const std::map<std::string, std::string> m = [] {
        auto r = FilhosC100Ate017();
        r["C197"] = "primeira_c195";
        return r;
    }();
    return m;
}

// A row of the layouts 2.0.4B to 3.0.1: the period's company alone, COD_VER
// its own code, the choices of the older runs as in "014".
TLeiauteEFD Anterior(const char* codigo, const char* legenda, const char* janela,
                     std::vector<std::string> validacoes, bool dataBaseSoQuandoVazia, bool reaplicaAoSair,
                     bool fixoPeloBlocoKDoPeriodo, bool comPosse)
{
    TLeiauteEFD l;
    l.Codigo = codigo;
    l.Legenda = legenda;
    l.NomeJanela = janela;
    l.CodVer = std::string("'") + codigo + "'";
    l.Empresas = TEmpresasEFD::Empresa;
    l.ProducaoComBlocoKParcial = false;
    l.ItemConjuntoComPeso = false;
    l.MiudosConjuntoPorItem = true;
    l.TipoLeiauteBlocoK = false;
    l.AuditaOrdemSemConsumo = false;
    l.CorteNome0150 = 0;
    l.CorteNumero0150 = 0;
    l.TabelaPrecoDaEntrada = true;
    l.Regras = BlocoCAte016();
    l.BlocosComRegistros = "0BCDEGHK19";
    l.ValidacoesDiferencial = std::move(validacoes);
    l.DataBaseSoQuandoVazia = dataBaseSoQuandoVazia;
    l.DataBaseReaplicaAoSair = reaplicaAoSair;
    l.InventarioFixoPeloBlocoKDoPeriodo = fixoPeloBlocoKDoPeriodo;
    l.InventarioComPosse = comPosse;
    l.ContaDoInventarioPelaChave = true;
    return l;
}

// A row of the layouts 2.0.4B to 2.0.14 (periods of 2012 to 2015): as the
// rows of 2.0.18 on, with the window's controls of its version.
TLeiauteEFD Primeiro(const char* codigo, const char* legenda, const char* janela, const char* caixaEditar,
                     bool valorUnitario, bool conta, bool editarAbreGrade)
{
    TLeiauteEFD l = Anterior(codigo, legenda, janela, {}, false, false, true, false);
    l.CaixaEditarItens = caixaEditar;
    l.ComValorUnitario = valorUnitario;
    l.ComContaContabil = conta;
    l.ContaDoInventarioPelaChave = conta;
    l.BlocoHOlhaBlocoK = std::string(codigo) >= "009";
    l.EditarAbreGrade = editarAbreGrade;
    if (std::string(codigo) < "009") {  // 835 wide before 2.0.14
        l.LarguraJanela = 835;
        l.AlturaComGrade = 621;
    }
    l.BlocosComRegistros = "0CDEGH19";
    // Up to 2.0.11 the IPI's assessment (E500 to E520) is written whatever the establishment's activity.
    if (std::string(codigo) < "008") l.Regras["E500"] = "ipi_em_toda_atividade";
    // In 2.0.4B and 2.0.9B the coupons, the utility bills and the CF-e follow
    // the invoices: a month without C100 lines has none of them (the first
    // layouts write them in a month without invoices too).
    if (std::string(codigo) >= "005" && std::string(codigo) < "007")
        for (const char* r : {"C400", "C500", "C800", "C860"}) l.Regras[r] = "com_c100";
    // A cancelled bill keeps its C500 line alone.
    l.Regras["C510"] = "conta_de_saida+nao_cancelada";
    // Block K from 2.0.14, whose layout of 2015 defines it, for the periods that ask for it
    // (the authority required it only from 2016), with the offal orders apart.
    if (std::string(codigo) == "009") {
        l.BlocosComRegistros += 'K';
        l.BlocoKSoQuandoPedido = true;
        l.AlimentaProducaoK = true;
        l.OrdensDeMiudosAParte = true;
    }
    return l;
}

// A row of the first layouts (periods of 2009 to 2011): the companies of
// the window's list, COD_VER its own code, every block of their layouts.
TLeiauteEFD Inicial(const char* codigo, const char* legenda, const char* janela)
{
    TLeiauteEFD l = Primeiro(codigo, legenda, janela, "CheckBox1", false, false, false);
    l.Empresas = TEmpresasEFD::Lista;
    l.AuditaEmpresaDoArquivo = true;
    l.EtiquetaPrograma = "/*PRG# 8424*/";
    // An item without the NCM its type needs: COD_NCM blank, the item in the report.
    l.NcmAusenteNoRelatorio = true;
    const std::string c = codigo;
    l.ValidaSerieC400 = c == "004";
    if (c == "002") {
        l.LarguraJanela = 681;
        l.AlturaComGrade = 596;
        l.PerguntaInconsistencias.clear();
        l.LegendaEditarItens = "Selecionar Itens do Inventário - RegistroH010";
        l.SelecionaItens = true;
    } else if (c == "003") {
        l.PeriodoAte = 20110101;
        l.AvisoDepoisDoPeriodo = "Período não permitido nesta versão. Para datas a partir de 01/01/2011 utilizar a nova versão";
        l.PerguntaInconsistencias = "O arquivo foi gerado com algumas inscrições de entidades erradas e/ou Códigos de NCM "
                                    "nulos! deseja visualizá-las ?";
    } else {
        l.ChaveDasNFeDeTerceiros = true;
        l.PeriodoDesde = 20110101;
        l.AvisoAntesDoPeriodo = "Período não permitido nesta versão. Para datas até 31/12/2010 utilizar a versão anterior";
        l.PeriodoAte = 20120101;
        l.AvisoDepoisDoPeriodo =
            "Período não permitido nesta versão. Para datas maiores de 31/12/2011 utilizar a versão anterior (2.0.3)";
        l.EtiquetaPrograma = "/*PRG# 8819*/";
    }
    return l;
}

// The first and last day of each layout's period (YYYYMMDD; the newest layout's
// stays open until a newer row comes); constant data, as the rows may be built while the library loads.
struct TPeriodoDoLeiaute {
    const char* codigo;
    int desde, ate;
};
constexpr TPeriodoDoLeiaute kPeriodos[] = {
    {"002", 20090101, 20091231}, {"003", 20100101, 20101231}, {"004", 20110101, 20111231},
    {"005", 20120101, 20120630}, {"006", 20120701, 20121231}, {"007", 20130101, 20131231},
    {"008", 20140101, 20141231}, {"009", 20150101, 20151231}, {"010", 20160101, 20161231},
    {"011", 20170101, 20171231}, {"012", 20180101, 20181231}, {"013", 20190101, 20191231},
    {"014", 20200101, 20201231}, {"015", 20210101, 20211231}, {"016", 20220101, 20221231},
    {"017", 20230101, 20231231}, {"018", 20240101, 20241231}, {"019", 20250101, 0},
};

// "dd/mm/yyyy" of a YYYYMMDD day, moved by a day either way.
std::string Dia(int aaaammdd, int deslocamento)
{
    int a = aaaammdd / 10000, m = aaaammdd / 100 % 100, d = aaaammdd % 100 + deslocamento;
    const auto dias = [](int ano, int mes) {
        static const int n[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        return mes == 2 && ano % 4 == 0 && (ano % 100 != 0 || ano % 400 == 0) ? 29 : n[mes - 1];
    };
    if (d < 1) {
        if (--m < 1) m = 12, --a;
        d = dias(a, m);
    } else if (d > dias(a, m)) {
        d = 1;
        if (++m > 12) m = 1, ++a;
    }
    char texto[16];
    std::snprintf(texto, sizeof texto, "%02d/%02d/%04d", d, m, a);
    return texto;
}

// A row's period where the row gives none, refused as the first layouts' windows refuse theirs.
void DatasDoPeriodo(TLeiauteEFD& l)
{
    const TPeriodoDoLeiaute* p = std::find_if(std::begin(kPeriodos), std::end(kPeriodos),
                                              [&l](const TPeriodoDoLeiaute& k) { return l.Codigo == k.codigo; });
    if (p == std::end(kPeriodos)) throw std::logic_error("leiaute EFD sem período: " + l.Codigo);
    const int desde = p->desde, ate = p->ate;
    if (!l.PeriodoDesde) {
        l.PeriodoDesde = desde;
        l.AvisoAntesDoPeriodo = l.Codigo == "002"
                                    ? "Período não permitido nesta versão. A escrituração fiscal digital começa em " + Dia(desde, 0)
                                    : "Período não permitido nesta versão. Para datas até " + Dia(desde, -1) +
                                          " utilizar a versão anterior";
    }
    if (!l.PeriodoAte && ate) {
        l.PeriodoAte = ate;
        l.AvisoDepoisDoPeriodo =
            "Período não permitido nesta versão. Para datas a partir de " + Dia(ate, 1) + " utilizar a nova versão";
    }
}

} // namespace

const std::vector<TLeiauteEFD>& LeiautesEFD()
{
    // Columns: code, caption, window, staged window, COD_VER, companies, production with a
    // partial block K, key 92 with quantities, offal per K291 row, IND_TP_LEIAUTE,
    // audit of orders without consumption, 0150 name and number cuts, the price
    // table read from its entry, items without NCM in the report, the rules chosen
    // for the records of the blocks, the documents named on a supplies entry.
    // Layouts 2.0.18 to 3.0.1 (periods of 2016 to 2019) write every block of their layout; block B from 3.0.1, by its records' range; the other blocks' records come with
    // their own rows' columns.
    static const std::vector<TLeiauteEFD> t = [] {
        std::vector<TLeiauteEFD> r = {
            Inicial("002", "Escrituração Fiscal Digital  - V. 2.0.2", "F_ExportacaoEFD202"),
            Inicial("003", "Escrituração Fiscal Digital", "F_ExportacaoEFD"),
            Inicial("004", "Escrituração Fiscal Digital - V. 2.0.3", "F_ExportacaoEFD203"),
            Primeiro("005", "Escrituração Fiscal Digital - V. 2.0.4B", "F_ExportacaoEFD204B", "CheckBox1", false, false, false),
            Primeiro("006", "Escrituração Fiscal Digital - V. 2.0.9B", "F_ExportacaoEFD209B", "CheckBox1", false, false, false),
            Primeiro("007", "Escrituração Fiscal Digital - V. 2.0.11", "F_ExportacaoEFD211", "CheckBox1", true, false, false),
            Primeiro("008", "Escrituração Fiscal Digital - V. 2.0.13", "F_ExportacaoEFD213", "CheckBox1", true, true, true),
            Primeiro("009", "Escrituração Fiscal Digital - V. 2.0.14", "F_ExportacaoEFD214", "chkRegistroH010", true, true, true),
            Anterior("010", "Escrituração Fiscal Digital - V. 2.0.18", "F_ExportacaoEFD218", {}, false, false, true, false),
            Anterior("011", "Escrituração Fiscal Digital - V. 2.0.19", "F_ExportacaoEFD219", {"Q_ValidaRegistroC197"}, true,
                     true, false, false),
            Anterior("012", "Escrituração Fiscal Digital - V. 2.0.21", "F_ExportacaoEFD221", {"Q_ValidaRegistroC197"}, true,
                     true, false, false),
            Anterior("013", "Escrituração Fiscal Digital - V. 3.0.1", "F_ExportacaoEFD301", {"Q_ValidaRegistroC197"}, true,
                     true, false, true),
            {"014", "Escrituração Fiscal Digital - V. 3.0.3", "F_ExportacaoEFD303", "", "'014'", TEmpresasEFD::Empresa,
             false, false, true, false, false, 0, 0, true, false, BlocoCAte016()},
            {"015", "Escrituração Fiscal Digital - V. 3.0.6", "F_ExportacaoEFD306", "", "'015'", TEmpresasEFD::Empresa,
             false, false, true, false, false, 0, 0, true, false, BlocoCAte016()},
            {"016", "Escrituração Fiscal Digital - V. 3.0.8", "F_ExportacaoEFD308", "", "'016'", TEmpresasEFD::Cnpj,
             false, false, true, false, false, 60, 10, true, false, BlocoCAte016()},
            {"017", "Escrituração Fiscal Digital - V. 3.1.2", "F_ExportacaoEFD312", "", "'017'",
             TEmpresasEFD::CnpjEInscricaoAparados, true, false, true, true, false, 60, 60, true, true, FilhosC100Ate017(),
             true},
            {"018", "Escrituração Fiscal Digital - V. 3.1.6", "F_ExportacaoEFD316", "",
             "CASE WHEN CAST(a.data_inicial AS date) >= DATE '2024-01-01' THEN '018' ELSE '017' END",
             TEmpresasEFD::CnpjEInscricaoAparados, false, false, true},
            {"019", "Escrituração Fiscal Digital - V. 3.1.6", "F_ExportacaoEFD318", "F_ExportacaoEFD318_V2",
             "CASE WHEN CAST(a.data_inicial AS date) >= DATE '2025-01-01' THEN '019' ELSE '018' END",
             TEmpresasEFD::CnpjEInscricao, true, true, false},
        };
        for (TLeiauteEFD& l : r) DatasDoPeriodo(l);
        return r;
    }();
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
