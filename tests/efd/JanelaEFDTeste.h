#pragma once
// The shared set-up of the EFD generator windows' tests: Qt up, dialogs and
// modal scripts cleared, exceptions of the event loop collected, the file of
// the run under the test's temporary folder.
#include "efd/windows/U_ExportacaoEFD318.h"
#include "support/PgTest.h"
#include "NovembroDoDemo.h"
#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/Dialogs.h"
#include "ui/Forms.h"
#include "support/Files.h"

#include <QApplication>
#include <QCheckBox>

#include <cstdio>
#include <string>
#include <vector>

namespace korvo::test {

class JanelaEFDTeste : public PgDemoTest {
protected:
    // Its files, in a folder of its own.
    korvo::test::PastaTemporaria temporaria_;
    explicit JanelaEFDTeste(std::string prefixo) : prefixo_(std::move(prefixo)) {}
    void SetUp() override
    {
        PgDemoTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Application().EnsureQt();
        DialogService::Instance().Reset();
        TForm::ClearModalScripts();
        Application().SetOnException([this](const std::exception& e) { erros.push_back(e.what()); });
        caminho = temporaria_.Arquivo(prefixo_ + "_" + DbName() + ".txt");
    }
    void TearDown() override
    {
        Application().SetOnException(nullptr);
        DialogService::Instance().Reset();
        TForm::ClearModalScripts();
        std::remove(caminho.c_str());
        PgDemoTest::TearDown();
    }
    static void Processa()
    {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    // Block H on, as the user turns it on.
    static void ComBlocoH(TF_ExportacaoEFD318& w)
    {
        w.Show();
        Processa();
        w.CheckBox2->click();
    }
    // Loads the inventory with an inclusion option, answering the question with resposta.
    static void Carrega(TF_ExportacaoEFD318& w, int opcao, int resposta = mrYes)
    {
        w.cxRadioGroup3->SetItemIndex(opcao);
        w.cxRadioGroup3Click(nullptr);
        DialogService::Instance().Reset();
        DialogService::Instance().QueueAnswer(resposta);
        w.SpeedButton1Click(nullptr);
    }
    // The demo moved, from where it is, into the period of a layout (its November, June for
    // "005"); the month it is now in.
    TMesDoDemo NoPeriodoDe(const std::string& codigo)
    {
        const TMesDoDemo m = MesNoLeiaute(codigo);
        RecuaDemoDe(Conn(), mes_, m);
        mes_ = m;
        return m;
    }
    std::string caminho;
    std::vector<std::string> erros;

private:
    std::string prefixo_;
    TMesDoDemo mes_{2025, 11};
};

} // namespace korvo::test
