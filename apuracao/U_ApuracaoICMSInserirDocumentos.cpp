/*
 * Edits one document attached to an ICMS adjustment entry, together with the materials listed on
 * it. The document fields are bound to the owning entry editor's DS_Documentos, so this window
 * edits that editor's current Q_Documentos row. The items have their own query, Q_Itens, with
 * cached updates. Item cells are not written through the grid model: a delegate passes each typed
 * value to a check that writes the row and stores it straight away. An item needs a stored
 * document, and a document needs a stored entry, so GravaDocumentoPendente runs before any item is
 * added. Saving and exiting are both refused while any item has no value.
 */
#include "apuracao/U_ApuracaoICMSInserirDocumentos.h"
#include "apuracao/U_ApuracaoColunas.h"
#include "apuracao/U_ApuracaoICMSInserirCadHistorico.h"
#include "frame/C_PesquisaGlobal5.h"
#include "frame/U_RotinasBanco.h"
#include "core/Exceptions.h"
#include "core/Strings.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/Grid.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <cmath>

namespace korvo {

namespace {

// Hands what is typed in an item cell to the window's checks, which write it.
class TValidaItens : public QStyledItemDelegate {
public:
    // itens is held by reference, so the items query must outlive the delegate; valida receives
    // the column index and the typed text.
    TValidaItens(QObject* parent, TQuery& itens, std::function<void(int, const std::string&)> valida)
        : QStyledItemDelegate(parent), itens_(itens), valida_(std::move(valida)) {}
    // The model parameter is ignored. The query is moved to the edited row, and the text goes to
    // valida, which does the writing. Grid rows start at 0 and RecNo starts at 1, so row 0 maps to
    // record 1.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        auto* e = qobject_cast<QLineEdit*>(editor);
        // Any editor that is not a line edit yields empty text, which the material check accepts
        // without changing anything.
        const std::string texto = e ? e->text().toStdString() : std::string();
        const int coluna = index.column();
        const int linha = index.row() + 1;
        Application().Guard([&] {
            // The query is moved only when it is on a different record, so an edit already pending
            // on the current row is not disturbed.
            if (itens_.RecNo() != linha) itens_.MoveTo(linha);
            valida_(coluna, texto);
        });
    }
private:
    TQuery& itens_;
    std::function<void(int, const std::string&)> valida_;
};

// The label is placed 3 pixels below y, because the edits beside it are placed at the same y.
QLabel* Rotulo(QWidget* parent, const char* texto, int x, int y, const char* name = nullptr)
{
    auto* l = new QLabel(QString::fromUtf8(texto), parent);
    if (name) l->setObjectName(name);
    l->move(x, y + 3);
    return l;
}

// Builds a fixed 26×22 "..." button that opens a search.
TSpeedButton* Pesquisa(QWidget* parent, const char* name, int x, int y)
{
    auto* b = new TSpeedButton(parent, name, "...");
    b->setMinimumSize(26, 22);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setGeometry(x, y, 26, 22);
    return b;
}

// Column indices follow the SetColumns order (0 material code, 1 description, 2 adjustment value).
// The delegate dispatches on them, so reordering the columns requires changing these too.
const int kColunaMaterial = 0;
const int kColunaValor = 2;

} // namespace

// Every document control is bound to Lancamento->DS_Documentos. The form keeps no document query
// of its own.
TF_ApuracaoICMSInserirDocumentos::TF_ApuracaoICMSInserirDocumentos(TF_ApuracaoICMSInserirCadHistorico* AOwner)
    : TF_DetailGrid5(AOwner, "F_ApuracaoICMSInserirDocumentos"), Lancamento(AOwner)
{
    SetCaption("Detalhes Documentos");
    resize(600, 520);
    TDataSource* ds = Lancamento->DS_Documentos;
    QWidget* c = Client();
    Rotulo(c, "Documento", 8, 12);
    DBEDocumento = new TDBEdit(c, "DBEDocumento", ds, "NUMERO_DOCUMENTO");
    DBEDocumento->setGeometry(90, 12, 100, 22);
    // The captions "Entrada" and "Saída" are stored in TIPO as "E" and "S". The label and the
    // search in B_EmitenteClick both read TIPO.
    DBRDG_Tipo = new TDBRadioGroup(c, "DBRDG_Tipo", "Tipo", {"Entrada", "Saída"}, {"E", "S"}, ds, "TIPO");
    DBRDG_Tipo->setGeometry(220, 0, 220, 48);
    lblEmitente = Rotulo(c, "Emitente", 54, 56, "lblEmitente");
    DBEEmitente = new TDBEdit(c, "DBEEmitente", ds, "ID_ENTIDADE_EMITENTE");
    DBEEmitente->setGeometry(130, 56, 80, 22);
    B_Emitente = Pesquisa(c, "B_Emitente", 214, 56);
    DBTEmitente = new TDBText(c, "DBTEmitente", ds, "RAZAO_SOCIAL");
    DBTEmitente->setGeometry(246, 59, 330, 18);
    Rotulo(c, "Série", 8, 86);
    DBESerie = new TDBEdit(c, "DBESerie", ds, "SERIE");
    DBESerie->setGeometry(60, 86, 50, 22);
    DBESerie->setMaxLength(4);
    Rotulo(c, "SubSérie", 125, 86);
    DBESubSerie = new TDBEdit(c, "DBESubSerie", ds, "SUBSERIE");
    DBESubSerie->setGeometry(190, 86, 40, 22);
    DBESubSerie->setMaxLength(3);
    Rotulo(c, "Emissão", 250, 86);
    CXD_Emissao = new TDBDateEdit(c, "CXD_Emissao", ds, "EMISSAO");
    CXD_Emissao->setGeometry(310, 86, 120, 22);
    Rotulo(c, "Modelo", 8, 116);
    DBEModelo = new TDBEdit(c, "DBEModelo", ds, "MODELO");
    DBEModelo->setGeometry(60, 116, 60, 22);
    B_Modelo = Pesquisa(c, "B_Modelo", 124, 116);
    DBTModelo = new TDBText(c, "DBTModelo", ds, "MODELO_DESCRICAO");
    DBTModelo->setGeometry(156, 119, 400, 18);
    Rotulo(c, "Chave de Acesso", 8, 146);
    DBEChaveAcesso = new TDBEdit(c, "DBEChaveAcesso", ds, "CHAVE_ACESSO");
    DBEChaveAcesso->setGeometry(110, 146, 440, 22);
    DBEChaveAcesso->setMaxLength(44);

    GroupBoxItens = new QGroupBox(QString::fromUtf8("Itens"), c);
    GroupBoxItens->setObjectName("GroupBoxItens");
    GroupBoxItens->setGeometry(8, 180, 570, 280);
    auto* gi = new QVBoxLayout(GroupBoxItens);
    DS_Itens = new TDataSource(this, "DS_Itens", &Q_Itens);
    CXG_Itens = new TDBGrid(GroupBoxItens, "CXG_Itens", DS_Itens);
    // The value column shows a footer sum of the items, which is the same total the value check
    // compares with the entry amount.
    TColumn valor = Coluna("VALOR_AJUSTE", "Valor Ajuste", false, "##0.00");
    valor.Footer = TFooterKind::Sum;
    CXG_Itens->SetColumns({Coluna("CODIGO_MATERIAL", "Código Material"), Coluna("NOME_MATERIAL", "Descrição", true), valor});
    // Edits in the description column (index 1) reach neither check, so they change nothing.
    CXG_Itens->View()->setItemDelegate(new TValidaItens(CXG_Itens, Q_Itens, [this](int coluna, const std::string& t) {
        if (coluna == kColunaMaterial) CXG_ItensDBTableView1Column1PropertiesValidate(t);
        else if (coluna == kColunaValor) CXG_ItensDBTableView1Column3PropertiesValidate(t);
    }));
    gi->addWidget(CXG_Itens, 1);
    auto* bi = new QHBoxLayout;
    B_Add = new TSpeedButton(GroupBoxItens, "B_Add", "Adiciona", "Adiciona um material");
    B_Remove = new TSpeedButton(GroupBoxItens, "B_Remove", "Remove", "Remove o material");
    bi->addWidget(B_Add);
    bi->addWidget(B_Remove);
    bi->addStretch(1);
    gi->addLayout(bi);

    // The :ID_HISTORICO_ICMS_DOC parameter is filled in Q_ItensBeforeOpen from the current
    // document. Any reopen therefore follows the document row.
    Q_Itens.SQL().SetText("SELECT /*PRG# 8799*/ di.id_doc_item, di.id_historico_icms_doc, di.codigo_material,\n"
                          "       di.valor_ajuste, m.nome AS nome_material\n"
                          "  FROM korvo_fis.historico_icms_doc_itens di\n"
                          "  LEFT JOIN korvo_mat.material m ON m.codigo_material = di.codigo_material\n"
                          " WHERE di.id_historico_icms_doc = :ID_HISTORICO_ICMS_DOC\n"
                          " ORDER BY di.id_doc_item");
    // The insert does not write valor_ajuste. A new item gets its value later, through the modify
    // statement, when its value cell is edited.
    UPD_Itens.InsertSQL.SetText("INSERT INTO korvo_fis.historico_icms_doc_itens (id_doc_item, id_historico_icms_doc, codigo_material)\n"
                                "VALUES (:ID_DOC_ITEM, :ID_HISTORICO_ICMS_DOC, :CODIGO_MATERIAL)");
    UPD_Itens.ModifySQL.SetText("UPDATE korvo_fis.historico_icms_doc_itens\n"
                                "   SET codigo_material = :CODIGO_MATERIAL, valor_ajuste = :VALOR_AJUSTE\n"
                                " WHERE id_doc_item = :OLD_ID_DOC_ITEM");
    UPD_Itens.DeleteSQL.SetText("DELETE FROM korvo_fis.historico_icms_doc_itens WHERE id_doc_item = :OLD_ID_DOC_ITEM");
    // With cached updates, Post only buffers a change. Nothing reaches the database until
    // ArmazenaItens calls ArmazenaAlteracoes.
    Q_Itens.CachedUpdates = true;
    Q_Itens.UpdateObject = &UPD_Itens;
    Q_Itens.BeforeOpen = [this](TQuery&) { Q_ItensBeforeOpen(); };
    Q_Itens.AfterOpen = [this](TQuery&) { Q_ItensAfterOpen(); };

    DBEEmitente->OnExit = [this](QWidget*) { DBEEmitenteExit(); };
    DBEModelo->OnExit = [this](QWidget*) { DBEModeloExit(); };
    DBRDG_Tipo->OnClick = [this] { DBRDG_TipoClick(); };
    OnClick(B_Emitente, [this] { B_EmitenteClick(); });
    OnClick(B_Modelo, [this] { B_ModeloClick(); });
    OnClick(B_Add, [this] { B_AddClick(); });
    OnClick(B_Remove, [this] { B_RemoveClick(); });
    // All existing connections on Grava and Sair are removed, so only the checking handlers below
    // run. Those handlers then call the base class versions themselves.
    QObject::disconnect(B_Grava, nullptr, nullptr, nullptr);
    QObject::disconnect(B_Sair, nullptr, nullptr, nullptr);
    OnClick(B_Grava, [this] { B_GravaClick(); });
    OnClick(B_Sair, [this] { B_SairClick(); });
    FirstTabField = DBEDocumento;
}

// Every document read or write goes to the owner's Q_Documentos.
TQuery& TF_ApuracaoICMSInserirDocumentos::Doc() { return Lancamento->Q_Documentos; }

// The items are reopened on each show so they belong to the document shown now. The access-key
// state and the emitter label are then set from the current model and type.
void TF_ApuracaoICMSInserirDocumentos::FormShow()
{
    TF_DetailGrid5::FormShow();
    Q_Itens.Close();
    Q_Itens.Open();
    AtualizaChaveAcesso(Doc().FieldByName("MODELO").Value());
    DBRDG_TipoClick();
}

// The access key is enabled only when the model is found and its eletronico column equals 1. A
// null or unknown model leaves it disabled.
void TF_ApuracaoICMSInserirDocumentos::AtualizaChaveAcesso(const Variant& modelo)
{
    Variant eletronico;
    if (!modelo.IsNull())
        eletronico = BuscaValor("korvo_fis.modelo_documento_efd", "eletronico", "id_modelo_documento_efd", "", modelo);
    HabilitaComCor(DBEChaveAcesso, !eletronico.IsNull() && eletronico.AsInteger() == 1);
}

void TF_ApuracaoICMSInserirDocumentos::DBRDG_TipoClick()
{
    // When the documents query is closed, the type counts as entry.
    const bool saida = Doc().Active() && Doc().FieldByName("TIPO").AsString() == "S";
    lblEmitente->setText(QString::fromUtf8(saida ? "Destinatário" : "Emitente"));
    lblEmitente->adjustSize();
    // adjustSize changes the label's width, so the label is placed at x 39 for "Destinatário" and
    // at x 54 for "Emitente".
    lblEmitente->move(saida ? 39 : 54, lblEmitente->y());
}

void TF_ApuracaoICMSInserirDocumentos::DBEEmitenteExit()
{
    TQuery& d = Doc();
    TField& emitente = d.FieldByName("ID_ENTIDADE_EMITENTE");
    // The document is put into edit only when it is not already editing, so a pending insert is
    // kept.
    auto escreve = [&d](const char* campo, const Variant& v) {
        if (!d.Editing()) d.Edit();
        d.FieldByName(campo).SetValue(v);
    };
    // An empty id only clears the displayed name.
    if (emitente.IsNull()) {
        escreve("RAZAO_SOCIAL", Variant());
        return;
    }
    Variant nome = BuscaValor("korvo_ven.entidade", "nome", "id_entidade", "", emitente.Value());
    if (nome.IsNull()) {
        // For an unknown id, the user is warned and the id and name are cleared. Abort then ends
        // the handler so that no name is written afterwards.
        MessageDlg("Emitente/Destinatário não encontrado, Por Favor, Verifique!", TMsgDlgType::Warning, mbOK);
        SetActiveControl(DBEEmitente);
        escreve("ID_ENTIDADE_EMITENTE", Variant());
        escreve("RAZAO_SOCIAL", Variant());
        Abort();
    }
    escreve("RAZAO_SOCIAL", nome);
}

void TF_ApuracaoICMSInserirDocumentos::B_EmitenteClick()
{
    // For an exit document ("S") customers are searched, and for any other type suppliers. A
    // customer with a null situacao counts as active, while a supplier must be exactly 'A'.
    const bool saida = Doc().FieldByName("TIPO").AsString() == "S";
    const char* sql = saida
        ? "SELECT /*PRG# 8799*/ c.codigo_cliente AS \"Código\", e.nome AS \"Razão Social\", e.uf AS \"UF\",\n"
          "       e.id_entidade AS \"Cód. Entidade\"\n"
          "  FROM korvo_fin.cliente c\n"
          "  JOIN korvo_ven.entidade e ON e.id_entidade = c.id_entidade\n"
          " WHERE COALESCE(c.situacao, 'A') = 'A'"
        : "SELECT /*PRG# 8799*/ f.codigo_fornecedor AS \"Código\", e.nome AS \"Razão Social\", e.uf AS \"UF\",\n"
          "       e.id_entidade AS \"Cód. Entidade\"\n"
          "  FROM korvo_mat.fornecedor f\n"
          "  JOIN korvo_ven.entidade e ON e.id_entidade = f.id_entidade\n"
          " WHERE f.situacao = 'A'";
    TF_PesquisaGlobal5 pesquisa(this);
    Variant v = pesquisa.Open(sql, 4, 2, 1, pgStyle::pgWordSearch, "");
    if (v.IsNull()) return;
    if (!Doc().Editing()) Doc().Edit();
    // The chosen value is written as the entity id. It is then checked, and the name filled in, by
    // the same routine that runs when the field is left.
    Doc().FieldByName("ID_ENTIDADE_EMITENTE").SetValue(v);
    DBEEmitenteExit();
}

void TF_ApuracaoICMSInserirDocumentos::DBEModeloExit()
{
    TQuery& d = Doc();
    TField& modelo = d.FieldByName("MODELO");
    auto escreve = [&d](const char* campo, const Variant& v) {
        if (!d.Editing()) d.Edit();
        d.FieldByName(campo).SetValue(v);
    };
    // The model fields follow the emitter pattern. Unlike the emitter check, an unknown model does
    // not call Abort; the handler simply returns after clearing the fields.
    if (modelo.IsNull()) {
        escreve("MODELO_DESCRICAO", Variant());
        AtualizaChaveAcesso(Variant());
        return;
    }
    Variant descricao = BuscaValor("korvo_fis.modelo_documento_efd", "descricao", "id_modelo_documento_efd", "", modelo.Value());
    if (descricao.IsNull()) {
        MessageDlg("Modelo de Documento não encontrado. Por Favor, Verifique!", TMsgDlgType::Warning, mbOK);
        SetActiveControl(DBEModelo);
        escreve("MODELO", Variant());
        escreve("MODELO_DESCRICAO", Variant());
        AtualizaChaveAcesso(Variant());
        return;
    }
    escreve("MODELO_DESCRICAO", descricao);
    // COD_MODELO is fetched with a second lookup on the same model id.
    escreve("COD_MODELO", BuscaValor("korvo_fis.modelo_documento_efd", "codigo", "id_modelo_documento_efd", "", modelo.Value()));
    AtualizaChaveAcesso(modelo.Value());
}

void TF_ApuracaoICMSInserirDocumentos::B_ModeloClick()
{
    TF_PesquisaGlobal5 pesquisa(this);
    Variant v = pesquisa.Open("SELECT /*PRG# 8799*/ m.id_modelo_documento_efd AS \"Id.\", m.codigo AS \"Código\",\n"
                              "       m.descricao AS \"Descrição\"\n"
                              "  FROM korvo_fis.modelo_documento_efd m",
                              1, 3, 1, pgStyle::pgWordSearch, "");
    if (v.IsNull()) return;
    if (!Doc().Editing()) Doc().Edit();
    // The search result becomes MODELO, and DBEModeloExit then fills the description and code and
    // updates the access-key state.
    Doc().FieldByName("MODELO").SetValue(v);
    DBEModeloExit();
}

void TF_ApuracaoICMSInserirDocumentos::Q_ItensBeforeOpen()
{
    Q_Itens.ParamByName("ID_HISTORICO_ICMS_DOC").SetValue(Doc().FieldByName("ID_HISTORICO_ICMS_DOC").Value());
}

// Remove is enabled only while there are items.
void TF_ApuracaoICMSInserirDocumentos::Q_ItensAfterOpen() { B_Remove->setEnabled(!Q_Itens.IsEmpty()); }

void TF_ApuracaoICMSInserirDocumentos::ArmazenaItens()
{
    // A pending edit is posted first so that it enters the cache before the cache is written.
    if (Q_Itens.Editing()) Q_Itens.Post();
    ArmazenaAlteracoes(Q_Itens);
}

// The items hang on a stored document, and the document on a stored entry.
void TF_ApuracaoICMSInserirDocumentos::GravaDocumentoPendente()
{
    // The entry is stored first. If the document is neither being edited nor inserted, nothing
    // more is done. Otherwise it is posted and stored, then put back into edit. If the store
    // fails, edit mode is restored before rethrowing, so the typed values stay editable.
    Lancamento->GravaLancamentoPendente();
    TQuery& d = Doc();
    if (!d.Editing()) return;
    d.Post();
    try {
        ArmazenaAlteracoes(d);
    } catch (...) {
        d.Edit();
        throw;
    }
    d.Edit();
}

void TF_ApuracaoICMSInserirDocumentos::B_AddClick()
{
    // Pending field exits run first, so the emitter and model checks are applied before the
    // document is stored.
    ExecutaOnExit();
    const int64_t documento = Doc().FieldByName("ID_HISTORICO_ICMS_DOC").AsLargeInt();
    TF_PesquisaGlobal5 pesquisa(this);
    // The search hides blocked materials ('B') and materials already on this document. The
    // document id is inserted into the text as a number.
    Variant v = pesquisa.Open("SELECT /*PRG# 8799*/ m.codigo_material AS \"Código\", m.nome AS \"Descrição\"\n"
                              "  FROM korvo_mat.material m\n"
                              " WHERE COALESCE(m.situacao, 'A') <> 'B'\n"
                              "   AND NOT EXISTS (SELECT 1 FROM korvo_fis.historico_icms_doc_itens di\n"
                              "                    WHERE di.id_historico_icms_doc = " + std::to_string(documento) + "\n"
                              "                      AND di.codigo_material = m.codigo_material)",
                              1, 2, 1, pgStyle::pgWordSearch, "");
    if (v.IsNull()) return;
    // The document is stored only after a material has been chosen, so cancelling the search
    // stores nothing.
    GravaDocumentoPendente();
    if (!Q_Itens.Active()) Q_Itens.Open();
    Q_Itens.Append();
    // The new id is kept so that the row can be found again after the reopen.
    const Variant id(static_cast<int64_t>(ProximoSequencial("KORVO_FIS.SQ_HIST_ICMS_DOC_ITENS")));
    Q_Itens.FieldByName("ID_DOC_ITEM").SetValue(id);
    Q_Itens.FieldByName("ID_HISTORICO_ICMS_DOC").SetValue(Doc().FieldByName("ID_HISTORICO_ICMS_DOC").Value());
    Q_Itens.FieldByName("CODIGO_MATERIAL").SetValue(v);
    ArmazenaItens();
    // The reopen brings in nome_material from the join. The loop then moves to the new row, or
    // stops at Eof if that row is not found.
    Q_Itens.Close();
    Q_Itens.Open();
    for (Q_Itens.First(); !Q_Itens.Eof(); Q_Itens.Next())
        if (Q_Itens.FieldByName("ID_DOC_ITEM").Value() == id) break;
}

void TF_ApuracaoICMSInserirDocumentos::B_RemoveClick()
{
    if (!Q_Itens.Active() || Q_Itens.IsEmpty()) return;
    if (MessageDlg("Tem Certeza que deseja excluir esse Material?", TMsgDlgType::Confirmation, mbYes | mbNo) != mrYes)
        return;
    // An unposted edit is dropped before the current row is deleted and the deletion is stored.
    if (Q_Itens.Editing()) Q_Itens.Cancel();
    Q_Itens.Delete();
    ArmazenaItens();
    B_Remove->setEnabled(!Q_Itens.IsEmpty());
}

// Returns true when the code is accepted, or when the text is empty, which changes nothing. It
// returns false when there are no items or the code is rejected. For example, " 123 " is trimmed
// to "123" and parsed as 123.
bool TF_ApuracaoICMSInserirDocumentos::CXG_ItensDBTableView1Column1PropertiesValidate(const std::string& DisplayValue)
{
    if (!Q_Itens.Active() || Q_Itens.IsEmpty()) return false;
    const std::string texto = Trim(DisplayValue);
    if (texto.empty()) return true;
    int64_t codigo = 0;
    bool valido = TryStrToInt(texto, codigo);
    if (valido) {
        TQuery q("Data_Base");
        q.SQL().SetText("SELECT /*PRG# 8799*/ count(*) AS qtde\n"
                        "  FROM korvo_mat.material m\n"
                        " WHERE m.codigo_material = :CODIGO_MATERIAL\n"
                        "   AND COALESCE(m.situacao, 'A') <> 'B'\n"
                        "   AND NOT EXISTS (SELECT 1 FROM korvo_fis.historico_icms_doc_itens di\n"
                        "                    WHERE di.id_historico_icms_doc = :ID_HISTORICO_ICMS_DOC\n"
                        "                      AND di.codigo_material = m.codigo_material)");
        q.ParamByName("CODIGO_MATERIAL").SetLargeInt(codigo);
        q.ParamByName("ID_HISTORICO_ICMS_DOC").SetValue(Q_Itens.FieldByName("ID_HISTORICO_ICMS_DOC").Value());
        q.Open();
        // The count is above 0 only for a material that exists, is not blocked, and is not yet on
        // this document.
        valido = q.FieldByName("qtde").AsInteger() > 0;
    }
    if (!valido) {
        MessageDlg("Material não cadastrado ou já existe no Documento Histórico de ICMS", TMsgDlgType::Warning, mbOK);
        return false;
    }
    // The row id is saved so the cursor can return to the same row after the store and reopen.
    const Variant id = Q_Itens.FieldByName("ID_DOC_ITEM").Value();
    if (!Q_Itens.Editing()) Q_Itens.Edit();
    Q_Itens.FieldByName("CODIGO_MATERIAL").SetValue(Variant(codigo));
    ArmazenaItens();
    Q_Itens.Close();
    Q_Itens.Open();
    for (Q_Itens.First(); !Q_Itens.Eof(); Q_Itens.Next())
        if (Q_Itens.FieldByName("ID_DOC_ITEM").Value() == id) break;
    return true;
}

// The value must parse and be greater than 0. It is posted, and then every row's VALOR_AJUSTE is
// added up, skipping nulls. The total is compared with the entry amount.
bool TF_ApuracaoICMSInserirDocumentos::CXG_ItensDBTableView1Column3PropertiesValidate(const std::string& DisplayValue)
{
    if (!Q_Itens.Active() || Q_Itens.IsEmpty()) return false;
    double valor = 0;
    if (!TryStrToFloat(Trim(DisplayValue), valor) || !(valor > 0)) {
        MessageDlg("O Valor não pode ser zero ou negativo, Por favor, Verifique!", TMsgDlgType::Warning, mbOK);
        return false;
    }
    if (!Q_Itens.Editing()) Q_Itens.Edit();
    TField& campo = Q_Itens.FieldByName("VALOR_AJUSTE");
    campo.SetValue(Variant(valor));
    Q_Itens.Post();
    const int indice = campo.Index();
    double soma = 0;
    for (int r = 0; r < Q_Itens.RowCount(); ++r) {
        const Variant& v = Q_Itens.Cell(r, indice);
        if (!v.IsNull()) soma += v.AsDouble();
    }
    const double ajuste = Lancamento->ValorLancamento();
    // The comparison is done in whole cents. A total of 100.004 rounds to 10000 and passes against
    // an amount of 100.00, while 100.01 rounds to 10001 and is rejected.
    if (std::llround(soma * 100.0) > std::llround(ajuste * 100.0)) {
        MessageDlg("A Soma dos Itens (R$" + FloatToStr(soma) + ") Não pode ser maior do que o Valor do Ajuste (R$" +
                       FloatToStr(ajuste) + ")",
                   TMsgDlgType::Error, mbOK);
        // When the total is too high, the value is cleared and the null is posted only to the
        // cache. Focus moves to the material column, and the row then blocks saving and exiting
        // until it gets a value.
        Q_Itens.Edit();
        Q_Itens.FieldByName("VALOR_AJUSTE").Clear();
        Q_Itens.Post();
        CXG_Itens->SetSelectedIndex(kColunaMaterial);
        SetActiveControl(CXG_Itens->View());
        return false;
    }
    ArmazenaItens();
    return true;
}

void TF_ApuracaoICMSInserirDocumentos::ValidaValoresItens()
{
    // A closed items query passes. Any row with a null value shows an error, and Abort stops the
    // caller.
    if (!Q_Itens.Active()) return;
    const int indice = Q_Itens.FieldByName("VALOR_AJUSTE").Index();
    for (int r = 0; r < Q_Itens.RowCount(); ++r)
        if (Q_Itens.Cell(r, indice).IsNull()) {
            MessageDlg("Existem itens sem Valor de Ajuste. Por Favor, Verifique!", TMsgDlgType::Error, mbOK);
            Abort();
        }
}

void TF_ApuracaoICMSInserirDocumentos::B_GravaClick()
{
    // The order is: check the item values, run pending field exits, store the entry, and then let
    // the base class save.
    ValidaValoresItens();
    ExecutaOnExit();
    Lancamento->GravaLancamentoPendente();
    TF_DetailGrid5::B_GravaClick();
}

void TF_ApuracaoICMSInserirDocumentos::B_SairClick()
{
    // Leaving the window is also blocked while any item has no value.
    ValidaValoresItens();
    TF_DetailGrid5::B_SairClick();
}

} // namespace korvo
