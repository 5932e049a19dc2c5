// A declaration generated over what a killed earlier run of the same target
// left (its file in place, its lock, the earlier file's reserve): the run
// removes them once its file is in place, and its window tells so in an
// information box after the run's own result. A run that fails before (its
// file reads back other than written) keeps the reserve, which may be all
// that is left of the earlier file, and tells that after its error. Each
// declaration's window from the period window's button over the demo's
// closed October of its company; the GIA through each of its windows, São
// Paulo's generating at once.
#include "apuracao/JanelaApuracaoFixture.h"

#include "frame/C_Print_Form5.h"
#include "support/Files.h"
#include "ui/Controls.h"

#include <QLineEdit>
#include <QToolButton>

#include <algorithm>
#include <filesystem>

using namespace korvo;

namespace {

class SobrasNoLancador : public test::JanelaApuracaoTest {};

struct TCaso {
    const char* nome;
    int empresa;
    int periodo;
    QLineEdit* TF_ApuracaoIcmsIPIDetalhe::*caminho;
    TSpeedButton* TF_ApuracaoIcmsIPIDetalhe::*botao;
    const char* prepara;    // SQL that gives the company the case's state and version, or ""
    const char* desfaz;     // and the SQL that takes it back
    const char* janela;     // the window the launcher shows, or "" when it shows none
    const char* gerar;      // and its generate button
    const char* resultado;  // the run's own message
};

TEST_F(SobrasNoLancador, EachDeclarationTellsWhatAKilledRunLeftAfterItsResult)
{
    if (!Conn()) GTEST_SKIP();
    using D = TF_ApuracaoIcmsIPIDetalhe;
    const char* const concluido = "Processamento Concluído!";
    const TCaso casos[] = {
        {"sintegra", 1, 1, &D::EdtSalvarEmSintegra, &D::SpeedButton12, "", "", "F_ExportacaoSintegra", "B_Visualiza",
         concluido},
        {"gia 0210 SP", 1, 1, &D::EdtSalvarEmGIA, &D::b_GerarArquivoGIA, "", "", "", "", concluido},
        {"gia SP", 1, 1, &D::EdtSalvarEmGIA, &D::b_GerarArquivoGIA,
         "UPDATE korvo_fis.empresa SET versao_pref = '0100' WHERE codigo_empresa = 1",
         "UPDATE korvo_fis.empresa SET versao_pref = '0210' WHERE codigo_empresa = 1", "", "", concluido},
        {"gia MS", 1, 1, &D::EdtSalvarEmGIA, &D::b_GerarArquivoGIA,
         "UPDATE korvo_fis.empresa SET uf = 'MS', inscricao_estadual = '28.345.678-7', versao_pref = '0100' "
         "WHERE codigo_empresa = 1",
         "UPDATE korvo_fis.empresa SET uf = 'SP', inscricao_estadual = '110042490114', versao_pref = '0210' "
         "WHERE codigo_empresa = 1",
         "F_ExportacaoNovaGIA", "B_Imprime", concluido},
        {"gia MT", 1, 1, &D::EdtSalvarEmGIA, &D::b_GerarArquivoGIA,
         "UPDATE korvo_fis.empresa SET uf = 'MT', inscricao_estadual = '13.123.456-0', versao_pref = '0100' "
         "WHERE codigo_empresa = 1",
         "UPDATE korvo_fis.empresa SET uf = 'SP', inscricao_estadual = '110042490114', versao_pref = '0210' "
         "WHERE codigo_empresa = 1",
         "F_ExportacaoNovaGIA", "B_Imprime", concluido},
        {"pgvat", 1, 1, &D::EdtSalvarEmPGVAT, &D::b_GerarArquivoPGVAT, "", "", "F_ExportacaoPGVAT", "B_Imprime",
         concluido},
        {"dma", 20, 4301, &D::EdtSalvarEmDma, &D::b_GerarArquivoDMA, "", "", "", "", concluido},
        {"dime", 21, 4302, &D::EdtSalvarEmDIME, &D::b_GerarArquivoDIME, "", "", "F_ExportacaoDIME", "B_Visualiza",
         concluido},
        {"dief", 22, 4401, &D::edtSalvarEmDIEF, &D::b_GerarArquivoDIEF, "", "", "F_ExportacaoDIEF", "B_Visualiza",
         "Arquivo DIEF gerado com sucesso!"},
    };
    const korvo::test::PastaTemporaria temporaria;
    const std::filesystem::path pasta = temporaria.caminho / ("sobras_" + DbName());
    std::filesystem::remove_all(pasta);
    std::filesystem::create_directories(pasta);
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        if (*c.prepara) Exec(c.prepara);
        // The list reads the companies' state and version when it opens.
        delete lista;
        lista = nullptr;
        AbreLista();
        const std::string arquivo = (pasta / "declaracao.txt").string();
        // The list keeps its company; choose the case's one.
        TQuery& emp = lista->QryEmpresa;
        int i = 0;
        for (emp.First(); !emp.Eof(); emp.Next(), ++i)
            if (emp.FieldByName("CODIGO_EMPRESA").AsInteger() == c.empresa) break;
        ASSERT_FALSE(emp.Eof()) << "company " << c.empresa;
        emit lista->cmbEmpresa->activated(i);
        auto gera = [&](bool falha = false) {
            DialogService::Instance().Reset();
            erros.clear();
            const std::string janela = c.janela, botao = c.gerar;
            NaJanela(c.periodo, [&](TF_ApuracaoIcmsIPIDetalhe& d) {
                if (!janela.empty())
                    TForm::QueueModalScript([janela, botao](TForm& f) {
                        auto* w = dynamic_cast<TF_Print_Form5*>(&f);
                        EXPECT_EQ(f.objectName().toStdString(), janela);
                        DialogService::Instance().QueueAnswer(mrNo);  // no report of inconsistencies
                        if (w) (botao == "B_Imprime" ? w->B_Imprime : w->B_Visualiza)->click();
                        f.close();
                    });
                d.PageControl1->SetActivePage(d.TabSheet4);
                QLineEdit* e = d.*(c.caminho);
                d.PgcArquivos->SetTabVisible(e->parentWidget(), true);
                d.PgcArquivos->SetActivePage(e->parentWidget());
                e->setText(QString::fromStdString(arquivo));
                (d.*(c.botao))->Click();
                EXPECT_EQ(TForm::PendingModalScripts(), 0u);
            });
            if (!falha) {
                EXPECT_TRUE(erros.empty()) << erros.front();
            }
            return Mensagens();
        };

        test::DeixaSobrasDeGeracaoMorta(arquivo);
        if (HasFatalFailure()) return;
        const std::vector<std::string> m = gera();
        ASSERT_GE(m.size(), 2u);
        EXPECT_EQ(m[m.size() - 2], c.resultado);
        EXPECT_EQ(m.back(), test::AvisoDeSobras(arquivo));
        const ShownDialog& aviso = DialogService::Instance().Shown().back();
        EXPECT_EQ(aviso.type, TMsgDlgType::Information);
        EXPECT_EQ(aviso.buttons, mbOK);
        const std::string gravado = test::ReadFile(arquivo);
        EXPECT_FALSE(gravado.empty());
        EXPECT_NE(gravado, "morto\r\n");
        EXPECT_TRUE(test::SobrasAoLado(arquivo).empty());
        EXPECT_FALSE(std::filesystem::exists(pasta / ".declaracao.txt.lock"));

        // The next run finds nothing left: its result is the last word.
        const std::vector<std::string> depois = gera();
        ASSERT_FALSE(depois.empty());
        EXPECT_EQ(depois.back(), c.resultado);

        // A run that fails: its error (in the error window, or in the
        // window's own message), then what stays.
        std::filesystem::remove(arquivo);
        test::DeixaSobrasDeGeracaoMorta(arquivo);
        if (HasFatalFailure()) return;
        std::vector<std::string> falhou;
        {
            test::TReleituraAlterada disco;
            falhou = gera(true);
        }
        const std::string bytes = "os bytes lidos do disco não são os que foram gravados.";
        const bool naJanela = std::any_of(falhou.begin(), falhou.end(),
                                          [&](const std::string& m) { return m.find(bytes) != std::string::npos; });
        const bool noErro = erros.size() == 1 && erros.front().find(bytes) != std::string::npos;
        EXPECT_TRUE(naJanela != noErro) << (erros.empty() ? "no error" : erros.front());
        ASSERT_FALSE(falhou.empty());
        EXPECT_EQ(falhou.back(), test::AvisoDeSobrasGuardadas(arquivo));
        EXPECT_EQ(std::find(falhou.begin(), falhou.end(), c.resultado), falhou.end());
        EXPECT_EQ(test::ReadFile(arquivo), "morto\r\n");
        const std::vector<std::string> sobras = test::SobrasAoLado(arquivo);
        ASSERT_EQ(sobras.size(), 1u);
        EXPECT_EQ(test::ReadFile(sobras.front()), "anterior");
        EXPECT_FALSE(std::filesystem::exists(pasta / ".declaracao.txt.lock"));
        // and the run after it, placing its file, removes them.
        const std::vector<std::string> refeito = gera();
        ASSERT_GE(refeito.size(), 2u);
        EXPECT_EQ(refeito[refeito.size() - 2], c.resultado);
        EXPECT_EQ(refeito.back(), "Uma geração anterior de " + arquivo +
                                      " foi interrompida: foi removida 1 cópia do arquivo anterior; nenhum arquivo foi "
                                      "restaurado.");
        EXPECT_TRUE(test::SobrasAoLado(arquivo).empty());

        std::filesystem::remove(arquivo);
        if (*c.desfaz) Exec(c.desfaz);
    }
    std::filesystem::remove_all(pasta);
}

} // namespace
