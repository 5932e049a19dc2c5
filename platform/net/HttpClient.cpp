/*
 * Sends one HTTP/1.x request over a fresh connection and returns the final reply.
 * THttpClient::Request checks and builds the request text, opens a Connection to the server or its
 * proxy, asks a proxy for a tunnel, starts TLS for https, then writes and reads. One deadline, set
 * when the Connection is built, bounds the name lookup, connect, tunnel, handshake and transfer
 * together, and a shorter step time-out bounds each wait. Replies gather in a text buffer that
 * readHead cuts the head from, leaving the first body bytes for Request to go on with. Failures
 * come out as EHttpError or a type related to it.
 */
#include "net/HttpClient.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace korvo::net {

namespace {

// Tested before each further read while the blank line is missing, so the buffer can pass it by
// one read at the most. Each interim reply is cut off the buffer first and starts a new count.
constexpr std::size_t kMaxHeadBytes = 1u << 20;

// A step or the whole exchange ran out of time.
class EHttpTimeout : public EHttpError { using EHttpError::EHttpError; };

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char gives for bytes from 0x80 up.
std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Takes the oldest queued OpenSSL error, usually the root cause, and empties the rest. Entries
// left behind would mislead a later SSL_get_error, which looks at the same per-thread queue. With
// nothing queued the text is just what.
std::string sslError(const std::string& what)
{
    unsigned long e = ERR_get_error();
    char buf[256] = "";
    if (e) ERR_error_string_n(e, buf, sizeof buf);
    ERR_clear_error();
    return what + (e ? std::string(": ") + buf : std::string());
}

// The free function is part of the type, so these pointers stay as small as raw ones. unique_ptr
// does not call the deleter on null, so an empty one costs nothing.
template <class T, void (*F)(T*)>
struct Deleter { void operator()(T* p) const { F(p); } };
using SslCtxPtr = std::unique_ptr<SSL_CTX, Deleter<SSL_CTX, SSL_CTX_free>>;
using SslPtr = std::unique_ptr<SSL, Deleter<SSL, SSL_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using PKeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using P12Ptr = std::unique_ptr<PKCS12, Deleter<PKCS12, PKCS12_free>>;
// sk_X509_pop_free needs two arguments while Deleter takes a function of one. This frees the
// certificates as well as the stack that lists them.
void freeX509Stack(STACK_OF(X509)* s) { sk_X509_pop_free(s, X509_free); }
using X509StackPtr = std::unique_ptr<STACK_OF(X509), Deleter<STACK_OF(X509), freeX509Stack>>;

// Owns one descriptor and closes it on every way out of a scope. It cannot be copied, since two
// owners would close the same number twice, and the second close could hit a descriptor opened
// meanwhile.
struct Socket {
    int fd = -1;
    Socket() = default;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket() { if (fd >= 0) ::close(fd); }
};

// Strict unsigned decimal or hexadecimal; false on anything else or on overflow.
bool parseUnsigned(const std::string& s, int base, std::size_t& out)
{
    // An empty text is refused here; without this the loop would not run and it would count as 0.
    // That matters for a chunk size line or a port with no digits.
    if (s.empty()) return false;
    std::size_t v = 0;
    for (unsigned char c : s) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        // Tests before multiplying whether v * base + d still fits, since the product itself would
        // wrap silently.
        if (v > (std::numeric_limits<std::size_t>::max() - static_cast<std::size_t>(d)) / static_cast<std::size_t>(base))
            return false;
        // For "1aF" in base 16, v goes 1, then 1*16+10 = 26, then 26*16+15 = 431.
        v = v * static_cast<std::size_t>(base) + static_cast<std::size_t>(d);
    }
    // Written on success alone, so a caller's value is untouched after a false result.
    out = v;
    return true;
}

std::string trim(const std::string& s)
{
    // Only blanks and tabs count, the optional white space HTTP allows around a value. A text made
    // of nothing else gives an empty one, which also keeps the npos below out of the arithmetic.
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// Client certificate and key from files, contents or a PFX.
void loadClientMaterial(SSL_CTX* ctx, const THttpClient& cfg)
{
    // A lambda and not a ready-made exception, because sslError must read the error queue at the
    // moment of the failure.
    auto fail = [] { return EHttpError(sslError("Não foi possível carregar o certificado do cliente")); };
    std::string pw = cfg.KeyPassword;
    // OpenSSL calls this when a PEM key is encrypted, with &pw as u. The length is returned
    // because the buffer is not read as a NUL-ended text, and it is cut to the size OpenSSL
    // offers. Without a callback OpenSSL would ask for the pass phrase on the terminal.
    auto passCb = [](char* buf, int size, int, void* u) -> int {
        const std::string* p = static_cast<const std::string*>(u);
        int n = static_cast<int>(std::min<size_t>(p->size(), static_cast<size_t>(size)));
        std::memcpy(buf, p->data(), static_cast<size_t>(n));
        return n;
    };
    // A PFX wins over separate certificate and key settings, and its contents win over its file.
    // When none of the settings is filled in, the context is left without a client certificate.
    if (!cfg.PFX.empty() || !cfg.PFXFile.empty()) {
        // A memory BIO reads the caller's bytes in place without copying, so cfg must stay
        // unchanged while it is in use.
        BioPtr bio(cfg.PFX.empty() ? BIO_new_file(cfg.PFXFile.c_str(), "rb")
                                   : BIO_new_mem_buf(cfg.PFX.data(), static_cast<int>(cfg.PFX.size())));
        if (!bio) throw fail();
        P12Ptr p12(d2i_PKCS12_bio(bio.get(), nullptr));
        if (!p12) throw fail();
        EVP_PKEY* k = nullptr;
        X509* c = nullptr;
        STACK_OF(X509)* ca = nullptr;
        int ok = PKCS12_parse(p12.get(), pw.c_str(), &k, &c, &ca);
        // The three raw results get owners before ok is tested, so that the throw below cannot
        // leak them.
        PKeyPtr key(k);
        X509Ptr cert(c);
        X509StackPtr chain(ca);
        if (ok != 1 || !key || !cert) throw fail();
        if (SSL_CTX_use_certificate(ctx, cert.get()) != 1 || SSL_CTX_use_PrivateKey(ctx, key.get()) != 1)
            throw fail();
        for (int i = 0; chain && i < sk_X509_num(chain.get()); ++i) {
            X509* extra = sk_X509_value(chain.get(), i);
            // The add1 form takes its own reference, so chain can still release its certificates
            // at the end of the scope.
            if (SSL_CTX_add1_chain_cert(ctx, extra) != 1) throw fail();
        }
    } else if (!cfg.CertificateFile.empty() || !cfg.Certificate.empty()) {
        if (!cfg.CertificateFile.empty()) {
            // The file may hold intermediates after the client's own certificate; they are loaded
            // with it and sent in the handshake. The contents form below takes a single
            // certificate.
            if (SSL_CTX_use_certificate_chain_file(ctx, cfg.CertificateFile.c_str()) != 1) throw fail();
        } else {
            BioPtr bio(BIO_new_mem_buf(cfg.Certificate.data(), static_cast<int>(cfg.Certificate.size())));
            X509Ptr cert(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
            // The contents may be PEM or DER: PEM is tried first, and its errors are dropped so
            // that they do not show up in the message if DER fails as well.
            if (!cert) {
                ERR_clear_error();
                // d2i_X509 moves the pointer it is given, hence a local one.
                const unsigned char* p = reinterpret_cast<const unsigned char*>(cfg.Certificate.data());
                cert.reset(d2i_X509(nullptr, &p, static_cast<long>(cfg.Certificate.size())));
            }
            if (!cert || SSL_CTX_use_certificate(ctx, cert.get()) != 1) throw fail();
        }
        // The key comes from PrivateKeyFile, else from the PrivateKey contents, else from
        // CertificateFile, which may hold both in one PEM. A certificate given as contents with no
        // key setting leaves file empty and ends in the error below.
        if (!cfg.PrivateKeyFile.empty() || cfg.PrivateKey.empty()) {
            const std::string& file = cfg.PrivateKeyFile.empty() ? cfg.CertificateFile : cfg.PrivateKeyFile;
            if (file.empty()) throw EHttpError("O certificado do cliente não tem chave privada");
            BioPtr bio(BIO_new_file(file.c_str(), "rb"));
            PKeyPtr key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, passCb, &pw) : nullptr);
            if (!key || SSL_CTX_use_PrivateKey(ctx, key.get()) != 1) throw fail();
        } else {
            BioPtr bio(BIO_new_mem_buf(cfg.PrivateKey.data(), static_cast<int>(cfg.PrivateKey.size())));
            PKeyPtr key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, passCb, &pw) : nullptr);
            if (!key) {
                ERR_clear_error();
                const unsigned char* p = reinterpret_cast<const unsigned char*>(cfg.PrivateKey.data());
                key.reset(d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(cfg.PrivateKey.size())));
            }
            if (!key || SSL_CTX_use_PrivateKey(ctx, key.get()) != 1) throw fail();
        }
        // Certificate and key can come from different places, so a pair that does not match is
        // caught here and not in the middle of a handshake.
        if (SSL_CTX_check_private_key(ctx) != 1) throw fail();
    }
    OPENSSL_cleanse(pw.data(), pw.size());
}

// One connection, plain or TLS. TLS runs over memory buffers so that every byte on the
// socket goes through the same bounded waits, and no write can raise SIGPIPE.
class Connection {
public:
    using Clock = std::chrono::steady_clock;

    // Connects to the host of `url`, or to the proxy it names when `proxy`;
    // TLS, when wanted, starts with StartTls.
    Connection(const TUrl& url, const THttpClient& cfg, bool proxy = false)
        : host_(proxy ? "proxy " + hostPort(url) : url.host),
          stepMs_(std::max(1, cfg.TimeoutSeconds) * 1000),
          deadlineSeconds_(std::max(1, cfg.DeadlineSeconds)),
          deadline_(Clock::now() + std::chrono::seconds(deadlineSeconds_))
    {
        // The deadline is already running at this point, as deadline_ was set in the initializer
        // list, so a slow lookup leaves less time for the steps after it.
        addrinfo* res = resolve(url);
        std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> guard(res, freeaddrinfo);
        std::string lastError = "nenhum endereço";
        // Addresses are tried in the resolver's order until one connects. A refused one leaves by
        // continue, its Socket closes the descriptor, and lastError keeps the reason for the final
        // message.
        for (addrinfo* a = res; a && sock_.fd < 0; a = a->ai_next) {
            Socket s;
            s.fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
            if (s.fd < 0) continue;
            if (::connect(s.fd, a->ai_addr, a->ai_addrlen) != 0) {
                if (errno != EINPROGRESS) {
                    lastError = std::strerror(errno);
                    continue;
                }
                // A non-blocking connect goes on in the background. The socket turns writable when
                // it ends, well or badly, so SO_ERROR must be read to know which.
                wait(s.fd, POLLOUT);
                int err = 0;
                socklen_t len = sizeof err;
                ::getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &err, &len);
                if (err != 0) {
                    lastError = std::strerror(err);
                    continue;
                }
            }
            // Hands the connected descriptor to the member; s is left with -1 and closes nothing.
            std::swap(sock_.fd, s.fd);
        }
        if (sock_.fd < 0 && proxy)
            throw EHttpError("Não foi possível conectar ao proxy " + hostPort(url) + ": " + lastError);
        if (sock_.fd < 0)
            throw EHttpError("Não foi possível conectar a " + url.host + ":" + std::to_string(url.port) + ": " + lastError);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // host:port, an address of IPv6 in brackets.
    static std::string hostPort(const TUrl& url)
    {
        // The brackets keep the colons of the address apart from the one before the port: host
        // "::1" with port 8080 gives "[::1]:8080".
        return (url.host.find(':') != std::string::npos ? "[" + url.host + "]" : url.host) + ":" +
               std::to_string(url.port);
    }

    // TLS with the server of `url`, over what is connected (the server or a proxy's tunnel).
    void StartTls(const TUrl& url, const THttpClient& cfg)
    {
        // Through a proxy host_ still names the proxy. From here on the messages must name the
        // server, whose certificate is about to be checked.
        host_ = url.host;
        startTls(url, cfg);
    }

    // What was read past the proxy's reply already belongs to the tunnel: it is read first.
    void Unread(std::string data) { pending_ = std::move(data); }

    // Returns once the socket has accepted all the bytes. Before StartTls they go out as plain
    // text, which is how the CONNECT request reaches the proxy.
    void WriteAll(const std::string& data)
    {
        if (!ssl_) {
            sendRaw(data.data(), data.size());
            return;
        }
        size_t off = 0;
        while (off < data.size()) {
            // SSL_write takes an int, so the piece must be cut to fit one. Since tlsStep flushes
            // after each call, this also limits how much encrypted output piles up in wbio_ to
            // about 1 MiB.
            int chunk = static_cast<int>(std::min<size_t>(data.size() - off, 1u << 20));
            int n = tlsStep([&] { return SSL_write(ssl_.get(), data.data() + off, chunk); },
                            "Falha ao enviar pela conexão TLS");
            if (n <= 0) throw EHttpError("A conexão foi fechada durante o envio do pedido");
            off += static_cast<size_t>(n);
        }
    }

    // Appends what arrives to buf; false at the end of the stream.
    bool Read(std::string& buf)
    {
        char tmp[16384];
        if (ssl_) {
            int n = tlsStep([&] { return SSL_read(ssl_.get(), tmp, sizeof tmp); }, "Falha ao receber pela conexão TLS");
            if (n <= 0) return false;
            buf.append(tmp, static_cast<size_t>(n));
            return true;
        }
        size_t n = recvRaw(tmp, sizeof tmp);
        if (n == 0) return false;
        buf.append(tmp, n);
        return true;
    }

private:
    [[noreturn]] void pastDeadline() const
    {
        throw EHttpTimeout("A troca com " + host_ + " excedeu o prazo de " + std::to_string(deadlineSeconds_) +
                           (deadlineSeconds_ == 1 ? " segundo" : " segundos"));
    }

    // The host's addresses. A name is looked up on a thread of its own, so
    // that a resolver that does not answer is bounded like any other step;
    // the lookup, once given up, ends on its own and frees what it holds.
    addrinfo* resolve(const TUrl& url)
    {
        // Shared by the waiting caller and the lookup thread, with m guarding the outcome.
        // Whichever side takes the lock first decides who owns res: finished gives it to the
        // caller, abandoned leaves it to the thread to free.
        struct Lookup {
            std::mutex m;
            std::condition_variable done;
            bool finished = false, abandoned = false;
            int rc = 0;
            addrinfo* res = nullptr;
            std::string host, port;
        };
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        const std::string port = std::to_string(url.port);
        addrinfo* res = nullptr;
        // An address literal is converted without asking a name server, so it cannot block and
        // needs no thread.
        hints.ai_flags = AI_NUMERICHOST;
        if (getaddrinfo(url.host.c_str(), port.c_str(), &hints, &res) == 0) return res;
        hints.ai_flags = 0;
        auto lookup = std::make_shared<Lookup>();
        lookup->host = url.host;
        lookup->port = port;
        // Captures by value: the detached thread may outlive both this call and the Connection, so
        // it must not touch this, url or the local variables. The lookup itself runs outside the
        // lock, so the caller can still time out meanwhile.
        auto run = [lookup, hints] {
            addrinfo* r = nullptr;
            int rc = getaddrinfo(lookup->host.c_str(), lookup->port.c_str(), &hints, &r);
            std::lock_guard<std::mutex> g(lookup->m);
            if (lookup->abandoned) {
                if (rc == 0) freeaddrinfo(r);
                return;
            }
            lookup->rc = rc;
            lookup->res = r;
            lookup->finished = true;
            lookup->done.notify_one();
        };
        try {
            std::thread(run).detach();
        } catch (const std::system_error&) {
            run();  // no thread to be had: the lookup waits as it always did
        }
        // Taken after run() may have been called on this same thread, as run locks the same mutex.
        // In that case finished is already set and the wait below returns at once.
        std::unique_lock<std::mutex> g(lookup->m);
        // The nearer of the two limits applies: with a step of 30 s and 12 s left of the deadline,
        // the lookup gets 12 s.
        const auto limit = std::min(deadline_, Clock::now() + std::chrono::milliseconds(stepMs_));
        if (!lookup->done.wait_until(g, limit, [&] { return lookup->finished; })) {
            // Set while the lock is still held, so the thread cannot publish an address list that
            // nobody would free.
            lookup->abandoned = true;
            if (Clock::now() >= deadline_) pastDeadline();
            throw EHttpTimeout("O nome " + url.host + " não foi resolvido: sem resposta a tempo");
        }
        if (lookup->rc != 0) throw EHttpError("O nome " + url.host + " não foi resolvido: " + gai_strerror(lookup->rc));
        // Ownership passes to the caller, which puts the list under freeaddrinfo.
        return lookup->res;
    }

    // Waits for the socket within the step time-out and what is left of the deadline.
    void wait(int fd, short events)
    {
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
            // Parts of a millisecond are cut off, so the last one counts as expired and poll is
            // not called with 0.
            if (left <= 0) pastDeadline();
            int ms = static_cast<int>(std::min<long long>(left, stepMs_));
            pollfd p{fd, events, 0};
            int rc = ::poll(&p, 1, ms);
            // Errors and hang-ups also count as ready. The caller's next send, recv or SO_ERROR
            // then tells what happened.
            if (rc > 0) return;
            // A signal restarts the step time-out in full, but left is worked out again, so the
            // deadline still holds.
            if (rc < 0 && errno == EINTR) continue;
            if (rc < 0) throw EHttpError(std::string("Falha ao aguardar a conexão (poll): ") + std::strerror(errno));
            // poll expired. If ms was the whole step, the server was too slow. If the deadline had
            // shortened it, say 12000 of 30000, the loop turns once more and pastDeadline reports
            // that instead.
            if (ms == stepMs_) throw EHttpTimeout("O servidor " + host_ + " não respondeu a tempo");
        }
    }

    // Tries to send first and waits only when the kernel's buffer is full. A send may take part of
    // the data, so off moves by what was accepted.
    void sendRaw(const char* data, size_t size)
    {
        size_t off = 0;
        while (off < size) {
            ssize_t n = ::send(sock_.fd, data + off, size - off, MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EINTR) continue;
                if (errno == EAGAIN || errno == EWOULDBLOCK) {
                    wait(sock_.fd, POLLOUT);
                    continue;
                }
                throw EHttpError(std::string("Falha ao enviar: ") + std::strerror(errno));
            }
            off += static_cast<size_t>(n);
        }
    }

    // Gives at least one byte, or 0 when the peer has closed its side. Callers must not pass a
    // size of 0, since the result would look like that end.
    size_t recvRaw(char* buf, size_t size)
    {
        // Bytes put back by Unread come before anything on the socket. If they were skipped, the
        // TLS stream would start in the middle.
        if (!pending_.empty()) {
            size_t n = std::min(size, pending_.size());
            std::memcpy(buf, pending_.data(), n);
            pending_.erase(0, n);
            return n;
        }
        for (;;) {
            ssize_t n = ::recv(sock_.fd, buf, size, 0);
            if (n >= 0) return static_cast<size_t>(n);
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                wait(sock_.fd, POLLIN);
                continue;
            }
            // A reset cuts the reply wherever it was: never its end.
            if (errno == ECONNRESET) throw EHttpError("A conexão foi reiniciada por " + host_);
            throw EHttpError(std::string("Falha ao receber: ") + std::strerror(errno));
        }
    }

    // Sends what OpenSSL has left in its write buffer. OpenSSL does not see the socket here, so
    // handshake messages and alerts would stay in memory, and both sides would wait for each
    // other, if this did not follow each TLS call.
    void flushTls()
    {
        char tmp[16384];
        while (BIO_ctrl_pending(wbio_) > 0) {
            int n = BIO_read(wbio_, tmp, sizeof tmp);
            if (n <= 0) break;
            sendRaw(tmp, static_cast<size_t>(n));
        }
    }

    // Runs one TLS call to completion; 0 at a clean or abrupt end of the stream.
    template <class F>
    int tlsStep(F op, const char* what)
    {
        // After a want-read the same op runs again with the same arguments, as OpenSSL requires of
        // a repeated SSL_write. The lambdas keep to this because their offsets change only after
        // tlsStep returns.
        for (;;) {
            int r = op();
            flushTls();
            if (r > 0) return r;
            int err = SSL_get_error(ssl_.get(), r);
            if (err == SSL_ERROR_WANT_READ) {
                // The socket has already ended, so no more input can come and another turn would
                // loop forever.
                if (eof_) return 0;
                char tmp[16384];
                size_t n = recvRaw(tmp, sizeof tmp);
                if (n == 0) {
                    eof_ = true;
                    // From now on an empty rbio_ reports the end of the stream and not "try
                    // again". The call is then repeated once more, so that OpenSSL can use what it
                    // still holds and see the end.
                    BIO_set_mem_eof_return(rbio_, 0);
                    continue;
                }
                BIO_write(rbio_, tmp, static_cast<int>(n));
                continue;
            }
            // flushTls has just emptied the write buffer, so the call can be repeated without
            // waiting.
            if (err == SSL_ERROR_WANT_WRITE) continue;
            if (err == SSL_ERROR_ZERO_RETURN || (err == SSL_ERROR_SYSCALL && eof_)) {
                ERR_clear_error();
                return 0;
            }
            throw EHttpError(sslError(what));
        }
    }

    void startTls(const TUrl& url, const THttpClient& cfg)
    {
        ctx_.reset(SSL_CTX_new(TLS_client_method()));
        if (!ctx_) throw EHttpError(sslError("Falha ao preparar a conexão TLS"));
        SSL_CTX_set_min_proto_version(ctx_.get(), TLS1_2_VERSION);
        // With this flag a client ends the handshake itself when the server's certificate does not
        // pass, so no request bytes are sent to such a server.
        SSL_CTX_set_verify(ctx_.get(), SSL_VERIFY_PEER, nullptr);
        int ok = cfg.CAFile.empty() ? SSL_CTX_set_default_verify_paths(ctx_.get())
                                    : SSL_CTX_load_verify_locations(ctx_.get(), cfg.CAFile.c_str(), nullptr);
        if (ok != 1) throw EHttpError(sslError("Não foi possível carregar os certificados confiáveis"));
        // Must come before SSL_new, which takes over the context's settings, certificate included,
        // at that moment.
        loadClientMaterial(ctx_.get(), cfg);
        ssl_.reset(SSL_new(ctx_.get()));
        if (!ssl_) throw EHttpError(sslError("Falha ao preparar a conexão TLS"));
        rbio_ = BIO_new(BIO_s_mem());
        wbio_ = BIO_new(BIO_s_mem());
        if (!rbio_ || !wbio_) {
            // Nothing owns the two BIOs until SSL_set_bio, so the one that was made must be freed
            // by hand; BIO_free accepts null.
            BIO_free(rbio_);
            BIO_free(wbio_);
            throw EHttpError(sslError("Falha ao preparar a conexão TLS"));
        }
        // Makes an empty buffer mean "no data yet". tlsStep then gets a want-read and fetches from
        // the socket, where a 0 would look like the end of the stream.
        BIO_set_mem_eof_return(rbio_, -1);
        SSL_set_bio(ssl_.get(), rbio_, wbio_);  // the SSL object owns both from here
        // An address literal is checked against the certificate's IP entries, a name against its DNS names.
        unsigned char addr[16];
        bool literal = inet_pton(AF_INET, url.host.c_str(), addr) == 1 || inet_pton(AF_INET6, url.host.c_str(), addr) == 1;
        // Set before SSL_connect, so a certificate issued for another host fails the handshake
        // itself.
        int hostOk = literal ? X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_.get()), url.host.c_str())
                             : SSL_set1_host(ssl_.get(), url.host.c_str());
        if (hostOk != 1) throw EHttpError(sslError("Falha ao preparar a conexão TLS"));
        // Tells a server with several sites which certificate to present. The extension carries
        // DNS names and not addresses, so literals are left out.
        if (!literal) SSL_set_tlsext_host_name(ssl_.get(), url.host.c_str());
        int r;
        try {
            r = tlsStep([&] { return SSL_connect(ssl_.get()); }, "Falha na negociação TLS");
        } catch (const EHttpError&) {
            // Throws a message with the certificate's problem when there is one. Otherwise the
            // bare throw passes on the first exception with its own type, so a time-out stays a
            // time-out.
            checkVerify();
            throw;
        }
        if (r != 1) {
            checkVerify();
            throw EHttpError("O servidor " + host_ + " fechou a conexão durante a negociação TLS");
        }
    }

    void checkVerify()
    {
        long v = SSL_get_verify_result(ssl_.get());
        if (v != X509_V_OK) {
            ERR_clear_error();
            throw EHttpError("O certificado de " + host_ + " foi recusado: " + X509_verify_cert_error_string(v));
        }
    }

    // Used in messages; the address to connect to comes from the url arguments.
    std::string host_;
    // Longest single wait in milliseconds, at least 1000 since settings below one second are
    // raised to one.
    int stepMs_;
    // Must stay declared before deadline_: members are initialized in this order, and deadline_ is
    // worked out from it.
    int deadlineSeconds_;
    Clock::time_point deadline_;
    Socket sock_;
    SslCtxPtr ctx_;
    SslPtr ssl_;
    BIO* rbio_ = nullptr;  // owned by ssl_
    BIO* wbio_ = nullptr;
    // Set once when the socket ends under TLS, and not cleared again.
    bool eof_ = false;
    std::string pending_;
};

// Control characters and blanks would end or split the request line.
bool hasControlOrBlank(const std::string& s)
{
    // Bytes from 0x80 up pass, so UTF-8 text is not refused here.
    return std::any_of(s.begin(), s.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7F; });
}

// The character set HTTP allows in methods and header names. It leaves out the colon, blanks, CR
// and LF, so a name that passes cannot end its own line or start another.
bool isToken(const std::string& s)
{
    static const std::string extra = "!#$%&'*+-.^_`|~";
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) {
        return std::isalnum(c) || extra.find(static_cast<char>(c)) != std::string::npos;
    });
}

// Reads one CR LF-ended line from the reply at pos, at most limit bytes long.
std::string readLine(Connection& c, std::string& buf, size_t& pos, size_t limit, const char* closedMsg)
{
    size_t crlf;
    while ((crlf = buf.find("\r\n", pos)) == std::string::npos) {
        // Limits how much of an unfinished line is held before asking for more, so a server that
        // never sends CR LF cannot fill the memory.
        if (buf.size() - pos > limit) throw EHttpError("Uma linha da resposta excede o tamanho admitido");
        if (!c.Read(buf)) throw EHttpError(closedMsg);
    }
    std::string line = buf.substr(pos, crlf - pos);
    // The used bytes stay in buf and only pos moves on, so a caller that reads many lines has to
    // trim the buffer itself.
    pos = crlf + 2;
    return line;
}

std::string tooLarge(size_t limit)
{
    return "A resposta excede o limite de " + std::to_string(limit) + " bytes";
}

// Clears a text that held a secret, however its scope ends.
struct Wiped {
    // A reference, so declare the Wiped after its string: it is then destroyed first, while the
    // buffer still exists. It clears the buffer the string has at that moment, not ones left
    // behind by earlier growth.
    std::string& s;
    ~Wiped() { OPENSSL_cleanse(s.data(), s.size()); }
};

// The proxy of the settings, checked as a URL's host and port would be.
TUrl proxyUrl(const THttpClient& cfg)
{
    TUrl p;
    // Speech with the proxy itself is plain; TLS starts later, inside the tunnel.
    p.scheme = "http";
    p.host = cfg.ProxyHost;
    // Brackets are optional in the setting and are kept off the stored host, since getaddrinfo
    // wants "::1"; hostPort puts them back.
    if (p.host.size() > 2 && p.host.front() == '[' && p.host.back() == ']') p.host = p.host.substr(1, p.host.size() - 2);
    // Exactly one colon means a port was written into the host, as in "name:3128", while ProxyPort
    // is the place for it. An IPv6 address has at least two, so it passes.
    if (hasControlOrBlank(p.host) || p.host.find_first_of("/?#@[]") != std::string::npos ||
        (p.host.find(':') != std::string::npos && p.host.find(':') == p.host.rfind(':')))
        throw EHttpError("O endereço do proxy é inválido: " + cfg.ProxyHost.substr(0, 80));
    if (cfg.ProxyPort < 1 || cfg.ProxyPort > 65535)
        throw EHttpError("A porta do proxy é inválida: " + std::to_string(cfg.ProxyPort));
    // Basic authentication puts a colon between the two: one in the user would move the split.
    if (cfg.ProxyUser.find(':') != std::string::npos) throw EHttpError("O usuário do proxy não pode conter \":\"");
    p.port = cfg.ProxyPort;
    p.path = "/";
    return p;
}

// The head of the final reply, read up to its blank line; what follows stays in `rest`.
// Interim replies (100 Continue and the like) come before the final one and are read past.
THttpResponse readHead(Connection& c, std::string& rest)
{
    THttpResponse r;
    for (int interim = 0;; ++interim) {
        // Up to 100 interim replies are read past; one more without a final reply ends the
        // exchange, so a server cannot hold the client in this loop.
        if (interim > 100) throw EHttpError("O servidor enviou respostas intermediárias demais");
        size_t headEnd;
        // Looks in rest before reading: an interim reply and the final one often arrive together,
        // and waiting for more bytes could then block for nothing.
        while ((headEnd = rest.find("\r\n\r\n")) == std::string::npos) {
            if (rest.size() > kMaxHeadBytes) throw EHttpError("O cabeçalho da resposta excede o tamanho admitido");
            if (!c.Read(rest)) throw EHttpError("A conexão foi fechada antes do cabeçalho da resposta");
        }
        // Drops the status and headers of an interim reply, so they do not mix with those of the
        // final one.
        r = THttpResponse();
        std::string head = rest.substr(0, headEnd);
        // The 4 covers the CR LF that ends the last line and the blank line after it. What is left
        // is the body or the next reply.
        rest.erase(0, headEnd + 4);
        size_t le = head.find("\r\n");
        std::string status = head.substr(0, le);
        size_t code = 0;
        // The places are fixed: in "HTTP/1.1 200 OK" the minor version is at 7, a blank at 8, the
        // code at 9 to 11, a blank at 12 and the reason from 13. The reason may be missing, so 12
        // characters are enough.
        if (status.rfind("HTTP/1.", 0) != 0 || status.size() < 12 || status[8] != ' ' ||
            !parseUnsigned(status.substr(9, 3), 10, code) || (status.size() > 12 && status[12] != ' '))
            throw EHttpError("Resposta HTTP inválida: " + status.substr(0, 80));
        // Only the versions this client speaks, and codes of the five classes: anything else is no reply to it.
        if (status[7] != '0' && status[7] != '1')
            throw EHttpError("Resposta HTTP inválida (versão que não é HTTP/1.0 nem HTTP/1.1): " + status.substr(0, 80));
        if (code < 100 || code > 599)
            throw EHttpError("Resposta HTTP inválida (código de status fora de 100 a 599): " + status.substr(0, 80));
        r.status = static_cast<int>(code);
        r.reason = status.size() > 13 ? status.substr(13) : std::string();
        // p stands on the CR LF before each header line. A head with a status line alone gives
        // npos and no turns. Lines without a colon are passed over, and repeated names are kept in
        // order of arrival.
        for (size_t p = le; p != std::string::npos && p < head.size();) {
            size_t s = p + 2;
            size_t e = head.find("\r\n", s);
            std::string line = head.substr(s, e == std::string::npos ? std::string::npos : e - s);
            size_t colon = line.find(':');
            if (colon != std::string::npos) r.headers.emplace_back(line.substr(0, colon), trim(line.substr(colon + 1)));
            p = e;
        }
        if (r.status < 100 || r.status >= 200) break;
        // No upgrade was asked for: what follows a 101 is not HTTP.
        if (r.status == 101) throw EHttpError("O servidor trocou de protocolo sem que isso fosse pedido");
    }
    return r;
}

// Asks the proxy for a tunnel to the server of `url`. Its refusal, or anything
// that is not a reply of HTTP/1.x, ends the exchange; what it sends past its
// reply belongs to the tunnel.
void openTunnel(Connection& c, const TUrl& proxy, const TUrl& url, const THttpClient& cfg)
{
    const std::string target = Connection::hostPort(url);
    const std::string where = "O proxy " + Connection::hostPort(proxy);
    // CONNECT names host and port even when the port is the default one, because the proxy has no
    // scheme to tell it from.
    std::string req = "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n";
    Wiped wiped{req};
    // Either one is enough: a user without a password is sent as the user followed by a colon.
    const bool credentials = !cfg.ProxyUser.empty() || !cfg.ProxyPass.empty();
    if (credentials) {
        // Built in place, each buffer sized once, so that no copy of the secret is left unwiped.
        std::string pair;
        Wiped wipedPair{pair};
        pair.reserve(cfg.ProxyUser.size() + 1 + cfg.ProxyPass.size());
        pair.append(cfg.ProxyUser).append(1, ':').append(cfg.ProxyPass);
        // Base64 turns every 3 bytes, rounded up, into 4 characters, and EVP_EncodeBlock adds a
        // NUL. A pair of 10 bytes gives 4 * 4 + 1 = 17 places, and n is 16.
        std::string basic(4 * ((pair.size() + 2) / 3) + 1, '\0');
        Wiped wipedBasic{basic};
        const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(basic.data()),
                                      reinterpret_cast<const unsigned char*>(pair.data()), static_cast<int>(pair.size()));
        // Growing req may move it to a new buffer, so that is done before the secret is in it. The
        // 64 covers the header name and line ends, 31 characters in all.
        req.reserve(req.size() + static_cast<size_t>(n) + 64);
        req.append("Proxy-Authorization: Basic ").append(basic.data(), static_cast<size_t>(n)).append("\r\n\r\n");
    } else {
        req += "\r\n";
    }
    c.WriteAll(req);
    std::string rest;
    THttpResponse r;
    try {
        r = readHead(c, rest);
    } catch (const EHttpTimeout&) {
        // EHttpTimeout is also an EHttpError, so it needs its own handler placed first. Otherwise
        // a slow proxy would be reported as one that gave an invalid reply.
        throw;
    } catch (const EHttpError& e) {
        throw EHttpError(where + " não deu uma resposta válida ao pedido de túnel: " + e.what());
    }
    const std::string status = std::to_string(r.status) + (r.reason.empty() ? "" : " " + r.reason.substr(0, 80));
    if (r.status == 407)
        throw EHttpError(where + (credentials ? " recusou o usuário e a senha (" : " exige usuário e senha (") + status + ")");
    if (r.status < 200 || r.status > 299)
        throw EHttpError(where + " recusou o túnel para " + target + " (" + status + ")");
    // These bytes may be the start of the server's side of the conversation, so the next Read has
    // to see them first.
    c.Unread(std::move(rest));
}

} // namespace

// Compares names without regard to case and gives the first match. A missing header and one with
// an empty value both give "", so a caller that must tell them apart searches headers itself, as
// Request does for Content-Length.
std::string THttpResponse::Header(const std::string& name) const
{
    const std::string n = lower(name);
    for (const auto& h : headers)
        if (lower(h.first) == n) return h.second;
    return {};
}

TUrl TUrl::Parse(const std::string& url)
{
    // Done first because path goes into the request line as it stands, where a blank or a line end
    // would change the request.
    if (hasControlOrBlank(url)) throw EHttpError("Caractere inválido no endereço (URL)");
    TUrl u;
    size_t p = url.find("://");
    if (p == std::string::npos) throw EHttpError("Endereço (URL) inválido: " + url);
    u.scheme = lower(url.substr(0, p));
    if (u.scheme != "http" && u.scheme != "https") throw EHttpError("Esquema de endereço (URL) não suportado: " + url);
    size_t hs = p + 3;
    // The host part ends at the first of these, so a query may follow the host without a slash.
    size_t pe = url.find_first_of("/?#", hs);
    std::string hostport = url.substr(hs, pe == std::string::npos ? std::string::npos : pe - hs);
    u.path = pe == std::string::npos ? "/" : url.substr(pe);
    // The fragment is for the client alone and is not sent to the server.
    if (size_t h = u.path.find('#'); h != std::string::npos) u.path.erase(h);
    // The request line needs a leading slash: "?q=1" becomes "/?q=1", and a path that was only a
    // fragment becomes "/".
    if (u.path.empty() || u.path[0] == '?') u.path = "/" + u.path;
    if (hostport.find('@') != std::string::npos) throw EHttpError("Usuário e senha no endereço (URL) não são aceitos");
    u.port = u.scheme == "https" ? 443 : 80;
    std::string portText;
    // Tells "host:", whose empty port is refused below, from "host", which gets the default port.
    bool hasPort = false;
    if (!hostport.empty() && hostport[0] == '[') {
        size_t e = hostport.find(']');
        if (e == std::string::npos) throw EHttpError("Endereço (URL) inválido: " + url);
        // For "[::1]:8080" the bracket is found at 4, the host is the 3 characters from 1, "::1",
        // and the port text starts at 6.
        u.host = hostport.substr(1, e - 1);
        if (e + 1 < hostport.size()) {
            if (hostport[e + 1] != ':') throw EHttpError("Endereço (URL) inválido: " + url);
            portText = hostport.substr(e + 2);
            hasPort = true;
        }
    } else if (size_t c = hostport.rfind(':'); c != std::string::npos) {
        u.host = hostport.substr(0, c);
        portText = hostport.substr(c + 1);
        hasPort = true;
    } else {
        u.host = hostport;
    }
    if (hasPort) {
        size_t port = 0;
        if (!parseUnsigned(portText, 10, port) || port == 0 || port > 65535)
            throw EHttpError("Porta inválida no endereço (URL): " + url);
        u.port = static_cast<int>(port);
    }
    if (u.host.empty() || u.host.find_first_of("[]") != std::string::npos) throw EHttpError("Endereço (URL) inválido: " + url);
    return u;
}

std::string TUrl::Origin() const
{
    bool defaultPort = (scheme == "http" && port == 80) || (scheme == "https" && port == 443);
    std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return scheme + "://" + lower(h) + (defaultPort ? "" : ":" + std::to_string(port));
}

THttpResponse THttpClient::Request(const std::string& method, const std::string& url, const THeaders& headers,
                                   const std::string& body) const
{
    if (!isToken(method)) throw EHttpError("Método HTTP inválido");
    TUrl u = TUrl::Parse(url);
    std::string req = method + " " + u.path + " HTTP/1.1\r\n";
    bool defaultPort = (u.scheme == "http" && u.port == 80) || (u.scheme == "https" && u.port == 443);
    std::string host = u.host.find(':') != std::string::npos ? "[" + u.host + "]" : u.host;
    req += "Host: " + host + (defaultPort ? "" : ":" + std::to_string(u.port)) + "\r\n";
    for (const auto& h : headers) {
        // A CR or LF in a value would end the header line and let the rest pass as another header
        // or as the body.
        if (!isToken(h.first) || h.second.find_first_of("\r\n") != std::string::npos)
            throw EHttpError("Cabeçalho inválido: " + h.first);
        req += h.first + ": " + h.second + "\r\n";
    }
    // The length is sent even for an empty body, so the server knows where the request ends.
    // "Connection: close" asks it to close after the reply, which the last way of reading the body
    // below depends on.
    req += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    req += body;

    // The headers or body may hold secrets. Placed after the last append, when req has its final
    // buffer.
    Wiped wiped{req};
    const bool viaProxy = !ProxyHost.empty();
    const TUrl proxy = viaProxy ? proxyUrl(*this) : TUrl();
    Connection c(viaProxy ? proxy : u, *this, viaProxy);
    // The tunnel is opened for http as well as https. It must come before StartTls, so that the
    // handshake is with the server and the proxy just passes encrypted bytes along.
    if (viaProxy) openTunnel(c, proxy, u, *this);
    if (u.scheme == "https") c.StartTls(u, *this);
    c.WriteAll(req);

    std::string rest;
    THttpResponse r = readHead(c, rest);

    // These replies have no body, even when their headers give a length. Reading on would wait for
    // bytes that do not come.
    if (method == "HEAD" || r.status == 204 || r.status == 304) return r;
    // Tested before Content-Length because HTTP lets the chunked framing win when a reply has
    // both.
    if (lower(r.Header("Transfer-Encoding")).find("chunked") != std::string::npos) {
        std::string out;
        size_t pos = 0;
        const char* closed = "A conexão foi fechada no meio de uma resposta em partes (chunked)";
        for (;;) {
            std::string line = readLine(c, rest, pos, 1024, closed);
            // Drops a chunk extension: "1a;x=y" leaves "1a", which is 26 bytes. Without a
            // semicolon find gives npos and the whole line is used.
            std::string sizeText = trim(line.substr(0, line.find(';')));
            size_t len = 0;
            if (!parseUnsigned(sizeText, 16, len)) throw EHttpError("Tamanho de parte (chunk) inválido na resposta");
            // Written as a subtraction so that the sum cannot wrap, with len tested first so that
            // the subtraction cannot either. With a limit of 100, 90 bytes held and 20 announced,
            // 90 > 80 throws before the chunk is read.
            if (len > MaxBodyBytes || out.size() > MaxBodyBytes - len) throw EHttpTooLarge(tooLarge(MaxBodyBytes));
            if (len == 0) break;
            // Waits for the chunk and the CR LF that closes it; the 2 extra bytes are checked and
            // not copied.
            while (rest.size() - pos < len + 2)
                if (!c.Read(rest)) throw EHttpError(closed);
            if (rest.compare(pos + len, 2, "\r\n") != 0) throw EHttpError("Parte (chunk) inválida na resposta");
            out.append(rest, pos, len);
            pos += len + 2;
            // Keeps the buffer from holding every chunk twice.
            if (pos > (1u << 16)) {
                // pos has to go back to 0 together with the erase, as it counts from the start of
                // rest.
                rest.erase(0, pos);
                pos = 0;
            }
        }
        // Trailer lines up to the empty one; a server that closes instead has sent all.
        try {
            // Trailers are read and dropped, 100 at most. The body is already complete by now, so
            // an error here, a time-out included, does not spoil the reply.
            for (size_t n = 0; n < 100; ++n)
                if (readLine(c, rest, pos, 8192, closed).empty()) break;
        } catch (const EHttpError&) {
        }
        r.body = std::move(out);
    } else if (std::any_of(r.headers.begin(), r.headers.end(),
                           [](const auto& h) { return lower(h.first) == "content-length"; })) {
        size_t len = 0;
        if (!parseUnsigned(r.Header("Content-Length"), 10, len)) throw EHttpError("Content-Length inválido na resposta");
        // Two lengths that differ leave the reply's end unknown.
        for (const auto& h : r.headers) {
            size_t other = 0;
            if (lower(h.first) == "content-length" && (!parseUnsigned(h.second, 10, other) || other != len))
                throw EHttpError("A resposta tem cabeçalhos Content-Length divergentes");
        }
        // Refused from the header alone, before any more of the body is read.
        if (len > MaxBodyBytes) throw EHttpTooLarge(tooLarge(MaxBodyBytes));
        while (rest.size() < len)
            if (!c.Read(rest)) throw EHttpError("A conexão foi fechada antes do fim da resposta");
        // Cuts off whatever came after the announced length, which is not part of this body.
        rest.resize(len);
        r.body = std::move(rest);
    } else {
        // With neither header the body runs until the server closes, so only the limit stops a
        // reply that does not end.
        while (c.Read(rest))
            if (rest.size() > MaxBodyBytes) throw EHttpTooLarge(tooLarge(MaxBodyBytes));
        // When the stream ends at once the loop body does not run, so the bytes that came in along
        // with the head are measured here.
        if (rest.size() > MaxBodyBytes) throw EHttpTooLarge(tooLarge(MaxBodyBytes));
        r.body = std::move(rest);
    }
    return r;
}

} // namespace korvo::net
