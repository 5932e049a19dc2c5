#include "efd/engine/U_GeradorEFD.h"
#include "db/Query.h"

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

} // namespace

void TGeradorEFD::BlocoE()
{
    TArquivoEFD& arq = Arquivo();
    const int id = Entrada.IdApuracaoIcms;
    auto abrir = [](TQuery& q, const std::function<void(TQuery&)>& parametros) -> TQuery& {
        q.Close();
        parametros(q);
        q.Open();
        return q;
    };
    auto porPeriodo = [id](TQuery& q) { q.ParamByName("id_apuracao_icms").SetInteger(id); };
    auto porDatas = [this](TQuery& q) {
        q.ParamByName("data_inicial").SetDate(Entrada.DataInicial);
        q.ParamByName("data_final").SetDate(Entrada.DataFinal);
    };

    TQuery& e110 = abrir(Q("Q_RegistroE110"), porPeriodo);
    arq.AbrirBloco('E', true);

    // E100 and the own-operations assessment under it.
    TQuery& e100 = abrir(Q("Q_RegistroE100"), porDatas);
    GravarTodos(e100, [&] {
        e110.First();
        GravarTodos(e110, [&] {
            TQuery& e111 = abrir(Q("Q_RegistroE111"), porPeriodo);
            TQuery& e115 = abrir(Q("Q_RegistroE115"), porPeriodo);
            GravarTodos(e111, [&] {
                auto porEntrada = [&e111](TQuery& q) {
                    q.ParamByName("ID_APURACAO_ICMS_ITEM").SetValue(e111.FieldByName("id_apuracao_icms_item").Value());
                };
                GravarTodos(abrir(Q("Q_RegistroE112"), porEntrada));
                GravarTodos(abrir(Q("Q_RegistroE113"), porEntrada));
            });
            GravarTodos(e115);
            GravarTodos(abrir(Q("Q_RegistroE116"), porPeriodo));
        });
    });
    arq.ArmazenarComFilhos("E100");
    for (const char* q : {"Q_RegistroE110", "Q_RegistroE100", "Q_RegistroE111", "Q_RegistroE112", "Q_RegistroE113",
                          "Q_RegistroE115"})
        Q(q).Close();

    // ICMS-ST, one assessment per state.
    TQuery& e200 = abrir(Q("Q_RegistroE200"), porPeriodo);
    GravarTodos(e200, [&] {
        const int st = e200.FieldByName("id_apuracao_icms_st").AsInteger();
        auto porSt = [st](TQuery& q) { q.ParamByName("id_apuracao_icms_st").SetInteger(st); };
        TQuery& e210 = abrir(Q("Q_RegistroE210"), porSt);
        GravarTodos(e210, [&] {
            const int st210 = e210.FieldByName("id_apuracao_icms_st").AsInteger();
            GravarTodos(abrir(Q("Q_RegistroE220"), [st210](TQuery& q) {
                q.ParamByName("id_apuracao_icms_st").SetInteger(st210);
            }));
        });
        GravarTodos(abrir(Q("Q_RegistroE250"), porSt));
    });

    // DIFAL and FCP per state; a state without an assessment takes the row of zeros.
    TQuery& e300 = abrir(Q("Q_RegistroE300"), [id](TQuery& q) { q.ParamByName("p_id_apuracao_icms").SetInteger(id); });
    GravarTodos(e300, [&] {
        const std::string uf = e300.FieldByName("UF").AsString();
        auto porUf = [uf](int periodo) {
            return [uf, periodo](TQuery& q) {
                q.ParamByName("id_apuracao_icms").SetInteger(periodo);
                q.ParamByName("uf").SetString(uf);
            };
        };
        TQuery& e310 = abrir(Q("Q_RegistroE310"), porUf(id));
        if (e310.IsEmpty()) abrir(e310, porUf(0));
        GravarTodos(e310, [&] {
            const std::string uf310 = e310.FieldByName("uf").AsString();
            auto porUf310 = [id, uf310](TQuery& q) {
                q.ParamByName("id_apuracao_icms").SetInteger(id);
                q.ParamByName("uf").SetString(uf310);
            };
            GravarTodos(abrir(Q("Q_RegistroE311"), porUf310));
            GravarTodos(abrir(Q("Q_RegistroE316"), porUf310));
        });
    });
    arq.ArmazenarComFilhos("E200");
    arq.ArmazenarComFilhos("E300");

    // IPI, for industrial establishments only.
    Variant indAtiv = ColunaAberta(*this, "Q_Registro0000", "ind_ativ");
    if (indAtiv.IsNull()) {
        TQuery& atividade = abrir(Q("Q_AtividadeBlocoE"), porPeriodo);
        indAtiv = atividade.IsEmpty() ? Variant() : atividade.Fields(0).Value();
        atividade.Close();
    }
    if (!indAtiv.IsNull() && indAtiv.AsInteger() == 0) {
        TQuery& e500 = abrir(Q("Q_RegistroE500"), porDatas);
        TQuery& e510 = abrir(Q("Q_RegistroE510"), porDatas);
        TQuery& e520 = abrir(Q("Q_RegistroE520"), porPeriodo);
        // The IPI adjustments (E530) only in the layouts that have them.
        TQuery* e530 = Tem("E530") ? &abrir(Q("Q_RegistroE530"), porPeriodo) : nullptr;
        GravarTodos(e500, [&] {
            e510.First();
            GravarTodos(e510);
            if (!e520.IsEmpty()) {
                e520.First();
                arq.GravarRegistro(e520);
                if (e530) {
                    e530->First();
                    GravarTodos(*e530);
                }
            }
        });
        arq.ArmazenarComFilhos("E500");
        for (TQuery* q : {&e500, &e510, &e520, e530})
            if (q) q->Close();
    }

    Q("Q_RegistroE250").Close();
    Q("Q_RegistroE116").Close();
    arq.FecharBloco('E');
}

} // namespace korvo
