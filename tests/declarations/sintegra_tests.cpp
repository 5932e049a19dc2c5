#include "declarations/U_ExportacaoSintegra.h"
#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/TextFile.h"
#include "support/Files.h"
#include "support/PgTest.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace korvo;

namespace {

namespace fs = std::filesystem;

// The lines of a file written in the ANSI code page, without their CR LF.
std::vector<std::string> Linhas(const std::string& caminho)
{
    std::string erro, texto;
    EXPECT_TRUE(ReadTextLines(caminho, erro, texto)) << erro;
    std::vector<std::string> r;
    std::string l;
    std::istringstream in(texto);
    while (std::getline(in, l)) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        r.push_back(l);
    }
    return r;
}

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
    void SetUp() override
    {
        PgTest::SetUp();
        if (!Conn()) return;
        Exec(kBase);
        pasta = fs::path(::testing::TempDir()) / ("sintegra_" + DbName());
        fs::remove_all(pasta);
        fs::create_directories(pasta);
        o.Empresa = 1;
        o.DataInicial = EncodeDate(2025, 11, 1);
        o.DataFinal = EncodeDate(2025, 11, 30);
        o.Arquivo = (pasta / "Sintegra-11.txt").string();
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
        resultado = GeraSintegra(o);
        return Linhas(o.Arquivo);
    }

    fs::path pasta;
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
    const std::string bytes = test::ReadFile(o.Arquivo);
    EXPECT_NE(bytes.back(), '\n');
    EXPECT_EQ(bytes.back(), '2');
    size_t crlf = 0;
    for (size_t p = bytes.find("\r\n"); p != std::string::npos; p = bytes.find("\r\n", p + 2)) ++crlf;
    EXPECT_EQ(crlf, 3u);
    EXPECT_EQ(resultado.Totais.at("99"), 4);
}

// Every register of a whole month (the demo's November, every option on) has 126 characters.
class SintegraDemo : public test::PgDemoTest {};

TEST_F(SintegraDemo, EveryLineOfAWholeMonthHas126Characters)
{
    const fs::path pasta = fs::path(::testing::TempDir()) / ("sintegra_demo_" + DbName());
    fs::remove_all(pasta);
    fs::create_directories(pasta);
    TOpcoesSintegra o;
    o.Empresa = 1;
    o.DataInicial = EncodeDate(2025, 11, 1);
    o.DataFinal = EncodeDate(2025, 11, 30);
    o.Arquivo = (pasta / "Sintegra-11.txt").string();
    o.UfEmpresa = "MS";
    o.Registros54e75 = true;
    o.Registro74 = true;
    o.DataBase = EncodeDate(2025, 11, 30);
    const TResultadoSintegra r = GeraSintegra(o);
    const std::vector<std::string> l = Linhas(o.Arquivo);
    ASSERT_GT(l.size(), 4u);
    for (const std::string& x : l) EXPECT_EQ(Caracteres(x), 126) << x;
    EXPECT_EQ(static_cast<int>(l.size()), r.Totais.at("99"));
    EXPECT_GT(r.Totais.at("50"), 0);
    EXPECT_GT(r.Totais.at("54"), 0);
    fs::remove_all(pasta);
}

} // namespace
