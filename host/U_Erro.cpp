#include "host/U_Erro.h"
#include "host/U_ProcessarContabilizacaoInconsistencia.h"
#include "core/Exceptions.h"
#include "db/Query.h"
#include "ui/Application.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextOption>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace korvo {

TF_Erro* F_Erro = nullptr;

namespace {
const char* kMarcaContabil = "CTB_ONLINE";
}

TF_Erro::TF_Erro(QWidget* owner, const char* name) : TForm(owner, name)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    SetCaption("Mensagem");
    resize(479, 208);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    Image1 = new QLabel(this);  // background behind everything
    Image1->setObjectName("Image1");
    Image1->setGeometry(0, 0, 479, 208);
    Image1->lower();
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(12, 12, 12, 12);
    auto* top = new QHBoxLayout();
    Image2 = new QLabel(this);
    Image2->setObjectName("Image2");
    Image2->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    Image2->setFixedSize(40, 40);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    QPalette mp = Memo1->palette();
    mp.setColor(QPalette::Text, QColor(0, 0, 128));
    Memo1->setPalette(mp);
    top->addWidget(Image2, 0, Qt::AlignTop);
    top->addWidget(Memo1, 1);
    lay->addLayout(top, 1);
    SpeedButton1 = new TSpeedButton(this, "SpeedButton1", "&OK");
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    QFont f = SpeedButton1->font();
    f.setBold(true);
    SpeedButton1->setFont(f);
    lay->addWidget(SpeedButton1, 0, Qt::AlignHCenter);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    Copiarinformaestcnicas1 = new TMenuItem(this, PopupMenu1, "Copiarinformaestcnicas1", "Copiar informações técnicas");
    Fechar1 = new TMenuItem(this, PopupMenu1, "Fechar1", "Fechar", QKeySequence(Qt::Key_Return));
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Memo1, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { PopupMenu1->popup(Memo1->mapToGlobal(p)); });
    OnClick(SpeedButton1, [this] { SpeedButton1Click(); });
    OnClick(Fechar1, [this] { SpeedButton1Click(); });
    OnClick(Copiarinformaestcnicas1, [this] { Copiarinformaestcnicas1Click(); });
}

void TF_Erro::AjustaAoTexto()
{
    // A one-line message in a small box; a long one in the whole window, its text scrolling.
    constexpr int kLargura = 479, kAltura = 208, kMinima = 300;
    const int margens = 12 + 12, icone = 40 + 6, folga = 2 * static_cast<int>(Memo1->document()->documentMargin()) + 4;
    const QFontMetrics fm(Memo1->font());
    // a carriage return alone breaks the line too, as the memo shows it
    QString texto = Memo1->toPlainText();
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace('\r', '\n');
    const int barra = Memo1->verticalScrollBar()->sizeHint().width();
    int largura = kMinima;
    for (const QString& linha : texto.split('\n'))
        largura = std::max(largura, margens + icone + folga + barra + fm.horizontalAdvance(linha));
    largura = std::min(largura, kLargura);
    // the text wrapped as the memo wraps it
    QTextDocument doc;
    doc.setDefaultFont(Memo1->font());
    QTextOption quebra = doc.defaultTextOption();
    quebra.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc.setDefaultTextOption(quebra);
    doc.setPlainText(texto);
    doc.setTextWidth(largura - margens - icone - barra);
    const int alturaTexto = static_cast<int>(doc.size().height()) + fm.lineSpacing() / 2;
    const int altura = std::min(kAltura, margens + std::max(40, alturaTexto) + 6 + SpeedButton1->sizeHint().height());
    setFixedSize(largura, altura);
    Image1->setGeometry(0, 0, largura, altura);
}

std::string TF_Erro::TextoInformacoesTecnicas() const
{
    return "****** Mensagem Exibida ******\n" + Memo1->toPlainText().toStdString() + "\n\n" +
           "****** Mensagem Técnica ******\n" + sMensagemTecnica + "\n";
}

void TF_Erro::Copiarinformaestcnicas1Click()
{
    QApplication::clipboard()->setText(QString::fromStdString(TextoInformacoesTecnicas()));
}

void TF_Erro::Translate(const std::exception& e)
{
    const std::string text = e.what();
    if (text.find(kMarcaContabil) == std::string::npos) {
        sMensagemTecnica = text;
        {
            TQuery q("Data_Base");
            q.SQL().SetText("SELECT pkg_erro.mensagem_erro(:1) AS mensagem");
            q.ParamByName("1").SetString(text);
            q.Open();
            Memo1->setPlainText(QString::fromStdString(q.FieldByName("mensagem").AsString()));
        }
        // A refused value or step warns; a failure of the server, a file or the program is an error.
        recusa_ = dynamic_cast<const Exception*>(&e) && !dynamic_cast<const EDatabaseError*>(&e) &&
                  !dynamic_cast<const EInOutError*>(&e) && !dynamic_cast<const EVariantError*>(&e);
        Image2->setPixmap(style()->standardIcon(recusa_ ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxCritical)
                              .pixmap(32, 32));
        AjustaAoTexto();
        CenterOn(Application().ActiveWindow());  // over the window whose step failed, not in a corner
        ShowModal();
        return;
    }
    TDatabase& db = TDatabase::Get("Data_Base");
    db.Execute("SELECT pkg_inconsistencia_contabil.grava_inconsistencia()");
    TF_ProcessarContabilizacaoInconsistencia* janela = nullptr;
    // The list is cleared again also when the window fails.
    struct Zera {
        TDatabase& db;
        TF_ProcessarContabilizacaoInconsistencia*& janela;
        ~Zera() noexcept(false)
        {
            delete janela;
            janela = nullptr;
            const bool unwinding = std::uncaught_exceptions() > 0;
            try {
                db.Execute("DO $$ BEGIN PERFORM pkg_inconsistencia_contabil.zera_inconsistencia(); "
                           "DELETE FROM korvo_fis.inconsistencia_contabilizacao; END $$");
            } catch (...) {
                if (!unwinding) throw;  // the first failure is the one that goes on
            }
        }
    } zera{db, janela};
    janela = new TF_ProcessarContabilizacaoInconsistencia(Application().Handle());
    janela->Q_Inconsistencia.Close();
    janela->Q_Inconsistencia.Open();
    if (!janela->Q_Inconsistencia.IsEmpty()) janela->ShowModal();
}

} // namespace korvo
