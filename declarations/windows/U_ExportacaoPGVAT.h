#pragma once
#include "core/DateTime.h"
#include "declarations/engine/U_GeradorPGVAT.h"
#include "frame/C_Print_Form5.h"

#include <string>

namespace korvo {

class TRadioGroup;
class TReport;

class TF_ExportacaoPGVAT : public TF_Print_Form5 {
    Q_OBJECT
public:
    TF_ExportacaoPGVAT(QWidget* AOwner, int CodigoEmpresa, int IdApuracao, TDateTime dataInicial, TDateTime dataFinal,
                       const std::string& caminhoArquivo);
    ~TF_ExportacaoPGVAT() override;

    int v_CodigoEmpresa = 0;
    int v_idApuracaoIcms = 0;
    TDateTime v_DataInicial;
    TDateTime v_DataFinal;
    std::string v_caminhoArquivo;
    TRegistroArquivo RegistrarArquivo;  // what the opener keeps with the file

    TRadioGroup* cxRadioGroup1;
    TQuery* Q_Inscricao;
    TReport* RB_Inscricao;

    bool ArquivoGerado() const { return gerado_; }

    void B_ImprimeClick(QObject* Sender) override;

private:
    void CriaRelatorio();
    bool gerado_ = false;
};

} // namespace korvo
