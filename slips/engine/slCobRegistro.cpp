// Fills the adapter registry (the banks of their own classes, then the rows of
// the bank table); the module calls this while it loads.
#include "slips/engine/slCobranca.h"
#include "slips/engine/slCob001.h"
#include "slips/engine/slCob004.h"
#include "slips/engine/slCob021.h"
#include "slips/engine/slCob033.h"
#include "slips/engine/slCob094.h"
#include "slips/engine/slCob104.h"
#include "slips/engine/slCob224.h"
#include "slips/engine/slCob237.h"
#include "slips/engine/slCob275.h"
#include "slips/engine/slCob329.h"
#include "slips/engine/slCob336.h"
#include "slips/engine/slCob341.h"
#include "slips/engine/slCob347.h"
#include "slips/engine/slCob356.h"
#include "slips/engine/slCob399.h"
#include "slips/engine/slCob409.h"
#include "slips/engine/slCob422.h"
#include "slips/engine/slCob453.h"
#include "slips/engine/slCob479.h"
#include "slips/engine/slCob594.h"
#include "slips/engine/slCob604.h"
#include "slips/engine/slCob637.h"
#include "slips/engine/slCob643.h"
#include "slips/engine/slCob653.h"
#include "slips/engine/slCob707.h"
#include "slips/engine/slCob745.h"
#include "slips/engine/slCob748.h"
#include "slips/engine/slCob756.h"

namespace korvo {

namespace {
// Registers a factory rather than an object: each call of the lambda creates a new T, owned by the
// returned unique_ptr. T therefore needs a default constructor and must derive from
// TslBancoAdapter.
template <class T>
void Registrar(const char* nome)
{
    RegisterBankAdapter(nome, [] { return std::unique_ptr<TslBancoAdapter>(new T); });
}
} // namespace

// The name is passed as text beside the type, and nothing ties the two together, so both must be
// kept equal by hand. A new adapter class needs its include above and a line here, while a bank
// described by a table row is picked up by the loop at the end.
void RegisterBankAdapters()
{
    Registrar<TslBanco001>("TslBanco001");
    Registrar<TslBanco004>("TslBanco004");
    Registrar<TslBanco021>("TslBanco021");
    Registrar<TslBanco033>("TslBanco033");
    Registrar<TslBanco094>("TslBanco094");
    Registrar<TslBanco104>("TslBanco104");
    Registrar<TslBanco224>("TslBanco224");
    Registrar<TslBanco237>("TslBanco237");
    Registrar<TslBanco275>("TslBanco275");
    Registrar<TslBanco329>("TslBanco329");
    Registrar<TslBanco336>("TslBanco336");
    Registrar<TslBanco341>("TslBanco341");
    Registrar<TslBanco347>("TslBanco347");
    Registrar<TslBanco356>("TslBanco356");
    Registrar<TslBanco399>("TslBanco399");
    Registrar<TslBanco409>("TslBanco409");
    Registrar<TslBanco422>("TslBanco422");
    Registrar<TslBanco453>("TslBanco453");
    Registrar<TslBanco479>("TslBanco479");
    Registrar<TslBanco594>("TslBanco594");
    Registrar<TslBanco604>("TslBanco604");
    Registrar<TslBanco637>("TslBanco637");
    Registrar<TslBanco643>("TslBanco643");
    Registrar<TslBanco653>("TslBanco653");
    Registrar<TslBanco707>("TslBanco707");
    Registrar<TslBanco745>("TslBanco745");
    Registrar<TslBanco748>("TslBanco748");
    Registrar<TslBanco756>("TslBanco756");
    // Row "133" is registered as "TslBanco133", following the naming of the classes. The lambda
    // runs after this loop has ended, so it captures a reference to the row itself, which lives in
    // a static table. Looping over copies instead would leave that reference dangling. A code
    // should appear either in the table or as a class, since both would produce the same name.
    for (const TslBancoLinha& linha : BancosDaTabela())
        RegisterBankAdapter(std::string("TslBanco") + linha.Codigo,
                            [&linha] { return std::unique_ptr<TslBancoAdapter>(new TslBancoDaTabela(linha)); });
}

} // namespace korvo
