/*
 * Keeps the footer's column sums in step with the grid model. For each sum column it holds a Track
 * with every row's numeric value and their running total. Row inserts, removals and data changes
 * update the Track; a reset or layout change rebuilds it. While the record set is partly fetched,
 * unfiltered and free of pending changes, sum() prefers totals the database computes by wrapping
 * the record set's query, or a statement given to setStatement, in SELECT SUM(...). attach()
 * follows the model's record set and refreshes those totals whenever it opens or applies; every
 * update ends in changed().
 */
#include "kernel/grid/FooterSums.h"

#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Query.h"
#include "kernel/db/RecordSet.h"
#include "kernel/db/Schema.h"
#include "kernel/grid/GridModel.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace lumeno::grid {

FooterSums::FooterSums(GridModel* model, QObject* parent) : QObject(parent), m_model(model)
{
    // A reset may bring another record set, so attach() runs first and rebuild() then sees the
    // current m_rs.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        attach();
        rebuild();
    });
    connect(m_model, &QAbstractItemModel::layoutChanged, this, &FooterSums::rebuild);
    connect(m_model, &QAbstractItemModel::rowsInserted, this,
        [this](const QModelIndex&, int first, int last) { onInserted(first, last); });
    // Values are subtracted before the rows go, while their indexes still match the tracks.
    connect(m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
        [this](const QModelIndex&, int first, int last) { onAboutToRemove(first, last); });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this] {
        notePending();
        Q_EMIT changed();
    });
    connect(m_model, &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex& tl, const QModelIndex& br) { onDataChanged(tl.row(), br.row()); });
    attach();
    rebuild();
}

void FooterSums::attach()
{
    db::RecordSet* rs = m_model->recordSet();
    if (rs == m_rs)
        return;
    for (const auto& c : std::as_const(m_rsConnections))
        disconnect(c);
    m_rsConnections.clear();
    m_rs = rs;
    // Totals of the previous record set no longer apply; they stay invalid until the new one opens
    // or applies.
    m_dbValid = false;
    if (!rs)
        return;
    m_rsConnections << connect(rs, &db::RecordSet::opened, this, &FooterSums::refreshFromDatabase);
    m_rsConnections << connect(rs, &db::RecordSet::applied, this, &FooterSums::refreshFromDatabase);
}

void FooterSums::setStatement(db::Database* db, const QString& sql, const QVariantList& params)
{
    m_db = db;
    m_sql = sql;
    m_params = params;
    m_dbValid = false;
    // A closed record set gets its totals when it emits opened.
    if (m_rs && m_rs->isOpen())
        refreshFromDatabase();
    else
        Q_EMIT changed();
}

void FooterSums::clearStatement()
{
    // With no statement of its own, refreshFromDatabase falls back to the record set's query.
    setStatement(nullptr, {}, {});
}

// Database totals are not needed once every row is fetched, because the tracks then cover all
// rows. A filtered record set shows fewer rows than its query would sum.
bool FooterSums::usesDatabase() const
{
    // Pending changes are not in the database yet: then the rows read so far, as changed.
    return m_dbValid && !m_pending && m_rs && !m_rs->isFullyFetched() && !m_rs->isFiltered();
}

void FooterSums::refreshFromDatabase()
{
    notePending();
    m_dbSums.clear();
    m_dbValid = false;
    // Without a statement of its own the footer sums what the record set's query selects, so
    // that a list read in packets shows the totals of all its rows from the start.
    const bool own = m_db && !m_sql.isEmpty();
    db::Database* database = own ? m_db : (m_rs ? &m_rs->database() : nullptr);
    const QString sql = own ? m_sql : (m_rs ? m_rs->query() : QString());
    const QVariantList params = own ? m_params : (m_rs ? m_rs->queryParams() : QVariantList());
    // A record set is required because field names are read from it.
    if (database && !sql.isEmpty() && m_rs) {
        // Field names come from configuration rows: only plain names the account set knows,
        // and only fields the statement gives, go into the aggregate.
        QStringList sums;
        QList<int> columns;
        for (const Track& t : std::as_const(m_tracks)) {
            const QString name = m_rs->fieldName(t.field);
            // A field skipped here has no database total, so sum() uses its track instead.
            if (!db::isPlainIdentifier(name) || !db::Schema::account().anyColumn(name))
                continue;
            sums << QStringLiteral("SUM(%1)").arg(name);
            columns << t.column;
        }
        if (!sums.isEmpty()) {
            try {
                // With sum fields qty and amount this becomes SELECT SUM(qty), SUM(amount) FROM
                // (query) lumeno_sums.
                db::Query q(*database,
                    QStringLiteral("SELECT ") + sums.join(QStringLiteral(", ")) + QStringLiteral(" FROM (") + sql
                        + QStringLiteral(") lumeno_sums"));
                q.bindAll(params).exec();
                if (q.next()) {
                    for (int i = 0; i < columns.size(); ++i) {
                        const QVariant v = q.value(i);
                        // SUM over no rows is NULL and shows as 0.
                        m_dbSums.insert(columns[i], v.isNull() ? 0.0 : v.toDouble());
                    }
                    m_dbValid = true;
                }
            } catch (const db::DbError& e) {
                // The footer then sums the fetched rows; the statement itself is the form's.
                qWarning("footer sums: %s", qPrintable(e.message()));
            }
        }
    }
    // changed() is emitted even when the query failed or there was nothing to sum.
    Q_EMIT changed();
}

void FooterSums::notePending()
{
    m_pending = m_rs && m_rs->hasPendingChanges();
}

void FooterSums::notePendingIn(int first, int last)
{
    // Rows read from the database are never pending, so while nothing else is, only the rows
    // just added or changed need a look: reading packets stays proportional to the packet.
    if (m_pending || !m_rs) {
        notePending();
        return;
    }
    // The loop stops at the first row that is not Unchanged and never reads past recordCount().
    for (int r = std::max(first, 0); r <= last && r < m_rs->recordCount() && !m_pending; ++r)
        m_pending = m_rs->rowState(r) != db::RecordSet::RowState::Unchanged;
}

double FooterSums::valueOf(int row, int field) const
{
    // A negative field marks a column without a field; such a column contributes 0.
    if (!m_rs || field < 0)
        return 0;
    const QVariant v = m_rs->value(row, field);
    if (v.isNull())
        return 0;
    if (IsNumber(v))
        return v.toDouble();
    // Text such as "12.5" counts as 12.5; text that does not parse counts as 0.
    bool ok = false;
    const double d = v.toString().toDouble(&ok);
    return ok ? d : 0;
}

void FooterSums::rebuild()
{
    notePending();
    // This snapshot of (column, field) pairs shows afterwards whether the set of sum columns
    // changed.
    QList<QPair<int, int>> before;
    for (const Track& t : std::as_const(m_tracks))
        before.append({t.column, t.field});
    m_tracks.clear();
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (!m_model->column(c).sum)
            continue;
        Track t;
        t.column = c;
        t.field = m_model->fieldOf(c);
        // A column without a field keeps an empty track, so hasSum() stays true and its sum is 0.
        if (t.field >= 0) {
            const int rows = m_model->rowCount();
            t.values.resize(rows);
            for (int r = 0; r < rows; ++r) {
                t.values[r] = valueOf(r, t.field);
                t.total += t.values[r];
            }
        }
        m_tracks << t;
    }
    QList<QPair<int, int>> after;
    for (const Track& t : std::as_const(m_tracks))
        after.append({t.column, t.field});
    // When a statement is set and the record set is open, new sum columns get fresh database
    // totals at once; refreshFromDatabase emits changed() itself.
    if (after != before && m_db && m_rs && m_rs->isOpen()) {
        refreshFromDatabase(); // other sum columns: the database's sums no longer fit
        return;
    }
    Q_EMIT changed();
}

void FooterSums::onInserted(int first, int last)
{
    notePendingIn(first, last);
    for (Track& t : m_tracks) {
        if (t.field < 0)
            continue;
        QVector<double> added;
        added.reserve(last - first + 1);
        for (int r = first; r <= last; ++r) {
            added << valueOf(r, t.field);
            t.total += added.last();
        }
        // Zeros first open a gap at `first`, and the copy then fills it with the new values.
        t.values.insert(first, added.size(), 0.0);
        std::copy(added.cbegin(), added.cend(), t.values.begin() + first);
    }
    Q_EMIT changed();
}

void FooterSums::onAboutToRemove(int first, int last)
{
    for (Track& t : m_tracks) {
        if (t.field < 0)
            continue;
        for (int r = first; r <= last && r < t.values.size(); ++r)
            t.total -= t.values[r];
        // The count is clamped to the stored values: with first 3, last 5 and 5 values, min(5, 4)
        // - 3 + 1 = 2 are removed. changed() follows from the rowsRemoved handler.
        t.values.remove(first, std::min(last, int(t.values.size()) - 1) - first + 1);
    }
}

void FooterSums::onDataChanged(int first, int last)
{
    const bool wasPending = m_pending;
    notePendingIn(first, last);
    // A change in the pending state alone warrants changed(), because usesDatabase() depends on
    // it.
    bool any = wasPending != m_pending;
    for (Track& t : m_tracks) {
        if (t.field < 0)
            continue;
        for (int r = first; r <= last && r < t.values.size(); ++r) {
            const double v = valueOf(r, t.field);
            // Only values that really changed move the total, so an unchanged update emits
            // nothing.
            if (v != t.values[r]) {
                t.total += v - t.values[r];
                t.values[r] = v;
                any = true;
            }
        }
    }
    if (any)
        Q_EMIT changed();
}

const FooterSums::Track* FooterSums::trackOf(int column) const
{
    for (const Track& t : m_tracks)
        if (t.column == column)
            return &t;
    return nullptr;
}

bool FooterSums::hasSum(int column) const
{
    return trackOf(column) != nullptr;
}

double FooterSums::sum(int column) const
{
    // A column the aggregate skipped falls back to its track total.
    if (usesDatabase() && m_dbSums.contains(column))
        return m_dbSums.value(column);
    const Track* t = trackOf(column);
    return t ? double(t->total) : 0.0;
}

QString FooterSums::sumText(int column) const
{
    if (!hasSum(column))
        return {};
    const double s = sum(column);
    const QString format = m_model->column(column).footerFormat;
    if (!format.isEmpty())
        return FormatDisplay(s, format);
    // No format of its own: drop the noise that adding binary fractions leaves behind.
    const double rounded = std::round(s * 1e9) / 1e9;
    // Comparing with 0.0 turns -0.0 into 0, so the footer never shows "-0".
    return QString::number(rounded == 0.0 ? 0.0 : rounded, 'f', QLocale::FloatingPointShortest);
}

} // namespace lumeno::grid
