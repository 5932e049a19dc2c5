#include "efd/engine/U_GeradorEFD.h"
#include "core/Exceptions.h"
#include "core/Strings.h"
#include "db/Query.h"
#include "efd/engine/U_PasseioEFD.h"
#include "efd/engine/U_RegistrosEFD.h"
#include "frame/dados/U_RotinasBanco.h"

#include <stdexcept>

namespace korvo {

void TCatalogoEFD::Definir(const std::string& nome, std::string sql, AntesDeAbrir antes)
{
    if (!consultas_.insert_or_assign(UpperCaseAscii(nome), Consulta{std::move(sql), std::move(antes)}).second)
        redefinidas_.push_back(nome);
}

bool TCatalogoEFD::Contem(const std::string& nome) const { return consultas_.count(UpperCaseAscii(nome)) > 0; }

const std::string& TCatalogoEFD::Sql(const std::string& nome) const
{
    auto it = consultas_.find(UpperCaseAscii(nome));
    if (it == consultas_.end()) throw EDatabaseError("Consulta " + nome + " não definida");
    return it->second.sql;
}

const TCatalogoEFD::AntesDeAbrir* TCatalogoEFD::Evento(const std::string& nome) const
{
    auto it = consultas_.find(UpperCaseAscii(nome));
    return it == consultas_.end() || !it->second.antes ? nullptr : &it->second.antes;
}

std::vector<std::string> TCatalogoEFD::Nomes() const
{
    std::vector<std::string> nomes;
    for (const auto& [nome, consulta] : consultas_) nomes.push_back(nome);
    return nomes;
}

const TCatalogoEFD& CatalogoEFD(const std::string& codigoLeiaute, bool etapas)
{
    // Built on first use, on the user-interface thread, and kept for the program's life.
    static std::map<std::pair<std::string, bool>, std::unique_ptr<TCatalogoEFD>> catalogos;
    auto& c = catalogos[{codigoLeiaute, etapas}];
    if (!c) {
        auto novo = std::make_unique<TCatalogoEFD>(LinhaLeiauteEFD(codigoLeiaute), etapas);
        DefinirConsultasGeracao(*novo);
        DefinirConsultasBloco0(*novo);
        DefinirConsultasBlocoC(*novo);
        DefinirConsultasBlocoD(*novo);
        DefinirConsultasBlocoE(*novo);
        DefinirConsultasBlocosBGH1(*novo);
        DefinirConsultasBlocoK(*novo);
        // Two definitions of a name would leave the later one in force unseen.
        if (!novo->Redefinidas().empty())
            throw std::logic_error("Consulta " + novo->Redefinidas().front() + " definida duas vezes");
        c = std::move(novo);
    }
    return *c;
}

const TCatalogoEFD& CatalogoEFD019() { return CatalogoEFD("019"); }

namespace {

// Where the staged lines keep each key's codes.
struct TChaveEtapas {
    TChaveEFD chave;
    const char* coluna;  // numero or caracter
    const char* expressao;
};
const TChaveEtapas kChavesEtapas[] = {
    {ChaveMateriais, "numero", "t.codigo_material"},
    {ChaveMateriaisSemNcm, "numero", "t.codigo_material_inscricao"},
    {ChaveItensSemNcm, "caracter", "btrim(t.descricao_item)"},
    {ChaveProdutos, "caracter", "btrim(t.codigo_produto)"},
    {ChaveUnidades, "caracter", "btrim(t.unid)"},
    {ChaveParticipantes, "caracter", "btrim(t.cod_part)"},
    {ChaveItensConjuntos, "caracter", "btrim(t.codigo_produto_insumos)"},
};

} // namespace

std::string ListaDaChave(const TCatalogoEFD& c, TChaveEFD chave, const char* coluna)
{
    const std::string col = coluna;
    if (!c.Etapas())
        return "SELECT " + col + " FROM korvo.clausula_in WHERE chave = " + std::to_string(static_cast<int>(chave));
    // Participants as entity ids: only the staged codes that are whole numbers.
    if (chave == ChaveParticipantes && col == "numero")
        return "SELECT CAST(btrim(t.cod_part) AS numeric) FROM korvo_fis.temp_movimento_efd_icms_ipi t "
               "WHERE btrim(t.cod_part) ~ '^[0-9]+$'";
    for (const TChaveEtapas& k : kChavesEtapas)
        if (k.chave == chave && col == k.coluna)
            return std::string("SELECT ") + k.expressao + " FROM korvo_fis.temp_movimento_efd_icms_ipi t WHERE " +
                   k.expressao + " IS NOT NULL";
    throw std::logic_error("chave " + std::to_string(static_cast<int>(chave)) + " lida por " + col +
                           " sem coluna de movimento");
}

std::string ItensConjuntosComPeso(const TCatalogoEFD& c)
{
    if (!c.Etapas()) return "SELECT ci.caracter codigo_produto, ci.numero peso FROM korvo.clausula_in ci WHERE ci.chave = 92";
    // The staged K291 lines carry the item, and their quantity field is the same quantity.
    return "SELECT btrim(t.codigo_produto_insumos) codigo_produto, "
           "CAST(replace(split_part(t.linha_arquivo1, '|', 4), ',', '.') AS numeric) peso "
           "FROM korvo_fis.temp_movimento_efd_icms_ipi t WHERE t.registro = 'K291' AND t.codigo_produto_insumos IS NOT NULL";
}

TGeradorEFD::TGeradorEFD(const TCatalogoEFD& catalogo) : catalogo_(catalogo) { arquivo_.DefinirLeiaute(catalogo.Leiaute()); }

TGeradorEFD::~TGeradorEFD() = default;

TQuery& TGeradorEFD::Q(const std::string& nome)
{
    const std::string chave = UpperCaseAscii(nome);
    auto it = consultas_.find(chave);
    if (it != consultas_.end()) return *it->second;
    auto q = std::make_unique<TQuery>("Data_Base");
    q->SQL().SetText(catalogo_.Sql(nome));
    if (const auto* antes = catalogo_.Evento(nome)) {
        auto evento = *antes;
        q->BeforeOpen = [this, evento](TQuery& query) { evento(query, *this); };
    }
    return *consultas_.emplace(chave, std::move(q)).first->second;
}

bool TGeradorEFD::Tem(const std::string& registro) const
{
    const TRegistroEFD* r = RegistroEFD(registro);
    return r && r->Existe(Leiaute());
}

void TGeradorEFD::RegistrarCodigo(TCodigoEFD tipo, const Variant& valor)
{
    int chave = 0;
    switch (tipo) {
    case TCodigoEFD::Participante: chave = ChaveParticipantes; break;
    case TCodigoEFD::Produto: chave = ChaveProdutos; break;
    case TCodigoEFD::Material: chave = ChaveMateriais; break;
    case TCodigoEFD::Unidade: chave = ChaveUnidades; break;
    }
    if (lote_) lote_->Incluir(chave, valor);
    else InsereClausulaIN(chave, valor);
}

void TGeradorEFD::RegistrarEmLote(const std::function<void()>& registro)
{
    if (lote_) {
        registro();  // within a pass under way: written with its codes
        return;
    }
    lote_ = std::make_unique<TLoteClausulaIN>();
    std::unique_ptr<TLoteClausulaIN> lote;
    try {
        registro();
    } catch (...) {
        lote_.reset();
        throw;
    }
    lote.swap(lote_);
    lote->Gravar();
}

void TGeradorEFD::GravarTodos(TQuery& query, const std::function<void()>& filhos)
{
    arquivo_.GravarRegistros(query, filhos);
}

} // namespace korvo
