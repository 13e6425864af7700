#pragma once
// Export of a list: the rows of a record set with the columns a grid shows, written as an
// Excel workbook, CSV, HTML, RTF or plain text, and the save dialog step of the Export button.

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

namespace lumeno {
class Messages;
}

namespace lumeno::db {
class Database;
class RecordSet;
} // namespace lumeno::db

namespace lumeno::exchange {

// One column as the grid shows it; the grid widget fills these from its configured columns.
struct ExportColumn {
    QString caption; // title
    QString field; // record-set field; a field the rows do not have gives empty cells
    bool visible = true; // hidden columns are not written
    int decimals = 0; // decimal places of the display format; 0: the value's own form
    bool sum = false; // the footer shows the column's sum
    int width = 80; // pixels
};

// The formats in the order of the save dialog's filter (filter index 1 to 5).
enum class ExportFormat { Excel = 1, Csv, Html, Rtf, Text };

// Called as rows are written; returning false cancels the export.
using ExportProgress = std::function<bool(int done, int total)>;

struct ExportOptions {
    QString title; // HTML and RTF heading, worksheet name; empty: the file's base name
    QString footText; // text of the footer row (e.g. "合计") ...
    int footColumn = -1; // ... in this visible column (from 0); -1: none
    ExportProgress progress;
};

inline constexpr const char* kExportDialogTitle = "请选择保存数据的位置及文件格式...";
inline constexpr const char* kExportFilter
    = "Microsoft Excel Workbook (*.xlsx);;Comma separated values (*.csv);;HTML file (*.htm);;"
      "Rich Text Format (*.rtf);;Text files (*.txt)";
inline constexpr const char* kNothingToExport = "请先查询资料！";

// "xlsx", "csv", "htm", "rtf", "txt".
QString exportExtension(ExportFormat format);
// The format of a filter index (1 to 5); the workbook for anything else.
ExportFormat exportFormatOfFilter(int filterIndex);
// The file name with the format's extension appended unless its last characters already are
// the extension (compared without regard to case, as many characters as the extension has).
QString withExportExtension(const QString& fileName, ExportFormat format);
// The format a chosen file name asks for by its suffix (xlsx, xls, csv, htm, html, rtf, txt);
// the workbook, the dialog's first filter, when the suffix names none of them.
ExportFormat exportFormatOfFile(const QString& fileName);

// The columns of a configured grid as it shows them: the DicGrids rows of the grid with
// Show = 1 in ShowID order, with their Caption, FieldName, DotSize, SumField and Width.
QList<ExportColumn> exportColumnsOfGrid(db::Database& db, int gridId);

// The values that set a grid's rows apart in a table holding more than one kind (clients and
// suppliers share TClient): what an import into the grid writes and an export of it selects.
QVariantMap gridRowScope(db::Database& db, int gridId, const QString& table);

// Writes every row of the record set (in its current order and filter) with the visible
// columns to `path` in the given format. Rows the record set has not read yet are not read
// into it: its statement runs again and the rows pass straight to the file, so that memory
// stays flat however long the list (a record set with changes or a local filter is read to
// its end first, since those exist only in memory). A header row carries
// the captions; a footer row the sums of the sum columns and the footer text (not in CSV,
// which stays plain data). Nothing is left at `path` when the export is cancelled or fails,
// and a file already there is replaced only by a complete export.
// Returns false when cancelled; throws ExchangeError when the file cannot be written.
bool writeExport(db::RecordSet& rows, const QList<ExportColumn>& columns, ExportFormat format, const QString& path,
    const ExportOptions& options = {});

// The Export button of every list: refuses when the rows are not open ("请先查询资料！"),
// asks for the file in the save dialog (starting in the current folder with the default
// name), appends the extension of the chosen format, asks before replacing a file the
// dialog did not ask about, and writes all rows. Returns the file written, or an empty text
// when nothing was written (refused, cancelled or failed; a failure is shown).
QString ExportGrid(Messages& messages, db::RecordSet& rows, const QList<ExportColumn>& columns, const QString& defaultFileName,
    const ExportOptions& options = {});

} // namespace lumeno::exchange
