/*
 * Adapts a form's record set, either all of its rows or only the one it shows, to the report
 * dataset interface. The full-set adapter runs its prepare callback before naming, counting or
 * looking up fields. The current-row adapter exposes at most one row, numbered 0, taken from the
 * row its callback reports.
 */
#include "reports/engine/ReportDataset.h"

#include "kernel/db/RecordSet.h"

namespace lumeno::reports {

// Scans fieldNames() and returns the first case-insensitive match, so a subclass that only
// supplies names gets lookup without overriding this.
int ReportDataset::fieldIndex(const QString& name) const
{
    const QStringList names = fieldNames();
    for (int i = 0; i < names.size(); ++i) {
        if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QStringList RecordSetDataset::fieldNames() const
{
    if (m_prepare)
        m_prepare();
    return m_rs.fieldNames();
}

int RecordSetDataset::rowCount()
{
    if (m_prepare)
        m_prepare();
    if (!m_rs.isOpen())
        return 0;
    if (!m_rs.isFullyFetched())
        m_rs.fetchAll();
    return m_rs.recordCount();
}

QVariant RecordSetDataset::value(int row, int field) const
{
    // A row or field out of range gives an invalid QVariant instead of reaching the record set.
    if (row < 0 || row >= m_rs.recordCount() || field < 0 || field >= m_rs.fieldCount())
        return {};
    return m_rs.value(row, field);
}

int RecordSetDataset::fieldIndex(const QString& name) const
{
    if (m_prepare)
        m_prepare();
    return m_rs.fieldIndex(name);
}

int CurrentRowDataset::currentRow() const
{
    const int row = m_current ? m_current() : -1;
    // A missing callback, a closed set or an out-of-range row all give -1, which rowCount turns
    // into no rows.
    return m_rs.isOpen() && row >= 0 && row < m_rs.recordCount() ? row : -1;
}

QStringList CurrentRowDataset::fieldNames() const
{
    return m_rs.fieldNames();
}

int CurrentRowDataset::rowCount()
{
    return currentRow() >= 0 ? 1 : 0;
}

QVariant CurrentRowDataset::value(int row, int field) const
{
    const int at = currentRow();
    if (row != 0 || at < 0 || field < 0 || field >= m_rs.fieldCount())
        return {};
    return m_rs.value(at, field);
}

int CurrentRowDataset::fieldIndex(const QString& name) const
{
    return m_rs.fieldIndex(name);
}

} // namespace lumeno::reports
