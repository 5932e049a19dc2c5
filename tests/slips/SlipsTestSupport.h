#pragma once
#include "slips/engine/slCobranca.h"

#include <functional>
#include <string>

namespace korvo::test {

// The message of the error `f` raises, or "(no error)".
inline std::string Mensagem(const std::function<void()>& f)
{
    try { f(); } catch (const Exception& e) { return e.Message(); }
    return "(no error)";
}

} // namespace korvo::test
