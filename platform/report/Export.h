#pragma once
#include "core/DateTime.h"
#include "ui/Dialogs.h"

#include <string>
#include <vector>

class QAbstractItemModel;

namespace korvo {

class TQuery;

// One cell of an exported table.
struct TSheetCell {
    enum Kind { Empty, Number, Integer, DateTime, Text } kind = Empty;
    double number = 0;   // Number, Integer, DateTime (days since 1899-12-30, as spreadsheets count)
    std::string text;    // Text
    static TSheetCell Num(double v) { TSheetCell c; c.kind = Number; c.number = v; return c; }
    static TSheetCell Int(double v) { TSheetCell c; c.kind = Integer; c.number = v; return c; }
    static TSheetCell Date(TDateTime v) { TSheetCell c; c.kind = DateTime; c.number = v.Value(); return c; }
    static TSheetCell Str(std::string v) { TSheetCell c; c.kind = Text; c.text = std::move(v); return c; }
};

// A table to write as one worksheet: a header row, then the data rows.
struct TSheetTable {
    std::string sheetName = "Sheet1";
    std::vector<std::string> header;
    std::vector<std::vector<TSheetCell>> rows;
    std::vector<double> widths;  // characters per column; 0 leaves the default
};

// The current workbook format (Office Open XML) through libxlsxwriter.
// EInOutError, with the cause, when the file cannot be written.
void WriteXlsx(const TSheetTable& table, const std::string& path);
// The older ".xls" as an XML Spreadsheet 2003 document, which spreadsheet
// programs open directly (Excel with a note on the extension).
void WriteXmlSpreadsheet(const TSheetTable& table, const std::string& path);

// Lines in UTF-8 with a byte-order mark and CR LF line ends.
void WriteUtf8Lines(const std::vector<std::string>& lines, const std::string& path);

// A query's columns as a table: floating-point and currency columns as
// numbers, integers as integers, dates as date-times, others as text. A Null
// number is written as 0, a Null date as an empty cell.
TSheetTable QueryTable(TQuery& query, const std::vector<int>* columns = nullptr);  // all columns when null
// A model's displayed columns: numbers and dates keep their types.
TSheetTable ModelTable(const QAbstractItemModel& model, const std::vector<int>* columns = nullptr);

// Opens a file with the desktop's spreadsheet program (LibreOffice when
// present), the file passed as an argument.
enum class TOpenResult { Started, NoProgram, StartFailed };
TOpenResult OpenInSpreadsheetProgram(const std::string& path);
// Opens a file with the desktop's default program for its kind, the name passed as one argument.
TOpenResult OpenWithDefaultProgram(const std::string& path);


} // namespace korvo
