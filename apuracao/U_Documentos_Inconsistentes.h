#pragma once
#include "frame/C_Print_Form5.h"
#include "db/Query.h"

namespace korvo {

class TDataSource;
class TDBGrid;
class TF_ApuracaoIcmsIPIDetalhe;

// The documents of the period that the server reports as inconsistent for
// the ICMS/IPI assessment, to read, select and export.
class TF_Documentos_Inconsistentes : public TF_Print_Form5 {
    Q_OBJECT
public:
    explicit TF_Documentos_Inconsistentes(TF_ApuracaoIcmsIPIDetalhe* periodo);
    ~TF_Documentos_Inconsistentes() override;

    TQuery Q_DocumentosInconsistentes{"Data_Base"};
    TUpdateSQL upd_DocumentosInconsistentes;
    TDataSource* DS_DocumentosInconsistentes;
    TDBGrid* cxGrid2;

    void FormShow(QObject* Sender) override;
    void Q_DocumentosInconsistentesBeforeOpen();

private:
    TF_ApuracaoIcmsIPIDetalhe* periodo_;
};

} // namespace korvo
