#include "WSDocuments.h"

#include "CTeService.h"
#include "NFeService.h"

namespace korvo::documents {

void RegisterDocumentServices()
{
    nfe::RegisterNFeService();
    cte::RegisterCTeService();
}

} // namespace korvo::documents
