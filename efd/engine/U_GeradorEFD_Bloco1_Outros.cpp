// Block 1: other information.
#include "efd/engine/U_GeradorEFD.h"
#include "core/Strings.h"
#include "db/Query.h"
#include "efd/engine/U_PasseioEFD.h"
#include "frame/dados/U_RotinasBanco.h"

namespace korvo {

void DefinirConsultasBloco1_Contingencia(TCatalogoEFD& c);
void DefinirConsultasBloco1_Exportacao(TCatalogoEFD& c);
void DefinirConsultasBloco1_Dipam(TCatalogoEFD& c);
void DefinirConsultasBloco1_Recebimentos(TCatalogoEFD& c);

namespace {

TQuery& AbrirPorPeriodo(TGeradorEFD& g, const char* nome, bool comApuracao)
{
    TQuery& q = g.Q(nome);
    q.Close();
    q.ParamByName("data_inicial").SetDate(g.Entrada.DataInicial);
    q.ParamByName("data_final").SetDate(g.Entrada.DataFinal);
    if (comApuracao) q.ParamByName("id_apuracao_icms").SetInteger(g.Entrada.IdApuracaoIcms);
    q.Open();
    return q;
}

// GERA_BLOCO_1400 of the open 0000 query, else of the period row.
int GeraBloco1400(TGeradorEFD& g)
{
    if (g.Catalogo().Contem("Q_Registro0000")) {
        TQuery& r0000 = g.Q("Q_Registro0000");
        if (r0000.Active() && !r0000.IsEmpty()) return r0000.FieldByName("GERA_BLOCO_1400").AsInteger();
    }
    TQuery& q = g.Q("Q_Opcao1400");
    q.Close();
    q.ParamByName("id_apuracao_icms").SetInteger(g.Entrada.IdApuracaoIcms);
    q.Open();
    const int gera = q.IsEmpty() ? 0 : q.Fields(0).AsInteger();
    q.Close();
    return gera;
}

TQuery& Abrir1400(TGeradorEFD& g, const char* listaUnidade)
{
    TQuery& q = g.Q("Q_Registro1400");
    q.Close();
    q.ParamByName("data_inicial").SetDate(g.Entrada.DataInicial);
    q.ParamByName("data_final").SetDate(g.Entrada.DataFinal);
    q.ParamByName("gera_bloco_1400").SetInteger(GeraBloco1400(g));
    q.ParamByName("lista_unidade_medida").SetString(listaUnidade);
    q.Open();
    return q;
}

} // namespace

void TGeradorEFD::RegistrarCodigos1400()
{
    // Only for a record the file writes: block 0 declares no code that no record names.
    // Without the period's option the query has no rows: it is not even planned.
    if (!Tem("1400") || GeraBloco1400(*this) != 1) return;
    TQuery& q = Abrir1400(*this, "S");
    while (!q.Eof()) {
        RegistrarCodigo(TCodigoEFD::Unidade, Variant(q.FieldByName("UNIDADE_MEDIDA").AsString()));
        q.Next();
    }
    q.Close();
}

void TGeradorEFD::RegistrarCodigos1601()
{
    // Only for a record the file writes: block 0 declares no code that no record names.
    if (!Tem("1600") && !Tem("1601")) return;
    if (!Tem("1601")) {
        // Card sales totals (1600) name their operator by its entity id.
        TQuery& q = AbrirPorPeriodo(*this, "Q_Registro1600", false);
        for (; !q.Eof(); q.Next())
            if (q.FieldByName("ID_ENTIDADE").AsFloat() > 0)
                RegistrarCodigo(TCodigoEFD::Participante, Variant(q.FieldByName("ID_ENTIDADE").AsFloat()));
        q.Close();
        return;
    }
    TQuery& q = AbrirPorPeriodo(*this, "Q_Registro1601", false);
    TQuery& entidade = Q("Q_EntidadeDoCodigo");
    while (!q.Eof()) {
        // Card receipts name entities by their codes, which key 13 takes as
        // entity ids; bank credits name agencies by their CNPJ.
        const bool cartao = Trim(q.FieldByName("origem").AsString()) == "C";
        for (const char* campo : {"COD_PART", "COD_PART2"}) {
            TField& f = q.FieldByName(campo);
            if (f.IsNull() || f.AsFloat() <= 0) continue;
            if (!cartao) {
                RegistrarCodigo(TCodigoEFD::Participante, Variant(f.AsFloat()));
                continue;
            }
            entidade.Close();
            entidade.ParamByName("codigo").SetString(Trim(f.AsString()));
            entidade.Open();
            if (!entidade.IsEmpty()) RegistrarCodigo(TCodigoEFD::Participante, Variant(entidade.Fields(0).AsFloat()));
            entidade.Close();
        }
        q.Next();
    }
    q.Close();
}

void DefinirConsultasBloco1(TCatalogoEFD& c)
{
    DefinirConsultasBloco1_Contingencia(c);
    DefinirConsultasBloco1_Exportacao(c);
    DefinirConsultasBloco1_Dipam(c);
    DefinirConsultasBloco1_Recebimentos(c);
    // The record 1400 option, when block 0's record query is not at hand.
    c.Definir("Q_Opcao1400", "SELECT COALESCE(a.gera_bloco_1400, 0) GERA_BLOCO_1400 FROM korvo_fis.apuracao_icms a "
                             "WHERE a.id_apuracao_icms = :id_apuracao_icms");
    c.Definir("Q_Registro1001", "SELECT '1001' REG, CASE WHEN CAST(:tem_movimento AS integer) = 1 THEN '0' ELSE '1' END IND_MOV");
    c.Definir("Q_Registro1010",
              "SELECT '1010' REG, CAST(:IND_EXP AS varchar) IND_EXP, 'N' IND_CCRF, 'N' IND_COMB, 'N' IND_USINA, "
              "CAST(:IND_VA AS varchar) IND_VA, 'N' IND_EE, CAST(:IND_CART AS varchar) IND_CART, "
              "CAST(:IND_FORM AS varchar) IND_FORM, 'N' IND_AER, 'N' IND_GIAF1, 'N' IND_GIAF3, 'N' IND_GIAF4, "
              "'N' IND_REST_RESSARC_COMPL_ICMS");
}

namespace {

// Export documents (1100), the values per municipality (1400), card and bank
// receipts (1600 in the older layouts, 1601 from 016) and the documents issued
// in contingency (1700); 1010 tells which of them the file has.
// The export documents, for the file and, with a step on each 1110 row, for the codes block 0 lists.
std::vector<TNoEFD> NosExportacao(const char* passo1110)
{
    return {
        {.Registro = "1100", .Vinculo = "periodo id_apuracao_icms=:id_apuracao_icms:n"},
        {.Registro = "1105", .Vinculo = "periodo id_invoice=1100.id_invoice id_apuracao_icms=:id_apuracao_icms:n"},
        // Its keys come from the 1105 row (its opening event).
        {.Registro = "1110", .Regra = "exportacao_indireta", .PassoPorLinha = passo1110},
    };
}

const TArvoreEFD& ArvoreBloco1()
{
    static const TArvoreEFD arvore = [] {
        TArvoreEFD a{'1',
                     {{.Registro = "1010",
                       .Vinculo = "IND_EXP=:ind_exp:s IND_VA=:ind_va:s IND_CART=:ind_cart:s IND_FORM=:ind_form:s"}},
                     "movimento_1001"};
        for (TNoEFD& n : NosExportacao("")) a.Nos.push_back(std::move(n));
        for (TNoEFD n : std::initializer_list<TNoEFD>{
                 {.Registro = "1400", .Vinculo = "periodo gera_bloco_1400=:gera_bloco_1400:n lista_unidade_medida='N'",
                  .Regra = "gera_1400"},
                 {.Registro = "1600", .Vinculo = "periodo"},
                 {.Registro = "1601", .Vinculo = "periodo"},
                 {.Registro = "1700", .Vinculo = "periodo"},
                 {.Registro = "1710", .Vinculo = "periodo NUM_DOC_INI=1700.NUM_DOC_INI NUM_DOC_FIM=1700.NUM_DOC_FIN"},
             })
            a.Nos.push_back(std::move(n));
        return a;
    }();
    return arvore;
}

const TArvoreEFD& ArvoreCodigosExportacao()
{
    static const TArvoreEFD arvore{'1', NosExportacao("codigos_1110")};
    return arvore;
}

// "S" when the record of the layout has rows.
Variant Indicador(TPasseioEFD& p, std::initializer_list<const char*> registros)
{
    for (const char* r : registros)
        if (p.Gerador().Tem(r)) return Variant(std::string(p.TemLinhas(r) ? "S" : "N"));
    return Variant(std::string("N"));
}

TRegrasEFD RegrasBloco1()
{
    TRegrasEFD r;
    r.Valores["ind_exp"] = [](TPasseioEFD& p) { return Indicador(p, {"1100"}); };
    r.Valores["ind_va"] = [](TPasseioEFD& p) { return Indicador(p, {"1400"}); };
    r.Valores["ind_cart"] = [](TPasseioEFD& p) { return Indicador(p, {"1601", "1600"}); };
    r.Valores["ind_form"] = [](TPasseioEFD& p) { return Indicador(p, {"1700"}); };
    r.Valores["gera_bloco_1400"] = [](TPasseioEFD& p) { return Variant(GeraBloco1400(p.Gerador())); };
    // Without the period's option 1400 has no rows; its sources are not planned (a tenth of a second).
    r.Condicoes["gera_1400"] = [](TPasseioEFD& p) { return GeraBloco1400(p.Gerador()) == 1; };
    // The supplier's documents of an indirect export (NAT_EXP 1).
    r.Condicoes["exportacao_indireta"] = [](TPasseioEFD& p) { return p.Valor("1100", "NAT_EXP").AsInteger() == 1; };
    // The card receipts tell the movement only through 1010.
    r.Condicoes["movimento_1001"] = [](TPasseioEFD& p) {
        bool tem = p.Gerador().Tem("1010") && p.TemLinhas("1010");
        for (const char* reg : {"1100", "1700", "1400"}) tem = p.TemLinhas(reg) || tem;
        return p.IndicadorDaAbertura("Q_Registro1001", "IND_MOV", tem);
    };
    return r;
}

} // namespace

void TGeradorEFD::RegistrarCodigosExportacao()
{
    TRegrasEFD r = RegrasBloco1();
    r.Passos["codigos_1110"] = [](TPasseioEFD& p) {
        TGeradorEFD& g = p.Gerador();
        TQuery& r1110 = *p.Linha("1110");
        // The supplier by its entity id; the line names it by its code.
        if (r1110.FieldByName("ID_ENTIDADE").AsFloat() > 0)
            g.RegistrarCodigo(TCodigoEFD::Participante, Variant(r1110.FieldByName("ID_ENTIDADE").AsFloat()));
        if (!Trim(r1110.FieldByName("UNID").AsString()).empty())
            g.RegistrarCodigo(TCodigoEFD::Unidade, Variant(r1110.FieldByName("UNID").AsString()));
    };
    TPasseioEFD(*this, ArvoreCodigosExportacao(), std::move(r)).Percorrer();
}

void TGeradorEFD::Bloco1()
{
    TPasseioEFD(*this, ArvoreBloco1(), RegrasBloco1()).EscreverBloco();
}

} // namespace korvo
