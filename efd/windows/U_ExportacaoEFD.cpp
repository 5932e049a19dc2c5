#include "efd/windows/U_ExportacaoEFD.h"
#include "core/Exceptions.h"
#include "core/Strings.h"
#include "frame/C_PesquisaGlobal5.h"
#include "ui/DataControls.h"
#include "frame/U_RotinasBanco.h"
#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/Dialogs.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvo {

TF_ExportacaoEFD* F_ExportacaoEFD = nullptr;

namespace {

template <class T>
T* Nomeado(T* w, const char* nome)
{
    w->setObjectName(nome);
    return w;
}

// typed and picked as every date edit
QDateEdit* EditData(QWidget* pai, const char* nome) { return new TDateEdit(pai, nome); }

TDateTime DataDe(const QDateEdit* e)
{
    const QDate d = e->date();
    return EncodeDate(d.year(), d.month(), d.day());
}

void PoeData(QDateEdit* e, TDateTime data)
{
    const TDateParts p = DecodeDate(data);
    e->setDate(QDate(p.year, p.month, p.day));
}

} // namespace

TF_ExportacaoEFD::TF_ExportacaoEFD(QWidget* AOwner, const TLeiauteEFD& leiaute)
    : TF_ExportacaoEFD318(AOwner, 0, 0, 0, Date(), Date(), "", Variant(), CatalogoEFD(leiaute.Codigo),
                          leiaute.NomeJanela.c_str())
{
    cxdDataBase->setObjectName("cxDateEdit1");
    CriaEntrada();
}

void TF_ExportacaoEFD::CriaEntrada()
{
    pnlEntrada = Nomeado(new QWidget(Panel1), "pnlEntrada");
    auto* g = new QGridLayout(pnlEntrada);
    Label1 = Nomeado(new QLabel(QString::fromUtf8("Empresa"), pnlEntrada), "Label1");
    MemoEmpresa = Nomeado(new QPlainTextEdit(pnlEntrada), "MemoEmpresa");
    MemoEmpresa->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoEmpresa->setMaximumHeight(60);
    MemoEmpresa->setTabChangesFocus(true);  // one code a line: a tab is never part of it
    b_empresa = Nomeado(new QToolButton(pnlEntrada), "b_empresa");
    b_empresa->setText("...");
    b_empresa->setAutoRaise(true);
    // Tab goes on from the list to the dates; the button is the mouse's and F3's
    b_empresa->setFocusPolicy(Qt::NoFocus);
    Label3 = Nomeado(new QLabel(QString::fromUtf8("Período"), pnlEntrada), "Label3");
    Edit_Data_Inicial = EditData(pnlEntrada, "Edit_Data_Inicial");
    Label2 = Nomeado(new QLabel("a", pnlEntrada), "Label2");
    Edit_Data_Final = EditData(pnlEntrada, "Edit_Data_Final");
    Edit_Data_Final->setAccessibleName(QString::fromUtf8("Período"));  // its label is the period's, not the "a" before it
    Label8 = Nomeado(new QLabel("Salvar em", pnlEntrada), "Label8");
    Edit1 = Nomeado(new QLineEdit(pnlEntrada), "Edit1");
    SpeedButton2 = Nomeado(new QToolButton(pnlEntrada), "SpeedButton2");
    SpeedButton2->setText("...");
    SpeedButton2->setAutoRaise(true);

    g->addWidget(Label1, 0, 0);
    g->addWidget(MemoEmpresa, 0, 1, 1, 3);
    g->addWidget(b_empresa, 0, 4);
    g->addWidget(Label3, 1, 0);
    g->addWidget(Edit_Data_Inicial, 1, 1);
    g->addWidget(Label2, 1, 2);
    g->addWidget(Edit_Data_Final, 1, 3);
    g->addWidget(Label8, 2, 0);
    g->addWidget(Edit1, 2, 1, 1, 3);
    g->addWidget(SpeedButton2, 2, 4);
    static_cast<QVBoxLayout*>(Panel1->layout())->insertWidget(0, pnlEntrada);

    // The generator's inputs follow the window's: the companies' first code
    // names the file's establishment, the period and the path as given.
    connect(MemoEmpresa, &QPlainTextEdit::textChanged, this, [this] {
        const std::vector<int> lista = EmpresasDaLista();
        v_CodigoEmpresa = lista.empty() || lista.front() < 0 ? 0 : lista.front();
        MostraEmpresaNaLegenda();
    });
    connect(Edit_Data_Inicial, &QDateEdit::dateChanged, this, [this] { v_DataInicial = DataDe(Edit_Data_Inicial); });
    connect(Edit_Data_Final, &QDateEdit::dateChanged, this, [this] { v_DataFinal = DataDe(Edit_Data_Final); });
    connect(Edit1, &QLineEdit::textChanged, this, [this](const QString& t) { v_caminhoArquivo = t.toStdString(); });
    PoeData(Edit_Data_Inicial, v_DataInicial);
    PoeData(Edit_Data_Final, v_DataFinal);

    OnClick(b_empresa, [this] { b_empresaClick(b_empresa); });
    OnClick(SpeedButton2, [this] { SpeedButton2Click(SpeedButton2); });
    // The inventory box and the inventory's generation open and lock the list
    // and the period as they do the base date.
    connect(chkRegistroH010, &QCheckBox::toggled, this, [this] { AbrePeriodo(true); });
    OnClick(SpeedButton1, [this] { AbrePeriodo(false); });
}

std::vector<std::string> TF_ExportacaoEFD::LinhasDaLista() const
{
    std::vector<std::string> r;
    for (const QString& linha : MemoEmpresa->toPlainText().split('\n'))
        if (std::string texto = Trim(linha.toStdString()); !texto.empty()) r.push_back(std::move(texto));
    return r;
}

std::vector<int> TF_ExportacaoEFD::EmpresasDaLista() const
{
    std::vector<int> r;
    for (const std::string& texto : LinhasDaLista())
        r.push_back(texto.size() <= 9 && texto.find_first_not_of("0123456789") == std::string::npos ? std::stoi(texto)
                                                                                                    : -1);
    return r;
}

void TF_ExportacaoEFD::GerenciarExportacaoEFD(int CodigoEmpresa, TDateTime dataInicial, TDateTime dataFinal,
                                              const std::string& caminhoArquivo)
{
    MemoEmpresa->appendPlainText(QString::number(CodigoEmpresa));
    PoeData(Edit_Data_Inicial, dataInicial);
    PoeData(Edit_Data_Final, dataFinal);
    SetDataBase(dataFinal);
    Edit1->setText(QString::fromStdString(caminhoArquivo));
    HabilitarCampos(false);
    travado_ = true;
    ShowModal();
}

void TF_ExportacaoEFD::HabilitarCampos(bool flag)
{
    MemoEmpresa->setReadOnly(!flag);
    Cor(MemoEmpresa, flag);
    for (QWidget* w : std::initializer_list<QWidget*>{b_empresa, Edit_Data_Inicial, Edit_Data_Final, SpeedButton2})
        w->setEnabled(flag);
    Edit1->setReadOnly(!flag);
    Cor(Edit1, flag);
}

void TF_ExportacaoEFD::AbrePeriodo(bool abrir)
{
    // The period window's period is the one it records the file for: its lock
    // stays. The choice of 2.0.2's items leaves the inputs as they are.
    if (travado_ || Leiaute().SelecionaItens) return;
    for (QWidget* w : std::initializer_list<QWidget*>{MemoEmpresa, Edit_Data_Inicial, Edit_Data_Final}) {
        w->setEnabled(abrir);
        Cor(w, abrir);
    }
    if (!abrir) {
        cxdDataBase->setEnabled(false);
        Cor(cxdDataBase, false);
    }
}

void TF_ExportacaoEFD::FormShow(QObject* Sender)
{
    if (MemoEmpresa->toPlainText().isEmpty()) {
        // Shown on its own: the session's company and today, every input open.
        for (QWidget* w : std::initializer_list<QWidget*>{MemoEmpresa, Edit_Data_Inicial, Edit_Data_Final, cxdDataBase}) {
            w->setEnabled(true);
            Cor(w, true);
        }
        const Variant empresa = EmpresaAtual();
        if (!empresa.IsNull()) MemoEmpresa->appendPlainText(QString::number(static_cast<long long>(empresa.AsDouble())));
        PoeData(Edit_Data_Inicial, Date());
        PoeData(Edit_Data_Final, Date());
    }
    TF_ExportacaoEFD318::FormShow(Sender);
    MemoEmpresa->setFocus();
}

void TF_ExportacaoEFD::Edit_Data_FinalExit(QObject*)
{
    if (cxdDataBase->isEnabled()) SetDataBase(DataDe(Edit_Data_Final));
}

void TF_ExportacaoEFD::b_empresaClick(QObject*)
{
    if (MemoEmpresa->isEnabled()) MemoEmpresa->setFocus();
    const Variant v = Pesquisa().Open(
        "SELECT " + Leiaute().EtiquetaPrograma +
            " E.CODIGO_EMPRESA \"Empresa\", '(' || TO_CHAR(E.CODIGO_EMPRESA, 'FM09') || ') ' || E.RAZAO_SOCIAL "
            "\"Razão Social\", E.UF \"UF\" FROM KORVO_FIS.EMPRESA E "
            "WHERE E.CODIGO_EMPRESA IN (SELECT P.CODIGO_EMPRESA FROM KORVO.EMPRESAS_PERMITIDAS P)",
        1, 2, 2, pgStyle::pgWordSearch, "");
    if (v.IsNull()) return;
    MemoEmpresa->appendPlainText(QString::number(static_cast<long long>(v.AsDouble())));
}

void TF_ExportacaoEFD::SpeedButton2Click(QObject*)
{
    const std::string nome = "EFD-" + FormatDateTime("mm", DataDe(Edit_Data_Inicial)) + ".txt";
    const std::string escolhido = SaveFileDialog("", "Arquivo Texto (*.txt)|*.TXT|Todos (*.*)|*.*", "TXT", nome);
    if (escolhido.empty()) return;
    // Another file of that name is the user's to replace.
    if (!ConfirmOverwrite(escolhido)) return;
    Edit1->setText(QString::fromStdString(escolhido));
}

void TF_ExportacaoEFD::MemoEmpresaKeyDown(QObject*, int& Key)
{
    if (Key == 114 && b_empresa->isEnabled()) b_empresa->click();
}

void TF_ExportacaoEFD::Edit1KeyDown(QObject*, int& Key)
{
    if (Key == 114 && SpeedButton2->isEnabled()) SpeedButton2->click();
}

bool TF_ExportacaoEFD::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && watched == Edit_Data_Final) {
        Application().Guard([this] { Edit_Data_FinalExit(Edit_Data_Final); });
    } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F3 &&
               (watched == MemoEmpresa || watched == MemoEmpresa->viewport() || watched == Edit1)) {
        int key = 114;
        Application().Guard([&] {
            if (watched == Edit1) Edit1KeyDown(watched, key);
            else MemoEmpresaKeyDown(watched, key);
        });
        return true;
    }
    return TF_ExportacaoEFD318::eventFilter(watched, event);
}

void TF_ExportacaoEFD::IncluirClausulaIN(int chave, const std::string& caracter, double numero)
{
    korvo::IncluirClausulaIN(chave, caracter, numero, Leiaute().EtiquetaPrograma);
}

void TF_ExportacaoEFD::ConfereEntradas()
{
    ConferePeriodo(DataDe(Edit_Data_Inicial), DataDe(Edit_Data_Final));
    const auto semEmpresa = [this](const std::string& texto) {
        MessageDlg(texto, TMsgDlgType::Error, mbOK);
        if (MemoEmpresa->isEnabled()) MemoEmpresa->setFocus();
        Abort();
    };
    // A list of blank lines names no company the file could be of.
    const std::vector<int> lista = EmpresasDaLista();
    if (lista.empty()) semEmpresa("É necessário informar a empresa!");
    const std::vector<std::string> textos = LinhasDaLista();
    TQuery empresa;
    empresa.SQL().SetText("SELECT " + Leiaute().EtiquetaPrograma +
                          " E.CODIGO_EMPRESA FROM KORVO_FIS.EMPRESA E WHERE E.CODIGO_EMPRESA = :codigo_empresa "
                          "AND E.CODIGO_EMPRESA IN (SELECT P.CODIGO_EMPRESA FROM KORVO.EMPRESAS_PERMITIDAS P)");
    for (size_t i = 0; i < lista.size(); ++i) {
        bool achou = false;
        if (lista[i] >= 0) {
            empresa.Close();
            empresa.ParamByName("codigo_empresa").SetInteger(lista[i]);
            empresa.Open();
            achou = !empresa.IsEmpty();
        }
        if (!achou) semEmpresa("Empresa (" + textos[i] + ") não cadastrada!");
    }
    empresa.Close();
    // One file is one establishment's: the list goes to key 1 as the run takes it.
    TEntradaEFD& e = Gerador().Entrada;
    e.Empresas = lista;
    e.CodigoEmpresa = lista.front();
    if (!Gerador().RegistrarEmpresasDoArquivo()) semEmpresa(kMensagemEmpresasDistintas);
    if (Edit1->text().isEmpty()) {
        MessageDlg("Por favor especifique o arquivo antes de continuar.", TMsgDlgType::Information, mbOK);
        Abort();
    }
    e.DataInicial = DataDe(Edit_Data_Inicial);
    e.DataFinal = DataDe(Edit_Data_Final);
    e.CaminhoArquivo = Edit1->text().toStdString();
    if (!travado_) {
        // On its own the window writes the file of the company's assessed period of those dates.
        TQuery apuracao;
        apuracao.SQL().SetText("SELECT " + Leiaute().EtiquetaPrograma +
                               " A.ID_APURACAO_ICMS FROM KORVO_FIS.APURACAO_ICMS A "
                               "WHERE A.CODIGO_EMPRESA = :codigo_empresa AND A.TIPO = 'P' "
                               "AND CAST(A.DATA_INICIAL AS DATE) = CAST(:data_inicial AS DATE) "
                               "AND CAST(A.DATA_FINAL AS DATE) = CAST(:data_final AS DATE) "
                               "ORDER BY A.ID_APURACAO_ICMS LIMIT 1");
        apuracao.ParamByName("codigo_empresa").SetInteger(e.CodigoEmpresa);
        apuracao.ParamByName("data_inicial").SetDate(e.DataInicial);
        apuracao.ParamByName("data_final").SetDate(e.DataFinal);
        apuracao.Open();
        e.IdApuracaoIcms = apuracao.IsEmpty() ? 0 : apuracao.Fields(0).AsInteger();
    }
}

void TF_ExportacaoEFD::B_ImprimeClick(QObject* Sender)
{
    TF_Print_Form5::B_ImprimeClick(Sender);
    b_AdicionaProduto->setEnabled(false);
    b_ExcluiProduto->setEnabled(false);
    ConfereEntradas();
    TF_ExportacaoEFD318::B_ImprimeClick(Sender);
}

} // namespace korvo
