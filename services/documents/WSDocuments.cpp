#include "WSDocuments.h"

#include "CTeService.h"
#include "MDFeService.h"
#include "NFeService.h"

namespace korvo::documents {

void RegisterDocumentServices()
{
    nfe::RegisterNFeService();
    cte::RegisterCTeService();
    mdfe::RegisterMDFeService();
}

} // namespace korvo::documents
