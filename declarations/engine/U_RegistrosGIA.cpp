#include "declarations/engine/U_RegistrosGIA.h"

namespace korvo {

namespace {

std::vector<TCampoFixo> Junta(std::vector<TCampoFixo> a, const std::vector<TCampoFixo>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<TCampoFixo> Valores15(std::initializer_list<const char*> nomes)
{
    std::vector<TCampoFixo> v;
    for (const char* n : nomes) v.push_back(CampoValor(n, 15));
    return v;
}

// Records 25 to 27 differ only in their code.
TRegistroFixo Ressarcimento2527(const char* codigo)
{
    return TRegistroFixo(codigo, {CampoFixo("TIPO", codigo), CampoNumero("IE", 0), CampoNumero("NOTA_FISCAL", 6),
                                  CampoValor("VALOR", 15)});
}

TRegistroFixo Registro18(const char* nome, int larguraNota)
{
    return TRegistroFixo(nome, {CampoFixo("CR_ZFM_ALC", "18"), CampoNumero("NF", larguraNota), CampoData("DATA", "YYYYMMDD"),
                                CampoValor("VALOR", 15), CampoNumero("CNPJ_DEST", 14), CampoNumero("MUNICIPIO_DEST", 5)});
}

// The MS prefix: registration, year, months of reference and declaration type.
std::vector<TCampoFixo> PrefixoMS(const char* tipo)
{
    return {Exige(CampoNumero("CONTRIB_INSCESTAD", 9), "Informe a inscrição estadual da empresa no seu cadastro."), CampoNumero("GIA_ANOREF", 4), CampoNumero("GIA_MESIREF", 2),
            CampoNumero("GIA_MESFREF", 2), CampoNumero("TIPOGIA_CODIGO", 1), CampoFixo("GIA_TIPONUMERO", tipo)};
}

} // namespace

const char* const kPrefixoMS[5] = {"CONTRIB_INSCESTAD", "GIA_ANOREF", "GIA_MESIREF", "GIA_MESFREF", "TIPOGIA_CODIGO"};

const TRegistrosGIA& RegistrosGIA()
{
    static const TRegistrosGIA r{
        TRegistroFixo("01", {CampoFixo("CR_REGISTRO_MESTRE", "01"), CampoFixo("TIPODOCTO", "01"),
                             CampoData("DATAGERACAO", "YYYYMMDD"), CampoNumero("HORAGERACAO", 6),
                             Exige(CampoNumero("VERSAOFRONTEND", 4), "Informe a versão do front-end da GIA no cadastro da empresa."),
                             Exige(CampoNumero("VERSAOPREF", 4), "Informe a versão de preferência da GIA no cadastro da empresa."), CampoNumero("Q05", 4)}),
        TRegistroFixo("05", Junta({CampoFixo("CR_CABECALHO", "05"), Exige(CampoNumero("IE", 12), "Informe a inscrição estadual da empresa no seu cadastro."),
                                   Exige(CampoNumero("CGC", 14), "Informe o CNPJ da empresa no seu cadastro."),
                                   CampoNumero("CNAE", 7), CampoNumero("REGTRIB", 2), CampoData("REFGIA", "YYYYMM"),
                                   CampoNumero("REFINICIAL", 6), CampoNumero("TIPO", 2), CampoNumero("MOVIMENTO", 1),
                                   CampoNumero("TRANSMITIDA", 1), CampoValor("SALDOCREDPERIODOANT", 15),
                                   CampoValor("SALDOCREDPERIODOANTST", 15), CampoNumero("ORIGEMSOFTWARE", 14),
                                   CampoNumero("ORIGEMPREDIG", 1), CampoValor("ICMSFIXPER", 15),
                                   CampoNumero("CHAVEINTERNA", 32)},
                                  {CampoNumero("Q07", 4), CampoNumero("Q10", 4), CampoNumero("Q20", 4),
                                   CampoNumero("Q30", 4), CampoNumero("Q31", 4)})),
        TRegistroFixo("10", Junta(Junta({CampoFixo("CR_CFOP", "10"), CampoNumero("CODIGO_NATUREZA_OPERACAO", 6)},
                                        Valores15({"VALOR_CONTABIL", "BASE_CALCULO", "IMPOSTO", "ISENTA", "OUTRAS",
                                                   "IMPOSTO_RETIDO_ST", "IMP_RET_SUBSTITUTO_ST", "IMP_RET_SUBSTITUIDO",
                                                   "OUTROS_IMPOSTOS"})),
                                  {CampoNumero("Q14", 4)})),
        TRegistroFixo("14", Junta(Junta({CampoFixo("CR_DETALHES_INTERESTADUAIS", "14"), CampoNumero("UF", 2)},
                                        Valores15({"VALOR_CONTABIL_1", "BASE_CALCULO_1", "VALOR_CONTABIL_2",
                                                   "BASE_CALCULO_2", "IMPOSTOS", "OUTRAS", "ICMS_COBRADO_ST",
                                                   "PETROLEO_ENERGIA", "OUTROS_PRODUTOS"})),
                                  {CampoNumero("BENEF", 1), CampoNumero("Q18", 4)})),
        Registro18("18", 6),
        Registro18("18 (0210)", 9),
        TRegistroFixo("20", {CampoFixo("CR_OCORRENCIAS", "20"), CampoNumero("CODIGO_SUBITEM", 5), CampoValor("VALOR", 15),
                             CampoNumero("PROPRIA_OU_ST", 1), CampoTexto("FLEGAL", 100), CampoTexto("OCORRENCIA", 300),
                             CampoNumero("Q25", 4), CampoNumero("Q26", 4), CampoNumero("Q27", 4), CampoNumero("Q28", 4)}),
        Ressarcimento2527("25"),
        Ressarcimento2527("26"),
        Ressarcimento2527("27"),
        TRegistroFixo("28", {CampoFixo("TIPO", "28"), CampoTexto("CODIGO_AUTORIZACAO", 0), CampoValor("VALOR", 15)}),
        TRegistroFixo("30", {CampoFixo("CR_DIPAM_B", "30"), CampoNumero("COD_DIP", 2), CampoNumero("MUNICIPIO", 5),
                             CampoValor("VALOR", 15)}),
        TRegistroFixo("31", {CampoFixo("CR", "31"), CampoNumero("RE", 15)}),
        TRegistroFixo("00", Junta(PrefixoMS("00"),
                                  {CampoNumero("GIA_TIPOGIASUBSTITUTA", 1), CampoTexto("GIA_ANOSUBSTITUIDA", 4),
                                   CampoTexto("GIA_MESISUBSTITUIDA", 2), CampoTexto("GIA_MESFSUBSTITUIDA", 2),
                                   CampoNumero("GIA_TIPOGIASUBSTITUIDA", 1), CampoNumero("GIA_FORMAENTRSUBSTITUIDA", 1),
                                   CampoTexto("GIA_ANOMUDANCA", 4), CampoTexto("GIA_MESMUDANCA", 2),
                                   CampoNumero("JUSTIF_CODIGO", 1)})),
        TRegistroFixo("01", Junta(Junta(PrefixoMS("01"), {CampoNumero("CFOP_CODIGO", 4), CampoNumero("CARGATRIBLIQUIDA", 5),
                                                          CampoTexto("UF_SIGLA", 2)}),
                                  Valores15({"VALORCONTABIL", "BASECALCINTEGRAL", "IMPOSTO", "ISENTANAOTRIBUTADA", "OUTRAS",
                                             "BASECALCSUBSTTRIB", "IMPOSTORETIDOSUBSTTRIB"}))),
        TRegistroFixo("02", Junta(PrefixoMS("02"),
                                  Valores15({"SAIDPRESTDEBIMPOSTO", "OUTROSDEB", "ESTORNOCREDSAIDBCECP", "ESTORNOCRED",
                                             "TOTALDEB", "ENTRAQUISCREDIMPOSTO", "SALDOCREDOREXANTERIOR", "OUTROSCRED",
                                             "ESTORNODEB", "TOTALCRED", "SALDODEVEDOR", "SALDOCREDOR", "DEDUCOES",
                                             "IMPOSTORECOLHER", "SALDOCREDORTRANSPORTAR", "SALDOCREDORTRANSFERIR"}))),
        TRegistroFixo("03", Junta(PrefixoMS("03"),
                                  Valores15({"BASECALCSUBSTRIB", "ICMSSUBSTRIB", "SALDOCREDORANTERIOR", "DEVOLUCOES",
                                             "IMPOSTORECOLHER", "SALDOCREDORTRANSPORTAR", "OUTROSCRED",
                                             "BASECALCSTTRANSP", "IMPOSTODEVIDOTRANSP"}))),
        TRegistroFixo("04", Junta(Junta(PrefixoMS("04"), {CampoNumero("ALIQUOTAX", 5), CampoNumero("ALIQUOTAY", 5)}),
                                  Valores15({"BASECALCULOX", "BASECALCULOY", "ICMSAPURADOX", "ICMSAPURADOY"}))),
        TRegistroFixo("51", Junta(PrefixoMS("51"), {CampoNumero("CREDITO_CODIGO", 2), CampoValor("VALOR", 15)})),
    };
    return r;
}

const TRegistroFixo* TRegistrosGIA::Ressarcimento(const std::string& tipoTabela) const
{
    if (tipoTabela == "Q25") return &R25;
    if (tipoTabela == "Q26") return &R26;
    if (tipoTabela == "Q27") return &R27;
    if (tipoTabela == "Q28") return &R28;
    return nullptr;
}

TLeiauteFixo TRegistrosGIA::SaoPaulo(bool versao0210) const
{
    return TLeiauteFixo({&R01, &R05, &R10, &R14, versao0210 ? &R18_0210 : &R18, &R20, &R25, &R26, &R27, &R28, &R30, &R31});
}

TLeiauteFixo TRegistrosGIA::MatoGrossoDoSul() const
{
    return TLeiauteFixo({&MS00, &MS01, &MS02, &MS03, &MS04, &MS51});
}

} // namespace korvo
