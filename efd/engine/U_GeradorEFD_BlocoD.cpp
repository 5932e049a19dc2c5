#include "efd/engine/U_GeradorEFD.h"
#include "db/Query.h"
#include "efd/engine/U_PasseioEFD.h"

#include <set>

namespace korvo {

void DefinirConsultasBlocoD_Transporte(TCatalogoEFD& c);
void DefinirConsultasBlocoD_Comunicacao(TCatalogoEFD& c);

void DefinirConsultasBlocoD(TCatalogoEFD& c)
{
    DefinirConsultasBlocoD_Transporte(c);
    DefinirConsultasBlocoD_Comunicacao(c);
}

namespace {

// Transport documents (D100) and communication and telecommunication services (D500).
const TArvoreEFD& ArvoreBlocoD()
{
    static const TArvoreEFD arvore{'D', {
        {"D100", "", "data_inicial=:data_inicial data_final=:data_final"},
        {"D101", "D100", "id_nota_fiscal=D100.id_nota_fiscal"},
        {"D110", "D100", "id_nota_fiscal=D100.id_nota_fiscal", "modelo_com_itens"},
        {"D120", "D100", "id_nota_fiscal=D100.id_nota_fiscal", "modelo_com_itens"},
        {"D130", "D100", "id_nota_fiscal=D100.id_nota_fiscal", "modelo_rodoviario"},
        {"D160", "D100", "id_nota_fiscal=D100.id_nota_fiscal", "modelo_com_despacho"},
        {"D162", "D100", "id_nota_fiscal=D100.id_nota_fiscal", "modelo_com_despacho"},
        {"D190", "D100", "id_nota_fiscal=D100.id_nota_fiscal", "modelo_com_analitico"},
        {"D195", "D100", "ID_NOTA_FISCAL=D100.id_nota_fiscal"},
        {"D197", "D195", ""},
        {"D500", "", "data_inicial=:data_inicial data_final=:data_final"},
        {"D510", "D500", "ID_NOTA_FISCAL=D500.id_nota_fiscal"},
        {"D590", "D500", "ID_NOTA_FISCAL=D500.id_nota_fiscal"},
    }, "movimento_d001"};
    return arvore;
}

TRegrasEFD RegrasBlocoD()
{
    // The children a transport document gets depend on its model.
    auto modelo = [](std::set<std::string> modelos) {
        return [modelos = std::move(modelos)](TPasseioEFD& p) {
            return modelos.count(p.Valor("D100", "COD_MOD").AsString()) > 0;
        };
    };
    TRegrasEFD r;
    r.Condicoes["modelo_com_itens"] = modelo({"07", "57"});
    r.Condicoes["modelo_rodoviario"] = modelo({"08", "8B"});
    r.Condicoes["modelo_com_despacho"] = modelo({"08", "8B", "09", "10", "11", "26", "27"});
    r.Condicoes["modelo_com_analitico"] = modelo({"07", "08", "8B", "09", "10", "11", "26", "27", "57", "67"});
    // D001's query tells the movement from whether D100 or D500 have rows.
    r.Condicoes["movimento_d001"] = [](TPasseioEFD& p) {
        const bool temMovimento = p.TemLinhas("D100") || p.TemLinhas("D500");
        return p.IndicadorDaAbertura("Q_RegistroD001", "IND_MOV", temMovimento);
    };
    return r;
}

} // namespace

void TGeradorEFD::BlocoD()
{
    TPasseioEFD(*this, ArvoreBlocoD(), RegrasBlocoD()).EscreverBloco();
}

} // namespace korvo
