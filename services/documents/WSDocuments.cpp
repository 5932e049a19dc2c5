#include "WSDocuments.h"

#include "NFeService.h"

namespace korvo::documents {

void RegisterDocumentServices()
{
    nfe::RegisterNFeService();
}

} // namespace korvo::documents
