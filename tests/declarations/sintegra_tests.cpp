#include "declarations/engine/U_GeradorSintegra.h"
#include "frame/dados/U_RegistroFixo.h"
#include "declarations/windows/U_ExportacaoSintegra.h"
#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/TextFile.h"
#include "support/Files.h"
#include "support/Layout.h"
#include "support/PgTest.h"
#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/DataControls.h"
#include "ui/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

using namespace korvo;

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Linhas(const std::string& caminho) { return test::Linhas(test::ReadFile(caminho)); }

std::vector<std::string> DoTipo(const std::vector<std::string>& linhas, const std::string& tipo)
{
    std::vector<std::string> r;
    for (const std::string& l : linhas)
        if (l.rfind(tipo, 0) == 0) r.push_back(l);
    return r;
}

int Caracteres(const std::string& s)
{
    int n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// A line assembled field by field, as the register tables give them.
std::string L(std::initializer_list<std::string> campos)
{
    std::string r;
    for (const std::string& c : campos) r += c;
    return r;
}
std::string B(int n) { return std::string(static_cast<size_t>(n), ' '); }
std::string Z(int n) { return std::string(static_cast<size_t>(n), '0'); }
std::string Txt(const std::string& s, int n) { return s + B(n - Caracteres(s)); }
std::string Num(const std::string& s, int n) { return Z(n - static_cast<int>(s.size())) + s; }

// A small company in SP with one partner of each kind; documents are added per test.
const char* const kBase = R"(
INSERT INTO korvo_mat.estado (uf, nome) VALUES ('SP', 'São Paulo'), ('RJ', 'Rio de Janeiro'), ('MS', 'Mato Grosso do Sul'),
       ('EX', 'Exterior');
INSERT INTO korvo_fin.cidade (id_cidade, nome, uf, codigo_municipio_ibge) VALUES (1, 'São Paulo', 'SP', 3550308);
INSERT INTO korvo_fin.cep (cep, id_cidade) VALUES ('01310100', 1);
INSERT INTO korvo_fis.empresa (codigo_empresa, razao_social, cgc, tipo_pessoa, inscricao_estadual, uf, codigo_municipio,
       endereco, numero, bairro, cep, fone, fax, diretor)
VALUES (1, 'Comercial Teste Ltda', '11.222.333/0001-81', 'J', '110.042.490.114', 'SP', 3550308,
        'Avenida Paulista', '1000', 'Bela Vista', '01310-100', '(11) 3333-4444', '(11) 3333-5555', 'Ana Diretora');
INSERT INTO korvo_ven.entidade (id_entidade, codigo_entidade, nome, tipo_pessoa, tipo_entidade, cpf_cnpj, rg_inscricao, uf,
       codigo_municipio) VALUES
    (1, 10, 'Cliente Carioca S.A.', 'J', 'J', '33.214.567/0001-10', '87.654.321', 'RJ', 3304557),
    (2, 20, 'Maria Souza', 'F', 'F', '123.456.789-09', NULL, 'SP', 3550308),
    (3, 30, 'Importadora Externa', 'J', 'J', NULL, NULL, 'EX', NULL),
    (4, 40, 'Fornecedor Paulista Ltda', 'J', 'J', '55667788000186', '112.233.445.119', 'SP', 3550308);
INSERT INTO korvo_mat.material (codigo_material, nome, unidade_medida, ncm) VALUES
    (1, 'Arroz tipo 1 5kg', 'PCT', '10063021'), (2, 'Feijão carioca 1kg', 'PCT', '07133319');
INSERT INTO korvo_ven.produto (codigo_produto, codigo_material, descricao, principal, sequencial_produto) VALUES
    ('P001', 1, 'Arroz tipo 1 5kg', 1, 1), ('P002', 2, 'Feijão carioca 1kg', 1, 2);
)";

class Sintegra : public test::PgTest {
protected:
    // Its files, in a folder of its own.
    korvo::test::PastaTemporaria temporaria_;
    void SetUp() override
    {
        PgTest::SetUp();
        if (!Conn()) return;
        Exec(kBase);
        pasta = temporaria_.caminho / ("sintegra_" + DbName());
        fs::remove_all(pasta);
        fs::create_directories(pasta);
        pedido.Empresa = 1;
        pedido.DataInicial = EncodeDate(2025, 11, 1);
        pedido.DataFinal = EncodeDate(2025, 11, 30);
        pedido.Arquivo = (pasta / "Sintegra-11.txt").string();
        o.UfEmpresa = "SP";
    }
    void TearDown() override
    {
        fs::remove_all(pasta);
        PgTest::TearDown();
    }
    // A document of one item; the item's values are given as column = value pairs.
    void Nota(int id, char tipo, int entidade, int documento, const std::string& data, const std::string& colunasItem,
              const std::string& valoresItem, const std::string& colunasNota = "", const std::string& valoresNota = "")
    {
        Exec("INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, id_entidade, modelo, serie, documento,"
             " especie, data_emissao, data_saida_entrada, valor_total" + colunasNota + ") VALUES (" + std::to_string(id) +
             ", 1, '" + tipo + "', " + std::to_string(entidade) + ", '55', '1', " + std::to_string(documento) +
             ", 'NFE', '" + data + "', '" + data + "', 0" + valoresNota + ")");
        Item(id, 1, colunasItem, valoresItem);
    }
    void Item(int nota, int numero, const std::string& colunas, const std::string& valores)
    {
        Exec("INSERT INTO korvo_nfe.item_nota (id_nota_fiscal, numero_item, cst_icms" + colunas + ") VALUES (" +
             std::to_string(nota) + ", " + std::to_string(numero) + ", '000'" + valores + ")");
    }
    std::vector<std::string> Gera()
    {
        resultado = TGeradorSintegra(pedido, o).Executar();
        EXPECT_TRUE(resultado.ArquivoGerado) << resultado.Recusa;
        return Linhas(pedido.Arquivo);
    }

    fs::path pasta;
    TPedidoDeclaracao pedido;
    TOpcoesSintegra o;
    TResultadoSintegra resultado;
};

// Registers 10, 11 and 90 of the head company, as the register tables place their fields.
const std::string k10 = L({"10", Txt("11222333000181", 14), Txt("110042490114", 14), Txt("Comercial Teste Ltda", 35),
                          Txt("São Paulo", 30), "SP", "1133335555", "20251101", "20251130", "3", "3", "1"});
const std::string k11 = L({"11", Txt("Avenida Paulista 1000", 34), "00000", Txt("S/N", 22), Txt("Bela Vista", 15),
                          "01310100", Txt("Ana Diretora", 28), "001133334444"});

std::string R90(const std::map<std::string, int>& t, int geral)
{
    auto par = [&](const std::string& tipo) {
        auto i = t.find(tipo);
        return tipo + Num(std::to_string(i == t.end() ? 0 : i->second), 8);
    };
    const std::string cab = L({"90", Txt("11222333000181", 14), Txt("110042490114", 14)});
    return cab + par("50") + par("51") + par("53") + par("54") + par("60") + par("61") + par("70") + par("71") +
           par("74") + B(5) + "2" + "\n" + cab + par("75") + par("76") + par("77") + par("85") + par("86") + par("88") +
           "99" + Num(std::to_string(geral), 8) + B(25) + "2";
}

TEST_F(Sintegra, EmptyPeriodHoldsTheMasterRegistersAndTheTotals)
{
    const std::vector<std::string> l = Gera();
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[0], k10);
    EXPECT_EQ(l[1], k11);
    const std::string r90 = R90({}, 4);
    EXPECT_EQ(l[2] + "\n" + l[3], r90);
    // CR LF between the lines, none after the last.
    const std::string bytes = test::ReadFile(pedido.Arquivo);
    EXPECT_NE(bytes.back(), '\n');
    EXPECT_EQ(bytes.back(), '2');
    size_t crlf = 0;
    for (size_t p = bytes.find("\r\n"); p != std::string::npos; p = bytes.find("\r\n", p + 2)) ++crlf;
    EXPECT_EQ(crlf, 3u);
    EXPECT_EQ(resultado.Totais.at("99"), 4);
}


// Two items of one output document with different CFOPs and rates, an entry
// of a natural person issued by the supplier and a cancelled export: register
// 50 per CFOP and rate, the entry's issuer "T", the cancelled document with
// its model, series and number and nothing else.
class SintegraDocumentos : public Sintegra {
protected:
    void SetUp() override
    {
        Sintegra::SetUp();
        if (!Conn()) return;
        const std::string c = ", codigo_produto, descricao, quantidade, total_item, valor_contabil, cfop, aliquota_icms,"
                              " base_calculo_icms, valor_icms, valor_icms_isentas, valor_icms_outras";
        Nota(100, 'S', 1, 1234567, "2025-11-05", c, ", 'P001', 'Arroz', 10, 1000, 1000, 6102, 12, 1000, 120, 0, 0");
        Item(100, 2, c, ", 'P002', 'Feijão', 5, 500, 500, 6403, 17.5, 400, 70, 0, 100");
        Nota(101, 'E', 2, 123, "2025-11-10", c, ", 'P001', 'Arroz', 2, 200, 200, 1102, 0, 0, 0, 200, 0");
        Exec("UPDATE korvo_nfe.nota_fiscal SET serie = NULL WHERE id_nota_fiscal = 101");
        Nota(102, 'S', 3, 77, "2025-11-20", c, ", 'P002', 'Feijão', 1, 50, 50, 7101, 0, 0, 0, 0, 50");
        Exec("UPDATE korvo_nfe.nota_fiscal SET situacao_nfe = 'C' WHERE id_nota_fiscal = 102");
        // The entry was issued by the supplier.
        Exec("UPDATE korvo_nfe.nota_fiscal SET emitente = 'T' WHERE id_nota_fiscal = 101");
    }
};

const std::string k50a = L({"50", "33214567000110", Txt("87654321", 14), "20251105", "RJ", "55", "1  ", "234567", "6102", "P",
                           "0000000100000", "0000000100000", "0000000012000", Z(13), Z(13), "1200", "N"});
const std::string k50b = L({"50", "33214567000110", Txt("87654321", 14), "20251105", "RJ", "55", "1  ", "234567", "6403", "P",
                           "0000000050000", "0000000040000", "0000000007000", Z(13), "0000000010000", "1750", "N"});
const std::string k50c = L({"50", "00012345678909", Txt("ISENTO", 14), "20251110", "SP", "55", "1  ", "000123", "1102", "T",
                           "0000000020000", Z(13), Z(13), "0000000020000", Z(13), "0000", "N"});
const std::string k50d = L({"50", Z(14), B(14), Z(8), B(2), "55", "1  ", "000077", "0000", B(1), Z(13), Z(13), Z(13), Z(13),
                           Z(13), "0000", "S"});

TEST_F(SintegraDocumentos, Register50HasOneLinePerDocumentCfopAndRate)
{
    const std::vector<std::string> l = Gera();
    const std::vector<std::string> r50 = DoTipo(l, "50");
    ASSERT_EQ(r50.size(), 4u);
    EXPECT_EQ(r50[0], k50a);
    EXPECT_EQ(r50[1], k50b);
    EXPECT_EQ(r50[2], k50c);
    EXPECT_EQ(r50[3], k50d);
    // The totals: four 50 lines, and with 10, 11 and the two 90 lines a grand total of 8.
    EXPECT_EQ(l[l.size() - 2] + "\n" + l.back(), R90({{"50", 4}}, 8));
}

TEST_F(SintegraDocumentos, MovementAndPartnerStateChooseTheDocuments)
{
    struct Caso { const char* nome; bool entradas, saidas; std::string uf; std::vector<std::string> linhas; } casos[] = {
        {"Entrada", true, false, "", {k50c}},
        {"Saída", false, true, "", {k50a, k50b, k50d}},
        {"Ambos, RJ", true, true, "RJ", {k50a, k50b}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        o.Entradas = c.entradas;
        o.Saidas = c.saidas;
        o.UfParceiro = c.uf;
        EXPECT_EQ(DoTipo(Gera(), "50"), c.linhas);
    }
}

TEST_F(SintegraDocumentos, Register54And75WithTheOptionAndTheCfopSideFile)
{
    // An entry item without CFOP, and a description of two lines.
    Exec("UPDATE korvo_nfe.item_nota SET cfop = 0, descricao = E'ABC\\r\\nDEF', codigo_produto = 'P009'"
         " WHERE id_nota_fiscal = 101");
    // A side file of an earlier run is replaced.
    std::ofstream(ArquivoInconsistencia54(pedido.Arquivo)) << "antiga\r\n";
    o.Registros54e75 = true;
    const std::vector<std::string> l = Gera();
    const std::vector<std::string> r54 = DoTipo(l, "54");
    ASSERT_EQ(r54.size(), 4u);
    // The cancelled document: one line with its model, series and number, zeros and blanks elsewhere.
    EXPECT_EQ(r54[0], L({"54", Z(14), "55", "1  ", "000077", "0000", B(3), "000", B(14), Z(11), Z(12), Z(12), Z(12), Z(12),
                         Z(12), "0000"}));
    EXPECT_EQ(r54[1], L({"54", "00012345678909", "55", "1  ", "000123", "0000", "000", "001", Txt("P009", 14), "00000002000",
                         "000000020000", Z(12), Z(12), Z(12), Z(12), "0000"}));
    EXPECT_EQ(r54[2], L({"54", "33214567000110", "55", "1  ", "234567", "6102", "000", "001", Txt("P001", 14), "00000010000",
                         "000000100000", Z(12), "000000100000", Z(12), Z(12), "1200"}));
    EXPECT_EQ(r54[3], L({"54", "33214567000110", "55", "1  ", "234567", "6403", "000", "002", Txt("P002", 14), "00000005000",
                         "000000050000", Z(12), "000000040000", Z(12), Z(12), "1750"}));
    const std::vector<std::string> r75 = DoTipo(l, "75");
    ASSERT_EQ(r75.size(), 3u);
    EXPECT_EQ(r75[0], L({"75", "20251101", "20251130", Txt("P001", 14), Txt("", 8), Txt("Arroz", 53), Txt("", 6), "00000",
                         "1200", "00000", Z(13)}));
    EXPECT_EQ(r75[2], L({"75", "20251101", "20251130", Txt("P009", 14), Txt("", 8), Txt("ABC DEF", 53), Txt("", 6), "00000",
                         "0000", "00000", Z(13)}));
    // The cancelled document's zeroed CFOP is no inconsistency.
    EXPECT_EQ(Linhas(ArquivoInconsistencia54(pedido.Arquivo)),
              std::vector<std::string>{"REGISTRO: 54 ORIGEM: ENTRADA NOTA: 000123 SERIE: 1   NATUREZA OPERAÇÃO: 0000 "
                                       "SITUAÇÃO TRIBUTÁRIA: 000"});
    EXPECT_EQ(l[l.size() - 2] + "\n" + l.back(), R90({{"50", 4}, {"54", 4}, {"75", 3}}, 15));

    // The option off again: no 54 or 75 line, their totals 0, the side file left as it was.
    o.Registros54e75 = false;
    const std::vector<std::string> sem = Gera();
    EXPECT_TRUE(DoTipo(sem, "54").empty());
    EXPECT_TRUE(DoTipo(sem, "75").empty());
    EXPECT_EQ(sem[sem.size() - 2] + "\n" + sem.back(), R90({{"50", 4}}, 8));
    EXPECT_TRUE(fs::exists(ArquivoInconsistencia54(pedido.Arquivo)));
}

// Line ends, tabs, DEL and a C1 control in the head company's name, street,
// district and director and in an item's description: each is one blank of
// its field, cut or padded to the field's width as the register's table says
// (a bar stays: it separates nothing here), so the file keeps its lines, each
// of 126 characters, and nothing of theirs starts a line.
TEST_F(SintegraDocumentos, HostileTextsStayInsideTheirFields)
{
    Exec("UPDATE korvo_nfe.item_nota SET descricao = 'Arroz', codigo_produto = 'P009' WHERE id_nota_fiscal = 101");
    o.Registros54e75 = true;
    const std::vector<std::string> comum = Gera();
    Exec(R"(UPDATE korvo_fis.empresa SET razao_social = E'Comercial\r\n90FORGED\tTeste\x7FLtda\u0085',
       endereco = E'Avenida\r\n11FORGED', bairro = E'Bela\tVista\r\n10X\x7F', diretor = E'Ana\u0085Diretora'
 WHERE codigo_empresa = 1;
UPDATE korvo_nfe.item_nota SET descricao = E'Arroz\t|75FORGED\x7F\u0085 tipo 1\r\n75FORGED' WHERE id_nota_fiscal = 101;)");
    const std::vector<std::string> l = Gera();

    std::vector<std::string> esperado = comum;
    esperado[0] = L({"10", Txt("11222333000181", 14), Txt("110042490114", 14), Txt("Comercial  90FORGED Teste Ltda", 35),
                     Txt("São Paulo", 30), "SP", "1133335555", "20251101", "20251130", "3", "3", "1"});
    // The district is cut to its 15 characters before its DEL; the director's C1 control is its one blank.
    esperado[1] = L({"11", Txt("Avenida  11FORGED 1000", 34), "00000", Txt("S/N", 22), Txt("Bela Vista  10X", 15),
                     "01310100", Txt("Ana Diretora", 28), "001133334444"});
    // Register 75 joins a description's lines with one blank, as before.
    const std::string r75 = L({"75", "20251101", "20251130", Txt("P009", 14), B(8),
                               Txt("Arroz |75FORGED   tipo 1 75FORGED", 53), B(6), "00000", "0000", "00000", Z(13)});
    size_t trocadas = 0;
    for (std::string& x : esperado)
        if (x.rfind("75", 0) == 0 && x.substr(18, 14) == Txt("P009", 14)) {
            x = r75;
            ++trocadas;
        }
    EXPECT_EQ(trocadas, 1u);
    EXPECT_EQ(l, esperado);
    for (const std::string& x : l) EXPECT_EQ(Caracteres(x), 126) << x;
    const std::string bytes = test::ReadFile(pedido.Arquivo);
    EXPECT_TRUE(test::SoQuebrasDeLinha(bytes));
    EXPECT_NE(bytes.back(), '\n');
}

// A value that does not fit is refused with the register and the field named
// as the manual names them and the value shown, and the file of an earlier
// run stays as it was: a negative amount, a negative accounting total (never
// written as its absolute value) and an amount wider than its field.
TEST_F(SintegraDocumentos, AValueThatDoesNotFitIsRefusedAndLeavesTheEarlierFile)
{
    struct Caso { const char* coluna; const char* valor; const char* mensagem; } casos[] = {
        {"base_calculo_icms", "-10",
         "Registro 50, campo 12 (Base de cálculo do ICMS): valor negativo (\"-0000000001000\") não cabe no campo."},
        {"valor_contabil", "-6063",
         "Registro 50, campo 11 (Valor total): valor negativo (\"-0000000606300\") não cabe no campo."},
        {"valor_contabil", "123456789012.34",
         "Registro 50, campo 11 (Valor total): o valor \"12345678901234\" tem 14 caracteres; o campo tem 13."},
    };
    std::ofstream(pedido.Arquivo, std::ios::binary) << "anterior";
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensagem);
        Exec(std::string("UPDATE korvo_nfe.item_nota SET ") + c.coluna + " = " + c.valor + " WHERE id_nota_fiscal = 101");
        try {
            TGeradorSintegra(pedido, o).Executar();
            ADD_FAILURE() << "no refusal";
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()), c.mensagem);
        }
        EXPECT_EQ(test::ReadFile(pedido.Arquivo), "anterior");
        EXPECT_EQ(std::distance(fs::directory_iterator(pasta), fs::directory_iterator()), 1);
        EXPECT_FALSE(Db().InTransaction());  // the run's transaction went with it
        Exec(std::string("UPDATE korvo_nfe.item_nota SET ") + c.coluna + " = 200 WHERE id_nota_fiscal = 101");
    }
}

// The run reads in a transaction of its own that ends with it, planning
// without just-in-time compilation only inside it; inside a transaction of
// the caller's it leaves that one open.
TEST_F(SintegraDocumentos, TheRunsTransactionEndsWithTheRun)
{
    const std::string jit = Scalar("SHOW jit");
    o.Registros54e75 = true;
    const std::vector<std::string> l = Gera();
    EXPECT_EQ(DoTipo(l, "54").size(), 4u);
    EXPECT_FALSE(Db().InTransaction());
    EXPECT_EQ(Scalar("SHOW jit"), jit);
    Db().StartTransaction();
    EXPECT_EQ(Gera(), l);
    EXPECT_TRUE(Db().InTransaction());
    EXPECT_EQ(Scalar("SHOW jit"), jit);
    Db().Rollback();
}

// A cancelled document of two CFOPs with IPI: one line in register 50, one in
// 51 and one in 54, each with the situation "S" and only model, series and
// number kept.
TEST_F(SintegraDocumentos, ACancelledDocumentIsZeroedInEveryRegisterItReaches)
{
    Exec("UPDATE korvo_nfe.item_nota SET vlr_ipi_item = 5 WHERE id_nota_fiscal = 102");
    Item(102, 2, ", codigo_produto, quantidade, total_item, valor_contabil, cfop, vlr_ipi_item",
         ", 'P001', 1, 30, 30, 7102, 3");
    o.Registros54e75 = true;
    const std::vector<std::string> l = Gera();
    std::vector<std::string> r50;
    for (const std::string& x : DoTipo(l, "50"))
        if (x.substr(45, 6) == "000077") r50.push_back(x);
    EXPECT_EQ(r50, std::vector<std::string>{k50d});
    EXPECT_EQ(DoTipo(l, "51"), std::vector<std::string>{L({"51", Z(14), B(14), Z(8), B(2), "1  ", "000077", "0000", Z(13),
                                                            Z(13), Z(13), Z(13), B(20), "S"})});
    std::vector<std::string> r54;
    for (const std::string& x : DoTipo(l, "54"))
        if (x.substr(21, 6) == "000077") r54.push_back(x);
    EXPECT_EQ(r54, std::vector<std::string>{L({"54", Z(14), "55", "1  ", "000077", "0000", B(3), "000", B(14), Z(11), Z(12),
                                               Z(12), Z(12), Z(12), Z(12), "0000"})});
}

// A cancelled transport document (register 70) and a cancelled
// telecommunication bill (register 76) keep none of their amounts, as the
// document registers; their situation says "S".
TEST_F(Sintegra, CancelledTransportAndServiceDocumentsHaveTheirAmountsZeroed)
{
    const std::string c = ", cfop, valor_contabil, base_calculo_icms, valor_icms, valor_icms_isentas, valor_icms_outras,"
                          " aliquota_icms, isenta_valor_contabil";
    Nota(200, 'S', 1, 555, "2025-11-14", c, ", 6353, 300, 300, 36, 0, 0, 12, 0");
    Nota(201, 'S', 2, 888, "2025-11-18", c, ", 5303, 150, 100, 18, 20, 30, 18, 0");
    Exec("UPDATE korvo_nfe.nota_fiscal SET modelo = '57', especie = 'CTE' WHERE id_nota_fiscal = 200;"
         "UPDATE korvo_nfe.nota_fiscal SET modelo = '22', especie = 'NFST' WHERE id_nota_fiscal = 201;"
         "UPDATE korvo_nfe.nota_fiscal SET situacao_nfe = 'C';"
         "UPDATE korvo_nfe.item_nota SET codigo_produto = 'SRV1', quantidade = 3, total_item = 150, valor_desconto = 5"
         " WHERE id_nota_fiscal = 201");
    const std::vector<std::string> l = Gera();
    EXPECT_EQ(DoTipo(l, "70"), std::vector<std::string>{L({"70", "33214567000110", Txt("87654321", 14), "20251114", "RJ",
                                                            "57", "1", "  ", "000555", "6353", Z(13), Z(14), Z(14), Z(14),
                                                            Z(14), "2", "S"})});
    EXPECT_EQ(DoTipo(l, "76"), std::vector<std::string>{L({"76", "00012345678909", Txt("ISENTO", 14), "22", "1 ", "  ",
                                                            "0000000888", "5303", "1", "20251118", "SP", Z(13), Z(13),
                                                            Z(12), Z(12), Z(12), "18", "S"})});
    // Its item (register 77) keeps its identification and none of its quantity and amounts.
    EXPECT_EQ(DoTipo(l, "77"), std::vector<std::string>{L({"77", "00012345678909", "22", "1 ", "  ", "0000000888", "5303",
                                                            "1", "001", Txt("SRV1", 11), Z(13), Z(12), Z(12), Z(12), "18",
                                                            Z(14), Z(10)})});
}

// A partner is a person, declared "ISENTO", when its entity kind or its
// person type says "F" (the DIEF's rule); a customer or a company keeps its
// registration.
TEST_F(Sintegra, APartnerWhoseKindOrPersonTypeIsFIsDeclaredExempt)
{
    const struct {
        const char* tipoEntidade;
        const char* tipoPessoa;
        std::string inscricao;
    } casos[] = {
        {"F", "F", Txt("ISENTO", 14)},
        {"C", "F", Txt("ISENTO", 14)},
        {"F", "J", Txt("ISENTO", 14)},
        {"C", "J", Txt("998877665", 14)},
        {"J", "J", Txt("998877665", 14)},
    };
    int n = 0;
    for (const auto& c : casos) {
        const std::string id = std::to_string(50 + n);
        Exec("INSERT INTO korvo_ven.entidade (id_entidade, codigo_entidade, nome, tipo_pessoa, tipo_entidade, cpf_cnpj,"
             " rg_inscricao, uf) VALUES (" + id + ", " + id + ", 'Parceiro', '" + c.tipoPessoa + "', '" + c.tipoEntidade +
             "', '98765432000198', '99.887.766-5', 'RJ')");
        Nota(300 + n, 'S', 50 + n, 900 + n, "2025-11-05", ", cfop, valor_contabil", ", 6102, 10");
        ++n;
    }
    const std::vector<std::string> r50 = DoTipo(Gera(), "50");
    ASSERT_EQ(r50.size(), std::size(casos));
    for (size_t i = 0; i < r50.size(); ++i) {
        SCOPED_TRACE(std::string(casos[i].tipoEntidade) + casos[i].tipoPessoa);
        EXPECT_EQ(r50[i].substr(45, 6), "000" + std::to_string(900 + i));
        EXPECT_EQ(r50[i].substr(16, 14), casos[i].inscricao);
    }
}

// The head company's registers need its identification: a missing CEP or
// name is refused, and so are a CNPJ and a registration (registers 10 and 90
// carry the declarant's, whose check digits the validator computes) that are
// missing or have wrong digits.
TEST_F(Sintegra, AHeadCompanyWithoutItsSettingsIsRefused)
{
    struct Caso { const char* ajuste; const char* mensagem; } casos[] = {
        {"cep = NULL", "Informe o CEP da empresa no seu cadastro."},
        {"razao_social = ''", "Informe a razão social da empresa no seu cadastro."},
        {"cgc = ''", "Informe o CNPJ da empresa no seu cadastro."},
        // Without a CNPJ the company has no group: the CNPJ is asked for before a document is read.
        {"cgc = NULL", "Informe o CNPJ da empresa no seu cadastro."},
        {"inscricao_estadual = NULL", "Informe a inscrição estadual da empresa no seu cadastro."},
        {"inscricao_estadual = ' '", "Informe a inscrição estadual da empresa no seu cadastro."},
        {"cgc = '11.222.333/0001-82'",
         "Corrija o CNPJ da empresa no seu cadastro: 11.222.333/0001-82 não tem os dígitos verificadores de um CNPJ."},
        {"inscricao_estadual = '110.042.490.115'",
         "Corrija a inscrição estadual da empresa no seu cadastro: 110.042.490.115 não tem os dígitos verificadores de "
         "uma inscrição de SP."},
    };
    std::ofstream(pedido.Arquivo, std::ios::binary) << "anterior";
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.ajuste);
        Exec("CREATE TEMP TABLE antes AS SELECT * FROM korvo_fis.empresa WHERE codigo_empresa = 1");
        Exec(std::string("UPDATE korvo_fis.empresa SET ") + c.ajuste + " WHERE codigo_empresa = 1");
        const TResultadoSintegra r = TGeradorSintegra(pedido, o).Executar();
        EXPECT_FALSE(r.ArquivoGerado);
        EXPECT_EQ(r.Recusa, c.mensagem);
        EXPECT_EQ(test::ReadFile(pedido.Arquivo), "anterior");
        EXPECT_EQ(std::distance(fs::directory_iterator(pasta), fs::directory_iterator()), 1);
        Exec("UPDATE korvo_fis.empresa e SET cep = a.cep, razao_social = a.razao_social, cgc = a.cgc,"
             " inscricao_estadual = a.inscricao_estadual FROM antes a WHERE e.codigo_empresa = 1; DROP TABLE antes");
    }
}

// Transport documents: a voided number, and one output transport document
// that covers no invoice (the side file names it).
TEST_F(Sintegra, TransportDocumentsAndTheirSideFile)
{
    Exec("INSERT INTO korvo_fis.cte_inutilizacao (id_cte_inutilizacao, codigo_empresa, serie, numero_inicial, numero_final,"
         " data_inutilizacao) VALUES (1, 1, '1', 1234567, 1234567, '2025-11-12')");
    Nota(200, 'S', 1, 555, "2025-11-14", ", cfop, valor_contabil, base_calculo_icms, valor_icms, aliquota_icms",
         ", 6353, 300, 300, 36, 12");
    Exec("UPDATE korvo_nfe.nota_fiscal SET modelo = '57', especie = 'CTE' WHERE id_nota_fiscal = 200");
    const std::vector<std::string> l = Gera();
    const std::vector<std::string> r70 = DoTipo(l, "70");
    ASSERT_EQ(r70.size(), 2u);
    EXPECT_EQ(r70[0], L({"70", Z(14), B(14), "20251112", "  ", "08", "1", "  ", "123456", "0000", Z(13), Z(14), Z(14), Z(14),
                         Z(14), "0", "4"}));
    EXPECT_EQ(r70[1], L({"70", "33214567000110", Txt("87654321", 14), "20251114", "RJ", "57", "1", "  ", "000555", "6353",
                         "0000000030000", "00000000030000", "00000000003600", Z(14), Z(14), "2", "N"}));
    const std::vector<std::string> r71 = DoTipo(l, "71");
    ASSERT_EQ(r71.size(), 1u);
    EXPECT_EQ(r71[0], L({"71", "33214567000110", Txt("87654321", 14), "20251114", "RJ", "08", "1", "  ", "000555", "RJ",
                         "33214567000110", Txt("87654321", 14), "20251114", "57", "1  ", "000555", "00000000030000",
                         B(12)}));
    EXPECT_EQ(Linhas(ArquivoInconsistencia71(pedido.Arquivo)),
              std::vector<std::string>{"CTRC SEM NOTA FISCAL(SAIDA) QUE ACOBERTA A CARGA TRANSPORTADA NÚMERO CTRC: 000555"});
    EXPECT_EQ(l[l.size() - 2] + "\n" + l.back(), R90({{"70", 2}, {"71", 1}}, 7));
}

// An indirect export: register 85 takes its nature from the data, and register
// 86 details the invoice; numbers with letters and punctuation are read by their digits.
TEST_F(Sintegra, ExportsWriteRegister85WithTheNatureOfTheDataAndRegister86)
{
    Exec(R"(INSERT INTO korvo_mat.pais (id_pais, nome, codigo_bacen) VALUES (1, 'Argentina', '0639');
INSERT INTO korvo_ven.pedido (numero_pedido, codigo_empresa) VALUES (1, 1);
INSERT INTO korvo_mat.nota_saida (sequencial_nota, codigo_empresa, serie, numero, data_emissao, numero_pedido)
VALUES (300, 1, '1', 4321, '2025-11-18', 1);
INSERT INTO korvo_ven.invoice (id_invoice, codigo_empresa, numero_invoice, tipo_declaracao_exp, numero_declaracao_exp,
       data_declaracao_exp, numero_re, numero_bl, data_bl, data_averbacao_sd, id_pais_destino, data_aprovacao_documento)
VALUES (1, 1, 'INV-1', 0, '25/1234567-8', '2025-11-17', 'RE 25-123.456/001', 'BL-99', '2025-11-19', '2025-11-21', 1,
        '2025-11-16');
INSERT INTO korvo_ven.container (id_container, id_invoice, numero_pedido, exportacao_indireta) VALUES (1, 1, 1, 1);)");
    Nota(300, 'S', 3, 4321, "2025-11-18", ", codigo_produto, quantidade, valor_unitario, total_item, valor_contabil, cfop",
         ", 'P001', 100, 2.5, 250, 250, 7101", ", sequencial_nota", ", 300");
    const std::vector<std::string> l = Gera();
    EXPECT_EQ(DoTipo(l, "85"), std::vector<std::string>{L({"85", "02512345678", "20251117", "2", "025123456001",
                                                            "20251116", Txt("BL-99", 16), "20251119", "99", "0639",
                                                            Z(8), "20251121", "004321", "20251118", "55", "1  ", B(19)})});
    EXPECT_EQ(DoTipo(l, "86"), std::vector<std::string>{L({"86", "025123456001", "20251116", "11222333000181",
                                                            Txt("110042490114", 14), "SP", "004321", "20251118", "55",
                                                            "1  ", Txt("P001", 14), "00000100000", "000000002500",
                                                            "000000025000", "1", B(5)})});
    EXPECT_EQ(l[l.size() - 2] + "\n" + l.back(), R90({{"50", 1}, {"85", 1}, {"86", 1}}, 7));

    // A date the invoice lacks is blanks; one its form cannot hold stops the
    // run, and the earlier file stays.
    Exec("UPDATE korvo_ven.invoice SET data_bl = NULL");
    EXPECT_EQ(DoTipo(Gera(), "85").at(0).substr(58, 8), B(8));
    std::ofstream(pedido.Arquivo, std::ios::binary) << "anterior";
    Exec("UPDATE korvo_ven.invoice SET data_declaracao_exp = '10000-11-17'");
    try {
        TGeradorSintegra(pedido, o).Executar();
        ADD_FAILURE() << "no refusal";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Registro 85, campo 03 (Data da declaração): \"100001117\" não é uma data na forma YYYYMMDD.");
    }
    EXPECT_EQ(test::ReadFile(pedido.Arquivo), "anterior");
}

// A company of Mato Grosso do Sul: its register 88 records, the accountant
// with a punctuated telephone and the software vendor. The group's head
// company declares, with a registration of its state.
TEST_F(Sintegra, MatoGrossoDoSulRecordsOfRegister88)
{
    Exec(R"(UPDATE korvo_fis.empresa SET uf = 'MS', inscricao_estadual = '28.345.678-7' WHERE codigo_empresa = 1;
INSERT INTO korvo_fis.empresa (codigo_empresa, razao_social, cgc, tipo_pessoa, inscricao_estadual, uf, cidade,
       endereco, cep)
VALUES (2, 'Matriz Teste S.A.', '11.222.333/0001-81', 'J', '28.345.678-7', 'MS', 'Campo Grande', 'Rua Um', '79002-000');
INSERT INTO korvo_fis.filial (codigo_empresa, codigo_empresa_filial) VALUES (2, 1);
INSERT INTO korvo_fis.configuracao_exercicio (codigo_empresa, ano, data_inicio, data_final, contador_nome, contador_crc)
VALUES (2, 2025, '2025-01-01', '2025-12-31', 'Carlos Contador', 'SP123456'),
       (2, 2024, NULL, NULL, 'Contador Antigo', 'SP000001');
INSERT INTO korvo_ven.entidade (id_entidade, codigo_entidade, nome, tipo_pessoa, tipo_entidade, cpf_cnpj, uf, fone, e_mail)
VALUES (9, 90, 'Carlos Contador', 'F', 'F', '111.444.777-35', 'SP', '(11) 9876-5432', 'carlos@contab.com.br');
UPDATE korvo.config_korvo SET sintegra_fornecedor_nome = 'Korvo Sistemas Ltda', sintegra_fornecedor_cnpj = '12345678000195',
       sintegra_fornecedor_cpf_tecnico = '98765432100', sintegra_fornecedor_fone = '6733334444',
       sintegra_fornecedor_email = 'suporte@korvo.com.br';)");
    if (Scalar("SELECT count(*) FROM korvo.config_korvo") == "0")
        Exec("INSERT INTO korvo.config_korvo (sintegra_fornecedor_nome, sintegra_fornecedor_cnpj, sintegra_fornecedor_cpf_tecnico,"
             " sintegra_fornecedor_fone, sintegra_fornecedor_email) VALUES ('Korvo Sistemas Ltda', '12345678000195',"
             " '98765432100', '6733334444', 'suporte@korvo.com.br')");
    Nota(400, 'E', 4, 88, "2025-11-07",
         ", descricao, unidade_medida, quantidade, valor_contabil, cfop, base_calculo_icms, valor_icms, aliquota_icms",
         ", 'Milho', 'KG', 1000, 900, 1102, 900, 108, 12");
    // A purchase of cattle from a producer, received and weighed.
    Exec(R"(INSERT INTO korvo_pec.propriedade_rural (id_propriedade_rural, id_entidade, nome, inscricao_produtor)
VALUES (1, 4, 'Fazenda Boa Vista', '28.123.456-7');
INSERT INTO korvo_pec.ordem_compra_gado (id_ordem_compra_gado, codigo_empresa, id_propriedade_rural) VALUES (1, 1, 1);
INSERT INTO korvo_pec.recebimento_gado (id_recebimento_gado, id_ordem_compra_gado) VALUES (1, 1);
INSERT INTO korvo_pec.pesagem_gado (id_pesagem_gado, id_recebimento_gado, peso) VALUES (1, 1, 4500);
INSERT INTO korvo_pec.acerto (id_acerto, id_ordem_compra_gado, codigo_empresa) VALUES (1, 1, 1);
INSERT INTO korvo_pec.nota_fiscal_produtor (id_nota_fiscal_produtor, id_acerto, id_propriedade_rural, numero)
VALUES (1, 1, 1, 4455);
INSERT INTO korvo_mat.nota_entrada (sequencial_nota, codigo_empresa, numero, origem, id_ordem_compra_gado, id_propriedade_rural)
VALUES (910, 1, 7654321, 'F', 1, 1);)");
    Nota(410, 'E', 4, 7654321, "2025-11-07",
         ", codigo_produto, descricao, unidade_medida, quantidade, total_item, valor_contabil, cfop",
         ", 'BOI01', 'Boi gordo', 'CB', 10, 25000, 25000, 1101", ", sequencial_nota", ", 910");
    o.UfEmpresa = "MS";
    const std::vector<std::string> l = Gera();
    std::vector<std::string> r88 = DoTipo(l, "88");
    ASSERT_EQ(r88.size(), 6u);
    EXPECT_EQ(r88[0], L({"88", "01", "202511", "E", Txt("Boi gordo", 49), "1101", "SP", Txt("CB", 6), "00000010000",
                         "0000002500000", Z(13), Z(13), "0000"}));
    EXPECT_EQ(r88[1], L({"88", "01", "202511", "E", Txt("Milho", 49), "1102", "SP", Txt("KG", 6), "00001000000",
                         "0000000090000", "0000000090000", "0000000010800", "1200"}));
    EXPECT_EQ(r88[2], L({"88", "ST", "654321", "20251107", "0004455", "28.123.45", "BOI01", Txt("Boi gordo", 25), "00000010",
                         "002500000", "CB", "0000010000", "0000000", "000000000", "000000000", "00000000"}));
    r88.erase(r88.begin(), r88.begin() + 2);
    EXPECT_EQ(r88[1], L({"88", "SMS", Txt("11222333000181", 14), Txt("283456787", 14), Txt("Sem movimento de saidas", 34),
                         B(59)}));
    EXPECT_EQ(r88[2], L({"88", "EC", Txt("Carlos Contador", 39), "11144477735", Txt("SP123456", 10), "01198765432",
                         Txt("carlos@contab.com.br", 50), "1"}));
    EXPECT_EQ(r88[3], L({"88", "SF", Txt("Korvo Sistemas Ltda", 35), "12345678000195", "98765432100", "06733334444",
                         Txt("suporte@korvo.com.br", 50), "1"}));
    // The head company (nobody's branch) gives registers 10, 11 and 90.
    EXPECT_EQ(l[0].substr(30, 35), Txt("Matriz Teste S.A.", 35));
    for (const std::string& x : l) EXPECT_EQ(Caracteres(x), 126) << x;
    // Lower case "ms" is not the state.
    o.UfEmpresa = "ms";
    EXPECT_TRUE(DoTipo(Gera(), "88").empty());
}

// The alphanumeric CNPJ of the Receita Federal has sound check digits, but
// Sintegra's CNPJ fields are numeric: the declarant's is refused by register
// 10's field, a partner's by its document's register, each naming the field,
// and the earlier file stays. Its digits alone would be another number.
TEST_F(Sintegra, AnAlphanumericCnpjIsRefusedByTheNumericFieldThatCannotHoldIt)
{
    const struct {
        const char* ajuste;
        const char* mensagem;
    } casos[] = {
        {"UPDATE korvo_fis.empresa SET cgc = '12.ABC.345/01DE-35'",
         "Registro 10, campo 02 (CNPJ/MF): o CNPJ alfanumérico 12ABC34501DE35 não cabe no campo numérico do leiaute."},
        {"UPDATE korvo_fis.empresa SET cgc = '11.222.333/0001-81';"
         "UPDATE korvo_ven.entidade SET cpf_cnpj = '12.ABC.345/01DE-35' WHERE id_entidade = 1",
         "Registro 50, campo 02 (CNPJ): o CNPJ alfanumérico 12ABC34501DE35 não cabe no campo numérico do leiaute."},
    };
    Nota(300, 'S', 1, 321, "2025-11-10", ", cfop, valor_contabil, base_calculo_icms, valor_icms, aliquota_icms",
         ", 6102, 100, 100, 12, 12");
    std::ofstream(pedido.Arquivo, std::ios::binary) << "anterior";
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mensagem);
        Exec(c.ajuste);
        try {
            TGeradorSintegra(pedido, o).Executar();
            ADD_FAILURE() << "no refusal";
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()), c.mensagem);
        }
        EXPECT_EQ(test::ReadFile(pedido.Arquivo), "anterior");
        EXPECT_EQ(std::distance(fs::directory_iterator(pasta), fs::directory_iterator()), 1);
    }
}

// Registers 10 and 90 carry the head company's numbers, and its state's
// validator computes the registration's digits: a registration of São Paulo
// on a head company of Mato Grosso do Sul is refused.
TEST_F(Sintegra, TheHeadCompanysRegistrationFollowsItsStatesRule)
{
    Exec(R"(INSERT INTO korvo_fis.empresa (codigo_empresa, razao_social, cgc, tipo_pessoa, inscricao_estadual, uf, cidade,
       endereco, cep)
VALUES (2, 'Matriz Teste S.A.', '11.222.333/0001-81', 'J', '110.042.490.114', 'MS', 'Campo Grande', 'Rua Um', '79002-000');
INSERT INTO korvo_fis.filial (codigo_empresa, codigo_empresa_filial) VALUES (2, 1);)");
    std::ofstream(pedido.Arquivo, std::ios::binary) << "anterior";
    const TResultadoSintegra r = TGeradorSintegra(pedido, o).Executar();
    EXPECT_FALSE(r.ArquivoGerado);
    EXPECT_EQ(r.Recusa, "Corrija a inscrição estadual da matriz do grupo (empresa 2) no seu cadastro: 110.042.490.114 "
                        "não tem os dígitos verificadores de uma inscrição de MS.");
    EXPECT_EQ(test::ReadFile(pedido.Arquivo), "anterior");
    EXPECT_EQ(std::distance(fs::directory_iterator(pasta), fs::directory_iterator()), 1);
}

// GRF option with the period's GRF entries all cancelled: one no-movement line, of 126 characters.
TEST_F(Sintegra, GrfWithoutValidEntriesWritesTheNoMovementLine)
{
    Exec("INSERT INTO korvo_mat.categoria_nota_entrada (sequencial_categoria_entrada, descricao, registro_88_grf)"
         " VALUES (5, 'Compra GRF', 1)");
    Nota(500, 'E', 4, 91, "2025-11-09", ", cfop, valor_contabil", ", 2102, 100", ", categoria, situacao_nfe", ", 5, 'C'");
    o.Registro88Grf = true;
    o.Saidas = false;
    o.Registros54e75 = true;
    const std::vector<std::string> l = Gera();
    EXPECT_EQ(DoTipo(l, "88"), std::vector<std::string>{L({"88", "M", Txt("11222333000181", 14),
                                                            "Sem Movimento de Entradas/Saídas", B(77)})});
}

TEST_F(Sintegra, GrfEntriesGiveTheirItemDocumentAndProductRecords)
{
    Exec("INSERT INTO korvo_mat.categoria_nota_entrada (sequencial_categoria_entrada, descricao, registro_88_grf)"
         " VALUES (5, 'Compra GRF', 1)");
    Exec("INSERT INTO korvo_fis.produto_sefaz_grf (codigo_material, codigo_produto_grf) VALUES (1, 'SP-ARROZ-1')");
    Nota(500, 'E', 4, 91, "2025-11-09",
         ", codigo_material, codigo_produto, quantidade, cfop, valor_contabil, base_calculo_icms_st, valor_icms_st",
         ", 1, 'P001', 3, 2102, 100, 80, 9.6", ", categoria", ", 5");
    // The note's transport: a modality with plates, the note's plate (a blank inside) other than the carrier's.
    Exec(R"(INSERT INTO korvo_mat.fornecedor (id_entidade) VALUES (4);
INSERT INTO korvo_ven.transportadora (sequencial_transportadora, nome, cgc, uf, inscricao_estadual, placa_veiculo, uf_placa)
VALUES (1, 'Transportes Rápidos', '12.345.678/0001-95', 'SP', '111.222.333.444', 'XYZ9876', 'PR');
INSERT INTO korvo_mat.modalidade_transporte (id_modalidade_transporte, descricao, codigo_modalidade_transporte, utiliza_placa)
VALUES (1, 'Rodoviário', 1, 1);
INSERT INTO korvo_mat.nota_entrada (sequencial_nota, codigo_empresa, serie, numero, data_emissao, categoria, codigo_fornecedor,
       sequencial_transportadora, data_livro, especie, tipo_frete, placa_veiculo, uf_placa)
VALUES (900, 1, '1', 1234567, '2025-11-08', 5, 4, 1, '2025-11-09', 'NFE', 'F', 'ABC 1234', 'SP');)");
    o.Registro88Grf = true;
    o.Saidas = false;
    o.Registros54e75 = true;
    const std::vector<std::string> r88 = DoTipo(Gera(), "88");
    ASSERT_EQ(r88.size(), 4u);
    EXPECT_EQ(r88[3], L({"88", "T", Txt("55667788000186", 14), "20251109", "SP", "55", "1  ", "234567", "P", "2",
                         "12345678000195", "SP", Txt("111222333444", 14), "1", Txt("ABC1234", 7), "SP", B(7), B(2), B(7),
                         B(2), B(28)}));
    EXPECT_EQ(r88[0], L({"88", "C", Txt("55667788000186", 14), "55", "1  ", "000091", "2102", "001", Txt("P001", 14),
                         "00000003000", "000000008000", "000000000960", Z(12), Z(12), Z(12), B(6)}));
    EXPECT_EQ(r88[1], L({"88", "D", Txt("55667788000186", 14), Txt("112233445119", 14), "SP", "55", "1  ", "000091", "P",
                         "20251109", "20251109", Txt("55667788000186", 14), "SP", Txt("112233445119", 14),
                         Txt("11222333000181", 14), "SP", Txt("110042490114", 14), B(5)}));
    EXPECT_EQ(r88[2], L({"88", "E", Txt("11222333000181", 14), Txt("110042490114", 14), Txt("P001", 14),
                         Txt("SP-ARROZ-1", 14), B(67)}));
}

// Inventory: the stock at the base date, valued by the company's price table;
// with registers 54 and 75, a stocked product is in 75 once 74 wrote lines.
TEST_F(Sintegra, InventoryRegister74AtTheBaseDate)
{
    Exec(R"(INSERT INTO korvo_mat.almoxarifado (codigo_almoxarifado, codigo_empresa, descricao) VALUES (1, 1, 'Central');
INSERT INTO korvo_mat.movimento_estoque (codigo_material, codigo_almoxarifado, data_movimento, tipo_movimento, quantidade)
VALUES (1, 1, '2025-11-10', 'E', 12.5), (1, 1, '2025-12-05', 'E', 100);
INSERT INTO korvo_ven.parametros (codigo_empresa) VALUES (1);)");
    o.Registro74 = true;
    o.DataBase = EncodeDate(2025, 11, 30);
    const std::vector<std::string> l = Gera();
    EXPECT_EQ(DoTipo(l, "74"), std::vector<std::string>{L({"74", "20251130", Txt("P001", 14), "0000000012500", Z(13), "1",
                                                            Z(14), B(14), B(2), B(45)})});
    EXPECT_TRUE(DoTipo(l, "75").empty());
    o.Registros54e75 = true;
    const std::vector<std::string> com75 = Gera();
    EXPECT_EQ(DoTipo(com75, "74"), DoTipo(l, "74"));
    EXPECT_EQ(DoTipo(com75, "75"), std::vector<std::string>{L({"75", "20251101", "20251130", Txt("P001", 14), B(8),
                                                                Txt("Arroz tipo 1 5kg", 53), Txt("PCT", 6), "00000", "0000",
                                                                "00000", Z(13)})});
    // Without a base date the run is refused.
    o.DataBase = TDateTime();
    EXPECT_EQ(TGeradorSintegra(pedido, o).Executar().Recusa, "Informe a Data Base do inventário para gerar o registro Tipo 74.");
}


// The window: its options, the base-date refusal, the completion message and the side-file button.
TEST_F(Sintegra, WindowOptionsRefusalsAndSideFiles)
{
    DialogService::Instance().Reset();
    DialogService::Instance().SetScripted(true);
    std::vector<std::string> erros;
    Application().SetOnException([&](const std::exception& e) { erros.push_back(e.what()); });
    {
        TF_ExportacaoSintegra w(nullptr);
        EXPECT_TRUE(w.CheckBox3->isHidden());  // no entry category is flagged for GRF
    }
    Exec("INSERT INTO korvo_mat.categoria_nota_entrada (sequencial_categoria_entrada, descricao, registro_88_grf)"
         " VALUES (5, 'Compra GRF', 1)");
    Nota(101, 'E', 2, 123, "2025-11-10", ", cfop, valor_contabil", ", 0, 200");
    TF_ExportacaoSintegra w(nullptr);
    w.v_empresa = 1;
    w.v_data_inicial = pedido.DataInicial;
    w.v_data_final = pedido.DataFinal;
    w.v_arquivo = pedido.Arquivo;
    w.v_uf_empresa = "SP";
    EXPECT_FALSE(w.CheckBox3->isHidden());
    EXPECT_EQ(w.tpArquivo->ItemIndex(), 2);
    EXPECT_EQ(w.rdgCodigoOperacao->ItemIndex(), 2);

    w.CheckBox3->setChecked(true);
    EXPECT_FALSE(w.CheckBox2->isChecked());
    EXPECT_FALSE(w.CheckBox2->isEnabled());
    EXPECT_TRUE(w.CheckBox1->isChecked());
    EXPECT_FALSE(w.CheckBox1->isEnabled());
    EXPECT_EQ(w.tpArquivo->ItemIndex(), 0);
    EXPECT_FALSE(w.tpArquivo->isEnabled());
    w.CheckBox3->setChecked(false);
    EXPECT_TRUE(w.CheckBox2->isEnabled());
    EXPECT_TRUE(w.CheckBox1->isEnabled());
    EXPECT_TRUE(w.tpArquivo->isEnabled());

    // "Tipo 74" without a base date: a message, no file.
    w.CheckBox2->setChecked(true);
    EXPECT_FALSE(w.Edit_Data_Base->isHidden());
    w.B_Visualiza->click();
    ASSERT_EQ(DialogService::Instance().Shown().size(), 1u);
    EXPECT_EQ(DialogService::Instance().Shown()[0].text, "Informe a Data Base do inventário para gerar o registro Tipo 74.");
    EXPECT_EQ(DialogService::Instance().Shown()[0].type, TMsgDlgType::Warning);  // a refusal, as every refusal
    EXPECT_FALSE(w.ArquivoGerado());
    EXPECT_FALSE(fs::exists(pedido.Arquivo));

    // The base date is the module's date edit: digits through its mask, an impossible day refused as typed,
    // a date left half typed refused by name before the run.
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.CheckBox2->setChecked(true);  // shown with "Tipo 74" off
    QLineEdit* texto = w.Edit_Data_Base->findChild<QLineEdit*>();
    for (auto [teclas, mostrado, inteira] : {std::tuple{"31022025", "31/0", false}, std::tuple{"021125", "02/11/25", false},
                                             std::tuple{"30112025", "30/11/2025", true}}) {
        SCOPED_TRACE(teclas);
        DialogService::Instance().Reset();
        w.Edit_Data_Base->setFocus();
        QTest::keyClicks(w.Edit_Data_Base, teclas);
        QTest::keyClick(w.Edit_Data_Base, Qt::Key_Tab);
        EXPECT_EQ(texto->text().toStdString(), mostrado);
        EXPECT_EQ(w.Edit_Data_Base->HalfTyped(), !inteira);
        if (inteira) break;
        EXPECT_TRUE(w.Edit_Data_Base->Value().IsNull()) << "a half typed date is no date";
        w.B_Visualiza->click();
        ASSERT_EQ(DialogService::Instance().Shown().size(), 1u);
        EXPECT_EQ(DialogService::Instance().Shown()[0].text,
                  "Data incompleta em \"Data Base\": digite a data inteira (dia, mês e ano) ou escolha-a no calendário.");
        EXPECT_EQ(DialogService::Instance().Shown()[0].type, TMsgDlgType::Warning);
        EXPECT_EQ(w.focusWidget(), w.Edit_Data_Base) << "the clerk is put back on the field";
        EXPECT_FALSE(fs::exists(pedido.Arquivo));
    }
    test::SaveShot(&w, "F_ExportacaoSintegra");
    ASSERT_FALSE(w.Edit_Data_Base->Value().IsNull());
    EXPECT_EQ(DateToStr(w.Edit_Data_Base->Value().AsDateTime()), "30/11/2025");

    // A run with the item options writes the file and its side file, then says so.
    DialogService::Instance().Reset();
    w.CheckBox2->setChecked(false);
    w.tpArquivo->SetItemIndex(2);
    w.B_Visualiza->click();
    EXPECT_TRUE(erros.empty()) << erros.front();
    EXPECT_TRUE(w.ArquivoGerado());
    ASSERT_EQ(DialogService::Instance().Shown().size(), 1u);
    EXPECT_EQ(DialogService::Instance().Shown()[0].text, "Processamento Concluído!");
    EXPECT_FALSE(w.b_Inconsistencia->isHidden());
    EXPECT_EQ(DoTipo(Linhas(pedido.Arquivo), "54").size(), 1u);

    // The button opens the side file there is and reports the one missing.
    DialogService::Instance().Reset();
    std::vector<std::string> abertos;
    w.AbreArquivo = [&](const std::string& c) { abertos.push_back(c); };
    w.b_Inconsistencia->click();
    EXPECT_EQ(abertos, std::vector<std::string>{ArquivoInconsistencia54(pedido.Arquivo)});
    ASSERT_EQ(DialogService::Instance().Shown().size(), 1u);
    EXPECT_EQ(DialogService::Instance().Shown()[0].text, "Arquivo de Inconsistência do Registro71 não encontrado!");

    Application().SetOnException(nullptr);
    DialogService::Instance().SetScripted(false);
    DialogService::Instance().Reset();
}

// Every register of a whole month (the demo's November, every option on) has 126 characters.
class SintegraDemo : public test::PgDemoTest {};

TEST_F(SintegraDemo, EveryLineOfAWholeMonthHas126Characters)
{
    const korvo::test::PastaTemporaria temporaria;
    const fs::path pasta = temporaria.caminho / ("sintegra_demo_" + DbName());
    fs::remove_all(pasta);
    fs::create_directories(pasta);
    TPedidoDeclaracao pedido;
    TOpcoesSintegra o;
    pedido.Empresa = 1;
    pedido.DataInicial = EncodeDate(2025, 11, 1);
    pedido.DataFinal = EncodeDate(2025, 11, 30);
    pedido.Arquivo = (pasta / "Sintegra-11.txt").string();
    o.UfEmpresa = "MS";
    o.Registros54e75 = true;
    o.Registro74 = true;
    o.DataBase = EncodeDate(2025, 11, 30);
    const TResultadoSintegra r = TGeradorSintegra(pedido, o).Executar();
    const std::vector<std::string> l = Linhas(pedido.Arquivo);
    ASSERT_GT(l.size(), 4u);
    for (const std::string& x : l) EXPECT_EQ(Caracteres(x), 126) << x;
    EXPECT_EQ(static_cast<int>(l.size()), r.Totais.at("99"));
    EXPECT_GT(r.Totais.at("50"), 0);
    EXPECT_GT(r.Totais.at("54"), 0);
    fs::remove_all(pasta);
}

} // namespace
