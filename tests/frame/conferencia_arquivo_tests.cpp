#include "frame/dados/U_ConferenciaArquivo.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <fstream>
#include <string>
#include <vector>

#include <stdlib.h>

using namespace korvo;

namespace {

template <class Fonte>
std::string ErroDe(const TConferenciaLinhas& c, const Fonte& fonte)
{
    try {
        c.Confere(fonte);
    } catch (const EConferenciaArquivo& e) {
        return e.what();
    }
    return {};
}

// The bytes checked as they are and as a file read back a line at a time:
// both give the same verdict.
std::string Erro(const TConferenciaLinhas& c, const std::string& conteudo)
{
    std::string doArquivo;
    {
        const korvo::test::PastaTemporaria pasta;
        // Written as a writer would (the bytes as they are), so that only the lines tell.
        TArquivoDestino arquivo(pasta.Arquivo("arquivo.txt"), TTextFile::Encoding::Utf8);
        arquivo.Texto().Write(conteudo);
        arquivo.Fechar();
        doArquivo = ErroDe(c, arquivo);
    }
    const std::string doTexto = ErroDe(c, std::string_view(conteudo));
    EXPECT_EQ(doArquivo, doTexto) << conteudo;
    return doTexto;
}

std::string ErroTotais(const std::vector<std::string>& linhas, bool bloco9ContaFim)
{
    TTotaisDeclarados t(bloco9ContaFim);
    std::vector<std::string_view> campos;
    try {
        int n = 0;
        for (const std::string& l : linhas) {
            CamposDaLinha(l, false, campos);
            t.Linha(campos, ++n);
        }
        t.Confere();
    } catch (const EConferenciaArquivo& e) {
        return e.what();
    }
    return {};
}

} // namespace

// Only control characters and, in a "|" file, the bar change; each becomes one
// blank, so a value keeps its width in characters and its inner spaces.
TEST(TextoDeCampo, ControlsAndTheSeparatorBecomeOneBlankEach)
{
    struct Caso {
        std::string valor;
        bool barra;
        std::string esperado;
    } casos[] = {
        {"Supermercado Paulista Ltda h7x|ENT|\r\n|0000|FORGED", true, "Supermercado Paulista Ltda h7x ENT    0000 FORGED"},
        {"a|b", false, "a|b"},
        {"linha um\nlinha dois", false, "linha um linha dois"},
        {"tab\there\x7F" "del", true, "tab here del"},
        {std::string("nul\0x", 5), true, "nul x"},
        {"c1\xC2\x85" "nel", true, "c1 nel"},         // U+0085, a C1 control: one character, one blank
        {"A\xC3\x87\xC3\x83O \xE2\x82\xAC 5 \xC2\xA0!", true, "A\xC3\x87\xC3\x83O \xE2\x82\xAC 5 \xC2\xA0!"},  // ÇÃ, €, NBSP stay
        {"  two  spaces  ", true, "  two  spaces  "},
        {"", true, ""},
    };
    for (const Caso& c : casos) EXPECT_EQ(TextoDeCampo(c.valor, c.barra), c.esperado) << c.valor;
}

TEST(ConferenciaLinhas, FixedWidthLinesAgainstWhatWasWritten)
{
    TConferenciaLinhas c(TConferenciaLinhas::Medida::Largura);
    c.Linha("10", 5);
    c.Linha("11", 3);
    EXPECT_EQ(Erro(c, "12345\r\nabc\r\n"), "");
    EXPECT_EQ(Erro(c, "12345\r\nabc"), "");  // a last line without its break
    EXPECT_EQ(Erro(c, "123\r\n45\r\nabc\r\n"),
              "O arquivo gravado não confere com o que foi gerado: registro 10, linha 1: a linha tem 3 caracteres; "
              "o registro tem 5.");
    EXPECT_EQ(Erro(c, "12345\r\na\nc\r\n"),
              "O arquivo gravado não confere com o que foi gerado: registro 11, linha 2: a linha tem um caractere de "
              "controle.");
    EXPECT_EQ(Erro(c, "12345\r\nabc\r\nxyz\r\n"),
              "O arquivo gravado não confere com o que foi gerado: registro ?, linha 3: o arquivo tem 3 linhas; foram "
              "gravadas 2.");
    EXPECT_EQ(Erro(c, "12345\r\n"),
              "O arquivo gravado não confere com o que foi gerado: registro 11, linha 2: o arquivo tem 1 linhas; foram "
              "gravadas 2.");
}

// Lines of one record and width in a row, then others: each line is still held
// to its own record and width, inside a row and where one row ends and the next begins.
TEST(ConferenciaLinhas, RowsOfLikeLinesAreEachHeldToTheirOwnRecord)
{
    TConferenciaLinhas c(TConferenciaLinhas::Medida::Largura);
    for (int i = 0; i < 3; ++i) c.Linha("54", 4);
    c.Linha("54", 2);
    c.Linha("75", 4);
    c.Linha("54", 4);
    EXPECT_EQ(c.Linhas(), 6);
    const std::string certo = "aaaa\r\nbbbb\r\ncccc\r\ndd\r\neeee\r\nffff\r\n";
    EXPECT_EQ(Erro(c, certo), "");
    const std::string prefixo = "O arquivo gravado não confere com o que foi gerado: ";
    const struct {
        std::string conteudo, erro;
    } casos[] = {
        {"aaaa\r\nbbbbb\r\ncccc\r\ndd\r\neeee\r\nffff\r\n", "registro 54, linha 2: a linha tem 5 caracteres; o registro tem 4."},
        {"aaaa\r\nbbbb\r\ncccc\r\nddd\r\neeee\r\nffff\r\n", "registro 54, linha 4: a linha tem 3 caracteres; o registro tem 2."},
        {"aaaa\r\nbbbb\r\ncccc\r\ndd\r\nee\r\nffff\r\n", "registro 75, linha 5: a linha tem 2 caracteres; o registro tem 4."},
        {"aaaa\r\nbbbb\r\ncccc\r\ndd\r\n", "registro 75, linha 5: o arquivo tem 4 linhas; foram gravadas 6."},
        {"aaaa\r\nbbbb\r\ncccc\r\ndd\r\neeee\r\n", "registro 54, linha 6: o arquivo tem 5 linhas; foram gravadas 6."},
        {certo + "gggg\r\n", "registro ?, linha 7: o arquivo tem 7 linhas; foram gravadas 6."},
    };
    for (const auto& k : casos) EXPECT_EQ(Erro(c, k.conteudo), prefixo + k.erro) << k.conteudo;
}

TEST(ConferenciaLinhas, FieldsOfBarLines)
{
    TConferenciaLinhas c(TConferenciaLinhas::Medida::CamposBarra);
    c.Linha("0000", 3);
    EXPECT_EQ(Erro(c, "0000|a|b\r\n"), "");
    EXPECT_NE(Erro(c, "0000|a|b|FORGED\r\n").find("registro 0000, linha 1: a linha tem 4 campos; foram gravados 3."),
              std::string::npos);
}

// A file's own counts: each block's closing line, the 9900 line of each
// record and 9999; 9990 counts 9999 where the layout says so.
TEST(TotaisDeclarados, BlockClosingRecordCountsAndTotal)
{
    const std::vector<std::string> certo = {"0000|x", "0001|1", "0990|3", "9001|1", "9900|0000|1", "9900|0001|1",
                                            "9900|0990|1", "9900|9001|1", "9900|9900|7", "9900|9990|1", "9900|9999|1",
                                            "9990|9", "9999|13"};
    EXPECT_EQ(ErroTotais(certo, false), "");
    auto com = [&](size_t i, const std::string& linha) {
        std::vector<std::string> l = certo;
        l[i] = linha;
        return l;
    };
    std::vector<std::string> forjada = certo;
    forjada.insert(forjada.begin() + 1, "0000|FORGED");
    struct Caso {
        std::vector<std::string> linhas;
        bool contaFim;
        std::string erro;
    } casos[] = {
        {certo, true, "registro 9990, linha 12: declara 9 linhas do bloco; o bloco tem 10."},
        {forjada, false, "registro 0990, linha 4: declara 3 linhas do bloco; o bloco tem 4."},
        {com(4, "9900|0000|2"), false, "registro 9900, linha 5: declara 2 linhas do registro 0000; o arquivo tem 1."},
        {com(12, "9999|12"), false, "registro 9999, linha 13: declara 12 linhas; o arquivo tem 13."},
        {com(5, "9900|0000|1"), false, "registro 9900, linha 6: o registro 0000 é declarado mais de uma vez."},
        {com(4, "9900|C100|0"), false, "registro 0000, linha 13: o registro não tem a sua linha 9900 (1 no arquivo)."},
        {{certo.begin(), certo.end() - 1}, false, "registro 9999, linha 13: o arquivo não tem o registro 9999."},
    };
    for (const Caso& c : casos) {
        const std::string e = ErroTotais(c.linhas, c.contaFim);
        EXPECT_NE(e.find(c.erro), std::string::npos) << e;
    }
}

// A file one of whose letters reads back changed keeps its widths, its field
// counts and its line count: its bytes tell, it is not placed and the earlier
// file stays. The same file read back as written is placed.
TEST(ConferenciaArquivo, AFileWhoseBytesReadBackChangedIsNotPlaced)
{
    const korvo::test::PastaTemporaria pasta;
    const std::string alvo = pasta.Arquivo("declaracao.txt");
    const struct {
        TConferenciaLinhas::Medida medida;
        std::vector<std::pair<std::string, int>> linhas;  // the line and its width or fields
    } casos[] = {
        {TConferenciaLinhas::Medida::Largura, {{"10SAO PAULO  001", 16}, {"90TOTAL", 7}}},
        {TConferenciaLinhas::Medida::CamposBarra, {{"0000|EMPRESA LTDA|1", 3}, {"9999|2", 2}}},
    };
    const std::string bytes = "O arquivo gravado não confere com o que foi gerado: os bytes lidos do disco não são os "
                              "que foram gravados.";
    for (const auto& c : casos) {
        for (const bool alterada : {true, false}) {
            SCOPED_TRACE(alterada ? "altered" : "as written");
            std::ofstream(alvo, std::ios::binary) << "anterior";
            std::string erro;
            {
                TArquivoDestino arquivo(alvo);
                TConferenciaLinhas conferencia(c.medida);
                for (const auto& [linha, tamanho] : c.linhas) {
                    arquivo.Texto().WriteLn(linha);
                    conferencia.Linha(linha.substr(0, 2), tamanho);
                }
                arquivo.Fechar();
                std::optional<korvo::test::TReleituraAlterada> disco;
                if (alterada) disco.emplace();
                try {
                    conferencia.Confere(arquivo);
                    ConfereBytes(arquivo);
                    arquivo.Concluir();  // as a writer does once its check holds
                } catch (const EConferenciaArquivo& e) {
                    erro = e.what();
                }
            }
            if (alterada) {
                EXPECT_EQ(erro, bytes);
                EXPECT_EQ(korvo::test::ReadFile(alvo), "anterior");
            } else {
                EXPECT_EQ(erro, "");
                EXPECT_EQ(korvo::test::ReadFile(alvo), c.linhas[0].first + "\r\n" + c.linhas[1].first + "\r\n");
            }
            EXPECT_TRUE(korvo::test::SobrasAoLado(alvo).empty());
        }
    }
    // The bytes alone (a file whose lines have no form of their own).
    {
        TArquivoDestino arquivo(alvo);
        arquivo.Texto().Write("<GIA><Contribuinte>1</Contribuinte></GIA>");
        arquivo.Fechar();
        EXPECT_NO_THROW(ConfereBytes(arquivo));
        korvo::test::TReleituraAlterada disco;
        EXPECT_THROW(ConfereBytes(arquivo), EConferenciaArquivo);
    }
}
