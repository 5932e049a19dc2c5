#pragma once
#include "core/DateTime.h"
#include "core/Variant.h"
#include "db/Query.h"
#include "declarations/engine/U_ArquivoDeclaracao.h"

#include <map>
#include <string>

namespace korvo {

struct TConsultasGIA;
class TEscritorFixo;
class TTextFile;

// The values the window's options give (the MS and MT files read them).
struct TOpcoesGIA {
    std::string Tipo = "1 - Normal";
    std::string Motivo = "1 - Normal";
    std::string Periodicidade = "1 - Mensal";
    Variant CaixaInicio, CaixaFinal, FuncionariosInicio, FuncionariosFinal;  // Null when the edit is empty
    std::string TipoContabilista = "1 - para Contabilista";
    std::string MovimentacaoPeriodo = "S";
    std::string MovimentacaoExercicio = "S";
    std::string TipoGiaSubstituta = "1 - Normal";
    std::string TipoGiaSubstituida = "1 - Normal";
    std::string FormaEntrSubst = "1 - Mensal";
    std::string JustifCodigo = "1";
    std::string AnoSubstituida, MesISubstituida, MesFSubstituida, AnoMudanca, MesMudanca;
};

// What a GIA run needs of the window that shows it, in the middle of the
// run; a run without a window (tests, the batch) tells nothing.
class TJanelaGeradorGIA {
public:
    virtual ~TJanelaGeradorGIA() = default;
    // What the user must read before the run stops (its error follows).
    virtual void Informa(const std::string& texto) = 0;
};

// Writes the GIA of one company and period: the XML document for MT, the
// records of MS, the São Paulo records for any other state. The file takes
// its place only after a complete run; a refusal or a failure leaves an
// earlier file as it was. Pedido.IdApuracaoIcms is the period row the 0210
// queries read. Knows no window.
class TGeradorGIA : public TGeradorDeclaracao {
public:
    explicit TGeradorGIA(const TConsultasGIA& consultas);

    TOpcoesGIA Opcoes;
    // The window that shows this generator, when there is one (not owned).
    TJanelaGeradorGIA* Janela = nullptr;

    // The company's state, from Q_Empresa (empty when the company is not permitted).
    std::string AbreEmpresa();
    const TResultadoDeclaracao& Executar() override;

    const TConsultasGIA& Consultas() const { return consultas_; }

    TQuery Q_Empresa{"Data_Base"};
    TQuery Q_RegistroMestre{"Data_Base"}, Q_CabecalhoDocumentoFiscal{"Data_Base"}, Q_CR31{"Data_Base"},
        Q_CFOP{"Data_Base"}, Q_DetalhesInterestaduais{"Data_Base"}, Q_CR18{"Data_Base"}, Q_Ocorrencias{"Data_Base"},
        Q_Ressarcimento{"Data_Base"}, Q_DipamB{"Data_Base"};
    TQuery Q_CabecalhoGia{"Data_Base"}, Q_Operacoes{"Data_Base"}, Q_ApuracaoICMS{"Data_Base"},
        Q_ApuracaoIcmsST{"Data_Base"}, Q_DiferencialAliquota{"Data_Base"}, Q_ApuracaoOutrosCreditos{"Data_Base"};
    TQuery Q_GERAL{"Data_Base"}, Q_ESTOQUE{"Data_Base"}, Q_APURACAO{"Data_Base"}, Q_RECOLHIMENTO{"Data_Base"},
        Q_ENTRADASSAIDAS{"Data_Base"}, Q_AnexoI{"Data_Base"}, Q_ANEXOIII_ENTRADA{"Data_Base"},
        Q_ANEXOIII_SAIDA{"Data_Base"}, Q_ANEXOVI{"Data_Base"};

private:
    TResultadoDeclaracao Gera();
    using TValores = std::map<std::string, Variant>;
    // Opens a query with every parameter its text names, from the run's values and the extra ones.
    void Abre(TQuery& q, const std::string& sql, const TValores& extras = {});
    TValores Valores() const;
    void GravaSaoPaulo(TEscritorFixo& escritor);
    void GravaMatoGrossoDoSul(TEscritorFixo& escritor);
    void GravaMatoGrosso(TTextFile& arquivo);

    const TConsultasGIA& consultas_;
    TResultadoDeclaracao resultado_;
};

// A text value made safe for an XML element: the reserved characters as
// entities, characters outside ISO-8859-1 as character references, control
// characters as blanks.
std::string TextoXml(const std::string& utf8);

} // namespace korvo
