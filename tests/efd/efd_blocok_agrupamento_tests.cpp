// Block K's production queries come once per grouping of documents
// (tipo_doc_bloco_k), each stated whole in the catalogue: a run picks its
// period's and changes no query's text when it opens it.
#include "core/DateTime.h"
#include "db/Query.h"
#include "efd/engine/U_GeradorEFD.h"
#include "efd/engine/U_LeiauteEFD.h"
#include "support/Files.h"
#include "support/PgTest.h"
#include "NovembroDoDemo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace korvo;

namespace {

const char* const kProducao[] = {"Q_RegistroK230", "Q_RegistroK260", "Q_RegistroK290", "Q_RegistroK291"};

bool Ativa(const std::string& sql, char secao)
{
    return sql.find(std::string("/*CRITERIO-") + secao + "(I)*/") != std::string::npos &&
           sql.find(std::string("/*CRITERIO-") + secao + "(R)") == std::string::npos;
}
bool Inativa(const std::string& sql, char secao)
{
    return sql.find(std::string("/*CRITERIO-") + secao + "(R)") != std::string::npos &&
           sql.find(std::string("/*CRITERIO-") + secao + "(I)*/") == std::string::npos;
}

} // namespace

TEST(ProducaoBlocoK, EachGroupingHasItsQueriesStatedWhole)
{
    for (const TLeiauteEFD& l : LeiautesEFD()) {
        const TCatalogoEFD& c = CatalogoEFD(l.Codigo);
        for (const char* nome : kProducao) {
            SCOPED_TRACE(l.Codigo + " " + nome);
            const std::string& agrupadas = c.Sql(ConsultaProducaoK(nome, TDocumentoK::PorAgrupamento));
            const std::string& porOrdem = c.Sql(ConsultaProducaoK(nome, TDocumentoK::PorOrdem));
            EXPECT_EQ(ConsultaProducaoK(nome, TDocumentoK::PorAgrupamento), nome);  // the record table's query
            // 2.0.14 groups no documents: its orders come from the server's sources, one text for both.
            if (l.OrdensDeMiudosAParte && std::string(nome) == "Q_RegistroK230") {
                EXPECT_EQ(agrupadas, porOrdem);
                EXPECT_EQ(agrupadas.find("CRITERIO"), std::string::npos);
                EXPECT_NE(agrupadas.find("pkg_bloco_k.ppl_k230("), std::string::npos);
                EXPECT_NE(c.Sql("Q_RegistroK230_miudos").find("pkg_bloco_k.ppl_k230_miudos("), std::string::npos);
                continue;
            }
            // Merged orders: first start and the end once all are closed (A, B, E, F); per order its own dates.
            for (char s : {'A', 'B', 'E', 'F'}) {
                EXPECT_TRUE(Ativa(agrupadas, s)) << s;
                EXPECT_TRUE(Inativa(porOrdem, s)) << s;
            }
            for (char s : {'C', 'D', 'G', 'H', 'I', 'J'}) {
                EXPECT_TRUE(Inativa(agrupadas, s)) << s;
                EXPECT_TRUE(Ativa(porOrdem, s)) << s;
            }
        }
    }
    EXPECT_EQ(DocumentoK(0), TDocumentoK::PorAgrupamento);
    EXPECT_EQ(DocumentoK(1), TDocumentoK::PorOrdem);
}

namespace {

class ProducaoNoArquivo : public test::PgDemoTest {};

} // namespace

// The demo's November in both groupings: the K230 lines are the rows of the
// period's query, and after the run every query holds its catalogue text.
TEST_F(ProducaoNoArquivo, TheRunPicksItsGroupingsQueryAndEditsNoText)
{
    if (IsSkipped()) return;
    const korvo::test::PastaTemporaria temporaria;
    const std::string caminho = temporaria.Arquivo("producao_k_" + DbName() + ".txt");
    std::vector<std::string> k230PorTipo[2];
    for (int tipo : {0, 1}) {
        Exec("UPDATE korvo_fis.apuracao_icms SET tipo_doc_bloco_k = " + std::to_string(tipo) + " WHERE id_apuracao_icms = 2");
        for (const char* codigo : {"016", "019"}) {
            SCOPED_TRACE(std::string(codigo) + " tipo_doc_bloco_k " + std::to_string(tipo));
            const TCatalogoEFD& c = CatalogoEFD(codigo);
            TGeradorEFD g(c);
            test::NovembroDoDemo(g, caminho);
            ASSERT_TRUE(g.Executar().ArquivoGerado);
            for (const std::string& nome : c.Nomes()) EXPECT_EQ(g.Q(nome).SQL().Text(), c.Sql(nome)) << nome;

            // The file's K230 lines against the rows of the grouping's query, read again.
            std::vector<std::string> doArquivo;
            const std::string bruto = test::ReadFile(caminho);
            std::remove(caminho.c_str());
            for (size_t i = bruto.find("\r\n|K230|"); i != std::string::npos; i = bruto.find("\r\n|K230|", i + 2))
                doArquivo.push_back(bruto.substr(i + 2, bruto.find("\r\n", i + 2) - i - 2));
            TQuery q;
            q.SQL().SetText(c.Sql(ConsultaProducaoK("Q_RegistroK230", DocumentoK(tipo))));
            q.ParamByName("data_inicial").SetDate(g.Entrada.DataInicial);
            q.ParamByName("data_final").SetDate(g.Entrada.DataFinal);
            q.ParamByName("TIPO_AGRUPAMENTO").SetInteger(tipo);
            q.Open();
            std::vector<std::string> daConsulta;
            for (; !q.Eof(); q.Next()) {
                std::string linha = "|";
                for (const char* campo : {"REG", "DT_INI_OP", "DT_FIN_OP", "COD_DOC_OP", "COD_ITEM", "QTD_ENC"})
                    linha += q.FieldByName(campo).AsString() + "|";
                daConsulta.push_back(linha);
            }
            EXPECT_FALSE(doArquivo.empty());
            EXPECT_EQ(doArquivo, daConsulta);
            if (std::string(codigo) == "019") k230PorTipo[tipo] = doArquivo;
        }
    }
    // The demo's orders of a grouping share one document only when merged.
    EXPECT_NE(k230PorTipo[0], k230PorTipo[1]);
}
