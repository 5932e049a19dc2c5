#pragma once
#include "core/DateTime.h"
#include "declarations/engine/U_ArquivoDeclaracao.h"
#include "frame/C_Print_Form5.h"

#include <map>
#include <string>

namespace korvo {

class TRadioGroup;
class TReport;

// What one PGVAT generation is asked to write.
struct TOpcoesPGVAT {
    int Empresa = 0;
    int IdApuracaoIcms = 0;
    TDateTime DataInicial;
    TDateTime DataFinal;
    std::string Arquivo;
    int Finalidade = 1;  // 1 original, 2 substitute
    TRegistroArquivo RegistrarArquivo;  // kept with the file when it is placed; none by default
};

struct TResultadoPGVAT {
    std::map<std::string, int> Registros;  // lines per record code
    int Linhas = 0;                        // lines of the file
    bool Inconsistencias = false;          // participants whose registration failed the check
    // What the file's start removed of an interrupted earlier run of its
    // target, for the window to tell; empty when none.
    std::string AvisoSobras;
};

// Writes the PGVAT file; it takes its place only when complete.
TResultadoPGVAT GeraPGVAT(const TOpcoesPGVAT& opcoes);

// The inconsistency list of the last generation of this database session
// (the participants under scratch key 7), as the report reads it.
const std::string& SqlInconsistenciasPGVAT();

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
