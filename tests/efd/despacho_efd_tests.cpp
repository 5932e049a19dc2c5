// The dispatcher of the generator windows, read from the layout table: every
// row opens the window it names (the "019" row its staged window while the
// setting asks for it), and a layout code without a row has no generator.
#include "../apuracao/JanelaApuracaoFixture.h"

#include "efd/engine/U_LeiauteEFD.h"
#include "efd/windows/U_DespachoEFD.h"
#include "efd/windows/U_ExportacaoEFD318.h"

#include <stdexcept>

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
    e.CaminhoArquivo = ::testing::TempDir() + "/despacho_" + DbName() + ".txt";
    // Expected by hand: each row's window, and the one opened while the staged generator is on.
    const std::tuple<const char*, const char*, const char*> esperadas[] = {
        {"005", "F_ExportacaoEFD204B", "F_ExportacaoEFD204B"}, {"006", "F_ExportacaoEFD209B", "F_ExportacaoEFD209B"},
        {"007", "F_ExportacaoEFD211", "F_ExportacaoEFD211"}, {"008", "F_ExportacaoEFD213", "F_ExportacaoEFD213"},
        {"009", "F_ExportacaoEFD214", "F_ExportacaoEFD214"},
        {"010", "F_ExportacaoEFD218", "F_ExportacaoEFD218"}, {"011", "F_ExportacaoEFD219", "F_ExportacaoEFD219"},
        {"012", "F_ExportacaoEFD221", "F_ExportacaoEFD221"}, {"013", "F_ExportacaoEFD301", "F_ExportacaoEFD301"},
        {"014", "F_ExportacaoEFD303", "F_ExportacaoEFD303"}, {"015", "F_ExportacaoEFD306", "F_ExportacaoEFD306"},
        {"016", "F_ExportacaoEFD308", "F_ExportacaoEFD308"}, {"017", "F_ExportacaoEFD312", "F_ExportacaoEFD312"},
        {"018", "F_ExportacaoEFD316", "F_ExportacaoEFD316"},
        {"019", "F_ExportacaoEFD318", "F_ExportacaoEFD318_V2"}};
    // The rows of the first layouts ("002" to "004") open their own window, not yet built.
    ASSERT_EQ(LeiautesEFD().size(), std::size(esperadas) + 3);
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
    EXPECT_THROW(AbreJanelaEFDPorNome("F_ExportacaoEFD999", nullptr, e), std::logic_error);
    EXPECT_TRUE(erros.empty()) << erros.front();
}

TEST_F(DespachoEFD, ACodeWithoutRowHasNoGenerator)
{
    for (const char* codigo : {"001", "020"}) {
        EXPECT_EQ(LeiauteEFD(codigo), nullptr) << codigo;
        EXPECT_EQ(GeradorEFD(codigo), nullptr) << codigo;
    }
}
