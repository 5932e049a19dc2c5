// Block C of the first layouts ("002" 2.0.2, "003" up to 2010, "004" 2.0.3 of
// 2011): the invoices with their children, the consumer notes of model 02
// (summaries C300 and single notes C350), the fiscal-printer coupons of "004",
// the utility bills, and C176 after the items of "002".
#include "EfdBlocosTeste.h"
#include "db/Query.h"
#include "efd/ConfereEFD.h"
#include "efd/engine/U_GeradorEFD.h"
#include "efd/engine/U_LeiauteEFD.h"
#include "efd/engine/U_RegistrosEFD.h"
#include "support/Files.h"
#include "support/PgTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace korvo;

namespace {

const std::map<std::string, int> kAnos = {{"002", 2009}, {"003", 2010}, {"004", 2011}};

// The demo's November with consumer notes, a cancelled coupon and the ST of
// an incoming note added, assessed as the period window does, moved to
// November of a layout's year.
class BlocoCInicial : public test::PgDemoTest {
protected:
    // Its files, in a folder of its own.
    korvo::test::PastaTemporaria temporaria_;
    void SetUp() override
    {
        PgDemoTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        caminho_ = temporaria_.Arquivo("efd_inicial_c_" + DbName() + ".txt");
        Consumidores();
        Cupons();
        test::ApuracaoDoMes(Conn());
        test::FechamentoDoMes(Conn());
    }
    void TearDown() override
    {
        std::remove(caminho_.c_str());
        PgDemoTest::TearDown();
    }

    // Two summaries of one day (series D1 and D2, overlapping numbers) with a
    // cancelled note in D1, and two single notes (one cancelled).
    void Consumidores()
    {
        Exec("INSERT INTO korvo_ven.categoria_pedido (categoria, descricao, efd_registroc300) VALUES (51, 'Consumidor, resumo', 1)");
        Exec("INSERT INTO korvo_ven.categoria_pedido (categoria, descricao, efd_registroc350) VALUES (52, 'Consumidor, nota', 1)");
        Exec("INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, id_entidade, modelo, serie, documento,"
             " data_emissao, data_saida_entrada, cod_sit, situacao_nfe, emitente, tipo_documento, categoria, registro_efd,"
             " valor_total, cnpj_cpf_dest) VALUES"
             " (501, 1, 'S', 9, '02', 'D1', 10, '2025-11-05 09:00', '2025-11-05 09:00', '00', 'A', 'P', '1', 51, 'C300', 150, NULL),"
             " (502, 1, 'S', 9, '02', 'D1', 11, '2025-11-05 10:00', '2025-11-05 10:00', '02', 'C', 'P', '1', 51, 'C300', 30, NULL),"
             " (503, 1, 'S', 9, '02', 'D1', 12, '2025-11-05 11:00', '2025-11-05 11:00', '00', 'A', 'P', '1', 51, 'C300', 20, NULL),"
             " (504, 1, 'S', 9, '02', 'D2', 11, '2025-11-05 12:00', '2025-11-05 12:00', '00', 'A', 'P', '1', 51, 'C300', 40, NULL),"
             " (511, 1, 'S', 9, '02', 'D3', 20, '2025-11-07 09:00', '2025-11-07 09:00', '00', 'A', 'P', '1', 52, 'C300', 15,"
             "  '123.456.789-09'),"
             " (512, 1, 'S', 9, '02', 'D3', 21, '2025-11-07 10:00', '2025-11-07 10:00', '02', 'C', 'P', '1', 52, 'C300', 8, NULL)");
        Exec("INSERT INTO korvo_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_material, codigo_produto,"
             " descricao, unidade_medida, quantidade, valor_unitario, total_item, valor_contabil, cfop, cst_icms,"
             " base_calculo_icms, aliquota_icms, valor_icms, valor_desconto, valor_pis, valor_cofins) VALUES"
             " (5011, 501, 1, 6, 'P006', 'Cerveja', 'UN', 20, 5, 100, 100, 5102, '000', 100, 18, 18, 2, 0.65, 3.00),"
             " (5012, 501, 2, 3, 'P003', 'Refrigerante', 'UN', 5, 10, 50, 50, 5102, '000', 50, 18, 9, 0, 0.33, 1.50),"
             " (5021, 502, 1, 6, 'P006', 'Cerveja', 'UN', 6, 5, 30, 30, 5102, '000', 30, 18, 5.40, 0, 0.20, 0.90),"
             " (5031, 503, 1, 3, 'P003', 'Refrigerante', 'UN', 2, 10, 20, 20, 5405, '060', 0, 0, 0, 0, 0.13, 0.60),"
             " (5041, 504, 1, 6, 'P006', 'Cerveja', 'UN', 8, 5, 40, 40, 5102, '000', 40, 18, 7.20, 0, 0.26, 1.20),"
             " (5111, 511, 1, 6, 'P006', 'Cerveja', 'UN', 2, 5, 10, 10, 5102, '000', 10, 18, 1.80, 1, 0.07, 0.30),"
             " (5112, 511, 2, 3, 'P003', 'Refrigerante', 'UN', 1, 5, 5, 5, 5405, '060', 0, 0, 0, 0, 0.03, 0.15),"
             " (5121, 512, 1, 6, 'P006', 'Cerveja', 'UN', 1.6, 5, 8, 8, 5102, '000', 8, 18, 1.44, 0, 0.05, 0.24)");
    }

    // The demo's coupon with its PIS and COFINS, and a cancelled coupon of the same reduction.
    void Cupons()
    {
        Exec("UPDATE korvo_nfe.item_nota SET valor_pis = 1.58, valor_cofins = 7.30 WHERE id_item_nota = 40");
        Exec("INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, id_entidade, modelo, serie, documento,"
             " data_emissao, data_saida_entrada, cod_sit, situacao_nfe, emitente, tipo_documento, categoria, registro_efd,"
             " valor_total) VALUES"
             " (45, 1, 'S', 9, '2D', 'E1', 1499, '2025-11-20 09:00', '2025-11-20 09:00', '02', 'C', 'P', '1', 1, 'C400', 50)");
        Exec("INSERT INTO korvo_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_material, codigo_produto,"
             " descricao, unidade_medida, quantidade, valor_unitario, total_item, valor_contabil, cfop, cst_icms,"
             " valor_pis, valor_cofins) VALUES"
             " (45, 45, 1, 6, 'P006', 'Cerveja lata 350ml', 'UN', 10, 5, 50, 50, 5405, '060', 9, 9)");
    }

    // The demo (as the fixture set it up) moved back to November of `ano`.
    void MesDe(int ano)
    {
        test::RecuaDemo(Conn(), 2025 - ano);
        ano_ = ano;
    }

    // The file of a layout code, in its year; its lines, after the content check.
    std::vector<test::TLinhaEFD> Gera(const std::string& codigo)
    {
        MesDe(kAnos.at(codigo));
        return GeraNoAno(codigo);
    }
    // The same, of the month where it is.
    std::vector<test::TLinhaEFD> GeraNoAno(const std::string& codigo)
    {
        TGeradorEFD g(CatalogoEFD(codigo));
        test::NovembroDoDemo(g, caminho_, 2, ano_);
        g.Entrada.Empresas = {1};
        const TResultadoEFD r = g.Executar();
        EXPECT_TRUE(r.ArquivoGerado);
        relatorio_.clear();
        TQuery& q = g.Q("Q_Inscricao");
        for (q.First(); !q.Eof(); q.Next())
            relatorio_.push_back(q.FieldByName("RELATORIO").AsString() + "|" + q.FieldByName("CODIGO").AsString());
        const test::TConferenciaEFD c = test::ConfereEFD(test::ReadFile(caminho_), codigo);
        EXPECT_TRUE(c.Erros().empty()) << c.Relatorio();
        std::vector<test::TLinhaEFD> linhas;
        for (const test::TLinhaEFD& l : c.Linhas())
            if (l.Reg()[0] == 'C') linhas.push_back(l);
        return linhas;
    }

    std::string caminho_;
    int ano_ = 2025;
    std::vector<std::string> relatorio_;  // RELATORIO|CODIGO of the last run's inconsistency report
};

std::vector<const test::TLinhaEFD*> De(const std::vector<test::TLinhaEFD>& linhas, const std::string& reg)
{
    std::vector<const test::TLinhaEFD*> r;
    for (const test::TLinhaEFD& l : linhas)
        if (l.Reg() == reg) r.push_back(&l);
    return r;
}

// The lines under the line at `i` (those of the given records that follow it).
std::vector<const test::TLinhaEFD*> Sob(const std::vector<test::TLinhaEFD>& linhas, size_t i,
                                         const std::set<std::string>& filhos)
{
    std::vector<const test::TLinhaEFD*> r;
    for (size_t j = i + 1; j < linhas.size() && filhos.count(linhas[j].Reg()); ++j) r.push_back(&linhas[j]);
    return r;
}

const TCampoEFD& Campo(const TRegistroEFD& r, const std::string& nome)
{
    return *std::find_if(r.Campos.begin(), r.Campos.end(), [&](const TCampoEFD& c) { return c.Nome == nome; });
}

std::vector<std::string> Codigos(const std::vector<test::TLinhaEFD>& linhas)
{
    std::vector<std::string> r;
    for (const test::TLinhaEFD& l : linhas) r.push_back(l.Reg());
    return r;
}

// Each code writes its whole block C, which passes the content check: the
// invoices, the consumer notes, the fiscal printer's coupons (Guias 2.0.0
// and 2.0.3 have them too) and the bills, in the order of the block's families.
TEST_F(BlocoCInicial, EachCodeWritesItsBlockC)
{
    for (const auto& [codigo, ano] : kAnos) {
        SCOPED_TRACE(codigo);
        TearDown();
        SetUp();
        const auto linhas = Gera(codigo);
        ASSERT_FALSE(linhas.empty());
        EXPECT_EQ(linhas.front().Reg(), "C001");
        EXPECT_EQ(linhas.front().Campo(2), "0");
        EXPECT_EQ(linhas.back().Reg(), "C990");
        EXPECT_EQ(linhas.back().Campo(2), std::to_string(linhas.size()));
        // The families in their order: C100, C300, C350, C400, C500.
        std::string familias;
        for (const std::string& r : Codigos(linhas))
            for (const char* f : {"C100", "C300", "C350", "C400", "C500"})
                if (r == f && familias.find(r) == std::string::npos) familias += r;
        EXPECT_EQ(familias, "C100C300C350C400C500");
        // Records of later layouts stay out; the CF-e from 2011 (Guia 2.0.4).
        for (const char* r : {"C101", "C116", "C191"}) EXPECT_TRUE(De(linhas, r).empty()) << r;
        for (const char* r : {"C800", "C850"}) EXPECT_EQ(De(linhas, r).size(), codigo == "004" ? 1u : 0u) << r;
        EXPECT_TRUE(De(linhas, "C176").empty());  // no category asks for it here
        // The bill: 25 fields up to "002", 27 from "003".
        const auto c500 = De(linhas, "C500");
        ASSERT_EQ(c500.size(), 1u);
        EXPECT_EQ(c500[0]->campos.size(), codigo == "002" ? 25u : 27u);
    }
}

// The bill's model: those the Guias of 2009 to 2011 admit (energy 06, gas 28,
// water 29) as stored, any other as an electricity bill, 06.
TEST_F(BlocoCInicial, TheBillsModelIsOneTheGuiaAdmits)
{
    const struct {
        const char* guardado;
        const char* escrito;
    } casos[] = {{"06", "06"}, {"28", "28"}, {"29", "29"}, {"66", "06"}, {"55", "06"}};
    for (const auto& [codigo, ano] : kAnos) {
        TearDown();
        SetUp();
        MesDe(ano);
        for (const auto& k : casos) {
            SCOPED_TRACE(codigo + " " + k.guardado);
            Exec(std::string("UPDATE korvo_nfe.nota_fiscal SET modelo = '") + k.guardado + "' WHERE id_nota_fiscal = 41");
            const auto linhas = GeraNoAno(codigo);
            const auto c500 = De(linhas, "C500");
            ASSERT_EQ(c500.size(), 1u);
            EXPECT_EQ(c500[0]->Campo(5), k.escrito);
        }
    }
}

// A note belongs to one summary: of its series and day. The summary sums its
// valid notes; a cancelled one is listed by its number and its items count nowhere.
TEST_F(BlocoCInicial, EachConsumerNoteBelongsToOneSummary)
{
    const auto linhas = Gera("003");
    std::vector<std::string> resumos;
    for (size_t i = 0; i < linhas.size(); ++i) {
        if (linhas[i].Reg() != "C300") continue;
        std::string texto = linhas[i].Texto().substr(1);
        for (const test::TLinhaEFD* f : Sob(linhas, i, {"C310", "C320", "C321"})) texto += "\n" + f->Texto().substr(1);
        resumos.push_back(texto);
    }
    const std::vector<std::string> esperados = {
        // D1: notes 10 and 12 (11 cancelled); PIS 0,65 + 0,33 + 0,13, COFINS 3 + 1,5 + 0,6.
        "C300|02|D1||10|12|05112010|170,00|1,11|5,10||"
        "\nC310|11|"
        "\nC320|000|5102|18,00|150,00|150,00|27,00|0,00||"
        "\nC321|P003|5,000|UN|50,00|0,00|50,00|9,00|0,33|1,50|"
        "\nC321|P006|20,000|UN|100,00|2,00|100,00|18,00|0,65|3,00|"
        "\nC320|060|5405|0,00|20,00|0,00|0,00|0,00||"
        "\nC321|P003|2,000|UN|20,00|0,00|0,00|0,00|0,13|0,60|",
        // D2: its note 11 only, though D1's range covers its number.
        "C300|02|D2||11|11|05112010|40,00|0,26|1,20||"
        "\nC320|000|5102|18,00|40,00|40,00|7,20|0,00||"
        "\nC321|P006|8,000|UN|40,00|0,00|40,00|7,20|0,26|1,20|",
    };
    EXPECT_EQ(resumos, esperados);
}

// A single consumer note with its items and analytic lines; a cancelled one
// is not written.
TEST_F(BlocoCInicial, SingleConsumerNotesWithTheirItems)
{
    const auto linhas = Gera("004");
    std::vector<std::string> texto;
    for (size_t i = 0; i < linhas.size(); ++i) {
        if (linhas[i].Reg() != "C350") continue;
        std::string t = linhas[i].Texto().substr(1);
        for (const test::TLinhaEFD* f : Sob(linhas, i, {"C370", "C390"})) t += "\n" + f->Texto().substr(1);
        texto.push_back(t);
    }
    const std::vector<std::string> esperado = {
        "C350|D3||20|07112011|12345678909|15,00|15,00|1,00|0,10|0,45||"
        "\nC370|1|P006|2,000|UN|10,00|1,00|"
        "\nC370|2|P003|1,000|UN|5,00|0,00|"
        "\nC390|000|5102|18,00|10,00|10,00|1,80|0,00||"
        "\nC390|060|5405|0,00|5,00|0,00|0,00|0,00||",
    };
    EXPECT_EQ(texto, esperado);
}

// The coupons of the reduction, in every first layout; C410 leaves the
// cancelled coupon out of its totals, C460 lists it without values and without items.
TEST_F(BlocoCInicial, FiscalPrinterCouponsOfTheFirstLayouts)
{
    for (const auto& [codigo, ano] : kAnos) {
        SCOPED_TRACE(codigo);
        TearDown();
        SetUp();
        const auto linhas = Gera(codigo);
        const std::vector<std::string> familia = {"C400", "C405", "C410", "C420", "C460", "C460", "C470", "C490"};
        std::vector<std::string> regs;
        for (const std::string& r : Codigos(linhas))
            if (r.compare(0, 2, "C4") == 0) regs.push_back(r);
        EXPECT_EQ(regs, familia);
        const auto c410 = De(linhas, "C410");
        ASSERT_EQ(c410.size(), 1u);
        EXPECT_EQ(c410[0]->Campo(2), "1,58");
        EXPECT_EQ(c410[0]->Campo(3), "7,30");
        const auto c460 = De(linhas, "C460");
        ASSERT_EQ(c460.size(), 2u);
        EXPECT_EQ(c460[0]->Campo(3), "02");
        EXPECT_EQ(c460[0]->Campo(4), "1499");
        EXPECT_EQ(c460[0]->Campo(6), "");
        EXPECT_EQ(c460[1]->Campo(4), "1501");
        EXPECT_EQ(c460[1]->Campo(6), "96,00");
        const auto c490 = De(linhas, "C490");
        ASSERT_EQ(c490.size(), 1u);
        EXPECT_EQ(c490[0]->Campo(5), "96,00");
    }
}

// "002": each item of a note whose category asks for C176 and that has ICMS-ST
// is followed by the C176 of its own note and item.
TEST_F(BlocoCInicial, C176FollowsEachItemWithItsOwnNote)
{
    Exec("INSERT INTO korvo_mat.categoria_nota_entrada (sequencial_categoria_entrada, descricao, efd_registroc176)"
         " VALUES (61, 'Compra com ICMS-ST', 1)");
    Exec("UPDATE korvo_nfe.nota_fiscal SET categoria = 61 WHERE id_nota_fiscal IN (17, 18)");
    Exec("UPDATE korvo_nfe.item_nota SET aliquota_icms_st = 18, base_calculo_icms_st = total_item * 1.4"
         " WHERE id_nota_fiscal IN (17, 18)");
    const std::string esperadoPorNota = Scalar(
        "SELECT string_agg(i.id_nota_fiscal::text || ':' || trim(to_char(i.quantidade, '9999990.000')), ',' ORDER BY"
        " i.id_nota_fiscal, i.numero_item) FROM korvo_nfe.item_nota i WHERE i.id_nota_fiscal IN (17, 18) AND i.quantidade > 0");
    const auto linhas = Gera("002");
    std::string lido;
    const std::map<std::string, std::string> documentos = {{"5119", "17"}, {"5126", "18"}};
    std::string nota;
    for (size_t i = 0; i < linhas.size(); ++i) {
        if (linhas[i].Reg() == "C100") nota = linhas[i].Campo(8);
        if (linhas[i].Reg() != "C176") continue;
        ASSERT_GT(i, 0u);
        // After its item's C170 (and C172), with the note's number, date and participant.
        size_t item = i - 1;
        while (linhas[item].Reg() == "C172") --item;
        ASSERT_EQ(linhas[item].Reg(), "C170");
        ASSERT_TRUE(documentos.count(nota)) << nota;
        EXPECT_EQ(linhas[i].Campo(3), nota);
        const std::string qtd = linhas[item].Campo(5);
        EXPECT_EQ(linhas[i].Campo(7), qtd.substr(0, qtd.size() - 2));
        if (!lido.empty()) lido += ",";
        lido += documentos.at(nota) + ":" + linhas[i].Campo(7);
    }
    std::string esperado = esperadoPorNota;
    for (char& ch : esperado)
        if (ch == '.') ch = ',';
    EXPECT_EQ(lido, esperado);
    // The unit value and the ST base per unit of the item itself.
    std::string unitarios = Scalar(
        "SELECT string_agg(trim(to_char(valor_unitario, '9999990.000')) || '/' ||"
        " trim(to_char(trunc(base_calculo_icms_st / quantidade, 3), '9999990.000')), ';' ORDER BY id_nota_fiscal, numero_item)"
        " FROM korvo_nfe.item_nota WHERE id_nota_fiscal IN (17, 18) AND quantidade > 0");
    for (char& ch : unitarios)
        if (ch == '.') ch = ',';
    std::string escritos;
    for (const auto* l : De(linhas, "C176")) escritos += (escritos.empty() ? "" : ";") + l->Campo(8) + "/" + l->Campo(9);
    EXPECT_EQ(escritos, unitarios);
}

// C110 once per document, its returned incoming note's C113 in "002" as in
// the others, and C115 bound to the document's own company.
TEST_F(BlocoCInicial, InvoiceChildrenOfTheFirstLayouts)
{
    for (const auto& [codigo, ano] : kAnos) {
        SCOPED_TRACE(codigo);
        TearDown();
        SetUp();
        // The last sale as a model 01 invoice delivered to a third place.
        Exec("UPDATE korvo_nfe.nota_fiscal SET modelo = '01', observacoes = 'Entrega no depósito' WHERE id_nota_fiscal = 16");
        Exec("INSERT INTO korvo_fin.local_entrega (id_local_entrega, id_entidade, cep, endereco) VALUES (1, 2, '20040-002', 'Rua B')");
        Exec("INSERT INTO korvo_ven.pedido (numero_pedido, codigo_empresa, id_local_entrega) VALUES (700, 1, 1)");
        Exec("UPDATE korvo_mat.nota_saida SET numero_pedido = 700 WHERE sequencial_nota = 16");
        const auto linhas = Gera(codigo);
        std::map<std::string, int> c110PorNota;
        std::string nota;
        std::vector<std::string> c113, c115;
        for (const test::TLinhaEFD& l : linhas) {
            if (l.Reg() == "C100") nota = l.Campo(8);
            if (l.Reg() == "C110") ++c110PorNota[nota];
            if (l.Reg() == "C113") c113.push_back(nota + ">" + l.Campo(8));
            if (l.Reg() == "C115") c115.push_back(nota + ">" + l.Texto().substr(1));
        }
        for (const auto& [n, vezes] : c110PorNota) EXPECT_EQ(vezes, 1) << n;
        EXPECT_EQ(c110PorNota.count("1016"), 1u);
        // The return 5154 of the sale 1004, an incoming note.
        EXPECT_EQ(c113, std::vector<std::string>{"5154>1004"});
        EXPECT_EQ(c115, std::vector<std::string>{
                            "1016>C115|0|11222333000181|110042490114||3550308|33214567000110|87654320||3304557|"});
    }
}

// Guia 2.0.7 asks C100 for the key of every NF-e: in 2011 a third party's NF-e
// carries its stored key, one without a key is listed in the inconsistency
// report; the layout of 2010 leaves the third parties' keys out, as before.
TEST_F(BlocoCInicial, In2011EveryNFeCarriesItsStoredKey)
{
    for (const char* codigo : {"003", "004"}) {
        SCOPED_TRACE(codigo);
        TearDown();
        SetUp();
        const std::string semChave = Scalar("SELECT min(id_nota_fiscal) FROM korvo_nfe.nota_fiscal WHERE codigo_empresa = 1 "
                                            "AND modelo = '55' AND emitente <> 'P' AND registro_efd = 'C100' "
                                            "AND chave_acesso IS NOT NULL");
        ASSERT_NE(semChave, "");
        const std::string numero = Scalar("SELECT documento FROM korvo_nfe.nota_fiscal WHERE id_nota_fiscal = " + semChave);
        Exec("UPDATE korvo_nfe.nota_fiscal SET chave_acesso = NULL WHERE id_nota_fiscal = " + semChave);
        const std::vector<test::TLinhaEFD> linhas = Gera(codigo);
        size_t terceiros = 0, comChave = 0;
        for (const test::TLinhaEFD* l : De(linhas, "C100")) {
            if (l->Campo(3) != "1" || l->Campo(5) != "55") continue;
            ++terceiros;
            if (!l->Campo(9).empty()) ++comChave;
            if (l->Campo(8) == numero) {
                EXPECT_EQ(l->Campo(9), "");
            }
        }
        EXPECT_GT(terceiros, 1u);
        EXPECT_EQ(comChave, std::string(codigo) == "004" ? terceiros - 1 : 0u);
        EXPECT_EQ(relatorio_, std::string(codigo) == "004"
                                  ? std::vector<std::string>{"NF-e de Terceiros sem Chave de Acesso|" + numero}
                                  : std::vector<std::string>{});
    }
}

// In the first layouts an item of quantity 0 has no C170 line and takes no
// number: the purchase 5119 keeps its two items as 1 and 2, and 0200 does not
// declare the item that only that line would name.
TEST_F(BlocoCInicial, AnItemOfQuantityZeroHasNoC170Line)
{
    for (const char* codigo : {"002", "004"}) {
        SCOPED_TRACE(codigo);
        TearDown();
        SetUp();
        Exec("INSERT INTO korvo_mat.material (codigo_material, nome, unidade_medida, ncm, tipo_item_efd, tipo_material) "
             "VALUES (95, 'Brinde', 'UN', '48191000', '00', 'P')");
        Exec("INSERT INTO korvo_ven.produto (codigo_produto, codigo_material, descricao, principal) VALUES ('P095', 95, "
             "'Brinde', 1)");
        Exec("INSERT INTO korvo_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_material, codigo_produto, "
             "descricao, unidade_medida, quantidade, valor_unitario, total_item, valor_contabil, cfop, cst_icms, "
             "cst_pis, cst_cofins, aliquota_icms) VALUES (9017, 17, 0, 95, 'P095', 'Brinde', 'UN', 0, 0, 0, 0, 2101, '000', "
             "'01', '01', 12)");
        const std::vector<test::TLinhaEFD> linhas = Gera(codigo);
        std::vector<std::string> itens;
        size_t i = 0;
        while (i < linhas.size() && !(linhas[i].Reg() == "C100" && linhas[i].Campo(8) == "5119")) ++i;
        for (++i; i < linhas.size() && linhas[i].Reg() != "C100"; ++i)
            if (linhas[i].Reg() == "C170") itens.push_back(linhas[i].Campo(2) + ":" + linhas[i].Campo(3));
        EXPECT_EQ(itens, (std::vector<std::string>{"1:P001", "2:P002"}));
        EXPECT_EQ(Scalar("SELECT count(*) FROM korvo_nfe.item_nota WHERE id_nota_fiscal = 17"), "3");
    }
}

// The neighbouring layouts' block C differ only where the tables say: C176
// only in "002", the fields "002" lacks (the bill's last two, C190's COD_OBS)
// from "003", the CF-e, the PIS and COFINS rates' four decimals and the third
// parties' NF-e keys from "004", and the void documents' keys, which Exceção 1
// of C100 admits for the own NF-e from January 2011.
TEST_F(BlocoCInicial, NeighbouringLayoutsDifferOnlyWhereTheTablesSay)
{
    std::map<std::string, std::vector<std::string>> linhas;
    for (const auto& [codigo, ano] : kAnos) {
        TearDown();
        SetUp();
        for (const test::TLinhaEFD& l : Gera(codigo)) {
            if (l.Reg().compare(0, 2, "C8") == 0) continue;
            const TRegistroEFD* r = RegistroEFD(l.Reg());
            const std::vector<std::string> nomes = r->NomesCampos(LinhaLeiauteEFD(codigo));
            const std::vector<std::string> de002 = r->NomesCampos(LinhaLeiauteEFD("002"));
            std::string t;
            for (size_t i = 0; i < l.campos.size(); ++i) {
                std::string c = l.campos[i];
                // Dates and access keys carry the layout's year (a key its check digit too).
                if (c.size() == 8 && c.substr(4) == std::to_string(ano)) c = c.substr(0, 4) + "AAAA";
                if (c.size() == 44 && c.substr(2, 2) == std::to_string(ano).substr(2)) c = c.substr(0, 2) + "AA" + c.substr(4, 39) + "D";
                const std::string sit = l.Campo(6);
                const bool anulado = sit == "02" || sit == "03" || sit == "04" || sit == "05";
                if (l.Reg() == "C100" && i == 8 && (l.Campo(3) == "1" || anulado)) c.clear();
                if (i < nomes.size() && std::find(de002.begin(), de002.end(), nomes[i]) == de002.end()) continue;
                // An amount compared by its value, whatever decimals its layout gives it.
                if (i < nomes.size() && Campo(*r, nomes[i]).Escrita(LinhaLeiauteEFD(codigo)).Forma == TFormaEFD::Valor)
                    while (!c.empty() && c.back() == '0') c.pop_back();
                t += c + "|";
            }
            if (l.Reg() != "C990") linhas[codigo].push_back(t);
        }
    }
    EXPECT_EQ(linhas["002"], linhas["003"]);
    EXPECT_EQ(linhas["003"], linhas["004"]);
}

} // namespace
