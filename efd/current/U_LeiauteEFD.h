#pragma once
// The layouts of the EFD ICMS/IPI file as data: one row per layout code with
// every choice in which the runs of the layouts differ. The record queries
// read the row where their text differs; the engine reads it where its steps do.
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
    // COD_VER of 0000, over the period row `a` (a layout may serve two codes by date).
    std::string CodVer;
    TEmpresasEFD Empresas = TEmpresasEFD::CnpjEInscricao;
    // Whether production (K220 to K302) is written also with bloco_k_completo 2.
    bool ProducaoComBlocoKParcial = true;
    // Whether key 92 keeps each joint item with its finished quantity (else the item alone).
    bool ItemConjuntoComPeso = true;
    // Whether the offal of joint production (K292) is read per K291 row.
    bool MiudosConjuntoPorItem = false;

    // Whether this layout is `codigo` or a later one.
    bool Desde(const char* codigo) const { return Codigo >= codigo; }
};

// The row of a layout code; null when the code has none.
const TLeiauteEFD* LeiauteEFD(const std::string& codigo);
// The row of a code the program itself names; std::logic_error when it has none.
const TLeiauteEFD& LinhaLeiauteEFD(const std::string& codigo);
const std::vector<TLeiauteEFD>& LeiautesEFD();

} // namespace korvo
