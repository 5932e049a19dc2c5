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

void RegistrarItem(TQuery& q)
{
    if (q.FieldByName("TIPO_MATERIAL").AsString() == "M")
        InsereClausulaIN(6, Variant(q.FieldByName("CODIGO_MATERIAL").AsFloat()));
    else
        InsereClausulaIN(10, Variant(q.FieldByName("COD_ITEM").AsString()));
    InsereClausulaIN(11, Variant(q.FieldByName("CODIGO_UNIDADE_MEDIDA").AsString()));
}

// A consumption row: one that tells its material's type (requisitions,
// returns, offal) is registered as a material or a product with its unit;
// deboning and hanging-quarter rows carry a product of production. The input
// that a returned material stood in for is declared as well.
void RegistrarConsumo(TQuery& q)
{
    const std::string item = q.FieldByName("COD_ITEM").AsString();
    if (q.FindField("TIPO_MATERIAL")) RegistrarItem(q);
    else InsereClausulaIN(10, Variant(item));
    InsereClausulaIN(15, Variant(item));
    TField* substituto = q.FindField("COD_INS_SUBST");
    if (substituto && !Trim(substituto->AsString()).empty()) InsereClausulaIN(10, Variant(Trim(substituto->AsString())));
}

// The bindings of the records under a production document (the server's
// sources of the orders of 2.0.14 take the company).
const char* const kDocumentos = "periodo ?TIPO_AGRUPAMENTO=:tipo_doc:n ?codigo_empresa=:codigo_empresa:n";
const char* const kOrdem =
    "data_inicial=K230.DT_INICIO data_final=:fim_da_ordem codigo_produto=K230.COD_ITEM:s ?peso_produzido=K230.QTDE_ENC:f";
const char* const kReprocessamento = "data_inicial=K260.DT_INICIO data_final=K260.DT_FINAL ?ID_TABELA_PCP=K260.ID_TABELA_PCP "
                                     "codigo_produto=K260.COD_ITEM:s ?peso_produzido=K260.QTDE_ENC:f";
const char* const kConjunta = "data_inicial=K290.DT_INICIO data_final=K290.DT_FINAL";
const char* const kItensConjuntos = "periodo TIPO_AGRUPAMENTO=:tipo_doc:n cod_doc_op=K290.COD_DOC_OP:s";
// An offal order's consumption: its own product and produced weight.
const char* const kOrdemDeMiudos = "data_inicial=K230.DT_INICIO data_final=:fim_da_ordem "
                                   "codigo_produto=K230.CODIGO_PRODUTO:s ?peso_produzido=K230.QTDE_ENC:f";
const char* const kMiudosDoItem = "codigo_produto=K291.COD_ITEM:s peso_produzido=K291.QTDE_ENC:f";
// K255 of 2.0.14 and 2.0.18 also takes the period and the K250 quantity.
const char* const kRetornosK250 =
    "periodo data_consumo=K250.DATA_ENCERRAMENTO ?codigo_produto=K250.CODIGO_PRODUTO:s ?quantidade=K250.QTDE:f";
const char* const kRetornosK300 = "data_consumo=K300.DATA_ENCERRAMENTO ?codigo_produto=''";

// How a node of the tables below is read and what runs on its rows.
struct TComoK {
    std::string porLinha{};    // PassoPorLinha
    std::string aposLinha{};   // PassoAposLinha
    std::string passo{};       // Passo
    std::string porLinhaDe{};  // PorLinhaDe
    bool mantida = false;
    bool reaproveitada = false;
    std::string nome{};        // Nome
    std::string sob{};         // Sob: the source it is written under, when not its record's parent
};

TNoEFD NoK(const char* registro, std::string vinculo, std::string regra, const char* consulta = "", const TComoK& como = {})
{
    TNoEFD n;
    n.Registro = registro;
    n.Sob = como.sob;
    n.Vinculo = std::move(vinculo);
    n.Regra = std::move(regra);
    n.Consulta = consulta;
    n.PassoPorLinha = como.porLinha;
    n.PassoAposLinha = como.aposLinha;
    n.Passo = como.passo;
    n.PorLinhaDe = como.porLinhaDe;
    n.Mantida = como.mantida;
    n.Reaproveitada = como.reaproveitada;
    n.Nome = como.nome;
    return n;
}

// The production records of both groupings of documents, each from its own query.
void PorDocumento(std::vector<TNoEFD>& nos, const char* registro, const char* vinculo, const std::string& regra,
                  const char* consulta, const TComoK& como = {})
{
    const std::string mais = regra.empty() ? "" : regra + "+";
    nos.push_back(NoK(registro, vinculo, mais + "documento_por_agrupamento", "", como));
    nos.back().Consulta = ConsultaProducaoK(consulta, TDocumentoK::PorAgrupamento);
    nos.push_back(NoK(registro, vinculo, mais + "documento_por_ordem", "", como));
    nos.back().Consulta = ConsultaProducaoK(consulta, TDocumentoK::PorOrdem);
}

// The block's tree, written, or read for the codes block 0 lists: the same
// records, the codes' steps on their rows; the sources of an order's
// consumption (K235), of a reprocessing's (K265) and of a joint production's
// (K292, its offal last: once for the document, or once for each K291 item
// with its finished quantity) in the order their lines are written.
std::vector<TNoEFD> NosBlocoK(bool codigos)
{
    // Consumption rows name their items the same way in every record.
    auto consumo = [&](const char* registro) {
        TComoK c;
        if (codigos) c.porLinha = "registra_consumo_" + LowerCaseAscii(registro);
        return c;
    };
    // What the codes' reading leaves open the writing reads again.
    auto aberta = [&](const char* porLinha) {
        TComoK c;
        c.mantida = codigos;
        c.reaproveitada = !codigos;
        if (codigos) c.porLinha = porLinha;
        return c;
    };
    auto linha = [&](const char* porLinha) {
        TComoK c;
        if (codigos) c.porLinha = porLinha;
        return c;
    };
    std::vector<TNoEFD> nos;
    if (!codigos) {
        TComoK k010;
        k010.aposLinha = "leiaute_do_k010";
        nos.push_back(NoK("K010", "id_apuracao=:id_apuracao_icms:n", "movimento_k", "", k010));
    }
    nos.push_back(NoK("K100", "periodo", codigos ? "gera_k" : "movimento_k"));
    nos.push_back(NoK("K200", "DATA_FINAL=:data_final:d", "", "", aberta("registra_k200")));
    nos.push_back(NoK("K220", "periodo", "producao_k", "", aberta("registra_k220")));
    TComoK ordem = aberta("registra_k230");
    if (!codigos) {
        ordem.passo = "inicio_das_ordens";
        ordem.aposLinha = "audita_ordem_sem_consumo";
    }
    // The offal orders as a source of their own, first, with their offal and inputs.
    TComoK miudos = ordem;
    miudos.nome = "K230_miudos";
    nos.push_back(NoK("K230", kDocumentos, "producao_k+ordens_de_miudos_a_parte", "Q_RegistroK230_miudos", miudos));
    TComoK deMiudos = consumo("K235");
    deMiudos.sob = miudos.nome;
    for (const char* c : {"Q_RegistroK235_MIUDOS", "Q_RegistroK235_Insumos"})
        nos.push_back(NoK("K235", kOrdemDeMiudos, "consumo_k", c, deMiudos));
    PorDocumento(nos, "K230", kDocumentos, "producao_k", "Q_RegistroK230", ordem);
    const std::pair<const char*, const char*> consumos[] = {
        {"Q_RegistroK235_DESOSSA", "consumo_k"},
        {"Q_RegistroK235_TENDAL", "consumo_k"},
        {"Q_RegistroK235_MIUDOS", "consumo_k+miudos_com_as_ordens"},
        {"Q_RegistroK235_Insumos", "consumo_k"},
    };
    for (const auto& [c, regra] : consumos) nos.push_back(NoK("K235", kOrdem, regra, c, consumo("K235")));
    // Only the complete block lists the items of the third parties' processing.
    nos.push_back(NoK("K250", "periodo", codigos ? "producao_k+bloco_k_completo" : "producao_k", "",
                      linha("registra_k250")));
    nos.push_back(NoK("K255", kRetornosK250, "consumo_k", "", consumo("K255")));
    PorDocumento(nos, "K260", kDocumentos, "producao_k+consumo_k", "Q_RegistroK260", aberta("registra_k260"));
    for (const char* c : {"Q_RegistroK265_DESOSSA", "Q_RegistroK265_TENDAL", "Q_RegistroK265_Insumos"})
        nos.push_back(NoK("K265", kReprocessamento, "", c, consumo("K265")));
    PorDocumento(nos, "K290", kDocumentos, "producao_k", "Q_RegistroK290", aberta(""));
    PorDocumento(nos, "K291", kItensConjuntos, "", "Q_RegistroK291", linha("registra_k291"));
    for (const char* c : {"Q_RegistroK292_DESOSSA", "Q_RegistroK292_TENDAL", "Q_RegistroK292_Insumos"})
        nos.push_back(NoK("K292", kConjunta, "consumo_k", c, consumo("K292")));
    nos.push_back(NoK("K292", kConjunta, "consumo_k+miudos_por_documento", "Q_RegistroK292_MIUDOS", consumo("K292")));
    TComoK doItem = consumo("K292");
    doItem.porLinhaDe = "K291";
    nos.push_back(NoK("K292", std::string(kConjunta) + " " + kMiudosDoItem, "consumo_k+miudos_por_item",
                      "Q_RegistroK292_MIUDOS", doItem));
    nos.push_back(NoK("K300", "periodo", "producao_k"));
    nos.push_back(NoK("K301", "data_producao=K300.DATA_ENCERRAMENTO", "", "", linha("registra_k301")));
    nos.push_back(NoK("K302", kRetornosK300, "consumo_k", "", consumo("K302")));
    return nos;
}

const TArvoreEFD& ArvoreBlocoK()
{
    static const TArvoreEFD arvore{'K', NosBlocoK(false), "movimento_k001"};
    return arvore;
}

const TArvoreEFD& ArvoreCodigosBlocoK()
{
    static const TArvoreEFD arvore{'K', NosBlocoK(true)};
    return arvore;
}

struct TEstadoK {
    TOpcoesBlocoK opcoes;
    std::string leiaute;  // IND_TP_LEIAUTE, as K010 writes it when the layout has it
    bool doK010 = false;
    double consumos = 0;  // K235 lines before the current order's
};

// The rules both readings of the block share.
TRegrasEFD RegrasComunsK(TGeradorEFD& g, const std::shared_ptr<TEstadoK>& e)
{
    e->opcoes = OpcoesBlocoK(g);
    e->leiaute = e->opcoes.leiaute;
    TRegrasEFD r;
    r.Condicoes["producao_k"] = [e](TPasseioEFD& p) { return p.Gerador().ProducaoNoBlocoK(e->opcoes.completo); };
    // The simplified layout ("0") has no consumption.
    r.Condicoes["consumo_k"] = [e](TPasseioEFD&) { return e->leiaute != "0"; };
    r.Condicoes["documento_por_agrupamento"] = [e](TPasseioEFD&) {
        return DocumentoK(e->opcoes.tipoDoc) == TDocumentoK::PorAgrupamento;
    };
    r.Condicoes["documento_por_ordem"] = [e](TPasseioEFD&) { return DocumentoK(e->opcoes.tipoDoc) == TDocumentoK::PorOrdem; };
    r.Condicoes["miudos_por_documento"] = [](TPasseioEFD& p) { return !p.Gerador().Leiaute().MiudosConjuntoPorItem; };
    r.Condicoes["miudos_por_item"] = [](TPasseioEFD& p) { return p.Gerador().Leiaute().MiudosConjuntoPorItem; };
    r.Condicoes["ordens_de_miudos_a_parte"] = [](TPasseioEFD& p) { return p.Gerador().Leiaute().OrdensDeMiudosAParte; };
    r.Condicoes["miudos_com_as_ordens"] = [](TPasseioEFD& p) { return !p.Gerador().Leiaute().OrdensDeMiudosAParte; };
    r.Valores["tipo_doc"] = [e](TPasseioEFD&) { return Variant(e->opcoes.tipoDoc); };
    // An order still open consumes up to the period end.
    r.Valores["fim_da_ordem"] = [](TPasseioEFD& p) {
        const Variant fim = p.Valor("K230", "DT_FINAL");
        return fim.IsNull() ? Variant(p.Gerador().Entrada.DataFinal) : fim;
    };
    return r;
}

TRegrasEFD RegrasBlocoK(TGeradorEFD& g)
{
    auto e = std::make_shared<TEstadoK>();
    TRegrasEFD r = RegrasComunsK(g, e);
    // The period generates the block and has stock balances at its end.
    auto movimento = [e](TPasseioEFD& p) { return e->opcoes.gera == 1 && p.TemLinhas("K200"); };
    r.Condicoes["movimento_k"] = movimento;
    r.Condicoes["movimento_k001"] = [movimento](TPasseioEFD& p) {
        return p.IndicadorDaAbertura("Q_RegistroK001", "IND_MOV", movimento(p));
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
        TGeradorEFD& ger = p.Gerador();
        const double consumos = ger.Arquivo().Contador("K235");
        const bool sem = consumos == e->consumos;
        e->consumos = consumos;
        if (!sem || !ger.Leiaute().AuditaOrdemSemConsumo) return;
        TQuery& k230 = *p.Linha("K230");
        auto texto = [&](const char* campo) { return k230.FieldByName(campo).AsString(); };
        GravaLogAuditoria("Q_RegistroK235_DESOSSA - Não localizado ;" + texto("DT_INICIO") + ";" + texto("DT_FINAL") +
                              ";" + std::to_string(ger.Entrada.CodigoEmpresa) + ";" + texto("COD_ITEM") + ";" +
                              texto("QTDE_ENC") + "; " + texto("COD_DOC_OP") + "; " + texto("AGRUPAMENTO"),
                          "Insert", "F_ExportacaoEFD");
    };
    return r;
}

// The codes block 0 lists: participants, items, units and documents of each row.
TRegrasEFD RegrasCodigosBlocoK(TGeradorEFD& g)
{
    auto e = std::make_shared<TEstadoK>();
    TRegrasEFD r = RegrasComunsK(g, e);
    r.Condicoes["gera_k"] = [e](TPasseioEFD&) { return e->opcoes.gera == 1; };
    r.Condicoes["bloco_k_completo"] = [e](TPasseioEFD&) { return e->opcoes.completo == 0; };
    r.Passos["registra_k200"] = [](TPasseioEFD& p) {
        TQuery& k200 = *p.Linha("K200");
        if (k200.FieldByName("ID_ENTIDADE").AsFloat() > 0)
            InsereClausulaIN(13, Variant(k200.FieldByName("ID_ENTIDADE").AsFloat()));
        RegistrarItem(k200);
    };
    // Each side as its line writes it: a material code is declared as a
    // material, a product code as a product.
    r.Passos["registra_k220"] = [](TPasseioEFD& p) {
        TQuery& k220 = *p.Linha("K220");
        for (const char* lado : {"ORI", "DEST"}) {
            const std::string item = k220.FieldByName(std::string("COD_ITEM_") + lado).AsString();
            const double material = k220.FieldByName(std::string("CODIGO_MATERIAL_") + lado).AsFloat();
            if (item == "M" + std::to_string(static_cast<long long>(material)))
                InsereClausulaIN(6, Variant(material));
            else
                InsereClausulaIN(10, Variant(item));
        }
    };
    // A production document with its item, produced and declared.
    auto documento = [](const char* registro, const char* campo) {
        return [registro, campo](TPasseioEFD& p) {
            InsereClausulaIN(14, Variant(p.Linha(registro)->FieldByName(campo).AsString()));
            InsereClausulaIN(10, Variant(p.Linha(registro)->FieldByName("COD_ITEM").AsString()));
            InsereClausulaIN(15, Variant(p.Linha(registro)->FieldByName("COD_ITEM").AsString()));
        };
    };
    r.Passos["registra_k230"] = documento("K230", "COD_DOC_OP");
    r.Passos["registra_k260"] = documento("K260", "COD_OP_OS");
    // An item of joint production, with its document, and in key 92 for the
    // consumption queries of the document that follow.
    r.Passos["registra_k291"] = [](TPasseioEFD& p) {
        TQuery& k291 = *p.Linha("K291");
        const std::string item = k291.FieldByName("COD_ITEM").AsString();
        InsereClausulaIN(14, Variant(p.Linha("K290")->FieldByName("COD_DOC_OP").AsString()));
        InsereClausulaIN(10, Variant(item));
        InsereClausulaIN(15, Variant(item));
        p.Gerador().RegistrarItemConjunto(item, k291.FieldByName("QTDE_ENC").AsFloat());
    };
    // Items of the third parties' processing and of the joint production's own.
    for (const char* registro : {"K250", "K301"})
        r.Passos["registra_" + LowerCaseAscii(registro)] = [registro](TPasseioEFD& p) {
            InsereClausulaIN(10, Variant(p.Linha(registro)->FieldByName("COD_ITEM").AsString()));
        };
    for (const char* registro : {"K235", "K255", "K265", "K292", "K302"})
        r.Passos["registra_consumo_" + LowerCaseAscii(registro)] = [registro](TPasseioEFD& p) {
            RegistrarConsumo(*p.Linha(registro));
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
    // A file of the company alone reads the orders of the company alone.
    q.ParamByName("p_consolidar_empresa_cnpj").SetInteger(Leiaute().Empresas == TEmpresasEFD::Empresa ? 0 : 1);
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
    if (Leiaute().AlimentaProducaoK) gera_filhos_blocoK();
    TPasseioEFD(*this, ArvoreCodigosBlocoK(), RegrasCodigosBlocoK(*this)).Percorrer();
}

void TGeradorEFD::BlocoK()
{
    if (Leiaute().BlocoKSoQuandoPedido && OpcoesBlocoK(*this).gera != 1) return;
    TPasseioEFD(*this, ArvoreBlocoK(), RegrasBlocoK(*this)).EscreverBloco();
}

} // namespace korvo
