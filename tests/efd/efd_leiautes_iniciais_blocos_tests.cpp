// Blocks D, E, G, H and 1 of the first layouts ("002" 2.0.2, "003" up to
// 2010, "004" 2.0.3 of 2011): the demo's month, with transport documents,
// exports, ICMS-ST and IPI assessed, moved into the layout's years and
// written by the engine over the companies of a list.
#include "EfdBlocosTeste.h"
#include "db/Query.h"
#include "efd/ConfereEFD.h"
#include "efd/engine/U_GeradorEFD.h"
#include "efd/engine/U_LeiauteEFD.h"
#include "efd/engine/U_RegistrosEFD.h"
#include "support/Files.h"
#include "support/PgTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace korvo;

namespace {

using Linhas = std::vector<const test::TLinhaEFD*>;

const std::map<std::string, int> kAnos = {{"002", 2009}, {"003", 2010}, {"004", 2011}};

// What the first layouts have of blocks D to 1 against their neighbours:
// block G from 2.0.3, 1400 in every one (the Guia has it from 2009), 1700 and
// 1710 from "003", none of the DIFAL records of 2016.
TEST(LeiautesIniciaisRegistros, TheFirstLayoutsRecords)
{
    struct Caso {
        const char* registro;
        const char* existe;  // in "002", "003", "004", "005"
    };
    const Caso casos[] = {
        {"G001", "0011"}, {"G110", "0011"}, {"G125", "0011"}, {"1400", "1111"}, {"1700", "0111"}, {"1710", "0111"},
        {"D101", "0000"}, {"E300", "0000"}, {"E310", "0000"}, {"E316", "0000"}, {"D100", "1111"}, {"D190", "1111"},
        {"E210", "1111"}, {"E250", "1111"}, {"E530", "1111"}, {"H010", "1111"}, {"1100", "1111"}, {"1105", "1111"},
        {"D195", "0000"}, {"1010", "0000"}, {"K001", "0000"},
    };
    const char* const codigos[] = {"002", "003", "004", "005"};
    for (const Caso& k : casos)
        for (int i = 0; i < 4; ++i) {
            const TLeiauteEFD& l = LinhaLeiauteEFD(codigos[i]);
            // "005" writes the blocks of these records with its own issue: its range alone counts here.
            const TRegistroEFD* r = RegistroEFD(k.registro);
            ASSERT_NE(r, nullptr) << k.registro;
            const bool existe = r->NaFaixa(l.Codigo) && (i == 3 || l.EscreveBloco(k.registro[0]));
            EXPECT_EQ(existe, k.existe[i] == '1') << k.registro << " " << codigos[i];
        }
}

class BlocosIniciais : public test::PgDemoTest {
protected:
    // Its files, in a folder of its own.
    korvo::test::PastaTemporaria temporaria_;
    void SetUp() override
    {
        PgDemoTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        caminho_ = temporaria_.Arquivo("efd_inicial_blocos_" + DbName() + ".txt");
    }
    void TearDown() override
    {
        std::remove(caminho_.c_str());
        PgDemoTest::TearDown();
    }

    // November of the demo with its transport and communication documents and
    // an export, assessed by the server as the period window does, with its IPI
    // and ST payment fields as "Fechar" stores them; `outros` adds documents
    // before the assessment.
    void Mes(const std::function<void()>& outros = {})
    {
        test::DocumentosDeTransporte(Conn());
        if (outros) outros();
        // No account plan for the documents' accounts, no D197 (a record of later layouts) in this month.
        Exec("UPDATE korvo_nfe.item_nota SET cod_cta_item = NULL WHERE id_nota_fiscal BETWEEN 201 AND 206");
        Exec("UPDATE korvo_fis.empresa SET gerar_registro_d197 = 0 WHERE codigo_empresa = 1");
        test::ExportacaoDoMes(Conn());
        Exec("INSERT INTO korvo_ven.container (id_container, id_invoice, numero_pedido, exportacao_indireta, "
             "codigo_fornecedor_ind) VALUES (1, 1, 500, 0, NULL)");
        test::ApuracaoDoMes(Conn());
        test::FechamentoDoMes(Conn());
    }

    // The demo moved back to November of `ano`.
    void MoverPara(int ano)
    {
        test::RecuaDemo(Conn(), ano_ - ano);
        ano_ = ano;
    }

    void Preparar(TGeradorEFD& g)
    {
        test::NovembroDoDemo(g, caminho_, 2, ano_);
        g.Entrada.Empresas = {1};
        g.Opcoes.GerarBlocoH = true;
        g.Opcoes.DataBase = EncodeDate(ano_, 11, 30);
    }

    // The file of the month in a layout, held to the whole content check.
    test::TConferenciaEFD Conferido(const std::string& leiaute)
    {
        TGeradorEFD g(CatalogoEFD(leiaute));
        Preparar(g);
        EXPECT_TRUE(g.Executar().ArquivoGerado) << leiaute;
        test::TConferenciaEFD c = test::ConfereEFD(test::ReadFile(caminho_), leiaute);
        std::remove(caminho_.c_str());
        EXPECT_TRUE(c.Erros().empty()) << leiaute << "\n" << c.Relatorio();
        return c;
    }

    static std::set<std::string> Registros(const test::TConferenciaEFD& c, char bloco)
    {
        std::set<std::string> r;
        for (const test::TLinhaEFD& l : c.Linhas())
            if (l.Reg()[0] == bloco) r.insert(l.Reg());
        return r;
    }

    std::string caminho_;
    int ano_ = 2025;
};

// Each first layout's month: its transport documents, assessment, CIAP
// ("004"), inventory and export pass the content check, with the records
// of its layout only.
TEST_F(BlocosIniciais, EachLayoutsMonthPassesTheContentCheck)
{
    Mes();
    std::map<std::string, test::TConferenciaEFD> arquivos;
    for (const auto& [codigo, ano] : kAnos) {
        SCOPED_TRACE(codigo);
        MoverPara(ano);
        arquivos.emplace(codigo, Conferido(codigo));
    }
    for (const auto& [codigo, c] : arquivos) {
        SCOPED_TRACE(codigo);
        // Block D: the CT-e of the sale with its summary, the freight note
        // carrying a sale, the cancelled CT-e with nothing under it, the
        // CT-e received and the telephone bills with their items and summaries.
        EXPECT_EQ(Registros(c, 'D'), (std::set<std::string>{"D001", "D100", "D130", "D160", "D162", "D190", "D500",
                                                            "D510", "D590", "D990"}));
        EXPECT_EQ(c.DoRegistro("D100").size(), 4u);
        // The subscriber's type (TP_ASSINANTE) from the layout of 2010 on.
        for (const test::TLinhaEFD* l : c.DoRegistro("D500")) {
            EXPECT_EQ(l->campos.size(), codigo == "002" ? 23u : 24u);
            if (codigo != "002") {
                EXPECT_EQ(l->campos.back(), "1");
            }
        }
        std::string d;
        for (const test::TLinhaEFD& l : c.Linhas())
            if (l.Reg()[0] == 'D') d += l.Reg() + (l.Reg() == "D100" ? ":" + l.Campo(9) : std::string()) + " ";
        EXPECT_EQ(d, "D001 D100:7001 D190 D100:7002 D130 D160 D162 D190 D100:7003 D100:8001 D190 "
                     "D500 D590 D500 D510 D590 D990 ");
        // Block E: the own assessment with its entries, ST per state, IPI.
        for (const char* r : {"E001", "E100", "E110", "E111", "E200", "E210", "E250", "E500", "E510", "E520", "E990"})
            EXPECT_FALSE(c.DoRegistro(r).empty()) << r;
        for (const char* r : {"E300", "E310", "E316", "D101"}) EXPECT_TRUE(c.DoRegistro(r).empty()) << r;
        // Block H: the stock at the period's end, one line per item and owner:
        // the olive oil the general warehouse of entity 6 holds apart, as the
        // company's own in a third party's hands (IND_PROP 1, the holder in
        // COD_PART), as every Guia codes it.
        EXPECT_EQ(c.DoRegistro("H005").size(), 1u);
        // A material with a principal product is listed by its product, the
        // code that block C names it by.
        std::vector<std::string> itens;
        for (const test::TLinhaEFD* l : c.DoRegistro("H010"))
            itens.push_back(l->Campo(2) + "|" + l->Campo(4) + "|" + l->Campo(7) + "|" + l->Campo(8));
        EXPECT_EQ(itens, (std::vector<std::string>{"P001|2000,000|0|", "P002|1300,000|0|", "P004|320,000|0|",
                                                   "P004|100,000|1|6", "P005|400,000|0|"}));
        // Block 1: the export and its documents.
        ASSERT_EQ(c.DoRegistro("1100").size(), 1u);
        EXPECT_FALSE(c.DoRegistro("1105").empty());
        EXPECT_EQ(c.DoRegistro("1001")[0]->Campo(2), "0");
    }
    // Block G (CIAP) from 2.0.3 only: the instalments of the forklift, the scale and the cold room.
    EXPECT_TRUE(Registros(arquivos.at("002"), 'G').empty());
    EXPECT_TRUE(Registros(arquivos.at("003"), 'G').empty());
    const test::TConferenciaEFD& c004 = arquivos.at("004");
    ASSERT_EQ(c004.DoRegistro("G110").size(), 1u);
    EXPECT_EQ(c004.DoRegistro("G110")[0]->Campo(5), "43,98");
    EXPECT_EQ(c004.DoRegistro("G125").size(), 3u);
}

// Model 07 freight documents of the first layouts: D110 lists the items of
// an output by the codes 0200 declares them under, numbered by their own
// number up to "003" and in order in "004"; the inputs have none (Guias 2.0.0
// to 2.0.7: D110 "Não apresentar" in the entries' column), so neither the
// transport service that an input whose items are not listed would name nor
// an input's own item is declared for them; a cancelled output has none.
TEST_F(BlocosIniciais, D110ListsTheItemsOfOutputsAlone)
{
    Mes([this] {
        Exec("INSERT INTO korvo_mat.material (codigo_material, nome, unidade_medida, tipo_item_efd) VALUES "
             "(96, 'Frete rodoviário', 'UN', '09'), (97, 'Frete fluvial', 'UN', '09'), (98, 'Frete aéreo', 'UN', '09')");
        // 211 an output with items 1 and 3, 212 an input with items 1 and 3, 213 an input whose items are not
        // listed, 214 a cancelled output.
        Exec("INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, sequencial_nota, id_entidade, "
             "modelo, serie, documento, data_emissao, data_saida_entrada, situacao_nfe, cod_sit, emitente, tipo_documento, "
             "registro_efd, gerar_registro_item, categoria, modalidade_frete, valor_total) VALUES "
             "(211, 1, 'S', 211, 2, '07', '1', 7011, '2025-11-14 08:00', '2025-11-14 09:00', 'A', '00', 'P', '1', 'D100', 1, 1, 0, 200),"
             "(212, 1, 'E', 212, 7, '07', '1', 8011, '2025-11-15 08:00', '2025-11-16 09:00', 'A', '00', 'T', '0', 'D100', 1, 2, 1, 100),"
             "(213, 1, 'E', 213, 7, '07', '1', 8012, '2025-11-17 08:00', '2025-11-18 09:00', 'A', '00', 'T', '0', 'D100', 0, 2, 1, 120),"
             "(214, 1, 'S', 214, 2, '07', '1', 7012, '2025-11-19 08:00', '2025-11-19 09:00', 'C', '02', 'P', '1', 'D100', 1, 1, 0, 90)");
        Exec("INSERT INTO korvo_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_material, codigo_produto, "
             "descricao, unidade_medida, quantidade, valor_unitario, total_item, valor_contabil, cfop, cst_icms) VALUES "
             "(2111, 211, 1, 96, NULL, 'Frete', 'UN', 1, 150, 150, 150, 5353, '040'),"
             "(2113, 211, 3, 1, 'P001', 'Frete do arroz', 'UN', 1, 50, 50, 50, 5353, '040'),"
             "(2121, 212, 1, 98, NULL, 'Frete', 'UN', 1, 80, 80, 80, 1353, '040'),"
             "(2123, 212, 3, 96, NULL, 'Frete', 'UN', 1, 20, 20, 20, 1353, '040'),"
             "(2131, 213, 1, 96, NULL, 'Frete', 'UN', 1, 120, 120, 120, 1353, '040'),"
             "(2141, 214, 1, 97, NULL, 'Frete', 'UN', 1, 90, 90, 90, 5353, '040')");
    });
    struct Caso {
        const char* leiaute;
        std::vector<std::string> saida;  // the D110 lines of 211
    };
    const Caso casos[] = {
        {"002", {"|D110|1|M96|150,00|0,00|", "|D110|3|P001|50,00|0,00|"}},
        {"003", {"|D110|1|M96|150,00|0,00|", "|D110|3|P001|50,00|0,00|"}},
        {"004", {"|D110|1|M96|150,00|0,00|", "|D110|2|P001|50,00|0,00|"}},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.leiaute);
        MoverPara(kAnos.at(k.leiaute));
        const test::TConferenciaEFD c = Conferido(k.leiaute);
        std::map<std::string, std::vector<std::string>> d110;
        std::string documento;
        for (const test::TLinhaEFD& l : c.Linhas()) {
            if (l.Reg() == "D100") documento = l.Campo(9);
            if (l.Reg() == "D110") d110[documento].push_back(l.Texto());
        }
        EXPECT_EQ(d110, (std::map<std::string, std::vector<std::string>>{{"7011", k.saida}}));
        std::map<std::string, std::string> itens;
        for (const test::TLinhaEFD* l : c.DoRegistro("0200")) itens[l->Campo(2)] = l->Texto();
        EXPECT_EQ(itens["M96"], "|0200|M96|Frete rodoviario|||UN|09|||||0,00|");
        // The input's own item (M98) and the service of the input without its items: no record names them.
        EXPECT_EQ(itens.count("M98"), 0u);
        EXPECT_EQ(itens.count("SERVICO TRANSPORTE"), 0u);
        // The cancelled output has no D110 line: its item is not declared.
        EXPECT_EQ(itens.count("M97"), 0u);
    }
}

// 1400 of the first layouts names items of 0200 (Guias 2.0.0 to 2.0.7): a
// producer's item (a purchase from one without a registration, of the
// company's state) by its code with an "E" before it unless it has one, the
// CT-e and the freight note that start in the state as the transport
// service; not the categories' DIPAM codes of the later layouts. 0200
// declares each of them.
TEST_F(BlocosIniciais, Dipam1400NamesTheItemsOf0200)
{
    Mes([this] {
        Exec("UPDATE korvo_fis.apuracao_icms SET gera_bloco_1400 = 1 WHERE id_apuracao_icms = 2");
        Exec("INSERT INTO korvo_fis.parametro_livros (codigo_empresa) SELECT 1 WHERE NOT EXISTS "
             "(SELECT 1 FROM korvo_fis.parametro_livros WHERE codigo_empresa = 1)");
        Exec("INSERT INTO korvo_fis.parametro_dipam (id_parametro_dipam, id_parametro_livro, tipo_categoria, categoria, "
             "codigo_ipm) SELECT k.id, id_parametro_livro, k.tipo, 1, k.ipm FROM korvo_fis.parametro_livros, "
             "(VALUES (1, 'E', 'SPDIPAM01'), (2, 'S', 'SPFRETE01')) k (id, tipo, ipm) WHERE codigo_empresa = 1");
        // 18 and 26 from a producer of São Paulo, 17 from one of Paraná.
        Exec("UPDATE korvo_nfe.nota_fiscal SET origem = 'FE', inscricao_estadual_dest = 'ISENTO' "
             "WHERE id_nota_fiscal IN (17, 18, 26)");
        Exec("UPDATE korvo_nfe.item_nota SET codigo_produto = 'EP002' WHERE id_item_nota = 32");
    });
    for (const auto& [codigo, ano] : kAnos) {
        SCOPED_TRACE(codigo);
        MoverPara(ano);
        const test::TConferenciaEFD c = Conferido(codigo);
        EXPECT_EQ(test::Textos(c.DoRegistro("1400")),
                  (std::vector<std::string>{"|1400|EP002|3550308|2950,00|", "|1400|EP004|3550308|8800,00|",
                                            "|1400|SERVICO TRANSPORTE|3550308|1300,00|"}));
        std::map<std::string, std::string> itens;
        for (const test::TLinhaEFD* l : c.DoRegistro("0200")) itens[l->Campo(2)] = l->Texto();
        EXPECT_EQ(itens["EP002"], "|0200|EP002|Feijao carioca 1kg|||PCT|00|07133319||07||18,00|");
        EXPECT_EQ(itens["EP004"], "|0200|EP004|Azeite extra virgem 500ml|||UN|00|15091000||15||18,00|");
        EXPECT_EQ(itens["SERVICO TRANSPORTE"], "|0200|SERVICO TRANSPORTE|SERVICO TRANSPORTE|||UN|09|||00||0,00|");
        EXPECT_EQ(itens.count("SPDIPAM01") + itens.count("SPFRETE01"), 0u);
    }
}

// The month's figures behind the Decided mends, each in the layout whose
// program got it wrong.
class ReparosIniciais : public BlocosIniciais {
protected:
    // The file of the month, not assessed, in a layout of its year.
    test::TConferenciaEFD Arquivo(const std::string& leiaute, int ano)
    {
        MoverPara(ano);
        TGeradorEFD g(CatalogoEFD(leiaute));
        Preparar(g);
        EXPECT_TRUE(g.Executar().ArquivoGerado);
        return test::ConfereEFD(test::ReadFile(caminho_), leiaute);
    }
};

// D190 adds up every item of its summary, identical ones too; a freight note
// with two freight records writes them and its summary once.
TEST_F(ReparosIniciais, D190AddsUpIdenticalItems)
{
    test::DocumentosDeTransporte(Conn());
    Exec("UPDATE korvo_nfe.item_nota SET cod_cta_item = NULL WHERE id_nota_fiscal BETWEEN 201 AND 206");
    Exec("UPDATE korvo_fis.empresa SET gerar_registro_d197 = 0 WHERE codigo_empresa = 1");
    Exec("INSERT INTO korvo_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, descricao, unidade_medida, quantidade, "
         "valor_unitario, total_item, valor_contabil, cfop, cst_icms, base_calculo_icms, aliquota_icms, valor_icms) "
         "SELECT 2012, 201, 2, descricao, unidade_medida, quantidade, valor_unitario, total_item, valor_contabil, cfop, "
         "cst_icms, base_calculo_icms, aliquota_icms, valor_icms FROM korvo_nfe.item_nota WHERE id_item_nota = 2011");
    Exec("UPDATE korvo_nfe.nota_fiscal SET valor_total = 2000 WHERE id_nota_fiscal = 201");
    Exec("INSERT INTO korvo_pec.frete_ctrc (sequencial_nota_saida_frete, sequencial_nota_saida, id_cidade_coleta, "
         "id_cidade_entrega, placa, uf_placa, quempaga, valor_total, valor_pedagio, id_entidade_remetente, "
         "id_entidade_destinatario) VALUES (202, 1, 1, 2, 'XYZ9K88', 'RJ', 1, 300, 0, 2, 3)");
    const test::TConferenciaEFD c = Arquivo("003", 2010);
    std::vector<std::string> d190, d130;
    for (const test::TLinhaEFD* l : c.DoRegistro("D190"))
        d190.push_back(l->Campo(2) + "|" + l->Campo(3) + "|" + l->Campo(5) + "|" + l->Campo(7));
    EXPECT_EQ(d190, (std::vector<std::string>{"000|6353|2000,00|240,00", "040|5353|300,00|0,00", "000|2353|200,00|24,00"}));
    EXPECT_EQ(c.DoRegistro("D130").size(), 2u);
}

// E210 adds up every substitution row of its state, a row without state
// counting for the company's own; E220 lists their entries and E250 their payments.
TEST_F(ReparosIniciais, E210AddsUpTheStatesSubstitutionRows)
{
    Exec("INSERT INTO korvo_fis.apuracao_icms (id_apuracao_icms, codigo_empresa, tipo, data_inicial, data_final, uf, "
         "valor_saida, saldo_devedor, imposto_recolher, id_tabela_obrigacao_icms, codigo_receita_efd, data_vencimento_recolher) "
         "VALUES (71, 1, 'S', '2025-11-01', '2025-11-30', 'MG', 100, 110, 110, 9, '100099', '2025-12-09'), "
         "(72, 1, 'S', '2025-11-01', '2025-11-30', 'MG', 50, 50, 50, 9, '100099', '2025-12-09'), "
         "(73, 1, 'S', '2025-11-01', '2025-11-30', NULL, 30, 30, 30, 3, '100099', '2025-12-09')");
    Exec("INSERT INTO korvo_fis.apuracao_icms_item (id_apuracao_icms_item, id_apuracao_icms, id_historico_icms, valor) "
         "SELECT 7101, 71, h.id_historico_icms, 10 FROM korvo_fis.historico_icms h WHERE h.tipo = 'D' AND h.estorno = 0 "
         "ORDER BY h.id_historico_icms LIMIT 1");
    Exec("UPDATE korvo_fis.apuracao_icms_st SET valor_saida = 0, saldo_devedor = 0, imposto_recolher = 0, "
         "saldo_credor_transportar = 0, valor_devolucao_icms_st = 0, saldo_credor_periodo_anterior = 0 WHERE id_apuracao_icms = 2");
    const test::TConferenciaEFD c = Arquivo("003", 2010);
    std::map<std::string, std::string> e210;
    std::string uf;
    std::vector<std::string> e220, e250;
    for (const test::TLinhaEFD& l : c.Linhas()) {
        if (l.Reg() == "E200") uf = l.Campo(2);
        if (l.Reg() == "E210") e210[uf] = l.Campo(8) + "|" + l.Campo(9) + "|" + l.Campo(13);
        if (l.Reg() == "E220") e220.push_back(uf + ":" + l.Campo(2) + "|" + l.Campo(4));
        if (l.Reg() == "E250") e250.push_back(uf + ":" + l.Campo(2) + "|" + l.Campo(3));
    }
    // Retention, other debits, amount due.
    EXPECT_EQ(e210["MG"], "150,00|10,00|160,00");
    EXPECT_EQ(e210["SP"], "30,00|0,00|30,00");
    EXPECT_EQ(e220, (std::vector<std::string>{"MG:MG109999|10,00"}));
    EXPECT_EQ(e250, (std::vector<std::string>{"MG:999|160,00", "SP:002|30,00"}));
}

// E510 adds up every item of a CFOP and IPI situation, documents of equal totals too.
TEST_F(ReparosIniciais, E510AddsUpEveryItemOfItsCfop)
{
    Exec("INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, sequencial_nota, id_entidade, "
         "modelo, serie, documento, data_emissao, data_saida_entrada, situacao_nfe, cod_sit, emitente, tipo_documento, "
         "registro_efd, categoria, modalidade_frete, valor_total) "
         "SELECT 300 + k, 1, 'S', 300 + k, 2, '55', '1', 9300 + k, '2025-11-21 08:00', '2025-11-21 09:00', 'A', '00', 'P', '1', "
         "'C100', 1, 9, 110 FROM generate_series(1, 2) k");
    Exec("INSERT INTO korvo_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_material, codigo_produto, "
         "descricao, unidade_medida, quantidade, valor_unitario, total_item, valor_contabil, cfop, cst_icms, cst_ipi, "
         "base_calculo_ipi, vlr_ipi_item) "
         "SELECT 3000 + k, 300 + k, 1, 1, 'P001', 'Arroz', 'PCT', 1, 100, 100, 110, 5949, '090', '99', 100, 10 "
         "FROM generate_series(1, 2) k");
    const test::TConferenciaEFD c = Arquivo("003", 2010);
    std::vector<std::string> e510;
    for (const test::TLinhaEFD* l : c.DoRegistro("E510"))
        if (l->Campo(2) == "5949") e510.push_back(l->Campo(3) + "|" + l->Campo(4) + "|" + l->Campo(5) + "|" + l->Campo(6));
    EXPECT_EQ(e510, (std::vector<std::string>{"99|220,00|200,00|20,00"}));
}

// G110 of 2.0.3 takes each output document's total once, however many items it has, the CF-e that
// 2011's file declares in C800 among them.
TEST_F(ReparosIniciais, G110TakesEachDocumentsTotalOnce)
{
    const test::TConferenciaEFD c = Arquivo("004", 2011);
    ASSERT_EQ(c.DoRegistro("G110").size(), 1u);
    // The month holds documents of several items.
    ASSERT_NE(Scalar("SELECT count(*) FROM korvo_nfe.item_nota i JOIN korvo_nfe.nota_fiscal n ON n.id_nota_fiscal = i.id_nota_fiscal "
                     "WHERE n.tipo_nota = 'S' GROUP BY n.id_nota_fiscal ORDER BY 1 DESC LIMIT 1"), "1");
    const std::string total = Scalar(
        "SELECT replace(to_char(sum(n.valor_total), 'FM9999999990.00'), '.', ',') FROM korvo_nfe.nota_fiscal n "
        "WHERE n.tipo_nota = 'S' AND n.codigo_empresa = 1 AND n.cod_sit NOT IN ('02', '03', '04', '05') "
        "AND n.registro_efd IN ('C100', 'C400', 'C500', 'C800', 'D100', 'D500') "
        "AND n.data_emissao >= '2011-11-01' AND n.data_emissao < '2011-12-01'");
    EXPECT_EQ(c.DoRegistro("G110")[0]->Campo(7), total);
}

// An adjustment entry of the first layouts without its own code takes the
// state's generic code of its kind, in E111 and in E110's totals alike.
TEST_F(ReparosIniciais, AnEntryWithoutItsCodeTakesTheGenericCodeOfItsKind)
{
    Exec("INSERT INTO korvo_fis.apuracao_icms_item (id_apuracao_icms_item, id_apuracao_icms, id_historico_icms, valor) "
         "SELECT 7200 + k.n, 2, (SELECT h.id_historico_icms FROM korvo_fis.historico_icms h WHERE h.tipo = k.tipo "
         "AND h.estorno = 0 AND h.efd_gia = 1 AND COALESCE(h.extra_apuracao, 0) = 0 ORDER BY 1 LIMIT 1), k.valor "
         "FROM (VALUES (1, 'D', 7), (2, 'C', 3)) k (n, tipo, valor)");
    const test::TConferenciaEFD c = Arquivo("003", 2010);
    std::vector<std::string> e111;
    for (const test::TLinhaEFD* l : c.DoRegistro("E111")) e111.push_back(l->Campo(2) + "|" + l->Campo(4));
    EXPECT_EQ(e111, (std::vector<std::string>{"SP000207|25,00", "SP010305|10,00", "SP020708|40,00", "SP040899|15,00",
                                              "SP009999|7,00", "SP029999|3,00"}));
    ASSERT_EQ(c.DoRegistro("E110").size(), 1u);
    // VL_TOT_AJ_DEBITOS and VL_TOT_AJ_CREDITOS.
    EXPECT_EQ(c.DoRegistro("E110")[0]->Campo(4), "32,00");
    EXPECT_EQ(c.DoRegistro("E110")[0]->Campo(8), "43,00");
}

} // namespace

// H010's account: Guias 2.0.0 to 2.0.10 require it of every profile, 2.0.13
// on of profiles A and B. Where required and the run names none, the
// company's inventory account ("246" unless the company sets another),
// declared in 0500 where the layout has it (2011 on); otherwise none. The
// run's account is written, and declared, for every profile.
TEST_F(ReparosIniciais, TheInventorysAccountWhereTheLayoutRequiresOne)
{
    const auto contas = [](const test::TConferenciaEFD& c, const char* reg, int campo) {
        std::set<std::string> r;
        for (const test::TLinhaEFD* l : c.DoRegistro(reg)) r.insert(l->Campo(campo));
        return r;
    };
    struct Caso {
        const char* leiaute;
        int ano;
        const char* perfil;
        bool exigida;  // the field required of the profile in the layout's Guia
    };
    const Caso casos[] = {{"002", 2009, "C", true},  {"004", 2011, "A", true},  {"006", 2012, "C", true},
                          {"007", 2013, "A", true},  {"007", 2013, "C", false}, {"008", 2014, "B", true},
                          {"010", 2016, "C", false}, {"010", 2016, "A", true}};
    for (const Caso& k : casos) {
        SCOPED_TRACE(std::string(k.leiaute) + " " + k.perfil);
        Exec(std::string("UPDATE korvo_fis.empresa SET perfil_efd = '") + k.perfil + "' WHERE codigo_empresa = 1");
        Exec("DELETE FROM korvo_fis.conta_contabil WHERE codigo_conta_contabil = 9113");
        Exec("UPDATE korvo_fis.parametro_livros SET conta_inventario = NULL WHERE codigo_empresa = 1");
        const test::TConferenciaEFD padrao = Arquivo(k.leiaute, k.ano);
        EXPECT_EQ(contas(padrao, "H010", 10), (std::set<std::string>{k.exigida ? "246" : ""}));
        Exec("INSERT INTO korvo_fis.conta_contabil (codigo_conta_contabil, classificacao, descricao, grupo_contas, data_criacao) "
             "VALUES (9113, '1.1.3.01', 'Estoques', '01', '2009-01-01')");
        Exec("UPDATE korvo_fis.parametro_livros SET conta_inventario = '1.1.3.01' WHERE codigo_empresa = 1");
        const test::TConferenciaEFD proprio = Arquivo(k.leiaute, k.ano);
        EXPECT_EQ(contas(proprio, "H010", 10), (std::set<std::string>{k.exigida ? "1.1.3.01" : ""}));
        // The month is not assessed here: only the accounts' references and the inventory's rules count.
        for (const std::string& erro : proprio.Erros()) {
            EXPECT_EQ(erro.find("COD_CTA"), std::string::npos) << erro;
            EXPECT_EQ(erro.find("(H010)"), std::string::npos) << erro;
        }
        // 0500 from 2.0.3 (2011) declares it, where the lines name it.
        const bool declara = k.exigida && std::string(k.leiaute) >= "004";
        EXPECT_EQ(contas(proprio, "0500", 6).count("1.1.3.01"), declara ? 1u : 0u);
    }
    // The run's account, in a layout and for a profile that require none: written and declared.
    MoverPara(2016);
    TGeradorEFD escolhida(CatalogoEFD("010"));
    Preparar(escolhida);
    escolhida.Entrada.ContaContabil = Variant(9113);
    escolhida.Opcoes.CodigoContaContabil = Variant("1.1.3.01");
    EXPECT_TRUE(escolhida.Executar().ArquivoGerado);
    const test::TConferenciaEFD c = test::ConfereEFD(test::ReadFile(caminho_), "010");
    EXPECT_EQ(contas(c, "H010", 10), (std::set<std::string>{"1.1.3.01"}));
    EXPECT_EQ(contas(c, "0500", 6).count("1.1.3.01"), 1u);
    Exec("UPDATE korvo_fis.empresa SET perfil_efd = 'A' WHERE codigo_empresa = 1");
    // An account outside the plan cannot be declared: the inconsistency report names it.
    Exec("UPDATE korvo_fis.parametro_livros SET conta_inventario = NULL WHERE codigo_empresa = 1");
    MoverPara(2011);
    TGeradorEFD g(CatalogoEFD("004"));
    Preparar(g);
    EXPECT_TRUE(g.Executar().Inconsistencias);
    TQuery& relatorio = g.Q("Q_Inscricao");
    std::set<std::string> linhas;
    for (relatorio.First(); !relatorio.Eof(); relatorio.Next())
        linhas.insert(relatorio.FieldByName("RELATORIO").AsString() + ":" + relatorio.FieldByName("CODIGO").AsString());
    EXPECT_EQ(linhas.count("Conta do Inventário fora do Plano de Contas:246"), 1u);
}
