#include "report/Export.h"

#include "core/Exceptions.h"
#include "db/Query.h"
#include "ui/Application.h"

#include <QAbstractItemModel>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <xlsxwriter.h>

#include <cerrno>
#include <cmath>
#include <cstdio>

namespace korvo {

namespace {

bool HasTime(double serial) { return std::fabs(serial - std::floor(serial)) > 1e-9; }

// A failed file step, with its reason in the user's language.
[[noreturn]] void FileError(const std::string& path, bool creating)
{
    int err = errno;
    throw EInOutError(std::string(creating ? "Não foi possível criar o arquivo " : "Erro ao gravar o arquivo ") + path + ": " +
                      OsErrorText(err, creating));
}

// Checks before writing that the target can be created, so that the cause
// (folder missing, no permission, disk full) reaches the user as such.
void ProbeWritable(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) FileError(path, true);
    f.close();
}

std::string XmlEscape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t') break;  // not allowed in XML
            out += c;
        }
    }
    return out;
}

std::string NumberText(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

} // namespace

void WriteXlsx(const TSheetTable& table, const std::string& path)
{
    ProbeWritable(path);
    lxw_workbook_options options{};
    options.constant_memory = LXW_FALSE;
    lxw_workbook* wb = workbook_new_opt(path.c_str(), &options);
    if (!wb) throw EInOutError(path + ": não foi possível criar a planilha");
    std::string sheetName = table.sheetName.substr(0, 31);
    lxw_worksheet* ws = workbook_add_worksheet(wb, sheetName.c_str());
    lxw_format* dateFmt = workbook_add_format(wb);
    format_set_num_format(dateFmt, "dd/mm/yyyy");
    lxw_format* dateTimeFmt = workbook_add_format(wb);
    format_set_num_format(dateTimeFmt, "dd/mm/yyyy hh:mm:ss");
    for (size_t c = 0; c < table.widths.size(); ++c)
        if (table.widths[c] > 0) worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), table.widths[c], nullptr);
    for (size_t c = 0; c < table.header.size(); ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), table.header[c].c_str(), nullptr);
    for (size_t r = 0; r < table.rows.size(); ++r) {
        lxw_row_t row = lxw_row_t(r + 1);
        for (size_t c = 0; c < table.rows[r].size(); ++c) {
            const TSheetCell& cell = table.rows[r][c];
            lxw_col_t col = lxw_col_t(c);
            switch (cell.kind) {
            case TSheetCell::Empty: break;
            case TSheetCell::Number:
            case TSheetCell::Integer: worksheet_write_number(ws, row, col, cell.number, nullptr); break;
            case TSheetCell::DateTime:
                worksheet_write_number(ws, row, col, cell.number, HasTime(cell.number) ? dateTimeFmt : dateFmt);
                break;
            case TSheetCell::Text: worksheet_write_string(ws, row, col, cell.text.c_str(), nullptr); break;
            }
        }
    }
    lxw_error err = workbook_close(wb);
    if (err == LXW_ERROR_CREATING_XLSX_FILE) FileError(path, true);
    if (err != LXW_NO_ERROR) throw EInOutError("Não foi possível gravar a planilha " + path + ": " + lxw_strerror(err));
}

void WriteXmlSpreadsheet(const TSheetTable& table, const std::string& path)
{
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<?mso-application progid=\"Excel.Sheet\"?>\r\n"
                    "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
                    "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\r\n"
                    "<Styles><Style ss:ID=\"d\"><NumberFormat ss:Format=\"dd/mm/yyyy\"/></Style>"
                    "<Style ss:ID=\"dt\"><NumberFormat ss:Format=\"dd/mm/yyyy hh:mm:ss\"/></Style>"
                    "<Style ss:ID=\"h\"><Font ss:Bold=\"1\"/></Style></Styles>\r\n";
    x += "<Worksheet ss:Name=\"" + XmlEscape(table.sheetName.substr(0, 31)) + "\"><Table>\r\n";
    for (size_t c = 0; c < table.header.size(); ++c) {
        double w = c < table.widths.size() && table.widths[c] > 0 ? table.widths[c] : 10;
        x += "<Column ss:Width=\"" + NumberText(std::round(w * 5.6)) + "\"/>";
    }
    x += "\r\n<Row>";
    for (auto& h : table.header) x += "<Cell ss:StyleID=\"h\"><Data ss:Type=\"String\">" + XmlEscape(h) + "</Data></Cell>";
    x += "</Row>\r\n";
    for (auto& row : table.rows) {
        x += "<Row>";
        for (size_t c = 0; c < row.size(); ++c) {
            const TSheetCell& cell = row[c];
            std::string idx = "ss:Index=\"" + std::to_string(c + 1) + "\"";
            switch (cell.kind) {
            case TSheetCell::Empty: break;
            case TSheetCell::Number:
            case TSheetCell::Integer:
                x += "<Cell " + idx + "><Data ss:Type=\"Number\">" + NumberText(cell.number) + "</Data></Cell>";
                break;
            case TSheetCell::DateTime: {
                qint64 ms = static_cast<qint64>(std::llround(cell.number * 86400000.0));
                qint64 days = ms / 86400000, rest = ms % 86400000;
                if (rest < 0) { rest += 86400000; --days; }
                QString iso = QDate(1899, 12, 30).addDays(days).toString("yyyy-MM-dd") + "T" +
                              QTime::fromMSecsSinceStartOfDay(int(rest)).toString("HH:mm:ss.zzz");
                x += "<Cell " + idx + " ss:StyleID=\"" + (HasTime(cell.number) ? "dt" : "d") +
                     "\"><Data ss:Type=\"DateTime\">" + iso.toStdString() +
                     "</Data></Cell>";
                break;
            }
            case TSheetCell::Text:
                x += "<Cell " + idx + "><Data ss:Type=\"String\">" + XmlEscape(cell.text) + "</Data></Cell>";
                break;
            }
        }
        x += "</Row>\r\n";
    }
    x += "</Table></Worksheet>\r\n</Workbook>\r\n";
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) FileError(path, true);
    if (f.write(x.data(), qint64(x.size())) != qint64(x.size()) || !f.flush()) FileError(path, false);
}

void WriteUtf8Lines(const std::vector<std::string>& lines, const std::string& path)
{
    std::string data = "\xEF\xBB\xBF";
    for (auto& l : lines) { data += l; data += "\r\n"; }
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) FileError(path, true);
    if (f.write(data.data(), qint64(data.size())) != qint64(data.size()) || !f.flush()) FileError(path, false);
}

TSheetTable QueryTable(TQuery& q, const std::vector<int>* columns)
{
    TSheetTable t;
    std::vector<int> cols;
    if (columns) cols = *columns;
    else
        for (int i = 0; i < q.FieldCount(); ++i) cols.push_back(i);
    for (int c : cols) t.header.push_back(q.Fields(c).FieldName());
    for (q.First(); !q.Eof(); q.Next()) {
        std::vector<TSheetCell> row;
        for (int c : cols) {
            TField& f = q.Fields(c);
            switch (f.DataType()) {
            case TFieldType::Float:
            case TFieldType::Currency: row.push_back(TSheetCell::Num(f.AsFloat())); break;
            case TFieldType::SmallInt:
            case TFieldType::Integer:
            case TFieldType::LargeInt: row.push_back(TSheetCell::Int(double(f.AsLargeInt()))); break;
            case TFieldType::Date:
            case TFieldType::DateTime:
                row.push_back(f.IsNull() ? TSheetCell() : TSheetCell::Date(f.AsDateTime()));
                break;
            default: row.push_back(TSheetCell::Str(f.AsString())); break;
            }
        }
        t.rows.push_back(std::move(row));
    }
    return t;
}

TSheetTable ModelTable(const QAbstractItemModel& m, const std::vector<int>* columns)
{
    TSheetTable t;
    std::vector<int> cols;
    if (columns) cols = *columns;
    else
        for (int i = 0; i < m.columnCount(); ++i) cols.push_back(i);
    for (int c : cols) t.header.push_back(m.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toStdString());
    for (int r = 0; r < m.rowCount(); ++r) {
        std::vector<TSheetCell> row;
        for (int c : cols) {
            QVariant v = m.data(m.index(r, c), Qt::DisplayRole);
            switch (v.typeId()) {
            case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
            case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
                row.push_back(TSheetCell::Int(v.toDouble()));
                break;
            case QMetaType::Double: case QMetaType::Float: row.push_back(TSheetCell::Num(v.toDouble())); break;
            case QMetaType::QDate:
                row.push_back(TSheetCell::Date(TDateTime(double(QDate(1899, 12, 30).daysTo(v.toDate())))));
                break;
            case QMetaType::QDateTime: {
                QDateTime dt = v.toDateTime();
                double days = double(QDate(1899, 12, 30).daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0;
                row.push_back(TSheetCell::Date(TDateTime(days)));
                break;
            }
            default:
                if (v.isNull() || !v.isValid()) row.push_back(TSheetCell());
                else row.push_back(TSheetCell::Str(v.toString().toStdString()));
            }
        }
        t.rows.push_back(std::move(row));
    }
    return t;
}

TOpenResult OpenInSpreadsheetProgram(const std::string& path)
{
    QString program;
    for (const char* name : {"libreoffice", "soffice", "localc", "xdg-open"}) {
        program = QStandardPaths::findExecutable(name);
        if (!program.isEmpty()) break;
    }
    if (program.isEmpty()) return TOpenResult::NoProgram;
    // The file name is one argument of the program; no shell is involved.
    return QProcess::startDetached(program, {QString::fromStdString(path)}) ? TOpenResult::Started
                                                                             : TOpenResult::StartFailed;
}

TOpenResult OpenWithDefaultProgram(const std::string& path)
{
    const QString program = QStandardPaths::findExecutable("xdg-open");
    if (program.isEmpty()) return TOpenResult::NoProgram;
    return QProcess::startDetached(program, {QString::fromStdString(path)}) ? TOpenResult::Started
                                                                             : TOpenResult::StartFailed;
}

} // namespace korvo
