#include "declarations/engine/U_GeradorPGVAT.h"
#include "declarations/windows/U_ExportacaoPGVAT.h"
#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/Strings.h"
#include "core/TextFile.h"
#include "db/Query.h"
#include "support/Files.h"
#include "support/PgTest.h"
#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/Dialogs.h"
#include "ui/Forms.h"

#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

using namespace korvo;

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Linhas(const std::string& caminho) { return test::Linhas(test::ReadFile(caminho)); }

// A run that must write its file: a refusal fails the test with its reason.
TResultadoPGVAT Gera(const TPedidoDeclaracao& pedido, const TOpcoesPGVAT& o)
{
    const TResultadoPGVAT r = TGeradorPGVAT(pedido, o).Executar();
    EXPECT_TRUE(r.ArquivoGerado) << r.Recusa;
    return r;
}

const char* const kBase = R"(
INSERT INTO korvo_mat.estado (uf, nome) VALUES ('SP', 'São Paulo'), ('RJ', 'Rio de Janeiro'), ('EX', 'Exterior');
INSERT INTO korvo_fin.cidade (id_cidade, nome, uf, codigo_municipio_ibge) VALUES (1, 'São Paulo', 'SP', 3550308);
INSERT INTO korvo_fin.cep (cep, id_cidade) VALUES ('01310100', 1);
INSERT INTO korvo_fis.empresa (codigo_empresa, razao_social, cgc, tipo_pessoa, inscricao_estadual, uf, cep)
VALUES (1, 'Comercial Teste Ltda', '11.222.333/0001-81', 'J', '110.042.490.114', 'SP', '01310-100');
INSERT INTO korvo_ven.entidade (id_entidade, codigo_entidade, nome, tipo_pessoa, tipo_entidade, cpf_cnpj, rg_inscricao, uf,
       codigo_municipio) VALUES
    (1, 10, 'Cliente Carioca S.A.', 'J', 'J', '33.214.567/0001-10', '87.654.321', 'RJ', 3304557),
    (3, 30, 'Importadora Externa', 'J', 'J', '0', NULL, 'EX', NULL),
    (4, 40, 'Fornecedor Paulista Ltda', 'J', 'J', '55667788000186', '112.233.445.119', 'SP', 3550308),
    (5, 50, 'Fornecedor Sem Inscrição Ltda', 'J', 'J', '76543210000198', 'ABC', 'SP', 3550308);
INSERT INTO korvo_mat.material (codigo_material, nome, unidade_medida) VALUES
    (1, 'Arroz tipo 1 5kg', 'PCT'), (2, 'Feijão carioca 1kg', 'PCT');
INSERT INTO korvo_ven.produto (codigo_produto, codigo_material, descricao, principal) VALUES
    ('P001', 1, 'Arroz tipo 1 5kg', 1), ('P002', 2, 'Feijão carioca 1kg', 1);
INSERT INTO korvo_fis.apuracao_icms (id_apuracao_icms, codigo_empresa, tipo, data_inicial, data_final, data_fechamento,
       usuario_fechamento) VALUES (10, 1, 'P', '2025-11-01', '2025-11-30', '2025-12-05', 'KORVO');
)";

class PGVAT : public test::PgTest {
protected:
    // Its files, in a folder of its own.
    korvo::test::PastaTemporaria temporaria_;
    void SetUp() override
    {
        PgTest::SetUp();
        if (!Conn()) return;
        Exec(kBase);
        pasta = temporaria_.caminho / ("pgvat_" + DbName());
        fs::remove_all(pasta);
        fs::create_directories(pasta);
        pedido.Empresa = 1;
        pedido.IdApuracaoIcms = 10;
        pedido.DataInicial = EncodeDate(2025, 11, 1);
        pedido.DataFinal = EncodeDate(2025, 11, 30);
        pedido.Arquivo = (pasta / "PGVAT-11.txt").string();
        DialogService::Instance().Reset();
        TForm::ClearModalScripts();
    }
    void TearDown() override
    {
        fs::remove_all(pasta);
        DialogService::Instance().Reset();
        TForm::ClearModalScripts();
        PgTest::TearDown();
    }
    void Documentos()
    {
        Exec(R"(
INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, id_entidade, modelo, serie, documento,
       data_emissao, data_saida_entrada, valor_total, chave_acesso, emitente)
VALUES (101, 1, 'E', 4, '55', '1', 123, '2025-11-08', '2025-11-10', 112.35, '35251155667788000186550010000001231000001234', 'T'),
       (200, 1, 'S', 1, '55', '1', 555, '2025-11-12', '2025-11-12', 1010, NULL, 'P');
INSERT INTO korvo_nfe.item_nota (id_nota_fiscal, numero_item, codigo_material, codigo_produto, ncm, quantidade, total_item,
       base_calculo_icms, aliquota_icms, valor_icms, cfop, cst_icms, valor_frete) VALUES
    (101, 1, 1, 'P001', '10063021', 1.239, 12.35, 12.35, 18, 2.22, 1102, '000', 0),
    (101, 2, NULL, NULL, NULL, 1, 100, 0, 18, 0, 1604, '090', 0),
    (200, 1, 2, 'P002', NULL, 10, 1000, 1000, 12, 120, 6102, '000', 10);
INSERT INTO korvo_fis.historico_icms (id_historico_icms, descricao, tipo, descricao_fundamentacao_legal)
VALUES (1, 'Outros créditos', 'C', 'Art. 1 do RICMS'), (2, 'Outros débitos', 'D', 'Art. 2');
INSERT INTO korvo_fis.apuracao_icms_item (id_apuracao_icms_item, id_apuracao_icms, id_historico_icms, valor, origem)
VALUES (1, 10, 1, 40, 'M'), (2, 10, 2, 25, 'M');
)");
    }
    fs::path pasta;
    TPedidoDeclaracao pedido;
    TOpcoesPGVAT o;
};

TEST_F(PGVAT, PeriodWithoutDocumentsClosesEachBlockAndCountsTheFile)
{
    const TResultadoPGVAT r = Gera(pedido, o);
    const std::vector<std::string> esperado = {
        "0000|PRODCRED|01|01|112025|Comercial Teste Ltda|11222333000181|110042490114",
        "0001|0",
        "0990|3",
        "5001|1",
        "5990|2",
        "9001|0",
        "9900|0000|1",
        "9900|0001|1",
        "9900|0990|1",
        "9900|5001|1",
        "9900|5990|1",
        "9900|9001|1",
        "9900|9900|9",
        "9900|9990|1",
        "9900|9999|1",
        "9990|11",
        "9999|17",
    };
    EXPECT_EQ(Linhas(pedido.Arquivo), esperado);
    EXPECT_EQ(r.Linhas, 17);
    // The file ends with CR LF as every line does.
    const std::string bytes = test::ReadFile(pedido.Arquivo);
    EXPECT_EQ(bytes.substr(bytes.size() - 9), "9999|17\r\n");
}

TEST_F(PGVAT, DocumentsItemsParticipantsGoodsCreditsAndBlock9)
{
    Documentos();
    o.Finalidade = 2;
    Gera(pedido, o);
    const std::vector<std::string> esperado = {
        "0000|PRODCRED|01|02|112025|Comercial Teste Ltda|11222333000181|110042490114",
        "0001|0",
        "0150|10|Cliente Carioca S.A.|01058|33214567000110|87654321|RJ|||| ||3304557|",
        "0150|40|Fornecedor Paulista Ltda|01058|55667788000186|112233445119|SP|||| ||3550308|",
        "0300|P001|10063021|Arroz tipo 1 5kg|PCT",
        "0300|P002|I2|Feijao carioca 1kg|PCT",
        "0990|7",
        "5001|0",
        "5200|0|08112025|31|  1|123|40|10112025|112,35|12,35|2,22|35251155667788000186550010000001231000001234",
        "5220|1102|P001|1,24|12,35|12,35|18,00",
        "5220|1604|||100,00|0,00|0,00",
        "5400|12112025|31|  1|555|10|12112025|1010,00|1000,00|120,00|",
        "5440|6102|P002|10,00|1010,00|1000,00|12,00|120,00",
        "5800|40,00|Art. 1 do RICMS",
        "5990|8",
        "9001|0",
        "9900|0000|1",
        "9900|0001|1",
        "9900|0150|2",
        "9900|0300|2",
        "9900|0990|1",
        "9900|5001|1",
        "9900|5200|1",
        "9900|5220|2",
        "9900|5400|1",
        "9900|5440|1",
        "9900|5800|1",
        "9900|5990|1",
        "9900|9001|1",
        "9900|9900|16",
        "9900|9990|1",
        "9900|9999|1",
        "9990|18",
        "9999|34",
    };
    EXPECT_EQ(Linhas(pedido.Arquivo), esperado);
}


// An export and fixed assets of the month, beside what must stay out: the
// goods of an export loaded for an invoice whose bill of lading is dated in
// the month (its order finished), whose document is of a record the exit
// records do not read, so that its goods come from the export alone; the
// goods and supplier of an asset bought in June with its CIAP installment in
// the month. An order still open, a bill of lading of December, an asset
// written off in the month and one whose last installment was October's
// bring nothing. The asset's supplier comes from the assets alone, its blank
// values empty.
TEST_F(PGVAT, ExportsAndFixedAssetsOfTheMonthGiveTheirGoodsAndSuppliers)
{
    Exec(R"(
INSERT INTO korvo_ven.entidade (id_entidade, codigo_entidade, nome, tipo_pessoa, tipo_entidade, cpf_cnpj, rg_inscricao, uf,
       codigo_municipio, endereco, numero, bairro, cep, fone) VALUES
    (6, 60, 'Maquinas Paulistas Ltda', 'J', 'J', '11.444.777/0001-61', 'ISENTO', 'SP', 3550308, 'Rua das Maquinas', '45',
     'Bras', '03001-000', '(11) 2222-3333');
INSERT INTO korvo_mat.material (codigo_material, nome, unidade_medida, ncm) VALUES
    (3, 'Café torrado 500g', 'PCT', '09012100'), (4, 'Empilhadeira elétrica', 'UN', '84272010');
INSERT INTO korvo_ven.produto (codigo_produto, codigo_material, descricao, principal) VALUES ('P003', 3, 'Café torrado 500g', 1);
INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, id_entidade, modelo, serie, documento,
       data_emissao, data_saida_entrada, valor_total, sequencial_nota, registro_efd) VALUES
    (150, 1, 'E', 6, '55', '1', 901, '2025-06-10', '2025-06-10', 48000, 150, 'C100'),
    (151, 1, 'E', 4, '55', '1', 902, '2025-05-05', '2025-05-05', 1000, 151, 'C100'),
    (152, 1, 'E', 1, '55', '1', 903, '2025-04-04', '2025-04-04', 2000, 152, 'C100'),
    (300, 1, 'S', 3, '55', '1', 700, '2025-11-20', '2025-11-20', 5000, 300, 'C800'),
    (301, 1, 'S', 3, '55', '1', 701, '2025-11-21', '2025-11-21', 800, 301, 'C800'),
    (302, 1, 'S', 3, '55', '1', 702, '2025-11-22', '2025-11-22', 900, 302, 'C800');
INSERT INTO korvo_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_material, codigo_produto, ncm, quantidade,
       total_item, base_calculo_icms, aliquota_icms, valor_icms, cfop, cst_icms) VALUES
    (1501, 150, 1, 4, NULL, '84272010', 1, 48000, 48000, 18, 8640, 1551, '000'),
    (1511, 151, 1, 1, NULL, NULL, 1, 1000, 1000, 18, 180, 1551, '000'),
    (1521, 152, 1, 2, NULL, NULL, 1, 2000, 2000, 18, 360, 1551, '000'),
    (3001, 300, 1, 3, 'P003', '09012100', 100, 5000, 0, 0, 0, 7101, '041'),
    (3011, 301, 1, 1, 'P001', '10063021', 10, 800, 0, 0, 0, 7101, '041'),
    (3021, 302, 1, 2, 'P002', NULL, 10, 900, 0, 0, 0, 7101, '041');
INSERT INTO korvo_mat.nota_entrada (sequencial_nota, codigo_empresa) VALUES (150, 1), (151, 1), (152, 1);
INSERT INTO korvo_mat.item_entrada (sequencial_item_entrada, sequencial_nota, codigo_material, id_item_nota) VALUES
    (1501, 150, 4, 1501), (1511, 151, 1, 1511), (1521, 152, 2, 1521);
INSERT INTO korvo_fis.bem (id_bem, codigo_empresa, codigo_bem, descricao, data_aquisicao, data_baixa, sequencial_item_entrada)
VALUES (1, 1, 'EMP-01', 'Empilhadeira', '2025-06-10', NULL, 1501),
       (2, 1, 'MAQ-02', 'Maquina baixada', '2025-05-05', '2025-11-15', 1511),
       (3, 1, 'MAQ-03', 'Maquina de outubro', '2025-04-04', NULL, 1521);
INSERT INTO korvo_fis.conta_corrente_ciap (id_bem, data_referencia, numero_parcela, valor_icms, valor_parcela) VALUES
    (1, '2025-11-30', 6, 8640, 180), (2, '2025-11-30', 7, 180, 3.75), (3, '2025-10-31', 7, 360, 7.5);
INSERT INTO korvo_ven.pedido (numero_pedido, codigo_empresa, situacao) VALUES (900, 1, 'F'), (901, 1, 'A'), (902, 1, 'F');
INSERT INTO korvo_mat.nota_saida (sequencial_nota, codigo_empresa, numero_pedido) VALUES (300, 1, 900), (301, 1, 901),
       (302, 1, 902);
INSERT INTO korvo_ven.invoice (id_invoice, codigo_empresa, numero_bl, data_bl) VALUES
    (900, 1, 'BL-900', '2025-11-25'), (901, 1, 'BL-901', '2025-11-26'), (902, 1, 'BL-902', '2025-12-03');
INSERT INTO korvo_ven.container (id_container, id_invoice, numero_pedido) VALUES (900, 900, 900), (901, 901, 901),
       (902, 902, 902);
)");
    Gera(pedido, o);
    // 0150 of entity 60 as its register holds it; 0300 of the asset's
    // material 4 (no product: "99" and the material), of product P003 as the
    // export's item stores it, each described by its main product or material.
    const std::vector<std::string> esperado = {
        "0000|PRODCRED|01|01|112025|Comercial Teste Ltda|11222333000181|110042490114",
        "0001|0",
        "0150|60|Maquinas Paulistas Ltda|01058|11444777000161||SP|03001-000|Rua das Maquinas|45| |Bras|3550308|(11) 2222-3333",
        "0300|994|84272010|Empilhadeira eletrica|UN",
        "0300|P003|09012100|Cafe torrado 500g|PCT",
        "0990|6",
        "5001|1",
        "5990|2",
        "9001|0",
        "9900|0000|1",
        "9900|0001|1",
        "9900|0150|1",
        "9900|0300|2",
        "9900|0990|1",
        "9900|5001|1",
        "9900|5990|1",
        "9900|9001|1",
        "9900|9900|11",
        "9900|9990|1",
        "9900|9999|1",
        "9990|13",
        "9999|22",
    };
    EXPECT_EQ(Linhas(pedido.Arquivo), esperado);

    // Bought in the month, the asset's supplier is a participant of its entry
    // too, with the entries' blanks; the goods line is the same.
    Exec("UPDATE korvo_nfe.nota_fiscal SET data_emissao = '2025-11-05', data_saida_entrada = '2025-11-05' "
         "WHERE id_nota_fiscal = 150");
    Gera(pedido, o);
    const std::vector<std::string> l = Linhas(pedido.Arquivo);
    EXPECT_EQ(std::count(l.begin(), l.end(),
                         "0150|60|Maquinas Paulistas Ltda|01058|11444777000161| |SP|03001-000|Rua das Maquinas|45| |Bras|"
                         "3550308|(11) 2222-3333"),
              1);
    EXPECT_EQ(std::count(l.begin(), l.end(), "0300|994|84272010|Empilhadeira eletrica|UN"), 1);
}

// Line ends, bars, tabs, DEL and a C1 control in the company's name, a
// participant's name, street and district, a product's description and a
// credit's legal basis: each is one blank of its field, so every line keeps
// its fields, block 9 its counts, and nothing of theirs starts a line.
TEST_F(PGVAT, HostileTextsKeepEachLinesFieldsAndTheCounts)
{
    Documentos();
    Gera(pedido, o);
    const std::vector<std::string> comum = Linhas(pedido.Arquivo);
    ASSERT_EQ(comum.size(), 34u);
    Exec(R"(UPDATE korvo_fis.empresa SET razao_social = E'Supermercado Paulista Ltda h7x|ENT|\r\n|0000|FORGED';
UPDATE korvo_ven.entidade SET nome = E'Cliente\tCarioca\x7FS.A.\u0085|9999|1', endereco = E'Rua A, 10\r\n0150|99|X',
       bairro = E'Centro|\n9900|0150|9' WHERE id_entidade = 1;
UPDATE korvo_ven.produto SET descricao = E'Feij\u00e3o carioca\r\n0300|P9\t1kg\x7F\u0085|' WHERE codigo_produto = 'P002';
UPDATE korvo_fis.historico_icms SET descricao_fundamentacao_legal = E'Art. 1\r\n5990|1|\r\n9999|3'
 WHERE id_historico_icms = 1;)");
    const TResultadoPGVAT r = Gera(pedido, o);
    const std::string bytes = test::ReadFile(pedido.Arquivo);
    EXPECT_TRUE(test::SoQuebrasDeLinha(bytes));
    std::vector<std::string> esperado = comum;
    esperado[0] = "0000|PRODCRED|01|01|112025|Supermercado Paulista Ltda h7x ENT    0000 FORGED|11222333000181|110042490114";
    esperado[2] = "0150|10|Cliente Carioca S.A.  9999 1|01058|33214567000110|87654321|RJ||Rua A, 10  0150 99 X|| |"
                  "Centro  9900 0150 9|3304557|";
    // The goods' query drops a description's CR, LF and TAB itself.
    esperado[5] = "0300|P002|I2|Feijao carioca0300 P91kg   |PCT";
    esperado[13] = "5800|40,00|Art. 1  5990 1   9999 3";
    EXPECT_EQ(Linhas(pedido.Arquivo), esperado);
    EXPECT_EQ(r.Linhas, 34);
}

// Record 5800 declares credits: the other credits and the reversals of
// debits; a reversal of a credit (a debit) has no line.
TEST_F(PGVAT, Record5800HoldsCreditsAndDebitReversalsOnly)
{
    Documentos();
    Exec(R"(INSERT INTO korvo_fis.historico_icms (id_historico_icms, descricao, tipo, estorno, descricao_fundamentacao_legal)
VALUES (3, 'Estorno de crédito', 'C', 1, 'Art. 3'), (4, 'Estorno de débito', 'D', 1, 'Art. 4');
INSERT INTO korvo_fis.apuracao_icms_item (id_apuracao_icms_item, id_apuracao_icms, id_historico_icms, valor, origem)
VALUES (3, 10, 3, 10, 'M'), (4, 10, 4, 7, 'M');)");
    Gera(pedido, o);
    std::vector<std::string> r5800;
    for (const std::string& x : Linhas(pedido.Arquivo))
        if (x.rfind("5800|", 0) == 0 || x.rfind("9900|5800|", 0) == 0) r5800.push_back(x);
    EXPECT_EQ(r5800, (std::vector<std::string>{"5800|40,00|Art. 1 do RICMS", "5800|7,00|Art. 4", "9900|5800|2"}));
}

// What the file cannot go without, a negative amount and a date its form
// cannot hold (a year of five digits): refused with what to fill in or the
// record and field named; an earlier file stays as it was.
TEST_F(PGVAT, MissingSettingsNegativeAmountsAndImpossibleDatesAreRefused)
{
    Documentos();
    struct Caso { const char* ajuste; const char* volta; const char* mensagem; } casos[] = {
        {"UPDATE korvo_fis.empresa SET cep = NULL WHERE codigo_empresa = 1",
         "UPDATE korvo_fis.empresa SET cep = '01310-100' WHERE codigo_empresa = 1",
         "Informe o CEP da empresa no seu cadastro (um CEP cadastrado, com a sua cidade)."},
        {"UPDATE korvo_fis.empresa SET inscricao_estadual = '' WHERE codigo_empresa = 1",
         "UPDATE korvo_fis.empresa SET inscricao_estadual = '110.042.490.114' WHERE codigo_empresa = 1",
         "Informe a inscrição estadual da empresa no seu cadastro."},
        {"UPDATE korvo_nfe.nota_fiscal SET valor_total = -1830 WHERE id_nota_fiscal = 200",
         "UPDATE korvo_nfe.nota_fiscal SET valor_total = 1010 WHERE id_nota_fiscal = 200",
         "Registro 5400, campo VL_DOC: valor negativo (\"-1830,00\") não cabe no campo."},
        {"UPDATE korvo_nfe.item_nota SET base_calculo_icms = -5 WHERE id_nota_fiscal = 101 AND numero_item = 1",
         "UPDATE korvo_nfe.item_nota SET base_calculo_icms = 12.35 WHERE id_nota_fiscal = 101 AND numero_item = 1",
         "Registro 5200, campo VL_BC_ICMS: valor negativo (\"-5,00\") não cabe no campo."},
        {"UPDATE korvo_nfe.nota_fiscal SET data_emissao = '10000-11-03' WHERE id_nota_fiscal = 101",
         "UPDATE korvo_nfe.nota_fiscal SET data_emissao = '2025-11-08' WHERE id_nota_fiscal = 101",
         "Registro 5200, campo DT_EMISSAO: \"031110000\" não é uma data na forma DDMMYYYY."},
    };
    std::ofstream(pedido.Arquivo, std::ios::binary) << "anterior";
    bool carimbado = false;
    pedido.RegistrarArquivo = [&carimbado](const std::string&) { carimbado = true; };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensagem);
        Exec(c.ajuste);
        std::string recusa, falha;
        try {
            recusa = TGeradorPGVAT(pedido, o).Executar().Recusa;
        } catch (const std::exception& e) {
            falha = e.what();
        }
        // A missing setting is a refusal; a value that does not fit, a failure.
        const bool ajuste = std::string(c.mensagem).rfind("Informe", 0) == 0;
        EXPECT_EQ(ajuste ? recusa : falha, c.mensagem);
        EXPECT_EQ(ajuste ? falha : recusa, "");
        EXPECT_EQ(test::ReadFile(pedido.Arquivo), "anterior");
        EXPECT_EQ(std::distance(fs::directory_iterator(pasta), fs::directory_iterator()), 1);
        EXPECT_FALSE(carimbado);
        Exec(c.volta);
    }
}

// A participant abroad keeps its code, name and country only.
TEST_F(PGVAT, AParticipantAbroadHasBlanksFromItsCnpjOn)
{
    Exec("INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, id_entidade, documento, data_emissao,"
         " data_saida_entrada, valor_total) VALUES (300, 1, 'S', 3, 9, '2025-11-20', '2025-11-20', 50)");
    Exec("INSERT INTO korvo_nfe.item_nota (id_nota_fiscal, numero_item, codigo_produto, quantidade, total_item, cfop, cst_icms)"
         " VALUES (300, 1, 'P002', 1, 50, 7101, '041')");
    Gera(pedido, o);
    const std::vector<std::string> l = Linhas(pedido.Arquivo);
    ASSERT_GT(l.size(), 2u);
    EXPECT_EQ(l[2], "0150|30|Importadora Externa|01058| | | | | | | | | | ");
}


// The entity kind "F" also marks a supplier: the person type says whether the
// number is a CNPJ or a CPF, so a supplier company keeps its CNPJ.
TEST_F(PGVAT, TheParticipantsNumberFollowsItsPersonType)
{
    Exec(R"(
INSERT INTO korvo_ven.entidade (id_entidade, codigo_entidade, nome, tipo_pessoa, tipo_entidade, cpf_cnpj, rg_inscricao, uf,
       codigo_municipio) VALUES
    (6, 60, 'Indústria Paranaense Ltda', 'J', 'F', '76.543.210/0001-98', '90.123.456-78', 'SP', 3550308),
    (7, 70, 'Maria Souza', 'F', 'F', '123.456.789-09', NULL, 'SP', 3550308),
    (8, 80, 'João Lima', 'F', 'C', '98765432100', NULL, 'SP', 3550308);
INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, id_entidade, documento, data_emissao,
       data_saida_entrada, valor_total) VALUES
    (600, 1, 'E', 6, 61, '2025-11-04', '2025-11-04', 10), (700, 1, 'E', 7, 71, '2025-11-05', '2025-11-05', 10),
    (800, 1, 'S', 8, 81, '2025-11-06', '2025-11-06', 10);
INSERT INTO korvo_nfe.item_nota (id_nota_fiscal, numero_item, codigo_produto, quantidade, total_item, cfop, cst_icms) VALUES
    (600, 1, 'P001', 1, 10, 1102, '000'), (700, 1, 'P001', 1, 10, 1102, '000'), (800, 1, 'P001', 1, 10, 5102, '000');
)");
    Gera(pedido, o);
    const std::vector<std::string> l = Linhas(pedido.Arquivo);
    ASSERT_GT(l.size(), 4u);
    EXPECT_EQ(l[2], "0150|60|Indústria Paranaense Ltda|01058|76543210000198|9012345678|SP|||| ||3550308|");
    EXPECT_EQ(l[3], "0150|70|Maria Souza|01058|12345678909| |SP|||| ||3550308|");
    EXPECT_EQ(l[4], "0150|80|João Lima|01058|98765432100| |SP|||| ||3550308|");
}
// With the check on, a registration that fails it is still written and the
// participant is listed; the keys an earlier EFD run left are not.
TEST_F(PGVAT, TheInconsistencyListShowsOnlyThisRunsParticipants)
{
    Exec("INSERT INTO korvo.config_korvo (validar_inscricao_estadual) VALUES (1)");
    Exec("INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, id_entidade, documento, data_emissao,"
         " data_saida_entrada, valor_total) VALUES (400, 1, 'E', 5, 77, '2025-11-03', '2025-11-03', 10)");
    Exec("INSERT INTO korvo_nfe.item_nota (id_nota_fiscal, numero_item, codigo_produto, quantidade, total_item, cfop, cst_icms)"
         " VALUES (400, 1, 'P001', 1, 10, 1102, '000')");
    TQuery k;
    k.SQL().SetText("INSERT INTO korvo.clausula_in (chave, caracter, numero) VALUES (8, 'M', 1), (12, 'N', 5)");
    k.ExecSQL();
    const TResultadoPGVAT r = Gera(pedido, o);
    EXPECT_TRUE(r.Inconsistencias);
    const std::vector<std::string> l = Linhas(pedido.Arquivo);
    ASSERT_GT(l.size(), 2u);
    EXPECT_EQ(l[2], "0150|50|Fornecedor Sem Inscrição Ltda|01058|76543210000198|ABC|SP|||| ||3550308|");
    TQuery q;
    q.SQL().SetText(SqlInconsistenciasPGVAT());
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("TITULO").AsString(), "Inconsistências Inscrição Estadual");
    EXPECT_EQ(q.FieldByName("CODIGO").AsString(), "50");
    EXPECT_EQ(q.FieldByName("INSCRICAO").AsString(), "ABC");
}

// A participant's CNPJ or CPF with wrong check digits is written as it is and
// listed, apart from the registrations, whatever the registration check's
// setting; one abroad carries neither.
TEST_F(PGVAT, AParticipantsWrongCnpjOrCpfIsListed)
{
    Exec(R"(
INSERT INTO korvo_ven.entidade (id_entidade, codigo_entidade, nome, tipo_pessoa, tipo_entidade, cpf_cnpj, rg_inscricao, uf,
       codigo_municipio) VALUES
    (6, 60, 'Fornecedor Errado Ltda', 'J', 'F', '11.222.333/0001-82', '110.042.490.114', 'SP', 3550308),
    (7, 70, 'Maria Errada', 'F', 'F', '123.456.789-01', NULL, 'SP', 3550308),
    (8, 80, 'João Lima', 'F', 'C', '98765432100', NULL, 'SP', 3550308);
INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, id_entidade, documento, data_emissao,
       data_saida_entrada, valor_total) VALUES
    (600, 1, 'E', 6, 61, '2025-11-04', '2025-11-04', 10), (700, 1, 'E', 7, 71, '2025-11-05', '2025-11-05', 10),
    (800, 1, 'S', 8, 81, '2025-11-06', '2025-11-06', 10), (300, 1, 'S', 3, 31, '2025-11-07', '2025-11-07', 10);
INSERT INTO korvo_nfe.item_nota (id_nota_fiscal, numero_item, codigo_produto, quantidade, total_item, cfop, cst_icms) VALUES
    (600, 1, 'P001', 1, 10, 1102, '000'), (700, 1, 'P001', 1, 10, 1102, '000'), (800, 1, 'P001', 1, 10, 5102, '000'),
    (300, 1, 'P001', 1, 10, 7102, '000');
)");
    const TResultadoPGVAT r = Gera(pedido, o);
    EXPECT_TRUE(r.Inconsistencias);
    const std::vector<std::string> l = Linhas(pedido.Arquivo);
    ASSERT_GT(l.size(), 4u);
    EXPECT_EQ(l[3], "0150|60|Fornecedor Errado Ltda|01058|11222333000182|110042490114|SP|||| ||3550308|");
    EXPECT_EQ(l[4], "0150|70|Maria Errada|01058|12345678901| |SP|||| ||3550308|");
    TQuery q;
    q.SQL().SetText(SqlInconsistenciasPGVAT());
    q.Open();
    std::vector<std::string> listados;
    for (; !q.Eof(); q.Next())
        listados.push_back(q.FieldByName("TITULO").AsString() + "|" + q.FieldByName("TITULO_INSCRICAO").AsString() + "|" +
                           q.FieldByName("CODIGO").AsString() + "|" + q.FieldByName("INSCRICAO").AsString());
    EXPECT_EQ(listados, (std::vector<std::string>{"Inconsistências CNPJ/CPF|CNPJ/CPF|60|11.222.333/0001-82",
                                                  "Inconsistências CNPJ/CPF|CNPJ/CPF|70|123.456.789-01"}));
}

// The declarant's CNPJ and registration find the company group the month's
// documents are read from: without either, or with wrong check digits, the
// run is refused before a line, the earlier file byte for byte and nothing
// kept of it.
TEST_F(PGVAT, TheDeclarantsRegistrationsAreHeldBeforeTheMonth)
{
    Documentos();
    int carimbos = 0;
    pedido.RegistrarArquivo = [&carimbos](const std::string&) { ++carimbos; };
    const struct {
        const char* ajuste;
        const char* aviso;
    } casos[] = {
        {"cgc = NULL", "Informe o CNPJ da empresa no seu cadastro."},
        {"inscricao_estadual = 'ISENTO'", "Informe a inscrição estadual da empresa no seu cadastro."},
        {"cgc = '11.222.333/0001-82'",
         "Corrija o CNPJ da empresa no seu cadastro: 11.222.333/0001-82 não tem os dígitos verificadores de um CNPJ."},
        {"inscricao_estadual = '110.042.490.115'",
         "Corrija a inscrição estadual da empresa no seu cadastro: 110.042.490.115 não tem os dígitos verificadores de "
         "uma inscrição de SP."},
        {"cgc = '12.ABC.345/01DE-36'",
         "Corrija o CNPJ da empresa no seu cadastro: 12.ABC.345/01DE-36 não tem os dígitos verificadores de um CNPJ."},
        {"inscricao_estadual = 'P-01100424.4/002'",
         "Corrija a inscrição estadual da empresa no seu cadastro: P-01100424.4/002 não tem os dígitos verificadores de "
         "uma inscrição de SP."},
    };
    { std::ofstream(pedido.Arquivo, std::ios::binary) << "anterior"; }
    for (const auto& c : casos) {
        SCOPED_TRACE(c.ajuste);
        Exec(std::string("UPDATE korvo_fis.empresa SET ") + c.ajuste);
        const TResultadoPGVAT r = TGeradorPGVAT(pedido, o).Executar();
        EXPECT_FALSE(r.ArquivoGerado);
        EXPECT_EQ(r.Recusa, c.aviso);
        EXPECT_EQ(test::ReadFile(pedido.Arquivo), "anterior");
        EXPECT_EQ(std::distance(fs::directory_iterator(pasta), fs::directory_iterator()), 1);
        Exec("UPDATE korvo_fis.empresa SET cgc = '11.222.333/0001-81', inscricao_estadual = '110.042.490.114'");
    }
    EXPECT_EQ(carimbos, 0);
    const TResultadoPGVAT r = Gera(pedido, o);
    EXPECT_EQ(carimbos, 1);
    EXPECT_EQ(r.Registros.at("5200"), 1);
    EXPECT_EQ(r.Registros.at("5400"), 1);
}

// An alphanumeric CNPJ with sound check digits (the Receita Federal's rule)
// and São Paulo's rural producer registration by its own form are the
// declarant's numbers, written as registered; a participant's alphanumeric
// CNPJ is no inconsistency. PGVAT's fields are texts: they hold them.
TEST_F(PGVAT, AnAlphanumericCnpjAndAProducersRegistrationAreDeclared)
{
    Documentos();
    Exec("UPDATE korvo_fis.empresa SET cgc = '12.ABC.345/01DE-35', inscricao_estadual = 'P-01100424.3/002';"
         "UPDATE korvo_ven.entidade SET cpf_cnpj = '12.ABC.345/01DE-35' WHERE id_entidade = 4");
    const TResultadoPGVAT r = Gera(pedido, o);
    const std::vector<std::string> l = Linhas(pedido.Arquivo);
    ASSERT_GE(l.size(), 4u);
    EXPECT_EQ(l[0], "0000|PRODCRED|01|01|112025|Comercial Teste Ltda|12ABC34501DE35|P011004243002");
    EXPECT_EQ(l[3], "0150|40|Fornecedor Paulista Ltda|01058|12ABC34501DE35|112233445119|SP|||| ||3550308|");
    EXPECT_FALSE(r.Inconsistencias);
}

// The window: its purpose option, the question about the inconsistencies, the
// closing message; a failure says so, keeps no file and raises on.
TEST_F(PGVAT, WindowGeneratesAsksAboutInconsistenciesAndReportsFailures)
{
    Exec("INSERT INTO korvo.config_korvo (validar_inscricao_estadual) VALUES (1)");
    Exec("INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, id_entidade, documento, data_emissao,"
         " data_saida_entrada, valor_total) VALUES (400, 1, 'E', 5, 77, '2025-11-03', '2025-11-03', 10)");
    Exec("INSERT INTO korvo_nfe.item_nota (id_nota_fiscal, numero_item, codigo_produto, quantidade, total_item, cfop, cst_icms)"
         " VALUES (400, 1, 'P001', 1, 10, 1102, '000')");
    DialogService::Instance().SetScripted(true);
    std::vector<std::string> erros;
    Application().SetOnException([&](const std::exception& e) { erros.push_back(e.what()); });
    {
        TF_ExportacaoPGVAT w(nullptr, 1, 10, pedido.DataInicial, pedido.DataFinal, "  " + pedido.Arquivo + " ");
        EXPECT_EQ(w.v_caminhoArquivo, pedido.Arquivo);
        DialogService::Instance().QueueAnswer(mrNo);
        w.B_Imprime->click();
        EXPECT_TRUE(w.ArquivoGerado());
        const auto& shown = DialogService::Instance().Shown();
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[0].text, "O arquivo foi gerado com algumas Inconsistências! Deseja visualizá-las ?");
        EXPECT_EQ(shown[1].text, "Processamento Concluído!");
        EXPECT_TRUE(erros.empty());
    }
    DialogService::Instance().Reset();
    {
        const std::string falho = (pasta / "sem-pasta" / "PGVAT.txt").string();
        TF_ExportacaoPGVAT w(nullptr, 1, 10, pedido.DataInicial, pedido.DataFinal, falho);
        w.B_Imprime->click();
        EXPECT_FALSE(w.ArquivoGerado());
        ASSERT_EQ(DialogService::Instance().Shown().size(), 1u);
        EXPECT_EQ(DialogService::Instance().Shown()[0].text, "Erro ao tentar gerar o arquivo!");
        EXPECT_EQ(erros.size(), 1u);
        EXPECT_FALSE(fs::exists(falho));
    }
    Application().SetOnException(nullptr);
    DialogService::Instance().SetScripted(false);
}

// Two users generating at once: each session sees, empties and lists only its own scratch rows.
TEST_F(PGVAT, ScratchRowsOfAnotherSessionAreNeitherSeenNorEmptied)
{
    PGconn* outro = OpenConnection();
    ASSERT_NE(outro, nullptr);
    test::Exec(outro, "INSERT INTO korvo.clausula_in (chave, caracter, numero) VALUES (7, 'I', 1), (2, '0150', 5)");
    test::Exec(outro, "INSERT INTO korvo_nfe.temp_inscricao_estadual_0150 (id_entidade_dest, nome_dest) VALUES ('10', 'Outro')");
    Gera(pedido, o);
    const std::vector<std::string> l = Linhas(pedido.Arquivo);
    for (const std::string& x : l) EXPECT_NE(x.rfind("0150|", 0), 0u) << x;
    EXPECT_EQ(l.back(), "9999|17");
    TQuery q;
    q.SQL().SetText(SqlInconsistenciasPGVAT());
    q.Open();
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_EQ(test::Scalar(outro, "SELECT count(*) FROM korvo.clausula_in"), "2");
    EXPECT_EQ(test::Scalar(outro, "SELECT count(*) FROM korvo_nfe.temp_inscricao_estadual_0150"), "1");
}

} // namespace

namespace {
class PgvatDemo : public test::PgDemoTest {};
} // namespace

// The demo's November, whose suppliers are companies: the file is written and
// each participant (of the month's documents and of the assets with a CIAP
// installment in it) carries the number of its entity.
TEST_F(PgvatDemo, NovemberParticipantsCarryTheirEntitiesNumbers)
{
    const korvo::test::PastaTemporaria temporaria;
    const fs::path arquivo = temporaria.caminho / ("pgvat_demo_" + DbName() + ".txt");
    TPedidoDeclaracao pedido;
    TOpcoesPGVAT o;
    pedido.Empresa = 1;
    pedido.IdApuracaoIcms = 2;
    pedido.DataInicial = EncodeDate(2025, 11, 1);
    pedido.DataFinal = EncodeDate(2025, 11, 30);
    pedido.Arquivo = arquivo.string();
    Gera(pedido, o);
    const std::vector<std::string> l = Linhas(pedido.Arquivo);
    fs::remove(arquivo);
    std::string escritos;
    for (const std::string& x : l) {
        if (x.rfind("0150|", 0) != 0) continue;
        const size_t a = x.find('|', 5), b = x.find('|', a + 1), c = x.find('|', b + 1), d = x.find('|', c + 1);
        escritos += (escritos.empty() ? "" : ",") + x.substr(5, a - 5) + "=" + x.substr(c + 1, d - c - 1);
    }
    const std::string fontes = Scalar(
        "SELECT string_agg(codigo_entidade || '=' || COALESCE(translate(cpf_cnpj, '.-/', ''), ' '), ',' ORDER BY codigo_entidade)"
        "  FROM korvo_ven.entidade WHERE id_entidade IN ("
        "   SELECT id_entidade FROM korvo_fis.v_nota_entrada_icms WHERE codigo_empresa = 1"
        "      AND data_saida_entrada >= '2025-11-01' AND data_saida_entrada < '2025-12-01'"
        "      AND registro_efd IN ('C100', 'C500', 'D100', 'D500') AND cod_sit <> '02'"
        "   UNION SELECT id_entidade FROM korvo_fis.v_nota_saida_icms WHERE codigo_empresa = 1"
        "      AND data_emissao >= '2025-11-01' AND data_emissao < '2025-12-01'"
        "      AND registro_efd IN ('C100', 'C500', 'D100', 'D500') AND cod_sit NOT IN ('02', '03', '04', '05')"
        "   UNION SELECT v.id_entidade FROM korvo_fis.bem b"
        "     JOIN korvo_mat.item_entrada ie ON ie.sequencial_item_entrada = b.sequencial_item_entrada"
        "     JOIN korvo_fis.v_nota_entrada_icms v ON v.id_item_nota = ie.id_item_nota"
        "    WHERE b.codigo_empresa = 1 AND NOT COALESCE(b.data_baixa >= '2025-11-01' AND b.data_baixa < '2025-12-01', false)"
        "      AND EXISTS (SELECT 1 FROM korvo_fis.conta_corrente_ciap c WHERE c.id_bem = b.id_bem"
        "                     AND c.data_referencia >= '2025-11-01' AND c.data_referencia < '2025-12-01'))");
    EXPECT_FALSE(fontes.empty());
    EXPECT_EQ(escritos, fontes);
}

// Each record's query gives first the record's fields, in order and by their
// names (as the server describes the query without running it), so the
// number of fields each line takes from its row is the table's; the records
// without a query are the lines the generator composes. The demo's November
// has each line of those fields.
TEST_F(PgvatDemo, EachRecordQueryGivesTheTablesFieldsFirst)
{
    std::vector<std::string> compostas;
    int descritas = 0;
    for (const TRegistroPGVAT& r : RegistrosPGVAT()) {
        SCOPED_TRACE(r.Codigo);
        ASSERT_GE(r.NumeroCampos(), 2);
        EXPECT_EQ(r.Campos.front(), "REG");
        EXPECT_EQ(&RegistroPGVAT(r.Codigo), &r);
        if (r.Sql.empty()) {
            compostas.push_back(r.Codigo);
            continue;
        }
        std::vector<std::string> colunas;
        std::string erro;
        ASSERT_TRUE(test::ResultColumns(Conn(), r.Sql, colunas, erro)) << erro;
        ASSERT_GE(colunas.size(), r.Campos.size());
        for (size_t i = 0; i < r.Campos.size(); ++i) EXPECT_EQ(UpperCaseAscii(colunas[i]), r.Campos[i]) << "field " << i + 1;
        ++descritas;
    }
    EXPECT_EQ(compostas, (std::vector<std::string>{"0990", "5990", "9990", "9999"}));
    EXPECT_EQ(descritas, 12);
    EXPECT_THROW(RegistroPGVAT("0200"), std::logic_error);

    const korvo::test::PastaTemporaria temporaria;
    const fs::path arquivo = temporaria.caminho / ("pgvat_campos_" + DbName() + ".txt");
    TPedidoDeclaracao pedido;
    TOpcoesPGVAT o;
    pedido.Empresa = 1;
    pedido.IdApuracaoIcms = 2;
    pedido.DataInicial = EncodeDate(2025, 11, 1);
    pedido.DataFinal = EncodeDate(2025, 11, 30);
    pedido.Arquivo = arquivo.string();
    Gera(pedido, o);
    const std::vector<std::string> l = Linhas(pedido.Arquivo);
    fs::remove(arquivo);
    ASSERT_FALSE(l.empty());
    std::set<std::string> registros;
    for (const std::string& x : l) {
        const std::string codigo = x.substr(0, x.find('|'));
        registros.insert(codigo);
        EXPECT_EQ(static_cast<int>(std::count(x.begin(), x.end(), '|')) + 1, RegistroPGVAT(codigo).NumeroCampos()) << x;
    }
    EXPECT_EQ(registros.size(), RegistrosPGVAT().size());  // the demo's month has a line of every record
}
