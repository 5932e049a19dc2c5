#pragma once
#include "core/DateTime.h"
#include "db/Query.h"
#include "declarations/engine/U_ArquivoDeclaracao.h"
#include "frame/C_Print_Form5.h"

#include <string>

namespace korvo {

class TEscritorFixo;

// Writes the DMA of Bahia for one company and period. The file takes its
// place only after a complete run; a failure leaves an earlier file as it was
// and reaches the caller.
class TGeradorDMA {
public:
    int v_CodigoEmpresa = 0;
    int v_idApuracaoIcms = 0;
    int v_Ano = 0;
    int v_Mes = 0;
    std::string v_caminhoArquivo;
    TRegistroArquivo RegistrarArquivo;  // kept with the file when it is placed; none by default

    void Gerar();
    // What the last run's file removed of an interrupted earlier run of its
    // target, for the window to tell after the run's result; empty when none.
    std::string AvisoSobras;

    TQuery Q_Tipo00{"Data_Base"}, Q_Tipo01{"Data_Base"}, Q_Tipo08{"Data_Base"}, Q_Tipo09{"Data_Base"},
        Q_Tipo10{"Data_Base"}, Q_Tipo11{"Data_Base"}, Q_Tipo13{"Data_Base"}, Q_Tipo14{"Data_Base"},
        Q_Tipo15{"Data_Base"}, Q_Tipo16{"Data_Base"}, Q_Tipo17{"Data_Base"}, Q_Tipo21{"Data_Base"},
        Q_Tipo22{"Data_Base"};

private:
    void Abre(TQuery& q, const char* sql);
    void Grava(TEscritorFixo& escritor);
};

// The DMA window: never shown; the period window creates it and calls GerarArquivo.
class TF_ExportacaoDMA : public TF_Print_Form5 {
    Q_OBJECT
public:
    TF_ExportacaoDMA(QWidget* AOwner, int CodigoEmpresa, int IdApuracao, TDateTime dataInicial, TDateTime dataFinal,
                     const std::string& caminhoArquivo);

    TGeradorDMA Gerador;
    int& v_CodigoEmpresa = Gerador.v_CodigoEmpresa;
    int& v_idApuracaoIcms = Gerador.v_idApuracaoIcms;
    int& v_Ano = Gerador.v_Ano;
    int& v_Mes = Gerador.v_Mes;
    std::string& v_caminhoArquivo = Gerador.v_caminhoArquivo;

    // Writes the file and says so; a failure reaches the caller without the completion message.
    void GerarArquivo();
    bool ArquivoGerado() const { return arquivoGerado_; }

private:
    bool arquivoGerado_ = false;
};

} // namespace korvo
