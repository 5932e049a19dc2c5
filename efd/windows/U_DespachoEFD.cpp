#include "efd/windows/U_DespachoEFD.h"
#include "efd/engine/U_LeiauteEFD.h"
#include "efd/windows/U_ExportacaoEFD.h"
#include "efd/windows/U_ExportacaoEFD202.h"
#include "efd/windows/U_ExportacaoEFD203.h"
#include "efd/windows/U_ExportacaoEFD204B.h"
#include "efd/windows/U_ExportacaoEFD209B.h"
#include "efd/windows/U_ExportacaoEFD211.h"
#include "efd/windows/U_ExportacaoEFD213.h"
#include "efd/windows/U_ExportacaoEFD214.h"
#include "efd/windows/U_ExportacaoEFD218.h"
#include "efd/windows/U_ExportacaoEFD219.h"
#include "efd/windows/U_ExportacaoEFD221.h"
#include "efd/windows/U_ExportacaoEFD301.h"
#include "efd/windows/U_ExportacaoEFD303.h"
#include "efd/windows/U_ExportacaoEFD306.h"
#include "efd/windows/U_ExportacaoEFD308.h"
#include "efd/windows/U_ExportacaoEFD312.h"
#include "efd/windows/U_ExportacaoEFD316.h"
#include "efd/windows/U_ExportacaoEFD318.h"
#include "efd/windows/U_ExportacaoEFD318_V2.h"
#include "frame/U_RotinasBanco.h"

#include <map>
#include <stdexcept>

namespace korvo {

namespace {

std::map<std::string, TAbreGeradorEFD>& Geradores()
{
    static std::map<std::string, TAbreGeradorEFD> geradores;
    return geradores;
}

// Each generator window by the name that the layout table gives it, with the
// unit reference that holds it while it is shown (when its unit has one).
template <class TJanela, TJanela** Global = nullptr>
bool Abre(QWidget* owner, const TEntradaEFD& e, const TLeiauteEFD& leiaute)
{
    return AbreJanelaEFD<TJanela>(owner, e, leiaute, Global);
}

// The windows of the first layouts are entered through GerenciarExportacaoEFD
// with the period's company, dates and path, owned by the period window.
template <class TJanela, TJanela** Global>
bool AbreInicial(QWidget* owner, const TEntradaEFD& e, const TLeiauteEFD& leiaute)
{
    auto janela = std::make_unique<TJanela>(owner, leiaute);
    janela->v_idApuracaoIcms = e.IdApuracaoIcms;
    janela->Gerador().Entrada.RegistrarArquivo = e.RegistrarArquivo;
    struct Limpa {
        ~Limpa() { *Global = nullptr; }
    } limpa;
    *Global = janela.get();
    janela->GerenciarExportacaoEFD(e.CodigoEmpresa, e.DataInicial, e.DataFinal, e.CaminhoArquivo);
    return janela->ArquivoGerado();
}

// A generator window by its name, opened for the layout row that names it. A
// new layout is its row in the layout table and, for a window of its own, one line here.
struct TJanelaEFD {
    const char* nome;
    bool (*abre)(QWidget* owner, const TEntradaEFD& e, const TLeiauteEFD& leiaute);
};

const TJanelaEFD kJanelas[] = {
    {"F_ExportacaoEFD202", AbreInicial<TF_ExportacaoEFD202, &F_ExportacaoEFD202>},
    {"F_ExportacaoEFD", AbreInicial<TF_ExportacaoEFD, &F_ExportacaoEFD>},
    {"F_ExportacaoEFD203", AbreInicial<TF_ExportacaoEFD203, &F_ExportacaoEFD203>},
    {"F_ExportacaoEFD204B", Abre<TF_ExportacaoEFD204B, &F_ExportacaoEFD204B>},
    {"F_ExportacaoEFD209B", Abre<TF_ExportacaoEFD209B, &F_ExportacaoEFD209B>},
    {"F_ExportacaoEFD211", Abre<TF_ExportacaoEFD211, &F_ExportacaoEFD211>},
    {"F_ExportacaoEFD213", Abre<TF_ExportacaoEFD213, &F_ExportacaoEFD213>},
    {"F_ExportacaoEFD214", Abre<TF_ExportacaoEFD214, &F_ExportacaoEFD214>},
    {"F_ExportacaoEFD218", Abre<TF_ExportacaoEFD218, &F_ExportacaoEFD218>},
    {"F_ExportacaoEFD219", Abre<TF_ExportacaoEFD219, &F_ExportacaoEFD219>},
    {"F_ExportacaoEFD221", Abre<TF_ExportacaoEFD221, &F_ExportacaoEFD221>},
    {"F_ExportacaoEFD301", Abre<TF_ExportacaoEFD301, &F_ExportacaoEFD301>},
    {"F_ExportacaoEFD303", Abre<TF_ExportacaoEFD303, &F_ExportacaoEFD303>},
    {"F_ExportacaoEFD306", Abre<TF_ExportacaoEFD306, &F_ExportacaoEFD306>},
    {"F_ExportacaoEFD308", Abre<TF_ExportacaoEFD308, &F_ExportacaoEFD308>},
    {"F_ExportacaoEFD312", Abre<TF_ExportacaoEFD312, &F_ExportacaoEFD312>},
    {"F_ExportacaoEFD316", Abre<TF_ExportacaoEFD316>},
    {"F_ExportacaoEFD318", Abre<TF_ExportacaoEFD318>},
    {"F_ExportacaoEFD318_V2", Abre<TF_ExportacaoEFD318_V2>},
};

} // namespace

void RegistraGeradorEFD(const std::string& codigoLeiaute, TAbreGeradorEFD abre)
{
    Geradores()[codigoLeiaute] = std::move(abre);
}

const TAbreGeradorEFD* GeradorEFD(const std::string& codigoLeiaute)
{
    auto it = Geradores().find(codigoLeiaute);
    return it == Geradores().end() ? nullptr : &it->second;
}

bool AbreJanelaEFDPorNome(const std::string& nomeJanela, QWidget* owner, const TEntradaEFD& entrada,
                          const TLeiauteEFD& leiaute)
{
    for (const TJanelaEFD& j : kJanelas)
        if (nomeJanela == j.nome) return j.abre(owner, entrada, leiaute);
    throw std::logic_error("janela EFD desconhecida: " + nomeJanela);
}

const std::string& JanelaDoLeiaute(const TLeiauteEFD& leiaute)
{
    if (leiaute.NomeJanelaEtapas.empty()) return leiaute.NomeJanela;
    const Variant v2 = ValorConfig("ATIVA_V2_EFD_ICMS_IPI");
    return !v2.IsNull() && v2.AsInteger() != 0 ? leiaute.NomeJanelaEtapas : leiaute.NomeJanela;
}

void RegistraGeradoresEFD()
{
    for (const TLeiauteEFD& l : LeiautesEFD()) {
        const TLeiauteEFD* linha = &l;
        RegistraGeradorEFD(l.Codigo, [linha](QWidget* owner, const TEntradaEFD& e) {
            return AbreJanelaEFDPorNome(JanelaDoLeiaute(*linha), owner, e, *linha);
        });
    }
}

} // namespace korvo
