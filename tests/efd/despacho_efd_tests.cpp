// The dispatcher of the generator windows, read from the layout table: every
// row opens the window it names (the "019" row its staged window while the
// setting asks for it), and a layout code without a row has no generator.
#include "../apuracao/JanelaApuracaoFixture.h"

#include "efd/engine/U_LeiauteEFD.h"
#include "efd/windows/U_DespachoEFD.h"
#include "efd/windows/U_ExportacaoEFD203.h"
#include "efd/windows/U_ExportacaoEFD318.h"
#include "support/Files.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

using namespace korvo;

namespace {

class DespachoEFD : public test::JanelaApuracaoTest {
protected:
    void SetUp() override
    {
        JanelaApuracaoTest::SetUp();
        if (!Conn()) return;
        RegistraGeradoresEFD();
        if (Scalar("SELECT count(*) FROM korvo.config_korvo") == "0") Exec("INSERT INTO korvo.config_korvo DEFAULT VALUES");
    }
};

} // namespace

TEST_F(DespachoEFD, EveryRowOpensTheWindowItNames)
{
    TEntradaEFD e;
    e.CodigoEmpresa = 1;
    e.IdApuracaoIcms = 2;
    e.DataInicial = EncodeDate(2025, 11, 1);
    e.DataFinal = EncodeDate(2025, 11, 30);
    const korvo::test::PastaTemporaria temporaria;
    e.CaminhoArquivo = temporaria.Arquivo("despacho_" + DbName() + ".txt");
    // Expected by hand: each row's window, and the one opened while the staged generator is on.
    const std::tuple<const char*, const char*, const char*> esperadas[] = {
        {"002", "F_ExportacaoEFD202", "F_ExportacaoEFD202"}, {"003", "F_ExportacaoEFD", "F_ExportacaoEFD"},
        {"004", "F_ExportacaoEFD203", "F_ExportacaoEFD203"},
        {"005", "F_ExportacaoEFD204B", "F_ExportacaoEFD204B"}, {"006", "F_ExportacaoEFD209B", "F_ExportacaoEFD209B"},
        {"007", "F_ExportacaoEFD211", "F_ExportacaoEFD211"}, {"008", "F_ExportacaoEFD213", "F_ExportacaoEFD213"},
        {"009", "F_ExportacaoEFD214", "F_ExportacaoEFD214"},
        {"010", "F_ExportacaoEFD218", "F_ExportacaoEFD218"}, {"011", "F_ExportacaoEFD219", "F_ExportacaoEFD219"},
        {"012", "F_ExportacaoEFD221", "F_ExportacaoEFD221"}, {"013", "F_ExportacaoEFD301", "F_ExportacaoEFD301"},
        {"014", "F_ExportacaoEFD303", "F_ExportacaoEFD303"}, {"015", "F_ExportacaoEFD306", "F_ExportacaoEFD306"},
        {"016", "F_ExportacaoEFD308", "F_ExportacaoEFD308"}, {"017", "F_ExportacaoEFD312", "F_ExportacaoEFD312"},
        {"018", "F_ExportacaoEFD316", "F_ExportacaoEFD316"},
        {"019", "F_ExportacaoEFD318", "F_ExportacaoEFD318_V2"}};
    ASSERT_EQ(LeiautesEFD().size(), std::size(esperadas));
    for (const auto& [codigo, janela, janelaEtapas] : esperadas) {
        ASSERT_NE(LeiauteEFD(codigo), nullptr) << codigo;
        const TAbreGeradorEFD* abre = GeradorEFD(codigo);
        ASSERT_NE(abre, nullptr) << codigo;
        for (const char* v2 : {"0", "1", "NULL"}) {
            SCOPED_TRACE(std::string(codigo) + " ativa_v2_efd_icms_ipi " + v2);
            Exec(std::string("UPDATE korvo.config_korvo SET ativa_v2_efd_icms_ipi = ") + v2);
            std::string aberta, leiaute;
            TForm::QueueModalScript([&](TForm& f) {
                aberta = f.objectName().toStdString();
                if (auto* w = dynamic_cast<TF_ExportacaoEFD318*>(&f)) leiaute = w->Leiaute().Codigo;
                f.close();
            });
            EXPECT_FALSE((*abre)(nullptr, e));  // closed without a run
            EXPECT_EQ(aberta, std::string(v2) == "1" ? janelaEtapas : janela);
            EXPECT_EQ(leiaute, codigo);
            EXPECT_EQ(TForm::PendingModalScripts(), 0u);
        }
    }
    EXPECT_THROW(AbreJanelaEFDPorNome("F_ExportacaoEFD999", nullptr, e, LinhaLeiauteEFD("019")), std::logic_error);
    EXPECT_TRUE(erros.empty()) << erros.front();
}

// Every layout's window, opened by the dispatcher for a period outside its
// row's dates (the month before its first one, and the month after its last),
// refuses the run with the row's warning and writes no file.
TEST_F(DespachoEFD, EveryLayoutsWindowRefusesAPeriodOutsideItsDates)
{
    const korvo::test::PastaTemporaria temporaria;
    const std::string caminho = temporaria.Arquivo("despacho_periodo_" + DbName() + ".txt");
    std::remove(caminho.c_str());
    const auto data = [](int aaaammdd) { return EncodeDate(aaaammdd / 10000, aaaammdd / 100 % 100, aaaammdd % 100); };
    for (const TLeiauteEFD& l : LeiautesEFD()) {
        std::vector<std::pair<TDateTime, std::string>> fora = {{data(l.PeriodoDesde) - 1.0, l.AvisoAntesDoPeriodo}};
        if (l.PeriodoAte) fora.push_back({data(l.PeriodoAte) + 1.0, l.AvisoDepoisDoPeriodo});
        for (const auto& [dia, aviso] : fora) {
            SCOPED_TRACE(l.Codigo + " " + DateToStr(dia));
            ASSERT_EQ(aviso.rfind("Período não permitido nesta versão. ", 0), 0u) << aviso;
            TEntradaEFD e;
            e.CodigoEmpresa = 1;
            e.IdApuracaoIcms = 2;
            e.DataInicial = dia;
            e.DataFinal = dia;
            e.CaminhoArquivo = caminho;
            std::vector<std::string> mensagens;
            TForm::QueueModalScript([&](TForm& f) {
                DialogService::Instance().Reset();
                if (auto* w = dynamic_cast<TF_ExportacaoEFD318*>(&f)) w->B_Imprime->click();
                for (const ShownDialog& d : DialogService::Instance().Shown()) mensagens.push_back(d.text);
                f.close();
            });
            EXPECT_FALSE((*GeradorEFD(l.Codigo))(nullptr, e));
            EXPECT_EQ(mensagens, std::vector<std::string>{aviso});
            EXPECT_FALSE(std::filesystem::exists(caminho));
        }
    }
    EXPECT_TRUE(erros.empty()) << erros.front();
}

TEST_F(DespachoEFD, ACodeWithoutRowHasNoGenerator)
{
    for (const char* codigo : {"001", "020"}) {
        EXPECT_EQ(LeiauteEFD(codigo), nullptr) << codigo;
        EXPECT_EQ(GeradorEFD(codigo), nullptr) << codigo;
    }
}

// A closed period of December 2011 (layout "004") opens its window owned by
// the period window, with the period's company, dates and path locked.
TEST_F(DespachoEFD, AClosedPeriodOf2011OpensTheWindowOfLayout004)
{
    Exec("INSERT INTO korvo_fis.apuracao_icms (id_apuracao_icms, codigo_empresa, tipo, data_inicial, data_final,"
         " crc_contador, devolucao_saida_debito_e110, data_fechamento, usuario_fechamento)"
         " VALUES (80, 1, 'P', '2011-12-01', '2011-12-31', 'SP1', 0, '2012-01-10', 'KORVO')");
    AbreLista();
    std::string nome, memo, caminho, inicio, fim;
    bool donoPeriodo = false, travado = false, global = false;
    NaJanela(80, [&](TF_ApuracaoIcmsIPIDetalhe& d) {
        d.PageControl1->SetActivePage(d.TabSheet4);
        d.EdtSalvarEmEFD->setText("x.txt");
        TForm::QueueModalScript([&](TForm& f) {
            auto& w = dynamic_cast<TF_ExportacaoEFD203&>(f);
            nome = w.objectName().toStdString();
            donoPeriodo = dynamic_cast<TF_ApuracaoIcmsIPIDetalhe*>(w.parentWidget()) != nullptr;
            global = F_ExportacaoEFD203 == &w;
            memo = w.MemoEmpresa->toPlainText().toStdString();
            caminho = w.Edit1->text().toStdString();
            inicio = w.Edit_Data_Inicial->date().toString("dd/MM/yyyy").toStdString();
            fim = w.Edit_Data_Final->date().toString("dd/MM/yyyy").toStdString();
            travado = w.MemoEmpresa->isReadOnly() && w.Edit1->isReadOnly() && !w.b_empresa->isEnabled() &&
                      !w.SpeedButton2->isEnabled() && !w.Edit_Data_Inicial->isEnabled() && !w.Edit_Data_Final->isEnabled();
            EXPECT_EQ(w.v_idApuracaoIcms, 80);
            f.close();
        });
        d.SpeedButton10->Click();
    });
    EXPECT_EQ(TForm::PendingModalScripts(), 0u);
    EXPECT_EQ(nome, "F_ExportacaoEFD203");
    EXPECT_TRUE(donoPeriodo);
    EXPECT_TRUE(global);
    EXPECT_EQ(F_ExportacaoEFD203, nullptr);
    EXPECT_EQ(memo, "1");
    EXPECT_EQ(caminho, "x.txt");
    EXPECT_EQ(inicio, "01/12/2011");
    EXPECT_EQ(fim, "31/12/2011");
    EXPECT_TRUE(travado);
    // Closed without a run: no stamp.
    EXPECT_EQ(Scalar("SELECT data_geracao_efd IS NULL FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = 80"), "t");
}
