#pragma once

namespace korvo {

struct TRegistroFixo;

// The SQL of every query of a GIA generation, one catalogue per window: the
// first window and the one of preference version 0210 differ in these texts
// (and in the width of a record 18's note number), nowhere else. Every query
// takes its parameters by name from the run (company, period, window values).
struct TConsultasGIA {
    const char* Versao;
    const char* Q_Empresa;
    // São Paulo layout.
    const char* Q_RegistroMestre;
    const char* Q_CabecalhoDocumentoFiscal;
    const char* Q_CR31;
    const char* Q_CFOP;
    const char* Q_DetalhesInterestaduais;
    const char* Q_CR18;
    const char* Q_Ocorrencias;
    const char* Q_Ressarcimento;
    const char* Q_DipamB;
    const TRegistroFixo* Registro18;
    // Mato Grosso do Sul.
    const char* Q_CabecalhoGia;
    const char* Q_Operacoes;
    const char* Q_ApuracaoICMS;
    const char* Q_ApuracaoIcmsST;
    const char* Q_DiferencialAliquota;
    const char* Q_ApuracaoOutrosCreditos;
    // Mato Grosso (XML).
    const char* Q_GERAL;
    const char* Q_ESTOQUE;
    const char* Q_APURACAO;
    const char* Q_RECOLHIMENTO;
    const char* Q_ENTRADASSAIDAS;
    const char* Q_AnexoI;
    const char* Q_ANEXOIII_ENTRADA;
    const char* Q_ANEXOIII_SAIDA;
    const char* Q_ANEXOVI;
};

const TConsultasGIA& ConsultasGIA();
const TConsultasGIA& ConsultasGIA0210();

} // namespace korvo
