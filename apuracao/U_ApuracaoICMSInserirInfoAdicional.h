/*
 * Declares the additional-information dialog of an ICMS entry. It keeps its owner in Lancamento,
 * binds its editors to the owner's data and holds only the origin list Q_Origens with its data
 * source.
 */
#pragma once
#include "frame/C_DetailGrid5.h"
#include "db/Query.h"
#include "ui/DataControls.h"

namespace korvo {

class TDBMemoAjuste;
class TF_ApuracaoICMSInserirCadHistorico;

// The process or collection document of an ICMS entry (record E112).
class TF_ApuracaoICMSInserirInfoAdicional : public TF_DetailGrid5 {
    Q_OBJECT
public:
    explicit TF_ApuracaoICMSInserirInfoAdicional(TF_ApuracaoICMSInserirCadHistorico* AOwner);

    TF_ApuracaoICMSInserirCadHistorico* Lancamento;
    TDBEdit* DBEDocArrecadacao;
    TDBEdit* DBENumeroProcesso;
    TDBLookupComboBox* RxDBCOrigem;
    TDBMemoAjuste* DBMDesc;
    TDBMemoAjuste* DBMComplementar;
    TQuery Q_Origens{"Data_Base"};
    TDataSource* DS_Origens;

    void B_GravaClick();
};

} // namespace korvo
