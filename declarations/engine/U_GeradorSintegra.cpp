#include "declarations/engine/U_GeradorSintegra.h"

#include "core/Exceptions.h"
#include "core/SafeFile.h"
#include "core/Strings.h"
#include "db/Query.h"
#include "declarations/engine/U_Declarante.h"
#include "frame/dados/U_RegistroFixo.h"
#include "declarations/engine/U_RegistrosSintegra.h"
#include "declarations/engine/U_TransacaoDeclaracao.h"
#include "frame/dados/U_RotinasBanco.h"

#include <cstdio>
#include <filesystem>
#include <memory>

namespace korvo {

namespace {

const char* const kArquivo54 = "Inconsistência Registro54.txt";
const char* const kArquivo71 = "Inconsistência Registro71.txt";

std::string AoLado(const std::string& arquivo, const char* nome)
{
    return (std::filesystem::path(arquivo).parent_path() / std::filesystem::u8path(nome)).string();
}

// The file's lines: each checked against its declaration before it is kept;
// the last one is written without a line break after it.
class TLinhas {
public:
    explicit TLinhas(TTextFile& arquivo) : arquivo_(arquivo) {}
    void Grava(const TRegistroFixo& registro, const std::vector<std::string>& valores)
    {
        std::string linha = registro.Monta(valores);
        if (pendente_) arquivo_.WriteLn(linha_);
        conferencia_.Linha(registro.Nome(), CaracteresUtf8(linha));
        linha_ = std::move(linha);
        pendente_ = true;
    }
    // The closed file's bytes against the lines written.
    void Confere(const TArquivoDestino& arquivo) const { conferencia_.Confere(arquivo); }
    void Termina()
    {
        if (pendente_) arquivo_.Write(linha_);
        pendente_ = false;
    }

private:
    TTextFile& arquivo_;
    std::string linha_;
    bool pendente_ = false;
    TConferenciaLinhas conferencia_{TConferenciaLinhas::Medida::Largura};
};

// The first n characters of a UTF-8 text, right-padded with blanks to n.
std::string CompletaCaracteres(const std::string& texto, int n)
{
    std::string r;
    int contados = 0;
    for (size_t i = 0; i < texto.size() && contados < n;) {
        size_t j = i + 1;
        while (j < texto.size() && (static_cast<unsigned char>(texto[j]) & 0xC0) == 0x80) ++j;
        r.append(texto, i, j - i);
        i = j;
        ++contados;
    }
    r.append(static_cast<size_t>(n - contados), ' ');
    return r;
}

// The values of a register from the current row; a field that is always the
// same text and has no column of its own takes its constant.
std::vector<std::string> ValoresDe(const TRegistroFixo& r, TQuery& q, std::map<std::string, std::string> dados = {})
{
    for (const TCampoFixo& c : r.Campos())
        if (!c.Constante.empty() && !dados.count(c.Nome) && !q.FindField(c.Nome)) dados[c.Nome] = c.Constante;
    return r.Valores(q, dados);
}

// The values of a register from the rows of its query: each field's column
// (or, lacking one, its constant) found once, not by name on every row of a
// month's hundreds of thousands.
class TColunasRegistro {
public:
    TColunasRegistro(const TRegistroFixo& r, TQuery& q) : r_(r)
    {
        for (const TCampoFixo& c : r.Campos()) {
            TField* f = q.FindField(c.Nome);
            if (!f && c.Constante.empty()) completo_ = false;
            colunas_.push_back(f);
        }
    }

    // The current row's values; the field at indice (when not -1) takes valor.
    std::vector<std::string> Valores(TQuery& q, int indice = -1, const std::string& valor = {}) const
    {
        if (!completo_) {  // the declaration's own message names the missing column
            std::map<std::string, std::string> dados;
            if (indice >= 0) dados[r_.Campos()[static_cast<size_t>(indice)].Nome] = valor;
            return ValoresDe(r_, q, dados);
        }
        std::vector<std::string> v;
        v.reserve(colunas_.size());
        for (size_t i = 0; i < colunas_.size(); ++i) {
            if (static_cast<int>(i) == indice) v.push_back(valor);
            else if (colunas_[i]) v.push_back(colunas_[i]->AsString());
            else v.push_back(r_.Campos()[i].Constante);
        }
        return v;
    }

private:
    const TRegistroFixo& r_;
    std::vector<TField*> colunas_;
    bool completo_ = true;
};

} // namespace

// The engine of one Sintegra run: the registers in their order, the side
// files, the register 90 totals.
class TGeracaoSintegra {
public:
    TGeracaoSintegra(const TPedidoDeclaracao& p, const TOpcoesSintegra& o) : p_(p), o_(o) {}

    TResultadoSintegra Executa()
    {
        if (o_.Registro74 && o_.DataBase.Value() == 0)
            throw EDeclaracaoIncompleta("Informe a Data Base do inventário para gerar o registro Tipo 74.");
        TArquivoDestino destino(p_.Arquivo);
        Sobras(destino);
        ConfereDeclarante(p_.Empresa, "pkg_sintegra.grupo", "pkg_sintegra.matriz");
        // The file is kept in the database in the run's transaction, which
        // commits only once the file is in place.
        TTransacaoDeclaracao transacao;
        Registros(destino, transacao.Propria());

        // The side files follow the file: written only with it.
        std::vector<std::unique_ptr<TArquivoDestino>> lados;
        std::vector<std::string> remover;
        auto lado = [&](const char* nome, const std::vector<std::string>& conteudo) {
            const std::string caminho = AoLado(p_.Arquivo, nome);
            if (conteudo.empty()) {
                remover.push_back(caminho);
                return;
            }
            auto a = std::make_unique<TArquivoDestino>(caminho);
            Sobras(*a);
            for (const std::string& l : conteudo) a->Texto().WriteLn(l);
            a->Fechar();
            lados.push_back(std::move(a));
        };
        if (o_.Registros54e75) lado(kArquivo54, r_.Inconsistencias54);
        lado(kArquivo71, r_.Inconsistencias71);

        ColocaArquivo(destino, p_.RegistrarArquivo);
        for (auto& a : lados) a->Colocar();
        transacao.Concluir();
        destino.Concluir();
        for (auto& a : lados) a->Concluir();
        // What the dead run left is gone now that the files are in place.
        r_.AvisoSobras.clear();
        Sobras(destino);
        for (auto& a : lados) Sobras(*a);
        for (const std::string& c : remover) {
            std::error_code ec;
            std::filesystem::remove(c, ec);
        }
        r_.ArquivoGerado = true;
        return r_;
    }

    // A run refused for a missing setting: what it counted and removed, and why.
    TResultadoSintegra Recusada(const std::string& recusa)
    {
        r_.Recusa = recusa;
        return r_;
    }
    const std::string& AvisoSobras() const { return r_.AvisoSobras; }

private:
    void Sobras(const TArquivoDestino& a)
    {
        if (a.AvisoSobras().empty()) return;
        if (!r_.AvisoSobras.empty()) r_.AvisoSobras += "\n";
        r_.AvisoSobras += a.AvisoSobras();
    }

    // The file's registers in their order, the file closed. In a
    // transaction of the run's own, the dearest register queries are sent
    // ahead on readers of their own first, so that the server sorts them
    // while the registers before them are written.
    void Registros(TArquivoDestino& destino, bool propria)
    {
        TLinhas linhas(destino.Texto());
        linhas_ = &linhas;
        if (propria) Antecipa();
        Escreve("Q_Registro10", "10");
        Escreve("Q_Registro11", "11");
        Escreve("Q_Registro50", "50");
        Escreve("Q_Registro51", "51");
        Escreve("Q_Registro53", "53");
        if (o_.Registros54e75) Escreve("Q_Registro54", "54");
        Escreve("Q_Registro61", "61");
        Escreve("Q_Registro70", "70");
        Escreve("Q_Registro71", "71");
        if (o_.Registro74) {
            Escreve("Q_Registro74", "74");
            inventario_ = r_.Totais["74"] > 0 ? "S" : "N";
        }
        if (o_.Registros54e75) Escreve("Q_Registro75", "75");
        Escreve("Q_Registro76", "76");
        Escreve("Q_Registro77", "77");
        LimpaClausulaIN(3);
        Escreve("Q_Registro85", "85");
        Escreve("Q_Registro86", "86");
        if (o_.UfEmpresa == "MS") RegistrosMS();
        if (o_.Registro88Grf) RegistrosGrf();
        Registro90();
        linhas.Termina();
        destino.Fechar();
        linhas.Confere(destino);
        linhas_ = nullptr;
        leitores_.reset();  // before the transaction that they read in ends
        antecipadas_.clear();
    }

    // Those of the file's register queries that sort the month's rows at
    // length and read nothing of the run's own: neither scratch rows it
    // writes (86 reads the keys of 85), which readers of the snapshot taken
    // at the start do not see, nor a value of an earlier register (75 takes
    // whether 74 wrote lines).
    std::vector<std::string> Antecipaveis() const
    {
        std::vector<std::string> nomes = {"Q_Registro51", "Q_Registro53"};
        if (o_.Registros54e75) nomes.push_back("Q_Registro54");
        if (o_.Registros54e75 && !o_.Registro74) nomes.push_back("Q_Registro75");
        return nomes;
    }

    // Each on a reader of its own: two on one would wait for each other's sort.
    void Antecipa()
    {
        const std::vector<std::string> nomes = Antecipaveis();
        leitores_ = LeiturasParalelasDaSessao(static_cast<int>(nomes.size()));
        if (!leitores_) return;  // the run's connection reads every register
        for (const std::string& nome : nomes) {
            auto q = std::make_unique<TQuery>();
            Prepara(*q, ConsultaSintegra(nome));
            leitores_->Antecipar(*q);
            antecipadas_.emplace(nome, std::move(q));
        }
    }

    void Parametros(TQuery& q, const TConsultaSintegra& c)
    {
        TParams& p = q.Params();
        for (int i = 0; i < p.Count(); ++i) {
            TParam& x = p[i];
            const std::string n = UpperCaseAscii(x.Name());
            if (n == "CODIGO_EMPRESA") x.SetInteger(p_.Empresa);
            else if (n == "DATA_INICIAL") x.SetDate(p_.DataInicial);
            else if (n == "DATA_FINAL") x.SetDate(p_.DataFinal);
            else if (n == "IDENT_NATUREZA") x.SetInteger(o_.IdentNatureza);
            else if (n == "FINALIDADE") x.SetInteger(o_.Finalidade);
            else if (n == "UF") x.SetString(o_.UfParceiro);
            else if (n == "SAIDA") x.SetString(o_.Saidas ? "S" : "N");
            else if (n == "ENTRADA") x.SetString(o_.Entradas ? "S" : "N");
            else if (n == "REGISTRO_74") x.SetString(inventario_);
            else if (n == "DATA_BASE") {
                if (o_.DataBase.Value() == 0) {
                    x.SetDataType(TFieldType::Date);
                    x.Clear();
                } else {
                    x.SetDate(o_.DataBase);
                }
            } else if (n == "REGISTRO_88_GRF") {
                const bool grf = o_.Registro88Grf;
                x.SetInteger(c.Grf == TGrfSintegra::Inverso ? (grf ? 0 : 1) : (grf ? 1 : 0));
            }
        }
    }

    void Prepara(TQuery& q, const TConsultaSintegra& c)
    {
        q.UniDirectional = true;
        q.SQL().SetText(c.Sql);
        Parametros(q, c);
    }

    void Abre(TQuery& q, const TConsultaSintegra& c)
    {
        Prepara(q, c);
        q.Open();
    }

    // The register's query sent ahead; null when none was.
    TQuery* Antecipada(const std::string& nome) const
    {
        const auto i = antecipadas_.find(nome);
        return i == antecipadas_.end() ? nullptr : i->second.get();
    }

    // Writes every row of a register query; returns the lines written.
    int Escreve(const std::string& nome, const std::string& tipo)
    {
        const TConsultaSintegra& c = ConsultaSintegra(nome);
        TQuery propria;
        TQuery* const enviada = Antecipada(nome);
        TQuery& q = enviada ? *enviada : propria;
        if (enviada) q.Open();  // collects the rows sent for
        else Abre(q, c);
        const TColunasRegistro colunas(*c.Registro, q);
        // The columns a register's own checks read, found once as well.
        TField* const descricao = tipo == "75" ? &q.FieldByName("CAMPO06") : nullptr;
        TField* const descricaoCortada = tipo == "75" ? &q.FieldByName("CAMPO06_1") : nullptr;
        const int campoDescricao = descricao ? c.Registro->IndiceCampo("CAMPO06") : -1;
        TField* const cancelada = tipo == "54" ? &q.FieldByName("CANCELADA") : nullptr;
        TField* const origem = tipo == "54" ? &q.FieldByName("ORIGEM") : nullptr;
        TField* const coberta = tipo == "71" ? &q.FieldByName("SEQUENCIAL_NOTA") : nullptr;
        TField* const movimento = tipo == "71" ? &q.FieldByName("TIPO_MOV") : nullptr;
        int n = 0;
        for (; !q.Eof(); q.Next()) {
            std::vector<std::string> v;
            if (descricao) {
                const std::string d = JuntaLinhas(descricao->AsString());
                v = colunas.Valores(q, campoDescricao, d.empty() ? descricaoCortada->AsString() : CompletaCaracteres(d, 53));
            } else {
                v = colunas.Valores(q);
            }
            linhas_->Grava(*c.Registro, v);
            ++n;
            // A cancelled document's zeroed line is no missing CFOP.
            if (cancelada && v[5] == "0000" && cancelada->AsString() != "S")
                r_.Inconsistencias54.push_back("REGISTRO: " + v[0] + " " + "ORIGEM: " + origem->AsString() + " " +
                                               "NOTA: " + v[4] + " " + "SERIE: " + v[3] + " " +
                                               "NATUREZA OPERAÇÃO: " + v[5] + " " + "SITUAÇÃO TRIBUTÁRIA: " + v[6]);
            if (coberta && coberta->IsNull())
                r_.Inconsistencias71.push_back("CTRC SEM NOTA FISCAL(" + movimento->AsString() +
                                               ") QUE ACOBERTA A CARGA TRANSPORTADA" + " " + "NÚMERO CTRC: " + v[8]);
            // Register 86 details the invoices of indirect exports only.
            if (tipo == "85" && v[3] != "1") InsereClausulaIN(3, Variant(v[12]));
        }
        q.Close();
        // The head company's registers: without them the file is nobody's.
        if (n == 0 && (tipo == "10" || tipo == "11"))
            throw EDeclaracaoIncompleta("Informe o CNPJ da empresa no seu cadastro e, no cadastro de filiais, a matriz "
                                        "do seu grupo (uma empresa do grupo que não seja filial de outra).");
        r_.Totais[tipo] += n;
        return n;
    }

    bool Existe(const std::string& sql)
    {
        TQuery q;
        q.SQL().SetText(sql);
        Parametros(q, ConsultaSintegra("Q_SME"));
        q.Open();
        return !q.IsEmpty();
    }

    void RegistrosMS()
    {
        Escreve("Q_Registro8801", "88");
        Escreve("Q_Registro8802", "88");
        Escreve("Q_Registro88ST", "88");
        if (!Existe(SqlTemEntradas())) Escreve("Q_SME", "88");
        if (!Existe(SqlTemSaidas())) Escreve("Q_SMS", "88");
        Escreve("Q_Registro88EC", "88");
        Escreve("Q_Registro88SF", "88");
    }

    void RegistrosGrf()
    {
        if (Escreve("Q_Registro88C_GRF", "88") > 0) {
            Escreve("Q_Registro88D_GRF", "88");
            Escreve("Q_Registro88E_GRF", "88");
            Escreve("Q_Registro88T_GRF", "88");
            return;
        }
        // No GRF item: one no-movement line.
        const TConsultaSintegra& c = ConsultaSintegra("Q_Registro88M_GRF");
        TQuery q;
        Abre(q, c);
        if (q.Eof()) return;
        linhas_->Grava(*c.Registro, ValoresDe(*c.Registro, q));
        r_.Totais["88"] += 1;
    }

    void Registro90()
    {
        static const char* const tipos[] = {"10", "11", "50", "51", "53", "54", "60", "61", "70",
                                            "71", "74", "75", "76", "77", "85", "86", "88"};
        int geral = 2;
        std::map<std::string, std::string> dados;
        for (const char* t : tipos) {
            const int n = r_.Totais[t];
            geral += n;
            char buf[16];
            std::snprintf(buf, sizeof buf, "%08d", n);
            dados[std::string("TOTAL") + t] = buf;
        }
        r_.Totais["99"] = geral;
        char buf[16];
        std::snprintf(buf, sizeof buf, "%08d", geral);
        dados["TOTAL99"] = buf;

        TQuery q;
        q.SQL().SetText(SqlRegistro90());
        q.ParamByName("CODIGO_EMPRESA").SetInteger(p_.Empresa);
        q.Open();
        if (q.IsEmpty()) throw Exception("Empresa não encontrada para o registro 90 do Sintegra.");
        linhas_->Grava(Registro90Linha1(), ValoresDe(Registro90Linha1(), q, dados));
        linhas_->Grava(Registro90Linha2(), ValoresDe(Registro90Linha2(), q, dados));
    }

    const TPedidoDeclaracao& p_;
    const TOpcoesSintegra& o_;
    TResultadoSintegra r_;
    TLinhas* linhas_ = nullptr;
    // The queries sent ahead by name, and the readers they are bound to
    // (declared after them: they end first and hand the queries back).
    std::map<std::string, std::unique_ptr<TQuery>> antecipadas_;
    std::unique_ptr<TLeiturasParalelas> leitores_;
    std::string inventario_ = "N";
};

std::string ArquivoInconsistencia54(const std::string& arquivo) { return AoLado(arquivo, kArquivo54); }
std::string ArquivoInconsistencia71(const std::string& arquivo) { return AoLado(arquivo, kArquivo71); }

const TResultadoSintegra& TGeradorSintegra::Executar()
{
    resultado_ = {};
    TGeracaoSintegra geracao(Pedido, Opcoes);
    try {
        resultado_ = geracao.Executa();
    } catch (const EDeclaracaoIncompleta& e) {
        resultado_ = geracao.Recusada(e.what());
    } catch (...) {
        RelancaComAviso(geracao.AvisoSobras());
    }
    return resultado_;
}

} // namespace korvo
