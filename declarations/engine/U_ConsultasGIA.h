#pragma once
#include <string>

namespace korvo {

struct TRegistroFixo;

// The SQL of every query of a GIA generation, one catalogue per window: the
// first window and the one of preference version 0210 differ in these texts
// (and in the width of a record 18's note number), nowhere else. Every query
// takes its parameters by name from the run (company, period, window values).
struct TConsultasGIA {
    std::string Versao;
    std::string Q_Empresa;
    // São Paulo layout.
    std::string Q_RegistroMestre;
    std::string Q_CabecalhoDocumentoFiscal;
    std::string Q_CR31;
    std::string Q_CFOP;
    std::string Q_DetalhesInterestaduais;
    std::string Q_CR18;
    std::string Q_Ocorrencias;
    std::string Q_Ressarcimento;
    std::string Q_DipamB;
    const TRegistroFixo* Registro18;
    // Mato Grosso do Sul.
    std::string Q_CabecalhoGia;
    std::string Q_Operacoes;
    std::string Q_ApuracaoICMS;
    std::string Q_ApuracaoIcmsST;
    std::string Q_DiferencialAliquota;
    std::string Q_ApuracaoOutrosCreditos;
    // Mato Grosso (XML).
    std::string Q_GERAL;
    std::string Q_ESTOQUE;
    std::string Q_APURACAO;
    std::string Q_RECOLHIMENTO;
    std::string Q_ENTRADASSAIDAS;
    std::string Q_AnexoI;
    std::string Q_ANEXOIII_ENTRADA;
    std::string Q_ANEXOIII_SAIDA;
    std::string Q_ANEXOVI;
};

const TConsultasGIA& ConsultasGIA();
const TConsultasGIA& ConsultasGIA0210();

} // namespace korvo
