#include "core/SafeFile.h"
#include "core/Exceptions.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <random>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvo {

namespace {

std::string Sufixo()
{
    static thread_local std::mt19937_64 gerador{std::random_device{}()};
    static const char* hex = "0123456789abcdef";
    std::string s;
    auto n = gerador();
    for (int i = 0; i < 12; ++i, n >>= 4) s += hex[n & 15];
    return s;
}

std::string Motivo(int erro)
{
    switch (erro) {
    case ENOENT: return "diretório inexistente";
    case ENOTDIR: return "o caminho não é um diretório";
    case EACCES:
    case EPERM: return "permissão negada";
    case ENOSPC: return "não há espaço no disco";
    case EDQUOT: return "cota de disco excedida";
    case EFBIG: return "o arquivo excede o tamanho permitido";
    case EROFS: return "o disco é somente leitura";
    case ELOOP: return "o nome é um link simbólico";
    case EISDIR: return "o caminho é um diretório";
    case ENAMETOOLONG: return "nome de arquivo muito longo";
    case EIO: return "erro de entrada e saída";
    default: return std::strerror(erro);
    }
}

std::atomic<TReleitura> releitura{nullptr};

// "a, b e c".
std::string Lista(const std::vector<std::string>& itens)
{
    std::string lista;
    for (size_t i = 0; i < itens.size(); ++i) lista += (i == 0 ? "" : i + 1 == itens.size() ? " e " : ", ") + itens[i];
    return lista;
}

std::string Quantos(size_t n, const char* um, const char* varios)
{
    return std::to_string(n) + " " + (n == 1 ? um : varios);
}

void SincronizarPasta(const std::string& pasta)
{
    const int fd = ::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

void DefinirReleitura(TReleitura r) { releitura.store(r); }

TArquivoDestino::TArquivoDestino(const std::string& destino, TTextFile::Encoding encoding)
    : destino_(destino), texto_(encoding)
{
    const std::filesystem::path caminho(destino);
    nome_ = caminho.filename().string();
    pasta_ = caminho.parent_path().string();
    if (pasta_.empty()) pasta_ = ".";
    if (nome_.empty()) Falha("criar", EISDIR);

    struct stat st {};
    if (::stat(pasta_.c_str(), &st) != 0) Falha("criar", errno);
    if (!S_ISDIR(st.st_mode)) Falha("criar", ENOTDIR);

    Travar();
    AcharSobras();

    mode_t modo = 0666;
    if (::lstat(destino_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            Destravar();
            Falha("criar", EISDIR);
        }
        if (S_ISREG(st.st_mode)) {
            havia_ = true;
            modo = st.st_mode & 07777;
        }
    }

    int fd = -1;
    for (int tentativa = 0; fd < 0 && tentativa < 16; ++tentativa) {
        temporario_ = pasta_ + "/." + nome_ + "." + Sufixo() + ".tmp";
        // O_EXCL never follows a link planted at the name.
        fd = ::open(temporario_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        const int e = errno;
        temporario_.clear();
        Destravar();
        Falha("criar", e);
    }
    // The earlier file's permissions, or the ordinary ones under the umask.
    if (!havia_) {
        const mode_t mascara = ::umask(0);
        ::umask(mascara);
        modo = 0666 & ~mascara;
    }
    ::fchmod(fd, modo);
    try {
        // Its errors name the file the user chose, not the hidden one it is written as.
        texto_.Adopt(fd, destino_);
    } catch (...) {
        ::unlink(temporario_.c_str());
        temporario_.clear();
        Destravar();
        throw;
    }
}

TArquivoDestino::~TArquivoDestino()
{
    try {
        if (!colocado_) {
            try {
                texto_.Close();
            } catch (const EInOutError&) {
            }
            if (!temporario_.empty()) ::unlink(temporario_.c_str());
        } else if (!concluido_) {
            Desfazer();
        }
    } catch (...) {
    }
    Destravar();
}

void TArquivoDestino::Falha(const std::string& acao, int erro) const
{
    throw EInOutError("Não foi possível " + acao + " o arquivo " + destino_ + ": " + Motivo(erro));
}

void TArquivoDestino::Travar()
{
    trava_ = pasta_ + "/." + nome_ + ".lock";
    const std::string ocupado =
        "O arquivo " + destino_ + " já está sendo gerado por outro processo. Aguarde o término e tente novamente.";
    for (int tentativa = 0; tentativa < 16; ++tentativa) {
        int fd = ::open(trava_.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            const int e = errno;
            if (e == ENOENT) {
                fd = NovaTrava();
                if (fd < 0) continue;  // another run named its own first
                travaFd_ = fd;
                travaDeixada_ = false;
                return;
            }
            if (e == ELOOP && TrocarLink()) continue;
            if (e == ELOOP)
                throw EInOutError("Não foi possível criar a trava " + trava_ + " do arquivo " + destino_ + ": " +
                                  Motivo(e));
            Falha("criar", e);
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int e = errno;
            ::close(fd);
            if (e == EWOULDBLOCK) throw EInOutError(ocupado);
            Falha("criar", e);
        }
        // The holder before us removes the lock file when done: the lock is
        // ours only if the name still leads to the file we locked.
        struct stat aberto {}, nomeado {};
        if (::fstat(fd, &aberto) == 0 && ::lstat(trava_.c_str(), &nomeado) == 0 &&
            aberto.st_dev == nomeado.st_dev && aberto.st_ino == nomeado.st_ino) {
            travaFd_ = fd;
            // Every run holds its lock before the lock has the name: one found
            // there that nobody holds is a dead run's.
            travaDeixada_ = true;
            return;
        }
        ::close(fd);
    }
    throw EInOutError(ocupado);
}

int TArquivoDestino::NovaTrava()
{
    // Made and held under a name of its own, then linked into place: the
    // lock's name never leads to a lock that is not held yet.
    for (int tentativa = 0; tentativa < 16; ++tentativa) {
        const std::string nova = pasta_ + "/." + nome_ + "." + Sufixo() + ".lck";
        const int fd = ::open(nova.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            Falha("criar", errno);
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {  // a sweep looking at it: take another name
            ::close(fd);
            ::unlink(nova.c_str());
            continue;
        }
        const int ligada = ::link(nova.c_str(), trava_.c_str());
        const int e = errno;
        ::unlink(nova.c_str());
        if (ligada == 0) return fd;
        ::close(fd);
        if (e == EEXIST) return -1;
        if (e == ENOENT) continue;  // swept before it was linked
        if (e == EPERM || e == EOPNOTSUPP) {
            // A file system without links (FAT): the lock is created at its
            // name and held right after.
            const int direta = ::open(trava_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (direta < 0) {
                if (errno == EEXIST) return -1;
                Falha("criar", errno);
            }
            if (::flock(direta, LOCK_EX | LOCK_NB) != 0) {
                ::close(direta);
                return -1;
            }
            return direta;
        }
        Falha("criar", e);
    }
    Falha("criar", EEXIST);
}

bool TArquivoDestino::TrocarLink() noexcept
{
    // The lock's name is this writer's own: a link planted there is taken away, never followed.
    struct stat st {};
    return ::lstat(trava_.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::unlink(trava_.c_str()) == 0;
}

void TArquivoDestino::AcharSobras() noexcept
{
    // With the lock held, a temporary or reserve file of this target can only
    // be left by a run that died (killed, power cut). A temporary file was
    // never placed; a reserve is the earlier file of a run that placed its
    // own, which stays in place: the reserve counts when it is older than that
    // file (or is that file under a second name), and not when it is all
    // there is. Nothing goes before this run's file is in place: until then
    // a reserve may be the only copy of the earlier file.
    struct stat alvo {};
    const bool haAlvo = ::lstat(destino_.c_str(), &alvo) == 0 && S_ISREG(alvo.st_mode);
    auto maisAntiga = [&](const struct stat& st) {
        if (st.st_dev == alvo.st_dev && st.st_ino == alvo.st_ino) return true;
        return st.st_mtim.tv_sec < alvo.st_mtim.tv_sec ||
               (st.st_mtim.tv_sec == alvo.st_mtim.tv_sec && st.st_mtim.tv_nsec < alvo.st_mtim.tv_nsec);
    };
    const std::string prefixo = "." + nome_ + ".";
    std::error_code ec;
    for (std::filesystem::directory_iterator it(pasta_, ec), fim; !ec && it != fim; it.increment(ec)) {
        const std::string n = it->path().filename().string();
        if (n.size() != prefixo.size() + 12 + 4 || n.compare(0, prefixo.size(), prefixo) != 0) continue;
        const std::string fimNome = n.substr(n.size() - 4);
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (fimNome == ".tmp") temporariosDeixados_.push_back(it->path().string());
        else if (fimNome == ".bak" && haAlvo && maisAntiga(st)) reservasDeixadas_.push_back(it->path().string());
    }
    avisoSobras_ = Aviso(false);
}

std::string TArquivoDestino::Aviso(bool removidas) const
{
    std::vector<std::string> itens;
    if (!reservasDeixadas_.empty())
        itens.push_back(Quantos(reservasDeixadas_.size(), "cópia", "cópias") + " do arquivo anterior");
    if (!temporariosDeixados_.empty())
        itens.push_back(Quantos(temporariosDeixados_.size(), "arquivo temporário", "arquivos temporários"));
    if (!travaDeixada_ && itens.empty()) return {};
    const std::string inicio = "Uma geração anterior de " + destino_ + " foi interrompida: ";
    const std::string fim = "; nenhum arquivo foi restaurado.";
    if (removidas) {
        if (travaDeixada_) itens.insert(itens.begin(), "a trava que ela deixou");
        // One thing removed agrees with its verb; several, as a list.
        const char* verbo = "foram removidos ";
        if (itens.size() == 1) {
            if (travaDeixada_) verbo = "foi removida ";
            else if (!reservasDeixadas_.empty()) verbo = reservasDeixadas_.size() == 1 ? "foi removida " : "foram removidas ";
            else verbo = temporariosDeixados_.size() == 1 ? "foi removido " : "foram removidos ";
        }
        return inicio + verbo + Lista(itens) + fim;
    }
    // Its lock goes with this run's; the rest stays until a file is in place.
    std::string texto = inicio;
    if (travaDeixada_) texto += "foi removida a trava que ela deixou";
    if (!itens.empty()) {
        if (travaDeixada_) texto += "; ";
        std::string onde;
        if (!reservasDeixadas_.empty()) {
            onde = " (";
            for (size_t i = 0; i < reservasDeixadas_.size(); ++i) onde += (i ? ", " : "") + reservasDeixadas_[i];
            onde += ")";
        }
        const bool varios = reservasDeixadas_.size() + temporariosDeixados_.size() > 1;
        texto += std::string(varios ? "ficam " : "fica ") + Lista(itens) + onde +
                 ", até que um novo arquivo seja colocado";
    }
    return texto + fim;
}

void TArquivoDestino::RemoverSobras() noexcept
{
    size_t temporarios = 0, reservas = 0;
    for (const std::string& t : temporariosDeixados_)
        if (::unlink(t.c_str()) == 0) ++temporarios;
    for (const std::string& r : reservasDeixadas_)
        if (r != reserva_ && ::unlink(r.c_str()) == 0) ++reservas;
    temporariosDeixados_.resize(temporarios);
    reservasDeixadas_.resize(reservas);
    // The lock of a run killed while it made its own: held by nobody.
    const std::string prefixo = "." + nome_ + ".";
    std::error_code ec;
    for (std::filesystem::directory_iterator it(pasta_, ec), fim; !ec && it != fim; it.increment(ec)) {
        const std::string n = it->path().filename().string();
        if (n.size() != prefixo.size() + 12 + 4 || n.compare(0, prefixo.size(), prefixo) != 0 ||
            n.compare(n.size() - 4, 4, ".lck") != 0)
            continue;
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(it->path().c_str());
        ::close(fd);
    }
    avisoSobras_ = Aviso(true);
}

void TArquivoDestino::Destravar() noexcept
{
    if (travaFd_ < 0) return;
    ::unlink(trava_.c_str());
    ::close(travaFd_);
    travaFd_ = -1;
}

void TArquivoDestino::Fechar()
{
    if (fechado_) return;
    try {
        texto_.Sync();
        texto_.Close();
    } catch (const EInOutError&) {
        const int e = errno;
        try {
            texto_.Close();
        } catch (const EInOutError&) {
        }
        Falha("gravar", e ? e : EIO);
    }
    resumoGravado_ = texto_.Resumo();
    fechado_ = true;
}

std::string TArquivoDestino::Conteudo() const
{
    std::ifstream in(colocado_ ? destino_ : temporario_, std::ios::binary);
    if (!in) Falha("ler", errno ? errno : EIO);
    std::ostringstream ss;
    ss << in.rdbuf();
    std::string bytes = ss.str();
    if (const TReleitura r = releitura.load()) r(bytes.data(), bytes.size(), 0);
    return bytes;
}

TResumoSha256 TArquivoDestino::PorLinha(const std::function<void(std::string_view)>& linha) const
{
    TResumidor resumo;
    const TReleitura releia = releitura.load();
    uint64_t posicao = 0;
    std::ifstream in(colocado_ ? destino_ : temporario_, std::ios::binary);
    if (!in) Falha("ler", errno ? errno : EIO);
    // Read in large pieces: a large month's file is hundreds of MB. A "\n"
    // without its "\r" stays inside the line, and so does a "\r" at the end.
    std::vector<char> buffer(1 << 20);
    std::string atual;
    for (;;) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const size_t lidos = static_cast<size_t>(in.gcount());
        if (lidos == 0) break;
        if (releia) releia(buffer.data(), lidos, posicao);
        posicao += lidos;
        resumo.Acrescenta(buffer.data(), lidos);
        const char* p = buffer.data();
        const char* const fim = p + lidos;
        while (p < fim) {
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(fim - p)));
            if (!nl) {
                atual.append(p, static_cast<size_t>(fim - p));
                break;
            }
            const bool crlf = nl > p ? nl[-1] == '\r' : !atual.empty() && atual.back() == '\r';
            if (crlf) {
                if (atual.empty()) {
                    linha(std::string_view(p, static_cast<size_t>(nl - 1 - p)));
                } else {
                    atual.append(p, static_cast<size_t>(nl - p));
                    atual.pop_back();
                    linha(atual);
                    atual.clear();
                }
            } else {
                atual.append(p, static_cast<size_t>(nl + 1 - p));
            }
            p = nl + 1;
        }
    }
    if (in.bad()) Falha("ler", errno ? errno : EIO);
    if (!atual.empty()) linha(atual);
    return resumo.Resumo();
}

void TArquivoDestino::Colocar()
{
    if (colocado_) return;
    if (!fechado_) Fechar();
    if (havia_) {
        // A second name for the earlier file, so it can come back.
        for (int tentativa = 0; tentativa < 16; ++tentativa) {
            reserva_ = pasta_ + "/." + nome_ + "." + Sufixo() + ".bak";
            if (::link(destino_.c_str(), reserva_.c_str()) == 0) break;
            const int e = errno;
            reserva_.clear();
            if (e == EEXIST) continue;
            if (e == ENOENT) {  // removed meanwhile: nothing to keep
                havia_ = false;
                break;
            }
            Falha("substituir", e);
        }
    }
    if (::rename(temporario_.c_str(), destino_.c_str()) != 0) {
        const int e = errno;
        if (!reserva_.empty()) ::unlink(reserva_.c_str());
        reserva_.clear();
        Falha("substituir", e);
    }
    colocado_ = true;
    SincronizarPasta(pasta_);
}

void TArquivoDestino::Concluir()
{
    if (!colocado_) Colocar();
    if (!reserva_.empty()) ::unlink(reserva_.c_str());
    reserva_.clear();
    concluido_ = true;
    // This run's file is in place for good: what a dead run left can go.
    RemoverSobras();
    Destravar();
}

void TArquivoDestino::Desfazer()
{
    if (concluido_) return;
    if (!colocado_) {
        try {
            texto_.Close();
        } catch (const EInOutError&) {
        }
        if (!temporario_.empty()) ::unlink(temporario_.c_str());
        temporario_.clear();
    } else if (!reserva_.empty()) {
        if (::rename(reserva_.c_str(), destino_.c_str()) != 0) Falha("restaurar", errno);
        reserva_.clear();
    } else {
        ::unlink(destino_.c_str());
    }
    colocado_ = false;
    concluido_ = true;
    SincronizarPasta(pasta_);
    Destravar();
}

} // namespace korvo
