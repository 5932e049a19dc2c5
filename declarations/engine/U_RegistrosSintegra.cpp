// The Sintegra registers: each one's fields declared once and the query that
// formats them. Every field is a column CAMPOnn of its query.
#include "declarations/engine/U_RegistrosSintegra.h"
#include "core/Exceptions.h"
#include "declarations/engine/U_FormatosDeclaracao.h"

#include <map>

namespace korvo {

namespace {

using declaracao::NotaValida;
using declaracao::PessoaFisica;
using sql::NoPeriodoSemiAberto;

// The messages name a field by its number in the register; Reg adds the
// manual's name of it.
TCampoFixo C(int n, TCampoFixo campo)
{
    const std::string numero = (n < 10 ? "0" : "") + std::to_string(n);
    campo.Nome = "CAMPO" + numero;
    campo.Rotulo = numero;
    return campo;
}

// A register of the manual of Convênio ICMS 57/95: its fields with the names the manual gives them.
TRegistroFixo Reg(const char* nome, std::vector<TCampoFixo> campos, std::initializer_list<const char*> nomes)
{
    size_t i = 0;
    for (const char* n : nomes) {
        if (i >= campos.size()) throw ERegistroFixo(std::string("Registro ") + nome + ": nomes demais.");
        campos[i].Rotulo += std::string(" (") + n + ")";
        ++i;
    }
    return TRegistroFixo(nome, std::move(campos));
}

// The date of a register that also carries cancelled documents, whose date is zeros.
TCampoFixo DZ(int n)
{
    TCampoFixo c = C(n, CampoData("", "YYYYMMDD"));
    c.DataZerada = true;
    return c;
}
// The date of a register that may lack it (export data): blanks then.
TCampoFixo DB(int n)
{
    TCampoFixo c = C(n, CampoData("", "YYYYMMDD"));
    c.DataEmBranco = true;
    return c;
}
TCampoFixo T(int n, int largura) { return C(n, CampoTexto("", largura)); }
TCampoFixo N(int n, int largura) { return C(n, CampoNumero("", largura)); }
TCampoFixo V(int n, int largura) { return C(n, CampoValor("", largura)); }
TCampoFixo D(int n) { return C(n, CampoData("", "YYYYMMDD")); }
TCampoFixo F(int n, const std::string& constante) { return C(n, CampoFixo("", constante)); }

// The item rows of the period's documents of the company group with their
// Sintegra flags: outputs by emission date, entries by entry date, each
// branch under its movement flag, with the partner-state filter.
const std::string kColunas = R"(v.id_nota_fiscal, v.sequencial_nota, v.codigo_empresa, v.id_entidade, v.tipo_entidade,
        )" + PessoaFisica("v.tipo_entidade", "v.tipo_pessoa") + R"( AS pessoa_fisica,
        v.cpf_cnpj, v.rg_inscricao, v.uf, v.especie, v.modelo, v.serie, CAST(v.documento AS text) AS documento,
        CAST(trunc(v.cfop) AS integer) AS cfop, COALESCE(v.aliquota_icms, 0) AS aliquota, COALESCE(v.aliquota_ipi, 0) AS aliquota_ipi,
        v.situacao_nfe, v.data_emissao, v.codigo_material, v.codigo_produto, v.descricao, v.ncm, v.unidade_medida,
        v.quantidade, v.valor_unitario, v.total_item, v.valor_desconto, v.despesas_acessorias, v.valor_frete, v.valor_contabil,
        v.base_calculo_icms, v.valor_icms, v.valor_icms_isentas, v.valor_icms_outras, v.base_calculo_icms_st, v.valor_icms_st,
        v.vlr_ipi_item, v.valor_ipi_isentas, v.valor_ipi_outras, v.cst_icms, v.isenta_valor_contabil, v.valor_total,
        v.numero_item, v.uf_empresa, v.emitente, COALESCE(v.situacao_nfe, ' ') IN ('C', 'G') AS cancelada,
        v.id_item_nota, v.registro_50, v.registro_51, v.registro_53, v.registro_54, v.registro_61, v.registro_70,
        v.registro_71, v.registro_75, v.registro_76, v.registro_77, v.registro_85, v.registro_86, v.registro_88,
        v.registro_88st, v.tipo_registro_54, v.tipo_registro_75, v.tipo_registro_76, v.tipo_registro_77,
        v.tipo_registro_88, v.incide_ipi, v.nota_complemento, v.operacao_categoria, v.registro_88_grf,
        v.aliquota_reducao_icms
)";

// Inlined into each of its uses, so that a register's filters reach the
// month's rows instead of a stored copy of all of them. The group's
// companies are read once, as a list: as a join the planner may call the
// group's function again for every item row. Without a partner state, the
// state filter reads as one the planner knows every row passes (a state
// equal to itself it took for a rare one, and scanned the month once per
// partner).
std::string Documentos(bool restricaoGrf)
{
    return std::string("WITH d AS NOT MATERIALIZED (\n"
                       " SELECT 'S' AS origem, 'SAÍDA' AS origem_texto, v.data_emissao AS data, ") +
           kColunas +
           R"(   FROM korvo_fis.v_sintegra_nota_item v
  WHERE v.tipo_nota = 'S'
    AND v.codigo_empresa = ANY (ARRAY(SELECT pkg_sintegra.grupo(:CODIGO_EMPRESA)))
    AND )" + NoPeriodoSemiAberto("v.data_emissao") + R"(
    AND CAST(:SAIDA AS text) = 'S'
    AND (COALESCE(CAST(:UF AS text), '') = '' AND v.uf IS NOT NULL OR v.uf = CAST(:UF AS text))
 UNION ALL
 SELECT 'E', 'ENTRADA', v.data_saida_entrada, )" +
           kColunas +
           R"(   FROM korvo_fis.v_sintegra_nota_item v
  WHERE v.tipo_nota = 'E'
    AND v.codigo_empresa = ANY (ARRAY(SELECT pkg_sintegra.grupo(:CODIGO_EMPRESA)))
    AND )" + NoPeriodoSemiAberto("v.data_saida_entrada") + R"(
    AND CAST(:ENTRADA AS text) = 'S'
    AND (COALESCE(CAST(:UF AS text), '') = '' AND v.uf IS NOT NULL OR v.uf = CAST(:UF AS text))
)" + (restricaoGrf ? "    AND (CAST(:REGISTRO_88_GRF AS integer) <> 1 OR v.registro_88_grf = 1)\n" : "") +
           ")\n";
}

// The registers with the GRF option off produce rows only when the inverse switch is 1.
const char* const kSemGrf = "CAST(:REGISTRO_88_GRF AS integer) = 1";

// ---- declared fields -------------------------------------------------------

// Registers 10 and 90 carry the declarant's CNPJ and registration, whose
// check digits the state's validator computes; the manual's CNPJ is numeric
// (an alphanumeric one is refused by the field).
const char* const kInformeCnpj = "Informe o CNPJ da empresa no seu cadastro.";
const char* const kInformeInscricao = "Informe a inscrição estadual da empresa no seu cadastro.";

const TRegistroFixo r10 = Reg("10", {F(1, "10"), Exige(N(2, 14), kInformeCnpj), Exige(T(3, 14), kInformeInscricao),
                                     Exige(T(4, 35), "Informe a razão social da empresa no seu cadastro."),
                                     Exige(T(5, 30), "Informe a cidade da empresa no seu cadastro."),
                                     Exige(T(6, 2), "Informe a UF da empresa no seu cadastro."), N(7, 10), D(8), D(9),
                                     F(10, "3"), N(11, 1), N(12, 1)},
                               {"Tipo", "CNPJ/MF", "Inscrição Estadual", "Nome do Contribuinte", "Município",
                                "Unidade da Federação", "Fax", "Data inicial", "Data final",
                                "Código da identificação do convênio", "Código da identificação da natureza das operações",
                                "Código da finalidade do arquivo"});
const TRegistroFixo r11 = Reg("11", {F(1, "11"), Exige(T(2, 34), "Informe o endereço da empresa no seu cadastro."),
                                     F(3, "00000"), T(4, 22), T(5, 15),
                                     Exige(T(6, 8), "Informe o CEP da empresa no seu cadastro."), T(7, 28), N(8, 12)},
                               {"Tipo", "Logradouro", "Número", "Complemento", "Bairro", "CEP", "Nome do contato",
                                "Telefone"});
const TRegistroFixo r50 = Reg("50", {F(1, "50"), N(2, 14), T(3, 14), DZ(4), T(5, 2), N(6, 2), T(7, 3), N(8, 6), N(9, 4),
                                     T(10, 1), V(11, 13), V(12, 13), V(13, 13), V(14, 13), V(15, 13), N(16, 4), T(17, 1)},
                               {"Tipo", "CNPJ", "Inscrição Estadual", "Data de emissão ou recebimento",
                                "Unidade da Federação", "Modelo", "Série", "Número", "CFOP", "Emitente", "Valor total",
                                "Base de cálculo do ICMS", "Valor do ICMS", "Isenta ou não-tributada", "Outras",
                                "Alíquota", "Situação"});
const TRegistroFixo r51 = Reg("51", {F(1, "51"), N(2, 14), T(3, 14), DZ(4), T(5, 2), T(6, 3), N(7, 6), N(8, 4), V(9, 13),
                                     V(10, 13), V(11, 13), V(12, 13), T(13, 20), T(14, 1)},
                               {"Tipo", "CNPJ", "Inscrição Estadual", "Data de emissão ou recebimento",
                                "Unidade da Federação", "Série", "Número", "CFOP", "Valor total", "Valor do IPI",
                                "Isenta ou não-tributada do IPI", "Outras do IPI", "Brancos", "Situação"});
const TRegistroFixo r53 = Reg("53", {F(1, "53"), N(2, 14), T(3, 14), DZ(4), T(5, 2), N(6, 2), T(7, 3), N(8, 6), N(9, 4),
                                     T(10, 1), V(11, 13), V(12, 13), F(13, "0000000000000"), T(14, 1), T(15, 30)},
                               {"Tipo", "CNPJ", "Inscrição Estadual", "Data de emissão ou recebimento",
                                "Unidade da Federação", "Modelo", "Série", "Número", "CFOP", "Emitente",
                                "Base de cálculo do ICMS substituição tributária", "ICMS retido", "Despesas acessórias",
                                "Situação", "Código da antecipação e brancos"});
const TRegistroFixo r54 = Reg("54", {F(1, "54"), N(2, 14), N(3, 2), T(4, 3), N(5, 6), N(6, 4), T(7, 3), N(8, 3), T(9, 14),
                                     V(10, 11), V(11, 12), V(12, 12), V(13, 12), V(14, 12), V(15, 12), N(16, 4)},
                               {"Tipo", "CNPJ", "Modelo", "Série", "Número", "CFOP", "CST", "Número do item",
                                "Código do produto ou serviço", "Quantidade", "Valor do produto",
                                "Valor do desconto / despesa acessória", "Base de cálculo do ICMS",
                                "Base de cálculo do ICMS para substituição tributária", "Valor do IPI",
                                "Alíquota do ICMS"});
const TRegistroFixo r61 = Reg("61", {F(1, "61"), T(2, 14), T(3, 14), D(4), F(5, "02"), T(6, 3), T(7, 2), N(8, 6), N(9, 6),
                                     V(10, 13), V(11, 13), V(12, 12), V(13, 13), V(14, 13), N(15, 4), T(16, 1)},
                               {"Tipo", "Brancos", "Brancos", "Data de emissão", "Modelo", "Série", "Subsérie",
                                "Número inicial de ordem", "Número final de ordem", "Valor total",
                                "Base de cálculo do ICMS", "Valor do ICMS", "Isenta ou não-tributadas", "Outras",
                                "Alíquota", "Branco"});
const TRegistroFixo r70 = Reg("70", {F(1, "70"), N(2, 14), T(3, 14), D(4), T(5, 2), N(6, 2), T(7, 1), T(8, 2), N(9, 6),
                                     N(10, 4), V(11, 13), V(12, 14), V(13, 14), V(14, 14), V(15, 14), N(16, 1), T(17, 1)},
                               {"Tipo", "CNPJ", "Inscrição Estadual", "Data de emissão ou utilização",
                                "Unidade da Federação", "Modelo", "Série", "Subsérie", "Número", "CFOP",
                                "Valor total do documento fiscal", "Base de cálculo do ICMS", "Valor do ICMS",
                                "Isenta ou não tributada", "Outras", "Modalidade do frete", "Situação"});
const TRegistroFixo r71 = Reg("71", {F(1, "71"), N(2, 14), T(3, 14), D(4), T(5, 2), F(6, "08"), T(7, 1), T(8, 2), N(9, 6),
                                     T(10, 2), N(11, 14), T(12, 14), T(13, 8), N(14, 2), T(15, 3), N(16, 6), V(17, 14),
                                     T(18, 12)},
                               {"Tipo", "CNPJ do tomador", "Inscrição Estadual do tomador", "Data de emissão",
                                "Unidade da Federação do tomador", "Modelo", "Série", "Subsérie", "Número",
                                "UF do remetente/destinatário da nota fiscal",
                                "CNPJ do remetente/destinatário da nota fiscal",
                                "Inscrição Estadual do remetente/destinatário da nota fiscal",
                                "Data de emissão da nota fiscal", "Modelo da nota fiscal", "Série da nota fiscal",
                                "Número da nota fiscal", "Valor total da nota fiscal", "Brancos"});
const TRegistroFixo r74 = Reg("74", {F(1, "74"), D(2), T(3, 14), V(4, 13), V(5, 13), F(6, "1"), F(7, "00000000000000"),
                                     T(8, 14), T(9, 2), T(10, 45)},
                               {"Tipo", "Data do inventário", "Código do produto", "Quantidade", "Valor do produto",
                                "Código de posse das mercadorias inventariadas", "CNPJ do possuidor/proprietário",
                                "Inscrição Estadual do possuidor/proprietário", "UF do possuidor/proprietário",
                                "Brancos"});
const TRegistroFixo r75 = Reg("75", {F(1, "75"), D(2), D(3), T(4, 14), T(5, 8), T(6, 53), T(7, 6), N(8, 5), N(9, 4),
                                     N(10, 5), V(11, 13)},
                               {"Tipo", "Data inicial", "Data final", "Código do produto ou serviço", "Código NCM",
                                "Descrição", "Unidade de medida de comercialização", "Alíquota do IPI",
                                "Alíquota do ICMS", "Redução da base de cálculo do ICMS",
                                "Base de cálculo do ICMS de substituição tributária"});
const TRegistroFixo r76 = Reg("76", {F(1, "76"), N(2, 14), T(3, 14), N(4, 2), T(5, 2), T(6, 2), N(7, 10), N(8, 4),
                                     F(9, "1"), D(10), T(11, 2), V(12, 13), V(13, 13), V(14, 12), V(15, 12), V(16, 12),
                                     N(17, 2), T(18, 1)},
                               {"Tipo", "CNPJ/CPF", "Inscrição Estadual", "Modelo", "Série", "Subsérie", "Número",
                                "CFOP", "Tipo de receita", "Data de emissão/recebimento", "Unidade da Federação",
                                "Valor total", "Base de cálculo do ICMS", "Valor do ICMS", "Isenta/não tributada",
                                "Outras", "Alíquota", "Situação"});
const TRegistroFixo r77 = Reg("77", {F(1, "77"), N(2, 14), N(3, 2), T(4, 2), T(5, 2), N(6, 10), N(7, 4), F(8, "1"),
                                     N(9, 3), T(10, 11), V(11, 13), V(12, 12), V(13, 12), V(14, 12), N(15, 2),
                                     F(16, "00000000000000"), F(17, "0000000000")},
                               {"Tipo", "CNPJ/CPF", "Modelo", "Série", "Subsérie", "Número", "CFOP", "Tipo de receita",
                                "Número do item", "Código do serviço", "Quantidade", "Valor do serviço",
                                "Valor do desconto / despesa acessória", "Base de cálculo do ICMS", "Alíquota do ICMS",
                                "CNPJ/MF", "Código do número do terminal"});
const TRegistroFixo r85 = Reg("85", {F(1, "85"), N(2, 11), DB(3), N(4, 1), N(5, 12), DB(6), T(7, 16), DB(8),
                                     F(9, "99"), N(10, 4), F(11, "00000000"), DB(12), N(13, 6), D(14), N(15, 2),
                                     T(16, 3), T(17, 19)},
                               {"Tipo", "Declaração de exportação", "Data da declaração", "Natureza da exportação",
                                "Registro de exportação", "Data do registro", "Conhecimento de embarque",
                                "Data do conhecimento", "Tipo do conhecimento", "País", "Reservado",
                                "Data da averbação da declaração de exportação", "Número da nota fiscal de exportação",
                                "Data da emissão", "Modelo", "Série", "Brancos"});
const TRegistroFixo r86 = Reg("86", {F(1, "86"), N(2, 12), DB(3), N(4, 14), T(5, 14), T(6, 2), N(7, 6), DB(8),
                                     N(9, 2), T(10, 3), T(11, 14), V(12, 11), V(13, 12), V(14, 12), F(15, "1"), T(16, 5)},
                               {"Tipo", "Registro de exportação", "Data do registro", "CNPJ do remetente",
                                "Inscrição Estadual do remetente", "Unidade da Federação", "Número da nota fiscal",
                                "Data de emissão", "Modelo", "Série", "Código do produto", "Quantidade",
                                "Valor unitário do produto", "Valor total do produto", "Relacionamento", "Brancos"});
const TRegistroFixo r8801("88 01", {F(1, "88"), F(2, "01"), C(3, CampoData("", "YYYYMM")), F(4, "E"), T(5, 49),
                                    N(6, 4), T(7, 2), T(8, 6), V(9, 11), V(10, 13), V(11, 13), V(12, 13), N(13, 4)});
const TRegistroFixo r8802("88 02", {F(1, "88"), F(2, "02"), C(3, CampoData("", "YYYYMM")), F(4, "S"), T(5, 50),
                                    N(6, 4), T(7, 6), V(8, 11), F(9, "S"), V(10, 13), V(11, 13), V(12, 13), N(13, 4)});
const TRegistroFixo r88st("88 ST", {F(1, "88"), F(2, "ST"), N(3, 6), D(4), N(5, 7), T(6, 9), T(7, 5), T(8, 25), N(9, 8),
                                    V(10, 9), T(11, 2), V(12, 10), F(13, "0000000"), F(14, "000000000"), V(15, 9),
                                    V(16, 8)});
const TRegistroFixo r88sme("88 SME", {F(1, "88"), F(2, "SME"), T(3, 14), T(4, 14), T(5, 34), T(6, 59)});
const TRegistroFixo r88sms("88 SMS", {F(1, "88"), F(2, "SMS"), T(3, 14), T(4, 14), T(5, 34), T(6, 59)});
const TRegistroFixo r88ec("88 EC", {F(1, "88"), F(2, "EC"), T(3, 39), N(4, 11), T(5, 10), N(6, 11), T(7, 50),
                                    F(8, "1")});
const TRegistroFixo r88sf("88 SF", {F(1, "88"), F(2, "SF"), T(3, 35), N(4, 14), N(5, 11), N(6, 11), T(7, 50),
                                    F(8, "1")});
// The GRF records name their columns as the state's layout does.
const TRegistroFixo r88c("88 C", {CampoFixo("TIPO", "88"), CampoFixo("SUBTIPO", "C"), CampoTexto("CNPJ_CPF", 14),
                                  CampoNumero("MODELO", 2), CampoTexto("SERIE", 3), CampoNumero("NUMERO", 6),
                                  CampoNumero("CFOP", 4), CampoNumero("NUMERO_ITEM", 3),
                                  CampoTexto("CODIGO_PRODUTO", 14), CampoValor("QUANTIDADE", 11),
                                  CampoValor("BC_ST_ORIGEM", 12), CampoValor("ICMS_ST", 12),
                                  CampoFixo("ICMS_ST_COMPLEMENTAR", "000000000000"),
                                  CampoFixo("BC_RETENCAO", "000000000000"),
                                  CampoFixo("PARCELA_IMPOSTO_RETIDO", "000000000000"), CampoTexto("BRANCOS", 6)});
const TRegistroFixo r88d("88 D", {CampoFixo("TIPO", "88"), CampoFixo("SUBTIPO", "D"), CampoTexto("CNPJ_CPF", 14),
                                  CampoTexto("IE", 14), CampoTexto("UF", 2), CampoNumero("MODELO", 2),
                                  CampoTexto("SERIE", 3), CampoNumero("NUMERO", 6), CampoTexto("EMITENTE", 1),
                                  CampoData("DATA_EMISSAO", "YYYYMMDD"), CampoData("DATA_ENTRADA", "YYYYMMDD"),
                                  CampoTexto("CNPJ_CPF_ENTRADA", 14), CampoTexto("UF_ENTRADA", 2),
                                  CampoTexto("IE_ENTRADA", 14), CampoTexto("CNPJ_CPF_REC", 14),
                                  CampoTexto("UF_REC", 2), CampoTexto("IE_REC", 14), CampoTexto("BRANCOS", 5)});
const TRegistroFixo r88e("88 E", {CampoFixo("TIPO", "88"), CampoFixo("SUBTIPO", "E"), CampoTexto("CNPJ_CPF", 14),
                                  CampoTexto("IE", 14), CampoTexto("CODIGO_PRODUTO", 14),
                                  CampoTexto("CODIGO_PRODUTO_SEFAZ", 14), CampoTexto("BRANCOS", 67)});
const TRegistroFixo r88t("88 T", {CampoFixo("TIPO", "88"), CampoFixo("SUBTIPO", "T"), CampoTexto("CNPJ_CPF", 14),
                                  CampoData("DATA_RECEBIMENTO", "YYYYMMDD"), CampoTexto("UF", 2), CampoNumero("MODELO", 2),
                                  CampoTexto("SERIE", 3), CampoNumero("NUMERO", 6), CampoFixo("EMITENTE", "P"),
                                  CampoNumero("CIF_FOB", 1), CampoTexto("CNPJCPF_FRETE", 14), CampoTexto("UF_FRETE", 2),
                                  CampoTexto("IE_FRETE", 14), CampoNumero("MODAL", 1), CampoTexto("PLACA_1", 7),
                                  CampoTexto("UF_1", 2), CampoTexto("PLACA_2", 7), CampoTexto("UF_2", 2),
                                  CampoTexto("PLACA_3", 7), CampoTexto("UF_3", 2), CampoTexto("BRANCOS", 28)});
// Filled to the 126 characters of every register.
const TRegistroFixo r88m("88 M", {CampoFixo("TIPO", "88"), CampoFixo("SUBTIPO", "M"), CampoTexto("CNPJ_CPF", 14),
                                  CampoFixo("MENSAGEM", "Sem Movimento de Entradas/Saídas"),
                                  CampoTexto("BRANCOS", 77)});

const TRegistroFixo r90a("90", {F(1, "90"), Exige(N(2, 14), kInformeCnpj), Exige(T(3, 14), kInformeInscricao),
                                CampoFixo("TIPO50", "50"), CampoNumero("TOTAL50", 8),
                                CampoFixo("TIPO51", "51"), CampoNumero("TOTAL51", 8), CampoFixo("TIPO53", "53"),
                                CampoNumero("TOTAL53", 8), CampoFixo("TIPO54", "54"), CampoNumero("TOTAL54", 8),
                                CampoFixo("TIPO60", "60"), CampoNumero("TOTAL60", 8), CampoFixo("TIPO61", "61"),
                                CampoNumero("TOTAL61", 8), CampoFixo("TIPO70", "70"), CampoNumero("TOTAL70", 8),
                                CampoFixo("TIPO71", "71"), CampoNumero("TOTAL71", 8), CampoFixo("TIPO74", "74"),
                                CampoNumero("TOTAL74", 8), CampoFixo("BRANCOS", "     "), F(5, "2")});
const TRegistroFixo r90b("90", {F(1, "90"), Exige(N(2, 14), kInformeCnpj), Exige(T(3, 14), kInformeInscricao),
                                CampoFixo("TIPO75", "75"), CampoNumero("TOTAL75", 8),
                                CampoFixo("TIPO76", "76"), CampoNumero("TOTAL76", 8), CampoFixo("TIPO77", "77"),
                                CampoNumero("TOTAL77", 8), CampoFixo("TIPO85", "85"), CampoNumero("TOTAL85", 8),
                                CampoFixo("TIPO86", "86"), CampoNumero("TOTAL86", 8), CampoFixo("TIPO88", "88"),
                                CampoNumero("TOTAL88", 8), CampoFixo("TIPO99", "99"), CampoNumero("TOTAL99", 8),
                                CampoFixo("BRANCOS", std::string(25, ' ')), F(5, "2")});

// ---- queries ---------------------------------------------------------------

// The state registration of a company, its "." and "-" removed, read as a number.
const char* const kInscricaoMatriz =
    "COALESCE(ltrim(korvo.so_numero(substr(translate(e.inscricao_estadual, '.-', ''), 1, 14)), '0'), '0')";

std::string Sql10()
{
    return std::string(R"(SELECT /*PRG# Sintegra 10*/ '10' AS CAMPO01,
       pkg_sintegra.texto(translate(e.cgc, './-', ''), 14) AS CAMPO02,
       CASE WHEN NULLIF(btrim(e.inscricao_estadual), '') IS NULL THEN repeat(' ', 14)
            WHEN e.uf = 'RO' THEN lpad()") + kInscricaoMatriz + R"(, 14, '0')
            ELSE pkg_sintegra.texto()" + kInscricaoMatriz + R"(, 14) END AS CAMPO03,
       pkg_sintegra.texto(e.razao_social, 35) AS CAMPO04,
       pkg_sintegra.texto(COALESCE(e.cidade, (SELECT MIN(c.nome) FROM korvo_fin.cidade c
                                               WHERE c.codigo_municipio_ibge = e.codigo_municipio)), 30) AS CAMPO05,
       pkg_sintegra.texto(e.uf, 2) AS CAMPO06,
       rpad(COALESCE(korvo.so_numero(e.fax), '0'), 10, '0') AS CAMPO07,
       pkg_sintegra.data8(CAST(:DATA_INICIAL AS timestamp)) AS CAMPO08,
       pkg_sintegra.data8(CAST(:DATA_FINAL AS timestamp)) AS CAMPO09,
       '3' AS CAMPO10,
       CAST(CAST(:IDENT_NATUREZA AS integer) AS text) AS CAMPO11,
       CASE WHEN CAST(:FINALIDADE AS integer) = 1 THEN '1' ELSE '2' END AS CAMPO12,
       COUNT(*) OVER () AS REGISTRO10
  FROM korvo_fis.empresa e
 WHERE e.codigo_empresa = pkg_sintegra.matriz(:CODIGO_EMPRESA))";
}

const char* const kSql11 = R"(SELECT '11' AS CAMPO01,
       pkg_sintegra.texto(e.endereco || ' ' || COALESCE(e.numero, ''), 34) AS CAMPO02,
       '00000' AS CAMPO03,
       pkg_sintegra.texto(COALESCE(e.identificacao_empresa, 'S/N'), 22) AS CAMPO04,
       pkg_sintegra.texto(e.bairro, 15) AS CAMPO05,
       pkg_sintegra.texto(replace(e.cep, '-', ''), 8) AS CAMPO06,
       pkg_sintegra.texto(COALESCE(e.diretor, 'X'), 28) AS CAMPO07,
       lpad(COALESCE(korvo.so_numero(e.fone), '0'), 12, '0') AS CAMPO08,
       COUNT(*) OVER () AS REGISTRO11
  FROM korvo_fis.empresa e
 WHERE e.codigo_empresa = pkg_sintegra.matriz(:CODIGO_EMPRESA))";

// A cancelled document keeps its model, series, subseries and number; every
// other number of its lines is zeros and every other text blanks (the
// manual of Convênio ICMS 57/95). Each field below is its expression for
// the other documents.
std::string SeValido(const std::string& expressao, const std::string& cancelado)
{
    return "CASE WHEN d.cancelada THEN " + cancelado + " ELSE " + expressao + " END";
}
std::string Zeros(int n) { return "'" + std::string(static_cast<size_t>(n), '0') + "'"; }
std::string Brancos(int n) { return "repeat(' ', " + std::to_string(n) + ")"; }

// The keys a document's lines are split by (CFOP, rate): one line for a cancelled document.
std::string Chave(const std::string& coluna) { return "CASE WHEN d.cancelada THEN NULL ELSE " + coluna + " END"; }

// Amounts: the sum of a column for a valid document, zero for a cancelled one.
std::string Soma(const std::string& coluna, int largura)
{
    return "pkg_sintegra.numero(" + SeValido("SUM(COALESCE(" + coluna + ", 0))", "0") + ", " + std::to_string(largura) +
           ", 2)";
}

// The partner, date and state of a document line.
std::string Parceiro(const std::string& inscricao)
{
    return SeValido("pkg_sintegra.cnpj14(d.uf, d.cpf_cnpj)", Zeros(14)) + " AS CAMPO02,\n       " +
           SeValido(inscricao, Brancos(14)) + " AS CAMPO03,\n       " +
           SeValido("pkg_sintegra.data8(d.data)", Zeros(8)) + " AS CAMPO04,\n       " +
           SeValido("pkg_sintegra.texto(d.uf, 2)", Brancos(2)) + " AS CAMPO05";
}

const char* const kCfop = "lpad(CAST(COALESCE(CASE WHEN d.cancelada THEN NULL ELSE d.cfop END, 0) AS text), 4, '0')";
// Own issue "P", a third party's "T"; blank for a cancelled document.
const char* const kEmitente = "CASE WHEN d.cancelada THEN ' ' WHEN d.emitente = 'T' THEN 'T' ELSE 'P' END";
// The document's day in the file's order, whether or not its date field is zeros.
const char* const kDia = "pkg_sintegra.data8(d.data) AS DIA";

std::string Sql50()
{
    return Documentos(true) + "SELECT '50' AS CAMPO01, " +
           Parceiro("pkg_sintegra.texto(btrim(korvo.retira_espacos_enter(pkg_sintegra.ie14(d.uf, d.pessoa_fisica, d.rg_inscricao))), 14)") +
           R"(,
       pkg_sintegra.modelo2(d.especie) AS CAMPO06, pkg_sintegra.serie3(d.serie) AS CAMPO07,
       pkg_sintegra.numero6(d.documento) AS CAMPO08, )" + kCfop + " AS CAMPO09, " + kEmitente + R"( AS CAMPO10,
       )" + Soma("d.valor_contabil", 13) + R"( AS CAMPO11,
       )" + Soma("d.base_calculo_icms", 13) + R"( AS CAMPO12,
       )" + Soma("d.valor_icms", 13) + R"( AS CAMPO13,
       )" + Soma("d.valor_icms_isentas", 13) + R"( AS CAMPO14,
       )" + Soma("d.valor_icms_outras", 13) + R"( AS CAMPO15,
       pkg_sintegra.numero(COALESCE()" + Chave("d.aliquota") + R"(, 0), 4, 2) AS CAMPO16,
       pkg_sintegra.situacao(d.situacao_nfe) AS CAMPO17, )" + kDia + R"(,
       COUNT(*) OVER () AS REGISTRO50
  FROM d
 WHERE d.registro_50 = 1
 GROUP BY d.id_nota_fiscal, d.cancelada, d.pessoa_fisica, d.cpf_cnpj, d.rg_inscricao, d.data, d.uf, d.especie, d.serie,
          d.modelo, d.documento, d.emitente, )" + Chave("d.cfop") + ", " + Chave("d.aliquota") + R"(, d.situacao_nfe
 ORDER BY DIA, CAMPO07, CAMPO08, CAMPO09, CAMPO16)";
}

// A document's items are summed first: grouped at once by the text keys, the
// month's items took most of the register's time sorting.
std::string Sql51()
{
    return Documentos(true) + "SELECT '51' AS CAMPO01, " +
           Parceiro("pkg_sintegra.texto(korvo.retira_espacos_enter(pkg_sintegra.ie14(d.uf, d.pessoa_fisica, d.rg_inscricao)), 14)") +
           R"(,
       pkg_sintegra.serie3(d.serie) AS CAMPO06, pkg_sintegra.numero6(d.documento) AS CAMPO07,
       )" + kCfop + R"( AS CAMPO08,
       )" + Soma("d.valor_contabil", 13) + R"( AS CAMPO09,
       )" + Soma("d.vlr_ipi_item", 13) + R"( AS CAMPO10,
       )" + Soma("d.valor_ipi_isentas", 13) + R"( AS CAMPO11,
       )" + Soma("d.valor_ipi_outras", 13) + R"( AS CAMPO12,
       repeat(' ', 20) AS CAMPO13,
       pkg_sintegra.situacao(d.situacao_nfe) AS CAMPO14, )" + kDia + R"(,
       COUNT(*) OVER () AS REGISTRO51
  FROM (SELECT d.cancelada, d.pessoa_fisica, d.cpf_cnpj, d.rg_inscricao, d.data, d.uf, d.serie, d.documento, d.cfop,
               d.situacao_nfe, SUM(COALESCE(d.valor_contabil, 0)) AS valor_contabil,
               SUM(COALESCE(d.vlr_ipi_item, 0)) AS vlr_ipi_item, SUM(COALESCE(d.valor_ipi_isentas, 0)) AS valor_ipi_isentas,
               SUM(COALESCE(d.valor_ipi_outras, 0)) AS valor_ipi_outras
          FROM d
         WHERE d.registro_51 = 1 AND d.incide_ipi = 1 AND (d.origem = 'E' OR d.isenta_valor_contabil <> 1)
         GROUP BY d.id_nota_fiscal, d.cancelada, d.pessoa_fisica, d.cpf_cnpj, d.rg_inscricao, d.data, d.uf, d.serie,
                  d.documento, d.cfop, d.situacao_nfe) d
 GROUP BY d.cancelada, d.pessoa_fisica, d.cpf_cnpj, d.rg_inscricao, d.data, d.uf, d.serie, d.documento, )" +
           Chave("d.cfop") + R"(, d.situacao_nfe
 ORDER BY DIA, CAMPO08)";
}

std::string Sql53()
{
    return Documentos(false) + "SELECT '53' AS CAMPO01, " +
           Parceiro("pkg_sintegra.ie14(d.uf, d.pessoa_fisica, d.rg_inscricao)") + R"(,
       pkg_sintegra.modelo2(d.especie) AS CAMPO06, pkg_sintegra.serie3(d.serie) AS CAMPO07,
       pkg_sintegra.numero6(d.documento) AS CAMPO08, )" + kCfop + " AS CAMPO09, " + kEmitente + R"( AS CAMPO10,
       )" + Soma("d.base_calculo_icms_st", 13) + R"( AS CAMPO11,
       )" + Soma("d.valor_icms_st", 13) + R"( AS CAMPO12,
       '0000000000000' AS CAMPO13,
       pkg_sintegra.situacao(d.situacao_nfe) AS CAMPO14,
       repeat(' ', 30) AS CAMPO15, )" + kDia + R"(,
       COUNT(*) OVER () AS REGISTRO53
  FROM d
 WHERE d.registro_53 = 1 AND d.base_calculo_icms_st > 0 AND )" + kSemGrf + R"(
 GROUP BY d.cancelada, d.pessoa_fisica, d.cpf_cnpj, d.rg_inscricao, d.data, d.uf, d.especie, d.serie, d.documento,
          d.emitente, )" + Chave("d.cfop") + R"(, d.situacao_nfe
 ORDER BY DIA, CAMPO08)";
}

// The item lines of register 54: those of the valid documents with their
// freight, expenses and complements, and one zeroed line of each cancelled document.
std::string Sql54()
{
    const char* valido = "NOT d.cancelada";
    return Documentos(true) + R"(, l AS (
 SELECT d.origem_texto, d.uf, d.cpf_cnpj, d.especie, d.serie, d.documento, d.cfop, d.cst_icms,
        row_number() OVER (PARTITION BY d.id_nota_fiscal ORDER BY d.numero_item, d.id_item_nota) AS item,
        d.codigo_produto, d.quantidade, d.total_item, d.valor_desconto AS valor_12, d.base_calculo_icms,
        d.base_calculo_icms_st, d.vlr_ipi_item, d.aliquota, false AS cancelada
   FROM d
  WHERE )" + valido + R"( AND d.registro_54 = 1 AND ((d.origem = 'S' AND d.tipo_registro_54 = 'I')
                            OR (d.origem = 'E' AND d.tipo_registro_54 IN ('I', 'E', 'L', 'A')))
 UNION ALL
 SELECT MIN(d.origem_texto), MIN(d.uf), MIN(d.cpf_cnpj), MIN(d.especie), MIN(d.serie), MIN(d.documento), MIN(d.cfop),
        NULL, 999, NULL, 0, 0, SUM(d.despesas_acessorias), 0, 0, 0, 0, false
   FROM d
  WHERE )" + valido + R"( AND d.registro_54 = 1 AND d.tipo_registro_54 = 'I' AND d.despesas_acessorias > 0
  GROUP BY d.origem, d.id_nota_fiscal
 UNION ALL
 SELECT d.origem_texto, d.uf, d.cpf_cnpj, d.especie, d.serie, d.documento, d.cfop, d.cst_icms, 997, ' ',
        d.quantidade, d.total_item, 0, d.base_calculo_icms, 0, 0, d.aliquota, false
   FROM d
  WHERE )" + valido + R"( AND d.registro_54 = 1 AND d.origem = 'S' AND d.tipo_registro_54 = 'C'
 UNION ALL
 SELECT MIN(d.origem_texto), MIN(d.uf), MIN(d.cpf_cnpj), MIN(d.especie), MIN(d.serie), MIN(d.documento), MIN(d.cfop),
        NULL, 991, NULL, 0, 0, MAX(d.valor_frete), 0, 0, 0, 0, false
   FROM d
  WHERE )" + valido + R"( AND d.registro_54 = 1 AND d.origem = 'E' AND d.tipo_registro_54 IN ('I', 'E', 'A') AND d.valor_frete > 0
  GROUP BY d.id_nota_fiscal
 UNION ALL
 SELECT MIN(d.origem_texto), NULL, NULL, MIN(d.especie), MIN(d.serie), MIN(d.documento), NULL, NULL, 0, NULL,
        0, 0, 0, 0, 0, 0, 0, true
   FROM d
  WHERE d.cancelada AND d.registro_54 = 1
  GROUP BY d.id_nota_fiscal
)
SELECT '54' AS CAMPO01,
       CASE WHEN l.cancelada THEN '00000000000000' ELSE pkg_sintegra.cnpj14(l.uf, l.cpf_cnpj) END AS CAMPO02,
       pkg_sintegra.modelo2(l.especie) AS CAMPO03, pkg_sintegra.serie3(l.serie) AS CAMPO04,
       pkg_sintegra.numero6(l.documento) AS CAMPO05, lpad(CAST(COALESCE(l.cfop, 0) AS text), 4, '0') AS CAMPO06,
       CASE WHEN l.item > 990 OR l.cancelada THEN '   ' ELSE lpad(COALESCE(korvo.so_numero(l.cst_icms), '0'), 3, '0') END AS CAMPO07,
       lpad(CAST(l.item AS text), 3, '0') AS CAMPO08,
       pkg_sintegra.texto(l.codigo_produto, 14) AS CAMPO09,
       pkg_sintegra.numero(l.quantidade, 11, 3) AS CAMPO10,
       pkg_sintegra.numero(l.total_item, 12, 2) AS CAMPO11,
       pkg_sintegra.numero(l.valor_12, 12, 2) AS CAMPO12,
       pkg_sintegra.numero(l.base_calculo_icms, 12, 2) AS CAMPO13,
       pkg_sintegra.numero(l.base_calculo_icms_st, 12, 2) AS CAMPO14,
       pkg_sintegra.numero(l.vlr_ipi_item, 12, 2) AS CAMPO15,
       pkg_sintegra.numero(l.aliquota, 4, 2) AS CAMPO16,
       l.origem_texto AS ORIGEM, CASE WHEN l.cancelada THEN 'S' ELSE 'N' END AS CANCELADA
  FROM l
 WHERE l.documento IS NOT NULL
 ORDER BY CAMPO04, CAMPO05, CAMPO08, CAMPO06, CAMPO09)";
}

std::string Sql61()
{
    return Documentos(false) + R"(SELECT '61' AS CAMPO01, repeat(' ', 14) AS CAMPO02, repeat(' ', 14) AS CAMPO03,
       pkg_sintegra.data8(d.data_emissao) AS CAMPO04, '02' AS CAMPO05,
       pkg_sintegra.texto(replace(d.serie, '-', ' '), 3) AS CAMPO06, '  ' AS CAMPO07,
       pkg_sintegra.numero6(CAST(MIN(CAST(korvo.so_numero(d.documento) AS numeric)) AS text)) AS CAMPO08,
       pkg_sintegra.numero6(CAST(MAX(CAST(korvo.so_numero(d.documento) AS numeric)) AS text)) AS CAMPO09,
       pkg_sintegra.numero(SUM(COALESCE(d.valor_contabil, 0)), 13, 2) AS CAMPO10,
       pkg_sintegra.numero(SUM(COALESCE(d.base_calculo_icms, 0)), 13, 2) AS CAMPO11,
       pkg_sintegra.numero(SUM(COALESCE(d.valor_icms, 0)), 12, 2) AS CAMPO12,
       pkg_sintegra.numero(SUM(COALESCE(d.valor_icms_isentas, 0)), 13, 2) AS CAMPO13,
       pkg_sintegra.numero(SUM(COALESCE(d.valor_icms_outras, 0)), 13, 2) AS CAMPO14,
       pkg_sintegra.numero(d.aliquota, 4, 2) AS CAMPO15, ' ' AS CAMPO16,
       COUNT(*) OVER () AS REGISTRO61
  FROM d
 WHERE d.origem = 'S' AND d.registro_61 = 1 AND d.operacao_categoria IN ('B', 'V') AND )" + kSemGrf + R"(
 GROUP BY d.data_emissao, d.serie, d.aliquota
 ORDER BY CAMPO04, CAMPO06, CAMPO15)";
}

// The first character and characters 2 and 3 of a series without letters "D".
const char* const kSerie70 = R"(rpad(substr(translate(replace(COALESCE(%s, ''), 'D', ''), '-', ' '), 1, 1), 1) AS CAMPO07,
       pkg_sintegra.texto(btrim(substr(translate(replace(COALESCE(%s, ''), 'D', ''), '-.', '  '), 2, 2)), 2) AS CAMPO08)";

std::string Serie70(const std::string& coluna)
{
    std::string s = kSerie70;
    for (size_t p; (p = s.find("%s")) != std::string::npos;) s.replace(p, 2, coluna);
    return s;
}

std::string Sql70()
{
    return Documentos(false) + R"(SELECT u.*, COUNT(*) OVER () AS REGISTRO70 FROM (
SELECT '70' AS CAMPO01, pkg_sintegra.cnpj14(d.uf, d.cpf_cnpj) AS CAMPO02,
       pkg_sintegra.ie14(d.uf, d.pessoa_fisica, d.rg_inscricao) AS CAMPO03,
       pkg_sintegra.data8(d.data) AS CAMPO04, pkg_sintegra.texto(d.uf, 2) AS CAMPO05,
       lpad(COALESCE(korvo.so_numero(d.modelo), '0'), 2, '0') AS CAMPO06,
       )" + Serie70("d.serie") + R"(,
       pkg_sintegra.numero6(d.documento) AS CAMPO09, lpad(CAST(d.cfop AS text), 4, '0') AS CAMPO10,
       )" + Soma("d.valor_contabil", 13) + R"( AS CAMPO11,
       )" + Soma("d.base_calculo_icms", 14) + R"( AS CAMPO12,
       )" + Soma("d.valor_icms", 14) + R"( AS CAMPO13,
       )" + Soma("d.valor_icms_isentas", 14) + R"( AS CAMPO14,
       )" + Soma("d.valor_icms_outras", 14) + R"( AS CAMPO15,
       CASE d.origem WHEN 'E' THEN '1' ELSE '2' END AS CAMPO16,
       pkg_sintegra.situacao(d.situacao_nfe) AS CAMPO17
  FROM d
 WHERE d.registro_70 = 1 AND (d.origem = 'E' OR d.isenta_valor_contabil <> 1) AND )" + kSemGrf + R"(
 GROUP BY d.id_nota_fiscal, d.origem, d.cancelada, d.pessoa_fisica, d.cpf_cnpj, d.rg_inscricao, d.data, d.uf,
          d.serie, d.modelo, d.documento, d.cfop, d.situacao_nfe
UNION ALL
SELECT '70', '00000000000000', repeat(' ', 14), pkg_sintegra.data8(i.data_criacao), '  ', '08',
       )" + Serie70("i.serie") + R"(,
       lpad(COALESCE(ltrim(korvo.so_numero(substr(i.numero, 1, 6)), '0'), ''), 6, '0'), '0000',
       pkg_sintegra.numero(0, 13, 2), pkg_sintegra.numero(0, 14, 2), pkg_sintegra.numero(0, 14, 2),
       pkg_sintegra.numero(0, 14, 2), pkg_sintegra.numero(0, 14, 2), '0', '4'
  FROM pkg_cte.ppl_inutilizacao_cte(:CODIGO_EMPRESA, CAST(:DATA_INICIAL AS timestamp), CAST(:DATA_FINAL AS timestamp), 1) i
) u
 ORDER BY u.CAMPO04, u.CAMPO07, u.CAMPO08, u.CAMPO09, u.CAMPO16)";
}

std::string Sql71()
{
    return Documentos(false) + R"(, c AS (
 SELECT d.id_nota_fiscal, MIN(d.sequencial_nota) AS sequencial_nota, d.tipo_entidade, d.pessoa_fisica, d.cpf_cnpj,
        d.rg_inscricao,
        d.data_emissao, d.uf, d.serie, d.documento, d.modelo, d.situacao_nfe,
        MIN(ns.sequencial_nota) AS coberta, MAX(d.valor_total) AS valor_total, SUM(COALESCE(d.valor_contabil, 0)) AS contabil
   FROM d
   LEFT JOIN korvo_fis.cte t ON t.sequencial_nota_saida = d.sequencial_nota
   LEFT JOIN korvo_mat.nota_saida ns ON ns.sequencial_nota = t.sequencial_nota_saida
                                    AND EXISTS (SELECT 1 FROM korvo_ven.categoria_pedido cp WHERE cp.categoria = ns.categoria)
  WHERE d.origem = 'S' AND d.registro_70 = 1 AND d.registro_71 = 1 AND )" + kSemGrf + R"(
  GROUP BY d.id_nota_fiscal, d.tipo_entidade, d.pessoa_fisica, d.cpf_cnpj, d.rg_inscricao, d.data_emissao, d.uf,
           d.serie, d.documento, d.modelo, d.situacao_nfe
)
SELECT '71' AS CAMPO01, pkg_sintegra.cnpj14(c.uf, c.cpf_cnpj) AS CAMPO02,
       pkg_sintegra.ie14(c.uf, c.pessoa_fisica, korvo.so_numero(c.rg_inscricao)) AS CAMPO03,
       pkg_sintegra.data8(c.data_emissao) AS CAMPO04, pkg_sintegra.texto(c.uf, 2) AS CAMPO05, '08' AS CAMPO06,
       rpad(substr(replace(COALESCE(c.serie, ''), 'D', ''), 1, 1), 1) AS CAMPO07,
       pkg_sintegra.texto(btrim(substr(replace(COALESCE(c.serie, ''), 'D', ''), 2, 2)), 2) AS CAMPO08,
       lpad(COALESCE(ltrim(korvo.so_numero(substr(c.documento, 1, 6)), '0'), ''), 6, '0') AS CAMPO09,
       pkg_sintegra.texto(c.uf, 2) AS CAMPO10,
       COALESCE(korvo.cnpj_alfanumerico(c.cpf_cnpj), pkg_sintegra.digitos(c.cpf_cnpj, 14)) AS CAMPO11,
       pkg_sintegra.ie14(c.uf, c.tipo_entidade IS NULL OR c.pessoa_fisica, COALESCE(NULLIF(c.rg_inscricao, ''), '0')) AS CAMPO12,
       pkg_sintegra.data8(c.data_emissao) AS CAMPO13,
       lpad(COALESCE(korvo.so_numero(c.modelo), '1'), 2, '0') AS CAMPO14,
       pkg_sintegra.texto(substr(translate(COALESCE(c.serie, ' '), '-U', '  '), 1, 3), 3) AS CAMPO15,
       pkg_sintegra.numero6(c.documento) AS CAMPO16,
       pkg_sintegra.numero(CASE WHEN c.situacao_nfe IN ('C', 'G') THEN 0
                                WHEN c.coberta IS NOT NULL THEN COALESCE(NULLIF(c.valor_total, 0), c.contabil)
                                ELSE c.contabil END, 14, 2) AS CAMPO17,
       repeat(' ', 12) AS CAMPO18,
       'SAIDA' AS TIPO_MOV, c.coberta AS SEQUENCIAL_NOTA,
       COUNT(*) OVER () AS REGISTRO71
  FROM c
 ORDER BY c.data_emissao, CAMPO16)";
}

// The companies of the group with sales parameters, and the products they stock at the base date.
const char* const kEstoque = R"(SELECT p.codigo_produto, p.descricao, p.sequencial_produto, m.codigo_material, m.unidade_medida,
        COALESCE(p.id_classificacao_fiscal, m.id_classificacao_fiscal) AS id_classificacao_fiscal,
        pa.codigo_empresa, pa.tabela_preco_estoque,
        korvo_mat.estoque_atual(m.codigo_material, CAST(:DATA_BASE AS timestamp), pa.codigo_empresa) AS estoque
   FROM korvo_ven.produto p
   JOIN korvo_mat.material m ON m.codigo_material = p.codigo_material
   JOIN korvo_ven.parametros pa ON pa.codigo_empresa IN (SELECT pkg_sintegra.grupo(:CODIGO_EMPRESA)))";

std::string Sql74()
{
    return std::string("WITH e AS (\n ") + kEstoque + R"(
)
SELECT '74' AS CAMPO01, pkg_sintegra.data8(CAST(:DATA_BASE AS timestamp)) AS CAMPO02,
       pkg_sintegra.texto(e.codigo_produto, 14) AS CAMPO03,
       pkg_sintegra.numero(e.estoque, 13, 3) AS CAMPO04,
       pkg_sintegra.numero(e.estoque * CASE WHEN e.tabela_preco_estoque IS NULL THEN 0
                                            ELSE COALESCE(pkg_ajuste_preco_item.preco_calculado_data(e.tabela_preco_estoque,
                                                 e.sequencial_produto, CAST(:DATA_BASE AS timestamp)), 0) END, 13, 2) AS CAMPO05,
       '1' AS CAMPO06, '00000000000000' AS CAMPO07, repeat(' ', 14) AS CAMPO08, '  ' AS CAMPO09,
       repeat(' ', 45) AS CAMPO10
  FROM e
 WHERE e.estoque > 0
 ORDER BY e.codigo_empresa, e.codigo_produto)";
}

// An output item's description may be its material's first product's: the
// first product of each material joined, not looked up for every item.
std::string Sql75()
{
    return Documentos(true) + R"(, e AS (
 )" + kEstoque + R"(
), l AS (
 SELECT d.codigo_produto,
        CASE WHEN COALESCE(m.tipo_material, 'P') = 'M' THEN m.nome ELSE COALESCE(p.descricao_faturamento, d.descricao) END AS descricao,
        d.ncm, d.unidade_medida, d.aliquota_ipi, d.aliquota, d.aliquota_reducao_icms, 0 AS base_st
   FROM d
   LEFT JOIN korvo_mat.material m ON m.codigo_material = d.codigo_material
   LEFT JOIN (SELECT p2.codigo_material, MIN(p2.codigo_produto) AS codigo_produto FROM korvo_ven.produto p2
               GROUP BY p2.codigo_material) pm ON pm.codigo_material = m.codigo_material
   LEFT JOIN korvo_ven.produto p ON p.codigo_produto = pm.codigo_produto
  WHERE d.origem = 'S' AND d.registro_75 = 1 AND d.tipo_registro_75 = 'I' AND )" + NotaValida("d") + R"(
 UNION ALL
 SELECT d.codigo_produto, d.descricao, d.ncm, d.unidade_medida, d.aliquota_ipi, d.aliquota, d.aliquota_reducao_icms,
        COALESCE(d.base_calculo_icms_st, 0)
   FROM d
  WHERE d.origem = 'E' AND d.registro_75 = 1 AND d.tipo_registro_75 IN ('I', 'L', 'E', 'A')
    AND )" + NotaValida("d") + R"(
 UNION ALL
 SELECT e.codigo_produto, e.descricao, cf.ncm, e.unidade_medida, 0, 0, 0, 0
   FROM e
   LEFT JOIN korvo_fis.classificacao_fiscal cf ON cf.id_classificacao_fiscal = e.id_classificacao_fiscal
  WHERE CAST(:REGISTRO_74 AS text) = 'S' AND e.estoque > 0
)
SELECT '75' AS CAMPO01, pkg_sintegra.data8(CAST(:DATA_INICIAL AS timestamp)) AS CAMPO02,
       pkg_sintegra.data8(CAST(:DATA_FINAL AS timestamp)) AS CAMPO03,
       pkg_sintegra.texto(l.codigo_produto, 14) AS CAMPO04,
       pkg_sintegra.texto(MAX(korvo.so_numero(l.ncm)), 8) AS CAMPO05,
       pkg_sintegra.texto(MAX(l.descricao), 53) AS CAMPO06,
       pkg_sintegra.texto(MAX(l.descricao), 53) AS CAMPO06_1,
       pkg_sintegra.texto(MAX(l.unidade_medida), 6) AS CAMPO07,
       pkg_sintegra.numero(MAX(l.aliquota_ipi), 5, 2) AS CAMPO08,
       pkg_sintegra.numero(MAX(l.aliquota), 4, 2) AS CAMPO09,
       pkg_sintegra.numero(MAX(l.aliquota_reducao_icms), 5, 2) AS CAMPO10,
       pkg_sintegra.numero(SUM(l.base_st), 13, 2) AS CAMPO11
  FROM l
 GROUP BY l.codigo_produto
 ORDER BY CAST(korvo.so_numero(l.codigo_produto) AS numeric), l.codigo_produto)";
}

std::string Sql76()
{
    return Documentos(false) + R"(SELECT '76' AS CAMPO01, pkg_sintegra.cnpj14(d.uf, d.cpf_cnpj) AS CAMPO02,
       pkg_sintegra.ie14(d.uf, d.pessoa_fisica, d.rg_inscricao) AS CAMPO03,
       CASE WHEN d.tipo_registro_76 = 1 THEN '22' ELSE '21' END AS CAMPO04,
       pkg_sintegra.texto(substr(korvo.so_numero(d.serie), 1, 1), 2) AS CAMPO05,
       pkg_sintegra.texto(btrim(substr(korvo.so_numero(d.serie), 2, 2)), 2) AS CAMPO06,
       lpad(pkg_sintegra.numero6(d.documento), 10, '0') AS CAMPO07,
       lpad(CAST(d.cfop AS text), 4, '0') AS CAMPO08, '1' AS CAMPO09,
       pkg_sintegra.data8(d.data) AS CAMPO10, pkg_sintegra.texto(d.uf, 2) AS CAMPO11,
       )" + Soma("d.valor_contabil", 13) + R"( AS CAMPO12,
       )" + Soma("d.base_calculo_icms", 13) + R"( AS CAMPO13,
       )" + Soma("d.valor_icms", 12) + R"( AS CAMPO14,
       )" + Soma("d.valor_icms_isentas", 12) + R"( AS CAMPO15,
       )" + Soma("d.valor_icms_outras", 12) + R"( AS CAMPO16,
       lpad(CAST(round(d.aliquota) AS text), 2, '0') AS CAMPO17,
       pkg_sintegra.situacao(d.situacao_nfe) AS CAMPO18,
       COUNT(*) OVER () AS REGISTRO76
  FROM d
 WHERE d.registro_76 = 1 AND (d.origem = 'E' OR d.isenta_valor_contabil <> 1) AND )" + kSemGrf + R"(
 GROUP BY d.cancelada, d.pessoa_fisica, d.cpf_cnpj, d.rg_inscricao, d.data, d.uf, d.tipo_registro_76, d.serie,
          d.documento, d.cfop, d.aliquota, d.situacao_nfe
 ORDER BY CAMPO01, CAMPO10, CAMPO07)";
}

// The items of a service document (register 77); a cancelled one keeps its
// identification and none of its quantities and amounts, as registers 70 and 76.
std::string Sql77()
{
    return Documentos(false) + R"(, l AS (
 SELECT d.uf, d.cpf_cnpj, d.tipo_registro_77, d.serie, d.documento, d.cfop,
        row_number() OVER (PARTITION BY d.id_nota_fiscal ORDER BY d.codigo_produto, d.id_item_nota) AS item,
        d.codigo_produto, )" + SeValido("d.quantidade", "0") + " AS quantidade, " + SeValido("d.total_item", "0") +
           " AS total_item, " + SeValido("d.valor_desconto", "0") + " AS valor_desconto, " +
           SeValido("d.base_calculo_icms", "0") + R"( AS base_calculo_icms,
        d.aliquota
   FROM d
  WHERE d.registro_77 = 1 AND (d.origem = 'E' OR d.nota_complemento = 0)
 UNION ALL
 SELECT d.uf, d.cpf_cnpj, d.tipo_registro_77, d.serie, d.documento, d.cfop, 997, ' ', )" + SeValido("d.quantidade", "0") +
           ", " + SeValido("d.total_item", "0") + ", 0, " + SeValido("d.base_calculo_icms", "0") + R"(, d.aliquota
   FROM d
  WHERE d.origem = 'S' AND d.registro_77 = 1 AND d.nota_complemento = 1
)
SELECT '77' AS CAMPO01, pkg_sintegra.cnpj14(l.uf, l.cpf_cnpj) AS CAMPO02,
       CASE WHEN l.tipo_registro_77 = 1 THEN '22' ELSE '21' END AS CAMPO03,
       pkg_sintegra.texto(substr(korvo.so_numero(l.serie), 1, 1), 2) AS CAMPO04,
       pkg_sintegra.texto(btrim(substr(korvo.so_numero(l.serie), 2, 2)), 2) AS CAMPO05,
       lpad(pkg_sintegra.numero6(l.documento), 10, '0') AS CAMPO06,
       lpad(CAST(COALESCE(l.cfop, 0) AS text), 4, '0') AS CAMPO07, '1' AS CAMPO08,
       lpad(CAST(l.item AS text), 3, '0') AS CAMPO09,
       pkg_sintegra.texto(l.codigo_produto, 11) AS CAMPO10,
       pkg_sintegra.numero(l.quantidade, 13, 3) AS CAMPO11,
       pkg_sintegra.numero(l.total_item, 12, 2) AS CAMPO12,
       pkg_sintegra.numero(l.valor_desconto, 12, 2) AS CAMPO13,
       pkg_sintegra.numero(l.base_calculo_icms, 12, 2) AS CAMPO14,
       lpad(CAST(round(l.aliquota) AS text), 2, '0') AS CAMPO15,
       '00000000000000' AS CAMPO16, '0000000000' AS CAMPO17,
       COUNT(*) OVER () AS REGISTRO77
  FROM l
 WHERE )" + kSemGrf + R"(
 ORDER BY CAMPO02, CAMPO04, CAMPO05, CAMPO06, CAMPO09)";
}

// The export data of the output items: their note, the containers of the
// note's order, each container's export invoice and its destination country.
const char* const kExportacao = R"(, x AS (
 SELECT d.*, inv.numero_declaracao_exp, inv.data_declaracao_exp, inv.numero_re, inv.data_aprovacao_documento,
        inv.numero_bl, inv.data_bl, inv.data_averbacao_sd, pa.codigo_bacen,
        CASE WHEN ct.exportacao_indireta = 1 THEN CASE WHEN inv.tipo_declaracao_exp = 1 THEN '4' ELSE '2' END
             ELSE CASE WHEN inv.tipo_declaracao_exp = 1 THEN '3' ELSE '1' END END AS natureza
   FROM d
   JOIN korvo_mat.nota_saida ns ON ns.sequencial_nota = d.sequencial_nota
   JOIN korvo_ven.container ct ON ct.numero_pedido = ns.numero_pedido
   JOIN korvo_ven.invoice inv ON inv.id_invoice = ct.id_invoice
   LEFT JOIN korvo_mat.pais pa ON pa.id_pais = inv.id_pais_destino
  WHERE d.origem = 'S'
)
)";

std::string Sql85()
{
    return Documentos(false) + kExportacao + R"(SELECT q.*, COUNT(*) OVER () AS REGISTRO85 FROM (
SELECT DISTINCT '85' AS CAMPO01,
       pkg_sintegra.digitos(substr(COALESCE(korvo.so_numero(x.numero_declaracao_exp), '0'), 1, 11), 11) AS CAMPO02,
       pkg_sintegra.data8(x.data_declaracao_exp) AS CAMPO03,
       x.natureza AS CAMPO04,
       pkg_sintegra.digitos(substr(COALESCE(korvo.so_numero(x.numero_re), '0'), 1, 12), 12) AS CAMPO05,
       pkg_sintegra.data8(x.data_aprovacao_documento) AS CAMPO06,
       pkg_sintegra.texto(x.numero_bl, 16) AS CAMPO07,
       pkg_sintegra.data8(x.data_bl) AS CAMPO08, '99' AS CAMPO09,
       pkg_sintegra.digitos(substr(COALESCE(korvo.so_numero(x.codigo_bacen), '0'), 1, 4), 4) AS CAMPO10,
       '00000000' AS CAMPO11,
       pkg_sintegra.data8(x.data_averbacao_sd) AS CAMPO12,
       pkg_sintegra.numero6(x.documento) AS CAMPO13,
       pkg_sintegra.data8(x.data_emissao) AS CAMPO14,
       lpad(COALESCE(korvo.so_numero(x.modelo), '0'), 2, '0') AS CAMPO15,
       pkg_sintegra.serie3(x.serie) AS CAMPO16,
       repeat(' ', 19) AS CAMPO17
  FROM x
 WHERE x.registro_85 = 1 AND )" + kSemGrf + R"(
) q
 ORDER BY q.CAMPO01, q.CAMPO03, q.CAMPO02, q.CAMPO14)";
}

std::string Sql86()
{
    return Documentos(false) + kExportacao + R"(SELECT '86' AS CAMPO01,
       pkg_sintegra.digitos(substr(COALESCE(korvo.so_numero(x.numero_re), '0'), 1, 12), 12) AS CAMPO02,
       pkg_sintegra.data8(x.data_aprovacao_documento) AS CAMPO03,
       pkg_sintegra.cnpj14(x.uf_empresa, em.cgc) AS CAMPO04,
       pkg_sintegra.ie14(x.uf_empresa, em.tipo_pessoa = 'F', korvo.so_numero(em.inscricao_estadual)) AS CAMPO05,
       pkg_sintegra.texto(x.uf_empresa, 2) AS CAMPO06,
       pkg_sintegra.numero6(x.documento) AS CAMPO07,
       pkg_sintegra.data8(x.data_emissao) AS CAMPO08,
       lpad(COALESCE(korvo.so_numero(x.modelo), '0'), 2, '0') AS CAMPO09,
       pkg_sintegra.serie3(x.serie) AS CAMPO10,
       pkg_sintegra.texto(x.codigo_produto, 14) AS CAMPO11,
       pkg_sintegra.numero(x.quantidade, 11, 3) AS CAMPO12,
       pkg_sintegra.numero(x.valor_unitario, 12, 3) AS CAMPO13,
       pkg_sintegra.numero(x.total_item, 12, 2) AS CAMPO14,
       '1' AS CAMPO15, repeat(' ', 5) AS CAMPO16,
       COUNT(*) OVER () AS REGISTRO86
  FROM x
  JOIN korvo_fis.empresa em ON em.codigo_empresa = x.codigo_empresa
 WHERE x.registro_86 = 1 AND )" + kSemGrf + R"(
   AND pkg_sintegra.numero6(x.documento) IN (SELECT k.caracter FROM korvo.clausula_in k WHERE k.chave = 3)
 ORDER BY CAMPO01, CAMPO03, CAMPO02, CAMPO08, CAMPO07)";
}

std::string Sql88Itens(const char* origem)
{
    const bool entrada = std::string(origem) == "E";
    return Documentos(false) + R"(SELECT '88' AS CAMPO01, )" + (entrada ? "'01'" : "'02'") + R"( AS CAMPO02,
       to_char(d.data, 'YYYYMM') AS CAMPO03, ')" + (entrada ? "E" : "S") + R"(' AS CAMPO04,
       pkg_sintegra.texto(d.descricao, )" + (entrada ? "49" : "50") + R"() AS CAMPO05,
       lpad(CAST(COALESCE(d.cfop, 0) AS text), 4, '0') AS CAMPO06,
       )" + (entrada ? "pkg_sintegra.texto(d.uf, 2) AS CAMPO07,\n       pkg_sintegra.texto(d.unidade_medida, 6) AS CAMPO08,\n       pkg_sintegra.numero(d.quantidade, 11, 3) AS CAMPO09,\n       "
                     : "pkg_sintegra.texto(d.unidade_medida, 6) AS CAMPO07,\n       pkg_sintegra.numero(d.quantidade, 11, 3) AS CAMPO08,\n       'S' AS CAMPO09,\n       ") +
           R"(pkg_sintegra.numero(d.valor_contabil, 13, 2) AS CAMPO10,
       pkg_sintegra.numero(d.base_calculo_icms, 13, 2) AS CAMPO11,
       pkg_sintegra.numero(d.valor_icms, 13, 2) AS CAMPO12,
       pkg_sintegra.numero(d.aliquota, 4, 2) AS CAMPO13
  FROM d
 WHERE d.origem = ')" + origem + R"(' AND d.registro_88 = 1 AND )" + kSemGrf +
           (entrada ? " AND d.tipo_registro_88 IN ('I', 'L', 'E', 'A')" : " AND d.tipo_registro_88 IN ('C', 'R', 'I')") +
           R"(
 ORDER BY CAMPO04, CAMPO05, CAMPO08, CAMPO06, CAMPO09)";
}

// Cattle bought from producers: entry notes of a purchase order whose cattle was received and weighed.
std::string Sql88ST()
{
    return Documentos(false) + R"(SELECT DISTINCT '88' AS CAMPO01, 'ST' AS CAMPO02,
       pkg_sintegra.numero6(d.documento) AS CAMPO03,
       pkg_sintegra.data8(d.data) AS CAMPO04,
       lpad(COALESCE(ltrim(korvo.so_numero(substr(COALESCE(CAST(nfp.numero AS text), d.documento), 1, 7)), '0'), ''), 7, '0') AS CAMPO05,
       CASE WHEN d.uf = 'EX' THEN '000000000'
            ELSE pkg_sintegra.texto(substr(COALESCE(pr.inscricao_produtor, d.cpf_cnpj), 1, 9), 9) END AS CAMPO06,
       CASE WHEN d.codigo_produto IS NULL THEN '0000 ' ELSE lpad(substr(d.codigo_produto, 1, 5), 5, '0') END AS CAMPO07,
       pkg_sintegra.texto(d.descricao, 25) AS CAMPO08,
       pkg_sintegra.numero(trunc(COALESCE(d.quantidade, 0)), 8, 0) AS CAMPO09,
       pkg_sintegra.numero(d.total_item, 9, 2) AS CAMPO10,
       pkg_sintegra.texto(COALESCE(substr(d.unidade_medida, 1, 2), 'CB'), 2) AS CAMPO11,
       pkg_sintegra.numero(d.quantidade, 10, 3) AS CAMPO12,
       '0000000' AS CAMPO13, '000000000' AS CAMPO14,
       pkg_sintegra.numero(d.valor_icms, 9, 2) AS CAMPO15,
       pkg_sintegra.numero(d.valor_icms, 8, 2) AS CAMPO16
  FROM d
  JOIN korvo_mat.nota_entrada ne ON ne.sequencial_nota = d.sequencial_nota AND ne.origem IN ('F', 'E')
  JOIN korvo_pec.ordem_compra_gado oc ON oc.id_ordem_compra_gado = ne.id_ordem_compra_gado
  LEFT JOIN korvo_pec.propriedade_rural pr ON pr.id_propriedade_rural = ne.id_propriedade_rural
  LEFT JOIN (korvo_pec.nota_fiscal_produtor nfp JOIN korvo_pec.acerto ac ON ac.id_acerto = nfp.id_acerto)
         ON ac.id_ordem_compra_gado = oc.id_ordem_compra_gado AND nfp.id_propriedade_rural = ne.id_propriedade_rural
 WHERE d.origem = 'E' AND d.registro_88st = 1 AND )" + kSemGrf + R"(
   AND EXISTS (SELECT 1 FROM korvo_pec.recebimento_gado rg
                 JOIN korvo_pec.pesagem_gado pg ON pg.id_recebimento_gado = rg.id_recebimento_gado
                WHERE rg.id_ordem_compra_gado = oc.id_ordem_compra_gado)
 ORDER BY CAMPO04, CAMPO05, CAMPO08, CAMPO06, CAMPO09)";
}

std::string SqlSemMovimento(const char* subtipo, const char* mensagem)
{
    return std::string("SELECT '88' AS CAMPO01, '") + subtipo + R"(' AS CAMPO02,
       pkg_sintegra.texto(translate(e.cgc, './-', ''), 14) AS CAMPO03,
       CASE WHEN NULLIF(btrim(e.inscricao_estadual), '') IS NULL THEN repeat(' ', 14)
            ELSE pkg_sintegra.texto()" + kInscricaoMatriz + R"(, 14) END AS CAMPO04,
       pkg_sintegra.texto(')" + mensagem + R"(', 34) AS CAMPO05, repeat(' ', 59) AS CAMPO06
  FROM korvo_fis.empresa e
 WHERE e.codigo_empresa = pkg_sintegra.matriz(:CODIGO_EMPRESA))";
}

const char* const kSql88EC = R"(SELECT DISTINCT '88' AS CAMPO01, 'EC' AS CAMPO02,
       pkg_sintegra.texto(ce.contador_nome, 39) AS CAMPO03,
       pkg_sintegra.digitos(en.cpf_cnpj, 11) AS CAMPO04,
       pkg_sintegra.texto(ce.contador_crc, 10) AS CAMPO05,
       pkg_sintegra.digitos(en.fone, 11) AS CAMPO06,
       pkg_sintegra.texto(en.e_mail, 50) AS CAMPO07, '1' AS CAMPO08
  FROM korvo_fis.filial f
  JOIN korvo_fis.configuracao_exercicio ce ON ce.codigo_empresa = f.codigo_empresa
  LEFT JOIN korvo_ven.entidade en ON en.nome = ce.contador_nome
 WHERE f.codigo_empresa_filial = :CODIGO_EMPRESA
   AND CAST(:DATA_FINAL AS timestamp) BETWEEN COALESCE(ce.data_inicio, make_timestamp(CAST(ce.ano AS integer), 1, 1, 0, 0, 0))
                                          AND COALESCE(ce.data_final, make_timestamp(CAST(ce.ano AS integer), 12, 31, 0, 0, 0)))";

const char* const kSql88SF = R"(SELECT '88' AS CAMPO01, 'SF' AS CAMPO02,
       pkg_sintegra.texto(c.sintegra_fornecedor_nome, 35) AS CAMPO03,
       pkg_sintegra.digitos(c.sintegra_fornecedor_cnpj, 14) AS CAMPO04,
       pkg_sintegra.digitos(c.sintegra_fornecedor_cpf_tecnico, 11) AS CAMPO05,
       pkg_sintegra.digitos(c.sintegra_fornecedor_fone, 11) AS CAMPO06,
       pkg_sintegra.texto(c.sintegra_fornecedor_email, 50) AS CAMPO07, '1' AS CAMPO08
  FROM korvo.config_korvo c
 LIMIT 1)";

// The GRF entry rows: entries of the group's companies in "SP" flagged for GRF, in the period.
const std::string kGrf = R"(WITH g AS (
 SELECT v.*, s.registro_88_grf AS grf, em.cgc AS cnpj_empresa, em.inscricao_estadual AS inscricao_empresa
   FROM korvo_fis.v_nota_entrada_icms v
   JOIN korvo_fis.v_sintegra_item s ON s.id_item_nota = v.id_item_nota
   JOIN korvo_fis.empresa em ON em.codigo_empresa = v.codigo_empresa
  WHERE v.codigo_empresa IN (SELECT pkg_sintegra.grupo(:CODIGO_EMPRESA))
    AND v.uf_empresa = 'SP' AND s.registro_88_grf = 1
    AND )" + NoPeriodoSemiAberto("v.data_saida_entrada") + R"(
)
)";

const std::string kGrfValidas = NotaValida("g");

std::string Sql88C()
{
    return std::string(kGrf) + R"(SELECT '88' AS TIPO, 'C' AS SUBTIPO,
       pkg_sintegra.texto(korvo.so_numero(g.cpf_cnpj), 14) AS CNPJ_CPF,
       lpad(COALESCE(korvo.so_numero(g.modelo), '0'), 2, '0') AS MODELO,
       pkg_sintegra.serie3(g.serie) AS SERIE,
       pkg_sintegra.numero6(CAST(g.documento AS text)) AS NUMERO,
       lpad(CAST(COALESCE(trunc(g.cfop), 0) AS text), 4, '0') AS CFOP,
       lpad(CAST(row_number() OVER (PARTITION BY g.id_nota_fiscal ORDER BY g.numero_item) AS text), 3, '0') AS NUMERO_ITEM,
       pkg_sintegra.texto(g.codigo_produto, 14) AS CODIGO_PRODUTO,
       pkg_sintegra.numero(g.quantidade, 11, 3) AS QUANTIDADE,
       pkg_sintegra.numero(CASE WHEN CAST(g.cfop AS text) LIKE '1%' THEN 0 ELSE g.base_calculo_icms_st END, 12, 2) AS BC_ST_ORIGEM,
       pkg_sintegra.numero(CASE WHEN CAST(g.cfop AS text) LIKE '1%' THEN 0 ELSE g.valor_icms_st END, 12, 2) AS ICMS_ST,
       '000000000000' AS ICMS_ST_COMPLEMENTAR, '000000000000' AS BC_RETENCAO, '000000000000' AS PARCELA_IMPOSTO_RETIDO,
       repeat(' ', 6) AS BRANCOS
  FROM g
 WHERE )" + kGrfValidas + R"(
 ORDER BY 3, 5, 6, 7, 8)";
}

std::string Sql88D()
{
    return std::string(kGrf) + R"(SELECT '88' AS TIPO, 'D' AS SUBTIPO,
       pkg_sintegra.texto(korvo.so_numero(g.cpf_cnpj), 14) AS CNPJ_CPF,
       pkg_sintegra.texto(korvo.so_numero(g.rg_inscricao), 14) AS IE,
       pkg_sintegra.texto(g.uf, 2) AS UF,
       lpad(COALESCE(korvo.so_numero(g.modelo), '0'), 2, '0') AS MODELO,
       pkg_sintegra.serie3(g.serie) AS SERIE,
       pkg_sintegra.numero6(CAST(g.documento AS text)) AS NUMERO,
       CASE WHEN g.emitente = 'T' THEN 'T' ELSE 'P' END AS EMITENTE,
       pkg_sintegra.data8(g.data_saida_entrada) AS DATA_EMISSAO, pkg_sintegra.data8(g.data_saida_entrada) AS DATA_ENTRADA,
       pkg_sintegra.texto(korvo.so_numero(g.cpf_cnpj), 14) AS CNPJ_CPF_ENTRADA,
       pkg_sintegra.texto(g.uf, 2) AS UF_ENTRADA,
       pkg_sintegra.texto(korvo.so_numero(g.rg_inscricao), 14) AS IE_ENTRADA,
       pkg_sintegra.texto(korvo.so_numero(g.cnpj_empresa), 14) AS CNPJ_CPF_REC,
       pkg_sintegra.texto(g.uf_empresa, 2) AS UF_REC,
       pkg_sintegra.texto(korvo.so_numero(g.inscricao_empresa), 14) AS IE_REC,
       repeat(' ', 5) AS BRANCOS
  FROM g
 WHERE )" + kGrfValidas + R"(
 ORDER BY 3, 4, 5, 6, 7, 8, 9, 10)";
}

std::string Sql88E()
{
    return std::string(kGrf) + R"(SELECT DISTINCT '88' AS TIPO, 'E' AS SUBTIPO,
       pkg_sintegra.texto(korvo.so_numero(g.cnpj_empresa), 14) AS CNPJ_CPF,
       pkg_sintegra.texto(korvo.so_numero(g.inscricao_empresa), 14) AS IE,
       pkg_sintegra.texto(g.codigo_produto, 14) AS CODIGO_PRODUTO,
       pkg_sintegra.texto(sg.codigo_produto_grf, 14) AS CODIGO_PRODUTO_SEFAZ,
       repeat(' ', 67) AS BRANCOS
  FROM g
  LEFT JOIN korvo_fis.produto_sefaz_grf sg ON sg.codigo_material = g.codigo_material
 WHERE )" + kGrfValidas + R"(
 ORDER BY 3, 4, 5)";
}

// The transport of the GRF entry notes, from the notes themselves.
const std::string kSql88T = R"(SELECT '88' AS TIPO, 'T' AS SUBTIPO,
       pkg_sintegra.texto(korvo.so_numero(f.cpf_cnpj), 14) AS CNPJ_CPF,
       pkg_sintegra.data8(n.data_livro) AS DATA_RECEBIMENTO,
       pkg_sintegra.texto(f.uf, 2) AS UF,
       CASE WHEN upper(n.especie) = 'NFE' THEN '55' ELSE '01' END AS MODELO,
       pkg_sintegra.serie3(n.serie) AS SERIE,
       lpad(right(COALESCE(korvo.so_numero(CAST(n.numero AS text)), '0'), 6), 6, '0') AS NUMERO,
       'P' AS EMITENTE,
       CASE WHEN n.tipo_frete = 'C' THEN '1' ELSE '2' END AS CIF_FOB,
       CASE WHEN t.sequencial_transportadora IS NULL THEN repeat('0', 13) || ' '
            ELSE pkg_sintegra.digitos(t.cgc, 14) END AS CNPJCPF_FRETE,
       pkg_sintegra.texto(t.uf, 2) AS UF_FRETE,
       pkg_sintegra.texto(korvo.so_numero(t.inscricao_estadual), 14) AS IE_FRETE,
       CAST(COALESCE(m.codigo_modalidade_transporte, 1) AS text) AS MODAL,
       CASE WHEN COALESCE(m.utiliza_placa, 0) <> 1 THEN repeat(' ', 7)
            WHEN NULLIF(n.placa_veiculo, '') IS NOT NULL
             AND replace(n.placa_veiculo, ' ', '') IS DISTINCT FROM replace(t.placa_veiculo, ' ', '')
            THEN pkg_sintegra.texto(replace(n.placa_veiculo, ' ', ''), 7)
            ELSE pkg_sintegra.texto(replace(t.placa_veiculo, ' ', ''), 7) END AS PLACA_1,
       CASE WHEN COALESCE(m.utiliza_placa, 0) <> 1 THEN '  '
            WHEN NULLIF(n.uf_placa, '') IS NOT NULL AND n.uf_placa IS DISTINCT FROM t.uf_placa
            THEN pkg_sintegra.texto(n.uf_placa, 2)
            ELSE pkg_sintegra.texto(t.uf_placa, 2) END AS UF_1,
       repeat(' ', 7) AS PLACA_2, '  ' AS UF_2, repeat(' ', 7) AS PLACA_3, '  ' AS UF_3, repeat(' ', 28) AS BRANCOS
  FROM korvo_mat.nota_entrada n
  JOIN korvo_fis.empresa e ON e.codigo_empresa = n.codigo_empresa
  JOIN korvo_mat.categoria_nota_entrada c ON c.sequencial_categoria_entrada = n.categoria
  JOIN korvo_mat.fornecedor fo ON fo.id_entidade = n.codigo_fornecedor
  JOIN korvo_ven.entidade f ON f.id_entidade = fo.id_entidade
  LEFT JOIN korvo_ven.transportadora t ON t.sequencial_transportadora = n.sequencial_transportadora
  LEFT JOIN korvo_mat.modalidade_transporte m ON m.id_modalidade_transporte = COALESCE(n.id_modalidade_transporte, 1)
 WHERE n.codigo_empresa IN (SELECT pkg_sintegra.grupo(:CODIGO_EMPRESA))
   AND e.uf = 'SP' AND c.registro_88_grf = 1 AND c.livro_fiscal = 1
   AND COALESCE(n.situacao, ' ') NOT IN ('C', 'R')
   AND )" + NoPeriodoSemiAberto("n.data_livro") + R"(
 ORDER BY 3, 5, 6, 7, 8, 9)";

std::string Sql88M()
{
    return std::string(kGrf) + R"(SELECT '88' AS TIPO, 'M' AS SUBTIPO,
       pkg_sintegra.texto(korvo.so_numero(g.cnpj_empresa), 14) AS CNPJ_CPF,
       'Sem Movimento de Entradas/Saídas' AS MENSAGEM, repeat(' ', 77) AS BRANCOS
  FROM g
 GROUP BY g.cnpj_empresa
 ORDER BY 3)";
}

std::map<std::string, TConsultaSintegra> Consultas()
{
    std::map<std::string, TConsultaSintegra> c;
    auto def = [&](const std::string& nome, const TRegistroFixo& r, std::string sql, TGrfSintegra grf,
                   const std::string& contagem) { c[nome] = {nome, &r, std::move(sql), grf, contagem}; };
    def("Q_Registro10", r10, Sql10(), TGrfSintegra::Nenhum, "REGISTRO10");
    def("Q_Registro11", r11, kSql11, TGrfSintegra::Nenhum, "REGISTRO11");
    def("Q_Registro50", r50, Sql50(), TGrfSintegra::Chave, "REGISTRO50");
    def("Q_Registro51", r51, Sql51(), TGrfSintegra::Chave, "REGISTRO51");
    def("Q_Registro53", r53, Sql53(), TGrfSintegra::Inverso, "REGISTRO53");
    def("Q_Registro54", r54, Sql54(), TGrfSintegra::Chave, "");
    def("Q_Registro61", r61, Sql61(), TGrfSintegra::Inverso, "REGISTRO61");
    def("Q_Registro70", r70, Sql70(), TGrfSintegra::Inverso, "REGISTRO70");
    def("Q_Registro71", r71, Sql71(), TGrfSintegra::Inverso, "REGISTRO71");
    def("Q_Registro74", r74, Sql74(), TGrfSintegra::Nenhum, "");
    def("Q_Registro75", r75, Sql75(), TGrfSintegra::Chave, "");
    def("Q_Registro76", r76, Sql76(), TGrfSintegra::Inverso, "REGISTRO76");
    def("Q_Registro77", r77, Sql77(), TGrfSintegra::Inverso, "REGISTRO77");
    def("Q_Registro85", r85, Sql85(), TGrfSintegra::Inverso, "REGISTRO85");
    def("Q_Registro86", r86, Sql86(), TGrfSintegra::Inverso, "REGISTRO86");
    def("Q_Registro8801", r8801, Sql88Itens("E"), TGrfSintegra::Inverso, "");
    def("Q_Registro8802", r8802, Sql88Itens("S"), TGrfSintegra::Inverso, "");
    def("Q_Registro88ST", r88st, Sql88ST(), TGrfSintegra::Inverso, "");
    def("Q_SME", r88sme, SqlSemMovimento("SME", "Sem movimento de entradas"), TGrfSintegra::Nenhum, "");
    def("Q_SMS", r88sms, SqlSemMovimento("SMS", "Sem movimento de saidas"), TGrfSintegra::Nenhum, "");
    def("Q_Registro88EC", r88ec, kSql88EC, TGrfSintegra::Nenhum, "");
    def("Q_Registro88SF", r88sf, kSql88SF, TGrfSintegra::Nenhum, "");
    def("Q_Registro88C_GRF", r88c, Sql88C(), TGrfSintegra::Nenhum, "");
    def("Q_Registro88D_GRF", r88d, Sql88D(), TGrfSintegra::Nenhum, "");
    def("Q_Registro88E_GRF", r88e, Sql88E(), TGrfSintegra::Nenhum, "");
    def("Q_Registro88T_GRF", r88t, kSql88T, TGrfSintegra::Nenhum, "");
    def("Q_Registro88M_GRF", r88m, Sql88M(), TGrfSintegra::Nenhum, "");
    return c;
}

} // namespace

const TConsultaSintegra& ConsultaSintegra(const std::string& nome)
{
    static const std::map<std::string, TConsultaSintegra> consultas = Consultas();
    auto i = consultas.find(nome);
    if (i == consultas.end()) throw Exception("Consulta do Sintegra desconhecida: " + nome);
    return i->second;
}

const TRegistroFixo& Registro90Linha1() { return r90a; }
const TRegistroFixo& Registro90Linha2() { return r90b; }

const std::string& SqlRegistro90()
{
    static const std::string sql = R"(SELECT '90' AS CAMPO01, pkg_sintegra.texto(translate(e.cgc, './-', ''), 14) AS CAMPO02,
       pkg_sintegra.texto(translate(e.inscricao_estadual, './-', ''), 14) AS CAMPO03
  FROM korvo_fis.empresa e
 WHERE e.codigo_empresa = pkg_sintegra.matriz(:CODIGO_EMPRESA))";
    return sql;
}

const std::string& SqlTemEntradas()
{
    static const std::string sql = R"(SELECT 1 FROM korvo_fis.v_nota_entrada_icms v
 WHERE v.codigo_empresa IN (SELECT pkg_sintegra.grupo(:CODIGO_EMPRESA))
   AND )" + NoPeriodoSemiAberto("v.data_saida_entrada") + R"(
   AND CAST(:ENTRADA AS text) = 'S'
 LIMIT 1)";
    return sql;
}

const std::string& SqlTemSaidas()
{
    static const std::string sql = R"(SELECT 1 FROM korvo_mat.nota_saida n
 WHERE n.codigo_empresa IN (SELECT pkg_sintegra.grupo(:CODIGO_EMPRESA))
   AND )" + NoPeriodoSemiAberto("n.data_emissao") + R"(
   AND CAST(:SAIDA AS text) = 'S'
 LIMIT 1)";
    return sql;
}

const std::string& SqlCategoriaGrf()
{
    static const std::string sql =
        "SELECT 1 FROM korvo_mat.categoria_nota_entrada c WHERE c.registro_88_grf = 1 LIMIT 1";
    return sql;
}

} // namespace korvo
