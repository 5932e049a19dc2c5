// The EFD ICMS/IPI file of the layouts 3.0.3, 3.0.6 and 3.0.8 ("014" to
// "016"), written by the engine from the demo's November, each with what its
// layout has and lacks against its neighbour.
#include "EfdBlocosTeste.h"
#include "db/Query.h"
#include "efd/ConfereEFD.h"
#include "efd/engine/U_GeradorEFD.h"
#include "efd/engine/U_LeiauteEFD.h"
#include "efd/engine/U_RegistrosEFD.h"
#include "core/Strings.h"
#include "frame/U_RotinasBanco.h"
#include "support/Files.h"
#include "support/PgTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using namespace korvo;
using test::Textos;

namespace {

using Linhas = std::vector<const test::TLinhaEFD*>;

class LeiautesAnteriores : public test::PgDemoTest {
protected:
    // Its files, in a folder of its own.
    korvo::test::PastaTemporaria temporaria_;
    void SetUp() override
    {
        PgDemoTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        caminho_ = temporaria_.Arquivo("efd_anterior_" + DbName() + ".txt");
        // The month assessed as the period window's "Apurar" does, closed as "Fechar" stores it.
        test::ApuracaoDoMes(Conn());
        test::FechamentoDoMes(Conn());
    }
    void TearDown() override
    {
        std::remove(caminho_.c_str());
        PgDemoTest::TearDown();
    }

    // November of company 1 in the layout, by the engine alone; the file's bytes.
    std::string Gerar(const std::string& leiaute, bool* inconsistencias = nullptr, int ano = 2025)
    {
        TGeradorEFD g(CatalogoEFD(leiaute));
        test::NovembroDoDemo(g, caminho_, 2, ano);
        const TResultadoEFD r = g.Executar();
        EXPECT_TRUE(r.ArquivoGerado) << leiaute;
        if (inconsistencias) {
            *inconsistencias = r.Inconsistencias;
            relatorio_.clear();
            TQuery& q = g.Q("Q_Inscricao");
            for (q.First(); !q.Eof(); q.Next())
                relatorio_.push_back(q.FieldByName("RELATORIO").AsString() + "|" + q.FieldByName("CODIGO").AsString());
        }
        const std::string bruto = test::ReadFile(caminho_);
        std::remove(caminho_.c_str());
        return bruto;
    }

    // A file that passes the content check in its layout.
    test::TConferenciaEFD Conferido(const std::string& leiaute, bool* inconsistencias = nullptr, int ano = 2025)
    {
        test::TConferenciaEFD c = test::ConfereEFD(Gerar(leiaute, inconsistencias, ano), leiaute);
        EXPECT_TRUE(c.Erros().empty()) << leiaute << "\n" << c.Relatorio();
        return c;
    }


    // The codes that 0200 declares.
    static std::set<std::string> Itens(const test::TConferenciaEFD& c)
    {
        std::set<std::string> r;
        for (const test::TLinhaEFD* l : c.DoRegistro("0200")) r.insert(l->Campo(2));
        return r;
    }

    // Product P007 (type 04) with a technical sheet: rice (a product's
    // material, P001), a packing film of raw material 91, a label of a
    // material of products that has no product (92), a seasoning kit
    // P093 (type 03, with its own sheet: salt, raw material 94), and a
    // component sheet that stands for olive oil (P004) and beans (P002).
    void FichaTecnicaDaCesta()
    {
        Exec("INSERT INTO korvo_mat.unidade_medida (codigo_unidade_medida, descricao) VALUES ('RL', 'Rolo'), "
             "('KG', 'Quilograma') ON CONFLICT DO NOTHING");
        Exec("INSERT INTO korvo_mat.material (codigo_material, nome, unidade_medida, ncm, tipo_item_efd, tipo_material) "
             "VALUES (91, 'Filme plastico', 'RL', '39201010', '01', 'M'), "
             "(92, 'Etiqueta da cesta', 'UN', '48211000', '01', 'P'), "
             "(93, 'Kit tempero', 'UN', '21039021', '03', 'P'), "
             "(94, 'Sal refinado', 'KG', '25010020', '01', 'M')");
        Exec("INSERT INTO korvo_ven.produto (codigo_produto, codigo_material, descricao, principal) VALUES "
             "('P093', 93, 'Kit tempero', 1)");
        Exec("INSERT INTO korvo_pcp.ficha_tecnica (id_ficha_tecnica, codigo_produto) VALUES "
             "(901, 'P007'), (902, 'P007'), (903, 'P093')");
        Exec("UPDATE korvo_ven.produto SET id_ficha_tecnica = 901, peso_liquido = 0 WHERE codigo_produto = 'P007'");
        Exec("UPDATE korvo_ven.produto SET id_ficha_tecnica = 903 WHERE codigo_produto = 'P093'");
        Exec("INSERT INTO korvo_pcp.ficha_tecnica_item (id_ficha_tecnica_item, id_ficha_tecnica, tipo, codigo_material, "
             "quantidade, unidade_medida, id_ficha_tecnica_componente) VALUES "
             "(1, 901, 'I', 1, 2, 'PCT', NULL), (2, 901, 'I', 91, 0.25, 'RL', NULL), "
             "(3, 901, 'I', 92, 1, 'UN', NULL), (4, 901, 'I', 93, 1, 'UN', NULL), "
             "(5, 901, 'I', NULL, 1, 'UN', 902), (6, 901, 'G', 5, 9, 'UN', NULL), "
             "(7, 902, 'I', 4, 1.5, 'KG', NULL), (8, 902, 'I', 2, 3, 'PCT', NULL), "
             "(9, 903, 'I', 94, 0.125, 'KG', NULL)");
    }

    // Card receipts of November: a credit and a debit of the operator
    // entity 4 and one of a tariff whose operator has no entity.
    void VendasComCartao()
    {
        Exec("INSERT INTO korvo_pdv.cartao_tarifa (id_cartao_tarifa, id_entidade_operadora, descricao, tipo_credito_debito) "
             "VALUES (71, 4, 'Credito a vista', 'C'), (72, 4, 'Debito', 'D'), (73, NULL, 'Voucher sem operadora', 'C')");
        Exec("INSERT INTO korvo_pdv.cupom (id_cupom, codigo_empresa, data_emissao, situacao, numero_cupom) VALUES "
             "(81, 1, '2025-11-10 10:00', 'A', 5001), (82, 1, '2025-11-30 21:00', 'A', 5002), "
             "(83, 1, '2025-12-01 09:00', 'A', 5003)");
        Exec("INSERT INTO korvo_pdv.cupom_recebimento (id_cupom_recebimento, id_cupom, id_cartao_tarifa, valor) VALUES "
             "(1, 81, 71, 150.50), (2, 82, 71, 49.50), (3, 82, 72, 30.25), (4, 81, 73, 12.00), (5, 83, 71, 999)");
    }

    // The whole database moved back by some years, as if the demo had been typed then.
    void Recua(int anos) { test::RecuaDemo(Conn(), anos); }

    std::string caminho_;
    std::vector<std::string> relatorio_;  // RELATORIO|CODIGO of the inconsistency report
};

} // namespace

// Each layout's file of November passes the validator's content check and
// shows its own version and records, field counts from the layout.
TEST_F(LeiautesAnteriores, NovemberInEachLayoutWithItsOwnRecords)
{
    struct Caso {
        const char* leiaute;
        std::vector<std::string> tem;     // records of the demo's month this layout writes
        std::vector<std::string> naoTem;  // records of the month it never writes
        size_t camposC500;
    };
    const Caso casos[] = {
        // The authority's layouts have E530 since 2009, K260/K265 since 2017 and
        // K290 to K302 since 2019: every one of them writes them.
        {"016", {"C500", "E530", "K100", "K260", "K265", "K290", "K291", "K292", "K300", "K301", "K302"},
         {"C855", "C895", "K010"}, 40},
        {"015", {"C500", "E530", "K100", "K230", "K235", "K260", "K265", "K290", "K291", "K292", "K300", "K301", "K302"},
         {"C855", "K010"}, 33},
        {"014", {"C500", "E530", "K100", "K230", "K235", "K250", "K255", "K260", "K265", "K290", "K291", "K292", "K300",
                 "K301", "K302"},
         {"C855", "K010"}, 33},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.leiaute);
        const test::TConferenciaEFD c = Conferido(k.leiaute);
        ASSERT_FALSE(c.Linhas().empty());
        EXPECT_EQ(c.Linhas().front().Campo(2), k.leiaute);  // COD_VER, whatever the period's dates
        const auto por = c.PorRegistro();
        for (const std::string& r : k.tem) EXPECT_GT(por.count(r) ? por.at(r) : 0, 0) << r;
        for (const std::string& r : k.naoTem) {
            EXPECT_EQ(por.count(r), 0u) << r;
            bool noBloco9 = false;
            for (const test::TLinhaEFD* l : c.DoRegistro("9900")) noBloco9 = noBloco9 || l->Campo(2) == r;
            EXPECT_FALSE(noBloco9) << r;
        }
        for (const test::TLinhaEFD* l : c.DoRegistro("C500")) EXPECT_EQ(l->campos.size(), k.camposC500);
        // Every line's record exists in the layout, with the layout's field count.
        for (const test::TLinhaEFD& l : c.Linhas()) {
            const TRegistroEFD* r = RegistroEFD(l.Reg());
            ASSERT_NE(r, nullptr) << l.Reg();
            if (!r->AteMarcador) {
                EXPECT_EQ(static_cast<int>(l.campos.size()), r->NumeroCampos(LinhaLeiauteEFD(k.leiaute)))
                    << "line " << l.numero << " " << l.Reg();
            }
        }
    }
}

// One month in two neighbouring layouts: the same lines in every record both
// have, except those that the tables say differ (the codes of block 0 that
// 0210 and the card records name, the common fields of records whose field
// count differs, and the counts).
TEST_F(LeiautesAnteriores, NeighbouringLayoutsWriteTheSameRecordsButTheirDifferences)
{
    const std::set<std::string> contagens = {"0000", "0990", "B990", "C990", "D990", "E990", "G990", "H990",
                                             "K990", "1990", "9900", "9990", "9999"};
    const std::set<std::string> codigosDoBloco0 = {"0150", "0190", "0200"};
    std::map<std::string, test::TConferenciaEFD> arquivos;
    for (const char* l : {"014", "015", "016"}) arquivos.emplace(l, Conferido(l));
    // Records whose query selects differently in the older layout of the pair:
    // both files have them or neither, their lines may differ.
    const std::map<std::string, std::set<std::string>> consultasDiferentes = {
        // 3.0.6: K230 writes QTD_ENC as the plain number.
        {"015", {"K230", "E116"}},  // and the DIFAL line of E116 takes fixed codes
        {"014", {}}};
    for (const auto& [novo, velho] : {std::pair{"016", "015"}, {"015", "014"}}) {
        SCOPED_TRACE(std::string(velho) + " against " + novo);
        const test::TConferenciaEFD &a = arquivos.at(novo), &b = arquivos.at(velho);
        std::set<std::string> regs;
        for (const auto& [r, n] : a.PorRegistro()) regs.insert(r);
        for (const auto& [r, n] : b.PorRegistro()) regs.insert(r);
        for (const std::string& r : regs) {
            const TRegistroEFD* reg = RegistroEFD(r);
            ASSERT_NE(reg, nullptr) << r;
            const bool emA = reg->Existe(LinhaLeiauteEFD(novo)), emB = reg->Existe(LinhaLeiauteEFD(velho));
            if (!emA || !emB) {
                // A record of one layout alone never reaches the other's file.
                EXPECT_TRUE(emA ? b.DoRegistro(r).empty() : a.DoRegistro(r).empty()) << r;
                continue;
            }
            if (contagens.count(r)) continue;
            if (consultasDiferentes.at(velho).count(r)) {
                EXPECT_EQ(a.DoRegistro(r).empty(), b.DoRegistro(r).empty()) << r;
                continue;
            }
            const size_t campos = static_cast<size_t>(std::min(reg->NumeroCampos(LinhaLeiauteEFD(novo)),
                                                               reg->NumeroCampos(LinhaLeiauteEFD(velho))));
            auto comuns = [&](const test::TConferenciaEFD& c) {
                std::multiset<std::string> m;
                for (const test::TLinhaEFD* l : c.DoRegistro(r)) {
                    std::string s;
                    for (size_t i = 0; i < std::min(campos, l->campos.size()); ++i) s += l->campos[i] + "|";
                    m.insert(s);
                }
                return m;
            };
            if (codigosDoBloco0.count(r)) {
                // Block 0 declares what the records name (the content check
                // holds each file to it); 3.0.6 names every item and unit
                // that 3.0.8 names, and the components of 0210 besides.
                if (std::string(velho) != "015" || r == "0150") continue;
                const auto ma = comuns(a), mb = comuns(b);
                for (const std::string& s : ma) EXPECT_TRUE(mb.count(s)) << r << " " << s;
                continue;
            }
            EXPECT_EQ(comuns(a), comuns(b)) << r;
        }
    }
}

// 0210 under the items of types 03 and 04, its components through every
// level of the technical sheet, each declared in 0200 and its unit in 0190.
TEST_F(LeiautesAnteriores, StandardConsumptionUnderItemsOfTypes03And04)
{
    FichaTecnicaDaCesta();
    for (const char* leiaute : {"015", "014"}) {
        SCOPED_TRACE(leiaute);
        const test::TConferenciaEFD c = Conferido(leiaute);
        // Under P007, after its 0205 lines: the components ordered by code, a
        // grouping line left out, the component sheet replaced by its items.
        std::vector<std::string> sob007, sob093;
        std::string item;
        for (const test::TLinhaEFD& l : c.Linhas()) {
            if (l.Reg() == "0200") item = l.Campo(2);
            if (l.Reg() != "0210") continue;
            std::string s = "|";
            for (const std::string& f : l.campos) s += f + "|";
            if (item == "P007") sob007.push_back(s);
            else if (item == "P093") sob093.push_back(s);
            else ADD_FAILURE() << "0210 under " << item;
        }
        EXPECT_EQ(sob007, (std::vector<std::string>{"|0210|M91|0,250000|0,0000|", "|0210|M92|1,000000|0,0000|",
                                                    "|0210|P001|2,000000|0,0000|", "|0210|P002|3,000000|0,0000|",
                                                    "|0210|P004|1,500000|0,0000|", "|0210|P093|1,000000|0,0000|"}));
        // The kit's own sheet, a level below: its salt is declared as well.
        EXPECT_EQ(sob093, (std::vector<std::string>{"|0210|M94|0,125000|0,0000|"}));
        const std::set<std::string> itens = Itens(c);
        for (const char* item : {"M91", "M92", "M94", "P001", "P002", "P004", "P093"}) EXPECT_TRUE(itens.count(item)) << item;
        std::set<std::string> unidades;
        for (const test::TLinhaEFD* l : c.DoRegistro("0190")) unidades.insert(l->Campo(2));
        for (const char* u : {"RL", "KG", "UN", "PCT"}) EXPECT_TRUE(unidades.count(u)) << u;
        // 0210 counted in block 9 and right after 0205 in key order.
        bool conta = false;
        for (const test::TLinhaEFD* l : c.DoRegistro("9900")) conta = conta || (l->Campo(2) == "0210" && l->Campo(3) == "7");
        EXPECT_TRUE(conta);
    }
    // 3.0.8 has no 0210: its items and their components stay undeclared.
    const test::TConferenciaEFD c = Conferido("016");
    EXPECT_TRUE(c.DoRegistro("0210").empty());
    EXPECT_EQ(Itens(c).count("M91"), 0u);
}

// Without block K in full the standard consumption is neither written nor collected.
TEST_F(LeiautesAnteriores, NoStandardConsumptionWithoutBlockKInFull)
{
    FichaTecnicaDaCesta();
    for (const char* opcoes : {"gera_bloco_k = 1, bloco_k_completo = 1", "gera_bloco_k = 0, bloco_k_completo = 0"}) {
        SCOPED_TRACE(opcoes);
        Exec(std::string("UPDATE korvo_fis.apuracao_icms SET ") + opcoes + " WHERE id_apuracao_icms = 2");
        const test::TConferenciaEFD c = Conferido("015");
        EXPECT_TRUE(c.DoRegistro("0210").empty());
        for (const char* item : {"M91", "M92", "M94", "P093"}) EXPECT_EQ(Itens(c).count(item), 0u) << item;
    }
}

// 3.0.6 and 3.0.3 total the card sales per operator (1600) where 3.0.8
// writes 1601; an operator without an entity goes to the inconsistency
// report, never to a line with an empty participant.
TEST_F(LeiautesAnteriores, CardSalesPerOperatorIn1600)
{
    VendasComCartao();
    const std::string operadora = Scalar("SELECT codigo_entidade FROM korvo_ven.entidade WHERE id_entidade = 4");
    for (const char* leiaute : {"015", "014"}) {
        SCOPED_TRACE(leiaute);
        bool inconsistencias = false;
        const test::TConferenciaEFD c = Conferido(leiaute, &inconsistencias);
        // Credits 150,50 + 49,50 and the debit 30,25 of November; December's receipt is not in it.
        EXPECT_EQ(Textos(c.DoRegistro("1600")), (std::vector<std::string>{"|1600|" + operadora + "|200,00|30,25|"}));
        EXPECT_TRUE(c.DoRegistro("1601").empty());
        ASSERT_EQ(c.DoRegistro("1010").size(), 1u);
        EXPECT_EQ(c.DoRegistro("1010").front()->Campo(8), "S");  // IND_CART
        bool declarada = false;
        for (const test::TLinhaEFD* l : c.DoRegistro("0150")) declarada = declarada || l->Campo(2) == operadora;
        EXPECT_TRUE(declarada);
        EXPECT_TRUE(inconsistencias);
        EXPECT_NE(std::find(relatorio_.begin(), relatorio_.end(), "Operadora de Cartão sem Cadastro de Entidade|73"),
                  relatorio_.end());
    }
    const test::TConferenciaEFD c = Conferido("016");
    EXPECT_TRUE(c.DoRegistro("1600").empty());
    EXPECT_FALSE(c.DoRegistro("1601").empty());
}

// Only operators without an entity: no 1600 line, IND_CART "N", and the report lists them.
TEST_F(LeiautesAnteriores, OperatorsWithoutEntityLeaveNo1600Line)
{
    Exec("INSERT INTO korvo_pdv.cartao_tarifa (id_cartao_tarifa, descricao, tipo_credito_debito) VALUES (73, 'Voucher', 'C')");
    Exec("INSERT INTO korvo_pdv.cupom (id_cupom, codigo_empresa, data_emissao, situacao) VALUES (81, 1, '2025-11-10', 'A')");
    Exec("INSERT INTO korvo_pdv.cupom_recebimento (id_cupom_recebimento, id_cupom, id_cartao_tarifa, valor) "
         "VALUES (1, 81, 73, 12)");
    bool inconsistencias = false;
    const test::TConferenciaEFD c = Conferido("015", &inconsistencias);
    EXPECT_TRUE(c.DoRegistro("1600").empty());
    EXPECT_EQ(c.DoRegistro("1010").front()->Campo(8), "N");
    EXPECT_TRUE(inconsistencias);
    EXPECT_NE(std::find(relatorio_.begin(), relatorio_.end(), "Operadora de Cartão sem Cadastro de Entidade|73"),
              relatorio_.end());
}

// 3.0.8 covers every company of the same trimmed CNPJ, whatever its state
// registration; 3.0.6 and 3.0.3 the period's company alone.
TEST_F(LeiautesAnteriores, CompaniesOfTheFileByLayout)
{
    Exec("INSERT INTO korvo_fis.empresa (codigo_empresa, razao_social, cgc, inscricao_estadual, uf) VALUES "
         "(91, 'Outra inscrição', '11222333000181 ', '999999999999', 'SP'), "
         "(92, 'Pontuada', '11.222.333/0001-81', '110042490114', 'SP')");
    for (const auto& [leiaute, esperadas] : {std::pair{"016", "1,91"}, {"015", "1"}, {"014", "1"}}) {
        Gerar(leiaute);
        EXPECT_EQ(Scalar("SELECT string_agg(numero::text, ',' ORDER BY numero) FROM korvo.clausula_in WHERE chave = 20"),
                  esperadas)
            << leiaute;
    }
}

// An order still open at the period's end: its K230 line keeps DT_FIN_OP
// empty and its consumption of the period reaches K235, in every layout.
TEST_F(LeiautesAnteriores, AnOrderOpenAtThePeriodsEndKeepsItsConsumption)
{
    Exec("INSERT INTO korvo_pcp.ordem_producao (id_ordem_producao, id_linha_producao, codigo_produto, data_abertura, "
         "data_encerramento, operacao, origem, producao_conjunta) VALUES (7, 1, 'P007', '2025-11-25 07:00', NULL, 'P', 'P', 0)");
    Exec("INSERT INTO korvo_pcp.lote_entrada (id_lote_entrada, id_ordem_producao, codigo_produto, especie, data_producao, "
         "quantidade) VALUES (17, 7, 'P007', 'PRD', '2025-11-27 16:00', 15)");
    Exec("INSERT INTO korvo_mat.requisicao (id_requisicao, id_ordem_producao, codigo_almoxarifado, data_requisicao) "
         "VALUES (17, 7, 1, '2025-11-26 08:00')");
    Exec("INSERT INTO korvo_mat.item_requisicao (id_item_requisicao, id_requisicao, codigo_material, quantidade) "
         "VALUES (17, 17, 2, 30)");
    // Grouped by month (0) or per order (1).
    for (int tipoDoc : {0, 1}) {
        Exec("UPDATE korvo_fis.apuracao_icms SET tipo_doc_bloco_k = " + std::to_string(tipoDoc) +
             " WHERE id_apuracao_icms = 2");
        Exec("SELECT pkg_bloco_k.grava_tabela_pcp('2025-11-01', '2025-11-30', 1, 2, 1)");
        for (const char* leiaute : {"014", "015", "016", "019"}) {
            SCOPED_TRACE(std::string(leiaute) + " tipo_doc_bloco_k " + std::to_string(tipoDoc));
            const test::TConferenciaEFD c = Conferido(leiaute);
            // The document of the open order: no end date, and the beans it took on the 26th.
            std::vector<std::string> aberta;
            bool sob = false;
            for (const test::TLinhaEFD& l : c.Linhas()) {
                if (l.Reg() == "K230") sob = l.Campo(3).empty();
                if (sob && l.Reg() == "K235") aberta.push_back(l.Campo(2) + "|" + l.Campo(3) + "|" + l.Campo(4));
            }
            EXPECT_NE(std::find(aberta.begin(), aberta.end(), "26112025|M2|30,000"), aberta.end())
                << ::testing::PrintToString(Textos(c.DoRegistro("K230"))) << ::testing::PrintToString(aberta);
        }
    }
}

// Record queries whose selection or form differs between the layouts, each
// against the lines the layout's rules give for the demo's data.
TEST_F(LeiautesAnteriores, RecordQueriesThatDifferByLayout)
{
    struct Caso {
        const char* preparo;  // SQL run before the file, or empty
        const char* leiaute;
        std::vector<std::string> linhas;   // written
        std::vector<std::string> ausentes; // never written
    };
    const char* const extraSt = "UPDATE korvo_fis.apuracao_icms_st SET valor_icms_extra_apuracao_st = 7.5 "
                                "WHERE id_apuracao_icms = 2 AND uf = 'SP'";
    const char* const cest = "UPDATE korvo_mat.material SET codigo_cest = '9999999' WHERE codigo_material = 3; "
                            "UPDATE korvo_nfe.item_nota SET codigo_cest = '9999999' WHERE codigo_material = 3";
    const Caso casos[] = {
        // The CEST "9999999" (no CEST of its own) is written as it is only by 3.0.3.
        {cest, "014", {"|0200|P003|Refrigerante cola 2L|||UN|00|22021000||22||18,00|9999999|"}, {}},
        {cest, "015", {"|0200|P003|Refrigerante cola 2L|||UN|00|22021000||22||18,00||"}, {}},
        // Olive oil in the company's warehouse (320) and with the third party 6 (100):
        // 3.0.3 too keeps the third party's stock apart, never as the company's own.
        {"", "014", {"|K200|30112025|P004|320,000|0||", "|K200|30112025|P004|100,000|1|6|"},
         {"|K200|30112025|P004|420,000|0||"}},
        {"", "015", {"|K200|30112025|P004|320,000|0||", "|K200|30112025|P004|100,000|1|6|"}, {}},
        // The special ST debit and the ST to pay with it only from "018" on.
        {extraSt, "016",
         {"|E210|1|0,00|0,00|0,00|0,00|0,00|421,20|0,00|0,00|421,20|0,00|421,20|0,00|0,00|"},
         {"|E210|1|0,00|0,00|0,00|0,00|0,00|421,20|0,00|0,00|421,20|0,00|421,20|0,00|7,50|"}},
        {extraSt, "019",
         {"|E210|1|0,00|0,00|0,00|0,00|0,00|421,20|0,00|0,00|421,20|0,00|421,20|0,00|7,50|"},
         {"|E210|1|0,00|0,00|0,00|0,00|0,00|421,20|0,00|0,00|421,20|0,00|421,20|0,00|0,00|"}},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(std::string(k.leiaute) + " " + k.preparo);
        if (*k.preparo) Exec(k.preparo);
        const test::TConferenciaEFD c = test::ConfereEFD(Gerar(k.leiaute), k.leiaute);
        std::vector<std::string> todas;
        for (const test::TLinhaEFD& l : c.Linhas()) {
            std::string s = "|";
            for (const std::string& f : l.campos) s += f + "|";
            todas.push_back(s);
        }
        for (const std::string& l : k.linhas) EXPECT_NE(std::find(todas.begin(), todas.end(), l), todas.end()) << l;
        for (const std::string& l : k.ausentes) EXPECT_EQ(std::find(todas.begin(), todas.end(), l), todas.end()) << l;
        EXPECT_TRUE(c.Erros().empty()) << c.Relatorio();
    }
}

// The energy bill's connection type and voltage group: 3.0.8 and older write
// them as stored for every model, and so does 3.1.2; from "018" an input NF3e (model 66) leaves them blank.
TEST_F(LeiautesAnteriores, ConnectionOfAnEnergyBillByLayout)
{
    Exec("UPDATE korvo_nfe.nota_fiscal SET modelo = '66' WHERE registro_efd = 'C500'");
    for (const auto& [leiaute, ligacao] : {std::pair{"014", "3|07"}, {"015", "3|07"}, {"016", "3|07"}, {"017", "3|07"}, {"019", " | "}}) {
        const test::TConferenciaEFD c = test::ConfereEFD(Gerar(leiaute), leiaute);
        const Linhas c500 = c.DoRegistro("C500");
        ASSERT_EQ(c500.size(), 1u) << leiaute;
        EXPECT_EQ(c500.front()->Campo(5), "66") << leiaute;
        EXPECT_EQ(c500.front()->Campo(26) + "|" + c500.front()->Campo(27), std::string(ligacao) == " | " ? "|" : ligacao)
            << leiaute;
    }
}

// Joint production and reprocessing in every layout: the joint repacking
// (order 3) in K290 with its products in K291 and the input they share in
// K292, the third party's joint repacking (order 6) in K300 to K302, the
// reprocessing of baskets (order 5) in K260 with the material it withdrew in
// K265 alone, never as a K235 line of the baskets nor its products in K230.
TEST_F(LeiautesAnteriores, JointProductionAndReprocessingInEveryLayout)
{
    for (const char* leiaute : {"014", "015", "016", "019"}) {
        SCOPED_TRACE(leiaute);
        const test::TConferenciaEFD c = Conferido(leiaute);
        std::map<std::string, std::vector<std::string>> sob;  // parent record -> its children's lines
        std::string pai;
        for (const test::TLinhaEFD& l : c.Linhas()) {
            std::string t = "|";
            for (const std::string& f : l.campos) t += f + "|";
            if (l.Reg() == "K290" || l.Reg() == "K300" || l.Reg() == "K260" || l.Reg() == "K230") pai = l.Reg();
            else if (l.Reg()[0] == 'K' && l.Reg() > "K200" && !pai.empty() && l.Reg().substr(0, 3) == pai.substr(0, 3))
                sob[pai].push_back(t);
        }
        EXPECT_EQ(sob["K290"], (std::vector<std::string>{"|K291|P018|30,000|", "|K291|P019|20,000|", "|K292|M24|6,000|"}));
        EXPECT_EQ(sob["K300"], (std::vector<std::string>{"|K301|P019|8,000|", "|K302|M21|9,000|"}));
        EXPECT_EQ(sob["K260"], (std::vector<std::string>{"|K265|M22|10,000|0|"}));
        for (const std::string& l : sob["K230"]) EXPECT_EQ(l.find("|21112025|M22|"), std::string::npos) << l;
        for (const std::string& l : Textos(c.DoRegistro("K230")))
            EXPECT_TRUE(l.find("|P018|") == std::string::npos && l.find("|P019|") == std::string::npos) << l;
        EXPECT_TRUE(c.DoRegistro("K250").size() == 1 && c.DoRegistro("K250").front()->Campo(3) == "P007");
    }
}

// The accountant's e-mail: from "018" the entity whose number starts with the
// accountant's CPF; 3.1.2 and older only the entity whose number is that CPF.
TEST_F(LeiautesAnteriores, AccountantsEmailByLayout)
{
    Exec("UPDATE korvo_fis.apuracao_icms SET cpf_contador = '11122233344' WHERE id_apuracao_icms = 2");
    Exec("INSERT INTO korvo_ven.entidade (id_entidade, codigo_entidade, nome, cpf_cnpj, e_mail) "
         "VALUES (9101, 9101, 'Empresa do contador', '11.122.233/3440-00', 'empresa@contador.com.br')");
    const std::string escritorio = Scalar("SELECT COALESCE(es.e_mail, '') FROM korvo_fis.apuracao_icms a "
                                          "LEFT JOIN korvo_ven.entidade es ON es.id_entidade = a.id_entidade_escritorio "
                                          "WHERE a.id_apuracao_icms = 2");
    for (const auto& [leiaute, email] : {std::pair{"019", std::string("empresa@contador.com.br")}, {"017", escritorio}, {"016", escritorio}}) {
        const test::TConferenciaEFD c = test::ConfereEFD(Gerar(leiaute), leiaute);
        ASSERT_EQ(c.DoRegistro("0100").size(), 1u) << leiaute;
        EXPECT_EQ(c.DoRegistro("0100").front()->Campo(13), email) << leiaute;
    }
    // With the CPF itself on an entity, every layout takes that entity's e-mail.
    Exec("INSERT INTO korvo_ven.entidade (id_entidade, codigo_entidade, nome, cpf_cnpj, e_mail) "
         "VALUES (9102, 9102, 'Contador', '111.222.333-44', 'contador@contador.com.br')");
    const test::TConferenciaEFD c = test::ConfereEFD(Gerar("016"), "016");
    EXPECT_EQ(c.DoRegistro("0100").front()->Campo(13), "contador@contador.com.br");
}

// An order opened before the period: 3.0.8 brings its start into the
// period, 3.0.6 and 3.0.3 keep the day it was opened.
TEST_F(LeiautesAnteriores, StartOfAnOrderOpenedBeforeThePeriod)
{
    Exec("INSERT INTO korvo_pcp.ordem_producao (id_ordem_producao, id_linha_producao, codigo_produto, data_abertura, "
         "data_encerramento, operacao, origem, producao_conjunta) VALUES (8, 1, 'P007', '2025-10-28 07:00', "
         "'2025-11-04 17:00', 'P', 'P', 0)");
    Exec("INSERT INTO korvo_pcp.lote_entrada (id_lote_entrada, id_ordem_producao, codigo_produto, especie, data_producao, "
         "quantidade) VALUES (18, 8, 'P007', 'PRD', '2025-11-04 16:00', 6)");
    Exec("UPDATE korvo_fis.apuracao_icms SET tipo_doc_bloco_k = 2 WHERE id_apuracao_icms = 2");
    Exec("SELECT pkg_bloco_k.grava_tabela_pcp('2025-11-01', '2025-11-30', 1, 2, 1)");
    for (const auto& [leiaute, inicio] : {std::pair{"016", "01112025"}, {"015", "28102025"}, {"014", "28102025"}}) {
        const test::TConferenciaEFD c = Conferido(leiaute);
        bool achou = false;
        for (const std::string& l : Textos(c.DoRegistro("K230")))
            achou = achou || l.find("|K230|" + std::string(inicio) + "|04112025|") == 0;
        EXPECT_TRUE(achou) << leiaute << " " << ::testing::PrintToString(Textos(c.DoRegistro("K230")));
    }
}

// Invalidated NF-e and CT-e numbers: layouts before "017" write a C100 or D100 line for each,
// COD_SIT "05" with its series (three positions) and number and blanks elsewhere, no child
// line under it, counted in block 9; the current layouts do not.
TEST_F(LeiautesAnteriores, InvalidatedNumbersAsC100Lines)
{
    Exec("INSERT INTO korvo_mat.inutilizacao_nfe (id_inutilizacao_nfe, codigo_empresa, serie, numero_inicial, "
         "numero_final, data_inutilizacao) VALUES (1, 1, '7', 201, 203, '2025-11-18 10:00'), "
         "(2, 1, '7', 301, 301, '2025-12-01 10:00')");
    Exec("INSERT INTO korvo_fis.cte_inutilizacao (id_cte_inutilizacao, codigo_empresa, serie, numero_inicial, "
         "numero_final, data_inutilizacao) VALUES (1, 1, '1', 51, 52, '2025-11-05 09:00')");
    const std::vector<std::string> ctes = {"|D100|1|0||57|05|001||51||||||0,00|0,00|9|0,00|0,00|0,00|0,00|||||",
                                           "|D100|1|0||57|05|001||52||||||0,00|0,00|9|0,00|0,00|0,00|0,00|||||"};
    const std::string vazios(21, '|');
    const std::vector<std::string> esperadas = {"|C100|1|0||55|05|007|201|" + vazios, "|C100|1|0||55|05|007|202|" + vazios,
                                                "|C100|1|0||55|05|007|203|" + vazios};
    for (const char* leiaute : {"016", "015", "014", "019"}) {
        SCOPED_TRACE(leiaute);
        const test::TConferenciaEFD c = Conferido(leiaute);
        std::vector<std::string> inutilizadas;
        for (const test::TLinhaEFD* l : c.DoRegistro("C100"))
            if (l->Campo(6) == "05") inutilizadas.push_back(Textos({l}).front());
        const bool antigo = std::string(leiaute) != "019";
        EXPECT_EQ(inutilizadas, antigo ? esperadas : std::vector<std::string>{});
        std::vector<std::string> d100;
        for (const test::TLinhaEFD* l : c.DoRegistro("D100"))
            if (l->Campo(6) == "05") d100.push_back(Textos({l}).front());
        EXPECT_EQ(d100, antigo ? ctes : std::vector<std::string>{});
        // No child line follows an invalidated number.
        for (size_t i = 0; i + 1 < c.Linhas().size(); ++i) {
            const test::TLinhaEFD& l = c.Linhas()[i];
            if ((l.Reg() == "C100" || l.Reg() == "D100") && l.Campo(6) == "05") {
                const std::string proximo = c.Linhas()[i + 1].Reg();
                EXPECT_TRUE(proximo == l.Reg() || proximo[1] > '1') << "line " << l.numero << " then " << proximo;
            }
        }
    }
}

// A participant's long name: 3.0.8 cuts it to 60 characters, 3.0.6 and 3.0.3
// keep the 100 that NOME holds; the street never passes its 60.
TEST_F(LeiautesAnteriores, ParticipantsNameAndStreetByLayout)
{
    const std::string nome = "Cooperativa Agroindustrial dos Produtores de Graos e Cereais do Oeste Paulista Ltda";
    const std::string rua = std::string("Rodovia Estadual SP 270 Raposo Tavares Quilometro 561 ") + "Acesso Lateral Norte";
    Exec("UPDATE korvo_ven.entidade SET nome = '" + nome + "', endereco = '" + rua + "' WHERE id_entidade = 6");
    const std::string codigo = Scalar("SELECT codigo_entidade FROM korvo_ven.entidade WHERE id_entidade = 6");
    for (const auto& [leiaute, tamanho] : {std::pair{"016", size_t{60}}, {"015", nome.size()}, {"014", nome.size()}}) {
        const test::TConferenciaEFD c = Conferido(leiaute);
        bool achou = false;
        for (const test::TLinhaEFD* l : c.DoRegistro("0150")) {
            if (l->Campo(2) != codigo) continue;
            achou = true;
            EXPECT_EQ(l->Campo(3), nome.substr(0, tamanho)) << leiaute;
            EXPECT_EQ(l->Campo(10), rua.substr(0, 60)) << leiaute;
        }
        EXPECT_TRUE(achou) << leiaute;
    }
}

// DIPAM (1400): a producer's sale to the company of origin "FE" counts in
// every layout, one of origin "ES" only from "017" on.
TEST_F(LeiautesAnteriores, DipamOfProducersEntriesByOrigin)
{
    Exec("UPDATE korvo_fin.cidade SET codigo_gia = '100' WHERE id_cidade = 1");
    Exec("INSERT INTO korvo_fis.parametro_livros (codigo_empresa) SELECT 1 WHERE NOT EXISTS "
         "(SELECT 1 FROM korvo_fis.parametro_livros WHERE codigo_empresa = 1)");
    Exec("INSERT INTO korvo_fis.parametro_dipam (id_parametro_dipam, id_parametro_livro, tipo_categoria, categoria, "
         "codigo_ipm) SELECT 1, id_parametro_livro, 'E', 1, 'SPDIPAM01' FROM korvo_fis.parametro_livros WHERE codigo_empresa = 1");
    Exec("UPDATE korvo_fis.apuracao_icms SET gera_bloco_1400 = 1 WHERE id_apuracao_icms = 2");
    for (const auto& [origem, leiaute, linhas] :
         {std::tuple{"FE", "016", 1u}, {"FE", "019", 1u}, {"ES", "016", 0u}, {"ES", "014", 0u}, {"ES", "019", 1u}}) {
        SCOPED_TRACE(std::string(origem) + " " + leiaute);
        Exec(std::string("UPDATE korvo_nfe.nota_fiscal SET origem = '") + origem +
             "', codigo_gia_dest = '100' WHERE id_nota_fiscal = 18");
        const test::TConferenciaEFD c = Conferido(leiaute);
        EXPECT_EQ(Textos(c.DoRegistro("1400")),
                  linhas ? std::vector<std::string>{"|1400|SPDIPAM01|3550308|8800,00|"} : std::vector<std::string>{});
    }
}

// The CF-e buyer's number (C800 CPF_CNPJ): 3.0.8 and older write it, empty
// for a cancelled coupon; the current layouts leave it blank.
TEST_F(LeiautesAnteriores, BuyerOfACfeByLayout)
{
    Exec("UPDATE korvo_nfe.nota_fiscal SET cnpj_cpf_dest = '123.456.789-09' WHERE registro_efd = 'C800'");
    for (const auto& [leiaute, comprador] : {std::pair{"016", "12345678909"}, {"014", "12345678909"}, {"019", ""}}) {
        const test::TConferenciaEFD c = Conferido(leiaute);
        ASSERT_EQ(c.DoRegistro("C800").size(), 1u) << leiaute;
        EXPECT_EQ(c.DoRegistro("C800").front()->Campo(9), comprador) << leiaute;
    }
}

// The documents a returned document refers to (C113): from "016" only those
// of its own company, in 3.0.6 and 3.0.3 those of any company.
TEST_F(LeiautesAnteriores, ReferencedDocumentsOfAnotherCompany)
{
    Exec("INSERT INTO korvo_fis.empresa (codigo_empresa, razao_social, cgc, inscricao_estadual, uf) VALUES "
         "(93, 'Outra empresa', '99888777000166', '998877665544', 'SP')");
    const size_t antes = Conferido("016").DoRegistro("C113").size();
    ASSERT_GT(antes, 0u);
    // The referenced notes become notes of the other company, of October.
    Exec("CREATE TEMP TABLE outra AS SELECT * FROM korvo_nfe.nota_fiscal WHERE id_nota_fiscal IN "
         "(SELECT id_nota_fiscal FROM korvo_nfe.nota_fiscal_devolucao)");
    Exec("UPDATE outra SET id_nota_fiscal = id_nota_fiscal + 9000, codigo_empresa = 93, sequencial_nota = NULL, "
         "data_emissao = '2025-10-10', data_saida_entrada = '2025-10-10'");
    Exec("INSERT INTO korvo_nfe.nota_fiscal SELECT * FROM outra");
    Exec("UPDATE korvo_nfe.nota_fiscal_devolucao SET id_nota_fiscal = id_nota_fiscal + 9000");
    EXPECT_EQ(Conferido("016").DoRegistro("C113").size(), 0u);
    for (const char* leiaute : {"015", "014"}) EXPECT_EQ(Conferido(leiaute).DoRegistro("C113").size(), antes) << leiaute;
}

namespace {

// The C113 lines of the documents that a supplies entry names, from their
// fiscal notes: operation, issuer, participant, model, series, number, day and key.
const char* const kC113DaEntrada =
    "SELECT '|C113|' || COALESCE(r.tipo_documento, CASE r.tipo_nota WHEN 'E' THEN '0' ELSE '1' END)"
    "       || '|' || CASE r.emitente WHEN 'P' THEN '0' ELSE '1' END || '|' || e.codigo_entidade || '|' || r.modelo"
    "       || '|' || r.serie || '||' || r.documento || '|' || to_char(r.data_emissao, 'DDMMYYYY') || '|'"
    "       || r.chave_acesso || '|'"
    "  FROM korvo_mat.nota_entrada_documentos d"
    "  JOIN korvo_nfe.nota_fiscal r ON (r.tipo_nota = 'S' AND r.sequencial_nota = d.nota_saida_relacionada)"
    "                               OR (r.tipo_nota = 'E' AND r.sequencial_nota = d.nota_entrada_relacionada)"
    "  JOIN korvo_ven.entidade e ON e.id_entidade = r.id_entidade"
    " WHERE d.sequencial_nota_entrada = :entrada ORDER BY r.id_nota_fiscal";

std::vector<std::string> C113DaEntrada(int entrada)
{
    TQuery q;
    q.SQL().SetText(kC113DaEntrada);
    q.ParamByName("entrada").SetInteger(entrada);
    std::vector<std::string> r;
    for (q.Open(); !q.Eof(); q.Next()) r.push_back(q.Fields(0).AsString());
    return r;
}

// The lines of the file under the C110 line of a document, up to the next
// line of another record than C113.
std::vector<std::string> C113Sob(const std::vector<std::string>& linhas, const std::string& c110)
{
    std::vector<std::string> r;
    auto it = std::find(linhas.begin(), linhas.end(), c110);
    if (it == linhas.end()) return {"no " + c110};
    for (++it; it != linhas.end() && it->rfind("|C113|", 0) == 0; ++it) r.push_back(*it);
    return r;
}

} // namespace

// "017": the entries 5161 and 5175 of the demo, without an observation, name
// documents on their supplies entry screen: each gets C110 and 0450 "NOTA
// SUPRIMENTOS REFERENCIADA" and a C113 line per named document as its fiscal
// note gives it (sale 1005, which the return also names as returned, once).
// An entry with an observation that names a sale keeps its text and lists the
// sale. Both forms of the queries, the month's and the document's, give the
// file's lines; the neighbours, whose layouts read no such documents, have none.
TEST_F(LeiautesAnteriores, DocumentsNamedOnASuppliesEntryIn017)
{
    Exec("UPDATE korvo_nfe.nota_fiscal SET observacoes = 'Primeira entrega do pedido 77' WHERE id_nota_fiscal = 17");
    Exec("INSERT INTO korvo_mat.nota_entrada_documentos (sequencial_nota_entrada, nota_saida_relacionada) VALUES (17, 1)");
    const test::TConferenciaEFD c = Conferido("017");
    const auto linhas = test::Textos(c);
    struct Caso {
        int nota;
        const char* texto;
        std::vector<std::string> c113;  // as the fiscal notes give them
    };
    const Caso casos[] = {
        {17, "Primeira entrega do pedido 77", C113DaEntrada(17)},
        {23, "NOTA SUPRIMENTOS REFERENCIADA", C113DaEntrada(23)},
        {25, "NOTA SUPRIMENTOS REFERENCIADA", C113DaEntrada(25)},
    };
    EXPECT_EQ(casos[1].c113, std::vector<std::string>{"|C113|1|0|3|55|1||1005|10112025|"
                                                      "35251111222333000181550010000010051061728354|"});
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nota);
        const std::string codigo = "0000" + std::to_string(k.nota);
        EXPECT_NE(std::find(linhas.begin(), linhas.end(), "|0450|" + codigo + "|" + k.texto + "|"), linhas.end());
        const std::string c110 = "|C110|" + codigo + "|" + k.texto + "|";
        EXPECT_EQ(C113Sob(linhas, c110), k.c113);
        // The document's own queries give the same lines.
        for (const auto& [consulta, n] : {std::pair{"Q_RegistroC110", 3}, {"Q_RegistroC113", 10}}) {
            TQuery q;
            q.SQL().SetText(CatalogoEFD("017").Sql(consulta));
            q.ParamByName("ID_NOTA_FISCAL").SetValue(Variant(static_cast<double>(k.nota)));
            std::vector<std::string> doDocumento;
            for (q.Open(); !q.Eof(); q.Next()) {
                std::string l = "|";
                for (int i = 0; i < n; ++i) l += Trim(q.Fields(i).AsString()) + "|";
                doDocumento.push_back(l);
            }
            EXPECT_EQ(doDocumento, consulta == std::string("Q_RegistroC110") ? std::vector<std::string>{c110} : k.c113)
                << consulta;
        }
    }
    for (const char* vizinho : {"016", "018"}) {
        const auto v = test::Textos(Conferido(vizinho));
        for (const char* codigo : {"000023", "000025"})
            for (const char* reg : {"0450", "C110"})
                EXPECT_EQ(std::find(v.begin(), v.end(), std::string("|") + reg + "|" + codigo + "|NOTA SUPRIMENTOS REFERENCIADA|"),
                          v.end()) << vizinho << " " << reg << " " << codigo;
    }
}

// The documents of a supplies entry that are no C113 lines in "017": an ECF
// coupon's and a CF-e's sale notes (C114 and C116 are theirs) and a sale
// issued after the entry; an NFC-e is a line without participant and key. A
// cancelled entry and an electricity bill (no C110 record) get no line for
// theirs, and no 0450 either. A row of the table names one document, never
// the entry itself.
TEST_F(LeiautesAnteriores, DocumentsOfASuppliesEntryThatTheFileLeavesOut)
{
    Exec("INSERT INTO korvo_mat.nota_saida (sequencial_nota, codigo_empresa, serie, numero, data_emissao, categoria) "
         "VALUES (90, 1, '2', 7001, '2025-10-20', 1)");
    Exec("INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, sequencial_nota, id_entidade, "
         "modelo, serie, documento, data_emissao, data_saida_entrada, chave_acesso, emitente, tipo_documento) VALUES "
         "(90, 1, 'S', 90, 9, '65', '2', 7001, '2025-10-20 18:00', '2025-10-20 18:00', "
         "'35251011222333000181650020000070011000000900', 'P', '1')");
    Exec("INSERT INTO korvo_mat.nota_entrada_documentos (sequencial_nota_entrada, nota_saida_relacionada) VALUES "
         "(25, 40), (25, 42), (25, 16), (25, 90)");
    Exec("INSERT INTO korvo_mat.nota_entrada_documentos (sequencial_nota_entrada, nota_entrada_relacionada) VALUES "
         "(28, 17), (41, 17)");
    const test::TConferenciaEFD c = Conferido("017");
    const auto linhas = test::Textos(c);
    EXPECT_EQ(C113Sob(linhas, "|C110|000025|NOTA SUPRIMENTOS REFERENCIADA|"),
              (std::vector<std::string>{"|C113|0|1|6|55|1||5119|03112025|41251176543210000198550010000051191209876398|",
                                        "|C113|1|0||65|2||7001|20102025||"}));
    for (const char* codigo : {"000028", "000041"})
        for (const char* reg : {"|0450|", "|C110|"})
            EXPECT_TRUE(std::none_of(linhas.begin(), linhas.end(), [&](const std::string& l) {
                return l.rfind(std::string(reg) + codigo + "|", 0) == 0;
            })) << reg << codigo;

    auto estado = [&](const std::string& valores) {
        TQuery q("Data_Base");
        q.SQL().SetText("INSERT INTO korvo_mat.nota_entrada_documentos (sequencial_nota_entrada, nota_saida_relacionada, "
                        "nota_entrada_relacionada) VALUES " + valores);
        try {
            q.ExecSQL();
        } catch (const EDBEngineError& e) {
            return e.SqlState();
        }
        return std::string("none");
    };
    EXPECT_EQ(estado("(26, NULL, NULL)"), "23514");  // no document
    EXPECT_EQ(estado("(26, 5, 17)"), "23514");       // two at once
    EXPECT_EQ(estado("(26, NULL, 26)"), "23514");    // the entry itself
    EXPECT_EQ(estado("(25, NULL, 17)"), "23505");    // named twice
    EXPECT_EQ(estado("(26, NULL, 18)"), "none");
}

// A coupon of situation 04 under its reduction Z: listed by 3.0.8 and older, left out by the current layouts.
TEST_F(LeiautesAnteriores, CouponsOfEverySituationBefore017)
{
    Exec("UPDATE korvo_nfe.nota_fiscal SET cod_sit = '04' WHERE registro_efd = 'C400'");
    for (const auto& [leiaute, linhas] : {std::pair{"016", 1u}, {"014", 1u}, {"019", 0u}}) {
        const test::TConferenciaEFD c = test::ConfereEFD(Gerar(leiaute), leiaute);
        size_t denegados = 0;
        for (const test::TLinhaEFD* l : c.DoRegistro("C460")) denegados += l->Campo(3) == "04";
        EXPECT_EQ(denegados, linhas) << leiaute;
    }
}

// A supplier known from received documents whose number on the document is
// not 14 characters long: 3.0.3 writes it as the CNPJ of a legal entity
// (later layouts decide by the length alone).
TEST_F(LeiautesAnteriores, NumberOfAParticipantOfReceivedDocuments)
{
    Exec("UPDATE korvo_nfe.nota_fiscal SET cnpj_cpf_dest = '5.566.778/8000-18' WHERE id_entidade = 7 AND tipo_nota = 'E'");
    const test::TConferenciaEFD c = Conferido("014");
    bool achou = false;
    for (const test::TLinhaEFD* l : c.DoRegistro("0150")) {
        if (l->Campo(2) != "7") continue;
        achou = true;
        EXPECT_EQ(l->Campo(5), "5566778800018");  // CNPJ
        EXPECT_EQ(l->Campo(6), "");               // CPF
    }
    EXPECT_TRUE(achou);
}

// A person who buys as a rural producer: 3.0.8 finds the registration of the
// property named as the recipient registration of the issued documents;
// 3.0.6 and 3.0.3 write no registration for a person of issued documents.
TEST_F(LeiautesAnteriores, RegistrationOfAPersonOfIssuedDocuments)
{
    Exec("INSERT INTO korvo_pec.propriedade_rural (id_propriedade_rural, id_entidade, nome, inscricao_produtor) "
         "VALUES (41, 4, 'Sitio Boa Vista', '123456789')");
    Exec("UPDATE korvo_nfe.nota_fiscal SET inscricao_estadual_dest = '123456789' WHERE id_entidade = 4 AND tipo_nota = 'S'");
    const std::string codigo = Scalar("SELECT codigo_entidade FROM korvo_ven.entidade WHERE id_entidade = 4");
    for (const auto& [leiaute, ie] : {std::pair{"019", "123456789"}, {"016", "123456789"}, {"015", ""}, {"014", ""}}) {
        const test::TConferenciaEFD c = Conferido(leiaute);
        bool achou = false;
        for (const test::TLinhaEFD* l : c.DoRegistro("0150")) {
            if (l->Campo(2) != codigo) continue;
            achou = true;
            EXPECT_EQ(l->Campo(7), ie) << leiaute;
        }
        EXPECT_TRUE(achou) << leiaute;
    }
}

// The rate-difference adjustment of an input (C197): from "016" under the
// document's own adjustment code, in 3.0.6 and 3.0.3 under its category's.
TEST_F(LeiautesAnteriores, AdjustmentCodeOfTheRateDifference)
{
    const std::string categoria = Scalar(
        "SELECT max(c.codigo_ajuste_dif_aliquota) FROM korvo_nfe.nota_fiscal n "
        "JOIN korvo_mat.categoria_nota_entrada c ON c.sequencial_categoria_entrada = n.categoria "
        "JOIN korvo_nfe.item_nota i ON i.id_nota_fiscal = n.id_nota_fiscal "
        "WHERE n.tipo_nota = 'E' AND i.aliquota_icms_diferencial > 0");
    ASSERT_FALSE(categoria.empty());
    Exec("UPDATE korvo_nfe.nota_fiscal n SET cod_ajuste_difal = 'SP000299' WHERE n.tipo_nota = 'E' AND EXISTS "
         "(SELECT 1 FROM korvo_nfe.item_nota i WHERE i.id_nota_fiscal = n.id_nota_fiscal AND i.aliquota_icms_diferencial > 0)");
    for (const auto& [leiaute, codigo] :
         {std::pair{"019", std::string("SP000299")}, {"016", std::string("SP000299")}, {"015", categoria}, {"014", categoria}}) {
        const test::TConferenciaEFD c = test::ConfereEFD(Gerar(leiaute), leiaute);
        ASSERT_EQ(c.DoRegistro("C197").size(), 1u) << leiaute;
        EXPECT_EQ(c.DoRegistro("C197").front()->Campo(2), codigo) << leiaute;
        EXPECT_EQ(c.DoRegistro("C195").size(), 1u) << leiaute;
    }
}

// An input with a rate difference whose category has no adjustment code but
// the document has: from "016" it needs no report line; 3.0.6 and 3.0.3
// know only the category's code and list the note (key 16).
TEST_F(LeiautesAnteriores, RateDifferenceWithoutTheCategorysCode)
{
    Exec("UPDATE korvo_nfe.nota_fiscal n SET cod_ajuste_difal = 'SP000299' WHERE n.tipo_nota = 'E' AND EXISTS "
         "(SELECT 1 FROM korvo_nfe.item_nota i WHERE i.id_nota_fiscal = n.id_nota_fiscal AND i.aliquota_icms_diferencial > 0)");
    Exec("UPDATE korvo_mat.categoria_nota_entrada SET codigo_ajuste_dif_aliquota = NULL");
    const std::string nota = Scalar("SELECT string_agg(DISTINCT n.sequencial_nota::text, ',') FROM korvo_nfe.nota_fiscal n "
                                    "WHERE n.cod_ajuste_difal = 'SP000299' AND n.registro_efd = 'C100'");
    ASSERT_FALSE(nota.empty());
    for (const auto& [leiaute, chave] : {std::pair{"016", std::string()}, {"015", nota}}) {
        Gerar(leiaute);
        EXPECT_EQ(Scalar("SELECT COALESCE(string_agg(numero::text, ','), '') FROM korvo.clausula_in WHERE chave = 16"), chave)
            << leiaute;
    }
}

namespace {

// The lines of the C100 document of number `num` and of its children, as text.
std::vector<std::string> LinhasDoDocumento(const test::TConferenciaEFD& c, const std::string& num)
{
    std::vector<std::string> r;
    bool dentro = false;
    for (const test::TLinhaEFD& l : c.Linhas()) {
        if (l.Reg() == "C100") dentro = l.Campo(8) == num;
        else if (dentro && l.Reg().rfind("C1", 0) != 0) dentro = false;
        if (!dentro) continue;
        std::string s = "|";
        for (const std::string& f : l.campos) s += f + "|";
        r.push_back(s);
    }
    return r;
}

bool ComecaCom(const std::vector<std::string>& linhas, const std::string& inicio)
{
    return std::any_of(linhas.begin(), linhas.end(), [&](const std::string& l) { return l.rfind(inicio, 0) == 0; });
}

} // namespace

// Fuels of single-phase taxation: the soft drink sold by NF-e 1014 (item 2)
// and bought by NF-e 5161. From "017" on their ICMS bases leave the summary
// and the document; "016" and older write the plain amounts of the items.
TEST_F(LeiautesAnteriores, SinglePhaseTaxationOnlyFrom017)
{
    Exec("UPDATE korvo_nfe.item_nota SET tributacao_monofasica = 1 WHERE id_item_nota IN (19, 29)");
    struct Caso {
        const char* leiaute;
        std::vector<std::string> linhas;  // of the two documents, built from their items
    };
    const Caso casos[] = {
        {"016",
         {"|C190|010|5401|18,00|2090,40|1950,00|351,00|2730,00|140,40|0,00|0,00||",
          "|C170|1|P003|Refrigerante cola 2L|100,00000|UN|640,00|0,00|0|010|2411|2411|640,00|12,00|76,80|1011,07|18,00|105,19|",
          "|C190|010|2411|12,00|745,19|640,00|76,80|1011,07|105,19|0,00|0,00||"}},
        {"015",
         {"|C190|010|5401|18,00|2090,40|1950,00|351,00|2730,00|140,40|0,00|0,00||",
          "|C170|1|P003|Refrigerante cola 2L|100,00000|UN|640,00|0,00|0|010|2411|2411|640,00|12,00|76,80|1011,07|18,00|105,19|",
          "|C190|010|2411|12,00|745,19|640,00|76,80|1011,07|105,19|0,00|0,00||"}},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.leiaute);
        const test::TConferenciaEFD c = Conferido(k.leiaute);
        std::vector<std::string> docs = LinhasDoDocumento(c, "1014");
        const std::vector<std::string> entrada = LinhasDoDocumento(c, "5161");
        docs.insert(docs.end(), entrada.begin(), entrada.end());
        ASSERT_FALSE(entrada.empty());
        for (const std::string& l : k.linhas) EXPECT_TRUE(ComecaCom(docs, l)) << l << "\n" << ::testing::PrintToString(docs);
        std::map<std::string, std::string> c100;
        for (const test::TLinhaEFD* l : c.DoRegistro("C100"))
            c100[l->Campo(8)] = l->Campo(21) + "|" + l->Campo(22) + "|" + l->Campo(23) + "|" + l->Campo(24);
        EXPECT_EQ(c100["1014"], "7950,00|1431,00|2730,00|140,40");
        EXPECT_EQ(c100["5161"], "640,00|76,80|1011,07|105,19");
        // One summary line per CST, CFOP and rate, whatever the items' taxation.
        EXPECT_EQ(std::count_if(docs.begin(), docs.end(), [](const std::string& l) { return l.rfind("|C190|010|5401|", 0) == 0; }), 1);
    }
    // "019", on the month assessed again with the sale's fuel: the sale's
    // ST and its own ICMS leave the summary and the document's totals.
    Exec("SELECT pkg_apuracao_icms.gerar_apuracao_icms(1, '01/11/2025', '30/11/2025', 2, 0, 1)");
    Exec("UPDATE korvo_nfe.item_nota SET tributacao_monofasica = 0 WHERE id_item_nota = 29");
    const test::TConferenciaEFD c = Conferido("019");
    const std::vector<std::string> doc = LinhasDoDocumento(c, "1014");
    EXPECT_TRUE(ComecaCom(doc, "|C190|010|5401|18,00|2090,40|0,00|0,00|0,00|0,00|0,00|0,00||")) << ::testing::PrintToString(doc);
    EXPECT_TRUE(ComecaCom(doc, "|C100|1|0|1|55|00|001|1014|35251111222333000181550010000010141172839382|24112025|24112025|"
                               "8090,40|0|0,00|0,00|7950,00|0|0,00|0,00|0,00|6000,00|1080,00|0,00|0,00|"));
}

// An IPI rate of four decimals on the rice bought by NF-e 5119: "016" rounds
// the item's rates, "015" and older cut them to two decimals.
TEST_F(LeiautesAnteriores, ItemRatesRoundedFrom016AndTruncatedBefore)
{
    Exec("UPDATE korvo_nfe.item_nota SET aliquota_ipi = 4.9960 WHERE id_item_nota = 22");
    for (const auto& [leiaute, aliquota] : {std::pair{"016", "5,00"}, {"015", "4,99"}, {"014", "4,99"}}) {
        SCOPED_TRACE(leiaute);
        const test::TConferenciaEFD c = Conferido(leiaute);
        const std::vector<std::string> doc = LinhasDoDocumento(c, "5119");
        // REG .. VL_IPI of the first item; ALIQ_IPI is the 23rd field.
        EXPECT_TRUE(ComecaCom(doc, std::string("|C170|1|P001|"))) << ::testing::PrintToString(doc);
        std::string aliq;
        for (const std::string& l : doc) {
            if (l.rfind("|C170|1|", 0) != 0) continue;
            size_t p = 0;
            for (int n = 0; n < 23; ++n) p = l.find('|', p) + 1;
            aliq = l.substr(p, l.find('|', p) - p);
        }
        EXPECT_EQ(aliq, aliquota);
    }
}
// The deduction of November (SP040899, 15,00) as an automatic entry of an
// incentive programme has its E111 line in every layout: "016" takes the
// other automatic entries only through the period's switches, "015" every
// entry, and E110's deductions always have their E111 lines.
TEST_F(LeiautesAnteriores, AutomaticAdjustmentEntriesInE111ByLayout)
{
    Exec("UPDATE korvo_fis.apuracao_icms_item SET automatico = 1, tipo_ajuste = 'EP' WHERE id_apuracao_icms_item = 4");
    for (const auto& [leiaute, escrita] : {std::pair{"019", true}, {"016", true}, {"015", true}, {"014", true}}) {
        SCOPED_TRACE(leiaute);
        const test::TConferenciaEFD c = test::ConfereEFD(Gerar(leiaute), leiaute);
        bool achou = false;
        for (const test::TLinhaEFD* l : c.DoRegistro("E111"))
            achou = achou || (l->Campo(2) == "SP040899" && l->Campo(4) == "15,00");
        EXPECT_EQ(achou, escrita);
        EXPECT_TRUE(c.Erros().empty()) << c.Relatorio();
    }
}

// The forklift (CIAP movement in November) aggregated to a principal asset
// without movement: its COD_PRNC names the principal, so the principal has
// its own 0300 line in every layout, "014" included (an undeclared COD_PRNC
// is refused).
TEST_F(LeiautesAnteriores, PrincipalAssetOfAnAggregatedAssetDeclared)
{
    Exec("INSERT INTO korvo_fis.bem (id_bem, codigo_empresa, codigo_bem, descricao, id_categoria, codigo_objeto_custo, "
         "observacao_local, vida_util, data_aquisicao, valor_original_ciap) VALUES "
         "(14, 1, 'PRI-004', 'Galpao de carga', 1, 'ADM01', 'Patio', 25, '2020-01-10', 0)");
    Exec("INSERT INTO korvo_fis.bem_agregado (id_bem, id_agregado) VALUES (14, 11)");
    for (const char* leiaute : {"014", "015", "016"}) {
        SCOPED_TRACE(leiaute);
        const test::TConferenciaEFD c = Conferido(leiaute);
        std::map<std::string, std::string> bens;  // COD_IND_BEM -> IDENT_MERC|COD_PRNC
        for (const test::TLinhaEFD* l : c.DoRegistro("0300")) bens[l->Campo(2)] = l->Campo(3) + "|" + l->Campo(5);
        EXPECT_EQ(bens["EMP-001"], "2|PRI-004");
        EXPECT_EQ(bens["PRI-004"], "1|");
    }
}

// K220 of a composite entry (document 17, issued on 3 and entered on 4
// November): "016" moves it on the entry date, "015" and "014" on the issue
// date, and an issue before the period on the period's first day.
TEST_F(LeiautesAnteriores, CompositeEntryMovesOnItsDateByLayout)
{
    Exec("INSERT INTO korvo_mat.item_entrada_composicao (id_item_entrada_composicao, sequencial_item_entrada, "
         "codigo_material, quantidade_origem, quantidade) VALUES (6001, 22, 4, 20, 10)");
    struct Caso {
        const char* emissao;
        const char* leiaute;
        const char* linha;
    };
    for (const Caso& k : {Caso{"2025-11-03 10:00", "016", "|K220|04112025|P001|P004|20,000|10,000|"},
                          Caso{"2025-11-03 10:00", "015", "|K220|03112025|P001|P004|20,000|10,000|"},
                          Caso{"2025-11-03 10:00", "014", "|K220|03112025|P001|P004|20,000|10,000|"},
                          Caso{"2025-10-30 10:00", "016", "|K220|04112025|P001|P004|20,000|10,000|"},
                          Caso{"2025-10-30 10:00", "015", "|K220|01112025|P001|P004|20,000|10,000|"}}) {
        SCOPED_TRACE(std::string(k.leiaute) + " " + k.emissao);
        Exec(std::string("UPDATE korvo_nfe.nota_fiscal SET data_emissao = '") + k.emissao + "' WHERE id_nota_fiscal = 17");
        const std::vector<std::string> k220 = Textos(Conferido(k.leiaute).DoRegistro("K220"));
        EXPECT_NE(std::find(k220.begin(), k220.end(), k.linha), k220.end()) << ::testing::PrintToString(k220);
    }
}

// QTD_ENC of K230 with its three decimals in every layout, a fraction and a
// whole quantity alike.
TEST_F(LeiautesAnteriores, FinishedQuantityOfK230ByLayout)
{
    Exec("INSERT INTO korvo_pcp.ordem_producao (id_ordem_producao, id_linha_producao, codigo_produto, data_abertura, "
         "data_encerramento, operacao, origem, producao_conjunta) VALUES (8, 1, 'P007', '2025-11-12 07:00', "
         "'2025-11-13 17:00', 'P', 'P', 0), (9, 1, 'P007', '2025-11-14 07:00', '2025-11-15 17:00', 'P', 'P', 0)");
    Exec("INSERT INTO korvo_pcp.lote_entrada (id_lote_entrada, id_ordem_producao, codigo_produto, especie, data_producao, "
         "quantidade) VALUES (18, 8, 'P007', 'PRD', '2025-11-13 16:00', 6.25), (19, 9, 'P007', 'PRD', '2025-11-15 16:00', 7)");
    Exec("UPDATE korvo_fis.apuracao_icms SET tipo_doc_bloco_k = 2 WHERE id_apuracao_icms = 2");
    Exec("SELECT pkg_bloco_k.grava_tabela_pcp('2025-11-01', '2025-11-30', 1, 2, 1)");
    for (const auto& [leiaute, fracao, inteira] :
         {std::tuple{"016", "6,250", "7,000"}, {"015", "6,250", "7,000"}, {"014", "6,250", "7,000"}}) {
        SCOPED_TRACE(leiaute);
        std::map<std::string, std::string> porInicio;  // DT_INI_OP -> COD_ITEM|QTD_ENC
        const test::TConferenciaEFD c = Conferido(leiaute);  // the lines point into it
        for (const test::TLinhaEFD* l : c.DoRegistro("K230"))
            porInicio[l->Campo(2) + "|" + l->Campo(3)] = l->Campo(5) + "|" + l->Campo(6);
        EXPECT_EQ(porInicio["12112025|13112025"], std::string("P007|") + fracao);
        EXPECT_EQ(porInicio["14112025|15112025"], std::string("P007|") + inteira);
    }
}

// COD_INS_SUBST of K235: the beans (material 2) that order 7 of P007 took
// stand in for P004 and P002 of its technical sheet; up to "016" the line
// names the largest of them, which block 0 declares, and the later layouts
// leave it blank, as every layout does for a material that replaces nothing.
TEST_F(LeiautesAnteriores, SubstituteInputOfK235ByLayout)
{
    Exec("INSERT INTO korvo_pcp.ordem_producao (id_ordem_producao, id_linha_producao, codigo_produto, data_abertura, "
         "data_encerramento, operacao, origem, producao_conjunta) VALUES (7, 1, 'P007', '2025-11-25 07:00', "
         "'2025-11-27 17:00', 'P', 'P', 0)");
    Exec("INSERT INTO korvo_pcp.lote_entrada (id_lote_entrada, id_ordem_producao, codigo_produto, especie, data_producao, "
         "quantidade) VALUES (17, 7, 'P007', 'PRD', '2025-11-27 16:00', 15)");
    Exec("INSERT INTO korvo_mat.requisicao (id_requisicao, id_ordem_producao, codigo_almoxarifado, data_requisicao) "
         "VALUES (17, 7, 1, '2025-11-26 08:00')");
    Exec("INSERT INTO korvo_mat.item_requisicao (id_item_requisicao, id_requisicao, codigo_material, quantidade) "
         "VALUES (17, 17, 2, 30), (18, 17, 4, 2)");
    Exec("INSERT INTO korvo_pcp.ficha_tecnica (id_ficha_tecnica, codigo_produto, codigo_produto_insumo, "
         "codigo_material_substituto) VALUES (911, 'P007', 'P002', 2), (912, 'P007', 'P004', 2), (913, 'P001', 'P003', 4)");
    Exec("UPDATE korvo_fis.apuracao_icms SET tipo_doc_bloco_k = 2 WHERE id_apuracao_icms = 2");
    Exec("SELECT pkg_bloco_k.grava_tabela_pcp('2025-11-01', '2025-11-30', 1, 2, 1)");
    for (const auto& [leiaute, substituto] : {std::pair{"016", "P004"}, {"015", "P004"}, {"014", "P004"}, {"019", ""}}) {
        SCOPED_TRACE(leiaute);
        const test::TConferenciaEFD c = Conferido(leiaute);
        const std::vector<std::string> k235 = Textos(c.DoRegistro("K235"));
        EXPECT_NE(std::find(k235.begin(), k235.end(), "|K235|26112025|M2|30,000|" + std::string(substituto) + "|"),
                  k235.end())
            << ::testing::PrintToString(k235);
        // Olive oil stands in for an input of rice only, not of P007.
        EXPECT_NE(std::find(k235.begin(), k235.end(), "|K235|26112025|M4|2,000||"), k235.end())
            << ::testing::PrintToString(k235);
        for (const std::string& l : k235) EXPECT_EQ(l.find("|0|"), std::string::npos) << l;
        if (*substituto) {
            EXPECT_EQ(Itens(c).count(substituto), 1u);
        }
    }
}

namespace {

bool TemLinha(const std::vector<std::string>& linhas, const std::string& linha)
{
    return std::find(linhas.begin(), linhas.end(), linha) != linhas.end();
}

} // namespace

// The items of an electricity bill without item records (document 41 as a
// C100 the company issues for its purchase, so no C170 is due): before "017" block 0 declares them only where a
// C197 line of the bill's rate difference names them, with the adjustment
// code that line carries (from "016" the document's own first, before the
// category's alone); "019" lists a bill with a book observation anyway.
TEST_F(LeiautesAnteriores, ItemsOfAnElectricityBillOnlyWithItsAdjustmentLine)
{
    Exec("INSERT INTO korvo_mat.categoria_nota_entrada (sequencial_categoria_entrada, descricao, nota_energia_eletrica)"
         " VALUES (4, 'Energia elétrica', 1)");
    Exec("INSERT INTO korvo_fis.observacao_livro (id_observacao_livro, descricao) VALUES "
         "(3, 'Dif. Aliquota sobre energia eletrica')");
    Exec("UPDATE korvo_nfe.nota_fiscal SET registro_efd = 'C100', modelo = '55', emitente = 'P', categoria = 4,"
         " gerar_registro_item = 0, id_observacao_livro = 3 WHERE id_nota_fiscal = 41");
    const std::string item0200 = "|0200|M7|Energia eletrica|||KWH|07|27160000||27||0,00||";
    const std::string c197 = "|C197|SP70090207|Dif. Aliquota sobre energia eletrica|M7|850,00|6,00|51,00|0,00|";
    const std::string c197Proprio = "|C197|SP700301|Dif. Aliquota sobre energia eletrica|M7|850,00|6,00|51,00|0,00|";
    struct Caso {
        const char* preparo;  // SQL run before the files
        const char* leiaute;
        const char* linhaC197;  // the bill's C197 line, or empty when it has none
    };
    const char* const semDiferencial = "SELECT 1";
    const char* const comDiferencial =
        "UPDATE korvo_nfe.item_nota SET base_calculo_icms_diferencial = 850, aliquota_icms_diferencial = 6, "
        "valor_icms_diferencial = 51 WHERE id_item_nota = 41; "
        "UPDATE korvo_mat.categoria_nota_entrada SET codigo_ajuste_dif_aliquota = 'SP70090207' "
        "WHERE sequencial_categoria_entrada = 4";
    // The document's own code and no category: only "016" has a code for the line.
    const char* const semCategoria = "UPDATE korvo_nfe.nota_fiscal SET categoria = 99, cod_ajuste_difal = 'SP700301' "
                                     "WHERE id_nota_fiscal = 41";
    const Caso casos[] = {
        {semDiferencial, "016", ""}, {semDiferencial, "015", ""}, {semDiferencial, "014", ""},
        {comDiferencial, "016", c197.c_str()}, {comDiferencial, "015", c197.c_str()}, {comDiferencial, "014", c197.c_str()},
        {semCategoria, "016", c197Proprio.c_str()}, {semCategoria, "015", ""}, {semCategoria, "014", ""},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(std::string(k.leiaute) + " " + k.preparo);
        Exec(k.preparo);
        const test::TConferenciaEFD c = Conferido(k.leiaute);
        const std::vector<std::string> linhas = Textos(c.DoRegistro("C197"));
        const bool comLinha = *k.linhaC197 != '\0';
        if (comLinha) {
            EXPECT_TRUE(TemLinha(linhas, k.linhaC197)) << ::testing::PrintToString(linhas);
        }
        EXPECT_EQ(TemLinha(Textos(c.DoRegistro("0200")), item0200), comLinha);
        EXPECT_EQ(TemLinha(Textos(c.DoRegistro("0190")), "|0190|KWH|Quilowatt-hora|"), comLinha);
        // The bill's C100 line is written either way.
        bool conta = false;
        for (const test::TLinhaEFD* l : c.DoRegistro("C100")) conta = conta || (l->Campo(3) == "0" && l->Campo(8) == "778812");
        EXPECT_TRUE(conta);
    }
    // "019" keeps the bill's own source of items.
    Exec("UPDATE korvo_nfe.nota_fiscal SET categoria = 4, cod_ajuste_difal = NULL WHERE id_nota_fiscal = 41");
    Exec("UPDATE korvo_nfe.item_nota SET aliquota_icms_diferencial = 0 WHERE id_item_nota = 41");
    const test::TConferenciaEFD atual = test::ConfereEFD(Gerar("019"), "019");
    EXPECT_TRUE(TemLinha(Textos(atual.DoRegistro("0200")), item0200));
}

// The operation of an invalidated NF-e number: the range's own, else an entry
// when the series is one the company keeps for raw-material entries or for
// returns of its exits, else an exit; the invalidated NFC-e numbers of the
// points of sale, exits of model 65. Before "017" only.
TEST_F(LeiautesAnteriores, OperationAndModelOfInvalidatedNumbers)
{
    Exec("UPDATE korvo_ven.parametros SET serie_materia_prima = '9', serie_retorno_saida = '8' WHERE codigo_empresa = 1");
    Exec("INSERT INTO korvo_mat.inutilizacao_nfe (id_inutilizacao_nfe, codigo_empresa, serie, numero_inicial, "
         "numero_final, data_inutilizacao, ind_oper) VALUES (1, 1, '9', 401, 401, '2025-11-03 10:00', NULL), "
         "(2, 1, '8', 451, 451, '2025-11-04 10:00', NULL), (3, 1, '7', 501, 501, '2025-11-05 10:00', '0'), "
         "(4, 1, '9', 601, 601, '2025-11-06 10:00', '1'), (5, 1, '6', 701, 701, '2025-11-07 10:00', ' ')");
    Exec("INSERT INTO korvo_pdv.inutilizacao_nfce (id_inutilizacao_nfce, codigo_empresa, serie, numero_inicial, "
         "numero_final, data_inutilizacao) VALUES (1, 1, '2', 61, 62, '2025-11-09 10:00'), "
         "(2, 1, '2', 63, 63, '2025-12-01 00:00')");
    const std::string vazios(21, '|');
    const std::set<std::string> esperadas = {
        "|C100|0|0||55|05|009|401|" + vazios, "|C100|0|0||55|05|008|451|" + vazios, "|C100|0|0||55|05|007|501|" + vazios,
        "|C100|1|0||55|05|009|601|" + vazios, "|C100|1|0||55|05|006|701|" + vazios, "|C100|1|0||65|05|002|61|" + vazios,
        "|C100|1|0||65|05|002|62|" + vazios};
    for (const char* leiaute : {"016", "015", "014", "019"}) {
        SCOPED_TRACE(leiaute);
        const test::TConferenciaEFD c = Conferido(leiaute);
        std::set<std::string> inutilizadas;
        for (const test::TLinhaEFD* l : c.DoRegistro("C100"))
            if (l->Campo(6) == "05") inutilizadas.insert(Textos({l}).front());
        EXPECT_EQ(inutilizadas, std::string(leiaute) == "019" ? std::set<std::string>{} : esperadas);
    }
}

// An entry CT-e (document 41 as a D100 without item records, its item the
// purchased electricity M7) of a company that writes D197: block 0 declares
// the item only with the D197 line of its rate difference. 3.0.6 and 3.0.8
// would list the items of every such document with a book observation, rate
// difference or not, which no record would name.
TEST_F(LeiautesAnteriores, ItemsOfATransportDocumentOnlyWithItsD197Line)
{
    Exec("UPDATE korvo_fis.empresa SET gerar_registro_d197 = 1 WHERE codigo_empresa = 1");
    Exec("UPDATE korvo_nfe.nota_fiscal SET registro_efd = 'D100', modelo = '57', gerar_registro_item = 0, "
         "id_observacao_livro = 1 WHERE id_nota_fiscal = 41");
    Exec("UPDATE korvo_nfe.item_nota SET base_calculo_icms_diferencial = 850, aliquota_icms_diferencial = 6, "
         "valor_icms_diferencial = 51 WHERE id_item_nota = 41");
    const std::string d197 = "|D197|SP70090207||M7|850,00|6,00|51,00|0,00|";
    for (const bool diferencial : {true, false}) {
        if (!diferencial) Exec("UPDATE korvo_nfe.item_nota SET aliquota_icms_diferencial = 0 WHERE id_item_nota = 41");
        for (const char* leiaute : {"016", "015", "014"}) {
            SCOPED_TRACE(std::string(leiaute) + (diferencial ? " with" : " without") + " a rate difference");
            const test::TConferenciaEFD c = test::ConfereEFD(Gerar(leiaute), leiaute);
            ASSERT_EQ(c.DoRegistro("D195").size(), 1u);
            EXPECT_EQ(Textos(c.DoRegistro("D197")), diferencial ? std::vector<std::string>{d197} : std::vector<std::string>{});
            EXPECT_EQ(Itens(c).count("M7"), diferencial ? 1u : 0u);
            EXPECT_EQ(TemLinha(Textos(c.DoRegistro("0190")), "|0190|KWH|Quilowatt-hora|"), diferencial);
            // The content check finds no fault of block 0's items and units; D100
            // names its book observation in COD_INF, which 0450 does not declare.
            for (const std::string& e : c.Erros()) {
                EXPECT_EQ(e.find("0200"), std::string::npos) << e;
                EXPECT_EQ(e.find("0190"), std::string::npos) << e;
            }
        }
    }
}

// The invalidated CT-e numbers of the older layouts are the period's
// company's alone, also where "016" covers the companies of its CNPJ.
TEST_F(LeiautesAnteriores, InvalidatedTransportNumbersOfThePeriodsCompanyAlone)
{
    Exec("INSERT INTO korvo_fis.empresa (codigo_empresa, razao_social, cgc, inscricao_estadual, uf) VALUES "
         "(91, 'Outra inscrição', '11222333000181 ', '999999999999', 'SP')");
    Exec("INSERT INTO korvo_fis.cte_inutilizacao (id_cte_inutilizacao, codigo_empresa, serie, numero_inicial, "
         "numero_final, data_inutilizacao) VALUES (1, 1, '1', 51, 52, '2025-11-05 09:00'), "
         "(2, 91, '1', 71, 71, '2025-11-06 09:00'), (3, 1, '1', 81, 81, '2025-12-01 00:00')");
    const std::vector<std::string> esperadas = {"|D100|1|0||57|05|001||51||||||0,00|0,00|9|0,00|0,00|0,00|0,00|||||",
                                                "|D100|1|0||57|05|001||52||||||0,00|0,00|9|0,00|0,00|0,00|0,00|||||"};
    for (const auto& [leiaute, empresas] : {std::pair{"016", "1,91"}, {"015", "1"}, {"014", "1"}}) {
        SCOPED_TRACE(leiaute);
        const test::TConferenciaEFD c = Conferido(leiaute);
        std::vector<std::string> inutilizadas;
        for (const test::TLinhaEFD* l : c.DoRegistro("D100"))
            if (l->Campo(6) == "05") inutilizadas.push_back(l->Texto());
        EXPECT_EQ(inutilizadas, esperadas);
        EXPECT_EQ(Scalar("SELECT string_agg(numero::text, ',' ORDER BY numero) FROM korvo.clausula_in WHERE chave = 20"),
                  empresas);
    }
}

// The older layouts ask for C172 under every item, C141 under every document
// and C191 under every summary: each still comes where its rows are, and only there.
TEST_F(LeiautesAnteriores, ItemServiceTitlesAndFcpLinesUnderEveryDocument)
{
    // The last sale as a model 01 invoice with its items and two receivables;
    // a sale in the company's own state with FCP on two rates.
    Exec("UPDATE korvo_nfe.nota_fiscal SET modelo = '01', gerar_registro_item = 1 WHERE id_nota_fiscal = 16");
    Exec("INSERT INTO korvo_fin.especie_titulo (codigo_especie, descricao) VALUES ('DUP', 'Duplicata')");
    Exec("INSERT INTO korvo_fin.titulo_receber (id_titulo_receber, numero_titulo, codigo_especie, data_vencimento, valor)"
         " VALUES (1, '1016/1', 'DUP', '2025-12-28', 1232), (2, '1016/2', 'DUP', '2026-01-28', 1232)");
    Exec("INSERT INTO korvo_fin.relacionamento_titulo_receber (id_titulo_receber, sequencial_nota) VALUES (1, 16), (2, 16)");
    Exec("UPDATE korvo_nfe.nota_fiscal SET vlr_combate_pobreza_tot = 30 WHERE id_nota_fiscal = 10");
    Exec("UPDATE korvo_nfe.item_nota SET valor_combate_pobreza = CASE id_item_nota WHEN 13 THEN 20 ELSE 10 END"
         " WHERE id_nota_fiscal = 10");
    for (const char* leiaute : {"016", "015", "014"}) {
        SCOPED_TRACE(leiaute);
        const test::TConferenciaEFD c = Conferido(leiaute);
        // The lines under the sale of the number given, up to the next document.
        auto filhos = [&](const std::string& numero) {
            std::vector<std::string> r;
            const auto& linhas = c.Linhas();
            size_t i = 0;
            while (i < linhas.size() && !(linhas[i].Reg() == "C100" && linhas[i].Campo(2) == "1" && linhas[i].Campo(8) == numero)) ++i;
            EXPECT_LT(i, linhas.size()) << numero;
            for (++i; i < linhas.size() && linhas[i].Reg() != "C100" && linhas[i].Reg()[1] == '1'; ++i)
                r.push_back(Textos({&linhas[i]}).front());
            return r;
        };
        std::vector<std::string> regs;
        const std::vector<std::string> venda01 = filhos("1016");
        for (const std::string& l : venda01) regs.push_back(l.substr(0, 6));
        EXPECT_EQ(regs, (std::vector<std::string>{"|C140|", "|C141|", "|C160|", "|C170|", "|C172|", "|C190|"}));
        ASSERT_EQ(venda01.size(), 6u);
        EXPECT_EQ(venda01[0], "|C140|0|00|Duplicata|1016/1|1|1232,00|");
        EXPECT_EQ(venda01[1], "|C141|1|28122025|1232,00|");
        EXPECT_EQ(venda01[4], "|C172|0,00|0,00|0,00|");
        // No other document of the month is of model 01 or has titles.
        EXPECT_EQ(c.DoRegistro("C172").size(), 1u);
        EXPECT_EQ(c.DoRegistro("C141").size(), 1u);
        // Each summary takes the FCP of its own items.
        const std::vector<std::string> fcp = filhos("1010");
        ASSERT_EQ(fcp.size(), 4u);
        EXPECT_EQ(fcp[0].substr(0, 21), "|C190|000|5101|12,00|");
        EXPECT_EQ(fcp[1], "|C191|10,00|0,00|0,00|");
        EXPECT_EQ(fcp[2].substr(0, 21), "|C190|000|5101|18,00|");
        EXPECT_EQ(fcp[3], "|C191|20,00|0,00|0,00|");
    }
}

// The demo's November as it would have been typed in each layout's years:
// the whole database moved back (dates and access keys with them), the file
// of the layout of that year passes the validator's content check.
TEST_F(LeiautesAnteriores, DemoNovemberMovedBackPassesInEveryLayout)
{
    const std::pair<const char*, int> casos[] = {{"019", 2025}, {"018", 2024}, {"016", 2022}, {"015", 2021}, {"014", 2020}};
    int ano = 2025;
    for (const auto& [leiaute, para] : casos) {
        SCOPED_TRACE(leiaute);
        Recua(ano - para);
        ano = para;
        const test::TConferenciaEFD c = Conferido(leiaute, nullptr, ano);
        ASSERT_FALSE(c.Linhas().empty());
        EXPECT_EQ(c.Linhas().front().Campo(2), leiaute);
        EXPECT_EQ(c.Linhas().front().Campo(4), "0111" + std::to_string(ano));
        const std::string aa = std::to_string(ano % 100);
        size_t chaves = 0;
        for (const test::TLinhaEFD* l : c.DoRegistro("C100")) {
            const std::string chv = l->Campo(9);
            if (chv.empty()) continue;
            ++chaves;
            EXPECT_EQ(chv.substr(2, 2), aa) << chv;
            if (!l->Campo(10).empty()) {
                EXPECT_EQ(l->Campo(10).substr(4), std::to_string(ano)) << chv;
            }
        }
        EXPECT_GT(chaves, 20u);
    }
}

// E530 lists every amount of E520's other debits and credits in every
// layout: the demo's typed credit (199), a typed debit and the period's
// reversals of credits (001) and of debits (101).
TEST_F(LeiautesAnteriores, IpiAdjustmentsInE530InEveryLayout)
{
    Exec("INSERT INTO korvo_fis.apuracao_ipi_item (id_apuracao_ipi_item, id_apuracao_ipi, id_historico_ipi, valor, "
         "observacao, codigo_ajuste) VALUES (2, 2, 1, 3.00, 'Debito de IPI de saida sem nota', '099')");
    Exec("UPDATE korvo_fis.apuracao_ipi SET estorno_credito = 2, estorno_debito = 1, imposto_recolher = 578 "
         "WHERE id_apuracao_ipi = 2");
    for (const char* leiaute : {"014", "015", "016", "019"}) {
        SCOPED_TRACE(leiaute);
        const test::TConferenciaEFD c = Conferido(leiaute);
        EXPECT_EQ(Textos(c.DoRegistro("E520")), std::vector<std::string>{"|E520|30,00|3098,00|2489,00|5,00|6,00|0,00|578,00|"});
        EXPECT_EQ(Textos(c.DoRegistro("E530")),
                  (std::vector<std::string>{"|E530|0|2,00|001|9||Estorno de creditos|", "|E530|1|1,00|101|9||Estorno de debitos|",
                                            "|E530|1|5,00|199|9||Credito de IPI extemporaneo|",
                                            "|E530|0|3,00|099|9||Debito de IPI de saida sem nota|"}));
    }
}

// E510 lists every operation of the IPI establishment, those without IPI
// too; K200 of 3.0.3 keeps the stock held by a third party apart; the
// purchase's rate difference under its special-debit code is DEB_ESP and
// its own E116 line in every layout.
TEST_F(LeiautesAnteriores, OperationsStockAndRateDifferenceInEveryLayout)
{
    for (const char* leiaute : {"014", "015", "016", "019"}) {
        SCOPED_TRACE(leiaute);
        const test::TConferenciaEFD c = Conferido(leiaute);
        const auto e510 = Textos(c.DoRegistro("E510"));
        EXPECT_TRUE(ComecaCom(e510, "|E510|5102|53|")) << ::testing::PrintToString(e510);  // olive oil, no IPI
        EXPECT_TRUE(ComecaCom(e510, "|E510|5101|50|")) << ::testing::PrintToString(e510);
        const auto k200 = Textos(c.DoRegistro("K200"));
        EXPECT_TRUE(ComecaCom(k200, "|K200|30112025|P004|320,000|0||")) << ::testing::PrintToString(k200);
        EXPECT_TRUE(ComecaCom(k200, "|K200|30112025|P004|100,000|1|6|")) << ::testing::PrintToString(k200);
        ASSERT_EQ(c.DoRegistro("E110").size(), 1u);
        EXPECT_EQ(c.DoRegistro("E110").front()->Campo(15), "36,00");
        EXPECT_EQ(c.DoRegistro("E110").front()->Campo(7), "0,00");
        const auto e116 = Textos(c.DoRegistro("E116"));
        // before "016" the DIFAL line's codes are fixed
        const std::string obrigacao = std::string(leiaute) >= "016" ? "003" : "090";
        EXPECT_TRUE(ComecaCom(e116, "|E116|" + obrigacao + "|36,00|10122025|")) << ::testing::PrintToString(e116);
        const auto c197 = Textos(c.DoRegistro("C197"));
        EXPECT_TRUE(ComecaCom(c197, "|C197|SP70090207|")) << ::testing::PrintToString(c197);
    }
}

// The demo's November moved back to 2023 and written in "016", "017" and
// "018": the "017" file passes the content check, and beside each neighbour
// it has the same lines in every record but those whose query the catalogues
// state apart, whose fields the record table gives otherwise, that a column
// in which the two layout rows differ steers, the codes of block 0 and the counts.
TEST_F(LeiautesAnteriores, November2023InLayout017BesideItsNeighbours)
{
    Recua(2);
    const auto empresas = [&] {
        return Scalar("SELECT string_agg(numero::text, ',' ORDER BY numero) FROM korvo.clausula_in WHERE chave = 20");
    };
    const test::TConferenciaEFD c017 = Conferido("017", nullptr, 2023);
    ASSERT_FALSE(c017.Linhas().empty());
    EXPECT_EQ(c017.Linhas().front().Campo(2), "017");
    EXPECT_EQ(c017.Linhas().front().Campo(4), "01112023");
    const std::string empresas017 = empresas();
    const auto por017 = c017.PorRegistro();
    for (const char* r : {"C100", "C170", "C190", "C197", "E110", "E116", "E520", "E530", "K010", "K200", "K230"})
        EXPECT_GT(por017.count(r) ? por017.at(r) : 0, 0) << r;

    auto porRegistro = [](const test::TConferenciaEFD& c) {
        std::map<std::string, std::multiset<std::string>> r;
        for (const test::TLinhaEFD& l : c.Linhas()) {
            std::string s;
            for (const std::string& f : l.campos) s += f + "|";
            r[l.Reg()].insert(s);
        }
        return r;
    };
    const auto l017 = porRegistro(c017);
    const TLeiauteEFD& r017 = LinhaLeiauteEFD("017");
    for (const char* vizinho : {"016", "018"}) {
        SCOPED_TRACE(vizinho);
        const TLeiauteEFD& rv = LinhaLeiauteEFD(vizinho);
        const test::TConferenciaEFD cv = test::ConfereEFD(Gerar(vizinho, nullptr, 2023), vizinho);
        EXPECT_EQ(empresas(), empresas017);  // the same companies, whatever each layout's rule for them

        std::set<std::string> podemDiferir = {"0000", "0150", "0190", "0200", "0400", "0450", "0460", "9900", "9990", "9999"};
        for (const TRegistroEFD& r : RegistrosEFD()) {
            if (r.Codigo.substr(1) == "990") podemDiferir.insert(r.Codigo);
            if (r.NomesCampos(r017) != r.NomesCampos(rv)) podemDiferir.insert(r.Codigo);
        }
        // The records whose query the catalogues state apart.
        const TCatalogoEFD &a = CatalogoEFD("017"), &b = CatalogoEFD(vizinho);
        for (const TCatalogoEFD* c : {&a, &b})
            for (const std::string& nome : c->Nomes())
                if (nome.rfind("Q_REGISTRO", 0) == 0 && (!a.Contem(nome) || !b.Contem(nome) || a.Sql(nome) != b.Sql(nome)))
                    podemDiferir.insert(nome.substr(10, 4));
        // The records that the columns of the rows steer where the two differ.
        // A record whose rule the two rows choose apart, with the records under it.
        for (const TLeiauteEFD* l : {&r017, &rv})
            for (const auto& [reg, regra] : l->Regras)
                if (r017.Regras.count(reg) != rv.Regras.count(reg) || (r017.Regras.count(reg) && r017.Regras.at(reg) != rv.Regras.at(reg)))
                    for (const std::string& r : RegistroEDescendentes(reg, r017)) podemDiferir.insert(r);
        if (r017.ProducaoComBlocoKParcial != rv.ProducaoComBlocoKParcial || r017.TipoLeiauteBlocoK != rv.TipoLeiauteBlocoK ||
            r017.ItemConjuntoComPeso != rv.ItemConjuntoComPeso || r017.MiudosConjuntoPorItem != rv.MiudosConjuntoPorItem)
            for (const TRegistroEFD& r : RegistrosEFD())
                if (r.Codigo[0] == 'K') podemDiferir.insert(r.Codigo);
        if (r017.TabelaPrecoDaEntrada != rv.TabelaPrecoDaEntrada) podemDiferir.insert("H010");

        const auto lv = porRegistro(cv);
        std::set<std::string> registros;
        for (const auto& m : {&l017, &lv})
            for (const auto& [reg, linhas] : *m) registros.insert(reg);
        for (const std::string& reg : registros) {
            const TRegistroEFD* r = RegistroEFD(reg);
            ASSERT_NE(r, nullptr) << reg;
            if (!r->Existe(rv)) {
                EXPECT_EQ(lv.count(reg), 0u) << reg;  // a record of "017" alone never reaches the neighbour's file
                continue;
            }
            if (!r->Existe(r017)) {
                EXPECT_EQ(l017.count(reg), 0u) << reg;
                continue;
            }
            if (podemDiferir.count(reg)) continue;
            const auto x = l017.find(reg), y = lv.find(reg);
            EXPECT_TRUE(x != l017.end() && y != lv.end() && x->second == y->second) << reg;
        }
    }
}

// An item without NCM: "017" leaves COD_NCM blank and lists the material in
// the inconsistency report, the other layouts write "I" and the material code.
TEST_F(LeiautesAnteriores, ItemWithoutNcmListedInTheReportBy017)
{
    Exec("UPDATE korvo_mat.material SET ncm = NULL, id_classificacao_fiscal = NULL WHERE codigo_material = 3");
    Exec("UPDATE korvo_ven.produto SET id_classificacao_fiscal = NULL WHERE codigo_material = 3");
    Exec("UPDATE korvo_nfe.item_nota SET ncm = NULL WHERE codigo_material = 3");
    for (const auto& [leiaute, ncm, listado] : {std::tuple{"017", "", 1}, {"018", "I3", 0}}) {
        SCOPED_TRACE(leiaute);
        bool inconsistencias = false;
        const test::TConferenciaEFD c = test::ConfereEFD(Gerar(leiaute, &inconsistencias), leiaute);
        std::vector<std::string> p003;
        for (const test::TLinhaEFD* l : c.DoRegistro("0200"))
            if (l->Campo(2) == "P003") p003.push_back(l->Campo(8));
        EXPECT_EQ(p003, std::vector<std::string>{ncm});
        EXPECT_EQ(std::count(relatorio_.begin(), relatorio_.end(), "Inconsistências NCM|3"), listado);
        EXPECT_TRUE(!listado || inconsistencias);
    }
}

namespace {

// The layouts 2.0.18 to 3.0.1 ("010" to "013"): blocks 0, C, D, H and 9 with
// their records, block B in "013", the other blocks their opening and closing lines.
class Leiautes010a013 : public LeiautesAnteriores {
protected:
    void SetUp() override
    {
        LeiautesAnteriores::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        RemessasParaBeneficiamento();
    }
    struct TItemRemessa {
        const char* produto;
        const char* quantidade;
    };
    // An output note (a paper one, ICMS suspended) that sent inputs to the
    // third party for an order's processing.
    void Remessa(int nota, int ordem, const char* saida, const std::vector<TItemRemessa>& itens, const char* codSit = "00")
    {
        const std::string n = std::to_string(nota), data = std::string("'") + saida + "'";
        Exec("INSERT INTO korvo_mat.nota_saida (sequencial_nota, codigo_empresa, serie, numero, data_emissao, categoria) "
             "VALUES (" + n + ", 1, '1', " + n + ", " + data + ", 1)");
        Exec("INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, sequencial_nota, id_entidade, "
             "modelo, serie, documento, data_emissao, data_saida_entrada, situacao_nfe, cod_sit, emitente, tipo_documento, "
             "categoria, registro_efd, modalidade_frete, valor_total) VALUES (" + n + ", 1, 'S', " + n + ", 6, '01', '1', " +
             n + ", " + data + ", " + data + ", '" + (std::string(codSit) == "02" ? "C" : "A") + "', '" + codSit +
             "', 'P', '1', 1, 'C100', 9, " + std::to_string(10 * itens.size()) + ")");
        int numero = 0;
        for (const TItemRemessa& i : itens) {
            const std::string id = std::to_string(nota * 10 + ++numero);
            Exec("INSERT INTO korvo_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_material, codigo_produto, "
                 "descricao, ncm, unidade_medida, quantidade, valor_unitario, total_item, valor_contabil, cfop, cst_icms, "
                 "cst_ipi, cst_pis, cst_cofins, valor_icms_outras) SELECT " + id + ", " + n + ", " + std::to_string(numero) +
                 ", m.codigo_material, p.codigo_produto, p.descricao, m.ncm, m.unidade_medida, " + i.quantidade +
                 ", 1, 10, 10, 5901, '050', '53', '01', '01', 10" +
                 " FROM korvo_ven.produto p JOIN korvo_mat.material m ON m.codigo_material = p.codigo_material "
                 "WHERE p.codigo_produto = '" + i.produto + "'");
        }
        Exec("INSERT INTO korvo_pcp.tabela_pcp_rem_beneficiamento (id_rem_beneficiamento, id_ordem_producao, sequencial_nota) "
             "VALUES (" + n + ", " + std::to_string(ordem) + ", " + n + ")");
    }
    // The month's processing remittances: the baskets' rice, beans and olive
    // oil sent to the third party's assembly (order 4) on the 13th, beans to
    // its repacking (order 6) on the 16th. The baskets' group takes rice and
    // beans, whose materials its family lists (not the olive oil's), at their
    // standard yield of 50; the repacked beans' group takes beans at their
    // composite yield of 80.
    void RemessasParaBeneficiamento()
    {
        Exec("INSERT INTO korvo_mat.natureza_operacao (codigo_natureza_operacao, nome) VALUES "
             "(5901, 'Remessa para industrialização por encomenda')");
        Exec("INSERT INTO korvo_pcp.grupo (codigo_grupo, descricao, codigo_familia) VALUES (1, 'Cestas', 1), "
             "(2, 'Reembalados', 1)");
        Exec("UPDATE korvo_ven.produto SET codigo_grupo_pcp = 1, rendimento_padrao = 50 WHERE codigo_produto = 'P007'");
        Exec("UPDATE korvo_ven.produto SET codigo_grupo_pcp = 2, rendimento_padrao = 10, rendimento_composto = 80 "
             "WHERE codigo_produto = 'P019'");
        Exec("INSERT INTO korvo_pcp.grupo_materia_prima (codigo_grupo, codigo_produto) VALUES (1, 'P001'), (1, 'P002'), "
             "(1, 'P004'), (2, 'P002')");
        Exec("INSERT INTO korvo_pcp.familia_materia_prima (codigo_familia, codigo_material) VALUES (1, 1), (1, 2)");
        Remessa(771, 4, "2025-11-13 09:00", {{"P001", "6.333"}, {"P002", "6.333"}, {"P004", "2"}});
        Remessa(772, 6, "2025-11-16 09:00", {{"P002", "10"}});
    }
    // November of company 1 in the layout (or a trial copy of its row), with the inventory of the
    // period's end; the file's bytes, and the generator's report rows when asked.
    std::string GerarComInventario(const TLeiauteEFD& l, int ano = 2025, bool* inconsistencias = nullptr)
    {
        TCatalogoEFD proprio(l);
        const bool linhaDaTabela = LeiauteEFD(l.Codigo) == &l;
        if (!linhaDaTabela) {
            DefinirConsultasGeracao(proprio);
            DefinirConsultasBloco0(proprio);
            DefinirConsultasBlocoC(proprio);
            DefinirConsultasBlocoD(proprio);
            DefinirConsultasBlocoE(proprio);
            DefinirConsultasBlocosBGH1(proprio);
            DefinirConsultasBlocoK(proprio);
        }
        TGeradorEFD g(linhaDaTabela ? CatalogoEFD(l.Codigo) : proprio);
        test::NovembroDoDemo(g, caminho_, 2, ano);
        g.Opcoes.GerarBlocoH = true;
        g.Opcoes.DataBase = EncodeDate(ano, 11, 30);
        g.Opcoes.ValorUnitario = 1;  // the average cost
        const TResultadoEFD r = g.Executar();
        EXPECT_TRUE(r.ArquivoGerado) << l.Codigo;
        if (inconsistencias) *inconsistencias = r.Inconsistencias;
        relatorio_.clear();
        TQuery& q = g.Q("Q_Inscricao");
        for (q.First(); q.Active() && !q.Eof(); q.Next())
            relatorio_.push_back(q.FieldByName("RELATORIO").AsString() + "|" + q.FieldByName("CODIGO").AsString());
        const std::string bruto = test::ReadFile(caminho_);
        std::remove(caminho_.c_str());
        return bruto;
    }
    // The file read by the content check with the fields the row gives each record.
    static test::TConferenciaEFD Le(const std::string& bruto, const TLeiauteEFD& l)
    {
        return test::TConferenciaEFD(bruto, [&l](const std::string& reg) {
            const TRegistroEFD* r = RegistroEFD(reg);
            return r ? r->NomesCampos(l) : std::vector<std::string>();
        });
    }
    // One that passes it. A row that writes no documents (blocks C and D) yet
    // leaves the totals of E110 that come from them unchecked, and so does a
    // month whose documents a test changed after its stored assessment.
    static test::TConferenciaEFD Confere(const std::string& bruto, const TLeiauteEFD& l, bool apuracaoDoMes = true)
    {
        test::TConferenciaEFD c = Le(bruto, l);
        std::string erros;
        for (const std::string& e : c.Erros()) {
            const bool daApuracao = e.find("(E110)") != std::string::npos;
            if ((l.EscreveBloco('C') && apuracaoDoMes) || !daApuracao) erros += "\n  " + e;
        }
        EXPECT_EQ(erros, "") << l.Codigo;
        return c;
    }
    static std::vector<std::string> Bloco(const test::TConferenciaEFD& c, char bloco)
    {
        std::vector<std::string> r;
        for (const std::string& l : test::Textos(c))
            if (l[1] == bloco) r.push_back(l);
        return r;
    }
    // November in a layout's own row, with its inventory: passing the content check, or as it is.
    test::TConferenciaEFD DoMes(const char* codigo) { return Confere(GerarComInventario(LinhaLeiauteEFD(codigo)), LinhaLeiauteEFD(codigo)); }
    test::TConferenciaEFD LidoDoMes(const char* codigo) { return Le(GerarComInventario(LinhaLeiauteEFD(codigo)), LinhaLeiauteEFD(codigo)); }
    static TLeiauteEFD ComBlocos(const char* codigo, const char* blocos)
    {
        TLeiauteEFD l = LinhaLeiauteEFD(codigo);
        l.BlocosComRegistros = blocos;
        return l;
    }
};

} // namespace

// A closed period of each of these layouts' years (the demo moved back):
// every block passes the content check, block B only in "013"; 0200 has no CEST in 2.0.18.
TEST_F(Leiautes010a013, EachLayoutWritesEveryBlockOfItsLayout)
{
    const std::pair<const char*, int> casos[] = {{"010", 2016}, {"011", 2017}, {"012", 2018}, {"013", 2019}};
    Exec("UPDATE korvo_mat.material SET codigo_cest = '1703000' WHERE codigo_material = 2");
    int ano = 2025;
    for (const auto& [codigo, para] : casos) {
        SCOPED_TRACE(codigo);
        Recua(ano - para);
        ano = para;
        const TLeiauteEFD& l = LinhaLeiauteEFD(codigo);
        const test::TConferenciaEFD c = Confere(GerarComInventario(l, ano), l);
        ASSERT_FALSE(c.Linhas().empty());
        EXPECT_EQ(c.Linhas().front().Campo(2), codigo);  // COD_VER
        EXPECT_EQ(c.Linhas().front().Campo(4), "0111" + std::to_string(ano));
        EXPECT_EQ(c.DoRegistro("E110").size(), 1u);
        EXPECT_EQ(c.DoRegistro("1010").size(), 1u);
        const std::vector<std::string> blocoB =
            std::string(codigo) == "013" ? std::vector<std::string>{"|B001|1|", "|B990|2|"} : std::vector<std::string>{};
        EXPECT_EQ(Bloco(c, 'B'), blocoB);
        // The inventory with its items, which block 0 declares (the content check holds every code to it).
        EXPECT_FALSE(c.DoRegistro("H010").empty());
        EXPECT_EQ(c.DoRegistro("H005").size(), 1u);
        EXPECT_TRUE(c.DoRegistro("0002").empty());
        // The documents' participants, natures and observations, and the CIAP's assets.
        for (const char* r : {"0150", "0400", "0450", "0460"}) EXPECT_FALSE(c.DoRegistro(r).empty()) << r;
        for (const char* r : {"C100", "C170", "C190", "C400", "C500", "C800"}) EXPECT_FALSE(c.DoRegistro(r).empty()) << r;
        EXPECT_FALSE(c.DoRegistro("0300").empty());
        // The beans with their CEST, written from 2.0.19 on (the description without its accent).
        const std::string feijao = "|0200|P002|Feijao carioca 1kg|||PCT|00|07133319||07||18,00|";
        const std::vector<std::string> p002 = [&] {
            std::vector<std::string> r;
            for (const std::string& x : Textos(c.DoRegistro("0200")))
                if (x.rfind("|0200|P002|", 0) == 0) r.push_back(x);
            return r;
        }();
        const std::string esperado = std::string(codigo) == "010" ? feijao : feijao + "1703000|";
        EXPECT_EQ(p002, std::vector<std::string>{esperado});
    }
}

// A month with invoices, coupons, utility bills, CF-e and transport and
// communication documents: each layout's file passes the content check, with
// block D's records in the layout's fields and their participants declared.
TEST_F(Leiautes010a013, TransportDocumentsPassTheContentCheckInEachLayout)
{
    test::DocumentosDeTransporte(Conn());
    // Block 0 declares neither the items' accounts (0500 lists the goods' accounts alone) nor an item without
    // code: the transport items name the product the telephone bill names, and no account.
    Exec("UPDATE korvo_nfe.item_nota SET cod_cta_item = NULL, codigo_produto = 'P005', codigo_material = 5 "
         "WHERE id_nota_fiscal BETWEEN 201 AND 206 AND codigo_produto IS NULL");
    for (const char* codigo : {"010", "011", "012", "013"}) {
        SCOPED_TRACE(codigo);
        const TLeiauteEFD& l = LinhaLeiauteEFD(codigo);
        // The transport documents join the month after its stored assessment: E110 is not theirs.
        const test::TConferenciaEFD c = Confere(GerarComInventario(l), l, false);
        for (const char* r : {"C100", "C400", "C500", "C800", "D100", "D101", "D130", "D160", "D162", "D190", "D195",
                              "D500", "D510", "D590"})
            EXPECT_FALSE(c.DoRegistro(r).empty()) << r;
        for (const test::TLinhaEFD* d : c.DoRegistro("D100"))
            EXPECT_EQ(static_cast<int>(d->campos.size()), RegistroEFD("D100")->NumeroCampos(l));
        EXPECT_EQ(c.DoRegistro("D100").size(), 4u);
        EXPECT_EQ(c.DoRegistro("D101").size(), 1u);
    }
}

// The files of one month in neighbouring layouts differ only where the
// tables say: COD_VER always; 0200's CEST and C113's key from 2.0.19; 1010's GIAF
// indicators in 3.0.1; block K's reprocessing from 2.0.19, K220's QTD_DEST
// from 2.0.21 and the joint production in 3.0.1; the DIFAL per
// assessment in 2.0.18 and per state after it, the states of the substitute
// registrations from 2.0.21; block B and C170's VL_ABAT_NT from 3.0.1, with
// the counts of block 9 that follow; K255's sources in 2.0.18 and from 2.0.19.
TEST_F(Leiautes010a013, NeighbouringLayoutsDifferOnlyWhereTheTablesSay)
{
    std::map<std::string, std::vector<std::string>> arquivo;
    for (const char* codigo : {"010", "011", "012", "013"}) {
        const TLeiauteEFD& l = LinhaLeiauteEFD(codigo);
        arquivo[codigo] = test::Textos(Confere(GerarComInventario(l), l));
    }
    // The lines of one file that the other lacks, by record.
    const auto diferentes = [&](const char* a, const char* b) { return test::RegistrosQueFaltam(arquivo[a], arquivo[b]); };
    const auto contidos = [](const std::set<std::string>& s, const std::set<std::string>& permitidos) {
        for (const std::string& x : s)
            if (!permitidos.count(x)) return x;
        return std::string();
    };
    const std::set<std::string> difal = {"E300", "E310", "E316", "E990", "9900:E300", "9900:E310", "9900:E316", "9999"};
    auto com = [](std::set<std::string> a, const std::set<std::string>& b) {
        a.insert(b.begin(), b.end());
        return a;
    };
    // 2.0.18 and 2.0.19: the version, 0200's CEST, C113's key, the DIFAL and the reprocessing of block K,
    // and K255, the inputs sent to the processor in 2.0.18, the materials it sent back in 2.0.19 (whose
    // baskets' box block 0 declares for it alone).
    const std::set<std::string> reprocessamento = {"K260", "K265", "K990", "9900:K260", "9900:K265", "9900:9900", "9990"};
    const std::set<std::string> k255 = {"K255", "9900:K255", "0990", "9900:0200"};
    EXPECT_EQ(contidos(diferentes("010", "011"), com({"0000", "0200", "C113"}, com(difal, com(reprocessamento, k255)))), "");
    EXPECT_EQ(contidos(diferentes("011", "010"), com({"0000", "0200", "C113"}, com(difal, com(reprocessamento, k255)))), "");
    EXPECT_EQ(contidos(reprocessamento, com(diferentes("011", "010"), {"9990"})), "");
    // Each C113 of 2.0.19 is the 2.0.18 one with its key after DT_DOC.
    for (const std::string& x : arquivo["011"]) {
        if (x.rfind("|C113|", 0) != 0) continue;
        const std::string sem = x.substr(0, x.rfind('|', x.size() - 2) + 1);
        EXPECT_NE(std::find(arquivo["010"].begin(), arquivo["010"].end(), sem), arquivo["010"].end()) << x;
    }
    // Each 0200 of 2.0.19 is the 2.0.18 one with its CEST after ALIQ_ICMS (but the box).
    for (const std::string& x : arquivo["011"]) {
        if (x.rfind("|0200|", 0) != 0 || x.rfind("|0200|M26|", 0) == 0) continue;
        const std::string sem = x.substr(0, x.rfind('|', x.size() - 2) + 1);
        EXPECT_NE(std::find(arquivo["010"].begin(), arquivo["010"].end(), sem), arquivo["010"].end()) << x;
    }
    // 2.0.19 and 2.0.21: the version, K220's QTD_DEST, D100's municipalities (both list the states of the
    // substitute registrations).
    EXPECT_EQ(diferentes("011", "012"), (std::set<std::string>{"0000", "D100", "K220"}));
    EXPECT_EQ(diferentes("012", "011"), (std::set<std::string>{"0000", "D100", "K220"}));
    // 2.0.21 and 3.0.1: the version, C170's VL_ABAT_NT, 1010's GIAF indicators, block B with its 9900 lines
    // and the counts of block 9, and the joint production (K290 to K302), whose orders and returns 2.0.21
    // writes as K230 and K250.
    const std::set<std::string> producao = {"K230", "K235", "K250", "K255", "K990", "9900:K230", "9900:K235",
                                            "9900:K250", "9900:K255", "9900:9900", "9990", "9999", "0000", "1010",
                                            "C170"};
    const std::set<std::string> conjunta = {"K290", "K291", "K292", "K300", "K301", "K302", "9900:K290", "9900:K291",
                                            "9900:K292", "9900:K300", "9900:K301", "9900:K302", "B001", "B990",
                                            "9900:B001", "9900:B990"};
    EXPECT_EQ(diferentes("012", "013"), producao);
    // Every order and return of 3.0.1's K230 and K250 is one of 2.0.21's.
    std::set<std::string> contagens = producao;
    for (const char* r : {"K230", "K235", "K250", "K255"}) contagens.erase(r);
    EXPECT_EQ(diferentes("013", "012"), com(contagens, conjunta));
    for (const std::string& x : arquivo["013"]) {
        if (x.rfind("|C170|", 0) != 0) continue;
        EXPECT_EQ(x.substr(x.size() - 6), "|0,00|") << x;
        const std::string sem = x.substr(0, x.size() - 5);
        EXPECT_NE(std::find(arquivo["012"].begin(), arquivo["012"].end(), sem), arquivo["012"].end()) << x;
    }
}

// 1010 as each layout states it: nine indicators until 2.0.21, twelve in
// 3.0.1 (the GIAF ones), thirteen from 3.0.3.
TEST_F(Leiautes010a013, Record1010HasTheFieldsOfItsLayout)
{
    VendasComCartao();  // IND_CART "S"
    const std::pair<const char*, const char*> casos[] = {
        {"010", "|1010|N|N|N|N|N|N|S|N|N|"},
        {"012", "|1010|N|N|N|N|N|N|S|N|N|"},
        {"013", "|1010|N|N|N|N|N|N|S|N|N|N|N|N|"},
    };
    for (const auto& [codigo, esperado] : casos) {
        SCOPED_TRACE(codigo);
        EXPECT_EQ(Textos(DoMes(codigo).DoRegistro("1010")), std::vector<std::string>{esperado});
    }
}

// The card operator of 1600 is declared in 0150 as the entity 1600 names,
// by its entity code.
TEST_F(Leiautes010a013, TheCardOperatorOf1600IsTheParticipantOf0150)
{
    VendasComCartao();
    const std::string operadora = Scalar("SELECT codigo_entidade FROM korvo_ven.entidade WHERE id_entidade = 4");
    const std::string nome = Scalar("SELECT substr(btrim(nome), 1, 100) FROM korvo_ven.entidade WHERE id_entidade = 4");
    for (const char* codigo : {"010", "013"}) {
        SCOPED_TRACE(codigo);
        const TLeiauteEFD l = ComBlocos(codigo, "0H19");
        const test::TConferenciaEFD c = Confere(GerarComInventario(l), l);
        EXPECT_EQ(Textos(c.DoRegistro("1600")), (std::vector<std::string>{"|1600|" + operadora + "|200,00|30,25|"}));
        std::vector<std::string> declarados;
        for (const test::TLinhaEFD* p : c.DoRegistro("0150"))
            if (p->Campo(2) == operadora) declarados.push_back(p->Campo(3));
        EXPECT_EQ(declarados, std::vector<std::string>{nome});
    }
}

// A participant whose registration is "ISENTO" is declared without one and
// is no invalid registration; a wrong registration is reported (key 7).
TEST_F(Leiautes010a013, AnExemptParticipantIsNoInvalidRegistration)
{
    Exec("UPDATE korvo.config_korvo SET validar_inscricao_estadual = 1");
    struct Caso {
        const char* inscricao;
        const char* declarada;  // the registration 0150 takes
        bool relatado;
    };
    const Caso casos[] = {{"ISENTO", "", false}, {" isento ", "", false}, {"123", "123", true},
                          {"9012345663", "9012345663", false}};
    for (const char* codigo : {"010", "013"}) {
        TGeradorEFD g(CatalogoEFD(codigo));
        for (const Caso& k : casos) {
            SCOPED_TRACE(std::string(codigo) + " " + k.inscricao);
            Exec(std::string("UPDATE korvo_ven.entidade SET tipo_pessoa = 'J', rg_inscricao = '") + k.inscricao +
                 "' WHERE id_entidade = 6");
            LimpaClausulaIN(7);
            // As the participant query gives it: an exempt party's registration blank.
            const std::string ie = Scalar("SELECT btrim(CASE WHEN upper(btrim(rg_inscricao)) = 'ISENTO' THEN ' ' "
                                          "ELSE rg_inscricao END) FROM korvo_ven.entidade WHERE id_entidade = 6");
            EXPECT_EQ(g.EscolherInscricao("J", "NE", "PR", ie, 6), k.declarada);
            EXPECT_EQ(Scalar("SELECT count(*) FROM korvo.clausula_in WHERE chave = 7 AND numero = 6"),
                      k.relatado ? "1" : "0");
        }
    }
}

// H005's VL_INV is the sum of its H010 lines to the cent, also when the
// stored inventory holds values of more than two decimals.
TEST_F(Leiautes010a013, H005IsTheSumOfItsLinesToTheCent)
{
    Exec("INSERT INTO korvo_fis.inventario_efd (id_inventario_efd, empresa, data_inicial, data_final, data_base, "
         "cod_item, descricao, unid, qtd, vl_unit, vl_item) VALUES "
         "(nextval('korvo_fis.sq_inventario_efd'), '1', '2025-11-01', '2025-11-30', '2025-11-30', 'P001', 'Arroz', 'PCT', 1, 10.005, 10.005), "
         "(nextval('korvo_fis.sq_inventario_efd'), '1', '2025-11-01', '2025-11-30', '2025-11-30', 'P002', 'Feijao', 'PCT', 1, 20.005, 20.005), "
         "(nextval('korvo_fis.sq_inventario_efd'), '1', '2025-11-01', '2025-11-30', '2025-11-30', 'P003', 'Refri', 'UN', 1, 30.005, 30.005)");
    const TLeiauteEFD& l = LinhaLeiauteEFD("011");
    TGeradorEFD g(CatalogoEFD("011"));
    test::NovembroDoDemo(g, caminho_);
    g.Opcoes.GerarBlocoH = true;
    g.Opcoes.EditarItensH010 = true;
    g.Opcoes.OpcaoInclusao = 1;  // the stored rows
    g.Opcoes.DataBase = EncodeDate(2025, 11, 30);
    ASSERT_TRUE(g.Executar().ArquivoGerado);
    const test::TConferenciaEFD c = Confere(test::ReadFile(caminho_), l);
    std::remove(caminho_.c_str());
    std::vector<std::string> valores;
    for (const test::TLinhaEFD* h : c.DoRegistro("H010")) valores.push_back(h->Campo(6));
    EXPECT_EQ(valores, (std::vector<std::string>{"10,01", "20,01", "30,01"}));
    ASSERT_EQ(c.DoRegistro("H005").size(), 1u);
    EXPECT_EQ(c.DoRegistro("H005").front()->Campo(3), "60,03");
}

// Each layout's November: blocks E, G, K and 1 whole, every line with its
// layout's fields; E530 under E520's other debits and credits; a reprocessing
// (K260, K265) from 2.0.19, a joint production (K290 to K302) in 3.0.1.
TEST_F(Leiautes010a013, BlocksEGKAnd1InEachLayout)
{
    const std::vector<std::string> sempre = {"E100", "E110", "E200", "E210", "E250", "E300", "E310", "E316", "E500",
                                             "E510", "E520", "E530", "G110", "G125", "K001", "K100", "K200", "K230",
                                             "K235", "K250", "K255", "K990", "1010"};
    const std::vector<std::string> reprocessamento = {"K260", "K265"};
    const std::vector<std::string> conjunta = {"K290", "K291", "K292", "K300", "K301", "K302"};
    for (const char* leiaute : {"010", "011", "012", "013"}) {
        SCOPED_TRACE(leiaute);
        const test::TConferenciaEFD c = DoMes(leiaute);
        const auto por = c.PorRegistro();
        auto tem = [&](const std::vector<std::string>& rs, bool esperado) {
            for (const std::string& r : rs) EXPECT_EQ(por.count(r) ? por.at(r) > 0 : false, esperado) << r;
        };
        tem(sempre, true);
        tem(reprocessamento, std::string(leiaute) >= "011");
        tem(conjunta, std::string(leiaute) == "013");
        for (const test::TLinhaEFD& l : c.Linhas()) {
            if (std::string("EGK1").find(l.Reg()[0]) == std::string::npos) continue;
            EXPECT_EQ(static_cast<int>(l.campos.size()), RegistroEFD(l.Reg())->NumeroCampos(LinhaLeiauteEFD(leiaute)))
                << "line " << l.numero << " " << l.Reg();
        }
    }
}

// K255 of 2.0.14 and 2.0.18 is what was sent to the processor for the K250
// line's order, each input at the produced item's yield, the lines rounded
// as written and the first brought up to the K250 quantity: with the month's
// remittances (the rice and beans of the baskets, 3.1665 each, round to
// 3.167, and 3.666 make up the 10 baskets; 8 of the 10 kg of beans
// repacked), then with a second day of beans for the baskets (2 kg), which
// the first line's top-up takes too, and neither a cancelled note, nor one
// sent after the month, nor an intermediate product. Each K250's consumption adds up to its quantity. The
// layouts of 2017 on keep the materials the third party sent back.
TEST_F(Leiautes010a013, K255OfTheThirdPartysProcessingAddsUpToItsK250)
{
    const std::vector<std::string> doMes = {
        "|K250|15112025|P007|10,000|", "|K255|13112025|P001|6,833||", "|K255|13112025|P002|3,167||",
        "|K250|17112025|P019|8,000|",  "|K255|16112025|P002|8,000||"};
    const std::vector<std::string> comOutroDia = {
        "|K250|15112025|P007|10,000|", "|K255|13112025|P001|4,833||", "|K255|13112025|P002|3,167||",
        "|K255|14112025|P002|2,000||", "|K250|17112025|P019|8,000|",  "|K255|16112025|P002|8,000||"};
    // The K250 and K255 lines of a file, and each K250's quantity against its K255's.
    auto terceiros = [](const test::TConferenciaEFD& c, bool somam = true) {
        std::vector<std::string> r;
        std::map<std::string, long long> faltam;  // K250 line -> its quantity less its K255's, in thousandths
        std::string k250;
        auto milesimos = [](const test::TLinhaEFD& l) { return std::llround(l.Valor(4) * 1000); };
        for (const test::TLinhaEFD& l : c.Linhas()) {
            if (l.Reg() == "K250") faltam[k250 = l.Texto()] = milesimos(l);
            if (l.Reg() == "K255") faltam[k250] -= milesimos(l);
            if (l.Reg() == "K250" || l.Reg() == "K255") r.push_back(l.Texto());
        }
        for (const auto& [linha, falta] : faltam) {
            if (somam) {
                EXPECT_EQ(falta, 0) << linha;
            }
        }
        return r;
    };
    for (const char* codigo : {"009", "010"}) {
        SCOPED_TRACE(codigo);
        const TLeiauteEFD& l = LinhaLeiauteEFD(codigo);
        EXPECT_EQ(terceiros(Confere(GerarComInventario(l), l)), doMes);
    }
    // The olive oil, now a listed raw material of the family, is an intermediate product (06): the
    // Guia admits no K255 of one.
    Exec("INSERT INTO korvo_pcp.familia_materia_prima (codigo_familia, codigo_material) VALUES (1, 4)");
    Exec("UPDATE korvo_mat.material SET tipo_item_efd = '06' WHERE codigo_material = 4");
    Remessa(773, 4, "2025-11-14 09:00", {{"P002", "4"}});
    Remessa(774, 4, "2025-11-14 10:00", {{"P001", "100"}}, "02");
    Remessa(775, 4, "2025-12-01 09:00", {{"P001", "100"}});
    for (const char* codigo : {"009", "010"}) {
        SCOPED_TRACE(codigo);
        const TLeiauteEFD& l = LinhaLeiauteEFD(codigo);
        // The notes join the month after its stored assessment: E110 is not theirs.
        EXPECT_EQ(terceiros(Confere(GerarComInventario(l), l, false)), comOutroDia);
    }
    const TLeiauteEFD& l011 = LinhaLeiauteEFD("011");
    EXPECT_EQ(terceiros(Confere(GerarComInventario(l011), l011, false), false),
              (std::vector<std::string>{"|K250|15112025|P007|10,000|", "|K255|15112025|M26|24,000||",
                                        "|K250|17112025|P019|8,000|", "|K255|17112025|M21|9,000||"}));
}

// Guia 2.0.19 gives 2016 one E300 and E310 per state holding its DIFAL and
// its FCP together (the FCP's totals among the DIFAL fields, one balance),
// as 2.0.19's layout of 2017 has one per state: each state's amount due is
// the sum of its assessments', the same as in "011", and so is its E316.
TEST_F(Leiautes010a013, DifalAndFcpOfAStateInOneLineIn010)
{
    const test::TConferenciaEFD c010 = DoMes("010"), c011 = DoMes("011");
    // The states of the assessments and of the substitute registrations (0015), each once.
    std::vector<std::string> estados;
    for (const test::TLinhaEFD* l : c010.DoRegistro("E300")) estados.push_back(l->Campo(2));
    EXPECT_EQ(estados, (std::vector<std::string>{"BA", "MG", "RJ", "SP"}));
    std::map<std::string, std::string> fonte;  // per state, the sum of its assessments' amounts due
    TQuery q("Data_Base");
    q.SQL().SetText("SELECT uf, REPLACE(TO_CHAR(SUM(TRUNC(imposto_recolher, 2)), 'FM9999999990.00'), '.', ',') v "
                    "FROM korvo_fis.apuracao_difal WHERE id_apuracao_icms = 2 GROUP BY uf");
    for (q.Open(); !q.Eof(); q.Next()) fonte[q.Fields(0).AsString()] = q.Fields(1).AsString();
    // Per state: its debits (DIFAL, FCP), its amount due and its E316 in cents, in both layouts.
    auto porEstado = [](const test::TConferenciaEFD& c, const std::vector<std::vector<size_t>>& campos) {
        std::map<std::string, std::vector<long long>> r;
        std::string uf;
        for (const test::TLinhaEFD& l : c.Linhas()) {
            if (l.Reg() == "E300") uf = l.Campo(2);
            if (l.Reg() != "E310" && l.Reg() != "E316") continue;
            auto& t = r[uf];
            t.resize(4);
            if (l.Reg() == "E316") t[3] += std::llround(l.Valor(3) * 100);
            else
                for (size_t i = 0; i < campos.size(); ++i)
                    for (size_t n : campos[i]) t[i] += std::llround(l.Valor(n) * 100);
        }
        return r;
    };
    // "010": 04 debits, 06 FCP debits, 12 due; "011": 04, 14, 10 + 20.
    const auto a = porEstado(c010, {{4}, {6}, {12}}), b = porEstado(c011, {{4}, {14}, {10, 20}});
    EXPECT_EQ(a, b);
    EXPECT_GE(a.size(), 2u);
    for (const auto& [uf, t] : a) {
        const std::string devido = fonte.count(uf) ? fonte.at(uf) : "0,00";
        EXPECT_EQ(t[2], std::llround(test::TLinhaEFD{0, {"", devido}}.Valor(2) * 100)) << uf;
        EXPECT_EQ(t[3], t[2]) << uf;  // E316 pays VL_RECOL
    }
    // The demo's Bahia: the previous credit, its DIFAL and FCP debits, one balance due.
    std::vector<std::string> ba;
    for (const test::TLinhaEFD* l : c010.DoRegistro("E310"))
        if (l->Campo(4) == "53,83") ba.push_back(l->Texto());
    EXPECT_EQ(ba, std::vector<std::string>{"|E310|1|5,00|53,83|0,00|8,97|0,00|0,00|0,00|57,80|0,00|57,80|0,00|0|"});
}

// A period without DIFAL: the company's state (SP) and the states of its
// substitute registrations (0015: MG, SP), each with the row of zeros in the
// fields of 2.0.18, as Guia 2.0.19 makes E300 obligatory for a state of 0015.
TEST_F(Leiautes010a013, NoDifalGivesTheCompanysStateWithZeros)
{
    Exec("DELETE FROM korvo_fis.apuracao_difal WHERE id_apuracao_icms = 2");
    const test::TConferenciaEFD c = DoMes("010");
    ASSERT_EQ(Scalar("SELECT uf FROM korvo_fis.empresa WHERE codigo_empresa = 1"), "SP");
    EXPECT_EQ(Textos(c.DoRegistro("E300")),
              (std::vector<std::string>{"|E300|MG|01112025|30112025|", "|E300|SP|01112025|30112025|"}));
    EXPECT_EQ(Textos(c.DoRegistro("E310")),
              std::vector<std::string>(2, "|E310|0|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0|"));
    EXPECT_TRUE(c.DoRegistro("E316").empty());
}

// The fund contributions by layout: ordinary adjustments before 2.0.21, the
// FEEF apart from 2.0.21 (DEB_ESP and its own E116), the Fundersul as well in
// 3.0.1, where its debit counts once, in DEB_ESP.
TEST_F(Leiautes010a013, FundContributionsByLayout)
{
    struct Caso {
        const char* leiaute;
        double ajustes, especiais;            // what the two entries add to VL_TOT_AJ_DEBITOS and DEB_ESP
        std::set<std::string> e111;           // their E111 lines' codes
        std::vector<std::string> e116;        // their E116 lines
    };
    // The file is in ISO-8859-1.
    const std::string feef = "|E116|090|7,50|05122025|9800||||Fundo Estadual de Equil\xED" "brio Fiscal de Mato Grosso - FEEF/MT|112025|";
    const std::string fundersul = "|E116|090|12,34|10122025|910||||Recolhimento da contribui\xE7\xE3o destinada ao FUNDERSUL|112025|";
    const Caso casos[] = {
        {"010", 19.84, 0, {"MS000001", "MT000002"}, {}},
        {"011", 19.84, 0, {"MS000001", "MT000002"}, {}},
        // The FEEF's debit is an E111 line of its own too, outside the states of E115.
        {"012", 12.34, 7.50, {"MS000001", "MT000002"}, {feef}},
        {"013", 0, 19.84, {"MT000002"}, {feef, fundersul}},
    };
    std::map<std::string, test::TConferenciaEFD> antes;
    for (const Caso& k : casos) antes.emplace(k.leiaute, LidoDoMes(k.leiaute));
    Exec("INSERT INTO korvo_fis.apuracao_icms_item (id_apuracao_icms_item, id_apuracao_icms, id_historico_icms, valor, "
         "observacao, codigo_ajuste, origem, data_vencimento) VALUES "
         "(901, 2, 1, 12.34, 'Fundersul de novembro', 'MS000001', 'U', '2025-12-10'), "
         "(902, 2, 1, 7.50, 'FEEF de novembro', 'MT000002', 'F', NULL)");
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.leiaute);
        const test::TConferenciaEFD c = LidoDoMes(k.leiaute);
        const test::TConferenciaEFD& a = antes.at(k.leiaute);
        ASSERT_EQ(c.DoRegistro("E110").size(), 1u);
        const test::TLinhaEFD &e = *c.DoRegistro("E110").front(), &e0 = *a.DoRegistro("E110").front();
        EXPECT_NEAR(e.Valor(4) - e0.Valor(4), k.ajustes, 0.001);     // VL_TOT_AJ_DEBITOS
        EXPECT_NEAR(e.Valor(15) - e0.Valor(15), k.especiais, 0.001);  // DEB_ESP
        std::set<std::string> e111;
        for (const test::TLinhaEFD* l : c.DoRegistro("E111"))
            if (l->Campo(2) == "MS000001" || l->Campo(2) == "MT000002") e111.insert(l->Campo(2));
        EXPECT_EQ(e111, k.e111);
        std::vector<std::string> e116 = Textos(c.DoRegistro("E116"));
        const std::vector<std::string> e116Antes = Textos(a.DoRegistro("E116"));
        std::vector<std::string> novas;
        for (const std::string& l : e116)
            if (std::find(e116Antes.begin(), e116Antes.end(), l) == e116Antes.end()) novas.push_back(l);
        EXPECT_EQ(novas, k.e116);
    }
}

namespace {

// November 2015 (the demo moved back ten years) in layout "009", whose
// block K the period asks for: the demo's orders (the baskets' two, one
// with leftovers; a joint repacking, which 2.0.14 reports as any other
// order; a third party's assembly and a third party's repacking, their
// returned materials under K250) and, added here, an order of baskets
// still open at the month's end and an order of offal of the cattle
// slaughtered in the month (a by-product of the yield group of the
// species), with a box withdrawn for it.
class Leiaute009 : public Leiautes010a013 {
protected:
    void SetUp() override
    {
        Leiautes010a013::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Recua(10);
        Exec("INSERT INTO korvo_mat.material (codigo_material, nome, unidade_medida, ncm, tipo_item_efd, codigo_familia) "
             "VALUES (61, 'Miudos bovinos', 'KG', '02062100', '04', 1)");
        Exec("INSERT INTO korvo_ven.produto (codigo_produto, codigo_material, descricao, principal, codigo_familia_pcp) "
             "VALUES ('P061', 61, 'Miudos bovinos', 1, 1)");
        Exec("INSERT INTO korvo_pec.especie_abate (codigo_especie, descricao, codigo_material_recebimento) VALUES "
             "(61, 'Bovino', 3)");
        Exec("INSERT INTO korvo_pcp.grupo_rendimento (codigo_grupo_rendimento, descricao) VALUES (61, 'Miudos')");
        Exec("INSERT INTO korvo_pcp.grupo_rendimento_especie (codigo_grupo_rendimento, codigo_especie) VALUES (61, 61)");
        Exec("UPDATE korvo_ven.produto SET codigo_grupo_rendimento = 61 WHERE codigo_produto = 'P061'");
        // Two cattle slaughtered on 9 November, one in December.
        Exec("INSERT INTO korvo_pec.lote_abate (id_lote_abate, id_linha_producao, codigo_especie, data_abate, situacao) "
             "VALUES (61, 1, 61, '2015-11-09 08:00', 'F'), (62, 1, 61, '2015-12-02 08:00', 'F')");
        Exec("INSERT INTO korvo_pec.carcaca_pesagem (id_carcaca_pesagem, id_lote_abate, peso) VALUES "
             "(61, 61, 250), (62, 61, 230), (63, 62, 240)");
        Exec("INSERT INTO korvo_pcp.ordem_producao (id_ordem_producao, id_linha_producao, codigo_produto, data_abertura, "
             "data_encerramento, operacao, origem, producao_conjunta) VALUES "
             "(61, 1, 'P061', '2015-11-09 07:00', '2015-11-10 17:00', 'P', 'P', 0), "
             "(62, 1, 'P007', '2015-11-29 07:00', NULL, 'P', 'P', 0)");
        Exec("INSERT INTO korvo_pcp.lote_entrada (id_lote_entrada, id_ordem_producao, codigo_produto, especie, "
             "data_producao, quantidade) VALUES (61, 61, 'P061', 'PRD', '2015-11-10 16:00', 12.5), "
             "(62, 62, 'P007', 'PRD', '2015-11-29 16:00', 6)");
        Exec("INSERT INTO korvo_mat.requisicao (id_requisicao, id_ordem_producao, codigo_almoxarifado, data_requisicao) "
             "VALUES (61, 61, 1, '2015-11-09 08:00'), (62, 62, 1, '2015-11-30 08:00')");
        Exec("INSERT INTO korvo_mat.item_requisicao (id_item_requisicao, id_requisicao, codigo_material, quantidade) "
             "VALUES (61, 61, 26, 3), (62, 62, 21, 6.125)");
        // The third party's assembly also consumed olive oil sent back to it.
        Exec("INSERT INTO korvo_pcp.tabela_pcp_ret_beneficiamento (id_ret_beneficiamento, id_ordem_producao, "
             "tipo_retorno, codigo_material, quantidade, data_retorno) VALUES (61, 4, 'A', 24, 1.375, '2015-11-15')");
        // Deboning weighed beans into the baskets' group on 4 November, and hanging
        // quarters of the cattle's product (P003) went into baskets on the 6th; the offal
        // had its own of both, which an offal order does not consume.
        Exec("INSERT INTO korvo_pec.pesagem_desossa (id_pesagem_desossa, id_linha_producao, data_pesagem, "
             "codigo_produto_grupo, codigo_produto_materia_prima, peso, lote_sobra) VALUES "
             "(61, 1, '2015-11-04 10:00', 'P007', 'P002', 8, 0), (62, 1, '2015-11-09 10:00', 'P061', 'P002', 4, 0)");
        Exec("INSERT INTO korvo_pcp.quarteio (id_quarteio, id_linha_producao, data_producao, codigo_produto, "
             "codigo_produto_especie, peso) VALUES (61, 1, '2015-11-06 10:00', 'P007', 'P003', 30), "
             "(62, 1, '2015-11-09 10:00', 'P061', 'P003', 20)");
        // The production tables as the period's closing left them: none; the run rebuilds them.
        Exec("DELETE FROM korvo_pcp.tabela_pcp WHERE id_apuracao_icms = 2");
    }
    const TLeiauteEFD& l009 = LinhaLeiauteEFD("009");
    std::string Gerar009() { return GerarComInventario(l009, 2015); }
    static std::vector<std::string> DoRegistro(const test::TConferenciaEFD& c, const char* r)
    {
        return Textos(c.DoRegistro(r));
    }
};

} // namespace

// The month's block K passes the content check, line by line as the
// fixture's data give it: the offal order first, with its offal (2 cattle
// times its 12.5 kg over the 492.5 kg of its group's yield) and its box,
// without the deboning and quarters of its group; then the other orders,
// each with its deboning, quarters and inputs in that order: the baskets'
// document of 3 November still open at the end (orders 1, 2 less its 2
// left over, and the open one), with the rice withdrawn on the 30th; the
// joint repacking's two items. K250 of the third parties' processing, each
// with the inputs sent to it as its K255 (half of the rice and beans of the
// baskets, topped up on the rice to the 10 baskets; 80 % of the beans of the
// repacking). Every code block K names is declared by 0200, every unit of
// those by 0190.
TEST_F(Leiaute009, BlockKOfTheMonthPassesTheContentCheck)
{
    const test::TConferenciaEFD c = Confere(Gerar009(), l009);
    std::vector<std::string> semK200;
    for (const std::string& l : Bloco(c, 'K'))
        if (l.rfind("|K200|", 0) != 0) semK200.push_back(l);
    EXPECT_EQ(semK200, (std::vector<std::string>{
                           "|K001|0|",
                           "|K100|01112015|30112015|",
                           "|K220|18112015|P004|P007|12,000|",
                           "|K230|09112015|10112015|1-201511|P061|12,500|",
                           "|K235|09112015|P003|0,051||",
                           "|K235|09112015|M26|3,000||",
                           "|K230|03112015||1-201511|P007|144,000|",
                           "|K235|04112015|P002|144,000||",
                           "|K235|06112015|P003|30,000||",
                           "|K235|03112015|M21|100,000||",
                           "|K235|03112015|M22|200,000||",
                           "|K235|20112015|M21|40,000||",
                           "|K235|30112015|M21|6,125||",
                           "|K230|10112015|12112015|1-201511|P018|30,000|",
                           "|K235|10112015|M24|6,000||",
                           "|K230|10112015|12112015|1-201511|P019|20,000|",
                           "|K250|15112015|P007|10,000|",
                           "|K255|13112015|P001|6,833||",
                           "|K255|13112015|P002|3,167||",
                           "|K250|17112015|P019|8,000|",
                           "|K255|16112015|P002|8,000||",
                           "|K990|26|",
                       }));
    // The stock at the month's end, one line per item, ownership and participant.
    std::set<std::string> chaves;
    for (const test::TLinhaEFD* l : c.DoRegistro("K200")) {
        EXPECT_EQ(l->Campo(2), "30112015");
        EXPECT_TRUE(chaves.insert(l->Campo(3) + "|" + l->Campo(5) + "|" + l->Campo(6)).second) << l->Campo(3);
    }
    EXPECT_EQ(chaves.size(), 4u);
    const auto por = c.PorRegistro();
    for (const auto& [r, n] : std::map<std::string, int>{{"K230", 4}, {"K235", 9}, {"K250", 2}, {"K255", 3}, {"K200", 4}})
        EXPECT_EQ(por.count(r) ? por.at(r) : 0, n) << r;
    std::map<std::string, std::string> unidades;  // 0200: item -> unit
    for (const test::TLinhaEFD* l : c.DoRegistro("0200")) unidades[l->Campo(2)] = l->Campo(6);
    std::set<std::string> declaradas;
    for (const test::TLinhaEFD* l : c.DoRegistro("0190")) declaradas.insert(l->Campo(2));
    for (const test::TLinhaEFD& l : c.Linhas()) {
        if (l.Reg()[0] != 'K') continue;
        for (const char* campo : {"COD_ITEM", "COD_ITEM_ORI", "COD_ITEM_DEST", "COD_INS_SUBST"}) {
            const std::vector<std::string> nomes = RegistroEFD(l.Reg())->NomesCampos(l009);
            const auto at = std::find(nomes.begin(), nomes.end(), campo);
            if (at == nomes.end()) continue;
            const std::string item = l.Campo(static_cast<int>(at - nomes.begin()) + 1);
            if (item.empty()) continue;
            ASSERT_EQ(unidades.count(item), 1u) << l.Reg() << " " << item;
            EXPECT_EQ(declaradas.count(unidades[item]), 1u) << item;
        }
    }
}

// With GERA_BLOCO_K 0 or empty the file of 2015 has no line of block K,
// not even its frame, and no count of it in block 9; the production feed
// does not run (the period's production tables stay as they were), and block
// 0 declares no item that only block K would name. With it, the run rebuilds them.
TEST_F(Leiaute009, NoBlockKWhenThePeriodDoesNotAskForIt)
{
    const std::string tabelas = "SELECT count(*) FROM korvo_pcp.tabela_pcp WHERE id_apuracao_icms = 2";
    for (const char* gera : {"0", "NULL"}) {
        SCOPED_TRACE(gera);
        Exec(std::string("UPDATE korvo_fis.apuracao_icms SET gera_bloco_k = ") + gera + " WHERE id_apuracao_icms = 2");
        const test::TConferenciaEFD c = Confere(Gerar009(), l009);
        for (const std::string& l : test::Textos(c)) {
            EXPECT_NE(l.rfind("|K", 0), 0u) << l;
            EXPECT_NE(l.rfind("|9900|K", 0), 0u) << l;
        }
        EXPECT_EQ(Itens(c).count("P061"), 0u);
        EXPECT_FALSE(c.DoRegistro("H010").empty());
        EXPECT_EQ(Scalar(tabelas), "0");
    }
    Exec("UPDATE korvo_fis.apuracao_icms SET gera_bloco_k = 1 WHERE id_apuracao_icms = 2");
    const test::TConferenciaEFD c = Confere(Gerar009(), l009);
    EXPECT_EQ(c.DoRegistro("K001").size(), 1u);
    EXPECT_EQ(Scalar(tabelas), "8");
}

// Each run of 2.0.14 rebuilds the period's production tables, and an order
// rebuilt keeps the closing the production department recorded on it: the
// period window's check of open orders finds at the second run what it
// found at the first.
TEST_F(Leiaute009, TheFeedKeepsTheClosingOfEachOrder)
{
    const std::string fechadas = "SELECT string_agg(id_ordem_producao || ':' || to_char(data_fechamento, 'DDMMYYYY'), ',' "
                                 "ORDER BY id_ordem_producao) FROM korvo_pcp.tabela_pcp WHERE id_apuracao_icms = 2 "
                                 "AND data_fechamento IS NOT NULL";
    Gerar009();
    Exec("UPDATE korvo_pcp.tabela_pcp SET data_fechamento = data_encerramento WHERE id_apuracao_icms = 2");
    const std::string antes = Scalar(fechadas);
    EXPECT_EQ(antes, "1:05112015,2:28112015,3:12112015,4:15112015,5:22112015,6:17112015,61:10112015");
    Gerar009();
    EXPECT_EQ(Scalar(fechadas), antes);
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo_pcp.tabela_pcp WHERE id_apuracao_icms = 2"), "8");
}
