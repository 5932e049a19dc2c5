#include "core/TextFile.h"
#include "core/CodePage.h"
#include "core/Exceptions.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>

#include <csignal>

#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

namespace korvo {

namespace {

// A file-size limit would otherwise end the whole process at the write that
// crosses it; ignored, the write fails with EFBIG and the run reports it.
// A handler the host installed itself is left alone.
void SemMorteNoLimiteDeTamanho()
{
    struct sigaction atual {};
    if (::sigaction(SIGXFSZ, nullptr, &atual) == 0 && atual.sa_handler == SIG_DFL) {
        struct sigaction ignora {};
        ignora.sa_handler = SIG_IGN;
        sigemptyset(&ignora.sa_mask);
        ::sigaction(SIGXFSZ, &ignora, nullptr);
    }
}

// Each time this much more has been written, its write-out to the disk starts.
constexpr size_t kEnvioAoDisco = 8u << 20;

} // namespace

TResumidor::TResumidor() : ctx_(EVP_MD_CTX_new())
{
    if (!ctx_) throw std::bad_alloc();
    Reinicia();
}

TResumidor::~TResumidor() { EVP_MD_CTX_free(ctx_); }

void TResumidor::Reinicia()
{
    if (EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) != 1) throw std::bad_alloc();
}

void TResumidor::Acrescenta(const void* bytes, size_t n)
{
    if (n) EVP_DigestUpdate(ctx_, bytes, n);
}

TResumoSha256 TResumidor::Resumo() const
{
    TResumoSha256 r{};
    EVP_MD_CTX* copia = EVP_MD_CTX_new();
    if (!copia) throw std::bad_alloc();
    unsigned int n = 0;
    const bool ok = EVP_MD_CTX_copy_ex(copia, ctx_) == 1 && EVP_DigestFinal_ex(copia, r.data(), &n) == 1;
    EVP_MD_CTX_free(copia);
    if (!ok) throw std::bad_alloc();
    return r;
}

TTextFile::~TTextFile()
{
    if (file_) std::fclose(file_);
}

void TTextFile::Check(bool ok, const char* what, bool creating)
{
    if (!ok) throw EInOutError(std::string(what) + " " + path_ + ": " + OsErrorText(errno, creating));
}

void TTextFile::Rewrite(const std::string& path)
{
    SemMorteNoLimiteDeTamanho();
    if (file_) Close();
    path_ = path;
    file_ = std::fopen(path.c_str(), "wb");
    Check(file_ != nullptr, "Não foi possível criar o arquivo", true);
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
    escritos_ = 0;
    enviados_ = 0;
    resumo_.Reinicia();
}

void TTextFile::Adopt(int fd, const std::string& path)
{
    SemMorteNoLimiteDeTamanho();
    if (file_) Close();
    path_ = path;
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
        const int e = errno;
        ::close(fd);
        errno = e;
    }
    Check(file_ != nullptr, "Não foi possível criar o arquivo", true);
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
    escritos_ = 0;
    resumo_.Reinicia();
    const off_t inicio = ::lseek(fd, 0, SEEK_CUR);
    enviados_ = inicio > 0 ? inicio : 0;
}

// Starts, without waiting for it, the write-out of what the system holds of
// the file since the last one; Sync still forces all of it. Only an advice:
// a failure here is left to the writes and to Sync to report.
void TTextFile::Escrito(size_t bytes)
{
    escritos_ += bytes;
    if (escritos_ < kEnvioAoDisco) return;
    escritos_ = 0;
#ifdef __linux__
    const int fd = ::fileno(file_);
    const off_t fim = ::lseek(fd, 0, SEEK_CUR);
    if (fim > enviados_) {
        (void)::sync_file_range(fd, enviados_, fim - enviados_, SYNC_FILE_RANGE_WRITE);
        enviados_ = fim;
    }
#endif
}

void TTextFile::Sync()
{
    if (!file_) return;
    Flush();
    Check(::fsync(::fileno(file_)) == 0, "Erro ao gravar o arquivo");
}

void TTextFile::Grava(const char* bytes, size_t n)
{
    Check(std::fwrite(bytes, 1, n, file_) == n, "Erro ao gravar o arquivo");
    resumo_.Acrescenta(bytes, n);
    Escrito(n);
}

void TTextFile::Write(const std::string& text)
{
    if (!file_) throw EInOutError("O arquivo não está aberto");
    if (encoding_ != Encoding::Cp1252) {
        Grava(text.data(), text.size());
        return;
    }
    const std::string out = Utf8ToCp1252(text);
    Grava(out.data(), out.size());
}

void TTextFile::WriteLn(const std::string& text)
{
    Write(text);
    Grava("\r\n", 2);
}

void TTextFile::Flush()
{
    if (file_) Check(std::fflush(file_) == 0, "Erro ao gravar o arquivo");
}

void TTextFile::Close()
{
    if (!file_) return;
    std::FILE* f = file_;
    file_ = nullptr;
    bool ok = std::fflush(f) == 0;
    ok = std::fclose(f) == 0 && ok;
    Check(ok, "Erro ao gravar o arquivo");
}

bool ReadTextLines(const std::string& path, std::string& error, std::string& utf8Text, TTextFile::Encoding enc)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) { error = "Não foi possível abrir o arquivo " + path + ": " + OsErrorText(errno); return false; }
    std::ostringstream ss;
    ss << in.rdbuf();
    utf8Text = enc == TTextFile::Encoding::Cp1252 ? Cp1252ToUtf8(ss.str()) : ss.str();
    return true;
}

} // namespace korvo
