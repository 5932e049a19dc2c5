#pragma once
// The layouts of the EFD ICMS/IPI file as data: one row per layout code with
// every choice in which the runs of the layouts differ. The record queries
// read the row where their text differs; the engine reads it where its steps do.
#include <map>
#include <string>
#include <vector>

namespace korvo {

// Which companies one file covers (scratch-table key 20).
enum class TEmpresasEFD {
    CnpjEInscricao,          // the company and those of the same CNPJ and state registration
    CnpjEInscricaoAparados,  // the same, CNPJ and registration compared trimmed
    Cnpj,                    // every company of the same trimmed CNPJ
    Empresa,                 // the period's company alone
};

struct TLeiauteEFD {
    std::string Codigo;       // "019"
    std::string Legenda;      // the generator window's caption
    std::string NomeJanela;   // the generator window's name
    // The staged generator's window, opened in place of NomeJanela while the
    // setting ativa_v2_efd_icms_ipi is other than 0; empty when the layout has none.
    std::string NomeJanelaEtapas;
    // COD_VER of 0000, over the period row `a` (a layout may serve two codes by date).
    std::string CodVer;
    TEmpresasEFD Empresas = TEmpresasEFD::CnpjEInscricao;
    // Whether production (K220 to K302) is written also with bloco_k_completo 2.
    bool ProducaoComBlocoKParcial = true;
    // Whether key 92 keeps each joint item with its finished quantity (else the item alone).
    bool ItemConjuntoComPeso = true;
    // Whether the offal of joint production (K292) is read per K291 row.
    bool MiudosConjuntoPorItem = false;
    // Whether block K tells its layout type (IND_TP_LEIAUTE of K010); without
    // it every consumption query of production is written.
    bool TipoLeiauteBlocoK = true;
    // Whether an order without consumption (a K230 line without K235) is
    // written to the audit log.
    bool AuditaOrdemSemConsumo = true;
    // Characters kept of the participant's name and of its street number when
    // 0150 is staged; 0 keeps them as the query gives them (name 100, number 10).
    int CorteNome0150 = 60;
    int CorteNumero0150 = 60;
    // Whether the price table is always the one its entry names: an empty
    // entry or "0" clears it, and every run reads it again from the entry.
    // Otherwise the table chosen last is kept until another is chosen.
    bool TabelaPrecoDaEntrada = false;
    // Whether an item without NCM (of a type that needs one) leaves COD_NCM of
    // 0200 blank and is listed in the inconsistency report; otherwise COD_NCM
    // is "I" followed by its material code.
    bool NcmAusenteNoRelatorio = false;

    // The rule this layout chooses for a record of a block's tree, by the
    // rule's name in that block's rule table, in place of the tree's own.
    std::map<std::string, std::string> Regras{};
    // Whether this layout chooses `regra` for `registro`.
    bool Escolhe(const std::string& registro, const std::string& regra) const
    {
        auto it = Regras.find(registro);
        return it != Regras.end() && it->second == regra;
    }

    // Whether this layout is `codigo` or a later one.
    bool Desde(const char* codigo) const { return Codigo >= codigo; }
};

// The row of a layout code; null when the code has none.
const TLeiauteEFD* LeiauteEFD(const std::string& codigo);
// The row of a code the program itself names; std::logic_error when it has none.
const TLeiauteEFD& LinhaLeiauteEFD(const std::string& codigo);
const std::vector<TLeiauteEFD>& LeiautesEFD();

} // namespace korvo
