#pragma once
#include "frame/dados/U_RegistroFixo.h"

#include <string>
#include <vector>

namespace korvo {

// How a register query takes the GRF switch: as it is (entry documents
// restricted to those flagged for GRF) or inverted (the register is produced
// only without the GRF option).
enum class TGrfSintegra { Nenhum, Chave, Inverso };

// One register query of the Sintegra file: its declared fields, its SQL, how
// it takes the GRF switch and the column that counts its rows (empty when the
// generator counts the lines itself).
struct TConsultaSintegra {
    std::string Nome;              // Q_Registro50
    const TRegistroFixo* Registro;
    std::string Sql;
    TGrfSintegra Grf;
    std::string Contagem;          // REGISTRO50
};

// The registers 10 to 86 and 88, in the order of the file.
const TConsultaSintegra& ConsultaSintegra(const std::string& nome);

// The two lines of register 90 (fields CAMPO01 to CAMPO03, the type/total pairs TIPOnn/TOTALnn, the blanks, CAMPO05).
const TRegistroFixo& Registro90Linha1();
const TRegistroFixo& Registro90Linha2();
// The head company's identification for register 90.
const std::string& SqlRegistro90();

// The queries that tell whether the group has entries or outputs in the period (88 SME, SMS).
const std::string& SqlTemEntradas();
const std::string& SqlTemSaidas();
// The entry categories flagged for the GRF records.
const std::string& SqlCategoriaGrf();

} // namespace korvo
