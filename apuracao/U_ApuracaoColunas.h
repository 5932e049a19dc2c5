#pragma once
#include "ui/Grid.h"

#include <string>

namespace korvo {

// A grid column of the assessment windows.
inline TColumn Coluna(std::string campo, std::string titulo, bool somenteLeitura = false, std::string formato = {})
{
    TColumn c;
    c.FieldName = std::move(campo);
    c.Caption = std::move(titulo);
    c.ReadOnly = somenteLeitura;
    c.DisplayFormat = std::move(formato);
    return c;
}

// The obligation of a payment row, chosen from the obligation table by its description.
inline TColumn ColunaObrigacao(TDataSource* obrigacoes)
{
    TColumn c = Coluna("ID_TABELA_OBRIGACAO_ICMS", "Código Obrigação");
    c.Kind = TColumnKind::Lookup;
    c.LookupSource = obrigacoes;
    c.LookupKey = "ID_TABELA_OBRIGACAO_ICMS";
    c.LookupList = "DESCRICAO_OBRIGACAO";
    c.Width = 220;
    return c;
}

} // namespace korvo
