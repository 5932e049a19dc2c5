#pragma once
// A generator over the demo month (November 2025 of company 1) with the
// stored assessment filled by the server steps, writing one block at a time.
#include "core/Strings.h"
#include "db/Query.h"
#include "efd/engine/U_GeradorEFD.h"
#include "frame/U_RotinasBanco.h"
#include "support/Files.h"
#include "support/PgTest.h"
#include "NovembroDoDemo.h"

#include <cstdio>
#include <unistd.h>
#include <string>
#include <vector>

namespace korvo::test {

// The demo month without its own CT-e (the one issued and the one taken).
inline void SemTransportesDoDemo(PGconn* conn)
{
    Exec(conn, "DELETE FROM korvo_fis.cte");
    Exec(conn, "DELETE FROM korvo_nfe.nota_fiscal WHERE registro_efd = 'D100'");
}

// A month's transport and communication documents, in place of the demo's
// own: 201 CT-e of a sale to RJ; 202 freight note of model 08 carrying sale 1;
// 203 cancelled CT-e; 204 CT-e received with DIFAL; 205 and 206 telephone bills.
inline void DocumentosDeTransporte(PGconn* conn)
{
    SemTransportesDoDemo(conn);
    Exec(conn, "UPDATE korvo_fis.empresa SET gerar_registro_d197 = 1, cons_dif_aliquota_d197 = 'I' WHERE codigo_empresa = 1");
    // The demo holds the cities (1 São Paulo, 2 Rio de Janeiro, 3 Belo Horizonte) and the
    // postal codes of São Paulo and Rio; the sender (2) keeps its formatted '20040-002'.
    Exec(conn, "INSERT INTO korvo_fin.cep (cep, id_cidade) VALUES ('30130010', 3)");
    Exec(conn, "UPDATE korvo_ven.entidade SET cep = '30130-010' WHERE id_entidade = 3");
    Exec(conn, "INSERT INTO korvo_fis.observacao_livro (id_observacao_livro, descricao) VALUES "
         "(1234567, 'Frete de venda' || chr(13) || chr(10) || 'interestadual'), (903, 'Ajuste da Portaria CAT 66')");
    Exec(conn, "INSERT INTO korvo_fis.classificacao_item_nfe (id_classificacao_item_nfe, codigo, descricao) VALUES "
         "(1, '0101', 'Assinatura de telefonia')");
    Exec(conn, "UPDATE korvo_mat.material SET id_classificacao_item_nfe = 1 WHERE codigo_material = 5");
    // 201 CT-e of a sale to RJ; 202 freight note of model 08 carrying sale 1;
    // 203 cancelled CT-e; 204 CT-e received with DIFAL; 205 and 206 telephone bills.
    Exec(conn, "INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, sequencial_nota, id_entidade, "
         "modelo, serie, documento, data_emissao, data_saida_entrada, chave_acesso, situacao_nfe, cod_sit, emitente, "
         "tipo_documento, registro_efd, categoria, modalidade_frete, valor_total, vr_icms_inter_uf_rem_tot, "
         "vlr_icms_inter_uf_destino_tot, vlr_combate_pobreza_tot, id_observacao_livro, municipio_origem_frete, "
         "municipio_destino_frete, observacoes) VALUES "
         "(201, 1, 'S', 201, 2, '57', '1', 7001, '2025-11-10 08:00', '2025-11-10 09:00', NULL, 'A', '00', 'P', '1', 'D100', 1, 0, 1000, 0, 50, 10, 1234567, NULL, NULL, 'Frete conforme contrato'),"
         "(202, 1, 'S', 202, 3, '08', '1', 7002, '2025-11-11 08:00', '2025-11-11 09:00', NULL, 'A', '00', 'P', '1', 'D100', 1, 1, 300, 0, 0, 0, NULL, NULL, NULL, NULL),"
         "(203, 1, 'S', 203, 2, '57', '1', 7003, '2025-11-12 08:00', '2025-11-12 09:00', NULL, 'C', '02', 'P', '1', 'D100', 1, 0, 500, 0, 0, 0, 1234567, NULL, NULL, 'Cancelado'),"
         "(204, 1, 'E', 204, 7, '57', '1', 8001, '2025-11-12 08:00', '2025-11-13 09:00', '35251155667788000186570010000080011000000010', 'A', '00', 'T', '0', 'D100', 2, 1, 200, 0, 0, 0, 1234567, 4106902, 3550308, '  '),"
         "(205, 1, 'E', 205, 8, '22', '1', 9001, '2025-11-05 08:00', '2025-11-06 09:00', NULL, 'A', '00', 'T', '0', 'D500', 1, 9, 250, 0, 0, 0, NULL, NULL, NULL, 'Conta de telefone de outubro'),"
         "(206, 1, 'S', 206, 1, '21', '1', 9101, '2025-11-20 08:00', '2025-11-20 09:00', NULL, 'A', '00', 'P', '1', 'D500', 1, 9, 80, 0, 0, 0, NULL, NULL, NULL, NULL)");
    Exec(conn, "INSERT INTO korvo_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_material, codigo_produto, "
         "descricao, unidade_medida, quantidade, valor_unitario, total_item, valor_contabil, cfop, cst_icms, "
         "base_calculo_icms, aliquota_icms, valor_icms, valor_icms_isentas, aliq_icms_interna_uf_destino, "
         "base_calculo_icms_diferencial, aliquota_icms_diferencial, valor_icms_diferencial, valor_pis, valor_cofins, "
         "cod_cta_item) VALUES "
         "(2011, 201, 1, NULL, NULL, 'Frete', 'UN', 1, 1000, 1000, 1000, 6353, '000', 1000, 12, 120, 0, 20, 0, 0, 0, 0, 0, '1.1.01'),"
         "(2021, 202, 1, NULL, NULL, 'Frete', 'UN', 1, 300, 300, 300, 5353, '040', 0, 0, 0, 300, 0, 0, 0, 0, 0, 0, NULL),"
         "(2031, 203, 1, NULL, NULL, 'Frete', 'UN', 1, 500, 500, 500, 6353, '000', 500, 12, 60, 0, 0, 0, 0, 0, 0, 0, NULL),"
         "(2041, 204, 1, NULL, NULL, 'Frete', 'UN', 1, 200, 200, 200, 2353, '000', 200, 12, 24, 0, 0, 200, 6, 12, 0, 0, NULL),"
         "(2051, 205, 1, NULL, NULL, 'Telefonia', 'UN', 1, 250, 250, 250, 1303, '000', 250, 25, 62.5, 0, 0, 0, 0, 0, 1.62, 7.5, NULL),"
         "(2061, 206, 1, 5, 'P005', 'Locação de linha', 'UN', 2, 40, 80, 80, 5303, '000', 80, 25, 20, 0, 0, 0, 0, 0, 0.52, 2.4, NULL)");
    Exec(conn, "INSERT INTO korvo_fis.cte (id_cte, codigo_empresa, sequencial_nota_saida, chave_acesso, tipo_cte, "
         "id_cidade_inicio_prestacao, id_cidade_fim_prestacao) VALUES "
         "(1, 1, 201, '35251111222333000181570010000070011000000017', 0, 1, 2),"
         "(2, 1, 203, '35251111222333000181570010000070031000000039', 0, 1, 2)");
    Exec(conn, "INSERT INTO korvo_pec.frete_ctrc (sequencial_nota_saida_frete, sequencial_nota_saida, id_cidade_coleta, "
         "id_cidade_entrega, placa, uf_placa, quempaga, valor_total, valor_pedagio, id_entidade_remetente, "
         "id_entidade_destinatario) VALUES (202, 1, 1, 3, ' ABC1D23X ', 'SP', 0, 300, 12.5, 2, 3)");
    Exec(conn, "INSERT INTO korvo_nfe.nota_fiscal_ajuste (id_nota_fiscal, tipo_ajuste, cod_ajuste, decricao, "
         "base_calculo_icms, aliquota_icms, valor_icms, outros_valores, id_observacao_livro) VALUES "
         "(204, 'PC', 'SP10090718', 'Ressarcimento', 200, 12, 24, 0, 903)");
}

// An export invoice shipped in November: the sale note 1004 of the finished
// order 500, for the United States, registered on `averbacao`. Its containers
// are the caller's.
inline void ExportacaoDoMes(PGconn* conn, const char* averbacao = "2025-11-12")
{
    Exec(conn, "INSERT INTO korvo_mat.pais (id_pais, nome, codigo_siscomex, codigo_bacen) VALUES (1, 'Estados Unidos', '249', '2496')");
    Exec(conn, "INSERT INTO korvo_ven.pedido (numero_pedido, codigo_empresa, situacao) VALUES (500, 1, 'F')");
    Exec(conn, "UPDATE korvo_mat.nota_saida SET numero_pedido = 500 WHERE sequencial_nota = 4");
    Exec(conn, std::string("INSERT INTO korvo_ven.invoice (id_invoice, codigo_empresa, tipo_declaracao_exp, numero_declaracao_exp, "
                           "data_declaracao_exp, numero_re, numero_bl, data_bl, data_averbacao_sd, id_pais_destino) VALUES "
                           "(1, 1, 0, 'DE123', '2025-11-07', '25/1234567-001', 'BL-778', '2025-11-08', '") +
                   averbacao + "', 1)");
}

// The server's assessment of the demo month (November 2025), in the order of
// the period window; the IPI figures and the ST payment fields as "Fechar"
// stores them.
inline void ApuracaoDoMes(PGconn* conn)
{
    for (const char* passo : {
             "pkg_apuracao_icms.apurar_feef(1, '01/11/2025', '30/11/2025', 2, 0, 1)",
             "pkg_apuracao_icms.apurar_fundersul(1, '01/11/2025', '30/11/2025', 2, 0, 1)",
             "pkg_apuracao_icms.apurar_fundeinfra(1, '01/11/2025', '30/11/2025', 2, 0, NULL)",
             "pkg_apuracao_icms_st.apurar_icms_st(2)", "pkg_apuracao_difal.apurar_difal(2)",
             "pkg_apuracao_icms.gerar_apuracao_icms(1, '01/11/2025', '30/11/2025', 2, 0, 1)"})
        Exec(conn, std::string("SELECT ") + passo);
}
inline void FechamentoDoMes(PGconn* conn)
{
    Exec(conn, "UPDATE korvo_fis.apuracao_ipi SET saldo_credor_periodo_anterior = 30, valor_saida = 3098, "
               "valor_entrada = 2489, saldo_credor_transportar = 0, imposto_recolher = 574 WHERE id_apuracao_ipi = 2");
    Exec(conn, "UPDATE korvo_fis.apuracao_icms_st SET id_tabela_obrigacao_icms = CASE WHEN uf = 'SP' THEN 3 ELSE 9 END, "
               "codigo_receita_efd = '100099', data_vencimento_recolher = '2025-12-09' WHERE id_apuracao_icms = 2");
}

class EfdBlocosTeste : public PgDemoTest {
protected:
    // Its files, in a folder of its own.
    korvo::test::PastaTemporaria temporaria_;
    void SetUp() override
    {
        PgDemoTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        // Tests of several suites run at once: each its own file.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        caminho_ = temporaria_.Arquivo(std::string("efd_") + info->test_suite_name() + "_" + info->name() + "_" +
                                       std::to_string(::getpid()) + ".txt");
        InsereClausulaIN(20, Variant(1));
    }
    void TearDown() override
    {
        std::remove(caminho_.c_str());
        PgDemoTest::TearDown();
    }

    // The server's assessment of the month, in the order of the period window.
    void Apurar() { ApuracaoDoMes(Conn()); }

    void Preparar(TGeradorEFD& g)
    {
        test::NovembroDoDemo(g, caminho_);
        g.Arquivo().Criar(caminho_);
    }

    // Runs one block into the file and returns its lines.
    template <typename Bloco>
    std::vector<std::string> Gerar(TGeradorEFD& g, Bloco bloco)
    {
        Preparar(g);
        bloco(g);
        g.Arquivo().Confirmar();  // the lines written so far, put in place
        std::vector<std::string> linhas;
        const std::string texto = ReadFile(caminho_);
        size_t ini = 0;
        for (size_t fim; (fim = texto.find("\r\n", ini)) != std::string::npos; ini = fim + 2)
            linhas.push_back(texto.substr(ini, fim - ini));
        EXPECT_EQ(ini, texto.size()) << "every line ends with CR LF";
        return linhas;
    }

public:
    static std::vector<std::string> DoRegistro(const std::vector<std::string>& linhas, const std::string& reg)
    {
        std::vector<std::string> r;
        for (const std::string& l : linhas)
            if (l.rfind("|" + reg + "|", 0) == 0) r.push_back(l);
        return r;
    }

    // Fields between the bars, REG first.
    static std::vector<std::string> Campos(const std::string& linha)
    {
        std::vector<std::string> c;
        size_t ini = 1;
        for (size_t fim; (fim = linha.find('|', ini)) != std::string::npos; ini = fim + 1)
            c.push_back(linha.substr(ini, fim - ini));
        return c;
    }

protected:
    // The count stored for a record under key 2.
    std::string Contagem(const std::string& reg)
    {
        return Scalar("SELECT COALESCE(SUM(numero), 0) FROM korvo.clausula_in WHERE chave = 2 AND caracter = '" + reg + "'");
    }

    std::string caminho_;
};

// Each line of a record family has its layout's field count, and the fields
// named as amounts, quantities or dates have their forms.
struct FormatoRegistro {
    const char* reg;
    size_t campos;
    std::vector<int> valores;      // amounts: digits, comma, two decimals
    std::vector<int> datas;        // DDMMYYYY
    std::vector<int> quantidades;  // three decimals
};

inline void ConfereFormato(const std::vector<std::string>& linhas, const FormatoRegistro& f)
{
    auto forma = [](const std::string& v, int decimais) {
        size_t virgula = v.find(',');
        if (virgula == std::string::npos || v.size() - virgula - 1 != static_cast<size_t>(decimais)) return false;
        for (size_t i = 0; i < v.size(); ++i)
            if (i != virgula && !(isdigit(static_cast<unsigned char>(v[i])) || (i == 0 && v[i] == '-'))) return false;
        return virgula > (v[0] == '-' ? 1u : 0u);
    };
    for (const std::string& l : linhas) {
        if (l.rfind(std::string("|") + f.reg + "|", 0) != 0) continue;
        std::vector<std::string> c = EfdBlocosTeste::Campos(l);
        EXPECT_EQ(c.size(), f.campos) << l;
        for (int i : f.valores) {
            if (static_cast<size_t>(i) > c.size()) continue;
            EXPECT_TRUE(forma(c[i - 1], 2)) << l << " field " << i;
        }
        for (int i : f.quantidades) {
            if (static_cast<size_t>(i) > c.size()) continue;
            EXPECT_TRUE(forma(c[i - 1], 3)) << l << " field " << i;
        }
        for (int i : f.datas) {
            if (static_cast<size_t>(i) > c.size()) continue;
            const std::string& d = c[i - 1];
            EXPECT_TRUE(d.size() == 8 && d.find_first_not_of("0123456789") == std::string::npos) << l << " field " << i;
        }
    }
}

} // namespace korvo::test
