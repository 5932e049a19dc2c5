// Block E writes what the adjustment entry windows store.
#include "EfdBlocosTeste.h"

#include "apuracao/U_ApuracaoICMSCadHistorico.h"
#include "apuracao/U_ApuracaoICMSInserirCadHistorico.h"
#include "apuracao/U_ApuracaoICMSInserirDocumentos.h"
#include "apuracao/U_ApuracaoICMSInserirInfoAdicional.h"
#include "frame/C_PesquisaGlobal5.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

using namespace korvo;

namespace {

// An access key, stored as the document's key and expected verbatim as the last field of E113.
const char* const kChave = "35251155667788000186550010000044551000044550";

class EfdAjustes : public korvo::test::EfdBlocosTeste {
protected:
    void SetUp() override
    {
        EfdBlocosTeste::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        Apurar();
        // Model id 3101 carries code "55", which E113 writes for the document given model 3101
        // below.
        Exec("INSERT INTO korvo_fis.modelo_documento_efd (id_modelo_documento_efd, codigo, descricao, eletronico) "
             "VALUES (3101, '55', 'Nota Fiscal Eletrônica', 1)");
        // Clears answers and scripts so none left from another test run here.
        DialogService::Instance().Reset();
        TForm::ClearModalScripts();
        // Exceptions go into erros instead of a dialog, and the test checks that list after the
        // windows close.
        Application().SetOnException([this](const std::exception& e) { erros.push_back(e.what()); });
    }
    void TearDown() override
    {
        TForm::ClearModalScripts();
        // Unhooked because the handler captures this fixture, which ends with the test.
        Application().SetOnException(nullptr);
        DialogService::Instance().Reset();
        EfdBlocosTeste::TearDown();
    }
    std::vector<std::string> erros;
};

TEST_F(EfdAjustes, InformationAndDocumentsTypedInTheEntryEditorBecomeE112AndE113)
{
    TF_ApuracaoICMSCadHistorico lista(nullptr, "ICMS", "Outros Débitos - ICMS", 1, 2, 0);
    lista.show();
    TQuery& m = lista.MainTable;
    // Finds item 1; reaching Eof means it is not in the list.
    for (m.First(); !m.Eof(); m.Next())
        if (m.FieldByName("ID_APURACAO_ICMS_ITEM").AsInteger() == 1) break;
    ASSERT_FALSE(m.Eof());
    // Modal scripts run in queue order as windows open, so each is queued just before the click
    // that opens its window: the entry editor, then inside it the information window, the
    // documents window and its search.
    TForm::QueueModalScript([&lista](TForm&) {
        auto& e = *lista.F_ApuracaoICMSInserirCadHistorico;
        TForm::QueueModalScript([&e](TForm& f) {
            auto& w = static_cast<TF_ApuracaoICMSInserirInfoAdicional&>(f);
            TQuery& q = e.Q_Adicional;
            q.FieldByName("NUMERO_PROCESSO").SetValue(Variant("P-77"));
            q.FieldByName("DESCRICAO").SetValue(Variant("Processo administrativo"));
            q.FieldByName("ORIGEM_PROCESSO").SetValue(Variant("9"));
            // Saving stores the process; E112 shows it with origin 9 in its third field.
            w.B_Grava->click();
        });
        e.B_AddInfo->click();
        TForm::QueueModalScript([&e](TForm& f) {
            auto& w = static_cast<TF_ApuracaoICMSInserirDocumentos&>(f);
            TQuery& d = e.Q_Documentos;
            d.FieldByName("NUMERO_DOCUMENTO").SetValue(Variant(4455));
            d.FieldByName("SERIE").SetValue(Variant("1"));
            d.FieldByName("MODELO").SetValue(Variant(3101));
            d.FieldByName("ID_ENTIDADE_EMITENTE").SetValue(Variant(7));
            d.FieldByName("EMISSAO").SetValue(Variant(EncodeDate(2025, 11, 10)));
            d.FieldByName("CHAVE_ACESSO").SetValue(Variant(kChave));
            TForm::QueueModalScript([](TForm& p) {
                auto& s = static_cast<TF_PesquisaGlobal5&>(p);
                // Picks the row whose first column is "4" before confirming.
                for (s.Query.First(); !s.Query.Eof(); s.Query.Next())
                    if (s.Query.Fields(0).AsString() == "4") break;
                s.SetModalResult(mrOk);
            });
            w.B_Add->click();
            // Calls the amount's validation directly with "12,50", which E113 writes as 12,50.
            w.CXG_ItensDBTableView1Column3PropertiesValidate("12,50");
            w.B_Grava->click();
        });
        e.B_AddDoc->click();
        // Closing the editor lets B_AlteraClick return.
        e.Close();
    });
    lista.B_AlteraClick();
    ASSERT_TRUE(erros.empty()) << erros.front();
    // Every queued script ran, so every window opened as expected.
    ASSERT_EQ(TForm::PendingModalScripts(), 0u);

    TGeradorEFD g;
    // Only block E is written.
    auto linhas = Gerar(g, [](TGeradorEFD& x) { x.BlocoE(); });
    EXPECT_EQ(DoRegistro(linhas, "E112"), std::vector<std::string>{"|E112||P-77|9|Processo administrativo||"});
    // E113 names the issuer by entity 7's code, not by its id.
    const std::string part = Scalar("SELECT codigo_entidade FROM korvo_ven.entidade WHERE id_entidade = 7");
    EXPECT_EQ(DoRegistro(linhas, "E113"),
              std::vector<std::string>{"|E113|" + part + "|55|1||4455|10112025|M4|12,50|" + kChave + "|"});
}

} // namespace
