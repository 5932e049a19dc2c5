#pragma once
#include "core/Exceptions.h"
#include "core/SafeFile.h"

#include <cstdint>
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace korvo {

// A value as a field of a file may hold it: control characters (C0, DEL and
// C1) become a blank and so, in a "|" file, does "|". Nothing else changes,
// so no value adds a field or a line and each keeps its width in characters.
std::string TextoDeCampo(std::string_view valor, bool separadoPorBarra);
void AcrescentaCampo(std::string& linha, std::string_view valor, bool separadoPorBarra);

// A file whose bytes on disk are not what its writer meant to write: named by
// record and line, raised before the file is put in place.
class EConferenciaArquivo : public Exception { using Exception::Exception; };

// The failure of a file's check, named by record and line.
[[noreturn]] void FalhaConferencia(const std::string& registro, int linha, const std::string& motivo);
// Whether a line of a file's bytes holds a control character.
bool TemControle(std::string_view linha);

// The digest of a closed file's bytes as they were read back from the disk
// (TArquivoDestino::PorLinha) against that of the bytes its writer handed
// over: EConferenciaArquivo when they differ, whatever the lines' form.
void ConfereResumo(const TArquivoDestino& arquivo, const TResumoSha256& lido);
// The bytes alone, for a file whose lines have no form of their own (the XML).
void ConfereBytes(const TArquivoDestino& arquivo);

// The lines of a file's bytes, each without its CR LF; a last line without
// one is taken as a line too.
std::vector<std::string_view> LinhasDoArquivo(std::string_view conteudo);
// The fields of a "|" line: between the bars when the line starts and ends
// with one (the EFD), otherwise around them.
void CamposDaLinha(std::string_view linha, bool barrasNasPontas, std::vector<std::string_view>& campos);

// What a writer meant its file to hold, line by line (the record and its
// width in characters, or its number of fields), checked against the bytes
// that reached the disk.
class TConferenciaLinhas {
public:
    enum class Medida { Largura, CamposBarra };
    explicit TConferenciaLinhas(Medida medida) : medida_(medida) {}

    void Linha(const std::string& registro, int tamanho);
    int Linhas() const { return static_cast<int>(linhas_); }
    // EConferenciaArquivo on the first line that differs, or when the file
    // has more or fewer lines. Fixed-width files are one byte a character.
    void Confere(std::string_view conteudo) const;
    // The same, a line at a time from the closed file (a large file is never
    // held whole), and then its bytes to those written (ConfereResumo).
    void Confere(const TArquivoDestino& arquivo) const;

private:
    // Lines in a row of one record and one size are kept as one run, so that a
    // file of a few record kinds costs a few entries however long it grows.
    struct Trecho {
        uint32_t registro;
        int32_t tamanho;
        uint32_t linhas;
    };
    class Cursor;
    // Line i (0-based) against what was written for it (none past the last line written).
    void ConfereLinha(const Trecho* esperado, size_t i, std::string_view linha) const;
    void ConfereNumeroDeLinhas(size_t linhas) const;

    Medida medida_;
    std::vector<std::string> registros_;
    std::map<std::string, uint32_t> indices_;
    std::vector<Trecho> trechos_;
    size_t linhas_ = 0;
};

// The counts a "|" file declares of itself (x990, 9900, 9990, 9999) against
// the lines it has. Fed line by line, in file order.
class TTotaisDeclarados {
public:
    // Whether 9990 counts the 9999 line after it.
    explicit TTotaisDeclarados(bool bloco9ContaFim) : bloco9ContaFim_(bloco9ContaFim) {}
    // It points into its own counts.
    TTotaisDeclarados(const TTotaisDeclarados&) = delete;
    TTotaisDeclarados& operator=(const TTotaisDeclarados&) = delete;
    void Linha(const std::vector<std::string_view>& campos, int numero);
    void Confere() const;

private:
    [[noreturn]] static void Falha(const std::string& registro, int numero, const std::string& motivo);

    bool bloco9ContaFim_;
    std::map<std::string, long long, std::less<>> porRegistro_;
    std::map<std::string, std::pair<long long, int>, std::less<>> declarados_;  // 9900: count, line
    std::array<long long, 256> porBloco_{};
    std::string ultimo_;             // the record of the line before
    long long* contagem_ = nullptr;  // and its count
    int linhas_ = 0;
    int linha9999_ = 0;
    long long total9999_ = -1;
};

} // namespace korvo
