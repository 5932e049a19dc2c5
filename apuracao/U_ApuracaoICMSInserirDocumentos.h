/*
 * Declares the window that edits one fiscal document of an ICMS entry together with its items. It
 * keeps the entry window it is built from in Lancamento. The document's fields have edit controls,
 * some with a lookup button and a text beside them. The items have a query of their own, Q_Itens
 * on the Data_Base connection, which is shown through DS_Itens in CXG_Itens and written through
 * UPD_Itens. The add and remove buttons sit next to that grid.
 */
#pragma once
#include "frame/C_DetailGrid5.h"
#include "db/Query.h"
#include "ui/DataControls.h"

#include <string>

class QGroupBox;
class QLabel;

namespace korvo {

class TDBGrid;
class TF_ApuracaoICMSInserirCadHistorico;

// A fiscal document behind an ICMS entry (record E113) with its items.
class TF_ApuracaoICMSInserirDocumentos : public TF_DetailGrid5 {
    Q_OBJECT
public:
    explicit TF_ApuracaoICMSInserirDocumentos(TF_ApuracaoICMSInserirCadHistorico* AOwner);

    TF_ApuracaoICMSInserirCadHistorico* Lancamento;
    TDBEdit* DBEDocumento;
    TDBRadioGroup* DBRDG_Tipo;
    QLabel* lblEmitente;
    TDBEdit* DBEEmitente;
    TSpeedButton* B_Emitente;
    TDBText* DBTEmitente;
    TDBEdit* DBESerie;
    TDBEdit* DBESubSerie;
    TDBEdit* DBEModelo;
    TSpeedButton* B_Modelo;
    TDBText* DBTModelo;
    TDBDateEdit* CXD_Emissao;
    TDBEdit* DBEChaveAcesso;
    QGroupBox* GroupBoxItens;
    TDBGrid* CXG_Itens;
    TSpeedButton* B_Add;
    TSpeedButton* B_Remove;

    TQuery Q_Itens{"Data_Base"};
    TUpdateSQL UPD_Itens;
    TDataSource* DS_Itens;

    void FormShow() override;
    void DBEEmitenteExit();
    void B_EmitenteClick();
    void DBEModeloExit();
    void B_ModeloClick();
    void DBRDG_TipoClick();
    void Q_ItensBeforeOpen();
    void Q_ItensAfterOpen();
    void B_AddClick();
    void B_RemoveClick();
    void B_GravaClick();
    void B_SairClick();
    // The typed material code and adjustment value of the current item;
    // false refuses the value (it was not written).
    bool CXG_ItensDBTableView1Column1PropertiesValidate(const std::string& DisplayValue);
    bool CXG_ItensDBTableView1Column3PropertiesValidate(const std::string& DisplayValue);

private:
    void AtualizaChaveAcesso(const Variant& modelo);
    void ValidaValoresItens();
    TQuery& Doc();
    void GravaDocumentoPendente();
    void ArmazenaItens();
};

} // namespace korvo
