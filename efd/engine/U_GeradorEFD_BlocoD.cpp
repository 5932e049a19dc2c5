/*
 * Puts block D together from three parts. The catalogue receives the SQL of each record, the
 * static tree says which record hangs under which and how its query is bound, and the rules decide
 * from the current D100 row which children apply. BlocoD gives the tree and the rules to a
 * TPasseioEFD, which writes the block. Tree and rules meet only through text, so a Regra name and
 * its key in Condicoes must change together.
 */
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
    // D162 takes its keys from two ancestors, D100 and D160. D197 has no Vinculo because the
    // handler registered with its query copies the keys from the current D195 row.
    static const TArvoreEFD arvore{'D', {
        {.Registro = "D100", .Vinculo = "data_inicial=:data_inicial data_final=:data_final"},
        {.Registro = "D101", .Vinculo = "id_nota_fiscal=D100.id_nota_fiscal"},
        {.Registro = "D110", .Vinculo = "id_nota_fiscal=D100.id_nota_fiscal", .Regra = "modelo_com_itens"},
        {.Registro = "D120", .Vinculo = "id_nota_fiscal=D100.id_nota_fiscal", .Regra = "modelo_com_itens"},
        {.Registro = "D130", .Vinculo = "id_nota_fiscal=D100.id_nota_fiscal", .Regra = "modelo_rodoviario"},
        {.Registro = "D160", .Vinculo = "id_nota_fiscal=D100.id_nota_fiscal", .Regra = "modelo_com_despacho"},
        {.Registro = "D162",
         .Vinculo = "id_nota_fiscal=D100.id_nota_fiscal id_remetente=D160.ID_REMETENTE:i id_destinatario=D160.ID_DESTINATARIO:i",
         .Regra = "modelo_com_despacho"},
        {.Registro = "D190", .Vinculo = "id_nota_fiscal=D100.id_nota_fiscal", .Regra = "modelo_com_analitico"},
        {.Registro = "D195", .Vinculo = "ID_NOTA_FISCAL=D100.id_nota_fiscal"},
        {.Registro = "D197"},
        {.Registro = "D500", .Vinculo = "data_inicial=:data_inicial data_final=:data_final"},
        {.Registro = "D510", .Vinculo = "ID_NOTA_FISCAL=D500.id_nota_fiscal"},
        {.Registro = "D590", .Vinculo = "ID_NOTA_FISCAL=D500.id_nota_fiscal"},
    }, "movimento_d001"};
    return arvore;
}

TRegrasEFD RegrasBlocoD()
{
    // The children a transport document gets depend on its model.
    auto modelo = [](std::set<std::string> modelos) {
        // The lambda owns its set, since it runs long after this call has returned. Model "08"
        // passes the road, dispatch and analytic rules but not the item one; "57" passes the item
        // and analytic rules only.
        return [modelos = std::move(modelos)](TPasseioEFD& p) {
            return modelos.count(p.Valor("D100", "COD_MOD").AsString()) > 0;
        };
    };
    TRegrasEFD r;
    r.Condicoes["modelo_com_itens"] = modelo({"07", "57"});
    r.Condicoes["modelo_rodoviario"] = modelo({"08", "8B"});
    r.Condicoes["modelo_com_despacho"] = modelo({"08", "8B", "09", "10", "11", "26", "27"});
    // Every Guia: "para cada registro D100, obrigatoriamente deve ser apresentado,
    // pelo menos, um registro D190"; the BP-e (63) among D190's models from 2.0.22.
    r.Condicoes["modelo_com_analitico"] = modelo({"07", "08", "8B", "09", "10", "11", "26", "27", "57", "63", "67"});
    // D001's query tells the movement from whether D100 or D500 have rows.
    r.Condicoes["movimento_d001"] = [](TPasseioEFD& p) {
        // The sense turns over in D001's query: true gives IND_MOV '0', false gives '1'.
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
