#include "efd/engine/U_GeradorEFD.h"
#include "core/Variant.h"
#include "db/Query.h"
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

void TGeradorEFD::BlocoB()
{
    // The block has no records of its own: |B001|1| and |B990|2|.
    TQuery& b001 = Q("Q_RegistroB001");
    b001.Close();
    b001.Open();
    Arquivo().AbrirBloco('B', false);
    b001.Close();
    Arquivo().FecharBloco('B');
}

void TGeradorEFD::RegistrarCodigosInventario()
{
    TQuery& q = Q("Q_RegistroH005_H010");
    q.Close();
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
    q.Open();
    // The total is the pass's own sum: a second pass of the run must not add the items again.
    TotalInventario = 0;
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
        q.Next();
    }
    q.First();
}

void TGeradorEFD::BlocoH()
{
    TQuery& h001 = Q("Q_RegistroH001");
    h001.Close();
    h001.ParamByName("tem_movimento").SetInteger(TotalInventario > 0 ? 1 : 0);
    h001.Open();
    const bool temMovimento = h001.FieldByName("IND_MOV").AsString() == "0";
    Arquivo().AbrirBloco('H', temMovimento);
    h001.Close();
    if (temMovimento) {
        TQuery& inventario = Q("Q_RegistroH005_H010");
        inventario.First();
        // H005 carries the total summed while the codes were registered.
        Arquivo().GravarLinha({"H005", inventario.FieldByName("dt_inv").AsString(),
                               FormatFloat("###############0.00", TotalInventario), "01"});
        if (TotalInventario != 0) GravarTodos(inventario);
        Arquivo().ArmazenarComFilhos("H005");
    }
    Arquivo().FecharBloco('H');
}

} // namespace korvo
