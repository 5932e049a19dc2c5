#include "core/TextFile.h"
#include "core/CodePage.h"
#include "core/Exceptions.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace korvo {

TTextFile::~TTextFile()
{
    if (file_) std::fclose(file_);
}

void TTextFile::Check(bool ok, const char* what)
{
    if (!ok) throw EInOutError(std::string(what) + " '" + path_ + "': " + std::strerror(errno));
}

void TTextFile::Rewrite(const std::string& path)
{
    if (file_) Close();
    path_ = path;
    file_ = std::fopen(path.c_str(), "wb");
    Check(file_ != nullptr, "Cannot create file");
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
}

void TTextFile::Adopt(int fd, const std::string& path)
{
    if (file_) Close();
    path_ = path;
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
        const int e = errno;
        ::close(fd);
        errno = e;
    }
    Check(file_ != nullptr, "Cannot create file");
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
}

void TTextFile::Sync()
{
    if (!file_) return;
    Flush();
    Check(::fsync(::fileno(file_)) == 0, "Write error on");
}

void TTextFile::Write(const std::string& text)
{
    if (!file_) throw EInOutError("File not open");
    const std::string out = encoding_ == Encoding::Cp1252 ? Utf8ToCp1252(text) : text;
    Check(std::fwrite(out.data(), 1, out.size(), file_) == out.size(), "Write error on");
}

void TTextFile::WriteLn(const std::string& text)
{
    Write(text);
    Check(std::fwrite("\r\n", 1, 2, file_) == 2, "Write error on");
}

void TTextFile::Flush()
{
    if (file_) Check(std::fflush(file_) == 0, "Write error on");
}

void TTextFile::Close()
{
    if (!file_) return;
    std::FILE* f = file_;
    file_ = nullptr;
    bool ok = std::fflush(f) == 0;
    ok = std::fclose(f) == 0 && ok;
    Check(ok, "Write error on");
}

bool ReadTextLines(const std::string& path, std::string& error, std::string& utf8Text, TTextFile::Encoding enc)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) { error = "Cannot open file '" + path + "'"; return false; }
    std::ostringstream ss;
    ss << in.rdbuf();
    utf8Text = enc == TTextFile::Encoding::Cp1252 ? Cp1252ToUtf8(ss.str()) : ss.str();
    return true;
}

} // namespace korvo
