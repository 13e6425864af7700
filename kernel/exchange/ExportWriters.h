#pragma once
// Inside the exporter: the rows to write as typed cells with their display texts and footer,
// and one writer per format. Each writer returns false when the progress callback cancelled.

#include "kernel/exchange/ExportGrid.h"

#include <QVector>

class QIODevice;

namespace lumeno::db {
class RecordSet;
}

namespace lumeno::exchange::detail {

class ExportTable {
public:
    ExportTable(db::RecordSet& rows, const QList<ExportColumn>& columns, const ExportOptions& options, const QString& title);

    int rowCount() const { return m_rowCount; }
    int columnCount() const { return int(m_columns.size()); }
    const ExportColumn& column(int c) const { return m_columns[c]; }
    // Numbers are aligned right; a column is numeric when its field holds numbers.
    bool isNumericColumn(int c) const { return m_numeric[c]; }
    QString title() const { return m_title; }

    // A cell as a typed value: null, QString, double, qlonglong, QDate, QDateTime or bool.
    QVariant value(int row, int c) const;
    // The cell as the grid shows it (the column's decimals, ISO dates).
    QString text(const QVariant& value, int c) const;

    // A footer row when a column sums or a footer text is given.
    bool hasFooter() const { return m_hasFooter; }
    // The footer of a column: its sum (double), the footer text (QString) or null.
    QVariant footer(int c) const { return m_footer[c]; }

    // Reports progress every so many rows and at the end; false when the caller cancels.
    bool progress(int done) const;

private:
    db::RecordSet& m_rows;
    QList<ExportColumn> m_columns;
    QVector<int> m_fields; // record-set field of each column, -1 when absent
    QVector<int> m_kinds; // what the schema says the field holds
    QVector<bool> m_numeric;
    QVector<QVariant> m_footer;
    bool m_hasFooter = false;
    int m_rowCount = 0;
    QString m_title;
    ExportProgress m_progress;
};

// Width of a text in a fixed-width font: East Asian wide and full-width characters count two.
int displayWidth(QStringView text);
// Excel's limits on a worksheet name: at most 31 characters, none of []:*?/\ .
QString worksheetName(const QString& title);

// The workbook is written by the library to `path` itself; throws ExchangeError on failure.
bool writeXlsx(const ExportTable& table, const QString& path);
bool writeCsv(const ExportTable& table, QIODevice& out);
bool writeHtml(const ExportTable& table, QIODevice& out);
bool writeRtf(const ExportTable& table, QIODevice& out);
bool writeText(const ExportTable& table, QIODevice& out);

} // namespace lumeno::exchange::detail
