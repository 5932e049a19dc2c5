/*
 * Builds, when the library loads, five lists that tell which type, and for the slip and print
 * fields which dataset column, belongs to each field of the registration JSON. The constant tables
 * go through porColuna or porCampo into lists on the heap, which the global pointers own. The
 * static object carga drives both ends: its constructor fills the pointers and its destructor
 * frees the lists. Other code can read the pointers only between those two moments; before and
 * after they are null.
 */
#include "slips/engine/UDeDadosParaJSON.h"

namespace korvo {

// A null constant is set before any constructor of a static object runs, so this initialization
// cannot wipe out the lists that carga creates.
TMapaColunasJSON* MapaCamposTitulo = nullptr;
TMapaColunasJSON* MapaCamposImpressao = nullptr;
TMapaColunasJSON* MapaCamposCedente = nullptr;
TMapaColunasJSON* MapaCamposConta = nullptr;
TMapaColunasJSON* MapaCamposConvenio = nullptr;

namespace {

struct Coluna {
    const char* dataset;
    const char* api;
    TJSONTipoCampo tipo;
};

// The first name becomes both the key and the source column, the second the JSON field: the VALOR
// row is stored under the key VALOR and feeds TituloValor as money. Names are copied as written,
// letter case included, and the list keeps the order of the rows.
const Coluna kTitulo[] = {
    {"LOCAL_PAGAMENTO", "TituloLocalPagamento", tpString},
    {"CONTA_CORRENTE_DEFAULT", "CedenteContaNumero", tpString},
    {"DIGITO_CONTA_CORRENTE_DEFAULT", "CedenteContaNumeroDV", tpString},
    {"ID_ESPECIE_COBRANCA", "CedenteConvenioNumero", tpString},
    {"CODIGO_BANCO", "CedenteContaCodigoBanco", tpString},
    {"CNPJ_CLIENTE", "SacadoCPFCNPJ", tpString},
    {"EMAIL_FINANCEIRO", "SacadoEmail", tpString},
    {"ENDERECO_NUMERO_PLUGBOLETO", "SacadoEnderecoNumero", tpString},
    {"BAIRRO", "SacadoEnderecoBairro", tpString},
    {"CEP", "SacadoEnderecoCep", tpString},
    {"CIDADE", "SacadoEnderecoCidade", tpString},
    {"COMPLEMENTO_CEDENTE", "SacadoEnderecoComplemento", tpString},
    {"ENDERECO", "SacadoEnderecoLogradouro", tpString},
    {"SacadoEnderecoPais", "SacadoEnderecoPais", tpString},
    {"UF", "SacadoEnderecoUf", tpString},
    {"NOME_CLIENTE", "SacadoNome", tpString},
    {"SacadoTelefone", "SacadoTelefone", tpString},
    {"SacadoCelular", "SacadoCelular", tpString},
    {"DATA_EMISSAO", "TituloDataEmissao", tpString},
    {"DATA_VENCIMENTO", "TituloDataVencimento", tpString},
    {"NUMERO_TITULO_BANCO", "TituloNossoNumero", tpString},
    {"NUMERO_TITULO", "TituloNumeroDocumento", tpString},
    {"VALOR", "TituloValor", tpMoney},
    {"ACEITE_COBRANCA", "TituloAceite", tpString},
    {"TituloDocEspecie", "TituloDocEspecie", tpString},
    {"", "TituloCodDesconto", tpString},
    {"DATA_DESCONTO", "TituloDataDesconto", tpString},
    {"DESCONTO", "TituloValorDescontoTaxa", tpString},
    {"", "TituloCodDesconto2", tpString},
    {"", "TituloDataDesconto2", tpString},
    {"", "TituloValorDescontoTaxa2", tpString},
    {"", "TituloCodigoJuros", tpString},
    {"", "TituloDataJuros", tpString},
    {"", "TituloValorJuros", tpString},
    {"TituloCodigoMulta", "TituloCodigoMulta", tpString},
    {"TituloDataMulta", "TituloDataMulta", tpString},
    {"MULTA", "TituloValorMultaTaxa", tpString},
    {"CODIGO_PROTESTO", "titulocodprotesto", tpString},
    {"DIAS_PROTESTO", "TituloPrazoProtesto", tpString},
    {"", "TituloCodBaixaDevolucao", tpString},
    {"", "TituloPrazoBaixa", tpString},
    {"", "TituloSacadorAvalista", tpString},
    {"", "TituloSacadorAvalistaEndereco", tpString},
    {"", "TituloSacadorAvalistaCidade", tpString},
    {"", "TituloSacadorAvalistaCEP", tpString},
    {"", "TituloSacadorAvalistaUF", tpString},
    {"", "TituloInscricaoSacadorAvalista", tpString},
    {"", "TituloEmissaoBoleto", tpString},
    {"", "TituloCategoria", tpString},
    {"", "TituloPostagemBoleto", tpString},
    {"", "TituloCodEmissaoBloqueto", tpString},
    {"", "TituloOutrosAcrescimos", tpString},
    {"", "TituloInformacoesAdicionais", tpString},
    {"", "TituloInstrucoes", tpString},
    {"", "TituloParcela", tpString},
    {"", "TituloVariacaoCarteira", tpString},
    {"", "TituloCodigoReferencia", tpString},
    {"", "TituloTipoCobranca", tpString},
    {"hibrido", "hibrido", tpBoolean},
};

const Coluna kImpressao[] = {{"TIPO_IMPRESSAO_PLUGBOLETO", "TipoImpressao", tpInteger}};

// For the tables whose key is the JSON field itself, so a row has no dataset column to give.
struct Campo {
    const char* api;
    TJSONTipoCampo tipo;
};

const Campo kCedente[] = {
    {"CedenteRazaoSocial", tpString},        {"CedenteNomeFantasia", tpString},
    {"CedenteCPFCNPJ", tpString},            {"CedenteEnderecoLogradouro", tpString},
    {"CedenteEnderecoNumero", tpString},     {"CedenteEnderecoComplemento", tpString},
    {"CedenteEnderecoBairro", tpString},     {"CedenteEnderecoCEP", tpString},
    {"CedenteEnderecoCidadeIBGE", tpString}, {"CedenteTelefone", tpString},
    {"CedenteEmail", tpString},
};

const Campo kConta[] = {
    {"ContaCodigoBanco", tpString},        {"ContaAgencia", tpString},       {"ContaAgenciaDV", tpString},
    {"ContaNumero", tpString},             {"ContaNumeroDV", tpString},      {"ContaTipo", tpString},
    {"ContaCodigoBeneficiario", tpString}, {"ContaCodigoEmpresa", tpString}, {"ContaValidacaoAtiva", tpBoolean},
    {"ContaImpressaoAtualizada", tpBoolean},
};

const Campo kConvenio[] = {
    {"ConvenioNumero", tpString},          {"ConvenioDescricao", tpString},
    {"ConvenioCarteira", tpString},        {"ConvenioEspecie", tpString},
    {"ConvenioPadraoCNAB", tpString},      {"ConvenioReiniciarDiariamente", tpBoolean},
    {"ConvenioNumeroRemessa", tpString},   {"ConvenioUtilizaVan", tpBoolean},
    {"Conta", tpInteger},                  {"ConvenioDensidaDeRemessa", tpInteger},
    {"ConvenioApiId", tpString},           {"ConvenioApiKey", tpString},
    {"ConvenioApiSecret", tpString},       {"ConvenioEstacao", tpString},
    {"ConvenioNossoNumeroBanco", tpBoolean},
};

// Taking the array by reference lets the compiler work out N, so a table can grow without a length
// or an end mark; a plain pointer would not compile here.
template <size_t N>
TMapaColunasJSON* porColuna(const Coluna (&cols)[N])
{
    auto* l = new TMapaColunasJSON;
    // The item owns its object through a unique_ptr and so can be moved but not copied, which is
    // why the list is filled row by row with temporaries.
    for (const auto& c : cols) l->push_back({c.dataset, std::make_unique<TDeDadosParaJSON>(c.dataset, c.api, c.tipo)});
    return l;
}

template <size_t N>
TMapaColunasJSON* porCampo(const Campo (&campos)[N])
{
    auto* l = new TMapaColunasJSON;
    // The field name goes into the key, and the table gives the object only its type. Code that
    // walks these lists has to take the name from Chave, not from the object.
    for (const auto& c : campos) l->push_back({c.api, std::make_unique<TDeDadosParaJSON>("", "", c.tipo)});
    return l;
}

// Its constructor reads only constant tables, which are ready before any static object is built,
// so it does not depend on the order of other files.
struct CargaDaBiblioteca {
    CargaDaBiblioteca() { CriarMapasColunasJSON(); }
    ~CargaDaBiblioteca()
    {
        // The loop goes over the addresses of the globals, because LiberarMapaColunasJSON sets the
        // pointer it receives to null; a loop over copies would leave the globals pointing at
        // freed lists.
        for (TMapaColunasJSON** l : {&MapaCamposTitulo, &MapaCamposImpressao, &MapaCamposCedente, &MapaCamposConta,
                                     &MapaCamposConvenio})
            LiberarMapaColunasJSON(*l);
    }
} carga;

} // namespace

// Assigns each pointer without looking at its old value, so existing lists must be freed with
// LiberarMapaColunasJSON before another call.
void CriarMapasColunasJSON()
{
    MapaCamposTitulo = porColuna(kTitulo);
    MapaCamposImpressao = porColuna(kImpressao);
    MapaCamposCedente = porCampo(kCedente);
    MapaCamposConta = porCampo(kConta);
    MapaCamposConvenio = porCampo(kConvenio);
}

// Takes the pointer by reference so that it can clear the caller's own variable. A null list
// returns at once, which also makes a second call for the same list do nothing.
void LiberarMapaColunasJSON(TMapaColunasJSON*& Lista)
{
    if (!Lista) return;
    for (auto& item : *Lista) {
        try {
            item.Objeto.reset();
        } catch (...) {
            // One bad item must not keep the others.
        }
    }
    // The objects are already gone here; this frees the keys and the list itself.
    delete Lista;
    Lista = nullptr;
}

} // namespace korvo
