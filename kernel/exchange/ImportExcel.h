#pragma once
// Import of an Excel workbook into the table of a configured grid: the field-mapping model
// behind the mapping window (the grid's columns, the workbook's sheets and headers, the
// stored choices), and the import itself, typed by the table's columns, all rows or none.

#include "kernel/exchange/ExchangeError.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace lumeno {
class Messages;
}

namespace lumeno::db {
class Database;
}

namespace lumeno::exchange {

class WorkbookReader;

inline constexpr const char* kImportOpenTitle = "请选择要导入的 Excel 工作簿";
inline constexpr const char* kImportOpenFilter = "Microsoft Excel Workbook (*.xlsx *.xls *.XLSX *.XLS)";
inline constexpr const char* kMappingCaption = "设置字段映射";
inline constexpr const char* kProgramFieldTitle = "程序字段";
inline constexpr const char* kExcelFieldTitle = "Excel字段";
inline constexpr const char* kSheetLabel = "表名：";
inline constexpr const char* kInitialCountText = "Excel中共有 0 条记录。";
inline constexpr const char* kNoSheetText = "请选择对应的数据表后再试";
inline constexpr const char* kImportCancelledText = "导入已取消，没有导入任何数据。";
inline constexpr const char* kImportFailedText
    = "导入操作失败，请尝试遵循一下步骤解决问题：\r\n\r\n1、确保“名称”、“编号”等字段的非空性、唯一性；\r\n2、确保各个字段的数据类"
      "型"
      "匹配，避免文本及数字混淆；\r\n3、确保字段映射的设置是合法的；\r\n4、联系软件供应商，我们会提供必要的帮助。";

// One row of the mapping: a DicGrids row of the grid.
struct ImportField {
    int gridsId = 0; // DicGrids.GridsID
    QString caption; // "程序字段"
    QString fieldName; // the table column
    QString xlsField; // "Excel字段": the workbook header chosen for it; empty: not imported
    // A stored column of the target table that an import can fill: not calculated or looked
    // up (TrueField 0), not the identity, not a picture.
    bool importable = false;
};

// A table column and a workbook column (from 0) that fills it.
struct ImportPair {
    QString column;
    int position = -1;
    QString caption; // for messages; the column name when empty
};

// Called as rows are imported (rows read, data rows of the sheet); false cancels the import.
using ImportProgress = std::function<bool(int done, int total)>;

// An import that did not complete; nothing of it was written. row() is the workbook row
// (from 1) that failed, 0 when the failure was not tied to a row.
class ImportError : public ExchangeError {
public:
    ImportError(const QString& reason, int row, const QString& sheet);
    int row() const { return m_row; }
    QString reason() const { return m_reason; }

private:
    int m_row;
    QString m_reason;
};

struct ImportResult {
    enum class Status { Imported, Cancelled, Failed, NoSheet };
    Status status = Status::Failed;
    int rows = 0; // rows inserted
    int failedRow = 0; // workbook row that failed (from 1); 0 when not tied to a row
    QString message; // the text shown to the user
};

// Inserts every data row (below the header row 1) of a sheet into `table`, filling the pair
// columns from the row's cells converted to the column's type, and `defaults` into columns
// the row leaves empty. Rows whose mapped cells are all empty are passed over. One
// transaction: every row or none. Names are checked against the schema description.
// Returns the number of rows inserted, or -1 when the progress callback cancelled.
// Throws ImportError naming the workbook row and the cause; DbError for a bad table or column.
int importRows(db::Database& db, WorkbookReader& workbook, int sheet, const QString& table, const QList<ImportPair>& pairs,
    const ImportProgress& progress = {}, const QVariantMap& defaults = {});

// A data row of a sheet as read, nothing written: its workbook row (from 1), the mapped
// columns that hold a value typed as the table stores them, and the row's raw cells (by
// workbook column, from 0) for what the mapping does not cover.
struct ImportedRow {
    int row = 0;
    QVariantMap values;
    QVariantList cells;
};

// The rows importRows would insert, read and typed the same way but handed back instead of
// written (an import into rows a form holds unsaved). Empty with *cancelled set when the
// progress callback cancelled. Throws ImportError naming the workbook row and the cause.
QList<ImportedRow> readImportRows(db::Database& db, WorkbookReader& workbook, int sheet, const QString& table,
    const QList<ImportPair>& pairs, const ImportProgress& progress = {}, bool* cancelled = nullptr);

// The model of the field-mapping window for one grid.
class ImportMapping {
public:
    // Reads the grid's TableName (checked against the schema) and its DicGrids rows.
    // Throws DbError for a grid without a table the account set has.
    ImportMapping(db::Database& db, int gridId);
    ~ImportMapping();
    ImportMapping(const ImportMapping&) = delete;
    ImportMapping& operator=(const ImportMapping&) = delete;

    int gridId() const { return m_gridId; }
    QString tableName() const { return m_table; }
    const QList<ImportField>& fields() const { return m_fields; }
    void setXlsField(int row, const QString& header);
    // Sets every importable field's Excel column to the workbook header equal to its caption
    // or its field name (ignoring surrounding blanks, and case for the field name); clears the
    // others. Not stored until saveMapping().
    void mapByHeaders();
    // Stores the chosen Excel columns in DicGrids, so that they are offered again next time.
    void saveMapping();

    // Opens a workbook (throws ExchangeError) and chooses its first sheet.
    void openWorkbook(const QString& path);
    bool hasWorkbook() const { return bool(m_workbook); }
    QString workbookFile() const;
    QStringList sheetNames() const;
    int sheet() const { return m_sheet; } // -1: none chosen
    // Chooses a sheet; headers and row count follow the chosen sheet. -1 chooses none.
    void selectSheet(int index);
    // Row 1 of the chosen sheet, by column (from 0); empty cells are empty texts.
    QStringList headers() const { return m_headers; }
    // What the "Excel字段" drop-down offers: an empty entry, then each header once.
    QStringList headerChoices() const;
    int dataRowCount() const { return m_dataRows; }
    QString rowCountText() const; // "Excel中共有 N 条数据。"

    // The pairs of the import: for each importable field with an Excel column, every workbook
    // column whose header equals it (a header present twice maps both columns).
    QList<ImportPair> pairs() const;
    // Fields with an Excel column that the import cannot fill (not columns of the table).
    QStringList skippedFields() const;
    // Values a row gets where it leaves a column empty: the partner kind for the client and
    // supplier grids, without which imported partners would show in neither list.
    QVariantMap rowDefaults() const;

    // Imports the rows of the chosen sheet with the current mapping (nothing is stored in
    // DicGrids); the result carries the text to show.
    ImportResult run(const ImportProgress& progress = {});
    // The rows of the chosen sheet with the current mapping, read but not written; empty
    // without a sheet. Throws ImportError as readImportRows does.
    QList<ImportedRow> readRows(const ImportProgress& progress = {}, bool* cancelled = nullptr);
    // The Import button: stores the mapping, refuses without a sheet ("请选择对应的数据表后再
    // 试"), imports and shows the outcome ("导入数据：N条", or which row failed and why followed
    // by the four points of advice).
    ImportResult import(Messages& messages, const ImportProgress& progress = {});

private:
    db::Database& m_db;
    int m_gridId;
    QString m_table;
    QList<ImportField> m_fields;
    QStringList m_storedXls;
    std::unique_ptr<WorkbookReader> m_workbook;
    int m_sheet = -1;
    QStringList m_headers;
    int m_dataRows = 0;
};

// The import command of a grid: asks for a workbook and opens it in a new mapping of the
// grid. Null when the user chose no file or the workbook cannot be read (which is shown).
std::unique_ptr<ImportMapping> ImportExcel(db::Database& db, Messages& messages, int gridId);

} // namespace lumeno::exchange
