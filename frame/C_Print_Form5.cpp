#include "frame/C_Print_Form5.h"
#include "ui/DataControls.h"

#include "core/Exceptions.h"
#include "db/Query.h"
#include "frame/U_Preview.h"
#include "frame/U_RelatorioExportar.h"
#include "report/Export.h"
#include "report/Report.h"
#include "report/ReportViewer.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/Translation.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShowEvent>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace korvo {

namespace {


const char* const kSuccess = "Relatório exportado com sucesso";
const char* const kOverwrite = "O Arquivo informado já existe. \nDeseja sobrescrever o arquivo existente?";

QToolButton* ToolButton(QWidget* parent, const char* name)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    FitToolBarButton(b);
    return b;
}

struct Texts {
    const char* caption;
    const char* visualiza;
    const char* imprime;
    const char* envia;
    const char* sair;
    const char* hVisualiza;
    const char* hImprime;
    const char* hEnvia;
    const char* hSair;
};

const Texts kTexts[] = {
    {"Relatorio", "&Visualiza", "&Imprime", "&Envia", "&Sair", "Exibir o relatório em vídeo", "Imprimir o relatório",
     "Enviar E-mail", "Fechar a janela"},
    {"Reporte", "&Ver", "&Imprime", "&Envia", "&Salir", "Vea el informe en video", "Imprimir el informe",
     "Enviar correo", "Cierre la ventana"},
    {"Report", "&View", "&Print", "&Send", "E&xit", "View the report on video", "Print the report", "Send E-mail",
     "Close the window"},
};

} // namespace

TF_Print_Form5::TF_Print_Form5(QWidget* owner, const char* name) : TForm(owner, name)
{
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    resize(481, 199);

    Panel_ToolBar = new QFrame(this);
    Panel_ToolBar->setObjectName("Panel_ToolBar");
    Panel_ToolBar->setAutoFillBackground(true);
    QPalette white = Panel_ToolBar->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel_ToolBar->setPalette(white);
    Panel_ToolBar->setFixedHeight(37);
    auto* tv = new QVBoxLayout(Panel_ToolBar);
    tv->setContentsMargins(0, 0, 0, 0);
    tv->setSpacing(0);
    Panel_TopToolBar = new QFrame(Panel_ToolBar);
    Panel_TopToolBar->setObjectName("Panel_TopToolBar");
    Panel_TopToolBar->setFixedHeight(5);
    ToolBar1 = new QWidget(Panel_ToolBar);
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setFixedHeight(29);
    Bevel_Panel = new QFrame(Panel_ToolBar);
    Bevel_Panel->setObjectName("Bevel_Panel");
    Bevel_Panel->setFrameShape(QFrame::HLine);
    Bevel_Panel->setFixedHeight(3);
    tv->addWidget(Panel_TopToolBar);
    tv->addWidget(ToolBar1);
    tv->addWidget(Bevel_Panel);

    auto* th = new QHBoxLayout(ToolBar1);
    th->setContentsMargins(0, 0, 0, 0);
    th->setSpacing(0);
    B_Visualiza = ToolButton(ToolBar1, "B_Visualiza");
    B_Imprime = ToolButton(ToolBar1, "B_Imprime");
    B_Exportar = ToolButton(ToolBar1, "B_Exportar");
    B_Exportar->setText("E&xportar");
    B_Exportar->setToolTip("Exportar");
    B_Exportar->hide();
    B_Envia = ToolButton(ToolBar1, "B_Envia");
    B_Envia->hide();
    B_Sair = ToolButton(ToolBar1, "B_Sair");
    ToolButton1 = new QFrame(ToolBar1);
    ToolButton1->setObjectName("ToolButton1");
    ToolButton1->setFrameShape(QFrame::VLine);
    for (QWidget* w : std::initializer_list<QWidget*>{B_Visualiza, B_Imprime, B_Exportar, B_Envia, B_Sair, ToolButton1})
        th->addWidget(w);
    th->addStretch();

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->addWidget(Panel_ToolBar);
    main->addStretch();

    dispatcher_ = MainLangDispatcher();
    Translate(dispatcher_ ? dispatcher_->ActiveLanguage() : 1);
    if (dispatcher_) langSubscription_ = dispatcher_->Subscribe([this](int lang) { Translate(lang); });

    visualizaClick_ = [this](QObject* s) { B_VisualizaClick(s); };
    imprimeClick_ = [this](QObject* s) { B_ImprimeClick(s); };
    // a file is never written from a date left half typed
    connect(B_Visualiza, &QToolButton::clicked, this, [this] {
        Application().Guard([this] {
            RefuseHalfTypedDates(this);
            visualizaClick_(B_Visualiza);
        });
    });
    connect(B_Imprime, &QToolButton::clicked, this, [this] {
        Application().Guard([this] {
            RefuseHalfTypedDates(this);
            imprimeClick_(B_Imprime);
        });
    });
    connect(B_Sair, &QToolButton::clicked, this, [this] { Application().Guard([this] { B_SairClick(B_Sair); }); });

    qApp->installEventFilter(this);  // keys are previewed by the window
    FormCreate(this);
}

TF_Print_Form5::~TF_Print_Form5()
{
    if (qApp) qApp->removeEventFilter(this);
    if (dispatcher_ && langSubscription_) dispatcher_->Unsubscribe(langSubscription_);
}


void TF_Print_Form5::Translate(int language)
{
    const Texts& t = kTexts[(language >= 1 && language <= 3) ? language - 1 : 0];
    SetCaption(t.caption);
    B_Visualiza->setText(QString::fromUtf8(t.visualiza));
    B_Imprime->setText(QString::fromUtf8(t.imprime));
    B_Envia->setText(QString::fromUtf8(t.envia));
    B_Sair->setText(QString::fromUtf8(t.sair));
    B_Visualiza->setToolTip(QString::fromUtf8(t.hVisualiza));
    B_Imprime->setToolTip(QString::fromUtf8(t.hImprime));
    B_Envia->setToolTip(QString::fromUtf8(t.hEnvia));
    B_Sair->setToolTip(QString::fromUtf8(t.hSair));
}

void TF_Print_Form5::FormCreate(QObject*)
{
    Application().ProcessMessages();
    EventoVisualizaFilho = visualizaClick_;
    EventoImprimeFilho = imprimeClick_;
    visualizaClick_ = [this](QObject* s) { VisualizaProtegido(s); };
    imprimeClick_ = [this](QObject* s) { ImprimeProtegido(s); };
    BotaoClicado_ = false;
}

void TF_Print_Form5::Protegido(const std::function<void(QObject*)>& handler, QObject* Sender)
{
    // The focused control's exit step runs and its pending edit is taken.
    if (QWidget* f = focusWidget()) f->clearFocus();
    if (BotaoClicado_) Abort();
    BotaoClicado_ = true;
    try {
        if (handler) handler(Sender);
    } catch (...) {
        BotaoClicado_ = false;
        throw;
    }
    BotaoClicado_ = false;
}

void TF_Print_Form5::VisualizaProtegido(QObject* Sender) { Protegido(EventoVisualizaFilho, Sender); }
void TF_Print_Form5::ImprimeProtegido(QObject* Sender) { Protegido(EventoImprimeFilho, Sender); }

void TF_Print_Form5::B_SairClick(QObject*) { close(); }

void TF_Print_Form5::B_ConfiguraClick(QObject*) { ExecutePrintDialog(PrintDialog1, this, true); }

void TF_Print_Form5::showEvent(QShowEvent* event)
{
    TForm::showEvent(event);
    if (event->spontaneous()) return;
    if (!centred_ && screen()) {
        centred_ = true;
        move(screen()->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    }
    Application().Guard([this] { FormShow(this); });
}

bool TF_Print_Form5::FormKeyPress(QKeyEvent* key)
{
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    QWidget* active = focusWidget();
    QAbstractItemView* grid = nullptr;
    for (QWidget* w = active; w && w != this && !grid; w = w->parentWidget()) grid = qobject_cast<QAbstractItemView*>(w);
    if (grid) {
        // Enter in a data grid moves to the next column, from the last back to the first.
        QModelIndex cur = grid->currentIndex();
        if (cur.isValid() && grid->model()) {
            int cols = grid->model()->columnCount(cur.parent());
            const QModelIndex next = grid->model()->index(cur.row(), (cur.column() + 1) % std::max(1, cols), cur.parent());
            grid->setCurrentIndex(next);
            // In a cell's editor the move has taken the typed value; the key must
            // not reach the editor it closed, and the next keys go to the next cell.
            if (active != grid && next != cur) {
                grid->setFocus();
                return true;
            }
        }
        return false;
    }
    if (qobject_cast<QPlainTextEdit*>(active) || qobject_cast<QTextEdit*>(active)) return false;
    focusNextChild();
    return true;
}

bool TF_Print_Form5::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this && watched == focusWidget()) {
        // Only the first delivery: a key the control ignores comes back through its parents.
        bool swallowed = false;
        Application().Guard([&] { swallowed = FormKeyPress(static_cast<QKeyEvent*>(event)); });
        if (swallowed) return true;
    }
    return TForm::eventFilter(watched, event);
}

// ---- preview and spreadsheets ----------------------------------------------------

void TF_Print_Form5::Preview(QObject*, TReport& report)
{
    auto* preview = new TF_Preview(Application().Handle());
    F_Preview = preview;
    try {
        preview->Execute(report);
    } catch (...) {
        F_Preview = nullptr;
        preview->Release();
        throw;
    }
    F_Preview = nullptr;
    preview->Release();
}

void TF_Print_Form5::AbrePlanilha(const std::string& fileName, const std::string&)
{
    if (OpenInSpreadsheetProgram(fileName) == TOpenResult::Started) return;
    MessageBoxDlg("Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\n"
                  "Verifique se algum destes softwares estão instalado!",
                  ".:: Advertência ::.", TMsgDlgType::Warning, mbOK);
}

bool TF_Print_Form5::ConfirmOverwrite(const std::string& path)
{
    if (!QFile::exists(QString::fromStdString(path))) return true;
    return MessageDlg(kOverwrite, TMsgDlgType::Warning, mbYes | mbNo) == mrYes;
}

void TF_Print_Form5::exportar_excel(TQuery& Q_Registro, const std::string& path, int NumeroTotalColunas)
{
    if (!ConfirmOverwrite(path)) return;
    int cols = NumeroTotalColunas == 0 ? Q_Registro.FieldCount() : std::min(NumeroTotalColunas, Q_Registro.FieldCount());
    setCursor(Qt::WaitCursor);
    struct Restore { QWidget* w; ~Restore() { w->unsetCursor(); } } restore{this};
    TSheetTable table;
    table.sheetName = "Plan1";
    table.widths.assign(size_t(cols), 0);
    for (Q_Registro.First(); !Q_Registro.Eof(); Q_Registro.Next()) {
        bool first = table.rows.empty();
        std::vector<TSheetCell> row;
        for (int i = 0; i < cols; ++i) {
            TField& f = Q_Registro.Fields(i);
            double& width = table.widths[size_t(i)];
            if (first) {
                double need = double(QString::fromStdString(f.FieldName()).size()) + 3;
                if (width < need) width = need;
                table.header.push_back(f.FieldName());
            }
            if (f.IsNull()) { row.emplace_back(); continue; }
            std::string text = f.AsString();
            double need = double(QString::fromStdString(text).size()) + 5;
            if (width < need) width = need;
            double number;
            TDateTime date;
            if (TryStrToFloat(text, number)) row.push_back(TSheetCell::Num(number));
            else if (TryStrToDateTime(text, date)) row.push_back(TSheetCell::Date(date));
            else row.push_back(TSheetCell::Str(text));
        }
        table.rows.push_back(std::move(row));
    }
    WriteXlsx(table, path);
    MessageDlg(kSuccess, TMsgDlgType::Information, mbOK);
}

namespace {

// The spreadsheet export of a query and its messages. The message about a
// missing spreadsheet program is kept for that cause only: a file that cannot
// be written is reported with its own reason.
void ExportQuery(TF_Print_Form5& form, TQuery& q, const std::vector<int>* columns, const std::string& path)
{
    try {
        TSheetTable table = QueryTable(q, columns);
        table.sheetName = "Relatório";
        WriteXlsx(table, path);
    } catch (const std::exception& e) {
        MessageDlg(std::string("Erro ao Gerar Arquivo!\n") + e.what(), TMsgDlgType::Warning, mbOK);
        return;
    }
    if (MessageBoxDlg("Exportação concluída! \nDeseja visualizar a planilha?", ".:: Processo Concluído ::.",
                      TMsgDlgType::Confirmation, mbYes | mbNo) == mrYes)
        form.AbrePlanilha(path);
}

} // namespace

void TF_Print_Form5::exportar_excel2(TQuery& Q_Registro, const std::string& path)
{
    ExportQuery(*this, Q_Registro, nullptr, path);
}

void TF_Print_Form5::exportar_excel_filtro_fields(TQuery& Q_Registro, const std::string& pFields, const std::string& path)
{
    // Names compared without case: callers list them as the original server spelled them.
    QString fields = QString::fromStdString(pFields);
    std::vector<int> cols;
    for (int i = 0; i < Q_Registro.FieldCount(); ++i)
        if (fields.contains("," + QString::fromStdString(Q_Registro.Fields(i).FieldName()) + ",", Qt::CaseInsensitive))
            cols.push_back(i);
    ExportQuery(*this, Q_Registro, &cols, path);
}

void TF_Print_Form5::exportar_csv_filtro_fields(TQuery& DataSet, const std::string& path, const std::string& pJsonArrayStr)
{
    try {
        QJsonParseError err{};
        QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(pJsonArrayStr), &err);
        if (err.error != QJsonParseError::NoError) throw Exception(err.errorString().toStdString());
        if (!doc.isArray()) throw Exception("o texto não é uma lista JSON");
        struct Column { int field; std::string heading; };
        std::vector<Column> cols;
        for (const QJsonValue& v : doc.array()) {
            QJsonObject o = v.toObject();
            if (!v.isObject() || !o.contains("campo") || !o.contains("descricao"))
                throw Exception("membro \"campo\" ou \"descricao\" ausente");
            std::string campo = o.value("campo").toString().toStdString();
            int index = -1;
            for (int i = 0; i < DataSet.FieldCount() && index < 0; ++i)
                if (QString::fromStdString(DataSet.Fields(i).FieldName()).compare(QString::fromStdString(campo),
                                                                                  Qt::CaseInsensitive) == 0)
                    index = i;
            if (index >= 0) cols.push_back({index, o.value("descricao").toString().toStdString()});
        }
        std::vector<std::string> lines;
        std::string header;
        for (auto& c : cols) header += c.heading + ";";
        lines.push_back(header);
        for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) {
            std::string line;
            for (auto& c : cols) {
                std::string text = DataSet.Fields(c.field).AsString();
                std::erase(text, ';');
                line += text + ";";
            }
            lines.push_back(std::move(line));
        }
        WriteUtf8Lines(lines, path);
    } catch (const std::exception& e) {
        throw Exception(std::string("Erro ao Gerar Arquivo!\r") + e.what());
    }
}

void TF_Print_Form5::exportar_pdf(TReport& report, const std::string& path)
{
    if (!ConfirmOverwrite(path)) return;
    report.Prepare();
    report.ExportToPdf(path);
    MessageDlg(kSuccess, TMsgDlgType::Information, mbOK);
}

void TF_Print_Form5::exportar_relatorio(TQuery* Q_Registro, TReport* report, int NumeroTotalColunas)
{
    auto* dlg = new TF_RelatorioExportar(Application().Handle());
    F_RelatorioExportar = dlg;
    dlg->Q_Registro = Q_Registro;
    dlg->ppRelatorio = report;
    dlg->NumeroTotalColunas = NumeroTotalColunas;
    try {
        dlg->ShowModal();
    } catch (...) {
        F_RelatorioExportar = nullptr;
        dlg->Release();
        throw;
    }
    F_RelatorioExportar = nullptr;
    dlg->Release();
}

} // namespace korvo
