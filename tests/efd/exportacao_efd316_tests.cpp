// The generator of layout code "018" beside the "019" one: the demo's March
// 2024 and periods around the turn of 2024 written whole, and blocks D and K
// of the demo's November, where the older layout differs.
#include "ConfereEFD.h"
#include "EfdBlocosTeste.h"

#include "efd/windows/U_DespachoEFD.h"
#include "efd/windows/U_ExportacaoEFD316.h"
#include "ui/Dialogs.h"
#include "ui/Forms.h"

#include <QToolButton>

#include <functional>
#include <map>
#include <regex>
#include <set>

using namespace korvo;

namespace {

// The demo's company as the windows name it after their own captions.
const std::string kEmpresa = " - (01) Comercial Exemplo de Alimentos Ltda - CNPJ: 11.222.333/0001-81";

const TDateTime kMarco = EncodeDate(2024, 3, 1);
const TDateTime kFimMarco = EncodeDate(2024, 3, 31);

class EfdLeiaute018 : public test::EfdBlocosTeste {
protected:
    void SetUp() override
    {
        EfdBlocosTeste::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        LimpaClausulaIN(20);  // each run fills it with the companies of its layout
        DialogService::Instance().Reset();
    }
    void TearDown() override
    {
        DialogService::Instance().Reset();
        TForm::ClearModalScripts();
        EfdBlocosTeste::TearDown();
    }

    std::vector<std::string> LeArquivo()
    {
        std::vector<std::string> linhas;
        const std::string texto = test::ReadFile(caminho_);
        size_t ini = 0;
        for (size_t fim; (fim = texto.find("\r\n", ini)) != std::string::npos; ini = fim + 2)
            linhas.push_back(texto.substr(ini, fim - ini));
        return linhas;
    }

    // A whole run of one layout's generator over a period of company 1.
    std::vector<std::string> GeraArquivo(const TCatalogoEFD& leiaute, int idApuracao, TDateTime ini, TDateTime fim)
    {
        TGeradorEFD g(leiaute);
        g.Entrada.CodigoEmpresa = 1;
        g.Entrada.IdApuracaoIcms = idApuracao;
        g.Entrada.DataInicial = ini;
        g.Entrada.DataFinal = fim;
        g.Entrada.CaminhoArquivo = caminho_;
        EXPECT_TRUE(g.Executar().ArquivoGerado);
        return LeArquivo();
    }

    // The demo's November as the period window hands it over.
    static void Novembro(TGeradorEFD& g)
    {
        g.Entrada.CodigoEmpresa = 1;
        g.Entrada.IdApuracaoIcms = 2;
        g.Entrada.DataInicial = EncodeDate(2025, 11, 1);
        g.Entrada.DataFinal = EncodeDate(2025, 11, 30);
    }

    // A closed period of company 1 without documents of its own.
    void Periodo(int id, const char* ini, const char* fim)
    {
        Exec(std::string("INSERT INTO korvo_fis.apuracao_icms (id_apuracao_icms, codigo_empresa, tipo, data_inicial, "
                         "data_final, ano, mes, nome_contador, cpf_contador, crc_contador, id_entidade_escritorio, "
                         "data_fechamento) VALUES (") +
             std::to_string(id) + ", 1, 'P', '" + ini + "', '" + fim + "', 2024, 1, 'Carlos Contador', '11144477735', "
             "'SP123456/O-1', 8, '2024-02-10')");
    }

    static int Quantos(const std::vector<std::string>& linhas, const std::string& reg,
                       const std::function<bool(const std::vector<std::string>&)>& filtro = {})
    {
        int n = 0;
        for (const std::string& l : DoRegistro(linhas, reg))
            if (!filtro || filtro(Campos(l))) ++n;
        return n;
    }
};

} // namespace

// The two catalogues are built from the same definitions: a query differs
// between the layouts only where the older layout has a difference of its own.
TEST_F(EfdLeiaute018, TheQueriesDifferOnlyWhereTheLayoutsDo)
{
    const TCatalogoEFD& c018 = CatalogoEFD018();
    const TCatalogoEFD& c019 = CatalogoEFD019();
    EXPECT_EQ(&c018.Leiaute(), LeiauteEFD("018"));
    EXPECT_EQ(c018.Nomes(), c019.Nomes());
    std::set<std::string> diferentes;
    for (const std::string& nome : c019.Nomes())
        if (c018.Sql(nome) != c019.Sql(nome)) diferentes.insert(nome);
    const std::set<std::string> esperadas = {
        "QR_EMPRESAINSCRICAO",    // the company set, compared trimmed
        "Q_INVENTARIOSISTEMA",    // the inventory over the same set
        "Q_REGISTRO0000",         // COD_VER by the period's start
        "Q_REGISTRO0200",         // the DIPAM items as 1400 takes them
        "Q_REGISTRO1400",         // CT-e and freight documents of an existing order category
        "Q_REGISTRO1601",         // the operator's entity alone
        "Q_REGISTRO1710",         // contingency inputs of the whole CNPJ
        "Q_REGISTROC100",         // FCP of inputs without FCP-ST
        "Q_REGISTROC191",         // no FCP-ST lines of inputs
        "Q_REGISTROD100",         // no substitute CT-e, no foreign city code
        "Q_REGISTROK235_DESOSSA", "Q_REGISTROK235_MIUDOS", "Q_REGISTROK235_TENDAL",
        "Q_REGISTROK265_DESOSSA", "Q_REGISTROK265_TENDAL",  // positive consumption only
        "Q_REGISTROK292_MIUDOS",  // the offal per joint item
        "Q_INSCRICAO",            // intermediaries of card receipts only
    };
    EXPECT_EQ(diferentes, esperadas);
}

// The demo's November written in both layouts: each file passes the content
// check, and they have the same lines except in the records whose queries the
// layouts state apart, the codes of block 0 those records name, COD_VER and the counts.
TEST_F(EfdLeiaute018, TheSameMonthInBothLayouts)
{
    Apurar();
    Exec("UPDATE korvo_fis.apuracao_ipi SET saldo_credor_periodo_anterior = 30, valor_saida = 3098, "
         "valor_entrada = 2489, saldo_credor_transportar = 0, imposto_recolher = 574 WHERE id_apuracao_ipi = 2");
    // The ST's payment fields as "Fechar" asks for them (obligations E250 admits).
    Exec("UPDATE korvo_fis.apuracao_icms_st SET id_tabela_obrigacao_icms = CASE WHEN uf = 'SP' THEN 3 ELSE 9 END, "
         "codigo_receita_efd = '100099', data_vencimento_recolher = '2025-12-09' WHERE id_apuracao_icms = 2");
    const TDateTime ini = EncodeDate(2025, 11, 1), fim = EncodeDate(2025, 11, 30);
    const std::string bruto018 = (GeraArquivo(CatalogoEFD018(), 2, ini, fim), test::ReadFile(caminho_));
    const std::string bruto019 = (GeraArquivo(CatalogoEFD019(), 2, ini, fim), test::ReadFile(caminho_));
    const test::TConferenciaEFD c018 = test::ConfereEFD(bruto018, "018"), c019 = test::ConfereEFD(bruto019, "019");
    EXPECT_TRUE(c018.Erros().empty()) << c018.Relatorio();
    EXPECT_TRUE(c019.Erros().empty()) << c019.Relatorio();

    // The records whose query the catalogues state apart.
    std::set<std::string> podemDiferir = {"0000", "0150", "0190", "0200", "0400", "0450", "0460", "9900", "9990", "9999"};
    for (const std::string& nome : CatalogoEFD019().Nomes()) {
        if (CatalogoEFD018().Sql(nome) == CatalogoEFD019().Sql(nome) || nome.rfind("Q_REGISTRO", 0) != 0) continue;
        podemDiferir.insert(nome.substr(10, 4));
    }
    for (const TRegistroEFD& r : RegistrosEFD())
        if (r.Codigo.substr(1) == "990") podemDiferir.insert(r.Codigo);
    auto porRegistro = [](const test::TConferenciaEFD& c) {
        std::map<std::string, std::multiset<std::string>> r;
        for (const test::TLinhaEFD& l : c.Linhas()) {
            std::string linha;
            for (const std::string& campo : l.campos) linha += campo + "|";
            r[l.Reg()].insert(linha);
        }
        return r;
    };
    const auto l018 = porRegistro(c018), l019 = porRegistro(c019);
    std::set<std::string> registros;
    for (const auto& [reg, linhas] : l018) registros.insert(reg);
    for (const auto& [reg, linhas] : l019) registros.insert(reg);
    for (const std::string& reg : registros) {
        if (podemDiferir.count(reg)) continue;
        const auto a = l018.find(reg), b = l019.find(reg);
        EXPECT_TRUE(a != l018.end() && b != l019.end() && a->second == b->second) << reg;
    }
    EXPECT_EQ(c018.Linhas().front().Campo(2), "018");
    EXPECT_EQ(c019.Linhas().front().Campo(2), "019");
}

// The period window's launcher finds the "018" window for the demo's March
// 2024; the window runs the file of the layout.
TEST_F(EfdLeiaute018, TheLayoutCodeOpensItsOwnWindow)
{
    RegistraGeradoresEFD();
    const TAbreGeradorEFD* abre = GeradorEFD("018");
    ASSERT_NE(abre, nullptr);
    std::string nome, titulo;
    TForm::QueueModalScript([&](TForm& f) {
        auto* janela = dynamic_cast<TF_ExportacaoEFD316*>(&f);
        nome = f.objectName().toStdString();
        titulo = f.windowTitle().toStdString();
        if (janela) {
            DialogService::Instance().QueueAnswer(mrNo);
            janela->B_Imprime->click();
        }
        f.close();
    });
    TEntradaEFD e;
    e.CodigoEmpresa = 1;
    e.IdApuracaoIcms = 8000;
    e.DataInicial = kMarco;
    e.DataFinal = kFimMarco;
    e.CaminhoArquivo = caminho_;
    EXPECT_TRUE((*abre)(nullptr, e));
    EXPECT_EQ(nome, "F_ExportacaoEFD316");
    EXPECT_EQ(titulo, "Escrituração Fiscal Digital - V. 3.1.6" + kEmpresa);
    const auto linhas = LeArquivo();
    ASSERT_FALSE(linhas.empty());
    EXPECT_EQ(Campos(linhas.front())[1], "018");
    EXPECT_EQ(linhas.back(), "|9999|" + std::to_string(linhas.size()) + "|");
}

// The version of the layout follows the period's start: 2024 on "018", before "017".
TEST_F(EfdLeiaute018, TheVersionFollowsThePeriodsStart)
{
    struct Caso {
        int id;
        const char* ini;  // a period of its own; null: the demo's March
        const char* fim;
        TDateTime dataInicial, dataFinal;
        const char* versao;
    };
    const Caso casos[] = {
        {8100, "2023-12-31", "2023-12-31", EncodeDate(2023, 12, 31), EncodeDate(2023, 12, 31), "017"},
        {8101, "2024-01-01", "2024-01-31", EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 31), "018"},
        {8000, nullptr, nullptr, kMarco, kFimMarco, "018"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.id);
        if (c.ini) Periodo(c.id, c.ini, c.fim);
        const auto linhas = GeraArquivo(CatalogoEFD018(), c.id, c.dataInicial, c.dataFinal);
        ASSERT_FALSE(linhas.empty());
        EXPECT_EQ(Campos(linhas.front())[1], c.versao);
    }
}

// The demo's March written by both generators: what the older layout writes
// otherwise, and what it reads otherwise.
TEST_F(EfdLeiaute018, TheMarchOfTheDemoBesideTheNewerLayout)
{
    // A second establishment of the same CNPJ and state registration, kept with trailing blanks.
    Exec("INSERT INTO korvo_fis.empresa (codigo_empresa, razao_social, cgc, tipo_pessoa, inscricao_estadual, uf, cep) "
         "VALUES (8000, 'Comercial Exemplo de Alimentos Ltda - Filial', '11222333000181 ', 'J', '110042490114  ', 'SP', "
         "'01310100')");
    Exec("INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, sequencial_nota, id_entidade, "
         "modelo, serie, documento, data_emissao, data_saida_entrada, chave_acesso, situacao_nfe, cod_sit, emitente, "
         "tipo_documento, categoria, modalidade_frete, valor_total, cnpj_cpf_dest) VALUES (8010, 8000, 'S', 8010, 1, "
         "'55', '1', 901, '2024-03-20 10:00', '2024-03-20 11:00', '35240311222333000181550010000009011000090011', 'A', "
         "'00', 'P', '1', 1, 0, 225.00, '45321987000184')");
    Exec("INSERT INTO korvo_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_material, codigo_produto, "
         "descricao, ncm, unidade_medida, quantidade, valor_unitario, total_item, valor_contabil, cfop, cst_icms, "
         "cst_ipi, cst_pis, cst_cofins, base_calculo_icms, aliquota_icms, valor_icms) VALUES (8010, 8010, 1, 1, 'P001', "
         "'Arroz tipo 1 5kg', '10063021', 'PCT', 10, 22.50, 225.00, 225.00, 5101, '000', '53', '01', '01', 225.00, 18, "
         "40.50)");

    const auto l018 = GeraArquivo(CatalogoEFD018(), 8000, kMarco, kFimMarco);
    EXPECT_EQ(Scalar("SELECT string_agg(numero::text, ',' ORDER BY numero) FROM korvo.clausula_in WHERE chave = 20"),
              "1,8000");
    const auto l019 = GeraArquivo(CatalogoEFD019(), 8000, kMarco, kFimMarco);

    struct Caso {
        const char* diferenca;
        std::function<std::string(const std::vector<std::string>&)> valor;
        const char* em018;
        const char* em019;
    };
    auto numDoc = [](const char* num) {
        return [num](const std::vector<std::string>& c) { return c[7] == num; };
    };
    const Caso casos[] = {
        {"the version", [](const auto& l) { return Campos(l.front())[1]; }, "018", "018"},
        {"a document of the establishment with blanks in its registration",
         [&](const auto& l) { return std::to_string(Quantos(l, "C100", numDoc("901"))); }, "1", "0"},
        {"the company's own documents", [&](const auto& l) { return std::to_string(Quantos(l, "C100")); }, "4", "3"},
        {"the FCP-ST of an input without FCP total", [&](const auto& l) { return std::to_string(Quantos(l, "C191")); },
         "0", "1"},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(c.valor(l018), c.em018) << c.diferenca;
        EXPECT_EQ(c.valor(l019), c.em019) << c.diferenca;
    }
    EXPECT_EQ(l018.back(), "|9999|" + std::to_string(l018.size()) + "|");
}

// An output CT-e substituting another, to a foreign city: the older layout
// knows neither the substitute type nor the referenced key, and writes the
// city's own code.
TEST_F(EfdLeiaute018, TransportDocumentsOfTheOlderLayout)
{
    Exec("INSERT INTO korvo_mat.estado (uf, nome) VALUES ('EX', 'Exterior')");
    Exec("INSERT INTO korvo_fin.cidade (id_cidade, nome, uf, codigo_municipio_ibge) VALUES (8000, 'Assunção', 'EX', 9900001)");
    Exec("INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, sequencial_nota, id_entidade, "
         "modelo, serie, documento, data_emissao, data_saida_entrada, situacao_nfe, cod_sit, emitente, tipo_documento, "
         "registro_efd, categoria, modalidade_frete, valor_total) VALUES "
         "(8020, 1, 'S', 8020, 2, '57', '1', 7101, '2025-11-10 08:00', '2025-11-10 09:00', 'A', '00', 'P', '1', 'D100', "
         "1, 0, 1000)");
    Exec("INSERT INTO korvo_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, descricao, unidade_medida, "
         "quantidade, valor_unitario, total_item, valor_contabil, cfop, cst_icms, base_calculo_icms, aliquota_icms, "
         "valor_icms) VALUES (8020, 8020, 1, 'Frete', 'UN', 1, 1000, 1000, 1000, 7358, '041', 0, 0, 0)");
    Exec("INSERT INTO korvo_fis.cte (id_cte, codigo_empresa, sequencial_nota_saida, chave_acesso, tipo_cte, "
         "id_cte_substituido, chave_acesso_referenciado, id_cidade_inicio_prestacao, id_cidade_fim_prestacao) VALUES "
         "(8000, 1, 8019, '35251111222333000181570010000071001000000011', 0, NULL, NULL, 1, 8000), "
         "(8001, 1, 8020, '35251111222333000181570010000071011000000012', 3, 8000, "
         "'35251111222333000181570010000071001000000011', 1, 8000)");
    struct Caso {
        const char* campo;
        size_t indice;  // REG is 0
        const char* em018;
        const char* em019;
    };
    const Caso casos[] = {
        {"TP_CT-e", 12, "0", "3"},
        {"CHV_CTE_REF", 13, "", "35251111222333000181570010000071001000000011"},
        {"COD_MUN_ORIG", 23, "3550308", "3550308"},
        {"COD_MUN_DEST", 24, "9900001", "9999999"},
    };
    TGeradorEFD j018(CatalogoEFD018());
    Novembro(j018);
    j018.RegistrarEmpresasDoArquivo();
    const auto d018 = DoRegistro(Gerar(j018, [](TGeradorEFD& g) { g.BlocoD(); }), "D100");
    InsereClausulaIN(20, Variant(1));
    TGeradorEFD g019;
    const auto d019 = DoRegistro(Gerar(g019, [](TGeradorEFD& g) { g.BlocoD(); }), "D100");
    auto doc = [](const std::vector<std::string>& d100) {
        for (const std::string& l : d100)
            if (Campos(l)[8] == "7101") return Campos(l);
        ADD_FAILURE() << "no D100 of the CT-e";
        return std::vector<std::string>(25);
    };
    const auto c018 = doc(d018), c019 = doc(d019);
    ASSERT_EQ(c018.size(), 25u);
    ASSERT_EQ(c019.size(), 25u);
    for (const Caso& c : casos) {
        EXPECT_EQ(c018[c.indice], c.em018) << c.campo;
        EXPECT_EQ(c019[c.indice], c.em019) << c.campo;
    }
}

// Block K of the demo's November under the older layout's rules.
class EfdBlocoK018 : public EfdLeiaute018 {
protected:
    void Opcoes(int completo, int tipoDoc)
    {
        Exec("UPDATE korvo_fis.apuracao_icms SET bloco_k_completo = " + std::to_string(completo) +
             ", tipo_doc_bloco_k = " + std::to_string(tipoDoc) + " WHERE id_apuracao_icms = 2");
    }
    template <class TGerador>
    std::vector<std::string> BlocoK(TGerador& g)
    {
        return Gerar(g, [](TGeradorEFD& x) {
            x.RegistrarCodigosBlocoK();
            x.BlocoK();
        });
    }
    std::vector<std::string> BlocoK018()
    {
        TGeradorEFD j(CatalogoEFD018());
    Novembro(j);
        j.RegistrarEmpresasDoArquivo();
        auto linhas = BlocoK(j);
        LimpaClausulaIN(20);
        return linhas;
    }
    std::vector<std::string> BlocoK019()
    {
        InsereClausulaIN(20, Variant(1));
        TGeradorEFD g;
        auto linhas = BlocoK(g);
        LimpaClausulaIN(20);
        return linhas;
    }
    // Offal of the joint items' yield groups, which overlap on cattle: rice
    // of cattle and pigs, beans of cattle; two cattle and one pig slaughtered
    // on 11 November, within the joint production's 10 to 12.
    void Miudos()
    {
        Exec("INSERT INTO korvo_mat.material (codigo_material, nome, unidade_medida, tipo_item_efd) VALUES "
             "(8200, 'Suíno vivo', 'KG', '01')");
        Exec("INSERT INTO korvo_pec.especie_abate (codigo_especie, descricao, codigo_material_recebimento) VALUES "
             "(8200, 'Bovino', 3), (8201, 'Suíno', 8200)");
        Exec("INSERT INTO korvo_pcp.grupo_rendimento (codigo_grupo_rendimento, descricao) VALUES "
             "(8200, 'Miúdos do arroz'), (8201, 'Miúdos do feijão')");
        Exec("INSERT INTO korvo_pcp.grupo_rendimento_especie (codigo_grupo_rendimento, codigo_especie) VALUES "
             "(8200, 8200), (8200, 8201), (8201, 8200)");
        Exec("UPDATE korvo_ven.produto SET codigo_grupo_rendimento = CASE codigo_produto WHEN 'P018' THEN 8200 "
             "ELSE 8201 END WHERE codigo_produto IN ('P018', 'P019')");
        Exec("INSERT INTO korvo_pec.lote_abate (id_lote_abate, id_linha_producao, codigo_especie, data_abate, situacao) "
             "VALUES (8200, 1, 8200, '2025-11-11 08:00', 'F'), (8201, 1, 8201, '2025-11-11 09:00', 'F')");
        Exec("INSERT INTO korvo_pec.carcaca_pesagem (id_carcaca_pesagem, id_lote_abate, peso) VALUES "
             "(8200, 8200, 150), (8201, 8200, 150), (8202, 8201, 60)");
    }
    // The finished quantity of each production document.
    static std::map<std::string, std::string> Encerradas(const std::vector<std::string>& linhas)
    {
        std::map<std::string, std::string> r;
        for (const std::string& l : DoRegistro(linhas, "K230")) r[Campos(l)[3]] = Campos(l)[5];
        return r;
    }
};

// The simplified layout keeps production out of the file and out of block 0.
TEST_F(EfdBlocoK018, TheSimplifiedLayoutWritesOnlyTheStock)
{
    Opcoes(2, 0);
    EXPECT_EQ(BlocoK018(), (std::vector<std::string>{
                               "|K001|0|", "|K010|0|", "|K100|01112025|30112025|",
                               "|K200|30112025|P001|2000,000|0||", "|K200|30112025|P002|1300,000|0||",
                               "|K200|30112025|P004|320,000|0||", "|K200|30112025|P004|100,000|1|6|", "|K990|8|"}));
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo.clausula_in WHERE chave IN (14, 15, 92)"), "0");
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo.clausula_in WHERE chave = 10 AND caracter = 'P007'"), "0");
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo.log_korvo WHERE observacao LIKE 'Q_RegistroK235_DESOSSA%'"), "0");

    LimpaClausulaIN(2);
    const auto l019 = BlocoK019();
    EXPECT_EQ(Quantos(l019, "K230"), 1) << "the newer layout writes production with the simplified layout";
}

// A leftover lot is no finished production of its order: a document takes its
// orders' lots less their leftovers, the month's orders merged (order 2's 40
// less its 2 left over, with order 1's 100) or each order apart, in "018" as in "019".
TEST_F(EfdBlocoK018, LeftoversAreNoFinishedProduction)
{
    struct Caso {
        int tipoDoc;
        std::map<std::string, std::string> em018, em019;
    };
    const Caso casos[] = {
        {0, {{"1-202511", "138,000"}}, {{"1-202511", "138,000"}}},
        {1, {{"1-20251103", "100,000"}, {"1-20251120", "38,000"}}, {{"1-20251103", "100,000"}, {"1-20251120", "38,000"}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tipoDoc);
        Opcoes(0, c.tipoDoc);
        EXPECT_EQ(Encerradas(BlocoK018()), c.em018);
        EXPECT_EQ(Encerradas(BlocoK019()), c.em019);
    }
}

// Key 92 holds the joint production's items alone; the consumption of the
// items reads them by their code as before.
TEST_F(EfdBlocoK018, JointProductionItemsWithoutQuantities)
{
    Opcoes(0, 0);
    const auto l018 = BlocoK018();
    EXPECT_EQ(Scalar("SELECT string_agg(caracter || ':' || COALESCE(numero::text, '-'), ',' ORDER BY caracter) "
                     "FROM korvo.clausula_in WHERE chave = 92"),
              "P018:-,P019:-");
    EXPECT_EQ(DoRegistro(l018, "K292"), (std::vector<std::string>{"|K292|M24|6,000|"}));
}

// The offal of joint production is read per item of the document with the
// item's own finished quantity, so cattle appear under each of the two
// items; the newer layout reads it once over all the items of key 92.
TEST_F(EfdBlocoK018, JointOffalPerItemOfTheDocument)
{
    Opcoes(0, 0);
    Miudos();
    // Rice, 30: 2 and 1 carcasses x 30 / (30 produced + 360 of carcasses);
    // beans, 20: 2 x 20 / (20 + 300).
    const std::vector<std::string> em018{"|K292|M24|6,000|", "|K292|M8200|0,077|", "|K292|P003|0,154|",
                                         "|K292|P003|0,125|"};
    const std::vector<std::string> em019{"|K292|M24|6,000|", "|K292|M8200|0,077|", "|K292|P003|0,279|"};
    const auto l018 = BlocoK018();
    EXPECT_EQ(DoRegistro(l018, "K292"), em018);
    EXPECT_EQ(Scalar("SELECT string_agg(DISTINCT caracter, ',') FROM korvo.clausula_in WHERE chave = 15 "
                     "AND caracter IN ('P003', 'M8200')"),
              "M8200,P003");
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo.clausula_in WHERE chave = 6 AND numero = 8200"), "1");
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo.clausula_in WHERE chave = 10 AND caracter = 'P003'"), "2");
    EXPECT_EQ(Scalar("SELECT numero FROM korvo.clausula_in WHERE chave = 2 AND caracter = 'K292'"), "4");
    ASSERT_FALSE(l018.empty());
    EXPECT_EQ(l018.back(), "|K990|" + std::to_string(l018.size()) + "|");

    LimpaClausulaIN(2);
    LimpaClausulaIN(92);
    EXPECT_EQ(DoRegistro(BlocoK019(), "K292"), em019);
}

// The offal of an order is kept only with a consumption above 0.
TEST_F(EfdBlocoK018, OrderOffalOnlyAboveZero)
{
    Miudos();
    struct Caso {
        double peso;
        size_t em018, em019;
    };
    const Caso casos[] = {{30, 2, 2}, {0, 0, 2}, {-30, 0, 2}};
    TGeradorEFD j018(CatalogoEFD018());
    Novembro(j018);
    j018.RegistrarEmpresasDoArquivo();
    TGeradorEFD g019;
    auto linhas = [](TGeradorEFD& g, double peso) {
        TQuery& q = g.Q("Q_RegistroK235_MIUDOS");
        q.Close();
        q.ParamByName("data_inicial").SetDate(EncodeDate(2025, 11, 10));
        q.ParamByName("data_final").SetDate(EncodeDate(2025, 11, 12));
        q.ParamByName("codigo_produto").SetString("P018");
        q.ParamByName("peso_produzido").SetValue(Variant(peso));
        q.Open();
        size_t n = 0;
        for (; !q.Eof(); q.Next()) ++n;
        return n;
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.peso);
        EXPECT_EQ(linhas(j018, c.peso), c.em018);
        InsereClausulaIN(20, Variant(1));
        EXPECT_EQ(linhas(g019, c.peso), c.em019);
        LimpaClausulaIN(20);
    }
}

// The intermediaries without an entity: the older layout lists only card
// receipts (a receipt paid twice by card once), not the receipts of payment
// forms integrated with the automation.
TEST_F(EfdLeiaute018, IntermediariesOfCardReceiptsOnly)
{
    Exec("INSERT INTO korvo_ven.categoria_pedido (categoria, descricao, cnpj_intermediador) VALUES "
         "(8300, 'Venda por marketplace', '11.444.777/0001-61')");
    Exec("INSERT INTO korvo_pdv.cartao_tarifa (id_cartao_tarifa, id_entidade_operadora) VALUES (8300, NULL)");
    Exec("INSERT INTO korvo_pdv.forma_pagamento (id_forma_pagamento, descricao, cnpj_pagamento, integra_automacao) VALUES "
         "(8300, 'Cartão', NULL, 0), (8301, 'Carteira digital', '27.865.757/0001-02', 1)");
    Exec("INSERT INTO korvo_pdv.cupom (id_cupom, numero_cupom, codigo_empresa, data_emissao, situacao, tipo_emissao_nfce, "
         "categoria) VALUES (8300, 301, 1, '2025-11-10 10:00', 'A', 1, 8300), (8301, 302, 1, '2025-11-10 11:00', 'A', 1, 1), "
         "(8302, 303, 1, '2025-11-11 10:00', 'A', 1, 8300)");
    Exec("INSERT INTO korvo_pdv.cupom_recebimento (id_cupom_recebimento, id_cupom, id_forma_pagamento, id_cartao_tarifa, "
         "valor) VALUES (8300, 8300, 8300, 8300, 10), (8301, 8301, 8301, NULL, 10), (8302, 8302, 8300, 8300, 10), "
         "(8303, 8302, 8300, 8300, 5)");
    auto lista = [](TGeradorEFD& g) {
        TQuery& q = g.Q("Q_Inscricao");
        q.Close();
        q.ParamByName("data_inicial").SetDate(EncodeDate(2025, 11, 1));
        q.ParamByName("data_final").SetDate(EncodeDate(2025, 11, 30));
        q.Open();
        std::vector<std::string> r;
        for (; !q.Eof(); q.Next())
            if (q.FieldByName("RELATORIO").AsString() == "CNPJ do Intermediador sem Cadastro de Entidade")
                r.push_back(q.FieldByName("CODIGO").AsString() + "|" + q.FieldByName("NOME").AsString() + "|" +
                            q.FieldByName("CONTADOR").AsString());
        return r;
    };
    TGeradorEFD j018(CatalogoEFD018());
    Novembro(j018);
    j018.RegistrarEmpresasDoArquivo();
    EXPECT_EQ(lista(j018), (std::vector<std::string>{"301|11.444.777/0001-61|1", "303|11.444.777/0001-61|1"}));
    InsereClausulaIN(20, Variant(1));
    TGeradorEFD g019;
    EXPECT_EQ(lista(g019), (std::vector<std::string>{"301|11.444.777/0001-61|1", "302|27.865.757/0001-02|1",
                                                     "303|11.444.777/0001-61|1"}));
}

// Block 1 of the demo's November: a card receipt whose operator has no
// entity, a cancelled contingency purchase of an establishment of the same
// CNPJ under another state registration, and a CT-e of an order category
// that no longer exists.
TEST_F(EfdLeiaute018, Block1OfTheOlderLayout)
{
    Exec("UPDATE korvo_fis.empresa SET gerar_registro_1601 = 1 WHERE codigo_empresa = 1");
    Exec("INSERT INTO korvo_pdv.cartao_tarifa (id_cartao_tarifa, id_entidade_operadora) VALUES (8100, NULL)");
    Exec("INSERT INTO korvo_pdv.forma_pagamento (id_forma_pagamento, descricao, cnpj_pagamento) "
         "VALUES (8100, 'Cartão de débito', '10.203.040/0001-94')");
    Exec("INSERT INTO korvo_pdv.cupom (id_cupom, codigo_empresa, data_emissao, situacao, tipo_emissao_nfce, categoria) "
         "VALUES (8100, 1, '2025-11-10 10:00', 'A', 1, 1)");
    Exec("INSERT INTO korvo_pdv.cupom_recebimento (id_cupom_recebimento, id_cupom, id_forma_pagamento, id_cartao_tarifa, "
         "valor) VALUES (8100, 8100, 8100, 8100, 100)");

    Exec("INSERT INTO korvo_nfe.parametro_contingencia (id_parametro_contingencia, codigo_empresa, forma_emissao, "
         "numero_autorizacao) VALUES (8100, 1, '2', 'AUT-1')");
    Exec("UPDATE korvo_nfe.nota_fiscal SET forma_emissao = '2', id_parametro_contingencia = 8100 "
         "WHERE id_nota_fiscal IN (9, 10, 11, 12)");
    Exec("UPDATE korvo_nfe.nota_fiscal SET situacao_nfe = 'C' WHERE id_nota_fiscal = 10");
    Exec("INSERT INTO korvo_fis.empresa (codigo_empresa, razao_social, cgc, tipo_pessoa, inscricao_estadual, uf) "
         "VALUES (8001, 'Comercial Exemplo - Depósito', '11222333000181', 'J', '110042490999', 'SP')");
    Exec("INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, sequencial_nota, id_entidade, "
         "modelo, serie, documento, data_emissao, data_saida_entrada, situacao_nfe, cod_sit, emitente, tipo_documento, "
         "registro_efd, categoria, modalidade_frete, valor_total, forma_emissao, id_parametro_contingencia) VALUES "
         "(8100, 8001, 'E', 8100, 7, '55', '1', 1012, '2025-11-12 08:00', '2025-11-12 09:00', 'C', '02', 'P', '0', "
         "'C100', 1, 9, 50, '2', 8100)");

    Exec("UPDATE korvo_fis.apuracao_icms SET gera_bloco_1400 = 1 WHERE id_apuracao_icms = 2");
    Exec("INSERT INTO korvo_fis.parametro_livros (codigo_empresa) SELECT 1 WHERE NOT EXISTS "
         "(SELECT 1 FROM korvo_fis.parametro_livros WHERE codigo_empresa = 1)");
    Exec("INSERT INTO korvo_fis.parametro_dipam (id_parametro_dipam, id_parametro_livro, tipo_categoria, categoria, "
         "codigo_ipm) SELECT 8100, id_parametro_livro, 'S', 99, 'SPFRETE01' FROM korvo_fis.parametro_livros "
         "WHERE codigo_empresa = 1");
    Exec("INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, sequencial_nota, id_entidade, "
         "modelo, serie, documento, data_emissao, data_saida_entrada, situacao_nfe, cod_sit, emitente, tipo_documento, "
         "registro_efd, categoria, modalidade_frete, valor_total) VALUES "
         "(8101, 1, 'S', 8101, 2, '57', '1', 7201, '2025-11-14 08:00', '2025-11-14 09:00', 'A', '00', 'P', '1', 'D100', "
         "99, 0, 1000)");
    Exec("INSERT INTO korvo_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, descricao, unidade_medida, "
         "quantidade, valor_unitario, total_item, valor_contabil, cfop, cst_icms) VALUES "
         "(8101, 8101, 1, 'Frete', 'UN', 1, 1000, 1000, 1000, 5353, '041')");
    Exec("INSERT INTO korvo_fis.cte (id_cte, codigo_empresa, sequencial_nota_saida, tipo_cte, id_cidade_inicio_prestacao, "
         "id_cidade_fim_prestacao) VALUES (8100, 1, 8101, 0, 1, 2)");

    struct Caso {
        const char* registro;
        std::vector<std::string> em018, em019;
    };
    const Caso casos[] = {
        {"1601", {"|1601|||100,00|0,00|100,00|"}, {"|1601|8||100,00|0,00|100,00|"}},
        {"1710", {"|1710|1010|1010|", "|1710|1012|1012|"}, {"|1710|1010|1010|"}},
        {"1400", {}, {"|1400|SPFRETE01|3550308|1000,00|"}},
    };
    TGeradorEFD j018(CatalogoEFD018());
    Novembro(j018);
    j018.RegistrarEmpresasDoArquivo();
    const auto l018 = Gerar(j018, [](TGeradorEFD& g) { g.Bloco1(); });
    LimpaClausulaIN(2);
    InsereClausulaIN(20, Variant(1));
    TGeradorEFD g019;
    const auto l019 = Gerar(g019, [](TGeradorEFD& g) { g.Bloco1(); });
    for (const Caso& c : casos) {
        EXPECT_EQ(DoRegistro(l018, c.registro), c.em018) << c.registro;
        EXPECT_EQ(DoRegistro(l019, c.registro), c.em019) << c.registro;
    }
}

// The consumption of the month's baskets (3 to 5 November) with a deboning
// and a hanging quarter of no weight, and the withdrawal of a reprocessing
// order of the same item: the older layout leaves the weightless ones out,
// and neither layout counts the reprocessing's withdrawal in K235 (it is
// that order's K265 line).
TEST_F(EfdBlocoK018, ConsumptionWithoutWeightOrOfReprocessing)
{
    Opcoes(0, 0);
    Exec("INSERT INTO korvo_pec.pesagem_desossa (id_pesagem_desossa, id_linha_producao, data_pesagem, "
         "codigo_produto_grupo, codigo_produto_materia_prima, peso) VALUES "
         "(8100, 1, '2025-11-04 09:00', 'P007', 'P001', 0), (8101, 1, '2025-11-04 10:00', 'P007', 'P002', 10)");
    Exec("INSERT INTO korvo_pcp.quarteio (id_quarteio, id_linha_producao, data_producao, codigo_produto, "
         "codigo_produto_especie, peso) VALUES (8100, 1, '2025-11-04 11:00', 'P007', 'P004', 0)");
    Exec("INSERT INTO korvo_mat.requisicao (id_requisicao, id_ordem_producao, codigo_almoxarifado, data_requisicao) "
         "VALUES (8100, 5, 1, '2025-11-04 08:00')");
    Exec("INSERT INTO korvo_mat.item_requisicao (id_item_requisicao, id_requisicao, codigo_material, quantidade) "
         "VALUES (8100, 8100, 4, 3)");
    struct Caso {
        const char* consumo;
        const char* item;
        int em018, em019;
    };
    const Caso casos[] = {
        {"deboning of no weight", "P001", 0, 1},
        {"deboning with weight", "P002", 1, 1},
        {"hanging quarters of no weight", "P004", 0, 1},
        {"withdrawal of the reprocessing order", "M4", 0, 0},
    };
    const auto l018 = BlocoK018();
    LimpaClausulaIN(2);
    const auto l019 = BlocoK019();
    auto doItem = [](const char* item) {
        return [item](const std::vector<std::string>& c) { return c[2] == item; };
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(Quantos(l018, "K235", doItem(c.item)), c.em018) << c.consumo;
        EXPECT_EQ(Quantos(l019, "K235", doItem(c.item)), c.em019) << c.consumo;
    }
}
