#include "frame/U_RotinasBancoGrid.h"

#include "core/Exceptions.h"
#include "report/Export.h"
#include "ui/Dialogs.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QHeaderView>
#include <QTableView>

namespace korvo {

std::string EscolheArquivoExcel()
{
    std::string name = SaveFileDialog("Exportar dados do grid", "Excel XLSX (*.xlsx)|*.XLSX|Excel XLS (*.xls)|*.XLS", "Null");
    if (name.empty()) return "";
    if (QFile::exists(QString::fromStdString(name)) &&
        MessageDlg("Arquivo já existe. Deseja substituí-lo?", TMsgDlgType::Confirmation, mbYes | mbNo) != mrYes)
        return "";
    return name;
}

namespace {

void Export(const QAbstractItemModel& model, const std::vector<int>* columns)
{
    std::string name = EscolheArquivoExcel();
    if (name.empty()) return;
    QString upper = QString::fromStdString(name).toUpper();
    bool xlsx = upper.endsWith(".XLSX");
    bool xls = upper.endsWith(".XLS");
    if (!xlsx && !xls) throw Exception("Extensão de arquivo não suportada!");
    TSheetTable table = ModelTable(model, columns);
    table.sheetName = "Plan1";
    for (auto& h : table.header) table.widths.push_back(std::max<double>(10, double(QString::fromStdString(h).size()) + 2));
    if (xlsx) WriteXlsx(table, name);
    else WriteXmlSpreadsheet(table, name);
    MessageDlg("Exportação do grid concluída.", TMsgDlgType::Information, mbOK);
}

} // namespace

void ExportaGridExcel(const QAbstractItemModel& grid) { Export(grid, nullptr); }

void ExportaGridExcel(const QTableView& grid)
{
    if (!grid.model()) return;
    std::vector<int> cols;
    QHeaderView* h = grid.horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        int logical = h->logicalIndex(v);
        if (!grid.isColumnHidden(logical)) cols.push_back(logical);
    }
    Export(*grid.model(), &cols);
}

} // namespace korvo
