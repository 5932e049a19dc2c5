// An engine on its own: this program links one engine's library alone, every
// unit of it (no widget library of the module, no Qt at all), and every unit
// of the engine's folder is read for what it includes, header by header down
// to the system's. One program per row of the engines' table (tests/CMakeLists.txt);
// a row may name the Qt libraries its engine loads (the PSP client's JSON is Qt Core's).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

extern const char* const kEnginePasta;  // the program's own unit names its engine
extern const char* const kEngineQt;     // and the Qt libraries it may load ("" none)

namespace {

const fs::path kFonte = KORVO_SOURCE_DIR_TESTE;
const fs::path kQtWidgets = KORVO_QT_WIDGETS_DIR;
const std::string kPasta = kEnginePasta;

// The includes of a text: (name, true when in quotes).
std::vector<std::pair<std::string, bool>> Includes(const std::string& texto)
{
    static const std::regex re(R"re(^\s*#\s*include\s*([<"])([^>"]+)[>"])re");
    std::vector<std::pair<std::string, bool>> r;
    std::istringstream in(texto);
    for (std::string linha; std::getline(in, linha);) {
        std::smatch m;
        if (std::regex_search(linha, m, re)) r.emplace_back(m[2].str(), m[1].str() == "\"");
    }
    return r;
}

// Why an include is not an engine's to make; empty when it is.
std::string Proibido(const std::string& nome, bool aspas)
{
    if (!aspas) return fs::exists(kQtWidgets / nome) ? "a Qt Widgets header" : "";
    for (const char* p : {"ui/", "apuracao/", "report/", "slips/print/"})
        if (nome.rfind(p, 0) == 0) return std::string("a header of ") + p;
    if (nome.find("/windows/") != std::string::npos) return "a header of the windows";
    if (nome.rfind("frame/", 0) == 0 && nome.rfind("frame/dados/", 0) != 0) return "a header of the frame's widgets";
    return "";
}

std::string Ler(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A project header by its include name: from the project's root or from platform/.
fs::path Resolve(const std::string& nome, const fs::path& dir)
{
    for (const fs::path& base : {kFonte, kFonte / "platform", dir})
        if (fs::exists(base / nome)) return base / nome;
    return {};
}

// Every forbidden include reached from a unit, with the chain that reaches it.
std::vector<std::string> Violacoes(const fs::path& unidade)
{
    std::vector<std::string> r;
    std::set<fs::path> vistos;
    std::function<void(const fs::path&, const std::string&)> visita = [&](const fs::path& f, const std::string& cadeia) {
        if (!vistos.insert(f).second) return;
        for (const auto& [nome, aspas] : Includes(Ler(f))) {
            const std::string aqui = cadeia + " -> " + nome;
            if (const std::string porque = Proibido(nome, aspas); !porque.empty()) {
                r.push_back(aqui + " (" + porque + ")");
                continue;
            }
            if (aspas)
                if (const fs::path h = Resolve(nome, f.parent_path()); !h.empty()) visita(h, aqui);
        }
    };
    visita(unidade, fs::relative(unidade, kFonte).string());
    return r;
}

} // namespace

TEST(EngineIsolada, TheRuleFlagsEveryForbiddenHeader)
{
    struct Caso {
        const char* nome;
        bool aspas;
        bool proibido;
    };
    const Caso casos[] = {
        {"efd/windows/U_ExportacaoEFD318.h", true, true},
        {"declarations/windows/U_ExportacaoPGVAT.h", true, true},
        {"declarations/windows/U_RecusaDeclaracao.h", true, true},
        {"frame/U_RotinasBanco.h", true, true},
        {"frame/C_Print_Form5.h", true, true},
        {"ui/Controls.h", true, true},
        {"apuracao/U_Apuracao_icms_ipi.h", true, true},
        {"report/Report.h", true, true},
        {"QWidget", false, true},
        {"QCheckBox", false, true},
        {"frame/dados/U_RotinasBanco.h", true, false},
        {"frame/dados/U_FormatosSql.h", true, false},
        {"db/Query.h", true, false},
        {"efd/engine/U_GeradorEFD.h", true, false},
        {"declarations/engine/U_GeradorPGVAT.h", true, false},
        {"slips/print/slBoleto5.h", true, true},
        {"slips/engine/slCobranca.h", true, false},
        {"slips/pix/KvPix.h", true, false},
        {"string", false, false},
    };
    for (const Caso& c : casos) EXPECT_EQ(!Proibido(c.nome, c.aspas).empty(), c.proibido) << c.nome;
    EXPECT_EQ(Includes("#include \"ui/Grid.h\"\n  # include <QLabel>\n// #include x\n"),
              (std::vector<std::pair<std::string, bool>>{{"ui/Grid.h", true}, {"QLabel", false}}));
}

TEST(EngineIsolada, NoUnitOfTheEngineReachesWidgetsOrWindows)
{
    ASSERT_TRUE(fs::exists(kQtWidgets / "QWidget")) << kQtWidgets;
    int unidades = 0;
    for (const auto& e : fs::directory_iterator(kFonte / kPasta)) {
        const std::string ext = e.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        ++unidades;
        for (const std::string& v : Violacoes(e.path())) ADD_FAILURE() << v;
    }
    EXPECT_GT(unidades, 0) << kPasta;
}

// The Qt libraries named in the maps of a process ("Core", "Gui" ...).
std::set<std::string> BibliotecasQt(const std::string& mapas)
{
    static const std::regex re(R"re(libQt6([A-Za-z]+)\.so)re");
    std::set<std::string> r;
    for (std::sregex_iterator i(mapas.begin(), mapas.end(), re), fim; i != fim; ++i) r.insert((*i)[1].str());
    return r;
}

// Every unit of the library is linked in (the whole archive, so that a unit
// that needs a widget library would not link), and the running program has
// no Qt library loaded but those its row names.
TEST(EngineIsolada, TheEngineLinksAlone)
{
    const std::string mapas = Ler("/proc/self/maps");
    ASSERT_NE(mapas.find("libstdc++"), std::string::npos);  // the maps name the shared libraries loaded
    std::set<std::string> permitidas;
    std::istringstream in(kEngineQt);
    for (std::string b; in >> b;) permitidas.insert(b);
    for (const std::string& b : BibliotecasQt(mapas))
        EXPECT_TRUE(permitidas.count(b)) << kPasta << " loads libQt6" << b;
    EXPECT_EQ(BibliotecasQt("7f00 r-xp /usr/lib/libQt6Core.so.6\n7f01 r-xp /usr/lib/libQt6Gui.so.6.4.2\n"),
              (std::set<std::string>{"Core", "Gui"}));
}
