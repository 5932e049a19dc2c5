// Block 1: other information.
#include "efd/engine/U_GeradorEFD.h"
#include "db/Query.h"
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

TQuery& Abrir1105(TGeradorEFD& g, TQuery& r1100)
{
    TQuery& q = g.Q("Q_Registro1105");
    q.Close();
    q.ParamByName("id_invoice").SetValue(r1100.FieldByName("id_invoice").Value());
    q.ParamByName("id_apuracao_icms").SetInteger(g.Entrada.IdApuracaoIcms);
    q.Open();
    return q;
}

// Reopened per 1105 row; its keys come from that row (its opening event).
TQuery& Abrir1110(TGeradorEFD& g)
{
    TQuery& q = g.Q("Q_Registro1110");
    q.Close();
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
    if (!Tem("1400")) return;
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

void TGeradorEFD::RegistrarCodigosExportacao()
{
    // Only for a record the file writes: block 0 declares no code that no record names.
    if (!Tem("1100")) return;
    TQuery& r1100 = AbrirPorPeriodo(*this, "Q_Registro1100", true);
    while (!r1100.Eof()) {
        TQuery& r1105 = Abrir1105(*this, r1100);
        while (!r1105.Eof()) {
            // Only where 1110 lines are written: block 0 declares no code that no record names.
            if (r1100.FieldByName("NAT_EXP").AsInteger() == 1) {
                TQuery& r1110 = Abrir1110(*this);
                while (!r1110.Eof()) {
                    // The supplier by its entity id; the line names it by its code.
                    if (r1110.FieldByName("ID_ENTIDADE").AsFloat() > 0)
                        RegistrarCodigo(TCodigoEFD::Participante, Variant(r1110.FieldByName("ID_ENTIDADE").AsFloat()));
                    if (!Trim(r1110.FieldByName("UNID").AsString()).empty())
                        RegistrarCodigo(TCodigoEFD::Unidade, Variant(r1110.FieldByName("UNID").AsString()));
                    r1110.Next();
                }
            }
            r1105.Next();
        }
        r1100.Next();
    }
    for (const char* q : {"Q_Registro1100", "Q_Registro1105", "Q_Registro1110"}) Q(q).Close();
}

void TGeradorEFD::Bloco1()
{
    TArquivoEFD& arq = Arquivo();
    TQuery& r1100 = AbrirPorPeriodo(*this, "Q_Registro1100", true);
    TQuery& r1700 = AbrirPorPeriodo(*this, "Q_Registro1700", false);
    TQuery& r1400 = Abrir1400(*this, "N");
    // Card sales: per intermediary (1601) or, in older layouts, per operator (1600).
    const char* const cartoes = Tem("1601") ? "1601" : "1600";
    TQuery& r1601 = AbrirPorPeriodo(*this, Tem("1601") ? "Q_Registro1601" : "Q_Registro1600", false);
    // 1010 only where the layout has it.
    const bool tem1010 = Tem("1010");
    TQuery& r1010 = Q("Q_Registro1010");
    r1010.Close();
    if (tem1010) {
        r1010.ParamByName("IND_EXP").SetString(!r1100.IsEmpty() ? "S" : "N");
        r1010.ParamByName("IND_VA").SetString(!r1400.IsEmpty() ? "S" : "N");
        r1010.ParamByName("IND_CART").SetString(!r1601.IsEmpty() ? "S" : "N");
        r1010.ParamByName("IND_FORM").SetString(!r1700.IsEmpty() ? "S" : "N");
        r1010.Open();
    }
    TQuery& r1001 = Q("Q_Registro1001");
    r1001.Close();
    r1001.ParamByName("tem_movimento")
        .SetInteger((tem1010 && !r1010.IsEmpty()) || !r1100.IsEmpty() || !r1700.IsEmpty() || !r1400.IsEmpty() ? 1 : 0);
    r1001.Open();
    arq.AbrirBloco('1', r1001.FieldByName("IND_MOV").AsString() == "0");
    r1001.Close();
    if (tem1010) {
        GravarTodos(r1010);
        arq.Armazenar("1010");
    }

    GravarTodos(r1100, [&] {
        TQuery& r1105 = Abrir1105(*this, r1100);
        GravarTodos(r1105, [&] {
            if (r1100.FieldByName("NAT_EXP").AsInteger() == 1) GravarTodos(Abrir1110(*this));
        });
    });
    arq.ArmazenarComFilhos("1100");
    GravarTodos(r1400);
    arq.Armazenar("1400");
    GravarTodos(r1601);
    arq.Armazenar(cartoes);

    GravarTodos(r1700, [&] {
        TQuery& r1710 = Q("Q_Registro1710");
        r1710.Close();
        r1710.ParamByName("data_inicial").SetDate(Entrada.DataInicial);
        r1710.ParamByName("data_final").SetDate(Entrada.DataFinal);
        r1710.ParamByName("NUM_DOC_INI").SetValue(r1700.FieldByName("NUM_DOC_INI").Value());
        r1710.ParamByName("NUM_DOC_FIM").SetValue(r1700.FieldByName("NUM_DOC_FIN").Value());
        r1710.Open();
        GravarTodos(r1710);
    });
    arq.ArmazenarComFilhos("1700");
    arq.FecharBloco('1');
    for (const char* q : {"Q_Registro1010", "Q_Registro1100", "Q_Registro1105", "Q_Registro1110", "Q_Registro1700",
                          "Q_Registro1710", "Q_Registro1400"})
        Q(q).Close();
    r1601.Close();
}

} // namespace korvo
