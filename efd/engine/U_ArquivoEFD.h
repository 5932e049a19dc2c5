#pragma once
#include "core/SafeFile.h"
#include "core/TextFile.h"
#include "efd/engine/U_RegistrosEFD.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvo {

class TQuery;
struct TLeiauteEFD;

// Where the lines of a file go instead of straight into it, and how they are
// counted there (the staged generator holds them in a table until the end).
class TDestinoEFD {
public:
    virtual ~TDestinoEFD() = default;
    // One line; origem is the record query whose current row it is, if any.
    virtual void Linha(const std::string& linha, const std::string& registro, TQuery* origem) = 0;
    // The lines held so far of a block and record code; an empty text means any.
    virtual int Contar(const std::string& bloco, const std::string& registro) = 0;
    // Writes the held lines, in file order, to the file being made.
    virtual void Escrever(TTextFile& arquivo) = 0;
};

// The form that every EFD ICMS/IPI generator writes: "|"-delimited lines,
// the opening and closing record of each block, the line counters and
// block 9 with the record totals.
class TArquivoEFD {
public:
    // Where a record type's line count goes once its loop is done (key 2 of
    // the scratch table for the direct generators).
    using GuardaContagem = std::function<void(const std::string& registro, double linhas)>;
    // Where lines go (the output file for the direct generators).
    using SaidaLinha = std::function<void(const std::string& linha)>;

    TArquivoEFD();
    explicit TArquivoEFD(GuardaContagem guarda, SaidaLinha saida = {});
    ~TArquivoEFD();
    TArquivoEFD(const TArquivoEFD&) = delete;
    TArquivoEFD& operator=(const TArquivoEFD&) = delete;

    // What the database keeps of a finished file (its stamp, its copy): it
    // gets the file's bytes and runs in a transaction that commits only once
    // the file is in place.
    using RegistroArquivo = std::function<void(const std::string& conteudo)>;

    // Starts the file under a temporary name beside the target, so that a
    // run that fails leaves the file already at the target as it was; resets
    // every counter. Refused while another run writes the same target.
    void Criar(const std::string& caminho);
    // Puts the finished file in place of the target (after block 9), together
    // with what registrar writes: when either fails, neither stays. A file
    // with its block 9 is first read back and held to ConfereArquivoEFD.
    void Confirmar(const RegistroArquivo& registrar = {});
    // Closes; a file not yet put in place is discarded.
    void Fechar();
    bool Aberto() const { return arquivo_ && arquivo_->Texto().IsOpen(); }
    // The file being written until it is put in place; empty otherwise.
    std::string CaminhoTemporario() const { return arquivo_ ? arquivo_->Temporario() : std::string(); }
    // What Criar found of an interrupted earlier run of the target, and
    // whether Confirmar removed it, until the next Criar
    // (TArquivoDestino::AvisoSobras); empty when there was none.
    const std::string& AvisoSobras() const { return avisoSobras_; }

    // The layout whose record table gives each record's fields ("019" until set).
    void DefinirLeiaute(const TLeiauteEFD& leiaute) { leiaute_ = &leiaute; }
    const TLeiauteEFD& Leiaute() const;
    // One line from the current row of a record query: the fields that the
    // record table gives the row's record (REG, its first column) in the
    // file's layout. EDatabaseError for a record the layout does not have, and
    // for a marker record whose "#FIM#" column does not follow its fields.
    void GravarRegistro(TQuery& query);
    // Every row of an open query; filhos runs after each row's line.
    void GravarRegistros(TQuery& query, const std::function<void()>& filhos = {});
    // Stores the counts of a record and of every record under it in the layout.
    void ArmazenarComFilhos(const std::string& registro);
    // A line built in code: the fields, REG first, already formatted. For a
    // record that the table gives no query (x990, G110, H005, ...) the fields
    // must be those the table gives it in the file's layout (EDatabaseError).
    void GravarLinha(const std::vector<std::string>& campos);

    // |x001|0| when the block has data, |x001|1| otherwise; its count is stored at once.
    void AbrirBloco(char bloco, bool temMovimento);
    // |x990|lines| built in code; its count is stored as 1.
    void FecharBloco(char bloco);
    // 9001, the 9900 lines from the stored counts, 9990, 9999, then closes
    // the file (kept under its temporary name until Confirmar).
    void GravarBloco9(TQuery& registro9900);

    // Stores a record type's counter (through GuardaContagem).
    void Armazenar(const std::string& registro);
    void Armazenar(std::initializer_list<const char*> registros);

    double Contador(const std::string& registro) const;
    int LinhasBloco() const;
    int LinhasArquivo() const;

    // Lines go to the destination, which counts them, and only the lines it
    // writes at Confirmar reach the file; no count is stored by key. Null
    // writes straight into the file again.
    void DefinirDestino(TDestinoEFD* destino) { linhas_ = destino; }

    // The query of the 9900 lines over key 2 of the scratch table.
    static const char* SqlRegistro9900();
    // The statement that stores one row under a key, after the program's tag
    // (the direct generators' unless a window gives its layout's).
    static constexpr const char* kEtiquetaClausulaIN = "/*PRG# 8819*/";
    static std::string SqlIncluirClausulaIN(const std::string& etiqueta = kEtiquetaClausulaIN);

private:
    void Saida(const std::string& linha, const std::string& registro, TQuery* origem = nullptr);
    // The line of a row whose query leaves some fields to the writer.
    std::string LinhaFormada(TQuery& query, const TCamposDoRegistro& forma);
    void Guardar(const std::string& registro, double linhas);

    GuardaContagem guarda_;
    SaidaLinha saida_;
    std::unique_ptr<TArquivoDestino> arquivo_;
    std::string avisoSobras_;
    std::map<std::string, double> contadores_;
    int linhasBloco_ = 0;
    int linhasArquivo_ = 0;
    TDestinoEFD* linhas_ = nullptr;
    char blocoAtual_ = 0;
    bool terminado_ = false;  // block 9 written
    const TLeiauteEFD* leiaute_ = nullptr;
    TCamposPorRegistro camposPorRegistro_;
    int colunaSaida_ = -1;
    std::string formado_;
};

// Holds a finished file's bytes to the layout (each line's record and number
// of fields) and to its own counts (x990, 9900, 9990, 9999), and its lines to
// those the writer wrote; EConferenciaArquivo names record and line.
void ConfereArquivoEFD(const TArquivoDestino& arquivo, const TLeiauteEFD& leiaute, int linhasGravadas);

// Inserts one row (key, text, number) into the scratch table.
void IncluirClausulaIN(int chave, const std::string& caracter, double numero,
                       const std::string& etiqueta = TArquivoEFD::kEtiquetaClausulaIN);

} // namespace korvo
