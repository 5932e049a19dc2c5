#pragma once
#include "core/DateTime.h"
#include "core/Variant.h"
#include "efd/engine/U_ArquivoEFD.h"
#include "efd/engine/U_LeiauteEFD.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace korvo {

class TQuery;
class TLoteClausulaIN;
class TPasseioEFD;

// What a generator receives from the period window.
struct TEntradaEFD {
    int CodigoEmpresa = 0;        // v_CodigoEmpresa
    int IdApuracaoIcms = 0;       // v_idApuracaoIcms
    int GeraBloco1010 = 0;        // v_geraBloco1010
    TDateTime DataInicial;        // v_DataInicial
    TDateTime DataFinal;          // v_DataFinal
    std::string CaminhoArquivo;   // v_caminhoArquivo
    Variant ContaContabil;        // vconta_contabil (Null when none)
    // The companies whose documents the file holds, where the layout's row
    // takes them from the window's list (MemoEmpresa); none: CodigoEmpresa alone.
    std::vector<int> Empresas;
    // Writes the period's stamp and stored copy of a finished file (its bytes);
    // committed only together with the file's placing.
    std::function<void(const std::string& conteudo)> RegistrarArquivo;
};

// The options the generator window's controls give a run.
struct TOpcoesEFD {
    int Finalidade = 0;               // cxRadioGroup1: 0 original, 1 substitute
    bool GerarBlocoH = false;         // CheckBox2
    bool EditarItensH010 = false;     // chkRegistroH010
    TDateTime DataBase;               // cxdDataBase
    int ValorUnitario = 0;            // cxRadioGroup2ValorUnitario
    double SeqTabelaPreco = 0;        // nSeq_TabelaPreco
    int OpcaoInclusao = 0;            // cxRadioGroup3: 0 system values, 1 last processing, 2 empty
    bool NaoIncluirInativos = true;   // chkItensInativos
    Variant CodigoContaContabil;      // DBEdtConta's number when an account was given

    // In 2.0.2, the items chosen in the window's selection grid: when the
    // choice is on, block H takes only these of the system's inventory.
    bool SelecaoDeItens = false;
    std::vector<std::string> ItensSelecionados;

    // Whether block H takes the stored (edited) inventory rows of the base
    // date; otherwise it takes the system's values.
    bool InventarioSalvoNoBlocoH() const { return EditarItensH010 && OpcaoInclusao != 0; }
};

// The record queries of one layout by name ("Q_Registro0000", ...): their
// SQL text, and an event that runs each time the query is about to open.
// Each block's definitions read the layout's row where a query differs
// between layouts, and whether the codes of block 0 are read from the
// staging table of the staged generator instead of the scratch-table keys.
class TCatalogoEFD {
public:
    using AntesDeAbrir = std::function<void(TQuery& query, class TGeradorEFD& gerador)>;

    explicit TCatalogoEFD(const TLeiauteEFD& leiaute = LinhaLeiauteEFD("019"), bool etapas = false)
        : leiaute_(&leiaute), etapas_(etapas) {}
    const TLeiauteEFD& Leiaute() const { return *leiaute_; }
    bool Etapas() const { return etapas_; }

    // A second definition of a name replaces the first (a test's copy may
    // replace a query on purpose); a layout's catalogue defines each once.
    void Definir(const std::string& nome, std::string sql, AntesDeAbrir antes = {});
    // The names defined more than once, as given, in the order replaced.
    const std::vector<std::string>& Redefinidas() const { return redefinidas_; }
    bool Contem(const std::string& nome) const;
    const std::string& Sql(const std::string& nome) const;  // EDatabaseError for an unknown name
    const AntesDeAbrir* Evento(const std::string& nome) const;
    // Every query's name (in capitals).
    std::vector<std::string> Nomes() const;

private:
    struct Consulta { std::string sql; AntesDeAbrir antes; };
    std::map<std::string, Consulta> consultas_;  // names in capitals
    std::vector<std::string> redefinidas_;
    const TLeiauteEFD* leiaute_;
    bool etapas_;
};

// The scratch-table keys whose lists the record queries read.
enum TChaveEFD : int {
    ChaveMateriais = 6,        // materials that records name (NUMERO)
    ChaveMateriaisSemNcm = 8,  // materials without NCM, for the inconsistencies (NUMERO)
    ChaveItensSemNcm = 9,      // item descriptions without NCM (CARACTER)
    ChaveProdutos = 10,        // products that records name (CARACTER)
    ChaveUnidades = 11,        // units that records name (CARACTER)
    ChaveParticipantes = 13,   // participants that records name (NUMERO or CARACTER)
    // The inventory items chosen for block H (CARACTER), with a row of NUMERO 0
    // and no item that says a choice is made; no row: every item.
    ChaveItensSelecionados = 17,
    ChaveItensConjuntos = 92,  // the joint items of K291 (CARACTER, with NUMERO the finished quantity)
};
// The select of one key's list in its column ("numero" or "caracter"): from
// korvo.clausula_in, or, in the staged generator's catalogue, from the codes
// its staged lines carry. std::logic_error for a key the staged lines do not carry.
std::string ListaDaChave(const TCatalogoEFD& c, TChaveEFD chave, const char* coluna);
// The joint items of key 92 with their finished quantities (columns codigo_produto, peso).
std::string ItensConjuntosComPeso(const TCatalogoEFD& c);

// The record queries of a layout code, built once; std::logic_error for a
// code without a layout row.
const TCatalogoEFD& CatalogoEFD(const std::string& codigoLeiaute, bool etapas = false);
// The record queries of layout code "019".
const TCatalogoEFD& CatalogoEFD019();

// One function per block fills the catalogue with that block's queries.
void DefinirConsultasBloco0(TCatalogoEFD& c);
void DefinirConsultasBlocoC(TCatalogoEFD& c);
void DefinirConsultasBlocoD(TCatalogoEFD& c);
void DefinirConsultasBlocoE(TCatalogoEFD& c);
void DefinirConsultasBlocosBGH1(TCatalogoEFD& c);
void DefinirConsultasBlocoK(TCatalogoEFD& c);

// How block K groups production orders into documents, by the period's
// tipo_doc_bloco_k: 0 the orders of a grouping merged into one document
// (its first start, its end once all are closed), otherwise each order with
// its own dates. The production queries (K230, K260, K290, K291) are in the
// catalogue once per grouping, each stated whole; a run opens its period's.
enum class TDocumentoK { PorAgrupamento, PorOrdem };
TDocumentoK DocumentoK(int tipoDocBlocoK);
std::string ConsultaProducaoK(const std::string& consulta, TDocumentoK documento);
void DefinirConsultasGeracao(TCatalogoEFD& c);  // the run's own queries (keys, checks, inconsistencies)

// What a run found, for the window that shows it to tell the user.
struct TResultadoEFD {
    bool ArquivoGerado = false;
    bool SemConfiguracao = false;  // the year's configuration is missing: nothing was written
    bool SemRegistro0000 = false;  // the period's 0000 query gives no row: nothing was written
    bool EmpresasDistintas = false;  // the listed companies are not one establishment: nothing was written
    bool Inconsistencias = false;  // Q_Inscricao, left open, has rows
    // What the file's start removed of an interrupted earlier run of the same
    // target, for the window to tell after the run's result; empty when none.
    std::string AvisoSobras;
};

// Why a list of companies is refused: its companies differ in CNPJ or state registration.
extern const char* const kMensagemEmpresasDistintas;

// What a run needs of the window that shows it, asked in the middle of the
// run; a run without a window (tests, the batch) asks nothing.
class TJanelaGeradorEFD {
public:
    virtual ~TJanelaGeradorEFD() = default;
    // The price table edit's exit step: leaves the chosen table in the
    // options, or aborts with the window's message.
    virtual void ResolverTabelaPreco() = 0;
    // Posts a pending edit of the inventory grid before block H reads its rows.
    virtual void PostarInventarioEditado() = 0;
};

// The kinds of code that block 0 must list because a record refers to them.
enum class TCodigoEFD { Participante, Produto, Material, Unidade };

// The generation engine of the current EFD ICMS/IPI layouts: it owns the
// record queries (each created once and kept, with its last parameters, for
// the generator's life), the file form and the working state of a run.
// A layout is its catalogue and its row of the layout table, never a subclass.
class TGeradorEFD {
public:
    explicit TGeradorEFD(const TCatalogoEFD& catalogo = CatalogoEFD019());
    virtual ~TGeradorEFD();
    TGeradorEFD(const TGeradorEFD&) = delete;
    TGeradorEFD& operator=(const TGeradorEFD&) = delete;

    TEntradaEFD Entrada;
    TOpcoesEFD Opcoes;

    // The record query of that name, created on first use.
    TQuery& Q(const std::string& nome);
    TArquivoEFD& Arquivo() { return arquivo_; }
    const TCatalogoEFD& Catalogo() const { return catalogo_; }
    const TLeiauteEFD& Leiaute() const { return catalogo_.Leiaute(); }
    // Whether the run's layout has that record.
    bool Tem(const std::string& registro) const;

    // The whole generation, without a dialog: keys, blocks 0 to 9, the file
    // closed and put in place. A failure goes to the caller with the
    // temporary file removed and an earlier file at the path as it was.
    virtual TResultadoEFD Executar();
    // Whether a run of this generator has put its file in place.
    bool ArquivoGerado = false;
    // Whether block C reads its big month streams on extra connections at
    // the same time (when the database gives them); the file is the same.
    bool LeituraParalela = true;

    // The window that shows this generator, when there is one (not owned).
    TJanelaGeradorEFD* Janela = nullptr;

    // Working state of a run (reset at its start).
    std::string v_inscricao_estadual;
    double TotalInventario = 0;
    std::string ContaInventario;      // the account the inventory's lines name, for 0500
    double UltimoDocumentoC197 = 0;
    std::string CodModPrimeiroC100;   // cod_mod of the first C100 row

    // Sends block C's month streams to readers beside the run's connection,
    // so that the server sorts them while blocks 0 and B are written; the
    // next BlocoC writes with them. Nothing when the run reads alone.
    void AnteciparBlocoC();
    // Blocks, in file order.
    virtual void Bloco0();
    virtual void BlocoB();
    virtual void BlocoC();
    virtual void BlocoD();
    virtual void BlocoE();
    virtual void BlocoG();
    virtual void BlocoH();
    virtual void BlocoK();
    virtual void Bloco1();

    // Code registrations run before block 0 is written.
    virtual void RegistrarCodigosInventario();  // participants, items and units of block H
    // The inventory query's parameters under the run's options (block H's rows,
    // and the rows the window of 2.0.2 offers to choose from).
    void ParametrosDoInventario(TQuery& q);
    virtual void RegistrarCodigosBlocoK();      // participants, items, units, documents of block K
    virtual void RegistrarCodigos1400();        // units of 1400
    virtual void RegistrarCodigos1601();        // participants of 1601
    virtual void RegistrarCodigosExportacao();  // participants and units of 1100, 1105, 1110
    virtual void RegistrarCodigosC160();        // participants of C160 and C113
    // Where the passes above put each code: scratch-table keys 13, 10, 6 and 11.
    virtual void RegistrarCodigo(TCodigoEFD tipo, const Variant& valor);
    // Runs a registration pass whose codes are written when it ends, one
    // insert per key (a round trip per code was most of a long pass's time);
    // none is written when the pass fails.
    void RegistrarEmLote(const std::function<void()>& registro);

    // Steps whose choices the layout's row gives.
    // Key 20, the file's companies (with key 1, where the row takes them from
    // a list); false when the listed companies are not one establishment.
    bool RegistrarEmpresasDoArquivo();
    TQuery& AbrirRegistro0000();                             // left open: later steps read its columns
    bool ProducaoNoBlocoK(int blocoKCompleto) const;         // whether K220 to K302 are written
    void RegistrarItemConjunto(const std::string& item, double quantidade);  // key 92, per K291 row
    virtual void RegistrarCodigosE113();        // participants and items of E113, from their own documents
    // The components of the items with standard consumption (0210), every level, for 0200 and 0190.
    void RegistrarComponentes();
    // Whether an item of that type gets its standard consumption (0210) in this period.
    bool TemConsumoPadrao(const std::string& tipoItem);
    TQuery& AbrirComponentes(const std::string& codigoProduto);  // Q_Registro0210 of one item

    // Asks the server to rebuild the period's production tables that block K reads.
    void gera_filhos_blocoK();

    // The state registration to list for a participant (the registration
    // choice), under the setting that asks to check registrations, read here
    // or given by a caller that read it once for many participants.
    std::string EscolherInscricao(const std::string& tipo, const std::string& origem, const std::string& uf,
                                  const std::string& inscricao, double idEntidade);
    std::string EscolherInscricao(const std::string& tipo, const std::string& origem, const std::string& uf,
                                  const std::string& inscricao, double idEntidade, bool validar);
    static bool ValidaInscricoes();

protected:
    // Writes every row of an open query and stores the record's count.
    void GravarTodos(TQuery& query, const std::function<void()>& filhos = {});

private:
    const TCatalogoEFD& catalogo_;
    TArquivoEFD arquivo_;
    std::map<std::string, std::unique_ptr<TQuery>> consultas_;
    std::unique_ptr<TLoteClausulaIN> lote_;  // the codes of the pass under way in RegistrarEmLote
    std::unique_ptr<TPasseioEFD> blocoC_;    // block C's walk, its streams sent ahead (ends before the queries)
};

} // namespace korvo
