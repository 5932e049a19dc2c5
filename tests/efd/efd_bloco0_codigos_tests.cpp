// Block 0's code lists (the ICMS-ST candidates, participants, units, items
// with their conversions, natures, observations) and the participants of C160
// and C113 that block 0 lists, checked against the straightforward queries
// and passes they replaced, kept here as the oracle: on the demo month in
// layouts "019", "018", "016" and "015", and on a month with many codes across
// blocks C and D.
#include "GeradorEFDFixture.h"

#include "efd/engine/U_GeradorEFD_Bloco0_Sql.h"
#include "efd/engine/U_RegistrosEFD.h"

#include <algorithm>
#include <map>
#include <set>

using namespace korvo;

namespace korvo {
// One source of Oraculo0200 comes from this function, wrapped there as a derived table whose
// columns codigo_material, cod_item, descricao, unid_item, ncm, aliquota and cest are read by
// name, so a renamed column breaks the oracle when the query runs, not when it compiles. The
// namespace and signature must match the definition, or the link fails.
std::string SqlFontesDipam(const std::string& unidade, const TLeiauteEFD& l);
}

namespace {

// ---- The oracle: each list as one query per source, reading the month's
// items through the views once per source.

static std::string Candidato0015(const std::string& visao, const std::string& dia, const std::string& filtro, const std::string& ie, const std::string& juncao)
{
    // The company list and the period each follow a bare column or day expression, because those
    // helpers supply the rest of the comparison. `filtro` must bring its own AND, and `juncao` has
    // to come before WHERE. The entity goes out twice, under two names, to keep the column list
    // that the engine's query is compared with. The four callers are joined by UNION ALL, so
    // column order matters here.
    return " SELECT v.uf uf_st, " + ie + " id_st, v.tipo_pessoa tipo_dest, v.id_entidade, v.id_entidade id_entidade_dest,"
        " v.origem FROM " + visao + " v JOIN korvo_fis.empresa em ON em.codigo_empresa = v.codigo_empresa " + juncao
        + " WHERE v.codigo_empresa" + efd::NaListaDasEmpresasDoArquivo() + " AND " + dia + efd::EntreOsDiasDoPeriodo() + " AND v.aliquota_icms_st > 0 " + filtro;
}

// Four candidate sources feed one ranking: inputs the company issued itself and outputs, both
// within its own state and under its own registration, then inputs and outputs of any state where
// the company has a substitute registration. ROW_NUMBER keeps one row per state, that of the
// lowest id_entidade: with entities 7 and 3 both in SP, the row of 3 stays. UNION ALL is enough,
// since the ranking discards repeats anyway.
const std::string kOraculo0015 =
    "SELECT uf_st, id_st, tipo_dest, id_entidade, id_entidade_dest, origem FROM ("
    " SELECT c.*, ROW_NUMBER() OVER (PARTITION BY c.uf_st ORDER BY c.id_entidade) n FROM ("
    + Candidato0015("korvo_fis.v_nota_entrada_icms", DiaDaEntrada("v"), " AND v.emitente = 'P' AND v.uf = em.uf", "replace(em.inscricao_estadual, '.', '')", "")
    + " UNION ALL"
    + Candidato0015("korvo_fis.v_nota_saida_icms", DiaDaSaida("v"), " AND v.uf = em.uf", "replace(em.inscricao_estadual, '.', '')", "")
    + " UNION ALL"
    + Candidato0015("korvo_fis.v_nota_entrada_icms", DiaDaEntrada("v"), "", "replace(st.inscricao_estadual, '.', '')", " JOIN korvo_fis.substituto_tributario st ON st.codigo_empresa = v.codigo_empresa AND st.uf = v.uf")
    + " UNION ALL"
    + Candidato0015("korvo_fis.v_nota_saida_icms", DiaDaSaida("v"), "", "replace(st.inscricao_estadual, '.', '')", " JOIN korvo_fis.substituto_tributario st ON st.codigo_empresa = v.codigo_empresa AND st.uf = v.uf")
    + " ) c) x WHERE n = 1 ORDER BY uf_st";

// One candidate row of a participant entity en; the document's CNPJ or CPF
// (doc) decides the two document columns.
static std::string Participante(const std::string& codpart, const std::string& cnpj, const std::string& cpf, const std::string& ie, const std::string& codmun, const std::string& origem, const std::string& cliente)
{
    // The sixteen columns are matched by position in the UNION of Oraculo0150, where the bank
    // agency branch writes the same sixteen by hand; adding or moving one here means doing so
    // there too. A null country becomes 1058 and is written '01058'. The registration loses dots
    // and hyphens, and an empty or null result turns into one blank. "END" is quoted because it is
    // a reserved word in SQL.
    return " SELECT " + codpart + " cod_part, substr(btrim(en.nome), 1, 100) nome,"
        " to_char(COALESCE(en.codigo_pais, 1058), 'FM00000') cod_pais, " + cnpj + " cnpj, " + cpf + " cpf,"
        " COALESCE(NULLIF(translate(" + ie + ", '.-', ''), ''), ' ') ie, " + codmun + " cod_mun, ' ' suframa,"
        " btrim(en.endereco) \"END\", substr(btrim(en.numero), 1, 10) num, en.tipo_pessoa tipo, btrim(en.uf) uf,"
        " " + origem + " origem, btrim(en.bairro) bairro, " + cliente + " codigo_cliente, en.id_entidade";
}

// The number written on the document wins over the one in the entity's record; an empty string
// counts as absent and falls back to the record. Dots, hyphens and slashes are dropped, so
// '12.345.678/0001-95' becomes the 14 digits '12345678000195', a length that OraculoRecebidos
// relies on. The text needs the aliases v and en in the query around it.
static std::string DocNota()
{
    return "translate(COALESCE(NULLIF(v.cnpj_cpf_dest, ''), en.cpf_cnpj), '.-/', '')";
}
// The entity's record alone gives the number here, for the branches of Oraculo0150 that start from
// assets or from listed entities and ignore the number on a document.
static std::string DocEntidade()
{
    return "translate(en.cpf_cnpj, '.-/', '')";
}
// A company's registration as stored, exempt as blank; any other
// participant's registration given by `outro`.
static std::string IeEmpresaOu(const std::string& outro)
{
    // ISENTO is tested before the person type, so an exempt person also ends up blank without
    // `outro` being tried. Only the slash is removed at this step; Participante strips the dots
    // and hyphens afterwards, so '110/0042.4' leaves here as '1100042.4' and reaches the list as
    // '11000424'.
    return "CASE WHEN upper(btrim(en.rg_inscricao)) = 'ISENTO' THEN ' '"
        " WHEN en.tipo_pessoa = 'J' THEN translate(en.rg_inscricao, '/', '') ELSE " + outro + " END";
}
// Companies get their stored registration and everyone else a blank, for the cases where no rural
// property may supply one.
static std::string IeParticipante()
{
    return IeEmpresaOu("' '");
}
// A farmer's producer registration: of the property registered under the
// CNPJ the farmer sells with, and of a property that meets a condition.
static std::string IePecuarista()
{
    // The min() makes the subquery yield exactly one value: the lowest registration when several
    // properties match, and NULL when none does, which lets the COALESCE around it go on to its
    // next choice. Without it, two matching properties would make the scalar subquery fail. It is
    // correlated with en, so that alias must exist in the outer query.
    return "(SELECT min(pr.inscricao_produtor) FROM korvo_pec.propriedade_rural pr"
        " JOIN korvo_pec.pecuarista pc ON pc.id_entidade = pr.id_entidade"
        " WHERE pr.id_entidade = en.id_entidade AND korvo.so_numero(pr.cnpj) = korvo.so_numero(pc.cnpj))";
}
// `condicao` is pasted in as it stands and has to refer to the property by the alias pr. As in
// IePecuarista, min() guarantees a single value, NULL when no property meets the condition.
static std::string IePropriedade(const std::string& condicao)
{
    return "(SELECT min(pr.inscricao_produtor) FROM korvo_pec.propriedade_rural pr WHERE " + condicao + ")";
}
// The property an input document names.
static std::string PropriedadeDocumento()
{
    // A document without a property makes the inner query NULL; the equality is then never true,
    // no property matches, and IePropriedade yields NULL instead of some arbitrary registration.
    return "pr.id_propriedade_rural = (SELECT nf.id_propriedade_rural FROM korvo_nfe.nota_fiscal nf"
        " WHERE nf.id_nota_fiscal = v.id_nota_fiscal)";
}
// The order is fixed by the COALESCE: first the property whose CNPJ agrees with the farmer's, then
// the one that `propriedade` selects, and a blank if neither has a registration. Companies and
// exempt participants never get that far, as IeEmpresaOu settles them first.
static std::string IeProdutor(const std::string& propriedade)
{
    return IeEmpresaOu("COALESCE(" + IePecuarista() + ", " + IePropriedade(propriedade) + ", ' ')");
}
// Codes are padded to seven digits, and person type 'E' gets a blank in place of a municipality.
static std::string MunParticipante()
{
    return "CASE WHEN en.tipo_pessoa = 'E' THEN ' ' ELSE to_char(en.codigo_municipio, 'FM0000000') END";
}
// NULLIF turns an empty code into NULL before the cast, because casting an empty string to numeric
// raises an error. An agency without a country, or with one lacking a code, counts as 1058, and
// Oraculo0150 then lists it with its CNPJ and municipality; any other country leaves those two
// columns blank.
static std::string PaisAgencia()
{
    return "COALESCE(CAST(NULLIF(korvo.so_numero(pa.codigo_bacen), '') AS numeric), 1058)";
}
// An entity may be registered as a customer more than once; min() takes the lowest code and keeps
// the subquery to one row. The cast to text lets the column line up with the agency code in the
// last branch of the UNION of Oraculo0150.
static std::string Cliente()
{
    return "(SELECT min(cl.codigo_cliente)::text FROM korvo_fin.cliente cl WHERE cl.id_entidade = en.id_entidade)";
}

// A person's registration from the raiser's own property only (before "016").
static std::string IeSoPecuarista()
{
    return IeEmpresaOu("COALESCE(" + IePecuarista() + ", ' ')");
}

// The rows of C197 and D197 lines as each layout's records select them.
std::string OraculoAjusteEntrada(const TCatalogoEFD& c)
{
    // The condition is picked in three steps that fall from newest to oldest, so "019" and "018"
    // return here, "016" takes the earlier form with the difference code of the document, and
    // "015" the same form with the code of the category. The result is a bare condition on alias
    // v, which the callers place right after WHERE.
    if (c.Leiaute().Desde("017")) return ItensAjusteEntrada();
    return c.Leiaute().Desde("016") ? ItensAjusteEntradaAnterior(CodigoDifalDocumento())
                                    : ItensAjusteEntradaAnterior(CodigoDifalCategoria());
}
// Outputs have just two forms, divided at "017"; "016" and "015" share the earlier one, unlike the
// inputs, which differ between those two layouts.
std::string OraculoAjusteSaida(const TCatalogoEFD& c)
{
    return c.Leiaute().Desde("017") ? ItensAjusteSaida() : ItensAjusteSaidaAnterior();
}

// Received documents choose between CNPJ and CPF by the length of the number, not by the person
// type: 14 digits fill the first column and fewer fill the second. A null number satisfies neither
// test and leaves both blank. `ie` is the registration expression, which Oraculo0150 varies by
// layout.
static std::string OraculoRecebidos(const std::string& ie)
{
    return Participante("v.cod_part", "CASE WHEN length(" + DocNota() + ") = 14 THEN " + DocNota() + " ELSE ' ' END", "CASE WHEN length(" + DocNota() + ") < 14 THEN " + DocNota() + " ELSE ' ' END", ie, MunParticipante(), "btrim(v.origem)", Cliente())
        + "  FROM korvo_fis.v_nota_entrada_icms v JOIN korvo_ven.entidade en ON en.id_entidade = v.id_entidade"
        " WHERE v.codigo_empresa" + efd::NaListaDasEmpresasDoArquivo() + " AND v.registro_efd IN ('C100', 'C500', 'D100', 'D500')"
        "   AND " + DiaDaEntrada("v") + efd::EntreOsDiasDoPeriodo() + " AND" + NaoCanceladoDenegadoNemInutilizado("v");
}
// Issued documents choose the column by person type, 'J' for CNPJ and 'F' for CPF, so any other
// type has both blank. Model 65 is left out here, a condition the received side does not have, and
// the day is the output's own day expression.
static std::string OraculoEmitidos(const std::string& ie)
{
    return Participante("v.cod_part", "CASE WHEN en.tipo_pessoa = 'J' THEN " + DocNota() + " ELSE ' ' END", "CASE WHEN en.tipo_pessoa = 'F' THEN " + DocNota() + " ELSE ' ' END", ie, MunParticipante(), "btrim(v.origem)", Cliente())
        + "  FROM korvo_fis.v_nota_saida_icms v JOIN korvo_ven.entidade en ON en.id_entidade = v.id_entidade"
        " WHERE v.codigo_empresa" + efd::NaListaDasEmpresasDoArquivo() + " AND v.registro_efd IN ('C100', 'C500', 'D100', 'D500')"
        "   AND v.modelo <> '65' AND " + DiaDaSaida("v") + efd::EntreOsDiasDoPeriodo() + " AND" + NaoCanceladoDenegadoNemInutilizado("v");
}
// Assets reach their supplier through the purchase item and the input document behind it. There is
// no period condition on that document, since BemCiap alone decides which assets count, so a
// purchase from an earlier month can still bring in its supplier.
static std::string OraculoBens(const std::string& ie)
{
    return Participante("v.cod_part", "CASE WHEN en.tipo_pessoa = 'J' THEN " + DocEntidade() + " ELSE ' ' END", "CASE WHEN en.tipo_pessoa = 'F' THEN " + DocEntidade() + " ELSE ' ' END", ie, MunParticipante(), "btrim(v.origem)", Cliente())
        + "  FROM korvo_fis.bem b"
        "  JOIN korvo_mat.item_entrada ie ON ie.sequencial_item_entrada = b.sequencial_item_entrada"
        "  JOIN korvo_fis.v_nota_entrada_icms v ON v.id_item_nota = ie.id_item_nota"
        "  JOIN korvo_ven.entidade en ON en.id_entidade = v.id_entidade"
        " WHERE" + BemCiap("b");
}

// Five sources make up the participants: received documents, issued documents, assets, entities
// whose ids the run collected as keys, and bank agencies. The last two read those keys through
// ListaDaChave, so the generator must already have run in the same session.
std::string Oraculo0150(const TCatalogoEFD& c)
{
    // From "016" a person's registration also from the property the document
    // names or its recipient registration; before it from the raiser's own
    // property of received documents alone, and none elsewhere.
    const bool desde016 = c.Leiaute().Desde("016");
    // DISTINCT ON together with the final ORDER BY keeps one row per cod_part, the one with the
    // lowest origem: if a participant comes both with 'FE' and with 'NFE', the 'FE' row stays.
    // Changing that ORDER BY changes which address and registration are listed. Agencies are keyed
    // by their CNPJ as a number, so '00012345000199' is listed as '12345000199', without the
    // leading zeros.
    return std::string() +
    "SELECT DISTINCT ON (cod_part) * FROM (" +
    (desde016 ? OraculoRecebidos(IeProdutor(PropriedadeDocumento()))
              : OraculoRecebidos(IeSoPecuarista())) +
    " UNION" +
    (desde016 ? OraculoEmitidos(IeProdutor("pr.inscricao_produtor = v.inscricao_estadual_dest"))
              : OraculoEmitidos(IeParticipante())) +
    " UNION" +
    (desde016 ? OraculoBens(IeEmpresaOu("COALESCE(" + IePropriedade(PropriedadeDocumento()) + ", ' ')"))
              : OraculoBens(IeParticipante())) +
    " UNION"
    + Participante("en.codigo_entidade::text", "CASE WHEN en.tipo_pessoa = 'J' THEN " + DocEntidade() + " ELSE ' ' END", "CASE WHEN en.tipo_pessoa = 'F' THEN " + DocEntidade() + " ELSE ' ' END", "CASE WHEN en.tipo_pessoa = 'J' THEN " + IeParticipante() + " ELSE ' ' END", "to_char(COALESCE(ci.codigo_municipio_ibge, en.codigo_municipio), 'FM0000000')", "'FE'", Cliente())
    + "  FROM korvo_ven.entidade en"
    "  LEFT JOIN korvo_fin.cep ce ON ce.cep = replace(en.cep, '-', '')"
    "  LEFT JOIN korvo_fin.cidade ci ON ci.id_cidade = ce.id_cidade"
    " WHERE en.id_entidade IN (" + ListaDaChave(c, ChaveParticipantes, "numero") + ")"
    // Bank agencies that 1601 names by their CNPJ.
    " UNION"
    " SELECT CAST(CAST(korvo.so_numero(ag.cnpj) AS numeric) AS text), substr(btrim(ag.nome), 1, 100),"
    " to_char(" + PaisAgencia() + ", 'FM00000'),"
    " CASE WHEN " + PaisAgencia() + " = 1058 THEN korvo.so_numero(ag.cnpj) ELSE ' ' END, ' ', ' ',"
    " CASE WHEN " + PaisAgencia() + " = 1058 THEN to_char(ci.codigo_municipio_ibge, 'FM0000000') ELSE ' ' END, ' ',"
    " btrim(ag.endereco), '', 'J', btrim(ci.uf), 'FE', btrim(ag.bairro), korvo.so_numero(ag.codigo_agencia),"
    " CAST(NULL AS bigint)"
    "  FROM korvo_fin.agencia ag"
    "  LEFT JOIN korvo_mat.pais pa ON pa.id_pais = ag.id_pais"
    "  LEFT JOIN korvo_fin.cidade ci ON ci.id_cidade = ag.id_cidade"
    " WHERE CAST(NULLIF(korvo.so_numero(ag.cnpj), '') AS numeric) IN (" + ListaDaChave(c, ChaveParticipantes, "numero") + ")"
    ") p ORDER BY cod_part, origem";
}

// A unit is listed if some source names it and it exists in the unit table; an unknown or null
// unit drops out through the IN. The keys of the run serve as two of the sources, the inventory
// materials and the units collected directly, so this too has to be queried after a generation in
// the same session.
std::string Oraculo0190(const TCatalogoEFD& c)
{
    // Ordinary items give the unit they were sold or bought in, or the material's when theirs is
    // blank, and a second source adds the material's own unit in any case: an item in 'CX' of a
    // material kept in 'UN' lists both. Adjustment rows and assets add both at once through
    // unnest. The inventory source works only with :enviar_inventario = 'S' and
    // :ultimo_processamento = 'N', so the values Confere passes leave it without rows.
    return std::string() +
    "SELECT '0190' reg, u.codigo_unidade_medida unid, u.descricao descr"
    "  FROM korvo_mat.unidade_medida u"
    " WHERE u.codigo_unidade_medida IN ("
    "   SELECT COALESCE(NULLIF(btrim(v.unidade_medida), ''), m.unidade_medida)"
    "     FROM korvo_fis.v_nota_entrada_icms v LEFT JOIN korvo_mat.material m ON m.codigo_material = v.codigo_material"
    "    WHERE" + ItensEntrada(RegItensEntrada())
    + "   UNION SELECT m.unidade_medida"
    "     FROM korvo_fis.v_nota_entrada_icms v JOIN korvo_mat.material m ON m.codigo_material = " + MaterialEntrada("v")
    + "    WHERE" + ItensEntrada(RegItensEntrada())
    + "   UNION SELECT COALESCE(NULLIF(btrim(v.unidade_medida), ''), m.unidade_medida)"
    "     FROM korvo_fis.v_nota_saida_icms v LEFT JOIN korvo_mat.material m ON m.codigo_material = v.codigo_material"
    "    WHERE" + ItensSaida(RegItensSaida())
    + "   UNION SELECT m.unidade_medida"
    "     FROM korvo_fis.v_nota_saida_icms v JOIN korvo_mat.material m ON m.codigo_material = v.codigo_material"
    "    WHERE" + ItensSaida(RegItensSaida())
    + "   UNION SELECT unnest(ARRAY[btrim(v.unidade_medida), m.unidade_medida])"
    "     FROM korvo_fis.v_nota_entrada_icms v LEFT JOIN korvo_mat.material m ON m.codigo_material = v.codigo_material"
    "    WHERE" + OraculoAjusteEntrada(c) +
    "   UNION SELECT unnest(ARRAY[btrim(v.unidade_medida), m.unidade_medida])"
    "     FROM korvo_fis.v_nota_saida_icms v LEFT JOIN korvo_mat.material m ON m.codigo_material = v.codigo_material"
    "    WHERE" + OraculoAjusteSaida(c) +
    "   UNION SELECT unnest(ARRAY[btrim(v.unidade_medida), m.unidade_medida])"
    "     FROM korvo_fis.bem b"
    "     JOIN korvo_mat.item_entrada ie ON ie.sequencial_item_entrada = b.sequencial_item_entrada"
    "     JOIN korvo_fis.v_nota_entrada_icms v ON v.id_item_nota = ie.id_item_nota"
    "     LEFT JOIN korvo_mat.material m ON m.codigo_material = v.codigo_material"
    "    WHERE" + BemCiap("b")
    + "   UNION SELECT m.unidade_medida FROM korvo_mat.material m"
    "    WHERE :enviar_inventario = 'S' AND :ultimo_processamento = 'N' AND COALESCE(m.situacao, 'A') <> :situacao"
    "      AND (m.codigo_material IN (" + ListaDaChave(c, ChaveMateriais, "numero") + ")"
    "           OR m.codigo_material IN (SELECT p.codigo_material FROM korvo_ven.produto p"
    "                                     WHERE p.principal = 1 AND p.codigo_produto IN"
    "                                           (" + ListaDaChave(c, ChaveProdutos, "caracter") + ")))"
    // Output notes carried by a transport document that starts in Mato Grosso.
    "   UNION SELECT COALESCE(NULLIF(btrim(v.unidade_medida), ''), m.unidade_medida)"
    "     FROM korvo_fis.v_nota_saida_icms v LEFT JOIN korvo_mat.material m ON m.codigo_material = v.codigo_material"
    "    WHERE v.codigo_empresa" + efd::NaListaDasEmpresasDoArquivo() + " AND " + DiaDaSaida("v") + efd::EntreOsDiasDoPeriodo()
    + "      AND COALESCE(v.situacao_nfe, ' ') NOT IN ('C', 'G')"
    "      AND EXISTS (SELECT 1 FROM korvo_fis.cte t JOIN korvo_fin.cidade ci ON ci.id_cidade = t.id_cidade_inicio_prestacao"
    "                   WHERE t.sequencial_nota_saida = v.sequencial_nota AND ci.uf = 'MT')"
    "   UNION " + ListaDaChave(c, ChaveUnidades, "caracter") + ")"
    " ORDER BY u.codigo_unidade_medida";
}

// This is just the opening of the 0200 query. It stops inside the innermost UNION, after a
// complete SELECT, so that Oraculo0200 can add one more source before kOraculo0200Fim closes the
// brackets. Each source must deliver material, item code, description, unit, NCM, rate and CEST in
// that order.
std::string Oraculo0200Inicio(const TCatalogoEFD& c)
{
    // An item without a type of its own gets '04' if its code is a product's and '07' if not.
    // Without an NCM, types '07', '08', '09', '10' and '99' leave the code empty, while others
    // write 'I' and the material, such as 'I9003' for material 9003. An NCM of eight nines is
    // dropped. codigo_materialal stays the last column, because Confere cuts it off each row to
    // find the item's conversions.
    return std::string() +
    "SELECT '0200' reg, cod_item,"
    " substr(btrim(korvo.tira_acento(translate(COALESCE(pdesc, mnome, sdesc), E'\\r\\n\\t', ''))), 1, 250) descr_item,"
    " substr(korvo.retira_espacos(barra), 1, 250) cod_barra,"
    " ' ' cod_ant_item,"
    " substr(korvo.retira_espacos(COALESCE(munid, sunid)), 1, 6) unid_inv,"
    " tipo_item,"
    " NULLIF(substr(korvo.retira_espacos(replace("
    "   CASE WHEN korvo.so_numero(ncm) IS NULL THEN"
    "          CASE WHEN tipo_item IN ('07', '08', '09', '10', '99') THEN NULL"
    "               ELSE 'I' || COALESCE(codigo_material::text, korvo.tira_acento(sdesc)) END"
    "        ELSE to_char(CAST(korvo.so_numero(ncm) AS numeric), 'FM00000000') END, '.', '')), 1, 8), '99999999') cod_ncm,"
    " substr(ex_ipi, 1, 3) ex_ipi,"
    " COALESCE(genero, substr(korvo.so_numero(ncm), 1, 2)) cod_gen,"
    " substr(lst, 1, 4) cod_lst,"
    " " + efd::Arredondado("trunc(COALESCE(aliq, 0), 2)", 2) + " aliq_icms,"
    " CASE WHEN CAST(:data_inicial AS date) >= (SELECT CAST(max(inicio_vigencia_codigo_cest) AS date) FROM korvo.config_korvo)"
    "      THEN NULLIF(replace(cest, '.', ''), '9999999') ELSE ' ' END cest,"
    " codigo_material"
    " FROM (SELECT g.*, COALESCE(g.tipo_efd, CASE WHEN g.produto IS NULL THEN '07' ELSE '04' END) tipo_item FROM ("
    "  SELECT s.cod_item, max(s.codigo_material) codigo_material, max(p.descricao) pdesc, max(m.nome) mnome,"
    "         max(s.descricao) sdesc, max(p.codigo_barra) barra, max(m.unidade_medida) munid, max(s.unidade) sunid,"
    "         max(t.codigo_tipo_efd) tipo_efd, max(p.codigo_produto) produto,"
    "         COALESCE(max(NULLIF(btrim(s.ncm), '')), max(cfp.ncm), max(cfm.ncm)) ncm,"
    "         max(m.codigo_ex_ipi) ex_ipi, max(gi.codigo) genero, max(m.codigo_lst) lst,"
    "         COALESCE(max(m.aliquota_icms_interno), max(s.aliquota)) aliq, max(s.cest) cest"
    "    FROM ("
    // A cattle item keeps the code its C170 line writes, with its species' receiving material.
    "      SELECT " + MaterialEntrada("v") + " codigo_material, " + CodItemEntrada("v", "pp0") + " cod_item, v.descricao,"
    "             btrim(v.unidade_medida) unidade, v.ncm, v.aliquota_icms aliquota, v.codigo_cest cest"
    "        FROM korvo_fis.v_nota_entrada_icms v" + ProdutoPrincipal("v", "pp0")
    + "       WHERE" + ItensEntrada(RegItensEntrada())
    + "      UNION"
    "      SELECT v.codigo_material, " + CodItemSaida("v") + ", v.descricao,"
    "             btrim(v.unidade_medida), v.ncm, v.aliquota_icms, v.codigo_cest"
    "        FROM korvo_fis.v_nota_saida_icms v"
    "       WHERE" + ItensSaida(RegItensSaida())
    + "      UNION"
    "      SELECT v.codigo_material, " + CodItemEntrada("v", "pp0") + ", v.descricao,"
    "             btrim(v.unidade_medida), v.ncm, v.aliquota_icms, v.codigo_cest"
    "        FROM korvo_fis.bem b"
    "        JOIN korvo_mat.item_entrada ie ON ie.sequencial_item_entrada = b.sequencial_item_entrada"
    "        JOIN korvo_fis.v_nota_entrada_icms v ON v.id_item_nota = ie.id_item_nota"
    "        " + ProdutoPrincipal("v", "pp0")
    + "       WHERE" + BemCiap("b")
    + "      UNION"
    "      SELECT v.codigo_material, " + CodItemEntrada("v", "pp0") + ", v.descricao,"
    "             btrim(v.unidade_medida), v.ncm, v.aliquota_icms, v.codigo_cest"
    "        FROM korvo_fis.v_nota_entrada_icms v" + ProdutoPrincipal("v", "pp0")
    + "       WHERE" + OraculoAjusteEntrada(c) +
    "      UNION"
    "      SELECT v.codigo_material, " + CodItemSaida("v") + ", v.descricao,"
    "             btrim(v.unidade_medida), v.ncm, v.aliquota_icms, v.codigo_cest"
    "        FROM korvo_fis.v_nota_saida_icms v"
    "       WHERE" + OraculoAjusteSaida(c) +
    "      UNION"
    "      SELECT m.codigo_material, 'M' || m.codigo_material::text, m.nome, m.unidade_medida,"
    "             to_char(CAST(korvo.so_numero(cf.ncm) AS numeric), 'FM00000000'), trunc(m.aliquota_icms_interno, 2),"
    "             m.codigo_cest"
    "        FROM korvo_mat.material m"
    "        LEFT JOIN korvo_fis.classificacao_fiscal cf ON cf.id_classificacao_fiscal = m.id_classificacao_fiscal"
    "       WHERE m.codigo_material IN (" + ListaDaChave(c, ChaveMateriais, "numero") + ")"
    "      UNION"
    "      SELECT m.codigo_material, p.codigo_produto, p.descricao, m.unidade_medida, m.ncm,"
    "             m.aliquota_icms_interno, m.codigo_cest"
    "        FROM korvo_ven.produto p JOIN korvo_mat.material m ON m.codigo_material = p.codigo_material"
    "       WHERE p.principal = 1 AND p.codigo_produto IN (" + ListaDaChave(c, ChaveProdutos, "caracter") + ")"
    // Purchases from other parties' stock records, of items that inventory or
    // block K name, under categories without a DIPAM code.
    "      UNION"
    "      SELECT v.codigo_material, " + CodItemEntrada("v", "pp0") + ", v.descricao,"
    "             btrim(v.unidade_medida), v.ncm, v.aliquota_icms, v.codigo_cest"
    "        FROM korvo_fis.v_nota_entrada_icms v" + ProdutoPrincipal("v", "pp0")
    + "       WHERE v.codigo_empresa" + efd::NaListaDasEmpresasDoArquivo() + " AND btrim(v.origem) = 'FE'"
    "         AND " + DiaDaEntrada("v") + efd::EntreOsDiasDoPeriodo() + " AND COALESCE(v.situacao_nfe, ' ') NOT IN ('C', 'G')"
    "         AND " + CodItemEntrada("v", "pp0") + " IN (" + ListaDaChave(c, ChaveProdutos, "caracter") + ")"
    "         AND (EXISTS (SELECT 1 FROM korvo_nfe.nota_fiscal nf WHERE nf.id_nota_fiscal = v.id_nota_fiscal"
    "                      AND NULLIF(btrim(nf.codigo_gia_dest), '') IS NOT NULL)"
    "              OR EXISTS (SELECT 1 FROM korvo_pec.propriedade_rural pr JOIN korvo_fin.cidade cp ON cp.id_cidade = pr.id_cidade"
    "                         WHERE pr.id_entidade = v.id_entidade AND NULLIF(btrim(cp.codigo_gia), '') IS NOT NULL))"
    "         AND NOT EXISTS (SELECT 1 FROM korvo_pec.produtor_rural pf WHERE pf.id_entidade = v.id_entidade"
    "                         AND pf.tipo_pessoa = 'A')"
    "         AND NOT EXISTS (SELECT 1 FROM korvo_fis.parametro_livros pl"
    "                         JOIN korvo_fis.parametro_dipam pd ON pd.id_parametro_livro = pl.id_parametro_livro"
    "                        WHERE pl.codigo_empresa = v.codigo_empresa AND pd.tipo_categoria = 'E'"
    "                          AND pd.categoria = v.categoria AND NULLIF(btrim(pd.codigo_ipm), '') IS NOT NULL)"
    // The items of the exports' 1105 lines.
    "      UNION"
    "      SELECT v.codigo_material, " + CodItemSaida("v") + ", v.descricao,"
    "             btrim(v.unidade_medida), v.ncm, v.aliquota_icms, v.codigo_cest"
    "        FROM korvo_ven.invoice i"
    "        JOIN korvo_fis.apuracao_icms a ON a.id_apuracao_icms = :id_apuracao_icms"
    "        JOIN korvo_ven.container k ON k.id_invoice = i.id_invoice"
    "        JOIN korvo_ven.pedido pd ON pd.numero_pedido = k.numero_pedido AND pd.situacao = 'F'"
    "        JOIN korvo_mat.nota_saida ns ON ns.numero_pedido = k.numero_pedido"
    "        JOIN korvo_fis.v_nota_saida_icms v ON v.sequencial_nota = ns.sequencial_nota"
    "       WHERE v.codigo_empresa" + efd::NaListaDasEmpresasDoArquivo()
    + "         AND CAST(CASE WHEN COALESCE(a.utiliza_data_averbacao_1100, 0) = 1 THEN i.data_averbacao_sd"
    "                  ELSE i.data_bl END AS date)" + efd::EntreOsDiasDoPeriodo()
    + "         AND (" + NaoCanceladoDenegadoNemInutilizado("v") + " OR COALESCE(a.considera_nota_cancelada_1100, 0) = 1)";
}

// Grouping by cod_item, with max() over the rest, leaves one row per code even when several
// documents describe the item differently. The joins are LEFT joins so that an item lacking a
// product, a material or a classification is still listed. The text begins by closing the source
// list, so what precedes it has to be a finished SELECT.
const char* const kOraculo0200Fim =
    "    ) s"
    "    LEFT JOIN korvo_ven.produto p ON p.codigo_produto = s.cod_item"
    "    LEFT JOIN korvo_mat.material m ON m.codigo_material = s.codigo_material"
    "    LEFT JOIN korvo_fis.tipo_item_efd t ON t.codigo_tipo_efd = m.tipo_item_efd"
    "    LEFT JOIN korvo_fis.classificacao_fiscal cfp ON cfp.id_classificacao_fiscal = p.id_classificacao_fiscal"
    "    LEFT JOIN korvo_fis.classificacao_fiscal cfm ON cfm.id_classificacao_fiscal = m.id_classificacao_fiscal"
    "    LEFT JOIN korvo_fis.genero_item gi ON gi.id_genero_item = m.id_genero_item"
    "   GROUP BY s.cod_item) g) x"
    " ORDER BY cod_item";


// The unit's bar code: the items' GTIN (8, 12, 13 or 14 digits), beside the
// item's own code in 0200: a GTIN-14 whose 12 digits after the indicator lead
// that code (as 13 digits), any other GTIN unlike it, none without it.
const std::string kOraculo0220 =
    "SELECT '0220' \"REG\", x.unid \"UNID_CONV\","
    " " + efd::Arredondado("COALESCE(max(cv.fator_conversao), 1)", 6) + " \"FAT_CONV\","
    " max(CASE WHEN x.gtin ~ '^[0-9]+$' AND length(x.gtin) IN (8, 12, 13, 14) AND x.item <> ''"
    "          AND CASE length(x.gtin) WHEN 14 THEN x.item ~ '^[0-9]+$' AND length(x.item) IN (8, 12, 13)"
    "                   AND substr(x.gtin, 2, 12) = left(repeat('0', 13 - length(x.item)) || x.item, 12)"
    "              ELSE x.gtin <> x.item END THEN x.gtin END) \"CODIGO_BARRAS\""
    "  FROM ("
    "    SELECT btrim(v.unidade_medida) unid, btrim(v.gtin) gtin, btrim(pi.codigo_barra) item"
    "      FROM korvo_fis.v_nota_entrada_icms v" + ProdutoPrincipal("v", "pp0")
    + "      LEFT JOIN korvo_ven.produto pi ON pi.codigo_produto = COALESCE(pp0.codigo_produto, v.codigo_produto)"
    "     WHERE v.codigo_material = :CODIGO_MATERIAL AND" + ItensEntrada(RegItensEntrada())
    // Cattle items listed under their species' receiving material.
    + "    UNION"
    "    SELECT btrim(v.unidade_medida), btrim(v.gtin), btrim(pi.codigo_barra)"
    "      FROM korvo_pec.especie_abate ea"
    "      JOIN korvo_pec.item_especie_nota ien ON ien.codigo_especie = ea.codigo_especie"
    "      JOIN korvo_fis.v_nota_entrada_icms v ON v.id_item_nota = ien.id_item_nota" + ProdutoPrincipal("v", "pp0")
    + "      LEFT JOIN korvo_ven.produto pi ON pi.codigo_produto = COALESCE(pp0.codigo_produto, v.codigo_produto)"
    "     WHERE ea.codigo_material_recebimento = :CODIGO_MATERIAL AND" + ItensEntrada(RegItensEntrada())
    + "    UNION"
    "    SELECT btrim(v.unidade_medida), btrim(v.gtin), btrim(p.codigo_barra)"
    "      FROM korvo_fis.v_nota_saida_icms v LEFT JOIN korvo_ven.produto p ON p.codigo_produto = v.codigo_produto"
    "     WHERE v.codigo_material = :CODIGO_MATERIAL AND" + ItensSaida(RegItensSaida())
    + "  ) x"
    "  JOIN korvo_mat.material m ON m.codigo_material = :CODIGO_MATERIAL"
    "  LEFT JOIN korvo_mat.conversao_unidade cv"
    "         ON cv.codigo_material = m.codigo_material AND cv.codigo_unidade_medida = x.unid"
    " WHERE x.unid <> m.unidade_medida"
    " GROUP BY x.unid ORDER BY x.unid";

// Appended to a condition that is already complete, hence the leading AND. Documents of other
// models registered as C100 bring no nature into 0400; the btrim lets a padded model still match.
static std::string ModelosC170()
{
    return " AND btrim(v.modelo) IN ('01', '1B', '04', '55')";
}
// The nature is looked up by the item's CFOP, so an item sold under 5102 lists nature 5102. Just
// the items of C100 documents count: a CFOP found solely on transport documents of block D is not
// listed. ORDER BY 2 sorts by the padded four-digit text.
const std::string kOraculo0400 =
    "SELECT '0400' \"REG\", to_char(n.codigo_natureza_operacao, 'FM0000') \"COD_NAT\", n.nome \"DESCR_NAT\""
    "  FROM korvo_mat.natureza_operacao n"
    " WHERE n.codigo_natureza_operacao IN ("
    "   SELECT v.cfop FROM korvo_fis.v_nota_entrada_icms v WHERE" + ItensEntrada("'C100'") + ModelosC170()
    + "   UNION SELECT v.cfop FROM korvo_fis.v_nota_saida_icms v WHERE" + ItensSaida("'C100'") + ModelosC170() + ")"
    " ORDER BY 2";


// The text starts at FROM, so each caller puts its own SELECT list in front of it. `registros`
// goes inside an IN as it is and must already be a quoted list, such as "'C100', 'D100'".
static std::string DocsEntrada(const std::string& registros)
{
    return " FROM korvo_fis.v_nota_entrada_icms v WHERE v.codigo_empresa" + efd::NaListaDasEmpresasDoArquivo()
        + " AND v.registro_efd IN (" + registros + ") AND " + DiaDaEntrada("v") + efd::EntreOsDiasDoPeriodo() + " AND" + NaoCanceladoDenegadoNemInutilizado("v");
}
// The counterpart of DocsEntrada for outputs, with model 65 excluded and the day taken from the
// output's expression. Both return nothing but a FROM and a WHERE, so that the lists 0450 and 0460
// share one definition of which documents belong to the period.
static std::string DocsSaida(const std::string& registros)
{
    return " FROM korvo_fis.v_nota_saida_icms v WHERE v.codigo_empresa" + efd::NaListaDasEmpresasDoArquivo()
        + " AND v.registro_efd IN (" + registros + ") AND v.modelo <> '65' AND " + DiaDaSaida("v") + efd::EntreOsDiasDoPeriodo()
        + " AND" + NaoCanceladoDenegadoNemInutilizado("v");
}

// The book observations of the documents and of their adjustments (C195,
// C855, C895 and D195 refer to their codes).
const std::string kOraculo0460 =
    "SELECT '0460' \"REG\", " + CodInfDoId("o.id_observacao_livro") + " \"COD_INF\","
    " " + TextoEmUmaLinha("max(o.descricao)", "247") + " \"TXT_COMPL\", 0 id_nota_fiscal"
    "  FROM korvo_fis.observacao_livro o"
    " WHERE o.id_observacao_livro IN ("
    "   SELECT v.id_observacao_livro" + DocsEntrada("'C100', 'D100', 'C800'")
    + "   UNION SELECT v.id_observacao_livro" + DocsSaida("'C100', 'D100', 'C800'")
    + "   UNION SELECT aj.id_observacao_livro FROM korvo_nfe.nota_fiscal_ajuste aj"
    "    WHERE aj.tipo_ajuste IN ('PC', 'EE') AND aj.id_nota_fiscal IN ("
    "          SELECT v.id_nota_fiscal" + DocsEntrada("'C100', 'D100'")
    + "          UNION SELECT v.id_nota_fiscal" + DocsSaida("'C100', 'D100'") + "))"
    " GROUP BY o.id_observacao_livro"
    " ORDER BY o.id_observacao_livro";

// Layouts without C855 (before "017"): the book observations of C100 and D100
// documents alone.
const std::string kOraculo0460SemC855 =
    "SELECT '0460' \"REG\", " + CodInfDoId("o.id_observacao_livro") + " \"COD_INF\","
    " " + TextoEmUmaLinha("max(o.descricao)", "247") + " \"TXT_COMPL\", 0 id_nota_fiscal"
    "  FROM korvo_fis.observacao_livro o"
    " WHERE o.id_observacao_livro IN ("
    "   SELECT v.id_observacao_livro" + DocsEntrada("'C100', 'D100'")
    + "   UNION SELECT v.id_observacao_livro" + DocsSaida("'C100', 'D100'") + ")"
    " GROUP BY o.id_observacao_livro"
    " ORDER BY o.id_observacao_livro";

// The observations of the period's documents (0450).
const std::string kOraculo0450 =
    "SELECT '0450' \"REG\", " + CodInfDoId("d.id_nota_fiscal") + " \"COD_INF\", " + TextoEmUmaLinha("d.observacoes", "247") + " \"TXT\""
    "  FROM (SELECT v.id_nota_fiscal, v.observacoes" + DocsEntrada("'C100', 'C500', 'D100', 'D500'")
    + "        UNION SELECT v.id_nota_fiscal, v.observacoes" + DocsSaida("'C100', 'C500', 'D100', 'D500'") + ") d"
    " WHERE NULLIF(btrim(d.observacoes), '') IS NOT NULL"
    " ORDER BY d.id_nota_fiscal";

// Joins the three pieces of the query: the opening with its sources, the DIPAM rows as the last
// source, and the end that groups and sorts them.
std::string Oraculo0200(const TCatalogoEFD& c)
{
    // The DIPAM columns are put in the order of the other sources, since the UNION matches them by
    // position. Rows without an item code are removed before the grouping, which would otherwise
    // collect them into one item with a null code.
    return Oraculo0200Inicio(c) + " UNION SELECT d.codigo_material, d.cod_item, d.descricao,"
           " d.unid_item, d.ncm, d.aliquota, d.cest FROM (" + SqlFontesDipam("''", c.Leiaute()) +
           ") d WHERE d.cod_item IS NOT NULL" + kOraculo0200Fim;
}

using Parametros = std::map<std::string, Variant>;

// Every row of a query, its columns joined by "|"; the parameters by name.
std::vector<std::string> Resultado(const std::string& sql, const Parametros& p)
{
    // The query's own parameters are walked, not the map, so entries the query does not use do no
    // harm and one map can serve both the engine's query and the oracle. A name must match its map
    // key exactly, case included. A missing value is recorded as a failure and the query is still
    // opened.
    TQuery q;
    q.SQL().SetText(sql);
    for (int i = 0; i < q.Params().Count(); ++i) {
        TParam& par = q.Params()[i];
        auto it = p.find(par.Name());
        if (it == p.end()) ADD_FAILURE() << "no value for :" << par.Name();
        else par.SetValue(it->second);
    }
    q.Open();
    // Rows keep the order of the query, so comparing two results also compares their sorting.
    std::vector<std::string> r;
    for (; !q.Eof(); q.Next()) {
        std::string l;
        for (int i = 0; i < q.FieldCount(); ++i) l += (i ? "|" : "") + q.Fields(i).AsString();
        r.push_back(l);
    }
    return r;
}

// The first n columns of rows, as the file's lines of their record.
std::vector<std::string> ComoLinhas(const std::vector<std::string>& linhas, size_t n)
{
    // Each step moves `fim` to the next bar, and n steps end after the nth column. For
    // "0190|UN|Unidade|x" and n = 3 it goes 4, 7, 15, giving "|0190|UN|Unidade|". A row with
    // exactly n columns runs out of bars and is taken whole. The first column must not be empty,
    // because a bar at position 0 would be found again at each step; here it is the record's name.
    std::vector<std::string> r;
    for (const std::string& l : linhas) {
        size_t fim = 0;
        for (size_t i = 0; i < n && fim != std::string::npos; ++i) fim = l.find('|', fim ? fim + 1 : 0);
        r.push_back("|" + (fim == std::string::npos ? l : l.substr(0, fim)) + "|");
    }
    return r;
}

// Runs the comparisons once per layout, the parameter being the layout's code. Confere does the
// whole check and leaves counts behind in the members, which the tests use to make sure that their
// data reached the lists.
class CodigosBloco0 : public korvo::test::GeradorEFDDemo, public ::testing::WithParamInterface<const char*> {
protected:
    // The whole file of the demo period in the layout of the test; the run's
    // scratch keys stay for the queries compared afterwards.
    std::vector<std::string> Gera(TGeradorEFD& g)
    {
        // The period and the output path are set before the run, and the lines are read from the
        // file after it. The generator belongs to the caller, so Confere can choose its catalog.
        test::NovembroDoDemo(g, caminho_);
        EXPECT_TRUE(g.Executar().ArquivoGerado);
        return Linhas(g);
    }

    // The participants of C160 and C113 as the pass over the documents took
    // them: each C100 line's C160 lines, and its C113 lines when its
    // observation is not blank and it has a C110 line.
    std::set<std::string> ParticipantesDoPasso(const TCatalogoEFD& c, const Parametros& p)
    {
        // A set of ids as text, so a participant named by several documents counts once and the
        // comparison in Confere does not depend on the order in which they were found.
        std::set<std::string> r;
        TQuery c100;
        // Uses the engine's own document query, so the pass visits the C100 documents that the
        // layout's catalog selects.
        c100.SQL().SetText(c.Sql("Q_RegistroC100"));
        c100.ParamByName("data_inicial").SetValue(p.at("data_inicial"));
        c100.ParamByName("data_final").SetValue(p.at("data_final"));
        c100.Open();
        // Runs the query of one child record for one document and reports whether it had rows.
        // With `guardar` it also collects the participant ids in `campo`; zero or below means no
        // participant and is skipped.
        auto filho = [&](const char* nome, int64_t doc, const char* campo, bool guardar) {
            TQuery q;
            q.SQL().SetText(c.Sql(nome));
            // The document is bound to the first parameter by position, whatever its name. The id
            // travels as a double, which holds integers exactly up to 2^53.
            q.Params()[0].SetValue(Variant(static_cast<double>(doc)));
            q.Open();
            bool tem = !q.IsEmpty();
            for (; guardar && !q.Eof(); q.Next())
                if (q.FieldByName(campo).AsFloat() > 0) r.insert(q.FieldByName(campo).AsString());
            return tem;
        };
        // Runs several queries per document, which is acceptable here because it serves as the
        // plain reference for the single query Q_ParticipantesC160.
        for (; !c100.Eof(); c100.Next()) {
            const int64_t doc = c100.FieldByName("ID_NOTA_FISCAL").AsLargeInt();
            filho("Q_RegistroC160", doc, "CODIGO_PARTICIPANTE", true);
            // This comes after the C160 call on purpose: a document with a blank observation still
            // contributes its C160 participants and loses only those of C113. An observation of
            // three spaces, as the test data has, counts as blank.
            if (Trim(c100.FieldByName("OBSERVACOES").AsString()).empty()) continue;
            // The C110 call asks only whether there are rows; with `guardar` false the field name
            // it receives is not read.
            if (filho("Q_RegistroC110", doc, "ID_NOTA_FISCAL", false)) filho("Q_RegistroC113", doc, "ID_ENTIDADE", true);
        }
        return r;
    }

    // Each list's rows against the oracle's, and the file's lines of the
    // lists that the writer takes as they come.
    void Confere(const std::string& leiaute)
    {
        // The catalog supplies every engine query compared below and also decides which form the
        // oracles take, so both sides follow the same layout.
        const TCatalogoEFD& c = CatalogoEFD(leiaute);
        TGeradorEFD g(c);
        // The file has to be generated before any comparison: the oracles read the keys that this
        // run stores in the session, and without them the participants, units and items known only
        // by key would be absent.
        const auto linhas = Gera(g);
        // These dates must agree with the period that the run was given, because the file's lines
        // are compared with queries over them.
        const Variant ini(EncodeDate(2025, 11, 1)), fim(EncodeDate(2025, 11, 30));
        const Parametros periodo{{"data_inicial", ini}, {"data_final", fim}};

        // The oracle's result is kept in a variable because the check near the end uses it again
        // to make sure the list was not empty.
        const auto c0015 = Resultado(kOraculo0015, periodo);
        EXPECT_EQ(Resultado(c.Sql("Q_inscricao_estadual_0015"), periodo), c0015);
        const auto c0150 = Resultado(Oraculo0150(c), periodo);
        EXPECT_EQ(Resultado(c.Sql("Q_Inscricao_0150"), periodo), c0150);

        // Three more parameters occur in the unit query. With both flags at 'N' no inventory units
        // are expected, on either side of the comparison.
        Parametros p0190 = periodo;
        p0190["enviar_inventario"] = Variant(std::string("N"));
        p0190["ultimo_processamento"] = Variant(std::string("N"));
        p0190["situacao"] = Variant(std::string("B"));
        const auto u = Resultado(Oraculo0190(c), p0190);
        EXPECT_EQ(Resultado(c.Sql("Q_Registro0190"), p0190), u);
        // A third view of the same list: the oracle's first three columns must also be the very
        // lines of the file, in the same order, which covers the writer as well as the query.
        EXPECT_EQ(DoRegistro(linhas, "0190"), ComoLinhas(u, 3));

        // The item query needs the assessment, whose settings choose the date and the cancelled
        // notes for the export items, and the block 1400 switch. The oracle and the engine's query
        // receive the same map.
        Parametros p0200 = periodo;
        p0200["id_apuracao_icms"] = Variant(2);
        p0200["gera_bloco_1400"] = Variant(0);
        const auto itens = Resultado(Oraculo0200(c), p0200);
        EXPECT_EQ(Resultado(c.Sql("Q_Registro0200"), p0200), itens);
        // The month's conversions at once, taken apart by their material (the last column).
        std::map<std::string, std::vector<std::string>> doMes;
        // Everything after the last bar is the material and everything before it is the conversion
        // row as the query per material returns it. Rows are appended as they come, so each
        // material keeps the order of the monthly query and can be compared directly.
        for (const std::string& l : Resultado(c.Sql("Q_Registro0220_Mes"), periodo))
            doMes[l.substr(l.rfind('|') + 1)].push_back(l.substr(0, l.rfind('|')));
        // Added up per item and not per material: two items of the same material each count its
        // conversions, which is what the file's total is compared with.
        size_t n0220 = 0;
        for (const std::string& item : itens) {
            const std::string material = item.substr(item.rfind('|') + 1);
            // An item without a material has no conversions to look up, and std::stod would throw
            // on the empty text.
            if (material.empty()) continue;
            Parametros p0220 = periodo;
            p0220["CODIGO_MATERIAL"] = Variant(std::stod(material));
            // The bar code rule, with numbers from the other test: a product code 7890000010001
            // and a GTIN-14 of 17890000010007. Without its first digit, the twelve that follow are
            // 789000001000, the same as the first twelve of the product code, so the GTIN is
            // listed. A GTIN equal to the product code is not, and texts such as 'SEM GTIN' fail
            // the digits test.
            const auto conv = Resultado(kOraculo0220, p0220);
            EXPECT_EQ(Resultado(c.Sql("Q_Registro0220"), p0220), conv) << "material " << material;
            // Indexing creates an empty list for a material that the monthly query did not return,
            // which equals the empty result of a material without conversions.
            EXPECT_EQ(doMes[material], conv) << "material " << material;
            n0220 += conv.size();
        }
        // Only the number of lines is compared for 0200 and 0220; their content is checked through
        // the queries above.
        EXPECT_EQ(DoRegistro(linhas, "0200").size(), itens.size());
        EXPECT_EQ(DoRegistro(linhas, "0220").size(), n0220);

        const auto naturezas = Resultado(kOraculo0400, periodo);
        EXPECT_EQ(Resultado(c.Sql("Q_Registro0400"), periodo), naturezas);
        EXPECT_EQ(DoRegistro(linhas, "0400"), ComoLinhas(naturezas, 3));
        // The oracle follows the layout's own record table: where C855 exists, the observations of
        // C800 documents and of adjustments count too, and elsewhere just those of C100 and D100
        // documents. Its fourth column, the constant 0, is not part of the record and is cut off
        // by taking three columns below.
        const auto obs = Resultado(RegistroEFD("C855")->Existe(c.Leiaute()) ? kOraculo0460 : kOraculo0460SemC855, periodo);
        EXPECT_EQ(Resultado(c.Sql("Q_Registro0460"), periodo), obs);
        EXPECT_EQ(DoRegistro(linhas, "0460"), ComoLinhas(obs, 3));
        const auto docs = Resultado(kOraculo0450, periodo);
        EXPECT_EQ(Resultado(c.Sql("Q_Registro0450"), periodo), docs);
        EXPECT_EQ(DoRegistro(linhas, "0450"), ComoLinhas(docs, 3));

        // The participants of C160 and C113: among the 0150 lines, and as the pass took them.
        const auto participantes = ParticipantesDoPasso(c, periodo);
        // The query returns a single column, so each joined row is simply the id. Putting them in
        // a set leaves order and repeats out of the comparison with the pass over the documents.
        std::set<std::string> daConsulta;
        for (const std::string& l : Resultado(c.Sql("Q_ParticipantesC160"), periodo)) daConsulta.insert(l);
        EXPECT_EQ(daConsulta, participantes);
        // The ids are turned into entity codes because 0150 lists participants by code. Each one
        // must be there, or the file would refer in C160 or C113 to a participant it never
        // declares.
        for (const std::string& id : participantes) {
            const std::string cod = Scalar("SELECT codigo_entidade FROM korvo_ven.entidade WHERE id_entidade = " + id);
            bool listado = false;
            for (const std::string& l : DoRegistro(linhas, "0150")) listado = listado || Campos(l)[1] == cod;
            EXPECT_TRUE(listado) << "participant " << cod;
        }
        // The lists are not empty, so that the comparisons above compare something.
        for (const auto* lista : {&c0015, &c0150, &u, &itens, &naturezas})
            EXPECT_FALSE(lista->empty());
        // From here on the results are left for the test: sizes of the lists, the units and the
        // conversions with a bar code.
        lista0460_ = obs.size();
        for (const std::string& l : DoRegistro(linhas, "0190")) unidades_.push_back(Campos(l)[1]);
        lista0450_ = docs.size();
        participantes_ = participantes.size();
        // Adds one for each 0220 line whose fourth field is filled, as in
        // "|0220|CX|12|17890000010007|". The size is tested first because layouts without that
        // field have shorter lines.
        for (const std::string& l : DoRegistro(linhas, "0220")) barras0220_ += Campos(l).size() > 3 && !Campos(l)[3].empty();
    }

    // They start at zero for each test, since googletest builds a new fixture object every time,
    // and hold nothing meaningful until Confere has run.
    size_t lista0460_ = 0, lista0450_ = 0, participantes_ = 0, barras0220_ = 0;
    std::vector<std::string> unidades_;
};

} // namespace

TEST_P(CodigosBloco0, DemoMonth)
{
    // The demo data is used as it comes, with no floor on the optional lists; Confere itself
    // requires the five main ones not to be empty.
    Confere(GetParam());
    EXPECT_FALSE(HasFailure());
}

// A month with many codes: sales and purchases of twenty materials (ten of
// them with a main product) in six units, some items naming another unit or
// none, eleven CFOPs, every participant, documents with and without
// observations and book observations, model 01 sales with volumes (C160),
// returns referring to purchases (C113), transport documents of block D, and
// rows that only some sources take (ICMS-ST, cattle, a farmer's property,
// transport from Mato Grosso, rate differences, Fundersul).
TEST_P(CodigosBloco0, MonthWithManyCodes)
{
    Exec(R"SQL(
INSERT INTO korvo_mat.unidade_medida (codigo_unidade_medida, descricao) VALUES
    ('LT', 'Litro'), ('MT', 'Metro'), ('SC', 'Saco de 60 kg');
INSERT INTO korvo_mat.material (codigo_material, nome, unidade_medida, ncm, aliquota_icms_interno)
SELECT 9000 + g, 'Material ' || g, (ARRAY['UN', 'KG', 'CX', 'LT', 'MT', 'SC'])[1 + g % 6],
       '1006' || lpad(g::text, 4, '0'), 12 + g % 3 * 3
  FROM generate_series(1, 20) g;
INSERT INTO korvo_ven.produto (codigo_produto, codigo_material, descricao, principal)
SELECT 'Q' || (9000 + g), 9000 + g, 'Produto ' || g, 1 FROM generate_series(1, 10) g;
INSERT INTO korvo_mat.conversao_unidade (codigo_material, codigo_unidade_medida, fator_conversao)
SELECT 9000 + g, 'CX', 12 FROM generate_series(1, 20, 4) g;
INSERT INTO korvo_fis.observacao_livro (id_observacao_livro, descricao)
SELECT 10 + g, 'Observação do livro ' || g FROM generate_series(1, 5) g;
INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, id_entidade, modelo, serie, documento,
    data_emissao, data_saida_entrada, cod_sit, situacao_nfe, emitente, tipo_documento, categoria, registro_efd,
    gerar_registro_item, origem, chave_acesso, observacoes, id_observacao_livro, quantidade_volumes, peso_bruto,
    peso_liquido, placa, uf_placa, valor_total)
SELECT 70000 + g, 1, CASE WHEN g % 2 = 0 THEN 'S' ELSE 'E' END, (ARRAY[1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 201])[1 + g % 11],
       CASE WHEN g % 9 = 0 THEN '57' WHEN g % 6 = 0 THEN '01' ELSE '55' END, '2', 70000 + g,
       TIMESTAMP '2025-11-02 09:00' + (g % 27) * INTERVAL '1 day', TIMESTAMP '2025-11-02 15:00' + (g % 27) * INTERVAL '1 day',
       CASE WHEN g % 13 = 0 THEN '02' ELSE '00' END, CASE WHEN g % 13 = 0 THEN 'C' ELSE 'A' END,
       CASE WHEN g % 2 = 0 THEN 'P' ELSE 'T' END, CASE WHEN g % 2 = 0 THEN '1' ELSE '0' END, 1,
       CASE WHEN g % 9 = 0 THEN 'D100' ELSE 'C100' END, 1, 'NFE',
       '3525111122233300018155002' || lpad(g::text, 9, '0') || lpad(g::text, 10, '0'),
       CASE WHEN g % 4 = 0 THEN 'Observação do documento ' || g WHEN g % 4 = 1 THEN '   ' END,
       CASE WHEN g % 5 = 0 THEN 11 + g / 5 % 5 END, g % 4, 10 * g, 9 * g, 'ABC' || lpad(g::text, 4, '0'), 'SP', 100 * g
  FROM generate_series(1, 40) g;
INSERT INTO korvo_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_material, codigo_produto, descricao,
    ncm, unidade_medida, quantidade, valor_unitario, total_item, valor_contabil, cfop, cst_icms, base_calculo_icms,
    aliquota_icms, valor_icms)
SELECT 700000 + g * 10 + j, 70000 + g, j, 9001 + (g * 3 + j) % 20,
       CASE WHEN g % 2 = 0 AND (g * 3 + j) % 20 < 10 THEN 'Q' || (9001 + (g * 3 + j) % 20) END,
       'Item ' || g || '-' || j, NULL,
       CASE (g + j) % 4 WHEN 0 THEN '' WHEN 1 THEN NULL WHEN 2 THEN 'CX' ELSE ' LT ' END,
       j, 10, 10 * j, 10 * j,
       CASE WHEN g % 2 = 0 THEN (ARRAY[5101, 5102, 6102, 6108, 5405, 5910])[1 + (g + j) % 6]
            ELSE (ARRAY[1102, 2101, 2202, 2403, 1403])[1 + (g + j) % 5] END,
       '000', 10 * j, 18, 1.8 * j
  FROM generate_series(1, 40) g, generate_series(1, 3) j;
INSERT INTO korvo_nfe.nota_fiscal_devolucao (id_nota_fiscal_devolucao, id_nota_fiscal)
SELECT 70000 + g, 70000 + g - 1 FROM generate_series(4, 40, 8) g;
-- Rows of the sources with conditions of their own: ICMS-ST items, cattle
-- inputs under a receiving material, a farmer's property named by its input
-- documents, outputs carried by transport documents from Mato Grosso, rate
-- differences and Fundersul contributions under book observations.
UPDATE korvo_nfe.item_nota SET aliquota_icms_st = 18 WHERE id_nota_fiscal IN (70007, 70014, 70021, 70028);
INSERT INTO korvo_pec.especie_abate (codigo_especie, descricao, codigo_material_recebimento) VALUES (91, 'Bovino', 9015);
INSERT INTO korvo_pec.item_especie_nota (id_item_nota, codigo_especie) VALUES (700031, 91), (700092, 91);
INSERT INTO korvo_pec.propriedade_rural (id_propriedade_rural, id_entidade, nome, id_cidade, inscricao_produtor, cnpj)
VALUES (9901, 4, 'Fazenda do teste', 1, '123456789', NULL);
UPDATE korvo_nfe.nota_fiscal SET id_propriedade_rural = 9901 WHERE id_nota_fiscal IN (70003, 70025);
INSERT INTO korvo_mat.estado (uf, nome) SELECT 'MT', 'Mato Grosso' WHERE NOT EXISTS (SELECT 1 FROM korvo_mat.estado WHERE uf = 'MT');
INSERT INTO korvo_fin.cidade (id_cidade, nome, uf, codigo_municipio_ibge) VALUES (9902, 'Cuiabá', 'MT', 5103403);
UPDATE korvo_nfe.nota_fiscal SET sequencial_nota = id_nota_fiscal + 100000 WHERE id_nota_fiscal IN (70016, 70032);
INSERT INTO korvo_fis.cte (id_cte, codigo_empresa, sequencial_nota_saida, id_cidade_inicio_prestacao)
VALUES (9903, 1, 170016, 9902), (9904, 1, 170032, 9902);
-- Three documents without item records, so that only those sources name
-- their items' units (PC, AE and AS).
INSERT INTO korvo_mat.unidade_medida (codigo_unidade_medida, descricao) VALUES
    ('PC', 'Peça'), ('AE', 'Unidade de ajuste de entrada'), ('AS', 'Unidade de ajuste de saída');
UPDATE korvo_nfe.nota_fiscal SET gerar_registro_item = 0 WHERE id_nota_fiscal IN (70005, 70010, 70032);
UPDATE korvo_nfe.item_nota SET unidade_medida = 'PC' WHERE id_nota_fiscal = 70032 AND numero_item = 1;
UPDATE korvo_nfe.item_nota SET aliquota_icms_diferencial = 6, unidade_medida = 'AE'
 WHERE id_nota_fiscal IN (70005, 70015) AND numero_item = 1;
UPDATE korvo_nfe.nota_fiscal SET cod_ajuste_difal = 'SP70090207', categoria = 2 WHERE id_nota_fiscal = 70005;
UPDATE korvo_nfe.item_nota SET valor_fundersul = 3, unidade_medida = 'AS' WHERE id_nota_fiscal IN (70010, 70030) AND numero_item = 2;
-- Bar codes of the products, and the items' GTINs: a GTIN-14 of the product's
-- code, another GTIN-13, the product's own code, "SEM GTIN" in two cases, none.
UPDATE korvo_ven.produto SET codigo_barra = '78900000' || (codigo_material + 1000)::text WHERE codigo_produto LIKE 'Q%';
UPDATE korvo_nfe.item_nota SET gtin = CASE id_item_nota % 6
       WHEN 0 THEN '1' || left('78900000' || (codigo_material + 1000)::text, 12) || '7'
       WHEN 1 THEN '78911111' || (codigo_material + 1000)::text WHEN 2 THEN '78900000' || (codigo_material + 1000)::text
       WHEN 3 THEN 'SEM GTIN' WHEN 4 THEN ' sem gtin ' END
 WHERE id_nota_fiscal BETWEEN 70001 AND 70040;
)SQL");
    // Called after the inserts, because the generation inside it reads the month from the tables.
    Confere(GetParam());
    // Some conversion units with a bar code, where the layout has the field.
    EXPECT_EQ(barras0220_ > 0, LinhaLeiauteEFD(GetParam()).Desde("016")) << barras0220_;
    // The units that only the transport from Mato Grosso and the adjustment rows name.
    for (const char* unidade : {"PC", "AE", "AS"})
        EXPECT_TRUE(std::count(unidades_.begin(), unidades_.end(), unidade)) << unidade;
    // The lower bounds prove that the data above reached the lists; without them two equally empty
    // results would pass. This one needs more than one participant from C160 and C113 together.
    EXPECT_GE(participantes_, 2u);
    // Every fifth document has a book observation with code 11 + g / 5 % 5: 5 gives 12, 10 gives
    // 13 and 25 gives 11, so the codes 11 to 15 all occur and the bound of three leaves some room.
    EXPECT_GE(lista0460_, 3u);
    // Documents 4, 8 and so on up to 40 carry a real observation, ten in number, and none of them
    // falls on a cancelled one (13, 26 and 39). The bound allows no loss among them.
    EXPECT_GE(lista0450_, 10u);
    EXPECT_FALSE(HasFailure());
}

// The four codes reach each branch of the oracles: "019" and "018" take the newest forms, "016"
// the middle ones and "015" the oldest. Both tests of the fixture run once for each code.
INSTANTIATE_TEST_SUITE_P(Leiautes, CodigosBloco0, ::testing::Values("019", "018", "016", "015"));

namespace {

// Checks how repeated runs behave in one database session, with the generator's default layout. It
// looks at the units of 0190, since a document with a unit of its own shows by that code whether
// the run read it.
class CodigosDoMes : public korvo::test::GeradorEFDDemo {
protected:
    std::vector<std::string> Gera0190()
    {
        // A new generator for each call, gone when the function returns; whatever carries over
        // from one run to the next therefore lives in the database session.
        TGeradorEFD g;
        test::NovembroDoDemo(g, caminho_);
        EXPECT_TRUE(g.Executar().ArquivoGerado);
        std::vector<std::string> unidades;
        // Field 0 is the record's name and field 1 the unit's code.
        for (const std::string& l : DoRegistro(Linhas(g), "0190")) unidades.push_back(Campos(l)[1]);
        return unidades;
    }
    static bool Tem(const std::vector<std::string>& v, const std::string& x)
    {
        return std::find(v.begin(), v.end(), x) != v.end();
    }
};

} // namespace

// Each run of the same session reads the month anew: a unit that a sale of
// the month brings in between two runs is listed by the second, and gone from
// the third once the sale is removed.
TEST_F(CodigosDoMes, EachRunOfASessionReadsItsMonthAnew)
{
    // Besides showing that the unit is unknown at first, this run leaves the session with the
    // month as read before the sale, which is the state the second run must not reuse.
    EXPECT_FALSE(Tem(Gera0190(), "ZZ"));
    // The unit has to be registered as well as used, as 0190 lists only units found in the unit
    // table. The item takes the lowest material there is, so the test does not depend on a
    // particular code.
    Exec(R"SQL(
INSERT INTO korvo_mat.unidade_medida (codigo_unidade_medida, descricao) VALUES ('ZZ', 'Unidade da venda nova');
INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, id_entidade, modelo, serie, documento,
    data_emissao, data_saida_entrada, cod_sit, situacao_nfe, emitente, tipo_documento, categoria, registro_efd,
    gerar_registro_item, origem, valor_total)
VALUES (79001, 1, 'S', 2, '55', '3', 79001, TIMESTAMP '2025-11-20 10:00', TIMESTAMP '2025-11-20 10:00', '00', 'A',
        'P', '1', 1, 'C100', 1, 'NFE', 50);
INSERT INTO korvo_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_material, descricao, unidade_medida,
    quantidade, valor_unitario, total_item, valor_contabil, cfop, cst_icms, base_calculo_icms, aliquota_icms, valor_icms)
SELECT 790011, 79001, 1, min(codigo_material), 'Item novo', 'ZZ', 1, 50, 50, 50, 5102, '000', 50, 18, 9
  FROM korvo_mat.material;
)SQL");
    const auto segunda = Gera0190();
    EXPECT_TRUE(Tem(segunda, "ZZ"));
    // The items go before the document they refer to. The unit stays registered, so its absence
    // from the third file can only be due to the sale being gone.
    Exec("DELETE FROM korvo_nfe.item_nota WHERE id_nota_fiscal = 79001; "
         "DELETE FROM korvo_nfe.nota_fiscal WHERE id_nota_fiscal = 79001");
    const auto terceira = Gera0190();
    EXPECT_FALSE(Tem(terceira, "ZZ"));
    // Guards the check before it, which an empty list would satisfy too.
    EXPECT_FALSE(terceira.empty());
}

// The run gives the session's work memory back as it found it, the default
// and a larger setting of the host's alike.
TEST_F(CodigosDoMes, RunLeavesTheSessionsWorkMemoryAsItWas)
{
    // Read before the first run, as the value to return to; the test does not assume what the
    // server's default is.
    const std::string padrao = Scalar("SELECT current_setting('work_mem')");
    Gera0190();
    EXPECT_EQ(Scalar("SELECT current_setting('work_mem')"), padrao);
    // Set for the whole session and not for one transaction, as a host program would do, so the
    // next run meets a value other than the default and has to restore that one.
    Exec("SET work_mem = '200MB'");
    Gera0190();
    EXPECT_EQ(Scalar("SELECT current_setting('work_mem')"), "200MB");
}

// The month's tuples belong to the session that generates: another session
// has none of them, and its own run fills its own.
TEST_F(CodigosDoMes, MonthTuplesAreTheSessionsOwn)
{
    // This run fills the temporary table that the next check counts.
    const auto unidades = Gera0190();
    EXPECT_NE(Scalar("SELECT count(*) FROM pg_temp.efd_codigos_mes"), "0");
    // pg_temp stands for each session's own temporary schema, so the same name that has rows in
    // the first connection resolves to nothing in this one, and to_regclass returns NULL instead
    // of an error.
    PGconn* outra = OpenConnection();
    EXPECT_EQ(korvo::test::Scalar(outra, "SELECT to_regclass('pg_temp.efd_codigos_mes') IS NULL"), "t");
    EXPECT_FALSE(unidades.empty());
}

// The month's read takes the documents of the file's companies on the
// period's days, inputs by the later of entry and issue and outputs by their
// issue, whatever the company's other months: each case's item brings in a
// unit of its own.
TEST_F(CodigosDoMes, MonthReadTakesTheFilesCompaniesOnThePeriodsDays)
{
    // One document per case. `entrada` may be null and then goes into the insert as SQL NULL;
    // `listada` tells whether the file must name the unit.
    struct Caso {
        const char* unidade;
        int empresa;
        const char* tipo;
        const char* emissao;
        const char* entrada;
        bool listada;
    };
    // For inputs the later date decides: Y4, issued on 28 October and entered on 3 November,
    // counts in November, while Y5, entered on 2 December, does not. For outputs the entry date
    // has no say, which is why Y3 stays out despite its 1 November.
    const Caso casos[] = {
        {"Y1", 1, "S", "2025-11-30 23:30", "2025-11-30 23:30", true},   // the last day, to its end
        {"Y2", 1, "S", "2025-12-01 00:00", "2025-12-01 00:00", false},  // the day after
        {"Y3", 1, "S", "2025-10-31 23:59", "2025-11-01 08:00", false},  // an output's day is its issue
        {"Y4", 1, "E", "2025-10-28 10:00", "2025-11-03 10:00", true},   // an input issued before, entered in the month
        {"Y5", 1, "E", "2025-11-28 10:00", "2025-12-02 10:00", false},  // an input entered after the period
        {"Y6", 1, "E", "2025-11-05 10:00", nullptr, true},              // an input without its entry: by its issue
        {"Y7", 1, "S", "2024-11-12 10:00", "2024-11-12 10:00", false},  // the same month a year before
        {"Y8", 71, "S", "2025-11-10 10:00", "2025-11-10 10:00", true},  // another company of the establishment
        {"Y9", 72, "S", "2025-11-10 10:00", "2025-11-10 10:00", false}, // a company of another registration
    };
    // Both companies copy the CNPJ of company 1, but just 71 also copies its state registration.
    // The pair shows that the companies of a file are gathered by registration, since 72 differs
    // from 71 in nothing else that matters here.
    Exec("INSERT INTO korvo_fis.empresa (codigo_empresa, razao_social, cgc, inscricao_estadual, uf, cep, tipo_pessoa)"
         " SELECT 71, 'Filial do mesmo estabelecimento', cgc, inscricao_estadual, uf, cep, tipo_pessoa"
         "   FROM korvo_fis.empresa WHERE codigo_empresa = 1"
         " UNION ALL SELECT 72, 'Outra inscrição', cgc, '999999999999', uf, cep, tipo_pessoa"
         "   FROM korvo_fis.empresa WHERE codigo_empresa = 1");
    // Raised before use, so the cases get 79101 to 79109.
    int id = 79100;
    for (const Caso& c : casos) {
        ++id;
        // `saida` is a boolean written as SQL text; it is pasted into the CASE expressions below,
        // which derive the issuer, the document type and the CFOP from it.
        const std::string s = std::to_string(id), saida = std::string(c.tipo) == "S" ? "true" : "false";
        const std::string entrada = c.entrada ? "TIMESTAMP '" + std::string(c.entrada) + "'" : "NULL";
        // The item's id is the document's with a 1 added at the end, 791011 for 79101, which keeps
        // it unique among the cases. Apart from company, kind, dates and unit the documents are
        // alike, so a wrong result points to one of those.
        Exec("INSERT INTO korvo_mat.unidade_medida (codigo_unidade_medida, descricao) VALUES ('" + std::string(c.unidade) + "', 'Unidade do caso');"
             "INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, id_entidade, modelo, serie, documento,"
             "    data_emissao, data_saida_entrada, cod_sit, situacao_nfe, emitente, tipo_documento, categoria, registro_efd,"
             "    gerar_registro_item, origem, valor_total)"
             " VALUES (" + s + ", " + std::to_string(c.empresa) + ", '" + c.tipo + "', 2, '55', '3', " + s + ", TIMESTAMP '" + c.emissao +
             "', " + entrada + ", '00', 'A', CASE WHEN " + saida + " THEN 'P' ELSE 'T' END,"
             " CASE WHEN " + saida + " THEN '1' ELSE '0' END, 1, 'C100', 1, 'NFE', 50);"
             "INSERT INTO korvo_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_material, descricao, unidade_medida,"
             "    quantidade, valor_unitario, total_item, valor_contabil, cfop, cst_icms, base_calculo_icms, aliquota_icms, valor_icms)"
             " SELECT " + s + "1, " + s + ", 1, min(codigo_material), 'Item do caso', '" + c.unidade + "', 1, 50, 50, 50,"
             " CASE WHEN " + saida + " THEN 5102 ELSE 1102 END, '000', 50, 18, 9 FROM korvo_mat.material");
    }
    // A single run after all inserts, so that the listed and the unlisted cases are judged in the
    // same file.
    const auto unidades = Gera0190();
    // Compares presence with expectation in both directions, and the unit in the message tells
    // which case failed.
    for (const Caso& c : casos) EXPECT_EQ(Tem(unidades, c.unidade), c.listada) << c.unidade;
}
