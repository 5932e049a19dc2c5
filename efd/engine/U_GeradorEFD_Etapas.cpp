#include "efd/engine/U_GeradorEFD_Etapas.h"
#include "core/Exceptions.h"
#include "core/Strings.h"
#include "core/TextFile.h"
#include "db/SqlText.h"

#include <cmath>
#include <set>

namespace korvo {

namespace {

// Blocks in file order: a block's position is its place in this text, from 1.
const std::string kBlocos = "0BCDEGHK19";

int PosicaoBloco(char bloco)
{
    const size_t i = kBlocos.find(bloco);
    if (i == std::string::npos) throw EDatabaseError(std::string("Bloco desconhecido: ") + bloco);
    return static_cast<int>(i) + 1;
}

// "C" for the lines of blocks 0 and 1, "M" for the movement blocks, "T" for
// the closing lines and block 9.
std::string TipoDaLinha(char bloco, const std::string& registro)
{
    if (bloco == '9' || registro.compare(1, std::string::npos, "990") == 0) return "T";
    return bloco == '0' || bloco == '1' ? "C" : "M";
}

// Characters [inicio, inicio + n) of a UTF-8 text, n < 0 meaning to its end.
std::string Pedaco(const std::string& s, size_t inicio, long n)
{
    auto avanca = [&](size_t i, size_t chars) {
        while (i < s.size() && chars > 0) {
            ++i;
            while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
            --chars;
        }
        return i;
    };
    const size_t de = avanca(0, inicio);
    const size_t ate = n < 0 ? s.size() : avanca(de, static_cast<size_t>(n));
    return s.substr(de, ate - de);
}

// A code as the staging table keeps it: numbers without decimals when whole.
std::string TextoCodigo(const Variant& v)
{
    switch (v.Type()) {
    case VarType::Null: return {};
    case VarType::String: return Trim(v.AsString());
    default: {
        const double d = v.AsDouble();
        if (std::floor(d) == d && std::fabs(d) < 1e15) return std::to_string(static_cast<long long>(d));
        return ServerText(v);
    }
    }
}

std::string Campo(TQuery* q, const char* nome)
{
    TField* f = q->FindField(nome);
    return f && !f->IsNull() ? Trim(f->AsString()) : std::string();
}

std::string Positivo(TQuery* q, const char* nome)
{
    TField* f = q->FindField(nome);
    return f && !f->IsNull() && f->AsFloat() > 0 ? Trim(f->AsString()) : std::string();
}

// The records whose lines name the item that block 0 must list.
const std::set<std::string> kLinhasComItem = {"K200", "K230", "K235", "K250", "K255", "K260",
                                              "K265", "K291", "K292", "K301", "K302"};

struct TReferencias {
    std::string codPart, codItem, codigoMaterial, codigoProduto, insumos, unid;
};

// What a staged line carries for block 0's lists, from its query's row.
TReferencias ReferenciasDaLinha(const std::string& registro, TQuery* q)
{
    TReferencias r;
    if (!q) return r;
    if (registro == "K200") r.codPart = Positivo(q, "ID_ENTIDADE");
    if (registro == "1110" || registro == "1601") r.codPart = Positivo(q, "COD_PART");
    if (registro == "1110") r.unid = Campo(q, "UNID");
    if (kLinhasComItem.count(registro)) {
        r.codItem = Campo(q, "COD_ITEM");
        // Inputs name a material or a product with its unit; production lines a product.
        if (q->FindField("TIPO_MATERIAL")) {
            if (Campo(q, "TIPO_MATERIAL") == "M") r.codigoMaterial = Campo(q, "CODIGO_MATERIAL");
            else r.codigoProduto = r.codItem;
            r.unid = Campo(q, "CODIGO_UNIDADE_MEDIDA");
        } else {
            r.codigoProduto = r.codItem;
        }
        if (registro == "K291") r.insumos = r.codItem;
    }
    return r;
}

void Texto(TQuery& q, const char* nome, const std::string& valor)
{
    TParam& p = q.ParamByName(nome);
    p.SetString(valor);
    if (valor.empty()) p.Clear();  // empty references are stored as null
}

const char* const kIncluiLinha =
    "INSERT INTO /*PRG# 8819*/ korvo_fis.temp_movimento_efd_icms_ipi (ordem_linha, tipo_registro, bloco_registro,"
    " ordem_tipo_registro, registro, cod_part, cod_item, codigo_material, codigo_produto, codigo_produto_insumos,"
    " unid, linha_arquivo1, linha_arquivo2, linha_arquivo3)"
    " VALUES (:ORDEM_LINHA, :TIPO_REGISTRO, :BLOCO_REGISTRO, :ORDEM_TIPO_REGISTRO, :REGISTRO, btrim(:COD_PART),"
    " btrim(:COD_ITEM), CASE WHEN :CODIGO_MATERIAL > 0 THEN :CODIGO_MATERIAL END, btrim(:CODIGO_PRODUTO),"
    " btrim(:CODIGO_PRODUTO_INSUMOS), btrim(:UNID), :LINHA_ARQUIVO1, :LINHA_ARQUIVO2, :LINHA_ARQUIVO3)";

const char* const kLinhasDoArquivo =
    "SELECT /*PRG# 8819*/ ordem_linha, tipo_registro, bloco_registro, ordem_tipo_registro, registro,"
    " linha_arquivo1 || COALESCE(linha_arquivo2, '') || COALESCE(linha_arquivo3, '') LINHA"
    " FROM korvo_fis.temp_movimento_efd_icms_ipi WHERE linha_arquivo1 IS NOT NULL"
    " ORDER BY ordem_tipo_registro, ordem_linha, registro COLLATE \"C\"";

// The columns a code may be registered in, with how a value compares there.
struct TColunaReferencia {
    const char* coluna;
    const char* valor;
};
const TColunaReferencia kColunasReferencia[] = {
    {"COD_PART", "btrim(CAST(:valor AS text))"},
    {"CODIGO_PRODUTO", "btrim(CAST(:valor AS text))"},
    {"CODIGO_MATERIAL", "CAST(:valor AS numeric)"},
    {"UNID", "btrim(CAST(:valor AS text))"},
};

} // namespace

TGeradorEFDEtapas::TGeradorEFDEtapas(const TCatalogoEFD& catalogo) : TGeradorEFD(catalogo)
{
    Qr_TempEFD.SQL().SetText(kIncluiLinha);
    Qr_Temp_Movimento_Efd_Icms_Ipi.SQL().SetText(kLinhasDoArquivo);
    Qr_Temp_Movimento_Efd_Icms_Ipi.UniDirectional = true;  // the file's lines are streamed, never held whole
}

TGeradorEFDEtapas::~TGeradorEFDEtapas() { Arquivo().DefinirDestino(nullptr); }

TResultadoEFD TGeradorEFDEtapas::Executar()
{
    // Before the file is touched: a failure here reaches the handler directly.
    LimparTempEFD();
    linhasPorBloco_.clear();
    blocoKGerado_ = false;
    Arquivo().DefinirDestino(this);
    struct Restaura {
        TArquivoEFD& a;
        ~Restaura() { a.DefinirDestino(nullptr); }
    } restaura{Arquivo()};
    return TGeradorEFD::Executar();
}

void TGeradorEFDEtapas::GeraBlocoK()
{
    if (blocoKGerado_) return;
    blocoKGerado_ = true;
    TGeradorEFD::BlocoK();
}

// Block 0 lists the codes of block K from the staged lines themselves.
void TGeradorEFDEtapas::RegistrarCodigosBlocoK() { GeraBlocoK(); }

// A period without block K stages its frame where the block stands.
void TGeradorEFDEtapas::BlocoK() { GeraBlocoK(); }

void TGeradorEFDEtapas::RegistrarCodigo(TCodigoEFD tipo, const Variant& valor)
{
    const char* coluna = "";
    switch (tipo) {
    case TCodigoEFD::Participante: coluna = "COD_PART"; break;
    case TCodigoEFD::Produto: coluna = "CODIGO_PRODUTO"; break;
    case TCodigoEFD::Material: coluna = "CODIGO_MATERIAL"; break;
    case TCodigoEFD::Unidade: coluna = "UNID"; break;
    }
    RegistrarCodigoReferenciado(coluna, TextoCodigo(valor));
}

void TGeradorEFDEtapas::RegistrarCodigoReferenciado(const std::string& coluna, const std::string& valor)
{
    const TColunaReferencia* c = nullptr;
    for (const TColunaReferencia& k : kColunasReferencia)
        if (coluna == k.coluna) c = &k;
    if (!c) throw EDatabaseError("Coluna de referência inválida: " + coluna);
    if (Trim(valor).empty()) return;  // no code to list
    // The column name comes from the list above, the value only as a parameter.
    const std::string col = LowerCaseAscii(c->coluna);
    const std::string existente = col == "codigo_material" ? "t." + col : "btrim(t." + col + ")";
    TQuery q("Data_Base");
    q.SQL().SetText("INSERT INTO /*PRG# 8819*/ korvo_fis.temp_movimento_efd_icms_ipi (ordem_linha, ordem_tipo_registro, " +
                    col + ") SELECT 0, 999, " + c->valor + " WHERE NOT EXISTS (SELECT 1 FROM "
                    "korvo_fis.temp_movimento_efd_icms_ipi t WHERE " + existente + " = " + c->valor + ")");
    q.ParamByName("valor").SetString(Trim(valor));
    q.ExecSQL();
}

void TGeradorEFDEtapas::GravarLinhaTemp(const std::string& tipo_registro, const std::string& bloco_registro,
                                             int ordem_tipo_registro, int ordem_linha, const std::string& registro,
                                             const std::string& cod_part, const std::string& cod_item,
                                             const std::string& codigo_material, const std::string& codigo_produto,
                                             const std::string& codigo_produto_insumos, const std::string& unid,
                                             const std::string& linha)
{
    TQuery& q = Qr_TempEFD;
    q.Close();
    q.ParamByName("ORDEM_LINHA").SetInteger(ordem_linha);
    q.ParamByName("TIPO_REGISTRO").SetString(tipo_registro);
    q.ParamByName("BLOCO_REGISTRO").SetString(bloco_registro);
    q.ParamByName("ORDEM_TIPO_REGISTRO").SetInteger(ordem_tipo_registro);
    q.ParamByName("REGISTRO").SetString(registro);
    Texto(q, "COD_PART", cod_part);
    Texto(q, "COD_ITEM", cod_item);
    TParam& material = q.ParamByName("CODIGO_MATERIAL");
    material.SetFloat(0);
    material.Clear();
    if (!Trim(codigo_material).empty()) {
        double numero = 0;
        if (!TryStrToFloat(Trim(codigo_material), numero))
            throw EConvertError("'" + codigo_material + "' is not a valid floating point value");
        material.SetFloat(numero);
    }
    Texto(q, "CODIGO_PRODUTO", Trim(codigo_produto));
    Texto(q, "CODIGO_PRODUTO_INSUMOS", Trim(codigo_produto_insumos));
    Texto(q, "UNID", unid);
    // Pieces of 4,000 characters; the third keeps whatever is left.
    Texto(q, "LINHA_ARQUIVO1", Pedaco(linha, 0, 4000));
    Texto(q, "LINHA_ARQUIVO2", Pedaco(linha, 4000, 4000));
    Texto(q, "LINHA_ARQUIVO3", Pedaco(linha, 8000, -1));
    if (!q.Prepared()) q.Prepare();
    q.ExecSQL();
}

int TGeradorEFDEtapas::ContarLinhasTemp(const std::string& bloco_registro, const std::string& registro)
{
    TQuery q("Data_Base");
    q.SQL().SetText("SELECT /*PRG# 8819*/ count(1) qtde_linha FROM korvo_fis.temp_movimento_efd_icms_ipi "
                    "WHERE registro = COALESCE(NULLIF(CAST(:registro AS text), ''), registro) "
                    "AND bloco_registro = COALESCE(NULLIF(CAST(:bloco_registro AS text), ''), bloco_registro)");
    q.ParamByName("registro").SetString(registro);
    q.ParamByName("bloco_registro").SetString(bloco_registro);
    q.Open();
    return q.IsEmpty() ? 0 : q.FieldByName("qtde_linha").AsInteger();
}

void TGeradorEFDEtapas::LimparTempEFD()
{
    TQuery q("Data_Base");
    q.SQL().SetText("DELETE FROM /*PRG# 8819*/ korvo_fis.temp_movimento_efd_icms_ipi");
    q.ExecSQL();
}

void TGeradorEFDEtapas::Linha(const std::string& linha, const std::string& registro, TQuery* origem)
{
    if (registro.empty()) throw EDatabaseError("Linha sem registro: " + linha);
    const char bloco = registro[0];
    const int posicao = PosicaoBloco(bloco);
    const TReferencias r = ReferenciasDaLinha(registro, origem);
    GravarLinhaTemp(TipoDaLinha(bloco, registro), std::string(1, bloco), posicao, ++linhasPorBloco_[bloco], registro,
                    r.codPart, r.codItem, r.codigoMaterial, r.codigoProduto, r.insumos, r.unid, linha);
    if (!origem) return;
    if (registro == "K220") {
        // Both sides of a transformation are listed in block 0.
        const bool material = Campo(origem, "TIPO_MATERIAL") == "M";
        for (const char* lado : {"ORI", "DEST"}) {
            if (material) RegistrarCodigoReferenciado("CODIGO_MATERIAL", Campo(origem, (std::string("CODIGO_MATERIAL_") + lado).c_str()));
            else RegistrarCodigoReferenciado("CODIGO_PRODUTO", Campo(origem, (std::string("COD_ITEM_") + lado).c_str()));
        }
    } else if (registro == "C113" && Campo(origem, "DESCRICAO") == "PRODUTOR") {
        RegistrarCodigoReferenciado("COD_PART", Campo(origem, "COD_PART"));
    }
}

int TGeradorEFDEtapas::Contar(const std::string& bloco, const std::string& registro)
{
    return ContarLinhasTemp(bloco, registro);
}

void TGeradorEFDEtapas::Escrever(TTextFile& arquivo)
{
    TQuery& q = Qr_Temp_Movimento_Efd_Icms_Ipi;
    q.Close();
    q.Open();
    for (; !q.Eof(); q.Next()) arquivo.WriteLn(q.FieldByName("LINHA").AsString());
    q.Close();
}

} // namespace korvo
