#include "efd/engine/U_GeradorEFD.h"
#include "db/Query.h"

#include <set>

namespace korvo {

void DefinirConsultasBlocoD_Transporte(TCatalogoEFD& c);
void DefinirConsultasBlocoD_Comunicacao(TCatalogoEFD& c);

void DefinirConsultasBlocoD(TCatalogoEFD& c)
{
    DefinirConsultasBlocoD_Transporte(c);
    DefinirConsultasBlocoD_Comunicacao(c);
}

void TGeradorEFD::BlocoD()
{
    TArquivoEFD& arq = Arquivo();
    auto porDatas = [this](TQuery& q) {
        q.Close();
        q.ParamByName("data_inicial").SetDate(Entrada.DataInicial);
        q.ParamByName("data_final").SetDate(Entrada.DataFinal);
        q.Open();
    };
    auto porNota = [](TQuery& q, const char* parametro, const Variant& id) -> TQuery& {
        q.Close();
        q.ParamByName(parametro).SetValue(id);
        q.Open();
        return q;
    };
    TQuery& d100 = Q("Q_RegistroD100");
    TQuery& d500 = Q("Q_RegistroD500");
    porDatas(d100);
    porDatas(d500);

    TQuery& d001 = Q("Q_RegistroD001");
    d001.Close();
    const bool temMovimento = !d100.IsEmpty() || !d500.IsEmpty();
    d001.ParamByName("tem_movimento").SetInteger(temMovimento ? 1 : 0);
    d001.Open();
    arq.AbrirBloco('D', d001.FieldByName("IND_MOV").AsString() == "0");

    // The children a transport document gets depend on its model.
    static const std::set<std::string> d110 = {"07", "57"};
    static const std::set<std::string> d130 = {"08", "8B"};
    static const std::set<std::string> d160 = {"08", "8B", "09", "10", "11", "26", "27"};
    static const std::set<std::string> d190 = {"07", "08", "8B", "09", "10", "11", "26", "27", "57", "67"};
    GravarTodos(d100, [&] {
        const Variant id = d100.FieldByName("id_nota_fiscal").Value();
        const std::string mod = d100.FieldByName("COD_MOD").AsString();
        GravarTodos(porNota(Q("Q_RegistroD101"), "id_nota_fiscal", id));
        if (d110.count(mod)) {
            GravarTodos(porNota(Q("Q_RegistroD110"), "id_nota_fiscal", id));
            GravarTodos(porNota(Q("Q_RegistroD120"), "id_nota_fiscal", id));
        }
        if (d130.count(mod)) GravarTodos(porNota(Q("Q_RegistroD130"), "id_nota_fiscal", id));
        if (d160.count(mod)) {
            GravarTodos(porNota(Q("Q_RegistroD160"), "id_nota_fiscal", id));
            GravarTodos(porNota(Q("Q_RegistroD162"), "id_nota_fiscal", id));
        }
        if (d190.count(mod)) GravarTodos(porNota(Q("Q_RegistroD190"), "id_nota_fiscal", id));
        TQuery& d195 = porNota(Q("Q_RegistroD195"), "ID_NOTA_FISCAL", id);
        GravarTodos(d195, [&] {
            TQuery& d197 = Q("Q_RegistroD197");
            d197.Close();
            d197.Open();
            GravarTodos(d197);
        });
    });
    arq.ArmazenarComFilhos("D100");
    for (const char* q : {"Q_RegistroD001", "Q_RegistroD100", "Q_RegistroD101", "Q_RegistroD110", "Q_RegistroD120",
                          "Q_RegistroD130", "Q_RegistroD160", "Q_RegistroD162", "Q_RegistroD190", "Q_RegistroD195",
                          "Q_RegistroD197"})
        Q(q).Close();

    GravarTodos(d500, [&] {
        const Variant id = d500.FieldByName("id_nota_fiscal").Value();
        GravarTodos(porNota(Q("Q_RegistroD510"), "ID_NOTA_FISCAL", id));
        GravarTodos(porNota(Q("Q_RegistroD590"), "ID_NOTA_FISCAL", id));
    });
    arq.ArmazenarComFilhos("D500");
    for (const char* q : {"Q_RegistroD500", "Q_RegistroD510", "Q_RegistroD590"}) Q(q).Close();
    arq.FecharBloco('D');
}

} // namespace korvo
