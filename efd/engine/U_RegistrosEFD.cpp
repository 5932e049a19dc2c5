/*
 * Holds the table of file records and answers what a record looks like in a given layout: whether
 * it exists, which fields it has, at which position, and how a value must be written. On first use
 * the text rows are parsed into record objects kept for the rest of the program, and a row that
 * breaks the notation ends in std::logic_error instead of a partial table. Ranges of layout codes
 * drive the answers, since a record, a field and a written form can each carry one.
 * TCamposPorRegistro keeps the filtered result for one layout at a time. The lookup by code hands
 * out pointers into the single table, which is why they can serve as cache keys.
 */
#include "efd/engine/U_RegistrosEFD.h"
#include "core/Strings.h"
#include "efd/engine/U_LeiauteEFD.h"

#include <algorithm>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

namespace korvo {

namespace {

// Whether a code lies in a range whose empty end reaches the newest code.
bool NaFaixa(const std::string& codigo, const std::string& desde, const std::string& ate)
{
    // Codes compare as text, which matches their numeric order only because they share one width:
    // "009" < "010" holds, but "9" would sort after "010". An empty start admits any code.
    return codigo >= desde && (ate.empty() || codigo <= ate);
}

} // namespace

// A field written without a range has both ends empty and so exists in any layout. With CEST@011
// the start is "011" and the end open, so layout 010 leaves the field out and 011 onwards has it.
bool TCampoEFD::Existe(const TLeiauteEFD& l) const { return NaFaixa(l.Codigo, Desde, Ate); }

// Picks the written form for a layout: the first ranged exception that covers it, otherwise the
// general form at the front. For ALIQ_PIS:v4r:v2t@002-003:v4t@004-015, layout 003 gives v2t, 010
// gives v4t and 016 falls back to v4r.
const TEscritaEFD& TCampoEFD::Escrita(const TLeiauteEFD& l) const
{
    // Starts at 1 because entry 0 is the general form and has no range; testing it too would match
    // at once and hide the exceptions.
    for (size_t i = 1; i < Escritas.size(); ++i)
        if (NaFaixa(l.Codigo, Escritas[i].Desde, Escritas[i].Ate)) return Escritas[i];
    // Needs a list that is not empty, which LerCampos ensures by adding a default form to a field
    // that names none.
    return Escritas.front();
}

namespace {

// Tests the half-open stretch from de up to, but not including, ate. The caller must keep ate
// within the string.
bool Digitos(const std::string& s, size_t de, size_t ate)
{
    // An empty stretch is not a number, so a value such as ",50" fails for want of digits before
    // the comma.
    if (de >= ate) return false;
    for (size_t i = de; i < ate; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// Checks the ranges of a date whose characters are already known to be digits; std::stoi would
// throw on others. The month starts at inicioMes with the year right after it: 2 for DDMMYYYY, 0
// for MMYYYY.
bool DataValida(const std::string& v, size_t inicioMes)
{
    const int mes = std::stoi(v.substr(inicioMes, 2)), ano = std::stoi(v.substr(inicioMes + 2, 4));
    if (mes < 1 || mes > 12 || ano < 1900 || ano > 2099) return false;
    // A month at the very start means there is no day to check.
    if (inicioMes == 0) return true;
    const int dia = std::stoi(v.substr(0, 2));
    // The day is held to 1 to 31 whatever the month; the length of each month is not looked at
    // here.
    return dia >= 1 && dia <= 31;
}

} // namespace

// Tells whether a value already formatted as text fits this form. It checks the shape and converts
// nothing, and Truncado plays no part, since rounding and truncating give text of the same shape.
bool TEscritaEFD::Aceita(const std::string& v) const
{
    // An empty value passes for any form, so whether a field must be filled has to be decided
    // elsewhere. It also lets the code below read v[0].
    if (v.empty()) return true;
    switch (Forma) {
    // The vertical bar and line breaks would be taken as the end of a field or of a line, so text
    // may not contain them.
    case TFormaEFD::Texto: return v.find_first_of("|\r\n") == std::string::npos;
    // The order of the tests matters: size and digits come first so that DataValida can cut and
    // convert the parts without an exception.
    case TFormaEFD::Data: return v.size() == 8 && Digitos(v, 0, 8) && DataValida(v, 2);
    case TFormaEFD::Mes: return v.size() == 6 && Digitos(v, 0, 6) && DataValida(v, 0);
    case TFormaEFD::Inteiro: return Digitos(v, 0, v.size());
    case TFormaEFD::Valor:
    case TFormaEFD::Quantidade: {
        // One leading minus is allowed and skipped for the digit test. A plus sign or a thousands
        // separator fails as a non-digit.
        const size_t inicio = v[0] == '-' ? 1 : 0;
        const size_t virgula = v.find(',');
        // The comma is required and the decimals must number exactly Casas. With Casas 2, "-12,50"
        // has inicio 1, virgula 3 and size 6, so 6 - 3 - 1 = 2 passes, while "12,5" and "12" are
        // refused.
        return virgula != std::string::npos && Digitos(v, inicio, virgula) &&
               v.size() - virgula - 1 == static_cast<size_t>(Casas) && Digitos(v, virgula + 1, v.size());
    }
    }
    // Reached only when Forma holds a value outside the cases above, which is refused.
    return false;
}

// Gives the form back in the notation the table uses, without any range: two truncated decimals
// give "v2t", three decimals of a quantity "q3". It mirrors the parsing in LerCampos, so a new
// form has to be added in both places and in Aceita.
std::string TEscritaEFD::Codigo() const
{
    switch (Forma) {
    case TFormaEFD::Texto: return "t";
    case TFormaEFD::Data: return "d";
    case TFormaEFD::Mes: return "m";
    case TFormaEFD::Inteiro: return "n";
    // Only amounts carry the rounding letter; a quantity ends at its number of decimals.
    case TFormaEFD::Valor: return "v" + std::to_string(Casas) + (Truncado ? "t" : "r");
    case TFormaEFD::Quantidade: return "q" + std::to_string(Casas);
    }
    return "?";
}

// Looks at the record's own range and nothing else; Existe adds the question of whether the layout
// writes the block. The korvo:: prefix is needed because this member hides the free function of
// the same name.
bool TRegistroEFD::NaFaixa(const std::string& codigo) const { return korvo::NaFaixa(codigo, Desde, Ate); }

// A record exists when its range covers the layout and the layout writes its block, named by the
// first character of the code. If a layout does not write block C, C100 is absent there while C001
// and C990 remain.
bool TRegistroEFD::Existe(const TLeiauteEFD& l) const
{
    // The range is tested first, so even opening and closing lines are absent before their first
    // layout: B001 starts at 013 and does not exist in 012.
    if (!NaFaixa(l.Codigo)) return false;
    // A block that the row does not write yet keeps its opening and closing lines.
    const bool moldura = Codigo.size() == 4 && (Codigo.compare(1, 3, "001") == 0 || Codigo.compare(1, 3, "990") == 0);
    return moldura || l.EscreveBloco(Codigo[0]);
}

// Lists the names in file order, keeping those the layout has, so the place of a name here equals
// what IndiceCampo returns for it unless an earlier name matches too. A record absent from the
// layout gives an empty list.
std::vector<std::string> TRegistroEFD::NomesCampos(const TLeiauteEFD& l) const
{
    std::vector<std::string> r;
    if (!Existe(l)) return r;
    for (const TCampoEFD& c : Campos)
        if (c.Existe(l)) r.push_back(c.Nome);
    return r;
}

// Counted without building the names: the row writer asks it for every line.
int TRegistroEFD::NumeroCampos(const TLeiauteEFD& l) const
{
    // Zero for an absent record, in step with the empty list of NomesCampos; the two must apply
    // the same tests or counts and names would disagree.
    if (!Existe(l)) return 0;
    return static_cast<int>(std::count_if(Campos.begin(), Campos.end(), [&l](const TCampoEFD& c) { return c.Existe(l); }));
}

// Works out once per record what a layout makes of its fields and then answers from the cache. The
// returned reference points into that cache, so it must not be used after a call with another
// layout, which empties it.
const TCamposDoRegistro& TCamposPorRegistro::De(const TRegistroEFD* r, const TLeiauteEFD& l)
{
    // The layout is recognised by its address, not its code. The entries are keyed by record
    // alone, so results for the previous layout have to go before the new one is used.
    if (leiaute_ != &l) {
        campos_.clear();
        leiaute_ = &l;
    }
    // A null record is a legal key too and is cached like the others.
    auto it = campos_.find(r);
    if (it != campos_.end()) return it->second;
    TCamposDoRegistro c;
    // For a null record, or one the layout does not have, no positions are added and the count
    // stays 0.
    if (r && r->Existe(l))
        for (const TCampoEFD& f : r->Campos) {
            // Skipping absent fields keeps the index in Decimais equal to the position in the
            // line, the same numbering IndiceCampo uses.
            if (!f.Existe(l)) continue;
            const TFormaEFD forma = f.Escrita(l).Forma;
            // The form must be the one in force in this layout: QTD_ENC of K230 is a quantity from
            // 016 on but text in 002-015, so its flag changes with the layout.
            c.Decimais.push_back(forma == TFormaEFD::Valor || forma == TFormaEFD::Quantidade);
            c.ComDecimais = c.ComDecimais || c.Decimais.back();
        }
    // One flag was pushed for each field present, so the size of Decimais is the number of fields.
    c.Numero = static_cast<int>(c.Decimais.size());
    // The condition groups as (r && c.Numero) ? ... : nullptr, so r->Codigo is read only for a
    // record that is not null and has fields.
    if (const TFormasDoRegistro* f = r && c.Numero ? FormasDoRegistro(r->Codigo, l) : nullptr) {
        // Turns forms listed by field name into a list indexed by position, so that later use
        // needs no search by name.
        auto porPosicao = [&](const auto& formas, std::vector<TFormaCampoEFD>& v) {
            // Sized to all the fields at once, so a field that no form mentions keeps a default
            // entry and each position can be indexed.
            v.assign(static_cast<size_t>(c.Numero), TFormaCampoEFD{});
            // A name that the record lacks in this layout gives -1 and is passed over without an
            // error. If a name came twice, the later form would replace the earlier.
            for (const auto& [nome, forma] : formas)
                if (const int i = r->IndiceCampo(nome, l); i >= 0) v[static_cast<size_t>(i)] = forma;
        };
        porPosicao(f->Entrada, c.Entrada);
        // An empty Saida on the source leaves c.Saida empty instead of filling it with defaults,
        // so the two cases can be told apart by its size.
        if (!f->Saida.empty()) porPosicao(f->Saida, c.Saida);
    }
    // The search above found no entry for r, so this inserts one and returns the stored object,
    // not the local one that was moved from.
    return campos_.emplace(r, std::move(c)).first->second;
}

// Gives the zero-based position of a field in the line, REG being 0, or -1 if the record or field
// is absent. The position depends on the layout: where block E is written, VL_TOT_DEB_FCP of E310
// is 5 in layout 010 and 13 in 011.
int TRegistroEFD::IndiceCampo(const std::string& nome, const TLeiauteEFD& l) const
{
    if (!Existe(l)) return -1;
    int i = 0;
    for (const TCampoEFD& c : Campos) {
        // Must come before the name test. E310 lists VL_TOT_DEB_FCP twice, for 002-010 and from
        // 011 on, and in 011 the first entry has to be neither matched nor counted.
        if (!c.Existe(l)) continue;
        if (SameText(c.Nome, nome)) return i;
        ++i;
    }
    return -1;
}

namespace {

// One row as written below: the record's range ("002" from that layout on,
// "002-015" only in those), then the fields as one text, in file order, each
// name followed by "@016" when it exists from that layout on, or by
// "@002-015" when only in those layouts (ranges of the layout table's codes;
// one that names no end stays open to the newest code), then by its written form after a
// colon: ":d" a date DDMMYYYY, ":m" a month MMYYYY, ":n" digits, ":v2r" an
// amount with two decimals rounded (":v2t" truncated), ":q3" a quantity with
// three decimals, ":t" text (the form of a field that names none). A form
// that holds only in some layouts follows with their range (":v2t@002-015").
struct TLinhaTabela {
    // Record code, unique in the table; its first character names the block.
    const char* codigo;
    // Code of the parent record, empty where the chain of parents ends, as in C001.
    const char* pai;
    // Name of the query for the record, empty in rows that have none, such as C990.
    const char* consulta;
    // Layouts that have the record, in the notation LerFaixa reads. This text is mandatory, since
    // an unknown start code is an error.
    const char* faixa;
    // Items are separated by blanks, and the first must be REG.
    const char* campos;
    // Rows that stop at the fields take this false; C113 and C195 are among those that give true
    // as a sixth value.
    bool ateMarcador = false;
};

// "016" or "002-015" read as its first and last code (none: the newest);
// std::logic_error for a code the layout table lacks or an empty range.
void LerFaixa(const std::string& texto, std::string& desde, std::string& ate, const std::function<std::logic_error()>& erro)
{
    // Without a hyphen, as in "016", the whole text is the start and the end stays empty, meaning
    // open. "002-015" splits into both, and "002-002" is a valid range of a single layout.
    const size_t traco = texto.find('-');
    desde = texto.substr(0, traco);
    ate = traco == std::string::npos ? std::string() : texto.substr(traco + 1);
    // Both ends must be known to the layout table, so a mistyped code fails when the table is
    // built instead of silently matching nothing. The error arrives as a function so that its
    // message is put together only when thrown.
    if (!LeiauteEFD(desde) || (traco != std::string::npos && (!LeiauteEFD(ate) || desde > ate))) throw erro();
}

// Parses the field text of one row, and any slip in the notation throws an error naming the field
// and the record. The rules enforced here are what TCampoEFD::Escrita relies on: at least one
// form, the general one first, and a range on each of the others.
std::vector<TCampoEFD> LerCampos(const std::string& codigo, const std::string& texto)
{
    std::vector<TCampoEFD> r;
    std::istringstream in(texto);
    // Items are split at blanks, so a row spread over several string literals must keep a blank at
    // each joint; without it two fields would merge into one.
    for (std::string item; in >> item;) {
        TCampoEFD c;
        const auto erro = [&] { return std::logic_error("Campo " + item + " do registro " + codigo); };
        // "NOME@016-018:v2r:v2t@014-015": the name and its range, then its forms.
        std::vector<std::string> partes;
        // Cuts the item at its colons: "VL_DESC:v2r:v2t@002-015" becomes "VL_DESC", "v2r" and
        // "v2t@002-015". The last part has no colon after it and ends the loop.
        for (size_t de = 0, ate;; de = ate + 1) {
            ate = item.find(':', de);
            partes.push_back(item.substr(de, ate == std::string::npos ? std::string::npos : ate - de));
            if (ate == std::string::npos) break;
        }
        // Returns the part before "@" and stores the range that follows it. Without "@" both ends
        // are left as they were, empty, which means any layout.
        const auto faixa = [&](const std::string& texto, std::string& desde, std::string& ate) {
            const size_t arroba = texto.find('@');
            if (arroba == std::string::npos) return texto;
            LerFaixa(texto.substr(arroba + 1), desde, ate, erro);
            return texto.substr(0, arroba);
        };
        c.Nome = faixa(partes[0], c.Desde, c.Ate);
        // Drops whatever a new field starts with, so that the forms come from the text alone and
        // the general one lands at index 0.
        c.Escritas.clear();
        for (size_t i = 1; i < partes.size(); ++i) {
            TEscritaEFD e;
            const std::string forma = faixa(partes[i], e.Desde, e.Ate);
            // The first form must have no range and each later one must have one; either mismatch
            // throws. Otherwise the fallback would be limited to some layouts, or an exception
            // would cover them all. An empty form, as left by a doubled colon, is refused here
            // before the cut below.
            if ((i > 1) != !e.Desde.empty() || forma.empty()) throw erro();
            // Takes the digits between the letter and, for amounts, the rounding mark: "v2r" gives
            // "2" and "q3" gives "3". A lone "v" makes the length wrap around, but the cut is
            // still empty and the missing mark is refused below.
            const std::string casas = forma.substr(1, forma.size() - 1 - (forma[0] == 'v' ? 1 : 0));
            switch (forma[0]) {
            // Forma keeps its initial value here, the same one a field without any form receives
            // further down.
            case 't': if (forma.size() != 1) throw erro(); break;
            case 'd': e.Forma = TFormaEFD::Data; if (forma.size() != 1) throw erro(); break;
            case 'm': e.Forma = TFormaEFD::Mes; if (forma.size() != 1) throw erro(); break;
            case 'n': e.Forma = TFormaEFD::Inteiro; if (forma.size() != 1) throw erro(); break;
            case 'v':
                e.Forma = TFormaEFD::Valor;
                // An amount must say how it is brought to its decimals, so "v2" alone is an error.
                if (forma.back() != 'r' && forma.back() != 't') throw erro();
                e.Truncado = forma.back() == 't';
                break;
            case 'q': e.Forma = TFormaEFD::Quantidade; break;
            default: throw erro();
            }
            if (e.Forma == TFormaEFD::Valor || e.Forma == TFormaEFD::Quantidade) {
                // Checked before std::stoi, which would throw its own error on an empty text and
                // would quietly accept something like "2x".
                if (casas.empty() || casas.find_first_not_of("0123456789") != std::string::npos) throw erro();
                e.Casas = std::stoi(casas);
            }
            c.Escritas.push_back(std::move(e));
        }
        // A field that names no form still gets one, so the list is never empty when Escrita takes
        // its front.
        if (c.Escritas.empty()) c.Escritas.emplace_back();
        r.push_back(std::move(c));
    }
    // The empty case is tested first because front() needs an element. REG opens each line, and
    // positions are counted from it.
    if (r.empty() || r.front().Nome != "REG") throw std::logic_error("Registro " + codigo + " sem o campo REG");
    return r;
}

// clang-format off
const TLinhaTabela kTabela[] = {
    {"0000", "", "Q_Registro0000", "002", "REG COD_VER COD_FIN DT_INI:d DT_FIN:d NOME CNPJ CPF UF IE COD_MUN IM SUFRAMA IND_PERFIL IND_ATIV"},
    {"0001", "0000", "Q_Registro0001", "002", "REG IND_MOV"},
    {"0002", "0001", "Q_Registro0002", "014", "REG CLAS_ESTAB_IND"},
    {"0005", "0001", "Q_Registro0005", "002", "REG FANTASIA CEP END NUM COMPL BAIRRO FONE FAX EMAIL"},
    {"0015", "0001", "Q_Registro0015", "002", "REG UF_ST IE_ST"},
    {"0100", "0001", "Q_Registro0100", "002", "REG NOME CPF CRC CNPJ CEP END NUM COMPL BAIRRO FONE FAX EMAIL COD_MUN"},
    {"0150", "0001", "Q_Registro0150", "002", "REG COD_PART NOME COD_PAIS CNPJ CPF IE COD_MUN SUFRAMA END NUM COMPL BAIRRO"},
    {"0190", "0001", "Q_Registro0190", "002", "REG UNID DESCR"},
    {"0200", "0001", "Q_Registro0200", "002", "REG COD_ITEM DESCR_ITEM COD_BARRA COD_ANT_ITEM UNID_INV TIPO_ITEM COD_NCM EX_IPI COD_GEN COD_LST ALIQ_ICMS:v2t CEST@011"},
    {"0205", "0200", "Q_Registro0205", "002", "REG DESCR_ANT_ITEM DT_INI:d DT_FIM:d COD_ANT_ITEM@003"},
    {"0210", "0200", "Q_Registro0210", "010-015", "REG COD_ITEM_COMP QTD_COMP PERDA"},
    {"0220", "0200", "Q_Registro0220", "002", "REG UNID_CONV FAT_CONV:q6 COD_BARRA@016"},
    {"0300", "0001", "Q_Registro0300", "004", "REG COD_IND_BEM IDENT_MERC DESCR_ITEM COD_PRNC COD_CTA NR_PARC"},
    {"0305", "0300", "Q_Registro0305", "004", "REG COD_CCUS FUNC VIDA_UTIL"},
    {"0400", "0001", "Q_Registro0400", "002", "REG COD_NAT DESCR_NAT"},
    {"0450", "0001", "Q_Registro0450", "002", "REG COD_INF TXT"},
    {"0460", "0001", "Q_Registro0460", "002", "REG COD_OBS TXT"},
    {"0500", "0001", "Q_Registro0500", "004", "REG DT_ALT:d COD_NAT_CC IND_CTA NIVEL COD_CTA NOME_CTA"},
    {"0600", "0001", "Q_Registro0600", "004", "REG DT_ALT:d COD_CCUS CCUS"},
    {"0990", "", "", "002", "REG QTD_LIN_0:n"},
    {"B001", "", "Q_RegistroB001", "013", "REG IND_DAD"},
    {"B990", "", "", "013", "REG QTD_LIN_B:n"},
    {"C001", "", "", "002", "REG IND_MOV"},
    {"C100", "C001", "Q_RegistroC100", "002",
     "REG IND_OPER IND_EMIT COD_PART COD_MOD COD_SIT SER NUM_DOC CHV_NFE DT_DOC:d DT_E_S:d VL_DOC:v2t IND_PGTO VL_DESC:v2r VL_ABAT_NT:v2r VL_MERC:v2r "
     "IND_FRT VL_FRT:v2r VL_SEG:v2r VL_OUT_DA:v2r VL_BC_ICMS:v2r VL_ICMS:v2r VL_BC_ICMS_ST:v2r VL_ICMS_ST:v2r VL_IPI:v2r VL_PIS:v2r VL_COFINS:v2r VL_PIS_ST:v2r VL_COFINS_ST:v2r"},
    {"C101", "C100", "Q_RegistroC101", "010", "REG VL_FCP_UF_DEST:v2r VL_ICMS_UF_DEST:v2r VL_ICMS_UF_REM:v2r"},
    {"C110", "C100", "Q_RegistroC110", "002", "REG COD_INF TXT_COMPL"},
    {"C113", "C110", "Q_RegistroC113", "002", "REG IND_OPER IND_EMIT COD_PART COD_MOD SER SUB NUM_DOC DT_DOC:d CHV_DOCe@011", true},
    {"C114", "C110", "Q_RegistroC114", "002", "REG COD_MOD ECF_FAB ECF_CX NUM_DOC DT_DOC:d"},
    {"C115", "C110", "Q_RegistroC115", "002", "REG IND_CARGA CNPJ_COL IE_COL CPF_COL COD_MUN_COL CNPJ_ENTG IE_ENTG CPF_ENTG COD_MUN_ENTG"},
    {"C116", "C110", "Q_RegistroC116", "004", "REG COD_MOD NR_SAT CHV_CFE NUM_CFE DT_DOC:d"},
    {"C120", "C100", "Q_RegistroC120", "002", "REG COD_DOC_IMP NUM_DOC_IMP PIS_IMP COFINS_IMP NUM_ACDRAW@003"},
    {"C130", "C100", "Q_RegistroC130", "002", "REG VL_SERV_NT:v2r VL_BC_ISSQN:v2r VL_ISSQN:v2r VL_BC_IRRF:v2r VL_IRRF:v2r VL_BC_PREV:v2r VL_PREV:v2r"},
    {"C140", "C100", "Q_RegistroC140", "002", "REG IND_EMIT IND_TIT DESC_TIT NUM_TIT QTD_PARC VL_TIT:v2r"},
    {"C141", "C140", "Q_RegistroC141", "002", "REG NUM_PARC DT_VCTO:d VL_PARC:v2r"},
    {"C160", "C100", "Q_RegistroC160", "002", "REG COD_PART VEIC_ID QTD_VOL PESO_BRT:q2 PESO_LIQ:q2 UF_ID"},
    {"C170", "C100", "Q_RegistroC170", "002",
     "REG NUM_ITEM COD_ITEM DESCR_COMPL QTD:q5 UNID VL_ITEM:v2t VL_DESC:v2r:v2t@002-015 IND_MOV CST_ICMS CFOP COD_NAT VL_BC_ICMS:v2r:v2t@002-015 ALIQ_ICMS:v2r:v2t@002-015 VL_ICMS:v2r:v2t@002-015 "
     "VL_BC_ICMS_ST:v2r:v2t@002-015 ALIQ_ST:v2r:v2t@002-015 VL_ICMS_ST:v2r:v2t@002-015 IND_APUR CST_IPI COD_ENQ VL_BC_IPI:v2r:v2t@002-015 ALIQ_IPI:v2r:v2t@002-015 VL_IPI:v2r:v2t@002-015 CST_PIS VL_BC_PIS:v2r:v2t@002-015 ALIQ_PIS:v4r:v2t@002-003:v4t@004-015 QUANT_BC_PIS:q3 "
     "ALIQ_PIS_QUANT VL_PIS:v2r CST_COFINS VL_BC_COFINS:v2r:v2t@002-015 ALIQ_COFINS:v4r:v2t@002-003:v4t@004-015 QUANT_BC_COFINS:q3 ALIQ_COFINS_QUANT VL_COFINS:v2r COD_CTA VL_ABAT_NT@013:v2r"},
    {"C172", "C170", "Q_RegistroC172", "002", "REG VL_BC_ISSQN:v2r ALIQ_ISSQN:v2r VL_ISSQN:v2r"},
    {"C176", "C170", "Q_RegistroC176", "002-002",
     "REG COD_MOD_ULT_E NUM_DOC_ULT_E SER_ULT_E DT_ULT_E:d COD_PART_ULT_E QUANT_ULT_E:q3 VL_UNIT_ULT_E:q3 VL_UNIT_BC_ST:q3"},
    {"C190", "C100", "Q_RegistroC190", "002",
     "REG CST_ICMS CFOP ALIQ_ICMS:v2t VL_OPR:v2r VL_BC_ICMS:v2t VL_ICMS:v2t VL_BC_ICMS_ST:v2t VL_ICMS_ST:v2t VL_RED_BC:v2r VL_IPI:v2t COD_OBS@003"},
    {"C191", "C190", "Q_RegistroC191", "013", "REG VL_FCP_OP:v2r VL_FCP_ST:v2r VL_FCP_RET:v2r"},
    {"C195", "C100", "Q_RegistroC195", "002", "REG COD_OBS TXT_COMPL", true},
    {"C197", "C195", "Q_RegistroC197", "002", "REG COD_AJ DESCR_COMPL_AJ COD_ITEM VL_BC_ICMS:v2t ALIQ_ICMS:v2t VL_ICMS:v2t VL_OUTROS:v2t"},
    {"C300", "C001", "Q_RegistroC300", "002-004",
     "REG COD_MOD SER SUB NUM_DOC_INI NUM_DOC_FIN DT_DOC:d VL_DOC:v2t VL_PIS:v2t VL_COFINS:v2t COD_CTA"},
    {"C310", "C300", "Q_RegistroC310", "002-004", "REG NUM_DOC_CANC"},
    {"C320", "C300", "Q_RegistroC320", "002-004",
     "REG CST_ICMS CFOP ALIQ_ICMS:v2t VL_OPR:v2r VL_BC_ICMS:v2t VL_ICMS:v2t VL_RED_BC:v2r COD_OBS"},
    {"C321", "C320", "Q_RegistroC321", "002-004",
     "REG COD_ITEM QTD:q3 UNID VL_ITEM:v2r VL_DESC:v2t VL_BC_ICMS:v2t VL_ICMS:v2t VL_PIS:v2t VL_COFINS:v2t"},
    {"C350", "C001", "Q_RegistroC350", "002-004",
     "REG SER SUB NUM_DOC DT_DOC:d CNPJ_CPF VL_MERC:v2t VL_DOC:v2t VL_DESC:v2t VL_PIS:v2t VL_COFINS:v2t COD_CTA"},
    {"C370", "C350", "Q_RegistroC370", "002-004", "REG NUM_ITEM COD_ITEM QTD:q3 UNID VL_ITEM:v2r VL_DESC:v2t"},
    {"C390", "C350", "Q_RegistroC390", "002-004",
     "REG CST_ICMS CFOP ALIQ_ICMS:v2t VL_OPR:v2r VL_BC_ICMS:v2t VL_ICMS:v2t VL_RED_BC:v2r COD_OBS"},
    {"C400", "C001", "Q_RegistroC400", "002", "REG COD_MOD ECF_MOD ECF_FAB ECF_CX"},
    {"C405", "C400", "Q_RegistroC405", "002", "REG DT_DOC:d CRO CRZ NUM_COO_FIN GT_FIN:v2t VL_BRT:v2t"},
    {"C410", "C405", "Q_RegistroC410", "002", "REG VL_PIS:v2t VL_COFINS:v2t"},
    {"C420", "C405", "Q_RegistroC420", "002", "REG COD_TOT_PAR VLR_ACUM_TOT:v2t NR_TOT DESCR_NR_TOT"},
    {"C460", "C405", "Q_RegistroC460", "002", "REG COD_MOD COD_SIT NUM_DOC DT_DOC:d VL_DOC:v2t VL_PIS:v2t VL_COFINS:v2t CPF_CNPJ NOM_ADQ"},
    {"C470", "C460", "Q_RegistroC470", "002", "REG COD_ITEM QTD:q3 QTD_CANC UNID VL_ITEM:v2r CST_ICMS CFOP ALIQ_ICMS:v2r VL_PIS:v2t VL_COFINS:v2t"},
    {"C490", "C405", "Q_RegistroC490", "002", "REG CST_ICMS CFOP ALIQ_ICMS:v2t VL_OPR:v2r VL_BC_ICMS:v2t VL_ICMS:v2t COD_OBS"},
    {"C500", "C001", "Q_RegistroC500", "002",
     "REG IND_OPER IND_EMIT COD_PART COD_MOD COD_SIT SER SUB COD_CONS NUM_DOC DT_DOC:d DT_E_S:d VL_DOC:v2t VL_DESC:v2r VL_FORN:v2t VL_SERV_NT:v2r "
     "VL_TERC:v2r VL_DA:v2r VL_BC_ICMS:v2r VL_ICMS:v2r VL_BC_ICMS_ST:v2r VL_ICMS_ST:v2r COD_INF VL_PIS:v2r VL_COFINS:v2r TP_LIGACAO@003 COD_GRUPO_TENSAO@003 CHV_DOCe@014 "
     "FIN_DOCe@014 CHV_DOCe_REF@014 IND_DEST@014 COD_MUN_DEST@014 COD_CTA@014 COD_MOD_DOC_REF@016 HASH_DOC_REF@016 SER_DOC_REF@016 NUM_DOC_REF@016 "
     "MES_DOC_REF@016 ENER_INJET@016 OUTRAS_DED@016"},
    {"C510", "C500", "Q_RegistroC510", "002",
     "REG NUM_ITEM COD_ITEM COD_CLASS QTD:q3 UNID VL_ITEM:v2r VL_DESC:v2r CST_ICMS CFOP VL_BC_ICMS:v2t ALIQ_ICMS:v2t VL_ICMS:v2t VL_BC_ICMS_ST:v2t ALIQ_ST:v2t "
     "VL_ICMS_ST:v2t IND_REC COD_PART VL_PIS:v2t VL_COFINS:v2t COD_CTA"},
    {"C590", "C500", "Q_RegistroC590", "002",
     "REG CST_ICMS CFOP ALIQ_ICMS:v2t VL_OPR:v2r VL_BC_ICMS:v2t VL_ICMS:v2t VL_BC_ICMS_ST:v2t VL_ICMS_ST:v2t VL_RED_BC:v2r COD_OBS"},
    {"C800", "C001", "Q_RegistroC800", "004",
     "REG COD_MOD COD_SIT NUM_CFE DT_DOC:d VL_CFE:v2t VL_PIS:v2t VL_COFINS:v2t CNPJ_CPF NR_SAT CHV_CFE VL_DESC:v2t VL_MERC:v2r VL_OUT_DA:v2r VL_ICMS:v2r "
     "VL_PIS_ST:v2r VL_COFINS_ST:v2r"},
    {"C850", "C800", "Q_RegistroC850", "004", "REG CST_ICMS CFOP ALIQ_ICMS:v2t VL_OPR:v2r VL_BC_ICMS:v2t VL_ICMS:v2t COD_OBS"},
    {"C855", "C800", "Q_RegistroC855", "017", "REG COD_OBS TXT_COMPL", true},
    {"C860", "C001", "Q_RegistroC860", "004", "REG COD_MOD NR_SAT DT_DOC:d DOC_INI DOC_FIM"},
    {"C890", "C860", "Q_RegistroC890", "004", "REG CST_ICMS CFOP ALIQ_ICMS:v2t VL_OPR:v2r VL_BC_ICMS:v2t VL_ICMS:v2t COD_OBS"},
    {"C895", "C860", "Q_RegistroC895", "017", "REG COD_OBS TXT_COMPL", true},
    {"C990", "", "", "002", "REG QTD_LIN_C:n"},
    {"D001", "", "Q_RegistroD001", "002", "REG IND_MOV"},
    {"D100", "D001", "Q_RegistroD100", "002",
     "REG IND_OPER IND_EMIT COD_PART COD_MOD COD_SIT SER SUB NUM_DOC CHV_CTE DT_DOC:d DT_A_P:d TP_CT-e CHV_CTE_REF VL_DOC:v2t VL_DESC:v2t "
     "IND_FRT VL_SERV:v2t VL_BC_ICMS:v2t VL_ICMS:v2t VL_NT:v2t COD_INF COD_CTA COD_MUN_ORIG@012 COD_MUN_DEST@012"},
    {"D101", "D100", "Q_RegistroD101", "010", "REG VL_FCP_UF_DEST:v2t VL_ICMS_UF_DEST:v2t VL_ICMS_UF_REM:v2t"},
    {"D110", "D100", "Q_RegistroD110", "002", "REG NUM_ITEM COD_ITEM VL_SERV:v2t VL_OUT:v2t"},
    // D120 is the complement of each item (level 4 in every Guia): the document's routes under each D110.
    {"D120", "D110", "Q_RegistroD120", "002", "REG COD_MUN_ORIG COD_MUN_DEST VEIC_ID UF_ID"},
    {"D130", "D100", "Q_RegistroD130", "002",
     "REG COD_PART_CONSG COD_PART_RED IND_FRT_RED COD_MUN_ORIG COD_MUN_DEST VEIC_ID VL_LIQ_FRT:v2t VL_SEC_CAT:v2t VL_DESP:v2t VL_PEDG:v2t VL_OUT:v2t "
     "VL_FRT:v2t UF_ID"},
    {"D160", "D100", "Q_RegistroD160", "002", "REG DESPACHO CNPJ_CPF_REM IE_REM COD_MUN_ORI CNPJ_CPF_DEST IE_DEST COD_MUN_DEST"},
    // The cargo of the freights of each sender and recipient, under its D160.
    {"D162", "D160", "Q_RegistroD162", "002", "REG COD_MOD SER NUM_DOC DT_DOC:d VL_DOC:v2t VL_MERC:v2t QTD_VOL PESO_BRT:q2 PESO_LIQ:q2"},
    {"D190", "D100", "Q_RegistroD190", "002", "REG CST_ICMS CFOP ALIQ_ICMS:v2r VL_OPR:v2r VL_BC_ICMS:v2r VL_ICMS:v2r VL_RED_BC:v2r COD_OBS"},
    {"D195", "D100", "Q_RegistroD195", "006", "REG COD_OBS TXT_COMPL"},
    {"D197", "D195", "Q_RegistroD197", "006", "REG COD_AJ DESCR_COMPL_AJ COD_ITEM VL_BC_ICMS:v2t ALIQ_ICMS:v2t VL_ICMS VL_OUTROS"},
    {"D500", "D001", "Q_RegistroD500", "002",
     "REG IND_OPER IND_EMIT COD_PART COD_MOD COD_SIT SER SUB NUM_DOC DT_DOC:d DT_A_P:d VL_DOC:v2t VL_DESC:v2t VL_SERV:v2t VL_SERV_NT:v2r VL_TERC:v2r "
     "VL_DA:v2r VL_BC_ICMS:v2t VL_ICMS:v2t COD_INF VL_PIS:v2t VL_COFINS:v2t COD_CTA TP_ASSINANTE@003"},
    {"D510", "D500", "Q_RegistroD510", "002",
     "REG NUM_ITEM COD_ITEM COD_CLASS QTD:q3 UNID VL_ITEM:v2r VL_DESC:v2t CST_ICMS CFOP VL_BC_ICMS:v2t ALIQ_ICMS:v2t VL_ICMS:v2t VL_BC_ICMS_UF:v2t VL_ICMS_UF:v2t "
     "IND_REC COD_PART VL_PIS:v2t VL_COFINS:v2t COD_CTA"},
    {"D590", "D500", "Q_RegistroD590", "002",
     "REG CST_ICMS CFOP ALIQ_ICMS:v2t VL_OPR:v2t VL_BC_ICMS:v2t VL_ICMS:v2t VL_BC_ICMS_UF:v2t VL_ICMS_UF:v2t VL_RED_BC:v2t COD_OBS"},
    {"D990", "", "", "002", "REG QTD_LIN_D:n"},
    {"E001", "", "Q_RegistroE001", "002", "REG IND_MOV"},
    {"E100", "E001", "Q_RegistroE100", "002", "REG DT_INI:d DT_FIN:d"},
    {"E110", "E100", "Q_RegistroE110", "002",
     "REG VL_TOT_DEBITOS:v2t VL_AJ_DEBITOS:v2t VL_TOT_AJ_DEBITOS:v2t VL_ESTORNOS_CRED:v2t VL_TOT_CREDITOS:v2t VL_AJ_CREDITOS:v2t VL_TOT_AJ_CREDITOS:v2t "
     "VL_ESTORNOS_DEB:v2t VL_SLD_CREDOR_ANT:v2t VL_SLD_APURADO:v2t VL_TOT_DED:v2t VL_ICMS_RECOLHER:v2t VL_SLD_CREDOR_TRANSPORTAR:v2t DEB_ESP:v2t"},
    {"E111", "E110", "Q_RegistroE111", "002", "REG COD_AJ_APUR DESCR_COMPL_AJ VL_AJ_APUR:v2t"},
    {"E112", "E111", "Q_RegistroE112", "002", "REG NUM_DA NUM_PROC IND_PROC PROC TXT_COMPL"},
    {"E113", "E111", "Q_RegistroE113", "002", "REG COD_PART COD_MOD SER SUB NUM_DOC DT_DOC:d COD_ITEM VL_AJ_ITEM:v2t CHV_DOCe@011"},
    {"E115", "E110", "Q_RegistroE115", "002", "REG COD_INF_ADIC VL_INF_ADIC:v2t DESCR_COMPL_AJ"},
    {"E116", "E110", "Q_RegistroE116", "002", "REG COD_OR VL_OR:v2t DT_VCTO:d COD_REC NUM_PROC IND_PROC PROC TXT_COMPL MES_REF@004:m"},
    {"E200", "E001", "Q_RegistroE200", "002", "REG UF DT_INI:d DT_FIN:d"},
    {"E210", "E200", "Q_RegistroE210", "002",
     "REG IND_MOV_ST VL_SLD_CRED_ANT_ST:v2t VL_DEVOL_ST:v2t VL_RESSARC_ST:v2r VL_OUT_CRED_ST:v2t VL_AJ_CREDITOS_ST:v2r VL_RETENCAO_ST:v2t VL_OUT_DEB_ST:v2t "
     "VL_AJ_DEBITOS_ST:v2r VL_SLD_DEV_ANT_ST:v2t VL_DEDUCOES_ST:v2t VL_ICMS_RECOL_ST:v2t VL_SLD_CRED_ST_TRANSPORTAR:v2t DEB_ESP_ST:v2t:v2r@002-016"},
    {"E220", "E210", "Q_RegistroE220", "002", "REG COD_AJ_APUR DESCR_COMPL_AJ VL_AJ_APUR:v2t"},
    {"E250", "E210", "Q_RegistroE250", "002", "REG COD_OR VL_OR:v2t DT_VCTO:d COD_REC NUM_PROC IND_PROC PROC TXT_COMPL MES_REF@004:m"},
    {"E300", "E001", "Q_RegistroE300", "010", "REG UF DT_INI:d DT_FIN:d"},
    {"E310", "E300", "Q_RegistroE310", "010",
     "REG IND_MOV_DIFAL@002-010 IND_MOV_FCP_DIFAL@011 VL_SLD_CRED_ANT_DIFAL:v2t VL_TOT_DEBITOS_DIFAL:v2t VL_OUT_DEB_DIFAL:v2t "
     "VL_TOT_DEB_FCP@002-010:v2t VL_TOT_CREDITOS_DIFAL:v2t VL_TOT_CRED_FCP@002-010:v2t VL_OUT_CRED_DIFAL:v2t "
     "VL_SLD_DEV_ANT_DIFAL:v2t VL_DEDUCOES_DIFAL:v2t VL_RECOL@002-010:v2t VL_RECOL_DIFAL@011:v2t VL_SLD_CRED_TRANSPORTAR@002-010:v2t "
     "VL_SLD_CRED_TRANSPORTAR_DIFAL@011:v2t DEB_ESP_DIFAL VL_SLD_CRED_ANT_FCP@011:v2t "
     "VL_TOT_DEB_FCP@011:v2t VL_OUT_DEB_FCP@011:v2t VL_TOT_CRED_FCP@011:v2t VL_OUT_CRED_FCP@011:v2t VL_SLD_DEV_ANT_FCP@011:v2t "
     "VL_DEDUCOES_FCP@011:v2t VL_RECOL_FCP@011:v2t VL_SLD_CRED_TRANSPORTAR_FCP@011:v2t DEB_ESP_FCP@011"},
    {"E311", "E310", "Q_RegistroE311", "010", "REG COD_AJ_APUR DESCR_COMPL_AJ VL_AJ_APUR:v2t"},
    {"E316", "E310", "Q_RegistroE316", "010", "REG COD_OR VL_OR:v2t DT_VCTO:d COD_REC NUM_PROC IND_PROC PROC TXT_COMPL MES_REF:m"},
    {"E500", "E001", "Q_RegistroE500", "002", "REG IND_APUR DT_INI:d DT_FIN:d"},
    {"E510", "E500", "Q_RegistroE510", "002", "REG CFOP CST_IPI VL_CONT_IPI:v2t VL_BC_IPI:v2t VL_IPI:v2t"},
    {"E520", "E500", "Q_RegistroE520", "002", "REG VL_SD_ANT_IPI:v2t VL_DEB_IPI:v2t VL_CRED_IPI:v2t VL_OD_IPI:v2t VL_OC_IPI:v2t VL_SC_IPI:v2t VL_SD_IPI:v2t"},
    {"E530", "E520", "Q_RegistroE530", "002", "REG IND_AJ VL_AJ:v2t COD_AJ IND_DOC NUM_DOC DESCR_AJ"},
    {"E990", "", "", "002", "REG QTD_LIN_E:n"},
    {"G001", "", "Q_RegistroG001", "004", "REG IND_MOV"},
    {"G110", "G001", "", "004", "REG DT_INI:d DT_FIN:d SALDO_IN_ICMS:v2r SOM_PARC:v2r VL_TRIB_EXP:v2r VL_TOTAL:v2r IND_PER_SAI:v4r ICMS_APROP:v2r SOM_ICMS_OC:v2r"},
    {"G125", "G110", "Q_RegistroG125", "004",
     "REG COD_IND_BEM DT_MOV:d TIPO_MOV VL_IMOB_ICMS_OP:v2r VL_IMOB_ICMS_ST:v2r VL_IMOB_ICMS_FRT:v2r VL_IMOB_ICMS_DIF:v2r NUM_PARC VL_PARC_PASS:v2t"},
    {"G130", "G125", "Q_RegistroG130", "004", "REG IND_EMIT COD_PART COD_MOD SERIE NUM_DOC CHV_NFE_CTE DT_DOC:d NUM_DA@014"},
    {"G140", "G130", "Q_RegistroG140", "004",
     "REG NUM_ITEM COD_ITEM QTDE@014:q5 UNID@014 VL_ICMS_OP_APLICADO@014:v2r VL_ICMS_ST_APLICADO@014:v2r VL_ICMS_FRT_APLICADO@014:v2r "
     "VL_ICMS_DIF_APLICADO@014:v2r"},
    {"G990", "", "", "004", "REG QTD_LIN_G:n"},
    {"H001", "", "Q_RegistroH001", "002", "REG IND_MOV"},
    {"H005", "H001", "", "002", "REG DT_INV:d VL_INV:v2r MOT_INV@006"},
    {"H010", "H005", "Q_RegistroH005_H010", "002",
     "REG COD_ITEM UNID QTD:q3 VL_UNIT:v6t VL_ITEM:v2t IND_PROP COD_PART TXT_COMPL COD_CTA VL_ITEM_IR@009:v2t"},
    {"H990", "", "", "002", "REG QTD_LIN_H:n"},
    {"K001", "", "Q_RegistroK001", "009", "REG IND_MOV"},
    {"K010", "K001", "Q_RegistroK010", "017", "REG IND_TP_LEIAUTE"},
    {"K100", "K001", "Q_RegistroK100", "009", "REG DT_INI:d DT_FIN:d"},
    {"K200", "K100", "Q_RegistroK200", "009", "REG DT_EST:d COD_ITEM QTD:q3 IND_EST COD_PART"},
    {"K220", "K100", "Q_RegistroK220", "009", "REG DT_MOV:d COD_ITEM_ORI COD_ITEM_DEST QTD_ORI:q3 QTD_DEST@012:q3"},
    {"K230", "K100", "Q_RegistroK230", "009", "REG DT_INI_OP:d DT_FIN_OP:d COD_DOC_OP COD_ITEM QTD_ENC:q3:t@002-015"},
    {"K235", "K230", "Q_RegistroK235_DESOSSA", "009", "REG DT_SAIDA:d COD_ITEM QTD:q3 COD_INS_SUBST"},
    {"K250", "K100", "Q_RegistroK250", "009", "REG DT_PROD:d COD_ITEM QTD:q3"},
    {"K255", "K250", "Q_RegistroK255", "009", "REG DT_CONS:d COD_ITEM QTD:q3 COD_INS_SUBST"},
    {"K260", "K100", "Q_RegistroK260", "011", "REG COD_OP_OS COD_ITEM DT_SAIDA:d QTD_SAIDA:q3 DT_RET:d QTD_RET:q3"},
    {"K265", "K260", "Q_RegistroK265_DESOSSA", "011", "REG COD_ITEM QTD_CONS:q3 QTD_RET"},
    {"K290", "K100", "Q_RegistroK290", "013", "REG DT_INI_OP:d DT_FIN_OP:d COD_DOC_OP"},
    {"K291", "K290", "Q_RegistroK291", "013", "REG COD_ITEM QTD:q3"},
    {"K292", "K290", "Q_RegistroK292_DESOSSA", "013", "REG COD_ITEM QTD:q3"},
    {"K300", "K100", "Q_RegistroK300", "013", "REG DT_PROD:d"},
    {"K301", "K300", "Q_RegistroK301", "013", "REG COD_ITEM QTD:q3"},
    {"K302", "K300", "Q_RegistroK302", "013", "REG COD_ITEM QTD:q3"},
    {"K990", "", "Q_RegistroK990", "009", "REG QTD_LIN_K:n"},
    {"1001", "", "Q_Registro1001", "002", "REG IND_MOV"},
    {"1010", "1001", "Q_Registro1010", "006",
     "REG IND_EXP IND_CCRF IND_COMB IND_USINA IND_VA IND_EE IND_CART IND_FORM IND_AER IND_GIAF1@013 IND_GIAF3@013 IND_GIAF4@013 "
     "IND_REST_RESSARC_COMPL_ICMS@014"},
    {"1100", "1001", "Q_Registro1100", "002", "REG IND_DOC NRO_DE DT_DE:d NAT_EXP NRO_RE DT_RE:d CHC_EMB DT_CHC:d DT_AVB:d TP_CHC PAIS"},
    {"1105", "1100", "Q_Registro1105", "002", "REG COD_MOD SERIE NUM_DOC CHV_NFE DT_DOC:d COD_ITEM"},
    {"1110", "1105", "Q_Registro1110", "002", "REG COD_PART COD_MOD SER NUM_DOC DT_DOC:d CHV_NFE NR_MEMO QTD:q3 UNID"},
    {"1400", "1001", "Q_Registro1400", "002", "REG COD_ITEM_IPM MUN VALOR"},
    {"1600", "1001", "Q_Registro1600", "002-015", "REG COD_PART TOT_CREDITO TOT_DEBITO"},
    {"1601", "1001", "Q_Registro1601", "016", "REG COD_PART_IP COD_PART_IT TOT_VS TOT_ISS TOT_OUTROS"},
    {"1700", "1001", "Q_Registro1700", "003", "REG COD_DISP COD_MOD SER SUB NUM_DOC_INI NUM_DOC_FIN NUM_AUT"},
    {"1710", "1700", "Q_Registro1710", "003", "REG NUM_DOC_INI NUM_DOC_FIN"},
    {"1990", "", "", "002", "REG QTD_LIN_1:n"},
    {"9001", "", "", "002", "REG IND_MOV"},
    {"9900", "9001", "Q_Registro9900", "002", "REG REG_BLC QTD_REG_BLC:n"},
    {"9990", "", "", "002", "REG QTD_LIN_9:n"},
    {"9999", "", "", "002", "REG QTD_LIN:n"},
};
// clang-format on

} // namespace

// Code, parent, query, range of layouts, fields in file order, and
// whether the query marks its last field with "#FIM#".
const std::vector<TRegistroEFD>& RegistrosEFD()
{
    // Built on the first call and shared afterwards. If a row is malformed the exception reaches
    // the caller and the table stays unbuilt, so the next call tries again.
    static const std::vector<TRegistroEFD> t = [] {
        std::vector<TRegistroEFD> r;
        for (const TLinhaTabela& l : kTabela) {
            std::string desde, ate;
            // The record's own range follows the same rules as a field's; only the error text
            // differs, naming the record.
            LerFaixa(l.faixa, desde, ate, [&l] { return std::logic_error(std::string("Faixa do registro ") + l.codigo); });
            // Values follow the order of the members of TRegistroEFD, so reordering that type
            // would require a change here.
            r.push_back({l.codigo, l.pai, l.consulta, desde, ate, LerCampos(l.codigo, l.campos), l.ateMarcador});
        }
        return r;
    }();
    return t;
}

// Finds a record by its exact code, or returns null when the table has none. The result ignores
// layouts: a record found here may still be absent from the one in use, which Existe tells.
const TRegistroEFD* RegistroEFD(const std::string& codigo)
{
    // By code, once: the row writer looks up the record of every line.
    static const std::unordered_map<std::string, const TRegistroEFD*> porCodigo = [] {
        std::unordered_map<std::string, const TRegistroEFD*> m;
        // The pointers stay valid because the table is constant and lives until the program ends.
        // With a repeated code emplace would keep the first row.
        for (const TRegistroEFD& r : RegistrosEFD()) m.emplace(r.Codigo, &r);
        return m;
    }();
    auto it = porCodigo.find(codigo);
    return it == porCodigo.end() ? nullptr : it->second;
}

// Collects the record itself and the records below it at any depth, in table order, keeping those
// the layout has. For "C100" it takes C197, reached through C195. An unknown code gives an empty
// list.
std::vector<std::string> RegistroEDescendentes(const std::string& codigo, const TLeiauteEFD& l)
{
    std::vector<std::string> r;
    // Climbs from a record through its parents until it meets the wanted code. This ends only
    // because the parents in the table form no cycle.
    auto desce = [&](const std::string& de) -> bool {
        for (const std::string* p = &de;;) {
            const TRegistroEFD* reg = RegistroEFD(*p);
            // A parent code missing from the table breaks the chain and counts as not being a
            // descendant.
            if (!reg) return false;
            // Compared before the test for an empty parent, so that a record without a parent,
            // such as C001, is still found as its own root.
            if (reg->Codigo == codigo) return true;
            if (reg->Pai.empty()) return false;
            p = &reg->Pai;
        }
    };
    // Only the record at hand is tested against the layout; the parents passed on the way up are
    // not.
    for (const TRegistroEFD& reg : RegistrosEFD())
        if (reg.Existe(l) && desce(reg.Codigo)) r.push_back(reg.Codigo);
    return r;
}

// Same search for callers that hold just the record's code. An unknown record and a field absent
// from the layout both give -1, so the result must be checked before it is used as an index.
int IndiceCampo(const std::string& registro, const std::string& nome, const TLeiauteEFD& l)
{
    const TRegistroEFD* r = RegistroEFD(registro);
    return r ? r->IndiceCampo(nome, l) : -1;
}

} // namespace korvo
