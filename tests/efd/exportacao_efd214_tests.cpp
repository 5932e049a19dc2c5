// The generator windows of layouts "005" to "009" (2.0.4B to 2.0.14): one
// window whose controls follow the layout's row, and the file of each code
// with blocks 0, H and 9 that passes the content check.
#include "db/Database.h"
#include "db/Query.h"
#include "efd/ConfereEFD.h"
#include "efd/engine/U_LeiauteEFD.h"
#include "efd/engine/U_RegistrosEFD.h"
#include "efd/windows/U_ExportacaoEFD204B.h"
#include "efd/windows/U_ExportacaoEFD209B.h"
#include "efd/windows/U_ExportacaoEFD211.h"
#include "efd/windows/U_ExportacaoEFD213.h"
#include "efd/windows/U_ExportacaoEFD214.h"
#include "support/Files.h"
#include "JanelaEFDTeste.h"
#include "support/PgTest.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/Forms.h"
#include "ui/Grid.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QToolButton>

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace korvo;

namespace {

// The demo's company as the windows name it after their own captions.
const std::string kEmpresa = " - (01) Comercial Exemplo de Alimentos Ltda - CNPJ: 11.222.333/0001-81";

const TDateTime kInicio = EncodeDate(2025, 11, 1);
const TDateTime kFim = EncodeDate(2025, 11, 30);

// Each window with the inputs of its version, for the demo's November or the month given.
std::unique_ptr<TF_ExportacaoEFD318> Janela(const std::string& codigo, const std::string& caminho,
                                            std::optional<test::TMesDoDemo> mes = {})
{
    const TDateTime inicio = mes ? test::PrimeiroDia(*mes) : kInicio, fim = mes ? test::UltimoDia(*mes) : kFim;
    if (codigo == "005") return std::make_unique<TF_ExportacaoEFD204B>(nullptr, 1, 2, inicio, fim, caminho, LinhaLeiauteEFD(codigo));
    if (codigo == "006") return std::make_unique<TF_ExportacaoEFD209B>(nullptr, 1, 2, inicio, fim, caminho, LinhaLeiauteEFD(codigo));
    if (codigo == "007") return std::make_unique<TF_ExportacaoEFD211>(nullptr, 1, 2, 1, inicio, fim, caminho, LinhaLeiauteEFD(codigo));
    if (codigo == "008") return std::make_unique<TF_ExportacaoEFD213>(nullptr, 1, 2, 1, inicio, fim, caminho, Variant(), LinhaLeiauteEFD(codigo));
    return std::make_unique<TF_ExportacaoEFD214>(nullptr, 1, 2, 1, inicio, fim, caminho, Variant(), LinhaLeiauteEFD(codigo));
}

class JanelasEFD214 : public korvo::test::JanelaEFDTeste {
protected:
    JanelasEFD214() : JanelaEFDTeste("efd214") {}
    void SetUp() override
    {
        JanelaEFDTeste::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The month's ICMS totals as the period window stores them (E110 against the documents).
        Exec("SELECT pkg_apuracao_icms.gerar_apuracao_icms(1, '01/11/2025', '30/11/2025', 2, 0, 1)");
        Exec("UPDATE korvo_fis.apuracao_icms SET gera_bloco_k = 0 WHERE id_apuracao_icms = 2");
    }
};

} // namespace

// The controls each version has, by their names: the edit box is CheckBox1
// until 2.0.13, the price table comes with 2.0.11, the account and the
// inactive items with 2.0.13; before 2.0.14 the edit box holds the generate
// button off while the grid is out, and block K is not asked.
TEST_F(JanelasEFD214, TheControlsFollowTheLayoutsRow)
{
    struct Caso {
        const char* codigo;
        const char* legenda;
        const char* caixa;
        bool tabela, conta, olhaBlocoK;
    };
    const Caso casos[] = {
        {"005", "Escrituração Fiscal Digital - V. 2.0.4B", "CheckBox1", false, false, false},
        {"006", "Escrituração Fiscal Digital - V. 2.0.9B", "CheckBox1", false, false, false},
        {"007", "Escrituração Fiscal Digital - V. 2.0.11", "CheckBox1", true, false, false},
        {"008", "Escrituração Fiscal Digital - V. 2.0.13", "CheckBox1", true, true, false},
        {"009", "Escrituração Fiscal Digital - V. 2.0.14", "chkRegistroH010", true, true, true},
    };
    Exec("UPDATE korvo_fis.apuracao_icms SET gera_bloco_k = 1 WHERE id_apuracao_icms = 2");
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.codigo);
        auto w = Janela(k.codigo, caminho);
        EXPECT_EQ(w->windowTitle().toStdString(), k.legenda + kEmpresa);
        // 835 by 621 before 2.0.14, 957 by 657 in it: the grid's room from the start.
        EXPECT_EQ(w->width(), k.olhaBlocoK ? 957 : 835);
        EXPECT_EQ(w->height(), k.olhaBlocoK ? 657 : 621);
        EXPECT_EQ(w->findChild<QCheckBox*>(k.caixa), w->chkRegistroH010);
        EXPECT_EQ(w->findChild<QCheckBox*>(std::string(k.caixa) == "CheckBox1" ? "chkRegistroH010" : "CheckBox1"),
                  nullptr);
        for (const char* nome : {"cxRadioGroup2ValorUnitario", "Ed_TabelaPreco", "Btn_TabelaPreco", "L_DescricaoTabela"})
            EXPECT_EQ(w->findChild<QWidget*>(nome) != nullptr, k.tabela) << nome;
        for (const char* nome : {"chkItensInativos", "DBEdtConta", "b_conta_contabil", "lblContaContabil"})
            EXPECT_EQ(w->findChild<QWidget*>(nome) != nullptr, k.conta) << nome;
        for (const char* nome : {"CheckBox2", "cxdDataBase", "SpeedButton1", "cxRadioGroup3", "cxRadioGroup1", "GroupBox1"})
            EXPECT_NE(w->findChild<QWidget*>(nome), nullptr) << nome;
        ComBlocoH(*w);
        // With block K in the period, 2.0.14 fixes the inventory; before it the box stays the user's.
        EXPECT_EQ(w->cxGrid1->ReadOnly(), k.olhaBlocoK);
        EXPECT_FALSE(w->chkRegistroH010->isChecked());
        EXPECT_TRUE(w->B_Imprime->isEnabled());
        if (!k.olhaBlocoK) {
            w->chkRegistroH010->setChecked(true);
            EXPECT_FALSE(w->B_Imprime->isEnabled());
            EXPECT_FALSE(w->GroupBox1->isHidden());
            EXPECT_EQ(w->width(), 835);
            EXPECT_EQ(w->height(), 621);
            w->chkRegistroH010->setChecked(false);
            EXPECT_TRUE(w->B_Imprime->isEnabled());
            EXPECT_TRUE(w->GroupBox1->isHidden());
        }
    }
    EXPECT_TRUE(erros.empty()) << erros.front();
}

// The file of each code: its own COD_VER, blocks 0, D, E, G, H, 1 and 9 with
// the other blocks' frames, H005 without MOT_INV in 2.0.4B, H010 with
// VL_ITEM_IR in 2.0.14 only, no block K for a period without it, no block B or
// DIFAL lines, 1010 from 2.0.9B (and no reminder to fill it in the
// validator); it passes the content check. The demo is moved into each
// layout's period first: a window refuses any other.
TEST_F(JanelasEFD214, EachCodeWritesItsBlocks)
{
    // The month's IPI as the period window stores it.
    Exec("UPDATE korvo_fis.apuracao_ipi SET saldo_credor_periodo_anterior = 30, valor_saida = 3098, "
         "valor_entrada = 2489, saldo_credor_transportar = 0, imposto_recolher = 574 WHERE id_apuracao_ipi = 2");
    for (const char* codigo : {"009", "008", "007", "006", "005"}) {
        SCOPED_TRACE(codigo);
        std::remove(caminho.c_str());
        auto w = Janela(codigo, caminho, NoPeriodoDe(codigo));
        ComBlocoH(*w);
        w->chkRegistroH010->setChecked(false);  // the system's values
        DialogService::Instance().Reset();
        DialogService::Instance().QueueAnswer(mrNo);
        w->B_Imprime->click();
        ASSERT_TRUE(w->ArquivoGerado());
        // The file writes 1010 itself: no reminder to fill it in the validator, in 2.0.9B either.
        ASSERT_FALSE(DialogService::Instance().Shown().empty());
        for (const ShownDialog& d : DialogService::Instance().Shown())
            EXPECT_EQ(d.text.find("1010"), std::string::npos) << d.text;
        EXPECT_EQ(DialogService::Instance().Shown().back().text, "Processamento Concluído!");
        const test::TConferenciaEFD c = test::ConfereEFD(korvo::test::ReadFile(caminho), codigo);
        // Without block C block 0 declares the codes of its documents for nothing, and E110 has no documents.
        const bool comC = LinhaLeiauteEFD(codigo).EscreveBloco('C');
        std::string falhas;
        for (const std::string& e : c.Erros())
            if (comC || (e.find("which no record names") == std::string::npos && e.find("(E110)") == std::string::npos))
                falhas += "\n" + e;
        EXPECT_EQ(falhas, "");
        ASSERT_FALSE(c.Linhas().empty());
        EXPECT_EQ(c.Linhas().front().Campo(2), codigo);
        const auto por = c.PorRegistro();
        for (const char* r : {"0000", "0150", "0190", "0200", "H005", "H010", "9900", "C001", "C100", "C990", "1001", "1990", "E110", "G110"})
            EXPECT_GT(por.count(r) ? por.at(r) : 0, 0) << r;
        for (const char* r : {"B001", "E300"}) EXPECT_EQ(por.count(r), 0u) << r;
        EXPECT_EQ(por.count("1010"), std::string(codigo) == "005" ? 0u : 1u);
        const bool de005 = std::string(codigo) == "005", de009 = std::string(codigo) == "009";
        // Not even 2.0.14, whose layout has block K, writes it for a period that does not ask for it.
        EXPECT_EQ(por.count("K001"), 0u);
        for (const test::TLinhaEFD* l : c.DoRegistro("H005")) EXPECT_EQ(l->campos.size(), de005 ? 3u : 4u);
        for (const test::TLinhaEFD* l : c.DoRegistro("H010")) EXPECT_EQ(l->campos.size(), de009 ? 11u : 10u);
        // Every line with the layout's field count.
        for (const test::TLinhaEFD& l : c.Linhas()) {
            const TRegistroEFD* r = RegistroEFD(l.Reg());
            ASSERT_NE(r, nullptr) << l.Reg();
            if (!r->AteMarcador) {
                EXPECT_EQ(static_cast<int>(l.campos.size()), r->NumeroCampos(LinhaLeiauteEFD(codigo))) << l.Reg();
            }
        }
    }
    EXPECT_TRUE(erros.empty()) << erros.front();
}

// The load of the editor replaces, in one transaction, only the rows of its
// base date, in 2.0.14 too: an earlier base date of the period stays, and a
// load that fails half-way keeps the inventory it would have replaced.
TEST_F(JanelasEFD214, TheLoadReplacesOnlyItsBaseDateAtOnce)
{
    const std::string datas =
        "SELECT string_agg(DISTINCT to_char(data_base, 'YYYY-MM-DD'), ',') FROM korvo_fis.inventario_efd "
        "WHERE empresa = '1'";
    const std::string do30 = "SELECT count(*) FROM korvo_fis.inventario_efd WHERE data_base = '2025-11-30'";
    for (const char* codigo : {"005", "009"}) {
        SCOPED_TRACE(codigo);
        Exec("DELETE FROM korvo_fis.inventario_efd");
        Exec("INSERT INTO korvo_fis.inventario_efd (id_inventario_efd, empresa, data_inicial, data_final, data_base, "
             "cod_item, descricao, unid, qtd, vl_unit, vl_item) VALUES (nextval('korvo_fis.sq_inventario_efd'), '1', "
             "'2025-11-01', '2025-11-30', '2025-11-15', 'X1', 'Antigo', 'UN', 2, 1.5, 3), "
             "(nextval('korvo_fis.sq_inventario_efd'), '1', '2025-11-01', '2025-11-30', '2025-11-30', 'X2', 'Antigo', "
             "'UN', 1, 1, 1)");
        auto w = Janela(codigo, caminho);
        ComBlocoH(*w);
        w->chkRegistroH010->setChecked(true);
        ASSERT_EQ(w->DataBase(), kFim);
        auto carrega = [&] {
            w->cxRadioGroup3->SetItemIndex(0);
            w->cxRadioGroup3Click(nullptr);
            DialogService::Instance().Reset();
            DialogService::Instance().QueueAnswer(mrYes);
            w->SpeedButton1Click(nullptr);
        };
        // An item that cannot be stored: the base date's earlier rows stay as they were.
        Exec("ALTER TABLE korvo_fis.inventario_efd ADD CONSTRAINT sem_p002 CHECK (cod_item <> 'P002')");
        EXPECT_THROW(carrega(), EDBEngineError);
        EXPECT_EQ(Scalar("SELECT string_agg(cod_item, ',' ORDER BY cod_item) FROM korvo_fis.inventario_efd"), "X1,X2");
        EXPECT_FALSE(TDatabase::Get("Data_Base").InTransaction());
        Exec("ALTER TABLE korvo_fis.inventario_efd DROP CONSTRAINT sem_p002");
        carrega();
        EXPECT_EQ(Scalar(datas), "2025-11-15,2025-11-30");
        EXPECT_EQ(Scalar("SELECT count(*) FROM korvo_fis.inventario_efd WHERE data_base = '2025-11-15'"), "1");
        EXPECT_GT(std::stoi(Scalar(do30)), 1);
        EXPECT_EQ(Scalar("SELECT count(*) FROM korvo_fis.inventario_efd WHERE cod_item = 'X2'"), "0");
    }
    EXPECT_TRUE(erros.empty()) << erros.front();
}

// The system's values the editor stores, by layout: before 2.0.11 a product's
// unit value is its cost to six decimals, from 2.0.11 the basis's value to the
// cent; before 2.0.13 the item value is truncated to the cent and every
// material is taken, from 2.0.13 it is rounded and the inactive materials
// (and those without status) are left out.
TEST_F(JanelasEFD214, TheSystemValuesOfTheInventoryByLayout)
{
    // The rice: 2.5 in stock at a cost of 2.345678; the beans: 1 in stock, without status.
    Exec("DELETE FROM korvo_mat.movimento_estoque WHERE codigo_material IN (1, 2)");
    Exec("INSERT INTO korvo_mat.movimento_estoque (codigo_material, codigo_almoxarifado, data_movimento, "
         "tipo_movimento, quantidade, valor_total) VALUES (1, 1, '2025-11-05', 'E', 2.5, 5.00), "
         "(2, 1, '2025-11-05', 'E', 1, 4.00)");
    Exec("DELETE FROM korvo_pcp.custo_produto WHERE sequencial_produto IN (1, 2)");
    Exec("INSERT INTO korvo_pcp.custo_produto (sequencial_produto, data_custo, custo_unitario) VALUES "
         "(1, '2025-11-01', 2.345678), (2, '2025-11-01', 4)");
    Exec("UPDATE korvo_mat.material SET situacao = NULL WHERE codigo_material = 2");
    const std::string guardados =
        "SELECT string_agg(cod_item || ':' || qtd::float8 || ':' || vl_unit::float8 || ':' || vl_item::float8, ',' "
        "ORDER BY cod_item) FROM korvo_fis.inventario_efd WHERE cod_item IN ('P001', 'P002')";
    struct Caso {
        const char* codigo;
        const char* guardado;
    };
    const Caso casos[] = {
        // 2.5 x 2.345678 = 5.864195; 1 x 4
        {"006", "P001:2.5:2.345678:5.86,P002:1:4:4"},
        // 2.5 x 2.35 = 5.875, truncated
        {"007", "P001:2.5:2.35:5.87,P002:1:4:4"},
        // rounded; the beans without status left out
        {"008", "P001:2.5:2.35:5.88"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.codigo);
        Exec("DELETE FROM korvo_fis.inventario_efd");
        auto w = Janela(k.codigo, caminho);
        ComBlocoH(*w);
        w->chkRegistroH010->setChecked(true);
        Carrega(*w, 0);
        EXPECT_EQ(Scalar(guardados), k.guardado);
        // The stored rows as the load reads them back: a row without its value
        // takes the computed one (3 x 1.005 = 3.015), truncated before 2.0.13.
        Exec("UPDATE korvo_fis.inventario_efd SET qtd = 3, vl_unit = 1.005, vl_item = NULL WHERE cod_item = 'P001'");
        Carrega(*w, 1);
        std::vector<long> lidos;  // in cents
        for (w->Q_Inventario.First(); !w->Q_Inventario.Eof(); w->Q_Inventario.Next())
            if (w->Q_Inventario.FieldByName("COD_ITEM").AsString() == "P001")
                lidos.push_back(std::lround(w->Q_Inventario.FieldByName("VL_ITEM").AsFloat() * 100));
        EXPECT_EQ(lidos, std::vector<long>{std::string(k.codigo) < "008" ? 301L : 302L});
    }
    // 2.0.13 with the inactive items left out: an inactive material is not taken, an active one is.
    Exec("UPDATE korvo_mat.material SET situacao = 'A' WHERE codigo_material = 2");
    Exec("UPDATE korvo_mat.material SET situacao = 'B' WHERE codigo_material = 1");
    for (const bool inativos : {false, true}) {
        SCOPED_TRACE(inativos);
        Exec("DELETE FROM korvo_fis.inventario_efd");
        auto w = Janela("008", caminho);
        ComBlocoH(*w);
        w->chkRegistroH010->setChecked(true);
        w->chkItensInativos->setChecked(inativos);
        Carrega(*w, 0);
        EXPECT_EQ(Scalar(guardados), inativos ? "P002:1:4:4" : "P001:2.5:2.35:5.88,P002:1:4:4");
    }
    EXPECT_TRUE(erros.empty()) << erros.front();
}
