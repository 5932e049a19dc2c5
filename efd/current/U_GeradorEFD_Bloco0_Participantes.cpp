// The participant queries of block 0 (0150 and its candidates).
#include "efd/current/U_GeradorEFD.h"
#include "efd/current/U_GeradorEFD_Bloco0_Sql.h"

namespace korvo {

namespace {

// One candidate row of a participant entity en; the document's CNPJ or CPF
// (doc) decides the two document columns.
#define EFD_PARTICIPANTE(codpart, cnpj, cpf, ie, codmun, origem, cliente) \
    " SELECT " codpart " cod_part, substr(btrim(en.nome), 1, 100) nome," \
    " to_char(COALESCE(en.codigo_pais, 1058), 'FM00000') cod_pais, " cnpj " cnpj, " cpf " cpf," \
    " COALESCE(NULLIF(translate(" ie ", '.-', ''), ''), ' ') ie, " codmun " cod_mun, ' ' suframa," \
    " btrim(en.endereco) \"END\", substr(btrim(en.numero), 1, 10) num, en.tipo_pessoa tipo, btrim(en.uf) uf," \
    " " origem " origem, btrim(en.bairro) bairro, " cliente " codigo_cliente, en.id_entidade"

// Document number for branches with a note v: the note's own number, or the entity's when that is
// null or empty. The empty third argument makes translate delete dots, dashes and slashes, so an
// 18-character formatted CNPJ shrinks to the 14 digits that the length test expects.
#define EFD_DOC_NOTA "translate(COALESCE(NULLIF(v.cnpj_cpf_dest, ''), en.cpf_cnpj), '.-/', '')"
#define EFD_DOC_ENTIDADE "translate(en.cpf_cnpj, '.-/', '')"
// Only entities of type J keep a registration, and ISENTO becomes a blank. Slashes go here, dots
// and dashes in EFD_PARTICIPANTE: 12.345/6 becomes 12.3456 and then 123456.
#define EFD_IE_PARTICIPANTE \
    "CASE WHEN upper(btrim(en.rg_inscricao)) = 'ISENTO' THEN ' '" \
    " WHEN en.tipo_pessoa = 'J' THEN translate(en.rg_inscricao, '/', '') ELSE ' ' END"
// Seven digits with leading zeros kept, or a blank for type E.
#define EFD_MUN_PARTICIPANTE \
    "CASE WHEN en.tipo_pessoa = 'E' THEN ' ' ELSE to_char(en.codigo_municipio, 'FM0000000') END"
// The smallest client code, as text, so an entity with several clients still yields one row; null
// when it has none.
#define EFD_CLIENTE \
    "(SELECT min(cl.codigo_cliente)::text FROM korvo_fin.cliente cl WHERE cl.id_entidade = en.id_entidade)"

// Candidates come from incoming notes, outgoing notes other than model 65, the entry notes of
// fixed assets and the entities listed under key 13. DISTINCT ON then keeps one row per cod_part,
// the one whose origem sorts first, which is why the ORDER BY must start with cod_part. The
// branches share EFD_PARTICIPANTE because UNION matches columns by position. The key 13 subselect
// has the form that LeDoTemp recognises and swaps for staged codes.
const char* const kInscricao0150 =
    "SELECT DISTINCT ON (cod_part) * FROM ("
    EFD_PARTICIPANTE("v.cod_part",
                     "CASE WHEN length(" EFD_DOC_NOTA ") = 14 THEN " EFD_DOC_NOTA " ELSE ' ' END",
                     "CASE WHEN length(" EFD_DOC_NOTA ") < 14 THEN " EFD_DOC_NOTA " ELSE ' ' END",
                     EFD_IE_PARTICIPANTE, EFD_MUN_PARTICIPANTE, "btrim(v.origem)", EFD_CLIENTE)
    "  FROM korvo_fis.v_nota_entrada_icms v JOIN korvo_ven.entidade en ON en.id_entidade = v.id_entidade"
    " WHERE v.codigo_empresa" EFD_EMPRESAS " AND v.registro_efd IN ('C100', 'C500', 'D100', 'D500')"
    "   AND " EFD_DIA_ENTRADA("v") EFD_NO_PERIODO " AND" EFD_NAO_VOID("v")
    " UNION"
    EFD_PARTICIPANTE("v.cod_part",
                     "CASE WHEN en.tipo_pessoa = 'J' THEN " EFD_DOC_NOTA " ELSE ' ' END",
                     "CASE WHEN en.tipo_pessoa = 'F' THEN " EFD_DOC_NOTA " ELSE ' ' END",
                     EFD_IE_PARTICIPANTE, EFD_MUN_PARTICIPANTE, "btrim(v.origem)", EFD_CLIENTE)
    "  FROM korvo_fis.v_nota_saida_icms v JOIN korvo_ven.entidade en ON en.id_entidade = v.id_entidade"
    " WHERE v.codigo_empresa" EFD_EMPRESAS " AND v.registro_efd IN ('C100', 'C500', 'D100', 'D500')"
    "   AND v.modelo <> '65' AND " EFD_DIA_SAIDA("v") EFD_NO_PERIODO " AND" EFD_NAO_VOID("v")
    " UNION"
    EFD_PARTICIPANTE("v.cod_part",
                     "CASE WHEN en.tipo_pessoa = 'J' THEN " EFD_DOC_ENTIDADE " ELSE ' ' END",
                     "CASE WHEN en.tipo_pessoa = 'F' THEN " EFD_DOC_ENTIDADE " ELSE ' ' END",
                     EFD_IE_PARTICIPANTE, EFD_MUN_PARTICIPANTE, "btrim(v.origem)", EFD_CLIENTE)
    "  FROM korvo_fis.bem b"
    "  JOIN korvo_mat.item_entrada ie ON ie.sequencial_item_entrada = b.sequencial_item_entrada"
    "  JOIN korvo_fis.v_nota_entrada_icms v ON v.id_item_nota = ie.id_item_nota"
    "  JOIN korvo_ven.entidade en ON en.id_entidade = v.id_entidade"
    " WHERE" EFD_BEM_CIAP("b")
    " UNION"
    EFD_PARTICIPANTE("en.codigo_entidade::text",
                     "CASE WHEN en.tipo_pessoa = 'J' THEN " EFD_DOC_ENTIDADE " ELSE ' ' END",
                     "CASE WHEN en.tipo_pessoa = 'F' THEN " EFD_DOC_ENTIDADE " ELSE ' ' END",
                     "CASE WHEN en.tipo_pessoa = 'J' THEN " EFD_IE_PARTICIPANTE " ELSE ' ' END",
                     "to_char(COALESCE(ci.codigo_municipio_ibge, en.codigo_municipio), 'FM0000000')", "'FE'",
                     EFD_CLIENTE)
    "  FROM korvo_ven.entidade en"
    "  LEFT JOIN korvo_fin.cep ce ON ce.cep = replace(en.cep, '-', '')"
    "  LEFT JOIN korvo_fin.cidade ci ON ci.id_cidade = ce.id_cidade"
    " WHERE en.id_entidade IN (SELECT numero FROM korvo.clausula_in WHERE chave = 13)"
    ") p ORDER BY cod_part, origem";

// Padding to 60 characters sorts numeric codes by value, so 9 comes before 10, and the bare code
// then separates 7 from 007. The outer select is needed because SELECT DISTINCT cannot be ordered
// by an expression outside its own list.
const char* const kRegistro0150 =
    "SELECT * FROM (SELECT DISTINCT '0150' reg, id_entidade_dest cod_part, nome_dest nome, codigo_pais_dest cod_pais,"
    " cnpj_dest cnpj, cpf_dest cpf, inscricao_estadual_dest ie, codigo_municipio_dest cod_mun,"
    " suframa_dest suframa, logradouro_dest \"END\", numero_dest num, ' ' compl, bairro_dest bairro,"
    " tipo_dest tipo, codigo_cliente"
    "  FROM korvo_nfe.temp_inscricao_estadual_0150) p"
    " ORDER BY lpad(cod_part, 60, '0'), cod_part";

} // namespace

// The four queries share one work table: empty it, read the candidates, insert the chosen rows,
// then read the finished 0150 records.
void DefinirConsultasBloco0Participantes(TCatalogoEFD& c)
{
    c.Definir("Q_Inscricao_0150", kInscricao0150);
    // Must run before a new fill, because Q_Registro0150 has no filter and would also return rows
    // left from an earlier one.
    c.Definir("Q_Limpar_Inscricao_0150", "DELETE FROM korvo_nfe.temp_inscricao_estadual_0150");
    // ID_ENTIDADE_DEST must carry the participant code, since Q_Registro0150 reads that column
    // back as cod_part.
    c.Definir("Q_Incluir_Inscricao_0150",
              "INSERT INTO korvo_nfe.temp_inscricao_estadual_0150 (inscricao_estadual_dest, tipo_dest,"
              " id_entidade_dest, nome_dest, codigo_pais_dest, cnpj_dest, cpf_dest, codigo_municipio_dest,"
              " suframa_dest, logradouro_dest, numero_dest, bairro_dest, codigo_cliente)"
              " VALUES (:INSCRICAO_ESTADUAL_DEST, :TIPO_DEST, :ID_ENTIDADE_DEST, :NOME_DEST, :CODIGO_PAIS_DEST,"
              " :CNPJ_DEST, :CPF_DEST, :CODIGO_MUNICIPIO_DEST, :SUFRAMA_DEST, :LOGRADOURO_DEST, :NUMERO_DEST,"
              " :BAIRRO_DEST, :CODIGO_CLIENTE)");
    c.Definir("Q_Registro0150", kRegistro0150);
}

} // namespace korvo
