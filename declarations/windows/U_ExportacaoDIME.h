#pragma once
#include "core/DateTime.h"
#include "declarations/engine/U_GeradorDIME.h"
#include "frame/C_Print_Form5.h"

class QCheckBox;
class QComboBox;
class QSpinBox;
class QTableWidget;

namespace korvo {

class TPageControl;

// The DIME window: the header options, the quadros the user types and the generation.
class TF_ExportacaoDIME : public TF_Print_Form5 {
    Q_OBJECT
public:
    TF_ExportacaoDIME(QWidget* AOwner, int CodigoEmpresa, int IdApuracao, TDateTime dataInicial, TDateTime dataFinal,
                      const std::string& caminhoArquivo);

    TGeradorDIME Gerador;

    QCheckBox* CheckBox1;  // "Declaração ICMS"
    QCheckBox* CheckBox2;  // "Declaração Complementar Anual  "
    TPageControl* PageControl1;
    TPageControl* PageControl3;  // the annual complement's quadros
    QComboBox *cbTipoDeclaracao, *cbRegimeApuracao, *cbPorteEmpresa, *cbApuracaoConsolidada, *cbTransferenciaCredito,
        *cbCreditosPresumidos, *cbCreditosIncentivos, *cbMovimento, *cbSubstitutoTributario, *cbEscritaContabil;
    QSpinBox* seQuantidadeTrabalhadores;
    QTableWidget* Q_Tipo33;  // quadro 12
    QTableWidget* Q_Tipo46;
    QTableWidget* Q_Tipo47;
    QTableWidget* Q_Tipo8x[5];  // quadros 80 to 84

    void B_VisualizaClick(QObject* Sender) override;
    void CheckBox2Click();
    void PageControl3Change();

    // Whether a run of this window wrote the file (the opener shows the period's stamp only then).
    bool ArquivoGerado() const { return arquivoGerado_; }

private:
    void LeJanela();
    bool arquivoGerado_ = false;
};

} // namespace korvo
