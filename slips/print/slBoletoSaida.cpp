// Output of a slip: preview, printer, PDF file and images; and its PIX QR code.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <QDir>
#include <QBoxLayout>
#include <QFile>
#include <QSaveFile>
#include <QToolButton>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QShowEvent>
#include <QComboBox>

#include <qrencode.h>

#include "frame/U_Preview.h"
#include "report/ReportViewer.h"
#include "slips/print/slBoleto5.h"
#include "slips/engine/slCobranca.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "core/FormatSettings.h"

namespace korvo {

namespace {

// The prepared slip as an A4 PDF document.
void EscreverPDF(TslLayoutBoleto& l, QIODevice& destino)
{
    QPdfWriter writer(&destino);
    writer.setResolution(300);
    writer.setTitle(QString::fromStdString(l.Title));
    writer.setCreator("KORVO");
    l.PrintTo(writer);
}

// The slip opens in the preview zoomed to show the whole page, and is saved
// from it as a PDF file.
class TF_PreviewBoleto : public TF_Preview {
public:
    TF_PreviewBoleto(QWidget* owner, TslLayoutBoleto& layout) : TF_Preview(owner), layout_(layout)
    {
        B_Salvar = new QToolButton(ToolBar1);
        B_Salvar->setObjectName("B_Salvar");
        B_Salvar->setText("S&alvar");
        B_Salvar->setToolTip("Salvar o boleto em arquivo PDF");
        B_Salvar->setAutoRaise(true);
        B_Salvar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        B_Salvar->setFocusPolicy(Qt::NoFocus);
        if (auto* barra = qobject_cast<QBoxLayout*>(ToolBar1->layout()))
            barra->insertWidget(barra->indexOf(B_Imprime) + 1, B_Salvar);
        connect(B_Salvar, &QToolButton::clicked, this, [this] { Application().Guard([this] { B_SalvarClick(); }); });
    }

    bool PaginaInteira = true;
    QToolButton* B_Salvar;

    void B_SalvarClick()
    {
        std::string sugerido = layout_.Title.empty() ? std::string("Boleto") : layout_.Title;
        std::replace(sugerido.begin(), sugerido.end(), '/', '-');  // a name, never a folder
        const std::string nome = SaveFileDialog("Salvar", "Arquivo PDF (*.pdf)|*.PDF", "PDF",
                                                SaveFolder() + "/" + sugerido + ".pdf");
        if (nome.empty()) return;
        layout_.Prepare();
        // Written aside and put in place whole: a failed save keeps the file that was there.
        QSaveFile f(QString::fromStdString(nome));
        if (!f.open(QIODevice::WriteOnly))
            throw EInOutError("Não foi possível gravar o arquivo " + nome + ": " + f.errorString().toStdString());
        EscreverPDF(layout_, f);
        if (!f.commit())
            throw EInOutError("Não foi possível gravar o arquivo " + nome + ": " + f.errorString().toStdString());
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        TF_Preview::showEvent(event);
        if (event->spontaneous() || !PaginaInteira) return;
        AdrockComboBox1->setCurrentIndex(1);
        AdrockComboBox1Change();
    }

private:
    TslLayoutBoleto& layout_;
};

void Visualizar(TslLayoutBoleto& l)
{
    TF_PreviewBoleto preview(Application().Handle(), l);
    preview.PaginaInteira = l.Modelo() != TslModeloLayout::SemRegistro;
    preview.setWindowTitle(QString::fromStdString(l.Title));
    preview.Execute(l);
}

// The first installed printer whose name holds "PDF".
std::string SelecionarImpressoraPDF(const std::string& atual)
{
    for (const QString& n : QPrinterInfo::availablePrinterNames())
        if (n.toUpper().contains("PDF")) return n.toStdString();
    return atual;
}

// Prints on the layout's printer. Scripted runs (tests) print into the PDF
// file named by the next queued answer, as the platform's print dialog does.
void Imprimir(TslLayoutBoleto& l, const std::string& impressora)
{
    l.Prepare();
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QString::fromStdString(l.Title));
    printer.setCopyCount(1);
    printer.setDuplex(QPrinter::DuplexNone);
    DialogService& ds = DialogService::Instance();
    if (ds.Scripted()) {
        std::string arquivo;
        if (!ds.TakeTextAnswer(arquivo) || arquivo.empty()) return;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(arquivo));
    } else {
        if (QPrinterInfo::availablePrinterNames().isEmpty())
            throw Exception("Não há impressora instalada para imprimir o boleto");
        if (!impressora.empty()) printer.setPrinterName(QString::fromStdString(impressora));
    }
    l.PrintTo(printer);
}

// Every character but letters, digits, '-' and '_' becomes '_', so that no
// number stored in a slip can name another folder.
std::string ParteSegura(const std::string& s)
{
    std::string out;
    for (QChar c : QString::fromStdString(s)) {
        ushort u = c.unicode();
        bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '_';
        if (c.isLowSurrogate()) continue;
        out += ok ? static_cast<char>(u) : '_';
    }
    return out;
}

// The user's own folder for slip files inside the temporary folder: made
// when missing, refused when it is a link or belongs to someone else.
std::string PastaBoletos()
{
    std::string pasta = QDir::tempPath().toStdString() + "/korvo-boletos-" + std::to_string(::geteuid());
    if (::mkdir(pasta.c_str(), 0700) != 0 && errno != EEXIST)
        throw EInOutError("Não foi possível criar a pasta " + pasta + ": " + std::strerror(errno));
    struct stat st {};
    if (::lstat(pasta.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        throw EInOutError("A pasta " + pasta + " não é uma pasta própria do usuário");
    if ((st.st_mode & 077) != 0 && ::chmod(pasta.c_str(), 0700) != 0)
        throw EInOutError("Não foi possível proteger a pasta " + pasta + ": " + std::strerror(errno));
    return pasta + "/";
}

// Creates the file exclusively, never through a link; a name already taken
// gets a counter before its extension. Returns the open descriptor.
int CriarExclusivo(const std::string& pasta, std::string& nome)
{
    int dir = ::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) throw EInOutError("Não foi possível abrir a pasta " + pasta + ": " + std::strerror(errno));
    size_t ponto = nome.rfind('.');
    const std::string base = nome.substr(0, ponto), ext = nome.substr(ponto);
    for (int n = 1; n < 1000; ++n) {
        std::string tentativa = n == 1 ? nome : base + "_" + std::to_string(n) + ext;
        int fd = ::openat(dir, tentativa.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(dir);
            nome = tentativa;
            return fd;
        }
        if (errno != EEXIST) break;
    }
    std::string erro = std::strerror(errno);
    ::close(dir);
    throw EInOutError("Não foi possível criar o arquivo " + pasta + nome + ": " + erro);
}

// Writes through the descriptor; on failure the file is removed.
template <class Fn>
void Gravar(const std::string& pasta, std::string& nome, Fn&& escrever)
{
    int fd = CriarExclusivo(pasta, nome);
    const std::string caminho = pasta + nome;
    try {
        QFile f;
        if (!f.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            throw EInOutError("Não foi possível gravar o arquivo " + caminho);
        }
        escrever(f);
        if (!f.flush() || f.error() != QFileDevice::NoError)
            throw EInOutError("Não foi possível gravar o arquivo " + caminho + ": " + f.errorString().toStdString());
        f.close();
    } catch (...) {
        ::unlink(caminho.c_str());
        throw;
    }
}

// One prepared page at 96 pixels per inch.
QImage PaginaImagem(TslLayoutBoleto& l, int pagina = 0)
{
    l.Prepare();
    QImage img(794, 1123, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // Bars keep whole pixels: a smoothed stretch turns them grey and the threshold eats them.
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.scale(794.0 / 2100.0, 1123.0 / 2970.0);
    if (pagina < l.PageCount()) l.DrawPage(p, pagina);
    p.end();
    return img.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
}

// Where the compensation form lies in the prepared layout: its page, and the
// stretch (in tenths of a millimetre) from the cut line above it to the end of
// its band, below the bar code.
struct Ficha { int pagina = -1; double topo = 0, base = 0; };
Ficha LocalizarFicha(TslLayoutBoleto& l)
{
    l.Prepare();
    const TReportItem* barras = l.bandDetalhe.FindItem("imgCodigoBarras3");
    Ficha f;
    for (int i = 0; barras && i < l.PageCount() && f.pagina < 0; ++i)
        for (const TPageOp& op : l.Page(i).ops)
            if (op.itemName == "imgCodigoBarras3") {
                f.pagina = i;
                f.topo = op.y - barras->Top * 10;
                f.base = f.topo + l.bandDetalhe.Height * 10;
            }
    if (f.pagina < 0) throw Exception("O boleto não tem a ficha de compensação com o código de barras");
    // The cut line of the part printed just above, when it is on the same page.
    double corte = -1;
    for (const TPageOp& op : l.Page(f.pagina).ops)
        if (op.itemName.rfind("lblCorte", 0) == 0 && op.y < f.topo && op.y > corte) corte = op.y;
    if (corte >= 0) f.topo = corte;
    return f;
}

} // namespace

void TslTitulo::Visualizar()
{
    auto l = CriarLayout();
    korvo::Visualizar(*l);
}

void TslTitulo::Imprimir()
{
    auto l = CriarLayout();
    korvo::Imprimir(*l, {});
}

std::string TslTitulo::NomeArquivoBoletoPDF() const
{
    const TFormatSettings& fs = FormatSettings();
    std::string agora = FormatDateTime(fs.ShortDateFormat + " " + fs.LongTimeFormat, Now());
    std::string digitos;
    for (char c : agora)
        if (c >= '0' && c <= '9') digitos += c;
    // Own and document numbers are cut to what the folder's file system takes in one
    // name, keeping room for the date and time, the extension and a counter ("_999").
    long maximo = ::pathconf(QDir::tempPath().toUtf8().constData(), _PC_NAME_MAX);
    if (maximo <= 0) maximo = 255;
    const std::string fim = digitos + ".pdf";
    const long cabe = maximo - 3 - static_cast<long>(fim.size()) - 4;
    std::string numeros = ParteSegura(NossoNumero) + ParteSegura(NumeroDocumento);
    if (cabe >= 0 && numeros.size() > static_cast<size_t>(cabe)) numeros.resize(static_cast<size_t>(cabe));
    return "Tit" + numeros + fim;
}

void TslTitulo::SalvarBoletoPDF(TslLayoutBoleto& ABoleto, const std::string& Pasta, std::string& Arquivo)
{
    ABoleto.Prepare();
    Gravar(Pasta, Arquivo, [&](QFile& f) { EscreverPDF(ABoleto, f); });
}

std::string TslTitulo::GerarPDF(const std::string& Operacao, const std::string& OrigemGeracao,
                                TStrings& MensagemInstrucao)
{
    const std::string pasta = PastaBoletos();
    std::string arquivo = NomeArquivoBoletoPDF();
    auto l = CriarLayout();
    MensagemInstrucao.Clear();
    if (TReportItem* memo = l->Controle("txtInstrucoes")) {
        TStrings linhas;
        linhas.SetText(memo->Caption);
        for (const auto& x : linhas.Lines()) MensagemInstrucao.Add(x);
    }
    // Any origin but "A" prints on a PDF printer when one is installed.
    std::string impressora = OrigemGeracao == "A" ? std::string() : SelecionarImpressoraPDF({});
    SalvarBoletoPDF(*l, pasta, arquivo);
    if (!Operacao.empty() && Operacao[0] == 'I') korvo::Imprimir(*l, impressora);
    else if (!Operacao.empty() && Operacao[0] == 'V') korvo::Visualizar(*l);
    return pasta + arquivo;
}

QImage TslTitulo::ImagemBoleto()
{
    TBoleto l;
    PreencherBoleto(l);
    return PaginaImagem(l);
}

QImage TslTitulo::ImagemFichaCompensacao()
{
    TBoleto l;
    PreencherBoleto(l);
    const Ficha f = LocalizarFicha(l);
    QImage pagina = PaginaImagem(l, f.pagina);
    // The whole width of the page: its margins are the bar code's quiet zones.
    const double px = 1123.0 / 2970.0;
    const int topo = std::max(0, static_cast<int>(std::floor(f.topo * px)));
    const int base = std::min(pagina.height(), static_cast<int>(std::ceil(f.base * px)));
    return pagina.copy(0, topo, pagina.width(), base - topo);
}

std::string TslTitulo::GerarImagem(bool FichaCompensacao)
{
    const std::string pasta = PastaBoletos();
    QImage img = FichaCompensacao ? ImagemFichaCompensacao() : ImagemBoleto();
    std::string arquivo = NomeArquivoBoletoPDF();
    arquivo = arquivo.substr(0, arquivo.size() - 4) + ".png";
    Gravar(pasta, arquivo, [&](QFile& f) {
        if (!img.save(&f, "PNG")) throw EInOutError("Não foi possível gravar a imagem do boleto");
    });
    return pasta + arquivo;
}

void PintarQrCodeBitmap(const std::string& Texto, QImage& Bitmap, int Encoding)
{
    QString texto = QString::fromStdString(Texto);
    QByteArray dados;
    switch (Encoding) {
    case 3: dados = texto.toLatin1(); break;
    case qrUTF8BOM: dados = QByteArray("\xEF\xBB\xBF") + texto.toUtf8(); break;
    default: dados = texto.toUtf8(); break;
    }
    QRcode* qr = Encoding == qrUTF8BOM || Encoding == 3 || Encoding == qrUTF8NoBOM
                     ? QRcode_encodeData(static_cast<int>(dados.size()),
                                         reinterpret_cast<const unsigned char*>(dados.constData()), 0, QR_ECLEVEL_M)
                     : QRcode_encodeString(dados.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!qr) throw Exception("Não foi possível gerar o QR Code do texto informado");
    const int n = qr->width + 2;
    QImage img(n, n, QImage::Format_RGB32);
    img.fill(0xFFFFFF);
    for (int y = 0; y < qr->width; ++y)
        for (int x = 0; x < qr->width; ++x)
            if (qr->data[y * qr->width + x] & 1) img.setPixel(x + 1, y + 1, 0xFF000000);
    QRcode_free(qr);
    Bitmap = img;
}

} // namespace korvo
