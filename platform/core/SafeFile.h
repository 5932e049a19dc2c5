#pragma once
#include "core/TextFile.h"

#include <string>

namespace korvo {

// A file for the authorities. It is written under a unique temporary name,
// created exclusively beside the target (never through a link), and takes
// the target's place only when the caller says so, keeping the earlier
// file's permissions. Until Concluir the replacement can be reversed, so a
// failure after the file is in place (a stamp that cannot be committed)
// leaves the earlier file as it was. One writer per target at a time, across
// processes: a second one is refused while the first is at work.
class TArquivoDestino {
public:
    explicit TArquivoDestino(const std::string& destino,
                             TTextFile::Encoding encoding = TTextFile::Encoding::Cp1252);
    ~TArquivoDestino();
    TArquivoDestino(const TArquivoDestino&) = delete;
    TArquivoDestino& operator=(const TArquivoDestino&) = delete;

    TTextFile& Texto() { return texto_; }
    const std::string& Destino() const { return destino_; }
    const std::string& Temporario() const { return temporario_; }

    // Flushes to the disk and closes; afterwards the bytes are final.
    void Fechar();
    // The bytes written (after Fechar).
    std::string Conteudo() const;
    // Puts the closed file in place; the earlier one is kept aside.
    void Colocar();
    // Drops the earlier file: the replacement is final.
    void Concluir();
    // Brings the earlier file back (or removes the new one when there was none).
    void Desfazer();

private:
    void Travar();
    void Destravar() noexcept;
    [[noreturn]] void Falha(const std::string& acao, int erro) const;

    std::string destino_;
    std::string pasta_;
    std::string nome_;
    std::string temporario_;
    std::string reserva_;
    std::string trava_;
    int travaFd_ = -1;
    bool havia_ = false;
    bool fechado_ = false;
    bool colocado_ = false;
    bool concluido_ = false;
    TTextFile texto_;
};

} // namespace korvo
