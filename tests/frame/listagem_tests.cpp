/*
 * Builds a listing report with TF_Listagem5 from a grid bound to the demo company table and checks
 * the layout it derives from the grid. Each visible grid column becomes one header item and one
 * detail item, aligned by field type. The report switches to landscape when the columns are too
 * wide for portrait. The report takes its dataset from the grid's data source, and Prepare renders
 * pages whose text operations are collected for lookup.
 */
#include "frame/U_Listagem5.h"
#include "db/Query.h"
#include "support/PgTest.h"
#include "ui/Application.h"
#include "ui/DataControls.h"
#include "ui/Grid.h"

#include <QWidget>

using namespace korvo;

namespace {

class Listagem : public korvo::test::PgDemoTest {};

// Collects the text operations of the first rendered page in drawing order, so checks can look for
// captions and field values.
std::vector<std::string> Texts(const TReport& r)
{
    std::vector<std::string> out;
    for (const TPageOp& op : r.Page(0).ops)
        if (op.kind == TPageOp::Text) out.push_back(op.text.toStdString());
    return out;
}

bool Has(const std::vector<std::string>& texts, const std::string& t)
{
    return std::find(texts.begin(), texts.end(), t) != texts.end();
}

} // namespace

TEST_F(Listagem, OneReportColumnPerGridColumn)
{
    Application().EnsureQt();
    TQuery q;
    q.SQL().SetText("SELECT codigo_empresa, razao_social, uf FROM korvo_fis.empresa ORDER BY 1");
    q.Open();
    QWidget host;
    TDataSource ds(&host, "DS", &q);
    TDBGrid grid(&host, "Grid", &ds);
    std::vector<TColumn> cols(4);
    cols[0].FieldName = "codigo_empresa";
    cols[0].Caption = "Código";
    cols[0].Width = 60;
    cols[1].FieldName = "razao_social";
    cols[1].Caption = "Razão Social";
    cols[1].Width = 300;
    cols[2].FieldName = "uf";
    cols[2].Caption = "UF";
    cols[2].Visible = false;
    // Only three columns are passed, and the third is hidden, so the report should get two items.
    grid.SetColumns({cols[0], cols[1], cols[2]});

    TF_Listagem5 listagem;
    // Columns and dataset are read from the grid here. The title is set afterwards and still shows
    // up once Prepare renders the page.
    listagem.CriaRelatorio(grid);
    listagem.QRLabel1.Caption = "Listagem Empresas";
    EXPECT_EQ(listagem.DataSet, &q);
    ASSERT_EQ(listagem.ColumnHeaderBand1.Items().size(), 2u);  // the hidden column is not listed
    // codigo_empresa is numeric, so its header is right-aligned, while the text column stays left.
    EXPECT_EQ(listagem.ColumnHeaderBand1.Items()[0]->Alignment, TAlign::Right);  // numeric field
    EXPECT_EQ(listagem.ColumnHeaderBand1.Items()[1]->Alignment, TAlign::Left);
    EXPECT_TRUE(listagem.ColumnHeaderBand1.Items()[0]->Font.bold);
    EXPECT_EQ(listagem.Orientation, TOrientation::Portrait);
    listagem.Prepare();
    auto texts = Texts(listagem);
    EXPECT_TRUE(Has(texts, "Listagem Empresas"));
    EXPECT_TRUE(Has(texts, "Código"));
    EXPECT_TRUE(Has(texts, "Razão Social"));
    EXPECT_TRUE(Has(texts, "Comercial Exemplo de Alimentos Ltda"));
}

TEST_F(Listagem, WideGridTurnsLandscapeAndDropsWhatStillDoesNotFit)
{
    Application().EnsureQt();
    TQuery q;
    q.SQL().SetText("SELECT codigo_empresa, razao_social, uf, cgc FROM korvo_fis.empresa");
    q.Open();
    QWidget host;
    TDataSource ds(&host, "DS", &q);
    TDBGrid grid(&host, "Grid", &ds);
    std::vector<TColumn> cols(4);
    const char* fields[] = {"codigo_empresa", "razao_social", "uf", "cgc"};
    // The widths add up to 370.4 mm, which is too wide for portrait.
    const int widths[] = {200, 600, 200, 400};  // 52.9 + 158.8 + 52.9 + 105.8 mm
    for (int i = 0; i < 4; ++i) {
        cols[static_cast<size_t>(i)].FieldName = fields[i];
        cols[static_cast<size_t>(i)].Width = widths[i];
    }
    grid.SetColumns(cols);
    TF_Listagem5 listagem;
    // The footer position is read before the layout so the landscape shift can be measured against
    // it.
    const double footerLeft = listagem.QRSysData2.Left;
    listagem.CriaRelatorio(grid);
    EXPECT_EQ(listagem.Orientation, TOrientation::Landscape);
    // Going landscape moves the footer item right by a fixed 87.
    EXPECT_DOUBLE_EQ(listagem.QRSysData2.Left, footerLeft + 87);
    // Running ends are 52.9, 211.7, 264.6 and 370.4 mm. The first three fit the landscape width
    // and the fourth is dropped.
    ASSERT_EQ(listagem.DetailBand1.Items().size(), 3u);  // the fourth column ends beyond the page
    EXPECT_EQ(listagem.DetailBand1.Items()[2]->FieldName, "uf");
}
