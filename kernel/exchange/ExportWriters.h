#pragma once
// Inside the exporter: the rows to write as typed cells with their display texts and footer,
// and one writer per format. Each writer returns false when the progress callback cancelled.

#include "kernel/db/Database.h"
#include "kernel/exchange/ExportGrid.h"

#include <QVector>

#include <memory>

class QIODevice;

namespace lumeno::db {
class Query;
class RecordSet;
} // namespace lumeno::db

namespace lumeno::exchange::detail {

// The rows of an export, read forward one at a time. A list whose rows are all in memory is
// read from there; a list the grid has read only in part (and holds no changes and no local
// filter) runs its statement again forward-only, so that the rows pass from the statement to
// the file without being kept: the file then holds the rows as stored when the export runs.
class ExportTable {
public:
    ExportTable(db::RecordSet& rows, const QList<ExportColumn>& columns, const ExportOptions& options, const QString& title);
    ~ExportTable();

    // The rows counted when the export started (for progress and the workbook's limit).
    int rowCount() const { return m_rowCount; }
    int columnCount() const { return int(m_columns.size()); }
    const ExportColumn& column(int c) const { return m_columns[c]; }
    // Numbers are aligned right; a column is numeric when its field holds numbers.
    bool isNumericColumn(int c) const { return m_numeric[c]; }
    QString title() const { return m_title; }
    // Whether the rows come from a statement run again rather than from memory.
    bool isStreamed() const { return bool(m_query); }

    // Starts a pass over the rows from the first; next() moves to the following row and is
    // false after the last. Every pass reads the rows anew.
    void start();
    bool next();
    // A cell of the current row as a typed value: null, QString, double, qlonglong, QDate,
    // QDateTime or bool.
    QVariant value(int c) const { return m_current[c]; }
    // The cell as the grid shows it (the column's decimals, ISO dates).
    QString text(const QVariant& value, int c) const;

    // A footer row when a column sums or a footer text is given.
    bool hasFooter() const { return m_hasFooter; }
    // The footer of a column once a pass has read every row: the sum of the column's numbers
    // (double), the footer text (QString) or null.
    QVariant footer(int c) const;

    // Reports progress every so many rows; false when the caller cancels.
    bool progress(int done) const;
    // The last report of a pass that wrote `done` rows; false when the caller cancels.
    bool finished(int done) const;

private:
    QVariant cell(const QVariant& raw, int c) const;
    bool openStatement();

    db::RecordSet& m_rows;
    QList<ExportColumn> m_columns;
    QVector<int> m_fields; // record-set field of each column, -1 when absent
    QVector<int> m_kinds; // what the schema says the field holds
    QVector<bool> m_numeric;
    QVector<bool> m_sums;
    QVector<double> m_sum;
    QVector<QVariant> m_current;
    QVariant m_footText;
    int m_footColumn = -1;
    bool m_hasFooter = false;
    int m_rowCount = 0;
    int m_row = -1; // next row of the record set to read (rows in memory)
    QString m_title;
    ExportProgress m_progress;
    db::ReaderLease m_lease;
    std::unique_ptr<db::Query> m_query;
};

// Width of a text in a fixed-width font: East Asian wide and full-width characters count two.
int displayWidth(QStringView text);
// Excel's limits on a worksheet name: at most 31 characters, none of []:*?/\ .
QString worksheetName(const QString& title);

// The workbook is written by the library to `path` itself; throws ExchangeError on failure.
bool writeXlsx(ExportTable& table, const QString& path);
bool writeCsv(ExportTable& table, QIODevice& out);
bool writeHtml(ExportTable& table, QIODevice& out);
bool writeRtf(ExportTable& table, QIODevice& out);
bool writeText(ExportTable& table, QIODevice& out);

} // namespace lumeno::exchange::detail
