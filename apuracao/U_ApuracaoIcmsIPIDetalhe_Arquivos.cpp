// The period window: the EFD file launcher and its checks.
#include "apuracao/U_ApuracaoIcmsIPIDetalhe.h"
#include "apuracao/U_ApuracaoComum.h"
#include "apuracao/U_ApuracaoGravacao.h"
#include "apuracao/U_ApuracaoIcmsIPI.h"
#include "declarations/windows/U_ExportacaoDIEF.h"
#include "declarations/windows/U_ExportacaoDIME.h"
#include "declarations/windows/U_ExportacaoDMA.h"
#include "declarations/windows/U_ExportacaoNovaGIA.h"
#include "declarations/windows/U_ExportacaoNovaGIA0210.h"
#include "declarations/windows/U_ExportacaoPGVAT.h"
#include "declarations/windows/U_ExportacaoSintegra.h"
#include "efd/windows/U_DespachoEFD.h"
#include "frame/U_RotinasBanco.h"
#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/Strings.h"
#include "report/Export.h"
#include "ui/Dialogs.h"

#include <QLineEdit>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace korvo {

namespace {

// The fiscal inconsistencies of the period; the extra condition is program text.
bool ContaInconsistencias(TQuery& m, SqlConst condicao)
{
    // The caller's condition is glued to the end of the WHERE clause, so it has to start with
    // white space and AND; an empty one counts all ICMS/IPI inconsistencies of the period.
    TQuery q("Data_Base");
    q.SQL().SetText("SELECT COUNT(1) AS total\n"
                    "  FROM pkg_inconsistencia_fiscal.ppl_inconsistencia_fiscal(:P_CODIGO_EMPRESA, :P_DATA_INICIAL,\n"
                    "       :P_DATA_FINAL, :P_CONSOLIDAR_EMPRESA_CNPJ) i\n"
                    " WHERE i.apuracao = 'ICMS/IPI'" + condicao.str());
    // Company and dates come from the row the period query stands on, so callers must first make
    // sure it is open and not empty.
    q.ParamByName("P_CODIGO_EMPRESA").SetValue(m.FieldByName("CODIGO_EMPRESA").Value());
    q.ParamByName("P_DATA_INICIAL").SetValue(m.FieldByName("DATA_INICIAL").Value());
    q.ParamByName("P_DATA_FINAL").SetValue(m.FieldByName("DATA_FINAL").Value());
    q.ParamByName("P_CONSOLIDAR_EMPRESA_CNPJ").SetInteger(1);
    q.Open();
    // COUNT without GROUP BY gives exactly one row, even when nothing matches, so the field can be
    // read without an empty check.
    return q.FieldByName("TOTAL").AsInteger() >= 1;
}

} // namespace

// With tipo "S" the notes issued in contingency are left out, because ExisteNotaContingencia looks
// for those alone; any other tipo counts both groups. COALESCE matters in the "S" condition: NULL
// NOT IN (...) is not true in SQL, so a row without forma_emissao would drop out of the count.
// With no period row the answer is false.
bool TF_ApuracaoIcmsIPIDetalhe::ExisteInconsistenciaFiscal(const std::string& tipo)
{
    TQuery& m = Lista->MainTable;
    if (!m.Active() || m.IsEmpty()) return false;
    if (tipo == "S")
        return ContaInconsistencias(m, "\n   AND COALESCE(i.forma_emissao, ' ') NOT IN ('Contigencia', 'SCAN', 'DPEC', 'FS-DA')");
    return ContaInconsistencias(m, "");
}

// Complement of the "S" case above: the same four forma_emissao values, here with IN, so a row
// falls under one check or the other. The list, including its spelling, must stay the same in both
// places, or a note could be counted twice or not at all. A row with NULL forma_emissao belongs to
// the other check.
bool TF_ApuracaoIcmsIPIDetalhe::ExisteNotaContingencia()
{
    TQuery& m = Lista->MainTable;
    if (!m.Active() || m.IsEmpty()) return false;
    return ContaInconsistencias(m, "\n   AND i.forma_emissao IN ('Contigencia', 'SCAN', 'DPEC', 'FS-DA')");
}

void TF_ApuracaoIcmsIPIDetalhe::EscolheArquivo(QLineEdit* edit, const std::string& nome)
{
    std::string escolhido = SaveFileDialog("Salvar em", "Arquivo Texto (*.txt)|*.TXT|Todos (*.*)|*.*", "TXT", nome);
    // An empty result from the dialog keeps the path already in the field.
    if (!escolhido.empty()) edit->setText(QString::fromStdString(escolhido));
}

void TF_ApuracaoIcmsIPIDetalhe::b_diretorioEFDClick()
{
    // The suggested name carries only the month of the period's first day, so a period starting in
    // March proposes EFD-03.txt.
    EscolheArquivo(EdtSalvarEmEFD, "EFD-" + FormatDateTime("mm", Campo("DATA_INICIAL").AsDateTime()) + ".txt");
}

// Stops the whole click through Abort when the period has no closing date. It returns nothing to
// test, so callers simply go on to the next line and rely on Abort not coming back.
void TF_ApuracaoIcmsIPIDetalhe::ExigeFechado(const std::string& arquivo)
{
    if (!Campo("DATA_FECHAMENTO").IsNull()) return;
    MessageDlg("Atenção! Para gerar o Arquivo " + arquivo +
                   " é necessário que a Apuração ICMS para este período esteja Fechada! Por favor, verifique! ",
               TMsgDlgType::Warning, mbOK);
    Abort();
}

// Compares the state of the chosen company with the states that take this declaration, and ends
// the click through Abort if it is not among them. With no company row the state goes in as an
// empty string.
void TF_ApuracaoIcmsIPIDetalhe::ExigeDoEstado(const std::string& arquivo)
{
    TQuery& emp = Lista->QryEmpresa;
    const std::string uf = emp.Active() && !emp.IsEmpty() ? emp.FieldByName("UF").AsString() : std::string();
    if (EntregaDeclaracao(arquivo, uf)) return;
    std::string estados;
    // The separator goes before each state except the first, so BA and SC come out as "BA, SC".
    for (const std::string& e : EstadosDaDeclaracao(arquivo)) estados += (estados.empty() ? "" : ", ") + e;
    MessageDlg("Atenção! O Arquivo " + arquivo + " é entregue somente por empresas de " + estados + ". Por favor, verifique!",
               TMsgDlgType::Warning, mbOK);
    Abort();
}

// Saves pending edits of the period before an export runs. Post has to come first, since it moves
// the typed values into the row buffer that ApplyUpdates sends; CommitUpdates then clears the
// pending changes. A row that is not being edited is left as it is. After a save the row is out of
// edit mode, which is why the click handlers call Edit again once the export is over.
void TF_ApuracaoIcmsIPIDetalhe::GravaPeriodoAntesDeGerar()
{
    TQuery& m = Lista->MainTable;
    MainTable = &m;
    if (!m.Editing()) return;
    m.Post();
    m.ApplyUpdates();
    m.CommitUpdates();
}

// A path of blanks counts as missing. Trimming serves only this test; the field keeps what was
// typed. The method reports false and does not abort, so each caller decides how to leave.
bool TF_ApuracaoIcmsIPIDetalhe::CaminhoInformado(QLineEdit* edit, const std::string& mensagem)
{
    if (!Trim(edit->text().toStdString()).empty()) return true;
    MessageDlg(mensagem, TMsgDlgType::Warning, mbOK);
    if (edit->isEnabled() && edit->isVisible()) edit->setFocus();
    return false;
}

// Closing date, path and state are all checked before the save, so a refused SINTEGRA run leaves
// the user's edits pending and the row still in edit mode.
void TF_ApuracaoIcmsIPIDetalhe::SpeedButton12Click()
{
    ExigeFechado("SINTEGRA");
    if (!CaminhoInformado(EdtSalvarEmSintegra, "Por favor especifique o caminho do arquivo antes de continuar.")) Abort();
    ExigeDoEstado("SINTEGRA");
    GravaPeriodoAntesDeGerar();
    TQuery& m = Lista->MainTable;
    const std::string caminho = Trim(EdtSalvarEmSintegra->text().toStdString());
    bool gerado = false;
    {
        // The inner block limits the life of the export window: it is destroyed before the period
        // row goes back to edit mode and is reloaded.
        auto janela = std::make_unique<TF_ExportacaoSintegra>(this);
        janela->v_empresa = m.FieldByName("CODIGO_EMPRESA").AsInteger();
        janela->v_data_inicial = m.FieldByName("DATA_INICIAL").AsDateTime();
        janela->v_data_final = m.FieldByName("DATA_FINAL").AsDateTime();
        janela->v_arquivo = caminho;
        // FindField is used in place of FieldByName so that a missing UF column gives a null
        // pointer, handled on the next line as an empty state.
        TField* uf = Lista->QryEmpresa.Active() ? Lista->QryEmpresa.FindField("UF") : nullptr;
        janela->v_uf_empresa = uf ? uf->AsString() : std::string();
        // Must be set before ShowModal, because the file is generated while the window is open and
        // the callback is what records it for this period.
        janela->RegistrarArquivo = GravarArquivoApuracao(m.FieldByName("ID_APURACAO_ICMS").Value(), "SINTEGRA");
        janela->ShowModal();
        // The result is copied out here because the window no longer exists after the block.
        gerado = janela->ArquivoGerado();
    }
    if (!m.Editing()) m.Edit();
    // The run stored the stamp and the copy with the file itself: show them.
    if (gerado) RecarregaLinhaApuracao(m);
}

// Picks one of two GIA windows by the company's VERSAO_PREF and drives both through their common
// base. As with SINTEGRA, every check comes before the save.
void TF_ApuracaoIcmsIPIDetalhe::b_GerarArquivoGIAClick()
{
    ExigeFechado("GIA");
    if (!CaminhoInformado(EdtSalvarEmGIA, "Por favor especifique o caminho do arquivo antes de continuar.")) Abort();
    ExigeDoEstado("GIA");
    GravaPeriodoAntesDeGerar();
    TQuery& m = Lista->MainTable;
    TQuery& emp = Lista->QryEmpresa;
    // Without a company row both version and state stay empty, which leads to the general window
    // and to generation without showing it.
    const bool temEmpresa = emp.Active() && !emp.IsEmpty();
    const std::string versao = temEmpresa ? Trim(emp.FieldByName("VERSAO_PREF").AsString()) : "";
    const std::string uf = temEmpresa ? Trim(emp.FieldByName("UF").AsString()) : "";
    std::unique_ptr<TF_GeracaoGIA> janela;
    if (versao == "0210") {
        // v_id_apuracao is set through the concrete pointer, before the base-class pointer takes
        // ownership. The fields filled further down are common to both windows.
        auto* j = new TF_ExportacaoNovaGIA0210(this);
        j->v_id_apuracao = m.FieldByName("ID_APURACAO_ICMS").AsInteger();
        janela.reset(j);
    } else {
        janela.reset(new TF_ExportacaoNovaGIA(this));
    }
    janela->v_empresa = m.FieldByName("CODIGO_EMPRESA").AsInteger();
    janela->v_data_inicial = m.FieldByName("DATA_INICIAL").AsDateTime();
    janela->v_data_final = m.FieldByName("DATA_FINAL").AsDateTime();
    janela->v_arquivo = Trim(EdtSalvarEmGIA->text().toStdString());
    // Here the callback hangs on the generator's request inside the window, and it has to be in
    // place before either way of starting the run below.
    janela->Gerador.Pedido.RegistrarArquivo = GravarArquivoApuracao(m.FieldByName("ID_APURACAO_ICMS").Value(), "GIA");
    // MS and MT need the window's options; the other states generate at once.
    if (uf == "MS" || uf == "MT") janela->ShowModal();
    else janela->B_VisualizaClick(b_GerarArquivoGIA);
    // Ask for the result before the reset on the next line destroys the window.
    const bool gerado = janela->ArquivoGerado();
    janela.reset();
    if (!m.Editing()) m.Edit();
    // The run stored the stamp and the copy with the file itself: show them.
    if (gerado) RecarregaLinhaApuracao(m);
}

// The period is saved before path and state are checked, so edits are already stored when one of
// those two checks stops the run. The period values are read from the row only after the save.
void TF_ApuracaoIcmsIPIDetalhe::b_GerarArquivoDMAClick()
{
    ExigeFechado("DMA");
    GravaPeriodoAntesDeGerar();
    if (!CaminhoInformado(EdtSalvarEmDma, "Por favor especifique o arquivo antes de continuar.")) return;
    ExigeDoEstado("DMA");
    TQuery& m = Lista->MainTable;
    // The DMA window is never shown from here: GerarArquivo is called on it directly. If that call
    // throws, the lines after it do not run and the unique_ptr still frees the window.
    auto janela = std::make_unique<TF_ExportacaoDMA>(this, m.FieldByName("CODIGO_EMPRESA").AsInteger(),
                                                     m.FieldByName("ID_APURACAO_ICMS").AsInteger(),
                                                     m.FieldByName("DATA_INICIAL").AsDateTime(),
                                                     m.FieldByName("DATA_FINAL").AsDateTime(),
                                                     EdtSalvarEmDma->text().toStdString());
    janela->Gerador.Pedido.RegistrarArquivo = GravarArquivoApuracao(m.FieldByName("ID_APURACAO_ICMS").Value(), "DMA");
    janela->GerarArquivo();  // a failure reaches the error window; nothing is stamped
    const bool gerado = janela->ArquivoGerado();
    janela.reset();
    if (!m.Editing()) m.Edit();
    // The run stored the stamp and the copy with the file itself: show them.
    if (gerado) RecarregaLinhaApuracao(m);
}

// Same order as the DMA handler, but the run is started by the user in the modal window, so
// closing it without generating is a normal outcome and leaves nothing to reload.
void TF_ApuracaoIcmsIPIDetalhe::b_GerarArquivoDIMEClick()
{
    ExigeFechado("DIME");
    GravaPeriodoAntesDeGerar();
    if (!CaminhoInformado(EdtSalvarEmDIME, "Por favor especifique o arquivo antes de continuar.")) return;
    ExigeDoEstado("DIME");
    TQuery& m = Lista->MainTable;
    auto janela = std::make_unique<TF_ExportacaoDIME>(this, m.FieldByName("CODIGO_EMPRESA").AsInteger(),
                                                      m.FieldByName("ID_APURACAO_ICMS").AsInteger(),
                                                      m.FieldByName("DATA_INICIAL").AsDateTime(),
                                                      m.FieldByName("DATA_FINAL").AsDateTime(),
                                                      EdtSalvarEmDIME->text().toStdString());
    janela->Gerador.Pedido.RegistrarArquivo = GravarArquivoApuracao(m.FieldByName("ID_APURACAO_ICMS").Value(), "DIME");
    janela->ShowModal();
    const bool gerado = janela->ArquivoGerado();
    janela.reset();
    if (!m.Editing()) m.Edit();
    // The run stored the stamp and the copy with the file itself: show them.
    if (gerado) RecarregaLinhaApuracao(m);
}

// Works like the DIME handler, except that the window receives a context with callbacks in place
// of fixed values.
void TF_ApuracaoIcmsIPIDetalhe::b_GerarArquivoDIEFClick()
{
    ExigeFechado("DIEF");
    GravaPeriodoAntesDeGerar();
    if (!CaminhoInformado(edtSalvarEmDIEF, "Por favor especifique o arquivo antes de continuar.")) return;
    ExigeDoEstado("DIEF");
    TQuery& m = Lista->MainTable;
    TContextoDIEF contexto;
    contexto.Periodo = &m;
    // Evaluated when the window calls it, so it follows the company query at that moment; with no
    // company row it falls back to the company of the period. The lambda holds m by reference,
    // which is sound because m belongs to Lista and not to this method.
    contexto.EmpresaEscolhida = [this, &m] {
        TQuery& e = Lista->QryEmpresa;
        return e.Active() && !e.IsEmpty() ? e.FieldByName("CODIGO_EMPRESA").AsInteger()
                                          : m.FieldByName("CODIGO_EMPRESA").AsInteger();
    };
    // The path is read from the field at call time, not copied when the context is built.
    contexto.Caminho = [this] { return edtSalvarEmDIEF->text().toStdString(); };
    bool gerado = false;
    {
        // The block destroys the window first, so its callbacks into this form are gone before the
        // row is reloaded.
        auto janela = std::make_unique<TF_ExportacaoDIEF>(this, contexto);
        janela->ShowModal();
        gerado = janela->ArquivoGerado();
    }
    // The window stored the file, the parameters and the stamp with the file: show them.
    if (gerado) RecarregaLinhaApuracao(m);
    if (!m.Editing()) m.Edit();
}

// Only the closing date and the state are checked here; company, path and layout version are
// checked in GerenciarExportacaoPGVAT, after the save. A false from there means there is no new
// file to show.
void TF_ApuracaoIcmsIPIDetalhe::b_GerarArquivoPGVATClick()
{
    ExigeFechado("PGVAT");
    ExigeDoEstado("PGVAT");
    GravaPeriodoAntesDeGerar();
    TQuery& m = Lista->MainTable;
    const bool gerado = GerenciarExportacaoPGVAT(
        m.FieldByName("ID_APURACAO_ICMS").AsInteger(), m.FieldByName("CODIGO_EMPRESA").AsInteger(),
        m.FieldByName("DATA_INICIAL").AsDateTime(), m.FieldByName("DATA_FINAL").AsDateTime(),
        m.FieldByName("VERSAO_PGVAT").AsString(), EdtSalvarEmPGVAT->text().toStdString());
    if (!m.Editing()) m.Edit();
    // The run stored the stamp and the copy with the file itself: show them.
    if (gerado) RecarregaLinhaApuracao(m);
}

bool TF_ApuracaoIcmsIPIDetalhe::GerenciarExportacaoPGVAT(int idApuracaoIcms, int codigoEmpresa, TDateTime dataInicial,
                                                         TDateTime dataFinal, const std::string& versaoEFD,
                                                         const std::string& caminhoArquivo)
{
    if (codigoEmpresa <= 0) {
        MessageDlg("É necessário informar a empresa!", TMsgDlgType::Warning, mbOK);
        return false;
    }
    if (Trim(caminhoArquivo).empty()) {
        MessageDlg("Por favor especifique o arquivo antes de continuar.", TMsgDlgType::Warning, mbOK);
        return false;
    }
    // Only layout "01" opens the window. The comparison is on text, so "1" does not match.
    if (versaoEFD != "01") return false;
    auto janela = std::make_unique<TF_ExportacaoPGVAT>(nullptr, codigoEmpresa, idApuracaoIcms, dataInicial, dataFinal,
                                                       caminhoArquivo);
    // The callback takes a Variant, hence the wrapping of the plain id; it has to be set before
    // the window opens.
    janela->RegistrarArquivo = GravarArquivoApuracao(Variant(idApuracaoIcms), "PGVAT");
    janela->ShowModal();
    return janela->ArquivoGerado();
}

// The checks run from the widest to the most specific: inconsistencies, contingency notes, closing
// date, open production orders, then the accountant's e-mail. Edits are saved only once all of
// them pass, so a refused run leaves the row as the user had it.
void TF_ApuracaoIcmsIPIDetalhe::SpeedButton10Click()
{
    TQuery& m = Lista->MainTable;
    MainTable = &m;
    if (ExisteInconsistenciaFiscal("S")) {
        MessageDlg("Não é possível gerar o arquivo EFD. O período possui Notas \"Em Digitação\" e \"Em Processamento\" ! "
                   "Favor verificar as notas com problema, apurar e tentar novamente!",
                   TMsgDlgType::Warning, mbOK);
        return;
    }
    // Contingency notes do not block the file by themselves; the user may accept them. Anything
    // but Yes, including closing the question, ends the click.
    if (ExisteNotaContingencia() &&
        MessageDlg("Encontramos notas em Contingência no período não autorizadas! Deseja continuar? ",
                   TMsgDlgType::Confirmation, mbYes | mbNo) != mrYes)
        Abort();
    if (m.FieldByName("DATA_FECHAMENTO").IsNull()) {
        MessageDlg("Atenção! Para gerar o Arquivo EFD é necessário que a Apuração ICMS para este período esteja Fechada! "
                   "Por favor, verifique! ",
                   TMsgDlgType::Warning, mbOK);
        Abort();
    }
    // The date comes from the database server, so the clock of the workstation does not decide
    // whether the period is over. DateOf drops the time on both sides, so the comparison is
    // between whole days.
    TDateTime hoje = DateOf(DataHoraServidor());
    // The order check waits until the period has ended and applies only with Block K switched on.
    // For a period ending on 31 March it is skipped on 31 March and runs from 1 April.
    if (hoje > DateOf(m.FieldByName("DATA_FINAL").AsDateTime()) && m.FieldByName("GERA_BLOCO_K").AsInteger() == 1) {
        Q_ValidaOps.Close();
        // Finds orders planned in the period, not closed, whose production time has run out. An
        // order planned for 20 March on a line with 5 days is due on the 25th and is listed from
        // the 26th; a line without days counts as 0. Situation 'C' is excluded, and COALESCE keeps
        // orders with no situation in the list. The join from p to e widens the search to the
        // companies sharing cgc and inscricao_estadual with the period's company.
        Q_ValidaOps.SQL().SetText(
            "SELECT t.id_tabela_pcp || '-' || to_char(t.data_programacao, 'DD/MM/YYYY') AS op\n"
            "  FROM korvo_pcp.tabela_pcp t\n"
            "  JOIN korvo_pcp.linha_producao l ON l.id_linha_producao = t.id_linha_producao\n"
            "  JOIN korvo_fis.empresa e ON e.codigo_empresa = l.codigo_empresa\n"
            "  JOIN korvo_fis.empresa p ON p.codigo_empresa = :codigo_empresa\n"
            " WHERE t.data_programacao BETWEEN :data_inicial AND :data_final\n"
            "   AND t.data_fechamento IS NULL\n"
            "   AND t.data_programacao + COALESCE(l.dias_producao, 0) * interval '1 day' < :data\n"
            "   AND COALESCE(t.situacao, ' ') <> 'C'\n"
            "   AND e.cgc = p.cgc AND e.inscricao_estadual = p.inscricao_estadual\n"
            " ORDER BY t.data_programacao, t.id_tabela_pcp");
        Q_ValidaOps.ParamByName("data_inicial").SetValue(m.FieldByName("DATA_INICIAL").Value());
        Q_ValidaOps.ParamByName("data_final").SetValue(m.FieldByName("DATA_FINAL").Value());
        Q_ValidaOps.ParamByName("codigo_empresa").SetValue(m.FieldByName("CODIGO_EMPRESA").Value());
        Q_ValidaOps.ParamByName("data").SetDate(hoje);
        Q_ValidaOps.Open();
        std::string lista;
        int n = 0;
        for (Q_ValidaOps.First(); !Q_ValidaOps.Eof(); Q_ValidaOps.Next()) {
            if (!lista.empty()) lista += ", ";
            lista += Q_ValidaOps.FieldByName("OP").AsString();
            // Keeps the message readable: at most ten orders are named and the remaining rows are
            // not read.
            if (++n == 10) {
                lista += " e mais ...";
                break;
            }
        }
        Q_ValidaOps.Close();
        // The list doubles as the test: one order in it is enough to stop the run.
        if (!lista.empty()) {
            MessageDlg("Atenção! Para gerar o Arquivo EFD com a opção \"Gera Bloco K\" ativo é necessário que as Ordens de "
                       "Produção do Período da Apuração estejam Fechadas!\r OPs: " + lista,
                       TMsgDlgType::Error, mbOK);
            Abort();
        }
    }
    if (m.FieldByName("VERSAO_EFD").AsString() == "007") {
        // The office is checked first, because the e-mail query below needs its id, and the two
        // messages send the user to different places: the period's parameters or the entity's own
        // record.
        if (m.FieldByName("ID_ENTIDADE_ESCRITORIO").IsNull()) {
            MessageDlg("Atenção! Na versão 007 do EFD é obrigatório informar o email do contador e por isso tem que ser "
                       "preechido o campo \"Escritório Contabilidade\" na aba \"Parâmetros\"! Por favor, reabra a apuração e verifique! ",
                       TMsgDlgType::Warning, mbOK);
            Abort();
        }
        TQuery q("Data_Base");
        q.SQL().SetText("SELECT btrim(e.e_mail) AS e_mail FROM korvo_ven.entidade e WHERE e.id_entidade = :id_entidade");
        q.ParamByName("id_entidade").SetValue(m.FieldByName("ID_ENTIDADE_ESCRITORIO").Value());
        q.Open();
        // Covers both an id with no entity behind it and an entity whose e-mail is NULL, since
        // btrim of NULL stays NULL.
        if (q.IsEmpty() || q.FieldByName("E_MAIL").IsNull()) {
            MessageDlg("Atenção! Na versão 007 do EFD é obrigatório informar o email do contador! Por favor, verifique o "
                       "cadastro de entidade do contador informado nos Parâmetros! ",
                       TMsgDlgType::Warning, mbOK);
            Abort();
        }
    }
    // Same three steps as GravaPeriodoAntesDeGerar, placed after the checks; MainTable was already
    // set at the top of this method.
    if (m.Editing()) {
        m.Post();
        m.ApplyUpdates();
        m.CommitUpdates();
    }
    std::string caminho = EdtSalvarEmEFD->text().toStdString();
    const bool gerado = GerenciarExportacaoEFD(
        m.FieldByName("ID_APURACAO_ICMS").AsInteger(), m.FieldByName("CODIGO_EMPRESA").AsInteger(),
        m.FieldByName("GERA_BLOCO_1010_EFD_FISCAL").AsInteger(), m.FieldByName("DATA_INICIAL").AsDateTime(),
        m.FieldByName("DATA_FINAL").AsDateTime(), m.FieldByName("VERSAO_EFD").AsString(), caminho);
    // Edit mode comes back before the result is tested, so the row can be edited again whether or
    // not a file was made.
    if (!m.Editing()) m.Edit();
    // The run stored the stamp and the copy with the file itself: show them.
    if (!gerado) return;
    RecarregaLinhaApuracao(m);
}

// Chooses the generator by layout version and hands it the period. The return value is the
// generator's own answer, which the click handler uses to decide on the reload; false also covers
// a missing company or path.
bool TF_ApuracaoIcmsIPIDetalhe::GerenciarExportacaoEFD(int idApuracaoIcms, int codigoEmpresa, int geraBloco1010,
                                                       TDateTime dataInicial, TDateTime dataFinal,
                                                       const std::string& versaoEFD, const std::string& caminhoArquivo)
{
    if (codigoEmpresa <= 0) {
        MessageDlg("É necessário informar a empresa!", TMsgDlgType::Warning, mbOK);
        return false;
    }
    if (Trim(caminhoArquivo).empty()) {
        MessageDlg("Por favor especifique o arquivo antes de continuar.", TMsgDlgType::Warning, mbOK);
        return false;
    }
    const TAbreGeradorEFD* abre = GeradorEFD(versaoEFD);
    // Two things are tested: the lookup may return no entry, or an entry whose function is empty.
    // Calling an empty std::function would throw.
    if (!abre || !*abre) {
        // No generator of this layout is part of the module yet: say so and stamp nothing.
        MessageDlg("Não há gerador do arquivo EFD para a versão " + versaoEFD + " do leiaute.", TMsgDlgType::Warning, mbOK);
        Abort();
    }
    TEntradaEFD entrada;
    entrada.CodigoEmpresa = codigoEmpresa;
    entrada.IdApuracaoIcms = idApuracaoIcms;
    entrada.GeraBloco1010 = geraBloco1010;
    entrada.DataInicial = dataInicial;
    entrada.DataFinal = dataFinal;
    entrada.CaminhoArquivo = caminhoArquivo;
    // The accounting account is not among the parameters; it is read from the current period row,
    // so that row must belong to the period being exported.
    entrada.ContaContabil = Campo("CODIGO_CONTA_CONTABIL").Value();
    entrada.RegistrarArquivo = GravarArquivoApuracao(Variant(idApuracaoIcms), "EFD");
    return (*abre)(this, entrada);
}

// Builds the callback an export uses to hand over the finished text for storage under this period
// and file type. Id and type are captured by value on purpose: callers pass temporaries such as
// Variant(idApuracaoIcms) and a literal, which are gone by the time the export calls back. It does
// not capture this, so it does not depend on the form.
std::function<void(const std::string& conteudo)> TF_ApuracaoIcmsIPIDetalhe::GravarArquivoApuracao(
    const Variant& idApuracao, const std::string& tipo)
{
    return [idApuracao, tipo](const std::string& conteudo) { RegistraArquivoApuracao(idApuracao, tipo, conteudo); };
}

} // namespace korvo
