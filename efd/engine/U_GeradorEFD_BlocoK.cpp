#include "efd/engine/U_GeradorEFD.h"
#include "core/Strings.h"
#include "db/Query.h"
#include "frame/dados/U_RotinasBanco.h"

namespace korvo {

void DefinirConsultasBlocoK_Registros(TCatalogoEFD& c);

namespace {

struct TOpcoesBlocoK {
    int gera = 0;
    int completo = 0;
    int tipoDoc = 0;
    std::string leiaute = "1";   // IND_TP_LEIAUTE
};

// The period's block K options, from block 0's open 0000 query when there is
// one, otherwise from the period row.
TOpcoesBlocoK OpcoesBlocoK(TGeradorEFD& g)
{
    TQuery* origem = nullptr;
    if (g.Catalogo().Contem("Q_Registro0000") && g.Q("Q_Registro0000").Active() && !g.Q("Q_Registro0000").IsEmpty())
        origem = &g.Q("Q_Registro0000");
    if (!origem) {
        TQuery& q = g.Q("Q_OpcoesBlocoK");
        q.Close();
        q.ParamByName("id_apuracao_icms").SetInteger(g.Entrada.IdApuracaoIcms);
        q.Open();
        if (q.IsEmpty()) return {};
        origem = &q;
    }
    TOpcoesBlocoK o;
    o.gera = origem->FieldByName("gera_bloco_k").AsInteger();
    o.completo = origem->FieldByName("bloco_k_completo").AsInteger();
    o.tipoDoc = origem->FieldByName("tipo_doc_bloco_k").AsInteger();
    // Layouts without a layout type write every consumption of production.
    if (!g.Leiaute().TipoLeiauteBlocoK) return o;
    TField* leiaute = origem->FindField("IND_TP_LEIAUTE");
    o.leiaute = leiaute && !leiaute->IsNull() ? leiaute->AsString() : (o.completo == 0 ? "1" : o.completo == 2 ? "0" : "2");
    return o;
}

// The production query of the period's grouping of documents.
std::string Producao(const TOpcoesBlocoK& o, const char* nome) { return ConsultaProducaoK(nome, DocumentoK(o.tipoDoc)); }

TQuery& AbrirPorDatas(TGeradorEFD& g, const std::string& nome, int tipoAgrupamento = -1)
{
    TQuery& q = g.Q(nome);
    q.Close();
    q.ParamByName("data_inicial").SetDate(g.Entrada.DataInicial);
    q.ParamByName("data_final").SetDate(g.Entrada.DataFinal);
    if (tipoAgrupamento >= 0) q.ParamByName("TIPO_AGRUPAMENTO").SetInteger(tipoAgrupamento);
    q.Open();
    return q;
}

// Sets a parameter only when the query's text has it.
void Parametro(TQuery& q, const char* nome, const Variant& valor)
{
    if (TParam* p = q.Params().FindParam(nome)) p->SetValue(valor);
}

// One of the consumption queries of an order, from its K230 row; an order
// still open consumes up to the period end.
TQuery& AbrirConsumo(TGeradorEFD& g, const std::string& nome, TQuery& k230)
{
    TQuery& q = g.Q(nome);
    q.Close();
    q.ParamByName("data_inicial").SetValue(k230.FieldByName("DT_INICIO").Value());
    const Variant fim = k230.FieldByName("DT_FINAL").Value();
    if (fim.IsNull()) q.ParamByName("data_final").SetDate(g.Entrada.DataFinal);
    else q.ParamByName("data_final").SetValue(fim);
    q.ParamByName("codigo_produto").SetString(k230.FieldByName("COD_ITEM").AsString());
    // the produced weight as a number: a text would carry the decimal comma
    Parametro(q, "peso_produzido", Variant(k230.FieldByName("QTDE_ENC").AsFloat()));
    q.Open();
    return q;
}

// The consumption queries of an order (K235), of a reprocessing (K265) and of
// a joint production (K292, its offal after them), in the order their lines
// are written.
const char* const kConsumosK235[] = {"Q_RegistroK235_DESOSSA", "Q_RegistroK235_TENDAL", "Q_RegistroK235_MIUDOS",
                                     "Q_RegistroK235_Insumos"};
const char* const kConsumosK265[] = {"Q_RegistroK265_DESOSSA", "Q_RegistroK265_TENDAL", "Q_RegistroK265_Insumos"};
const char* const kConsumosK292[] = {"Q_RegistroK292_DESOSSA", "Q_RegistroK292_TENDAL", "Q_RegistroK292_Insumos"};

// The items of a joint production document.
TQuery& AbrirK291(TGeradorEFD& g, TQuery& k290, int tipoAgrupamento)
{
    TQuery& q = g.Q(ConsultaProducaoK("Q_RegistroK291", DocumentoK(tipoAgrupamento)));
    q.Close();
    q.ParamByName("data_inicial").SetDate(g.Entrada.DataInicial);
    q.ParamByName("data_final").SetDate(g.Entrada.DataFinal);
    q.ParamByName("TIPO_AGRUPAMENTO").SetInteger(tipoAgrupamento);
    q.ParamByName("cod_doc_op").SetString(k290.FieldByName("COD_DOC_OP").AsString());
    q.Open();
    return q;
}

TQuery& AbrirRetornos(TGeradorEFD& g, const char* nome, const Variant& data, const std::string& produto = {})
{
    TQuery& q = g.Q(nome);
    q.Close();
    q.ParamByName("data_consumo").SetValue(data);
    if (q.Params().FindParam("codigo_produto")) q.ParamByName("codigo_produto").SetString(produto);
    q.Open();
    return q;
}

TQuery& AbrirK265(TGeradorEFD& g, const std::string& nome, TQuery& k260)
{
    TQuery& q = g.Q(nome);
    q.Close();
    q.ParamByName("data_inicial").SetValue(k260.FieldByName("DT_INICIO").Value());
    q.ParamByName("data_final").SetValue(k260.FieldByName("DT_FINAL").Value());
    Parametro(q, "ID_TABELA_PCP", k260.FieldByName("ID_TABELA_PCP").Value());
    q.ParamByName("codigo_produto").SetString(k260.FieldByName("COD_ITEM").AsString());
    Parametro(q, "peso_produzido", Variant(k260.FieldByName("QTDE_ENC").AsFloat()));
    q.Open();
    return q;
}

// A consumption query of a joint production document; with a K291 row, of
// that item and its finished quantity alone.
TQuery& AbrirK292(TGeradorEFD& g, const std::string& nome, TQuery& k290, TQuery* k291 = nullptr)
{
    TQuery& q = g.Q(nome);
    q.Close();
    q.ParamByName("data_inicial").SetValue(k290.FieldByName("DT_INICIO").Value());
    q.ParamByName("data_final").SetValue(k290.FieldByName("DT_FINAL").Value());
    if (k291) {
        q.ParamByName("codigo_produto").SetString(k291->FieldByName("COD_ITEM").AsString());
        q.ParamByName("peso_produzido").SetValue(Variant(k291->FieldByName("QTDE_ENC").AsFloat()));
    }
    q.Open();
    return q;
}

// Every consumption query of a joint production document, opened in the
// order its lines are written and handed to `usar`; the offal last, once for
// the document or once per item of its open K291 query.
void ConsumosK292(TGeradorEFD& g, TQuery& k290, const std::function<void(TQuery&)>& usar)
{
    for (const char* c : kConsumosK292) usar(AbrirK292(g, c, k290));
    if (!g.Leiaute().MiudosConjuntoPorItem) {
        usar(AbrirK292(g, "Q_RegistroK292_MIUDOS", k290));
        return;
    }
    TQuery& k291 = g.Q(Producao(OpcoesBlocoK(g), "Q_RegistroK291"));
    for (k291.First(); !k291.Eof(); k291.Next()) usar(AbrirK292(g, "Q_RegistroK292_MIUDOS", k290, &k291));
}

void RegistrarItem(TQuery& q)
{
    if (q.FieldByName("TIPO_MATERIAL").AsString() == "M")
        InsereClausulaIN(6, Variant(q.FieldByName("CODIGO_MATERIAL").AsFloat()));
    else
        InsereClausulaIN(10, Variant(q.FieldByName("COD_ITEM").AsString()));
    InsereClausulaIN(11, Variant(q.FieldByName("CODIGO_UNIDADE_MEDIDA").AsString()));
}

// Consumption rows: a row that tells its material's type (requisitions,
// returns, offal) is registered as a material or a product with its unit;
// deboning and hanging-quarter rows carry a product of production. The input
// that a returned material stood in for is declared as well.
void RegistrarConsumo(TQuery& q)
{
    const bool comTipo = q.FindField("TIPO_MATERIAL") != nullptr;
    TField* substituto = q.FindField("COD_INS_SUBST");
    while (!q.Eof()) {
        const std::string item = q.FieldByName("COD_ITEM").AsString();
        if (comTipo) RegistrarItem(q);
        else InsereClausulaIN(10, Variant(item));
        InsereClausulaIN(15, Variant(item));
        if (substituto && !Trim(substituto->AsString()).empty()) InsereClausulaIN(10, Variant(Trim(substituto->AsString())));
        q.Next();
    }
}

} // namespace

void DefinirConsultasBlocoK(TCatalogoEFD& c) { DefinirConsultasBlocoK_Registros(c); }

TDocumentoK DocumentoK(int tipoDocBlocoK)
{
    return tipoDocBlocoK == 0 ? TDocumentoK::PorAgrupamento : TDocumentoK::PorOrdem;
}

std::string ConsultaProducaoK(const std::string& consulta, TDocumentoK documento)
{
    return documento == TDocumentoK::PorAgrupamento ? consulta : consulta + "_PorOrdem";
}

void TGeradorEFD::gera_filhos_blocoK()
{
    TQuery q("Data_Base");
    q.SQL().SetText("SELECT pkg_bloco_k.grava_tabela_pcp(CAST(:p_data_inicial AS timestamp), "
                    "CAST(:p_data_final AS timestamp), :p_codigo_empresa, :p_id_apuracao_icms, :p_consolidar_empresa_cnpj)");
    q.ParamByName("p_data_inicial").SetDate(Entrada.DataInicial);
    q.ParamByName("p_data_final").SetDate(Entrada.DataFinal);
    q.ParamByName("p_codigo_empresa").SetInteger(Entrada.CodigoEmpresa);
    q.ParamByName("p_id_apuracao_icms").SetInteger(Entrada.IdApuracaoIcms);
    q.ParamByName("p_consolidar_empresa_cnpj").SetInteger(1);
    q.Open();
}

bool TGeradorEFD::ProducaoNoBlocoK(int blocoKCompleto) const
{
    return blocoKCompleto == 0 || (blocoKCompleto == 2 && Leiaute().ProducaoComBlocoKParcial);
}

void TGeradorEFD::RegistrarItemConjunto(const std::string& item, double quantidade)
{
    if (Leiaute().ItemConjuntoComPeso) IncluirClausulaIN(92, item, quantidade);
    else InsereClausulaIN(92, Variant(item));
}

void TGeradorEFD::RegistrarCodigosBlocoK()
{
    // Only for a record the file writes: block 0 declares no code that no record names.
    if (!Tem("K200")) return;
    const TOpcoesBlocoK o = OpcoesBlocoK(*this);
    if (o.gera != 1) return;
    TQuery& k200 = Q("Q_RegistroK200");
    k200.Close();
    k200.ParamByName("DATA_FINAL").SetDate(Entrada.DataFinal);
    k200.Open();
    while (!k200.Eof()) {
        if (k200.FieldByName("ID_ENTIDADE").AsFloat() > 0)
            InsereClausulaIN(13, Variant(k200.FieldByName("ID_ENTIDADE").AsFloat()));
        RegistrarItem(k200);
        k200.Next();
    }
    k200.First();
    if (!ProducaoNoBlocoK(o.completo)) return;

    TQuery& k220 = AbrirPorDatas(*this, "Q_RegistroK220");
    while (!k220.Eof()) {
        // Each side as its line writes it: a material code is declared as a
        // material, a product code as a product.
        for (const char* lado : {"ORI", "DEST"}) {
            const std::string item = k220.FieldByName(std::string("COD_ITEM_") + lado).AsString();
            const double material = k220.FieldByName(std::string("CODIGO_MATERIAL_") + lado).AsFloat();
            if (item == "M" + std::to_string(static_cast<long long>(material)))
                InsereClausulaIN(6, Variant(material));
            else
                InsereClausulaIN(10, Variant(item));
        }
        k220.Next();
    }
    k220.First();
    TQuery& k230 = AbrirPorDatas(*this, Producao(o, "Q_RegistroK230"), o.tipoDoc);
    while (!k230.Eof()) {
        InsereClausulaIN(14, Variant(k230.FieldByName("COD_DOC_OP").AsString()));
        InsereClausulaIN(10, Variant(k230.FieldByName("COD_ITEM").AsString()));
        InsereClausulaIN(15, Variant(k230.FieldByName("COD_ITEM").AsString()));
        if (o.leiaute != "0") {
            for (const char* c : kConsumosK235) RegistrarConsumo(AbrirConsumo(*this, c, k230));
        }
        k230.Next();
    }
    k230.First();
    TQuery& k250 = AbrirPorDatas(*this, "Q_RegistroK250");
    if (o.completo == 0) {
        while (!k250.Eof()) {
            InsereClausulaIN(10, Variant(k250.FieldByName("COD_ITEM").AsString()));
            if (o.leiaute != "0")
                RegistrarConsumo(AbrirRetornos(*this, "Q_RegistroK255", k250.FieldByName("DATA_ENCERRAMENTO").Value(),
                                               k250.FieldByName("CODIGO_PRODUTO").AsString()));
            k250.Next();
        }
    }
    if (o.leiaute != "0" && Tem("K260")) {
        TQuery& k260 = AbrirPorDatas(*this, Producao(o, "Q_RegistroK260"), o.tipoDoc);
        while (!k260.Eof()) {
            InsereClausulaIN(14, Variant(k260.FieldByName("COD_OP_OS").AsString()));
            InsereClausulaIN(10, Variant(k260.FieldByName("COD_ITEM").AsString()));
            InsereClausulaIN(15, Variant(k260.FieldByName("COD_ITEM").AsString()));
            for (const char* c : kConsumosK265) RegistrarConsumo(AbrirK265(*this, c, k260));
            k260.Next();
        }
        k260.First();
    }
    // Joint production has records of its own only from the layouts that have them.
    if (!Tem("K290")) return;
    TQuery& k290 = AbrirPorDatas(*this, Producao(o, "Q_RegistroK290"), o.tipoDoc);
    while (!k290.Eof()) {
        TQuery& k291 = AbrirK291(*this, k290, o.tipoDoc);
        while (!k291.Eof()) {
            const std::string item = k291.FieldByName("COD_ITEM").AsString();
            InsereClausulaIN(14, Variant(k290.FieldByName("COD_DOC_OP").AsString()));
            InsereClausulaIN(10, Variant(item));
            InsereClausulaIN(15, Variant(item));
            RegistrarItemConjunto(item, k291.FieldByName("QTDE_ENC").AsFloat());
            k291.Next();
        }
        if (o.leiaute != "0") ConsumosK292(*this, k290, RegistrarConsumo);
        k290.Next();
    }
    k290.First();
    TQuery& k300 = AbrirPorDatas(*this, "Q_RegistroK300");
    while (!k300.Eof()) {
        TQuery& k301 = Q("Q_RegistroK301");
        k301.Close();
        k301.ParamByName("data_producao").SetValue(k300.FieldByName("DATA_ENCERRAMENTO").Value());
        k301.Open();
        while (!k301.Eof()) {
            InsereClausulaIN(10, Variant(k301.FieldByName("COD_ITEM").AsString()));
            k301.Next();
        }
        if (o.leiaute != "0")
            RegistrarConsumo(AbrirRetornos(*this, "Q_RegistroK302", k300.FieldByName("DATA_ENCERRAMENTO").Value()));
        k300.Next();
    }
}

void TGeradorEFD::BlocoK()
{
    TArquivoEFD& arq = Arquivo();
    const TOpcoesBlocoK o = OpcoesBlocoK(*this);
    TQuery& k200 = Q("Q_RegistroK200");
    const bool temMovimento = o.gera == 1 && k200.Active() && !k200.IsEmpty();
    TQuery& k001 = Q("Q_RegistroK001");
    k001.Close();
    k001.ParamByName("tem_movimento").SetInteger(temMovimento ? 1 : 0);
    k001.Open();
    arq.AbrirBloco('K', k001.FieldByName("IND_MOV").AsString() == "0");
    k001.Close();

    if (temMovimento) {
        std::string leiaute = o.leiaute;
        if (Tem("K010")) {
            TQuery& k010 = Q("Q_RegistroK010");
            k010.Close();
            k010.ParamByName("id_apuracao").SetInteger(Entrada.IdApuracaoIcms);
            k010.Open();
            GravarTodos(k010);
            k010.First();
            if (!k010.IsEmpty()) leiaute = k010.FieldByName("IND_TP_LEIAUTE").AsString();
        }
        TQuery& k100 = AbrirPorDatas(*this, "Q_RegistroK100");
        GravarTodos(k100);
        k200.First();
        GravarTodos(k200);
        arq.Armazenar({"K010", "K100", "K200"});
        if (ProducaoNoBlocoK(o.completo)) {
            TQuery& k220 = Q("Q_RegistroK220");
            if (!k220.Active()) AbrirPorDatas(*this, "Q_RegistroK220");
            k220.First();
            GravarTodos(k220);
            arq.Armazenar("K220");
            TQuery& k230 = Q(Producao(o, "Q_RegistroK230"));
            if (!k230.Active()) AbrirPorDatas(*this, Producao(o, "Q_RegistroK230"), o.tipoDoc);
            k230.First();
            GravarTodos(k230, [&] {
                const double antes = arq.Contador("K235");
                if (leiaute != "0") {
                    for (const char* c : kConsumosK235) GravarTodos(AbrirConsumo(*this, c, k230));
                }
                if (arq.Contador("K235") == antes && Leiaute().AuditaOrdemSemConsumo) {
                    // An order without consumption stays on record for the user.
                    auto texto = [&](const char* campo) { return k230.FieldByName(campo).AsString(); };
                    GravaLogAuditoria("Q_RegistroK235_DESOSSA - Não localizado ;" + texto("DT_INICIO") + ";" +
                                          texto("DT_FINAL") + ";" + std::to_string(Entrada.CodigoEmpresa) + ";" +
                                          texto("COD_ITEM") + ";" + texto("QTDE_ENC") + "; " + texto("COD_DOC_OP") +
                                          "; " + texto("AGRUPAMENTO"),
                                      "Insert", "F_ExportacaoEFD");
                }
            });
            arq.ArmazenarComFilhos("K230");
            TQuery& k250 = AbrirPorDatas(*this, "Q_RegistroK250");
            GravarTodos(k250, [&] {
                if (leiaute != "0")
                    GravarTodos(AbrirRetornos(*this, "Q_RegistroK255", k250.FieldByName("DATA_ENCERRAMENTO").Value(),
                                              k250.FieldByName("CODIGO_PRODUTO").AsString()));
            });
            arq.ArmazenarComFilhos("K250");
            if (leiaute != "0" && Tem("K260")) {
                TQuery& k260 = Q(Producao(o, "Q_RegistroK260"));
                if (!k260.Active()) AbrirPorDatas(*this, Producao(o, "Q_RegistroK260"), o.tipoDoc);
                k260.First();
                GravarTodos(k260, [&] {
                    for (const char* c : kConsumosK265) GravarTodos(AbrirK265(*this, c, k260));
                });
                arq.ArmazenarComFilhos("K260");
            }
            if (Tem("K290")) {
                TQuery& k290 = Q(Producao(o, "Q_RegistroK290"));
                if (!k290.Active()) AbrirPorDatas(*this, Producao(o, "Q_RegistroK290"), o.tipoDoc);
                k290.First();
                GravarTodos(k290, [&] {
                    GravarTodos(AbrirK291(*this, k290, o.tipoDoc));
                    if (leiaute != "0") ConsumosK292(*this, k290, [&](TQuery& q) { GravarTodos(q); });
                });
                arq.ArmazenarComFilhos("K290");
            }
        }
        if (ProducaoNoBlocoK(o.completo) && Tem("K300")) {
            TQuery& k300 = AbrirPorDatas(*this, "Q_RegistroK300");
            GravarTodos(k300, [&] {
                TQuery& k301 = Q("Q_RegistroK301");
                k301.Close();
                k301.ParamByName("data_producao").SetValue(k300.FieldByName("DATA_ENCERRAMENTO").Value());
                k301.Open();
                GravarTodos(k301);
                if (leiaute != "0")
                    GravarTodos(AbrirRetornos(*this, "Q_RegistroK302", k300.FieldByName("DATA_ENCERRAMENTO").Value()));
            });
            arq.ArmazenarComFilhos("K300");
        }
    }
    TQuery& k990 = Q("Q_RegistroK990");
    k990.Close();
    k990.ParamByName("QTD_LIN_K").SetInteger(arq.LinhasBloco() + 1);
    k990.Open();
    arq.GravarRegistro(k990);
    arq.Armazenar("K990");
    for (const char* q : {"Q_RegistroK001", "Q_RegistroK010", "Q_RegistroK100", "Q_RegistroK200", "Q_RegistroK220",
                          "Q_RegistroK230",
                          "Q_RegistroK235_DESOSSA", "Q_RegistroK235_TENDAL", "Q_RegistroK235_MIUDOS",
                          "Q_RegistroK235_Insumos", "Q_RegistroK250",
                          "Q_RegistroK255", "Q_RegistroK260", "Q_RegistroK265_DESOSSA", "Q_RegistroK265_TENDAL",
                          "Q_RegistroK265_Insumos", "Q_RegistroK290", "Q_RegistroK291", "Q_RegistroK292_DESOSSA",
                          "Q_RegistroK292_TENDAL", "Q_RegistroK292_Insumos", "Q_RegistroK292_MIUDOS",
                          "Q_RegistroK300", "Q_RegistroK301", "Q_RegistroK302", "Q_RegistroK990"})
        Q(q).Close();
    for (const char* q : {"Q_RegistroK230", "Q_RegistroK260", "Q_RegistroK290", "Q_RegistroK291"})
        Q(ConsultaProducaoK(q, TDocumentoK::PorOrdem)).Close();
}

} // namespace korvo
