#include "efd/engine/U_GeradorEFD.h"
#include "core/Strings.h"
#include "db/Query.h"
#include "efd/engine/U_GeradorEFD_Bloco0_Sql.h"
#include "efd/engine/U_GeradorEFD_BlocoC_Mes.h"
#include "efd/engine/U_PasseioEFD.h"
#include "frame/dados/U_RotinasBanco.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace korvo {

namespace {

// The period, for the queries that name it (lists read from the month's
// tuples alone do not).
void Periodo(TQuery& q, const TEntradaEFD& e)
{
    if (TParam* p = q.Params().FindParam("data_inicial")) p->SetDate(e.DataInicial);
    if (TParam* p = q.Params().FindParam("data_final")) p->SetDate(e.DataFinal);
}

void Reabrir(TQuery& q)
{
    q.Close();
    q.Open();
}

std::string Texto(TQuery& q, const char* campo) { return Trim(q.FieldByName(campo).AsString()); }

bool SoDigitos(const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; }

// The first n characters of a UTF-8 text.
std::string Corta(const std::string& s, size_t n)
{
    size_t i = 0, chars = 0;
    while (i < s.size() && chars < n) {
        ++chars;
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    }
    return s.substr(0, i);
}

// The session's work memory at least the value given for a scope, the
// earlier setting back after it.
class TMemoriaDeTrabalho {
public:
    TMemoriaDeTrabalho(TGeradorEFD& g, const char* valor) : g_(g)
    {
        TQuery& q = g_.Q("Q_MemoriaDeTrabalho");
        q.Close();
        q.ParamByName("valor").SetString(valor);
        q.Open();
        anterior_ = q.FieldByName("anterior").AsString();
        q.Close();
    }
    ~TMemoriaDeTrabalho()
    {
        try {
            TQuery& q = g_.Q("Q_MemoriaDeTrabalho_Restaurar");
            q.Close();
            q.ParamByName("valor").SetString(anterior_);
            q.Open();
            q.Close();
        } catch (...) {
            // An aborted transaction gives the setting back itself.
        }
    }
    TMemoriaDeTrabalho(const TMemoriaDeTrabalho&) = delete;
    TMemoriaDeTrabalho& operator=(const TMemoriaDeTrabalho&) = delete;

private:
    TGeradorEFD& g_;
    std::string anterior_;
};

// The month's item rows reduced to the tuples that block 0's lists read,
// anew for each run.
void LerCodigosDoMes(TGeradorEFD& g)
{
    TQuery& existe = g.Q("Q_CodigosMes_Existe");
    Reabrir(existe);
    const bool criada = existe.Fields(0).AsBoolean();
    existe.Close();
    if (!criada) g.Q("Q_CodigosMes_Criar").ExecSQL();
    g.Q("Q_CodigosMes_Limpar").ExecSQL();
    TQuery& mes = g.Q("Q_CodigosMes");
    Periodo(mes, g.Entrada);
    {
        // The planner expects far more tuples than a month has: with room
        // for them it reduces every kind in hash tables in the one pass
        // instead of sorting the month's rows for some of them.
        TMemoriaDeTrabalho memoria(g, "64MB");
        mes.ExecSQL();
    }
    g.Q("Q_CodigosMes_Analisar").ExecSQL();
}

} // namespace

bool TGeradorEFD::ValidaInscricoes()
{
    const Variant validar = ValorConfig("validar_inscricao_estadual");
    return !validar.IsNull() && validar.AsInteger() == 1;
}

std::string TGeradorEFD::EscolherInscricao(const std::string& tipo, const std::string& origem, const std::string& uf,
                                           const std::string& inscricao, double idEntidade)
{
    if (tipo != "J" || origem == "FE") return inscricao;
    return EscolherInscricao(tipo, origem, uf, inscricao, idEntidade, ValidaInscricoes());
}

std::string TGeradorEFD::EscolherInscricao(const std::string& tipo, const std::string& origem, const std::string& uf,
                                           const std::string& inscricao, double idEntidade, bool validar)
{
    if (tipo != "J" || origem == "FE" || !validar) return inscricao;

    TQuery& ent = Q("Q_entidade");
    auto daEntidade = [&](bool sempreValidar) {
        ent.Close();
        ent.ParamByName("id_entidade").SetFloat(idEntidade);
        ent.Open();
        std::string id = Trim(ent.FieldByName("id_st").AsString());
        std::string ufEnt = Trim(ent.FieldByName("uf_st").AsString());
        // An exempt party has no registration to be wrong: declared without one, never reported.
        const bool isento = ent.FieldByName("isento").AsString() == "S";
        ent.Close();
        if (!isento && (sempreValidar || id != inscricao) && ValidaInscricaoEstadual(id, ufEnt) == 1)
            IncluirClausulaIN(7, "I", idEntidade);
        return id;
    };

    if (ValidaInscricaoEstadual(inscricao, uf) == 1) return daEntidade(true);
    if (uf != "PE") return inscricao;
    return daEntidade(false);
}

void TGeradorEFD::RegistrarCodigosE113()
{
    if (!Tem("E113") || !Catalogo().Contem("Q_RegistroE111") || !Catalogo().Contem("Q_RegistroE113")) return;
    TQuery& e111 = Q("Q_RegistroE111");
    TQuery& e113 = Q("Q_RegistroE113");
    TQuery& entidade = Q("Q_EntidadeDoCodigo");
    TQuery& material = Q("Q_MaterialE113");
    e111.Close();
    e111.ParamByName("id_apuracao_icms").SetInteger(Entrada.IdApuracaoIcms);
    e111.Open();
    for (; !e111.Eof(); e111.Next()) {
        e113.Close();
        e113.ParamByName("ID_APURACAO_ICMS_ITEM").SetValue(e111.FieldByName("id_apuracao_icms_item").Value());
        AbrePreparada(e113);
        for (; !e113.Eof(); e113.Next()) {
            // The participant by its code, the item as a material ("M" and its code) with its unit.
            const std::string part = Texto(e113, "COD_PART");
            if (SoDigitos(part)) {
                entidade.Close();
                entidade.ParamByName("codigo").SetString(part);
                AbrePreparada(entidade);
                if (!entidade.IsEmpty()) RegistrarCodigo(TCodigoEFD::Participante, Variant(entidade.Fields(0).AsFloat()));
                entidade.Close();
            }
            const std::string item = Texto(e113, "COD_ITEM");
            if (item.empty() || item[0] != 'M' || !SoDigitos(item.substr(1))) continue;
            material.Close();
            material.ParamByName("codigo").SetString(item.substr(1));
            AbrePreparada(material);
            if (!material.IsEmpty()) {
                RegistrarCodigo(TCodigoEFD::Material, Variant(material.FieldByName("codigo_material").AsFloat()));
                const std::string unidade = Trim(material.FieldByName("unidade_medida").AsString());
                if (!unidade.empty()) RegistrarCodigo(TCodigoEFD::Unidade, Variant(unidade));
            }
            material.Close();
        }
    }
    e113.Close();
    e111.Close();
}

bool TGeradorEFD::TemConsumoPadrao(const std::string& tipoItem)
{
    TQuery& q0000 = Q("Q_Registro0000");
    if (!q0000.Active() || q0000.IsEmpty()) return false;
    return q0000.FieldByName("gera_bloco_k").AsInteger() == 1 && q0000.FieldByName("bloco_k_completo").AsInteger() == 0 &&
           (tipoItem == "03" || tipoItem == "04");
}

TQuery& TGeradorEFD::AbrirComponentes(const std::string& codigoProduto)
{
    TQuery& q = Q("Q_Registro0210");
    q.Close();
    q.ParamByName("codigo_produto").SetString(codigoProduto);
    AbrePreparada(q);
    return q;
}

void TGeradorEFD::RegistrarComponentes()
{
    // The items as block 0 lists them so far; each component of an item with
    // standard consumption is listed too, and so, level after level, are the
    // components of the components that have it: no 0210 line names an item
    // without its own 0200 line.
    std::vector<std::string> pendentes;
    std::set<std::string> vistos;
    TQuery& q0200 = Q("Q_Registro0200");
    q0200.Close();
    Periodo(q0200, Entrada);
    q0200.ParamByName("id_apuracao_icms").SetInteger(Entrada.IdApuracaoIcms);
    TQuery& q0000 = Q("Q_Registro0000");
    q0200.ParamByName("gera_bloco_1400")
        .SetInteger(q0000.Active() && !q0000.IsEmpty() ? q0000.FieldByName("gera_bloco_1400").AsInteger() : 0);
    q0200.Open();
    for (; !q0200.Eof(); q0200.Next()) {
        const std::string item = Texto(q0200, "cod_item");
        if (TemConsumoPadrao(Texto(q0200, "tipo_item")) && vistos.insert(item).second) pendentes.push_back(item);
    }
    q0200.Close();
    while (!pendentes.empty()) {
        const std::string item = pendentes.back();
        pendentes.pop_back();
        TQuery& q0210 = AbrirComponentes(item);
        for (; !q0210.Eof(); q0210.Next()) {
            const std::string componente = Texto(q0210, "COD_ITEM_COMP");
            const double material = q0210.FieldByName("CODIGO_MATERIAL").AsFloat();
            // A material without a product is named, and declared, by its material code.
            if (componente == "M" + std::to_string(static_cast<long long>(material))) {
                RegistrarCodigo(TCodigoEFD::Material, Variant(material));
            } else {
                RegistrarCodigo(TCodigoEFD::Produto, Variant(componente));
                if (TemConsumoPadrao(Texto(q0210, "TIPO_ITEM")) && vistos.insert(componente).second)
                    pendentes.push_back(componente);
            }
            const std::string unidade = Texto(q0210, "CODIGO_UNIDADE_MEDIDA");
            if (!unidade.empty()) RegistrarCodigo(TCodigoEFD::Unidade, Variant(unidade));
        }
        q0210.Close();
    }
}

TQuery& TGeradorEFD::AbrirRegistro0000()
{
    TQuery& q0000 = Q("Q_Registro0000");
    q0000.Close();
    q0000.ParamByName("id_apuracao_icms").SetInteger(Entrada.IdApuracaoIcms);
    q0000.ParamByName("codigo_finalidade").SetInteger(Opcoes.Finalidade);
    q0000.Open();
    return q0000;
}

namespace {

// 0015: the registration chosen for each ICMS-ST state.
void Inscricoes0015(TGeradorEFD& g)
{
    g.Q("Q_Limpar_inscricao_estadual_0015").ExecSQL();
    g.v_inscricao_estadual.clear();
    TQuery& cand = g.Q("Q_inscricao_estadual_0015");
    cand.Close();
    Periodo(cand, g.Entrada);
    cand.Open();
    TLinhasEmArranjos linhas(g.Q("Q_Incluir_inscricao_estadual_0015"), {"UF_DEST", "INSCRICAO_ESTADUAL_DEST"});
    for (; !cand.Eof(); cand.Next()) {
        // The company's own substitute registration: a trading partner's
        // registration must never take its place.
        g.v_inscricao_estadual = Texto(cand, "id_st");
        linhas.Linha({Texto(cand, "uf_st"), g.v_inscricao_estadual});
    }
    cand.Close();
    linhas.Incluir();
}

// 0150: one staged row per participant with its chosen registration.
void Inscricoes0150(TGeradorEFD& g)
{
    g.v_inscricao_estadual.clear();
    TQuery& part = g.Q("Q_Inscricao_0150");
    part.Close();
    part.UniDirectional = true;  // a participant a row, read once: never held whole
    Periodo(part, g.Entrada);
    part.Open();
    TLinhasEmArranjos linhas(g.Q("Q_Incluir_Inscricao_0150"),
                             {"INSCRICAO_ESTADUAL_DEST", "TIPO_DEST", "ID_ENTIDADE_DEST", "NOME_DEST",
                              "CODIGO_PAIS_DEST", "CNPJ_DEST", "CPF_DEST", "CODIGO_MUNICIPIO_DEST", "SUFRAMA_DEST",
                              "LOGRADOURO_DEST", "NUMERO_DEST", "BAIRRO_DEST", "CODIGO_CLIENTE"});
    const bool validar = TGeradorEFD::ValidaInscricoes();  // once for the run's participants
    for (; !part.Eof(); part.Next()) {
        g.v_inscricao_estadual = g.EscolherInscricao(Texto(part, "tipo"), Texto(part, "origem"), Texto(part, "uf"),
                                                     Texto(part, "ie"), part.FieldByName("id_entidade").AsFloat(),
                                                     validar);
        // Layouts that keep the texts as the query gives them cut at 0.
        auto cortaEm = [&](const char* campo, int n) {
            return n > 0 ? Corta(Texto(part, campo), static_cast<size_t>(n)) : Texto(part, campo);
        };
        // Street and district never pass the 60 characters of their fields.
        auto corta = [&](const char* campo) { return cortaEm(campo, 60); };
        linhas.Linha({g.v_inscricao_estadual, Texto(part, "tipo"), Texto(part, "cod_part"),
                      cortaEm("nome", g.Leiaute().CorteNome0150), Texto(part, "cod_pais"), Texto(part, "cnpj"),
                      Texto(part, "cpf"), Texto(part, "cod_mun"), Texto(part, "suframa"), corta("END"),
                      cortaEm("num", g.Leiaute().CorteNumero0150), corta("bairro"), Texto(part, "codigo_cliente")});
    }
    linhas.Incluir();
}

// The file's identification and tables. The identification (0000) stays open:
// later blocks read its row. The tables are written only for a company with
// its accountant (0100); the CIAP tables only when block G has assets.
const TArvoreEFD& ArvoreBloco0()
{
    static const TArvoreEFD arvore{
        .Bloco = '0',
        .Nos = {
            {.Registro = "0000", .Vinculo = "id_apuracao_icms=:id_apuracao_icms:n codigo_finalidade=:finalidade:n",
             .Primeira = true, .Mantida = true},
            {.Registro = "0001", .Primeira = true, .Passo = "codigos_1400"},
            {.Registro = "0002", .Vinculo = "id_apuracao_icms=:id_apuracao_icms:n", .Primeira = true},
            {.Registro = "0005", .Vinculo = "id_apuracao_icms=:id_apuracao_icms:n", .Primeira = true},
            {.Registro = "0015", .Regra = "com_0100", .Passo = "codigos_do_mes inscricoes_0015"},
            {.Registro = "0100", .Vinculo = "id_apuracao_icms=:id_apuracao_icms:n", .Regra = "com_0100", .Primeira = true},
            {.Registro = "0150", .Regra = "com_0100", .Leitura = TLeituraEFD::Corrente,
             .Passo = "limpar_0150 codigos_bloco_k codigos_1601 codigos_exportacao codigos_c160 codigos_e113 inscricoes_0150"},
            {.Registro = "0190",
             .Vinculo = "periodo enviar_inventario=:enviar_inventario:s ultimo_processamento=:ultimo_processamento:s"
                        " situacao=:situacao:s",
             .Regra = "com_0100", .Passo = "componentes"},
            {.Registro = "0200", .Vinculo = "periodo id_apuracao_icms=:id_apuracao_icms:n gera_bloco_1400=:gera_bloco_1400:n",
             .Regra = "com_0100", .Leitura = TLeituraEFD::Corrente, .PassoPorLinha = "ncm_ausente"},
            // The month's description changes read once, each item's latest under it.
            {.Registro = "0205", .Vinculo = "periodo", .Leitura = TLeituraEFD::Aberta, .Primeira = true,
             .Grupo = "COD_ITEM_=0200.cod_item:t"},
            {.Registro = "0210", .Vinculo = "codigo_produto=0200.cod_item:t", .Regra = "consumo_padrao"},
            // The conversions of every material of the month, read once and kept
            // (a few rows per material), each material's written under its item.
            {.Registro = "0220", .Vinculo = "periodo", .Leitura = TLeituraEFD::Aberta,
             .Consulta = "Q_Registro0220" + SufixoMes(), .Grupo = "CODIGO_MATERIAL_=0200.codigo_material:i"},
            {.Registro = "0300", .Vinculo = "periodo", .Regra = "ciap"},
            {.Registro = "0305", .Vinculo = "ID_BEM=0300.id_bem:i", .Primeira = true},
            {.Registro = "0400", .Vinculo = "periodo", .Regra = "com_0100"},
            {.Registro = "0450", .Vinculo = "periodo", .Regra = "com_0100"},
            {.Registro = "0460", .Vinculo = "periodo", .Regra = "com_0100"},
            // The accounts of the CIAP assets and those the month's lines name.
            {.Registro = "0500", .Vinculo = "periodo ciap=:ciap:n ?conta_inventario=:conta_inventario:s", .Regra = "com_0100"},
            {.Registro = "0600", .Vinculo = "periodo", .Regra = "ciap_com_0305"},
        },
        .AberturaPorRegistro = true,
        .Fim = "limpar_chave_3",
    };
    return arvore;
}

TRegrasEFD RegrasBloco0()
{
    TRegrasEFD r;
    // A registration pass's codes are written once it has run: nothing it reads takes them.
    auto passo = [&r](const char* nome, void (TGeradorEFD::*f)()) {
        r.Passos[nome] = [f](TPasseioEFD& p) {
            TGeradorEFD& g = p.Gerador();
            g.RegistrarEmLote([&g, f] { (g.*f)(); });
        };
    };
    passo("codigos_1400", &TGeradorEFD::RegistrarCodigos1400);
    passo("codigos_1601", &TGeradorEFD::RegistrarCodigos1601);
    passo("codigos_exportacao", &TGeradorEFD::RegistrarCodigosExportacao);
    passo("codigos_c160", &TGeradorEFD::RegistrarCodigosC160);
    passo("codigos_e113", &TGeradorEFD::RegistrarCodigosE113);
    r.Passos["codigos_bloco_k"] = [](TPasseioEFD& p) {
        TGeradorEFD& g = p.Gerador();
        const Variant geraBlocoK = p.Valor("0000", "gera_bloco_k");
        if (g.Tem("K001") && !geraBlocoK.IsNull() && geraBlocoK.AsInteger() == 1) g.RegistrarCodigosBlocoK();
    };
    // The items' components name codes that 0190 and 0200 list.
    r.Passos["componentes"] = [](TPasseioEFD& p) {
        TGeradorEFD& g = p.Gerador();
        if (g.Tem("0210")) g.RegistrarEmLote([&g] { g.RegistrarComponentes(); });
    };
    r.Passos["codigos_do_mes"] = [](TPasseioEFD& p) { LerCodigosDoMes(p.Gerador()); };
    r.Passos["inscricoes_0015"] = [](TPasseioEFD& p) { Inscricoes0015(p.Gerador()); };
    r.Passos["limpar_0150"] = [](TPasseioEFD& p) { p.Gerador().Q("Q_Limpar_Inscricao_0150").ExecSQL(); };
    r.Passos["inscricoes_0150"] = [](TPasseioEFD& p) { Inscricoes0150(p.Gerador()); };
    r.Passos["limpar_chave_3"] = [](TPasseioEFD&) { LimpaClausulaIN(3); };
    // The items whose missing NCM the line leaves blank, for the inconsistency report.
    r.Passos["ncm_ausente"] = [](TPasseioEFD& p) {
        TQuery& q0200 = *p.Linha("0200");
        if (TField* f = q0200.FindField("material_sem_ncm"); f && !f->IsNull()) IncluirClausulaIN(8, "I", f->AsFloat());
        if (TField* f = q0200.FindField("descricao_sem_ncm"); f && !f->IsNull()) InsereClausulaIN(9, Variant(f->AsString()));
    };

    r.Valores["conta_inventario"] = [](TPasseioEFD& p) { return Variant(p.Gerador().ContaInventario); };
    r.Valores["finalidade"] = [](TPasseioEFD& p) { return Variant(p.Gerador().Opcoes.Finalidade); };
    r.Valores["gera_bloco_1400"] = [](TPasseioEFD& p) {
        const Variant v = p.Valor("0000", "gera_bloco_1400");
        return v.IsNull() ? Variant(0) : v;
    };
    r.Valores["enviar_inventario"] = [](TPasseioEFD& p) {
        return Variant(std::string(p.Gerador().Opcoes.GerarBlocoH ? "S" : "N"));
    };
    // The inventory's own option: stored rows only when they are edited.
    r.Valores["ultimo_processamento"] = [](TPasseioEFD& p) {
        return Variant(std::string(p.Gerador().Opcoes.InventarioSalvoNoBlocoH() ? "S" : "N"));
    };
    r.Valores["situacao"] = [](TPasseioEFD& p) {
        return Variant(std::string(p.Gerador().Opcoes.NaoIncluirInativos ? "B" : "T"));
    };

    r.Condicoes["com_0100"] = [](TPasseioEFD& p) { return p.TemLinhas("0100"); };
    r.Condicoes["consumo_padrao"] = [](TPasseioEFD& p) {
        return p.Gerador().TemConsumoPadrao(p.Texto("0200", "tipo_item"));
    };
    // Block G's assets, asked once; its query stays open for block G.
    auto ciap = std::make_shared<std::optional<bool>>();
    r.Condicoes["ciap"] = [ciap](TPasseioEFD& p) {
        if (!p.TemLinhas("0100")) return false;
        if (!ciap->has_value()) {
            TGeradorEFD& g = p.Gerador();
            bool tem = false;
            if (g.Catalogo().Contem("Q_RegistroG110")) {
                TQuery& g110 = g.Q("Q_RegistroG110");
                g110.Close();
                Periodo(g110, g.Entrada);
                g110.Open();
                tem = !g110.IsEmpty();
            }
            *ciap = tem;
        }
        return **ciap;
    };
    r.Valores["ciap"] = [c = r.Condicoes["ciap"]](TPasseioEFD& p) { return Variant(c(p) ? 1 : 0); };
    // Cost centres where a 0305 line was written: its query lists those the 0305 lines name.
    r.Condicoes["ciap_com_0305"] = [c = r.Condicoes["ciap"]](TPasseioEFD& p) {
        return c(p) && p.Gerador().Tem("0305") && p.TemLinhas("0300");
    };
    return r;
}

} // namespace

void TGeradorEFD::Bloco0()
{
    TPasseioEFD(*this, ArvoreBloco0(), RegrasBloco0()).EscreverBloco();
}

} // namespace korvo
