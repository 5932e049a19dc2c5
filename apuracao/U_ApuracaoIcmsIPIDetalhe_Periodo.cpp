// The period window: showing, loading, locking and the period options.
#include "apuracao/U_ApuracaoIcmsIPIDetalhe.h"
#include "apuracao/U_ApuracaoComum.h"
#include "apuracao/U_ApuracaoIcmsIPI.h"
#include "apuracao/U_ApuracaoIcmsIPIDetalheBlocoK.h"
#include "frame/C_PesquisaGlobal5.h"
#include "frame/U_RotinasBanco.h"
#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/Strings.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/Grid.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cctype>

namespace korvo {

namespace {

const QColor kCorJanela(Qt::white);
const QColor kCorBloqueado(200, 200, 200);

void Pinta(QWidget* w, const QColor& fundo)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, fundo);
    w->setPalette(p);
}

std::string Maiusculas(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

void SetEnabled(QObject* o, bool on)
{
    if (auto* w = qobject_cast<QWidget*>(o)) w->setEnabled(on);
    else if (auto* a = qobject_cast<QAction*>(o)) a->setEnabled(on);
}

// F3 in a code edit opens its search when the search button is enabled.
class TeclaF3 : public QObject {
public:
    TeclaF3(QWidget* edit, TSpeedButton* botao) : QObject(edit), botao_(botao) { edit->installEventFilter(this); }
protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F3 && botao_->isEnabled()) {
            botao_->click();
            return true;
        }
        return QObject::eventFilter(o, e);
    }
private:
    TSpeedButton* botao_;
};

} // namespace

void TF_ApuracaoIcmsIPIDetalhe::LigaTeclasDePesquisa()
{
    new TeclaF3(edtEscritorioContabilidade, b_entidade);
    new TeclaF3(DBEdt_HistoricoDevolucaoSaida, SpB_HistoricoDevolucaoSaida);
}

TField& TF_ApuracaoIcmsIPIDetalhe::Campo(const char* nome) { return Lista->MainTable.FieldByName(nome); }

bool TF_ApuracaoIcmsIPIDetalhe::Inserindo() const { return Lista->MainTable.State() == TDataSetState::dsInsert; }

bool TF_ApuracaoIcmsIPIDetalhe::PeriodoFechadoNaTabela()
{
    try {
        TQuery& m = Lista->MainTable;
        return m.Active() && !m.IsEmpty() &&
               (!m.FieldByName("USUARIO_FECHAMENTO").IsNull() || !m.FieldByName("DATA_FECHAMENTO").IsNull());
    } catch (const std::exception&) {
        return false;
    }
}

void TF_ApuracaoIcmsIPIDetalhe::FormShow()
{
    TF_DetailGrid5::FormShow();
    SetCaption(LegendaComEmpresa("Apuração ICMS e IPI - Detalhe", Lista->EmpresaSelecionada()));
    setWindowState(windowState() | Qt::WindowMaximized);
    pnlAguarde->hide();
    PageControl1->setCurrentIndex(0);
    PgcArquivos->SetActivePage(TbsEFD);
    pgDebitos->setCurrentIndex(0);
    PageControlEntradas->setCurrentIndex(0);
    for (QLineEdit* e : {EdtSalvarEmEFD, EdtSalvarEmGIA, EdtSalvarEmSintegra, EdtSalvarEmDIME, EdtSalvarEmDma, EdtSalvarEmPGVAT,
                         edtSalvarEmDIEF})
        e->clear();

    NewDataInicial = OldDataInicial = Campo("DATA_INICIAL").AsString();
    Variant id = Campo("ID_APURACAO_ICMS").Value();
    bool fechado = ReabrirOuFechar(id) == "Reabrir";
    dtpDataInicial->setReadOnly(fechado);
    Pinta(dtpDataInicial, fechado ? kCorBloqueado : kCorJanela);

    CarregaTela();

    rgpAtividade->setEnabled(Campo("DATA_FECHAMENTO").IsNull());
    if (dtpDataInicial->isEnabled()) dtpDataInicial->setFocus();

    std::string uf = Lista->QryEmpresa.Active() && !Lista->QryEmpresa.IsEmpty()
                         ? Lista->QryEmpresa.FieldByName("UF").AsString() : std::string();
    for (auto [pagina, declaracao] : {std::pair{TbsEFD, "EFD"}, {TbsSintegra, "SINTEGRA"}, {TbsGIA, "GIA"}, {tbsDMA, "DMA"},
                                      {tbsDIME, "DIME"}, {TbsPGVAT, "PGVAT"}, {tbsDIEF, "DIEF"}})
        PgcArquivos->SetTabVisible(pagina, EntregaDeclaracao(declaracao, uf));

    bool aberto = ApuracaoFechada(id);
    for (QObject* o : {static_cast<QObject*>(B_IncluiApuracaoParcial), static_cast<QObject*>(B_ExcluiApuracaoParcial),
                       static_cast<QObject*>(Adiciona1), static_cast<QObject*>(Exclui1),
                       static_cast<QObject*>(chkRegistro1400), static_cast<QObject*>(rdgRegistro1100),
                       static_cast<QObject*>(chkConsideracao1105_1110)})
        SetEnabled(o, aberto);
    for (QWidget* w : {static_cast<QWidget*>(CK_GeraRegistro_c197), static_cast<QWidget*>(CK_SaidaCreditoRegistro_e110),
                       static_cast<QWidget*>(CK_SaidaRegistro_e111), static_cast<QWidget*>(CK_DevolucaoSaidaDebito_e110),
                       static_cast<QWidget*>(CK_DevolucaoSaidaCredito_e110), static_cast<QWidget*>(CK_DevolucaoSaida_e111)})
        w->setEnabled(chkConsideracao1105_1110->isEnabled());
    AtualizaHistorico();

    dtpDataFinal->setReadOnly(ValorConfig("PERMITE_ALT_PERIODO_APURACAO").AsString() != "1");

    chkGeraBlocoKClick();
    if (chkGeraBlocoK->isChecked()) rdgBlocoKCompletoClick();
    rgpAtividadeClick();

    pnlPeriodoInconsistencia->hide();
    btnVisualizarDocInconsistencias->hide();
    GpB_ApuracaoConsolidada->setVisible(Lista->QryEmpresa.Active() && !Lista->QryEmpresa.IsEmpty() &&
                                        Lista->QryEmpresa.FieldByName("QTDE_CGC").AsInteger() > 1);
    bool cat66 = UsaPortariaCAT66(Campo("CODIGO_EMPRESA").Value());
    pgDebitos->SetTabVisible(TabS_DebitoPortariaCAT, cat66);
    PageControlEntradas->SetTabVisible(TabS_CreditoPortariaCAT, cat66);
}

void TF_ApuracaoIcmsIPIDetalhe::FormClose(TCloseAction& action)
{
    TF_DetailGrid5::FormClose(action);
    FechaDocumentos();
}

void TF_ApuracaoIcmsIPIDetalhe::AtualizaHistorico()
{
    bool on = CK_GeraRegistro_c197->isEnabled() && CK_DevolucaoSaidaCredito_e110->isChecked() &&
              CK_DevolucaoSaidaDebito_e110->isChecked();
    DBEdt_HistoricoDevolucaoSaida->setEnabled(on);
    Label34->setEnabled(on);
    SpB_HistoricoDevolucaoSaida->setEnabled(on);
    Pinta(DBEdt_HistoricoDevolucaoSaida, on ? kCorJanela : kCorBloqueado);
}

void TF_ApuracaoIcmsIPIDetalhe::VisibilidadePagina(QWidget* page, TQuery& q)
{
    // Before the first run the UF pages stay, to say what to do; after it a page shows with rows only.
    const bool uf = page == TabICMSST || page == TabDIFAL || page == TabFCP;
    cxPageControl1->SetTabVisible(page, (q.Active() && !q.IsEmpty()) || (uf && Campo("DATA_APURACAO").IsNull()));
}

void TF_ApuracaoIcmsIPIDetalhe::EditaResumos()
{
    for (TQuery* q : {&Q_ResumoIcmsST, &Q_ResumoDIFAL, &Q_ResumoFCP, &Q_ResumoFundersul})
        if (q->Active() && !q->IsEmpty() && !q->Editing()) q->Edit();
}

void TF_ApuracaoIcmsIPIDetalhe::PostaResumos()
{
    for (TQuery* q : {&Q_ResumoIcmsST, &Q_ResumoDIFAL, &Q_ResumoFCP, &Q_ResumoFundersul})
        if (q->Active() && !q->IsEmpty() && q->Editing()) q->Post();
}

void TF_ApuracaoIcmsIPIDetalhe::AbreResumo()
{
    TQuery& m = Lista->MainTable;
    QryResumo.Close();
    if (Inserindo()) {
        QryResumo.ParamByName("DATA_INICIAL").SetValue(m.FieldByName("DATA_INICIAL").Value());
        QryResumo.ParamByName("DATA_FINAL").SetValue(m.FieldByName("DATA_FINAL").Value());
        QryResumo.ParamByName("CODIGO_EMPRESA").SetInteger(0);
        QryResumo.ParamByName("ID_APURACAO").SetInteger(0);
    } else {
        QryResumo.ParamByName("DATA_INICIAL").SetValue(m.FieldByName("DATA_INICIAL").Value());
        QryResumo.ParamByName("DATA_FINAL").SetValue(m.FieldByName("DATA_FINAL").Value());
        QryResumo.ParamByName("CODIGO_EMPRESA").SetValue(m.FieldByName("CODIGO_EMPRESA").Value());
        QryResumo.ParamByName("ID_APURACAO").SetValue(m.FieldByName("ID_APURACAO_ICMS").Value());
    }
    QryResumo.Open();
}

void TF_ApuracaoIcmsIPIDetalhe::AbreResumoFundeinfra()
{
    TQuery& m = Lista->MainTable;
    Q_ResumoFundeinfra.Close();
    Q_ResumoFundeinfra.ParamByName("id_apuracao_icms").SetValue(Variant(m.FieldByName("ID_APURACAO_ICMS").AsLargeInt()));
    Q_ResumoFundeinfra.ParamByName("codigo_empresa").SetValue(m.FieldByName("CODIGO_EMPRESA").Value());
    Q_ResumoFundeinfra.ParamByName("data_inicial").SetValue(m.FieldByName("DATA_INICIAL").Value());
    Q_ResumoFundeinfra.ParamByName("data_final").SetValue(m.FieldByName("DATA_FINAL").Value());
    Q_ResumoFundeinfra.Open();
}

void TF_ApuracaoIcmsIPIDetalhe::AbreResumoDoPeriodo()
{
    AbreResumo();
    Q_ApuracaoParcial.Close();
    Q_ApuracaoParcial.ParamByName("id_apuracao_icms_principal").SetValue(Campo("ID_APURACAO_ICMS").Value());
    Q_ApuracaoParcial.Open();
}

void TF_ApuracaoIcmsIPIDetalhe::CarregaTela()
{
    TQuery& m = Lista->MainTable;
    TField& inicio = m.FieldByName("DATA_INICIAL");
    if (!inicio.IsNull()) {
        TDateParts p = DecodeDate(inicio.AsDateTime());
        TDateTime primeiro = EncodeDate(p.year, p.month, 1);
        if (!(inicio.AsDateTime() == primeiro) && m.Editing()) inicio.SetValue(Variant(primeiro));
    }
    Q_EFDClassificacaoEstabelecimento.Close();
    Q_EFDClassificacaoEstabelecimento.Open();

    TQuery& emp = Lista->QryEmpresa;
    Variant vigencia = emp.Active() && !emp.IsEmpty() ? emp.FieldByName("DATA_VIGENCIA_BLOCO_K").Value() : Variant();
    if (!vigencia.IsNull() && !inicio.IsNull() && !(inicio.AsDateTime() < DateOf(vigencia.AsDateTime()))) {
        chkGeraBlocoK->setChecked(true);
        chkGeraBlocoK->setEnabled(false);
    } else {
        chkGeraBlocoK->setEnabled(true);
        if (Inserindo()) chkGeraBlocoK->setChecked(false);
    }
    Application().ProcessMessages();

    AbreDocumentos();
    for (TQuery* q : {&Q_ResumoIcmsST, &Q_ResumoDIFAL, &Q_ResumoFCP, &Q_ResumoFundersul}) {
        q->Close();
        q->Open();
    }
    AbreResumoFundeinfra();
    EditaResumos();
    for (TQuery* q : {&Q_TabelaObrigacaoIcms, &Q_TabelaObrigacaoIcmsST}) {
        q->Close();
        q->Open();
    }

    if (m.FieldByName("ID_APURACAO_ICMS").AsLargeInt() != 0) {
        AtualizaBotoesPeriodo();
        AbreResumoDoPeriodo();
        bool aberto = ApuracaoFechada(Campo("ID_APURACAO_ICMS").Value());
        pnlResultadoIcmsIpi->setEnabled(!QryResumo.IsEmpty());
        dcgICMSST->setEnabled(!Q_ResumoIcmsST.IsEmpty());
        DBCtrlGrid1->setEnabled(!Q_ResumoDIFAL.IsEmpty());
        grdFCP->setEnabled(!Q_ResumoFCP.IsEmpty());
        if (pnlResultadoIcmsIpi->isEnabled())
            AtivaDesativaCampos("ICMS", QryResumo.FieldByName("IMPOSTO_RECOLHER_ICMS").AsFloat() > 0 && aberto);
        if (dcgICMSST->isEnabled())
            AtivaDesativaCampos("ST", Q_ResumoIcmsST.FieldByName("IMPOSTO_RECOLHER_ICMS").AsFloat() > 0 && aberto);
        if (DBCtrlGrid1->isEnabled())
            AtivaDesativaCampos("DIFAL", Q_ResumoDIFAL.FieldByName("IMPOSTO_RECOLHER_DIFAL").AsFloat() > 0 && aberto);
        if (grdFCP->isEnabled())
            AtivaDesativaCampos("FCP", Q_ResumoFCP.FieldByName("IMPOSTO_RECOLHER_DIFAL").AsFloat() > 0 && aberto);
        AtivaDesativaCampos("PARAMETROS", korvo::Caption(btnReabrir) == "Fechar");
        Application().ProcessMessages();
    }
    AvisaResumosVazios();
}

void TF_ApuracaoIcmsIPIDetalhe::AtivaDesativaCampos(const std::string& tipo, bool ativa)
{
    std::string t = Maiusculas(tipo);
    QColor c = kCorBloqueado;
    if (ativa) c = (t == "ST" || t == "ICMS" || t == "DIFAL" || t == "FCP" || t == "FUNDERSUL") ? QColor(Qt::black) : kCorJanela;
    if (ativa) {
        bool aberto = Campo("DATA_FECHAMENTO").IsNull();
        for (QWidget* w : {static_cast<QWidget*>(rcbCodigoObrigacaoIcms), static_cast<QWidget*>(dbeCodigoReceita),
                           static_cast<QWidget*>(ddeDataVencimentoIcms), static_cast<QWidget*>(dcgICMSST),
                           static_cast<QWidget*>(DBCtrlGrid1), static_cast<QWidget*>(grdFCP),
                           static_cast<QWidget*>(DBEdit1), static_cast<QWidget*>(DBDateEdit1),
                           static_cast<QWidget*>(RxDBComboBox1)}) {
            w->setEnabled(true);
            CorTexto(w, aberto ? QColor(Qt::black) : c);
        }
    }
    if (t == "PARAMETROS") {
        for (TDBEdit* e : {DBEdit2, DBEdit3, DBEdit4, edtEscritorioContabilidade}) {
            e->setReadOnly(!ativa);
            Pinta(e, c);
        }
        b_entidade->setEnabled(ativa);
        rgpAtividade->setEnabled(ativa);
        cmbClassificacaoEstabelecimento->setEnabled(ativa);
        Pinta(cmbClassificacaoEstabelecimento, c);
    }
    bool aberto = ApuracaoFechada(Campo("ID_APURACAO_ICMS").Value());
    for (QWidget* w : {pnlResultadoIcmsIpi, static_cast<QWidget*>(dcgICMSST), static_cast<QWidget*>(DBCtrlGrid1),
                       static_cast<QWidget*>(grdFCP)})
        w->setEnabled(aberto);
    TabFUNDERSUL->setEnabled(true);
}

void TF_ApuracaoIcmsIPIDetalhe::rgpAtividadeClick()
{
    bool on = rgpAtividade->ItemIndex() == 0 && Campo("VERSAO_EFD").AsString() == "014";
    pnlClassificacaoEstabelecimento->setEnabled(on);
    pnlClassificacaoEstabelecimento->setVisible(on);
}

void TF_ApuracaoIcmsIPIDetalhe::dtpDataInicialEnter() { OldDataInicial = Campo("DATA_INICIAL").AsString(); }

void TF_ApuracaoIcmsIPIDetalhe::dtpDataInicialExit()
{
    OldDataInicial = Campo("DATA_INICIAL").AsString();
    TQuery& m = Lista->MainTable;
    TField& inicio = m.FieldByName("DATA_INICIAL");
    if (inicio.IsNull()) return;
    if (m.Editing()) {
        Lista->LeVersoesLeiaute();  // the month's layout decides what the window asks for
        rgpAtividadeClick();
    }
    TDateParts p = DecodeDate(inicio.AsDateTime());
    TDateTime ultimo = EncodeDate(p.year, p.month, DaysInMonth(p.year, p.month));
    if (m.FieldByName("DATA_FINAL").IsNull() || !(DateOf(m.FieldByName("DATA_FINAL").AsDateTime()) == ultimo)) {
        if (ValorConfig("PERMITE_ALT_PERIODO_APURACAO").AsString() != "1" && m.Editing())
            m.FieldByName("DATA_FINAL").SetValue(Variant(ultimo));
        if (OldDataInicial != NewDataInicial || Inserindo()) CarregaTela();
    }
}

void TF_ApuracaoIcmsIPIDetalhe::b_entidadeClick()
{
    edtEscritorioContabilidade->setFocus();
    TF_PesquisaGlobal5 pesquisa(this);
    Variant v = pesquisa.Open("SELECT /*PRG#2133*/ e.id_entidade AS \"ID Entidade\", e.codigo_entidade AS \"Código Entidade\",\n"
                              "       e.nome AS \"Razão Social\", e.fantasia AS \"Nome Fantasia\"\n"
                              "  FROM korvo_ven.entidade e",
                              1, 3, 1, pgStyle::pgWordSearch, "");
    if (v.IsNull()) return;
    TQuery& m = Lista->MainTable;
    if (!m.Editing()) m.Edit();
    m.FieldByName("ID_ENTIDADE_ESCRITORIO").SetValue(v);
    m.FieldByName("NOME").SetValue(Variant(ObterNomeEntidade(v.AsInteger())));
}

void TF_ApuracaoIcmsIPIDetalhe::edtEscritorioContabilidadeExit()
{
    std::string texto = Trim(edtEscritorioContabilidade->text().toStdString());
    if (texto.empty()) return;
    int id = std::stoi(texto);
    TQuery& m = Lista->MainTable;
    if (!m.Editing()) m.Edit();
    m.FieldByName("NOME").SetValue(Variant(ObterNomeEntidade(id)));
}

std::string TF_ApuracaoIcmsIPIDetalhe::ObterNomeEntidade(int idEntidade)
{
    TQuery q("Data_Base");
    q.SQL().SetText("SELECT nome FROM korvo_ven.entidade WHERE id_entidade = :ID_ENTIDADE");
    q.ParamByName("ID_ENTIDADE").SetInteger(idEntidade);
    q.Open();
    return q.IsEmpty() ? std::string() : q.Fields(0).AsString();
}

void TF_ApuracaoIcmsIPIDetalhe::chkGeraBlocoKClick()
{
    BTN_Informacao->setEnabled(true);
    bool on = chkGeraBlocoK->isChecked() && !PeriodoFechadoNaTabela();
    gbBlocoK->setEnabled(on);
    rdgBlocoKCompleto->setEnabled(on);
    rdgTipoDocBlocoK->setEnabled(on);
}

void TF_ApuracaoIcmsIPIDetalhe::rdgBlocoKCompletoClick()
{
    BTN_Informacao->setEnabled(true);
    rdgTipoDocBlocoK->setEnabled(!(rdgBlocoKCompleto->ItemIndex() == 2 || PeriodoFechadoNaTabela()));
}

void TF_ApuracaoIcmsIPIDetalhe::BTN_InformacaoClick()
{
    TF_ApuracaoIcmsIPIDetalheBlocoK janela(this);
    janela.ShowModal();
}

void TF_ApuracaoIcmsIPIDetalhe::CK_DevolucaoSaidaCredito_e110Click()
{
    AtualizaHistorico();
    TQuery& m = Lista->MainTable;
    if (!DBEdt_HistoricoDevolucaoSaida->isEnabled() && m.Editing() &&
        !Trim(m.FieldByName("ID_HISTORICO_ICMS").AsString()).empty()) {
        m.FieldByName("ID_HISTORICO_ICMS").Clear();
        m.FieldByName("DESCRICAO_HISTORICO_ICMS").Clear();
    }
}

void TF_ApuracaoIcmsIPIDetalhe::CK_DevolucaoSaidaDebito_e110Click()
{
    AtualizaHistorico();
    TQuery& m = Lista->MainTable;
    if (CK_DevolucaoSaidaDebito_e110->isChecked() && m.Editing())
        m.FieldByName("DEVOLUCAO_SAIDA_DEBITO_E110").SetValue(Variant(1));
    CK_DevolucaoSaidaCredito_e110Click();
}

void TF_ApuracaoIcmsIPIDetalhe::SpB_HistoricoDevolucaoSaidaClick()
{
    DBEdt_HistoricoDevolucaoSaida->setFocus();
    TF_PesquisaGlobal5 pesquisa(this);
    Variant v = pesquisa.Open(kPesquisaHistoricoIcmsSql, 1, 2, 1, pgStyle::pgWordSearch, "");
    if (v.IsNull()) return;
    TQuery& m = Lista->MainTable;
    if (!m.Editing()) m.Edit();
    m.FieldByName("ID_HISTORICO_ICMS").SetValue(v);
    DBEdt_HistoricoDevolucaoSaidaExit();
}

void TF_ApuracaoIcmsIPIDetalhe::DBEdt_HistoricoDevolucaoSaidaExit()
{
    TQuery& m = Lista->MainTable;
    TField& id = m.FieldByName("ID_HISTORICO_ICMS");
    auto limpa = [&m] {
        if (!m.Editing()) m.Edit();
        m.FieldByName("DESCRICAO_HISTORICO_ICMS").Clear();
    };
    if (Trim(id.AsString()).empty()) {
        if (m.Editing()) m.FieldByName("DESCRICAO_HISTORICO_ICMS").Clear();
        return;
    }
    TQuery q("Data_Base");
    q.SQL().SetText("SELECT h.descricao, h.tipo, h.estorno FROM korvo_fis.historico_icms h\n"
                    " WHERE h.id_historico_icms = :id_historico_icms");
    q.ParamByName("id_historico_icms").SetValue(id.Value());
    q.Open();
    auto recusa = [&](const std::string& texto) {
        MessageDlg(texto, TMsgDlgType::Warning, mbOK);
        limpa();
        DBEdt_HistoricoDevolucaoSaida->setFocus();
        Abort();
    };
    if (q.IsEmpty()) recusa("Código Histórico " + id.AsString() + " inválido ou não cadastrado.");
    std::string descricao = q.FieldByName("DESCRICAO").AsString();
    if (q.FieldByName("TIPO").AsString() != "D") recusa("Atenção! O Histórico \"" + descricao + "\" Não é do tipo \"Débito\".");
    if (q.FieldByName("ESTORNO").AsInteger() > 0)
        recusa("Atenção! O Histórico \"" + descricao + "\" Não pode ser do tipo \"Estorno\".");
    if (!m.Editing()) m.Edit();
    m.FieldByName("DESCRICAO_HISTORICO_ICMS").SetValue(Variant(descricao));
}

void TF_ApuracaoIcmsIPIDetalhe::PageControl1Change()
{
    pgDebitos->setCurrentIndex(0);
    PageControlEntradas->setCurrentIndex(0);
    QWidget* p = PageControl1->ActivePage();
    if (p == TabSheet4) {
        if (btnReabrir->isEnabled() && btnReabrir->isVisible()) btnReabrir->setFocus();
        if (!Campo("DATA_APURACAO").IsNull()) MostraInconsistencias();
        TabSheet4Show();
        for (TQuery* q : {&Q_NotaSaidaICMS, &Q_NotaEntradaICMS})
            if (q->Editing()) {
                q->Post();
                q->Edit();
            }
    } else if (p == TabSheet2 || p == TabSheet3) {
        LiberaCodigosDocumentos(Campo("USUARIO_FECHAMENTO").IsNull());
    } else if (p == TabApuracaoParcial) {
        Q_ApuracaoParcial.Close();
        Q_ApuracaoParcial.ParamByName("id_apuracao_icms_principal").SetValue(Campo("ID_APURACAO_ICMS").Value());
        Q_ApuracaoParcial.Open();
    }
}

void TF_ApuracaoIcmsIPIDetalhe::B_NovoClick()
{
    TF_DetailGrid5::B_NovoClick();
    TQuery& m = Lista->MainTable;
    if (!m.Editing()) return;
    m.FieldByName("ID_ENTIDADE_ESCRITORIO").Clear();
    m.FieldByName("NOME").Clear();
    rgpAtividade->SetItemIndex(-1);
    TDateParts p = DecodeDate(DataHoraServidor());
    m.FieldByName("DATA_INICIAL").SetValue(Variant(EncodeDate(p.year, p.month, 1)));
    m.FieldByName("DATA_FINAL").SetValue(Variant(EncodeDate(p.year, p.month, DaysInMonth(p.year, p.month))));
}

void TF_ApuracaoIcmsIPIDetalhe::ExcluiRegistro(TQuery& MTable)
{
    if (MessageDlg("Deseja excluir registro?", TMsgDlgType::Confirmation, mbYes | mbNo, mbNo) != mrYes) return;
    MainTable = &MTable;
    TDatabase& db = MTable.Database();
    if (!db.InTransaction()) db.StartTransaction();
    try {
        if (MTable.State() == TDataSetState::dsBrowse && !MTable.FieldByName("DATA_FECHAMENTO").IsNull())
            throw Exception("Operação não permitida! \r O Regsitro de Apuração está fechado.");
        MTable.Delete();
        MTable.ApplyUpdates();
        OnCommit(true);
        if (db.InTransaction()) db.Commit();
    } catch (...) {
        if (db.InTransaction()) db.Rollback();
        Cancela();
        throw;
    }
    MTable.CommitUpdates();
}

void TF_ApuracaoIcmsIPIDetalhe::MostraInconsistencias()
{
    bool existe = ExisteInconsistenciaFiscal("N");
    pnlPeriodoInconsistencia->setVisible(existe);
    btnVisualizarDocInconsistencias->setVisible(existe);
}

void TF_ApuracaoIcmsIPIDetalhe::GravaPeriodoEmEdicao()
{
    TQuery& m = Lista->MainTable;
    if (!m.Editing()) return;
    Grava();
    Altera();
}

} // namespace korvo
