#include "WSDocuments.h"

#include "ATMService.h"
#include "CTeService.h"
#include "CepService.h"
#include "CopiaService.h"
#include "InvoiceCareService.h"
#include "LeitorCarnesService.h"
#include "MDFeService.h"
#include "NFeService.h"
#include "SDMService.h"
#include "SMPProdService.h"
#include "SMPService.h"
#include "SiviraFullService.h"
#include "TransacionalService.h"
#include "VisiLogRotasService.h"

namespace korvo::documents {

void RegisterDocumentServices()
{
    // The NF-e unit follows the cargo unit directly, so that the cargo
    // classes it shares schema names with are the ones a lookup by name finds.
    nfe::RegisterNFeService();
    cte::RegisterCTeService();
    mdfe::RegisterMDFeService();
    apisullogprod::RegisterSMPProdService();
    apisullog::RegisterSMPService();
    ravex::RegisterSiviraFullService();
    invoicecare::RegisterInvoiceCareService();
    visilog::RegisterVisiLogRotasService();
    pamcard::RegisterTransacionalService();
    ctf::RegisterCopiaService();
    safetrace::RegisterLeitorCarnesService();
    cep::RegisterCepService();
    mde::RegisterSDMService();
    atm::RegisterATMService();
}

} // namespace korvo::documents
