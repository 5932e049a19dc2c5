#pragma once
#include "frame/C_EntryGrid5.h"

#include <string>

class QComboBox;

namespace korvo {

class TDBGrid;
class TF_ApuracaoIcmsIPIDetalhe;

// The assessment periods of one company. Its MainTable is the one dataset
// through which every window of the assessment reads and writes the period row.
class TF_ApuracaoIcmsIPI : public TF_EntryGrid5 {
    Q_OBJECT
public:
    explicit TF_ApuracaoIcmsIPI(QWidget* owner);
    ~TF_ApuracaoIcmsIPI() override;

    TQuery QryEmpresa{"Data_Base"};
    TDataSource* DsEmpresa;
    QComboBox* cmbEmpresa;
    TDBGrid* cxGrid1;
    TF_ApuracaoIcmsIPIDetalhe* Detalhe = nullptr;

    void FormCreate();
    void MainTableBeforeOpen(TQuery& q);
    void QryEmpresaAfterScroll();
    void B_NovoClick();
    void B_AlteraClick() override;
    void B_ExcluiClick() override;
    void B_LocalizaClick();
    void MainTableNewRecord();
    void MainTableAfterInsert();
    void MainTableBeforePost();
    // The row's layout codes (VERSAO_EFD, VERSAO_PGVAT, VERSAO_DIEF) for its start date, read from the server.
    void LeVersoesLeiaute();
    void MainTableAfterPost();
    void MainTableBeforeDelete();

    // A date inside the month that a new period of the company should cover.
    TDateTime BuscaPeriodoCadastrar(const Variant& codigoEmpresa);
    // True when no period of the company overlaps the month of the date.
    bool VerificaSeDataDisponivel(const Variant& codigoEmpresa, TDateTime data);

    // The company current in the selector; Null when the user may see none.
    Variant EmpresaSelecionada() const;

protected:
    void FormShow() override;

private:
    void PreencheEmpresas();
    void EmpresaEscolhida(int index);
    bool filling_ = false;
};

extern TF_ApuracaoIcmsIPIDetalhe* F_ApuracaoIcmsIPIDetalhe;

} // namespace korvo
