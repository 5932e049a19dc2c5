#include "ravex/SqlMonitoramento.h"

namespace korvo::ravex {

namespace {

// The load's issued invoices with their orders, customers and delivery
// places: the load's own while it has no transshipment loads, and those of
// the transshipment loads it is the master of.
const char* const kNotasDoRomaneio =
    " FROM korvo_mat.nota_saida ns"
    " JOIN korvo_ven.pedido pe ON pe.numero_pedido = ns.numero_pedido"
    " JOIN korvo_ven.romaneio r ON r.sequencial_romaneio = pe.sequencial_romaneio"
    " JOIN korvo_fin.cliente cl ON cl.codigo_cliente = pe.codigo_cliente"
    " JOIN korvo_ven.entidade ce ON ce.id_entidade = cl.id_entidade"
    " LEFT JOIN korvo_fin.local_entrega le ON le.id_local_entrega = pe.id_local_entrega";
const char* const kDoRomaneio =
    " WHERE ns.situacao = 'I'"
    "   AND ((r.sequencial_romaneio = CAST(:sequencial_romaneio AS bigint) AND r.possui_romaneio_transbordo = 0)"
    "     OR (r.sequencial_romaneio_mestre = CAST(:sequencial_romaneio AS bigint) AND r.transbordo_carga = 1))";

// Both estimates: the latest delivery date of the selected orders, the
// invoice's departure for an order without one.
const char* const kEstimativa = "MAX(COALESCE(pe.data_entrega, ns.data_saida)) OVER ()";

std::string SemLocal(const char* doCliente, const char* doLocal)
{
    return std::string("CASE WHEN le.id_local_entrega IS NULL THEN ") + doCliente + " ELSE " + doLocal + " END";
}

} // namespace

const std::string SqlMonitoramentoParametros =
    "SELECT p.utiliza_monitoramento_viagem, p.web_service_host, p.web_service_url, p.web_service_usuario,"
    " p.web_service_senha, p.caminho_exportacao_xml, p.codigo_cancelamento, p.tipo_monitoramento, p.layout_integracao"
    " FROM korvo_ven.parametros p"
    " WHERE p.codigo_empresa = CAST(:codigo_empresa AS numeric)";

const std::string SqlMonitoramentoViagem =
    "SELECT e.cgc CNPJ_UNIDADE, CAST(r.codigo_regiao_venda AS varchar) CODIGO_DESTINO,"
    " CAST(ci.codigo_municipio_ibge AS varchar) CODIGO_ORIGEM, rv.descricao DESTINO,"
    " CAST(r.numero_romaneio AS varchar) IDENTIFICADOR, r.id_transportadora ID_TRANSPORTADORA, f.nome MOTORISTA,"
    " fe.fone FONE_MOTORISTA, pg.peso_bruto PESO, r.placa PLACA, r.temperatura_maxima TEMPERATURA_MAXIMA,"
    " r.temperatura_minima TEMPERATURA_MINIMA, pa.tipo_monitoramento TIPO,"
    " localtimestamp(0) ESTIMATIVA_INICIO, localtimestamp(0) ESTIMATIVA_FIM,"
    " 0 CUBAGEM, 0 ID_CLIENTE, 0 ID_COOPERATIVA, 0 ID_EMBARCADOR, 0 ID_UNIDADE, 0 VALOR, 0 VIAGEM_PRIORITARIA,"
    " ' ' OBSERVACOES, ' ' ORIGEM, ' ' PRODUTO"
    " FROM korvo_ven.romaneio r"
    " JOIN korvo_fis.empresa e ON e.codigo_empresa = r.codigo_empresa"
    " LEFT JOIN korvo_fin.cep cp ON cp.cep = translate(e.cep, '.-', '')"
    " LEFT JOIN korvo_fin.cidade ci ON ci.id_cidade = cp.id_cidade"
    " LEFT JOIN korvo_ven.regiao_venda rv ON rv.codigo_regiao_venda = r.codigo_regiao_venda"
    " LEFT JOIN korvo_rh.funcionario f ON f.id_funcionario = r.id_motorista"
    " LEFT JOIN korvo_ven.entidade fe ON fe.id_entidade = f.id_entidade"
    " LEFT JOIN korvo_pec.pesagem pg ON pg.sequencial_pesagem = r.sequencial_pesagem"
    " LEFT JOIN korvo_ven.parametros pa ON pa.codigo_empresa = r.codigo_empresa"
    " WHERE r.sequencial_romaneio = CAST(:sequencial_romaneio AS bigint)";

// One delivery per delivery place; an order without one is delivered at its
// customer's address, under the customer's key.
const std::string SqlMonitoramentoEntregas =
    "SELECT MAX(x.bairro) BAIRRO, MAX(x.cidade) CIDADE, MAX(x.codigo) CODIGO, 0 CUBAGEM, MAX(x.endereco) ENDERECO,"
    " MAX(x.estimativa) ESTIMATIVA_FIM, MAX(x.estimativa) ESTIMATIVA_INICIO, MAX(x.latitude) LATITUDE,"
    " MAX(x.longitude) LONGITUDE, MAX(x.peso) PESO, MAX(x.sequencia) SEQUENCIA, MAX(x.referencia) REFERENCIA,"
    " MAX(x.valor) VALOR, MAX(x.codigo_cliente) CODIGO_CLIENTE, MAX(x.sequencial_local_entrega) SEQUENCIAL_LOCAL_ENTREGA,"
    " COUNT(1) OVER () QTDE_REG"
    " FROM (SELECT " + SemLocal("'C' || CAST(cl.codigo_cliente AS varchar)", "CAST(le.id_local_entrega AS varchar)") +
    " chave, " + SemLocal("ce.bairro", "le.bairro") + " bairro, " +
    SemLocal("(SELECT MIN(c.nome) FROM korvo_fin.cidade c WHERE c.codigo_municipio_ibge = ce.codigo_municipio)",
             "(SELECT c.nome FROM korvo_fin.cidade c WHERE c.id_cidade = le.id_cidade)") + " cidade, " +
    SemLocal("ce.cpf_cnpj", "le.codigo") + " codigo, " + SemLocal("ce.endereco", "le.endereco") + " endereco, "
    "COALESCE(" + SemLocal("cl.latitude", "le.latitude") + ", 0) latitude, "
    "COALESCE(" + SemLocal("cl.longitude", "le.longitude") + ", 0) longitude, "
    "ns.peso_bruto peso, ns.valor_total valor, pe.sequencia_carregamento sequencia, ce.nome referencia,"
    " cl.codigo_cliente, COALESCE(le.id_local_entrega, -1) sequencial_local_entrega, " + kEstimativa + " estimativa" +
    kNotasDoRomaneio + kDoRomaneio + ") x"
    " GROUP BY x.chave ORDER BY SEQUENCIA, CODIGO_CLIENTE";

// A delivery's invoices: those of orders for its place, or, for a customer's
// own address (-1), that customer's orders without a place (an invoice is
// never another delivery's too).
const std::string SqlMonitoramentoNotasFiscais =
    std::string("SELECT CAST(ns.numero AS varchar) NUMERO, ns.serie SERIE,"
                " COALESCE(ns.observacao, '') || ' ' || COALESCE(ns.observacao_adicional, '') OBSERVACOES,"
                " ns.peso_bruto PESO, ns.peso_liquido PESO_LIQUIDO, ns.valor_total VALOR, ce.nome REFERENCIA,"
                " pe.sequencia_carregamento SEQUENCIA, CAST(ve.codigo_vendedor AS varchar) CODIGO_VENDEDOR,"
                " vn.nome NOME_VENDEDOR, vn.fone FONE_VENDEDOR, vn.e_mail EMAIL_VENDEDOR, ") +
    kEstimativa + " ESTIMATIVA_INICIO, " + kEstimativa + " ESTIMATIVA_FIM,"
    " 'E' TIPO_OPERACAO, 1 DIVISAO_EMPRESARIAL, ns.sequencial_nota SEQUENCIAL_NOTA_SAIDA, COUNT(1) OVER () QTDE_REG,"
    " ' ' CODIGO_PROMOTOR, ' ' ID_PROMOTOR, ' ' NOME_PROMOTOR, ' ' FONE_PROMOTOR, ' ' EMAIL_PROMOTOR,"
    " ' ' CODIGO_SUPERVISOR, ' ' NOME_SUPERVISOR, ' ' FONE_SUPERVISOR, ' ' EMAIL_SUPERVISOR,"
    " ' ' CODIGO_GERENTE, ' ' ID_GERENTE, ' ' NOME_GERENTE, ' ' FONE_GERENTE, ' ' EMAIL_GERENTE, 0 CUBAGEM" +
    kNotasDoRomaneio +
    " LEFT JOIN korvo_ven.vendedor ve ON ve.codigo_vendedor = pe.codigo_vendedor"
    " LEFT JOIN korvo_ven.entidade vn ON vn.id_entidade = ve.id_entidade" +
    kDoRomaneio +
    "   AND (pe.id_local_entrega = CAST(:sequencial_local_entrega AS bigint)"
    "     OR (CAST(:sequencial_local_entrega AS bigint) = -1 AND pe.id_local_entrega IS NULL"
    "         AND pe.codigo_cliente = CAST(:codigo_cliente AS numeric)))"
    " ORDER BY SEQUENCIA, ns.numero";

// An item's gross weight: what was shipped when its batches carry no net
// weight, else their tare (or, without one, their packaging) over that net
// weight; shipped by gross weight ('B') as weighed, otherwise its weight
// with the packaging of the quantity invoiced (none for 'CCO').
const std::string SqlMonitoramentoItens =
    "SELECT x.codigo CODIGO, x.descricao DESCRICAO, x.peso_unitario PESO_UNITARIO, x.quantidade QUANTIDADE,"
    " ROW_NUMBER() OVER (ORDER BY x.sequencial_item_nota_saida) SEQUENCIA, x.unidade UNIDADE,"
    " x.valor_unitario VALOR_UNITARIO,"
    " TRUNC(EXTRACT(EPOCH FROM (x.valido_ate - localtimestamp(0))) / 86400) DIAS_VALIDADE,"
    " x.fabricado_em FABRICADO_EM,"
    " CASE WHEN x.liquido_lotes = 0 THEN x.bruto_expedido"
    "      ELSE COALESCE(NULLIF(x.tara_lotes, 0), korvo_ven.tara_embalagem(x.codigo, x.quantidade_lotes)) + x.liquido_lotes"
    " END PESO_TOTAL_BRUTO,"
    " CASE WHEN x.liquido_lotes = 0 THEN x.quantidade_peso ELSE x.liquido_lotes END PESO_TOTAL_LIQUIDO,"
    " x.valido_ate VALIDO_ATE, COUNT(1) OVER () QTDE_REG, ' ' LOTE, 0 CUBAGEM_UNITARIO, 0 PESO_LIQUIDO_UNITARIO"
    " FROM (SELECT i.sequencial_item_nota_saida, p.codigo_produto codigo, p.descricao, p.peso_unitario, i.quantidade,"
    "       m.unidade_medida unidade, i.valor_unitario, i.quantidade_peso,"
    "       CASE WHEN i.modo_expedicao = 'B' THEN i.quantidade_peso_bruto"
    "            ELSE i.quantidade_peso + CASE WHEN COALESCE(p.classificacao, ' ') = 'CCO' THEN 0"
    "                                          ELSE korvo_ven.tara_embalagem(p.codigo_produto, i.quantidade) END"
    "       END bruto_expedido,"
    "       COALESCE(l.liquido, 0) liquido_lotes, COALESCE(l.tara, 0) tara_lotes, COALESCE(l.quantidade, 0) quantidade_lotes,"
    "       l.fabricado_em, l.valido_ate"
    "  FROM korvo_mat.item_nota_saida i"
    "  JOIN korvo_mat.nota_saida ns ON ns.sequencial_nota = i.sequencial_nota AND ns.situacao = 'I'"
    "  JOIN korvo_ven.produto p ON p.codigo_produto = i.codigo_produto"
    "  JOIN korvo_mat.material m ON m.codigo_material = p.codigo_material"
    "  LEFT JOIN LATERAL (SELECT SUM(lt.peso_liquido) liquido, SUM(lt.tara) tara, SUM(pl.quantidade) quantidade,"
    "                            MIN(lt.data_producao) fabricado_em, MIN(lt.data_validade) valido_ate"
    "                       FROM korvo_ven.item_pedido_lote pl"
    "                       JOIN korvo_pcp.lote_entrada lt ON lt.id_lote_entrada = pl.id_lote_entrada"
    "                      WHERE pl.id_item_pedido = i.id_item_pedido) l ON true"
    " WHERE i.sequencial_nota = CAST(:SEQUENCIAL_NOTA_SAIDA AS bigint)) x"
    " ORDER BY SEQUENCIA";

} // namespace korvo::ravex
