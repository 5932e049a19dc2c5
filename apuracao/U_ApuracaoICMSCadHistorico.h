#pragma once
#include "frame/C_EntryGrid5.h"

#include <string>

namespace korvo {

class TDBGrid;
class TF_ApuracaoICMSInserirCadHistorico;

// The tax kinds whose adjustment entries a list shows (FCP entries live in
// the DIFAL tables).
enum class TTipoAjuste { ICMS, IPI, ST, DIFAL };

// The kind named by a kind text ("ICMS", "IPI", "ST", "DIFAL" or "FCP"),
// tested in that order; false when none matches.
bool TipoAjustePorTexto(const std::string& tipo, TTipoAjuste& resultado);

// The adjustment entries behind one amount of an assessment summary: one tax
// kind of one assessment row, with their editor.
class TF_ApuracaoICMSCadHistorico : public TF_EntryGrid5 {
    Q_OBJECT
public:
    TF_ApuracaoICMSCadHistorico(QWidget* AOwner, const std::string& Tipo, const std::string& Detalhe, int CodigoEmpresa,
                                int IdApuracao, int Parcial);
    ~TF_ApuracaoICMSCadHistorico() override;

    TDBGrid* dbgrid_Pricipal;
    TF_ApuracaoICMSInserirCadHistorico* F_ApuracaoICMSInserirCadHistorico = nullptr;

    // The assessment that owns an ST or DIFAL row; 0 for the ICMS and IPI kinds.
    int MainIdApuracaoICMS() const { return FMainIdApuracaoICMS; }
    void SetMainIdApuracaoICMS(int id) { FMainIdApuracaoICMS = id; }

    TTipoAjuste Tipo() const { return tipo_; }
    const std::string& TipoTexto() const { return vTipo; }
    bool Parcial() const { return vParcial != 0; }

    void B_NovoClick();
    void B_AlteraClick() override;
    void B_ExcluiClick() override;
    void MainTableNewRecord();
    void MainTableBeforePost();
    void MainTableBeforeDelete();
    void MainTableAfterOpen();
    void FormDestroy();
    void dbgrid_PricipalCellClick() { AtualizaBotoesItemParcial(); }
    void dbgrid_PricipalKeyUp() { AtualizaBotoesItemParcial(); }
    void dbgrid_PricipalDblClick() { B_Altera->Click(); }

protected:
    void FormShow() override;

private:
    bool ApuracaoAberta(int idApuracao, int codigoEmpresa);
    void AtualizaBotoesItemParcial();
    void AtualizaBotoesIcms();  // the buttons of an entry copied from a partial period
    bool RecusaFechada();

    std::string vTipo, vDetalhe;
    int vCodigoEmpresa = 0, vIdApuracao = 0, vParcial = 0;
    int FMainIdApuracaoICMS = 0;
    TTipoAjuste tipo_ = TTipoAjuste::ICMS;
};

} // namespace korvo
