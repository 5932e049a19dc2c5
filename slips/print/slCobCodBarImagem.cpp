#include <QImage>

#include "slips/engine/slCobranca.h"

namespace korvo {

// Narrow elements are one pixel wide, wide ones three; bars and spaces alternate from a bar.
// A white quiet zone on each side lets a reader find the symbol in the bare image.
QImage TslCobCodBar::Imagem() const
{
    const std::string padrao = PadraoBarras();
    if (padrao == "Erro") return QImage();
    int largura = 2 * ZonaSilencio;
    for (char e : padrao) largura += e == '1' ? 3 : 1;
    QImage img(largura, 50, QImage::Format_RGB32);
    img.fill(Qt::white);
    int x = ZonaSilencio;
    for (size_t i = 0; i < padrao.size(); ++i) {
        int n = padrao[i] == '1' ? 3 : 1;
        QRgb cor = i % 2 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
        for (int k = 0; k < n; ++k, ++x)
            for (int y = 0; y < 50; ++y) img.setPixel(x, y, cor);
    }
    return img;
}

} // namespace korvo
