#include "core/CodePage.h"
#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/SafeFile.h"
#include "core/TextFile.h"
#include "core/Variant.h"

#include "support/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fstream>
#include <sstream>

using namespace korvo;

TEST(DateTime, EncodeDecodeRoundTrip)
{
    EXPECT_EQ(EncodeDate(1899, 12, 30).Value(), 0.0);
    EXPECT_EQ(EncodeDate(2025, 2, 22).Value(), 45710.0);
    for (int y : {1600, 1899, 1900, 2000, 2024, 2025, 9999})
        for (int m = 1; m <= 12; ++m) {
            TDateParts p = DecodeDate(EncodeDate(y, m, DaysInMonth(y, m)));
            EXPECT_EQ(p.year, y);
            EXPECT_EQ(p.month, m);
            EXPECT_EQ(p.day, DaysInMonth(y, m));
        }
    TTimeParts t = DecodeTime(EncodeDateTime(2024, 2, 29, 23, 59, 58, 999));
    EXPECT_EQ(t.hour, 23);
    EXPECT_EQ(t.minute, 59);
    EXPECT_EQ(t.second, 58);
    EXPECT_EQ(t.msec, 999);
}

TEST(DateTime, TextFollowsGlobalSettings)
{
    EXPECT_EQ(DateToStr(EncodeDate(2025, 1, 5)), "05/01/2025");
    EXPECT_EQ(DateTimeToStr(EncodeDate(2025, 1, 5)), "05/01/2025");
    EXPECT_EQ(DateTimeToStr(EncodeDateTime(2025, 1, 5, 7, 8, 9)), "05/01/2025 07:08:09");
    EXPECT_EQ(StrToDate("31/12/2024"), EncodeDate(2024, 12, 31));
    TDateTime t = EncodeDateTime(2025, 3, 4, 5, 6, 7, 8);
    EXPECT_EQ(FormatDateTime("d/m/yy h:n:s", t), "4/3/25 5:6:7");
    EXPECT_EQ(FormatDateTime("ddmmyyyy hhnnss.zzz", t), "04032025 050607.008");
    EXPECT_EQ(FormatDateTime("mmyyyy 'dia' dd", t), "032025 dia 04");
    TDateTime dt;
    EXPECT_FALSE(TryStrToDateTime("31/02/2024", dt));
    EXPECT_FALSE(TryStrToDateTime("2024-01-01", dt));
    EXPECT_EQ(IncMonth(EncodeDate(2024, 1, 31), 1), EncodeDate(2024, 2, 29));
}

TEST(Variant, StandardTextConversion)
{
    struct Case { Variant v; const char* text; } cases[] = {
        {Variant(), ""},
        {Variant(15), "15"},
        {Variant(1.5), "1,5"},
        {Variant(-0.25), "-0,25"},
        {Variant(1234567.891), "1234567,891"},
        {Variant(0.1 + 0.2), "0,3"},
        {Variant(1e20), "1E20"},
        {Variant(0.000001), "1E-6"},
        {Variant(123456789012345.0), "123456789012345"},
        {Variant(std::string("abc")), "abc"},
        {Variant(EncodeDate(2025, 3, 1)), "01/03/2025"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.v.AsString(), c.text);
}

TEST(Variant, FormatFloatMasks)
{
    EXPECT_EQ(FormatFloat("#,0.00", 1234567.5), "1.234.567,50");
    EXPECT_EQ(FormatFloat("#,0.00", -0.004), "0,00");
    EXPECT_EQ(FormatFloat("0.000", 2), "2,000");
    EXPECT_EQ(FormatFloat("00", 7), "07");
    EXPECT_EQ(FormatFloat("#,##0", 999), "999");
}

// The display masks of the windows, with the texts a Brazilian clerk reads.
TEST(Variant, FormatFloatSectionsThousandsAndRounding)
{
    struct Case { const char* mask; double v; const char* text; };
    const Case cases[] = {
        {",0.00", 8813.77, "8.813,77"},
        {",0.00", 3098, "3.098,00"},
        {"#,0.00", 25, "25,00"},
        {"#,0.00", 0, "0,00"},
        {"#,##0.00", 1234567.891, "1.234.567,89"},
        {"#,##0.00", -1234.5, "-1.234,50"},
        {"#,##0.00", 999.999, "1.000,00"},      // the carry reaches the thousands
        {"0.00", 0.125, "0,13"},                // halves away from zero, as a decimal rounding
        {"0.00", 2.675, "2,68"},
        {"0.00", -0.125, "-0,13"},
        {"0.00;-0.00", -42.5, "-42,50"},        // the negative section writes its own sign
        {"0.00;(0.00)", -42.5, "(42,50)"},
        {"#,##0.00;-#,##0.00;Zero", 0, "Zero"},
        {"#,##0.00;-#,##0.00;Zero", 0.001, "Zero"},  // zero once rounded
        {"#,##0.00;-#,##0.00;''", 0, ""},
        {"#,##0.00;;0", -7, "-7,00"},           // an empty negative section takes the first one's
        {"0.00;-0.00", -0.001, "0,00"},         // no minus on a rounded zero
        {"R$ #,##0.00", 1500, "R$ 1.500,00"},
        {"0.00 'kg'", 3.5, "3,50 kg"},
        {"##0.00", 5, "5,00"},
        {"###,000", 7, "007"},
        {"0.##", 1.5, "1,5"},
        {"0.##", 2, "2"},
        {"#", 0, ""},
        {"0", 1e15, "1000000000000000"},
        {"", 1.5, "1,5"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatFloat(c.mask, c.v), c.text) << c.mask << " " << c.v;
}

// The platform's reasons for a failed file step, in the clerk's language.
TEST(TextFile, ACreateFailureSaysWhyInPortuguese)
{
    TTextFile f;
    const korvo::test::PastaTemporaria pasta;
    std::string path = pasta.Arquivo("korvo_nao_existe/arquivo.txt");
    try {
        f.Rewrite(path);
        FAIL() << "created a file in a missing folder";
    } catch (const EInOutError& e) {
        EXPECT_EQ(std::string(e.what()), "Não foi possível criar o arquivo " + path + ": diretório inexistente");
    }
    std::string error, text;
    EXPECT_FALSE(ReadTextLines(path, error, text));
    EXPECT_EQ(error, "Não foi possível abrir o arquivo " + path + ": arquivo ou diretório inexistente");
}

TEST(CodePage, Windows1252)
{
    EXPECT_EQ(Utf8ToCp1252("Ação €"), std::string("A\xE7\xE3o \x80"));
    EXPECT_EQ(Utf8ToCp1252("日本"), "??");
    // ASCII before, between and after other characters, and a sequence cut at the end.
    EXPECT_EQ(Utf8ToCp1252("|C170|1|Caf\xC3\xA9 \xE2\x80\x93 x|"), std::string("|C170|1|Caf\xE9 \x96 x|"));
    EXPECT_EQ(Utf8ToCp1252("|0000|019|"), "|0000|019|");
    EXPECT_EQ(Utf8ToCp1252(""), "");
    EXPECT_EQ(Utf8ToCp1252("abc\xC3"), "abc?");
    EXPECT_EQ(Cp1252ToUtf8(std::string("S\xE3o Paulo \x80")), "São Paulo €");
}

TEST(TextFile, WritesCodePageWithCrLf)
{
    const korvo::test::PastaTemporaria pasta;
    std::string path = pasta.Arquivo("korvo_textfile.txt");
    {
        TTextFile f;
        f.Rewrite(path);
        f.WriteLn("|0000|Ação|");
        f.Write("x");
        f.WriteLn();
        f.Close();
    }
    EXPECT_EQ(korvo::test::ReadFile(path), std::string("|0000|A\xE7\xE3o|\r\nx\r\n"));
    std::remove(path.c_str());
    TTextFile bad;
    EXPECT_THROW(bad.Rewrite("/nonexistent-dir/x.txt"), EInOutError);
}

// A large file goes to the disk while it is written: the bytes are still
// all there, in order, also in a descriptor adopted past its start.
TEST(TextFile, ALargeFileKeepsEveryByteWhileItGoesToTheDisk)
{
    const korvo::test::PastaTemporaria pasta;
    const std::string path = pasta.Arquivo("korvo_textfile_grande.txt");
    std::string esperado = "inicio\n";
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "inicio\n", 7), 7);
        TTextFile f(TTextFile::Encoding::Utf8);
        f.Adopt(fd, path);
        for (int i = 0; esperado.size() < (26u << 20); ++i) {
            const std::string linha = "|C170|" + std::to_string(i) + "|" + std::string(static_cast<size_t>(i % 97), 'x') + "|";
            f.WriteLn(linha);
            esperado += linha + "\r\n";
        }
        f.Sync();
        f.Close();
    }
    EXPECT_TRUE(korvo::test::ReadFile(path) == esperado);
    std::remove(path.c_str());
}

namespace {

using korvo::test::PastaTemporaria;

void Gravar(const std::string& caminho, const std::string& bytes)
{
    std::ofstream(caminho, std::ios::binary) << bytes;
}

} // namespace

TEST(ArquivoDestino, PutsTheFileInPlaceOnlyWhenConcludedAndKeepsTheEarlierPermissions)
{
    PastaTemporaria pasta;
    const std::string alvo = pasta.Arquivo("EFD-112025.txt");
    Gravar(alvo, "antigo");
    ::chmod(alvo.c_str(), 0640);
    {
        TArquivoDestino arquivo(alvo);
        arquivo.Texto().WriteLn("|0000|Ação|");
        EXPECT_EQ(korvo::test::ReadFile(alvo), "antigo");  // untouched while being written
        arquivo.Fechar();
        EXPECT_EQ(arquivo.Conteudo(), "|0000|A\xE7\xE3o|\r\n");
        arquivo.Colocar();
        EXPECT_EQ(korvo::test::ReadFile(alvo), "|0000|A\xE7\xE3o|\r\n");
        arquivo.Concluir();
    }
    struct stat st {};
    ASSERT_EQ(::stat(alvo.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(pasta.Nomes(), std::vector<std::string>{"EFD-112025.txt"});
}

// A file read back a line at a time splits where "\r\n" ends a line, as the
// whole file's reader does: a lone "\n" or "\r" stays in its line.
TEST(ArquivoDestino, ReadsTheFileBackALineAtATime)
{
    struct Caso {
        std::string bytes;
        std::vector<std::string> linhas;
    };
    const std::string longa(100000, 'x');
    // Read in pieces of 1 MiB: a line and its end across a piece's edge.
    const std::string ate((1 << 20) - 1, 'y'), maior(3 << 20, 'w');
    const Caso casos[] = {
        {"", {}},
        {"|0000|\r\n|9999|1|\r\n", {"|0000|", "|9999|1|"}},
        {"a\r\nsem fim", {"a", "sem fim"}},
        {"a\nb\r\n", {"a\nb"}},
        {"a\n", {"a\n"}},
        {"a\r", {"a\r"}},
        {"a\r\r\n\r\n", {"a\r", ""}},
        {"a\n\r\n", {"a\n"}},
        {longa + "\r\n" + longa, {longa, longa}},
        {ate + "\r\nz\r\n", {ate, "z"}},
        {ate + "\n\r\n", {ate + "\n"}},
        {ate + "y\r\n", {ate + "y"}},
        {maior + "\r\nfim", {maior, "fim"}},
    };
    PastaTemporaria pasta;
    for (const Caso& c : casos) {
        TArquivoDestino arquivo(pasta.Arquivo("linhas.txt"));
        arquivo.Fechar();
        Gravar(arquivo.Temporario(), c.bytes);
        std::vector<std::string> lidas;
        arquivo.PorLinha([&](std::string_view l) { lidas.emplace_back(l); });
        EXPECT_EQ(lidas, c.linhas) << c.bytes.substr(0, 20);
    }
}

TEST(ArquivoDestino, AFailureAtAnyStepLeavesTheEarlierFileAndNoTemporaryFile)
{
    PastaTemporaria pasta;
    const std::string alvo = pasta.Arquivo("gia.txt");
    Gravar(alvo, "antigo");
    {  // abandoned while writing
        TArquivoDestino arquivo(alvo);
        arquivo.Texto().WriteLn("novo");
    }
    EXPECT_EQ(korvo::test::ReadFile(alvo), "antigo");
    {  // placed, then the stamp that goes with it failed
        TArquivoDestino arquivo(alvo);
        arquivo.Texto().WriteLn("novo");
        arquivo.Colocar();
        EXPECT_EQ(korvo::test::ReadFile(alvo), "novo\r\n");
    }
    EXPECT_EQ(korvo::test::ReadFile(alvo), "antigo");
    EXPECT_EQ(pasta.Nomes(), std::vector<std::string>{"gia.txt"});
    {  // no earlier file: the new one goes away again
        const std::string outro = pasta.Arquivo("novo.txt");
        TArquivoDestino arquivo(outro);
        arquivo.Colocar();
        arquivo.Desfazer();
        EXPECT_FALSE(std::filesystem::exists(outro));
    }
    EXPECT_EQ(pasta.Nomes(), std::vector<std::string>{"gia.txt"});
}

TEST(ArquivoDestino, OneWriterPerTargetAndClearReasons)
{
    PastaTemporaria pasta;
    const std::string alvo = pasta.Arquivo("sintegra.txt");
    {
        TArquivoDestino primeiro(alvo);
        try {
            TArquivoDestino segundo(alvo);
            ADD_FAILURE() << "a second writer of the same file was admitted";
        } catch (const EInOutError& e) {
            EXPECT_NE(std::string(e.what()).find("já está sendo gerado por outro processo"), std::string::npos);
        }
        TArquivoDestino outroAlvo(pasta.Arquivo("outro.txt"));  // other files of the folder are free
        primeiro.Texto().WriteLn("1");
        primeiro.Concluir();
        TArquivoDestino depois(alvo);  // free again once the first is done
    }
    try {
        TArquivoDestino semPasta(pasta.Arquivo("nao-existe/x.txt"));
        ADD_FAILURE() << "a file in a missing folder was created";
    } catch (const EInOutError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Não foi possível criar o arquivo " + pasta.Arquivo("nao-existe/x.txt") + ": diretório inexistente");
    }
    EXPECT_THROW(TArquivoDestino(pasta.caminho.string() + "/"), EInOutError);
}

TEST(ArquivoDestino, NeverWritesThroughALinkPlantedAtItsNames)
{
    PastaTemporaria pasta;
    const std::string vitima = pasta.Arquivo("vitima.txt");
    Gravar(vitima, "do usuario");
    const std::string alvo = pasta.Arquivo("efd.txt");
    // A link at the lock's name is replaced by the lock, never followed.
    std::filesystem::create_symlink(vitima, pasta.Arquivo(".efd.txt.lock"));
    {
        TArquivoDestino arquivo(alvo);
        EXPECT_FALSE(std::filesystem::is_symlink(pasta.Arquivo(".efd.txt.lock")));
    }
    EXPECT_EQ(korvo::test::ReadFile(vitima), "do usuario");
    EXPECT_FALSE(std::filesystem::exists(pasta.Arquivo(".efd.txt.lock")));
    EXPECT_FALSE(std::filesystem::exists(alvo));
    // A link at the target is replaced by the file, its own target untouched.
    std::filesystem::create_symlink(vitima, alvo);
    {
        TArquivoDestino arquivo(alvo);
        arquivo.Texto().WriteLn("efd");
        arquivo.Concluir();
    }
    EXPECT_EQ(korvo::test::ReadFile(vitima), "do usuario");
    EXPECT_FALSE(std::filesystem::is_symlink(alvo));
    EXPECT_EQ(korvo::test::ReadFile(alvo), "efd\r\n");
}

// A run killed between placing its file and concluding (the stamp that goes
// with the file was never committed) leaves its lock and the earlier file's
// reserve; the next run of the target removes them, keeps the file in place,
// and says so.
TEST(ArquivoDestino, TheNextRunRemovesWhatAKilledRunLeft)
{
    PastaTemporaria pasta;
    const std::string alvo = pasta.Arquivo("dief.txt");
    Gravar(alvo, "antigo");
    // The earlier file is a day older than the one the killed run places.
    const auto ontem = std::filesystem::last_write_time(alvo) - std::chrono::hours(24);
    std::filesystem::last_write_time(alvo, ontem);
    const pid_t filho = ::fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
        TArquivoDestino arquivo(alvo);
        arquivo.Texto().WriteLn("novo");
        arquivo.Colocar();
        ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    int estado = 0;
    ASSERT_EQ(::waitpid(filho, &estado, 0), filho);
    ASSERT_TRUE(WIFSIGNALED(estado));
    const std::vector<std::string> deixados = pasta.Nomes();
    ASSERT_EQ(deixados.size(), 3u);  // the file in place, its lock and the earlier file's reserve
    EXPECT_TRUE(deixados[0].starts_with(".dief.txt.") && deixados[0].ends_with(".bak")) << deixados[0];
    EXPECT_EQ(deixados[1], ".dief.txt.lock");
    EXPECT_EQ(deixados[2], "dief.txt");
    EXPECT_EQ(korvo::test::ReadFile(alvo), "novo\r\n");
    const std::string reservaMorta = pasta.Arquivo(deixados[0]);
    const std::string guardadas = " foi interrompida: fica 1 cópia do arquivo anterior (" + reservaMorta +
                                  "), até que um novo arquivo seja colocado; nenhum arquivo foi restaurado.";
    {
        // A run that ends without placing its file (refused, failed): the
        // reserve is all that is left of the earlier file and stays; the lock goes.
        TArquivoDestino recusado(alvo);
        EXPECT_EQ(recusado.AvisoSobras(), korvo::test::AvisoDeSobrasGuardadas(alvo));
        recusado.Texto().WriteLn("recusado");
    }
    EXPECT_EQ(pasta.Nomes(), (std::vector<std::string>{deixados[0], "dief.txt"}));
    EXPECT_EQ(korvo::test::ReadFile(reservaMorta), "antigo");
    {
        TArquivoDestino falhou(alvo);
        EXPECT_EQ(falhou.AvisoSobras(), "Uma geração anterior de " + alvo + guardadas);
        falhou.Texto().WriteLn("falhou");
        falhou.Colocar();
        falhou.Desfazer();  // its stamp could not be committed
        EXPECT_EQ(falhou.AvisoSobras(), "Uma geração anterior de " + alvo + guardadas);
    }
    EXPECT_EQ(korvo::test::ReadFile(alvo), "novo\r\n");
    EXPECT_EQ(korvo::test::ReadFile(reservaMorta), "antigo");
    {
        TArquivoDestino depois(alvo);
        EXPECT_EQ(depois.AvisoSobras(), "Uma geração anterior de " + alvo + guardadas);
        EXPECT_EQ(korvo::test::ReadFile(alvo), "novo\r\n");  // nothing brought back
        EXPECT_EQ(korvo::test::SobrasAoLado(alvo).size(), 2u);  // the reserve and its own temporary file
        depois.Texto().WriteLn("depois");
        depois.Concluir();
        // Swept once its file is in place.
        EXPECT_EQ(depois.AvisoSobras(), "Uma geração anterior de " + alvo +
                                            " foi interrompida: foi removida 1 cópia do arquivo anterior; nenhum "
                                            "arquivo foi restaurado.");
    }
    EXPECT_EQ(pasta.Nomes(), std::vector<std::string>{"dief.txt"});
    EXPECT_EQ(korvo::test::ReadFile(alvo), "depois\r\n");
    {
        TArquivoDestino limpo(alvo);
        EXPECT_EQ(limpo.AvisoSobras(), "");
    }
    // A reserve newer than the file in place, or with no file in place, is all
    // there is of that file: it stays.
    const std::string reserva = pasta.Arquivo(".dief.txt.0123456789ab.bak");
    Gravar(reserva, "reserva");
    std::filesystem::last_write_time(alvo, ontem);
    {
        TArquivoDestino arquivo(alvo);
        EXPECT_EQ(arquivo.AvisoSobras(), "");
    }
    std::filesystem::remove(alvo);
    {
        TArquivoDestino arquivo(alvo);
        EXPECT_EQ(arquivo.AvisoSobras(), "");
    }
    EXPECT_EQ(korvo::test::ReadFile(reserva), "reserva");
}

// Runs of one target started together, each as another program's would be
// (descriptors of its own): the one that gets the lock never takes another's
// lock, just made, for a dead run's, and the others are refused as busy.
// A lock left by a run that died is still reported.
TEST(ArquivoDestino, RunsStartedTogetherNeverTakeAFreshLockForADeadRuns)
{
    PastaTemporaria pasta;
    const std::string alvo = pasta.Arquivo("corrida.txt");
    constexpr int kRodadas = 600, kRuns = 4;
    int avisos = 0, colocados = 0, outros = 0;
    for (int rodada = 0; rodada < kRodadas; ++rodada) {
        std::atomic<int> prontos{0}, nestaRodada{0}, colocadosNela{0}, outrosNela{0};
        std::vector<std::thread> runs;
        for (int i = 0; i < kRuns; ++i)
            runs.emplace_back([&] {
                prontos.fetch_add(1);
                while (prontos.load() < kRuns) std::this_thread::yield();
                try {
                    TArquivoDestino arquivo(alvo);
                    if (!arquivo.AvisoSobras().empty()) nestaRodada.fetch_add(1);
                    arquivo.Texto().WriteLn("corrida");
                    arquivo.Concluir();
                    colocadosNela.fetch_add(1);
                } catch (const EInOutError& e) {
                    if (std::string(e.what()).find("já está sendo gerado por outro processo") == std::string::npos)
                        outrosNela.fetch_add(1);
                }
            });
        for (std::thread& t : runs) t.join();
        avisos += nestaRodada.load();
        colocados += colocadosNela.load();
        outros += outrosNela.load();
    }
    EXPECT_EQ(avisos, 0) << "notices of a dead run in " << kRodadas << " rounds";
    EXPECT_EQ(outros, 0);
    EXPECT_GE(colocados, kRodadas);  // at least one run of each round
    EXPECT_EQ(pasta.Nomes(), std::vector<std::string>{"corrida.txt"});

    // A holder that dies leaves its lock, unheld, and its temporary file: the
    // next run reports them.
    std::fflush(nullptr);
    const pid_t filho = ::fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
        TArquivoDestino arquivo(alvo);
        ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    int estado = 0;
    ASSERT_EQ(::waitpid(filho, &estado, 0), filho);
    ASSERT_TRUE(WIFSIGNALED(estado));
    {
        TArquivoDestino depois(alvo);
        EXPECT_EQ(depois.AvisoSobras(), "Uma geração anterior de " + alvo +
                                            " foi interrompida: foi removida a trava que ela deixou; fica 1 arquivo "
                                            "temporário, até que um novo arquivo seja colocado; nenhum arquivo foi "
                                            "restaurado.");
        depois.Texto().WriteLn("depois");
        depois.Concluir();
        EXPECT_EQ(depois.AvisoSobras(), "Uma geração anterior de " + alvo +
                                            " foi interrompida: foram removidos a trava que ela deixou e 1 arquivo "
                                            "temporário; nenhum arquivo foi restaurado.");
    }
    // A run killed after making its lock and before naming it leaves that
    // lock under its own name, held by nobody: swept with the next file.
    const std::string perdida = pasta.Arquivo(".corrida.txt.0123456789ab.lck");
    Gravar(perdida, "");
    {
        TArquivoDestino arquivo(alvo);
        EXPECT_EQ(arquivo.AvisoSobras(), "");
        arquivo.Texto().WriteLn("limpo");
        arquivo.Concluir();
    }
    EXPECT_EQ(pasta.Nomes(), std::vector<std::string>{"corrida.txt"});
}

// What a file writer hands over is digested as it goes: the digest is that
// of the bytes that reach the file (SHA-256), CR LF and code page included.
TEST(TextFile, ItsDigestIsThatOfTheBytesWritten)
{
    PastaTemporaria pasta;
    const std::string caminho = pasta.Arquivo("resumo.txt");
    TTextFile f;
    f.Rewrite(caminho);
    f.Write("ab");
    f.Write("c");
    auto hex = [](const TResumoSha256& r) {
        std::string s;
        for (unsigned char c : r) {
            char b[3];
            std::snprintf(b, sizeof b, "%02x", c);
            s += b;
        }
        return s;
    };
    EXPECT_EQ(hex(f.Resumo()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");  // "abc"
    f.WriteLn("ç");  // 0xE7 0x0D 0x0A in the code page
    f.Close();
    EXPECT_EQ(korvo::test::ReadFile(caminho), "abc\xE7\r\n");
    TResumidor r;
    r.Acrescenta("abc\xE7\r\n", 6);
    EXPECT_EQ(f.Resumo(), r.Resumo());
    f.Rewrite(caminho);  // a new file starts a new digest
    TResumidor vazio;
    EXPECT_EQ(f.Resumo(), vazio.Resumo());
    f.Close();
}

// A file-size limit of the process: the write that crosses it is reported as
// an error of the file, the process goes on (a child process, whose limit
// and signal settings are its own).
TEST(ArquivoDestino, AFileSizeLimitIsAnErrorNotTheEndOfTheProcess)
{
    const PastaTemporaria pasta;
    const std::string path = pasta.Arquivo("limite.txt");
    std::remove(path.c_str());
    std::fflush(nullptr);
    const pid_t filho = ::fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
        std::signal(SIGXFSZ, SIG_DFL);  // as a fresh process has it
        struct rlimit limite {1024, 1024};
        ::setrlimit(RLIMIT_FSIZE, &limite);
        try {
            korvo::TArquivoDestino d(path);
            d.Texto().Write(std::string(8192, 'x'));
            d.Fechar();
        } catch (const korvo::EInOutError& e) {
            // The reason of the size, from the write or from closing.
            const bool tamanho = std::strstr(e.what(), "File too large") || std::strstr(e.what(), "excede o tamanho");
            ::_exit(tamanho ? 0 : 2);
        }
        ::_exit(3);
    }
    int estado = 0;
    ASSERT_EQ(::waitpid(filho, &estado, 0), filho);
    ASSERT_FALSE(WIFSIGNALED(estado)) << "ended by signal " << WTERMSIG(estado);
    EXPECT_EQ(WEXITSTATUS(estado), 0);
    EXPECT_FALSE(std::filesystem::exists(path));  // nothing put in place
    EXPECT_TRUE(korvo::test::SobrasAoLado(path).empty());
}

// A write that fails (here past a file-size limit, as on a full disk) names
// the file the user chose, never the hidden temporary one it is written as:
// from a line written once the buffer is full, and from the closing flush.
TEST(ArquivoDestino, AFailedWriteNamesTheTarget)
{
    PastaTemporaria pasta;
    const std::string alvo = pasta.Arquivo("EFD-10.txt");
    const struct {
        size_t linhas;
        std::string mensagem;
    } casos[] = {
        {4000, "Erro ao gravar o arquivo " + alvo + ": o arquivo excede o tamanho permitido"},
        {1, "Não foi possível gravar o arquivo " + alvo + ": o arquivo excede o tamanho permitido"},
    };
    for (const auto& caso : casos) {
        int tubo[2];
        ASSERT_EQ(::pipe(tubo), 0);
        std::fflush(nullptr);
        const pid_t filho = ::fork();
        ASSERT_GE(filho, 0);
        if (filho == 0) {
            ::close(tubo[0]);
            struct rlimit limite {1024, 1024};
            ::setrlimit(RLIMIT_FSIZE, &limite);
            std::string mensagem = "nenhum erro";
            try {
                korvo::TArquivoDestino d(alvo);
                for (size_t i = 0; i < caso.linhas; ++i) d.Texto().WriteLn(std::string(2000, 'x'));
                d.Fechar();
            } catch (const korvo::EInOutError& e) {
                mensagem = e.what();
            }
            const ssize_t n = ::write(tubo[1], mensagem.data(), mensagem.size());
            ::_exit(n == static_cast<ssize_t>(mensagem.size()) ? 0 : 2);
        }
        ::close(tubo[1]);
        std::string lida;
        char bloco[512];
        for (ssize_t n; (n = ::read(tubo[0], bloco, sizeof bloco)) > 0;) lida.append(bloco, static_cast<size_t>(n));
        ::close(tubo[0]);
        int estado = 0;
        ASSERT_EQ(::waitpid(filho, &estado, 0), filho);
        ASSERT_TRUE(WIFEXITED(estado)) << "ended by signal " << WTERMSIG(estado);
        EXPECT_EQ(WEXITSTATUS(estado), 0);
        EXPECT_EQ(lida, caso.mensagem) << caso.linhas << " lines";
        EXPECT_EQ(pasta.Nomes(), std::vector<std::string>{}) << caso.linhas << " lines";
    }
}
