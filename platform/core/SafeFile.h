#pragma once
#include "core/TextFile.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace korvo {

// How the bytes of a closed file come back from the disk when they are read
// back, in the pieces they are read in (posicao: the first one's offset).
// Null, the default, leaves them as read; a test puts a disk that changes
// them in its place.
using TReleitura = void (*)(char* bytes, size_t n, uint64_t posicao);
void DefinirReleitura(TReleitura releitura);

// A file for the authorities. It is written under a unique temporary name,
// created exclusively beside the target (never through a link), and takes
// the target's place only when the caller says so, keeping the earlier
// file's permissions. Until Concluir the replacement can be reversed, so a
// failure after the file is in place (a stamp that cannot be committed)
// leaves the earlier file as it was. One writer per target at a time, across
// processes: a second one is refused while the first is at work. A run that
// died leaves its lock, temporary file or copy of the earlier file behind:
// the next run of the same target says so, and removes them once its own
// file is in place (until then the copy may be all that is left of the
// earlier file).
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
    // What an interrupted earlier run of this target left: what this one
    // removed once its file was concluded, else what stays beside the target
    // (nothing is restored: the file in place stays); empty when there was none.
    const std::string& AvisoSobras() const { return avisoSobras_; }

    // Flushes to the disk and closes; afterwards the bytes are final.
    void Fechar();
    // The bytes written (after Fechar).
    std::string Conteudo() const;
    // The same bytes a line at a time ("\r\n" ends one, without it), for a
    // reader that must not hold a large file whole; returns the digest of
    // all the bytes read, to be held to ResumoGravado.
    TResumoSha256 PorLinha(const std::function<void(std::string_view)>& linha) const;
    // The digest of the bytes the writer handed over (after Fechar).
    const TResumoSha256& ResumoGravado() const { return resumoGravado_; }
    // Puts the closed file in place; the earlier one is kept aside.
    void Colocar();
    // Drops the earlier file: the replacement is final. What an interrupted
    // earlier run left goes now.
    void Concluir();
    // Brings the earlier file back (or removes the new one when there was none).
    void Desfazer();

private:
    void Travar();
    int NovaTrava();
    void Destravar() noexcept;
    void AcharSobras() noexcept;
    void RemoverSobras() noexcept;
    bool TrocarLink() noexcept;
    std::string Aviso(bool removidas) const;
    [[noreturn]] void Falha(const std::string& acao, int erro) const;

    std::string destino_;
    std::string pasta_;
    std::string nome_;
    std::string temporario_;
    std::string reserva_;
    std::string trava_;
    std::string avisoSobras_;
    std::vector<std::string> temporariosDeixados_;
    std::vector<std::string> reservasDeixadas_;
    bool travaDeixada_ = false;
    TResumoSha256 resumoGravado_{};
    int travaFd_ = -1;
    bool havia_ = false;
    bool fechado_ = false;
    bool colocado_ = false;
    bool concluido_ = false;
    TTextFile texto_;
};

} // namespace korvo
