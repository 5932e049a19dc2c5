/*
 * Prepares the database rows for tests of the GIA file and runs the window that generates it.
 * SetUp adds the shared states, cities and partners; a test then adds a company with Empresa, a
 * period with Periodo and notes with Nota and Item, parents before the rows that name their ids.
 * Gera or GeraNaJanela produces the file, after which Arquivo gives its lines and Mensagens the
 * dialogs shown. Texts are joined into the SQL as they are, so a quote in one must already be
 * doubled.
 */
#pragma once
// Small GIA fixtures on a fresh schema database: states with their GIA
// codes, cities, partners, and helpers for notes, items and periods.
#include "core/DateTime.h"
#include "declarations/windows/U_GeracaoGIA.h"
#include "support/Files.h"
#include "support/PgTest.h"
#include "ui/Dialogs.h"
#include "ui/Forms.h"

#include <QToolButton>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace korvo::test {

inline const std::string Z15 = "000000000000000";

// Blanks after a text up to the width (the text is short enough).
inline std::string Brancos(const std::string& texto, size_t largura)
{
    // The width counts characters and not UTF-8 bytes: "São" to width 5 gets two blanks although
    // it takes four bytes. A longer text would wrap the unsigned subtraction, hence the condition
    // above.
    return texto + std::string(largura - QString::fromStdString(texto).size(), ' ');
}

class GiaTest : public PgTest {
protected:
    // Its files, in a folder of its own.
    korvo::test::PastaTemporaria temporaria_;
    void SetUp() override
    {
        PgTest::SetUp();
        // Without a connection there is nothing to fill; arquivo stays empty, which TearDown
        // checks.
        if (!Conn()) return;
        // The dialog service is one object shared by all tests, so what an earlier one left is
        // dropped.
        DialogService::Instance().Reset();
        arquivo = temporaria_.Arquivo("gia_" + DbName() + ".txt");
        // A file left under this name must not be taken for the output of the test.
        std::remove(arquivo.c_str());
        Exec("INSERT INTO korvo_mat.estado (uf, nome, codigo_ibge, codigo_uf_gia, codigo_regiao_uf) VALUES"
             " ('SP', 'São Paulo', 35, '25', NULL), ('RJ', 'Rio de Janeiro', 33, '19', NULL),"
             " ('AM', 'Amazonas', 13, '04', NULL), ('MS', 'Mato Grosso do Sul', 50, '12', NULL),"
             " ('MT', 'Mato Grosso', 51, '13', NULL), ('GO', 'Goiás', 52, '09', 'DE'), ('PR', 'Paraná', 41, '18', NULL)");
        // The GIA codes vary on purpose of coverage: some cities have none, and those present have
        // four or five digits.
        Exec("INSERT INTO korvo_fin.cidade (id_cidade, nome, uf, codigo_municipio_ibge, codigo_gia) VALUES"
             " (1, 'São Paulo', 'SP', 3550308, '10031'), (2, 'Campinas', 'SP', 3509502, NULL),"
             " (3, 'Rio de Janeiro', 'RJ', 3304557, NULL), (4, 'Manaus', 'AM', 1302603, NULL),"
             " (5, 'Cuiabá', 'MT', 5103403, '00090'), (6, 'Goiânia', 'GO', 5208707, '0077'),"
             " (7, 'Campo Grande', 'MS', 5002704, NULL)");
        Exec("INSERT INTO korvo_fin.cep (cep, id_cidade) VALUES ('78000000', 5), ('01310100', 1)");
        // codigo_municipio matches codigo_municipio_ibge of the cities above. Only the Manaus
        // partner has a codigo_domicilio_tributario.
        Exec("INSERT INTO korvo_ven.entidade (id_entidade, codigo_entidade, nome, tipo_pessoa, cpf_cnpj, rg_inscricao, uf,"
             " codigo_municipio, codigo_domicilio_tributario) VALUES"
             " (1, 1, 'Cliente Paulista', 'J', '45.321.987/0001-84', '123456789110', 'SP', 3550308, NULL),"
             " (2, 2, 'Cliente Carioca', 'J', '33.214.567/0001-10', '87654321', 'RJ', 3304557, NULL),"
             " (3, 3, 'Cliente de Manaus', 'J', '04.123.456/0001-00', '041234567', 'AM', 1302603, 255),"
             " (4, 4, 'Cliente de Campinas', 'J', '61.222.333/0001-44', '244123456119', 'SP', 3509502, NULL),"
             " (5, 5, 'Fornecedor Goiano', 'J', '01.234.567/0001-89', '101234567', 'GO', 5208707, NULL),"
             " (6, 6, 'Cliente Sul-Mato-Grossense', 'J', '03.456.789/0001-10', '283333333', 'MS', 5002704, NULL)");
    }
    void TearDown() override
    {
        if (!arquivo.empty()) std::remove(arquivo.c_str());
        // Answers still queued must not reach the next test.
        DialogService::Instance().Reset();
        PgTest::TearDown();
    }
    // Extra columns and values go in pairs, in the same order, and each text starts with its own
    // comma, such as ", numero" with ", 12". The other helpers here follow the same rule.
    void Empresa(int codigo, const std::string& uf, const std::string& ie, const std::string& extraCols = "",
                 const std::string& extraVals = "")
    {
        Exec("INSERT INTO korvo_fis.empresa (codigo_empresa, razao_social, cgc, inscricao_estadual, uf" + extraCols +
             ") VALUES (" + std::to_string(codigo) + ", 'Empresa " + uf + " Teste Ltda', '11.222.333/0001-81', '" + ie +
             "', '" + uf + "'" + extraVals + ")");
    }
    // A closed principal period of November 2025.
    void Periodo(int id, int empresa, const std::string& extraCols = "", const std::string& extraVals = "")
    {
        Exec("INSERT INTO korvo_fis.apuracao_icms (id_apuracao_icms, codigo_empresa, tipo, data_inicial, data_final, ano, mes,"
             " data_fechamento, usuario_fechamento" + extraCols + ") VALUES (" + std::to_string(id) + ", " +
             std::to_string(empresa) + ", 'P', '2025-11-01', '2025-11-30', 2025, 11, '2025-12-05', 'KORVO'" + extraVals + ")");
    }
    // A note of one item: tipo 'S' output (dated by issue) or 'E' entry (dated by entry).
    void Nota(int id, int empresa, char tipo, int entidade, const std::string& data, int cfop, const std::string& itemCols,
              const std::string& itemVals, const std::string& notaCols = "", const std::string& notaVals = "")
    {
        // The id also serves as sequence and document number, so it is enough to tell the notes
        // apart in the output.
        const std::string n = std::to_string(id);
        Exec("INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, sequencial_nota, id_entidade,"
             " documento, data_emissao, data_saida_entrada" + notaCols + ") VALUES (" + n + ", " + std::to_string(empresa) +
             ", '" + std::string(1, tipo) + "', " + n + ", " + std::to_string(entidade) + ", " + n + ", '" + data + "', '" +
             data + "'" + notaVals + ")");
        // Takes item number 1; further items of the note are added with Item from number 2 on.
        Item(id, 1, cfop, itemCols, itemVals);
    }
    void Item(int nota, int numero, int cfop, const std::string& cols, const std::string& vals)
    {
        // cst_icms is already set to '000', so cols must not name it again or the INSERT fails.
        Exec("INSERT INTO korvo_nfe.item_nota (id_nota_fiscal, numero_item, cfop, cst_icms" + cols + ") VALUES (" +
             std::to_string(nota) + ", " + std::to_string(numero) + ", " + std::to_string(cfop) + ", '000'" + vals + ")");
    }
    // The launcher's values of a window: the company's November 2025 and the test's file.
    void Prepara(TF_GeracaoGIA& w, int empresa)
    {
        w.v_empresa = empresa;
        w.v_data_inicial = EncodeDate(2025, 11, 1);
        w.v_data_final = EncodeDate(2025, 11, 30);
        w.v_arquivo = arquivo;
    }
    // Runs a window's generation as the launcher does for a state other than MS and MT.
    void Gera(TF_GeracaoGIA& w, int empresa)
    {
        Prepara(w, empresa);
        // Calls the click handler directly, without showing the window.
        w.B_VisualizaClick(nullptr);
    }
    // The window shown as the launcher shows it for MS and MT; the script sets the options.
    void GeraNaJanela(TF_GeracaoGIA& w, int empresa, const std::function<void(TF_GeracaoGIA&)>& opcoes)
    {
        Prepara(w, empresa);
        // Runs inside ShowModal, so capturing by reference is sound: the call returns before the
        // locals go. The options are set before the click that reads them, and close() then ends
        // the modal loop.
        TForm::QueueModalScript([&](TForm&) {
            opcoes(w);
            w.B_Imprime->click();
            w.close();
        });
        w.ShowModal();
    }
    // Reads the file anew on each call, so it is called after the generation.
    std::vector<std::string> Arquivo() const { return Linhas(ReadFile(arquivo)); }
    std::vector<std::string> Mensagens() const
    {
        // Texts of the dialogs since the last reset, in the order shown.
        std::vector<std::string> r;
        for (const auto& d : DialogService::Instance().Shown()) r.push_back(d.text);
        return r;
    }
    std::string arquivo;
};

} // namespace korvo::test
