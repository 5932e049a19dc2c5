#pragma once
// Small fixture for the server assessment tests: three companies (1 and 2 share
// CNPJ and state registration), participants in several UFs, the adjustment
// histories of each kind, and helpers that add documents and periods.
#include "db/Database.h"
#include "support/PgTest.h"

#include <string>

namespace korvo::test {

class ApuracaoTest : public PgTest {
protected:
    void SetUp() override
    {
        PgTest::SetUp();
        if (!Conn())
            return;
        Exec(R"SQL(
INSERT INTO korvo_fis.empresa (codigo_empresa, razao_social, cgc, inscricao_estadual, uf) VALUES
    (1, 'Matriz', '11222333000181', '110042490114', 'SP'),
    (2, 'Filial mesma IE', '11222333000181', '110042490114', 'SP'),
    (3, 'Outra empresa', '99888777000100', '220011223344', 'SP');
INSERT INTO korvo_mat.estado (uf, nome) VALUES
    ('SP', 'São Paulo'), ('RJ', 'Rio de Janeiro'), ('MG', 'Minas Gerais'), ('BA', 'Bahia'),
    ('PR', 'Paraná'), ('GO', 'Goiás'), ('MS', 'Mato Grosso do Sul');
INSERT INTO korvo_ven.entidade (id_entidade, codigo_entidade, nome, tipo_pessoa, uf) VALUES
    (1, 101, 'Cliente SP', 'J', 'SP'),
    (2, 102, 'Consumidor RJ', 'F', 'RJ'),
    (3, 103, 'Cliente MG', 'J', 'MG'),
    (4, 104, 'Fornecedor PR', 'J', 'PR'),
    (5, 105, 'Consumidor BA', 'F', 'BA');
INSERT INTO korvo_fis.historico_icms (id_historico_icms, descricao, tipo, estorno, extra_apuracao) VALUES
    (10, 'Outros débitos', 'D', 0, 0),
    (11, 'Estorno de débitos', 'D', 1, 0),
    (12, 'Outros créditos', 'C', 0, 0),
    (13, 'Estorno de créditos', 'C', 1, 0),
    (14, 'Deduções', 'E', 0, 0),
    (15, 'Recolhido extra-apuração', 'D', 0, 1),
    (16, 'Crédito presumido', 'C', 0, 0);
INSERT INTO korvo_fis.historico_ipi (id_historico_ipi, descricao, tipo, estorno) VALUES
    (20, 'Outros débitos IPI', 'D', 0), (21, 'Outros créditos IPI', 'C', 0), (22, 'Deduções IPI', 'E', 0);
INSERT INTO korvo_ven.categoria_pedido (categoria, descricao) VALUES
    (1, 'Venda de soja'), (2, 'Venda de milho'), (3, 'Outras vendas');
)SQL");
    }

    // A document; tipo 'S' (output, dated by issue) or 'E' (input, dated by entry).
    long Nota(char tipo, int empresa, int entidade, const std::string& data, const std::string& codSit = "00",
              int categoria = 3, const std::string& entrada = "")
    {
        const std::string ent = entrada.empty() ? data : entrada;
        return std::stol(Scalar(
            "INSERT INTO korvo_nfe.nota_fiscal (codigo_empresa, tipo_nota, id_entidade, documento, serie, "
            "data_emissao, data_saida_entrada, cod_sit, situacao_nfe, emitente, categoria) VALUES (" +
            std::to_string(empresa) + ", '" + std::string(1, tipo) + "', " + std::to_string(entidade) +
            ", nextval('korvo_nfe.sq_nota_fiscal'), '1', '" + data + "', '" + ent + "', '" + codSit + "', " +
            (codSit == "02" ? "'C'" : "'A'") + ", " + (tipo == 'S' ? "'P'" : "'T'") + ", " +
            std::to_string(categoria) + ") RETURNING id_nota_fiscal"));
    }

    // An item of a document: CFOP, CST and further "column = value" pairs as
    // column and value lists (constants of the test).
    void Item(long nota, int cfop, const std::string& cst, const std::string& cols = "",
              const std::string& vals = "")
    {
        Exec("INSERT INTO korvo_nfe.item_nota (id_nota_fiscal, numero_item, cfop, cst_icms" +
             (cols.empty() ? "" : ", " + cols) + ") VALUES (" + std::to_string(nota) +
             ", (SELECT COALESCE(max(numero_item), 0) + 1 FROM korvo_nfe.item_nota WHERE id_nota_fiscal = " +
             std::to_string(nota) + "), " + std::to_string(cfop) + ", '" + cst + "'" +
             (vals.empty() ? "" : ", " + vals) + ")");
    }

    void Periodo(long id, int empresa, const std::string& inicio, const std::string& fim)
    {
        Exec("INSERT INTO korvo_fis.apuracao_icms (id_apuracao_icms, codigo_empresa, tipo, data_inicial, data_final) "
             "VALUES (" + std::to_string(id) + ", " + std::to_string(empresa) + ", 'P', '" + inicio + "', '" + fim + "')");
    }

    void Lancamento(long periodo, int historico, const std::string& valor, const std::string& extra = "")
    {
        Exec("INSERT INTO korvo_fis.apuracao_icms_item (id_apuracao_icms_item, id_apuracao_icms, id_historico_icms, valor"
             + std::string(extra.empty() ? "" : ", id_apuracao_icms_item_parcial") + ") VALUES "
             "(nextval('korvo_fis.sq_apuracao_icms_item'), " + std::to_string(periodo) + ", " +
             std::to_string(historico) + ", " + valor + (extra.empty() ? "" : ", " + extra) + ")");
    }

    // Columns of one row as text joined by "|", amounts with two decimals.
    std::string Linha(const std::string& colunas, const std::string& resto)
    {
        std::string expr;
        std::string item;
        std::string cols = colunas + ",";
        for (char c : cols) {
            if (c == ',') {
                if (!expr.empty())
                    expr += " || '|' || ";
                expr += "COALESCE((" + item + ")::numeric(15,2)::text, 'null')";
                item.clear();
            } else {
                item += c;
            }
        }
        return Scalar("SELECT " + expr + " " + resto);
    }
};

} // namespace korvo::test
