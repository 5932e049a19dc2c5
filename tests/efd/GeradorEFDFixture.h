#pragma once
#include "core/Variant.h"
#include "db/Query.h"
#include "efd/engine/U_GeradorEFD.h"
#include "frame/U_RotinasBanco.h"
#include "support/Files.h"
#include "support/PgTest.h"
#include "NovembroDoDemo.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace korvo::test {

// The demo month (November 2025, company 1) set up as the run leaves it
// before its blocks: the companies of the file in key 20, key 2 empty.
class GeradorEFDDemo : public PgDemoTest {
protected:
    // Its files, in a folder of its own.
    korvo::test::PastaTemporaria temporaria_;
    void SetUp() override
    {
        PgDemoTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (int chave : {2, 6, 7, 10, 11, 13, 20}) LimpaClausulaIN(chave);
        InsereClausulaIN(20, Variant(1));
        caminho_ = temporaria_.Arquivo("efd_" + DbName() + ".txt");
    }
    void TearDown() override
    {
        std::remove(caminho_.c_str());
        PgDemoTest::TearDown();
    }

    void Prepara(TGeradorEFD& g, int idApuracao = 2)
    {
        test::NovembroDoDemo(g, caminho_, idApuracao);
        g.Arquivo().Criar(caminho_);
    }

    // The file's lines, read back from the ANSI code page.
    std::vector<std::string> Linhas(TGeradorEFD& g)
    {
        g.Arquivo().Confirmar();  // the lines written so far, put in place
        std::string bytes = ReadFile(caminho_), texto;
        for (unsigned char c : bytes) {
            if (c < 0x80) texto += static_cast<char>(c);
            else { texto += static_cast<char>(0xC0 | (c >> 6)); texto += static_cast<char>(0x80 | (c & 0x3F)); }
        }
        std::vector<std::string> linhas;
        size_t inicio = 0;
        for (size_t fim; (fim = texto.find("\r\n", inicio)) != std::string::npos; inicio = fim + 2)
            linhas.push_back(texto.substr(inicio, fim - inicio));
        EXPECT_EQ(inicio, texto.size()) << "every line ends with CR LF";
        return linhas;
    }

    static std::vector<std::string> DoRegistro(const std::vector<std::string>& linhas, const std::string& reg)
    {
        std::vector<std::string> r;
        for (const auto& l : linhas)
            if (l.compare(0, reg.size() + 2, "|" + reg + "|") == 0) r.push_back(l);
        return r;
    }

    static std::vector<std::string> Campos(const std::string& linha)
    {
        std::vector<std::string> c;
        size_t inicio = 1;
        for (size_t fim; (fim = linha.find('|', inicio)) != std::string::npos; inicio = fim + 1)
            c.push_back(linha.substr(inicio, fim - inicio));
        return c;
    }

    static bool Contem(const std::vector<std::string>& linhas, const std::string& linha)
    {
        return std::find(linhas.begin(), linhas.end(), linha) != linhas.end();
    }

    std::string caminho_;
};

} // namespace korvo::test
