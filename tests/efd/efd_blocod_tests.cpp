// Block D of the EFD file: transport documents (D100) and communication
// services (D500) of the month, from a small set of documents of their own.
#include "EfdBlocosTeste.h"

#include <algorithm>

using namespace korvo;
using korvo::test::ConfereFormato;
using korvo::test::FormatoRegistro;

namespace {

class EfdBlocoD : public korvo::test::EfdBlocosTeste {
protected:
    void Documentos() { korvo::test::DocumentosDeTransporte(Conn()); }
    std::vector<std::string> BlocoD()
    {
        TGeradorEFD g;
        return Gerar(g, [](TGeradorEFD& x) { x.BlocoD(); });
    }
};

} // namespace

TEST_F(EfdBlocoD, MonthWithoutDocumentsHasOnlyTheFrame)
{
    korvo::test::SemTransportesDoDemo(Conn());
    EXPECT_EQ(BlocoD(), (std::vector<std::string>{"|D001|1|", "|D990|2|"}));
    EXPECT_EQ(Contagem("D001"), "1");
    EXPECT_EQ(Contagem("D100"), "0");
}

// The demo's own CT-e: the freight taken from Curitiba (its carrier's key),
// paid by the company as recipient, and the one the company issued to Rio de
// Janeiro (the key of its CT-e record, the cities of the service), paid by it
// as sender, each with its summary of the ICMS it carries; the CT-e's series
// in three positions.
TEST_F(EfdBlocoD, DemoMonthTransportDocuments)
{
    EXPECT_EQ(BlocoD(), (std::vector<std::string>{
                            "|D001|0|",
                            "|D100|0|1|11|57|00|001||45021|41251123456789000195570010000450211045021006|25112025|25112025|0||"
                            "700,00|0,00|1|700,00|700,00|84,00|0,00|||4106902|3550308|",
                            "|D190|000|2353|12,00|700,00|700,00|84,00|0,00||",
                            "|D100|1|0|2|57|00|001||7101|35251111222333000181570010000071011007101005|18112025|18112025|0||"
                            "700,00|0,00|0|700,00|700,00|84,00|0,00|||3550308|3304557|",
                            "|D190|000|6353|12,00|700,00|700,00|84,00|0,00||",
                            "|D990|6|"}));
    EXPECT_EQ(Contagem("D100"), "2");
}

// The children of each document follow its model: the CT-e (57) takes D101
// and D190, the freight note (08) D130, D160, D162 and D190, the cancelled one
// none; the CT-e received takes its DIFAL D197 under each of its D195.
TEST_F(EfdBlocoD, TransportDocumentsAndTheirChildren)
{
    Documentos();
    auto linhas = BlocoD();
    const std::vector<std::string> esperado = {
        "|D001|0|",
        "|D100|1|0|2|57|00|001||7001|35251111222333000181570010000070011000000017|10112025|10112025|0||1000,00|0,00|0|"
        "1000,00|1000,00|120,00|0,00|000201|1.1.01|3550308|3304557|",
        "|D101|10,00|50,00|0,00|",
        "|D190|000|6353|12,00|1000,00|1000,00|120,00|0,00||",
        "|D195|234567|Frete de venda  interestadual|",
        "|D100|1|0|3|08|00|1||7002||11112025|11112025|||300,00|0,00|1|300,00|0,00|0,00|300,00|||3550308|3106200|",
        "|D130|||1|3550308|3106200|ABC1D23|300,00|0,00|0,00|12,50|0,00|300,00|SP|",
        "|D160||33214567000110|87654320|3304557|19876543000103|0623456780027|3106200|",
        "|D162|55|1|1001|03112025|7887,00|0,00|0|0,00|0,00|",
        "|D190|040|5353|0,00|300,00|0,00|0,00|0,00||",
        "|D100|1|0||57|02|001||7003|35251111222333000181570010000070031000000039||||||||||||||||",
        "|D100|0|1|7|57|00|001||8001|35251155667788000186570010000080011000000010|12112025|13112025|0||200,00|0,00|1|"
        "200,00|200,00|24,00|0,00|||4106902|3550308|",
        "|D190|000|2353|12,00|200,00|200,00|24,00|0,00||",
        "|D195|000903|Ajuste da Portaria CAT 66|",
        "|D197|SP10090718|Ressarcimento||200,00|12,00|24,00|0,00|",  // by their codes
        "|D197|SP70090207|||200,00|6,00|12,00|0,00|",
        "|D195|234567|Frete de venda  interestadual|",  // the document's own lines are not repeated here
    };
    ASSERT_GE(linhas.size(), esperado.size());
    EXPECT_EQ(std::vector<std::string>(linhas.begin(), linhas.begin() + static_cast<long>(esperado.size())), esperado);
    EXPECT_EQ(linhas.back(), "|D990|" + std::to_string(linhas.size()) + "|");
    EXPECT_EQ(Contagem("D197"), "2");
    EXPECT_EQ(Contagem("D110"), "0");
}

// The adjustments of Portaria CAT 66 (type "PC") have their own observation
// line with their adjustment lines from "017" on, the document's D197 lines
// once, after its first D195; "016" knows only the document's own observation.
TEST_F(EfdBlocoD, PortariaCat66AdjustmentsFrom017)
{
    Documentos();
    const std::vector<std::string> comPc = {
        "|D195|000903|Ajuste da Portaria CAT 66|", "|D197|SP10090718|Ressarcimento||200,00|12,00|24,00|0,00|",
        "|D197|SP70090207|||200,00|6,00|12,00|0,00|", "|D195|234567|Frete de venda  interestadual|"};
    const std::vector<std::string> semPc = {"|D195|234567|Frete de venda  interestadual|",
                                            "|D197|SP70090207|||200,00|6,00|12,00|0,00|"};
    for (const auto& [leiaute, esperado] : {std::pair{"016", semPc}, {"017", comPc}, {"018", comPc}}) {
        SCOPED_TRACE(leiaute);
        TGeradorEFD g(CatalogoEFD(leiaute));
        const auto linhas = Gerar(g, [](TGeradorEFD& x) { x.BlocoD(); });
        // The observation and adjustment lines that follow the summary of the CT-e received.
        auto d190 = std::find(linhas.begin(), linhas.end(), "|D190|000|2353|12,00|200,00|200,00|24,00|0,00||");
        ASSERT_NE(d190, linhas.end());
        std::vector<std::string> depois;
        for (auto l = d190 + 1; l != linhas.end() && (l->rfind("|D195|", 0) == 0 || l->rfind("|D197|", 0) == 0); ++l)
            depois.push_back(*l);
        EXPECT_EQ(depois, esperado);
        LimpaClausulaIN(2);
    }
}

TEST_F(EfdBlocoD, CommunicationBills)
{
    Documentos();
    auto linhas = BlocoD();
    EXPECT_EQ(DoRegistro(linhas, "D500"),
              (std::vector<std::string>{"|D500|0|1|8|22|00|1||9001|05112025|06112025|250,00|0,00|250,00|0,00|0,00|0,00|250,00|62,50|000205|1,62|7,50||1|",
                                        "|D500|1|0|1|21|00|1||9101|20112025|20112025|80,00|0,00|80,00|0,00|0,00|0,00|80,00|20,00||0,52|2,40||1|"}));
    EXPECT_EQ(DoRegistro(linhas, "D510"),
              std::vector<std::string>{"|D510|1|P005|0101|2,000|UN|80,00|0,00|000|5303|80,00|25,00|20,00|0,00|0,00|0|1|0,52|2,40||"});
    EXPECT_EQ(DoRegistro(linhas, "D590").size(), 2u);
    // a company of profile B reports no output bills
    Exec("UPDATE korvo_fis.empresa SET perfil_efd = 'B' WHERE codigo_empresa = 1");
    LimpaClausulaIN(2);
    auto perfilB = BlocoD();
    ASSERT_EQ(DoRegistro(perfilB, "D500").size(), 1u);
    EXPECT_EQ(DoRegistro(perfilB, "D500")[0].substr(0, 8), "|D500|0|");
}

TEST_F(EfdBlocoD, EveryFamilyHasItsLayout)
{
    Documentos();
    auto linhas = BlocoD();
    const FormatoRegistro formatos[] = {
        {"D100", 25, {}, {}, {}},
        {"D101", 4, {2, 3, 4}, {}, {}},
        {"D130", 14, {8, 9, 10, 11, 12, 13}, {}, {}},
        {"D160", 8, {}, {}, {}},
        {"D162", 10, {6, 7, 9, 10}, {5}, {}},
        {"D190", 9, {4, 5, 6, 7, 8}, {}, {}},
        {"D195", 3, {}, {}, {}},
        {"D197", 8, {5, 6, 7, 8}, {}, {}},
        {"D500", 24, {12, 13, 14, 18, 19, 21, 22}, {10, 11}, {}},
        {"D510", 20, {7, 8, 11, 12, 13, 14, 15, 18, 19}, {}, {5}},
        {"D590", 11, {4, 5, 6, 7, 8, 9, 10}, {}, {}},
    };
    for (const auto& f : formatos) {
        EXPECT_FALSE(DoRegistro(linhas, f.reg).empty()) << f.reg;
        ConfereFormato(linhas, f);
    }
    // amounts and dates of the valid D100 lines
    for (const std::string& l : DoRegistro(linhas, "D100")) {
        if (Campos(l)[5] == "02") continue;
        ConfereFormato({l}, {"D100", 25, {15, 16, 18, 19, 20, 21}, {11, 12}, {}});
    }
}

// Freight notes of model 07: D110 items numbered from 1 in each document, VL_OUT an amount;
// the Fundersul of an output counts in D197 from 1 March 2019 on.
TEST_F(EfdBlocoD, Model07ItemsAndFundersul)
{
    Exec("INSERT INTO korvo_fis.observacao_livro (id_observacao_livro, descricao) VALUES (77, 'Fundersul')");
    Exec("INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, sequencial_nota, id_entidade, "
         "modelo, serie, documento, data_emissao, data_saida_entrada, situacao_nfe, cod_sit, emitente, tipo_documento, "
         "registro_efd, categoria, modalidade_frete, valor_total, id_observacao_livro) VALUES "
         "(301, 1, 'S', 301, 1, '07', '1', 7301, '2019-02-28 08:00', '2019-02-28 09:00', 'A', '00', 'P', '1', 'D100', 1, 0, 30, 77),"
         "(302, 1, 'S', 302, 1, '07', '1', 7302, '2019-03-01 08:00', '2019-03-01 09:00', 'A', '00', 'P', '1', 'D100', 1, 0, 50, 77)");
    Exec("INSERT INTO korvo_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_produto, descricao, "
         "unidade_medida, quantidade, valor_unitario, total_item, valor_contabil, cfop, cst_icms, valor_fundersul) VALUES "
         "(3011, 301, 1, 'P001', 'Frete', 'UN', 1, 10, 10, 10, 5353, '040', 1.5),"
         "(3012, 301, 2, 'P002', 'Frete', 'UN', 1, 20, 20, 20, 5353, '040', 0),"
         "(3021, 302, 1, 'P001', 'Frete', 'UN', 1, 50, 50, 50, 5353, '040', 2.25)");
    TGeradorEFD g;
    auto linhas = Gerar(g, [](TGeradorEFD& x) {
        x.Entrada.DataInicial = EncodeDate(2019, 2, 1);
        x.Entrada.DataFinal = EncodeDate(2019, 3, 31);
        x.BlocoD();
    });
    EXPECT_EQ(DoRegistro(linhas, "D110"),
              (std::vector<std::string>{"|D110|1|P001|10,00|0,00|", "|D110|2|P002|20,00|0,00|", "|D110|1|P001|50,00|0,00|"}));
    EXPECT_EQ(DoRegistro(linhas, "D197"), std::vector<std::string>{"|D197|SP90090104||P001|0,00|0,00|2,25|0,00|"});
    EXPECT_EQ(DoRegistro(linhas, "D195").size(), 2u);
    ConfereFormato(linhas, {"D110", 5, {4, 5}, {}, {}});
}

// D100 by layout: the municipalities of an outgoing freight note of model 08
// from "016" on, of a cancelled CT-e only in 3.0.3; the Portaria CAT 66
// adjustment (D195 and D197 of its own) only from "018" on.
TEST_F(EfdBlocoD, TransportDocumentsByLayout)
{
    Documentos();
    struct Caso {
        const char* leiaute;
        const char* municipiosNota08;       // COD_MUN_ORIG|COD_MUN_DEST of 7002
        const char* municipiosCancelado;    // of the cancelled CT-e 7003
        bool portariaCat66;
    };
    const Caso casos[] = {
        {"019", "3550308|3106200", "|", true},   {"016", "3550308|3106200", "|", false},
        {"015", "|", "|", false},                {"014", "|", "3550308|3304557", false},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.leiaute);
        LimpaClausulaIN(2);
        TGeradorEFD g(CatalogoEFD(k.leiaute));
        const auto linhas = Gerar(g, [](TGeradorEFD& x) { x.BlocoD(); });
        std::map<std::string, std::string> municipios;
        for (const std::string& l : linhas) {
            if (l.rfind("|D100|", 0) != 0) continue;
            std::vector<std::string> f;
            size_t i = 1;
            for (size_t j; (j = l.find('|', i)) != std::string::npos; i = j + 1) f.push_back(l.substr(i, j - i));
            ASSERT_EQ(f.size(), 25u) << l;
            municipios[f[8]] = f[23] + "|" + f[24];
        }
        EXPECT_EQ(municipios["7002"], k.municipiosNota08);
        EXPECT_EQ(municipios["7003"], k.municipiosCancelado);
        const bool cat66 = std::find(linhas.begin(), linhas.end(), "|D197|SP10090718|Ressarcimento||200,00|12,00|24,00|0,00|") !=
                           linhas.end();
        EXPECT_EQ(cat66, k.portariaCat66);
        EXPECT_EQ(std::find(linhas.begin(), linhas.end(), "|D195|000903|Ajuste da Portaria CAT 66|") != linhas.end(),
                  k.portariaCat66);
        // The DIFAL adjustment of the received CT-e stays in every layout.
        EXPECT_NE(std::find(linhas.begin(), linhas.end(), "|D197|SP70090207|||200,00|6,00|12,00|0,00|"), linhas.end());
    }
    // A document's own DIFAL code: from "016" it is the adjustment's code, in
    // 3.0.6 and 3.0.3 the category's code stays.
    Exec("UPDATE korvo_nfe.nota_fiscal SET cod_ajuste_difal = 'SP000288' WHERE id_nota_fiscal = 204");
    for (const auto& [leiaute, codigo] : {std::pair{"016", "SP000288"}, {"015", "SP70090207"}}) {
        LimpaClausulaIN(2);
        TGeradorEFD g(CatalogoEFD(leiaute));
        const auto linhas = Gerar(g, [](TGeradorEFD& x) { x.BlocoD(); });
        EXPECT_NE(std::find(linhas.begin(), linhas.end(), "|D197|" + std::string(codigo) + "|||200,00|6,00|12,00|0,00|"),
                  linhas.end())
            << leiaute;
    }
}

// Block D of the layouts 2.0.18 to 3.0.1: the lines of "014" but D100's
// municipalities, which come with 2.0.21; D101 once per document whatever its
// items, each state's share in its own field also for an entry; a D190 reduction total of six digits written as an amount; and a
// transport document listed also when the company has no postal code.
TEST_F(EfdBlocoD, TheLayouts010To013WriteTheirTransportDocuments)
{
    Documentos();
    // A second item of the CT-e to RJ (the interstate totals are the document's, on each item row)
    // and a large reduction on the freight note.
    Exec("INSERT INTO korvo_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, descricao, unidade_medida, quantidade, "
         "valor_unitario, total_item, valor_contabil, cfop, cst_icms, base_calculo_icms, aliquota_icms, valor_icms, "
         "aliq_icms_interna_uf_destino) VALUES (2012, 201, 2, 'Frete', 'UN', 1, 100, 100, 100, 6353, '000', 100, 12, 12, 20)");
    Exec("UPDATE korvo_nfe.item_nota SET valor_reducao_base_calculo = 123456.78 WHERE id_item_nota = 2021");
    Exec("UPDATE korvo_fis.empresa SET cep = NULL WHERE codigo_empresa = 1");
    // The CT-e received from PR, with its fund and the two states' shares.
    Exec("UPDATE korvo_nfe.nota_fiscal SET id_entidade = 6, vlr_combate_pobreza_tot = 1, vlr_icms_inter_uf_destino_tot = 7, "
         "vr_icms_inter_uf_rem_tot = 3 WHERE id_nota_fiscal = 204");
    Exec("UPDATE korvo_nfe.item_nota SET aliq_icms_interna_uf_destino = 18 WHERE id_item_nota = 2041");
    LimpaClausulaIN(2);
    TGeradorEFD g014(CatalogoEFD("014"));
    const auto linhas014 = Gerar(g014, [](TGeradorEFD& x) { x.BlocoD(); });
    // One D101 line per document in every layout, however many items carry its totals.
    EXPECT_EQ(DoRegistro(linhas014, "D101").size(), 2u);
    const auto semD101 = [](const std::vector<std::string>& linhas, size_t camposD100) {
        std::vector<std::string> r;
        for (const std::string& l : linhas) {
            if (l.rfind("|D101|", 0) == 0 || l.rfind("|D990|", 0) == 0) continue;
            if (l.rfind("|D100|", 0) != 0) {
                r.push_back(l);
                continue;
            }
            const auto c = Campos(l);
            std::string s = "|";
            for (size_t i = 0; i < camposD100; ++i) s += c[i] + "|";
            r.push_back(s);
        }
        return r;
    };
    for (const char* leiaute : {"010", "011", "012", "013"}) {
        SCOPED_TRACE(leiaute);
        const size_t camposD100 = std::string(leiaute) >= "012" ? 25 : 23;
        LimpaClausulaIN(2);
        TGeradorEFD g(CatalogoEFD(leiaute));
        const auto linhas = Gerar(g, [](TGeradorEFD& x) { x.BlocoD(); });
        EXPECT_EQ(semD101(linhas, camposD100), semD101(linhas014, camposD100));
        const auto d100 = DoRegistro(linhas, "D100");
        ASSERT_EQ(d100.size(), 4u);  // 7001, 7002, the cancelled 7003 and the CT-e received
        for (const std::string& l : d100) EXPECT_EQ(Campos(l).size(), camposD100) << l;
        // The CT-e to RJ: one D101 line right after its D100 line.
        const auto cte = std::find(linhas.begin(), linhas.end(), d100[0]);
        ASSERT_LT(cte + 2, linhas.end());
        EXPECT_EQ(*(cte + 1), "|D101|10,00|50,00|0,00|");
        EXPECT_EQ(*(cte + 2), "|D190|000|6353|12,00|1100,00|1100,00|132,00|0,00||");
        // The entry's destination share in VL_ICMS_UF_DEST, the sender's in VL_ICMS_UF_REM.
        EXPECT_EQ(*(std::find(linhas.begin(), linhas.end(), d100[3]) + 1), "|D101|1,00|7,00|3,00|");
        EXPECT_EQ(DoRegistro(linhas, "D101"), (std::vector<std::string>{"|D101|10,00|50,00|0,00|", "|D101|1,00|7,00|3,00|"}));
        EXPECT_EQ(Contagem("D101"), "2");
        EXPECT_EQ(DoRegistro(linhas, "D190")[1], "|D190|040|5353|0,00|300,00|0,00|0,00|123456,78||");
        EXPECT_EQ(linhas.back(), "|D990|" + std::to_string(linhas.size()) + "|");
    }
}
