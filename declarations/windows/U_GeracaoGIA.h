#pragma once
#include "declarations/engine/U_GeradorGIA.h"
#include "frame/C_Print_Form5.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;

namespace korvo {

class TNumEdit;

// The GIA window: its options for the MS and MT files and the generation.
// Both GIA windows are this frame; they differ in the queries they run.
class TF_GeracaoGIA : public TF_Print_Form5, public TJanelaGeradorGIA {
    Q_OBJECT
public:
    TF_GeracaoGIA(QWidget* owner, const TConsultasGIA& consultas, const char* nome);

    TGeradorGIA Gerador;
    // The inputs, set by the opener before the window is shown or generates.
    int& v_empresa = Gerador.Pedido.Empresa;
    TDateTime& v_data_inicial = Gerador.Pedido.DataInicial;
    TDateTime& v_data_final = Gerador.Pedido.DataFinal;
    std::string& v_arquivo = Gerador.Pedido.Arquivo;

    QGroupBox* Panel7;
    QComboBox* ComboBox_tipo;
    QWidget* Panel6;
    QComboBox* ComboBox_Motivo;
    QGroupBox* Panel1;
    QComboBox* ComboBox_Periodicidade;
    TNumEdit* CurrencyEdit_CaixaInicio;
    TNumEdit* CurrencyEdit_CaixaFinal;
    TNumEdit* CurrencyEdit_FuncionariosInicio;
    TNumEdit* CurrencyEdit_FuncionariosFinal;
    QComboBox* ComboBox_TipoContabilista;
    QRadioButton *RadioButton1, *RadioButton2, *RadioButton3, *RadioButton4;
    QGroupBox* Panel4;
    QComboBox* CB_Tipo_GIA_Substituta;
    QComboBox* CB_Tipo_GIA_Substituida;
    QComboBox* CB_Forma_Entr_Subst;
    QComboBox* CB_Justif_Codigo;
    QLineEdit* cxSEMesISubstituida;
    QLineEdit* cxSEMesFSubstituida;
    QLineEdit* edtAnoSubstituida;
    QLineEdit* cxSEMesMudanca;
    QLineEdit* cxSEAnoMudanca;

    void FormShow(QObject* Sender) override;
    void B_VisualizaClick(QObject* Sender) override;
    void B_ImprimeClick(QObject* Sender) override;
    void ComboBox_tipoChange();
    void edtAnoSubstituidaExit() { CompletaAno(edtAnoSubstituida); }
    void cxSEAnoMudancaExit() { CompletaAno(cxSEAnoMudanca); }
    void cxSEMesFSubstituidaPropertiesValidate(QLineEdit* mes);
    void Informa(const std::string& texto) override;

    // Whether a run of this window wrote the file (the opener shows the period's stamp only then).
    bool ArquivoGerado() const { return arquivoGerado_; }
    int AlturaBase() const { return alturaBase_; }

private:
    void CompletaAno(QLineEdit* ano);
    void LeOpcoes();
    bool arquivoGerado_ = false;
    int alturaBase_ = 0;
};

} // namespace korvo
