#include <filesystem>

#include "core/SafeFile.h"
#include "core/TextFile.h"
#include "frame/dados/U_ConferenciaArquivo.h"
#include "slips/engine/slCobRegras.h"
#include "slips/engine/slCobranca.h"

namespace korvo {

namespace {
// A remittance line as the check names it: CNAB 240 by its record type (and the
// segment of a detail), CNAB 400 by its first position.
std::string RegistroDaLinha(const std::string& l)
{
    if (l.size() == 240) return "registro " + l.substr(7, 1) + (l[7] == '3' ? " segmento " + l.substr(13, 1) : "");
    return "registro " + l.substr(0, 1);
}
} // namespace

bool TslCobranca::GerarRemessa()
{
    if (Titulos.Count() == 0)
        throw Exception("Não há títulos para gerar arquivo remessa. A coleção de títulos está vazia");
    TStrings linhas;
    TextosCortados.Clear();
    if (TipoMovimento != tmRemessa && TipoMovimento != tmRemessaTeste) TipoMovimento = tmRemessa;
    std::string codigo = FormatarCampo(Titulos[0].Cedente.ContaBancaria.Banco.Codigo(), 3, false, '0');
    auto banco = CreateBankAdapter("TslBanco" + codigo);
    if (!banco)
        throw Exception(FormatMsg("Processamento de arquivos remessa / retorno para o banco %s não está disponível", {codigo}));
    bool ok = banco->GerarRemessa(*this, linhas);
    if (ok) {
        // Written beside the target and read back, line by line, before it takes the
        // earlier file's place: a remittance the bank would read shifted is never placed.
        TArquivoDestino arquivo(NomeArquivo);
        TConferenciaLinhas conferencia(TConferenciaLinhas::Medida::Largura);
        for (const auto& l : linhas.Lines()) {
            arquivo.Texto().WriteLn(l);
            conferencia.Linha(RegistroDaLinha(l), static_cast<int>(l.size()));
        }
        arquivo.Fechar();
        conferencia.Confere(arquivo);
        arquivo.Concluir();
    }
    return ok;
}

bool TslCobranca::LerRetorno()
{
    Titulos.Clear();
    ErrosRetorno.Clear();
    TextosCortados.Clear();
    if (!std::filesystem::exists(NomeArquivo))
        throw Exception(FormatMsg("O arquivo %s não foi localizado", {NomeArquivo}));
    // Lines stay in the file's single-byte code page so that positions count bytes.
    std::string erro, texto;
    if (!ReadTextLines(NomeArquivo, erro, texto, TTextFile::Encoding::Utf8)) throw EInOutError(erro);
    TStrings linhas;
    linhas.SetText(texto);
    if (linhas.Count() < 3) return false;
    const int largura = arquivo::PrepararLinhasRetorno(linhas);
    const std::string& primeira = linhas[0];
    std::string codigo;
    if (largura == 240) {
        LayoutArquivo = laCNAB240;
        if (primeira[142] != '2')
            throw Exception(NomeArquivo + " não é um arquivo de retorno de cobrança com layout CNAB240" +
                            arquivo::Onde(primeira, 0, 143, 1, "código de remessa ou retorno"));
        codigo = primeira.substr(0, 3);
    } else if (largura == 400) {
        LayoutArquivo = laCNAB400;
        if (primeira.compare(0, 19, "02RETORNO01COBRANCA") != 0)
            throw Exception(NomeArquivo + " não é um arquivo de retorno de cobrança com layout CNAB400" +
                            arquivo::Onde(primeira, 0, 1, 19, "identificação do arquivo"));
        codigo = primeira.substr(76, 3);
    } else {
        LayoutArquivo = laOutro;
        throw Exception(NomeArquivo + " não é um arquivo de retorno de cobrança com layout CNAB240 ou CNAB400 (linha 1 com " +
                        std::to_string(primeira.size()) + " posições)");
    }
    TipoMovimento = tmRetorno;
    auto banco = CreateBankAdapter("TslBanco" + codigo);
    if (!banco)
        throw Exception(FormatMsg("Processamento de arquivos remessa / retorno para o banco %s não está disponível",
                                  {codigo}) +
                        arquivo::Onde(primeira, 0, largura == 240 ? 1 : 77, 3, "código do banco"));
    // The adapter's answer is passed on: a file from which no slip could be read is a failure.
    return banco->LerRetorno(*this, linhas);
}

} // namespace korvo
