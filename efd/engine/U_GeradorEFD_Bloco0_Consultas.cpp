// The record queries of block 0 up to the participants (0000 to 0150).
#include "efd/engine/U_GeradorEFD.h"
#include "efd/engine/U_GeradorEFD_Bloco0_Sql.h"

namespace korvo {

// Puts the SQL of records 0000 to 0100, with their helper queries, into the catalogue under the
// names by which they are run; no statement runs here. Most texts are constants, and the layout
// changes just the version in 0000 and the accountant's e-mail match in 0100. Record 0015 takes
// several steps: candidates are read from the month's table, which has to be filled first, the
// chosen registrations go into a temporary table, and the record is read from there. The same
// catalogue then passes to the three functions declared here, which add the month's table, the
// participants and the tables.
void DefinirConsultasBloco0Participantes(TCatalogoEFD& c);
void DefinirConsultasBloco0Tabelas(TCatalogoEFD& c);
void DefinirConsultasBloco0Mes(TCatalogoEFD& c);

namespace {

// The period, its company and the company's postal code and city.
static std::string PeriodoEmpresa()
{
    // These are inner joins: a company whose postal code, without its dash, is not in cep, or
    // whose city is not in cidade, yields no 0000 row at all. The leading space lets the text
    // follow a select list directly.
    return " FROM korvo_fis.apuracao_icms a "
        " JOIN korvo_fis.empresa e ON e.codigo_empresa = a.codigo_empresa "
        " JOIN korvo_fin.cep ce ON ce.cep = replace(e.cep, '-', '') "
        " JOIN korvo_fin.cidade ci ON ci.id_cidade = ce.id_cidade "
        " WHERE a.id_apuracao_icms = :id_apuracao_icms ";
}

// COD_VER comes first, from the layout's row.
const std::string kRegistro0000 =
    " cod_ver,"
    " :codigo_finalidade cod_fin,"
    " " + efd::Data("a.data_inicial") + " dt_ini,"
    " " + efd::Data("a.data_final") + " dt_fin,"
    " substr(e.razao_social, 1, 100) nome,"
    " CASE WHEN e.tipo_pessoa = 'J' THEN translate(e.cgc, '.-/', '') ELSE ' ' END cnpj,"
    " CASE WHEN e.tipo_pessoa = 'F' THEN translate(e.cgc, '.-/', '') ELSE ' ' END cpf,"
    " e.uf,"
    " COALESCE(NULLIF(translate(e.inscricao_estadual, '.-/', ''), ''), ' ') ie,"
    " to_char(ci.codigo_municipio_ibge, 'FM0000000') cod_mun,"
    " COALESCE(NULLIF(e.inscricao_municipal, ''), ' ') im,"
    " ' ' suframa,"
    " " + efd::PerfilEfd("e.perfil_efd") + " ind_perfil,"
    " CASE WHEN COALESCE(a.atividade_preponderante, 0) <> 0 THEN 1 ELSE 0 END ind_ativ,"
    " COALESCE(a.gera_bloco_1400, 0) gera_bloco_1400,"
    " COALESCE(a.gera_bloco_k, 0) gera_bloco_k,"
    " COALESCE(a.tipo_doc_bloco_k, 0) tipo_doc_bloco_k,"
    " COALESCE(a.bloco_k_completo, 0) bloco_k_completo,"
    " COALESCE(a.gera_registro_c197, 0) gera_registro_c197,"
    " COALESCE(a.saida_credito_registro_e110, 0) saida_credito_registro_e110,"
    " COALESCE(a.saida_registro_e111, 0) saida_registro_e111,"
    " COALESCE(a.devolucao_saida_debito_e110, 0) devolucao_saida_debito_e110,"
    " COALESCE(a.devolucao_saida_credito_e110, 0) devolucao_saida_credito_e110,"
    " COALESCE(a.devolucao_saida_e111, 0) devolucao_saida_e111,"
    " CASE COALESCE(a.bloco_k_completo, 0) WHEN 2 THEN '0' WHEN 0 THEN '1' ELSE '2' END ind_tp_leiaute"
    + PeriodoEmpresa();

// Gives a row just where 0000 writes ind_ativ 0, as both treat a null atividade_preponderante as
// 0. A null class becomes '00', and 5 becomes '05'.
const char* const kRegistro0002 =
    "SELECT '0002' reg, to_char(COALESCE(a.efd_clas_estab_ind, 0), 'FM00') clas_estab_ind"
    "  FROM korvo_fis.apuracao_icms a"
    " WHERE a.id_apuracao_icms = :id_apuracao_icms AND COALESCE(a.atividade_preponderante, 0) = 0";

// Does not join cep or cidade, so an unknown postal code does not drop the row. Phone numbers lose
// their punctuation and are padded to ten digits: '(11) 3333-4444' gives 1133334444, '3333-4444'
// gives 0033334444. NULLIF turns an empty text into null before the cast, which would fail on it,
// and COALESCE then writes a blank. "END" is quoted because it is a reserved word.
const char* const kRegistro0005 =
    "SELECT '0005' reg,"
    " substr(korvo.retira_espacos(e.nome_fantasia), 1, 60) fantasia,"
    " COALESCE(to_char(CAST(NULLIF(korvo.so_numero(replace(e.cep, '-', '')), '') AS numeric), 'FM00000000'), ' ') cep,"
    " substr(korvo.retira_espacos(e.endereco), 1, 60) \"END\","
    " COALESCE(NULLIF(e.numero, ''), ' ') num,"
    " ' ' compl,"
    " e.bairro,"
    " COALESCE(to_char(CAST(NULLIF(translate(e.fone, '-.() ', ''), '') AS numeric), 'FM0000000000'), ' ') fone,"
    " COALESCE(to_char(CAST(NULLIF(translate(e.fax, '-.() ', ''), '') AS numeric), 'FM0000000000'), ' ') fax,"
    " COALESCE(NULLIF(e.email, ''), ' ') email"
    "  FROM korvo_fis.apuracao_icms a"
    "  JOIN korvo_fis.empresa e ON e.codigo_empresa = a.codigo_empresa"
    " WHERE a.id_apuracao_icms = :id_apuracao_icms";

// ICMS-ST candidates: the company's own state (for inputs, those it issued),
// and the states where it holds a substitute registration; the first
// candidate of each state goes on, its own registration before a substitute
// one of the same participant. From the month's ICMS-ST tuples.
const std::string kInscricaoEstadual0015 =
    "SELECT uf_st, id_st, tipo_dest, id_entidade, id_entidade_dest, origem FROM ("
    " SELECT c.*, ROW_NUMBER() OVER (PARTITION BY c.uf_st ORDER BY c.id_entidade, c.fonte) n FROM ("
    "  SELECT x.uf_st, x.id_st, v.tipo_pessoa tipo_dest, v.id_entidade, v.id_entidade id_entidade_dest, v.origem, x.fonte"
    "    FROM" + CodigosMes() + "v JOIN korvo_fis.empresa em ON em.codigo_empresa = v.codigo_empresa"
    "    LEFT JOIN korvo_fis.substituto_tributario st ON st.codigo_empresa = v.codigo_empresa AND st.uf = v.uf"
    "   CROSS JOIN LATERAL (SELECT v.uf, replace(em.inscricao_estadual, '.', ''), 1"
    "                        WHERE v.uf = em.uf AND (v.tipo_nota = 'S' OR v.emitente = 'P')"
    "                       UNION ALL SELECT v.uf, replace(st.inscricao_estadual, '.', ''), 2"
    "                        WHERE st.codigo_empresa IS NOT NULL) x (uf_st, id_st, fonte)"
    "   WHERE v.lista = 'P' AND v.st"
    " ) c) x WHERE n = 1 ORDER BY uf_st";

// The registrations as a substitute in other states: the company's own state
// stays a candidate (E300 reads it from "012"), but the file's companies'
// registration there is the one of 0000, not a substitute's.
const std::string kRegistro0015 =
    "SELECT DISTINCT '0015' reg, t.uf_dest uf_st, t.inscricao_estadual_dest ie_st"
    "  FROM korvo_nfe.temp_inscricao_estadual_0015 t"
    " WHERE NOT EXISTS (SELECT 1 FROM korvo_fis.empresa e WHERE e.uf = t.uf_dest AND " +
    efd::EmpresasDoArquivo("e.codigo_empresa") + ") ORDER BY uf_st";

// An unfinished statement by design: it stops inside the e-mail subquery's WHERE, and one of the
// two conditions below and then kRegistro0100Fim must follow. min() keeps that subquery to one
// value when several entities match. A CPF that lost its leading zero gets it back: '1234567890'
// becomes '01234567890'.
const char* const kRegistro0100 =
    "SELECT '0100' reg,"
    " substr(korvo.retira_espacos(a.nome_contador), 1, 100) nome,"
    " substr(lpad(translate(a.cpf_contador, '-./ ', ''), 11, '0'), 1, 11) cpf,"
    " substr(translate(a.crc_contador, '-./ ', ''), 1, 15) crc,"
    " CASE WHEN es.tipo_pessoa = 'J' THEN translate(es.cpf_cnpj, '.-/', '') ELSE ' ' END cnpj,"
    " substr(korvo.retira_espacos(translate(es.cep, '.-', '')), 1, 8) cep,"
    " substr(korvo.retira_espacos(es.endereco), 1, 60) \"end\","
    " substr(korvo.retira_espacos(es.numero), 1, 10) num,"
    " substr(korvo.retira_espacos(es.complemento), 1, 60) compl,"
    " substr(korvo.retira_espacos(es.bairro), 1, 60) bairro,"
    " substr(translate(es.fone, '-() ', ''), 1, 11) fone,"
    " substr(translate(es.fax, '-() ', ''), 1, 11) fax,"
    " substr(korvo.retira_espacos(COALESCE("
    "   (SELECT min(ec.e_mail) FROM korvo_ven.entidade ec"
    "     WHERE ";
// The entity that gives the accountant's e-mail: from "018" by the CPF's
// digits among the entities' numbers; 3.1.2 and older by the whole number.
const char* const kEmailContador = "substr(korvo.so_numero(ec.cpf_cnpj), 1, 11) = a.cpf_contador";
// Here a 14-digit number such as 12345678901234 does not match the CPF 12345678901; by its first
// 11 digits it does.
const char* const kEmailContadorAntigo = "korvo.so_numero(ec.cpf_cnpj) = a.cpf_contador";
// Empty e-mails are skipped so that min() cannot pick one; with none left, the office's own is
// used. The office's joins are outer ones: without an office the row still comes, with the
// company's city as cod_mun.
const char* const kRegistro0100Fim =
    " AND NULLIF(ec.e_mail, '') IS NOT NULL),"
    "   es.e_mail)), 1, 100) email,"
    " to_char(COALESCE(cie.codigo_municipio_ibge, ci.codigo_municipio_ibge), 'FM0000000') cod_mun,"
    " a.codigo_empresa, a.cpf_contador, es.cpf_cnpj, a.id_entidade_escritorio"
    "  FROM korvo_fis.apuracao_icms a"
    "  JOIN korvo_fis.empresa e ON e.codigo_empresa = a.codigo_empresa"
    "  JOIN korvo_fin.cep ce ON ce.cep = replace(e.cep, '-', '')"
    "  JOIN korvo_fin.cidade ci ON ci.id_cidade = ce.id_cidade"
    "  LEFT JOIN korvo_ven.entidade es ON es.id_entidade = a.id_entidade_escritorio"
    "  LEFT JOIN korvo_fin.cep cee ON cee.cep = translate(es.cep, '.-', '')"
    "  LEFT JOIN korvo_fin.cidade cie ON cie.id_cidade = cee.id_cidade"
    " WHERE a.id_apuracao_icms = :id_apuracao_icms"
    " LIMIT 1";

} // namespace

void DefinirConsultasBloco0(TCatalogoEFD& c)
{
    // CodVer is pasted in as an SQL expression that the constant's leading " cod_ver," names, so a
    // text value must bring its own quotes. In ind_tp_leiaute a bloco_k_completo of 2 gives '0', 0
    // or null gives '1', and another value '2'.
    c.Definir("Q_Registro0000", "SELECT '0000' reg, " + c.Leiaute().CodVer + kRegistro0000);
    c.Definir("Q_Registro0001", "SELECT '0001' reg, '0' ind_mov");
    c.Definir("Q_Registro0002", kRegistro0002);
    c.Definir("Q_Registro0005", kRegistro0005);
    // Reads the 'P' tuples with an ICMS-ST rate above 0, so Q_CodigosMes must have run. The
    // participant's id ranks before the source: in one state, participant 7's substitute
    // registration wins over participant 9's own one.
    c.Definir("Q_inscricao_estadual_0015", kInscricaoEstadual0015);
    // Q_Registro0015 reads the whole table without a filter by company or period, so rows left
    // from an earlier run would reach the file.
    c.Definir("Q_Limpar_inscricao_estadual_0015", "DELETE FROM korvo_nfe.temp_inscricao_estadual_0015");
    // unnest pairs the two arrays by position, so they must be of equal length; the shorter one
    // would be filled with nulls. Empty arrays insert nothing.
    c.Definir("Q_Incluir_inscricao_estadual_0015",
              "INSERT INTO korvo_nfe.temp_inscricao_estadual_0015 (uf_dest, inscricao_estadual_dest)"
              " SELECT * FROM unnest(CAST(:UF_DEST AS text[]), CAST(:INSCRICAO_ESTADUAL_DEST AS text[]))");
    c.Definir("Q_Registro0015", kRegistro0015);
    c.Definir("Q_Registro0100", std::string(kRegistro0100) +
                                    (c.Leiaute().Desde("018") ? kEmailContador : kEmailContadorAntigo) + kRegistro0100Fim);
    // Tells an exempt participant from one without a registration, as both get a blank id_st: '
    // isento ' gives isento 'S', while null, empty or bare punctuation gives 'N'. '12.345-6'
    // becomes '123456'.
    c.Definir("Q_entidade",
              "SELECT CASE WHEN NULLIF(translate(rg_inscricao, '.-/', ''), '') IS NULL"
              "             OR upper(btrim(rg_inscricao)) = 'ISENTO' THEN ' '"
              "            ELSE translate(rg_inscricao, '.-/', '') END id_st,"
              "       uf uf_st,"
              "       CASE WHEN upper(btrim(rg_inscricao)) = 'ISENTO' THEN 'S' ELSE 'N' END isento"
              "  FROM korvo_ven.entidade WHERE id_entidade = :id_entidade");
    // The month's queries have an order: create the table if Existe finds none, as a second CREATE
    // would fail, then empty, fill and analyse it before a list reads it. The raised work_mem
    // lasts for the session, so its `anterior` value must be kept for the restoring query.
    DefinirConsultasBloco0Mes(c);
    DefinirConsultasBloco0Participantes(c);
    DefinirConsultasBloco0Tabelas(c);
}

} // namespace korvo
