// The generator windows of layouts "010" to "013" where they differ from the
// newer ones: the base date and the read-only inventory of 2.0.18, the
// base date checked again on leaving it from 2.0.19, the stored inventory
// with ownership, participant and warehouse in 3.0.1, and the account of
// block H by its key.
#include "core/Exceptions.h"
#include "db/Query.h"
#include "efd/windows/U_ExportacaoEFD218.h"
#include "efd/windows/U_ExportacaoEFD219.h"
#include "efd/windows/U_ExportacaoEFD221.h"
#include "efd/windows/U_ExportacaoEFD301.h"
#include "support/Files.h"
#include "JanelaEFDTeste.h"
#include "support/PgTest.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/Forms.h"
#include "ui/Grid.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QToolButton>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace korvo;

namespace {

const TDateTime kInicio = EncodeDate(2025, 11, 1);
const TDateTime kFim = EncodeDate(2025, 11, 30);

// Each window, for the demo's November or the month given.
std::unique_ptr<TF_ExportacaoEFD318> Janela(const std::string& codigo, const std::string& caminho,
                                            const Variant& conta = Variant(), std::optional<test::TMesDoDemo> mes = {})
{
    const TDateTime inicio = mes ? test::PrimeiroDia(*mes) : kInicio, fim = mes ? test::UltimoDia(*mes) : kFim;
    if (codigo == "010") return std::make_unique<TF_ExportacaoEFD218>(nullptr, 1, 2, 1, inicio, fim, caminho, conta, LinhaLeiauteEFD(codigo));
    if (codigo == "011") return std::make_unique<TF_ExportacaoEFD219>(nullptr, 1, 2, 1, inicio, fim, caminho, conta, LinhaLeiauteEFD(codigo));
    if (codigo == "012") return std::make_unique<TF_ExportacaoEFD221>(nullptr, 1, 2, 1, inicio, fim, caminho, conta, LinhaLeiauteEFD(codigo));
    return std::make_unique<TF_ExportacaoEFD301>(nullptr, 1, 2, 1, inicio, fim, caminho, conta, LinhaLeiauteEFD(codigo));
}

std::vector<std::string> Textos()
{
    std::vector<std::string> t;
    for (const auto& d : DialogService::Instance().Shown()) t.push_back(d.text);
    return t;
}

// The lines of a record in a file, each as written.
std::vector<std::string> Linhas(const std::string& texto, const std::string& registro)
{
    std::vector<std::string> r;
    size_t inicio = 0;
    for (size_t fim; (fim = texto.find("\r\n", inicio)) != std::string::npos; inicio = fim + 2) {
        const std::string l = texto.substr(inicio, fim - inicio);
        if (l.compare(0, registro.size() + 2, "|" + registro + "|") == 0) r.push_back(l);
    }
    return r;
}

std::vector<std::string> Campos(const std::string& linha)
{
    std::vector<std::string> c;
    size_t inicio = 1;
    for (size_t fim; (fim = linha.find('|', inicio)) != std::string::npos; inicio = fim + 1)
        c.push_back(linha.substr(inicio, fim - inicio));
    return c;
}

class JanelasEFD218 : public korvo::test::JanelaEFDTeste {
protected:
    JanelasEFD218() : JanelaEFDTeste("efd218") {}
};

} // namespace

// 2.0.18 sets the base date to the period's end whenever block H is applied
// and fixes the inventory of a period that keeps block K; from 2.0.19 a date
// already there stays, and the company's block K start date decides.
TEST_F(JanelasEFD218, TheBaseDateAndTheReadOnlyInventoryByLayout)
{
    struct Caso {
        const char* codigo;
        int geraBlocoK;         // the period's option
        const char* vigencia;   // the company's block K start date
        bool bloqueado;
        bool dataDigitadaFica;  // a date typed in stays when the options are applied again
    };
    const Caso casos[] = {
        {"010", 1, "NULL", true, false},          {"010", 0, "'2025-11-01'", false, false},
        {"011", 1, "NULL", false, true},          {"011", 0, "'2025-11-01'", true, true},
        {"013", 0, "'2025-12-01'", false, true},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(std::string(k.codigo) + " " + std::to_string(k.geraBlocoK) + " " + k.vigencia);
        Exec("UPDATE korvo_fis.apuracao_icms SET gera_bloco_k = " + std::to_string(k.geraBlocoK) +
             " WHERE id_apuracao_icms = 2");
        Exec(std::string("UPDATE korvo_fis.empresa SET data_vigencia_bloco_k = ") + k.vigencia +
             " WHERE codigo_empresa = 1");
        auto w = Janela(k.codigo, caminho);
        ComBlocoH(*w);
        EXPECT_EQ(w->DataBase(), kFim);
        EXPECT_EQ(w->chkRegistroH010->isChecked(), !k.bloqueado);
        EXPECT_EQ(w->cxGrid1->ReadOnly(), k.bloqueado);
        EXPECT_EQ(w->b_ExcluiProduto->isHidden(), k.bloqueado);
        EXPECT_FALSE(w->GroupBox1->isHidden());
        w->SetDataBase(EncodeDate(2025, 11, 15));
        w->CheckBox2Click(nullptr);
        EXPECT_EQ(w->DataBase(), k.dataDigitadaFica ? EncodeDate(2025, 11, 15) : kFim);
    }
    EXPECT_TRUE(erros.empty()) << erros.front();
}

// Leaving the base date applies the options again from 2.0.19 (a date before
// the block K start unlocks the inventory); 2.0.18 leaves the state as it is.
TEST_F(JanelasEFD218, LeavingTheBaseDateChecksItAgainFrom2019)
{
    Exec("UPDATE korvo_fis.apuracao_icms SET gera_bloco_k = 0 WHERE id_apuracao_icms = 2");
    Exec("UPDATE korvo_fis.empresa SET data_vigencia_bloco_k = '2025-11-20' WHERE codigo_empresa = 1");
    for (const char* codigo : {"010", "011", "012"}) {
        SCOPED_TRACE(codigo);
        auto w = Janela(codigo, caminho);
        ComBlocoH(*w);
        const bool antes = w->cxGrid1->ReadOnly();
        EXPECT_EQ(antes, std::string(codigo) != "010");  // 30/11 is past the block K start
        w->cxdDataBase->setEnabled(true);
        w->SetDataBase(EncodeDate(2025, 11, 10));
        QFocusEvent saida(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(w->cxdDataBase, &saida);
        EXPECT_FALSE(w->cxGrid1->ReadOnly());
        EXPECT_EQ(w->chkRegistroH010->isChecked(), true);
        EXPECT_EQ(w->DataBase(), EncodeDate(2025, 11, 10));
    }
    EXPECT_TRUE(erros.empty()) << erros.front();
}

// The stored inventory of 3.0.1 keeps each warehouse's row with its
// ownership and participant; until 2.0.21 one row per item, whose ownership
// is own stock unless all of it is held for or by the party it names. A load
// answered No stores nothing.
TEST_F(JanelasEFD218, TheStoredInventoryWithOwnershipIn301)
{
    Exec("UPDATE korvo_fis.apuracao_icms SET gera_bloco_k = 0 WHERE id_apuracao_icms = 2");
    // The soft drink only in the third party's warehouse; the olive oil in both.
    Exec("DELETE FROM korvo_mat.movimento_estoque WHERE codigo_material = 3");
    Exec("DELETE FROM korvo_mat.estoque WHERE codigo_material = 3");
    Exec("INSERT INTO korvo_mat.estoque (codigo_material, codigo_almoxarifado) VALUES (3, 2)");
    Exec("INSERT INTO korvo_mat.movimento_estoque (codigo_material, codigo_almoxarifado, data_movimento, "
         "tipo_movimento, quantidade, valor_total) VALUES (3, 2, '2025-11-05', 'E', 40, 280.00)");
    const std::string linhas =
        "SELECT string_agg(cod_item || ':' || COALESCE(ind_prop::text, '-') || ':' || COALESCE(cod_part::text, '-') || "
        "':' || COALESCE(codigo_almoxarifado::text, '-'), ',' ORDER BY cod_item, ind_prop) "
        "FROM korvo_fis.inventario_efd WHERE cod_item IN ('P003', 'P004')";
    struct Caso {
        const char* codigo;
        const char* guardado;
        std::vector<std::string> arquivo;  // H010's item, ownership and participant
    };
    const Caso casos[] = {
        {"012", "P003:1:6:-,P004:0:-:-", {"P003:1:6", "P004:0:"}},
        {"013", "P003:1:6:2,P004:0:-:-,P004:1:6:2", {"P003:1:6", "P004:0:", "P004:1:6"}},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.codigo);
        Exec("DELETE FROM korvo_fis.inventario_efd");
        auto w = Janela(k.codigo, caminho, Variant(), NoPeriodoDe(k.codigo));
        ComBlocoH(*w);
        ASSERT_TRUE(w->chkRegistroH010->isChecked());
        EXPECT_THROW(Carrega(*w, 0, mrNo), EAbort);  // refused, silently: nothing stored
        EXPECT_EQ(Textos(), std::vector<std::string>{
                                "A Opção de Inclusão escolhida irá sobrepor os Valores do Último Processamento feito "
                                "para esta Empresa e Período, com os Valores do Sistema. Deseja Continuar?"});
        EXPECT_EQ(Scalar("SELECT count(*) FROM korvo_fis.inventario_efd"), "0");
        Carrega(*w, 0);
        EXPECT_EQ(Scalar(linhas), k.guardado);
        // Block H from the stored rows: each line's ownership and participant as stored.
        Carrega(*w, 1);
        EXPECT_EQ(Textos(), std::vector<std::string>{
                                "A Opção de Inclusão escolhida irá trazer os dados do Último Processamento feito para "
                                "esta Empresa e Período. Deseja Continuar?"});
        DialogService::Instance().Reset();
        DialogService::Instance().QueueAnswer(mrNo);
        w->B_Imprime->click();
        ASSERT_TRUE(w->ArquivoGerado());
        std::vector<std::string> h010;
        for (const std::string& l : Linhas(korvo::test::ReadFile(caminho), "H010")) {
            const auto c = Campos(l);
            if (c[1] == "P003" || c[1] == "P004") h010.push_back(c[1] + ":" + c[6] + ":" + c[7]);
        }
        EXPECT_EQ(h010, k.arquivo) << k.codigo;
    }
    EXPECT_TRUE(erros.empty()) << erros.front();
}

// The account of block H by its key: its number as stored, dots and all, in
// H010's COD_CTA, never a failed run; an account of another company is
// refused by the entry and not taken by its key, and without an account the
// lines of the demo company (profile A) name its inventory account 1.1.09,
// which the clerk may also type: the demo's account is the company's.
TEST_F(JanelasEFD218, TheAccountOfBlockHIsTakenByItsKey)
{
    Exec("UPDATE korvo_fis.apuracao_icms SET gera_bloco_k = 0 WHERE id_apuracao_icms = 2");
    Exec("INSERT INTO korvo_fis.conta_contabil (codigo_conta_contabil, codigo_empresa, conta, classificacao, descricao, "
         "ativa) VALUES (246, 1, '1.1.03.01', '1103001', 'Estoque de mercadorias', 1), "
         "(247, 20, '1.1.99', '1199', 'Estoque de outra empresa', 1)");
    struct Caso {
        const char* codigo;
        int conta;            // the period's account
        const char* digitado; // typed over it, when not empty
        const char* codCta;   // COD_CTA of the H010 lines
    };
    const Caso casos[] = {
        {"010", 246, "", "1.1.03.01"}, {"013", 246, "1.1.03.01", "1.1.03.01"}, {"011", 247, "", "1.1.09"},
        {"012", 0, "", "1.1.09"},       {"010", 0, "1.1.09", "1.1.09"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(std::string(k.codigo) + " " + std::to_string(k.conta));
        std::remove(caminho.c_str());
        auto w = Janela(k.codigo, caminho, k.conta ? Variant(k.conta) : Variant(), NoPeriodoDe(k.codigo));
        ComBlocoH(*w);
        w->chkRegistroH010->setChecked(false);  // the system's values
        if (*k.digitado) {
            w->DBEdtConta->setText(k.digitado);
            w->DBEdtContaExit(nullptr);
        } else if (k.conta) {
            w->DBEdtConta->setText(QString::fromStdString(Scalar("SELECT conta FROM korvo_fis.conta_contabil "
                                                                 "WHERE codigo_conta_contabil = " +
                                                                 std::to_string(k.conta))));
        }
        DialogService::Instance().Reset();
        DialogService::Instance().QueueAnswer(mrNo);
        w->B_Imprime->click();
        ASSERT_TRUE(w->ArquivoGerado());
        EXPECT_EQ(Textos().back(), "Processamento Concluído!");
        const auto h010 = Linhas(korvo::test::ReadFile(caminho), "H010");
        ASSERT_FALSE(h010.empty());
        for (const std::string& l : h010) EXPECT_EQ(Campos(l)[9], k.codCta) << l;
    }
    // The entry's lookup takes the company's accounts only.
    auto w = Janela("010", caminho);
    ComBlocoH(*w);
    DialogService::Instance().Reset();
    w->DBEdtConta->setText("1.1.99");
    EXPECT_THROW(w->DBEdtContaExit(nullptr), EAbort);
    EXPECT_TRUE(w->vconta_contabil.IsNull());
    EXPECT_EQ(Textos(), std::vector<std::string>{"Conta Contábil inexistente, inativa ou não pertence à empresa "
                                                 "selecionada! Por favor, verifique!"});
    EXPECT_TRUE(erros.empty()) << erros.front();
}
