#include "declarations/windows/U_ExportarDIEFDetImpostosDevidos.h"

#include "core/Exceptions.h"
#include "core/Strings.h"
#include "declarations/windows/U_ExportacaoDIEF.h"
#include "frame/C_PesquisaGlobal5.h"
#include "ui/Dialogs.h"

#include <QFont>
#include <QLabel>

#include <cmath>

namespace korvo {

namespace {

const char* const kJaInformado = "Código da Receita, já informado no Anexo III !";

QLabel* Rotulo(QWidget* pai, const char* texto, int x, int y)
{
    auto* l = new QLabel(QString::fromUtf8(texto), pai);
    l->move(x, y + 3);
    return l;
}

void Negrito(QLabel* l, const char* cor = nullptr)
{
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    if (cor) l->setStyleSheet(QString("color: %1;").arg(cor));
}

double Numero(const TField& f) { return f.IsNull() ? 0.0 : f.AsFloat(); }

} // namespace

TF_ExportarDIEFDetImpostosDevidos::TF_ExportarDIEFDetImpostosDevidos(TF_ExportacaoDIEF* AOwner)
    : TF_DetailGrid5(AOwner, "F_ExportarDIEFDetImpostosDevidos"), Dief(AOwner)
{
    SetCaption("Detalhes Impostos Devidos no Mês Referência");
    resize(560, 230);
    TDataSource* ds = Dief->DS_AnexoIII;
    QWidget* c = Client();
    Rotulo(c, "Referência", 10, 12);
    lblReferencia = new TDBText(c, "lblReferencia", ds, "REFERENCIA");
    lblReferencia->setGeometry(110, 15, 120, 18);
    Negrito(lblReferencia);
    Rotulo(c, "Receita", 10, 44);
    dbeReceita = new TDBEdit(c, "dbeReceita", ds, "CODIGO");
    dbeReceita->setGeometry(110, 44, 70, 22);
    btnBuscaReceita = new TSpeedButton(c, "btnBuscaReceita", "...", "Buscar código da receita");
    btnBuscaReceita->setToolButtonStyle(Qt::ToolButtonTextOnly);
    btnBuscaReceita->setGeometry(184, 44, 26, 22);
    lblDescricao = new TDBText(c, "lblDescricao", ds, "DESCRICAO");
    lblDescricao->setGeometry(216, 47, 330, 18);
    Negrito(lblDescricao, "navy");
    Rotulo(c, "Valor", 10, 76);
    dbeValor = new TDBEdit(c, "dbeValor", ds, "VALOR");
    dbeValor->setGeometry(110, 76, 120, 22);
    Rotulo(c, "Ressarcimento", 10, 108);
    dbeRessarcimento = new TDBEdit(c, "dbeRessarcimento", ds, "RESSARCIMENTO");
    dbeRessarcimento->setGeometry(110, 108, 120, 22);
    Rotulo(c, "Total", 10, 140);
    lblTotal = new TDBText(c, "lblTotal", ds, "VALOR_TOTAL");
    lblTotal->setGeometry(110, 143, 120, 18);
    Negrito(lblTotal);

    dbeReceita->OnExit = [this](QWidget*) { dbeReceitaExit(); };
    dbeValor->OnExit = [this](QWidget*) { dbeValorExit(); };
    dbeRessarcimento->OnExit = [this](QWidget*) { dbeRessarcimentoExit(); };
    OnClick(btnBuscaReceita, [this] { btnBuscaReceitaClick(); });
    QObject::disconnect(B_Grava, nullptr, nullptr, nullptr);
    OnClick(B_Grava, [this] { B_GravaClick(); });
    FirstTabField = dbeReceita;
}

TQuery& TF_ExportarDIEFDetImpostosDevidos::Anexo() { return Dief->Q_AnexoIII; }

void TF_ExportarDIEFDetImpostosDevidos::CalculaValorTotal()
{
    TQuery& a = Anexo();
    if (!a.Editing()) a.Edit();
    const double total = Numero(a.FieldByName("VALOR")) - Numero(a.FieldByName("RESSARCIMENTO"));
    a.FieldByName("VALOR_TOTAL").SetValue(Variant(std::round(total * 100.0) / 100.0));
}

void TF_ExportarDIEFDetImpostosDevidos::ValidaCodigoReceita()
{
    TQuery& a = Anexo();
    if (!a.Editing()) a.Edit();
    TQuery usado("Data_Base");
    usado.SQL().SetText("SELECT count(*) AS qtde\n"
                        "  FROM korvo_fis.dief_anexo_iii x\n"
                        "  JOIN korvo_fis.dief_outras_obrigacoes o ON o.id_dief_outras_obrigacoes = x.id_dief_outras_obrigacoes\n"
                        " WHERE x.id_apuracao_icms = :id_apuracao_icms AND o.codigo = CAST(:codigo AS numeric)");
    usado.ParamByName("id_apuracao_icms").SetValue(a.FieldByName("ID_APURACAO_ICMS").Value());
    usado.ParamByName("codigo").SetValue(a.FieldByName("CODIGO").Value());
    usado.Open();
    const std::string codigo = a.FieldByName("CODIGO").AsString();
    if (usado.FieldByName("QTDE").AsInteger() > 0) {
        // On the way out the row keeps no revenue, so it cannot be saved under it.
        if (fechando_) return;
        // Leaving the field already told it: the save that follows refuses without saying it again.
        if (codigo != recusado_) MessageDlg(kJaInformado, TMsgDlgType::Information, mbOK);
        recusado_ = codigo;
        SetActiveControl(dbeReceita);
        Abort();
    }
    recusado_.clear();
    TQuery receita("Data_Base");
    receita.SQL().SetText("SELECT o.id_dief_outras_obrigacoes, o.codigo, o.descricao\n"
                          "  FROM korvo_fis.dief_outras_obrigacoes o WHERE o.codigo = CAST(:codigo AS numeric)");
    receita.ParamByName("codigo").SetValue(a.FieldByName("CODIGO").Value());
    receita.Open();
    if (receita.IsEmpty()) return;  // kept as typed; the save refuses it
    for (const char* c : {"ID_DIEF_OUTRAS_OBRIGACOES", "CODIGO", "DESCRICAO"})
        a.FieldByName(c).SetValue(receita.FieldByName(c).Value());
}

void TF_ExportarDIEFDetImpostosDevidos::dbeReceitaExit()
{
    TQuery& a = Anexo();
    if (!a.Editing()) a.Edit();
    TField& codigo = a.FieldByName("CODIGO");
    if (Trim(dbeReceita->text().toStdString()).empty()) {
        for (const char* c : {"ID_DIEF_OUTRAS_OBRIGACOES", "CODIGO", "DESCRICAO"}) a.FieldByName(c).SetValue(Variant());
        return;
    }
    auto inteiro = [](const Variant& v) {
        if (v.IsNull()) return 0LL;
        double d = 0;
        return TryStrToFloat(v.AsString(), d) ? std::llround(d) : 0LL;
    };
    if (inteiro(codigo.Value()) == inteiro(codigo.OldValue())) return;
    // A code typed anew drops the revenue it named before.
    a.FieldByName("ID_DIEF_OUTRAS_OBRIGACOES").SetValue(Variant());
    a.FieldByName("DESCRICAO").SetValue(Variant());
    ValidaCodigoReceita();
}

void TF_ExportarDIEFDetImpostosDevidos::btnBuscaReceitaClick()
{
    TQuery& a = Anexo();
    TF_PesquisaGlobal5 pesquisa(this);
    Variant v = pesquisa.Open("SELECT o.codigo AS \"Código\", o.descricao AS \"Descrição\"\n"
                              "  FROM korvo_fis.dief_outras_obrigacoes o",
                              1, 2, 3, pgStyle::pgWordSearch, "");
    if (!a.Editing()) a.Edit();
    if (v.IsNull()) {
        a.FieldByName("CODIGO").SetValue(Variant());
        return;
    }
    a.FieldByName("CODIGO").SetValue(v);
    ValidaCodigoReceita();
}

void TF_ExportarDIEFDetImpostosDevidos::FormClose(TCloseAction& action)
{
    fechando_ = true;
    struct Volta {
        bool& f;
        ~Volta() { f = false; }
    } volta{fechando_};
    TF_DetailGrid5::FormClose(action);
}

void TF_ExportarDIEFDetImpostosDevidos::B_GravaClick()
{
    if (Trim(dbeReceita->text().toStdString()).empty()) {
        MessageDlg("Informe o Campo Receita! ", TMsgDlgType::Information, mbOK);
        SetActiveControl(dbeReceita);
        Abort();
    }
    ExecutaOnExit();
    CalculaValorTotal();
    try {
        Grava();
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        // Another user saved the same code for the period meanwhile.
        if (std::string(e.what()).find("dief_anexo_iii_receita_unica") == std::string::npos) throw;
        MessageDlg(kJaInformado, TMsgDlgType::Information, mbOK);
        SetActiveControl(dbeReceita);
        Abort();
    }
    Close();
}

} // namespace korvo
