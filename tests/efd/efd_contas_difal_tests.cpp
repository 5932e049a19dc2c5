// Block 0's accounts (0500) for every account that a written line names, and
// the input DIFAL counted once in E110 when both C197 and D197 take it, and
// owed on E116 just where DEB_ESP takes it.
#include "EfdBlocosTeste.h"
#include "efd/ConfereEFD.h"
#include "efd/engine/U_GeradorEFD.h"
#include "efd/engine/U_LeiauteEFD.h"
#include "efd/engine/U_RegistrosEFD.h"
#include "support/Files.h"
#include "support/PgTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

using namespace korvo;
using test::Textos;

namespace {

class ContasEDifal : public test::PgDemoTest {
protected:
    // Its files, in a folder of its own.
    korvo::test::PastaTemporaria temporaria_;
    void SetUp() override
    {
        PgDemoTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        caminho_ = temporaria_.Arquivo("efd_contas_difal_" + DbName() + ".txt");
        Exec("SELECT pkg_apuracao_icms.gerar_apuracao_icms(1, '01/11/2025', '30/11/2025', 2, 0, 1)");
    }
    void TearDown() override
    {
        std::remove(caminho_.c_str());
        PgDemoTest::TearDown();
    }

    test::TConferenciaEFD Gerar(const std::string& leiaute)
    {
        TGeradorEFD g(CatalogoEFD(leiaute));
        test::NovembroDoDemo(g, caminho_);
        EXPECT_TRUE(g.Executar().ArquivoGerado) << leiaute;
        const std::string bruto = test::ReadFile(caminho_);
        std::remove(caminho_.c_str());
        return test::ConfereEFD(bruto, leiaute);
    }

    // A field by name in the file's layout (Campo counts REG as 1).
    static std::string Campo(const test::TLinhaEFD& l, const char* nome, const std::string& leiaute)
    {
        return l.Campo(static_cast<size_t>(IndiceCampo(l.Reg(), nome, LinhaLeiauteEFD(leiaute)) + 1));
    }

    // The DIFAL of the assessment: E110's DEB_ESP (the file's one E110 line)
    // and the VL_OR of the E116 lines that owe it.
    struct TDifal {
        std::string debEsp;
        std::vector<std::string> vlOr;
    };
    static TDifal Difal(const test::TConferenciaEFD& c, const std::string& leiaute)
    {
        TDifal d{Campo(*c.DoRegistro("E110").front(), "DEB_ESP", leiaute), {}};
        for (const test::TLinhaEFD* e : c.DoRegistro("E116"))
            if (Campo(*e, "TXT_COMPL", leiaute) == "Diferencial de Aliquota") d.vlOr.push_back(Campo(*e, "VL_OR", leiaute));
        return d;
    }

    std::string caminho_;
};

// The CT-e 201 names account 1.1.01, the telephone bill 205 account 4.1.01 and
// an item of the November purchase 3.1.01: 0500 declares each, beside the CIAP
// asset's account where 0300 lists the asset, and the content check finds no
// account undeclared nor one declared that no line names (the cancelled CT-e's,
// the lesser of the CT-e 201's two). The layouts of 2009 and 2010 have no 0500:
// their lines name the accounts all the same.
TEST_F(ContasEDifal, EveryAccountALineNamesIsDeclaredIn0500)
{
    test::DocumentosDeTransporte(Conn());
    Exec("UPDATE korvo_nfe.item_nota SET cod_cta_item = '4.1.01' WHERE id_item_nota = 2051");
    Exec("UPDATE korvo_nfe.item_nota SET cod_cta_item = '9.9' WHERE id_item_nota = 2031");
    // A second item of the CT-e 201 under another account: D100 names the greatest alone.
    Exec("INSERT INTO korvo_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, descricao, unidade_medida, quantidade, "
         "valor_unitario, total_item, valor_contabil, cfop, cst_icms, base_calculo_icms, aliquota_icms, valor_icms, "
         "valor_icms_isentas, valor_pis, valor_cofins, cod_cta_item) VALUES "
         "(2012, 201, 2, 'Frete', 'UN', 1, 0, 0, 0, 6353, '000', 0, 12, 0, 0, 0, 0, '1.0.01')");
    Exec("UPDATE korvo_nfe.item_nota SET cod_cta_item = '3.1.01' WHERE id_item_nota = "
         "(SELECT min(i.id_item_nota) FROM korvo_nfe.item_nota i JOIN korvo_nfe.nota_fiscal n ON n.id_nota_fiscal = i.id_nota_fiscal "
         " WHERE n.registro_efd = 'C100' AND n.tipo_nota = 'E' AND n.modelo = '55' AND n.codigo_empresa = 1 "
         "   AND n.data_saida_entrada >= '2025-11-01' AND n.data_saida_entrada < '2025-12-01')");
    Exec("INSERT INTO korvo_fis.conta_contabil (codigo_conta_contabil, classificacao, descricao, grupo_contas, data_criacao) VALUES "
         "(11, '1.1.01', 'Fretes a receber', '01', '2021-03-04'), (31, '3.1.01', 'Custo das mercadorias', '04', '2021-03-04'), "
         "(41, '4.1.01', 'Despesas com telefonia', '04', '2022-05-06'), (99, '9.9', 'Conta sem uso', '09', '2022-05-06'), "
         "(10, '1.0.01', 'Fretes de outro item', '01', '2022-05-06')");
    for (const char* leiaute : {"002", "003", "004", "013", "015", "016", "019"}) {
        SCOPED_TRACE(leiaute);
        const test::TConferenciaEFD c = Gerar(leiaute);
        std::set<std::string> contas;
        for (const test::TLinhaEFD* l : c.DoRegistro("0500")) contas.insert(Campo(*l, "COD_CTA", leiaute));
        // The asset's account where the file lists the CIAP assets (block G's layouts).
        const bool com0500 = RegistroEFD("0500")->Existe(LinhaLeiauteEFD(leiaute));
        std::set<std::string> esperadas;
        if (com0500) esperadas = {"1.1.01", "3.1.01", "4.1.01"};
        if (!c.DoRegistro("0300").empty()) esperadas.insert("1.2.01");
        EXPECT_EQ(contas, esperadas);
        const auto linhas = Textos(c.DoRegistro("0500"));
        EXPECT_EQ(std::find(linhas.begin(), linhas.end(), "|0500|06052022|04|A|3|4.1.01|Despesas com telefonia|") != linhas.end(),
                  com0500)
            << ::testing::PrintToString(linhas);
        bool d100 = false;
        for (const test::TLinhaEFD* l : c.DoRegistro("D100")) d100 = d100 || Campo(*l, "COD_CTA", leiaute) == "1.1.01";
        EXPECT_TRUE(d100);
        for (const std::string& e : c.Erros()) {
            EXPECT_EQ(e.find("COD_CTA"), std::string::npos) << e;
            EXPECT_EQ(e.find("0500"), std::string::npos) << e;
        }
    }
}

// A company whose C197 and D197 both take the input DIFAL into DEB_ESP: up to
// "015" each flag reads the inputs of every record, and the November
// purchase's 36,00 counts once, as the E116 line lists it.
TEST_F(ContasEDifal, InputDifalCountsOnceWithBothAdjustmentFlags)
{
    Exec("UPDATE korvo_fis.empresa SET gerar_registro_c197 = 1, cons_dif_aliquota_c197 = 'I', "
         "gerar_registro_d197 = 1, cons_dif_aliquota_d197 = 'I' WHERE codigo_empresa = 1");
    for (const char* leiaute : {"002", "003", "004", "010", "015"}) {
        SCOPED_TRACE(leiaute);
        const test::TConferenciaEFD c = Gerar(leiaute);
        ASSERT_EQ(c.DoRegistro("E110").size(), 1u);
        const TDifal difal = Difal(c, leiaute);
        EXPECT_EQ(difal.debEsp, "36,00");
        EXPECT_EQ(difal.vlOr, std::vector<std::string>{"36,00"});
    }
}

// Up to "015" the DIFAL that DEB_ESP takes is owed on E116's DIFAL line, so the
// E116 lines add up to VL_ICMS_RECOLHER plus DEB_ESP: with D197 alone taking
// it the November purchase's 36,00 is in both; with C197 alone taking it as
// a credit adjustment ("O") it is in neither. The IPI assessment is stored
// as the period window keeps it, so the D197 file passes the whole check; the
// "O" file is held to the E116 rule (its C197 lines do not carry VL_AJ_CREDITOS).
TEST_F(ContasEDifal, E116OwesTheDifalThatDebEspTakes)
{
    Exec("UPDATE korvo_fis.apuracao_ipi SET valor_saida = 3098, valor_entrada = 2489, "
         "saldo_credor_periodo_anterior = 30, imposto_recolher = 574 WHERE id_apuracao_ipi = 2");
    struct TCaso {
        const char* nome;
        const char* empresa;
        const char* debEsp;
        std::vector<std::string> difal;
        bool conferenciaInteira;
    };
    const TCaso casos[] = {
        {"D197 alone with I",
         "gerar_registro_c197 = 0, cons_dif_aliquota_c197 = 'I', gerar_registro_d197 = 1, cons_dif_aliquota_d197 = 'I'",
         "36,00", {"36,00"}, true},
        {"C197 alone with O",
         "gerar_registro_c197 = 1, cons_dif_aliquota_c197 = 'O', gerar_registro_d197 = 0, cons_dif_aliquota_d197 = 'I'",
         "0,00", {}, false},
    };
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Exec(std::string("UPDATE korvo_fis.empresa SET ") + caso.empresa + " WHERE codigo_empresa = 1");
        for (const char* leiaute : {"002", "003", "004", "010", "013", "014", "015"}) {
            SCOPED_TRACE(leiaute);
            const test::TConferenciaEFD c = Gerar(leiaute);
            ASSERT_EQ(c.DoRegistro("E110").size(), 1u);
            const TDifal difal = Difal(c, leiaute);
            EXPECT_EQ(difal.debEsp, caso.debEsp);
            EXPECT_EQ(difal.vlOr, caso.difal);
            if (caso.conferenciaInteira) {
                EXPECT_TRUE(c.Erros().empty()) << c.Relatorio();
            }
            for (const std::string& e : c.Erros()) EXPECT_EQ(e.find("E116"), std::string::npos) << e;
        }
    }
}

} // namespace
