// An EFD file generated over what a killed earlier run of the same target
// left (its file in place, its lock, the earlier file's reserve): the run
// removes them once its file is in place, and every generator window tells
// so in an information box after the run's own result. A run that ends
// without placing its file keeps the reserve, which may be all that is left
// of the earlier file, and tells that.
#include "efd/engine/U_LeiauteEFD.h"
#include "efd/windows/U_DespachoEFD.h"
#include "efd/windows/U_ExportacaoEFD318.h"
#include "support/Files.h"
#include "JanelaEFDTeste.h"

#include <QToolButton>

#include <filesystem>

using namespace korvo;

namespace {

class SobrasEFD : public test::JanelaEFDTeste {
protected:
    SobrasEFD() : JanelaEFDTeste("efd_sobras") {}
    // The demo's November, to the test's path.
    TEntradaEFD Novembro() const
    {
        TEntradaEFD e;
        e.CodigoEmpresa = 1;
        e.IdApuracaoIcms = 2;
        e.DataInicial = EncodeDate(2025, 11, 1);
        e.DataFinal = EncodeDate(2025, 11, 30);
        e.CaminhoArquivo = caminho;
        return e;
    }
    std::vector<std::string> Textos() const
    {
        std::vector<std::string> t;
        for (const auto& d : DialogService::Instance().Shown()) t.push_back(d.text);
        return t;
    }
};

} // namespace

TEST_F(SobrasEFD, EveryWindowTellsWhatAKilledRunLeftAfterItsResult)
{
    // Each window of the dispatcher, with the demo moved into its layout's period.
    const struct {
        const char* janela;
        const char* leiaute;
    } casos[] = {
        {"F_ExportacaoEFD202", "002"},  {"F_ExportacaoEFD", "003"},      {"F_ExportacaoEFD203", "004"},
        {"F_ExportacaoEFD204B", "005"}, {"F_ExportacaoEFD209B", "006"}, {"F_ExportacaoEFD211", "007"},
        {"F_ExportacaoEFD213", "008"},  {"F_ExportacaoEFD214", "009"},  {"F_ExportacaoEFD218", "010"},
        {"F_ExportacaoEFD219", "011"},  {"F_ExportacaoEFD221", "012"},  {"F_ExportacaoEFD301", "013"},
        {"F_ExportacaoEFD303", "014"},  {"F_ExportacaoEFD306", "015"},  {"F_ExportacaoEFD308", "016"},
        {"F_ExportacaoEFD312", "017"},  {"F_ExportacaoEFD316", "018"},  {"F_ExportacaoEFD318", "019"},
        {"F_ExportacaoEFD318_V2", "019"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.janela);
        TEntradaEFD e;
        e.CodigoEmpresa = 1;
        e.IdApuracaoIcms = 2;
        const test::TMesDoDemo mes = NoPeriodoDe(c.leiaute);  // a window refuses another layout's period
        e.DataInicial = test::PrimeiroDia(mes);
        e.DataFinal = test::UltimoDia(mes);
        e.CaminhoArquivo = caminho;
        test::DeixaSobrasDeGeracaoMorta(caminho);
        if (HasFatalFailure()) return;
        std::vector<std::string> textos;
        TForm::QueueModalScript([&](TForm& f) {
            auto* w = dynamic_cast<TF_ExportacaoEFD318*>(&f);
            if (!w) {
                ADD_FAILURE() << "not a generator window: " << f.objectName().toStdString();
                f.close();
                return;
            }
            DialogService::Instance().Reset();
            DialogService::Instance().QueueAnswer(mrNo);  // no report of the inconsistencies
            w->B_Imprime->click();
            textos = Textos();
            f.close();
        });
        EXPECT_TRUE(AbreJanelaEFDPorNome(c.janela, nullptr, e, LinhaLeiauteEFD(c.leiaute)));
        EXPECT_EQ(TForm::PendingModalScripts(), 0u);
        ASSERT_GE(textos.size(), 2u);
        EXPECT_EQ(textos[textos.size() - 2], "Processamento Concluído!");
        EXPECT_EQ(textos.back(), test::AvisoDeSobras(caminho));
        const ShownDialog& aviso = DialogService::Instance().Shown().back();
        EXPECT_EQ(aviso.type, TMsgDlgType::Information);
        EXPECT_EQ(aviso.buttons, mbOK);
        EXPECT_EQ(test::ReadFile(caminho).rfind("|0000|", 0), 0u);  // the run's own file
        EXPECT_TRUE(test::SobrasAoLado(caminho).empty());
    }
    EXPECT_TRUE(erros.empty()) << erros.front();
}

// A run that refuses its file after starting it (0100 finds no setting of the
// year for a company without its CEP) keeps the earlier file's reserve: the
// note says so after its messages.
TEST_F(SobrasEFD, ARefusedRunTellsItToo)
{
    Exec("UPDATE korvo_fis.empresa SET cep = NULL WHERE codigo_empresa = 1");
    const TEntradaEFD e = Novembro();
    test::DeixaSobrasDeGeracaoMorta(caminho);
    if (HasFatalFailure()) return;
    std::vector<std::string> textos;
    TForm::QueueModalScript([&](TForm& f) {
        DialogService::Instance().Reset();
        dynamic_cast<TF_ExportacaoEFD318&>(f).B_Imprime->click();
        textos = Textos();
        f.close();
    });
    EXPECT_FALSE(AbreJanelaEFDPorNome("F_ExportacaoEFD318", nullptr, e, LinhaLeiauteEFD("019")));
    EXPECT_EQ(textos, (std::vector<std::string>{"Não existe Configuração do Exercício cadastrada para o Ano relativo ao "
                                                "período selecionado! ",
                                                "Erro ao tentar gerar o arquivo!",
                                                test::AvisoDeSobrasGuardadas(caminho)}));
    EXPECT_EQ(test::ReadFile(caminho), "morto\r\n");  // the file in place stays
    ASSERT_EQ(test::SobrasAoLado(caminho).size(), 1u);
    EXPECT_EQ(test::ReadFile(test::SobrasAoLado(caminho).front()), "anterior");
    EXPECT_TRUE(erros.empty()) << erros.front();  // the refusal's abort is silent
}

// A run that fails after it began its file (here a table its queries read is
// gone) tells it as well, after its own message and before the error.
TEST_F(SobrasEFD, ARunThatFailsTellsItToo)
{
    const TEntradaEFD e = Novembro();
    test::DeixaSobrasDeGeracaoMorta(caminho);
    if (HasFatalFailure()) return;
    std::vector<std::string> textos;
    TForm::QueueModalScript([&](TForm& f) {
        DialogService::Instance().Reset();
        Exec("ALTER TABLE korvo_ven.entidade RENAME TO entidade_fora");
        dynamic_cast<TF_ExportacaoEFD318&>(f).B_Imprime->click();
        textos = Textos();
        Exec("ALTER TABLE korvo_ven.entidade_fora RENAME TO entidade");
        f.close();
    });
    AbreJanelaEFDPorNome("F_ExportacaoEFD318", nullptr, e, LinhaLeiauteEFD("019"));
    EXPECT_EQ(textos,
              (std::vector<std::string>{"Erro ao tentar gerar o arquivo!", test::AvisoDeSobrasGuardadas(caminho)}));
    EXPECT_EQ(test::ReadFile(caminho), "morto\r\n");
    ASSERT_EQ(test::SobrasAoLado(caminho).size(), 1u);
    EXPECT_EQ(test::ReadFile(test::SobrasAoLado(caminho).front()), "anterior");
    EXPECT_FALSE(erros.empty());
}

// A file whose bytes read back other than written (one letter changed on the
// disk, widths and counts as written) is not placed, by the direct generator
// and by the staged one: the earlier file stays, with what a killed run left,
// and the note says so after the error.
TEST_F(SobrasEFD, AFileThatReadsBackChangedIsNotPlaced)
{
    const TEntradaEFD e = Novembro();
    for (const char* janela : {"F_ExportacaoEFD318", "F_ExportacaoEFD318_V2"}) {
        SCOPED_TRACE(janela);
        erros.clear();
        test::DeixaSobrasDeGeracaoMorta(caminho);
        if (HasFatalFailure()) return;
        std::vector<std::string> textos;
        TForm::QueueModalScript([&](TForm& f) {
            DialogService::Instance().Reset();
            DialogService::Instance().QueueAnswer(mrNo);  // no report of the inconsistencies
            test::TReleituraAlterada disco;
            dynamic_cast<TF_ExportacaoEFD318&>(f).B_Imprime->click();
            textos = Textos();
            f.close();
        });
        AbreJanelaEFDPorNome(janela, nullptr, e, LinhaLeiauteEFD("019"));
        EXPECT_EQ(textos,
                  (std::vector<std::string>{"Erro ao tentar gerar o arquivo!", test::AvisoDeSobrasGuardadas(caminho)}));
        ASSERT_EQ(erros.size(), 1u);
        EXPECT_EQ(erros.front(), "O arquivo gravado não confere com o que foi gerado: os bytes lidos do disco não são "
                                 "os que foram gravados.");
        EXPECT_EQ(test::ReadFile(caminho), "morto\r\n");
        const std::vector<std::string> sobras = test::SobrasAoLado(caminho);
        ASSERT_EQ(sobras.size(), 1u);
        EXPECT_EQ(test::ReadFile(sobras.front()), "anterior");
        std::filesystem::remove(sobras.front());
        std::filesystem::remove(caminho);
    }
}
