#pragma once
// Which dataset column feeds which field of the slip registration service's JSON.
#include <memory>
#include <string>
#include <vector>

namespace korvo {

enum TJSONTipoCampo { tpString, tpNumeric, tpInteger, tpBoolean, tpDate, tpDateTime, tpMoney };

class TDeDadosParaJSON {
public:
    TDeDadosParaJSON(std::string ANomeColunaDataSet, std::string ANomeColunaAPI, TJSONTipoCampo ATipoDoCampoJSon)
        : NomeColunaDataSet(std::move(ANomeColunaDataSet)), NomeColunaAPI(std::move(ANomeColunaAPI)),
          TipoDoCampoJSON(ATipoDoCampoJSon)
    {
    }
    std::string NomeColunaDataSet;
    std::string NomeColunaAPI;
    TJSONTipoCampo TipoDoCampoJSON;
};

// Items in insertion order; a key may repeat.
struct TItemMapaJSON {
    std::string Chave;
    std::unique_ptr<TDeDadosParaJSON> Objeto;
};
using TMapaColunasJSON = std::vector<TItemMapaJSON>;

extern TMapaColunasJSON* MapaCamposTitulo;
extern TMapaColunasJSON* MapaCamposImpressao;
extern TMapaColunasJSON* MapaCamposCedente;
extern TMapaColunasJSON* MapaCamposConta;
extern TMapaColunasJSON* MapaCamposConvenio;

// Run when the library loads and unloads.
void CriarMapasColunasJSON();
void LiberarMapaColunasJSON(TMapaColunasJSON*& Lista);

} // namespace korvo
