#pragma once
#include "declarations/windows/U_GeracaoGIA.h"

namespace korvo {

// The GIA window of companies whose preference version is 0210: the same
// window, with the queries of that version and the period's id.
class TF_ExportacaoNovaGIA0210 : public TF_GeracaoGIA {
    Q_OBJECT
public:
    explicit TF_ExportacaoNovaGIA0210(QWidget* owner = nullptr);

    int& v_id_apuracao = Gerador.Pedido.IdApuracaoIcms;
};

} // namespace korvo
