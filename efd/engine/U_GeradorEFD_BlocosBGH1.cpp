#include "efd/engine/U_GeradorEFD.h"
#include "core/Strings.h"
#include "core/Variant.h"
#include "db/Query.h"
#include "efd/engine/U_PasseioEFD.h"
#include "frame/dados/U_RotinasBanco.h"

namespace korvo {

void DefinirConsultasBlocoG(TCatalogoEFD& c);
void DefinirConsultasBlocoH(TCatalogoEFD& c);
void DefinirConsultasBloco1(TCatalogoEFD& c);

void DefinirConsultasBlocosBGH1(TCatalogoEFD& c)
{
    c.Definir("Q_RegistroB001", "SELECT 'B001' REG, 1 IND_DAD");
    DefinirConsultasBlocoG(c);
    DefinirConsultasBlocoH(c);
    DefinirConsultasBloco1(c);
}

namespace {

// Block B has no records of its own: |B001|1| and |B990|2|.
const TArvoreEFD& ArvoreBlocoB()
{
    static const TArvoreEFD arvore{'B', {}, "dados_b001"};
    return arvore;
}

TRegrasEFD RegrasBlocoB()
{
    TRegrasEFD r;
    r.Condicoes["dados_b001"] = [](TPasseioEFD& p) {
        return p.IndicadorDaAbertura("Q_RegistroB001", "IND_DAD", false);
    };
    return r;
}

} // namespace

void TGeradorEFD::BlocoB()
{
    TPasseioEFD(*this, ArvoreBlocoB(), RegrasBlocoB()).EscreverBloco();
}

void TGeradorEFD::RegistrarCodigosInventario()
{
    TQuery& q = Q("Q_RegistroH005_H010");
    q.Close();
    ParametrosDoInventario(q);
    q.Open();
    // The total is the pass's own sum: a second pass of the run must not add the items again.
    TotalInventario = 0;
    ContaInventario.clear();
    if (q.IsEmpty() || q.FieldByName("valor_total").AsFloat() <= 0) return;
    while (!q.Eof()) {
        // The line names a third party's stock by its entity code; the key takes its id.
        if (q.FieldByName("id_entidade").AsFloat() > 0)
            RegistrarCodigo(TCodigoEFD::Participante, Variant(q.FieldByName("id_entidade").AsFloat()));
        if (q.FieldByName("tipo_material").AsString() == "M")
            RegistrarCodigo(TCodigoEFD::Material, Variant(q.FieldByName("codigo_material").AsFloat()));
        else
            RegistrarCodigo(TCodigoEFD::Produto, Variant(q.FieldByName("COD_ITEM").AsString()));
        RegistrarCodigo(TCodigoEFD::Unidade, Variant(q.FieldByName("UNID").AsString()));
        TotalInventario += q.FieldByName("valor_item").AsFloat();
        ContaInventario = Trim(q.FieldByName("COD_CTA").AsString());
        q.Next();
    }
    q.First();
}

void TGeradorEFD::ParametrosDoInventario(TQuery& q)
{
    q.ParamByName("data_base").SetDate(Opcoes.DataBase);
    q.ParamByName("data_inicial").SetDate(Entrada.DataInicial);
    q.ParamByName("data_final").SetDate(Entrada.DataFinal);
    q.ParamByName("custo").SetInteger(Opcoes.ValorUnitario);
    q.ParamByName("sequencial_tabela_preco").SetFloat(Opcoes.SeqTabelaPreco);
    if (!Entrada.ContaContabil.IsNull() && !Opcoes.CodigoContaContabil.IsNull())
        q.ParamByName("codigo_conta_contabil").SetValue(Opcoes.CodigoContaContabil);
    else
        q.ParamByName("codigo_conta_contabil").Clear();
    q.ParamByName("situacao").SetString(Opcoes.NaoIncluirInativos ? "B" : "T");
    q.ParamByName("ultimo_processamento").SetString(Opcoes.InventarioSalvoNoBlocoH() ? "S" : "N");
    // The period's company, whichever the session is working for.
    q.ParamByName("empresa").SetString(std::to_string(Entrada.CodigoEmpresa));
}

} // namespace korvo
