#include "WSDocuments.h"

#include "CTeService.h"
#include "MDFeService.h"
#include "SMPProdService.h"
#include "SMPService.h"
#include "SiviraFullService.h"
#include "NFeService.h"

namespace korvo::documents {

void RegisterDocumentServices()
{
    nfe::RegisterNFeService();
    cte::RegisterCTeService();
    mdfe::RegisterMDFeService();
    apisullogprod::RegisterSMPProdService();
    apisullog::RegisterSMPService();
    ravex::RegisterSiviraFullService();
}

} // namespace korvo::documents
