#pragma once
#include "core/Variant.h"
#include "db/Query.h"
#include "declarations/engine/U_ArquivoDeclaracao.h"

#include <string>
#include <vector>

namespace korvo {

class TEscritorFixo;

// The header options of the declaration, one digit each in record 21.
struct TOpcoesDIME {
    int TipoDeclaracao = 1;
    int RegimeApuracao = 2;
    int PorteEmpresa = 3;
    int ApuracaoConsolidada = 1;
    int ApuracaoCentralizada = 1;
    int TransferenciaCredito = 1;
    int CreditosPresumidos = 2;
    int CreditosIncentivosFiscais = 3;
    int Movimento = 3;
    int SubstitutoTributario = 1;
    int EscritaContabil = 1;
    int QuantidadeTrabalhadores = 1;
};

// Rows the user types; an empty number is Null and counts as 0.
struct TLinhaQuadro12 { Variant Origem, CodigoReceita; std::string Data; Variant Valor, Classe, Acordo; };
struct TLinhaQuadro46 { Variant IdentCodReg, Valor, Origem; };
struct TLinhaQuadro47 { Variant CodMunicipio, ValorCompra; };
struct TLinhaAnual { Variant Item, Conteudo; };

// Writes the DIME of Santa Catarina for one company and period. The file
// takes its place only after a complete run; a refusal or a failure leaves an
// earlier file as it was. Knows no window.
// The period is the month of Pedido.DataInicial.
class TGeradorDIME : public TGeradorDeclaracao {
public:
    TOpcoesDIME Opcoes;
    bool DeclaracaoIcms = true;
    bool ComplementarAnual = false;
    std::vector<TLinhaQuadro12> Quadro12;
    std::vector<TLinhaQuadro46> Quadro46;
    std::vector<TLinhaQuadro47> Quadro47;
    std::vector<TLinhaAnual> Anual[5];  // quadros 80 to 84

    const TResultadoDeclaracao& Executar() override;

    TQuery Q_Tipo20{"Data_Base"}, Q_Tipo21{"Data_Base"}, Q_Tipo22{"Data_Base"}, Q_Tipo23{"Data_Base"},
        Q_Tipo24{"Data_Base"}, Q_Tipo25{"Data_Base"}, Q_Tipo26{"Data_Base"}, Q_Tipo30{"Data_Base"},
        Q_Tipo32{"Data_Base"}, Q_Tipo49{"Data_Base"}, Q_Tipo50{"Data_Base"}, Q_Tipo51{"Data_Base"};

private:
    TResultadoDeclaracao Gera();
    void Abre(TQuery& q, const std::string& sql, double dcip = 0);
    void Grava(TEscritorFixo& escritor);
    void GravaItens(TEscritorFixo& escritor, TQuery& q, const std::string& sql, const char* tipo, const char* quadro,
                    double dcip = 0);

    TResultadoDeclaracao resultado_;
};

// A typed amount: the value in cents, 17 digits; a negative value keeps its
// sign so that the record writer refuses it by field.
std::string ValorDigitadoDIME(const Variant& v);

} // namespace korvo
