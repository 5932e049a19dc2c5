// The participant queries of block 0 (0150 and its candidates).
#include "efd/engine/U_GeradorEFD.h"
#include "efd/engine/U_GeradorEFD_Bloco0_Sql.h"

namespace korvo {

namespace {

// One candidate row of a participant entity en; the document's CNPJ or CPF
// (doc) decides the two document columns.
static std::string Participante(const std::string& codpart, const std::string& cnpj, const std::string& cpf, const std::string& ie, const std::string& codmun, const std::string& origem, const std::string& cliente)
{
    return " SELECT " + codpart + " cod_part, substr(btrim(en.nome), 1, 100) nome,"
        " to_char(COALESCE(en.codigo_pais, 1058), 'FM00000') cod_pais, " + cnpj + " cnpj, " + cpf + " cpf,"
        " COALESCE(NULLIF(translate(" + ie + ", '.-', ''), ''), ' ') ie, " + codmun + " cod_mun, ' ' suframa,"
        " btrim(en.endereco) \"END\", substr(btrim(en.numero), 1, 10) num, en.tipo_pessoa tipo, btrim(en.uf) uf,"
        " " + origem + " origem, btrim(en.bairro) bairro, " + cliente + " codigo_cliente, en.id_entidade";
}

static std::string DocNota()
{
    return "translate(COALESCE(NULLIF(v.cnpj_cpf_dest, ''), en.cpf_cnpj), '.-/', '')";
}
static std::string DocEntidade()
{
    return "translate(en.cpf_cnpj, '.-/', '')";
}
// A company's registration as stored, exempt as blank; any other
// participant's registration given by `outro`.
static std::string IeEmpresaOu(const std::string& outro)
{
    return "CASE WHEN upper(btrim(en.rg_inscricao)) = 'ISENTO' THEN ' '"
        " WHEN en.tipo_pessoa = 'J' THEN translate(en.rg_inscricao, '/', '') ELSE " + outro + " END";
}
static std::string IeParticipante()
{
    return IeEmpresaOu("' '");
}
// A farmer's producer registration: of the property registered under the
// CNPJ the farmer sells with, and of a property that meets a condition.
static std::string IePecuarista()
{
    return "(SELECT min(pr.inscricao_produtor) FROM korvo_pec.propriedade_rural pr"
        " JOIN korvo_pec.pecuarista pc ON pc.id_entidade = pr.id_entidade"
        " WHERE pr.id_entidade = en.id_entidade AND korvo.so_numero(pr.cnpj) = korvo.so_numero(pc.cnpj))";
}
static std::string IePropriedade(const std::string& condicao)
{
    return "(SELECT min(pr.inscricao_produtor) FROM korvo_pec.propriedade_rural pr WHERE " + condicao + ")";
}
// The property an input document names.
static std::string PropriedadeDocumento()
{
    return "pr.id_propriedade_rural = (SELECT nf.id_propriedade_rural FROM korvo_nfe.nota_fiscal nf"
        " WHERE nf.id_nota_fiscal = v.id_nota_fiscal)";
}
static std::string IeProdutor(const std::string& propriedade)
{
    return IeEmpresaOu("COALESCE(" + IePecuarista() + ", " + IePropriedade(propriedade) + ", ' ')");
}
static std::string MunParticipante()
{
    return "CASE WHEN en.tipo_pessoa = 'E' THEN ' ' ELSE to_char(en.codigo_municipio, 'FM0000000') END";
}
static std::string PaisAgencia()
{
    return "COALESCE(CAST(NULLIF(korvo.so_numero(pa.codigo_bacen), '') AS numeric), 1058)";
}
static std::string Cliente()
{
    return "(SELECT min(cl.codigo_cliente)::text FROM korvo_fin.cliente cl WHERE cl.id_entidade = en.id_entidade)";
}

// The participants of the received documents, the document's CNPJ or CPF
// and the registration decided by the columns given, from the month's
// participant tuples.
static std::string ParticipantesRecebidos(const std::string& cnpj, const std::string& cpf, const std::string& ie)
{
    return Participante("v.cod_part", cnpj, cpf, ie, MunParticipante(), "btrim(v.origem)", Cliente())
        + "  FROM (SELECT DISTINCT v.cod_part, v.cnpj_cpf_dest, v.origem, v.id_entidade, v.id_propriedade_rural"
        "          FROM" + CodigosMes() + "v WHERE v.lista = 'P' AND v.part_e) v"
        "  JOIN korvo_ven.entidade en ON en.id_entidade = v.id_entidade";
}
// The participants of the issued documents.
static std::string ParticipantesEmitidos(const std::string& ie)
{
    return Participante("v.cod_part", "CASE WHEN en.tipo_pessoa = 'J' THEN " + DocNota() + " ELSE ' ' END", "CASE WHEN en.tipo_pessoa = 'F' THEN " + DocNota() + " ELSE ' ' END", ie, MunParticipante(), "btrim(v.origem)", Cliente())
        + "  FROM (SELECT DISTINCT v.cod_part, v.cnpj_cpf_dest, v.inscricao_estadual_dest, v.origem, v.id_entidade"
        "          FROM" + CodigosMes() + "v WHERE v.lista = 'P' AND v.part_s) v"
        "  JOIN korvo_ven.entidade en ON en.id_entidade = v.id_entidade";
}
// The suppliers of the fixed assets of CIAP.
static std::string ParticipantesBens(const std::string& ie, const TLeiauteEFD& l)
{
    return Participante("v.cod_part", "CASE WHEN en.tipo_pessoa = 'J' THEN " + DocEntidade() + " ELSE ' ' END", "CASE WHEN en.tipo_pessoa = 'F' THEN " + DocEntidade() + " ELSE ' ' END", ie, MunParticipante(), "btrim(v.origem)", Cliente())
        + "  FROM korvo_fis.bem b"
        "  JOIN korvo_mat.item_entrada ie ON ie.sequencial_item_entrada = b.sequencial_item_entrada"
        "  JOIN korvo_fis.v_nota_entrada_icms v ON v.id_item_nota = ie.id_item_nota"
        "  JOIN korvo_ven.entidade en ON en.id_entidade = v.id_entidade"
        " WHERE" + BemCiap("b", l) + SeEscrito(l, {"G130"});
}
static std::string CnpjPeloTamanho()
{
    return "CASE WHEN length(" + DocNota() + ") = 14 THEN " + DocNota() + " ELSE ' ' END";
}
static std::string CpfPeloTamanho()
{
    return "CASE WHEN length(" + DocNota() + ") < 14 THEN " + DocNota() + " ELSE ' ' END";
}
// A person's registration from the raiser's own property only (3.0.6 and 3.0.3).
static std::string IeSoPecuarista()
{
    return IeEmpresaOu("COALESCE(" + IePecuarista() + ", ' ')");
}

std::string SqlInscricao0150(const TCatalogoEFD& c)
{
    const TLeiauteEFD& l = c.Leiaute();
    // From "016" a person's registration also from the property the document
    // names or its recipient registration; 3.0.6 and 3.0.3 take the raiser's
    // own property of received documents alone, and none elsewhere.
    const std::string recebidos =
        l.Desde("016") ? ParticipantesRecebidos(CnpjPeloTamanho(), CpfPeloTamanho(), IeProdutor("pr.id_propriedade_rural = v.id_propriedade_rural"))
        : l.Desde("015") ? ParticipantesRecebidos(CnpjPeloTamanho(), CpfPeloTamanho(), IeSoPecuarista())
        // 3.0.3: a legal entity's number is its CNPJ whatever its length; a CPF only of a person's shorter number.
        : ParticipantesRecebidos("CASE WHEN en.tipo_entidade = 'J' OR length(" + DocNota() + ") = 14 THEN "
                                      "btrim(" + DocNota() + ") ELSE ' ' END", "CASE WHEN en.tipo_entidade = 'F' AND length(" + DocNota() + ") < 14 THEN "
                                      + DocNota() + " ELSE ' ' END", IeSoPecuarista());
    const std::string emitidos =
        l.Desde("016") ? ParticipantesEmitidos(IeProdutor("pr.inscricao_produtor = v.inscricao_estadual_dest"))
                       : ParticipantesEmitidos(IeParticipante());
    const std::string bens =
        l.Desde("016")
            ? ParticipantesBens(IeEmpresaOu("COALESCE(" + IePropriedade(PropriedadeDocumento()) + ", ' ')"), l)
            : ParticipantesBens(IeParticipante(), l);
    return "SELECT DISTINCT ON (cod_part) * FROM (" + recebidos + " UNION" + emitidos + " UNION" + bens +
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

const char* const kRegistro0150 =
    "SELECT * FROM (SELECT DISTINCT '0150' reg, id_entidade_dest cod_part, nome_dest nome, codigo_pais_dest cod_pais,"
    " cnpj_dest cnpj, cpf_dest cpf, inscricao_estadual_dest ie, codigo_municipio_dest cod_mun,"
    " suframa_dest suframa, logradouro_dest \"END\", numero_dest num, ' ' compl, bairro_dest bairro,"
    " tipo_dest tipo, codigo_cliente"
    "  FROM korvo_nfe.temp_inscricao_estadual_0150) p"
    " ORDER BY lpad(cod_part, 60, '0'), cod_part";

} // namespace

void DefinirConsultasBloco0Participantes(TCatalogoEFD& c)
{
    c.Definir("Q_Inscricao_0150", SqlInscricao0150(c));
    c.Definir("Q_Limpar_Inscricao_0150", "DELETE FROM korvo_nfe.temp_inscricao_estadual_0150");
    c.Definir("Q_Incluir_Inscricao_0150",
              "INSERT INTO korvo_nfe.temp_inscricao_estadual_0150 (inscricao_estadual_dest, tipo_dest,"
              " id_entidade_dest, nome_dest, codigo_pais_dest, cnpj_dest, cpf_dest, codigo_municipio_dest,"
              " suframa_dest, logradouro_dest, numero_dest, bairro_dest, codigo_cliente)"
              " SELECT * FROM unnest(CAST(:INSCRICAO_ESTADUAL_DEST AS text[]), CAST(:TIPO_DEST AS text[]),"
              " CAST(:ID_ENTIDADE_DEST AS text[]), CAST(:NOME_DEST AS text[]), CAST(:CODIGO_PAIS_DEST AS text[]),"
              " CAST(:CNPJ_DEST AS text[]), CAST(:CPF_DEST AS text[]), CAST(:CODIGO_MUNICIPIO_DEST AS text[]),"
              " CAST(:SUFRAMA_DEST AS text[]), CAST(:LOGRADOURO_DEST AS text[]), CAST(:NUMERO_DEST AS text[]),"
              " CAST(:BAIRRO_DEST AS text[]), CAST(:CODIGO_CLIENTE AS text[]))");
    c.Definir("Q_Registro0150", kRegistro0150);
    // Entities and materials that records name by their codes, looked up
    // for the participant and item keys.
    c.Definir("Q_EntidadeDoCodigo", "SELECT en.id_entidade FROM korvo_ven.entidade en"
                                " WHERE en.codigo_entidade = CAST(:codigo AS numeric)");
    c.Definir("Q_MaterialE113", "SELECT m.codigo_material, m.unidade_medida FROM korvo_mat.material m"
                                " WHERE m.codigo_material = CAST(:codigo AS numeric)");
}

} // namespace korvo
