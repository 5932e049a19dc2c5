/*
 * Lays out the printed slip as four bands: delivery receipt, payer's receipt, registration form
 * and compensation form. ModeloDe supplies the captions, heights and switches of the chosen model,
 * and Entrega and Ficha place the items through Desenho, which converts design pixels to report
 * units. Value fields start out blank and are known by name, usually ending in the band's suffix,
 * so renaming one breaks whatever fills it. Except in SemRegistro, the barcode picture is set only
 * when the compensation band is about to print.
 */
#include "slips/print/slBoleto5.h"

#include <QFont>
#include <QPainter>

#include <map>

#include "ui/Application.h"

namespace korvo {

namespace {

// The captions each layout prints; the newer terms unless the layout keeps the older ones.
struct TextosModelo {
    const char* beneficiario;
    const char* agencia;
    const char* agenciaRecibo;   // the payer's receipt spells it its own way
    const char* pagador;
    const char* cpfPagador;
    const char* dataDocumento;
    const char* usoBanco;
    const char* especie;
    const char* quantidade;
    const char* valor;
    const char* desconto;
    const char* outrasDeducoes;
    const char* moraMulta;
    const char* localPagamento;
    const char* instrucoes;
    const char* recibo;
    const char* bancoPagador;
};

const TextosModelo kNovos = {
    "Beneficiário", "Agência/Código Beneficiário", "Agência/Código Beneficiario", "Pagador", "CPF/CNPJ do Pagador",
    "Data do Documento", "Uso do Banco", "Espécie", "Quantidade", "Valor", "(-) Desconto/Abatimento",
    "(-) Outras Deduções", "(+) Mora/Multa",
    "Local de Pagamento (Pagável preferencialmente em qualquer agência até o vencimento)",
    "Instruções (Todas as informações deste bloqueto são de exclusiva responsabilidade do beneficiário.)",
    "Recibo do Pagador", "banco pagador."};

const TextosModelo kCaixa = {
    "Beneficiário", "Agência/Código Beneficiário", "Agência/Código Beneficiario", "Pagador", "CPF/CNPJ do Pagador",
    "Data do Documento", "Uso do Banco", "Espécie Moeda", "Quantidade Moeda ", "xValor", "(-) Desconto",
    "(-) Outras Deduções/Abatimentos", "(+) Mora/Multa/Juros", "Local de Pagamento",
    "Instruções (Todas as informações deste bloqueto são de exclusiva responsabilidade do beneficiário.)",
    "Recibo do Pagador", "banco pagador."};

// The older vocabulary, Cedente and Sacado, used by the SemRegistro layout alone.
const TextosModelo kAntigos = {
    "Cedente", "Agência/Código Cedente", "Agência/Código Cedente", "Sacado", "CPF/CNPJ do Sacado", "Data de Emissão",
    "Para Uso do Banco", "Espécie", "Quantidade", "Valor", "(-) Desconto/Abatimento", "(-) Outras Deduções",
    "(+) Mora/Multa",
    "Local de Pagamento (Pagável preferencialmente em qualquer agência até o vencimento)",
    "Instruções (Todas as informações deste bloqueto são de exclusiva responsabilidade do cedente.)",
    "Recibo do Sacado", "banco sacado."};

// What tells the four layouts apart.
struct ModeloLayout {
    TslModeloLayout modelo;
    const TextosModelo* textos;
    int alturas[4];          // delivery, payer, registration, compensation (pixels)
    // Adds the CIP column to the bank-use row, whose other columns shrink or shift to make room.
    bool cip;
    bool nomeBanco;          // has bank-name labels
    bool qrCode;
    bool asbace;
    // Splits a Parcela box off the place-of-payment box and adds two address fields to the payer's
    // receipt.
    bool parcela;
    // Not consulted for Boleto104, whose receipt has a branch of its own.
    bool linhaRecibo;        // the payer's receipt can show the typeable line
    bool canais;             // service channels memo of bank 104
    int larguraBarras;
    // Keys that NomeLogo turns into item names and PicturaLogo into pictures.
    std::vector<std::string> logos;
};

const std::vector<std::string> kLogosBoleto = {"",       "Real",   "Sicredi",  "Itau",     "Voiter",     "Santander",
                                               "ABC",    "Sicoob", "Daycoval", "Fibra",    "Original",   "Pine",
                                               "QI",     "Industrial", "UY3",  "Finaxis",  "BMP",        "Cresol",
                                               "C6Bank", "BTG",    "Sofisa"};

// Rows are searched by model; a value without a row falls back to the first, the Boleto layout.
const ModeloLayout& ModeloDe(TslModeloLayout m)
{
    static const ModeloLayout modelos[] = {
        {TslModeloLayout::Boleto, &kNovos, {187, 367, 339, 378}, true, true, true, false, false, true, false, 415,
         kLogosBoleto},
        {TslModeloLayout::Boleto104, &kCaixa, {187, 390, 339, 380}, false, true, false, false, false, true, true, 415,
         {"Caixa"}},
        {TslModeloLayout::Boleto021, &kNovos, {187, 367, 339, 378}, true, false, false, true, false, true, false, 415,
         {"Banestes"}},
        {TslModeloLayout::SemRegistro, &kAntigos, {187, 388, 339, 378}, false, true, false, false, true, false, false,
         389, {"", "Real"}},
    };
    for (const auto& x : modelos)
        if (x.modelo == m) return x;
    return modelos[0];
}

std::string LinhaCorte()
{
    std::string s;
    for (int i = 0; i < 175; ++i) s += "- ";
    return s;
}

// Draws one band: every position in design pixels, fonts in pixel heights.
struct Desenho {
    TReportBand& b;
    std::string s;  // the part's suffix

    // Creates a label and returns it so that the caller can still change it. The factor 0.75 turns
    // the pixel height into points at 96 pixels per inch: a height of 8 gives size 6, and 12 gives
    // 9.
    TReportItem& Texto(const std::string& nome, const std::string& texto, double x, double y, double w, double h,
                       double fontePx, bool negrito = false, TAlign alinha = TAlign::Left)
    {
        TReportItem& it = b.AddLabel(nome, texto, PxMm(x), PxMm(y), PxMm(w), PxMm(h));
        it.Font.family = "Arial";
        it.Font.size = fontePx * 0.75;
        it.Font.bold = negrito;
        it.Alignment = alinha;
        return it;
    }
    // A caption: its name is only for the few that the fill rewrites.
    TReportItem& Rotulo(const std::string& texto, double x, double y, double w, const std::string& nome = {})
    {
        // The counter lives as long as the program, so the numbers run on across bands and layouts
        // and do not repeat within a band.
        static int n = 0;
        return Texto(nome.empty() ? "lbl" + std::to_string(++n) : nome, texto, x, y, w, 10, 8);
    }
    // Zero height gives a horizontal rule and zero width a vertical one, as in Linha(134, 2, 0,
    // 32).
    void Linha(double x, double y, double w, double h = 0)
    {
        static int n = 0;
        b.AddLine("lin" + std::to_string(++n), PxMm(x), PxMm(y), PxMm(w), PxMm(h)).PenWidth = 0.2;
    }
    TReportItem& Imagem(const std::string& nome, double x, double y, double w, double h)
    {
        return b.AddImage(nome, PxMm(x), PxMm(y), PxMm(w), PxMm(h));
    }
    void Cortar(double y) { Texto("lblCorte" + s, LinhaCorte(), 0, y, 718, 8, 7).Color = 0x606060; }
};

// Logo images first, so that a name label kept over a logo is drawn on top of it.
void Cabecalho(Desenho& d, const ModeloLayout& m, double fonteCodigo)
{
    // All the model's logos lie in the same 132 by 32 box, one on top of another, so which one is
    // seen depends on which are left visible.
    for (const auto& chave : m.logos) {
        TReportItem& img = d.Imagem(TslLayoutBoleto::NomeLogo(chave, d.s), 0, 2, 132, 32);
        img.Picture = TslLayoutBoleto::PicturaLogo(chave);
    }
    if (m.nomeBanco) d.Texto("txtNomeBanco" + d.s, "", 0, 2, 132, 32, d.s == "Entrega" ? 12 : 13, true, TAlign::Center);
    d.Linha(134, 2, 0, 32);
    d.Texto("txtCodigoBanco" + d.s, "000-0", 136, 2, 68, 32, fonteCodigo, true, TAlign::Center);
    d.Linha(206, 2, 0, 32);
}

void Entrega(Desenho& d, const ModeloLayout& m)
{
    const TextosModelo& t = *m.textos;
    Cabecalho(d, m, 21);
    d.Texto("lblComprovanteEntrega", "Comprovante de Entrega", 418, 10, 300, 20, 15, false, TAlign::Right);
    d.Linha(0, 35, 718);
    d.Rotulo(t.beneficiario, 4, 37, 290);
    d.Texto("txtNomeCedenteEntrega", "", 4, 46, 296, 11, 9);
    d.Rotulo(t.agencia, 304, 37, 112);
    d.Texto("txtAgenciaCodigoCedenteEntrega", "", 304, 46, 112, 11, 9, false, TAlign::Right);
    d.Rotulo("Motivos de não entrega(para uso da empresa entregadora)", 424, 37, 294);
    const char* motivos[] = {"(  ) Mudou-se",    "(  ) Recusado",              "(  ) Desconhecido",
                             "(  ) Ausente",     "(  ) Não Procurado",         "(  ) Endereço insuficiente",
                             "(  ) Não existe n. indicado", "(  ) Falecido", "(  ) Outros(anotar no verso)"};
    // Nine reasons in three columns, 98 pixels wide, with rows 16 apart: i = 5 falls in column 2,
    // row 1, at x 424 + 196 = 620 and y 52 + 16 = 68.
    for (int i = 0; i < 9; ++i) d.Rotulo(motivos[i], 424 + (i % 3) * 98, 52 + (i / 3) * 16, 98);
    d.Linha(0, 57, 420);
    d.Rotulo(t.pagador, 4, 59, 290);
    d.Texto("txtSacadoNomeEntrega", "", 4, 68, 296, 11, 9);
    d.Rotulo("Nosso Número", 304, 59, 112);
    d.Texto("txtNossoNumeroEntrega", "", 304, 68, 112, 11, 9, false, TAlign::Right);
    d.Linha(0, 79, 420);
    d.Rotulo("Vencimento", 4, 81, 92);
    d.Texto("txtDataVencimentoEntrega", "", 4, 90, 94, 11, 9, true, TAlign::Right);
    d.Rotulo("N. do Documento", 104, 81, 92);
    d.Texto("txtNumeroDocumentoEntrega", "", 104, 90, 96, 11, 9, false, TAlign::Center);
    d.Rotulo("Espécie Moeda", 204, 81, 92);
    d.Texto("txtEspecieMoedaEntrega", "", 204, 90, 96, 11, 9, false, TAlign::Center);
    d.Rotulo("Valor do Documento", 304, 81, 112);
    d.Texto("txtValorDocumentoEntrega", "", 304, 90, 112, 11, 9, true, TAlign::Right);
    d.Linha(0, 101, 718);
    d.Rotulo("Recebi(emos) o bloqueto", 4, 103, 136);
    d.Rotulo("Data", 144, 103, 76);
    d.Rotulo("Assinatura", 224, 103, 190);
    d.Rotulo("Data", 424, 103, 96);
    d.Rotulo("Entregador", 524, 103, 190);
    d.Linha(0, 123, 718);
    d.Rotulo("Local de Pagamento", 4, 125, 412, "lblLocalPagamentoEntrega");
    d.Texto("txtLocalPagamentoEntrega", "", 4, 135, 412, 11, 9);
    d.Rotulo("Data Processamento", 424, 125, 290);
    d.Texto("txtDataProcessamentoEntrega", "", 424, 135, 290, 11, 9, false, TAlign::Center);
    d.Linha(0, 147, 718);
    // The vertical rules come last, each spanning the rows it divides: the one at 420 starts at 35
    // and runs 112 down to the rule at 147.
    for (double x : {140.0, 220.0}) d.Linha(x, 101, 0, 22);
    for (double x : {100.0, 200.0}) d.Linha(x, 79, 0, 22);
    d.Linha(300, 35, 0, 66);
    d.Linha(420, 35, 0, 112);
    d.Linha(520, 101, 0, 22);
    d.Cortar(172);
}

// The payer's receipt (""), the registration form ("2") and the compensation form ("3").
void Ficha(Desenho& d, const ModeloLayout& m, int altura)
{
    // One routine draws three forms, told apart by the suffix; the payer's receipt has none, which
    // is why most of its item names are bare.
    const TextosModelo& t = *m.textos;
    const std::string& s = d.s;
    const bool recibo = s.empty(), registro = s == "2";
    // The registration form's rows sit 2 pixels higher.
    const double g = registro ? -2 : 0;
    Cabecalho(d, m, 24);
    if (recibo) {
        // The receipt's typeable line is txtLinhaDigitavel4 in Boleto104 and txtLinhaDigitavel in
        // the models with linhaRecibo; SemRegistro shows a fixed notice in its place. The
        // compensation form has its own, txtLinhaDigitavel3.
        if (m.modelo == TslModeloLayout::Boleto104) {
            d.Texto("lblReciboPagador", t.recibo, 560, 0, 158, 11, 8, false, TAlign::Right);
            d.Texto("txtLinhaDigitavel4", "", 210, 14, 508, 20, 15, false, TAlign::Right);
        } else {
            d.Texto("lblReciboSacado", t.recibo, 418, 0, 300, 18, 15, false, TAlign::Right);
            if (m.linhaRecibo) {
                d.Texto("lblReciboPagador", "", 560, 0, 158, 11, 8, false, TAlign::Right);
                d.Texto("txtLinhaDigitavel", "", 210, 16, 508, 18, 15, false, TAlign::Right);
            } else {
                d.Texto("lblCNR", "CNR - COBRANÇA NÃO REGISTRADA", 210, 18, 508, 16, 12, true, TAlign::Right);
            }
        }
    } else if (registro) {
        d.Texto("lblFichaRegistro", "Ficha de Registro", 418, 8, 300, 24, 16, false, TAlign::Right);
    } else {
        d.Texto("txtLinhaDigitavel3", "", 210, 8, 508, 24, 16, true, TAlign::Center);
    }
    // Tops of the rows, from place of payment (L) down to the foot (F). The fields are placed
    // relative to these, so moving one changes the room left to its neighbour: L to B is 24
    // pixels, D1 to D2 is 22.
    const double L = 36 + g, B = 60 + g, D1 = 86 + g, D2 = 108 + g, I = 130 + g, S = 250 + g, F = 302 + g;
    d.Linha(0, L - 1, 718);
    // Place of payment and due date.
    const double largLocal = m.parcela ? 466 : 536;
    d.Rotulo(t.localPagamento, 4, L + 1, largLocal, "lblLocalPagamento" + s);
    d.Texto("txtLocalPagamento" + s, "", 4, L + 11, largLocal, 12, 11);
    // The Parcela box takes the space from 470 to 540, which is why the place of payment ends at 4
    // + 466 = 470 here and at 540 in the other models.
    if (m.parcela) {
        d.Linha(470, L - 1, 0, 25);
        d.Rotulo("Parcela", 474, L + 1, 62);
        d.Texto("txtParcela" + s, "", 474, L + 10, 62, 14, 12, true, TAlign::Center);
    }
    d.Rotulo("Vencimento", 544, L + 1, 170);
    d.Texto("txtDataVencimento" + s, "", 544, L + 10, 170, 14, 12, true, TAlign::Right);
    d.Linha(0, B, 718);
    // Beneficiary: the fill places name and address (with or without an address line).
    d.Rotulo(t.beneficiario, 4, B + 1, 44, "lblCedente" + s);
    d.Texto("txtNomeCedente" + s, "", 48, B + 1, m.parcela && recibo ? 330 : 488, 12, 11);
    d.Texto("txtEnderecoCedente" + s, "", 48, B + 14, 488, 9, 7);
    // These two fields exist only in the receipt of a model with parcela, so a lookup by name must
    // allow for their absence elsewhere.
    if (m.parcela && recibo) {
        d.Texto("txtCedenteRuaNumeroComplementoBairro", "", 344, B + 1, 192, 12, 11);
        d.Texto("txtCedenteCEPEstado", "", 344, B + 13, 192, 12, 11);
    }
    d.Rotulo(recibo ? t.agenciaRecibo : t.agencia, 544, B + 1, 170);
    d.Texto("txtAgenciaCodigoCedente" + s, "", 544, B + 11, 170, 13, 11, false, TAlign::Right);
    d.Linha(0, D1, 718);
    // Document row.
    struct Col { const char* rotulo; const char* nome; double x, w; };
    // Draws a row of captioned, centred fields, with a rule on the left of each column except the
    // one at the form's edge. A column's name gets the form's suffix: txtAceite becomes txtAceite3
    // on the compensation form.
    auto colunas = [&](const auto& cols, double y) {
        for (const Col& c : cols) {
            d.Rotulo(c.rotulo, c.x + 4, y + 1, c.w - 6);
            d.Texto(c.nome + s, "", c.x + 2, y + 10, c.w - 4, 12, 11, false, TAlign::Center);
            if (c.x > 0) d.Linha(c.x, y, 0, 22);
        }
    };
    const Col doc[] = {{t.dataDocumento, "txtDataDocumento", 0, 110},  {"Número do Documento", "txtNumeroDocumento", 110, 140},
                       {"Espécie Doc.", "txtEspecieDocumento", 250, 80}, {"Aceite", "txtAceite", 330, 60},
                       {"Data do Processamento", "txtDataProcessamento", 390, 150}};
    colunas(doc, D1);
    d.Rotulo("Nosso Número", 544, D1 + 1, 170);
    d.Texto("txtNossoNumero" + s, "", 544, D1 + 10, 170, 12, 11, false, TAlign::Right);
    d.Linha(0, D2, 718);
    // Bank-use and currency row.
    std::vector<Col> uso;
    // Both variants add up to 540 pixels, where the value column begins: 110 + 60 + 80 + 80 + 100
    // + 110 with CIP, 130 + 100 + 100 + 100 + 110 without. The CIP field is named txtCip2 on the
    // registration form but txtCIP and txtCIP3 on the others.
    if (m.cip)
        uso = {{t.usoBanco, "txtUsoBanco", 0, 110}, {"CIP", registro ? "txtCip" : "txtCIP", 110, 60},
               {"Carteira", "txtCarteira", 170, 80}, {t.especie, "txtEspecieMoeda", 250, 80},
               {t.quantidade, "txtQuantidadeMoeda", 330, 100}, {t.valor, "txtValorMoeda", 430, 110}};
    else
        uso = {{t.usoBanco, "txtUsoBanco", 0, 130}, {"Carteira", "txtCarteira", 130, 100},
               {t.especie, "txtEspecieMoeda", 230, 100}, {t.quantidade, "txtQuantidadeMoeda", 330, 100},
               {t.valor, "txtValorMoeda", 430, 110}};
    colunas(uso, D2);
    d.Rotulo("(=) Valor do Documento", 544, D2 + 1, 170);
    d.Texto("txtValorDocumento" + s, "", 544, D2 + 9, 170, 14, 12, true, TAlign::Right);
    d.Linha(0, I, 718);
    // Instructions with the PIX QR code beside them, and the value column.
    d.Rotulo(t.instrucoes, 4, I + 1, 534, "lblInstrucoes" + s);
    TReportItem& memo = d.b.AddMemo("txtInstrucoes" + s, "", PxMm(8), PxMm(140), PxMm(502), PxMm(105));
    // The form's boxes are fixed: what does not fit is left out, the band never grows.
    memo.Stretch = false;
    memo.Font.family = "Arial";
    memo.Font.size = 9 * 0.75;
    // Starts hidden, since it lies over the right part of the instructions: x 381 to 504 within
    // the memo's 8 to 510.
    if (m.qrCode) d.Imagem("ImgQRCode" + s, 381, 140, 123, 97).Visible = false;
    struct Val { const char* rotulo; const char* nomeRotulo; const char* nome; TAlign a; };
    const Val vals[] = {{t.desconto, "", "txtValorDescontoAbatimento", TAlign::Right},
                        {t.outrasDeducoes, "lblOutrasDeducoes", "txtValorDescontoAbatimentoB", TAlign::Left},
                        {t.moraMulta, "", "txtValorMoraMulta", TAlign::Left},
                        {"(+) Outros Acréscimos", "lblOutrosAcrescimos", "txtValorMoraMultaB", TAlign::Right},
                        {"(=) Valor Cobrado", "", "txtValorCobrado", TAlign::Right}};
    for (int i = 0; i < 5; ++i) {
        double y = I + i * 24;
        if (i > 0) d.Linha(540, y, 178);
        d.Rotulo(vals[i].rotulo, 544, y + 1, 170, *vals[i].nomeRotulo ? vals[i].nomeRotulo + s : std::string());
        d.Texto(vals[i].nome + s, "", 544, y + 10, 170, 12, 11, false, vals[i].a);
    }
    d.Linha(0, S, 718);
    // Payer and guarantor.
    d.Rotulo(t.pagador, 4, S + 1, 44);
    d.Texto("txtSacadoNome" + s, "", 50, S + 1, 488, 12, 11);
    d.Texto("txtSacadoRuaNumeroComplemento" + s, "", 50, S + 13, 488, 12, 11);
    d.Texto("txtSacadoCEPBairroCidadeEstado" + s, "", 50, S + 25, 488, 12, 11);
    d.Rotulo(t.cpfPagador, 544, S + 1, 170);
    d.Texto("txtSacadoCPFCGC" + s, "", 544, S + 10, 170, 12, 11);
    d.Rotulo("Código de Baixa", 544, S + 24, 170);
    d.Texto("txtCodigoBaixa" + s, "", 544, S + 33, 170, 12, 11);
    // The registration form has no guarantor line, hence no such fields under suffix 2.
    if (!registro) {
        d.Rotulo("Sacador / Avalista ", 4, S + 40, 88, "lblSacadoAvalista" + s);
        d.Texto("txtSacadoAvalistaNome" + s, "", 94, S + 39, 300, 11, 8, true);
        d.Texto("txtSacadoAvalistaCPFCGC" + s, "", 400, S + 39, 138, 11, 8, true);
    }
    d.Linha(0, F, 718);
    // The rule left of the value column runs from the top rule at L - 1 down to the payer's row at
    // S.
    d.Linha(540, L - 1, 0, S - L + 1);
    // The receipt's field is txtChaveASBACE1, although its form has no suffix.
    if (m.asbace) d.Texto("txtChaveASBACE" + std::string(recibo ? "1" : registro ? "2" : "3"), "", 4, F + 2, 400, 10, 8, true);
    if (recibo) {
        d.Rotulo("Autenticação mecânica", 540, F + 2, 178).Alignment = TAlign::Right;
        // Moves the cheque notice down by 10 pixels, clear of the key printed at F + 2 with a
        // height of 10.
        double y = F + (m.asbace ? 14 : 4);
        d.Rotulo("Recebimento através do cheque núm." + std::string(29, ' ') + "do banco", 4, y, 500);
        d.Rotulo("Esta quitação só terá validade após o pagamento do cheque pelo", 4, y + 10, 500);
        d.Rotulo(t.bancoPagador, 4, y + 20, 500);
        if (m.canais) {
            // Anchored to the band's end rather than to F: with a height of 390 the memo runs from
            // 350 to 380, just above the cut line at 381.
            TReportItem& c = d.b.AddMemo("memoCanais", "", PxMm(120), PxMm(altura - 40), PxMm(478), PxMm(30));
            c.Stretch = false;
            c.Font.family = "Arial";
            c.Font.size = 7 * 0.75;
            c.Alignment = TAlign::Center;
            c.Caption = "SAC CAIXA: 0800 726 0101 (informações, reclamações, sugestões e elogios)\n"
                        "Para pessoas com deficiência auditiva ou de fala: 0800 726 2492\n"
                        "Ouvidoria: 0800 725 7474    caixa.gov.br";
        }
        d.Cortar(altura - 9);
    } else if (registro) {
        d.Rotulo("Autenticação mecânica", 540, F + 2, 178).Alignment = TAlign::Right;
        d.Cortar(altura - 12);
    } else {
        d.Rotulo("Autenticação mecânica - Ficha de Compensação", 418, F + 4, 300).Alignment = TAlign::Right;
        // Created without a picture; bandDetalheBeforePrint finds it by this name.
        d.Imagem("imgCodigoBarras3", 0, 316, m.larguraBarras, 49);
    }
}

} // namespace

// Takes the report's bands, then fills them from the model's row. Delivery is the title band, the
// payer's receipt and the registration form are children of the title, and the compensation form
// is the summary.
TslLayoutBoleto::TslLayoutBoleto(TslModeloLayout modelo)
    : QRBandComprovanteEntrega(Band(TBandKind::Title)),
      QRSubDetail1(AddTitleChild("QRSubDetail1")),
      QRFichaRegistro(AddTitleChild("QRFichaRegistro")),
      bandDetalhe(Band(TBandKind::Summary)),
      modelo_(modelo)
{
    // Qt must be up before the logos are painted, because drawing text with QFont needs the
    // application object.
    Application().EnsureQt();
    const ModeloLayout& m = ModeloDe(modelo);
    logos_ = m.logos;
    Orientation = TOrientation::Portrait;
    MarginLeft = 10;
    MarginTop = 5;
    MarginRight = 0;
    MarginBottom = 0;
    PrintIfEmpty = true;
    // A text wider or longer than its box would print over the next field of the form.
    FitTexts = true;
    Title = "";
    // bandas, sufixos and the model's alturas run in parallel: index 2 is the registration form,
    // with suffix 2 and alturas[2]. Reordering one means reordering all three.
    TReportBand* bandas[4] = {&QRBandComprovanteEntrega, &QRSubDetail1, &QRFichaRegistro, &bandDetalhe};
    const char* sufixos[4] = {"Entrega", "", "2", "3"};
    for (int i = 0; i < 4; ++i) {
        bandas[i]->Height = PxMm(m.alturas[i]);
        Desenho d{*bandas[i], sufixos[i]};
        if (i == 0) Entrega(d, m);
        else Ficha(d, m, m.alturas[i]);
    }
    // Delivery receipt and registration form print only when the slip asks for them.
    QRBandComprovanteEntrega.Visible = false;
    QRFichaRegistro.Visible = false;
    // The hook captures this, so the layout has to stay at the same address while the hook can
    // run. SemRegistro gets no hook, and so no picture from CodigoBarras here.
    if (modelo != TslModeloLayout::SemRegistro)
        bandDetalhe.BeforePrint = [this](TReportBand& b) {
            bool imprime = true;
            bandDetalheBeforePrint(b, imprime);
        };
}

TBoleto::TBoleto() : TslLayoutBoleto(TslModeloLayout::Boleto) {}

// Reads CodigoBarras at print time, so the barcode can be set after construction. A band without
// the image item is passed over.
void TslLayoutBoleto::bandDetalheBeforePrint(TReportBand& Sender, bool& PrintBand)
{
    (void)PrintBand;
    if (TReportItem* img = Sender.FindItem("imgCodigoBarras3")) img->Picture = ImagemNitida(CodigoBarras, 4);
}

// A name is normally imgNomeBanco, the key and the part, so a key on the compensation form ends in
// 3. The exceptions must stay as they are because the items are created under them: the keys in
// the loop end in 1 on the receipt, and the generic logo ends in 03 on the compensation form.
std::string TslLayoutBoleto::NomeLogo(const std::string& chave, const std::string& parte)
{
    if (chave.empty()) return parte == "3" ? "imgNomeBanco03" : "imgNomeBanco" + parte;
    if (parte == "Entrega") return chave == "UY3" ? "imgNomeBancoEntregaUY3" : "imgNomeBanco" + chave + "Entrega";
    if (parte.empty()) {
        for (const char* k : {"Pine", "Fibra", "Daycoval", "BTG", "Sofisa"})
            if (chave == k) return "imgNomeBanco" + chave + "1";
        return "imgNomeBanco" + chave;
    }
    // The lower-case b belongs to this one name, and a lookup has to spell it the same way.
    if (parte == "2" && chave == "Fibra") return "imgNomebancoFibra2";
    return "imgNomeBanco" + chave + parte;
}

// Paints each logo once and keeps it by key; later calls return the cached image, whose pixels
// QImage shares between copies until one is changed.
QImage TslLayoutBoleto::PicturaLogo(const std::string& chave)
{
    static std::map<std::string, QImage> cache;
    auto it = cache.find(chave);
    if (it != cache.end()) return it->second;
    static const std::map<std::string, const char*> marcas = {
        {"Sicredi", "Sicredi"},   {"Itau", "Itaú"},       {"Voiter", "Voiter"},     {"Santander", "Santander"},
        {"ABC", "ABC Brasil"},    {"Sicoob", "Sicoob"},   {"Daycoval", "Daycoval"}, {"Fibra", "Fibra"},
        {"Original", "Original"}, {"Pine", "Pine"},       {"QI", "QI Tech"},        {"Industrial", "Industrial"},
        {"UY3", "UY3"},           {"Finaxis", "Finaxis"}, {"BMP", "BMP"},           {"Cresol", "Cresol"},
        {"C6Bank", "C6 Bank"},    {"BTG", "BTG Pactual"}, {"Sofisa", "Sofisa"},     {"Caixa", "CAIXA"},
        {"Banestes", "BANESTES"}};
    // Twice the 132 by 32 box of the header in each direction, which keeps its proportions.
    QImage img(264, 64, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    auto m = marcas.find(chave);
    if (m == marcas.end()) {
        // The generic and the Real logos carry the bank name over them: a plain frame.
        p.setPen(QPen(QColor(160, 160, 160), 2));
        p.drawRoundedRect(QRectF(3, 3, 258, 58), 8, 8);
    } else {
        QFont f("Arial");
        f.setPixelSize(34);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(0, 40, 100));
        p.drawText(QRect(0, 0, 264, 64), Qt::AlignCenter, QString::fromUtf8(m->second));
    }
    p.end();
    cache[chave] = img;
    return img;
}

// Enlarges by a whole factor without smoothing, so each source pixel becomes a solid block and bar
// edges stay sharp: 200 by 50 at 4 gives 800 by 200. The result is reduced to one bit per pixel. A
// null image, or a scale of 1 or less, returns the original as it is.
QImage ImagemNitida(const QImage& origem, int escala)
{
    if (origem.isNull() || escala <= 1) return origem;
    return origem.scaled(origem.width() * escala, origem.height() * escala, Qt::IgnoreAspectRatio, Qt::FastTransformation)
        .convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
}

} // namespace korvo
