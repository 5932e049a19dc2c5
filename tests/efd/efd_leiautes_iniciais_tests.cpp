// The EFD ICMS/IPI file of the first layouts ("002" 2.0.2, "003" up to
// 2010, "004" 2.0.3 of 2011), written by the engine over the companies of a
// list: blocks 0 and 9 with the other blocks' opening and closing lines.
#include "EfdBlocosTeste.h"
#include "db/Query.h"
#include "efd/ConfereEFD.h"
#include "efd/engine/U_GeradorEFD.h"
#include "efd/engine/U_LeiauteEFD.h"
#include "efd/engine/U_RegistrosEFD.h"
#include "frame/U_RotinasBanco.h"
#include "support/Files.h"
#include "support/PgTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace korvo;

namespace {

// The rows of the first layouts: caption, window, version, the companies of the list.
TEST(LeiautesEFD, TheRowsOfTheFirstLayouts)
{
    struct Caso {
        const char* codigo;
        const char* legenda;
        const char* janela;
    };
    const Caso casos[] = {
        {"002", "Escrituração Fiscal Digital  - V. 2.0.2", "F_ExportacaoEFD202"},  // two blanks before the dash
        {"003", "Escrituração Fiscal Digital", "F_ExportacaoEFD"},
        {"004", "Escrituração Fiscal Digital - V. 2.0.3", "F_ExportacaoEFD203"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.codigo);
        const TLeiauteEFD* l = LeiauteEFD(k.codigo);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->Legenda, k.legenda);
        EXPECT_EQ(l->NomeJanela, k.janela);
        EXPECT_EQ(l->NomeJanelaEtapas, "");
        EXPECT_EQ(l->CodVer, std::string("'") + k.codigo + "'");
        EXPECT_EQ(l->Empresas, TEmpresasEFD::Lista);
        for (char b : std::string("0DEGH19")) EXPECT_TRUE(l->EscreveBloco(b)) << b;
        for (char b : std::string("BK")) EXPECT_FALSE(l->EscreveBloco(b)) << b;
        EXPECT_TRUE(l->ValidacoesDiferencial.empty());
        // An item without the NCM its type needs: blank, and in the report.
        EXPECT_TRUE(l->NcmAusenteNoRelatorio);
        // The window's own statements, its sizes and the inventory's audit by the file's company.
        EXPECT_EQ(l->EtiquetaPrograma, std::string(k.codigo) == "004" ? "/*PRG# 8819*/" : "/*PRG# 8424*/");
        EXPECT_EQ(l->LarguraJanela, std::string(k.codigo) == "002" ? 681 : 835);
        EXPECT_EQ(l->AlturaComGrade, std::string(k.codigo) == "002" ? 596 : 621);
        EXPECT_TRUE(l->AuditaEmpresaDoArquivo);
        EXPECT_EQ(l->SelecionaItens, std::string(k.codigo) == "002");
        EXPECT_EQ(l->ValidaSerieC400, std::string(k.codigo) == "004");
    }
    // The report's question of each layout; 2.0.2 offers no report.
    EXPECT_EQ(LinhaLeiauteEFD("002").PerguntaInconsistencias, "");
    EXPECT_EQ(LinhaLeiauteEFD("003").PerguntaInconsistencias,
              "O arquivo foi gerado com algumas inscrições de entidades erradas e/ou Códigos de NCM nulos! deseja "
              "visualizá-las ?");
    EXPECT_EQ(LinhaLeiauteEFD("004").PerguntaInconsistencias,
              "O arquivo foi gerado com algumas Inconsistências! Deseja visualizá-las ?");
    // The later layouts keep their windows' sizes (835 wide up to 2.0.13) and the session's company in the audit.
    for (const TLeiauteEFD& l : LeiautesEFD()) {
        if (l.Codigo <= "004") continue;
        EXPECT_EQ(l.LarguraJanela, l.Desde("009") ? 957 : 835) << l.Codigo;
        EXPECT_EQ(l.AlturaComGrade, l.Desde("009") ? 657 : 621) << l.Codigo;
        EXPECT_FALSE(l.AuditaEmpresaDoArquivo) << l.Codigo;
        EXPECT_TRUE(l.ValidaSerieC400) << l.Codigo;
        EXPECT_NE(l.PeriodoRecusado(20000101, 20301231), "") << l.Codigo;  // each takes its own period alone
    }
    EXPECT_EQ(LeiautesEFD().front().Codigo, "002");
}

// November of the demo moved to a month of the layout's years, as a closed
// period of those years holds it, and the engine's run of it.
class LeiautesIniciais : public test::PgDemoTest {
protected:
    // Its files, in a folder of its own.
    korvo::test::PastaTemporaria temporaria_;
    void SetUp() override
    {
        PgDemoTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        caminho_ = temporaria_.Arquivo("efd_inicial_" + DbName() + ".txt");
    }
    void TearDown() override
    {
        std::remove(caminho_.c_str());
        PgDemoTest::TearDown();
    }

    // The demo's documents and its period of November (2025 at first) moved to November of `ano`.
    void MesDe(int ano)
    {
        test::RecuaDemo(Conn(), ano_ - ano);
        ano_ = ano;
    }

    TResultadoEFD Executar(const std::string& leiaute, std::vector<int> empresas = {1})
    {
        TGeradorEFD g(CatalogoEFD(leiaute));
        g.Entrada.CodigoEmpresa = empresas.empty() ? 0 : empresas.front();
        g.Entrada.Empresas = empresas;
        g.Entrada.IdApuracaoIcms = 2;
        g.Entrada.DataInicial = EncodeDate(ano_, 11, 1);
        g.Entrada.DataFinal = EncodeDate(ano_, 11, 30);
        g.Entrada.CaminhoArquivo = caminho_;
        return g.Executar();
    }

    std::string Lista(int chave)
    {
        return Scalar("SELECT string_agg(numero::text, ',' ORDER BY numero) FROM korvo.clausula_in WHERE chave = " +
                      std::to_string(chave));
    }

    std::string caminho_;
    int ano_ = 2025;
};

// Each code's file: block 0 with its codes, the other blocks opened and
// closed empty (block G only from "004"), block 9 counting them all; the
// content check takes it in its layout.
TEST_F(LeiautesIniciais, EachCodeWritesBlocks0And9)
{
    // The month assessed, its IPI and ST payments as "Fechar" stores them: block E holds them.
    for (const char* passo : {"pkg_apuracao_icms_st.apurar_icms_st(2)",
                              "pkg_apuracao_icms.gerar_apuracao_icms(1, '01/11/2025', '30/11/2025', 2, 0, 1)"})
        Exec(std::string("SELECT ") + passo);
    test::FechamentoDoMes(Conn());
    const std::map<std::string, int> anos = {{"002", 2009}, {"003", 2010}, {"004", 2011}};
    for (const auto& [codigo, ano] : anos) {
        SCOPED_TRACE(codigo);
        MesDe(ano);
        const TResultadoEFD r = Executar(codigo);
        ASSERT_TRUE(r.ArquivoGerado);
        const test::TConferenciaEFD c = test::ConfereEFD(test::ReadFile(caminho_), codigo);
        EXPECT_TRUE(c.Erros().empty()) << c.Relatorio();
        const auto r0000 = c.DoRegistro("0000");
        ASSERT_EQ(r0000.size(), 1u);
        EXPECT_EQ(r0000[0]->Campo(2), codigo);
        EXPECT_EQ(r0000[0]->Campo(4), "0111" + std::to_string(ano));
        EXPECT_EQ(r0000[0]->Campo(5), "3011" + std::to_string(ano));
        // The company, its accountant and the state's substitutes of the month's documents.
        for (const char* r : {"0001", "0005", "0100", "0990"}) EXPECT_EQ(c.DoRegistro(r).size(), 1u) << r;
        EXPECT_FALSE(c.DoRegistro("0015").empty());
        // The other blocks: their opening line without data and their closing line of 2.
        std::string blocos;
        for (const test::TLinhaEFD& l : c.Linhas()) {
            const char b = l.Reg()[0];
            if (LinhaLeiauteEFD(codigo).EscreveBloco(b)) continue;
            if (l.Reg().substr(1) == "001") {
                blocos += b;
                EXPECT_EQ(l.Campo(2), "1") << l.Reg();
            } else {
                EXPECT_EQ(l.Reg().substr(1), "990");
                EXPECT_EQ(l.Campo(2), "2") << l.Reg();
            }
        }
        std::string vazios;
        for (char b : std::string(codigo == "004" ? "CDEGH1" : "CDEH1"))
            if (!LinhaLeiauteEFD(codigo).EscreveBloco(b)) vazios += b;
        EXPECT_EQ(blocos, vazios);
        // The list of companies under key 1, the file's companies under key 20.
        EXPECT_EQ(Lista(1), "1");
        EXPECT_EQ(Lista(20), "1");
    }
}

// Companies of one CNPJ and state registration make one file; a list that
// mixes in another establishment writes nothing.
TEST_F(LeiautesIniciais, TheListIsOneEstablishment)
{
    MesDe(2010);
    Exec("INSERT INTO korvo_fis.empresa (codigo_empresa, razao_social, cgc, inscricao_estadual, uf, cep, tipo_pessoa)"
         " SELECT 71, 'Filial do mesmo estabelecimento', ' ' || cgc, inscricao_estadual, uf, cep, tipo_pessoa"
         " FROM korvo_fis.empresa WHERE codigo_empresa = 1");
    Exec("INSERT INTO korvo_fis.empresa (codigo_empresa, razao_social, cgc, inscricao_estadual, uf, cep, tipo_pessoa)"
         " SELECT 72, 'Outra inscrição', cgc, '999999999999', uf, cep, tipo_pessoa"
         " FROM korvo_fis.empresa WHERE codigo_empresa = 1");
    EXPECT_TRUE(Executar("003", {1, 71}).ArquivoGerado);
    EXPECT_EQ(Lista(1), "1,71");
    EXPECT_EQ(Lista(20), "1,71");
    std::remove(caminho_.c_str());
    const TResultadoEFD r = Executar("003", {1, 72});
    EXPECT_TRUE(r.EmpresasDistintas);
    EXPECT_FALSE(r.ArquivoGerado);
    EXPECT_FALSE(std::filesystem::exists(caminho_));
}

// The notes of a cash-register category whose series no point of sale
// carries are listed for the report in "004" alone.
TEST_F(LeiautesIniciais, OnlyLayout004ListsTheCashRegisterNotesWithoutEquipment)
{
    Exec("UPDATE korvo_nfe.nota_fiscal SET serie = 'E9' WHERE id_nota_fiscal = 40");
    const std::string nota = Scalar("SELECT sequencial_nota::text FROM korvo_nfe.nota_fiscal WHERE id_nota_fiscal = 40");
    ASSERT_FALSE(nota.empty());
    for (const auto& [codigo, ano] : {std::pair<const char*, int>{"002", 2009}, {"003", 2010}, {"004", 2011}}) {
        SCOPED_TRACE(codigo);
        MesDe(ano);
        ASSERT_TRUE(Executar(codigo).ArquivoGerado);
        EXPECT_EQ(Lista(12), std::string(codigo) == "004" ? nota : "");
    }
}

} // namespace
