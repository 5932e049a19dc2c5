#pragma once
#include "efd/engine/U_GeradorEFD.h"

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

class QWidget;

namespace korvo {

// Opens the generator window of one layout code with the period's inputs,
// shows it modally and returns when it closes: true when a run of the window
// wrote the file.
using TAbreGeradorEFD = std::function<bool(QWidget* owner, const TEntradaEFD& entrada)>;

// The generators of each layout code register here while the library loads;
// the period window's EFD launcher finds them by the period's layout code.
void RegistraGeradorEFD(const std::string& codigoLeiaute, TAbreGeradorEFD abre);
const TAbreGeradorEFD* GeradorEFD(const std::string& codigoLeiaute);  // null when none

// Registers one generator per row of the layout table: it opens the window
// the row names (its staged window instead while ativa_v2_efd_icms_ipi is
// other than 0).
void RegistraGeradoresEFD();

// Opens the generator window of that name (objectName) for a layout's row with
// the period's inputs; std::logic_error for a name that is no generator window.
bool AbreJanelaEFDPorNome(const std::string& nomeJanela, QWidget* owner, const TEntradaEFD& entrada,
                          const TLeiauteEFD& leiaute);
// The window a layout row opens now: its staged window when it has one and
// the setting turns it on, else its own.
const std::string& JanelaDoLeiaute(const TLeiauteEFD& leiaute);

// Shows a layout row's generator window with the period's inputs modally, held
// in its unit's global reference meanwhile; freed also when the window fails.
template <class TJanela>
bool AbreJanelaEFD(QWidget* owner, const TEntradaEFD& e, const TLeiauteEFD& leiaute, TJanela** global = nullptr)
{
    // Each window takes the inputs of its version: the older ones have no
    // account, the oldest no block 1010 flag either.
    std::unique_ptr<TJanela> janela;
    if constexpr (std::is_constructible_v<TJanela, QWidget*, int, int, int, TDateTime, TDateTime, const std::string&,
                                          const Variant&, const TLeiauteEFD&>)
        janela = std::make_unique<TJanela>(owner, e.CodigoEmpresa, e.IdApuracaoIcms, e.GeraBloco1010, e.DataInicial,
                                           e.DataFinal, e.CaminhoArquivo, e.ContaContabil, leiaute);
    else if constexpr (std::is_constructible_v<TJanela, QWidget*, int, int, int, TDateTime, TDateTime,
                                               const std::string&, const TLeiauteEFD&>)
        janela = std::make_unique<TJanela>(owner, e.CodigoEmpresa, e.IdApuracaoIcms, e.GeraBloco1010, e.DataInicial,
                                           e.DataFinal, e.CaminhoArquivo, leiaute);
    else
        janela = std::make_unique<TJanela>(owner, e.CodigoEmpresa, e.IdApuracaoIcms, e.DataInicial, e.DataFinal,
                                           e.CaminhoArquivo, leiaute);
    janela->Gerador().Entrada.RegistrarArquivo = e.RegistrarArquivo;
    struct Global {
        TJanela** g;
        ~Global() { if (g) *g = nullptr; }
    } limpa{global};
    if (global) *global = janela.get();
    janela->ShowModal();
    return janela->ArquivoGerado();
}

} // namespace korvo
