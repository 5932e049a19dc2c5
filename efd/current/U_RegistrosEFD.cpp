/*
 * Holds the table of EFD records and answers questions about it: which records and fields a layout
 * has, where a field stands in its line, and which records hang under another. The rows are plain
 * text that RegistrosEFD turns into objects on first use, with LerCampos splitting and checking
 * the field lists. RegistroEFD indexes those objects by code, and both the search for a field by
 * record code and the climb from child to parent go through that index. Table and index are built
 * once and stay constant, so pointers into them remain valid.
 */
#include "efd/current/U_RegistrosEFD.h"
#include "core/Strings.h"
#include "efd/current/U_LeiauteEFD.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

namespace korvo {

// Both ends count. The codes are compared as text, which gives numeric order only while they have
// the same number of digits. A field marked @016 is absent under 015, because "015" sorts before
// "016", and present under 016 itself.
bool TCampoEFD::Existe(const TLeiauteEFD& l) const { return l.Codigo >= Desde && l.Codigo <= Ate; }

// The same inclusive text comparison, on the row's own bounds and regardless of its fields. Record
// 0210 runs from 014 to 015, so it exists in 015 but not in 016. No row of the table reaches
// beyond 019, so a layout coded 020 would have no records until the upper bounds are raised.
bool TRegistroEFD::Existe(const TLeiauteEFD& l) const { return l.Codigo >= Desde && l.Codigo <= Ate; }

// Gives the names in file order for one layout. For 0220 under 015 they are REG, UNID_CONV and
// FAT_CONV; from 016 on COD_BARRA follows as the fourth.
std::vector<std::string> TRegistroEFD::NomesCampos(const TLeiauteEFD& l) const
{
    std::vector<std::string> r;
    // The record is tested before its fields because their ranges are not narrowed to the row's.
    // 1601 starts at 016, yet its fields carry no mark of their own, so without this test a layout
    // that lacks the record could still receive its names.
    if (!Existe(l)) return r;
    for (const TCampoEFD& c : Campos)
        if (c.Existe(l)) r.push_back(c.Nome);
    return r;
}

// Counted without building the names: the row writer asks it for every line.
int TRegistroEFD::NumeroCampos(const TLeiauteEFD& l) const
{
    // Zero means that the layout lacks the record. It can't be mistaken for a record without
    // fields, since each row of the table starts with an unmarked REG. 1600 ends at 015, so under
    // 016 it counts 0.
    if (!Existe(l)) return 0;
    // The test must stay the same as in NomesCampos, or the count and the list of names would
    // disagree. C500 has 33 unmarked fields and 7 marked @016, which gives 33 under 015 and 40
    // from 016 on.
    return static_cast<int>(std::count_if(Campos.begin(), Campos.end(), [&l](const TCampoEFD& c) { return c.Existe(l); }));
}

// The position is zero-based and counts REG, so the first field after REG is at 1. An index holds
// only for the layout it was asked for and should not be kept for another one.
int TRegistroEFD::IndiceCampo(const std::string& nome, const TLeiauteEFD& l) const
{
    // The result -1 covers three cases alike: the layout lacks the record, the record has no field
    // of that name, or the field lies outside the layout. A caller has to test for it before using
    // the result as a subscript.
    if (!Existe(l)) return -1;
    int i = 0;
    for (const TCampoEFD& c : Campos) {
        // A skipped field does not advance i, which keeps the index in step with the list from
        // NomesCampos. HASH_DOC_REF of C500 is found at 34 under 016, after the 33 unmarked fields
        // and COD_MOD_DOC_REF; under 015 it is passed over and the search ends in -1.
        if (!c.Existe(l)) continue;
        // The first match wins, so if a row named a field twice within one layout, the second
        // could not be reached by name.
        if (SameText(c.Nome, nome)) return i;
        ++i;
    }
    return -1;
}

namespace {

// One row as written below: the fields are one text, in file order, each
// name followed by "@016" when it exists from that layout on, or by
// "@014-015" when only in those layouts.
struct TLinhaTabela {
    const char* codigo;
    // Empty for a record at the top of a tree. Otherwise it must equal the code of another row
    // exactly, because RegistroEDescendentes climbs by looking this text up. A row must not lead
    // back to itself through its parents, or that climb might never end.
    const char* pai;
    // Empty where the row names no query, as for 0990 or H005. The name can't be derived from the
    // code: H010 uses Q_RegistroH005_H010 and K235 uses Q_RegistroK235_DESOSSA.
    const char* consulta;
    // This bound and the next are copied unchecked, unlike the ranges inside the field text, so
    // they must be written with three digits for the text comparison in Existe to hold.
    const char* desde;
    const char* ate;
    // A long list is written as several adjacent literals, which the compiler joins with nothing
    // between them. Each piece but the last therefore needs its closing blank; without it the last
    // name of one piece and the first of the next would fuse into a single field.
    const char* campos;
    // Rows that leave it out get false. C195 sets it while D195 does not, although both list the
    // same three fields, so it can't be inferred from the field list.
    bool ateMarcador = false;
};

// Turns the field text of one row into fields, keeping their order. The record code serves only
// the error messages. A malformed row throws std::logic_error, which surfaces when the table is
// first asked for and not when the faulty record is used.
std::vector<TCampoEFD> LerCampos(const std::string& codigo, const std::string& texto)
{
    std::vector<TCampoEFD> r;
    std::istringstream in(texto);
    // Extraction splits at white space, so several blanks in a row do no harm and an empty text
    // gives no items at all.
    for (std::string item; in >> item;) {
        TCampoEFD c;
        const size_t arroba = item.find('@');
        // Without an "@" the position is npos and substr takes the whole item. COD_BARRA@016 has
        // it at 9, which leaves the nine letters of COD_BARRA.
        c.Nome = item.substr(0, arroba);
        // An unmarked field skips this branch and keeps the default range of TCampoEFD, which is
        // not checked here.
        if (arroba != std::string::npos) {
            const std::string faixa = item.substr(arroba + 1);
            const size_t traco = faixa.find('-');
            // With no dash traco is npos and the whole range text becomes the first layout: "016"
            // sets Desde alone and Ate keeps its default. "014-015" has the dash at 3 and sets
            // both.
            c.Desde = faixa.substr(0, traco);
            if (traco != std::string::npos) c.Ate = faixa.substr(traco + 1);
            // The length test protects the text comparison in Existe: "@16" would sort after "019"
            // and silently drop the field from these layouts. It also catches a missing bound, as
            // in "@" or "@014-", while the last condition rejects a reversed range such as
            // "@016-015". An Ate left at its default is tested as well. Only length is checked,
            // not that the characters are digits.
            if (c.Desde.size() != 3 || c.Ate.size() != 3 || c.Desde > c.Ate)
                throw std::logic_error("Campo " + item + " do registro " + codigo);
        }
        r.push_back(std::move(c));
    }
    // The empty test has to come first, since front() on an empty vector is undefined. A list that
    // does not begin with REG would shift the position of each field in the line.
    if (r.empty() || r.front().Nome != "REG") throw std::logic_error("Registro " + codigo + " sem o campo REG");
    return r;
}

// clang-format off
const TLinhaTabela kTabela[] = {
    {"0000", "", "Q_Registro0000", "014", "019", "REG COD_VER COD_FIN DT_INI DT_FIN NOME CNPJ CPF UF IE COD_MUN IM SUFRAMA IND_PERFIL IND_ATIV"},
    {"0001", "0000", "Q_Registro0001", "014", "019", "REG IND_MOV"},
    {"0002", "0001", "Q_Registro0002", "014", "019", "REG CLAS_ESTAB_IND"},
    {"0005", "0001", "Q_Registro0005", "014", "019", "REG FANTASIA CEP END NUM COMPL BAIRRO FONE FAX EMAIL"},
    {"0015", "0001", "Q_Registro0015", "014", "019", "REG UF_ST IE_ST"},
    {"0100", "0001", "Q_Registro0100", "014", "019", "REG NOME CPF CRC CNPJ CEP END NUM COMPL BAIRRO FONE FAX EMAIL COD_MUN"},
    {"0150", "0001", "Q_Registro0150", "014", "019", "REG COD_PART NOME COD_PAIS CNPJ CPF IE COD_MUN SUFRAMA END NUM COMPL BAIRRO"},
    {"0190", "0001", "Q_Registro0190", "014", "019", "REG UNID DESCR"},
    {"0200", "0001", "Q_Registro0200", "014", "019", "REG COD_ITEM DESCR_ITEM COD_BARRA COD_ANT_ITEM UNID_INV TIPO_ITEM COD_NCM EX_IPI COD_GEN COD_LST ALIQ_ICMS CEST"},
    {"0205", "0200", "Q_Registro0205", "014", "019", "REG DESCR_ANT_ITEM DT_INI DT_FIM COD_ANT_ITEM"},
    {"0210", "0200", "Q_Registro0210", "014", "015", "REG COD_ITEM_COMP QTD_COMP PERDA"},
    {"0220", "0200", "Q_Registro0220", "014", "019", "REG UNID_CONV FAT_CONV COD_BARRA@016"},
    {"0300", "0001", "Q_Registro0300", "014", "019", "REG COD_IND_BEM IDENT_MERC DESCR_ITEM COD_PRNC COD_CTA NR_PARC"},
    {"0305", "0300", "Q_Registro0305", "014", "019", "REG COD_CCUS FUNC VIDA_UTIL"},
    {"0400", "0001", "Q_Registro0400", "014", "019", "REG COD_NAT DESCR_NAT"},
    {"0450", "0001", "Q_Registro0450", "014", "019", "REG COD_INF TXT"},
    {"0460", "0001", "Q_Registro0460", "014", "019", "REG COD_OBS TXT"},
    {"0500", "0001", "Q_Registro0500", "014", "019", "REG DT_ALT COD_NAT_CC IND_CTA NIVEL COD_CTA NOME_CTA"},
    {"0600", "0001", "Q_Registro0600", "014", "019", "REG DT_ALT COD_CCUS CCUS"},
    {"0990", "", "", "014", "019", "REG QTD_LIN_0"},
    {"B001", "", "Q_RegistroB001", "014", "019", "REG IND_DAD"},
    {"B990", "", "", "014", "019", "REG QTD_LIN_B"},
    {"C001", "", "", "014", "019", "REG IND_MOV"},
    {"C100", "C001", "Q_RegistroC100", "014", "019",
     "REG IND_OPER IND_EMIT COD_PART COD_MOD COD_SIT SER NUM_DOC CHV_NFE DT_DOC DT_E_S VL_DOC IND_PGTO VL_DESC VL_ABAT_NT VL_MERC "
     "IND_FRT VL_FRT VL_SEG VL_OUT_DA VL_BC_ICMS VL_ICMS VL_BC_ICMS_ST VL_ICMS_ST VL_IPI VL_PIS VL_COFINS VL_PIS_ST VL_COFINS_ST"},
    {"C101", "C100", "Q_RegistroC101", "014", "019", "REG VL_FCP_UF_DEST VL_ICMS_UF_DEST VL_ICMS_UF_REM"},
    {"C110", "C100", "Q_RegistroC110", "014", "019", "REG COD_INF TXT_COMPL"},
    {"C113", "C110", "Q_RegistroC113", "014", "019", "REG IND_OPER IND_EMIT COD_PART COD_MOD SER SUB NUM_DOC DT_DOC CHV_DOCe", true},
    {"C114", "C110", "Q_RegistroC114", "014", "019", "REG COD_MOD ECF_FAB ECF_CX NUM_DOC DT_DOC"},
    {"C115", "C110", "Q_RegistroC115", "014", "019", "REG IND_CARGA CNPJ_COL IE_COL CPF_COL COD_MUN_COL CNPJ_ENTG IE_ENTG CPF_ENTG COD_MUN_ENTG"},
    {"C116", "C110", "Q_RegistroC116", "014", "019", "REG COD_MOD NR_SAT CHV_CFE NUM_CFE DT_DOC"},
    {"C120", "C100", "Q_RegistroC120", "014", "019", "REG COD_DOC_IMP NUM_DOC_IMP PIS_IMP COFINS_IMP NUM_ACDRAW"},
    {"C130", "C100", "Q_RegistroC130", "014", "019", "REG VL_SERV_NT VL_BC_ISSQN VL_ISSQN VL_BC_IRRF VL_IRRF VL_BC_PREV VL_PREV"},
    {"C140", "C100", "Q_RegistroC140", "014", "019", "REG IND_EMIT IND_TIT DESC_TIT NUM_TIT QTD_PARC VL_TIT"},
    {"C141", "C140", "Q_RegistroC141", "014", "019", "REG NUM_PARC DT_VCTO VL_PARC"},
    {"C160", "C100", "Q_RegistroC160", "014", "019", "REG COD_PART VEIC_ID QTD_VOL PESO_BRT PESO_LIQ UF_ID"},
    {"C170", "C100", "Q_RegistroC170", "014", "019",
     "REG NUM_ITEM COD_ITEM DESCR_COMPL QTD UNID VL_ITEM VL_DESC IND_MOV CST_ICMS CFOP COD_NAT VL_BC_ICMS ALIQ_ICMS VL_ICMS "
     "VL_BC_ICMS_ST ALIQ_ST VL_ICMS_ST IND_APUR CST_IPI COD_ENQ VL_BC_IPI ALIQ_IPI VL_IPI CST_PIS VL_BC_PIS ALIQ_PIS QUANT_BC_PIS "
     "ALIQ_PIS_QUANT VL_PIS CST_COFINS VL_BC_COFINS ALIQ_COFINS QUANT_BC_COFINS ALIQ_COFINS_QUANT VL_COFINS COD_CTA VL_ABAT_NT"},
    {"C172", "C170", "Q_RegistroC172", "014", "019", "REG VL_BC_ISSQN ALIQ_ISSQN VL_ISSQN"},
    {"C190", "C100", "Q_RegistroC190", "014", "019",
     "REG CST_ICMS CFOP ALIQ_ICMS VL_OPR VL_BC_ICMS VL_ICMS VL_BC_ICMS_ST VL_ICMS_ST VL_RED_BC VL_IPI COD_OBS"},
    {"C191", "C190", "Q_RegistroC191", "014", "019", "REG VL_FCP_OP VL_FCP_ST VL_FCP_RET"},
    {"C195", "C100", "Q_RegistroC195", "014", "019", "REG COD_OBS TXT_COMPL", true},
    {"C197", "C195", "Q_RegistroC197", "014", "019", "REG COD_AJ DESCR_COMPL_AJ COD_ITEM VL_BC_ICMS ALIQ_ICMS VL_ICMS VL_OUTROS"},
    {"C400", "C001", "Q_RegistroC400", "014", "019", "REG COD_MOD ECF_MOD ECF_FAB ECF_CX"},
    {"C405", "C400", "Q_RegistroC405", "014", "019", "REG DT_DOC CRO CRZ NUM_COO_FIN GT_FIN VL_BRT"},
    {"C410", "C405", "Q_RegistroC410", "014", "019", "REG VL_PIS VL_COFINS"},
    {"C420", "C405", "Q_RegistroC420", "014", "019", "REG COD_TOT_PAR VLR_ACUM_TOT NR_TOT DESCR_NR_TOT"},
    {"C460", "C405", "Q_RegistroC460", "014", "019", "REG COD_MOD COD_SIT NUM_DOC DT_DOC VL_DOC VL_PIS VL_COFINS CPF_CNPJ NOM_ADQ"},
    {"C470", "C460", "Q_RegistroC470", "014", "019", "REG COD_ITEM QTD QTD_CANC UNID VL_ITEM CST_ICMS CFOP ALIQ_ICMS VL_PIS VL_COFINS"},
    {"C490", "C405", "Q_RegistroC490", "014", "019", "REG CST_ICMS CFOP ALIQ_ICMS VL_OPR VL_BC_ICMS VL_ICMS COD_OBS"},
    {"C500", "C001", "Q_RegistroC500", "014", "019",
     "REG IND_OPER IND_EMIT COD_PART COD_MOD COD_SIT SER SUB COD_CONS NUM_DOC DT_DOC DT_E_S VL_DOC VL_DESC VL_FORN VL_SERV_NT "
     "VL_TERC VL_DA VL_BC_ICMS VL_ICMS VL_BC_ICMS_ST VL_ICMS_ST COD_INF VL_PIS VL_COFINS TP_LIGACAO COD_GRUPO_TENSAO CHV_DOCe "
     "FIN_DOCe CHV_DOCe_REF IND_DEST COD_MUN_DEST COD_CTA COD_MOD_DOC_REF@016 HASH_DOC_REF@016 SER_DOC_REF@016 NUM_DOC_REF@016 "
     "MES_DOC_REF@016 ENER_INJET@016 OUTRAS_DED@016"},
    {"C510", "C500", "Q_RegistroC510", "014", "019",
     "REG NUM_ITEM COD_ITEM COD_CLASS QTD UNID VL_ITEM VL_DESC CST_ICMS CFOP VL_BC_ICMS ALIQ_ICMS VL_ICMS VL_BC_ICMS_ST ALIQ_ST "
     "VL_ICMS_ST IND_REC COD_PART VL_PIS VL_COFINS COD_CTA"},
    {"C590", "C500", "Q_RegistroC590", "014", "019",
     "REG CST_ICMS CFOP ALIQ_ICMS VL_OPR VL_BC_ICMS VL_ICMS VL_BC_ICMS_ST VL_ICMS_ST VL_RED_BC COD_OBS"},
    {"C800", "C001", "Q_RegistroC800", "014", "019",
     "REG COD_MOD COD_SIT NUM_CFE DT_DOC VL_CFE VL_PIS VL_COFINS CNPJ_CPF NR_SAT CHV_CFE VL_DESC VL_MERC VL_OUT_DA VL_ICMS "
     "VL_PIS_ST VL_COFINS_ST"},
    {"C850", "C800", "Q_RegistroC850", "014", "019", "REG CST_ICMS CFOP ALIQ_ICMS VL_OPR VL_BC_ICMS VL_ICMS COD_OBS"},
    {"C855", "C800", "Q_RegistroC855", "017", "019", "REG COD_OBS TXT_COMPL", true},
    {"C860", "C001", "Q_RegistroC860", "014", "019", "REG COD_MOD NR_SAT DT_DOC DOC_INI DOC_FIM"},
    {"C890", "C860", "Q_RegistroC890", "014", "019", "REG CST_ICMS CFOP ALIQ_ICMS VL_OPR VL_BC_ICMS VL_ICMS COD_OBS"},
    {"C895", "C860", "Q_RegistroC895", "017", "019", "REG COD_OBS TXT_COMPL", true},
    {"C990", "", "", "014", "019", "REG QTD_LIN_C"},
    {"D001", "", "Q_RegistroD001", "014", "019", "REG IND_MOV"},
    {"D100", "D001", "Q_RegistroD100", "014", "019",
     "REG IND_OPER IND_EMIT COD_PART COD_MOD COD_SIT SER SUB NUM_DOC CHV_CTE DT_DOC DT_A_P TP_CT-e CHV_CTE_REF VL_DOC VL_DESC "
     "IND_FRT VL_SERV VL_BC_ICMS VL_ICMS VL_NT COD_INF COD_CTA COD_MUN_ORIG COD_MUN_DEST"},
    {"D101", "D100", "Q_RegistroD101", "014", "019", "REG VL_FCP_UF_DEST VL_ICMS_UF_DEST VL_ICMS_UF_REM"},
    {"D110", "D100", "Q_RegistroD110", "014", "019", "REG NUM_ITEM COD_ITEM VL_SERV VL_OUT"},
    {"D120", "D110", "Q_RegistroD120", "014", "019", "REG COD_MUN_ORIG COD_MUN_DEST VEIC_ID UF_ID"},
    {"D130", "D100", "Q_RegistroD130", "014", "019",
     "REG COD_PART_CONSG COD_PART_RED IND_FRT_RED COD_MUN_ORIG COD_MUN_DEST VEIC_ID VL_LIQ_FRT VL_SEC_CAT VL_DESP VL_PEDG VL_OUT "
     "VL_FRT UF_ID"},
    {"D160", "D100", "Q_RegistroD160", "014", "019", "REG DESPACHO CNPJ_CPF_REM IE_REM COD_MUN_ORI CNPJ_CPF_DEST IE_DEST COD_MUN_DEST"},
    {"D162", "D160", "Q_RegistroD162", "014", "019", "REG COD_MOD SER NUM_DOC DT_DOC VL_DOC VL_MERC QTD_VOL PESO_BRT PESO_LIQ"},
    {"D190", "D100", "Q_RegistroD190", "014", "019", "REG CST_ICMS CFOP ALIQ_ICMS VL_OPR VL_BC_ICMS VL_ICMS VL_RED_BC COD_OBS"},
    {"D195", "D100", "Q_RegistroD195", "014", "019", "REG COD_OBS TXT_COMPL"},
    {"D197", "D195", "Q_RegistroD197", "014", "019", "REG COD_AJ DESCR_COMPL_AJ COD_ITEM VL_BC_ICMS ALIQ_ICMS VL_ICMS VL_OUTROS"},
    {"D500", "D001", "Q_RegistroD500", "014", "019",
     "REG IND_OPER IND_EMIT COD_PART COD_MOD COD_SIT SER SUB NUM_DOC DT_DOC DT_A_P VL_DOC VL_DESC VL_SERV VL_SERV_NT VL_TERC "
     "VL_DA VL_BC_ICMS VL_ICMS COD_INF VL_PIS VL_COFINS COD_CTA TP_ASSINANTE"},
    {"D510", "D500", "Q_RegistroD510", "014", "019",
     "REG NUM_ITEM COD_ITEM COD_CLASS QTD UNID VL_ITEM VL_DESC CST_ICMS CFOP VL_BC_ICMS ALIQ_ICMS VL_ICMS VL_BC_ICMS_UF VL_ICMS_UF "
     "IND_REC COD_PART VL_PIS VL_COFINS COD_CTA"},
    {"D590", "D500", "Q_RegistroD590", "014", "019",
     "REG CST_ICMS CFOP ALIQ_ICMS VL_OPR VL_BC_ICMS VL_ICMS VL_BC_ICMS_UF VL_ICMS_UF VL_RED_BC COD_OBS"},
    {"D990", "", "", "014", "019", "REG QTD_LIN_D"},
    {"E001", "", "Q_RegistroE001", "014", "019", "REG IND_MOV"},
    {"E100", "E001", "Q_RegistroE100", "014", "019", "REG DT_INI DT_FIN"},
    {"E110", "E100", "Q_RegistroE110", "014", "019",
     "REG VL_TOT_DEBITOS VL_AJ_DEBITOS VL_TOT_AJ_DEBITOS VL_ESTORNOS_CRED VL_TOT_CREDITOS VL_AJ_CREDITOS VL_TOT_AJ_CREDITOS "
     "VL_ESTORNOS_DEB VL_SLD_CREDOR_ANT VL_SLD_APURADO VL_TOT_DED VL_ICMS_RECOLHER VL_SLD_CREDOR_TRANSPORTAR DEB_ESP"},
    {"E111", "E110", "Q_RegistroE111", "014", "019", "REG COD_AJ_APUR DESCR_COMPL_AJ VL_AJ_APUR"},
    {"E112", "E111", "Q_RegistroE112", "014", "019", "REG NUM_DA NUM_PROC IND_PROC PROC TXT_COMPL"},
    {"E113", "E111", "Q_RegistroE113", "014", "019", "REG COD_PART COD_MOD SER SUB NUM_DOC DT_DOC COD_ITEM VL_AJ_ITEM CHV_DOCe"},
    {"E115", "E110", "Q_RegistroE115", "014", "019", "REG COD_INF_ADIC VL_INF_ADIC DESCR_COMPL_AJ"},
    {"E116", "E110", "Q_RegistroE116", "014", "019", "REG COD_OR VL_OR DT_VCTO COD_REC NUM_PROC IND_PROC PROC TXT_COMPL MES_REF"},
    {"E200", "E001", "Q_RegistroE200", "014", "019", "REG UF DT_INI DT_FIN"},
    {"E210", "E200", "Q_RegistroE210", "014", "019",
     "REG IND_MOV_ST VL_SLD_CRED_ANT_ST VL_DEVOL_ST VL_RESSARC_ST VL_OUT_CRED_ST VL_AJ_CREDITOS_ST VL_RETENCAO_ST VL_OUT_DEB_ST "
     "VL_AJ_DEBITOS_ST VL_SLD_DEV_ANT_ST VL_DEDUCOES_ST VL_ICMS_RECOL_ST VL_SLD_CRED_ST_TRANSPORTAR DEB_ESP_ST"},
    {"E220", "E210", "Q_RegistroE220", "014", "019", "REG COD_AJ_APUR DESCR_COMPL_AJ VL_AJ_APUR"},
    {"E250", "E210", "Q_RegistroE250", "014", "019", "REG COD_OR VL_OR DT_VCTO COD_REC NUM_PROC IND_PROC PROC TXT_COMPL MES_REF"},
    {"E300", "E001", "Q_RegistroE300", "014", "019", "REG UF DT_INI DT_FIN"},
    {"E310", "E300", "Q_RegistroE310", "014", "019",
     "REG IND_MOV_FCP_DIFAL VL_SLD_CRED_ANT_DIFAL VL_TOT_DEBITOS_DIFAL VL_OUT_DEB_DIFAL VL_TOT_CREDITOS_DIFAL VL_OUT_CRED_DIFAL "
     "VL_SLD_DEV_ANT_DIFAL VL_DEDUCOES_DIFAL VL_RECOL_DIFAL VL_SLD_CRED_TRANSPORTAR_DIFAL DEB_ESP_DIFAL VL_SLD_CRED_ANT_FCP "
     "VL_TOT_DEB_FCP VL_OUT_DEB_FCP VL_TOT_CRED_FCP VL_OUT_CRED_FCP VL_SLD_DEV_ANT_FCP VL_DEDUCOES_FCP VL_RECOL_FCP "
     "VL_SLD_CRED_TRANSPORTAR_FCP DEB_ESP_FCP"},
    {"E311", "E310", "Q_RegistroE311", "014", "019", "REG COD_AJ_APUR DESCR_COMPL_AJ VL_AJ_APUR"},
    {"E316", "E310", "Q_RegistroE316", "014", "019", "REG COD_OR VL_OR DT_VCTO COD_REC NUM_PROC IND_PROC PROC TXT_COMPL MES_REF"},
    {"E500", "E001", "Q_RegistroE500", "014", "019", "REG IND_APUR DT_INI DT_FIN"},
    {"E510", "E500", "Q_RegistroE510", "014", "019", "REG CFOP CST_IPI VL_CONT_IPI VL_BC_IPI VL_IPI"},
    {"E520", "E500", "Q_RegistroE520", "014", "019", "REG VL_SD_ANT_IPI VL_DEB_IPI VL_CRED_IPI VL_OD_IPI VL_OC_IPI VL_SC_IPI VL_SD_IPI"},
    {"E530", "E520", "Q_RegistroE530", "014", "019", "REG IND_AJ VL_AJ COD_AJ IND_DOC NUM_DOC DESCR_AJ"},
    {"E990", "", "", "014", "019", "REG QTD_LIN_E"},
    {"G001", "", "Q_RegistroG001", "014", "019", "REG IND_MOV"},
    {"G110", "G001", "", "014", "019", "REG DT_INI DT_FIN SALDO_IN_ICMS SOM_PARC VL_TRIB_EXP VL_TOTAL IND_PER_SAI ICMS_APROP SOM_ICMS_OC"},
    {"G125", "G110", "Q_RegistroG125", "014", "019",
     "REG COD_IND_BEM DT_MOV TIPO_MOV VL_IMOB_ICMS_OP VL_IMOB_ICMS_ST VL_IMOB_ICMS_FRT VL_IMOB_ICMS_DIF NUM_PARC VL_PARC_PASS"},
    {"G130", "G125", "Q_RegistroG130", "014", "019", "REG IND_EMIT COD_PART COD_MOD SERIE NUM_DOC CHV_NFE_CTE DT_DOC NUM_DA"},
    {"G140", "G130", "Q_RegistroG140", "014", "019",
     "REG NUM_ITEM COD_ITEM QTDE UNID VL_ICMS_OP_APLICADO VL_ICMS_ST_APLICADO VL_ICMS_FRT_APLICADO VL_ICMS_DIF_APLICADO"},
    {"G990", "", "", "014", "019", "REG QTD_LIN_G"},
    {"H001", "", "Q_RegistroH001", "014", "019", "REG IND_MOV"},
    {"H005", "H001", "", "014", "019", "REG DT_INV VL_INV MOT_INV"},
    {"H010", "H005", "Q_RegistroH005_H010", "014", "019",
     "REG COD_ITEM UNID QTD VL_UNIT VL_ITEM IND_PROP COD_PART TXT_COMPL COD_CTA VL_ITEM_IR"},
    {"H990", "", "", "014", "019", "REG QTD_LIN_H"},
    {"K001", "", "Q_RegistroK001", "014", "019", "REG IND_MOV"},
    {"K010", "K001", "Q_RegistroK010", "017", "019", "REG IND_TP_LEIAUTE"},
    {"K100", "K001", "Q_RegistroK100", "014", "019", "REG DT_INI DT_FIN"},
    {"K200", "K100", "Q_RegistroK200", "014", "019", "REG DT_EST COD_ITEM QTD IND_EST COD_PART"},
    {"K220", "K100", "Q_RegistroK220", "014", "019", "REG DT_MOV COD_ITEM_ORI COD_ITEM_DEST QTD_ORI QTD_DEST"},
    {"K230", "K100", "Q_RegistroK230", "014", "019", "REG DT_INI_OP DT_FIN_OP COD_DOC_OP COD_ITEM QTD_ENC"},
    {"K235", "K230", "Q_RegistroK235_DESOSSA", "014", "019", "REG DT_SAIDA COD_ITEM QTD COD_INS_SUBST"},
    {"K250", "K100", "Q_RegistroK250", "014", "019", "REG DT_PROD COD_ITEM QTD"},
    {"K255", "K250", "Q_RegistroK255", "014", "019", "REG DT_CONS COD_ITEM QTD COD_INS_SUBST"},
    {"K260", "K100", "Q_RegistroK260", "014", "019", "REG COD_OP_OS COD_ITEM DT_SAIDA QTD_SAIDA DT_RET QTD_RET"},
    {"K265", "K260", "Q_RegistroK265_DESOSSA", "014", "019", "REG COD_ITEM QTD_CONS QTD_RET"},
    {"K290", "K100", "Q_RegistroK290", "014", "019", "REG DT_INI_OP DT_FIN_OP COD_DOC_OP"},
    {"K291", "K290", "Q_RegistroK291", "014", "019", "REG COD_ITEM QTD"},
    {"K292", "K290", "Q_RegistroK292_DESOSSA", "014", "019", "REG COD_ITEM QTD"},
    {"K300", "K100", "Q_RegistroK300", "014", "019", "REG DT_PROD"},
    {"K301", "K300", "Q_RegistroK301", "014", "019", "REG COD_ITEM QTD"},
    {"K302", "K300", "Q_RegistroK302", "014", "019", "REG COD_ITEM QTD"},
    {"K990", "", "Q_RegistroK990", "014", "019", "REG QTD_LIN_K"},
    {"1001", "", "Q_Registro1001", "014", "019", "REG IND_MOV"},
    {"1010", "1001", "Q_Registro1010", "014", "019",
     "REG IND_EXP IND_CCRF IND_COMB IND_USINA IND_VA IND_EE IND_CART IND_FORM IND_AER IND_GIAF1 IND_GIAF3 IND_GIAF4 "
     "IND_REST_RESSARC_COMPL_ICMS"},
    {"1100", "1001", "Q_Registro1100", "014", "019", "REG IND_DOC NRO_DE DT_DE NAT_EXP NRO_RE DT_RE CHC_EMB DT_CHC DT_AVB TP_CHC PAIS"},
    {"1105", "1100", "Q_Registro1105", "014", "019", "REG COD_MOD SERIE NUM_DOC CHV_NFE DT_DOC COD_ITEM"},
    {"1110", "1105", "Q_Registro1110", "014", "019", "REG COD_PART COD_MOD SER NUM_DOC DT_DOC CHV_NFE NR_MEMO QTD UNID"},
    {"1400", "1001", "Q_Registro1400", "014", "019", "REG COD_ITEM_IPM MUN VALOR"},
    {"1600", "1001", "Q_Registro1600", "014", "015", "REG COD_PART TOT_CREDITO TOT_DEBITO"},
    {"1601", "1001", "Q_Registro1601", "016", "019", "REG COD_PART_IP COD_PART_IT TOT_VS TOT_ISS TOT_OUTROS"},
    {"1700", "1001", "Q_Registro1700", "014", "019", "REG COD_DISP COD_MOD SER SUB NUM_DOC_INI NUM_DOC_FIN NUM_AUT"},
    {"1710", "1700", "Q_Registro1710", "014", "019", "REG NUM_DOC_INI NUM_DOC_FIN"},
    {"1990", "", "", "014", "019", "REG QTD_LIN_1"},
    {"9001", "", "", "014", "019", "REG IND_MOV"},
    {"9900", "9001", "Q_Registro9900", "014", "019", "REG REG_BLC QTD_REG_BLC"},
    {"9990", "", "", "014", "019", "REG QTD_LIN_9"},
    {"9999", "", "", "014", "019", "REG QTD_LIN"},
};
// clang-format on

} // namespace

// Code, parent, query, first and last layout, fields in file order, and
// whether the query marks its last field with "#FIM#".
const std::vector<TRegistroEFD>& RegistrosEFD()
{
    // Built on the first call, and C++ makes that safe when several threads arrive together. If
    // LerCampos throws, the static stays unbuilt and the next call tries again, failing the same
    // way.
    static const std::vector<TRegistroEFD> t = [] {
        std::vector<TRegistroEFD> r;
        for (const TLinhaTabela& l : kTabela)
            r.push_back({l.codigo, l.pai, l.consulta, l.desde, l.ate, LerCampos(l.codigo, l.campos), l.ateMarcador});
        return r;
    }();
    return t;
}

// Looks a record up by its exact code, null when the table has none. The layout plays no part:
// 1600 is returned even for a 019 file, so the caller has to ask Existe. The table owns the
// record, and the pointer must not be deleted.
const TRegistroEFD* RegistroEFD(const std::string& codigo)
{
    // By code, once: the row writer looks up the record of every line.
    static const std::unordered_map<std::string, const TRegistroEFD*> porCodigo = [] {
        std::unordered_map<std::string, const TRegistroEFD*> m;
        // The addresses stay good because the vector is static and const and so never reallocates.
        // If a code were listed twice, emplace would keep the first row and ignore the later one.
        for (const TRegistroEFD& r : RegistrosEFD()) m.emplace(r.Codigo, &r);
        return m;
    }();
    auto it = porCodigo.find(codigo);
    return it == porCodigo.end() ? nullptr : it->second;
}

// Lists the record itself and those below it at any depth, in table order, as far as the layout
// has them. C110 gives C110, C113, C114, C115 and C116. C800 gives C800 and C850 under 016, with
// C855 added from 017 on. An unknown code gives an empty list.
std::vector<std::string> RegistroEDescendentes(const std::string& codigo, const TLeiauteEFD& l)
{
    std::vector<std::string> r;
    // Tells whether the climb from a record through its parents meets codigo. From C113 it passes
    // C110 and reaches C100, so C113 belongs to C100; asked about C190, it goes on to C001, finds
    // no parent there and answers false.
    auto desce = [&](const std::string& de) -> bool {
        // The pointer moves over strings held by the static table, so no code is copied on the way
        // up.
        for (const std::string* p = &de;;) {
            const TRegistroEFD* reg = RegistroEFD(*p);
            if (!reg) return false;
            // Tested before the parent is followed, so the record asked for counts as part of its
            // own tree.
            if (reg->Codigo == codigo) return true;
            // Closing records have no parent in the table, so asking for C001 returns the C
            // records without C990.
            if (reg->Pai.empty()) return false;
            p = &reg->Pai;
        }
    };
    // Only the record's own range is tested, not those of its ancestors, so a child can be listed
    // under a layout in which its parent does not exist.
    for (const TRegistroEFD& reg : RegistrosEFD())
        if (reg.Existe(l) && desce(reg.Codigo)) r.push_back(reg.Codigo);
    return r;
}

// The same search by record code. COD_OBS of C190 gives 11, as REG is at 0 and ten fields stand
// between them.
int IndiceCampo(const std::string& registro, const std::string& nome, const TLeiauteEFD& l)
{
    const TRegistroEFD* r = RegistroEFD(registro);
    // An unknown record also gives -1, so the result doesn't tell whether the record or the field
    // was missing.
    return r ? r->IndiceCampo(nome, l) : -1;
}

} // namespace korvo
