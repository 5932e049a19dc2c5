#include "efd/engine/U_GeradorEFD.h"
#include "core/Strings.h"
#include "db/Query.h"
#include "efd/engine/U_PasseioEFD.h"
#include "frame/dados/U_RotinasBanco.h"

#include <memory>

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

// The stock balances (K200) and the period's production, each production
// record from the query of the period's grouping of documents; the sources of
// an order's consumption (K235), of a reprocessing's (K265) and of a joint
// production's (K292, its offal last) in the order their lines are written.
const TArvoreEFD& ArvoreBlocoK()
{
    static const char* const kOrdem = "data_inicial=K230.DT_INICIO data_final=:fim_da_ordem codigo_produto=K230.COD_ITEM:s "
                                      "?peso_produzido=K230.QTDE_ENC:f";
    static const char* const kReprocessamento =
        "data_inicial=K260.DT_INICIO data_final=K260.DT_FINAL ?ID_TABELA_PCP=K260.ID_TABELA_PCP "
        "codigo_produto=K260.COD_ITEM:s ?peso_produzido=K260.QTDE_ENC:f";
    static const char* const kConjunta = "data_inicial=K290.DT_INICIO data_final=K290.DT_FINAL";
    static const char* const kDocumentos = "periodo TIPO_AGRUPAMENTO=:tipo_doc:n";
    static const char* const kK291 = "periodo TIPO_AGRUPAMENTO=:tipo_doc:n cod_doc_op=K290.COD_DOC_OP:s";
    auto no = [](const char* registro, const char* sob, std::string vinculo, const char* regra, const char* consulta = "") {
        TNoEFD n;
        n.Registro = registro;
        n.Sob = sob;
        n.Vinculo = std::move(vinculo);
        n.Regra = regra;
        n.Consulta = consulta;
        return n;
    };
    auto ordem = [&](const char* regra, const char* consulta) {
        TNoEFD n = no("K230", "K100", kDocumentos, regra, consulta);
        n.Passo = "inicio_das_ordens";
        n.PassoAposLinha = "audita_ordem_sem_consumo";
        return n;
    };
    // The offal of joint production once for each K291 item, with its finished quantity.
    auto miudosPorItem = [&] {
        TNoEFD n = no("K292", "K290", std::string(kConjunta) + " codigo_produto=K291.COD_ITEM:s peso_produzido=K291.QTDE_ENC:f",
                      "consumo_k+miudos_por_item", "Q_RegistroK292_MIUDOS");
        n.PorLinhaDe = "K291";
        return n;
    };
    auto k010 = [&] {
        TNoEFD n = no("K010", "", "id_apuracao=:id_apuracao_icms:n", "movimento_k");
        n.PassoAposLinha = "leiaute_do_k010";
        return n;
    };
    static const TArvoreEFD arvore{'K', [&] {
        std::vector<TNoEFD> nos = {
            k010(),
            no("K100", "", "periodo", "movimento_k"),
            no("K200", "K100", "DATA_FINAL=:data_final:d", ""),
            no("K220", "K100", "periodo", "producao_k"),
            ordem("producao_k+documento_por_agrupamento", "Q_RegistroK230"),
            ordem("producao_k+documento_por_ordem", "Q_RegistroK230_PorOrdem"),
            no("K235", "K230", kOrdem, "consumo_k", "Q_RegistroK235_DESOSSA"),
            no("K235", "K230", kOrdem, "consumo_k", "Q_RegistroK235_TENDAL"),
            no("K235", "K230", kOrdem, "consumo_k", "Q_RegistroK235_MIUDOS"),
            no("K235", "K230", kOrdem, "consumo_k", "Q_RegistroK235_Insumos"),
            no("K250", "K100", "periodo", "producao_k"),
            no("K255", "K250", "data_consumo=K250.DATA_ENCERRAMENTO ?codigo_produto=K250.CODIGO_PRODUTO:s", "consumo_k"),
            no("K260", "K100", kDocumentos, "producao_k+consumo_k+documento_por_agrupamento", "Q_RegistroK260"),
            no("K260", "K100", kDocumentos, "producao_k+consumo_k+documento_por_ordem", "Q_RegistroK260_PorOrdem"),
            no("K265", "K260", kReprocessamento, "", "Q_RegistroK265_DESOSSA"),
            no("K265", "K260", kReprocessamento, "", "Q_RegistroK265_TENDAL"),
            no("K265", "K260", kReprocessamento, "", "Q_RegistroK265_Insumos"),
            no("K290", "K100", kDocumentos, "producao_k+documento_por_agrupamento", "Q_RegistroK290"),
            no("K290", "K100", kDocumentos, "producao_k+documento_por_ordem", "Q_RegistroK290_PorOrdem"),
            no("K291", "K290", kK291, "documento_por_agrupamento", "Q_RegistroK291"),
            no("K291", "K290", kK291, "documento_por_ordem", "Q_RegistroK291_PorOrdem"),
            no("K292", "K290", kConjunta, "consumo_k", "Q_RegistroK292_DESOSSA"),
            no("K292", "K290", kConjunta, "consumo_k", "Q_RegistroK292_TENDAL"),
            no("K292", "K290", kConjunta, "consumo_k", "Q_RegistroK292_Insumos"),
            no("K292", "K290", kConjunta, "consumo_k+miudos_por_documento", "Q_RegistroK292_MIUDOS"),
            miudosPorItem(),
            no("K300", "K100", "periodo", "producao_k"),
            no("K301", "K300", "data_producao=K300.DATA_ENCERRAMENTO", ""),
            no("K302", "K300", "data_consumo=K300.DATA_ENCERRAMENTO ?codigo_produto=''", "consumo_k"),
        };
        return nos;
    }(), "movimento_k001"};
    return arvore;
}

TRegrasEFD RegrasBlocoK(TGeradorEFD& g)
{
    struct Estado {
        TOpcoesBlocoK opcoes;
        std::string leiaute;  // IND_TP_LEIAUTE, as K010 writes it when the layout has it
        bool doK010 = false;
        double consumos = 0;  // K235 lines before the current order's
    };
    auto e = std::make_shared<Estado>();
    e->opcoes = OpcoesBlocoK(g);
    e->leiaute = e->opcoes.leiaute;
    TRegrasEFD r;
    // The period generates the block and has stock balances at its end.
    auto movimento = [e](TPasseioEFD& p) { return e->opcoes.gera == 1 && p.TemLinhas("K200"); };
    r.Condicoes["movimento_k"] = movimento;
    r.Condicoes["movimento_k001"] = [movimento](TPasseioEFD& p) {
        const bool temMovimento = movimento(p);
        TQuery& k001 = p.Gerador().Q("Q_RegistroK001");
        k001.Close();
        k001.ParamByName("tem_movimento").SetInteger(temMovimento ? 1 : 0);
        k001.Open();
        const bool movimento = k001.FieldByName("IND_MOV").AsString() == "0";
        k001.Close();
        return movimento;
    };
    r.Condicoes["producao_k"] = [e](TPasseioEFD& p) { return p.Gerador().ProducaoNoBlocoK(e->opcoes.completo); };
    // The simplified layout ("0") writes no consumption.
    r.Condicoes["consumo_k"] = [e](TPasseioEFD&) { return e->leiaute != "0"; };
    r.Condicoes["documento_por_agrupamento"] = [e](TPasseioEFD&) {
        return DocumentoK(e->opcoes.tipoDoc) == TDocumentoK::PorAgrupamento;
    };
    r.Condicoes["documento_por_ordem"] = [e](TPasseioEFD&) { return DocumentoK(e->opcoes.tipoDoc) == TDocumentoK::PorOrdem; };
    r.Condicoes["miudos_por_documento"] = [](TPasseioEFD& p) { return !p.Gerador().Leiaute().MiudosConjuntoPorItem; };
    r.Condicoes["miudos_por_item"] = [](TPasseioEFD& p) { return p.Gerador().Leiaute().MiudosConjuntoPorItem; };
    r.Valores["tipo_doc"] = [e](TPasseioEFD&) { return Variant(e->opcoes.tipoDoc); };
    // An order still open consumes up to the period end.
    r.Valores["fim_da_ordem"] = [](TPasseioEFD& p) {
        const Variant fim = p.Valor("K230", "DT_FINAL");
        return fim.IsNull() ? Variant(p.Gerador().Entrada.DataFinal) : fim;
    };
    // The layout type its first K010 row writes.
    r.Passos["leiaute_do_k010"] = [e](TPasseioEFD& p) {
        if (e->doK010) return;
        e->doK010 = true;
        e->leiaute = p.Linha("K010")->FieldByName("IND_TP_LEIAUTE").AsString();
    };
    r.Passos["inicio_das_ordens"] = [e](TPasseioEFD& p) { e->consumos = p.Gerador().Arquivo().Contador("K235"); };
    // An order without consumption stays on record for the user.
    r.Passos["audita_ordem_sem_consumo"] = [e](TPasseioEFD& p) {
        TGeradorEFD& g = p.Gerador();
        const double consumos = g.Arquivo().Contador("K235");
        const bool sem = consumos == e->consumos;
        e->consumos = consumos;
        if (!sem || !g.Leiaute().AuditaOrdemSemConsumo) return;
        TQuery& k230 = *p.Linha("K230");
        auto texto = [&](const char* campo) { return k230.FieldByName(campo).AsString(); };
        GravaLogAuditoria("Q_RegistroK235_DESOSSA - Não localizado ;" + texto("DT_INICIO") + ";" + texto("DT_FINAL") +
                              ";" + std::to_string(g.Entrada.CodigoEmpresa) + ";" + texto("COD_ITEM") + ";" +
                              texto("QTDE_ENC") + "; " + texto("COD_DOC_OP") + "; " + texto("AGRUPAMENTO"),
                          "Insert", "F_ExportacaoEFD");
    };
    return r;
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
    TPasseioEFD(*this, ArvoreBlocoK(), RegrasBlocoK(*this)).EscreverBloco();
}

} // namespace korvo
