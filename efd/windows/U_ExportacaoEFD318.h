#pragma once
#include "db/Query.h"
#include "efd/engine/U_GeradorEFD.h"
#include "frame/C_Print_Form5.h"

#include <memory>

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;

namespace korvo {

class TDataSource;
class TReport;
class TDBGrid;
class TMenuItem;
class TRadioGroup;
class TF_PesquisaGlobal5;

// The inconsistency report over a run's Q_Inscricao, laid out for the preview.
std::unique_ptr<TReport> RelatorioInscricao(TGeradorEFD& gerador);

// A generator's run as its window shows it: the run, then the message of a
// missing configuration or of a failure, the question and preview of the
// inconsistencies and the completion message, and last the note of what the
// file's start cleared of an interrupted earlier run; the preview is owned by
// `dono`. The report, built when first shown, is kept in `relatorio`.
void GerarComMensagens(TGeradorEFD& gerador, QWidget* dono, std::unique_ptr<TReport>& relatorio);
void GerarComMensagens(TGeradorEFD& gerador, QWidget* dono);

// The generator window of the EFD ICMS/IPI file, layout code "019": the
// file's options and the inventory editor over the generator it owns, which
// asks the window for what a run needs of it.
class TF_ExportacaoEFD318 : public TF_Print_Form5, public TJanelaGeradorEFD {
    Q_OBJECT
    std::unique_ptr<TGeradorEFD> gerador_;  // first: the fields below refer into it

public:
    TF_ExportacaoEFD318(QWidget* AOwner, int CodigoEmpresa, int IdApuracao, int geraBloco1010, TDateTime dataInicial,
                        TDateTime dataFinal, const std::string& caminhoArquivo, const Variant& contaContabil,
                        const TCatalogoEFD& catalogo = CatalogoEFD019(),
                        const char* nomeJanela = "F_ExportacaoEFD318");
    // The window of a layout's row, as the dispatcher hands it over.
    TF_ExportacaoEFD318(QWidget* AOwner, int CodigoEmpresa, int IdApuracao, int geraBloco1010, TDateTime dataInicial,
                        TDateTime dataFinal, const std::string& caminhoArquivo, const Variant& contaContabil,
                        const TLeiauteEFD& leiaute);
    // The window over a generator of its own kind (the staged one, a test's).
    TF_ExportacaoEFD318(QWidget* AOwner, int CodigoEmpresa, int IdApuracao, int geraBloco1010, TDateTime dataInicial,
                        TDateTime dataFinal, const std::string& caminhoArquivo, const Variant& contaContabil,
                        std::unique_ptr<TGeradorEFD> gerador, const char* nomeJanela);
    ~TF_ExportacaoEFD318() override;

    TGeradorEFD& Gerador() { return *gerador_; }
    const TGeradorEFD& Gerador() const { return *gerador_; }
    const TLeiauteEFD& Leiaute() const { return gerador_->Leiaute(); }
    // Whether a run of this window has put its file in place.
    bool ArquivoGerado() const { return gerador_->ArquivoGerado; }

    // The inputs and working values, held by the generator.
    int& v_CodigoEmpresa = gerador_->Entrada.CodigoEmpresa;
    int& v_idApuracaoIcms = gerador_->Entrada.IdApuracaoIcms;
    int& v_geraBloco1010 = gerador_->Entrada.GeraBloco1010;
    TDateTime& v_DataInicial = gerador_->Entrada.DataInicial;
    TDateTime& v_DataFinal = gerador_->Entrada.DataFinal;
    std::string& v_caminhoArquivo = gerador_->Entrada.CaminhoArquivo;
    Variant& vconta_contabil = gerador_->Entrada.ContaContabil;
    double& nSeq_TabelaPreco = gerador_->Opcoes.SeqTabelaPreco;

    // The inconsistency report of the last run, built when first shown.
    std::unique_ptr<TReport> RB_Inscricao;

    QWidget* Panel1;
    QWidget* pnlTop;
    TRadioGroup* cxRadioGroup1;
    QCheckBox* CheckBox2;
    QLabel* Label4;
    QDateEdit* cxdDataBase;
    QCheckBox* chkRegistroH010;
    QLabel* lblValorUnitarioBaseado;
    TRadioGroup* cxRadioGroup2ValorUnitario;
    QLabel* L_TabelaPreco;
    QLineEdit* Ed_TabelaPreco;
    QToolButton* Btn_TabelaPreco;
    QLabel* L_DescricaoTabela;
    QCheckBox* chkItensInativos;
    QLabel* Label1;
    QLineEdit* DBEdtConta;
    QToolButton* b_conta_contabil;
    QLabel* lblContaContabil;
    QLabel* Label5;
    TRadioGroup* cxRadioGroup3;
    QToolButton* SpeedButton1;
    // Which values block H will take under the options in force.
    QLabel* lblValoresBlocoH;

    QGroupBox* GroupBox1;
    TQuery Q_InventarioEFD{"Data_Base"};
    TUpdateSQL Upd_InventarioEFD;
    TDataSource* DS_InventarioEFD;
    TDBGrid* cxGrid1;
    QToolButton* b_AdicionaProduto;
    QToolButton* b_ExcluiProduto;
    QMenu* PopupMenu4;
    TMenuItem* Adiciona3;
    TMenuItem* Modifica3;
    TMenuItem* Exclui3;
    TQuery Q_Inventario{"Data_Base"};

    // The "Data Base" date; 0 when the edit is empty.
    TDateTime DataBase() const;
    void SetDataBase(TDateTime data);
    // Whether the grid's automatic pop-up menu is on.
    bool PopupAutomatico() const;
    // Shows in lblValoresBlocoH where the file's H010 lines come from.
    void MostraValoresBlocoH();
    // The layout's caption with the company of the file (v_CodigoEmpresa).
    void MostraEmpresaNaLegenda();

    void B_ImprimeClick(QObject* Sender) override;
    void FormShow(QObject* Sender) override;
    void gera_inventario(const std::string& empresa);
    void ajustaTela(bool expandir);

    void CheckBox2Click(QObject* Sender);
    void cxdDataBaseExit(QObject* Sender);
    void chkRegistroH010Click(QObject* Sender);
    void cxRadioGroup3Click(QObject* Sender);
    void SpeedButton1Click(QObject* Sender);
    void cxRadioGroup2ValorUnitarioClick(QObject* Sender);
    void Btn_TabelaPrecoClick(QObject* Sender);
    void Ed_TabelaPrecoExit(QObject* Sender);
    void Ed_TabelaPrecoKeyDown(QObject* Sender, int& Key);
    // Before a run that values block H by a price table: the table typed is
    // one, or the run stops with the window's message (before its file).
    void ConfereTabelaPreco();
    void b_conta_contabilClick(QObject* Sender);
    void DBEdtContaExit(QObject* Sender);
    void DBEdtContaKeyDown(QObject* Sender, int& Key);
    void Q_InventarioEFDAfterOpen(TQuery& DataSet);
    void Q_InventarioEFDAfterInsert(TQuery& DataSet);
    void Q_InventarioEFDAfterPost(TQuery& DataSet);
    void Q_InventarioEFDAfterDelete(TQuery& DataSet);
    void cxGrid1DBTableView1COD_ITEMPropertiesButtonClick(QObject* Sender);
    void cxGrid1DBTableView1COD_ITEMPropertiesValidate(QObject* Sender, Variant& DisplayValue);
    void cxGrid1DBTableView1QTDPropertiesValidate(QObject* Sender, Variant& DisplayValue);
    void cxGrid1DBTableView1VL_UNITPropertiesValidate(QObject* Sender, Variant& DisplayValue);
    void b_AdicionaProdutoClick(QObject* Sender);
    void b_ExcluiProdutoClick(QObject* Sender);
    void Adiciona3Click(QObject* Sender);
    void Exclui3Click(QObject* Sender);

    // What a run asks of this window.
    void ResolverTabelaPreco() override;
    void PostarInventarioEditado() override;

    // The search dialog of the item, price table and account fields.
    TF_PesquisaGlobal5& Pesquisa();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The window colour of an open input, the menu colour of a locked one.
    static void Cor(QWidget* w, bool janela);
    // A control that keeps its room in the layout while hidden.
    static void GuardaLugar(QWidget* w);
    // Shows or hides the inclusion option's row: its label, its choice and its button.
    void MostraOpcaoInclusao(bool mostrar);
    // A period outside the layout row's dates stops the run with the row's warning.
    void ConferePeriodo(TDateTime inicio, TDateTime fim) const;

private:
    void CriaOpcoes();
    void CriaInventario();
    void AbreInventarioEFD();
    void AbreConsultaInventario();
    void AbreConsultaInventario(const std::string& ultimoProcessamento);
    void GravaInventario(const std::string& empresa);  // the delete and inserts of gera_inventario
    void BuscaItem(const Variant& codigo);
    void CalculaTotalItem();
    void LerOpcoes();
    void SetPopupAutomatico(bool on);
    void RetiraControlesAusentes();
    TF_PesquisaGlobal5* pesquisa_ = nullptr;
    // Holds, off the window, the controls its layout's version lacks.
    std::unique_ptr<QWidget> ausentes_;
};

} // namespace korvo
