#include "efd/engine/U_GeradorEFD.h"
#include "core/Strings.h"
#include "db/Query.h"
#include "efd/engine/U_GeradorEFD_Bloco0_Sql.h"
#include "efd/engine/U_GeradorEFD_BlocoC_Mes.h"
#include "frame/dados/U_RotinasBanco.h"

#include <set>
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

std::string TGeradorEFD::EscolherInscricao(const std::string& tipo, const std::string& origem, const std::string& uf,
                                           const std::string& inscricao, double idEntidade)
{
    if (tipo != "J" || origem == "FE") return inscricao;
    Variant validar = ValorConfig("validar_inscricao_estadual");
    if (validar.IsNull() || validar.AsInteger() != 1) return inscricao;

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

void TGeradorEFD::Bloco0()
{
    TArquivoEFD& a = Arquivo();

    TQuery& q0000 = AbrirRegistro0000();
    if (!q0000.IsEmpty()) a.GravarRegistro(q0000);
    a.Armazenar("0000");

    RegistrarCodigos1400();

    // 0001 by the row writer, so that 0000 stays in the block's line count.
    TQuery& q0001 = Q("Q_Registro0001");
    Reabrir(q0001);
    a.GravarRegistro(q0001);
    a.Armazenar("0001");
    q0001.Close();

    if (Tem("0002")) {
        TQuery& q0002 = Q("Q_Registro0002");
        q0002.Close();
        q0002.ParamByName("id_apuracao_icms").SetInteger(Entrada.IdApuracaoIcms);
        q0002.Open();
        if (!q0002.IsEmpty()) {
            a.GravarRegistro(q0002);
            a.Armazenar("0002");
        }
        q0002.Close();
    }

    TQuery& q0005 = Q("Q_Registro0005");
    q0005.Close();
    q0005.ParamByName("id_apuracao_icms").SetInteger(Entrada.IdApuracaoIcms);
    q0005.Open();
    if (!q0005.IsEmpty()) a.GravarRegistro(q0005);
    a.Armazenar("0005");
    q0005.Close();

    TQuery& q0100 = Q("Q_Registro0100");
    q0100.Close();
    q0100.ParamByName("id_apuracao_icms").SetInteger(Entrada.IdApuracaoIcms);
    q0100.Open();
    if (!q0100.IsEmpty()) {
        LerCodigosDoMes(*this);

        // 0015: the registration chosen for each ICMS-ST state.
        Q("Q_Limpar_inscricao_estadual_0015").ExecSQL();
        v_inscricao_estadual.clear();
        TQuery& cand = Q("Q_inscricao_estadual_0015");
        cand.Close();
        Periodo(cand, Entrada);
        cand.Open();
        TQuery& inc15 = Q("Q_Incluir_inscricao_estadual_0015");
        for (; !cand.Eof(); cand.Next()) {
            // The company's own substitute registration: a trading partner's
            // registration must never take its place.
            v_inscricao_estadual = Texto(cand, "id_st");
            inc15.ParamByName("UF_DEST").SetString(Texto(cand, "uf_st"));
            inc15.ParamByName("INSCRICAO_ESTADUAL_DEST").SetString(v_inscricao_estadual);
            inc15.ExecSQL();
        }
        cand.Close();
        TQuery& q0015 = Q("Q_Registro0015");
        Reabrir(q0015);
        GravarTodos(q0015);
        a.Armazenar("0015");
        q0015.Close();

        a.GravarRegistro(q0100);
        a.Armazenar("0100");
        Q("Q_Limpar_Inscricao_0150").ExecSQL();

        if (Tem("K001") && q0000.Active() && !q0000.IsEmpty() && q0000.FieldByName("gera_bloco_k").AsInteger() == 1)
            RegistrarCodigosBlocoK();
        RegistrarCodigos1601();
        RegistrarCodigosExportacao();
        RegistrarCodigosC160();
        RegistrarCodigosE113();

        // 0150: one staged row per participant with its chosen registration.
        v_inscricao_estadual.clear();
        TQuery& part = Q("Q_Inscricao_0150");
        part.Close();
        Periodo(part, Entrada);
        part.Open();
        TQuery& inc = Q("Q_Incluir_Inscricao_0150");
        for (; !part.Eof(); part.Next()) {
            v_inscricao_estadual = EscolherInscricao(Texto(part, "tipo"), Texto(part, "origem"), Texto(part, "uf"),
                                                     Texto(part, "ie"), part.FieldByName("id_entidade").AsFloat());
            // Layouts that keep the texts as the query gives them cut at 0.
            auto cortaEm = [&](const char* campo, int n) {
                return n > 0 ? Corta(Texto(part, campo), static_cast<size_t>(n)) : Texto(part, campo);
            };
            // Street and district never pass the 60 characters of their fields.
            auto corta = [&](const char* campo) { return cortaEm(campo, 60); };
            inc.ParamByName("INSCRICAO_ESTADUAL_DEST").SetString(v_inscricao_estadual);
            inc.ParamByName("TIPO_DEST").SetString(Texto(part, "tipo"));
            inc.ParamByName("ID_ENTIDADE_DEST").SetString(Texto(part, "cod_part"));
            inc.ParamByName("NOME_DEST").SetString(cortaEm("nome", Leiaute().CorteNome0150));
            inc.ParamByName("CODIGO_PAIS_DEST").SetString(Texto(part, "cod_pais"));
            inc.ParamByName("CNPJ_DEST").SetString(Texto(part, "cnpj"));
            inc.ParamByName("CPF_DEST").SetString(Texto(part, "cpf"));
            inc.ParamByName("CODIGO_MUNICIPIO_DEST").SetString(Texto(part, "cod_mun"));
            inc.ParamByName("SUFRAMA_DEST").SetString(Texto(part, "suframa"));
            inc.ParamByName("LOGRADOURO_DEST").SetString(corta("END"));
            inc.ParamByName("NUMERO_DEST").SetString(cortaEm("num", Leiaute().CorteNumero0150));
            inc.ParamByName("BAIRRO_DEST").SetString(corta("bairro"));
            inc.ParamByName("CODIGO_CLIENTE").SetString(Texto(part, "codigo_cliente"));
            inc.ExecSQL();
        }

        TQuery& q0150 = Q("Q_Registro0150");
        Reabrir(q0150);
        GravarTodos(q0150);
        a.Armazenar("0150");
        q0150.Close();

        if (Tem("0210")) RegistrarComponentes();

        TQuery& q0190 = Q("Q_Registro0190");
        q0190.Close();
        Periodo(q0190, Entrada);
        q0190.ParamByName("enviar_inventario").SetString(Opcoes.GerarBlocoH ? "S" : "N");
        // The inventory's own option: stored rows only when they are edited.
        q0190.ParamByName("ultimo_processamento").SetString(Opcoes.InventarioSalvoNoBlocoH() ? "S" : "N");
        q0190.ParamByName("situacao").SetString(Opcoes.NaoIncluirInativos ? "B" : "T");
        q0190.Open();
        GravarTodos(q0190);
        a.Armazenar("0190");
        q0190.Close();

        TQuery& q0200 = Q("Q_Registro0200");
        TQuery& q0205 = Q("Q_Registro0205");
        // The conversions of every material of the month, read once and kept
        // (a few rows per material), each material's written under its item.
        TQuery& q0220 = Q("Q_Registro0220" + SufixoMes());
        q0220.Close();
        Periodo(q0220, Entrada);
        q0220.Open();
        q0200.Close();
        Periodo(q0200, Entrada);
        q0200.ParamByName("id_apuracao_icms").SetInteger(Entrada.IdApuracaoIcms);
        q0200.ParamByName("gera_bloco_1400")
            .SetInteger(q0000.Active() && !q0000.IsEmpty() ? q0000.FieldByName("gera_bloco_1400").AsInteger() : 0);
        q0200.Open();
        GravarTodos(q0200, [&] {
            q0205.Close();
            q0205.ParamByName("CODIGO_PRODUTO").SetString(Texto(q0200, "cod_item"));
            q0205.ParamByName("DATA_INICIO").SetDate(Entrada.DataInicial);
            q0205.ParamByName("DATA_FINAL").SetDate(Entrada.DataFinal);
            AbrePreparada(q0205);
            if (!q0205.IsEmpty()) a.GravarRegistro(q0205);
            q0205.Close();
            if (Tem("0210") && TemConsumoPadrao(Texto(q0200, "tipo_item"))) {
                TQuery& q0210 = AbrirComponentes(Texto(q0200, "cod_item"));
                GravarTodos(q0210);
                q0210.Close();
            }
            TField& material = q0200.FieldByName("codigo_material");
            if (material.IsNull() || q0220.IsEmpty()) return;
            const int64_t codigo = material.AsLargeInt();
            bool doMaterial = false;
            for (q0220.First(); !q0220.Eof(); q0220.Next()) {
                const bool deste = q0220.FieldByName("CODIGO_MATERIAL_").AsLargeInt() == codigo;
                if (!deste && doMaterial) break;  // in material order: its rows are together
                doMaterial = deste;
                if (deste) a.GravarRegistro(q0220);
            }
        });
        a.ArmazenarComFilhos("0200");
        q0200.Close();
        q0220.Close();

        // CIAP tables only when block G has assets (its G110 query).
        bool temG110 = false;
        if (Catalogo().Contem("Q_RegistroG110")) {
            TQuery& g110 = Q("Q_RegistroG110");
            g110.Close();
            for (const char* p : {"data_inicial", "data_final"})
                if (TParam* par = g110.Params().FindParam(p))
                    par->SetDate(std::string(p) == "data_inicial" ? Entrada.DataInicial : Entrada.DataFinal);
            g110.Open();
            temG110 = !g110.IsEmpty();
        }
        bool tem0305 = false;
        if (temG110) {
            TQuery& q0300 = Q("Q_Registro0300");
            TQuery& q0305 = Q("Q_Registro0305");
            q0300.Close();
            Periodo(q0300, Entrada);
            q0300.Open();
            GravarTodos(q0300, [&] {
                AbreFilho(q0305, "ID_BEM", q0300.FieldByName("id_bem").AsFloat());
                tem0305 = !q0305.IsEmpty();
                if (tem0305) a.GravarRegistro(q0305);
            });
            a.ArmazenarComFilhos("0300");
            q0300.Close();
        }

        for (const auto& [nome, registro] : {std::pair{"Q_Registro0400", "0400"}, {"Q_Registro0450", "0450"},
                                             {"Q_Registro0460", "0460"}}) {
            TQuery& q = Q(nome);
            q.Close();
            Periodo(q, Entrada);
            q.Open();
            GravarTodos(q);
            a.Armazenar(registro);
            q.Close();
        }

        if (temG110) {
            TQuery& q0500 = Q("Q_Registro0500");
            q0500.Close();
            Periodo(q0500, Entrada);
            q0500.Open();
            GravarTodos(q0500);
            a.Armazenar("0500");
            q0500.Close();
            if (tem0305) {
                TQuery& q0600 = Q("Q_Registro0600");
                q0600.Close();
                Periodo(q0600, Entrada);
                q0600.Open();
                GravarTodos(q0600);
                a.Armazenar("0600");
                q0600.Close();
            }
        }
    }

    LimpaClausulaIN(3);
    a.FecharBloco('0');
}

} // namespace korvo
