// Block C of the layouts 2.0.4B to 2.0.14 ("005" to "009"), written by the
// engine from the demo's November with a carrier's sale, three Z reductions
// of one day and the company's own electricity bills, one of them cancelled:
// each layout's file passes the content check, neighbours differ only in
// the records their layouts tell apart, and each decided case by hand.
#include "EfdBlocosTeste.h"
#include "db/Query.h"
#include "efd/ConfereEFD.h"
#include "efd/engine/U_GeradorEFD.h"
#include "efd/engine/U_LeiauteEFD.h"
#include "support/Files.h"
#include "support/PgTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace korvo;

namespace {

const char* const kLeiautes[] = {"005", "006", "007", "008", "009"};

class BlocoC005a009 : public test::PgDemoTest {
protected:
    // Its files, in a folder of its own.
    korvo::test::PastaTemporaria temporaria_;
    void SetUp() override
    {
        PgDemoTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        caminho_ = temporaria_.Arquivo("efd_c005_" + DbName() + ".txt");
        // The month assessed as the period window's "Apurar" does, closed as "Fechar" stores it.
        test::ApuracaoDoMes(Conn());
        test::FechamentoDoMes(Conn());
        Mes();
    }
    void TearDown() override
    {
        std::remove(caminho_.c_str());
        PgDemoTest::TearDown();
    }

    // The month's additions, none with ICMS of its own (the assessment stays the demo's).
    void Mes()
    {
        // The last sale (NF 1016) as a model 01 invoice to a carrier, with
        // its volumes and two receivables.
        Exec("UPDATE korvo_ven.entidade SET ramo_atividade = 'TRAN' WHERE id_entidade = 2");
        Exec("UPDATE korvo_nfe.nota_fiscal SET modelo = '01', quantidade_volumes = 12, peso_bruto = 250.5,"
             " peso_liquido = 240, placa = 'ABC1D23', uf_placa = 'SP' WHERE id_nota_fiscal = 16");
        Exec("INSERT INTO korvo_fin.especie_titulo (codigo_especie, descricao) VALUES ('DUP', 'Duplicata')");
        Exec("INSERT INTO korvo_fin.titulo_receber (id_titulo_receber, numero_titulo, codigo_especie, data_vencimento, valor)"
             " VALUES (1, '1016/1', 'DUP', '2025-12-28', 1232), (2, '1016/2', 'DUP', '2026-01-28', 1232)");
        Exec("INSERT INTO korvo_fin.relacionamento_titulo_receber (id_titulo_receber, sequencial_nota) VALUES (1, 16), (2, 16)");
        // Two more Z reductions of the store's ECF on 20 November (COO 1502,
        // 1505 and 1511) and the coupons of that day: 1501 before the first
        // COO, 1502 at it, 1504, 1505 at the second, 1507 cancelled and 1510.
        Exec("INSERT INTO korvo_fis.reducao_z (id_reducao_z, sequencial_pdv, codigo_empresa, data, contador_reinicio,"
             " contador_reducao_z, numero_coo, valor_grande_total, valor_venda_bruta) VALUES"
             " (2, 1, 1, '2025-11-20 22:30:00', 1, 246, 1505, 152580.50, 240.00),"
             " (3, 1, 1, '2025-11-20 23:00:00', 1, 247, 1511, 152772.50, 192.00)");
        struct Cupom {
            int id, numero;
            const char* sit;
            const char* pis;
            const char* cofins;
        };
        const Cupom cupons[] = {{60, 1502, "00", "0.10", "0.46"}, {61, 1504, "00", "0.20", "0.92"},
                                {62, 1505, "00", "1.10", "5.06"}, {63, 1507, "02", "5.00", "23.00"},
                                {64, 1510, "00", "2.20", "10.12"}};
        for (const Cupom& k : cupons) {
            const std::string id = std::to_string(k.id), num = std::to_string(k.numero);
            Exec("INSERT INTO korvo_mat.nota_saida (sequencial_nota, codigo_empresa, serie, numero, data_emissao, categoria,"
                 " sequencial_pdv, origem) VALUES (" + id + ", 1, 'E1', " + num + ", '2025-11-20', 1, NULL, 'M')");
            Exec("INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, sequencial_nota, id_entidade,"
                 " modelo, serie, documento, data_emissao, data_saida_entrada, situacao_nfe, cod_sit, emitente, tipo_documento,"
                 " categoria, registro_efd, modalidade_frete, valor_total) VALUES (" + id + ", 1, 'S', " + id + ", 9, '2D', 'E1', " +
                 num + ", '2025-11-20 18:00:00', '2025-11-20 18:00:00', '" + (std::string(k.sit) == "02" ? "C" : "A") + "', '" +
                 k.sit + "', 'P', '1', 1, 'C400', 9, 48.00)");
            Exec("INSERT INTO korvo_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_material, codigo_produto,"
                 " descricao, ncm, unidade_medida, quantidade, valor_unitario, total_item, valor_contabil, cfop, cst_icms, cst_ipi,"
                 " cst_pis, cst_cofins, valor_icms_outras, valor_pis, valor_cofins) VALUES (" + id + ", " + id +
                 ", 1, 6, 'P006', 'Cerveja lata 350ml', '22030000', 'UN', 12, 4.00, 48.00, 48.00, 5405, '060', '53', '01', '01',"
                 " 48.00, " + k.pis + ", " + k.cofins + ")");
        }
        // The company's own electricity bills to a customer, the second cancelled.
        struct Conta {
            const char* id;
            const char* numero;
            const char* situacao;  // situacao_nfe, cod_sit
        };
        for (const Conta& k : {Conta{"70", "880001", "'A', '00'"}, Conta{"71", "880002", "'C', '02'"}}) {
            const std::string id = k.id, num = k.numero, sit = k.situacao;
            Exec("INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, sequencial_nota, id_entidade,"
                 " modelo, serie, documento, data_emissao, data_saida_entrada, situacao_nfe, cod_sit, emitente, tipo_documento,"
                 " categoria, registro_efd, modalidade_frete, valor_total, codigo_tipo_ligacao, codigo_grupo_tensao) VALUES (" +
                 id + ", 1, 'S', " + id + ", 1, '06', '1', " + num + ", '2025-11-14 09:00:00', '2025-11-14 09:00:00', " + sit +
                 ", 'P', '1', 1, 'C500', 9, 300.00, 3, 7)");
            Exec("INSERT INTO korvo_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_material, codigo_produto,"
                 " descricao, ncm, unidade_medida, quantidade, valor_unitario, total_item, valor_contabil, cfop, cst_icms, cst_ipi,"
                 " cst_pis, cst_cofins, valor_icms_outras) VALUES (" + id + ", " + id + ", 1, 7, NULL, 'Energia elétrica',"
                 " '27160000', 'KWH', 400, 0.75, 300.00, 300.00, 5258, '090', '53', '01', '01', 300.00)");
        }
        // NF-e numbers invalidated in the month by a company without sales parameters.
        Exec("DELETE FROM korvo_ven.parametros WHERE codigo_empresa = 1");
        Exec("INSERT INTO korvo_mat.inutilizacao_nfe (id_inutilizacao_nfe, codigo_empresa, serie, numero_inicial,"
             " numero_final, data_inutilizacao, ind_oper) VALUES (1, 1, '7', 201, 202, '2025-11-18 10:00', '0')");
    }

    // November in the layout, by the engine alone, read by the content check.
    test::TConferenciaEFD Gerado(const std::string& leiaute)
    {
        TGeradorEFD g(CatalogoEFD(leiaute));
        test::NovembroDoDemo(g, caminho_);
        EXPECT_TRUE(g.Executar().ArquivoGerado) << leiaute;
        test::TConferenciaEFD c = test::ConfereEFD(test::ReadFile(caminho_), leiaute);
        std::remove(caminho_.c_str());
        return c;
    }
    // The same, a file that passes the content check.
    test::TConferenciaEFD Conferido(const std::string& leiaute)
    {
        test::TConferenciaEFD c = Gerado(leiaute);
        EXPECT_TRUE(c.Erros().empty()) << leiaute << "\n" << c.Relatorio();
        return c;
    }

    // Block C's lines, as text, in file order.
    static std::vector<std::string> BlocoC(const test::TConferenciaEFD& c)
    {
        std::vector<std::string> r;
        for (const test::TLinhaEFD& l : c.Linhas())
            if (l.Reg()[0] == 'C') r.push_back(l.Texto());
        return r;
    }

    static std::vector<std::string> DoRegistro(const std::vector<std::string>& linhas, const std::string& reg)
    {
        std::vector<std::string> r;
        for (const std::string& l : linhas)
            if (l.compare(0, reg.size() + 2, "|" + reg + "|") == 0) r.push_back(l);
        return r;
    }

    // The lines under the line `de` down to the next line of its own record or of `ate`.
    static std::vector<std::string> Sob(const std::vector<std::string>& linhas, const std::string& de,
                                        const std::set<std::string>& ate)
    {
        std::vector<std::string> r;
        auto it = std::find(linhas.begin(), linhas.end(), de);
        EXPECT_NE(it, linhas.end()) << de;
        if (it == linhas.end()) return r;
        for (++it; it != linhas.end() && !ate.count(it->substr(1, 4)) && it->substr(1, 4) != de.substr(1, 4); ++it)
            r.push_back(*it);
        return r;
    }

    std::string caminho_;
};

} // namespace

// Each layout's month: the invoices, the coupons under their reductions and
// the bills, in a file that the content check takes; the count of C990 is
// the block's lines, the carrier is declared in 0150.
TEST_F(BlocoC005a009, EachLayoutsMonthPassesTheContentCheck)
{
    for (const char* leiaute : kLeiautes) {
        SCOPED_TRACE(leiaute);
        const test::TConferenciaEFD c = Conferido(leiaute);
        const std::vector<std::string> linhas = BlocoC(c);
        ASSERT_GT(linhas.size(), 2u);
        EXPECT_EQ(linhas.front(), "|C001|0|");
        EXPECT_EQ(linhas.back(), "|C990|" + std::to_string(linhas.size()) + "|");
        EXPECT_EQ(DoRegistro(linhas, "C400").size(), 1u);
        EXPECT_EQ(DoRegistro(linhas, "C405").size(), 3u);
        EXPECT_EQ(DoRegistro(linhas, "C460").size(), 6u);
        EXPECT_EQ(DoRegistro(linhas, "C500").size(), 3u);
        // No record of the later layouts.
        for (const char* r : {"C101", "C116", "C191"}) EXPECT_TRUE(DoRegistro(linhas, r).empty()) << r;
        bool declarado = false;
        for (const test::TLinhaEFD* l : c.DoRegistro("0150")) declarado = declarado || l->Campo(2) == "2";
        EXPECT_TRUE(declarado);
    }
}

// Neighbouring layouts write the same block C but in the records their
// tables tell apart: up to 2.0.9B the serial
// number of 20 characters, the totalizer's number as a count, the coupon
// item's goods total and the cancelled documents' volumes; 2.0.13 the operation of an invalidated NF-e
// number; 2.0.18 the interstate shares, the carrier blank and a cancelled
// bill's items.
TEST_F(BlocoC005a009, NeighbouringLayoutsDifferOnlyWhereTheTablesSay)
{
    std::map<std::string, std::vector<std::string>> blocos;
    for (const char* leiaute : {"005", "006", "007", "008", "009", "010"}) blocos[leiaute] = BlocoC(Conferido(leiaute));
    struct Par {
        const char* antes;
        const char* depois;
        std::set<std::string> podem;  // the records that may differ
        std::set<std::string> devem;  // those that the month makes differ
    };
    const Par pares[] = {
        {"005", "006", {}, {}},
        {"006", "007", {"C114", "C160", "C400", "C420", "C470"}, {}},
        {"007", "008", {"C100"}, {"C100"}},
        {"008", "009", {"C100"}, {}},
        {"009", "010", {"C101", "C160", "C510"}, {"C101", "C160", "C510"}},
    };
    const auto porRegistro = [](const std::vector<std::string>& linhas) {
        std::map<std::string, std::multiset<std::string>> r;
        for (const std::string& l : linhas)
            if (l.substr(1, 4) != "C990") r[l.substr(1, 4)].insert(l);
        return r;
    };
    for (const Par& p : pares) {
        SCOPED_TRACE(std::string(p.antes) + " " + p.depois);
        auto a = porRegistro(blocos[p.antes]), b = porRegistro(blocos[p.depois]);
        std::set<std::string> registros, diferem;
        for (const auto& [r, l] : a) registros.insert(r);
        for (const auto& [r, l] : b) registros.insert(r);
        for (const std::string& r : registros)
            if (a[r] != b[r]) diferem.insert(r);
        for (const std::string& r : diferem) EXPECT_TRUE(p.podem.count(r)) << r << " differs";
        for (const std::string& r : p.devem) EXPECT_TRUE(diferem.count(r)) << r << " does not differ";
    }
    // The CF-e in every one (the Guia has it from 2.0.4); the equipment's serial number of 21 characters from 2.0.11.
    EXPECT_EQ(DoRegistro(blocos["005"], "C800").size(), 1u);
    EXPECT_EQ(DoRegistro(blocos["006"], "C800").size(), 1u);
    EXPECT_EQ(DoRegistro(blocos["006"], "C400"), std::vector<std::string>{"|C400|2D|ECF-IF MP-4200 TH FI|BE091910100011223344|001|"});
    EXPECT_EQ(DoRegistro(blocos["007"], "C400"), DoRegistro(blocos["006"], "C400"));
    EXPECT_EQ(DoRegistro(blocos["006"], "C420"), std::vector<std::string>{"|C420|F1|96,00|||"});
    // The carrier of NF 1016: named up to 2.0.14, blank from 2.0.18.
    EXPECT_EQ(DoRegistro(blocos["009"], "C160"), std::vector<std::string>{"|C160|2|ABC1D23|12|250,50|240,00|SP|"});
    EXPECT_EQ(DoRegistro(blocos["010"], "C160"), std::vector<std::string>{"|C160||ABC1D23|12|250,50|240,00|SP|"});
}

// The decided cases, each built by hand on the month.
TEST_F(BlocoC005a009, DecidedCases)
{
    const std::string vazios(21, '|');
    for (const char* leiaute : kLeiautes) {
        SCOPED_TRACE(leiaute);
        const std::vector<std::string> linhas = BlocoC(Conferido(leiaute));
        // C140 one line per document; C141 the instalments of every title of it.
        const std::string c140 = "|C140|0|00|Duplicata|1016/1|1|1232,00|";
        EXPECT_EQ(DoRegistro(linhas, "C140"), std::vector<std::string>{c140});
        EXPECT_EQ(Sob(linhas, c140, {"C160", "C170"}),
                  (std::vector<std::string>{"|C141|1|28122025|1232,00|", "|C141|2|28012026|1232,00|"}));
        // The invalidated NF-e numbers of a company without sales parameters
        // are listed, an output's before 2.0.13, the range's own operation from it.
        // Their series in three positions from 2.0.16 ("009").
        const std::string oper = std::string(leiaute) >= "008" ? "0" : "1";
        const std::string serie = std::string(leiaute) >= "009" ? "|05|007|" : "|05|7|";
        std::vector<std::string> inutilizadas;
        for (const std::string& l : DoRegistro(linhas, "C100"))
            if (l.find(serie) != std::string::npos) inutilizadas.push_back(l);
        EXPECT_EQ(inutilizadas, (std::vector<std::string>{"|C100|" + oper + "|0||55" + serie + "201|" + vazios,
                                                          "|C100|" + oper + "|0||55" + serie + "202|" + vazios}));
        // Each coupon under exactly one reduction: one at a reduction's COO
        // under the next; the cancelled one without values nor PIS/COFINS in C410.
        const std::set<std::string> fim = {"C405", "C400", "C500", "C800", "C860", "C990"};
        const std::vector<std::string> c405 = DoRegistro(linhas, "C405");
        ASSERT_EQ(c405.size(), 3u);
        const auto cupons = [&](const std::string& reducao) {
            std::vector<std::string> r;
            for (const std::string& l : Sob(linhas, reducao, fim))
                if (l.rfind("|C460|", 0) == 0) r.push_back(l.substr(0, 22));
            return r;
        };
        EXPECT_EQ(c405[0], "|C405|20112025|1|245|1502|152340,50|96,00|");
        EXPECT_EQ(cupons(c405[0]), std::vector<std::string>{"|C460|2D|00|1501|20112"});
        EXPECT_EQ(cupons(c405[1]), (std::vector<std::string>{"|C460|2D|00|1502|20112", "|C460|2D|00|1504|20112"}));
        EXPECT_EQ(cupons(c405[2]), (std::vector<std::string>{"|C460|2D|00|1505|20112", "|C460|2D|02|1507||||||",
                                                             "|C460|2D|00|1510|20112"}));
        const std::vector<std::string> c410 = DoRegistro(Sob(linhas, c405[2], fim), "C410");
        EXPECT_EQ(c410, std::vector<std::string>{"|C410|3,30|15,18|"});
        // A cancelled bill: its C500 line with its situation, and no C510 or C590 line.
        const std::vector<std::string> c500 = DoRegistro(linhas, "C500");
        std::string cancelada;
        for (const std::string& l : c500)
            if (l.find("|880002|") != std::string::npos) cancelada = l;
        ASSERT_FALSE(cancelada.empty());
        EXPECT_EQ(cancelada.substr(0, 35), "|C500|1|0||06|02|1|||880002|1411202");
        EXPECT_TRUE(Sob(linhas, cancelada, {"C400", "C800", "C860", "C990"}).empty());
        for (const std::string& l : c500)
            if (l.find("|880001|") != std::string::npos) {
                const auto filhos = Sob(linhas, l, {"C400", "C800", "C860", "C990"});
                EXPECT_EQ(DoRegistro(filhos, "C510").size(), 1u);
                EXPECT_EQ(DoRegistro(filhos, "C590").size(), 1u);
            }
    }
}

// Up to 2.0.9B a month without invoices has no coupon or bill lines either
// (C001 "1", C990 2); from 2.0.11 they are written without them.
TEST_F(BlocoC005a009, CouponsAndBillsFollowTheInvoicesUpTo209B)
{
    Exec("UPDATE korvo_nfe.nota_fiscal SET registro_efd = 'D100', modelo = '57' WHERE registro_efd = 'C100'");
    Exec("DELETE FROM korvo_mat.inutilizacao_nfe");
    for (const char* leiaute : kLeiautes) {
        SCOPED_TRACE(leiaute);
        const test::TConferenciaEFD c = Gerado(leiaute);
        const std::vector<std::string> linhas = BlocoC(c);
        if (std::string(leiaute) < "007") {
            EXPECT_EQ(linhas, (std::vector<std::string>{"|C001|1|", "|C990|2|"}));
        } else {
            EXPECT_EQ(linhas.front(), "|C001|0|");
            EXPECT_EQ(DoRegistro(linhas, "C405").size(), 3u);
            EXPECT_EQ(DoRegistro(linhas, "C500").size(), 3u);
            EXPECT_TRUE(DoRegistro(linhas, "C100").empty());
        }
    }
}

// NF 1001 issued as an NFC-e (model 65): before 2.0.13 the file knows no
// NFC-e and writes it as an NF-e with its participant and taxes; 2.0.13
// writes model 65 without participant, ICMS, ST, IPI, PIS and COFINS and
// with freight "9"; 2.0.14 gives it back its ICMS.
TEST_F(BlocoC005a009, AnNfceByLayout)
{
    Exec("UPDATE korvo_nfe.nota_fiscal SET modelo = '65' WHERE id_nota_fiscal = 1");
    const std::string chave = "35251111222333000181550010000010011012345677";
    const auto comum = [&chave](const char* serie) {
        return "|00|" + std::string(serie) + "|1001|" + chave + "|03112025|03112025|7887,00|0|0,00|0,00|7170,00|";
    };
    // 2.0.16 writes the own NFC-e's series in three positions.
    const std::map<std::string, std::string> esperadas = {
        {"007", "|C100|1|0|1|55" + comum("1") + "0|0,00|0,00|0,00|7170,00|1290,60|0,00|0,00|717,00|0,00|0,00|0,00|0,00|"},
        {"008", "|C100|1|0||65" + comum("1") + "9|0,00|0,00|0,00|" + std::string(9, '|')},
        {"009", "|C100|1|0||65" + comum("001") + "9|0,00|0,00|0,00|7170,00|1290,60|" + std::string(7, '|')},
    };
    for (const auto& [leiaute, esperada] : esperadas) {
        SCOPED_TRACE(leiaute);
        const test::TConferenciaEFD c = Gerado(leiaute);
        std::vector<std::string> linha;
        for (const std::string& l : DoRegistro(BlocoC(c), "C100"))
            if (l.find("|1001|") != std::string::npos) linha.push_back(l);
        EXPECT_EQ(linha, std::vector<std::string>{esperada});
        // Its participant is declared where its line names it.
        bool declarado = false;
        for (const test::TLinhaEFD* l : c.DoRegistro("0150")) declarado = declarado || l->Campo(2) == "1";
        EXPECT_TRUE(declarado);
    }
}

// The cash registers of 2.0.9B and older against 2.0.11: a register whose
// coupons name it without a reduction Z of their day is listed only from
// 2.0.11 (without C405 lines), its serial number cut to 20 characters before
// it; C420's NR_TOT the count of the totalizer's lines before it, then the
// code's second character; C470's VL_ITEM the goods total before it, then
// the accounting value.
TEST_F(BlocoC005a009, CashRegistersOfTheOlderLayouts)
{
    Exec("INSERT INTO korvo_fin.pdv (sequencial_pdv, codigo_empresa, codigo_pdv, serie_nota, modelo, numero_serie,"
         " id_modelo_documento_efd) VALUES (3, 1, '003', 'E3', 'ECF-IF MP-4000 TH FI', 'BE0919101000112233445', 1)");
    Exec("INSERT INTO korvo_mat.nota_saida (sequencial_nota, codigo_empresa, serie, numero, data_emissao, categoria,"
         " sequencial_pdv, origem) VALUES (65, 1, 'E3', 1601, '2025-11-21', 1, 3, 'M')");
    Exec("INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, sequencial_nota, id_entidade,"
         " modelo, serie, documento, data_emissao, data_saida_entrada, situacao_nfe, cod_sit, emitente, tipo_documento,"
         " categoria, registro_efd, modalidade_frete, valor_total) VALUES (65, 1, 'S', 65, 9, '2D', 'E3', 1601,"
         " '2025-11-21 10:00:00', '2025-11-21 10:00:00', 'A', '00', 'P', '1', 1, 'C400', 9, 48.00)");
    Exec("INSERT INTO korvo_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_material, codigo_produto,"
         " descricao, ncm, unidade_medida, quantidade, valor_unitario, total_item, valor_contabil, cfop, cst_icms, cst_ipi,"
         " cst_pis, cst_cofins, valor_icms_outras) VALUES (65, 65, 1, 6, 'P006', 'Cerveja lata 350ml', '22030000', 'UN',"
         " 12, 4.00, 48.00, 48.00, 5405, '060', '53', '01', '01', 48.00)");
    Exec("INSERT INTO korvo_fis.tipo_totalizador_ecf (codigo_totalizador, descricao, possui_carga_tributaria) VALUES"
         " ('T0700', 'Tributado a 7%', 1)");
    Exec("INSERT INTO korvo_fis.reducao_z_item (id_reducao_z, codigo_totalizador, valor_acumulado) VALUES (2, 'T0700', 96.00)");
    Exec("UPDATE korvo_nfe.item_nota SET valor_contabil = 50.00 WHERE id_item_nota = 61");
    const std::string pdv1 = "|C400|2D|ECF-IF MP-4200 TH FI|BE091910100011223344|001|";
    for (const char* leiaute : {"006", "007"}) {
        SCOPED_TRACE(leiaute);
        const bool antigo = std::string(leiaute) == "006";
        const std::vector<std::string> linhas = BlocoC(Gerado(leiaute));
        std::vector<std::string> c400 = {pdv1};
        if (!antigo) c400.push_back("|C400|2D|ECF-IF MP-4000 TH FI|BE0919101000112233445|003|");
        EXPECT_EQ(DoRegistro(linhas, "C400"), c400);
        if (!antigo) {
            const auto sob = Sob(linhas, "|C400|2D|ECF-IF MP-4000 TH FI|BE0919101000112233445|003|", {"C500", "C990"});
            EXPECT_TRUE(sob.empty()) << sob.front();
        }
        EXPECT_EQ(DoRegistro(linhas, "C420"),
                  (std::vector<std::string>{"|C420|F1|96,00|||", antigo ? "|C420|T0700|96,00|1|1 - Tributado a 7%|"
                                                                        : "|C420|T0700|96,00|0|0 - Tributado a 7%|"}));
        const std::string c470 = std::string("|C470|P006|12,000|000|UN|") + (antigo ? "48,00" : "50,00") +
                                 "|060|5405|0,00|0,20|0,92|";
        EXPECT_EQ(Sob(linhas, "|C460|2D|00|1504|20112025|48,00|0,20|0,92|||", {"C405", "C490"}),
                  std::vector<std::string>{c470});
    }
}
