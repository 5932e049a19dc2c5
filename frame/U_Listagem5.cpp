#include "frame/U_Listagem5.h"
#include "db/Query.h"
#include "ui/Grid.h"

namespace korvo {

namespace {

constexpr double kMmPorPixel = 25.4 / 96.0;
constexpr double kLarguraPadrao = 25;  // a column fitted to its content
constexpr double kDeslocamentoPaisagem = 297.0 - 210.0;

bool Numerico(TFieldType t)
{
    switch (t) {
    case TFieldType::SmallInt: case TFieldType::Integer: case TFieldType::LargeInt:
    case TFieldType::Float: case TFieldType::Currency:
        return true;
    default:
        return false;
    }
}

TReportBand& Banda(TReport& r, TBandKind kind, double altura)
{
    TReportBand& b = r.Band(kind);
    b.Height = altura;
    return b;
}

} // namespace

TF_Listagem5::TF_Listagem5()
    : ColumnHeaderBand1(Banda(*this, TBandKind::ColumnHeader, 6)), DetailBand1(Banda(*this, TBandKind::Detail, 5))
{
}

void TF_Listagem5::CriaRelatorio(TDBGrid& grid)
{
    TQuery* dados = grid.DataSet();
    DataSet = dados;
    if (!dados) return;
    for (const TColumn& coluna : grid.Columns())
        if (coluna.Visible) AdicionaColuna(coluna, *dados);
}

void TF_Listagem5::AdicionaColuna(const TColumn& coluna, TQuery& dados)
{
    const TField* campo = dados.FindField(coluna.FieldName);
    const TAlign alinhamento = campo && Numerico(campo->DataType()) ? TAlign::Right : TAlign::Left;
    const double largura = coluna.Width > 0 ? coluna.Width * kMmPorPixel : kLarguraPadrao;
    const double esquerda = proximaColuna_;
    const std::string nome = std::to_string(++colunas_);

    TReportItem& rotulo = ColumnHeaderBand1.AddLabel("QRLabelColuna" + nome,
                                                     coluna.Caption.empty() ? coluna.FieldName : coluna.Caption,
                                                     esquerda, 1, largura);
    rotulo.Font.bold = true;
    rotulo.Alignment = alinhamento;
    TReportItem& texto = DetailBand1.AddDBText("QRDBTextColuna" + nome, coluna.FieldName, esquerda, 0.5, largura);
    texto.DataSet = &dados;
    texto.Alignment = alinhamento;
    if (!coluna.DisplayFormat.empty()) texto.DisplayFormat = coluna.DisplayFormat;

    if (esquerda + largura > PrintableWidth() && Orientation == TOrientation::Portrait) {
        Orientation = TOrientation::Landscape;
        for (TReportItem* item : {&QRLabel5, &QRSysData1, &QRLabel6, &QRSysData2}) item->Left += kDeslocamentoPaisagem;
    }
    if (esquerda + largura > PrintableWidth()) {
        ColumnHeaderBand1.Remove(rotulo.Name());
        DetailBand1.Remove(texto.Name());
        return;
    }
    proximaColuna_ = esquerda + largura;
}

} // namespace korvo
