#pragma once
#include "core/DateTime.h"
#include "core/Variant.h"
#include "db/Query.h"
#include "declarations/engine/U_ArquivoDeclaracao.h"

#include <string>
#include <vector>

namespace korvo {

class TEscritorFixo;
class TRegistroFixo;

// The declaration's options of one run, as the window's parameter row holds them.
struct TOpcoesDIEF {
    std::string TipoDeclaracao = "01";
    int TipoTributacao = 0;
    int FormaTributacao = 1;
    int TipoContribuinte = 0;
    int TrocaMunicipio = 0;
    std::string NomeContador, CpfContador, CrcContador, EmailContador, TelefoneContador, UfContador;
    bool GeraDadosAnoAnterior = false;
};

// Writes the DIEF of one period. The parameters, the stored copy of the file
// and the stamp reach the period row together with the file, in one
// transaction, only after a complete run; a refusal or a failure leaves the
// period row and an earlier file as they were. Knows no window.
class TGeradorDIEF : public TGeradorDeclaracao {
public:
    TGeradorDIEF();

    TOpcoesDIEF Opcoes;

    // A failure's error is prefixed with "Houve uma falha na geração do Arquivo DIEF: ".
    const TResultadoDeclaracao& Executar() override;

    // The record queries, one per record, and the annex II check.
    TQuery Q_88_Subtipo10{"Data_Base"}, Q_88_Subtipo11{"Data_Base"}, Q_88_Subtipo13{"Data_Base"},
        Q_88_Subtipo14{"Data_Base"}, Q_88_Subtipo15{"Data_Base"}, Q_Soma14{"Data_Base"}, Q_Soma15{"Data_Base"},
        Q_88_Subtipo18{"Data_Base"}, Q_88_Subtipo19{"Data_Base"}, Q_88_Subtipo20{"Data_Base"},
        Q_88_Subtipo21_A3{"Data_Base"}, Q_88_Subtipo23_A2{"Data_Base"}, Q_ValidaRegistro88A2{"Data_Base"};

    // The CFOPs the annex II check refuses, sorted, each once.
    std::vector<std::string> ValidaRegistro88A2();
    // The previous-year range of the period: the whole calendar year before it.
    static TDateTime InicioAnoAnterior(TDateTime dataInicial);
    static TDateTime FimAnoAnterior(TDateTime dataFinal);

    // The accountant's typed values checked against record 88-10: the refusal's text, empty when they fit.
    std::string ConfereContador() const;

private:
    TResultadoDeclaracao Gera();
    void AtualizaDIEF();
    void AbreConsultasDIEF();
    void Grava(TEscritorFixo& escritor);
    void GravaRegistrosConsulta(TEscritorFixo& escritor, const TRegistroFixo& registro, TQuery& q);
    void GravaAnoAnterior(TEscritorFixo& escritor, const TRegistroFixo& registro, TQuery& valores, TQuery& total);
    void Parametrizar(TQuery& q);

    TResultadoDeclaracao resultado_;
};

// Refreshes scratch key 55 with the head office (0) and the branch links of a company.
void CarregaFiliaisDIEF(int codigoEmpresa);

// The SQL texts the window's previous-year grids share with the file.
extern const char* const kDespesasDIEF;
extern const char* const kEstoquesDIEF;
// The three assessment grids of the window: caption and value of each row.
extern const char* const kDebitosDIEF;
extern const char* const kCreditosDIEF;
extern const char* const kApuracaoDIEF;

} // namespace korvo
