// Block C's documents with their items and summaries over a month of many
// documents (entries and exits of models 01, 55, 65, 1B and 04, with and
// without item lines, FCP, ST, DIFAL, reductions, single-phase fuel, several
// CST, CFOP and rate groups per document, a cancelled and a denied one), in
// layouts "019", "018", "016" and "015": the C170 and C190 lines that the
// month's streams write under each C100 line against the per-document
// queries that the streams replaced, and the totals against sums of the
// documents' own items added up here.
#include "GeradorEFDFixture.h"

#include "efd/engine/U_GeradorEFD_BlocoC_Mes.h"
#include "efd/engine/U_LeiauteEFD.h"
#include "efd/engine/U_RegistrosEFD.h"

#include <cstdlib>
#include <map>
#include <set>

using namespace korvo;

namespace {

// Sixty documents of November 2025 of company 1 (the last one without items)
// with four items each; numbers of 71001 on, so that the demo's stay apart.
const char* const kMes = R"SQL(
INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, id_entidade, modelo, serie, documento,
    data_emissao, data_saida_entrada, cod_sit, situacao_nfe, emitente, tipo_documento, categoria, registro_efd,
    gerar_registro_item, origem, chave_acesso, observacoes, forma_pagamento, modalidade_frete, valor_frete,
    valor_total, total_produtos, vlr_combate_pobreza_tot, possui_regime_especial)
SELECT 71000 + g, 1, CASE WHEN g % 2 = 0 THEN 'S' ELSE 'E' END, 1 + g % 10,
       (ARRAY['55', '01', '65', '1B', '04'])[1 + g % 5], '3', 71000 + g,
       TIMESTAMP '2025-11-02 09:00' + (g % 27) * INTERVAL '1 day',
       TIMESTAMP '2025-11-02 15:00' + (g % 27) * INTERVAL '1 day',
       CASE WHEN g % 17 = 0 THEN '02' WHEN g % 23 = 0 THEN '04' ELSE '00' END,
       CASE WHEN g % 17 = 0 THEN 'C' ELSE 'A' END,
       CASE WHEN g % 2 = 0 OR g % 7 = 1 THEN 'P' ELSE 'T' END, CASE WHEN g % 2 = 0 THEN '1' ELSE '0' END, 1, 'C100',
       CASE WHEN g % 3 = 0 THEN 0 ELSE 1 END, CASE WHEN g % 7 = 0 THEN 'FE' ELSE 'NFE' END,
       '3525111122233300018155003' || lpad(g::text, 9, '0') || lpad(g::text, 10, '0'),
       CASE WHEN g % 3 = 1 THEN 'Observação ' || g END, g % 2, g % 3, (g % 4) * 1.5,
       1000 + g * 1.01, 900 + g, CASE WHEN g % 4 = 0 THEN 3.33 ELSE 0 END, CASE WHEN g % 5 = 1 THEN 1 ELSE 0 END
  FROM generate_series(1, 60) g;
INSERT INTO korvo_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_material, descricao, unidade_medida,
    quantidade, valor_unitario, total_item, valor_contabil, valor_desconto, despesas_acessorias, cfop, cst_icms,
    cst_ipi, cst_pis, cst_cofins, base_calculo_icms, aliquota_icms, valor_icms, valor_reducao_base_calculo,
    base_calculo_icms_st, aliquota_icms_st, valor_icms_st, base_calculo_ipi, aliquota_ipi, vlr_ipi_item,
    base_calculo_pis, aliquota_pis, valor_pis, base_calculo_cofins, aliquota_cofins, valor_cofins,
    tributacao_monofasica, indice_mistura, vicmsmonoreten, base_desoneracao_icms, aliquota_desoneracao_icms,
    valor_desoneracao_icms, valor_fcp_st, valor_combate_pobreza, base_calculo_icms_diferencial,
    aliquota_icms_diferencial, valor_icms_diferencial)
SELECT 710000 + g * 10 + j, 71000 + g, CASE WHEN g % 6 = 0 THEN 5 - j ELSE j END, 1 + (g + j) % 5,
       CASE WHEN j = 2 THEN 'Peça de reposição ' ELSE 'Item ' END || g || '-' || j, 'UN',
       j * 1.2345, 10, 100 * j + g * 0.01, 100 * j + g * 0.01 + 1.11, j * 0.5, (g % 3) * 0.25,
       CASE WHEN g % 2 = 0 THEN (ARRAY[5102, 6102, 5405])[1 + (g + j) % 3]
            ELSE (ARRAY[1102, 2102, 1403])[1 + (g + j) % 3] END,
       (ARRAY['000', '010', '020', '060', '090', '053', '002'])[1 + (g * j) % 7], '50', '01', '01',
       100 * j, (ARRAY[18, 12, 7, 12.345])[1 + (g + j) % 4], round(j * (ARRAY[18, 12, 7, 12.345])[1 + (g + j) % 4], 2),
       CASE WHEN g % 4 = 1 THEN 10.10 * j ELSE 0 END,
       CASE WHEN (g + j) % 5 IN (1, 2) THEN 50 * j ELSE 0 END, 18,
       CASE WHEN (g + j) % 5 IN (0, 1, 2) THEN 9 * j ELSE 0 END,
       100 * j, CASE WHEN j % 2 = 1 THEN 10 ELSE 0 END, 3.3 * j,
       100 * j, 1.65, 1.65 * j, 100 * j, 7.6, 7.6 * j,
       CASE WHEN g % 8 = 0 AND j <= 2 THEN 1 WHEN g % 8 = 4 THEN 0 END,
       CASE WHEN g % 16 = 0 THEN 0.5 ELSE 0 END, CASE WHEN g % 8 = 0 AND j <= 2 THEN 2.22 * j ELSE 0 END,
       CASE WHEN g % 5 = 1 THEN 40 * j END, CASE WHEN g % 5 = 1 THEN 7.5 END, CASE WHEN g % 5 = 1 THEN 3 * j ELSE 0 END,
       CASE WHEN g % 4 = 2 THEN 1.11 * j ELSE 0 END, CASE WHEN g % 4 = 0 THEN 0.83 ELSE 0 END,
       CASE WHEN g % 9 = 1 THEN 100 * j END, CASE WHEN g % 9 = 1 THEN 6 END, CASE WHEN g % 9 = 1 THEN 6 * j ELSE 0 END
  FROM generate_series(1, 59) g, generate_series(1, 4) j;
)SQL";

// Hundredths of an amount as the file writes it ("1234,56").
int64_t Centesimos(const std::string& valor)
{
    const size_t virgula = valor.find(',');
    if (virgula == std::string::npos) return std::atoll(valor.c_str()) * 100;
    std::string decimais = valor.substr(virgula + 1) + "00";
    const int64_t inteiro = std::atoll(valor.substr(0, virgula).c_str());
    const int64_t fracao = std::atoll(decimais.substr(0, 2).c_str());
    return valor[0] == '-' ? inteiro * 100 - fracao : inteiro * 100 + fracao;
}

class BlocoCMes : public test::GeradorEFDDemo, public ::testing::WithParamInterface<const char*> {
protected:
    // The block's C100, C170 and C190 lines, in the file's order.
    std::vector<std::string> Gerar(const std::string& leiaute)
    {
        TGeradorEFD g(CatalogoEFD(leiaute));
        Prepara(g);
        g.BlocoC();
        std::vector<std::string> r;
        for (const std::string& l : Linhas(g))
            if (l.rfind("|C100|", 0) == 0 || l.rfind("|C170|", 0) == 0 || l.rfind("|C190|", 0) == 0) r.push_back(l);
        return r;
    }

    // The lines of one document's record by its per-document query.
    std::vector<std::string> DoDocumento(const TCatalogoEFD& c, const std::string& consulta, const std::string& reg,
                                         int64_t doc)
    {
        TQuery q;
        q.SQL().SetText(c.Sql(consulta));
        q.Params()[0].SetLargeInt(doc);
        q.Open();
        // Written as the file's writer writes a row of the record.
        std::vector<std::string> r;
        TArquivoEFD arquivo([](const std::string&, double) {}, [&](const std::string& l) { r.push_back(l); });
        arquivo.DefinirLeiaute(c.Leiaute());
        arquivo.Criar("");
        for (; !q.Eof(); q.Next()) {
            EXPECT_EQ(Trim(q.Fields(0).AsString()), reg);
            arquivo.GravarRegistro(q);
        }
        return r;
    }

    // Each document's key columns by its number, and the sums of its items
    // as the file writes them (with the single-phase rule from "017" on).
    struct TDocumento {
        int64_t id = 0;
        std::string oper, codSit;
        int gera = 0;
        std::string desc, outDa, ipi, bcIcms, pis, cofins;
        std::string doc, merc, frete;
        bool doLivro = false;  // VL_DOC is the items' book value, not the document's total
        int64_t contabil = 0;
    };
    std::map<std::string, TDocumento> Documentos(bool mono)
    {
        std::map<std::string, TDocumento> r;
        TQuery q;
        q.SQL().SetText(std::string(
            "SELECT nf.documento::text num, nf.id_nota_fiscal, nf.tipo_documento, nf.cod_sit, nf.gerar_registro_item,"
            " replace(round(sum(i.valor_desconto), 2)::text, '.', ',') vl_desc,"
            " replace(round(sum(i.despesas_acessorias), 2)::text, '.', ',') vl_out_da,"
            " replace(round(sum(i.vlr_ipi_item), 2)::text, '.', ',') vl_ipi,"
            " replace(round(sum(CASE WHEN :mono = 1 AND COALESCE(i.tributacao_monofasica, 0) <> 0 THEN 0"
            "   ELSE i.base_calculo_icms END), 2)::text, '.', ',') vl_bc_icms,"
            " replace(round(sum(round(i.valor_pis, 2)), 2)::text, '.', ',') vl_pis,"
            " replace(round(sum(round(i.valor_cofins, 2)), 2)::text, '.', ',') vl_cofins,"
            " (sum(i.valor_contabil) * 100)::bigint contabil,"
            " :mono = 1 AND nf.tipo_nota = 'E' AND nf.possui_regime_especial = 1"
            "   AND count(*) FILTER (WHERE i.cst_icms = '090' AND i.valor_desoneracao_icms > 0) > 0 do_livro,"
            " replace(round(sum(i.valor_contabil), 2)::text, '.', ',') vl_livro,"
            " replace(round(trunc(nf.valor_total, 2), 2)::text, '.', ',') vl_total,"
            " replace(round(sum(i.total_item), 2)::text, '.', ',') vl_merc,"
            " replace(round(nf.valor_frete, 2)::text, '.', ',') vl_frt"
            "  FROM korvo_nfe.nota_fiscal nf JOIN korvo_nfe.item_nota i ON i.id_nota_fiscal = nf.id_nota_fiscal"
            " WHERE nf.id_nota_fiscal BETWEEN 71001 AND 71060"
            " GROUP BY nf.id_nota_fiscal"));
        q.ParamByName("mono").SetInteger(mono ? 1 : 0);
        q.Open();
        for (; !q.Eof(); q.Next()) {
            TDocumento d;
            d.id = q.FieldByName("id_nota_fiscal").AsLargeInt();
            d.oper = q.FieldByName("tipo_documento").AsString();
            d.codSit = q.FieldByName("cod_sit").AsString();
            d.gera = q.FieldByName("gerar_registro_item").AsInteger();
            d.desc = q.FieldByName("vl_desc").AsString();
            d.outDa = q.FieldByName("vl_out_da").AsString();
            d.ipi = q.FieldByName("vl_ipi").AsString();
            d.bcIcms = q.FieldByName("vl_bc_icms").AsString();
            d.pis = q.FieldByName("vl_pis").AsString();
            d.cofins = q.FieldByName("vl_cofins").AsString();
            d.contabil = q.FieldByName("contabil").AsLargeInt();
            d.doLivro = q.FieldByName("do_livro").AsBoolean();
            d.doc = q.FieldByName(d.doLivro ? "vl_livro" : "vl_total").AsString();
            d.merc = q.FieldByName("vl_merc").AsString();
            d.frete = q.FieldByName("vl_frt").AsString();
            r[q.FieldByName("num").AsString()] = d;
        }
        return r;
    }
};

} // namespace

TEST_P(BlocoCMes, DocumentsItemsAndSummariesOfAMonthOfManyDocuments)
{
    Exec(kMes);
    const std::string leiaute = GetParam();
    const TCatalogoEFD& c = CatalogoEFD(leiaute);
    const TLeiauteEFD& l = c.Leiaute();
    // Older layouts write C170 and C190 under every document that has them.
    const bool porModelo = !l.Escolhe("C170", "sempre") && !l.Escolhe("C190", "sempre");
    const std::vector<std::string> linhas = Gerar(leiaute);
    const auto documentos = Documentos(l.Desde("017"));

    // Every line of the block in order: each C100 line, then the item and
    // summary lines that the per-document queries give for it.
    std::vector<std::string> esperadas;
    std::vector<std::string> ordem;  // the fixture's documents, as their C100 lines come
    std::map<std::string, int> c170PorDocumento;
    std::map<std::string, int64_t> oprPorDocumento;
    for (size_t i = 0; i < linhas.size(); ++i) {
        const std::string& linha = linhas[i];
        if (linha.rfind("|C100|", 0) != 0) continue;
        const std::vector<std::string> f = Campos(linha);
        auto d = documentos.find(f[7]);
        if (d == documentos.end()) continue;  // a demo document or an invalidated number
        esperadas.push_back(linha);
        ordem.push_back(f[7]);
        const std::string mod = f[4];
        const bool comItens = mod == "01" || mod == "1B" || mod == "04" || mod == "55";
        if (!porModelo || (comItens && d->second.gera == 1))
            for (const std::string& x : DoDocumento(c, "Q_RegistroC170", "C170", d->second.id)) {
                esperadas.push_back(x);
                ++c170PorDocumento[f[7]];
            }
        if (comItens || mod == "65" || !porModelo)
            for (const std::string& x : DoDocumento(c, "Q_RegistroC190", "C190", d->second.id)) {
                esperadas.push_back(x);
                oprPorDocumento[f[7]] += Centesimos(Campos(x)[4]);
            }
    }
    // The fixture's documents with the lines that follow each (the demo's own
    // documents are left to the other tests).
    std::vector<std::string> escritas;
    bool doMes = false;
    for (const std::string& x : linhas) {
        if (x.rfind("|C100|", 0) == 0) doMes = documentos.count(Campos(x)[7]) > 0;
        if (doMes) escritas.push_back(x);
    }
    ASSERT_EQ(escritas.size(), esperadas.size()) << leiaute;
    for (size_t i = 0; i < escritas.size(); ++i) ASSERT_EQ(escritas[i], esperadas[i]) << leiaute << " line " << i;

    // The documents with items, in the order of operation and id; the denied
    // one listed only by the layouts before "017".
    std::vector<std::pair<std::string, int64_t>> chaves;
    for (const auto& [num, d] : documentos)
        if (l.Desde("017") ? d.codSit != "04" : true) chaves.push_back({d.oper + "|" + std::to_string(100000 + d.id), d.id});
    std::sort(chaves.begin(), chaves.end());
    std::vector<std::string> esperadaOrdem;
    for (const auto& k : chaves) esperadaOrdem.push_back(std::to_string(k.second));
    EXPECT_EQ(ordem, esperadaOrdem) << leiaute;
    for (const std::string& x : linhas)  // a document without items has no C100 line
        EXPECT_FALSE(x.rfind("|C100|", 0) == 0 && Campos(x)[7] == "71060") << x;

    std::set<std::string> modelos;
    int comSt = 0, vazias = 0, doLivro = 0;
    std::string atual;
    int numItem = 0;
    for (const std::string& linha : linhas) {
        const std::vector<std::string> f = Campos(linha);
        if (f[0] == "C170") {
            // Items numbered from one in the item order of their document.
            EXPECT_EQ(f[1], std::to_string(++numItem)) << atual << " " << linha;
            continue;
        }
        if (f[0] != "C100") continue;
        atual = f[7];
        numItem = 0;
        auto it = documentos.find(f[7]);
        if (it == documentos.end()) continue;
        const TDocumento& d = it->second;
        modelos.insert(f[4]);
        if (d.codSit == "02" || d.codSit == "04") {
            // A void document: its dates and values blank.
            for (int k : {9, 10, 11, 13, 15, 20, 21}) EXPECT_EQ(f[k], "") << linha;
            ++vazias;
            continue;
        }
        EXPECT_EQ(f[11], d.doc) << linha;     // VL_DOC
        if (d.doLivro) ++doLivro;
        EXPECT_EQ(f[13], d.desc) << linha;    // VL_DESC
        EXPECT_EQ(f[15], d.merc) << linha;    // VL_MERC
        EXPECT_EQ(f[17], d.frete) << linha;   // VL_FRT
        EXPECT_EQ(f[19], d.outDa) << linha;   // VL_OUT_DA
        EXPECT_EQ(f[20], d.bcIcms) << linha;  // VL_BC_ICMS
        if (f[4] != "65") {
            EXPECT_EQ(f[24], d.ipi) << linha;  // VL_IPI
            EXPECT_EQ(f[25], d.pis) << linha;
            EXPECT_EQ(f[26], d.cofins) << linha;
            if (Centesimos(f[23]) != 0) ++comSt;
        }
        // The document's summaries add up to its items' operation value.
        if (oprPorDocumento.count(f[7])) {
            EXPECT_EQ(oprPorDocumento[f[7]], d.contabil) << linha;
        }
        if (c170PorDocumento.count(f[7])) {
            EXPECT_EQ(c170PorDocumento[f[7]], 4) << linha;
        }
    }
    EXPECT_EQ(modelos, (std::set<std::string>{"01", "04", "1B", "55", "65"})) << leiaute;
    EXPECT_GT(comSt, 0) << leiaute;
    EXPECT_GT(vazias, 0) << leiaute;
    // From "017" an input of the special regime with a desonerated 090 item.
    EXPECT_EQ(doLivro > 0, l.Desde("017")) << leiaute;
    EXPECT_FALSE(c170PorDocumento.empty());
    EXPECT_GT(oprPorDocumento.size(), c170PorDocumento.size()) << "documents with summaries but no items";
}

INSTANTIATE_TEST_SUITE_P(Leiautes, BlocoCMes, ::testing::Values("019", "018", "016", "015"));

namespace {

// The month's input items among many products of the table.
class BlocoCProdutoPrincipal : public test::GeradorEFDDemo {};

} // namespace

TEST_F(BlocoCProdutoPrincipal, InputItemsDoNotReadTheProductTableOncePerItem)
{
    // An input item is named by its material's principal product (the least
    // code among them), which block C looks up for each input item.
    Exec(kMes);
    Exec("INSERT INTO korvo_mat.material (codigo_material, nome, unidade_medida)"
         " SELECT 900000 + g, 'Material ' || g, 'UN' FROM generate_series(1, 3000) g;"
         "INSERT INTO korvo_ven.produto (codigo_produto, codigo_material, descricao, principal)"
         " SELECT 'P' || g, 900000 + g, 'Produto ' || g, 1 FROM generate_series(1, 3000) g;"
         "ANALYZE korvo_ven.produto");
    const int produtos = std::stoi(Scalar("SELECT count(*) FROM korvo_ven.produto"));
    // Inside the caller's transaction every stream is read on this connection,
    // whose reads of the transaction the server counts.
    Db().StartTransaction();
    TGeradorEFD g(CatalogoEFD("019"));
    Prepara(g);
    g.BlocoC();
    const int lidos = std::stoi(Scalar("SELECT seq_tup_read FROM pg_stat_xact_user_tables"
                                       " WHERE relid = 'korvo_ven.produto'::regclass"));
    const std::vector<std::string> linhas = Linhas(g);
    Db().Rollback();
    int entradas = 0;
    bool doMes = false;
    for (const std::string& l : linhas) {
        if (l.rfind("|C100|", 0) == 0) doMes = Campos(l)[1] == "0";
        if (doMes && l.rfind("|C170|", 0) == 0) ++entradas;
    }
    ASSERT_GT(entradas, 50);
    // The table read whole a few times for the block, not once per input item.
    EXPECT_LT(lidos, 10 * produtos) << entradas << " input items";
}

namespace {

// Documents of one item each at the edges of November 2025: in the month an
// input issued in October and entered in November (72001), an output of the
// last day's night (72003) and one of the first day's start (72010); outside
// it an input entered in December (72002), an output of December's first
// moment (72004), of October's last (72009), of another company (72005), of
// another record (72006), and an invalidated and a denied number (72007, 72008).
const char* const kBordasDoMes = R"SQL(
INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, id_entidade, modelo, serie, documento,
    data_emissao, data_saida_entrada, cod_sit, situacao_nfe, emitente, tipo_documento, categoria, registro_efd,
    gerar_registro_item, origem, valor_total, total_produtos)
SELECT 72000 + d.g, d.empresa, d.tipo, 1, '55', '3', 72000 + d.g, d.emissao, d.entrada, d.cod_sit, 'A',
       CASE d.tipo WHEN 'S' THEN 'P' ELSE 'T' END, CASE d.tipo WHEN 'S' THEN '1' ELSE '0' END, 1, d.registro,
       1, 'NFE', 100, 100
  FROM (VALUES (1, 1, 'E', TIMESTAMP '2025-10-28 10:00', TIMESTAMP '2025-11-03 08:00', '00', 'C100'),
               (2, 1, 'E', TIMESTAMP '2025-11-27 10:00', TIMESTAMP '2025-12-02 08:00', '00', 'C100'),
               (3, 1, 'S', TIMESTAMP '2025-11-30 23:30', TIMESTAMP '2025-11-30 23:30', '00', 'C100'),
               (4, 1, 'S', TIMESTAMP '2025-12-01 00:00', TIMESTAMP '2025-12-01 00:00', '00', 'C100'),
               (5, 20, 'S', TIMESTAMP '2025-11-10 10:00', TIMESTAMP '2025-11-10 10:00', '00', 'C100'),
               (6, 1, 'S', TIMESTAMP '2025-11-10 10:00', TIMESTAMP '2025-11-10 10:00', '00', 'C500'),
               (7, 1, 'S', TIMESTAMP '2025-11-10 10:00', TIMESTAMP '2025-11-10 10:00', '05', 'C100'),
               (8, 1, 'S', TIMESTAMP '2025-11-10 10:00', TIMESTAMP '2025-11-10 10:00', '04', 'C100'),
               (9, 1, 'S', TIMESTAMP '2025-10-31 23:59', TIMESTAMP '2025-11-01 08:00', '00', 'C100'),
               (10, 1, 'S', TIMESTAMP '2025-11-01 00:00', TIMESTAMP '2025-11-01 00:00', '00', 'C100'))
       d (g, empresa, tipo, emissao, entrada, cod_sit, registro);
INSERT INTO korvo_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_material, descricao, unidade_medida,
    quantidade, valor_unitario, total_item, valor_contabil, cfop, cst_icms, cst_ipi, cst_pis, cst_cofins,
    base_calculo_icms, aliquota_icms, valor_icms)
SELECT 720000 + g, 72000 + g, 1, 1, 'Item ' || g, 'UN', 1, 100, 100, 100,
       CASE WHEN g IN (1, 2) THEN 1102 ELSE 5102 END, '000', '50', '01', '01', 100, 18, 18
  FROM generate_series(1, 10) g;
)SQL";

class BlocoCDocumentosDoMes : public test::GeradorEFDDemo {
protected:
    // The documents of the test whose rows a month stream gives.
    std::set<int64_t> Documentos(const TCatalogoEFD& c, const std::string& consulta)
    {
        TQuery q;
        q.SQL().SetText(c.Sql(consulta + SufixoMes()));
        q.ParamByName("data_inicial").SetDate(EncodeDate(2025, 11, 1));
        q.ParamByName("data_final").SetDate(EncodeDate(2025, 11, 30));
        q.Open();
        std::set<int64_t> r;
        for (; !q.Eof(); q.Next())
            if (const int64_t id = q.FieldByName("DOC_ID_").AsLargeInt(); id > 72000 && id <= 72010) r.insert(id);
        return r;
    }
};

} // namespace

TEST_F(BlocoCDocumentosDoMes, ItemAndSummaryStreamsReadTheMonthsDocumentsAndNoOther)
{
    Exec(kBordasDoMes);
    const std::set<int64_t> doMes{72001, 72003, 72010};
    for (const char* leiaute : {"019", "016", "004"}) {
        const TCatalogoEFD& c = CatalogoEFD(leiaute);
        EXPECT_EQ(Documentos(c, "Q_RegistroC170"), doMes) << leiaute;
        EXPECT_EQ(Documentos(c, "Q_RegistroC190"), doMes) << leiaute;
    }
}
