#pragma once
// The printed slip layouts: one A4 page of four bands stacked from the top
// (delivery receipt, payer's receipt, registration form, compensation form).
#include <QImage>

#include <string>
#include <vector>

#include "report/Report.h"

namespace korvo {

enum class TslModeloLayout { Boleto, Boleto104, Boleto021, SemRegistro };

// Design geometry is in pixels at 96 per inch, as the layouts were drawn.
constexpr double PxMm(double px) { return px * 25.4 / 96.0; }

class TslLayoutBoleto : public TReport {
public:
    TslModeloLayout Modelo() const { return modelo_; }

    TReportBand& QRBandComprovanteEntrega;
    TReportBand& QRSubDetail1;
    TReportBand& QRFichaRegistro;
    TReportBand& bandDetalhe;

    // Enables or disables a band: a disabled band is neither filled nor printed.
    static void Habilitar(TReportBand& banda, bool sim) { banda.Visible = sim; }
    TReportItem* Controle(const std::string& nome) { return FindItem(nome); }

    // The bar image as the fill hands it over; painted again before the
    // compensation form prints.
    QImage CodigoBarras;
    void bandDetalheBeforePrint(TReportBand& Sender, bool& PrintBand);

    // The logo keys this layout holds pictures for ("" is the generic logo).
    const std::vector<std::string>& Logos() const { return logos_; }
    // Name of the logo image of a key in one part ("", "2", "3", "Entrega").
    static std::string NomeLogo(const std::string& chave, const std::string& parte);
    // The picture stored with the layout for a logo key.
    static QImage PicturaLogo(const std::string& chave);

protected:
    explicit TslLayoutBoleto(TslModeloLayout modelo);

private:
    TslModeloLayout modelo_;
    std::vector<std::string> logos_;
};

// Every bank not given its own layout; also the slip image of every bank.
class TBoleto : public TslLayoutBoleto {
public:
    TBoleto();
};

// A bar image made sharp for stretching: each pixel becomes a block, so a
// viewer that smooths a stretched picture keeps the edges.
QImage ImagemNitida(const QImage& origem, int escala);

} // namespace korvo
