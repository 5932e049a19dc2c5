#pragma once
#include <string>

class QAbstractItemModel;
class QTableView;

namespace korvo {

// Asks for the spreadsheet file to export a grid to; "" when cancelled or
// when the user does not want to replace an existing file.
std::string EscolheArquivoExcel();
// Writes a grid's rows to the spreadsheet file the user chooses: ".xlsx" in
// the current workbook format, ".xls" as an XML Spreadsheet 2003 document.
void ExportaGridExcel(const QAbstractItemModel& grid);
void ExportaGridExcel(const QTableView& grid);  // its visible columns

} // namespace korvo
