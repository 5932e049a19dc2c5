#pragma once
#include <QProcess>
#include <QString>

#include <fstream>
#include <sstream>
#include <string>

namespace korvo::test {

// The bytes of a file, as written.
inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The text of a PDF file, through pdftotext.
inline std::string PdfText(const std::string& path)
{
    QProcess p;
    p.start("pdftotext", {QString::fromStdString(path), "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).toStdString();
}

} // namespace korvo::test
