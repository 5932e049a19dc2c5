#include "GiaFixture.h"

#include "declarations/windows/U_ExportacaoNovaGIA0210.h"
#include "support/Files.h"

#include <cstdio>
#include <map>

using namespace korvo;

namespace {

class GiaDemo : public test::PgDemoTest {};

long long Centavos(const std::string& s) { return std::stoll(s); }

} // namespace

// The demo's November: each record 10 carries the sums of the period's notes
// of its CFOP, and the occurrences are the month's entries with a GIA sub-item.
TEST_F(GiaDemo, NovemberRecordsMatchTheirSources)
{
    const korvo::test::PastaTemporaria temporaria;
    const std::string arquivo = temporaria.Arquivo("gia_demo_" + DbName() + ".txt");
    TF_ExportacaoNovaGIA0210 w;
    w.v_empresa = 1;
    w.v_id_apuracao = 2;
    w.v_data_inicial = EncodeDate(2025, 11, 1);
    w.v_data_final = EncodeDate(2025, 11, 30);
    w.v_arquivo = arquivo;
    w.B_VisualizaClick(nullptr);
    const std::vector<std::string> linhas = test::Linhas(test::ReadFile(arquivo));
    std::remove(arquivo.c_str());
    ASSERT_GE(linhas.size(), 2u);
    EXPECT_EQ(linhas[0].substr(18), "0401" "0210" "0001");

    std::map<std::string, long long> contabil;
    int r10 = 0, r20 = 0;
    for (const std::string& l : linhas) {
        if (l.substr(0, 2) == "10") {
            ++r10;
            contabil[l.substr(2, 4)] = Centavos(l.substr(8, 15));
        }
        if (l.substr(0, 2) == "20") ++r20;
    }
    const std::string fontes = test::Scalar(
        Conn(),
        "SELECT string_agg(cfop || '=' || centavos, ',' ORDER BY cfop) FROM ("
        " SELECT CAST(cfop AS text) AS cfop, CAST(round(sum(valor_contabil) * 100) AS bigint) AS centavos FROM ("
        "  SELECT cfop, valor_contabil, valor_icms_outras FROM korvo_fis.v_nota_saida_icms"
        "   WHERE codigo_empresa = 1 AND data_emissao >= '2025-11-01' AND data_emissao < '2025-12-01'"
        "     AND situacao_nfe NOT IN ('C', 'G') AND COALESCE(isenta_valor_contabil, 0) <> 1"
        "  UNION ALL"
        "  SELECT cfop, valor_contabil, valor_icms_outras FROM korvo_fis.v_nota_entrada_icms"
        "   WHERE codigo_empresa = 1 AND data_saida_entrada >= '2025-11-01' AND data_saida_entrada < '2025-12-01'"
        "     AND situacao_nfe NOT IN ('C', 'G')) n GROUP BY cfop) t");
    std::string escritos;
    for (const auto& [cfop, c] : contabil) escritos += (escritos.empty() ? "" : ",") + cfop + "=" + std::to_string(c);
    EXPECT_EQ(escritos, fontes);
    // The header counts the records 07 (none), 10 and 20 that follow.
    char contagens[32];
    std::snprintf(contagens, sizeof contagens, "0000%04d%04d", r10, r20);
    EXPECT_EQ(linhas[1].substr(145, 12), contagens);
    // Four of the five entries have a GIA sub-item; the one booked outside the assessment has none.
    EXPECT_EQ(r20, 4);
}
