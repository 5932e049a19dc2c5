#pragma once
// A generator over the demo month (November 2025 of company 1) with the
// stored assessment filled by the server steps, writing one block at a time.
#include "core/Strings.h"
#include "db/Query.h"
#include "efd/engine/U_GeradorEFD.h"
#include "frame/U_RotinasBanco.h"
#include "support/Files.h"
#include "support/PgTest.h"

#include <cstdio>
#include <unistd.h>
#include <string>
#include <vector>

namespace korvo::test {

class EfdBlocosTeste : public PgDemoTest {
protected:
    void SetUp() override
    {
        PgDemoTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        // Tests of several suites run at once: each its own file.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        caminho_ = ::testing::TempDir() + "/efd_" + info->test_suite_name() + "_" + info->name() + "_" +
                   std::to_string(::getpid()) + ".txt";
        InsereClausulaIN(20, Variant(1));
    }
    void TearDown() override
    {
        std::remove(caminho_.c_str());
        PgDemoTest::TearDown();
    }

    // The server's assessment of the month, in the order of the period window.
    void Apurar()
    {
        for (const char* passo : {
                 "pkg_apuracao_icms.apurar_feef(1, '01/11/2025', '30/11/2025', 2, 0, 1)",
                 "pkg_apuracao_icms.apurar_fundersul(1, '01/11/2025', '30/11/2025', 2, 0, 1)",
                 "pkg_apuracao_icms.apurar_fundeinfra(1, '01/11/2025', '30/11/2025', 2, 0, NULL)",
                 "pkg_apuracao_icms_st.apurar_icms_st(2)", "pkg_apuracao_difal.apurar_difal(2)",
                 "pkg_apuracao_icms.gerar_apuracao_icms(1, '01/11/2025', '30/11/2025', 2, 0, 1)"})
            Exec(std::string("SELECT ") + passo);
    }

    void Preparar(TGeradorEFD& g)
    {
        g.Entrada.CodigoEmpresa = 1;
        g.Entrada.IdApuracaoIcms = 2;
        g.Entrada.DataInicial = EncodeDate(2025, 11, 1);
        g.Entrada.DataFinal = EncodeDate(2025, 11, 30);
        g.Entrada.CaminhoArquivo = caminho_;
        g.Arquivo().Criar(caminho_);
    }

    // Runs one block into the file and returns its lines.
    template <typename Bloco>
    std::vector<std::string> Gerar(TGeradorEFD& g, Bloco bloco)
    {
        Preparar(g);
        bloco(g);
        g.Arquivo().Confirmar();  // the lines written so far, put in place
        std::vector<std::string> linhas;
        const std::string texto = ReadFile(caminho_);
        size_t ini = 0;
        for (size_t fim; (fim = texto.find("\r\n", ini)) != std::string::npos; ini = fim + 2)
            linhas.push_back(texto.substr(ini, fim - ini));
        EXPECT_EQ(ini, texto.size()) << "every line ends with CR LF";
        return linhas;
    }

public:
    static std::vector<std::string> DoRegistro(const std::vector<std::string>& linhas, const std::string& reg)
    {
        std::vector<std::string> r;
        for (const std::string& l : linhas)
            if (l.rfind("|" + reg + "|", 0) == 0) r.push_back(l);
        return r;
    }

    // Fields between the bars, REG first.
    static std::vector<std::string> Campos(const std::string& linha)
    {
        std::vector<std::string> c;
        size_t ini = 1;
        for (size_t fim; (fim = linha.find('|', ini)) != std::string::npos; ini = fim + 1)
            c.push_back(linha.substr(ini, fim - ini));
        return c;
    }

protected:
    // The count stored for a record under key 2.
    std::string Contagem(const std::string& reg)
    {
        return Scalar("SELECT COALESCE(SUM(numero), 0) FROM korvo.clausula_in WHERE chave = 2 AND caracter = '" + reg + "'");
    }

    std::string caminho_;
};

// Each line of a record family has its layout's field count, and the fields
// named as amounts, quantities or dates have their forms.
struct FormatoRegistro {
    const char* reg;
    size_t campos;
    std::vector<int> valores;      // amounts: digits, comma, two decimals
    std::vector<int> datas;        // DDMMYYYY
    std::vector<int> quantidades;  // three decimals
};

inline void ConfereFormato(const std::vector<std::string>& linhas, const FormatoRegistro& f)
{
    auto forma = [](const std::string& v, int decimais) {
        size_t virgula = v.find(',');
        if (virgula == std::string::npos || v.size() - virgula - 1 != static_cast<size_t>(decimais)) return false;
        for (size_t i = 0; i < v.size(); ++i)
            if (i != virgula && !(isdigit(static_cast<unsigned char>(v[i])) || (i == 0 && v[i] == '-'))) return false;
        return virgula > (v[0] == '-' ? 1u : 0u);
    };
    for (const std::string& l : linhas) {
        if (l.rfind(std::string("|") + f.reg + "|", 0) != 0) continue;
        std::vector<std::string> c = EfdBlocosTeste::Campos(l);
        EXPECT_EQ(c.size(), f.campos) << l;
        for (int i : f.valores) {
            if (static_cast<size_t>(i) > c.size()) continue;
            EXPECT_TRUE(forma(c[i - 1], 2)) << l << " field " << i;
        }
        for (int i : f.quantidades) {
            if (static_cast<size_t>(i) > c.size()) continue;
            EXPECT_TRUE(forma(c[i - 1], 3)) << l << " field " << i;
        }
        for (int i : f.datas) {
            if (static_cast<size_t>(i) > c.size()) continue;
            const std::string& d = c[i - 1];
            EXPECT_TRUE(d.size() == 8 && d.find_first_not_of("0123456789") == std::string::npos) << l << " field " << i;
        }
    }
}

} // namespace korvo::test
