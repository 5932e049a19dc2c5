#pragma once
// The period list and window over a fresh demo database (November 2025 open,
// October closed), with scripted dialogs and the errors the handlers raise.
#include "apuracao/U_ApuracaoIcmsIPI.h"
#include "apuracao/U_ApuracaoIcmsIPIDetalhe.h"
#include "core/DateTime.h"
#include "db/Query.h"
#include "support/PgTest.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/Forms.h"
#include "support/Files.h"

#include <QComboBox>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace korvo::test {

class JanelaApuracaoTest : public PgDemoTest {
protected:
    // Its files, in a folder of its own.
    korvo::test::PastaTemporaria temporaria_;
    void SetUp() override
    {
        PgDemoTest::SetUp();
        if (!Conn()) return;
        Exec("SELECT pkg_korvo.set_empresa(1)");
        DialogService::Instance().Reset();
        TForm::ClearModalScripts();
        Application().SetOnException([this](const std::exception& e) { erros.push_back(e.what()); });
    }
    void TearDown() override
    {
        if (!arquivo.empty()) std::remove(arquivo.c_str());
        delete lista;
        lista = nullptr;
        TForm::ClearModalScripts();
        Application().SetOnException(nullptr);
        DialogService::Instance().Reset();
        PgDemoTest::TearDown();
    }
    // The file a test has the window write: under the temporary folder, named
    // after the test's database, absent before the test and removed after it.
    void ArquivoTemporario(const std::string& prefixo)
    {
        arquivo = temporaria_.Arquivo(prefixo + DbName() + ".txt");
        std::remove(arquivo.c_str());
    }
    std::string arquivo;
    // Opens the list (its show step opens the periods of the company).
    void AbreLista()
    {
        lista = new TF_ApuracaoIcmsIPI(nullptr);
        lista->show();
        Application().ProcessMessages();
    }
    TF_ApuracaoIcmsIPIDetalhe& Detalhe() { return *lista->Detalhe; }
    // Picks the company in the list, as the user does.
    void EscolheEmpresa(int codigo)
    {
        TQuery& q = lista->QryEmpresa;
        int i = 0;
        for (q.First(); !q.Eof(); q.Next(), ++i)
            if (q.FieldByName("CODIGO_EMPRESA").AsInteger() == codigo) {
                emit lista->cmbEmpresa->activated(i);
                return;
            }
        FAIL() << "company " << codigo << " not in the list";
    }
    TQuery& Periodo() { return lista->MainTable; }
    // Payment fields of every row of a summary, typed as the user would (posted per row).
    static void Pagamento(TQuery& q, int obrigacao, const char* receita, const char* vencimento)
    {
        for (q.First(); !q.Eof(); q.Next()) {
            if (!q.Editing()) q.Edit();
            q.FieldByName("ID_TABELA_OBRIGACAO_ICMS").SetValue(Variant(obrigacao));
            q.FieldByName("CODIGO_RECEITA_EFD").SetValue(Variant(receita));
            q.FieldByName("DATA_VENCIMENTO_RECOLHER").SetValue(Variant(StrToDate(vencimento)));
            q.Post();
        }
        q.First();
    }
    // The ICMS ST rows' payment: obligation 002 for the company's own state
    // (the ST of its outputs in SP), 999 for the others, as E250 admits.
    static void PagamentoSt(TQuery& q, const char* receita, const char* vencimento)
    {
        for (q.First(); !q.Eof(); q.Next()) {
            if (!q.Editing()) q.Edit();
            q.FieldByName("ID_TABELA_OBRIGACAO_ICMS").SetValue(Variant(q.FieldByName("UF").AsString() == "SP" ? 3 : 9));
            q.FieldByName("CODIGO_RECEITA_EFD").SetValue(Variant(receita));
            q.FieldByName("DATA_VENCIMENTO_RECOLHER").SetValue(Variant(StrToDate(vencimento)));
            q.Post();
        }
        q.First();
    }
    // Moves the list to the period with the id.
    void VaiPara(int id)
    {
        TQuery& m = Periodo();
        for (m.First(); !m.Eof(); m.Next())
            if (m.FieldByName("ID_APURACAO_ICMS").AsInteger() == id) return;
        FAIL() << "period " << id << " not in the list";
    }
    // Opens a period in its window, runs the script there and closes it
    // without saving what is left in edit.
    void NaJanela(int id, const std::function<void(TF_ApuracaoIcmsIPIDetalhe&)>& script)
    {
        VaiPara(id);
        TForm::QueueModalScript([this, script](TForm&) {
            try {
                script(Detalhe());
            } catch (const std::exception& e) {
                ADD_FAILURE() << "script raised: " << e.what();
            }
            DialogService::Instance().QueueAnswer(mrNo);
            Detalhe().B_Sair->click();
            if (Detalhe().isVisible()) {
                ADD_FAILURE() << "the window refused to close";
                Periodo().CancelUpdates();
                if (Periodo().Editing()) Periodo().Cancel();
                Detalhe().close();
            }
        });
        lista->B_Altera->Click();
    }
    // Whether the rows of a query come sorted by a column (nulls last going
    // up, first going down); numbers and dates by value, texts by their bytes.
    static ::testing::AssertionResult Ordenado(TQuery& q, const std::string& campo, bool ascendente)
    {
        std::vector<Variant> v;
        for (int r = 0; r < q.RowCount(); ++r) v.push_back(q.Cell(r, q.FieldByName(campo).Index()));
        for (size_t i = 1; i < v.size(); ++i) {
            const Variant& a = v[i - 1];
            const Variant& b = v[i];
            bool ok;
            if (a.IsNull() || b.IsNull()) {
                ok = ascendente ? (b.IsNull() || !a.IsNull()) : (a.IsNull() || !b.IsNull());
            } else if ((a.IsNumeric() || a.IsDate()) && (b.IsNumeric() || b.IsDate())) {
                const double x = a.IsDate() ? a.AsDateTime().Value() : a.AsDouble();
                const double y = b.IsDate() ? b.AsDateTime().Value() : b.AsDouble();
                ok = ascendente ? x <= y : x >= y;
            } else {
                ok = ascendente ? a.AsString() <= b.AsString() : a.AsString() >= b.AsString();
            }
            if (!ok)
                return ::testing::AssertionFailure() << campo << ": row " << i << " '" << a.AsString() << "' then '"
                                                     << b.AsString() << "'";
        }
        return ::testing::AssertionSuccess();
    }
    std::vector<std::string> Mensagens() const
    {
        std::vector<std::string> r;
        for (const auto& d : DialogService::Instance().Shown()) r.push_back(d.text);
        return r;
    }
    TF_ApuracaoIcmsIPI* lista = nullptr;
    std::vector<std::string> erros;
};

} // namespace korvo::test
