// Children under their own parent row, amounts summed as numbers, and the
// companies a query takes, over the demo month.
#include "EfdBlocosTeste.h"
#include "efd/engine/U_GeradorEFD_Formatos.h"

#include <algorithm>

using namespace korvo;

namespace {

class EfdFilhos : public korvo::test::EfdBlocosTeste {
protected:
    void SetUp() override
    {
        EfdBlocosTeste::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        Apurar();
    }
    std::vector<std::string> BlocoE()
    {
        TGeradorEFD g;
        return Gerar(g, [](TGeradorEFD& x) { x.BlocoE(); });
    }
    // The lines after the first one that starts with `pai` up to the next
    // line of the parent's record.
    static std::vector<std::string> Filhos(const std::vector<std::string>& linhas, const std::string& pai)
    {
        std::vector<std::string> r;
        auto it = std::find_if(linhas.begin(), linhas.end(), [&](const std::string& l) { return l.rfind(pai, 0) == 0; });
        if (it == linhas.end()) return r;
        const std::string reg = pai.substr(0, 6);
        for (++it; it != linhas.end() && it->rfind(reg, 0) != 0 && it->rfind("|E115|", 0) != 0 &&
                   it->rfind("|E116|", 0) != 0;
             ++it)
            r.push_back(*it);
        return r;
    }
};

} // namespace

// Each entry's information and documents follow its own E111 line; E113
// takes model, participant and item from its own document.
TEST_F(EfdFilhos, AdjustmentChildrenUnderTheirOwnEntry)
{
    Exec("INSERT INTO korvo_fis.modelo_documento_efd (id_modelo_documento_efd, codigo, descricao, eletronico) "
         "VALUES (901, '55', 'Nota Fiscal Eletrônica', 1), (902, '01', 'Nota Fiscal', 0) ON CONFLICT DO NOTHING");
    Exec("UPDATE korvo_fis.apuracao_icms_item SET origem = 'M', valor = 1000 + id_apuracao_icms_item * 0.11 "
         "WHERE id_apuracao_icms_item IN (1, 2)");
    for (int item : {1, 2}) {
        const std::string i = std::to_string(item);
        Exec("INSERT INTO korvo_fis.historico_icms_inf_adicionais (id_apuracao_icms_item, documento_arrecadacao, "
             "numero_processo, origem_processo, descricao, descricao_complementar) VALUES (" + i + ", 'DA" + i +
             "', 'PROC" + i + "', '1', 'Processo " + i + "', 'Complemento " + i + "')");
        Exec("INSERT INTO korvo_fis.historico_icms_doc (id_historico_icms_doc, id_apuracao_icms_item, "
             "id_entidade_emitente, numero_documento, tipo, serie, subserie, emissao, chave_acesso, modelo) VALUES (" +
             i + ", " + i + ", 7, 500" + i + ", 'E', '1', '2', '2025-11-04', 'CHAVE" + i + "', " +
             (item == 1 ? "901" : "902") + ")");
        Exec("INSERT INTO korvo_fis.historico_icms_doc_itens (id_historico_icms_doc, codigo_material, valor_ajuste) "
             "VALUES (" + i + ", " + std::to_string(3 + item) + ", 12.5)");
    }
    const std::string part = Scalar("SELECT codigo_entidade FROM korvo_ven.entidade WHERE id_entidade = 7");
    auto linhas = BlocoE();
    auto e111 = DoRegistro(linhas, "E111");
    auto linhaDe = [&](const char* valor) {
        for (const std::string& l : e111)
            if (l.size() > 9 && l.compare(l.size() - 9, 9, valor) == 0) return l;
        return std::string();
    };
    ASSERT_FALSE(linhaDe("|1000,11|").empty());
    ASSERT_FALSE(linhaDe("|1000,22|").empty());
    EXPECT_EQ(Filhos(linhas, linhaDe("|1000,11|")),
              (std::vector<std::string>{"|E112|DA1|PROC1|1|Processo 1|Complemento 1|",
                                        "|E113|" + part + "|55|1||5001|04112025|M4|12,50|CHAVE1|"}));
    EXPECT_EQ(Filhos(linhas, linhaDe("|1000,22|")),
              (std::vector<std::string>{"|E112|DA2|PROC2|1|Processo 2|Complemento 2|",
                                        "|E113|" + part + "|01|1|2|5002|04112025|M5|12,50|CHAVE2|"}));
    EXPECT_EQ(Contagem("E112"), "2");
    EXPECT_EQ(Contagem("E113"), "2");
}

// Equal item totals of one CFOP and CST both count in E510; reversed
// credits go to other debits, reversed debits to other credits.
TEST_F(EfdFilhos, IpiSumsAndReversals)
{
    auto de6101 = [](const std::vector<std::string>& e510) {
        for (const std::string& l : e510)
            if (l.rfind("|E510|6101|50|", 0) == 0) return l;
        return std::string("|E510|6101|50|0,00|");
    };
    const std::string antes = de6101(DoRegistro(BlocoE(), "E510"));
    Exec("INSERT INTO korvo_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_material, codigo_produto, "
         "descricao, unidade_medida, quantidade, valor_unitario, total_item, valor_contabil, cfop, cst_icms, cst_ipi, "
         "base_calculo_ipi, aliquota_ipi, vlr_ipi_item) SELECT 900, id_nota_fiscal, 2, codigo_material, codigo_produto, "
         "descricao, unidade_medida, quantidade, valor_unitario, total_item, valor_contabil, cfop, cst_icms, cst_ipi, "
         "base_calculo_ipi, aliquota_ipi, vlr_ipi_item FROM korvo_nfe.item_nota WHERE id_item_nota = 15");
    Exec("UPDATE korvo_fis.apuracao_ipi SET estorno_credito = 7, estorno_debito = 3 WHERE id_apuracao_ipi = 2");
    auto linhas = BlocoE();
    const std::string depois = de6101(DoRegistro(linhas, "E510"));
    const std::string item = Scalar("SELECT REPLACE(CAST(valor_contabil AS varchar), '.', ',') FROM korvo_nfe.item_nota "
                                    "WHERE id_item_nota = 15");
    auto numero = [](const std::string& t) { return std::stod(std::string(t).replace(t.find(','), 1, ".")); };
    EXPECT_DOUBLE_EQ(numero(Campos(depois)[3]), numero(Campos(antes)[3]) + numero(item));
    auto e520 = Campos(DoRegistro(linhas, "E520").at(0));
    EXPECT_EQ(e520[4], "7,00");  // VL_OD_IPI: the demo's other debits are none
    EXPECT_EQ(e520[5], "8,00");  // VL_OC_IPI: the demo's 5 and the debit reversal
    // E530 lists each of them, so that its sums are E520's other debits and credits.
    EXPECT_EQ(DoRegistro(linhas, "E530"),
              (std::vector<std::string>{"|E530|0|7,00|001|9||Estorno de creditos|", "|E530|1|3,00|101|9||Estorno de debitos|",
                                        "|E530|1|5,00|199|9||Credito de IPI extemporaneo|"}));
}

// Amounts and quantities keep their decimals whatever their size.
TEST_F(EfdFilhos, LargeAmountsKeepTheirDigits)
{
    struct Caso { std::string sql, esperado; } casos[] = {
        {efd::ValorTruncadoOuZero("CAST(12345678901234567.899 AS numeric)"), "12345678901234567,89"},
        {efd::ValorArredondadoOuZero("CAST(123456789012345678 AS numeric)"), "123456789012345678,00"},
        {efd::ValorArredondadoOuZero("CAST(421.2 AS numeric)"), "421,20"},
        {efd::ValorTruncadoOuZero("NULL"), "0,00"},
        {efd::QuantidadeOuZero("CAST(98765432109876543.2 AS numeric)"), "98765432109876543,200"},
        {efd::QuantidadeOuZero("CAST(1.5 AS numeric)", 6), "1,500000"},
    };
    for (const Caso& c : casos) EXPECT_EQ(Scalar("SELECT " + c.sql), c.esperado) << c.sql;
}

// Reclassifications and hanging quarters belong to the file's companies.
TEST_F(EfdFilhos, BlockKTakesTheFileCompaniesOnly)
{
    Exec("INSERT INTO korvo_pcp.quarteio (id_quarteio, id_linha_producao, data_producao, codigo_produto, "
         "codigo_produto_especie, peso) VALUES (1, 1, '2025-11-04 09:00', 'P007', 'P003', 12.5)");
    auto geraK = [this] {
        TGeradorEFD g;
        return Gerar(g, [](TGeradorEFD& x) {
            x.RegistrarCodigosBlocoK();
            x.BlocoK();
        });
    };
    auto doArquivo = geraK();
    EXPECT_FALSE(DoRegistro(doArquivo, "K220").empty());
    bool quarto = false;
    for (const std::string& l : DoRegistro(doArquivo, "K235")) quarto = quarto || l.find("|P003|12,500|") != std::string::npos;
    EXPECT_TRUE(quarto);

    // A second company, out of the file, owns the orders, transformations and line.
    Exec("CREATE TEMP TABLE outra_empresa AS SELECT * FROM korvo_fis.empresa WHERE codigo_empresa = 1");
    Exec("UPDATE outra_empresa SET codigo_empresa = 2");
    Exec("INSERT INTO korvo_fis.empresa SELECT * FROM outra_empresa");
    Exec("INSERT INTO korvo_pcp.linha_producao (id_linha_producao, codigo_empresa, descricao) VALUES (9001, 2, 'Outra')");
    const std::string outra = "2";
    Exec("UPDATE korvo_pcp.tabela_pcp SET codigo_empresa = " + outra);
    Exec("UPDATE korvo_pcp.transformacao_produto SET codigo_empresa = " + outra);
    Exec("UPDATE korvo_pcp.quarteio SET id_linha_producao = 9001");
    auto outras = geraK();
    EXPECT_TRUE(DoRegistro(outras, "K220").empty());
    for (const std::string& l : DoRegistro(outras, "K235")) EXPECT_EQ(l.find("|P003|12,500|"), std::string::npos) << l;
}

namespace {

class EfdFilhosD : public korvo::test::EfdBlocosTeste {};

} // namespace

// A CT-e received with DIFAL and two book observations: its DIFAL line goes
// once, with the first D195; each D195 keeps its own adjustment lines.
TEST_F(EfdFilhosD, DocumentLinesOncePerDocument)
{
    Exec("UPDATE korvo_fis.empresa SET gerar_registro_d197 = 1, cons_dif_aliquota_d197 = 'I' WHERE codigo_empresa = 1");
    Exec("INSERT INTO korvo_fis.observacao_livro (id_observacao_livro, descricao) VALUES "
         "(1234567, 'Frete de compra'), (903, 'Ajuste da Portaria CAT 66')");
    Exec("INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, sequencial_nota, id_entidade, "
         "modelo, serie, documento, data_emissao, data_saida_entrada, chave_acesso, situacao_nfe, cod_sit, emitente, "
         "tipo_documento, registro_efd, categoria, modalidade_frete, valor_total, vr_icms_inter_uf_rem_tot, "
         "vlr_icms_inter_uf_destino_tot, vlr_combate_pobreza_tot, id_observacao_livro, municipio_origem_frete, "
         "municipio_destino_frete) VALUES "
         "(204, 1, 'E', 204, 7, '57', '1', 8001, '2025-11-12 08:00', '2025-11-13 09:00', "
         "'35251155667788000186570010000080011000000010', 'A', '00', 'T', '0', 'D100', 2, 1, 200, 0, 0, 0, 1234567, "
         "4106902, 3550308)");
    Exec("INSERT INTO korvo_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, descricao, unidade_medida, "
         "quantidade, valor_unitario, total_item, valor_contabil, cfop, cst_icms, base_calculo_icms, aliquota_icms, "
         "valor_icms, valor_icms_isentas, aliq_icms_interna_uf_destino, base_calculo_icms_diferencial, "
         "aliquota_icms_diferencial, valor_icms_diferencial, valor_pis, valor_cofins) VALUES "
         "(2041, 204, 1, 'Frete', 'UN', 1, 200, 200, 200, 2353, '000', 200, 12, 24, 0, 0, 200, 6, 12, 0, 0)");
    Exec("INSERT INTO korvo_nfe.nota_fiscal_ajuste (id_nota_fiscal, tipo_ajuste, cod_ajuste, decricao, "
         "base_calculo_icms, aliquota_icms, valor_icms, outros_valores, id_observacao_livro) VALUES "
         "(204, 'PC', 'SP10090718', 'Ressarcimento', 200, 12, 24, 0, 903)");
    TGeradorEFD g;
    auto linhas = Gerar(g, [](TGeradorEFD& x) { x.BlocoD(); });
    std::vector<std::string> filhos;
    for (const std::string& l : linhas)
        if (l.rfind("|D195|", 0) == 0 || l.rfind("|D197|", 0) == 0) filhos.push_back(l);
    EXPECT_EQ(filhos, (std::vector<std::string>{"|D195|000903|Ajuste da Portaria CAT 66|",
                                                "|D197|SP10090718|Ressarcimento||200,00|12,00|24,00|0,00|",
                                                "|D197|SP70090207|||200,00|6,00|12,00|0,00|",
                                                "|D195|234567|Frete de compra|"}));
    EXPECT_EQ(Contagem("D197"), "2");
}
