#include "WSDocuments.h"

#include "CTeService.h"
#include "MDFeService.h"
#include "SMPProdService.h"
#include "SMPService.h"
#include "NFeService.h"

namespace korvo::documents {

void RegisterDocumentServices()
{
    nfe::RegisterNFeService();
    cte::RegisterCTeService();
    mdfe::RegisterMDFeService();
    apisullogprod::RegisterSMPProdService();
    apisullog::RegisterSMPService();
}

} // namespace korvo::documents
