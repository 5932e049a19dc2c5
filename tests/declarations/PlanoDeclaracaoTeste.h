#pragma once
// The settings a declaration's run plans its reads with, and the session's
// own ones set apart from them, so that a test sees both the run's and their
// return afterwards.
#include <string>

namespace korvo::test {

// random_page_cost|jit|cursor_tuple_fraction, as one text.
inline const std::string kAjustesDoPlano =
    "concat_ws('|', current_setting('random_page_cost'), current_setting('jit'), current_setting('cursor_tuple_fraction'))";
// Reads by index, no JIT, cursors read whole.
inline constexpr const char* kAjustesDaRun = "1.1|off|1";
inline constexpr const char* kAjustaSessao = "SET random_page_cost = 3; SET jit = on; SET cursor_tuple_fraction = 0.25";
inline constexpr const char* kAjustesDaSessao = "3|on|0.25";

} // namespace korvo::test
