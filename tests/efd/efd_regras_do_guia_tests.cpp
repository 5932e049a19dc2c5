// The rules of C100 and D100 that the Guia Prático of each period prints in
// a field's paragraph rather than in its tables: IND_FRT by the code table in
// force on the period's first day (none for the BP-e from 2.0.22), the series
// of the electronic documents in three positions, D120 and D162 each under its
// own parent, the first layouts' keys; and D110 of model 07 as every Guia
// defines it, for the notes issued alone.
#include "ConfereEFD.h"
#include "EfdBlocosTeste.h"
#include "GeradorEFDFixture.h"
#include "core/DateTime.h"
#include "support/Files.h"
#include "efd/engine/U_LeiauteEFD.h"

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace korvo;

namespace {

// The freight modalities a document keeps, as the NF-e codes them.
const int kModalidades[] = {0, 1, 2, 3, 4, 9};

class RegrasDoGuia : public test::GeradorEFDDemo {
protected:
    // Blocks 0, C and D of the demo month in a layout.
    std::vector<std::string> Blocos(const std::string& leiaute)
    {
        LimpaClausulaIN(2);
        TGeradorEFD g(CatalogoEFD(leiaute));
        Prepara(g);
        g.Bloco0();
        g.BlocoC();
        g.BlocoD();
        return Linhas(g);
    }

    // Field `campo` (REG is 1) of each line of a record, by its NUM_DOC.
    static std::map<std::string, std::string> PorNumero(const std::vector<std::string>& linhas, const std::string& reg,
                                                        size_t campo)
    {
        const size_t numero = reg == "C100" ? 8 : 9;
        std::map<std::string, std::string> r;
        for (const std::string& l : DoRegistro(linhas, reg)) {
            const auto c = Campos(l);
            if (c.size() >= campo) r[c[numero - 1]] = c[campo - 1];
        }
        return r;
    }

    // One document and its one item: C100 or D100, an output of the company or
    // an input from a third party.
    void Documento(int id, const char* registro, bool saida, const char* modelo, const char* serie, int modalidade)
    {
        const std::string i = std::to_string(id);
        const std::string s = serie ? std::string("'") + serie + "'" : "NULL";
        Exec("INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, sequencial_nota, id_entidade,"
             " modelo, serie, documento, data_emissao, data_saida_entrada, situacao_nfe, cod_sit, emitente, tipo_documento,"
             " categoria, registro_efd, modalidade_frete, valor_total) VALUES (" + i + ", 1, '" + (saida ? "S" : "E") +
             "', " + i + ", " + (saida ? "1" : "6") + ", '" + modelo + "', " + s + ", " + i +
             ", '2025-11-18 08:00', '2025-11-18 09:00', 'A', '00', '" + (saida ? "P" : "T") + "', '" + (saida ? "1" : "0") +
             "', 1, '" + registro + "', " + std::to_string(modalidade) + ", 100)");
        Exec("INSERT INTO korvo_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_material, codigo_produto,"
             " descricao, unidade_medida, quantidade, valor_unitario, total_item, valor_contabil, cfop, cst_icms) VALUES (" +
             i + ", " + i + ", 1, 1, 'P001', 'Arroz tipo 1 5kg', 'PCT', 1, 100, 100, 100, " +
             (registro == std::string("C100") ? (saida ? "5102" : "1102") : (saida ? "5353" : "1353")) + ", '040')");
    }

    // For each stored modality: a sale (NF-e 940n) and a purchase (941n) in
    // C100, a CT-e issued (942n) and one taken (943n) and a BP-e issued (944n)
    // in D100.
    void UmDocumentoPorModalidade()
    {
        int n = 0;
        for (int m : kModalidades) {
            Documento(9400 + n, "C100", true, "55", "1", m);
            Documento(9410 + n, "C100", false, "55", "1", m);
            Documento(9420 + n, "D100", true, "57", "1", m);
            Documento(9430 + n, "D100", false, "57", "1", m);
            Documento(9440 + n, "D100", true, "63", "1", m);
            ++n;
        }
    }

    // IND_FRT of each of those documents in a layout against the codes its
    // tables give, in the order of kModalidades.
    using TCodigos = std::array<const char*, 6>;
    struct TTabelas {
        const char* leiaute;
        TCodigos c100, d100;
    };
    void ConfereFrete(const TTabelas& t)
    {
        SCOPED_TRACE(t.leiaute);
        const auto linhas = Blocos(t.leiaute);
        const auto c100 = PorNumero(linhas, "C100", 17), d100 = PorNumero(linhas, "D100", 17);
        for (int n = 0; n < 6; ++n) {
            SCOPED_TRACE("stored " + std::to_string(kModalidades[n]));
            EXPECT_EQ(c100.at(std::to_string(9400 + n)), t.c100[n]) << "C100 of a sale";
            EXPECT_EQ(c100.at(std::to_string(9410 + n)), t.c100[n]) << "C100 of a purchase";
            EXPECT_EQ(d100.at(std::to_string(9420 + n)), t.d100[n]) << "D100 of a CT-e issued";
            EXPECT_EQ(d100.at(std::to_string(9430 + n)), t.d100[n]) << "D100 of a CT-e taken";
            // From Guia 2.0.22 ("012"): "O campo não deve ser preenchido para COD_MOD BP-e (modelo 63)".
            EXPECT_EQ(d100.at(std::to_string(9440 + n)), std::string(t.leiaute) >= "012" ? "" : t.d100[n]) << "D100 of a BP-e";
        }
    }
};

// The tables of the Guias, by stored modality 0 (the sender's), 1 (the
// recipient's), 2 (a third party's), 3 and 4 (own transport of the sender and
// of the recipient) and 9 (none). Up to 2011 for C100 and June 2012 for D100:
// "0 - Por conta de terceiros; 1 - Por conta do emitente; 2 - Por conta do
// destinatário; 9 - Sem cobrança de frete", own transport "9" ("transporte
// próprio ... informar o código 9 - sem frete").
const std::array<const char*, 6> kIndFrtDoGuiaAte2011 = {"1", "2", "0", "9", "9", "9"};
// From 01/01/2012 (C100) and 01/07/2012 (D100): "0 - Por conta do emitente;
// 1 - Por conta do destinatário/remetente; 2 - Por conta de terceiros; 9 - Sem
// cobrança de frete"; D100 keeps it in every later Guia.
const std::array<const char*, 6> kIndFrtDoGuiaDe2012 = {"0", "1", "2", "9", "9", "9"};
// C100 from 01/01/2018: "3 - Transporte Próprio por conta do Remetente; 4 -
// Transporte Próprio por conta do Destinatário".
const std::array<const char*, 6> kIndFrtDoGuiaDe2018 = {"0", "1", "2", "3", "4", "9"};

} // namespace

// Guias 2.0.0, 2.0.3 and 2.0.7: both records on the first table.
TEST_F(RegrasDoGuia, FreightCodesOfTheFirstLayouts)
{
    UmDocumentoPorModalidade();
    for (const char* l : {"002", "003", "004"}) ConfereFrete({l, kIndFrtDoGuiaAte2011, kIndFrtDoGuiaAte2011});
}

// 2.0.10: C100 on 2012's table from January, D100 from July ("006"); 2.0.13 to 2.0.17 both.
TEST_F(RegrasDoGuia, FreightCodesOfTheLayouts005To009)
{
    UmDocumentoPorModalidade();
    ConfereFrete({"005", kIndFrtDoGuiaDe2012, kIndFrtDoGuiaAte2011});
    for (const char* l : {"006", "007", "009"}) ConfereFrete({l, kIndFrtDoGuiaDe2012, kIndFrtDoGuiaDe2012});
}

// 2.0.19 and 2.0.20 without own transport; 2.0.22 and 3.0.1 with it in C100 alone, and
// D100 without IND_FRT for the BP-e.
TEST_F(RegrasDoGuia, FreightCodesOfTheLayouts010To013)
{
    UmDocumentoPorModalidade();
    for (const char* l : {"010", "011"}) ConfereFrete({l, kIndFrtDoGuiaDe2012, kIndFrtDoGuiaDe2012});
    for (const char* l : {"012", "013"}) ConfereFrete({l, kIndFrtDoGuiaDe2018, kIndFrtDoGuiaDe2012});
}

// 3.0.3 to 3.1.8.
TEST_F(RegrasDoGuia, FreightCodesOfTheLayouts014To019)
{
    UmDocumentoPorModalidade();
    for (const char* l : {"014", "016", "017", "019"}) ConfereFrete({l, kIndFrtDoGuiaDe2018, kIndFrtDoGuiaDe2012});
}

// SER from Guia 2.0.16 ("009"): "três posições para NF-e, COD_MOD igual a
// "55", de emissão própria ou de terceiros e para NFC-e, COD_MOD igual a "65"
// de emissão própria. Se não existir Série ... informar 000", and for the
// CT-e (57); the CT-e OS (67) from 2.0.20 ("011"). Other models, and every
// model before, keep the series as stored; an invalidated number's too.
TEST_F(RegrasDoGuia, ElectronicDocumentsSeriesInThreePositions)
{
    Documento(9701, "C100", true, "55", "1", 9);
    Documento(9702, "C100", true, "55", nullptr, 9);
    Documento(9703, "C100", false, "55", "12", 9);
    Documento(9704, "C100", true, "01", "1", 9);
    Documento(9705, "C100", true, "65", "3", 9);
    Documento(9711, "D100", true, "57", "1", 9);
    Documento(9712, "D100", false, "57", nullptr, 9);
    Documento(9713, "D100", true, "67", "2", 9);
    Documento(9714, "D100", true, "08", "1", 9);
    Exec("INSERT INTO korvo_mat.inutilizacao_nfe (id_inutilizacao_nfe, codigo_empresa, serie, numero_inicial, numero_final,"
         " data_inutilizacao) VALUES (9721, 1, '5', 9721, 9721, '2025-11-19')");
    Exec("INSERT INTO korvo_fis.cte_inutilizacao (id_cte_inutilizacao, codigo_empresa, serie, numero_inicial, numero_final,"
         " data_inutilizacao) VALUES (9722, 1, '4', 9722, 9722, '2025-11-19')");
    struct Caso {
        const char* leiaute;
        std::map<std::string, std::string> c100, d100;  // SER by NUM_DOC
    };
    const std::map<std::string, std::string> comoGuardadas = {{"9701", "1"}, {"9702", ""}, {"9703", "12"}, {"9704", "1"},
                                                              {"9721", "5"}};
    const std::map<std::string, std::string> emTres = {{"9701", "001"}, {"9702", "000"}, {"9703", "012"}, {"9704", "1"},
                                                       {"9705", "003"}, {"9721", "005"}};
    const Caso casos[] = {
        // 2.0.15: no rule yet (and no NFC-e before 2.0.13, whose note is an NF-e there).
        {"007", {{"9701", "1"}, {"9702", ""}, {"9703", "12"}, {"9704", "1"}, {"9705", "3"}, {"9721", "5"}},
         {{"9711", "1"}, {"9712", ""}, {"9713", "2"}, {"9714", "1"}, {"9722", "4"}}},
        {"008", comoGuardadas, {{"9711", "1"}, {"9712", ""}, {"9713", "2"}, {"9714", "1"}, {"9722", "4"}}},
        {"009", emTres, {{"9711", "001"}, {"9712", "000"}, {"9713", "2"}, {"9714", "1"}, {"9722", "004"}}},
        {"010", emTres, {{"9711", "001"}, {"9712", "000"}, {"9713", "2"}, {"9714", "1"}, {"9722", "004"}}},
        {"011", emTres, {{"9711", "001"}, {"9712", "000"}, {"9713", "002"}, {"9714", "1"}, {"9722", "004"}}},
        {"016", emTres, {{"9711", "001"}, {"9712", "000"}, {"9713", "002"}, {"9714", "1"}, {"9722", "004"}}},
        // From 3.1.2 the invalidated numbers are no lines of their own.
        {"019", {{"9701", "001"}, {"9702", "000"}, {"9703", "012"}, {"9704", "1"}, {"9705", "003"}},
         {{"9711", "001"}, {"9712", "000"}, {"9713", "002"}, {"9714", "1"}}},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.leiaute);
        const auto linhas = Blocos(k.leiaute);
        auto c100 = PorNumero(linhas, "C100", 7), d100 = PorNumero(linhas, "D100", 7);
        for (const auto& [numero, serie] : k.c100) {
            ASSERT_EQ(c100.count(numero), 1u) << "C100 " << numero;
            EXPECT_EQ(c100.at(numero), serie) << "C100 " << numero;
        }
        for (const auto& [numero, serie] : k.d100) {
            ASSERT_EQ(d100.count(numero), 1u) << "D100 " << numero;
            EXPECT_EQ(d100.at(numero), serie) << "D100 " << numero;
        }
        // The demo's own NF-e and CT-e of series "1" the same way.
        const std::string demo = std::string(k.leiaute) >= "009" ? "001" : "1";
        EXPECT_EQ(c100.at("1001"), demo);
        EXPECT_EQ(d100.at("45021"), demo);
    }
}

// D120 stands under D110 and D162 under D160 (level 4 in every Guia): a
// freight note of model 07 with two items has its route under each of them,
// and a freight note of model 08 whose freights have two senders and
// recipients has each one's cargo under its own D160.
TEST_F(RegrasDoGuia, EachChildUnderItsOwnParent)
{
    Documento(9801, "D100", true, "07", "1", 0);
    Exec("INSERT INTO korvo_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_material, codigo_produto,"
         " descricao, unidade_medida, quantidade, valor_unitario, total_item, valor_contabil, cfop, cst_icms) VALUES"
         " (98012, 9801, 2, 2, 'P002', 'Feijão carioca 1kg', 'PCT', 1, 50, 50, 50, 5353, '040')");
    Documento(9802, "D100", true, "08", "1", 0);
    Exec("INSERT INTO korvo_fin.cep (cep, id_cidade) VALUES ('30130010', 3)");
    Exec("UPDATE korvo_ven.entidade SET cep = '30130-010' WHERE id_entidade = 3");
    // The route of the model 07 note; the two freights of the model 08 note:
    // sale 1001 from entity 2 to 3, sale 1002 from entity 2 to 1.
    Exec("INSERT INTO korvo_pec.frete_ctrc (sequencial_nota_saida_frete, sequencial_nota_saida, id_cidade_coleta,"
         " id_cidade_entrega, placa, uf_placa, quempaga, valor_total, id_entidade_remetente, id_entidade_destinatario) VALUES"
         " (9801, NULL, 1, 3, 'ABC1D23', 'SP', 0, 150, NULL, NULL),"
         " (9802, 1, 1, 3, 'ABC1D23', 'SP', 0, 60, 2, 3),"
         " (9802, 2, 1, 1, 'XYZ9K87', 'SP', 0, 40, 2, 1)");
    for (const char* leiaute : {"002", "009", "019"}) {
        SCOPED_TRACE(leiaute);
        const auto linhas = Blocos(leiaute);
        // The documents' lines from their D100 to the next D100 or D500, as record
        // codes, with the document of a D100, the destination of a D160 and the
        // transported document of a D162.
        std::vector<std::string> ordem;
        bool dentro = false;
        for (const std::string& l : linhas) {
            const auto c = Campos(l);
            if (c[0] == "D100") dentro = c[8] == "9801" || c[8] == "9802";
            if (!dentro || c[0] == "D500" || c[0] == "D990") {
                dentro = false;
                continue;
            }
            if (c[0] == "D100") ordem.push_back("D100:" + c[8]);
            else if (c[0] == "D160") ordem.push_back("D160:" + c[5]);
            else if (c[0] == "D162") ordem.push_back("D162:" + c[3]);
            else ordem.push_back(c[0]);
        }
        EXPECT_EQ(ordem, (std::vector<std::string>{"D100:9801", "D110", "D120", "D110", "D120", "D190", "D100:9802", "D130",
                                                   "D130", "D160:19876543000103", "D162:1001", "D160:45321987000184",
                                                   "D162:1002", "D190"}));
        // Each D120 is the route of the note, under each of its items.
        EXPECT_EQ(DoRegistro(linhas, "D120"),
                  (std::vector<std::string>{"|D120|3550308|3106200|ABC1D23|SP|", "|D120|3550308|3106200|ABC1D23|SP|"}));
    }
}

// The keys of the first layouts: a third party's CT-e has none in "002" to
// "004" (Guias 2.0.0 to 2.0.6: "A chave do CT-e de emissão de terceiros não
// pode ser informada"; 2.0.7 requires the own CT-e's alone), its type stays;
// a void document has Exceção 1's fields alone in 2009 and 2010, its key
// joining them for the own NF-e and CT-e from January 2011 ("004").
TEST_F(RegrasDoGuia, KeysOfTheFirstLayouts)
{
    // A cancelled CT-e of the company's own, with the key of its CT-e record.
    Documento(9731, "D100", true, "57", "1", 0);
    Exec("UPDATE korvo_nfe.nota_fiscal SET situacao_nfe = 'C', cod_sit = '02' WHERE id_nota_fiscal = 9731");
    Exec("INSERT INTO korvo_fis.cte (id_cte, codigo_empresa, sequencial_nota_saida, chave_acesso, tipo_cte) VALUES"
         " (9731, 1, 9731, '35251111222333000181570010000097311000097310', 0)");
    const std::string nfeCancelada = "35251111222333000181550010000010081098765360";
    const std::string nfe1001 = "35251111222333000181550010000010011012345677";
    const std::string cteTomado = "41251123456789000195570010000450211045021006";
    const std::string cteEmitido = "35251111222333000181570010000071011007101005";
    const std::string cteCancelado = "35251111222333000181570010000097311000097310";
    struct Caso {
        const char* leiaute;
        std::string c1008, c1001, d45021, d7101, d9731;
    };
    const Caso casos[] = {
        {"002", "", nfe1001, "", cteEmitido, ""},
        {"003", "", nfe1001, "", cteEmitido, ""},
        {"004", nfeCancelada, nfe1001, "", cteEmitido, cteCancelado},
        {"005", nfeCancelada, nfe1001, cteTomado, cteEmitido, cteCancelado},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.leiaute);
        const auto linhas = Blocos(k.leiaute);
        const auto c100 = PorNumero(linhas, "C100", 9), d100 = PorNumero(linhas, "D100", 10);
        EXPECT_EQ(c100.at("1008"), k.c1008);
        EXPECT_EQ(c100.at("1001"), k.c1001);
        EXPECT_EQ(d100.at("45021"), k.d45021);
        EXPECT_EQ(d100.at("7101"), k.d7101);
        EXPECT_EQ(d100.at("9731"), k.d9731);
        // The CT-e taken is of type 0 whether or not its key is written; the cancelled one has no type.
        EXPECT_EQ(PorNumero(linhas, "D100", 13).at("45021"), "0");
        EXPECT_EQ(PorNumero(linhas, "D100", 13).at("9731"), "");
    }
}

namespace {

// The demo's November, assessed and closed, with two freight notes of model
// 07 of the company's own: 9901 with its two items listed, 9902 without
// (its one item is the transport service); and two taken from a carrier:
// 9903 with its item listed (P091, which no other document names), 9904
// without; and two BP-e (model 63): 9905 issued to a passenger whom no other
// document names, 9906 taken from the carrier; each file is read back by the
// content check of its layout.
class Modelo07NosLeiautes : public test::PgDemoTest {
protected:
    void SetUp() override
    {
        PgDemoTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        caminho_ = pasta_.Arquivo("efd_modelo07.txt");
        test::ApuracaoDoMes(Conn());
        test::FechamentoDoMes(Conn());
        Exec("INSERT INTO korvo_mat.material (codigo_material, nome, unidade_medida, tipo_item_efd) VALUES"
             " (90, 'Frete rodoviário', 'UN', '09')");
        Exec("INSERT INTO korvo_ven.produto (codigo_produto, codigo_material, descricao, principal) VALUES"
             " ('P090', 90, 'Frete rodoviário', 1)");
        Exec("INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, sequencial_nota, id_entidade,"
             " modelo, serie, documento, data_emissao, data_saida_entrada, situacao_nfe, cod_sit, emitente, tipo_documento,"
             " categoria, registro_efd, modalidade_frete, valor_total, gerar_registro_item) VALUES"
             " (9901, 1, 'S', 9901, 1, '07', '1', 9901, '2025-11-20 08:00', '2025-11-20 09:00', 'A', '00', 'P', '1', 1,"
             "  'D100', 9, 150, 1),"
             " (9902, 1, 'S', 9902, 1, '07', '1', 9902, '2025-11-21 08:00', '2025-11-21 09:00', 'A', '00', 'P', '1', 1,"
             "  'D100', 9, 80, 0)");
        Exec("INSERT INTO korvo_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_material, codigo_produto,"
             " descricao, unidade_medida, quantidade, valor_unitario, total_item, valor_contabil, cfop, cst_icms) VALUES"
             " (99011, 9901, 1, 90, 'P090', 'Frete rodoviário', 'UN', 1, 100, 100, 100, 5353, '040'),"
             " (99012, 9901, 2, 90, 'P090', 'Frete rodoviário', 'UN', 1, 50, 50, 50, 5353, '040'),"
             " (99021, 9902, 1, 90, 'P090', 'Frete rodoviário', 'UN', 1, 80, 80, 80, 5353, '040')");
        Exec("INSERT INTO korvo_mat.material (codigo_material, nome, unidade_medida, tipo_item_efd) VALUES"
             " (91, 'Frete contratado', 'UN', '09')");
        Exec("INSERT INTO korvo_ven.produto (codigo_produto, codigo_material, descricao, principal) VALUES"
             " ('P091', 91, 'Frete contratado', 1)");
        Exec("INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, sequencial_nota, id_entidade,"
             " modelo, serie, documento, data_emissao, data_saida_entrada, situacao_nfe, cod_sit, emitente, tipo_documento,"
             " categoria, registro_efd, modalidade_frete, valor_total, gerar_registro_item) VALUES"
             " (9903, 1, 'E', 9903, 6, '07', '1', 9903, '2025-11-22 08:00', '2025-11-22 09:00', 'A', '00', 'T', '0', 1,"
             "  'D100', 9, 70, 1),"
             " (9904, 1, 'E', 9904, 6, '07', '1', 9904, '2025-11-23 08:00', '2025-11-23 09:00', 'A', '00', 'T', '0', 1,"
             "  'D100', 9, 60, 0)");
        Exec("INSERT INTO korvo_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_material, codigo_produto,"
             " descricao, unidade_medida, quantidade, valor_unitario, total_item, valor_contabil, cfop, cst_icms) VALUES"
             " (99031, 9903, 1, 91, 'P091', 'Frete contratado', 'UN', 1, 70, 70, 70, 1353, '040'),"
             " (99041, 9904, 1, 91, 'P091', 'Frete contratado', 'UN', 1, 60, 60, 60, 1353, '040')");
        Exec("INSERT INTO korvo_ven.entidade (id_entidade, codigo_entidade, nome, tipo_pessoa, tipo_entidade, cpf_cnpj, uf,"
             " codigo_municipio, contribuinte_icms) VALUES (9905, 9905, 'Passageiro Exemplo', 'F', 'C', '52998224725', 'SP',"
             " 3550308, 0)");
        Exec("INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, sequencial_nota, id_entidade,"
             " modelo, serie, documento, data_emissao, data_saida_entrada, situacao_nfe, cod_sit, emitente, tipo_documento,"
             " categoria, registro_efd, modalidade_frete, valor_total, gerar_registro_item) VALUES"
             " (9905, 1, 'S', 9905, 9905, '63', '1', 9905, '2025-11-24 08:00', '2025-11-24 09:00', 'A', '00', 'P', '1', 1,"
             "  'D100', 9, 45, 0),"
             " (9906, 1, 'E', 9906, 6, '63', '1', 9906, '2025-11-25 08:00', '2025-11-25 09:00', 'A', '00', 'T', '0', 1,"
             "  'D100', 9, 30, 0)");
        Exec("INSERT INTO korvo_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_material, codigo_produto,"
             " descricao, unidade_medida, quantidade, valor_unitario, total_item, valor_contabil, cfop, cst_icms) VALUES"
             " (99051, 9905, 1, 90, 'P090', 'Passagem', 'UN', 1, 45, 45, 45, 5357, '040'),"
             " (99061, 9906, 1, 91, 'P091', 'Passagem', 'UN', 1, 30, 30, 30, 1357, '040')");
    }
    // The layout's file of November of `ano` (the demo moved there), read by the content check.
    test::TConferenciaEFD Conferido(const std::string& leiaute, int ano)
    {
        test::RecuaDemo(Conn(), ano_ - ano);
        ano_ = ano;
        TGeradorEFD g(CatalogoEFD(leiaute));
        g.Entrada.CodigoEmpresa = 1;
        g.Entrada.Empresas = {1};
        g.Entrada.IdApuracaoIcms = 2;
        g.Entrada.DataInicial = EncodeDate(ano, 11, 1);
        g.Entrada.DataFinal = EncodeDate(ano, 11, 30);
        g.Entrada.CaminhoArquivo = caminho_;
        EXPECT_TRUE(g.Executar().ArquivoGerado);
        test::TConferenciaEFD c = test::ConfereEFD(test::ReadFile(caminho_), leiaute);
        EXPECT_TRUE(c.Erros().empty()) << c.Relatorio();
        return c;
    }

    test::PastaTemporaria pasta_;
    std::string caminho_;
    int ano_ = 2025;
};

} // namespace

// D110 as every Guia defines it (COD_ITEM "campo 02 do Registro 0200", VL_OUT
// N with 2 decimals), in a layout of each family: the listed items by their
// codes, the transport service for the note whose items are not listed, each
// declared in 0200 (the service as type 09, genre 00). Every Guia's table has
// D110 and D120 "Não apresentar" in the entries' column (2.0.0, 2.0.6, 2.0.10,
// 2.0.19, 2.0.22, 3.0.8, 3.1.8): the notes taken have their D190 alone, and
// the item only they name is no item of 0200.
TEST_F(Modelo07NosLeiautes, Model07ItemsDeclaredInEachFamilyOfLayouts)
{
    for (const auto& [leiaute, ano] : {std::pair{"019", 2025}, {"012", 2018}, {"007", 2013}, {"003", 2010}}) {
        SCOPED_TRACE(leiaute);
        const test::TConferenciaEFD c = Conferido(leiaute, ano);
        std::vector<std::string> d110, abaixo;  // abaixo: the records under each of the four notes
        std::string documento;
        bool nota = false;
        for (const test::TLinhaEFD& l : c.Linhas()) {
            if (l.Reg() == "D100") {
                documento = l.Campo(9);
                nota = documento >= "9901" && documento <= "9904";
                if (nota) abaixo.push_back(documento + ":" + l.Campo(2) + l.Campo(3));
                continue;
            }
            if (l.Reg()[0] != 'D' || l.Reg() >= "D500") nota = false;
            if (nota) abaixo.push_back(l.Reg());
            if (l.Reg() == "D110") d110.push_back(documento + l.Texto());
        }
        EXPECT_EQ(d110, (std::vector<std::string>{"9901|D110|1|P090|100,00|0,00|", "9901|D110|2|P090|50,00|0,00|",
                                                  "9902|D110|1|SERVICO TRANSPORTE|80,00|0,00|"}));
        // IND_OPER and IND_EMIT of each note, then its records.
        EXPECT_EQ(abaixo, (std::vector<std::string>{"9901:10", "D110", "D110", "D190", "9902:10", "D110", "D190",
                                                    "9903:01", "D190", "9904:01", "D190"}));
        std::map<std::string, std::string> itens;  // TIPO_ITEM and COD_GEN by COD_ITEM
        for (const test::TLinhaEFD* l : c.DoRegistro("0200")) itens[l->Campo(2)] = l->Campo(7) + "|" + l->Campo(10);
        ASSERT_EQ(itens.count("P090"), 1u);
        EXPECT_EQ(itens.at("P090").substr(0, 3), "09|");
        ASSERT_EQ(itens.count("SERVICO TRANSPORTE"), 1u);
        EXPECT_EQ(itens.at("SERVICO TRANSPORTE"), "09|00");
        EXPECT_EQ(itens.count("P091"), 0u) << "an item that only a note taken names";
    }
}

// The BP-e in D100 by D100's Exceção 6, from Guia 2.0.22 ("012") to 3.1.8:
// "Para bilhete de passagem eletrônico (BP-e), modelo 63: no registro D100,
// não devem ser informados os campos COD_PART, SUB, IND_FRT. Os demais campos
// seguirão a obrigatoriedade definida pelo registro. Os BP-e não devem ser
// escriturados nas entradas"; COD_PART "deve existir no campo COD_PART do
// registro 0150, exceto quando se tratar de BP-e", so the passenger whom only
// the BP-e names is no participant of 0150. Each D100 has "pelo menos, um
// registro D190" (D190 of "CÓDIGO 07, 08, 8B, 09, 10, 11, 26, 27, 57, 63 e
// 67"). Guia 2.0.20 ("011") has no BP-e: its D100 is written as any other.
TEST_F(Modelo07NosLeiautes, BpeByTheExceptionOfItsLayout)
{
    struct Caso {
        const char* leiaute;
        int ano;
        std::string codPart, indFrt;  // of the BP-e issued
        bool tomado, passageiro;      // the BP-e taken in D100, the passenger in 0150
    };
    const Caso casos[] = {
        {"011", 2017, "9905", "9", true, true},
        {"012", 2018, "", "", false, false},
        {"019", 2025, "", "", false, false},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.leiaute);
        const test::TConferenciaEFD c = Conferido(k.leiaute, k.ano);
        std::map<std::string, std::vector<std::string>> bpe;  // by NUM_DOC: D100's fields 2 to 8 and 17, then its children
        std::string documento;
        for (const test::TLinhaEFD& l : c.Linhas()) {
            if (l.Reg() == "D100") {
                documento = l.Campo(5) == "63" ? l.Campo(9) : "";
                if (!documento.empty())
                    bpe[documento].push_back(l.Campo(2) + "|" + l.Campo(3) + "|" + l.Campo(4) + "|" + l.Campo(5) + "|" +
                                             l.Campo(6) + "|" + l.Campo(7) + "|" + l.Campo(8) + "|" + l.Campo(17));
            } else if (l.Reg()[0] != 'D' || l.Reg() >= "D500") {
                documento.clear();
            } else if (!documento.empty()) {
                bpe[documento].push_back(l.Texto());
            }
        }
        ASSERT_EQ(bpe.count("9905"), 1u);
        EXPECT_EQ(bpe.at("9905"), (std::vector<std::string>{"1|0|" + k.codPart + "|63|00|1||" + k.indFrt,
                                                             "|D190|040|5357|0,00|45,00|0,00|0,00|0,00||"}));
        EXPECT_EQ(bpe.count("9906"), k.tomado ? 1u : 0u) << "the BP-e taken";
        if (k.tomado) {
            EXPECT_EQ(bpe.at("9906"), (std::vector<std::string>{"0|1|6|63|00|1||9", "|D190|040|1357|0,00|30,00|0,00|0,00|0,00||"}));
        }
        std::set<std::string> participantes;
        for (const test::TLinhaEFD* l : c.DoRegistro("0150")) participantes.insert(l->Campo(2));
        EXPECT_EQ(participantes.count("9905"), k.passageiro ? 1u : 0u) << "the passenger in 0150";
        EXPECT_EQ(participantes.count("6"), 1u) << "the carrier, which the notes taken name";
    }
}
