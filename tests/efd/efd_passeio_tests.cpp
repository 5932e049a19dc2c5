// The walk of a block's tree table over small queries of its own: children in
// the table's order under each row, bound by their parent's columns, a named
// rule that holds for some rows, the rule a layout row chooses instead, the
// first row only, a query read again under each row, a second binding when the
// first gives nothing, a record read from two sources with children of its
// own each, and each record's count stored once.
#include "db/Query.h"
#include "efd/engine/U_GeradorEFD.h"
#include "efd/engine/U_LeiauteEFD.h"
#include "efd/engine/U_PasseioEFD.h"
#include "support/PgTest.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace korvo;

namespace {

class Linhas : public TDestinoEFD {
public:
    std::vector<std::string> linhas;
    void Linha(const std::string& linha, const std::string&, TQuery*) override { linhas.push_back(linha); }
    int Contar(const std::string&, const std::string&) override { return static_cast<int>(linhas.size()); }
    void Escrever(TTextFile&) override {}
};

// Three rows on top (n 1 to 3); under each: 0460 unless n is 2, 0190 (its
// first row only) where n is odd, 0400 of n or, when n has none, of 0, and 0300
// opened once and read again under each row.
void Definir(TCatalogoEFD& c)
{
    c.Definir("Q_Registro0450", "SELECT '0450' REG, 'I' || g COD_INF, 'texto ' || g TXT, g n FROM generate_series(1, 3) g");
    c.Definir("Q_Registro0460",
              "SELECT '0460' REG, 'O' || CAST(:n AS int) COD_OBS, 'obs' TXT WHERE CAST(:n AS int) <> 2");
    c.Definir("Q_Registro0190", "SELECT '0190' REG, 'U' || g UNID, CAST(:id AS text) DESCR FROM generate_series(1, 2) g");
    c.Definir("Q_Registro0400",
              "SELECT '0400' REG, 'N' || CAST(:n AS int) COD_NAT, 'nat' DESCR_NAT WHERE CAST(:n AS int) IN (0, 1)");
    c.Definir("Q_Registro0300",
              "SELECT '0300' REG, 'B' || g COD_IND_BEM, '1' IDENT_MERC, 'bem' DESCR_ITEM, '' COD_PRNC, '' COD_CTA, '' NR_PARC"
              " FROM generate_series(1, 2) g");
}

const TArvoreEFD& Arvore()
{
    static const TArvoreEFD a{'0', {
        {"0450", "", ""},
        {"0460", "0450", "n=0450.n:i"},
        {"0190", "0450", "id=0450.COD_INF:t", "impar", TLeituraEFD::PorLinha, true},
        {"0400", "0450", "n=0450.n:i", "", TLeituraEFD::PorLinha, false, "", "", "n='0':i"},
        {"0300", "0450", "", "", TLeituraEFD::Aberta},
    }};
    return a;
}

TRegrasEFD Regras()
{
    TRegrasEFD r;
    r.Condicoes["impar"] = [](TPasseioEFD& p) { return p.Valor("0450", "n").AsInt64() % 2 == 1; };
    return r;
}

class PasseioEFD : public test::PgTest {};

} // namespace

TEST_F(PasseioEFD, ChildrenUnderEachRowInTheTablesOrderByTheirRules)
{
    if (IsSkipped()) return;
    const std::vector<std::string> esperadas = {
        "|0450|I1|texto 1|", "|0460|O1|obs|", "|0190|U1|I1|", "|0400|N1|nat|", "|0300|B1|1|bem||||", "|0300|B2|1|bem||||",
        "|0450|I2|texto 2|", "|0400|N0|nat|", "|0300|B1|1|bem||||", "|0300|B2|1|bem||||",
        "|0450|I3|texto 3|", "|0460|O3|obs|", "|0190|U1|I3|", "|0400|N0|nat|", "|0300|B1|1|bem||||", "|0300|B2|1|bem||||",
    };
    TCatalogoEFD c(LinhaLeiauteEFD("019"));
    Definir(c);
    TGeradorEFD g(c);
    Linhas destino;
    g.Arquivo().DefinirDestino(&destino);
    TPasseioEFD(g, Arvore(), Regras()).Escrever();
    EXPECT_EQ(destino.linhas, esperadas);
    for (const char* q : {"Q_Registro0450", "Q_Registro0460", "Q_Registro0190", "Q_Registro0400", "Q_Registro0300"})
        EXPECT_FALSE(g.Q(q).Active()) << q << " left open";
}

// A row that names no Sob is written under its record's parent in the record
// table (0220 and 0205 under each 0200 row, in the tree's order), and one whose
// parent is the block's opening record at the block's level.
TEST_F(PasseioEFD, ARowWithoutSobIsWrittenUnderItsRecordsParent)
{
    if (IsSkipped()) return;
    TCatalogoEFD c(LinhaLeiauteEFD("019"));
    c.Definir("Q_Registro0200", "SELECT '0200' REG, 'P' || g COD_ITEM, 'item' DESCR_ITEM, '' COD_BARRA, '' COD_ANT_ITEM, "
                                "'UN' UNID_INV, '00' TIPO_ITEM, '' COD_NCM, '' EX_IPI, '' COD_GEN, '' COD_LST, '' ALIQ_ICMS, "
                                "'' CEST, g n FROM generate_series(1, 2) g");
    c.Definir("Q_Registro0220", "SELECT '0220' REG, 'CX' || CAST(:n AS int) UNID_CONV, '12,000000' FAT_CONV, '' COD_BARRA");
    c.Definir("Q_Registro0205", "SELECT '0205' REG, 'antes' DESCR_ANT_ITEM, '01012025' DT_INI, '31012025' DT_FIM, "
                                "'A' || CAST(:n AS int) COD_ANT_ITEM WHERE CAST(:n AS int) = 2");
    static const TArvoreEFD arvore{'0', {
        {.Registro = "0200"},
        {.Registro = "0220", .Vinculo = "n=0200.n:i"},
        {.Registro = "0205", .Vinculo = "n=0200.n:i"},
    }};
    TGeradorEFD g(c);
    Linhas destino;
    g.Arquivo().DefinirDestino(&destino);
    TPasseioEFD(g, arvore, TRegrasEFD{}).Escrever();
    EXPECT_EQ(destino.linhas, (std::vector<std::string>{"|0200|P1|item|||UN|00|||||||", "|0220|CX1|12,000000||",
                                                        "|0200|P2|item|||UN|00|||||||", "|0220|CX2|12,000000||",
                                                        "|0205|antes|01012025|31012025|A2|"}));
}

TEST_F(PasseioEFD, ALayoutRowChoosesAnotherRuleForARecord)
{
    if (IsSkipped()) return;
    TLeiauteEFD l = LinhaLeiauteEFD("019");
    l.Regras["0190"] = "sempre";
    TCatalogoEFD c(l);
    Definir(c);
    TGeradorEFD g(c);
    Linhas destino;
    g.Arquivo().DefinirDestino(&destino);
    TPasseioEFD(g, Arvore(), Regras()).Escrever();
    std::vector<std::string> do0190;
    for (const auto& linha : destino.linhas)
        if (linha.rfind("|0190|", 0) == 0) do0190.push_back(linha);
    EXPECT_EQ(do0190, (std::vector<std::string>{"|0190|U1|I1|", "|0190|U1|I2|", "|0190|U1|I3|"}));
}

TEST_F(PasseioEFD, EachRecordsCountIsStoredOnce)
{
    if (IsSkipped()) return;
    Exec("DELETE FROM korvo.clausula_in WHERE chave = 2");
    TCatalogoEFD c(LinhaLeiauteEFD("019"));
    Definir(c);
    TGeradorEFD g(c);
    const korvo::test::PastaTemporaria temporaria;
    const std::string caminho = temporaria.Arquivo("passeio_" + DbName() + ".txt");
    g.Arquivo().Criar(caminho);
    TPasseioEFD(g, Arvore(), Regras()).Escrever();
    g.Arquivo().Fechar();
    std::remove(caminho.c_str());
    const std::map<std::string, std::string> esperadas = {
        {"0190", "2"}, {"0300", "6"}, {"0400", "3"}, {"0450", "3"}, {"0460", "2"}};
    for (const auto& [reg, linhas] : esperadas) {
        EXPECT_EQ(Scalar("SELECT count(*) FROM korvo.clausula_in WHERE chave = 2 AND caracter = '" + reg + "'"), "1") << reg;
        EXPECT_EQ(Scalar("SELECT max(numero)::int FROM korvo.clausula_in WHERE chave = 2 AND caracter = '" + reg + "'"),
                  linhas)
            << reg;
    }
}

// A record read from two sources, each with records of its own under it:
// the second source's rows (named apart) take only theirs, in the table's
// order after the first source; a row kept open whose query the layout's
// catalogue lacks is never opened, and closing the walk passes over it.
TEST_F(PasseioEFD, TwoSourcesOfARecordEachWithItsOwnChildren)
{
    if (IsSkipped()) return;
    TCatalogoEFD c(LinhaLeiauteEFD("019"));
    Definir(c);
    c.Definir("Q_Outras0450", "SELECT '0450' REG, 'J' || g COD_INF, 'outro ' || g TXT, g n FROM generate_series(1, 2) g");
    static const TArvoreEFD arvore{'0', {
        {.Registro = "0450"},
        {.Registro = "0460", .Sob = "0450", .Vinculo = "n=0450.n:i"},
        {.Registro = "0450", .Consulta = "Q_Outras0450", .Nome = "0450_outras"},
        {.Registro = "0400", .Sob = "0450_outras", .Vinculo = "n=0450.n:i"},
        {.Registro = "0300", .Regra = "impar", .Consulta = "Q_Ausente", .Mantida = true},
    }};
    TGeradorEFD g(c);
    Linhas destino;
    g.Arquivo().DefinirDestino(&destino);
    TRegrasEFD r;
    r.Condicoes["impar"] = [](TPasseioEFD&) { return false; };
    TPasseioEFD(g, arvore, r).Escrever();
    EXPECT_EQ(destino.linhas, (std::vector<std::string>{"|0450|I1|texto 1|", "|0460|O1|obs|", "|0450|I2|texto 2|",
                                                        "|0450|I3|texto 3|", "|0460|O3|obs|", "|0450|J1|outro 1|",
                                                        "|0400|N1|nat|", "|0450|J2|outro 2|"}));
    EXPECT_FALSE(g.Catalogo().Contem("Q_Ausente"));
}

TEST_F(PasseioEFD, AnUnknownRuleIsAnError)
{
    if (IsSkipped()) return;
    TCatalogoEFD c(LinhaLeiauteEFD("019"));
    Definir(c);
    TGeradorEFD g(c);
    Linhas destino;
    g.Arquivo().DefinirDestino(&destino);
    EXPECT_THROW(TPasseioEFD(g, Arvore(), TRegrasEFD{}).Escrever(), std::logic_error);
}
