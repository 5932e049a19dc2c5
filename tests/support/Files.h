#pragma once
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

} // namespace korvo::test
