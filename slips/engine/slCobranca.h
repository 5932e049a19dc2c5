#pragma once
// Bank slips: the slip and its parties, the check-digit and field helpers,
// the bar code, the bank adapter registry and the slip batch.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/Strings.h"
#include "core/Variant.h"

class QImage;

namespace korvo {

// Whole cents of an amount, a half cent rounded away from zero; and back.
int64_t Centavos(Currency v);
inline Currency DeCentavos(int64_t cents) { return Currency{cents * 100}; }

// Single-byte text with a fixed capacity: a longer value keeps its first N characters.
// The value as it was given stays beside it, so that a refusal quotes what was typed.
template <size_t N>
class TShortString {
public:
    TShortString() = default;
    TShortString(const std::string& s) : s_(s.substr(0, N)), dado_(s) {}  // NOLINT
    TShortString(const char* s) : TShortString(std::string(s)) {}  // NOLINT
    TShortString& operator=(const std::string& s) { s_ = s.substr(0, N); dado_ = s; return *this; }
    TShortString& operator=(const char* s) { return *this = std::string(s); }
    operator const std::string&() const { return s_; }  // NOLINT
    const std::string& str() const { return s_; }
    // The whole value assigned, before the cut.
    const std::string& Dado() const { return dado_; }
    bool operator==(const std::string& o) const { return s_ == o; }
private:
    std::string s_, dado_;
};
using TEstado = TShortString<2>;
using TCEP = TShortString<8>;

enum TTipoInscricao { tiPessoaFisica, tiPessoaJuridica, tiOutro };
enum TAceiteDocumento { adSim, adNao };
enum TImprimeComprovanteEntrega { aSim, aNao };
enum TImprimeFichaRegistro { tSim, tNao };
enum TEmissaoBoleto { ebBancoEmite, ebClienteEmite, ebBancoReemite, ebBancoNaoReemite };
enum TLayoutArquivo { laCNAB240, laCNAB400, laOutro };
enum TTipoMovimento { tmRemessa, tmRetorno, tmRemessaTeste, tmRetornoTeste, tmOutro };

enum TEspecieDocumento {
    edAluguel, edApoliceSeguro, edCheque, edContrato, edContribuicaoConfederativa, edCosseguros,
    edDividaAtivaEstado, edDividaAtivaMunicipio, edDividaAtivaUniao, edDuplicataMercantil,
    edDuplicataMercantialIndicacao, edDuplicataRural, edDuplicataServico, edDuplicataServicoIndicacao,
    edFatura, edLetraCambio, edMensalidadeEscolar, edNotaCreditoComercial, edNotaCreditoExportacao,
    edNotaCreditoIndustrial, edNotaCreditoRural, edNotaDebito, edNotaPromissoria,
    edNotaPromissoriaRural, edNotaSeguro, edOutros, edParcelaConsorcio, edRecibo,
    edTriplicataMercantil, edTriplicataServico, edWarrant
};

enum TTipoOcorrencia {
    toRemessaRegistrar, toRemessaBaixar, toRemessaDebitarEmConta, toRemessaConcederAbatimento,
    toRemessaCancelarAbatimento, toRemessaConcederDesconto, toRemessaCancelarDesconto,
    toRemessaAlterarVencimento, toRemessaProtestar, toRemessaCancelarInstrucaoProtesto,
    toRemessaDispensarJuros, toRemessaAlterarNomeEnderecoSacado, toRemessaAlterarNumeroControle,
    toRemessaOutrasOcorrencias,
    toRetornoRegistroConfirmado, toRetornoRegistroRecusado, toRetornoComandoRecusado,
    toRetornoLiquidado, toRetornoLiquidadoEmCartorio, toRetornoLiquidadoParcialmente,
    toRetornoLiquidadoSaldoRestante, toRetornoLiquidadoSemRegistro, toRetornoLiquidadoPorConta,
    toRetornoBaixaSolicitada, toRetornoBaixado, toRetornoBaixadoPorDevolucao,
    toRetornoBaixadoFrancoPagamento, toRetornoBaixaPorProtesto, toRetornoRecebimentoInstrucaoBaixar,
    toRetornoBaixaOuLiquidacaoEstornada, toRetornoTituloEmSer,
    toRetornoRecebimentoInstrucaoConcederAbatimento, toRetornoAbatimentoConcedido,
    toRetornoRecebimentoInstrucaoCancelarAbatimento, toRetornoAbatimentoCancelado,
    toRetornoRecebimentoInstrucaoConcederDesconto, toRetornoDescontoConcedido,
    toRetornoRecebimentoInstrucaoCancelarDesconto, toRetornoDescontoCancelado,
    toRetornoRecebimentoInstrucaoAlterarDados, toRetornoDadosAlterados,
    toRetornoRecebimentoInstrucaoAlterarVencimento, toRetornoVencimentoAlterado,
    toRetornoAlteracaoDadosNovaEntrada, toRetornoAlteracaoDadosBaixa,
    toRetornoRecebimentoInstrucaoProtestar, toRetornoProtestado,
    toRetornoRecebimentoInstrucaoSustarProtesto, toRetornoProtestoSustado,
    toRetornoInstrucaoProtestoRejeitadaSustadaOuPendente, toRetornoDebitoEmConta,
    toRetornoRecebimentoInstrucaoAlterarNomeSacado, toRetornoNomeSacadoAlterado,
    toRetornoRecebimentoInstrucaoAlterarEnderecoSacado, toRetornoEnderecoSacadoAlterado,
    toRetornoEncaminhadoACartorio, toRetornoRetiradoDeCartorio,
    toRetornoRecebimentoInstrucaoDispensarJuros, toRetornoJurosDispensados,
    toRetornoManutencaoTituloVencido, toRetornoRecebimentoInstrucaoAlterarTipoCobranca,
    toRetornoTipoCobrancaAlterado, toRetornoDespesasProtesto, toRetornoDespesasSustacaoProtesto,
    toRetornoDebitoCustasAntecipadas, toRetornoCustasCartorioDistribuidor, toRetornoCustasEdital,
    toRetornoProtestoOuSustacaoEstornado, toRetornoDebitoTarifas, toRetornoAcertoDepositaria,
    toRetornoOutrasOcorrencias
};

// ---- Text and check-digit helpers -------------------------------------------------

// Upper-cased, trimmed, accents folded, other characters outside printable ASCII
// (and "?") blanked, then cut or filled to Width (fill on the right when FillRight).
std::string FormatarCampo(const std::string& Texto, int Width, bool FillRight, char Fill);
// Edit-mask formatting ("#" digit positions, "\x" literals, ";0" digits without literals).
std::string AplicarMascara(const std::string& Mascara, const std::string& Texto);
std::string RetirarZerosEsquerda(const std::string& Texto);
std::string CalcularModulo10(const std::string& Digitos);
std::string CalcularModulo11(const std::string& Digitos, int PesoMaximo = 9, bool Resto = false);
std::string CalcularModulo11Padrao(const std::string& Digitos);
std::string CalcularModulo11Variante(const std::string& Digitos, int PesoMaximo = 9, bool Resto = false);
std::string CalcularModulo10Pesos(const std::string& Digitos);
std::string CalcularFatorVencimento(TDateTime Data);
// Digit text to number: EConvertError when it is not an integer.
int64_t StrToInt64Campo(const std::string& Texto);
// The pattern with each "%s" or "%d" replaced by the next argument.
std::string FormatMsg(const std::string& Pattern, std::initializer_list<std::string> Args);

// A field of a slip whose value does not fit its positions in the bank's layout.
class ECampoBoleto : public Exception {
public:
    ECampoBoleto(const std::string& campo, const std::string& valor, int largura);
    explicit ECampoBoleto(const std::string& mensagem) : Exception(mensagem), Largura(0) {}
    std::string Campo, Valor;
    int Largura;
};
class TslTitulo;
// Runs f; a field that does not fit comes out as an error naming the slip and the field.
void NoTitulo(const TslTitulo& ATitulo, const std::function<void()>& f);

// ---- Slip data --------------------------------------------------------------------

struct TslEndereco {
    std::string Rua, Numero, Complemento, Bairro, Cidade;
    TEstado Estado;
    TCEP CEP;
    std::string EMail;
    void Assign(const TslEndereco& AEndereco) { *this = AEndereco; }
};

class TslBanco {
public:
    const std::string& Codigo() const { return codigo_; }
    void SetCodigo(const std::string& Value);
    std::string Digito() const;
    std::string Nome() const;  // asked of the bank adapter
    void Assign(const TslBanco& ABanco) { SetCodigo(ABanco.Codigo()); }
private:
    std::string codigo_;
};

struct TslContaBancaria {
    TslBanco Banco;
    std::string CodigoAgencia, DigitoAgencia, PostoAgencia, NumeroConta, DigitoConta;
    std::string BancoCorrespondente, CodigoAgenciaCorrespondente, DigitoAgenciaCorrespondente;
    std::string NumeroContaCorrespondente, DigitoContaCorrespondente;
    std::string CIP, NomeCliente, TipoConta, UsoBanco, TipoContrato, NumeroContrato, DigitoContrato;
    int ImprimirDigitoBoleto = 0;
    int NossoNumeroRegraPadrao = 0;
    std::string BoletoResponsabilidade;
    // A full copy: a slip copied into a batch keeps its correspondent bank too.
    void Assign(const TslContaBancaria& AContaBancaria) { *this = AContaBancaria; }
};

struct TslPessoa {
    TTipoInscricao TipoInscricao = tiPessoaFisica;
    std::string NumeroCPFCGC, Nome, EnderecoCedente, RazaoSocial;
    TslEndereco Endereco;
    TslContaBancaria ContaBancaria;
    virtual ~TslPessoa() = default;
    void Assign(const TslPessoa& APessoa) { *this = APessoa; }
};

struct TslCedente : TslPessoa {
    std::string CodigoConvenio, IdentificacaoEmpresa, CodigoEmpresaBanco, CodigoCedente;
    std::string DigitoCodigoCedente, LinhaDigitavelRecibPagador;
    bool Cedente7posicoes = false;
    void Assign(const TslCedente& ACedente) { *this = ACedente; }
};

struct TEmissaoQrCode {
    int Gerar = 0;
    std::string ChavePIX, RecebedorNome, RecebedorCEP, RecebedorCidade, RecebedorUF;
    int Ambiente = 0, TimeOut = 0;
    double CodigoBanco = 0;
    std::string ClientID, ClientSecret, ArqChavePrivada, ArqCertificado;
    std::string CompradorDocumento, CompradorNome;
    TDateTime Vencimento;
    int DiasPagarAposVenc = 0;
    double ValorOriginal = 0, ValorAbatimento = 0;
    int MultaModaliade = 0; double MultaValorPerc = 0;
    int JurosModaliade = 0; double JurosValorPerc = 0;
    int DescontoModaliade = 0; double DescontoValorPerc = 0;
    int TempoExpiracao = 0;
    bool AlterarValor = false;
    std::string TXID, idLocation, Location;
    std::string QrCodeTexto;  // filled by the PIX routines
};

struct TQrCodePIX {
    std::string idLocation, Location, QrCode, IdTX;
};

class TslCobCodBar;
class TslLayoutBoleto;
class TBoleto;
class TBoleto104;
class TBoleto021;
class TBoletoSemRegistro;
class TConsultaImediata;

class TslTitulo {
public:
    TslTitulo();
    virtual ~TslTitulo();
    TslTitulo(const TslTitulo&) = default;
    TslTitulo& operator=(const TslTitulo&) = default;
    // Copies every field of the slip (see TslContaBancaria::Assign).
    void Assign(const TslTitulo& ATitulo) { *this = ATitulo; }

    TTipoOcorrencia TipoOcorrencia = toRemessaRegistrar;
    std::string OcorrenciaOriginal, MotivoRejeicaoComando;
    std::string LocalPagamento;
    TslCedente Cedente;
    TslPessoa Sacado;
    TslPessoa SacadoAvalista;
    std::string SeuNumero, NossoNumero, NumeroDocumento, Carteira;
    TAceiteDocumento AceiteDocumento = adNao;
    TImprimeComprovanteEntrega ImprimeComprovanteEntrega = aNao;
    TImprimeFichaRegistro ImprimeFichaRegistro = tNao;
    TEspecieDocumento EspecieDocumento = edRecibo;
    TDateTime DataProcessamento, DataDocumento, DataVencimento, DataOcorrencia, DataCredito;
    TDateTime DataAbatimento, DataDesconto, DataMoraJuros, DataProtesto, DataBaixa;
    Currency ValorDocumento, ValorDespesaCobranca, ValorAbatimento, ValorDesconto, ValorMoraJuros;
    Currency ValorIOF, ValorOutrasDespesas, ValorOutrosCreditos;
    // What the bank received for the slip, as a return file gives it.
    Currency ValorRecebido;
    TStrings Instrucoes;
    TEmissaoBoleto EmissaoBoleto = ebClienteEmite;
    Currency DescontoAbatimento, ValorCobrado;
    std::string Parcela;
    int TipoIdentificadorBoleto = 4;
    int CobrancaRegistrada = 1;
    std::string DataJuliana;
    std::string ChaveASBACE;
    int GeraObsevacaoPadraoVariaveis = 0;
    TEmissaoQrCode EmissaoQrCode;
    TQrCodePIX QRCodePix;
    int TipoImpressaoBoleto = 0;

    // PIX charges at the bank (slips/pix): each returns the slip's own QRCodePix.
    TQrCodePIX& GerarCobrancaPix();
    TQrCodePIX& GerarCobrancaImediataPix();
    TQrCodePIX& GerarLocationPix();
    TQrCodePIX& ConsultarLocation();
    // A new result the caller owns.
    std::unique_ptr<TConsultaImediata> ConsultarCobrancaImediataTXId();

    // A new bar code built from the slip (rewrites ChaveASBACE).
    std::unique_ptr<TslCobCodBar> CodigoBarra();
    std::string CalcularDigitoNossoNumero() const;
    std::string DigitoNossoNumero() const { return CalcularDigitoNossoNumero(); }
    std::string ModuloHsbc(const std::string& Valor1, const std::string& Valor2,
                           const std::string& Valor3) const;

    // ---- The printed slip ----
    // Shows the slip in the report preview.
    void Visualizar();
    // Prints the slip on its printer.
    void Imprimir();
    // Saves the slip as a PDF file in the user's private slip folder and returns
    // its path; Operacao "I..." also prints it, "V..." also previews it.
    std::string GerarPDF(const std::string& Operacao, const std::string& OrigemGeracao, TStrings& MensagemInstrucao);
    // The whole first page, and the whole compensation form from the cut line above it to
    // the end of its band, as monochrome images (96 per inch).
    QImage ImagemBoleto();
    QImage ImagemFichaCompensacao();
    // Saves the slip image (or its compensation form) as a PNG file beside the PDF files.
    std::string GerarImagem(bool FichaCompensacao = false);

private:
    void PreencherBoleto(TBoleto& ABoleto);
    void PreencherBoleto104(TBoleto104& ABoleto);
    void PreencherBoleto021(TBoleto021& ABoleto);
    void PreencherBoletoSemRegistro(TBoletoSemRegistro& ABoleto);
    // The layout that fits the slip's bank, created and filled.
    std::unique_ptr<TslLayoutBoleto> CriarLayout();
    std::string NomeArquivoBoletoPDF() const;
    // Writes the prepared pages into a new file of the folder; the name may get a counter.
    void SalvarBoletoPDF(TslLayoutBoleto& ABoleto, const std::string& Pasta, std::string& Arquivo);
};

// Paints the QR code of a text into the bitmap, one pixel per module with a
// quiet zone of one module. Encoding: 0 automatic, 1 numeric, 2 alphanumeric,
// 3 ISO-8859-1, 4 UTF-8, 5 UTF-8 with a byte-order mark.
void PintarQrCodeBitmap(const std::string& Texto, QImage& Bitmap, int Encoding);
const int qrUTF8NoBOM = 4;
const int qrUTF8BOM = 5;

// The 44 digits of a bar code, its typeable line and its bar image.
class TslCobCodBar {
public:
    std::string Codigo;
    std::string LinhaDigitavel() const;
    // Narrow "0" and wide "1" elements, start and stop included; "Erro" for a non-digit.
    std::string PadraoBarras() const;
    // The bars (narrow 1 pixel, wide 3, 50 high) between quiet zones of ZonaSilencio pixels,
    // the ten narrow elements the symbology asks for.
    static constexpr int ZonaSilencio = 10;
    QImage Imagem() const;
};

// The slips of a batch; the list owns them.
class TslTituloList {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    // Appends a copy of ATitulo; the caller keeps its own slip.
    int Add(const TslTitulo& ATitulo);
    void Insert(int Index, std::unique_ptr<TslTitulo> ATitulo);
    int Remove(const TslTitulo* ATitulo);
    int IndexOf(const TslTitulo* ATitulo) const;
    TslTitulo& Items(int Index) const;
    TslTitulo& operator[](int Index) const { return Items(Index); }
    void SetItem(int Index, std::unique_ptr<TslTitulo> ATitulo);
    void Delete(int Index);
    void Clear() { items_.clear(); }
    template <class T>
    int FindInstanceOf(bool AExact = true, int AStartAt = 0) const {
        for (int i = AStartAt < 0 ? 0 : AStartAt; i < Count(); ++i) {
            const TslTitulo* p = items_[static_cast<size_t>(i)].get();
            if (AExact ? typeid(*p) == typeid(T) : dynamic_cast<const T*>(p) != nullptr) return i;
        }
        return -1;
    }
private:
    void Check(int Index) const;
    std::vector<std::unique_ptr<TslTitulo>> items_;
};

// ---- Bank adapters ----------------------------------------------------------------

class TslCobranca;

// What a bank adapter answers; one stateless class per bank, reached by its class name.
class TslBancoAdapter {
public:
    virtual ~TslBancoAdapter() = default;
    virtual std::string GetNomeBanco() const = 0;
    virtual std::string CalcularDigitoNossoNumero(const TslTitulo& ATitulo) const = 0;
    virtual std::string GetCampoLivreCodigoBarra(const TslTitulo& ATitulo) const = 0;
    virtual void FormatarBoleto(const TslTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                std::string& ANossoNumero, std::string& ACarteira,
                                std::string& AEspecieDocumento, std::string& AUsoBanco) const = 0;
    virtual bool GerarRemessa(TslCobranca& ACobranca, TStrings& Remessa) const = 0;
    virtual bool LerRetorno(TslCobranca& ACobranca, const TStrings& Retorno) const = 0;
};

using TslBancoFactory = std::function<std::unique_ptr<TslBancoAdapter>()>;
// Registers an adapter class under its name ("TslBanco341"); a name registers once.
void RegisterBankAdapter(const std::string& ClassName, TslBancoFactory Factory);
// A new adapter of that class, or nothing when no class has that name.
std::unique_ptr<TslBancoAdapter> CreateBankAdapter(const std::string& ClassName);
// Registers the adapters of every bank; safe to call more than once.
void RegisterBankAdapters();

// ---- The batch ----------------------------------------------------------------------

class TslCobranca {
public:
    TslCobranca() = default;
    std::string NomeArquivo;
    int NumeroArquivo = 0;
    TDateTime DataArquivo;
    TLayoutArquivo LayoutArquivo = laCNAB400;
    TTipoMovimento TipoMovimento = tmRetorno;
    TslTituloList Titulos;
    // Details of the last return that could not be read, each as "Linha N: cause".
    TStrings ErrosRetorno;
    // Texts the last remittance cut to their fields' widths, each naming the slip, the
    // field and the whole value.
    TStrings TextosCortados;

    bool GerarRemessa();
    bool LerRetorno();
    TStrings GerarRelatorio() const;
    TStrings Relatorio() const { return GerarRelatorio(); }
};

} // namespace korvo
