#include "efd/engine/U_GeradorEFD.h"
#include "db/Query.h"
#include "efd/engine/U_PasseioEFD.h"

namespace korvo {

void DefinirConsultasBlocoE_Proprio(TCatalogoEFD& c);
void DefinirConsultasBlocoE_StDifalIpi(TCatalogoEFD& c);

void DefinirConsultasBlocoE(TCatalogoEFD& c)
{
    DefinirConsultasBlocoE_Proprio(c);
    DefinirConsultasBlocoE_StDifalIpi(c);
    // Fallback for the establishment's activity when block 0's record query is not at hand.
    c.Definir("Q_AtividadeBlocoE", "SELECT COALESCE(a.atividade_preponderante, 0) ind_ativ FROM korvo_fis.apuracao_icms a "
                                   "WHERE a.id_apuracao_icms = :id_apuracao_icms");
}

namespace {

// The current value of a column of another block's open query, or Null.
Variant ColunaAberta(TGeradorEFD& g, const char* consulta, const char* coluna)
{
    if (!g.Catalogo().Contem(consulta)) return Variant();
    TQuery& q = g.Q(consulta);
    if (!q.Active() || q.IsEmpty()) return Variant();
    TField* f = q.FindField(coluna);
    return f ? f->Value() : Variant();
}

const std::string kEstadoDoMes = " ?uf=E200.UF:s ?id_apuracao_icms=:id_apuracao_icms:n periodo";

const char* const kDifalDaLinha = "?id_apuracao_icms=:id_apuracao_icms:n ?uf=E310.uf:s";

// The assessments of the period: own operations (E100), ICMS-ST per state
// (E200), DIFAL and FCP per state (E300) and IPI (E500).
const TArvoreEFD& ArvoreBlocoE()
{
    using L = TLeituraEFD;
    static const TArvoreEFD arvore{'E', {
        {.Registro = "E100", .Vinculo = "periodo"},
        // The period's own assessment: one reading for every E100 row.
        {.Registro = "E110", .Vinculo = "id_apuracao_icms=:id_apuracao_icms:n", .Leitura = L::Aberta},
        {.Registro = "E111", .Vinculo = "id_apuracao_icms=:id_apuracao_icms:n"},
        {.Registro = "E112", .Vinculo = "ID_APURACAO_ICMS_ITEM=E111.id_apuracao_icms_item"},
        {.Registro = "E113", .Vinculo = "ID_APURACAO_ICMS_ITEM=E111.id_apuracao_icms_item"},
        {.Registro = "E115", .Vinculo = "id_apuracao_icms=:id_apuracao_icms:n"},
        {.Registro = "E116", .Vinculo = "id_apuracao_icms=:id_apuracao_icms:n"},
        {.Registro = "E200", .Vinculo = "id_apuracao_icms=:id_apuracao_icms:n periodo"},
        // The first layouts bind their state's substitution rows by the state and the month.
        {.Registro = "E210", .Vinculo = "?id_apuracao_icms_st=E200.id_apuracao_icms_st:n" + kEstadoDoMes},
        {.Registro = "E220", .Vinculo = "?id_apuracao_icms_st=E210.id_apuracao_icms_st:n" + kEstadoDoMes},
        {.Registro = "E250", .Vinculo = "?id_apuracao_icms_st=E200.id_apuracao_icms_st:n" + kEstadoDoMes},
        {.Registro = "E300", .Vinculo = "p_id_apuracao_icms=:id_apuracao_icms:n"},
        // The period's assessments of the state; a state without one of its own takes the row of zeros.
        {.Registro = "E310", .Vinculo = "?id_apuracao_icms=:id_apuracao_icms:n ?uf=E300.UF:s",
         .VinculoSeVazia = "?id_apuracao_icms=:sem_apuracao:n ?uf=E300.UF:s"},
        {.Registro = "E311", .Vinculo = kDifalDaLinha},
        {.Registro = "E316", .Vinculo = kDifalDaLinha},
        // The IPI's lines: one reading for every E500 row, one assessment per period.
        {.Registro = "E500", .Vinculo = "periodo", .Regra = "atividade_industrial"},
        {.Registro = "E510", .Vinculo = "periodo", .Leitura = L::Aberta},
        {.Registro = "E520", .Vinculo = "id_apuracao_icms=:id_apuracao_icms:n", .Leitura = L::Aberta,
         .Primeira = true},
        {.Registro = "E530", .Vinculo = "id_apuracao_icms=:id_apuracao_icms:n", .Leitura = L::Aberta},
    }, "com_movimento"};
    return arvore;
}

TRegrasEFD RegrasBlocoE()
{
    TRegrasEFD r;
    // The block always declares movement: the assessment of the period is written even with no figures.
    r.Condicoes["com_movimento"] = [](TPasseioEFD&) { return true; };
    // IPI, for industrial establishments only (activity 0).
    r.Condicoes["atividade_industrial"] = [](TPasseioEFD& p) {
        TGeradorEFD& g = p.Gerador();
        Variant indAtiv = ColunaAberta(g, "Q_Registro0000", "ind_ativ");
        if (indAtiv.IsNull()) {
            TQuery& atividade = g.Q("Q_AtividadeBlocoE");
            atividade.Close();
            atividade.ParamByName("id_apuracao_icms").SetInteger(g.Entrada.IdApuracaoIcms);
            atividade.Open();
            indAtiv = atividade.IsEmpty() ? Variant() : atividade.Fields(0).Value();
            atividade.Close();
        }
        return !indAtiv.IsNull() && indAtiv.AsInteger() == 0;
    };
    // Up to 2.0.11 whatever the activity.
    r.Condicoes["ipi_em_toda_atividade"] = [](TPasseioEFD&) { return true; };
    r.Valores["sem_apuracao"] = [](TPasseioEFD&) { return Variant(0); };
    return r;
}

} // namespace

void TGeradorEFD::BlocoE()
{
    TPasseioEFD(*this, ArvoreBlocoE(), RegrasBlocoE()).EscreverBloco();
}

} // namespace korvo
