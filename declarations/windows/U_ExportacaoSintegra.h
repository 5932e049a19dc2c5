#pragma once
#include "core/DateTime.h"
#include "declarations/engine/U_GeradorSintegra.h"
#include "frame/C_Print_Form5.h"

#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace korvo {

class TDateEdit;
class TRadioGroup;

// The Sintegra window.
class TF_ExportacaoSintegra : public TF_Print_Form5 {
    Q_OBJECT
public:
    explicit TF_ExportacaoSintegra(QWidget* AOwner);

    int v_empresa = 0;
    TDateTime v_data_inicial;
    TDateTime v_data_final;
    std::string v_arquivo;
    std::string v_uf_empresa;
    TRegistroArquivo RegistrarArquivo;  // what the opener keeps with the file

    QToolButton* b_Inconsistencia;
    QLabel* Label1;
    QLineEdit* Edit1;
    QCheckBox* CheckBox1;
    QCheckBox* CheckBox2;
    QLabel* Label7;
    TDateEdit* Edit_Data_Base;  // typed as every date edit
    QCheckBox* CheckBox3;
    TRadioGroup* rdgCodigoOperacao;
    QLabel* Label2;
    QComboBox* ComboBox1;
    TRadioGroup* tpArquivo;

    // Whether a generation of this showing put its file in place.
    bool ArquivoGerado() const { return gerado_; }
    // Opens a side file with the desktop's program for it; tests replace it.
    std::function<void(const std::string&)> AbreArquivo;

    void FormShow(QObject* Sender) override;
    void B_VisualizaClick(QObject* Sender) override;
    void b_InconsistenciaClick(QObject* Sender);
    void CheckBox2Click(QObject* Sender);
    void CheckBox3Click(QObject* Sender);

private:
    void FormCreate(QObject* Sender);
    bool DataBase(TDateTime& data) const;

    std::string DiretorioSalvo;
    bool gerado_ = false;
};

} // namespace korvo
