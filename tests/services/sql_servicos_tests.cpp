// The SQL texts of the trip-monitoring and the meat-traceability services,
// each run on a few rows made for it: every column the services' classes
// and files take, the values worked out by hand from those rows.
#include "db/Query.h"
#include "db/SqlText.h"
#include "ravex/SqlMonitoramento.h"
#include "safetrace/SqlSafeTrace.h"
#include "support/PgTest.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

using namespace korvo;

namespace {

using TLinha = std::map<std::string, std::string>;

// Column names are folded to upper case so that the expected names can be written in one form,
// whatever case the server reports. The lambda takes an unsigned char because std::toupper is
// undefined for negative values, which a plain char can hold for bytes outside ASCII.
std::string Maiusculas(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// SetUp runs before each test, so every test starts from the same rows, and all expected values in
// the tests below are worked out from them. Changing one row can move the results of several
// tests: the invoices, for instance, feed the deliveries, their invoices, the items and the boxes.
class SqlServicosTest : public test::PgTest {
protected:
    void SetUp() override
    {
        // The base SetUp comes first because it decides whether the test is skipped. A skip inside
        // it returns only from that function, so without the check on the next line the inserts
        // would still be run.
        PgTest::SetUp();
        if (IsSkipped()) return;
        // The company, its city by its postal code, its settings for both services.
        Exec("INSERT INTO korvo_fin.cidade (id_cidade, nome, codigo_municipio_ibge) VALUES (10, 'Curitiba', 4106902), "
             "(11, 'Castro', 4104907)");
        // The postal code is stored here as digits only, while the companies carry it as
        // 80000-000. A match between the two therefore has to disregard the hyphen.
        Exec("INSERT INTO korvo_fin.cep (cep, id_cidade) VALUES ('80000000', 10)");
        // Company 2 is the counterexample: it has its own inspection number and tax number, so a
        // row that leaks from it shows up in the expected values of company 1.
        Exec("INSERT INTO korvo_fis.empresa (codigo_empresa, razao_social, cgc, uf, codigo_municipio, cep, sif) VALUES "
             "(1, 'Frigorifico Sul Ltda', '12.345.678/0001-90', 'PR', 4106902, '80000-000', '1234'), "
             "(2, 'Outra Ltda', '98.765.432/0001-10', 'PR', 4106902, '80000-000', '4321')");
        // Company 1 has both services switched on and every setting filled. Company 2 has both
        // switched off and most settings null, which later makes its load 13 give no orders for
        // traceability. There is no company 3, and the settings test relies on that.
        Exec("INSERT INTO korvo_ven.parametros (codigo_empresa, utiliza_monitoramento_viagem, web_service_host, "
             "web_service_url, web_service_usuario, web_service_senha, caminho_exportacao_xml, codigo_cancelamento, "
             "tipo_monitoramento, layout_integracao, integra_safe_trace, host_safe_trace, url_safe_trace, "
             "usuario_safe_trace, senha_safe_trace, destinatario_safe_trace, id_auto_texto_safe_trace) VALUES "
             "(1, 1, 'ravex.example', '/ws/sivira', 'frig', 'segredo', '/tmp/xml', 'CANC', 'RASTREADO', 'V2', 1, "
             "'trace.example', '/ws/leitor', 'usr', 'pwd', 'dest@trace', 42), "
             "(2, 0, NULL, NULL, NULL, NULL, NULL, NULL, 'SIMPLES', NULL, 0, NULL, NULL, NULL, NULL, 'outro@trace', NULL)");
        // Entities hold the names, tax numbers and phones that other tables point to by id: 101
        // for the driver, 201 to 203 for the customers, 301 for the seller and 401 for the owner
        // of the rural property. Tax numbers are stored with punctuation, which the traceability
        // texts strip and the monitoring texts keep.
        Exec("INSERT INTO korvo_ven.entidade (id_entidade, codigo_entidade, nome, cpf_cnpj, endereco, bairro, "
             "codigo_municipio, fone, e_mail) VALUES "
             "(101, 101, 'Jose Motorista', NULL, NULL, NULL, NULL, '41 99999-0000', NULL), "
             "(201, 201, 'Mercado A', '11.111.111/0001-11', 'Rua A 1', 'Centro', 4106902, NULL, NULL), "
             "(202, 202, 'Mercado B', '22.222.222/0001-22', 'Rua B 2', 'Batel', 4106902, NULL, NULL), "
             "(203, 203, 'Mercado A Matriz', '33.333.333/0001-33', NULL, NULL, NULL, NULL, NULL), "
             "(301, 301, 'Ana Vendedora', NULL, NULL, NULL, NULL, '41 3333-0000', 'ana@vendas'), "
             "(401, 401, 'Joao Pecuarista', '123.456.789-00', NULL, NULL, NULL, NULL, NULL)");
        // Customer 1 is followed through its head office (customer 3); customer 2 is not.
        Exec("INSERT INTO korvo_fin.cliente (codigo_cliente, id_entidade, latitude, longitude, cnpj_matriz, "
             "ativo_safe_trace) VALUES (1, 201, -25.4, -49.2, '33.333.333/0001-33', 0), (2, 202, NULL, NULL, NULL, 0), "
             "(3, 203, NULL, NULL, NULL, 1)");
        // Delivery place 7 belongs to the entity of customer 1 but has its own address, district
        // and coordinates. The two differ in each of these, so a delivery that took the customer's
        // address in place of the place's is noticed.
        Exec("INSERT INTO korvo_fin.local_entrega (id_local_entrega, id_entidade, endereco, codigo, bairro, id_cidade, "
             "latitude, longitude) VALUES (7, 201, 'Av. Entrega 7', 'LE7', 'Portao', 10, -25.5, -49.3)");
        Exec("INSERT INTO korvo_ven.vendedor (codigo_vendedor, id_entidade) VALUES (9, 301)");
        Exec("INSERT INTO korvo_ven.regiao_venda (codigo_regiao_venda, descricao) VALUES (5, 'Litoral')");
        Exec("INSERT INTO korvo_rh.funcionario (id_funcionario, nome, id_entidade) VALUES (1, 'Jose Motorista', 101)");
        // This weighing is linked only to load 10 and gives the trip its weight of 18500.5. No sum
        // of the invoices' weights comes near it, so the source of the trip's weight is
        // unambiguous.
        Exec("INSERT INTO korvo_pec.pesagem (sequencial_pesagem, peso_bruto) VALUES (1, 18500.5)");
        // Load 10 carries load 11 as a transshipment; load 12 is another trip.
        Exec("INSERT INTO korvo_ven.romaneio (sequencial_romaneio, codigo_empresa, numero_romaneio, codigo_regiao_venda, "
             "id_motorista, id_transportadora, placa, temperatura_minima, temperatura_maxima, sequencial_pesagem, "
             "data_saida, possui_romaneio_transbordo, sequencial_romaneio_mestre, transbordo_carga) VALUES "
             "(10, 1, 555, 5, 1, 77, 'ABC1D23', -18, -12, 1, '2025-11-20 06:00', 1, NULL, 0), "
             "(11, 1, 556, 5, 1, 77, 'ABC1D23', -18, -12, NULL, '2025-11-20 06:00', 0, 10, 1), "
             "(12, 1, 557, NULL, NULL, NULL, 'XYZ9K87', NULL, NULL, NULL, '2025-11-12 06:00', 0, NULL, 0), "
             "(13, 2, 900, NULL, NULL, NULL, NULL, NULL, NULL, NULL, '2025-11-25 18:00', 0, NULL, 0)");
        // Order 1001 sits on load 10 itself and has a later delivery date (the 23rd) than any
        // order of load 11, so counting it would move the estimates. Order 1003 has no date and
        // must fall back to its invoice's departure. The loading sequence runs against the order
        // numbers: 1003 is first, 1002 second, 1004 third.
        Exec("INSERT INTO korvo_ven.pedido (numero_pedido, codigo_empresa, sequencial_romaneio, codigo_cliente, "
             "codigo_vendedor, id_local_entrega, data_entrega, sequencia_carregamento) VALUES "
             "(1001, 1, 10, 1, 9, NULL, '2025-11-23 10:00', 9), "
             "(1002, 1, 11, 1, 9, 7, '2025-11-21 10:00', 2), "
             "(1003, 1, 11, 1, 9, NULL, NULL, 1), "
             "(1004, 1, 11, 2, 9, NULL, '2025-11-21 09:00', 3), "
             "(1005, 1, 12, 1, 9, NULL, '2025-11-24 10:00', 1), "
             "(1006, 2, 13, 1, NULL, NULL, NULL, 1)");
        // Order 1002 has two issued invoices, 901 the heavier and 902 the more valuable, so the
        // largest weight and the largest value come from different rows. Its cancelled invoice 905
        // has the highest value (5000) and the highest number of the three, so it would win either
        // comparison if the situation were not filtered.
        Exec("INSERT INTO korvo_mat.nota_saida (sequencial_nota, codigo_empresa, serie, numero, numero_pedido, situacao, "
             "data_saida, peso_bruto, peso_liquido, valor_total, observacao, observacao_adicional) VALUES "
             "(5001, 1, '1', 901, 1002, 'I', '2025-11-20 07:00', 100, 90, 1000, 'Corpo', 'Adic'), "
             "(5002, 1, '1', 902, 1002, 'I', '2025-11-20 07:00', 50, 45, 2000, NULL, NULL), "
             "(5003, 1, '1', 903, 1003, 'I', '2025-11-22 08:00', 30, 28, 300, 'So corpo', NULL), "
             "(5004, 1, '2', 904, 1004, 'I', '2025-11-20 07:00', 40, 38, 400, NULL, NULL), "
             "(5005, 1, '1', 905, 1002, 'C', '2025-11-20 07:00', 10, 9, 5000, NULL, NULL), "
             "(5006, 1, '1', 906, 1001, 'I', '2025-11-20 07:00', 10, 9, 100, NULL, NULL), "
             "(5007, 1, '1', 907, 1005, 'I', '2025-11-12 07:00', 10, 9, 100, NULL, NULL)");
        // Products: each unit packed in 0.1 + 0.05 + 0.05 kg; PC ships without packaging.
        Exec("INSERT INTO korvo_mat.material (codigo_material, nome, unidade_medida) VALUES (1, 'Carne', 'KG'), "
             "(2, 'Miudo', 'KG'), (3, 'Osso', 'KG'), (4, 'Sebo', 'KG')");
        // The first product's description is longer than the 25 characters the box file keeps, and
        // its bar code differs from its EAN-13 in the next insert. The third has the
        // classification 'CCO', with the same packaging weights as the others, so only the
        // classification can explain packaging being left out.
        Exec("INSERT INTO korvo_ven.produto (codigo_produto, codigo_material, descricao, sequencial_produto, peso_unitario, "
             "codigo_barras, classificacao, peso_embalagem_individual, peso_embalagem_coletiva, peso_embalagem) VALUES "
             "('PA', 1, 'Picanha bovina resfriada embalada a vacuo', 11, 1.5, '0000000000017', NULL, 0.1, 0.05, 0.05), "
             "('PB', 2, 'Figado', 12, 1, '7890000000022', NULL, 0.1, 0.05, 0.05), "
             "('PC', 3, 'Osso', 13, 2, NULL, 'CCO', 0.1, 0.05, 0.05), "
             "('PD', 4, 'Sebo', 14, 1, '7890000000046', NULL, 0.1, 0.05, 0.05)");
        // Product PA has both a 13 and a 14 digit code for company 1, and only the first may reach
        // the box file. PB's code belongs to company 2. PD has no row here, so its box shows the
        // bar code of the product itself.
        Exec("INSERT INTO korvo_ven.produto_ean (codigo_produto, codigo_empresa, padrao, ean) VALUES "
             "('PA', 1, '13', '7891234567895'), ('PA', 1, '14', '17891234567892'), ('PB', 2, '13', '7899999999999')");
        Exec("INSERT INTO korvo_pcp.linha_producao (id_linha_producao, codigo_empresa, descricao) VALUES "
             "(1, 1, 'Abate'), (2, 1, 'Desossa')");
        // Order 1 has a slaughter day and order 2 has none. Batches without a day of their own
        // fall back to it, which separates batch 2 (the 4th) from batch 3 (unknown).
        Exec("INSERT INTO korvo_pcp.ordem_producao (id_ordem_producao, id_linha_producao, codigo_produto, data_abertura, "
             "data_abate) VALUES (1, 2, 'PA', '2025-11-06 08:00', '2025-11-04 06:00'), (2, 2, 'PD', '2025-11-06 08:00', NULL)");
        // Unit 3 has an empty link, not a null one, so the list of links has to leave out empty
        // texts as well. Each unit's inspection number differs from the companies', which shows
        // whose number a batch received from outside takes.
        Exec("INSERT INTO korvo.unidade (id_unidade, nome, dblink, sif) VALUES (1, 'Unidade Castro', 'UNID1', '999'), "
             "(2, 'Unidade Lapa', 'UNID2', '888'), (3, 'Unidade sem link', '', '777')");
        // Reception 900 brings the slaughter day and the unit for batch 4 and for the animal
        // numbered 7 in its slaughter batch. Receptions 901 and 902 have no day and matter only
        // for the units they lead to.
        Exec("INSERT INTO korvo_pec.item_recepcao_produto (id_item_recepcao_produto, id_unidade_origem, codigo_produto, "
             "data_abate) VALUES (900, 1, 'PA', '2025-11-02 05:00'), (901, 2, 'PA', NULL), (902, 3, 'PD', NULL)");
        // Boxes: 1001 and 1002 of the picanha's order, 1003 of the tallow's; 1004 received from Castro.
        Exec("INSERT INTO korvo_pcp.lote_entrada (id_lote_entrada, id_ordem_producao, codigo_produto, data_producao, "
             "quantidade, numero_caixa, lote, palete, peso_liquido, tara, data_validade, data_abate, id_tabela_pcp, "
             "id_item_recepcao_produto) VALUES "
             "(1, 1, 'PA', '2025-11-10 08:00', 5, 1001, 'D-01', 'PL1', 1234.5, 0.5, "
             " localtimestamp(0) + INTERVAL '10 days 1 hour', '2025-11-08 05:00', 44, NULL), "
             "(2, 1, 'PA', '2025-11-09 08:00', 5, 1002, 'D-02', 'PL1', 8, 0.3, "
             " localtimestamp(0) + INTERVAL '20 days', NULL, 44, NULL), "
             "(3, 2, 'PD', '2025-11-11 08:00', 5, 1003, 'D-03', NULL, 5, 0, NULL, NULL, NULL, NULL), "
             "(4, 1, 'PA', '2025-11-11 08:00', 1, 1004, 'R-01', NULL, 3, 0, NULL, NULL, NULL, 900)");
        // Items 1 and 2 belong to order 1002 and item 3 to order 1004. Order 1003 has no items at
        // all, so nothing can be reached from it through its boxes.
        Exec("INSERT INTO korvo_ven.item_pedido (id_item_pedido, numero_pedido, codigo_produto, quantidade) VALUES "
             "(1, 1002, 'PA', 10), (2, 1002, 'PD', 5), (3, 1004, 'PA', 1)");
        // These rows tie order items to boxes: item 1 has batches 1 and 2, item 2 has batch 3 and
        // item 3 has batch 4. The box file, the invoice items' weights and the list of links all
        // need this path.
        Exec("INSERT INTO korvo_ven.item_pedido_lote (id_item_pedido_lote, id_item_pedido, id_lote_entrada, data_embarque, "
             "quantidade) VALUES (1, 1, 1, '2025-11-20', 5), (2, 1, 2, '2025-11-20', 5), (3, 2, 3, '2025-11-20', 5), "
             "(4, 3, 4, '2025-11-20', 1)");
        // The stored gross weights (16, 9, 4 and 5.5 on invoice 5001) differ from every gross
        // weight the items test expects, so a text that simply returned them would fail. Items 2
        // and 3 have no order item and hence no boxes. Item 5 gives the cancelled invoice a row
        // that has to be filtered out.
        Exec("INSERT INTO korvo_mat.item_nota_saida (sequencial_item_nota_saida, sequencial_nota, id_item_pedido, "
             "codigo_produto, quantidade, quantidade_peso, quantidade_peso_bruto, valor_unitario, modo_expedicao) VALUES "
             "(1, 5001, 1, 'PA', 10, 15, 16, 12.5, 'B'), "
             "(2, 5001, NULL, 'PB', 4, 6, 9, 3.25, 'P'), "
             "(3, 5001, NULL, 'PC', 2, 3, 4, 1, NULL), "
             "(4, 5001, 2, 'PD', 5, 5, 5.5, 2, 'B'), "
             "(5, 5005, NULL, 'PB', 1, 1, 1, 1, NULL)");
    }

    // The rows of a text with its parameters bound; the column names as the query gives them, in order.
    std::vector<TLinha> Rodar(const std::string& sql, const std::map<std::string, int>& parametros = {},
                              std::vector<std::string>* colunas = nullptr)
    {
        // The query is bound, opened and read to its end within the call, and the caller gets
        // plain text maps that do not depend on it. Parameters are all bound as integers, which is
        // enough for these texts, as they take only keys and codes.
        TQuery q;
        q.SQL().SetText(sql);
        for (const auto& [nome, valor] : parametros) q.ParamByName(nome).SetInteger(valor);
        q.Open();
        // The names are taken from the open query and not from a row, so they are available when
        // the result is empty. The list is cleared first because the caller's vector may hold
        // names from an earlier call.
        if (colunas) {
            colunas->clear();
            for (const std::string& c : q.FieldNames()) colunas->push_back(Maiusculas(c));
        }
        // Rows keep the order in which the query returns them, so comparing the whole vector also
        // checks the sorting. Within a row the map sorts by name and holds a repeated column once;
        // the order and repetition of columns are checked through the list of names instead.
        std::vector<TLinha> r;
        for (q.First(); !q.Eof(); q.Next()) {
            TLinha l;
            for (int i = 0; i < q.FieldCount(); ++i) {
                TField& f = q.Fields(i);
                // Numbers with a point, moments to the second, days alone.
                const std::string texto = f.IsNull() ? "<null>" : ServerText(f.Value());
                // A null becomes the text <null>, which keeps it apart from an empty text; several
                // columns below depend on that difference. Dates are cut to 19 characters, the
                // length of 2025-11-22 08:00:00, which drops fractions of a second. A day alone
                // has 10 characters and passes unchanged, since substr stops at the end of the
                // text.
                l[Maiusculas(f.FieldName())] = !f.IsNull() && f.Value().IsDate() ? texto.substr(0, 19) : texto;
            }
            r.push_back(l);
        }
        return r;
    }
    std::string Texto(const std::string& sql) { return Scalar(sql); }
};

// Each text's columns in one check: exactly the columns the services take.
TEST_F(SqlServicosTest, EachTextGivesTheColumnsOfItsClassOrFile)
{
    // Each case points to the text instead of copying it, so the texts must outlive the list; they
    // are namespace-level objects, which do. The expected names form a vector because their order
    // counts too.
    struct TCaso {
        const std::string* sql;
        std::map<std::string, int> parametros;
        std::vector<std::string> colunas;
    };
    // The parameters are keys of existing rows, although the check concerns only columns. Each
    // text needs all its parameters bound, under the names it uses. The carcass and slaughter
    // count texts take none.
    const std::vector<TCaso> casos = {
        {&ravex::SqlMonitoramentoParametros, {{"codigo_empresa", 1}},
         {"UTILIZA_MONITORAMENTO_VIAGEM", "WEB_SERVICE_HOST", "WEB_SERVICE_URL", "WEB_SERVICE_USUARIO", "WEB_SERVICE_SENHA",
          "CAMINHO_EXPORTACAO_XML", "CODIGO_CANCELAMENTO", "TIPO_MONITORAMENTO", "LAYOUT_INTEGRACAO"}},
        {&ravex::SqlMonitoramentoViagem, {{"sequencial_romaneio", 10}},
         {"CNPJ_UNIDADE", "CODIGO_DESTINO", "CODIGO_ORIGEM", "DESTINO", "IDENTIFICADOR", "ID_TRANSPORTADORA", "MOTORISTA",
          "FONE_MOTORISTA", "PESO", "PLACA", "TEMPERATURA_MAXIMA", "TEMPERATURA_MINIMA", "TIPO", "ESTIMATIVA_INICIO",
          "ESTIMATIVA_FIM", "CUBAGEM", "ID_CLIENTE", "ID_COOPERATIVA", "ID_EMBARCADOR", "ID_UNIDADE", "VALOR",
          "VIAGEM_PRIORITARIA", "OBSERVACOES", "ORIGEM", "PRODUTO"}},
        {&ravex::SqlMonitoramentoEntregas, {{"sequencial_romaneio", 10}},
         {"BAIRRO", "CIDADE", "CODIGO", "CUBAGEM", "ENDERECO", "ESTIMATIVA_FIM", "ESTIMATIVA_INICIO", "LATITUDE",
          "LONGITUDE", "PESO", "SEQUENCIA", "REFERENCIA", "VALOR", "CODIGO_CLIENTE", "SEQUENCIAL_LOCAL_ENTREGA", "QTDE_REG"}},
        {&ravex::SqlMonitoramentoNotasFiscais,
         {{"sequencial_romaneio", 10}, {"sequencial_local_entrega", 7}, {"codigo_cliente", 1}},
         {"NUMERO", "SERIE", "OBSERVACOES", "PESO", "PESO_LIQUIDO", "VALOR", "REFERENCIA", "SEQUENCIA", "CODIGO_VENDEDOR",
          "NOME_VENDEDOR", "FONE_VENDEDOR", "EMAIL_VENDEDOR", "ESTIMATIVA_INICIO", "ESTIMATIVA_FIM", "TIPO_OPERACAO",
          "DIVISAO_EMPRESARIAL", "SEQUENCIAL_NOTA_SAIDA", "QTDE_REG", "CODIGO_PROMOTOR", "ID_PROMOTOR", "NOME_PROMOTOR",
          "FONE_PROMOTOR", "EMAIL_PROMOTOR", "CODIGO_SUPERVISOR", "NOME_SUPERVISOR", "FONE_SUPERVISOR", "EMAIL_SUPERVISOR",
          "CODIGO_GERENTE", "ID_GERENTE", "NOME_GERENTE", "FONE_GERENTE", "EMAIL_GERENTE", "CUBAGEM"}},
        {&ravex::SqlMonitoramentoItens, {{"SEQUENCIAL_NOTA_SAIDA", 5001}},
         {"CODIGO", "DESCRICAO", "PESO_UNITARIO", "QUANTIDADE", "SEQUENCIA", "UNIDADE", "VALOR_UNITARIO", "DIAS_VALIDADE",
          "FABRICADO_EM", "PESO_TOTAL_BRUTO", "PESO_TOTAL_LIQUIDO", "VALIDO_ATE", "QTDE_REG", "LOTE", "CUBAGEM_UNITARIO",
          "PESO_LIQUIDO_UNITARIO"}},
        {&safetrace::SqlSafeTrace[1], {{"CODIGO_EMPRESA", 1}},
         {"INTEGRA_SAFE_TRACE", "HOST_SAFE_TRACE", "URL_SAFE_TRACE", "USUARIO_SAFE_TRACE", "SENHA_SAFE_TRACE",
          "DESTINATARIO_SAFE_TRACE", "ID_AUTO_TEXTO_SAFE_TRACE"}},
        {&safetrace::SqlSafeTrace[2], {{"SEQUENCIAL_ROMANEIO", 10}}, {"CODIGO_EMPRESA", "DATA_FINAL", "DATA_INICIAL"}},
        {&safetrace::SqlSafeTrace[3], {{"SEQUENCIAL_ROMANEIO", 11}, {"SEQUENCIAL_PEDIDO", 0}},
         {"SEQUENCIAL_PEDIDO", "DESTINATARIO_SAFE_TRACE", "SIF", "QTDE_REG"}},
        {&safetrace::SqlSafeTrace[4], {{"SEQUENCIAL_PEDIDO", 1002}},
         {"CODIGO_ARQUIVO", "NUMERO_PEDIDO", "CODIGO_PRODUTO", "NOME_PRODUTO", "PESO_LIQUIDO_PRODUTO", "ID_CAIXA",
          "DATA_DESOSSA", "LOTE_DESOSSA", "ID_LOTE_ENTRADA", "INT", "SIF_FRIGORIFICO", "NUMERO_NOTA", "PALETE",
          "CNPJ_DESTINO", "ID_TABELA_PCP", "QTDE_REG", "NUMERO_CAIXA", "SEQUENCIAL_ITEM_PEDIDO", "SEQUENCIAL_PRODUTO"}},
        {&safetrace::SqlSafeTraceCarcacas, {},
         {"CODIGO_ARQUIVO", "NUMERO_PEDIDO", "DATA_ABATE", "LOTE_ABATE", "SEQUENCIAL_ABATE_LOTE", "SEXO", "BANDA",
          "QTDE_DENTES", "ACABAMENTO", "PESO_CARCACA_QUENTE", "DATA_DESOSSA", "LOTE_DESOSSA", "NOME_QUARTO",
          "SIF_FRIGORIFICO", "RAZAO_SOCIAL_FRIGORIFICO", "CNPJ_FRIGORIFICO", "UF_FRIGORIFICO", "MUNICIPIO_FRIGORIFICO",
          "NOME_PROPRIEDADE", "RAZAO_SOCIAL_PROPRIEDADE", "CNPJ_PROPRIEDADE", "UF_PROPRIEDADE", "NIRF_PROPRIEDADE",
          "MUNICIPIO_PROPRIEDADE", "LATITUDE_PROPRIEDADE", "LONGITUDE_PROPRIEDADE", "CAR", "CODIGO_PROPRIEDADE",
          "NF_PROPRIEDADE", "GTA", "SIF_DESOSSA", "TIPO_PROTEINA", "ID_ITEM_RECEPCAO_PRODUTO"}},
        {&safetrace::SqlSafeTraceMateriaPrima, {{"ID_LOTE_ENTRADA", 1}}, {"INT_MATERIA_PRIMA", "SIF"}},
        {&safetrace::SqlSafeTraceQuantidadeAbates, {}, {"QTDE"}},
        {&safetrace::SqlSafeTraceDbLinks, {{"SEQUENCIAL_PEDIDO", 1002}}, {"DBLINK"}},
    };
    for (const TCaso& c : casos) {
        // The first 80 characters of the text label a failure, since all the cases fail at the
        // same line otherwise.
        SCOPED_TRACE(c.sql->substr(0, 80));
        std::vector<std::string> colunas;
        // The returned rows are ignored. This fixture inserts no slaughter or boning rows, yet the
        // carcass text must still report its full list of columns.
        Rodar(*c.sql, c.parametros, &colunas);
        EXPECT_EQ(colunas, c.colunas);
    }
    // The array is used from index 1, and slot 0 is kept as an empty text. Moving the texts down
    // by one would make each index in these tests select its neighbour.
    EXPECT_TRUE(safetrace::SqlSafeTrace[0].empty());
}

TEST_F(SqlServicosTest, TheCompanysSettingsForBothServices)
{
    // The row count is asserted before m[0] is read, because a fatal assertion ends the test and
    // so prevents an access beyond an empty vector. Comparing the whole map means that an extra or
    // a missing column fails as well as a wrong value.
    const std::vector<TLinha> m = Rodar(ravex::SqlMonitoramentoParametros, {{"codigo_empresa", 1}});
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0], (TLinha{{"UTILIZA_MONITORAMENTO_VIAGEM", "1"}, {"WEB_SERVICE_HOST", "ravex.example"},
                            {"WEB_SERVICE_URL", "/ws/sivira"}, {"WEB_SERVICE_USUARIO", "frig"},
                            {"WEB_SERVICE_SENHA", "segredo"}, {"CAMINHO_EXPORTACAO_XML", "/tmp/xml"},
                            {"CODIGO_CANCELAMENTO", "CANC"}, {"TIPO_MONITORAMENTO", "RASTREADO"},
                            {"LAYOUT_INTEGRACAO", "V2"}}));
    const std::vector<TLinha> s = Rodar(safetrace::SqlSafeTrace[1], {{"CODIGO_EMPRESA", 1}});
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0], (TLinha{{"INTEGRA_SAFE_TRACE", "1"}, {"HOST_SAFE_TRACE", "trace.example"},
                            {"URL_SAFE_TRACE", "/ws/leitor"}, {"USUARIO_SAFE_TRACE", "usr"}, {"SENHA_SAFE_TRACE", "pwd"},
                            {"DESTINATARIO_SAFE_TRACE", "dest@trace"}, {"ID_AUTO_TEXTO_SAFE_TRACE", "42"}}));
    // An unknown company gives no row at all, not a row of nulls, so a caller has to handle an
    // empty result.
    EXPECT_TRUE(Rodar(ravex::SqlMonitoramentoParametros, {{"codigo_empresa", 3}}).empty());
}

// The trip: the company's tax number and city (by its postal code), the
// region, the driver and his phone, the weighing, the monitoring type; the
// estimates the server's time, the counts 0 and the texts a blank.
TEST_F(SqlServicosTest, TheTripOfALoad)
{
    // The clock is read from the server, not from the machine running the test, so the two times
    // compared share one clock and time zone. Read before the trip, it is a lower bound. Text
    // comparison works because the year comes first, and only the day (10 characters) is used.
    const std::string agora = Texto("SELECT localtimestamp(0)");
    const std::vector<TLinha> v = Rodar(ravex::SqlMonitoramentoViagem, {{"sequencial_romaneio", 10}});
    ASSERT_EQ(v.size(), 1u);
    // The row is copied because v is const, while both the lookup with [] and the later erase need
    // a map that can change.
    TLinha l = v[0];
    // The server's time when the text ran: not before the moment read before it.
    EXPECT_GE(l["ESTIMATIVA_INICIO"], agora.substr(0, 10));
    // Equality to the second shows that start and end come from the same moment. The two are then
    // removed, since their values change with each run and the rest of the row can be compared
    // exactly.
    EXPECT_EQ(l["ESTIMATIVA_INICIO"], l["ESTIMATIVA_FIM"]);
    l.erase("ESTIMATIVA_INICIO");
    l.erase("ESTIMATIVA_FIM");
    // Keys and visible numbers differ on purpose in the rows: the identifier is the load's number
    // 555, not its key 10, and the destination is region 5. The driver's phone comes from his
    // entity, which the employee row points to. The counts are the text 0 and the blanks are one
    // space, not null and not empty.
    EXPECT_EQ(l, (TLinha{{"CNPJ_UNIDADE", "12.345.678/0001-90"}, {"CODIGO_DESTINO", "5"}, {"CODIGO_ORIGEM", "4106902"},
                         {"DESTINO", "Litoral"}, {"IDENTIFICADOR", "555"}, {"ID_TRANSPORTADORA", "77"},
                         {"MOTORISTA", "Jose Motorista"}, {"FONE_MOTORISTA", "41 99999-0000"}, {"PESO", "18500.5"},
                         {"PLACA", "ABC1D23"}, {"TEMPERATURA_MAXIMA", "-12"}, {"TEMPERATURA_MINIMA", "-18"},
                         {"TIPO", "RASTREADO"}, {"CUBAGEM", "0"}, {"ID_CLIENTE", "0"}, {"ID_COOPERATIVA", "0"},
                         {"ID_EMBARCADOR", "0"}, {"ID_UNIDADE", "0"}, {"VALOR", "0"}, {"VIAGEM_PRIORITARIA", "0"},
                         {"OBSERVACOES", " "}, {"ORIGEM", " "}, {"PRODUTO", " "}}));
}

// Load 10 has a transshipment load (11): its deliveries are load 11's
// issued invoices (not its own, not the cancelled one, not load 12's), one
// per delivery place or, without one, per customer at its own address; each
// the largest of its invoices' values; both estimates the latest delivery
// date of all of them (the 22nd, the departure of the order without one).
TEST_F(SqlServicosTest, TheDeliveriesOfALoadWithItsTransshipment)
{
    // Only the master load's key is passed; the text itself finds load 11 through its reference to
    // load 10. Since load 10 is flagged as having transshipment, its own invoice 906 drops out.
    const std::vector<TLinha> e = Rodar(ravex::SqlMonitoramentoEntregas, {{"sequencial_romaneio", 10}});
    // The candidates are the 21st at 10:00 for order 1002, the 21st at 09:00 for order 1004 and,
    // for the undated order 1003, the departure of its invoice on the 22nd at 08:00. The latest is
    // taken once for the whole load and repeated on every delivery.
    const std::string estimativa = "2025-11-22 08:00:00";
    // The builder fixes what the three deliveries share. QTDE_REG is the number of rows in the
    // result, repeated on each row, so adding a delivery to the fixture changes it everywhere.
    auto entrega = [&](const char* bairro, const char* codigo, const char* endereco, const char* lat, const char* lon,
                       const char* peso, const char* seq, const char* ref, const char* valor, const char* cliente,
                       const char* local) {
        return TLinha{{"BAIRRO", bairro}, {"CIDADE", "Curitiba"}, {"CODIGO", codigo}, {"CUBAGEM", "0"},
                      {"ENDERECO", endereco}, {"ESTIMATIVA_FIM", estimativa}, {"ESTIMATIVA_INICIO", estimativa},
                      {"LATITUDE", lat}, {"LONGITUDE", lon}, {"PESO", peso}, {"SEQUENCIA", seq}, {"REFERENCIA", ref},
                      {"VALOR", valor}, {"CODIGO_CLIENTE", cliente}, {"SEQUENCIAL_LOCAL_ENTREGA", local},
                      {"QTDE_REG", "3"}};
    };
    // Place 7 gathers invoices 901 and 902: its weight is the larger of 100 and 50, not 150, and
    // its value the larger of 1000 and 2000. With a place, the code is the place's own; without
    // one it is the customer's tax number and the place is -1. Missing coordinates become 0. Rows
    // follow the loading sequence, 1 to 3.
    EXPECT_EQ(e, (std::vector<TLinha>{
                     entrega("Centro", "11.111.111/0001-11", "Rua A 1", "-25.4", "-49.2", "30", "1", "Mercado A", "300",
                             "1", "-1"),
                     entrega("Portao", "LE7", "Av. Entrega 7", "-25.5", "-49.3", "100", "2", "Mercado A", "2000", "1", "7"),
                     entrega("Batel", "22.222.222/0001-22", "Rua B 2", "0", "0", "40", "3", "Mercado B", "400", "2", "-1"),
                 }));
    // A load without transshipment loads: its own invoices.
    const std::vector<TLinha> proprio = Rodar(ravex::SqlMonitoramentoEntregas, {{"sequencial_romaneio", 12}});
    // Load 12 has a single invoice, 907, for order 1005. It also shows that a delivery date on the
    // order (the 24th) is preferred to the invoice's departure (the 12th), which is used only when
    // the order has none.
    ASSERT_EQ(proprio.size(), 1u);
    EXPECT_EQ(proprio[0].at("PESO"), "10");
    EXPECT_EQ(proprio[0].at("ESTIMATIVA_FIM"), "2025-11-24 10:00:00");
}

// A delivery's invoices: those of its place; at a customer's own address
// (-1) that customer's orders without a place, never another customer's.
TEST_F(SqlServicosTest, TheInvoicesOfEachDelivery)
{
    // The builder fixes the seller, the operation type and the company, which are equal for all
    // the expected invoices. The parameter chave is the invoice's key, which the items text takes
    // as its parameter, while numero is the printed number.
    auto nota = [](const char* numero, const char* serie, const char* obs, const char* peso, const char* liquido,
                   const char* valor, const char* ref, const char* seq, const char* estimativa, const char* chave,
                   const char* qtde) {
        TLinha l{{"NUMERO", numero}, {"SERIE", serie}, {"OBSERVACOES", obs}, {"PESO", peso}, {"PESO_LIQUIDO", liquido},
                 {"VALOR", valor}, {"REFERENCIA", ref}, {"SEQUENCIA", seq}, {"CODIGO_VENDEDOR", "9"},
                 {"NOME_VENDEDOR", "Ana Vendedora"}, {"FONE_VENDEDOR", "41 3333-0000"}, {"EMAIL_VENDEDOR", "ana@vendas"},
                 {"ESTIMATIVA_INICIO", estimativa}, {"ESTIMATIVA_FIM", estimativa}, {"TIPO_OPERACAO", "E"},
                 {"DIVISAO_EMPRESARIAL", "1"}, {"SEQUENCIAL_NOTA_SAIDA", chave}, {"QTDE_REG", qtde}, {"CUBAGEM", "0"}};
        // These 14 columns must exist but carry a single space, as no row provides a promoter,
        // supervisor or manager. The supervisor has no ID column, unlike the other two, so the
        // list cannot be built from a common pattern.
        for (const char* c : {"CODIGO_PROMOTOR", "ID_PROMOTOR", "NOME_PROMOTOR", "FONE_PROMOTOR", "EMAIL_PROMOTOR",
                              "CODIGO_SUPERVISOR", "NOME_SUPERVISOR", "FONE_SUPERVISOR", "EMAIL_SUPERVISOR",
                              "CODIGO_GERENTE", "ID_GERENTE", "NOME_GERENTE", "FONE_GERENTE", "EMAIL_GERENTE"})
            l[c] = " ";
        return l;
    };
    // The pair of place and customer is what each row of the deliveries text returns in
    // SEQUENCIAL_LOCAL_ENTREGA and CODIGO_CLIENTE. The three cases below are exactly the three
    // deliveries of load 10.
    struct TCaso {
        int local, cliente;
        std::vector<TLinha> notas;
    };
    // The remarks join the body and the addition with a space that stays when a part is missing:
    // both give 'Corpo Adic', a body alone ends in a space, and neither leaves one space.
    // Estimates here are each order's own, so invoices 901 and 902 show the 21st although their
    // delivery showed the load's latest, the 22nd. The cancelled 905 is absent and not counted.
    const std::vector<TCaso> casos = {
        {7, 1,
         {nota("901", "1", "Corpo Adic", "100", "90", "1000", "Mercado A", "2", "2025-11-21 10:00:00", "5001", "2"),
          nota("902", "1", " ", "50", "45", "2000", "Mercado A", "2", "2025-11-21 10:00:00", "5002", "2")}},
        {-1, 1, {nota("903", "1", "So corpo ", "30", "28", "300", "Mercado A", "1", "2025-11-22 08:00:00", "5003", "1")}},
        {-1, 2, {nota("904", "2", " ", "40", "38", "400", "Mercado B", "3", "2025-11-21 09:00:00", "5004", "1")}},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(std::to_string(c.local) + "/" + std::to_string(c.cliente));
        // The load's key is still the master's, 10, although all these invoices belong to orders
        // of load 11. The place and the customer are both passed every time, as -1 alone would not
        // tell customer 1 from customer 2.
        EXPECT_EQ(Rodar(ravex::SqlMonitoramentoNotasFiscais, {{"sequencial_romaneio", 10},
                                                             {"sequencial_local_entrega", c.local},
                                                             {"codigo_cliente", c.cliente}}),
                  c.notas);
    }
}

// An invoice's items: the picanha shipped by its gross weight, yet its boxes
// carry a net weight, so the boxes' tare over it (0.8 + 1242.5) and the
// earliest production and validity of them; the liver without boxes, its
// weight with the packaging of the 4 units (0.2 each); the bones ('CCO')
// without packaging; the tallow's box without a tare, the packaging of the
// box's 5 units over its net weight. A cancelled invoice has no items.
TEST_F(SqlServicosTest, TheItemsOfAnInvoiceWithTheirWeights)
{
    // The validity is set relative to the server's clock when the rows are inserted, so it has to
    // be read back. It was stored as 10 days and 1 hour ahead: the extra hour keeps the whole days
    // remaining at 10 while the test runs, where exactly 10 days would drop to 9 after a second.
    const std::string validade = Texto("SELECT data_validade FROM korvo_pcp.lote_entrada WHERE id_lote_entrada = 1");
    // UNIDADE comes from the material, KG for all of them. QTDE_REG is fixed at 4, the number of
    // items on the invoice, and the sequence counts them in order.
    auto item = [](const char* codigo, const char* descricao, const char* pesoUnit, const char* qtd, const char* seq,
                   const char* valor, const char* dias, const char* fabricado, const char* bruto, const char* liquido,
                   const std::string& valido) {
        return TLinha{{"CODIGO", codigo}, {"DESCRICAO", descricao}, {"PESO_UNITARIO", pesoUnit}, {"QUANTIDADE", qtd},
                      {"SEQUENCIA", seq}, {"UNIDADE", "KG"}, {"VALOR_UNITARIO", valor}, {"DIAS_VALIDADE", dias},
                      {"FABRICADO_EM", fabricado}, {"PESO_TOTAL_BRUTO", bruto}, {"PESO_TOTAL_LIQUIDO", liquido},
                      {"VALIDO_ATE", valido}, {"QTDE_REG", "4"}, {"LOTE", " "}, {"CUBAGEM_UNITARIO", "0"},
                      {"PESO_LIQUIDO_UNITARIO", "0"}};
    };
    std::vector<TLinha> itens = Rodar(ravex::SqlMonitoramentoItens, {{"SEQUENCIAL_NOTA_SAIDA", 5001}});
    ASSERT_EQ(itens.size(), 4u);
    // The two picanha boxes give 1234.5 + 8 = 1242.5 net and 0.5 + 0.3 = 0.8 tare, hence 1243.3
    // gross; the dates are the earlier of each pair, the 9th and the nearer validity. The liver is
    // 6 + 4 x 0.2 = 6.8. The bones stay at 3 for both weights. The tallow is 5 + 5 x 0.2 = 6, with
    // a production date but no validity.
    EXPECT_EQ(itens, (std::vector<TLinha>{
                         item("PA", "Picanha bovina resfriada embalada a vacuo", "1.5", "10", "1", "12.5", "10",
                              "2025-11-09 08:00:00", "1243.3", "1242.5", validade),
                         item("PB", "Figado", "1", "4", "2", "3.25", "<null>", "<null>", "6.8", "6", "<null>"),
                         item("PC", "Osso", "2", "2", "3", "1", "<null>", "<null>", "3", "3", "<null>"),
                         item("PD", "Sebo", "1", "5", "4", "2", "<null>", "2025-11-11 08:00:00", "6", "5", "<null>"),
                     }));
    // Invoice 5005 does have an item row, so the empty result comes from its cancelled situation
    // and not from a lack of items.
    EXPECT_TRUE(Rodar(ravex::SqlMonitoramentoItens, {{"SEQUENCIAL_NOTA_SAIDA", 5005}}).empty());
}

// The period of a load's traceability: up to the day before its departure,
// from the day of the company's last file sent for another load, or from
// the day before the departure when there is none.
TEST_F(SqlServicosTest, ThePeriodOfALoadsTraceability)
{
    // Each row excludes a different mistake. The 'P' row of the 17th is later than the 'E' row of
    // the same load but does not count as sent. The 'E' row of the 18th belongs to load 10, so it
    // counts for load 11 and not for load 10 itself.
    Exec("INSERT INTO korvo_ven.safetrace (id_safetrace, codigo_empresa, sequencial_romaneio, data_geracao, situacao) VALUES "
         "(1, 1, 12, '2025-11-15 14:30', 'E'), (2, 1, 12, '2025-11-17 10:00', 'P'), (3, 1, 10, '2025-11-18 09:00', 'E')");
    struct TCaso {
        int romaneio;
        TLinha periodo;
    };
    // Loads 10 and 11 leave on the 20th at 06:00, so both end on the 19th at 06:00. Load 10 starts
    // on the 15th, skipping its own file, and load 11 on the 18th. The day of a sent file loses
    // its time of day, while the fallback keeps it: load 13 starts and ends on the 24th at 18:00.
    const std::vector<TCaso> casos = {
        {10, {{"CODIGO_EMPRESA", "1"}, {"DATA_FINAL", "2025-11-19 06:00:00"}, {"DATA_INICIAL", "2025-11-15"}}},
        {11, {{"CODIGO_EMPRESA", "1"}, {"DATA_FINAL", "2025-11-19 06:00:00"}, {"DATA_INICIAL", "2025-11-18"}}},
        {13, {{"CODIGO_EMPRESA", "2"}, {"DATA_FINAL", "2025-11-24 18:00:00"}, {"DATA_INICIAL", "2025-11-24 18:00:00"}}},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.romaneio);
        const std::vector<TLinha> r = Rodar(safetrace::SqlSafeTrace[2], {{"SEQUENCIAL_ROMANEIO", c.romaneio}});
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0], c.periodo);
    }
}

// The orders of a load the service follows: customer 1 through its head
// office, not customer 2; all of them with 0, one with its number; none of
// a company that does not integrate.
TEST_F(SqlServicosTest, TheOrdersOfALoadForTraceability)
{
    // The recipient and the inspection number are those of the load's company, equal for each
    // order. QTDE_REG is counted after the filters, so the same order 1003 shows 2 among all the
    // orders and 1 when asked for alone.
    auto pedido = [](const char* numero, const char* qtde) {
        return TLinha{{"SEQUENCIAL_PEDIDO", numero}, {"DESTINATARIO_SAFE_TRACE", "dest@trace"}, {"SIF", "1234"},
                      {"QTDE_REG", qtde}};
    };
    struct TCaso {
        int romaneio, pedido;
        std::vector<TLinha> pedidos;
    };
    // Customer 1 is not marked itself, but its head office number matches the tax number of
    // customer 3, which is. Order 1004 stays out even when named, because customer 2 has no such
    // link. Order 1006 on load 13 belongs to customer 1 as well, so only its company's
    // switched-off integration explains the empty result.
    const std::vector<TCaso> casos = {
        {11, 0, {pedido("1002", "2"), pedido("1003", "2")}},
        {11, 1003, {pedido("1003", "1")}},
        {11, 1004, {}},
        {13, 0, {}},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(std::to_string(c.romaneio) + "/" + std::to_string(c.pedido));
        EXPECT_EQ(Rodar(safetrace::SqlSafeTrace[3],
                        {{"SEQUENCIAL_ROMANEIO", c.romaneio}, {"SEQUENCIAL_PEDIDO", c.pedido}}),
                  c.pedidos);
    }
}

// File 2: the order's boxes, the product by its company's EAN-13, else its
// bar code; the weight with a point and a comma between thousands; the
// production moment and the slaughter day in UTC (empty when unknown); the
// invoice the order was issued on (not the cancelled one).
TEST_F(SqlServicosTest, TheBoxesOfAnOrder)
{
    // The box number fills both ID_CAIXA and NUMERO_CAIXA, and the column INT carries the
    // slaughter day. The invoice is 902 for every box: order 1002 also has the issued invoice 901,
    // yet each box must appear once and not once per invoice.
    auto caixa = [](const char* produto, const char* nome, const char* peso, const char* id, const char* desossa,
                    const char* lote, const char* idLote, const char* abate, const char* palete, const char* tabela,
                    const char* item, const char* sequencial) {
        return TLinha{{"CODIGO_ARQUIVO", "2"}, {"NUMERO_PEDIDO", "1002"}, {"CODIGO_PRODUTO", produto},
                      {"NOME_PRODUTO", nome}, {"PESO_LIQUIDO_PRODUTO", peso}, {"ID_CAIXA", id}, {"DATA_DESOSSA", desossa},
                      {"LOTE_DESOSSA", lote}, {"ID_LOTE_ENTRADA", idLote}, {"INT", abate}, {"SIF_FRIGORIFICO", "1234"},
                      {"NUMERO_NOTA", "902"}, {"PALETE", palete}, {"CNPJ_DESTINO", "11111111000111"},
                      {"ID_TABELA_PCP", tabela}, {"QTDE_REG", "3"}, {"NUMERO_CAIXA", id},
                      {"SEQUENCIAL_ITEM_PEDIDO", item}, {"SEQUENCIAL_PRODUTO", sequencial}};
    };
    // Weights are padded to 10 characters, so 8 kg has five leading spaces. The name is cut at 25
    // characters and keeps the space it ends on. Box 1002 has an empty slaughter day although its
    // production order has one; this text reads only the batch's own day. A missing pallet or
    // production table stays null, unlike the unknown day, which is an empty text.
    EXPECT_EQ(Rodar(safetrace::SqlSafeTrace[4], {{"SEQUENCIAL_PEDIDO", 1002}}),
              (std::vector<TLinha>{
                  caixa("7891234567895", "Picanha bovina resfriada ", " 1,234.500", "1001", "2025-11-10 08:00:00 UTC",
                        "D-01", "1", "2025-11-08 UTC", "PL1", "44", "1", "11"),
                  caixa("7891234567895", "Picanha bovina resfriada ", "     8.000", "1002", "2025-11-09 08:00:00 UTC",
                        "D-02", "2", "", "PL1", "44", "1", "11"),
                  caixa("7890000000046", "Sebo", "     5.000", "1003", "2025-11-11 08:00:00 UTC", "D-03", "3", "",
                        "<null>", "<null>", "2", "14"),
              }));
    // The order of a customer the service does not follow.
    EXPECT_TRUE(Rodar(safetrace::SqlSafeTrace[4], {{"SEQUENCIAL_PEDIDO", 1004}}).empty());
}

// The slaughter and boning rows of the traceability files, and the plants
// an order's raw material came from.
class SqlSafeTraceAbateTest : public SqlServicosTest {
protected:
    // The slaughter chain is added on top of the base rows, so these tests can refer to the same
    // batches, orders and receptions. The base SetUp must run first, because the rows here point
    // to its production lines, orders, entity 401 and receptions.
    void SetUp() override
    {
        SqlServicosTest::SetUp();
        // A fatal assertion ends only the function it is in, so a failure in the base SetUp has to
        // be asked for here. Without the check, further inserts would run on incomplete rows and
        // bury the first error.
        if (IsSkipped() || HasFatalFailure()) return;
        Exec("INSERT INTO korvo_fis.apuracao_icms (id_apuracao_icms, codigo_empresa, data_inicial, data_final) VALUES "
             "(1, 1, '2025-11-01', '2025-11-30')");
        // Production order 1 has two tables, 31 and 32, so a plain join would double each quarter.
        // The carcass file is expected to show only the higher one.
        Exec("INSERT INTO korvo_pcp.tabela_pcp (id_tabela_pcp, id_apuracao_icms, codigo_empresa, id_ordem_producao, "
             "id_linha_producao, data_programacao) VALUES (31, 1, 1, 1, 2, '2025-11-06'), (32, 1, 1, 1, 2, '2025-11-07')");
        // The description and the group differ in case, which shows that the protein type is taken
        // from the group.
        Exec("INSERT INTO korvo_pec.especie_abate (codigo_especie, descricao, grupo_especie) VALUES (1, 'Bovino', 'BOVINO')");
        // The property has no tax number at first, which sends the carcass text to its owner,
        // entity 401. Its city is not the plant's, so the two municipalities cannot be swapped
        // unnoticed. No state is given for the property or its city, and the expected state is
        // null.
        Exec("INSERT INTO korvo_pec.propriedade_rural (id_propriedade_rural, id_entidade, nome, id_cidade, cnpj, nirf, car, "
             "latitude, longitude) VALUES (1, 401, 'Fazenda Boa Vista', 11, NULL, 'N-123', 'CAR-PR-1', -24.79, -50.01)");
        // The purchase order is the hub of the chain: the slaughter batch and the GTA point to it,
        // it points to the property, and the producer invoices reach it through the settlement in
        // the next insert.
        Exec("INSERT INTO korvo_pec.ordem_compra_gado (id_ordem_compra_gado, codigo_empresa, id_propriedade_rural) VALUES "
             "(1, 1, 1)");
        Exec("INSERT INTO korvo_pec.acerto (id_acerto, id_ordem_compra_gado) VALUES (1, 1)");
        // Two invoices for one settlement would repeat every quarter if they were joined directly;
        // only the highest number, 12, is expected.
        Exec("INSERT INTO korvo_pec.nota_fiscal_produtor (id_nota_fiscal_produtor, id_acerto, numero) VALUES "
             "(1, 1, 10), (2, 1, 12)");
        // The higher number, 777, has the lower id, so taking the last row inserted would give 555
        // and fail.
        Exec("INSERT INTO korvo_pec.gta (id_gta, id_ordem_compra_gado, numero) VALUES (1, 1, 777), (2, 1, 555)");
        Exec("INSERT INTO korvo_pec.lote_abate (id_lote_abate, id_linha_producao, codigo_especie, data_abate, "
             "id_ordem_compra_gado, numero_lote) VALUES (1, 1, 1, '2025-11-05 07:00', 1, 'LA-5')");
        // The animals have keys 1 and 2 but are numbered 7 and 8 within their batch. Only the
        // first one has a reception, which leads to unit 1. Together they make the slaughter count
        // of 2.
        Exec("INSERT INTO korvo_pec.registro_abate (id_registro_abate, id_lote_abate, sequencial_abate_lote, sexo, "
             "qtde_dentes, id_item_recepcao_produto) VALUES (1, 1, 7, 'M', 4, 900), (2, 1, 8, 'F', 2, NULL)");
        // The two weights belong to the two sides of the carcass, peso1 to side 1 and peso2 to
        // side 2. The second is above a thousand so that the comma in the output is tested. Animal
        // 8 has no carcass weighing, and no row of it is expected in the carcass file.
        Exec("INSERT INTO korvo_pec.carcaca_pesagem (id_carcaca_pesagem, id_lote_abate, id_registro_abate, peso1, peso2, "
             "acabamento) VALUES (1, 1, 1, 130.25, 1128.5, 'Mediana')");
        // Boning of order 1 (two quarters of animal 7); a weighing of animal 8's own.
        Exec("INSERT INTO korvo_pec.pesagem_desossa (id_pesagem_desossa, id_linha_producao, data_pesagem, "
             "codigo_produto_grupo, codigo_produto_materia_prima, peso, id_ordem_producao, lote_desossa, "
             "id_registro_abate, id_item_recepcao_produto) VALUES "
             "(1, 2, '2025-11-06 09:15', 'PA', 'PB', 10, 1, 'DS-1', NULL, 901), "
             "(2, 2, '2025-11-06 10:00', 'PA', 'PB', 5, 1, 'DS-2', 2, NULL), "
             "(3, 2, '2025-11-06 11:00', 'PD', 'PB', 5, 2, 'DS-3', NULL, 902)");
        // Weighing 1 names no animal of its own; its quarters do, and both are of animal 7. One
        // weighing therefore gives two rows in the carcass file, one for each side.
        Exec("INSERT INTO korvo_pec.pesagem_desossa_quarto (id_pesagem_desossa, id_registro_abate, banda, nome_quarto) "
             "VALUES (1, 1, 1, 'Dianteiro'), (1, 1, 2, 'Traseiro'), (2, 2, 1, 'Ponta')");
    }
};

// File 1: one row per quarter boned from a carcass: the hot weight of its
// side, the plant and its city, the property (no tax number of its own: the
// owner's name and CPF), its highest producer invoice and GTA, the boning's
// production table (the highest of the order's) and inspection.
TEST_F(SqlSafeTraceAbateTest, TheCarcassQuartersOfTheBoning)
{
    // NUMERO_PEDIDO carries the production table, 32, and not a sales order. The reception is 900,
    // the one of the animal, although the boning weighing itself refers to 901. The owner's tax
    // number is a CPF, so CNPJ_PROPRIEDADE has 11 digits here instead of 14.
    auto quarto = [](const char* banda, const char* peso, const char* nome) {
        return TLinha{{"CODIGO_ARQUIVO", "1"}, {"NUMERO_PEDIDO", "32"}, {"DATA_ABATE", "2025-11-05 UTC"},
                      {"LOTE_ABATE", "LA-5"}, {"SEQUENCIAL_ABATE_LOTE", "7"}, {"SEXO", "M"}, {"BANDA", banda},
                      {"QTDE_DENTES", "4"}, {"ACABAMENTO", "Mediana"}, {"PESO_CARCACA_QUENTE", peso},
                      {"DATA_DESOSSA", "2025-11-06 09:15:00 UTC"}, {"LOTE_DESOSSA", "DS-1"}, {"NOME_QUARTO", nome},
                      {"SIF_FRIGORIFICO", "1234"}, {"RAZAO_SOCIAL_FRIGORIFICO", "Frigorifico Sul Ltda"},
                      {"CNPJ_FRIGORIFICO", "12345678000190"}, {"UF_FRIGORIFICO", "PR"},
                      {"MUNICIPIO_FRIGORIFICO", "Curitiba"}, {"NOME_PROPRIEDADE", "Fazenda Boa Vista"},
                      {"RAZAO_SOCIAL_PROPRIEDADE", "Joao Pecuarista"}, {"CNPJ_PROPRIEDADE", "12345678900"},
                      {"UF_PROPRIEDADE", "<null>"}, {"NIRF_PROPRIEDADE", "N-123"}, {"MUNICIPIO_PROPRIEDADE", "Castro"},
                      {"LATITUDE_PROPRIEDADE", "-24.79"}, {"LONGITUDE_PROPRIEDADE", "-50.01"}, {"CAR", "CAR-PR-1"},
                      {"CODIGO_PROPRIEDADE", "1"}, {"NF_PROPRIEDADE", "12"}, {"GTA", "777"}, {"SIF_DESOSSA", "1234"},
                      {"TIPO_PROTEINA", "BOVINO"}, {"ID_ITEM_RECEPCAO_PRODUTO", "900"}};
    };
    EXPECT_EQ(Rodar(safetrace::SqlSafeTraceCarcacas), (std::vector<TLinha>{quarto("1", "   130.250", "Dianteiro"),
                                                                            quarto("2", " 1,128.500", "Traseiro")}));
    // A property with a tax number of its own: its name and its number.
    Exec("UPDATE korvo_pec.propriedade_rural SET cnpj = '44.444.444/0001-44' WHERE id_propriedade_rural = 1");
    // The name and the number switch together: once the property has a tax number, neither is
    // taken from the owner any more. The update is made after the first comparison, which needs
    // the number to be null.
    for (const TLinha& l : Rodar(safetrace::SqlSafeTraceCarcacas)) {
        EXPECT_EQ(l.at("RAZAO_SOCIAL_PROPRIEDADE"), "Fazenda Boa Vista");
        EXPECT_EQ(l.at("CNPJ_PROPRIEDADE"), "44444444000144");
    }
}

// A batch's raw material: its own slaughter day, else its order's, or its
// reception's with the inspection of the plant it came from; empty when unknown.
TEST_F(SqlSafeTraceAbateTest, TheRawMaterialOfABatch)
{
    struct TCaso {
        int lote;
        TLinha materia;
    };
    // Batch 1 uses its own day, the 8th, although its order says the 4th. Batch 2 has none and
    // takes the 4th. Batch 3 belongs to order 2, which has no day either, so the text is empty.
    // Batch 4 also belongs to order 1, yet its reception wins with the 2nd, and the inspection
    // number becomes 999, that of unit 1.
    const std::vector<TCaso> casos = {
        {1, {{"INT_MATERIA_PRIMA", "2025-11-08 UTC"}, {"SIF", "1234"}}},
        {2, {{"INT_MATERIA_PRIMA", "2025-11-04 UTC"}, {"SIF", "1234"}}},
        {3, {{"INT_MATERIA_PRIMA", ""}, {"SIF", "1234"}}},
        {4, {{"INT_MATERIA_PRIMA", "2025-11-02 UTC"}, {"SIF", "999"}}},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.lote);
        // The expected vector holds exactly one row, so a batch that came back twice, or not at
        // all, fails as well.
        EXPECT_EQ(Rodar(safetrace::SqlSafeTraceMateriaPrima, {{"ID_LOTE_ENTRADA", c.lote}}),
                  std::vector<TLinha>{c.materia});
    }
}

// The links are reached from the order's boxes through their production orders to the boning
// weighings. For order 1, weighing 1 leads to UNID2 through reception 901 and, through its
// quarters, to animal 7 and UNID1. For order 2, reception 902 leads to unit 3, whose link is empty
// and is left out. The result is expected in the order of the links, without repeats.
TEST_F(SqlSafeTraceAbateTest, TheSlaughterCountAndThePlantsOfAnOrder)
{
    EXPECT_EQ(Rodar(safetrace::SqlSafeTraceQuantidadeAbates), (std::vector<TLinha>{{{"QTDE", "2"}}}));
    // Order 1002's boxes come from orders 1 and 2: boned from Lapa's cuts,
    // from animal 7 received from Castro, and from a plant without a link.
    EXPECT_EQ(Rodar(safetrace::SqlSafeTraceDbLinks, {{"SEQUENCIAL_PEDIDO", 1002}}),
              (std::vector<TLinha>{{{"DBLINK", "UNID1"}}, {{"DBLINK", "UNID2"}}}));
    // Order 1003 has an issued invoice but no items, so it has no boxes from which a plant could
    // be reached.
    EXPECT_TRUE(Rodar(safetrace::SqlSafeTraceDbLinks, {{"SEQUENCIAL_PEDIDO", 1003}}).empty());
}

} // namespace
