#include "efd/engine/U_PasseioEFD.h"
#include "core/Exceptions.h"
#include "core/Strings.h"
#include "db/Query.h"
#include "efd/engine/U_GeradorEFD.h"
#include "efd/engine/U_GeradorEFD_Bloco0_Sql.h"
#include "efd/engine/U_GeradorEFD_BlocoC_Mes.h"
#include "efd/engine/U_RegistrosEFD.h"
#include "frame/dados/U_RotinasBanco.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace korvo {

namespace {

// The month's streams whose first rows cost the most (their sorts): read on
// connections of their own, when the database gives them.
constexpr int kLeiturasParalelas = 4;

std::vector<std::string> Itens(const std::string& vinculo)
{
    std::vector<std::string> r;
    std::istringstream in(vinculo);
    for (std::string item; in >> item;) r.push_back(item);
    return r;
}

struct Item {
    std::string parametro;
    std::string fonte;
    char forma = 0;
    bool opcional = false;
    std::string registro, coluna;  // a fonte "C100.coluna", split once
};

Item LerItem(const std::string& texto)
{
    Item it;
    const size_t igual = texto.find('=');
    if (igual == std::string::npos || igual == 0) throw std::logic_error("Vínculo sem parâmetro: " + texto);
    it.parametro = texto.substr(0, igual);
    if (it.parametro[0] == '?') {
        it.opcional = true;
        it.parametro.erase(0, 1);
    }
    it.fonte = texto.substr(igual + 1);
    // A form is the one letter after the fonte's last colon (":data_inicial" is a fonte, not a form).
    const size_t dois = it.fonte.rfind(':');
    const size_t aspa = it.fonte[0] == '\'' ? it.fonte.find('\'', 1) : 0;
    if (dois != std::string::npos && dois > 0 && dois + 2 == it.fonte.size() && dois > aspa) {
        it.forma = it.fonte.back();
        it.fonte.erase(dois);
    }
    const size_t ponto = it.fonte.find('.');
    if (!it.fonte.empty() && it.fonte[0] != ':' && it.fonte[0] != '\'' && ponto != std::string::npos) {
        it.registro = it.fonte.substr(0, ponto);
        it.coluna = it.fonte.substr(ponto + 1);
    }
    return it;
}

// A binding read into its items once: the walk binds the same rows' queries over and over.
using TItensLidos = std::map<std::string, std::vector<Item>>;
const std::vector<Item>& ItensDe(TItensLidos& lidos, const std::string& vinculo)
{
    auto it = lidos.find(vinculo);
    if (it != lidos.end()) return it->second;
    std::vector<Item> r;
    for (const std::string& texto : Itens(vinculo)) {
        Item item;
        if (texto == "periodo") item.parametro = texto;
        else item = LerItem(texto);
        r.push_back(std::move(item));
    }
    return lidos.emplace(vinculo, std::move(r)).first->second;
}

void Atribuir(TParam& p, const Variant& v, char forma)
{
    if (v.IsNull() && forma != 't' && forma != 's') {
        p.Clear();
        return;
    }
    // A literal of the table is text: its number is read from it.
    const bool texto = v.IsString();
    switch (forma) {
    case 'i': p.SetLargeInt(texto ? std::stoll(v.AsString()) : v.AsInt64()); break;
    case 'n': p.SetInteger(texto ? std::stoi(v.AsString()) : v.AsInteger()); break;
    case 'f': p.SetFloat(texto ? std::stod(v.AsString()) : v.AsDouble()); break;
    case 'd': p.SetDate(v.AsDateTime()); break;
    case 't': p.SetString(v.IsNull() ? std::string() : Trim(v.AsString())); break;
    case 's': p.SetString(v.IsNull() ? std::string() : v.AsString()); break;
    case 0: p.SetValue(v); break;
    default: throw std::logic_error(std::string("Forma de vínculo desconhecida: ") + forma);
    }
}

// Whether a column's value is the group's, compared as the form says (trimmed texts otherwise).
bool Igual(const Variant& v, const Variant& chave, char forma)
{
    if (v.IsNull()) return false;
    switch (forma) {
    case 'i': case 'n': return v.AsInt64() == chave.AsInt64();
    case 'f': return v.AsDouble() == chave.AsDouble();
    default: return Trim(v.AsString()) == Trim(chave.AsString());
    }
}

// The name the records under a tree row's rows give as their Sob.
const std::string& Abaixo(const TNoEFD& no) { return no.Nome.empty() ? no.Registro : no.Nome; }

// The row a tree row is written under: the one it names, else its record's
// parent in the record table; the block's level under the block's opening record.
std::string SobDoNo(const TNoEFD& no)
{
    if (!no.Sob.empty()) return no.Sob;
    const TRegistroEFD* r = RegistroEFD(no.Registro);
    if (!r || r->Pai.empty() || r->Pai == "0000" || r->Pai.compare(1, 3, "001") == 0) return {};
    return r->Pai;
}

} // namespace

struct TPasseioEFD::Estado {
    std::map<std::string, TQuery*> atual;                       // the row each record is on
    std::set<TQuery*> abertas;                                  // closed when the walk ends
    std::set<std::string> abertasNoNivel;                       // opened once: the block's level, Aberta and Recebida
    std::map<std::string, std::unique_ptr<TFilhoDoMes>> meses;  // by query name
    std::map<std::string, std::unique_ptr<TFilhoDoMes>> antecipados;  // sent ahead, not yet collected
    // The document each month-stream record was last asked for, and whether it had rows.
    struct Documento {
        std::string oper;
        int64_t id = 0;
        bool tem = false;
    };
    std::map<const TNoEFD*, Documento> documentos;
    std::set<std::string> percorridos;
    std::unordered_set<const TNoEFD*> vistos;                   // the rows already in percorridos
    std::map<std::string, TQuery*> ultimas;                     // the query each record was last read from
    // What the walk asks of each tree row under every row above, worked out once.
    struct Decisao {
        bool existe = false;
        std::vector<const std::function<bool(TPasseioEFD&)>*> condicoes;  // each of "a+b"
    };
    std::unordered_map<const TNoEFD*, Decisao> decisoes;
    std::unordered_map<const TNoEFD*, std::string> sob;         // the row each tree row is written under
    std::unordered_map<std::string, std::vector<const TNoEFD*>> filhos;  // by the record above
    std::unordered_map<const TNoEFD*, TFilhoDoMes*> mesDoNo;             // while the month's streams are open
    TItensLidos itens;                                                   // the bindings read so far
    bool preparado = false;
    bool escrever = true;
    // The month's read (a top record whose streams are sent ahead).
    std::unique_ptr<TLeituraEmTransacao> leitura;
    std::unique_ptr<TSemCompilacaoJit> semJit;
    std::unique_ptr<TCursoresLidosInteiros> cursoresInteiros;
    std::unique_ptr<TLeiturasParalelas> paralelas;
    bool leitoresPedidos = false;  // once, before the blocks ahead or with the block
};

TPasseioEFD::TPasseioEFD(TGeradorEFD& gerador, const TArvoreEFD& arvore, TRegrasEFD regras)
    : g_(gerador), arvore_(arvore), regras_(std::move(regras)), e_(std::make_unique<Estado>())
{
    for (const TNoEFD& no : arvore_.Nos) e_->sob.emplace(&no, SobDoNo(no));
}

const std::string& TPasseioEFD::Sob(const TNoEFD& no) const { return e_->sob.at(&no); }

TPasseioEFD::~TPasseioEFD() = default;

const TNoEFD& TPasseioEFD::No(const std::string& registro) const
{
    for (const TNoEFD& n : arvore_.Nos)
        if (n.Registro == registro) return n;
    throw std::logic_error("Registro " + registro + " fora da árvore do bloco");
}

std::string TPasseioEFD::NomeConsulta(const TNoEFD& no) const
{
    if (!no.Consulta.empty()) return no.Consulta;
    const TRegistroEFD* r = RegistroEFD(no.Registro);
    if (!r) throw std::logic_error("Registro " + no.Registro + " fora da tabela de registros");
    std::string nome = r->Consulta;
    if (no.Leitura == TLeituraEFD::DoMes) nome += SufixoMes();
    return nome;
}

TQuery* TPasseioEFD::Linha(const std::string& registro)
{
    auto it = e_->atual.find(registro);
    if (it != e_->atual.end()) return it->second;
    const TRegistroEFD* r = RegistroEFD(registro);
    if (!r || r->Consulta.empty() || !g_.Catalogo().Contem(r->Consulta)) return nullptr;
    TQuery& q = g_.Q(r->Consulta);
    return q.Active() ? &q : nullptr;
}

Variant TPasseioEFD::Valor(const std::string& registro, const std::string& coluna)
{
    TQuery* q = Linha(registro);
    if (!q || !q->Active() || q->IsEmpty() || q->Eof()) return Variant();
    TField* f = q->FindField(coluna);
    if (!f) throw EDatabaseError("Coluna " + coluna + " ausente da consulta do registro " + registro);
    return f->Value();
}

std::string TPasseioEFD::Texto(const std::string& registro, const std::string& coluna)
{
    const Variant v = Valor(registro, coluna);
    return v.IsNull() ? std::string() : Trim(v.AsString());
}

Variant TPasseioEFD::Fonte(const std::string& fonte, const std::string& registro, const std::string& coluna)
{
    return coluna.empty() ? Fonte(fonte) : Valor(registro, coluna);
}

Variant TPasseioEFD::Fonte(const std::string& fonte)
{
    if (fonte.empty()) return Variant();
    if (fonte.front() == '\'') return fonte.size() >= 2 ? fonte.substr(1, fonte.size() - 2) : std::string();
    if (fonte.front() == ':') {
        const std::string nome = fonte.substr(1);
        const TEntradaEFD& en = g_.Entrada;
        if (nome == "data_inicial") return en.DataInicial;
        if (nome == "data_final") return en.DataFinal;
        if (nome == "id_apuracao_icms") return en.IdApuracaoIcms;
        if (nome == "codigo_empresa") return en.CodigoEmpresa;
        auto it = regras_.Valores.find(nome);
        if (it == regras_.Valores.end()) throw std::logic_error("Valor " + nome + " fora das regras do bloco");
        return it->second(*this);
    }
    // A row's column ("C100.coluna") is split when the binding is read and never reaches here.
    throw std::logic_error("Fonte de vínculo desconhecida: " + fonte);
}

void TPasseioEFD::Vincular(TQuery& q, const std::string& vinculo)
{
    for (const Item& it : ItensDe(e_->itens, vinculo)) {
        if (it.parametro == "periodo") {
            if (TParam* p = q.Params().FindParam("data_inicial")) p->SetDate(g_.Entrada.DataInicial);
            if (TParam* p = q.Params().FindParam("data_final")) p->SetDate(g_.Entrada.DataFinal);
            continue;
        }
        TParam* p = it.opcional ? q.Params().FindParam(it.parametro) : &q.ParamByName(it.parametro);
        if (p) Atribuir(*p, Fonte(it.fonte, it.registro, it.coluna), it.forma);
    }
}

TQuery& TPasseioEFD::Abrir(const TNoEFD& no, const std::string& vinculo)
{
    TQuery& q = g_.Q(NomeConsulta(no));
    if (no.Reaproveitada && q.Active() && !q.Opening()) {
        std::vector<Variant> antes;
        for (int i = 0; i < q.Params().Count(); ++i) antes.push_back(q.Params()[i].Value());
        Vincular(q, vinculo);
        bool mesma = true;
        for (int i = 0; i < q.Params().Count(); ++i) mesma = mesma && antes[static_cast<size_t>(i)] == q.Params()[i].Value();
        if (mesma) {
            if (!q.IsEmpty()) q.First();
            e_->abertas.insert(&q);
            return q;
        }
    }
    // One sent ahead on a parallel connection is collected as it is.
    if (!q.Opening()) {
        q.Close();
        if (no.Leitura == TLeituraEFD::Corrente) q.UniDirectional = true;
        Vincular(q, vinculo);
    }
    if (Sob(no).empty()) q.Open();
    else AbrePreparada(q);
    e_->abertas.insert(&q);
    return q;
}

TQuery& TPasseioEFD::Aberta(const std::string& registro) { return Aberta(No(registro)); }

// By the tree row, so that two rows of one record (two sources) keep their own queries.
TQuery& TPasseioEFD::Aberta(const TNoEFD& no)
{
    TQuery& q = g_.Q(NomeConsulta(no));
    if (e_->abertasNoNivel.insert(NomeConsulta(no)).second) {
        if (no.Leitura == TLeituraEFD::Recebida && q.Active()) {
            e_->abertas.insert(&q);
            return q;
        }
        Abrir(no, no.Vinculo);
        if (q.IsEmpty() && !no.VinculoSeVazia.empty()) {
            q.Close();
            Vincular(q, no.VinculoSeVazia);
            q.Open();
        }
    }
    return q;
}

bool TPasseioEFD::TemLinhas(const std::string& registro) { return !Aberta(registro).IsEmpty(); }

bool TPasseioEFD::IndicadorDaAbertura(const std::string& consulta, const std::string& coluna, bool temMovimento)
{
    TQuery& q = g_.Q(consulta);
    q.Close();
    if (TParam* p = q.Params().FindParam("tem_movimento")) p->SetInteger(temMovimento ? 1 : 0);
    q.Open();
    const bool zero = q.FieldByName(coluna).AsString() == "0";
    q.Close();
    return zero;
}

bool TPasseioEFD::Existe(const TNoEFD& no) const
{
    const TRegistroEFD* r = RegistroEFD(no.Registro);
    return r && r->Existe(g_.Leiaute());
}

std::string TPasseioEFD::RegraDe(const TNoEFD& no) const
{
    auto escolha = g_.Leiaute().Regras.find(no.Registro);
    return escolha != g_.Leiaute().Regras.end() ? escolha->second : no.Regra;
}

bool TPasseioEFD::Vale(const TNoEFD& no)
{
    auto d = e_->decisoes.find(&no);
    if (d == e_->decisoes.end()) {
        Estado::Decisao nova;
        nova.existe = Existe(no);
        const std::string regra = RegraDe(no);
        if (nova.existe && !regra.empty() && regra != "sempre") {
            for (size_t ini = 0; ini <= regra.size();) {
                const size_t mais = std::min(regra.find('+', ini), regra.size());
                const std::string nome = regra.substr(ini, mais - ini);
                auto it = regras_.Condicoes.find(nome);
                if (it == regras_.Condicoes.end()) throw std::logic_error("Regra " + nome + " fora das regras do bloco");
                nova.condicoes.push_back(&it->second);
                ini = mais + 1;
            }
        }
        d = e_->decisoes.emplace(&no, std::move(nova)).first;
    }
    const Estado::Decisao& decisao = d->second;
    if (!decisao.existe) return false;
    for (const auto* condicao : decisao.condicoes)
        if (!(*condicao)(*this)) return false;
    return true;
}

TFilhoDoMes& TPasseioEFD::MesDe(const std::string& consulta)
{
    const std::string nome = consulta + SufixoMes();
    auto it = e_->meses.find(nome);
    if (it != e_->meses.end()) return *it->second;
    // One sent ahead on a parallel connection is collected by its opening.
    auto antecipado = e_->antecipados.find(nome);
    auto f = antecipado != e_->antecipados.end() ? std::move(antecipado->second) : std::make_unique<TFilhoDoMes>(g_, consulta);
    if (antecipado != e_->antecipados.end()) e_->antecipados.erase(antecipado);
    f->Abrir(g_.Entrada.DataInicial, g_.Entrada.DataFinal);
    return *e_->meses.emplace(nome, std::move(f)).first->second;
}

TFilhoDoMes& TPasseioEFD::Mes(const TNoEFD& no)
{
    return MesDe(no.Consulta.empty() ? RegistroEFD(no.Registro)->Consulta : no.Consulta);
}

TFilhoDoMes& TPasseioEFD::DoMes(const std::string& consulta) { return MesDe(consulta); }

std::pair<std::string, int64_t> TPasseioEFD::DocumentoDe(const TNoEFD& no)
{
    std::pair<std::string, int64_t> doc{std::string(), 0};
    for (const Item& it : ItensDe(e_->itens, no.Vinculo)) {
        if (it.parametro != "oper" && it.parametro != "id") continue;
        const Variant v = Fonte(it.fonte, it.registro, it.coluna);
        if (it.parametro == "oper") doc.first = Trim(v.AsString());
        if (it.parametro == "id") {
            // A line without a document (an invalidated number) names none: 0, as its field reads.
            doc.second = v.IsNull() ? 0 : v.AsInt64();
        }
    }
    return doc;
}

bool TPasseioEFD::TemNoMes(const std::string& registro)
{
    const TNoEFD& no = No(registro);
    if (no.Leitura != TLeituraEFD::DoMes) throw std::logic_error("Registro " + registro + " não é lido pelo mês");
    const auto [oper, id] = DocumentoDe(no);
    auto it = e_->documentos.find(&no);
    if (it != e_->documentos.end() && it->second.oper == oper && it->second.id == id) return it->second.tem;
    // Asked before the record's own turn: the stream stays on the document's first row.
    const bool tem = Mes(no).Documento(oper, id);
    e_->documentos[&no] = {oper, id, tem};
    return tem;
}

void TPasseioEFD::Nivel(const std::string& sob)
{
    auto it = e_->filhos.find(sob);
    if (it == e_->filhos.end()) {
        std::vector<const TNoEFD*> nos;
        for (const TNoEFD& no : arvore_.Nos)
            if (Sob(no) == sob) nos.push_back(&no);
        it = e_->filhos.emplace(sob, std::move(nos)).first;
    }
    // A record read under an earlier row above is no sibling of this row's.
    for (const TNoEFD* no : it->second) e_->ultimas.erase(no->Registro);
    // The vector stays in place while the levels below add theirs.
    for (const TNoEFD* no : it->second)
        if (Vale(*no)) Registro(*no);
}

void TPasseioEFD::Registro(const TNoEFD& no)
{
    if (!no.PorLinhaDe.empty()) {
        auto it = e_->ultimas.find(no.PorLinhaDe);
        if (it == e_->ultimas.end() || !it->second->Active() || it->second->IsEmpty()) return;
        TQuery& de = *it->second;
        for (de.First(); !de.Eof(); de.Next()) {
            e_->atual[no.PorLinhaDe] = &de;
            Linhas(no);
        }
        e_->atual.erase(no.PorLinhaDe);
        return;
    }
    Linhas(no);
}

void TPasseioEFD::Linhas(const TNoEFD& no)
{
    TArquivoEFD& a = g_.Arquivo();
    if (e_->vistos.insert(&no).second) e_->percorridos.insert(no.Registro);
    Passo(no.Passo);
    const TRegistroEFD* r = RegistroEFD(no.Registro);
    // A line the authority composes from the block's figures.
    const std::function<void(TPasseioEFD&)>* composta = nullptr;
    if (r->Consulta.empty()) {
        auto it = regras_.Linhas.find(no.Registro);
        if (it != regras_.Linhas.end()) composta = &it->second;
        if (no.Consulta.empty()) {
            if (!e_->escrever) return;
            if (!composta) throw std::logic_error("Linha " + no.Registro + " fora das regras do bloco");
            (*composta)(*this);
            Nivel(Abaixo(no));
            return;
        }
    }
    auto gravar = [&](TQuery& q) {
        if (!e_->escrever) return;
        if (composta) (*composta)(*this);
        else a.GravarRegistro(q);
    };

    if (no.Leitura == TLeituraEFD::DoMes) {
        const auto [oper, id] = DocumentoDe(no);
        auto m = e_->mesDoNo.find(&no);
        TFilhoDoMes& f = m != e_->mesDoNo.end() ? *m->second : *(e_->mesDoNo[&no] = &Mes(no));
        const bool temDocumento = f.Documento(oper, id);
        e_->documentos[&no] = {oper, id, temDocumento};
        for (bool tem = temDocumento; tem; tem = f.Proximo()) {
            e_->atual[no.Registro] = &f.Q();
            gravar(f.Q());
            Passo(no.PassoPorLinha);
            Nivel(Abaixo(no));
            AposLinha(no);
            if (no.Primeira) break;
        }
        e_->atual.erase(no.Registro);
        return;
    }

    TQuery* q = nullptr;
    if (Sob(no).empty() || no.Leitura == TLeituraEFD::Aberta || no.Leitura == TLeituraEFD::Recebida) {
        q = &Aberta(no);
        if (!q->UniDirectional && q->Active() && !q->IsEmpty()) q->First();
    } else {
        q = &Abrir(no, no.Vinculo);
        if (q->IsEmpty() && !no.VinculoSeVazia.empty()) {
            q->Close();
            Vincular(*q, no.VinculoSeVazia);
            AbrePreparada(*q);
        }
    }

    // The month's read: its streams open at the first document, and the
    // session plans without just-in-time compilation until they are.
    const bool mesDoRegistro = Sob(no).empty() && no.Antecipada;
    if (mesDoRegistro && !q->Eof()) {
        for (const TNoEFD& filho : arvore_.Nos)
            if (filho.Leitura == TLeituraEFD::DoMes && Existe(filho)) Mes(filho);
        // Then those the rules that decide this layout's records read.
        for (const auto& [regra, consulta] : regras_.Meses) {
            bool usada = false;
            for (const TNoEFD& filho : arvore_.Nos) usada = usada || (Existe(filho) && RegraDe(filho) == regra);
            if (usada) MesDe(consulta);
        }
    }
    if (mesDoRegistro) {
        e_->semJit.reset();
        e_->cursoresInteiros.reset();
    }

    const bool agrupada = !no.Grupo.empty();
    const Item grupo = agrupada ? ItensDe(e_->itens, no.Grupo).front() : Item{};
    const Variant chave = !agrupada ? Variant() : Fonte(grupo.fonte, grupo.registro, grupo.coluna);
    bool noGrupo = false;
    for (const bool nenhuma = agrupada && chave.IsNull(); !nenhuma && !q->Eof(); q->Next()) {
        if (agrupada) {
            const bool deste = Igual(q->FieldByName(grupo.parametro).Value(), chave, grupo.forma);
            if (!deste && noGrupo) break;  // the group's rows are together
            noGrupo = deste;
            if (!deste) continue;
        }
        e_->atual[no.Registro] = q;
        gravar(*q);
        Passo(no.PassoPorLinha);
        Nivel(Abaixo(no));
        AposLinha(no);
        if (no.Primeira) break;
    }
    e_->atual.erase(no.Registro);
    e_->ultimas[no.Registro] = q;

    if (mesDoRegistro) {
        for (auto& [nome, f] : e_->meses) f->Fechar();
        e_->meses.clear();
        e_->mesDoNo.clear();
        e_->documentos.clear();
        q->Close();
        e_->antecipados.clear();
        e_->paralelas.reset();
        if (e_->leitura) e_->leitura->Concluir();
        e_->leitura.reset();
    }
}

void TPasseioEFD::Passo(const std::string& passos)
{
    if (passos.empty()) return;  // asked on every row: most records have none
    // Several steps are named apart by blanks, run in order.
    for (const std::string& passo : Itens(passos)) {
        auto it = regras_.Passos.find(passo);
        if (it == regras_.Passos.end()) throw std::logic_error("Passo " + passo + " fora das regras do bloco");
        it->second(*this);
    }
}

void TPasseioEFD::AposLinha(const TNoEFD& no) { Passo(no.PassoAposLinha); }

void TPasseioEFD::Preparar()
{
    if (e_->preparado) return;
    e_->preparado = true;
    // What an earlier walk left open for this one is closed with this one's own.
    for (const TNoEFD& no : arvore_.Nos) {
        if (!no.Reaproveitada || !g_.Catalogo().Contem(NomeConsulta(no))) continue;
        TQuery& q = g_.Q(NomeConsulta(no));
        if (q.Active()) e_->abertas.insert(&q);
    }
    // The month's read starts before anything of the block is opened, so
    // that its streams are sent for first (unless they were before the
    // blocks ahead of this one).
    const auto nos = Antecipadas();
    if (nos.empty()) return;
    for (const TNoEFD& no : nos)
        if (Sob(no).empty()) g_.Q(NomeConsulta(no)).UniDirectional = true;  // a month's documents are streamed, never held whole
    e_->leitura = std::make_unique<TLeituraEmTransacao>();
    e_->semJit = std::make_unique<TSemCompilacaoJit>();
    e_->cursoresInteiros = std::make_unique<TCursoresLidosInteiros>();
    if (e_->leitura->Propria()) PedirLeitores(nos);
}

std::vector<std::reference_wrapper<const TNoEFD>> TPasseioEFD::Antecipadas()
{
    std::vector<std::reference_wrapper<const TNoEFD>> nos;
    for (const TNoEFD& no : arvore_.Nos)
        // A month stream's rule asks about a document's row: none is read yet, its presence decides.
        if (no.Antecipada && (Sob(no).empty() ? Vale(no) : Existe(no))) nos.push_back(no);
    return nos;
}

void TPasseioEFD::PedirLeitores(const std::vector<std::reference_wrapper<const TNoEFD>>& nos)
{
    // Asked for once: a database that refused them refuses them again.
    if (e_->leitoresPedidos || !g_.LeituraParalela) return;
    e_->leitoresPedidos = true;
    e_->paralelas = LeiturasParalelasDaSessao(kLeiturasParalelas);
    if (!e_->paralelas) return;
    for (const TNoEFD& no : nos) {
        if (Sob(no).empty()) {
            TQuery& q = g_.Q(NomeConsulta(no));
            q.Close();
            q.UniDirectional = true;
            Vincular(q, no.Vinculo);
            e_->paralelas->Antecipar(q);
        } else if (no.Leitura == TLeituraEFD::DoMes) {
            const std::string consulta = no.Consulta.empty() ? RegistroEFD(no.Registro)->Consulta : no.Consulta;
            auto f = std::make_unique<TFilhoDoMes>(g_, consulta);
            f->Antecipar(g_.Entrada.DataInicial, g_.Entrada.DataFinal, *e_->paralelas);
            e_->antecipados.emplace(consulta + SufixoMes(), std::move(f));
        }
    }
}

void TPasseioEFD::Antecipar()
{
    // Only where all the run wrote is committed: the readers' snapshot must hold it.
    if (e_->preparado || TDatabase::Get("Data_Base").InTransaction()) return;
    const auto nos = Antecipadas();
    // (a generator whose catalogue lacks one writes the block its own way)
    for (const TNoEFD& no : nos)
        if (!g_.Catalogo().Contem(NomeConsulta(no))) return;
    if (!nos.empty()) PedirLeitores(nos);
}

void TPasseioEFD::Escrever()
{
    Preparar();
    Nivel("");

    // Each record's count once, with those of the records under it in the table.
    std::set<std::string> guardados;
    // The file form stores the opening and closing lines of the block itself.
    if (!arvore_.AberturaPorRegistro) guardados.insert(std::string(1, arvore_.Bloco) + "001");
    guardados.insert(std::string(1, arvore_.Bloco) + "990");
    auto guardar = [&](const std::string& r) {
        if (guardados.insert(r).second) g_.Arquivo().Armazenar(r);
    };
    for (const TNoEFD& no : arvore_.Nos) {
        const TRegistroEFD* r = RegistroEFD(no.Registro);
        if (!r || !r->Existe(g_.Leiaute())) continue;
        if (Sob(no).empty())
            for (const std::string& d : RegistroEDescendentes(no.Registro, g_.Leiaute())) guardar(d);
    }
    for (const std::string& r : e_->percorridos) guardar(r);
    Fechar();
}

void TPasseioEFD::Percorrer()
{
    e_->escrever = false;
    Preparar();
    Nivel("");
    Fechar();
}

void TPasseioEFD::Fechar()
{
    for (auto& [nome, f] : e_->meses) f->Fechar();
    e_->meses.clear();
    e_->mesDoNo.clear();
    for (TQuery* q : e_->abertas) {
        bool mantida = false;
        for (const TNoEFD& no : arvore_.Nos)
            // (a row whose query this layout's catalogue lacks never opened one)
            if (no.Mantida && g_.Catalogo().Contem(NomeConsulta(no)) && &g_.Q(NomeConsulta(no)) == q) mantida = true;
        if (!mantida) q->Close();
    }
    e_->abertas.clear();
    e_->antecipados.clear();
    e_->paralelas.reset();
    if (e_->leitura) e_->leitura->Concluir();
    e_->leitura.reset();
    e_->semJit.reset();
    e_->cursoresInteiros.reset();
}

void TPasseioEFD::EscreverBloco()
{
    TArquivoEFD& a = g_.Arquivo();
    Preparar();
    if (!arvore_.AberturaPorRegistro) {
        bool movimento = false;
        if (!arvore_.Movimento.empty()) {
            auto it = regras_.Condicoes.find(arvore_.Movimento);
            if (it == regras_.Condicoes.end())
                throw std::logic_error("Regra " + arvore_.Movimento + " fora das regras do bloco");
            movimento = it->second(*this);
        } else {
            for (const TNoEFD& no : arvore_.Nos) {
                const TRegistroEFD* r = RegistroEFD(no.Registro);
                if (!Sob(no).empty() || !r || !r->Existe(g_.Leiaute())) continue;
                if (no.Consulta.empty() && r->Consulta.empty()) continue;
                // A record that its rules leave out tells nothing of the block.
                movimento = (Vale(no) && !Aberta(no).IsEmpty()) || movimento;
            }
        }
        a.AbrirBloco(arvore_.Bloco, movimento);
    }
    Escrever();
    Passo(arvore_.Fim);
    a.FecharBloco(arvore_.Bloco);
}

} // namespace korvo
