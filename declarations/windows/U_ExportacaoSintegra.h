#pragma once
#include "core/DateTime.h"
#include "declarations/engine/U_ArquivoDeclaracao.h"
#include "frame/C_Print_Form5.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace korvo {

class TRadioGroup;

// What one Sintegra generation is asked to write.
struct TOpcoesSintegra {
    int Empresa = 0;
    TDateTime DataInicial;
    TDateTime DataFinal;
    std::string Arquivo;
    std::string UfEmpresa;        // "MS" adds the Mato Grosso do Sul records of register 88
    std::string UfParceiro;       // partner-state filter; empty for all
    bool Registros54e75 = false;
    bool Registro74 = false;
    TDateTime DataBase;           // inventory base date; 0 when none
    bool Registro88Grf = false;
    int IdentNatureza = 3;        // 1, 2 or 3
    int Finalidade = 1;           // 1 normal, 2 rectification
    bool Entradas = true;
    bool Saidas = true;
    TRegistroArquivo RegistrarArquivo;  // kept with the file when it is placed; none by default
};

// What it wrote: the lines of each register type, the side-file lines.
struct TResultadoSintegra {
    std::map<std::string, int> Totais;   // "10", "50", ... "88", "99" (the grand total)
    std::vector<std::string> Inconsistencias54;
    std::vector<std::string> Inconsistencias71;
    // What the files' start removed of interrupted earlier runs of their
    // targets (a line for each file), for the window to tell; empty when none.
    std::string AvisoSobras;
};

// The side files beside the generated file.
std::string ArquivoInconsistencia54(const std::string& arquivo);
std::string ArquivoInconsistencia71(const std::string& arquivo);

// Writes the Sintegra file and its side files. The file takes its place only
// when complete; on any failure the earlier files stay as they were.
TResultadoSintegra GeraSintegra(const TOpcoesSintegra& opcoes);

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
    QLineEdit* Edit_Data_Base;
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
