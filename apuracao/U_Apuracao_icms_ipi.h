#pragma once
#include "db/Query.h"
#include "frame/C_Print_Form5.h"
#include "report/Report.h"

#include <memory>
#include <string>

class QCheckBox;
class QGroupBox;
class QLineEdit;

namespace korvo {

class TNumEdit;

// The legal assessment books of one assessment (principal period or
// partial): ICMS, IPI, ICMS ST per state and DIFAL per state, previewed or
// printed with book and page numbers that run on from one book to the next.
class TF_Apuracao_icms_ipi : public TF_Print_Form5 {
    Q_OBJECT
public:
    explicit TF_Apuracao_icms_ipi(QWidget* owner = nullptr);
    ~TF_Apuracao_icms_ipi() override;

    // Set by the caller before showing.
    double DataInicial() const { return FDataInicial; }
    void SetDataInicial(double v) { FDataInicial = v; }
    double DataFinal() const { return FDataFinal; }
    void SetDataFinal(double v) { FDataFinal = v; }
    double CodigoEmpresa() const { return FCodigoEmpresa; }
    void SetCodigoEmpresa(double v) { FCodigoEmpresa = v; }
    double CodigoApuracao() const { return FCodigoApuracao; }
    void SetCodigoApuracao(double v) { FCodigoApuracao = v; }

    QLineEdit* dtedtImpressao;
    TNumEdit* NumLivro;
    TNumEdit* NumFolha;
    QGroupBox* GroupBox1;
    QCheckBox* chkICMS;
    QCheckBox* chkIPI;
    QCheckBox* chkST;
    QCheckBox* chkDifal;

    TQuery Q_Relatorio{"Data_Base"};
    TQuery Q_OutrosDebitosICMS{"Data_Base"}, Q_EstornosCreditoICMS{"Data_Base"}, Q_OutrosCreditosICMS{"Data_Base"},
        Q_EstornosDebitosICMS{"Data_Base"};
    TQuery Q_OutrosDebitosIPI{"Data_Base"}, Q_EstornosCreditoIPI{"Data_Base"}, Q_OutrosCreditosIPI{"Data_Base"},
        Q_EstornosDebitosIPI{"Data_Base"};
    TQuery Q_RelatorioIcmsST{"Data_Base"};
    TQuery Q_OutrosDebitosST{"Data_Base"}, Q_EstornosCreditoST{"Data_Base"}, Q_OutrosCreditosST{"Data_Base"},
        Q_EstornosDebitosST{"Data_Base"};
    TQuery Q_RelatorioDifal{"Data_Base"};
    TQuery Q_OutrosDebitosDifal{"Data_Base"}, Q_EstornosCreditoDifal{"Data_Base"}, Q_OutrosCreditos{"Data_Base"},
        Q_EstornosDebitosDifal{"Data_Base"};
    TQuery Q_ResumoCFOP{"Data_Base"}, Q_ResumoCFOPSaidas{"Data_Base"}, Q_ResumoCFOPIPI{"Data_Base"},
        Q_ResumoCFOPIPISaida{"Data_Base"};

    std::unique_ptr<TReport> ppReportIcms, ppReportIPI, ppReportST, ppReportDifal;

    void Imprimir_Relatorio(QObject* Sender);
    void CarregaParamentros();
    void Q_RelatorioAfterOpen(TQuery& DataSet);
    // The DIFAL lists follow the state being printed.
    void Q_OutrosDebitosDifalBeforeOpen(TQuery& DataSet);
    void B_VisualizaClick(QObject* Sender) override;
    void B_ImprimeClick(QObject* Sender) override;
    void B_SairClick(QObject* Sender) override;
    void FormShow(QObject* Sender) override;
    void dtedtImpressaoExit();

    // Report and numbering handlers.
    void ppReportIcmsBeforePrint();
    void ppReportSTBeforePrint();
    void ppHeaderBand1BeforePrint(TReportBand& band);
    void ppHeaderBand2BeforePrint(TReportBand& band);
    void ppGroupHeaderBand48BeforePrint(TReportBand& band);
    void ppGroupHeaderBand47BeforePrint(TReportBand& band);
    void ppGroupHeaderBand34BeforePrint(TReportBand& band);
    void DIFALppGroupHeaderBand53BeforePrint(TReportBand& band);

    // Book and page printed on the last numbered page.
    double Livro() const { return livro; }
    double Folha() const { return folha; }

protected:
    void FormCreate();
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MontaConsultas();
    void MontaRelatorios();
    void AbreResumos(TQuery& entradas, TQuery& saidas);
    void Emite(QObject* Sender, TReport& report);
    // Runs the numbering for the current page of the report and writes book
    // and page into the two labels (either may be null).
    void Numera(TReport& report, TReportItem* livroLabel, TReportItem* folhaLabel);
    [[noreturn]] void Recusa(const std::string& mensagem, QWidget* foco);

    double FDataInicial = 0, FDataFinal = 0, FCodigoEmpresa = 0, FCodigoApuracao = 0;
    double numero_pagina_livro_entrada = 0, pagina_inicial_livro_entrada = 0;
    double livro = 0, folha = 0, folha_inicio_rel = 0, livro_rel = 0;
    double ImprimiuResumoEntrada = 0, ImprimiuResumoSaida = 0;
    // The exits summary repeats the page header: the page it opens shows no other.
    bool cabecalhoSaidas_ = false;
};

} // namespace korvo
