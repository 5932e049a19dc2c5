#pragma once
#include "frame/C_DetailGrid5.h"
#include "db/Query.h"
#include "db/SqlText.h"
#include "ui/DataControls.h"

#include <functional>
#include <string>

class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;

namespace korvo {

class TDBGrid;
class TF_ApuracaoIcmsIPI;
struct TEntradaEFD;

// The modal editor of one assessment period: options, balances, the run,
// close and reopen, and the file launchers. Its data controls edit the
// period row through the list window's DS_MainTable.
class TF_ApuracaoIcmsIPIDetalhe : public TF_DetailGrid5 {
    Q_OBJECT
public:
    explicit TF_ApuracaoIcmsIPIDetalhe(TF_ApuracaoIcmsIPI* lista);
    ~TF_ApuracaoIcmsIPIDetalhe() override;

    TF_ApuracaoIcmsIPI* Lista;

    // Header
    TDBDateEdit* dtpDataInicial;
    TDBDateEdit* dtpDataFinal;
    QGroupBox* GpB_ApuracaoConsolidada;
    QWidget* pnlAguarde;
    QLabel* lblTotal;
    QLabel* lblAtual;
    QProgressBar* prgRegistros;

    TPageControl* PageControl1;
    QWidget* TbsParametros;
    QWidget* TabSheet2;
    QWidget* TabSheet3;
    QWidget* TabApuracaoParcial;
    QWidget* TabSheet4;

    // Parameters
    TDBEdit* DBEdit2;
    TDBEdit* DBEdit3;
    TDBEdit* DBEdit4;
    TDBEdit* edtEscritorioContabilidade;
    TSpeedButton* b_entidade;
    TDBText* DBTextNomeEscritorio;
    TDBText* DBTextPerfilEFD;
    TDBText* DBTextVersaoEFD;
    TDBText* DBTextGeraBloco1010;
    TDBCheckBox* chkRegistro1400;
    TDBCheckBox* chkGeraBlocoK;
    QGroupBox* gbBlocoK;
    TDBRadioGroup* rdgBlocoKCompleto;
    TSpeedButton* BTN_Informacao;
    TDBRadioGroup* rdgTipoDocBlocoK;
    TDBRadioGroup* rgpAtividade;
    QWidget* pnlClassificacaoEstabelecimento;
    TDBLookupComboBox* cmbClassificacaoEstabelecimento;
    TDBRadioGroup* rdgRegistro1100;
    TDBCheckBox* chkConsideracao1105_1110;
    TDBCheckBox* CK_SaidaCreditoRegistro_e110;
    TDBCheckBox* CK_SaidaRegistro_e111;
    TDBCheckBox* CK_DevolucaoSaidaDebito_e110;
    TDBCheckBox* CK_DevolucaoSaidaCredito_e110;
    TDBCheckBox* CK_DevolucaoSaida_e111;
    TDBEdit* DBEdt_HistoricoDevolucaoSaida;
    QLabel* Label34;
    TSpeedButton* SpB_HistoricoDevolucaoSaida;
    TDBText* DBTextDescricaoHistorico;
    TDBCheckBox* CK_GeraRegistro_c197;

    // Debits, credits (the document grids come later)
    TPageControl* pgDebitos;
    QWidget* TabS_DebitoPortariaCAT;
    TPageControl* PageControlEntradas;
    QWidget* TabS_CreditoPortariaCAT;

    // Partial assessments
    TSpeedButton* B_IncluiApuracaoParcial;
    TSpeedButton* B_ModificaApuracaoParcial;
    TSpeedButton* B_ExcluiApuracaoParcial;
    TDBGrid* cxGridApuracaoParcial;

    // Closing page
    TSpeedButton* btnApurar;
    TSpeedButton* btnImprimirApuracao;
    TDBText* DBTextDataApuracao;
    TDBText* DBTextUsuarioApuracao;
    QWidget* pnlPeriodoInconsistencia;
    TSpeedButton* btnVisualizarDocInconsistencias;
    QGroupBox* GrpFechamento;
    TDBText* DBTextUsuarioFechamento;
    TDBText* DBTextDataFechamento;
    TSpeedButton* btnReabrir;
    QGroupBox* GrpArquivo;
    TPageControl* PgcArquivos;
    QWidget* TbsEFD;
    QLineEdit* EdtSalvarEmEFD;
    TSpeedButton* b_diretorioEFD;
    TSpeedButton* SpeedButton10;
    TDBText* DBTextUsuarioGeracaoEFD;
    TDBText* DBTextDataGeracaoEFD;
    QWidget* TbsSintegra;
    QWidget* TbsGIA;
    QWidget* tbsDMA;
    QWidget* tbsDIME;
    QWidget* TbsPGVAT;
    QWidget* tbsDIEF;
    QLineEdit* EdtSalvarEmSintegra;
    QLineEdit* EdtSalvarEmGIA;
    QLineEdit* EdtSalvarEmDma;
    QLineEdit* EdtSalvarEmDIME;
    QLineEdit* EdtSalvarEmPGVAT;
    QLineEdit* edtSalvarEmDIEF;
    TSpeedButton *b_diretorioSintegra, *b_diretorioGIA, *b_diretorioDMA, *b_diretorioDIME, *b_diretorioPGVAT, *b_DiretorioDIEF;
    TSpeedButton *SpeedButton12, *b_GerarArquivoGIA, *b_GerarArquivoDMA, *b_GerarArquivoDIME, *b_GerarArquivoPGVAT,
        *b_GerarArquivoDIEF;

    // Balances
    QGroupBox* GrpResultado;
    QWidget* pnlResultadoIcmsIpi;
    TDBLookupComboBox* rcbCodigoObrigacaoIcms;
    TDBEdit* dbeCodigoReceita;
    TDBDateEdit* ddeDataVencimentoIcms;
    TPageControl* cxPageControl1;
    QWidget* TabICMSST;
    QWidget* TabDIFAL;
    QWidget* TabFCP;
    QWidget* TabFUNDERSUL;
    QWidget* TabFUNDEINFRA;
    TDBGrid* dcgICMSST;
    TDBGrid* DBCtrlGrid1;
    TDBGrid* grdFCP;
    TDBGrid* DBCtrlGrid2;
    TDBEdit* DBEdit1;
    TDBDateEdit* DBDateEdit1;
    TDBText* RxDBComboBox1;
    TDBText* DBTextValorFundeinfra;
    TDBDateEdit* DBDateEdit2;

    // Queries
    TQuery Q_EFDClassificacaoEstabelecimento{"Data_Base"};
    TQuery Q_TabelaObrigacaoIcms{"Data_Base"};
    TQuery Q_TabelaObrigacaoIcmsST{"Data_Base"};
    TQuery QryResumo{"Data_Base"};
    TQuery Q_ResumoIcmsST{"Data_Base"};
    TQuery Q_ResumoDIFAL{"Data_Base"};
    TQuery Q_ResumoFCP{"Data_Base"};
    TQuery Q_ResumoFundersul{"Data_Base"};
    TQuery Q_ResumoFundeinfra{"Data_Base"};
    TQuery Q_DiferencialAliquota{"Data_Base"};
    TQuery Q_ApuracaoParcial{"Data_Base"};
    TQuery Q_ValidaOps{"Data_Base"};
    TUpdateSQL upd_ResumoST, upd_ResumoDIFAL, upd_ResumoFCP, upd_ResumoFundersul, upd_ResumoFundeinfra;
    TDataSource* DS_Q_EFDClassificacaoEstabelecimento;
    TDataSource* DS_TabelaObrigacaoIcms;
    TDataSource* DS_TabelaObrigacaoIcmsST;
    TDataSource* dsResumo;
    TDataSource* DS_ResumoIcmsST;
    TDataSource* DS_ResumoDIFAL;
    TDataSource* DS_ResumoFCP;
    TDataSource* DS_ResumoFundersul;
    TDataSource* DS_ResumoFundeinfra;
    TDataSource* DS_ApuracaoParcial;

    std::string NewDataInicial, OldDataInicial;
    bool vAtualizaCreditoPresumidoManual = false;

    // Layout, loading, editing
    void FormCreate();
    void CarregaTela();
    void AtivaDesativaCampos(const std::string& tipo, bool ativa);
    void rgpAtividadeClick();
    void dtpDataInicialEnter();
    void dtpDataInicialExit();
    void b_entidadeClick();
    void edtEscritorioContabilidadeExit();
    std::string ObterNomeEntidade(int idEntidade);
    void chkGeraBlocoKClick();
    void rdgBlocoKCompletoClick();
    void BTN_InformacaoClick();
    void CK_DevolucaoSaidaCredito_e110Click();
    void CK_DevolucaoSaidaDebito_e110Click();
    void SpB_HistoricoDevolucaoSaidaClick();
    void DBEdt_HistoricoDevolucaoSaidaExit();
    void PageControl1Change();
    void B_NovoClick();
    using TF_DetailGrid5::ExcluiRegistro;
    void ExcluiRegistro(TQuery& MTable);
    void MostraInconsistencias();
    void GravaPeriodoEmEdicao();

    // The run
    void btnApurarClick();
    void GerarApuracaoIcmsFeef(const Variant& codigoEmpresa, const Variant& idApuracao, int idParcial,
                               TDateTime dataInicial, TDateTime dataFinal);
    void GerarApuracaoFundersul(const Variant& codigoEmpresa, const Variant& idApuracao, int idParcial,
                                TDateTime dataInicial, TDateTime dataFinal);
    void GerarApuracaoFundeinfra(const Variant& codigoEmpresa, const Variant& idApuracao, int idParcial,
                                 TDateTime dataInicial, TDateTime dataFinal, const Variant& dataVencimento);
    void GravaAtualizaApuracaoIPI(const Variant& idApuracao, TDateTime dataApuracao);
    void GerarApuracaoIcmsST(const Variant& idApuracao);
    void GerarApuracaoDIFAL(const Variant& idApuracao);
    void GerarApuracaoICMS(const Variant& codigoEmpresa, const Variant& idApuracao, int idParcial,
                           TDateTime dataInicial, TDateTime dataFinal);
    bool GeraContribuicaoFundeinfra();

    // Balances
    void AbreResumo();
    void AbreResumoFundeinfra();
    void TabSheet4Show();
    void GravaAtualizaApuracaoIcmsST();
    void GravaAtualizaApuracaoDIFAL();
    void DBDateEdit1Exit();

    // Close and reopen
    std::string ReabrirOuFechar(const Variant& idApuracao);
    bool ApuracaoFechada(const Variant& idApuracao);
    bool ExisteApuracaoAnterior(TDateTime dataInicial);
    bool ExisteApuracaoPosterior(TDateTime dataFinal);
    bool ExisteApuracaoAnteriorDataFechamento();
    void btnReabrirClick();

    // Files
    void SpeedButton10Click();
    void b_diretorioEFDClick();
    void SpeedButton12Click();
    void b_GerarArquivoGIAClick();
    void b_GerarArquivoDMAClick();
    void b_GerarArquivoDIMEClick();
    void b_GerarArquivoPGVATClick();
    void b_GerarArquivoDIEFClick();
    // True when the generator wrote the file.
    bool GerenciarExportacaoPGVAT(int idApuracaoIcms, int codigoEmpresa, TDateTime dataInicial, TDateTime dataFinal,
                                  const std::string& versaoEFD, const std::string& caminhoArquivo);
    // True when the generator wrote the file.
    bool GerenciarExportacaoEFD(int idApuracaoIcms, int codigoEmpresa, int geraBloco1010, TDateTime dataInicial,
                                TDateTime dataFinal, const std::string& versaoEFD, const std::string& caminhoArquivo);
    bool ExisteInconsistenciaFiscal(const std::string& tipo);
    bool ExisteNotaContingencia();
    // What keeps a generated file of a kind ("EFD", "GIA", "SINTEGRA", "DMA",
    // "DIME", "PGVAT") in the period row, its bytes with its stamp: the
    // generator's run writes it with the file's placing, and only with it.
    static std::function<void(const std::string& conteudo)> GravarArquivoApuracao(const Variant& idApuracao,
                                                                                  const std::string& tipo);

    // Partial assessments: the one editor window of this period window, the
    // statements of Q_ApuracaoParcial and its handlers.
    class TF_ApuracaoIcmsIPIDetalheApuracaoParcial* F_ApuracaoIcmsIPIDetalheApuracaoParcial = nullptr;
    TUpdateSQL Upd_ApuracaoParcial;
    void B_IncluiApuracaoParcialClick();
    void B_ModificaApuracaoParcialClick();
    void B_ExcluiApuracaoParcialClick();
    void Q_ApuracaoParcialNewRecord();
    void Q_ApuracaoParcialAfterInsert();
    void Q_ApuracaoParcialBeforePost();
    void Q_ApuracaoParcialAfterPost();
    void Q_ApuracaoParcialBeforeDelete();
    void MontaApuracaoParcial();
    void ReabreApuracaoParcial();
    // Adjustment entries: the "Detalhes" labels open the list of one amount.
    void LigaDetalhesAjustes();
    void DetalheAjusteClick(const std::string& rotulo);
    // Assessment books
    void btnImprimirApuracaoClick();
    // Document review: the item grids with their codes, the summaries by
    // CFOP and UF, and the Portaria CAT 66/2018 pages.
    QWidget* TabNotasSaidas;
    QWidget* TabSheetEntrada;
    TDBGrid* cxGrid1;
    TDBGrid* cxGrid2;
    TDBGrid* cxGrid3;
    TDBGrid* cxGrid4;
    TDBGrid* cxGrid5;
    TDBGrid* cxGrid6;
    TDBGrid *Grd_DebitoPortariaCAT, *Grd_DebitoPortariaC197D197, *Grd_CreditoPortariaCAT, *Grd_CreditoPortariaC197D197;
    QLabel *Lbl_DebitoProcessamentoCAT, *Lbl_CreditoProcessamentoCAT;
    TSpeedButton *b_SelecionarTodosEtqOV, *b_DesmarcarTodosEtqOv, *b_InverterSelecaoEtqOV;
    TSpeedButton *SpeedButton3, *SpeedButton4, *SpeedButton5;
    TSpeedButton *SpdB_CreditoPresumido_Debito, *SpdB_CreditoPresumido_Credito;
    TSpeedButton *btnExportaExcel, *SpeedButton1, *SpeedButton2, *SpeedButton6, *SpeedButton7, *SpeedButton8,
        *SpeedButton9, *SpeedButton11, *SpeedButton13, *SpeedButton15;
    TQuery Q_NotaSaidaICMS{"Data_Base"};
    TQuery Q_NotaEntradaICMS{"Data_Base"};
    TQuery Q_SaidaCFOP{"Data_Base"}, Q_SaidaUF{"Data_Base"}, Q_EntradaCFOP{"Data_Base"}, Q_EntradaUF{"Data_Base"};
    TQuery Qr_DebitoPortariaCAT{"Data_Base"}, Qr_DebitoPortariaC197D197{"Data_Base"};
    TQuery Qr_CreditoPortariaCAT{"Data_Base"}, Qr_CreditoPortariaC197D197{"Data_Base"};
    TUpdateSQL Upd_NotasSaida, Upd_NotasEntrada;
    TDataSource *DS_NotaSaidaICMS, *DS_NotaEntradaICMS, *DS_SaidaCFOP, *DS_SaidaUF, *DS_EntradaCFOP, *DS_EntradaUF;
    TDataSource *DS_DebitoPortariaCAT, *DS_DebitoPortariaC197D197, *DS_CreditoPortariaCAT, *DS_CreditoPortariaC197D197;
    bool CodigosAlterados = false;

    void AbreDocumentos();
    void FechaDocumentos();
    void LiberaCodigosDocumentos(bool aberto);
    void Q_NotaSaidaICMSAfterOpen();
    void Q_NotaEntradaICMSAfterOpen();
    void Q_NotaSaidaICMSAfterPost();
    void Q_NotaEntradaICMSAfterPost();
    void AtualizaAjusteDesoneradoSaida(const std::string& codigo, int64_t idItemNota);
    void AtualizaAjusteDesoneradoEntrada(const std::string& codigo, int64_t idItemNota);
    void AtualizaCreditoPresumidoSaida(const std::string& codigoDoc, const std::string& codigoApuracao,
                                       const Variant& idHistorico, int64_t idItemNota);
    void AtualizaCreditoPresumidoEntrada(const std::string& codigoDoc, const std::string& codigoApuracao,
                                         const Variant& idHistorico, int64_t idItemNota);
    void BuscaDadosAlterados(int64_t p_idnota, Variant& vCodAjusteDoc, Variant& vCodAjusteApuracao,
                             Variant& vCodAjusteDesoneracao, Variant& vHistorico, Variant& vAliquota, Variant& vValor,
                             Variant& vBase);
    // The checked rows of a grid ("S" exits, else entries) read again from
    // their items and unchecked: the presumed-credit columns, or the relief code.
    void AtualizaLinhasMarcadas(const std::string& tipo, bool somenteDesonerado);
    void MarcaDocumentos(int modo, const std::string& grade);
    int ListaItensSelecionados(const std::string& grade);
    void SpdB_CreditoPresumido_DebitoClick();
    void SpdB_CreditoPresumido_CreditoClick();
    void HistoricoCreditoPresumidoButtonClick(const std::string& grade);
    void HistoricoCreditoPresumidoValidate(const std::string& grade, std::string& valor);
    bool UsaPortariaCAT66(const Variant& codigoEmpresa);
    void AtualizarPortariaCAT66(const Variant& P_CodigoEmpresa, const Variant& P_IdCodigoApuracaoICMS,
                                const Variant& P_DataInicial, const Variant& P_DataFinal, const std::string& P_TipoNota);
    void pgDebitosChange();
    void PageControlEntradasChange();
    void btnVisualizarDocInconsistenciasClick();

protected:
    void FormShow() override;
    void FormClose(TCloseAction& action) override;

private:
    TField& Campo(const char* nome);
    bool Inserindo() const;
    bool PeriodoFechadoNaTabela();
    void AtualizaHistorico();
    void AtualizaBotoesPeriodo();
    void AtualizaAposFecharOuReabrir();
    // Locks the period row until the transaction ends and refuses, refreshing
    // the window, when its state is no longer the one the button showed.
    void ConfirmaEstadoVisto(const std::string& visto);
    void FechaOuReabre(const std::string& visto);
    void EditaResumos();
    void PostaResumos();
    void AvisaResumosVazios();
    void AbreResumoDoPeriodo();
    void VisibilidadePagina(QWidget* page, TQuery& q);
    // One server step: save the row, run the call, stamp the row, commit.
    void PassoServidor(SqlConst sql, const std::function<void(TQuery&)>& binds);
    bool ValidaHistorico(bool restaFoco);
    void BuildParametros(QWidget* page);
    void BuildFechamento(QWidget* page);
    void BuildResultado(QWidget* parent);
    void BuildSummaryQueries();
    void LigaTeclasDePesquisa();
    void EscolheArquivo(QLineEdit* edit, const std::string& nome);
    void ExigeFechado(const std::string& arquivo);
    void ExigeDoEstado(const std::string& arquivo);  // the declaration of the company's state, or refused
    void GravaPeriodoAntesDeGerar();
    bool CaminhoInformado(QLineEdit* edit, const std::string& mensagem);
    void BuildRevisao();
    void PortariaCAT(const std::string& tipo);
    void PostaLinhaNotas(bool saida);
    bool atualizandoLinhas_ = false;
};

} // namespace korvo
