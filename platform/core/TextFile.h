#pragma once
#include <array>
#include <cstdio>
#include <string>

struct evp_md_ctx_st;

namespace korvo {

// A digest of bytes (SHA-256).
using TResumoSha256 = std::array<unsigned char, 32>;

// The digest of bytes fed in pieces.
class TResumidor {
public:
    TResumidor();
    ~TResumidor();
    TResumidor(const TResumidor&) = delete;
    TResumidor& operator=(const TResumidor&) = delete;
    void Acrescenta(const void* bytes, size_t n);
    // The digest of what was fed so far; feeding may go on.
    TResumoSha256 Resumo() const;
    // Nothing fed yet.
    void Reinicia();

private:
    evp_md_ctx_st* ctx_;
};

// A buffered text file written in a code page, each line ended by CR LF.
// Text handed in is UTF-8; it is converted on the way out.
class TTextFile {
public:
    enum class Encoding { Cp1252, Utf8 };

    TTextFile() = default;
    explicit TTextFile(Encoding enc) : encoding_(enc) {}
    ~TTextFile();
    TTextFile(const TTextFile&) = delete;
    TTextFile& operator=(const TTextFile&) = delete;

    void Rewrite(const std::string& path);  // creates or truncates; EInOutError on failure
    // Writes into a descriptor already open for writing; the file owns it from
    // then on. path is the name its errors give.
    void Adopt(int fd, const std::string& path);
    // Forces the written data to the disk (after Flush).
    void Sync();
    void Write(const std::string& text);
    void WriteLn(const std::string& text = {});
    void Flush();
    void Close();                            // flushes; EInOutError when the data cannot be written
    bool IsOpen() const { return file_ != nullptr; }
    // The digest of every byte handed to the file since it was opened.
    TResumoSha256 Resumo() const { return resumo_.Resumo(); }
    const std::string& Path() const { return path_; }

private:
    void Check(bool ok, const char* what, bool creating = false);
    void Escrito(size_t bytes);
    void Grava(const char* bytes, size_t n);
    Encoding encoding_ = Encoding::Cp1252;
    std::FILE* file_ = nullptr;
    std::string path_;
    // What has reached the system since its write-out was last started, and
    // where that write-out ended: a large file goes to the disk while it is
    // written, so that Sync waits only for its last part.
    size_t escritos_ = 0;
    long long enviados_ = 0;
    TResumidor resumo_;
};

// Reads a whole text file in a code page into UTF-8 lines (CR LF or LF).
bool ReadTextLines(const std::string& path, std::string& error, std::string& utf8Text,
                   TTextFile::Encoding enc = TTextFile::Encoding::Cp1252);

} // namespace korvo
