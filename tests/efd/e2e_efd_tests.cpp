// The whole road of the demo's November: the period list opens the month,
// the period window assesses and closes it, and its EFD tab writes the file
// through the registered "019" generator window; and the demo's closed March
// 2024, whose EFD tab writes its file through the "018" window. Each file is
// then read back as the tax authority's validator reads it.
#include "../apuracao/JanelaApuracaoFixture.h"

#include "core/DateTime.h"
#include "db/Query.h"
#include "efd/current/U_DespachoEFD.h"
#include "efd/current/U_ExportacaoEFD316.h"
#include "efd/current/U_ExportacaoEFD318.h"

#include <QLineEdit>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

using namespace korvo;
namespace fs = std::filesystem;

namespace {

// Files land under KORVO_BUILD_DIR when it is set and not empty, otherwise under the current
// folder, in an "e2e" subfolder; they are kept after the test so they can be read.
std::string CaminhoDoArquivo(const std::string& nome)
{
    const char* build = std::getenv("KORVO_BUILD_DIR");
    fs::path pasta = (build && *build) ? fs::path(build) : fs::current_path();
    pasta /= "e2e";
    fs::create_directories(pasta);
    return (pasta / nome).string();
}

// Fields of each record's layout, REG included.
const std::map<std::string, int>& Campos()
{
    // Built once on first call; ConfereArquivo compares each line's field count with this, e.g.
    // 9900 has REG, record name and count, so 3, and a record missing here fails as having no
    // layout.
    static const std::map<std::string, int> t = {
        {"0000", 15}, {"0001", 2}, {"0002", 2}, {"0005", 10}, {"0015", 3}, {"0100", 14}, {"0150", 13},
        {"0190", 3}, {"0200", 13}, {"0205", 5}, {"0220", 4}, {"0300", 7}, {"0305", 4}, {"0400", 3},
        {"0450", 3}, {"0460", 3}, {"0500", 7}, {"0600", 4}, {"0990", 2},
        {"B001", 2}, {"B990", 2},
        {"C001", 2}, {"C100", 29}, {"C101", 4}, {"C110", 3}, {"C113", 10}, {"C114", 6}, {"C115", 10},
        {"C116", 6}, {"C120", 6}, {"C130", 8}, {"C140", 7}, {"C141", 4}, {"C160", 7}, {"C170", 38},
        {"C172", 4}, {"C190", 12}, {"C191", 4}, {"C195", 3}, {"C197", 8}, {"C400", 5}, {"C405", 7},
        {"C410", 3}, {"C420", 5}, {"C460", 10}, {"C470", 11}, {"C490", 8}, {"C500", 40}, {"C510", 21},
        {"C590", 11}, {"C800", 17}, {"C850", 8}, {"C855", 3}, {"C860", 6}, {"C890", 8}, {"C895", 3},
        {"C990", 2},
        {"D001", 2}, {"D100", 25}, {"D101", 4}, {"D110", 5}, {"D120", 5}, {"D130", 14}, {"D160", 8},
        {"D162", 10}, {"D190", 9}, {"D195", 3}, {"D197", 8}, {"D500", 24}, {"D510", 20}, {"D590", 11},
        {"D990", 2},
        {"E001", 2}, {"E100", 3}, {"E110", 15}, {"E111", 4}, {"E112", 6}, {"E113", 10}, {"E115", 4},
        {"E116", 10}, {"E200", 4}, {"E210", 15}, {"E220", 4}, {"E250", 10}, {"E300", 4}, {"E310", 22},
        {"E311", 4}, {"E316", 10}, {"E500", 4}, {"E510", 6}, {"E520", 8}, {"E530", 7}, {"E990", 2},
        {"G001", 2}, {"G110", 10}, {"G125", 10}, {"G130", 9}, {"G140", 9}, {"G990", 2},
        {"H001", 2}, {"H005", 4}, {"H010", 11}, {"H990", 2},
        {"K001", 2}, {"K010", 2}, {"K100", 3}, {"K200", 6}, {"K220", 6}, {"K230", 6}, {"K235", 5},
        {"K250", 4}, {"K255", 5},
        {"K260", 7}, {"K265", 4}, {"K290", 4}, {"K291", 3}, {"K292", 3}, {"K300", 2}, {"K301", 3}, {"K302", 3},
        {"K990", 2},
        {"1001", 2}, {"1010", 14}, {"1100", 12}, {"1105", 7}, {"1110", 10}, {"1400", 4}, {"1601", 6},
        {"1700", 8}, {"1710", 3}, {"1990", 2},
        {"9001", 2}, {"9900", 3}, {"9990", 2}, {"9999", 2},
    };
    return t;
}

// Where a record declares a code (block 0) and where others refer to it (field numbers count REG as 1).
struct Campo {
    // The record type holding the field.
    const char* reg;
    // 1-based field number, REG being field 1.
    int campo;
    // The block-0 record whose codes the field declares or must match.
    const char* declarante;
};
// Most codes sit in field 2; 0500 declares its code in field 6.
const Campo kDeclaracoes[] = {
    {"0150", 2, "0150"}, {"0190", 2, "0190"}, {"0200", 2, "0200"}, {"0400", 2, "0400"},
    {"0450", 2, "0450"}, {"0460", 2, "0460"}, {"0500", 6, "0500"},
};
// E.g. C170 field 3 must match a code that some 0200 declares in its field 2; an empty field is
// not checked.
const Campo kReferencias[] = {
    {"0200", 6, "0190"}, {"0220", 2, "0190"},
    {"C100", 4, "0150"}, {"C110", 2, "0450"}, {"C113", 4, "0150"}, {"C170", 3, "0200"}, {"C170", 6, "0190"},
    {"C170", 12, "0400"}, {"C170", 37, "0500"}, {"C190", 12, "0460"}, {"C195", 2, "0460"}, {"C197", 4, "0200"},
    {"C500", 4, "0150"}, {"D100", 4, "0150"}, {"D500", 4, "0150"}, {"D510", 17, "0150"}, {"G130", 3, "0150"}, {"D190", 9, "0460"}, {"D195", 2, "0460"},
    {"E113", 2, "0150"}, {"E113", 8, "0200"}, {"E240", 2, "0150"}, {"E240", 8, "0200"},
    {"E313", 2, "0150"}, {"E313", 8, "0200"},
    {"H010", 2, "0200"}, {"H010", 3, "0190"}, {"H010", 8, "0150"}, {"H010", 10, "0500"},
    {"K200", 3, "0200"}, {"K200", 6, "0150"}, {"K220", 3, "0200"}, {"K220", 4, "0200"}, {"K230", 5, "0200"},
    {"K235", 3, "0200"}, {"K235", 5, "0200"}, {"K250", 3, "0200"}, {"K255", 3, "0200"}, {"K255", 5, "0200"},
    {"K260", 3, "0200"}, {"K265", 2, "0200"}, {"K291", 2, "0200"}, {"K292", 2, "0200"}, {"K301", 2, "0200"},
    {"K302", 2, "0200"},
    {"1105", 7, "0200"}, {"1110", 2, "0150"}, {"1110", 10, "0190"}, {"1400", 2, "0200"}, {"1601", 2, "0150"},
    {"1601", 3, "0150"},
};

// The shape a field's text must have; NaForma turns each into a pattern.
enum class Forma { Valor, Quantidade, Quantidade5, Fator, Data };
struct Formatado {
    const char* reg;
    std::vector<int> campos;
    Forma forma;
};
// A record may appear in several entries, one for each shape, as C100 has dates and values.
const Formatado kFormas[] = {
    {"0000", {4, 5}, Forma::Data},
    {"C100", {10, 11}, Forma::Data},
    {"C100", {12, 14, 15, 16, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29}, Forma::Valor},
    {"C113", {9}, Forma::Data},
    {"C170", {5}, Forma::Quantidade5},
    {"C170", {7, 8, 13, 15, 16, 18, 22, 24, 26, 30, 32, 36, 38}, Forma::Valor},
    {"C170", {28, 34}, Forma::Quantidade},
    {"C172", {2, 3, 4}, Forma::Valor},
    {"C190", {5, 6, 7, 8, 9, 10, 11}, Forma::Valor},
    {"C197", {5, 7, 8}, Forma::Valor},
    {"C500", {11, 12}, Forma::Data},
    {"C500", {13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 24, 25}, Forma::Valor},
    {"C800", {5}, Forma::Data},
    {"C800", {6, 7, 8, 12, 13, 14, 15, 16, 17}, Forma::Valor},
    {"D100", {11, 12}, Forma::Data},
    {"D500", {10, 11}, Forma::Data},
    {"D500", {12, 13, 14, 15, 16, 17, 18, 19, 21, 22}, Forma::Valor},
    {"E100", {2, 3}, Forma::Data},
    {"E110", {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, Forma::Valor},
    {"E111", {4}, Forma::Valor},
    {"E113", {7}, Forma::Data},
    {"E113", {9}, Forma::Valor},
    {"E116", {3}, Forma::Valor},
    {"E116", {4}, Forma::Data},
    {"E200", {3, 4}, Forma::Data},
    {"E210", {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, Forma::Valor},
    {"E300", {3, 4}, Forma::Data},
    {"E500", {3, 4}, Forma::Data},
    {"E520", {2, 3, 4, 5, 6, 7, 8}, Forma::Valor},
    {"0200", {12}, Forma::Valor},
    {"0220", {3}, Forma::Fator},
    {"1400", {4}, Forma::Valor},
    {"1601", {4, 5, 6}, Forma::Valor},
    {"1110", {9}, Forma::Quantidade},
    {"H005", {2}, Forma::Data},
    {"H005", {3}, Forma::Valor},
    {"H010", {4}, Forma::Quantidade},
    {"H010", {6}, Forma::Valor},
    {"K100", {2, 3}, Forma::Data},
    {"K200", {2}, Forma::Data},
    {"K200", {4}, Forma::Quantidade},
};

bool NaForma(const std::string& v, Forma f)
{
    // Decimals use a comma: a value has two places ("12,50"), a quantity three, Quantidade5 five,
    // and a factor six with no sign; a date is day, month and four-digit year, e.g. "10112025".
    static const std::regex valor("-?[0-9]+,[0-9]{2}");
    static const std::regex qtd("-?[0-9]+,[0-9]{3}");
    static const std::regex qtd5("-?[0-9]+,[0-9]{5}");
    static const std::regex fator("[0-9]+,[0-9]{6}");
    static const std::regex data("(0[1-9]|[12][0-9]|3[01])(0[1-9]|1[0-2])(19|20)[0-9]{2}");
    if (v.empty()) return true;  // optional fields stay empty
    switch (f) {
    case Forma::Valor: return std::regex_match(v, valor);
    case Forma::Quantidade: return std::regex_match(v, qtd);
    case Forma::Quantidade5: return std::regex_match(v, qtd5);
    case Forma::Fator: return std::regex_match(v, fator);
    case Forma::Data: return std::regex_match(v, data);
    }
    // Reached only for a value outside the enumerators.
    return false;
}

// One line as its fields (index 0 is REG), without the outer bars.
std::vector<std::string> Campos(const std::string& linha)
{
    std::vector<std::string> r;
    std::string atual;
    // The loop skips the first and last characters, the outer bars, and each inner bar ends a
    // field; the last field is pushed after the loop, so "|E112||P-77|" gives E112, an empty field
    // and P-77.
    for (size_t i = 1; i + 1 < linha.size(); ++i) {
        if (linha[i] == '|') {
            r.push_back(atual);
            atual.clear();
        } else {
            atual += linha[i];
        }
    }
    r.push_back(atual);
    return r;
}

// Returns -1 when the text holds no number, so a count check fails showing -1 instead of throwing;
// stoi reads only leading digits, so "12x" gives 12.
int Inteiro(const std::string& s)
{
    try {
        return std::stoi(s);
    } catch (...) {
        return -1;
    }
}

class EfdDoDemo : public test::JanelaApuracaoTest {
protected:
    void SetUp() override
    {
        JanelaApuracaoTest::SetUp();
        // Without a connection the base setup has not reached the database, so registering is
        // skipped.
        if (!Conn()) return;
        // Registers the generator windows that the EFD tab opens for each layout.
        RegistraGeradoresEFDAtuais();
    }
    // The file the test writes, removed before it runs.
    void Arquivo(const std::string& nome)
    {
        caminho = CaminhoDoArquivo(nome);
        // Removing the file first makes the later fs::exists prove that this run wrote it.
        fs::remove(caminho);
    }
    // Queues the run of the layout's generator window that the EFD tab opens, then presses the tab's button.
    template <class TJanela>
    void GeraPelaAbaEFD(TF_ApuracaoIcmsIPIDetalhe& d, bool& gerado)
    {
        // Queued before the click that opens the window, which runs it when it shows; gerado is
        // captured by reference and set while the tab's click is still running.
        TForm::QueueModalScript([&gerado](TForm& f) {
            auto* janela = dynamic_cast<TJanela*>(&f);
            // A window of another type fails the test by its object name and is closed so the
            // modal call returns.
            if (!janela) {
                ADD_FAILURE() << "the EFD tab opened " << f.objectName().toStdString();
                f.close();
                return;
            }
            // Queued before the run because the run asks about reporting the inconsistencies.
            DialogService::Instance().QueueAnswer(mrNo);  // no report of the inconsistencies
            janela->B_Imprime->click();
            // Read before leaving, while the window still exists.
            gerado = janela->ArquivoGerado;
            janela->B_Sair->click();
            // Closes it if B_Sair left it open, so the modal call returns.
            if (janela->isVisible()) janela->close();
        });
        // The path goes into the tab's field before its button opens the generator window.
        d.EdtSalvarEmEFD->setText(QString::fromStdString(caminho));
        d.SpeedButton10->Click();
    }

    std::string caminho;
};

// Reads the file the road wrote (the road's own test writes it first).
std::string LeArquivo(const std::string& caminho)
{
    // Binary mode keeps CR LF as written; a missing file gives an empty string, which
    // ConfereArquivo rejects at once.
    std::ifstream in(caminho, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void ConfereArquivo(const std::string& bruto, const std::string& versao)
{
    ASSERT_FALSE(bruto.empty());

    // Windows-1252: no bytes the code page leaves undefined, no UTF-8 pairs, and
    // the demo's accented participant in its single-byte form.
    for (unsigned char c : bruto) {
        // These five bytes have no character in Windows-1252, and a NUL never belongs in the text.
        EXPECT_FALSE(c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D) << "byte " << int(c);
        EXPECT_NE(c, 0);
    }
    // A lead byte 0xC2 or 0xC3 followed by 0x80–0xBF is how UTF-8 writes Latin-1 letters, e.g. "ú"
    // as C3 BA.
    for (size_t i = 0; i + 1 < bruto.size(); ++i) {
        const auto a = static_cast<unsigned char>(bruto[i]), b = static_cast<unsigned char>(bruto[i + 1]);
        EXPECT_FALSE((a == 0xC2 || a == 0xC3) && b >= 0x80 && b <= 0xBF) << "UTF-8 at byte " << i;
    }
    // "\xFA" is ú in Windows-1252, the single byte the file must carry.
    EXPECT_NE(bruto.find("Ind\xFAstria de Alimentos Paranaense Ltda"), std::string::npos);

    // CR LF ends every line, and no CR or LF stands alone.
    ASSERT_GE(bruto.size(), 2u);
    EXPECT_EQ(bruto.substr(bruto.size() - 2), "\r\n");
    std::vector<std::string> linhas;
    size_t inicio = 0;
    // Each LF ends a line and the CR before it is left out; a CR not followed by LF is reported.
    for (size_t i = 0; i < bruto.size(); ++i) {
        if (bruto[i] == '\n') {
            EXPECT_TRUE(i > 0 && bruto[i - 1] == '\r') << "bare LF at byte " << i;
            linhas.push_back(bruto.substr(inicio, i - inicio - (i > 0 && bruto[i - 1] == '\r' ? 1 : 0)));
            inicio = i + 1;
        } else if (bruto[i] == '\r') {
            EXPECT_TRUE(i + 1 < bruto.size() && bruto[i + 1] == '\n') << "bare CR at byte " << i;
        }
    }
    // The scan must end right after the last LF, so no text is left without an ending.
    EXPECT_EQ(inicio, bruto.size());

    std::vector<std::vector<std::string>> registros;
    std::map<std::string, int> porRegistro;
    for (size_t n = 0; n < linhas.size(); ++n) {
        const std::string& l = linhas[n];
        // Names the line and its text in any failure raised while checking it.
        SCOPED_TRACE("line " + std::to_string(n + 1) + ": " + l);
        ASSERT_GE(l.size(), 2u);
        EXPECT_EQ(l.front(), '|');
        EXPECT_EQ(l.back(), '|');
        registros.push_back(Campos(l));
        const auto& f = registros.back();
        // Counted before the layout check, so a record without a layout still takes part in the
        // 9900 comparison.
        ++porRegistro[f[0]];
        auto it = Campos().find(f[0]);
        if (it == Campos().end()) {
            ADD_FAILURE() << "record without a layout: " << f[0];
            // An unknown record skips the field-count and shape checks only.
            continue;
        }
        EXPECT_EQ(static_cast<int>(f.size()), it->second) << f[0];
        for (const Formatado& ff : kFormas) {
            if (f[0] != ff.reg) continue;
            for (int c : ff.campos) {
                // Guards a short record from being read past its end; its wrong size is already
                // reported above.
                if (c <= static_cast<int>(f.size())) {
                    // c - 1 because field numbers count REG as 1 while f[0] holds REG.
                    EXPECT_TRUE(NaForma(f[c - 1], ff.forma)) << f[0] << " field " << c << " '" << f[c - 1] << "'";
                }
            }
        }
    }
    ASSERT_FALSE(registros.empty());
    EXPECT_EQ(registros.front()[0], "0000");
    // The second field of 0000 is the layout version, e.g. "019".
    EXPECT_EQ(registros.front()[1], versao);
    EXPECT_EQ(registros.back()[0], "9999");

    // Codes: declared once in block 0, and every one referred to is declared.
    std::map<std::string, std::map<std::string, int>> declarados;
    // Tallies, per declaring record, how many times each code is declared.
    for (const auto& f : registros)
        for (const Campo& d : kDeclaracoes)
            if (f[0] == d.reg && d.campo <= static_cast<int>(f.size())) ++declarados[d.declarante][f[d.campo - 1]];
    for (const auto& [tabela, codigos] : declarados)
        for (const auto& [codigo, vezes] : codigos) EXPECT_EQ(vezes, 1) << tabela << " declares '" << codigo << "' " << vezes << " times";
    for (const auto& f : registros)
        for (const Campo& r : kReferencias) {
            if (f[0] != r.reg || r.campo > static_cast<int>(f.size())) continue;
            const std::string& codigo = f[r.campo - 1];
            if (codigo.empty()) continue;
            // Indexing creates an empty table for a declarer with no lines, so any reference to it
            // fails here.
            EXPECT_EQ(declarados[r.declarante].count(codigo), 1u)
                << r.reg << " field " << r.campo << " refers to '" << codigo << "', not declared in " << r.declarante;
        }

    // Counts: each x990 counts its block, 9900 each record, 9999 the file.
    std::map<char, int> porBloco;
    // Lines are counted per block by the first character of REG.
    for (const auto& f : registros) ++porBloco[f[0][0]];
    std::map<std::string, int> declarados9900;
    for (const auto& f : registros) {
        // Each closing record must equal the lines of its block, itself included; e.g. a C001, two
        // C100, three C170 and C990 give 7.
        if (f[0].size() == 4 && f[0].substr(1) == "990" && f.size() == 2) {
            EXPECT_EQ(Inteiro(f[1]), porBloco[f[0][0]]) << f[0];
        } else if (f[0] == "9990" && f.size() == 2) {
            EXPECT_EQ(Inteiro(f[1]), porBloco['9'] - 1) << "9990";  // 9999 closes the file, not the block
        } else if (f[0] == "9900" && f.size() == 3) {
            // Each record type may have only one 9900 line.
            EXPECT_EQ(declarados9900.count(f[1]), 0u) << "9900 of " << f[1] << " twice";
            declarados9900[f[1]] = Inteiro(f[2]);
        } else if (f[0] == "9999" && f.size() == 2) {
            // 9999 must equal the number of lines in the file.
            EXPECT_EQ(Inteiro(f[1]), static_cast<int>(registros.size()));
        }
    }
    // The 9900 table must match the counted records exactly: the same types with the same counts,
    // none missing or extra.
    EXPECT_EQ(declarados9900, porRegistro);
}

TEST_F(EfdDoDemo, NovemberFromThePeriodListToAFileTheValidatorAccepts)
{
    Arquivo("efd-019-demo.txt");
    // The production department closes the month's orders before the file (block K is on).
    Exec("UPDATE korvo_pcp.tabela_pcp SET data_fechamento = '2025-11-30' WHERE data_fechamento IS NULL"
         " AND data_programacao BETWEEN '2025-11-01' AND '2025-11-30'");
    AbreLista();
    ASSERT_TRUE(erros.empty()) << erros.front();
    // Moves the list to the period with id 2, the demo's November.
    VaiPara(2);
    EXPECT_EQ(DateToStr(Periodo().FieldByName("DATA_INICIAL").AsDateTime()), "01/11/2025");
    EXPECT_EQ(Periodo().FieldByName("VERSAO_EFD").AsString(), "019");

    bool gerado = false;
    NaJanela(2, [&](TF_ApuracaoIcmsIPIDetalhe& d) {
        d.PageControl1->SetActivePage(d.TabSheet4);
        d.btnApurar->Click();
        ASSERT_TRUE(erros.empty()) << erros.front();

        // The payment of each tax, as the user types it before closing.
        TQuery& m = Periodo();
        // Edit only when not already editing.
        if (!m.Editing()) m.Edit();
        m.FieldByName("ID_TABELA_OBRIGACAO_ICMS").SetValue(Variant(1));
        m.FieldByName("CODIGO_RECEITA_EFD").SetValue(Variant("101"));
        m.FieldByName("DATA_VENCIMENTO_RECOLHER").SetValue(Variant(StrToDate("10/12/2025")));
        for (TQuery* q : {&d.Q_ResumoIcmsST, &d.Q_ResumoDIFAL, &d.Q_ResumoFCP}) Pagamento(*q, 4, "100102", "10/12/2025");

        d.btnReabrir->Click();  // "Fechar"
        ASSERT_TRUE(erros.empty()) << erros.front();
        ASSERT_FALSE(Periodo().FieldByName("DATA_FECHAMENTO").IsNull());

        // The EFD tab opens the generator window of the layout; the user runs it and leaves.
        GeraPelaAbaEFD<TF_ExportacaoEFD318>(d, gerado);
    });
    EXPECT_TRUE(erros.empty()) << erros.front();
    // Every message shown is collected to explain a failed run.
    const auto m = Mensagens();
    std::string mostradas;
    for (const auto& t : m) mostradas += "\n  " + t;
    EXPECT_TRUE(gerado) << "dialogs:" << mostradas;
    EXPECT_NE(std::find(m.begin(), m.end(), "Processamento Concluído!"), m.end());
    // PostgreSQL writes true as "t", so each of the three columns filled gives "t|t|t".
    EXPECT_EQ(Scalar("SELECT concat_ws('|', data_fechamento IS NOT NULL, data_geracao_efd IS NOT NULL,"
                     " arquivo_efd_fiscal IS NOT NULL) FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = 2"),
              "t|t|t");
    ASSERT_TRUE(fs::exists(caminho));
    ConfereArquivo(LeArquivo(caminho), "019");
}

// Every entity's code differs from its id: each record names its participant
// by the code that 0150 declares (block K on).
TEST_F(EfdDoDemo, ParticipantsAreNamedByTheCodesBlock0Declares)
{
    Arquivo("efd-019-codigos.txt");
    // Moving every code 9000 away from its id makes a record naming the id fail the references
    // check; entity 6 shows as 9006 below.
    Exec("UPDATE korvo_ven.entidade SET codigo_entidade = codigo_entidade + 9000");
    Exec("UPDATE korvo_pcp.tabela_pcp SET data_fechamento = '2025-11-30' WHERE data_fechamento IS NULL"
         " AND data_programacao BETWEEN '2025-11-01' AND '2025-11-30'");
    // Runs the generator directly, without the windows, on the same month as the road.
    TGeradorEFD g;
    g.Entrada.CodigoEmpresa = 1;
    g.Entrada.IdApuracaoIcms = 2;
    g.Entrada.DataInicial = EncodeDate(2025, 11, 1);
    g.Entrada.DataFinal = EncodeDate(2025, 11, 30);
    g.Entrada.CaminhoArquivo = caminho;
    DialogService::Instance().QueueAnswer(mrNo);  // no report of the inconsistencies
    g.Gerar();
    // Clears the queued answer in case the run did not use it.
    DialogService::Instance().Reset();
    const std::string bruto = LeArquivo(caminho);
    ConfereArquivo(bruto, "019");
    // The third party's stock (the warehouse of entity 6) and the CIAP supplier (6).
    for (const char* linha : {"\r\n|0150|9006|", "|1|9006|55|1|5147|", "|1|9006|\r\n|K"})
        EXPECT_NE(bruto.find(linha), std::string::npos) << linha;
}

// March 2024, closed long ago: its EFD tab opens the "018" window, which writes the file.
TEST_F(EfdDoDemo, MarchOf2024ThroughTheWindowOfItsLayout)
{
    Arquivo("efd-018-demo.txt");
    AbreLista();
    ASSERT_TRUE(erros.empty()) << erros.front();
    // The demo's March 2024 period has id 8000.
    VaiPara(8000);
    EXPECT_EQ(Periodo().FieldByName("VERSAO_EFD").AsString(), "018");
    ASSERT_FALSE(Periodo().FieldByName("DATA_FECHAMENTO").IsNull());

    bool gerado = false;
    NaJanela(8000, [&](TF_ApuracaoIcmsIPIDetalhe& d) {
        d.PageControl1->SetActivePage(d.TabSheet4);
        // The "018" period opens TF_ExportacaoEFD316.
        GeraPelaAbaEFD<TF_ExportacaoEFD316>(d, gerado);
    });
    EXPECT_TRUE(erros.empty()) << erros.front();
    const auto m = Mensagens();
    EXPECT_TRUE(gerado);
    EXPECT_NE(std::find(m.begin(), m.end(), "Processamento Concluído!"), m.end());
    // Closing was already checked before the run, so only the generation date and the stored file
    // are checked.
    EXPECT_EQ(Scalar("SELECT concat_ws('|', data_geracao_efd IS NOT NULL, arquivo_efd_fiscal IS NOT NULL) "
                     "FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = 8000"),
              "t|t");
    ASSERT_TRUE(fs::exists(caminho));
    ConfereArquivo(LeArquivo(caminho), "018");
}

} // namespace
