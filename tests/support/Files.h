#pragma once
#include <QProcess>
#include <QString>

#include "core/CodePage.h"
#include "core/SafeFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace korvo::test {

// A folder of the test's own under the temporary folder: its name is the
// test's with a part mkdtemp makes unique, so that no other run of the suite
// meets its files, and it is removed with all it holds when it goes out of
// scope, however the test ends.
class PastaTemporaria {
public:
    PastaTemporaria()
    {
        const auto* teste = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string nome = teste ? std::string(teste->name()) : std::string("teste");
        for (char& c : nome)
            if (c == '/') c = '_';
        std::string modelo = (std::filesystem::temp_directory_path() / ("korvo_" + nome + "_XXXXXX")).string();
        if (!::mkdtemp(modelo.data())) throw std::runtime_error("mkdtemp " + modelo + ": " + std::strerror(errno));
        caminho = modelo;
    }
    ~PastaTemporaria()
    {
        std::error_code ec;
        // What a test left without permissions is given them back to be removed.
        for (auto i = std::filesystem::recursive_directory_iterator(caminho, ec);
             !ec && i != std::filesystem::recursive_directory_iterator(); i.increment(ec))
            if (i->is_directory(ec)) std::filesystem::permissions(i->path(), std::filesystem::perms::owner_all,
                                                                   std::filesystem::perm_options::add, ec);
        std::filesystem::permissions(caminho, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(caminho, ec);
    }
    PastaTemporaria(const PastaTemporaria&) = delete;
    PastaTemporaria& operator=(const PastaTemporaria&) = delete;
    // The path of `nome` inside it.
    std::string Arquivo(const std::string& nome) const { return (caminho / nome).string(); }
    // The names of what it holds, in order.
    std::vector<std::string> Nomes() const
    {
        std::vector<std::string> r;
        for (auto& e : std::filesystem::directory_iterator(caminho)) r.push_back(e.path().filename().string());
        std::sort(r.begin(), r.end());
        return r;
    }
    std::filesystem::path caminho;
};

// The bytes of a file, as written.
inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// What a file writer left beside a target: its temporary and reserve files.
inline std::vector<std::string> SobrasAoLado(const std::string& path)
{
    std::vector<std::string> r;
    const std::filesystem::path alvo(path);
    const std::string prefixo = "." + alvo.filename().string() + ".";
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(alvo.parent_path(), ec)) {
        const std::string n = e.path().filename().string();
        const bool sobra = n.size() > 4 && (n.ends_with(".tmp") || n.ends_with(".bak"));
        if (n.rfind(prefixo, 0) == 0 && sobra) r.push_back(e.path().string());
    }
    return r;
}

// What a generation killed between putting its file in place and committing
// what goes with it leaves at a target: its own file in place, its lock and
// the earlier file (a day older) under a reserve name. A child process writes
// and dies, as another program run would.
inline void DeixaSobrasDeGeracaoMorta(const std::string& alvo)
{
    std::ofstream(alvo, std::ios::binary) << "anterior";
    std::filesystem::last_write_time(alvo, std::filesystem::last_write_time(alvo) - std::chrono::hours(24));
    std::fflush(nullptr);
    const pid_t filho = ::fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
        TArquivoDestino arquivo(alvo);
        arquivo.Texto().WriteLn("morto");
        arquivo.Colocar();
        ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    int estado = 0;
    ASSERT_EQ(::waitpid(filho, &estado, 0), filho);
    ASSERT_TRUE(WIFSIGNALED(estado));
    ASSERT_EQ(SobrasAoLado(alvo).size(), 1u);  // the reserve
    ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(alvo).parent_path() /
                                        ("." + std::filesystem::path(alvo).filename().string() + ".lock")));
}

// The note of the next run of that target over those leftovers, once it
// placed its file.
inline std::string AvisoDeSobras(const std::string& alvo)
{
    return "Uma geração anterior de " + alvo +
           " foi interrompida: foram removidos a trava que ela deixou e 1 cópia do arquivo anterior; nenhum arquivo "
           "foi restaurado.";
}

// Its note when it ends without placing a file (refused, failed): the lock
// goes, the earlier file's copy stays beside the target, named.
inline std::string AvisoDeSobrasGuardadas(const std::string& alvo)
{
    std::vector<std::string> reservas;
    for (const std::string& s : SobrasAoLado(alvo))
        if (s.ends_with(".bak")) reservas.push_back(s);
    return "Uma geração anterior de " + alvo + " foi interrompida: foi removida a trava que ela deixou; fica 1 cópia " +
           "do arquivo anterior (" + (reservas.size() == 1 ? reservas.front() : std::string("?")) +
           "), até que um novo arquivo seja colocado; nenhum arquivo foi restaurado.";
}

// A disk that changes one byte of a file when it is read back, while this
// lives: a letter inside a word in the second half of the first piece read
// (else the first half) becomes the next letter, or, in a file of digits, a
// digit inside a number the next digit; widths, field counts and record codes
// hold and only the bytes tell.
class TReleituraAlterada {
public:
    TReleituraAlterada() { DefinirReleitura(&Altera); }
    ~TReleituraAlterada() { DefinirReleitura(nullptr); }
    TReleituraAlterada(const TReleituraAlterada&) = delete;
    TReleituraAlterada& operator=(const TReleituraAlterada&) = delete;

private:
    static bool Letra(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
    static bool Digito(char c) { return c >= '0' && c <= '9'; }
    static void Altera(char* bytes, size_t n, uint64_t posicao)
    {
        if (posicao != 0) return;
        for (bool (*tipo)(char) : {&Letra, &Digito})
            for (size_t inicio : {n / 2, size_t(1)})
                for (size_t i = inicio; i < n; ++i)
                    if (tipo(bytes[i]) && tipo(bytes[i - 1])) {
                        char& c = bytes[i];
                        c = c == 'Z' ? 'Y' : c == 'z' ? 'y' : c == '9' ? '0' : static_cast<char>(c + 1);
                        return;
                    }
    }
};

// The text of a PDF file, through pdftotext.
inline std::string PdfText(const std::string& path)
{
    QProcess p;
    p.start("pdftotext", {QString::fromStdString(path), "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).toStdString();
}

// Whether every control byte of a file is the CR LF that ends one of its
// lines: no value brought a line end, a tab or a DEL of its own.
inline bool SoQuebrasDeLinha(const std::string& bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        else if (c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

// The lines of a file written in Windows-1252 with CR LF, in UTF-8 and without
// their CR LF; the last line may lack it (files whose last line has no break).
inline std::vector<std::string> Linhas(const std::string& bytes)
{
    std::vector<std::string> r;
    size_t i = 0;
    while (i < bytes.size()) {
        size_t j = bytes.find("\r\n", i);
        if (j == std::string::npos) j = bytes.size();
        r.push_back(korvo::Cp1252ToUtf8(bytes.substr(i, j - i)));
        i = j + 2;
    }
    return r;
}

} // namespace korvo::test
