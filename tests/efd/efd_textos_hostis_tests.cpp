// Texts of the database that hold the file's own separators and line ends
// (a participant's name, an address, a product's code and description, a
// note's observation) stay inside their field in every layout.
#include "EfdBlocosTeste.h"
#include "efd/ConfereEFD.h"
#include "efd/engine/U_ArquivoEFD.h"
#include "efd/engine/U_GeradorEFD.h"
#include "efd/engine/U_LeiauteEFD.h"
#include "frame/dados/U_ConferenciaArquivo.h"
#include "support/Files.h"
#include "support/PgTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace korvo;

namespace {

class TextosHostis : public test::PgDemoTest {
protected:
    // Its files, in a folder of its own.
    korvo::test::PastaTemporaria temporaria_;
    void SetUp() override
    {
        PgDemoTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        caminho_ = temporaria_.Arquivo("efd_hostil_" + DbName() + ".txt");
        test::ApuracaoDoMes(Conn());
        test::FechamentoDoMes(Conn());
    }
    void TearDown() override
    {
        std::remove(caminho_.c_str());
        PgDemoTest::TearDown();
    }

    std::string Gerar(const std::string& leiaute, int ano)
    {
        TGeradorEFD g(CatalogoEFD(leiaute));
        test::NovembroDoDemo(g, caminho_, 2, ano);
        const TResultadoEFD r = g.Executar();
        EXPECT_TRUE(r.ArquivoGerado) << leiaute;
        return test::ReadFile(caminho_);
    }

    std::string caminho_;
};

// The file's text as UTF-8 (its bytes are the authorities' code page, Latin here).
std::string Utf8(const std::string& latin)
{
    std::string r;
    for (unsigned char c : latin) {
        if (c < 0x80) r += static_cast<char>(c);
        else { r += static_cast<char>(0xC0 | (c >> 6)); r += static_cast<char>(0x80 | (c & 0x3F)); }
    }
    return r;
}

} // namespace

TEST_F(TextosHostis, SeparatorsAndLineEndsOfTheDatabaseStayInsideTheirFieldInEveryLayout)
{
    Exec("UPDATE korvo_ven.entidade SET nome = 'Supermercado Paulista Ltda h7x|ENT|' || E'\\r\\n' || '|0000|FORGED', "
         "endereco = E'Rua\\tdas|Flores\\x7F' || chr(133) || 'fim' WHERE id_entidade = 1");
    Exec("INSERT INTO korvo_ven.produto (codigo_produto, codigo_material, descricao, principal) "
         "SELECT 'h7x|9999|INJ', codigo_material, E'Arroz|tipo 1\\n|0200|X', 1 FROM korvo_ven.produto "
         "WHERE codigo_produto = 'P001'");
    // Product P001 renamed wherever a table names it.
    Exec("DO $$ DECLARE r record; BEGIN FOR r IN SELECT table_schema s, table_name t, column_name c "
         "FROM information_schema.columns JOIN information_schema.tables USING (table_schema, table_name) "
         "WHERE table_type = 'BASE TABLE' AND table_schema LIKE 'korvo%' AND column_name LIKE 'codigo_produto%' "
         "AND data_type = 'character varying' AND NOT (table_name = 'produto' AND column_name = 'codigo_produto') LOOP "
         "EXECUTE format('UPDATE %I.%I SET %I = ''h7x|9999|INJ'' WHERE %I = ''P001''', r.s, r.t, r.c, r.c); "
         "END LOOP; END $$");
    Exec("DELETE FROM korvo_ven.produto WHERE codigo_produto = 'P001'");
    Exec("UPDATE korvo_nfe.nota_fiscal SET observacoes = E'Pedido 4512\\r\\n|C110|FORGED|' WHERE id_nota_fiscal = 4");

    // Each control character and each bar one blank; nothing else changes.
    const std::string nome = "Supermercado Paulista Ltda h7x ENT    0000 FORGED";
    const std::string codigo = "h7x 9999 INJ";

    int recuo = 0;
    for (const auto& [leiaute, ano] : std::vector<std::pair<std::string, int>>{{"019", 2025}, {"010", 2016}, {"003", 2010}}) {
        SCOPED_TRACE(leiaute);
        test::RecuaDemo(Conn(), 2025 - ano - recuo);
        recuo = 2025 - ano;
        const std::string bruto = Gerar(leiaute, ano);
        const test::TConferenciaEFD c = test::ConfereEFD(bruto, leiaute);
        EXPECT_TRUE(c.Erros().empty()) << c.Relatorio();

        // One line per CR LF, none of them forged, and the file's own count.
        const std::string texto = Utf8(bruto);
        const size_t quebras = static_cast<size_t>(std::count(texto.begin(), texto.end(), '\n'));
        EXPECT_EQ(quebras, c.Linhas().size());
        EXPECT_EQ(static_cast<size_t>(std::count(texto.begin(), texto.end(), '\r')), quebras);
        EXPECT_EQ(texto.find("|FORGED"), std::string::npos);
        EXPECT_EQ(texto.find("\n|0000|", 0), std::string::npos);
        ASSERT_EQ(c.DoRegistro("9999").size(), 1u);
        EXPECT_EQ(c.DoRegistro("9999")[0]->Campo(2), std::to_string(c.Linhas().size()));

        const auto participantes = c.DoRegistro("0150");
        const auto p = std::find_if(participantes.begin(), participantes.end(),
                                    [&](const test::TLinhaEFD* l) { return l->Campo(3) == nome; });
        ASSERT_NE(p, participantes.end()) << "0150 of the participant";
        EXPECT_EQ((*p)->Campo(10), "Rua das Flores  fim");

        const auto itens = c.DoRegistro("0200");
        const auto i = std::find_if(itens.begin(), itens.end(),
                                    [&](const test::TLinhaEFD* l) { return l->Campo(2) == codigo; });
        ASSERT_NE(i, itens.end()) << "0200 of the item\n" << [&] { std::string s; for (auto* l : itens) s += l->Texto() + "\n"; return s; }();
        // (the description's runs of blanks are the query's own)
        EXPECT_EQ((*i)->Campo(3), "Arroz tipo 1 0200 X");
        for (const test::TLinhaEFD* l : c.DoRegistro("C170")) EXPECT_NE(l->Campo(3), "h7x") << l->Texto();

        const auto textos = c.DoRegistro("0450");
        EXPECT_TRUE(std::any_of(textos.begin(), textos.end(), [](const test::TLinhaEFD* l) {
            return l->Campo(3).find("Pedido 4512   C110 FORGED") != std::string::npos;
        })) << "0450 of the observation";
    }
}

// A finished file that does not read back as the layout and its own counts
// say is not put in place: the earlier file stays, nothing is recorded.
TEST_F(TextosHostis, AFileThatDoesNotReadBackAsWrittenIsNotPlaced)
{
    {
        std::ofstream(caminho_, std::ios::binary) << "anterior\r\n";
    }
    LimpaClausulaIN(2);
    TArquivoEFD arq;
    arq.Criar(caminho_);
    arq.AbrirBloco('0', true);
    // 0200 comes from a query in the record table, so a line built in code is not held to its fields at once.
    arq.GravarLinha({"0200", "P1", "Item", "", "", "UN", "00", "", "", "", "", ""});
    arq.Armazenar("0200");
    arq.FecharBloco('0');
    TQuery r9900;
    r9900.SQL().SetText(TArquivoEFD::SqlRegistro9900());
    arq.GravarBloco9(r9900);
    bool registrado = false;
    try {
        arq.Confirmar([&](const std::string&) { registrado = true; });
        FAIL() << "placed";
    } catch (const EConferenciaArquivo& e) {
        EXPECT_NE(std::string(e.what()).find("registro 0200, linha 2: a linha tem 12 campos; o leiaute 019 tem 13."),
                  std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(registrado);
    EXPECT_EQ(test::ReadFile(caminho_), "anterior\r\n");
    EXPECT_TRUE(test::SobrasAoLado(caminho_).empty());
}
