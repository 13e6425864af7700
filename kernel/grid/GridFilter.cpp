/*
 * Holds a grid's column filters and search text and hands the record set a predicate built from
 * them, so rows are narrowed in memory. Every change goes through apply, which installs or removes
 * the predicate and emits changed. distinctValues caches each column's list while that column is
 * filtered.
 */
#include "kernel/grid/GridFilter.h"

#include "kernel/db/RecordSet.h"
#include "kernel/grid/GridModel.h"

#include <QPointer>
#include <QSet>

#include <algorithm>

namespace lumeno::grid {

GridFilter::GridFilter(GridModel* model, QObject* parent) : QObject(parent), m_model(model) { }

void GridFilter::setColumnFilter(int column, const ColumnFilter& filter)
{
    // Only an empty Contains filter means no filter. An empty Equal filter stays and keeps the
    // rows whose cell shows nothing.
    if (filter.text.isEmpty() && filter.mode == ColumnFilter::Contains) {
        clearColumnFilter(column);
        return;
    }
    if (!m_lists.contains(column))
        distinctValues(column); // keep the list the user chose from
    m_columns.insert(column, filter);
    apply();
}

void GridFilter::clearColumnFilter(int column)
{
    if (!m_columns.remove(column))
        return;
    m_lists.remove(column);
    apply();
}

void GridFilter::setSearchText(const QString& text)
{
    if (text == m_search)
        return;
    m_search = text;
    apply();
}

void GridFilter::clear()
{
    const bool was = isActive();
    m_columns.clear();
    m_search.clear();
    m_lists.clear();
    // Skips apply when nothing was active, so clearing an idle filter sends no changed signal.
    if (was)
        apply();
}

bool GridFilter::accepts(const QVector<QVariant>& values) const
{
    for (auto it = m_columns.cbegin(); it != m_columns.cend(); ++it) {
        const int f = m_model->fieldOf(it.key());
        const QString text = f >= 0 && f < values.size() ? m_model->displayTextOf(it.key(), values[f]) : QString();
        // Every column filter must pass. Equal compares the whole text with case, Contains ignores
        // case, and a field outside the values counts as empty text.
        if (it->mode == ColumnFilter::Equal ? text != it->text : !text.contains(it->text, Qt::CaseInsensitive))
            return false;
    }
    if (m_search.isEmpty())
        return true;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (!m_model->column(c).visible)
            continue;
        const int f = m_model->fieldOf(c);
        if (f >= 0 && f < values.size() && m_model->displayTextOf(c, values[f]).contains(m_search, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void GridFilter::apply()
{
    if (db::RecordSet* rs = m_model->recordSet()) {
        if (isActive()) {
            // The predicate can outlive this object, and once the filter is destroyed it accepts
            // every record.
            QPointer<const GridFilter> self(this);
            rs->setFilterPredicate(
                [self](const db::RecordSet&, const QVector<QVariant>& values) { return !self || self->accepts(values); });
        } else {
            rs->setFilterPredicate(nullptr);
        }
    }
    Q_EMIT changed();
}

QStringList GridFilter::distinctValues(int column, int limit)
{
    if (m_columns.contains(column) && m_lists.contains(column))
        return m_lists.value(column);
    QList<QPair<QVariant, QString>> values;
    QSet<QString> seen;
    const int rows = m_model->rowCount();
    for (int r = 0; r < rows; ++r) {
        // The first raw value for each shown text is kept and the sort uses raw values, so 10
        // comes after 9 even though "10" sorts before "9" as text.
        const QVariant raw = m_model->rawValue(r, column);
        const QString text = m_model->displayTextOf(column, raw);
        if (text.isEmpty() || seen.contains(text))
            continue;
        seen.insert(text);
        values.append({raw, text});
    }
    std::stable_sort(values.begin(), values.end(),
        [](const auto& a, const auto& b) { return db::RecordSet::compareValues(a.first, b.first) < 0; });
    QStringList out;
    for (const auto& v : std::as_const(values)) {
        // The limit is applied after sorting, so a long list keeps its lowest values.
        if (out.size() >= limit)
            break;
        out << v.second;
    }
    m_lists.insert(column, out);
    return out;
}

} // namespace lumeno::grid
