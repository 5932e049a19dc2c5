// Block 1: other information.
#include "efd/current/U_GeradorEFD.h"
#include "db/Query.h"

namespace korvo {

void DefinirConsultasBloco1(TCatalogoEFD& c)
{
    c.Definir("Q_Registro1001", "SELECT '1001' REG, CASE WHEN CAST(:tem_movimento AS integer) = 1 THEN '0' ELSE '1' END IND_MOV");
    c.Definir("Q_Registro1010",
              "SELECT '1010' REG, CAST(:IND_EXP AS varchar) IND_EXP, 'N' IND_CCRF, 'N' IND_COMB, 'N' IND_USINA, "
              "CAST(:IND_VA AS varchar) IND_VA, 'N' IND_EE, CAST(:IND_CART AS varchar) IND_CART, "
              "CAST(:IND_FORM AS varchar) IND_FORM, 'N' IND_GIAF1, 'N' IND_GIAF2, 'N' IND_GIAF3, 'N' IND_GIAF4, "
              "'N' IND_REST_RESSARC");
}

void TGeradorEFD::Bloco1()
{
    TArquivoEFD& arq = Arquivo();
    // The records of exports, DIPAM values, card receipts and contingency
    // forms are written only by layouts whose catalogue holds their queries.
    auto temLinhas = [this](const char* nome) {
        if (!Catalogo().Contem(nome)) return false;
        TQuery& q = Q(nome);
        return q.Active() && !q.IsEmpty();
    };
    TQuery& r1010 = Q("Q_Registro1010");
    r1010.Close();
    r1010.ParamByName("IND_EXP").SetString(temLinhas("Q_Registro1100") ? "S" : "N");
    r1010.ParamByName("IND_VA").SetString(temLinhas("Q_Registro1400") ? "S" : "N");
    r1010.ParamByName("IND_CART").SetString(temLinhas("Q_Registro1601") ? "S" : "N");
    r1010.ParamByName("IND_FORM").SetString(temLinhas("Q_Registro1700") ? "S" : "N");
    r1010.Open();
    TQuery& r1001 = Q("Q_Registro1001");
    r1001.Close();
    r1001.ParamByName("tem_movimento").SetInteger(r1010.IsEmpty() ? 0 : 1);
    r1001.Open();
    arq.AbrirBloco('1', r1001.FieldByName("IND_MOV").AsString() == "0");
    r1001.Close();
    GravarTodos(r1010, 14);
    arq.Armazenar("1010");
    r1010.Close();
    arq.FecharBloco('1');
}

} // namespace korvo
