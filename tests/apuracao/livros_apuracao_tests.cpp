/*
 * Prints the tax assessment books through their window and checks the result in three places: the
 * text of the PDFs, the page texts of the window's reports and the fields of its queries. A
 * typical test runs the assessment with ApuraDemo, changes rows by SQL if it needs to, then builds
 * a window with Janela, fills it with Preenche and prints with Imprime. That order matters,
 * because a book shows the rows as they stand at the click. Dialogs are answered from queues, so
 * answers and scripts are queued before the click that opens them.
 */
#include "JanelaApuracaoFixture.h"

#include "apuracao/U_Apuracao_icms_ipi.h"
#include "core/DateTime.h"
#include "db/Query.h"
#include "frame/NumEdit.h"
#include "frame/U_Preview.h"
#include "report/ReportViewer.h"
#include "support/Files.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>

#include <cstdio>
#include <memory>
#include <regex>

using namespace korvo;

namespace {

// Both numbers are kept as printed text, so zero padding and the thousands point take part in a
// comparison: page 10 is "010" and page 1000 is "1.000".
struct Pagina {
    std::string livro, folha;
    bool operator==(const Pagina&) const = default;
};

// GoogleTest picks this up by argument lookup, so a failed comparison of page lists shows 003/010
// instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Pagina& p) { return os << p.livro << "/" << p.folha; }

// Holds one window at a time and the paths of the PDFs a test asked for, so that both can be
// cleared away when it ends.
class Livros : public test::JanelaApuracaoTest {
protected:
    void TearDown() override
    {
        // The window goes first, while what the base fixture set up is still there.
        janela.reset();
        // A path whose file was never written makes remove fail, which is ignored.
        for (auto& f : arquivos) std::remove(f.c_str());
        JanelaApuracaoTest::TearDown();
    }
    // The assessment of the demo month run through its window.
    void ApuraDemo()
    {
        // The 2 is the id of the demo period, the same one Janela takes by default and the SQL of
        // the tests names.
        AbreLista();
        NaJanela(2, [](TF_ApuracaoIcmsIPIDetalhe& d) {
            d.PageControl1->SetActivePage(d.TabSheet4);
            d.btnApurar->Click();
        });
        // A failed ASSERT in a helper returns from the helper only; the calling test carries on
        // and may report more failures.
        ASSERT_TRUE(erros.empty()) << erros.front();
    }
    // The defaults are the demo period: id 2, company 1, November 2025. Each call replaces the
    // window, so a reference from an earlier call must not be used afterwards.
    TF_Apuracao_icms_ipi& Janela(int id = 2, const char* inicio = "01/11/2025", const char* fim = "30/11/2025")
    {
        janela = std::make_unique<TF_Apuracao_icms_ipi>();
        // Value() is taken without a check, so the dates passed must be valid dd/mm/yyyy texts.
        janela->SetDataInicial(StrToDate(inicio).Value());
        janela->SetDataFinal(StrToDate(fim).Value());
        janela->SetCodigoEmpresa(1);
        janela->SetCodigoApuracao(id);
        return *janela;
    }
    // The default print date is fixed rather than today's, so tests can look for 15/12/2025 in the
    // printed text.
    void Preenche(TF_Apuracao_icms_ipi& j, const char* livro, const char* folha, std::initializer_list<QCheckBox*> livros,
                  const char* data = "15/12/2025")
    {
        j.NumLivro->setText(livro);
        j.NumFolha->setText(folha);
        j.dtedtImpressao->setText(data);
        // All four boxes are cleared before the wanted ones are ticked, so the selection is
        // exactly the list passed, whatever the window held before.
        for (QCheckBox* c : {j.chkICMS, j.chkIPI, j.chkST, j.chkDifal}) c->setChecked(false);
        for (QCheckBox* c : livros) c->setChecked(true);
    }
    // Registers the path before anything is written, so TearDown removes the file even when the
    // test fails halfway. A file already under that name is deleted, so text read later comes from
    // the current print. Asking for the same name twice therefore discards the earlier file.
    std::string Arquivo(const std::string& nome)
    {
        arquivos.push_back(temporaria_.Arquivo("korvo_livro_" + DbName() + "_" + nome + ".pdf"));
        std::remove(arquivos.back().c_str());
        return arquivos.back();
    }
    // Prints the ticked books, each into its own PDF through the print
    // dialog; returns the text of each file.
    std::vector<std::string> Imprime(TF_Apuracao_icms_ipi& j, int livros)
    {
        std::vector<std::string> nomes;
        // The answers must wait in the queue before the click, since the print dialogs open inside
        // it. One is queued per book, so livros has to equal the number of ticked boxes.
        for (int i = 0; i < livros; ++i) {
            nomes.push_back(Arquivo("impresso" + std::to_string(i)));
            DialogService::Instance().QueueTextAnswer(nomes.back());
        }
        j.B_Imprime->click();
        std::vector<std::string> textos;
        // The texts follow the print order: ICMS, IPI, ST, DIFAL, with unticked books left out.
        // They are read here, so a second call may reuse the file names.
        for (auto& n : nomes) textos.push_back(test::PdfText(n));
        return textos;
    }
    // Book and page of every page of a prepared book.
    static std::vector<Pagina> Paginas(const TReport& r)
    {
        std::vector<Pagina> out;
        // Takes the number on the line after "Livro:", skips as few whole lines as possible, then
        // takes the number after "Folha:". The point is allowed among the digits for pages such as
        // 1.000. Being static, the pattern is compiled once.
        static const std::regex re("Livro:\n([0-9.]+)\n(?:[^\n]*\n)*?Folha:\n([0-9.]+)\n");
        for (const std::string& t : r.PageTexts()) {
            std::smatch m;
            // A page without both numbers still gets an empty entry, so positions in the result
            // match page positions in the report and a missing header fails the comparison.
            if (std::regex_search(t, m, re)) out.push_back({m[1], m[2]});
            else out.push_back({"", ""});
        }
        return out;
    }
    static bool Tem(const std::string& texto, const std::string& trecho) { return texto.find(trecho) != std::string::npos; }
    // Sets the last page of a book and the page where numbering restarts. There is no WHERE, so it
    // applies to every row of the settings table.
    void Config(int paginas, int inicial)
    {
        Exec("UPDATE korvo.config_korvo SET numero_pagina_livro_entrada = " + std::to_string(paginas) +
             ", pagina_inicial_livro_entrada = " + std::to_string(inicial));
    }

    std::unique_ptr<TF_Apuracao_icms_ipi> janela;
    // Paths handed out by Arquivo, including files that may not have been written.
    std::vector<std::string> arquivos;
};

// Follows the balance from debits and credits down to the tax due, then the numbering of the four
// pages.
TEST_F(Livros, IcmsBookOfTheDemoMonthPrintedToPdf)
{
    ApuraDemo();
    auto& j = Janela();
    Preenche(j, "3", "10", {j.chkICMS});
    auto pdf = Imprime(j, 1);
    ASSERT_TRUE(erros.empty()) << erros.front();
    const std::string& t = pdf[0];
    for (const char* s : {"Registro de Apuração do ICMS", "Comercial Exemplo de Alimentos Ltda", "11.222.333/0001-81",
                          "110.042.490.114", "01/11/2025 a 30/11/2025", "ENTRADAS", "SAÍDAS", "CREDITADO",
                          "DEBITADO", "1.00 DO ESTADO", "7.00 DO EXTERIOR", "DÉBITO DO IMPOSTO",
                          "CRÉDITO DO IMPOSTO", "APURAÇÃO DE SALDOS", "INFORMAÇÕES COMPLEMENTARES", "OBSERVAÇÕES",
                          "TALVENRO Software", "15/12/2025", "Página 1 de 4", "Página 4 de 4",
                          // Debits: the valid sales' ICMS, 25.00 of other debits, 10.00 of credit reversal;
                          // the 12.00 collected outside the assessment is no debit of the balance.
                          "8.897,77", "8.932,77", "25,00", "OUTROS DÉBITOS", "2.99 OUTROS DÉBITOS",
                          "7.09 Crédito de ativo imobilizado (CIAP)", "3.99 Estorno de créditos",
                          // Credits: 8,204.98 of entries, 40.00 of CIAP, October's 150.00 carried.
                          "8.204,98", "8.244,98", "150,00", "8.394,98",
                          // 8,932.77 - 8,394.98 = 537.79, less 15.00 of deductions.
                          "537,79", "522,79"})
        EXPECT_TRUE(Tem(t, s)) << s << "\n" << t;
    // These amounts would appear if the 12.00 counted as a debit: 25.00 + 12.00 = 37.00 of other
    // debits and 522.79 + 12.00 = 534.79 to pay.
    for (const char* s : {"DÉBITO RECOLHIDO EXTRA-APURAÇÃO", "37,00", "534,79"}) EXPECT_FALSE(Tem(t, s)) << s << "\n" << t;
    // Book 3 from page 10, on every page.
    EXPECT_EQ(Paginas(*j.ppReportIcms), (std::vector<Pagina>{{"003", "010"}, {"003", "011"}, {"003", "012"}, {"003", "013"}}));
    // The list above comes from the report object; this looks for the last page number in the
    // exported file as well.
    EXPECT_TRUE(Tem(t, "013")) << t;
    // After printing, the window holds the last book and page used: four pages from 10 end at 13.
    EXPECT_EQ(j.Livro(), 3);
    EXPECT_EQ(j.Folha(), 13);
}

TEST_F(Livros, NoAdjustmentsNoObservationsPage)
{
    // Only the deduction is left, which the observations do not list.
    Exec("DELETE FROM korvo_fis.apuracao_icms_item WHERE id_apuracao_icms = 2 AND id_historico_icms <> 5");
    // The assessment is not run here; the book prints from the rows already stored for period 2.
    auto& j = Janela();
    Preenche(j, "1", "2", {j.chkICMS});
    auto pdf = Imprime(j, 1);
    // One page fewer than the four of the full book, because the observations page is dropped and
    // not printed empty.
    EXPECT_EQ(j.ppReportIcms->PageCount(), 3);
    EXPECT_FALSE(Tem(pdf[0], "OBSERVAÇÕES")) << pdf[0];
    EXPECT_TRUE(Tem(pdf[0], "Página 3 de 3")) << pdf[0];
}

TEST_F(Livros, IpiBookOfTheDemoMonth)
{
    ApuraDemo();
    auto& j = Janela();
    Preenche(j, "1", "2", {j.chkIPI});
    auto pdf = Imprime(j, 1);
    const std::string& t = pdf[0];
    for (const char* s : {"Registro de Apuração do IPI", "ENTRADAS", "SAÍDAS", "5.00 DO ESTADO", "TOTAIS",
                          "Outros créditos IPI", "30,00", "574,00"})
        EXPECT_TRUE(Tem(t, s)) << s << "\n" << t;
    // The IPI summaries have no ST, IPI or DIFAL columns.
    EXPECT_FALSE(Tem(t, "Substituição")) << t;
    EXPECT_FALSE(Tem(t, "Difal")) << t;
    // Book 1 and page 2 are the lowest numbers the window accepts.
    EXPECT_EQ(Paginas(*j.ppReportIPI).front(), (Pagina{"001", "002"}));
}

// A cancelled note must be missing from both the summary by CFOP and the debit total, which come
// from different queries.
TEST_F(Livros, CancelledExitsStayOutOfTheSummaryAndTheDebit)
{
    ApuraDemo();
    auto& j = Janela();
    Preenche(j, "1", "2", {j.chkICMS});
    auto pdf = Imprime(j, 1);
    TQuery& s = j.Q_ResumoCFOPSaidas;
    bool achou = false;
    // Printing has already moved through this query, so the scan rewinds it first.
    for (s.First(); !s.Eof(); s.Next())
        if (s.FieldByName("CFOP").AsInteger() == 5102) {
            achou = true;
            // Notes 2 and 14; note 8 (8,800.00, ICMS 1,584.00) is cancelled.
            EXPECT_NEAR(s.FieldByName("VALOR_CONTABIL").AsFloat(), 9720.00, 0.001);
            // 18% of 9,720.00. With note 8 the row would hold 18,520.00 and 3,333.60.
            EXPECT_NEAR(s.FieldByName("VALOR").AsFloat(), 1749.60, 0.001);
        }
    // Without this the test would pass when no 5102 row exists, as the checks inside the loop
    // would never run.
    EXPECT_TRUE(achou);
    EXPECT_TRUE(Tem(pdf[0], "9.720,00")) << pdf[0];
    EXPECT_NEAR(j.Q_Relatorio.FieldByName("VALOR_IMPOSTO_ICMS_DEBITO").AsFloat(), 8897.77, 0.001);
    // The debit in the book's main query and the total carried by the exits summary must be the
    // same figure.
    EXPECT_NEAR(j.Q_Relatorio.FieldByName("VALOR_IMPOSTO_ICMS_DEBITO").AsFloat(),
                s.FieldByName("VALOR_TOTAL").AsFloat(), 0.001);
}

// Two states share one ST book: their parts take one page number after the other, and the
// numbering does not restart per state.
TEST_F(Livros, OneStPartPerStateTitledWithItsUf)
{
    ApuraDemo();
    auto& j = Janela();
    Preenche(j, "2", "5", {j.chkST});
    auto pdf = Imprime(j, 1);
    const std::string& t = pdf[0];
    for (const char* s : {"Registro de Apuração do ICMS ST (MG)", "Registro de Apuração do ICMS ST (SP)",
                          "Devolução de Notas de Saída", "1.428,54", "421,20", "15/12/2025"})
        EXPECT_TRUE(Tem(t, s)) << s << "\n" << t;
    auto paginas = Paginas(*j.ppReportST);
    ASSERT_EQ(paginas.size(), 2u);
    EXPECT_EQ(paginas, (std::vector<Pagina>{{"002", "005"}, {"002", "006"}}));
    // Without adjustments of their own the parts print no observations.
    EXPECT_FALSE(Tem(t, "OBSERVAÇÕES")) << t;
}

// The ICMS period has separate DIFAL rows per state and origem, 'D' for DIFAL and 'F' for FCP. An
// adjustment hung on one of them must not leak into the part of another state.
TEST_F(Livros, DifalPartsListTheirOwnStateAdjustments)
{
    ApuraDemo();
    Exec("INSERT INTO korvo_fis.historico_icms (id_historico_icms, descricao, codigo_subitem, descricao_fundamentacao_legal, tipo, estorno)"
         " VALUES (4000, 'Estorno DIFAL do Rio', 3.50, 'Convênio ICMS 93/2015', 'C', 1)");
    // Selects the RJ row with origem 'D' by its keys, as its id is produced by the assessment. If
    // no such row existed nothing would be inserted, and the search for 3,21 below would fail.
    Exec("INSERT INTO korvo_fis.apuracao_difal_item (id_apuracao_difal_item, id_apuracao_difal, id_historico_icms, valor)"
         " SELECT 4000, id_apuracao_difal, 4000, 3.21 FROM korvo_fis.apuracao_difal"
         "  WHERE id_apuracao_icms = 2 AND uf = 'RJ' AND origem = 'D'");
    auto& j = Janela();
    Preenche(j, "1", "2", {j.chkDifal});
    auto pdf = Imprime(j, 1);
    ASSERT_TRUE(erros.empty()) << erros.front();
    const std::string& t = pdf[0];
    for (const char* s : {"Registro de Apuração do DIFAL (BA)", "Registro de Apuração do DIFAL (RJ)", "48,83", "27,01",
                          "3,21", "Convênio ICMS 93/2015"})
        EXPECT_TRUE(Tem(t, s)) << s << "\n" << t;
    // Each state's FCP rows print as parts of their own, titled as FCP.
    for (const auto& [uf, fcp] : {std::pair{"BA", "8,97"}, std::pair{"RJ", "6,75"}}) {
        bool achou = false;
        for (const std::string& p : j.ppReportDifal->PageTexts())
            if (Tem(p, std::string("Registro de Apuração do FCP (") + uf + ")")) {
                achou = true;
                // The amount is looked for on the FCP page itself, because a match in the whole
                // PDF could come from another part.
                EXPECT_TRUE(Tem(p, fcp)) << p;
                EXPECT_FALSE(Tem(p, "Registro de Apuração do DIFAL")) << p;
            }
        EXPECT_TRUE(achou) << uf;
    }
    // The entry shows in the RJ part only.
    const auto textos = j.ppReportDifal->PageTexts();
    // Looks at every page holding the entry; the count below makes sure there is at least one,
    // since this loop also passes when the entry is printed nowhere.
    for (const std::string& p : textos)
        if (Tem(p, "3.50 Estorno DIFAL do Rio")) {
            EXPECT_FALSE(Tem(p, "(BA)")) << p;
        }
    int comEntrada = 0;
    // Each match adds 1, as the bool converts to int.
    for (const std::string& p : textos) comEntrada += Tem(p, "3.50 Estorno DIFAL do Rio");
    EXPECT_GE(comEntrada, 1);
}

// Checks that the totals shown for each row lead to the balance stored for it, so a credit left
// out of the total credit column would show up as a difference.
TEST_F(Livros, DifalCreditsAddUpToTheStoredBalanceOfEachState)
{
    ApuraDemo();
    // A devolution and an FCP entry credit on the BA rows, with the balances
    // the server assessment stores for them.
    Exec("UPDATE korvo_fis.apuracao_difal SET valor_devolucao_difal = 2.00, imposto_recolher = imposto_recolher - 2.00"
         " WHERE id_apuracao_icms = 2 AND uf = 'BA' AND origem = 'D'");
    // The balance is lowered by the same 1.50 because the UPDATE does not pass through the
    // assessment, which would otherwise have done it.
    Exec("UPDATE korvo_fis.apuracao_difal SET valor_entrada_fcp = 1.50, imposto_recolher = imposto_recolher - 1.50"
         " WHERE id_apuracao_icms = 2 AND uf = 'BA' AND origem = 'F'");
    auto& j = Janela();
    Preenche(j, "1", "2", {j.chkDifal});
    auto pdf = Imprime(j, 1);
    TQuery& q = j.Q_RelatorioDifal;
    int linhas = 0;
    for (q.First(); !q.Eof(); q.Next(), ++linhas) {
        const double d = q.FieldByName("TOTAL_DEBITO_IMPOSTO_DIFAL").AsFloat();
        const double c = q.FieldByName("TOTAL_CREDITO_IMPOSTO_DIFAL").AsFloat();
        const double e = q.FieldByName("DEDUCAO_DIFAL").AsFloat();
        const std::string uf = q.FieldByName("UF").AsString();
        // Deductions reduce a tax due but never create a credit. Debit 10, credit 4, deduction 1
        // gives 5 to pay; with a deduction of 8 it gives 0 to pay and still nothing to carry.
        EXPECT_NEAR(q.FieldByName("IMPOSTO_RECOLHER_DIFAL").AsFloat(), d - c > 0 ? std::max(d - c - e, 0.0) : 0.0, 0.001) << uf;
        // Only credits above the debits are carried on: debit 4 and credit 10 leave 6, and nothing
        // to pay.
        EXPECT_NEAR(q.FieldByName("SALDOCR_TRANS_SEGUINTE_DIFAL").AsFloat(), std::max(c - d, 0.0), 0.001) << uf;
    }
    // At least BA and RJ, each with a DIFAL and an FCP row; an empty query would otherwise pass.
    EXPECT_GE(linhas, 4);
    EXPECT_TRUE(Tem(pdf[0], "2,00")) << pdf[0];
}

// Amounts collected outside the assessment (and the ICMS FEEF entries) are
// shown apart by the period window: in the books they are no other debits,
// neither in the total nor in its list.
TEST_F(Livros, AmountsCollectedOutsideTheAssessmentAreNoOtherDebits)
{
    ApuraDemo();
    // Three entries of type 'D' that differ in what keeps them in or out: 4001 is flagged
    // extra_apuracao, 4002 is an ordinary other debit, and 4003 looks ordinary here but is used
    // below with origem 'F'.
    Exec("INSERT INTO korvo_fis.historico_icms (id_historico_icms, descricao, codigo_subitem, tipo, estorno, extra_apuracao)"
         " VALUES (4001, 'ST recolhida em guia à parte', 9.10, 'D', 0, 1), (4002, 'Outro débito ST', 9.20, 'D', 0, 0),"
         "        (4003, 'FEEF', 9.30, 'D', 0, 0)");
    // The value is h - 3990, so entry 4001 gets 11.00 and entry 4002 gets 12.00, under row ids
    // 8001 and 8002.
    Exec("INSERT INTO korvo_fis.apuracao_icms_st_item (id_apuracao_icms_st_item, id_apuracao_icms_st, id_historico_icms, valor)"
         " SELECT 4000 + h, st.id_apuracao_icms_st, h, h - 3990 FROM korvo_fis.apuracao_icms_st st, (VALUES (4001), (4002)) v(h)"
         "  WHERE st.id_apuracao_icms = 2 AND st.uf = 'SP'");
    // Only the origem 'F' of this 7.00 tells it from an ordinary other debit.
    Exec("INSERT INTO korvo_fis.apuracao_icms_item (id_apuracao_icms_item, id_apuracao_icms, id_historico_icms, valor, origem)"
         " VALUES (4003, 2, 4003, 7.00, 'F')");
    auto& j = Janela();
    Preenche(j, "1", "2", {j.chkICMS, j.chkST});
    auto pdf = Imprime(j, 2);
    ASSERT_TRUE(erros.empty()) << erros.front();
    // COALESCE turns the sum of no rows into 0, so the text can always be converted to a number.
    const auto soma = [this](const std::string& sql) { return std::stod(Scalar("SELECT COALESCE(sum(valor), 0)::text " + sql)); };
    // The expected amount is worked out from the tables and not written as a number, so it
    // includes the adjustments the demo data already has. COALESCE on origem keeps rows with a
    // null there, which a plain <> 'F' would drop.
    const double icms = soma("FROM korvo_fis.apuracao_icms_item i JOIN korvo_fis.historico_icms h USING (id_historico_icms)"
                             " WHERE i.id_apuracao_icms = 2 AND h.tipo = 'D' AND h.estorno = 0 AND h.extra_apuracao = 0"
                             "   AND COALESCE(i.origem, 'M') <> 'F'");
    const double st = soma("FROM korvo_fis.apuracao_icms_st_item i JOIN korvo_fis.historico_icms h USING (id_historico_icms)"
                           " JOIN korvo_fis.apuracao_icms_st s USING (id_apuracao_icms_st)"
                           " WHERE s.id_apuracao_icms = 2 AND s.uf = 'SP' AND h.tipo = 'D' AND h.estorno = 0"
                           "   AND h.extra_apuracao = 0");
    // Confirms the expected sum itself: 12.00, not the 23.00 that would include entry 4001.
    EXPECT_NEAR(st, 12.00, 0.001);
    EXPECT_NEAR(j.Q_Relatorio.FieldByName("OUTROS_DEBITOS_ICMS").AsFloat(), icms, 0.001);
    // The total and the list are separate queries; an entry excluded from one but not from the
    // other would make them disagree.
    double lista = 0;
    TQuery& q = j.Q_OutrosDebitosICMS;
    for (q.First(); !q.Eof(); q.Next()) lista += q.FieldByName("VALOR").AsFloat();
    EXPECT_NEAR(lista, icms, 0.001);
    TQuery& r = j.Q_RelatorioIcmsST;
    bool sp = false;
    for (r.First(); !r.Eof(); r.Next())
        if (r.FieldByName("UF").AsString() == "SP") {
            sp = true;
            EXPECT_NEAR(r.FieldByName("OUTROS_DEBITOS_ICMS").AsFloat(), st, 0.001);
            // The devolution printed above the subtotal is part of it.
            EXPECT_NEAR(r.FieldByName("SUBTOTAL_ICMS").AsFloat(),
                        r.FieldByName("VALOR_IMPOSTO_ICMS_CREDITO").AsFloat() + r.FieldByName("VALOR_DEVOLUCAO_ICMS").AsFloat() +
                            r.FieldByName("OUTROS_CREDITO_ICMS").AsFloat() + r.FieldByName("ESTORNOS_DEBITO_ICMS").AsFloat(),
                        0.001);
        }
    // Guards against an ST query without an SP row, which would skip every check in the loop.
    EXPECT_TRUE(sp);
    for (const char* s : {"FEEF", "ST RECOLHIDA EM GUIA", "DÉBITO RECOLHIDO EXTRA-APURAÇÃO"})
        EXPECT_FALSE(Tem(pdf[0] + pdf[1], s)) << s;
    // The description is stored as "Outro débito ST" but this list prints it in capitals, so the
    // search for the excluded ST entry above uses capitals too.
    EXPECT_TRUE(Tem(pdf[1], "9.20 OUTRO DÉBITO ST")) << pdf[1];
}

TEST_F(Livros, NumberingRunsOnAndWrapsByTheSettings)
{
    ApuraDemo();
    // The two settings, the page typed and the numbers expected on the four pages of the ICMS
    // book, which starts in book 3.
    struct Caso {
        int paginas, inicial;
        const char* folha;
        std::vector<Pagina> esperado;
    };
    // With both settings at 0 the numbering never wraps. With limit 100 and restart 500, page 100
    // is followed by 500 in the same book, and 501 comes next although it is past the limit too.
    // With limit 1000, page 1000 still belongs to book 3 and the next is page 2 of book 4.
    const Caso casos[] = {
        {0, 0, "10", {{"003", "010"}, {"003", "011"}, {"003", "012"}, {"003", "013"}}},
        // A page past the limit opens the next book at page 2.
        {100, 2, "99", {{"003", "099"}, {"003", "100"}, {"004", "002"}, {"004", "003"}}},
        // Below the restart page it jumps there in the same book.
        {100, 500, "99", {{"003", "099"}, {"003", "100"}, {"003", "500"}, {"003", "501"}}},
        {1000, 2, "998", {{"003", "998"}, {"003", "999"}, {"003", "1.000"}, {"004", "002"}}},
    };
    for (const Caso& c : casos) {
        // Settings are written before the window is built, and each case gets a new window, so no
        // numbering is carried from the case before.
        Config(c.paginas, c.inicial);
        auto& j = Janela();
        Preenche(j, "3", c.folha, {j.chkICMS});
        Imprime(j, 1);
        EXPECT_EQ(Paginas(*j.ppReportIcms), c.esperado) << c.paginas << "/" << c.inicial;
    }
}

TEST_F(Livros, TheNextBookContinuesOnTheNextPageOfTheSameBook)
{
    ApuraDemo();
    auto& j = Janela();
    Preenche(j, "3", "10", {j.chkICMS, j.chkIPI, j.chkST, j.chkDifal});
    auto pdf = Imprime(j, 4);
    EXPECT_EQ(Paginas(*j.ppReportIcms).back(), (Pagina{"003", "013"}));
    EXPECT_EQ(Paginas(*j.ppReportIPI).front(), (Pagina{"003", "014"}));
    const int ipi = j.ppReportIPI->PageCount();
    // ICMS takes pages 10 to 13 and IPI starts at 14, so ST starts after as many pages as IPI has.
    // The single "0" in front fits page numbers from 10 to 99.
    EXPECT_EQ(Paginas(*j.ppReportST).front().folha, "0" + std::to_string(14 + ipi));
    EXPECT_TRUE(Tem(pdf[1], "Registro de Apuração do IPI"));
    EXPECT_TRUE(Tem(pdf[3], "Registro de Apuração do DIFAL (RJ)"));
    // A new click starts again from the page typed.
    Imprime(j, 4);
    // Going on from where the first click ended would give a page after the last DIFAL page here.
    EXPECT_EQ(Paginas(*j.ppReportIcms).front(), (Pagina{"003", "010"}));
}

TEST_F(Livros, PagesAStateRunsOnToCountForTheNextBook)
{
    ApuraDemo();
    // Enough adjustments of the last state to carry its part over several pages.
    Exec("INSERT INTO korvo_fis.historico_icms (id_historico_icms, descricao, codigo_subitem, tipo, estorno)"
         " SELECT 4000 + g, 'Outro débito ST ' || g, 50 + g, 'D', 0 FROM generate_series(1, 90) g");
    // Ninety items of 1.00 each for SP, one per entry created above.
    Exec("INSERT INTO korvo_fis.apuracao_icms_st_item (id_apuracao_icms_st_item, id_apuracao_icms_st, id_historico_icms, valor)"
         " SELECT 4000 + g, st.id_apuracao_icms_st, 4000 + g, 1 FROM generate_series(1, 90) g"
         "  JOIN korvo_fis.apuracao_icms_st st ON st.id_apuracao_icms = 2 AND st.uf = 'SP'");
    auto& j = Janela();
    Preenche(j, "1", "2", {j.chkST, j.chkDifal});
    auto pdf = Imprime(j, 2);
    const auto textos = j.ppReportST->PageTexts();
    const int paginas = j.ppReportST->PageCount();
    // With one page per state the book would have two pages; more than three proves that a part
    // really ran over.
    ASSERT_GT(paginas, 3);
    // The last of the ninety entries is printed, so the list is not cut at the page end.
    EXPECT_TRUE(Tem(pdf[0], "OUTRO DÉBITO ST 90")) << pdf[0];
    // The SP part is numbered by its place in the book.
    int sp = -1;
    // There is no break, so sp ends as the index of the last page carrying the SP title.
    for (int i = 0; i < paginas; ++i)
        if (Tem(textos[size_t(i)], "ICMS ST (SP)")) sp = i;
    // Must hold before sp is used as an index below.
    ASSERT_GE(sp, 0);
    // The book starts at page 2, so index 1 is page 003. The "00" fits single-digit pages.
    EXPECT_EQ(Paginas(*j.ppReportST)[size_t(sp)], (Pagina{"001", "00" + std::to_string(2 + sp)}));
    // DIFAL starts after the last ST page.
    char esperado[16];
    // Five ST pages, for example, would take 2 to 6 and leave 007 for DIFAL.
    std::snprintf(esperado, sizeof esperado, "%03d", 2 + paginas);
    EXPECT_EQ(Paginas(*j.ppReportDifal).front(), (Pagina{"001", esperado}));
}

TEST_F(Livros, PreviewShowsEachBookAndTheNumberingRunsOn)
{
    ApuraDemo();
    auto& j = Janela();
    Preenche(j, "7", "20", {j.chkICMS, j.chkIPI});
    std::vector<std::string> pdfs;
    // Each preview is modal, so both scripts are queued before the click. i is captured by value
    // because the loop is over when the scripts run; pdfs is captured by reference to collect the
    // paths.
    for (int i = 0; i < 2; ++i)
        TForm::QueueModalScript([this, &pdfs, i](TForm& f) {
            auto* p = dynamic_cast<TF_Preview*>(&f);
            ASSERT_NE(p, nullptr);
            // The report is generated before it is exported.
            p->ppViewer1->Generate();
            pdfs.push_back(Arquivo("visualizado" + std::to_string(i)));
            p->ppViewer1->Report()->ExportToPdf(pdfs.back());
            // Closing the preview ends its modal loop and lets the click go on to the next book.
            f.close();
        });
    j.B_Visualiza->click();
    ASSERT_TRUE(erros.empty()) << erros.front();
    ASSERT_EQ(pdfs.size(), 2u);
    // No script is left over, so both previews opened.
    EXPECT_EQ(TForm::PendingModalScripts(), 0u);
    const std::string icms = test::PdfText(pdfs[0]), ipi = test::PdfText(pdfs[1]);
    EXPECT_TRUE(Tem(icms, "Registro de Apuração do ICMS")) << icms;
    EXPECT_TRUE(Tem(icms, "020")) << icms;
    EXPECT_TRUE(Tem(ipi, "Registro de Apuração do IPI")) << ipi;
    // ICMS takes pages 20 to 23, so IPI opens at 24.
    EXPECT_TRUE(Tem(ipi, "024")) << ipi;
    EXPECT_EQ(Paginas(*j.ppReportIPI).front(), (Pagina{"007", "024"}));
}

TEST_F(Livros, RefusalsBeforeAnyQueryOpens)
{
    // marca tells whether a book is ticked. Each case spoils one input and leaves the others
    // valid, so the message can come from that check alone.
    struct Caso {
        const char* livro;
        const char* folha;
        const char* data;
        bool marca;
        const char* mensagem;
    };
    const Caso casos[] = {
        {"", "10", "15/12/2025", true, "Número do Livro deve ser informado."},
        {"0", "10", "15/12/2025", true, "Número do Livro deve ser maior que 0 (zero)."},
        {"1", "", "15/12/2025", true, "Número da Folha deve ser informada."},
        {"1", "1", "15/12/2025", true, "Número da Folha deve ser maior que 1 (um)."},
        {"1", "2", "", true, "Data da Impressão deve ser informada."},
        {"1", "2", "31/02/2025", true, "Data inválida."},
        {"1", "2", "15/12/2025", false, "Informe um relatório para imprimir."},
    };
    for (const Caso& c : casos) {
        // Forgets the dialogs of the case before, so the last message belongs to this one.
        DialogService::Instance().Reset();
        auto& j = Janela();
        if (c.marca) Preenche(j, c.livro, c.folha, {j.chkICMS}, c.data);
        else Preenche(j, c.livro, c.folha, {}, c.data);
        j.B_Imprime->click();
        // back() on an empty list is undefined, so the test stops here if nothing was shown.
        ASSERT_FALSE(Mensagens().empty()) << c.mensagem;
        EXPECT_EQ(Mensagens().back(), c.mensagem);
        EXPECT_FALSE(j.Q_Relatorio.Active()) << c.mensagem;
        EXPECT_FALSE(j.BotaoClicado());
    }
    // The reset in each round leaves only the dialogs of the last case here.
    EXPECT_EQ(DialogService::Instance().Shown().back().title, ".:: Advertência ::.");
    EXPECT_EQ(DialogService::Instance().Shown().back().type, TMsgDlgType::Warning);
    EXPECT_TRUE(erros.empty()) << erros.front();
}

TEST_F(Livros, AnInvalidPrintDateIsRefusedWhenTheFieldIsLeft)
{
    auto& j = Janela();
    bool rodou = false;
    // Runs inside ShowModal below, because focus changes need a window that is shown.
    TForm::QueueModalScript([&](TForm&) {
        rodou = true;
        EXPECT_EQ(j.focusWidget(), j.NumLivro);  // the window opens on the book number
        // Qt gives keyboard focus only within the active window, and its events must be processed
        // before the focus checks mean anything.
        j.activateWindow();
        QApplication::processEvents();
        j.dtedtImpressao->setFocus();
        QApplication::processEvents();
        j.dtedtImpressao->setText("31/02/2025");
        j.NumFolha->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        // The bad date sent the focus back to the field.
        EXPECT_TRUE(j.dtedtImpressao->hasFocus());
        j.dtedtImpressao->setText("28/02/2025");
        j.NumFolha->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        // A valid date lets the focus move on.
        EXPECT_TRUE(j.NumFolha->hasFocus());
        // A click with the bad date still in the field says so once.
        j.NumLivro->setText("1");
        j.NumFolha->setText("2");
        j.dtedtImpressao->setFocus();
        QApplication::processEvents();
        j.dtedtImpressao->setText("30/02/2025");
        // click() does not move the focus, so the date field is not left and the message comes
        // from the button's own check.
        j.B_Imprime->click();
        QApplication::processEvents();
        j.B_Sair->click();
    });
    j.ShowModal();
    EXPECT_TRUE(rodou);
    // One message from leaving the field and one from the click; closing with the bad date still
    // in place adds none.
    EXPECT_EQ(Mensagens(), (std::vector<std::string>{"Data inválida.", "Data inválida."}));
    EXPECT_FALSE(j.Q_Relatorio.Active());
    EXPECT_FALSE(j.isVisible());
}

TEST_F(Livros, NoRowsForTheTickedBooksIsRefused)
{
    // Before the run the period has no ICMS ST nor DIFAL rows.
    auto& j = Janela();
    Preenche(j, "1", "2", {j.chkST, j.chkDifal});
    j.B_Imprime->click();
    ASSERT_FALSE(Mensagens().empty());
    // An empty result is told as information, while bad input is told as a warning.
    EXPECT_EQ(Mensagens().back(), "Nenhum registro para o período.");
    EXPECT_EQ(DialogService::Instance().Shown().back().title, ".:: Informação ::.");
    EXPECT_EQ(DialogService::Instance().Shown().back().type, TMsgDlgType::Information);
}

// The credit brought from earlier periods is checked for a principal period and for both of its
// partials. The assessment is not run after the inserts, so the balances written here are the ones
// the book reads.
TEST_F(Livros, PreviousCreditOfAPartialAddsBothLookups)
{
    // Two partials of November: the first half carried 40.00 on.
    Exec("INSERT INTO korvo_fis.apuracao_icms (id_apuracao_icms, codigo_empresa, tipo, data_inicial, data_final, saldo_credor_transportar)"
         " VALUES (4001, 1, 'P', '2025-11-01', '2025-11-15', 40.00), (4002, 1, 'P', '2025-11-16', '2025-11-30', 0)");
    Exec("INSERT INTO korvo_fis.relacionamento_apuracao_icms (id_relacionamento_apuracao, id_apuracao_icms_principal, id_apuracao_icms_parcial)"
         " VALUES (4001, 2, 4001), (4002, 2, 4002)");
    // 999 is a marker: it would show in the second partial if the balance of its own principal
    // were taken as earlier credit.
    Exec("UPDATE korvo_fis.apuracao_icms SET saldo_credor_transportar = 999 WHERE id_apuracao_icms = 2");
    struct Caso {
        int id;
        const char* inicio;
        const char* fim;
        double saldo;
    };
    const Caso casos[] = {
        {2, "01/11/2025", "30/11/2025", 150.00},     // principal: October's period
        {4001, "01/11/2025", "15/11/2025", 300.00},  // October's 150.00 found by both lookups, added twice
        {4002, "16/11/2025", "30/11/2025", 40.00},   // the first half; its principal left out
    };
    for (const Caso& c : casos) {
        // The window gets the dates of the case as well as its id.
        auto& j = Janela(c.id, c.inicio, c.fim);
        Preenche(j, "1", "2", {j.chkICMS});
        auto pdf = Imprime(j, 1);
        EXPECT_NEAR(j.Q_Relatorio.FieldByName("SALDO_CREDOR_ICMS").AsFloat(), c.saldo, 0.001) << c.id;
        EXPECT_TRUE(Tem(pdf[0], FormatFloat(",0.00", c.saldo))) << c.id << "\n" << pdf[0];
    }
}

TEST_F(Livros, PrintedFromThePeriodWindow)
{
    ApuraDemo();
    // Registered out here so the file can be read after both windows are closed.
    const std::string pdf = Arquivo("janela");
    bool aberta = false;
    NaJanela(2, [&](TF_ApuracaoIcmsIPIDetalhe& d) {
        d.PageControl1->SetActivePage(d.TabSheet4);
        // Queued before the button click at the end, which opens the books window modally on top
        // of the period window.
        TForm::QueueModalScript([&](TForm& f) {
            auto* j = dynamic_cast<TF_Apuracao_icms_ipi*>(&f);
            ASSERT_NE(j, nullptr);
            aberta = true;
            EXPECT_EQ(j->Caption(), "Apuração ICMS/IPI - (01) Comercial Exemplo de Alimentos Ltda - CNPJ: 11.222.333/0001-81");
            EXPECT_EQ(j->CodigoApuracao(), 2);
            EXPECT_EQ(j->CodigoEmpresa(), 1);
            EXPECT_EQ(FormatDateTime("dd/mm/yyyy", TDateTime(j->DataInicial())), "01/11/2025");
            EXPECT_EQ(FormatDateTime("dd/mm/yyyy", TDateTime(j->DataFinal())), "30/11/2025");
            // The window opens with no numbers and no book ticked, and with today as the print
            // date.
            EXPECT_TRUE(j->NumLivro->text().isEmpty());
            EXPECT_EQ(j->dtedtImpressao->text().toStdString(), FormatDateTime("dd/mm/yyyy", Date()));
            for (QCheckBox* c : {j->chkICMS, j->chkIPI, j->chkST, j->chkDifal}) EXPECT_FALSE(c->isChecked());
            j->NumLivro->setText("1");
            j->NumFolha->setText("2");
            j->chkICMS->setChecked(true);
            DialogService::Instance().QueueTextAnswer(pdf);
            j->B_Imprime->click();
            // Closes the books window, so the click in the period window can return.
            j->B_Sair->click();
        });
        d.btnImprimirApuracao->Click();
    });
    EXPECT_TRUE(aberta);
    EXPECT_TRUE(erros.empty()) << erros.front();
    const std::string t = test::PdfText(pdf);
    EXPECT_TRUE(Tem(t, "Registro de Apuração do ICMS")) << t;
    // The same tax due as in the book printed from a window built by the test itself.
    EXPECT_TRUE(Tem(t, "522,79")) << t;
}

} // namespace
