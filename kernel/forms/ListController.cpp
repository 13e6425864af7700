/*
 * Reads one table into a read-only RecordSet and keeps track of the row shown, through
 * CurrentRecord, for a list window and its edit dialog. ListController reads the list either in
 * pages or whole, and a search replaces it with every matching row; it emits listChanged and
 * currentChanged. Paged reading counts the rows, finds the first and last orderColumn values of a
 * page, then selects that range. ListEditController follows the list's current row into m_row and
 * keeps two snapshots: m_read from edit(), which save() compares against, and m_seen, which
 * remove() compares against. Edit mode must therefore pass through edit() before save().
 */
#include "kernel/forms/ListController.h"

#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Query.h"
#include "kernel/db/RecordSet.h"
#include "kernel/db/Schema.h"
#include "kernel/db/TextLimits.h"
#include "kernel/db/TextSearch.h"
#include "kernel/db/WriteLock.h"
#include "kernel/forms/FieldValue.h"
#include "kernel/grid/GridConfig.h"
#include "kernel/session/Messages.h"
#include "kernel/session/Session.h"

#include <QSet>

#include <cmath>

namespace lumeno::forms {

using namespace lumeno::db;

namespace {

// Lower bound on the page size, used by open() and setPageSize(); a stored grid setting of 20
// gives pages of 30.
constexpr int kMinPageSize = 30;

} // namespace

// ---------------------------------------------------------------------------------------------
// the list

ListController::ListController(const ListDescriptor& descriptor, Database& db, Session& session, Messages& messages,
    AuthorityCheck noAuthority, QObject* parent)
    : QObject(parent)
    , m_d(descriptor)
    , m_db(db)
    , m_session(session)
    , m_messages(messages)
    , m_noAuthority(std::move(noAuthority))
    , m_records(std::make_unique<RecordSet>(db))
    , m_current(*m_records)
{
    m_d.validate();
    // The list is only read here; rows are written by ListEditController through its own
    // statements.
    m_records->setReadOnly(true);
    // never written: the key is what the row shown is found by again after the list is read
    m_records->setBaseTable(m_d.table, {m_d.keyColumn});
    // A sort, a search-box text or a filter of the grid moves the row shown or takes it away:
    // the dialog and the commands follow the record, never a neighbour in its place.
    connect(&m_current, &CurrentRecord::moved, this, [this] {
        // refreshRows() raises m_quiet while it reopens the set, so the row moves made during the
        // reopen are not reported one by one; it emits once itself afterwards.
        if (!m_quiet)
            Q_EMIT currentChanged();
    });
}

ListController::~ListController() = default;

// An empty code is never denied, and without a check function nothing is; the check returns true
// when the right is missing.
bool ListController::denied(const QString& code, bool logged) const
{
    return !code.isEmpty() && m_noAuthority && m_noAuthority(code, logged);
}

// Both ownCode and ownColumn are needed; with no check function at all, rows are not limited to
// the operator.
bool ListController::ownRowsOnly() const
{
    // The right is held when the silent check grants it.
    return !m_d.ownCode.isEmpty() && !m_d.ownColumn.isEmpty() && m_noAuthority && !m_noAuthority(m_d.ownCode, false);
}

QList<config::TypeNode> ListController::typeNodes() const
{
    // Without a type group, no query is made and the tree is empty.
    return m_d.typeGroup.isEmpty() ? QList<config::TypeNode>{} : config::FillTypeTree(m_db, m_d.typeGroup);
}

QString ListController::selectFrom() const
{
    // Every query that uses this text gets the join's TypeName column, so list rows, stored rows
    // and dialog rows carry the same columns.
    QString sql = QStringLiteral("SELECT * FROM ") + m_d.table;
    if (!m_d.typeGroup.isEmpty() && !m_d.typeColumn.isEmpty())
        sql += QStringLiteral(" LEFT JOIN (SELECT TypeCode, TypeName FROM DicType WHERE TypeGroup = ?) b ON ") + m_d.table + u'.'
            + m_d.typeColumn + QStringLiteral(" = b.TypeCode");
    return sql;
}

// Values are kept in placeholder order: join parameter, flag, type pattern, operator. count() and
// pageBounds() build statements without the join and drop the first value again.
void ListController::addBaseConditions(QStringList& where, QVariantList& values, bool withType, bool withOwn) const
{
    if (!m_d.typeGroup.isEmpty() && !m_d.typeColumn.isEmpty())
        values.prepend(m_d.typeGroup); // the join's parameter comes first
    if (!m_d.flagColumn.isEmpty()) {
        where << m_d.flagColumn + QStringLiteral(" = ?");
        values << m_d.flagValue;
    }
    if (withType && !m_typeCode.isEmpty()) {
        where << m_d.table + u'.' + m_d.typeColumn + QStringLiteral(" LIKE ? ESCAPE '\\'");
        // The chosen code is turned into a LIKE pattern with backslash as escape character.
        values << SqlDialect::prefixPattern(m_typeCode);
    }
    if (withOwn && ownRowsOnly()) {
        where << m_d.ownColumn + QStringLiteral(" = ?");
        // Own rows are those whose ownColumn holds the current operator's name.
        values << m_session.CurOperatorName;
    }
}

void ListController::run(const QString& sql, const QVariantList& values)
{
    // Kept so that refresh() and refreshRows() can replay exactly this statement.
    m_lastSql = sql;
    m_lastValues = values;
    m_records->close();
    m_records->setQuery(sql, values);
    // A paged list reads one page per packet; an unpaged one uses the grid's packet setting.
    m_records->setPacketRecords(m_d.paged ? m_pageSize : grid::GetPacketRecords(m_db, m_d.gridId));
    m_records->open();
    // The first row becomes current, or none (-1) when the result is empty.
    m_current.setRow(m_records->recordCount() > 0 ? 0 : -1);
    Q_EMIT listChanged();
    Q_EMIT currentChanged();
}

// Sets m_total with the same narrowing the list uses, so pages() and the counter agree with what
// is read.
void ListController::count()
{
    QStringList where;
    QVariantList values;
    addBaseConditions(where, values, true, true);
    if (!m_d.typeGroup.isEmpty() && !m_d.typeColumn.isEmpty())
        values.removeFirst(); // no join here
    QString sql = QStringLiteral("SELECT count(*) FROM ") + m_d.table;
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    m_total = m_db.scalar(sql, values).toInt();
}

int ListController::pages() const
{
    if (!m_d.paged || m_total <= m_pageSize)
        return 1;
    // Ceiling division: 95 rows at 30 a page gives (95 + 29) / 30 = 4 pages. An unpaged list, or a
    // total no larger than one page, including 0, gives 1.
    return (m_total + m_pageSize - 1) / m_pageSize;
}

QString ListController::counterText() const
{
    // After a search the counter shows the rows read, not m_total; with a type chosen the paged
    // label names the type's rows.
    if (m_d.paged && !m_found)
        return (m_typeCode.isEmpty() ? QStringLiteral("总记录数：") : QStringLiteral("此类记录数：")) + QString::number(m_total)
            + QStringLiteral("条(") + QString::number(pages()) + QStringLiteral("页)");
    return QStringLiteral("记录总数：") + QString::number(m_found ? m_records->recordCount() : m_total) + QStringLiteral(" 条");
}

void ListController::open()
{
    if (m_d.paged)
        m_pageSize = std::max(kMinPageSize, grid::GetPacketRecords(m_db, m_d.gridId));
    m_typeCode.clear();
    m_found = false;
    showFirstPage(true);
}

// With recount false the old total stays, so pages() may lag until the next page move recounts.
void ListController::showFirstPage(bool recount)
{
    m_found = false;
    if (recount)
        count();
    m_page = 1;
    QStringList where;
    QVariantList values;
    addBaseConditions(where, values, true, true);
    QString sql = selectFrom();
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    if (m_d.paged)
        sql += QStringLiteral(" ORDER BY ") + m_d.table + u'.' + m_d.orderColumn + m_db.dialect().limit(m_pageSize);
    else
        sql += QStringLiteral(" ORDER BY ") + m_d.table + u'.' + (m_d.orderColumn.isEmpty() ? m_d.keyColumn : m_d.orderColumn);
    run(sql, values);
    if (!m_d.paged)
        m_records->fetchAll(); // master lists are read whole, so the counter equals the rows
}

QPair<QVariant, QVariant> ListController::pageBounds(qint64 firstRow, qint64 rows)
{
    // One statement reads both bounds. Rows past the middle are counted from the end, so that
    // the last pages of a large table cost what the first ones do.
    QStringList where;
    QVariantList values;
    addBaseConditions(where, values, true, true);
    if (!m_d.typeGroup.isEmpty() && !m_d.typeColumn.isEmpty())
        values.removeFirst(); // no join here
    // Example: 1000 rows, 30 a page, page 30 gives firstRow 871 and rows 30; since 870 > 500 it
    // reads descending and skips 1000 - 870 - 30 = 100 rows, which are rows 900 down to 871 in
    // ascending order.
    const bool fromEnd = firstRow - 1 > m_total / 2;
    // Clamped to 0 so a last page shorter than rows still reads from the very end.
    const qint64 offset = fromEnd ? std::max<qint64>(0, m_total - (firstRow - 1) - rows) : firstRow - 1;
    QString inner = QStringLiteral("SELECT ") + m_d.orderColumn + QStringLiteral(" AS k FROM ") + m_d.table;
    if (!where.isEmpty())
        inner += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    inner += QStringLiteral(" ORDER BY ") + m_d.orderColumn + (fromEnd ? QStringLiteral(" DESC") : QString())
        + m_db.dialect().limit(rows, offset);
    // An aggregate without GROUP BY returns one row even over no rows; then both bounds are null,
    // which showPage() treats as rows gone.
    Query q(m_db, QStringLiteral("SELECT min(k), max(k) FROM (") + inner + QStringLiteral(") p"));
    q.bindAll(values).exec();
    if (!q.next())
        return {};
    return {q.value(0), q.value(1)};
}

void ListController::showPage(int page)
{
    const int last = pages();
    // Out-of-range pages are pulled back to 1..pages(); page 1 is read by LIMIT from the start
    // rather than by bounds.
    page = std::clamp(page, 1, std::max(1, last));
    if (page <= 1)
        return showFirstPage(false);
    const qint64 firstRow = qint64(page - 1) * m_pageSize + 1;
    // The last page may be short: 95 rows at 30 a page gives page 4 firstRow 91 and rows 5.
    const qint64 rows = std::min<qint64>(m_pageSize, m_total - (firstRow - 1));
    const auto [from, to] = pageBounds(firstRow, rows);
    if (!from.isValid() || from.isNull()) // rows went away since the count: start again
        return showFirstPage(true);
    m_page = page;
    m_found = false;
    showRange(from, to);
}

// Reads the rows whose orderColumn lies between the two bounds found by pageBounds().
void ListController::showRange(const QVariant& from, const QVariant& to)
{
    QStringList where;
    QVariantList values;
    addBaseConditions(where, values, true, true);
    where.prepend(m_d.table + u'.' + m_d.orderColumn + QStringLiteral(" BETWEEN ? AND ?"));
    const int at = (!m_d.typeGroup.isEmpty() && !m_d.typeColumn.isEmpty()) ? 1 : 0;
    values.insert(at, from);
    values.insert(at + 1, to);
    run(selectFrom() + QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")) + QStringLiteral(" ORDER BY ") + m_d.table
            + u'.' + m_d.orderColumn,
        values);
}

void ListController::setPageSize(int rows)
{
    // Only the size is set; nothing is read again or stored until a page is read or savePageSize()
    // is called.
    m_pageSize = std::max(kMinPageSize, rows);
}

// Page moves count the rows again, so that rows added or removed meanwhile by others neither
// shift a page counted from the end nor leave the last page behind. The first page is read
// from the start whatever the count, and keeps the count it has (it is the quick way back).
void ListController::firstPage()
{
    showFirstPage(!m_d.paged);
}

void ListController::priorPage()
{
    if (!m_d.paged)
        return;
    // The recount comes before showPage() so that its clamp and its from-end choice use the
    // current total.
    count();
    showPage(m_page - 1);
}

void ListController::nextPage()
{
    if (!m_d.paged)
        return;
    count();
    showPage(m_page + 1);
}

void ListController::lastPage()
{
    if (!m_d.paged)
        return;
    count();
    // pages() is taken after count(), so the target is the last page as it is now.
    showPage(pages());
}

void ListController::goToPage(int page)
{
    if (!m_d.paged)
        return;
    count();
    showPage(page);
}

bool ListController::savePageSize()
{
    // Stores the current page size as the grid's packet setting, which open() reads next time.
    return grid::SetPacketRecords(m_db, m_d.gridId, m_pageSize);
}

void ListController::selectType(const QString& caption)
{
    // An empty caption clears the type filter; otherwise the caption is turned into a code by
    // config::NodeTypeCode.
    m_typeCode = caption.isEmpty() ? QString() : config::NodeTypeCode(caption);
    showFirstPage(true);
}

void ListController::showAll()
{
    m_typeCode.clear();
    showFirstPage(true);
}

bool ListController::find(const QString& text)
{
    // denied() is called with its default logging here, unlike the silent checks for print and own
    // rows.
    if (denied(m_d.findCode))
        return false;
    QStringList where;
    QVariantList values;
    // not narrowed to a type, but to the operator's own rows when he is limited to them
    addBaseConditions(where, values, false, true);
    // With no search columns the result is every row allowed by the flag and own-row conditions.
    if (!m_d.findColumns.isEmpty()) {
        try {
            const db::TextCondition any = db::TextSearch::contains(m_db, m_d.table, m_d.table, m_d.findColumns, text);
            where << any.sql;
            values << any.values;
        } catch (const db::DbError& e) {
            m_messages.error(e.message());
            return false;
        }
    }
    QString sql = selectFrom();
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY ") + m_d.table + u'.' + (m_d.orderColumn.isEmpty() ? m_d.keyColumn : m_d.orderColumn);
    // m_found makes the counter show the rows read and makes refresh() and refreshRows() replay
    // this search instead of paging.
    m_found = true;
    run(sql, values);
    m_records->fetchAll();
    Q_EMIT listChanged();
    return true;
}

void ListController::refresh()
{
    // Taken before the reload so the same record can be found again afterwards.
    const QVariant key = currentRow().value(m_d.keyColumn);
    if (m_found) {
        // A search result is read again whole by replaying its own statement.
        run(m_lastSql, m_lastValues);
        m_records->fetchAll();
    } else if (m_d.paged) {
        // counted again, from the first page
        showFirstPage(true);
    } else {
        showFirstPage(true);
    }
    // the record shown where it now is; gone (deleted meanwhile, or on another page), none is
    // shown rather than a neighbour in its place
    if (key.isValid() && !locateKey(key, false)) {
        m_current.clear();
        Q_EMIT currentChanged();
    }
    Q_EMIT listChanged();
}

// With reread, the last statement is replayed whole first, so rows inserted or changed since are
// included; when the key is missing the current row stays as it was.
bool ListController::locateKey(const QVariant& key, bool reread)
{
    if (reread)
        refreshRows();
    const int row = m_records->locate(m_d.keyColumn, key);
    if (row < 0)
        return false;
    m_current.setRow(row);
    Q_EMIT currentChanged();
    return true;
}

void ListController::showStored(const QVariantMap& row)
{
    // Lets save() show a stored row that the list's conditions do not return; the row is added
    // after the rows read.
    const int at = m_records->appendStoredRecord(row);
    m_current.setRow(at);
    Q_EMIT currentChanged();
    Q_EMIT listChanged();
}

void ListController::refreshRows()
{
    const int at = m_current.row();
    // The reopen moves the current row; m_quiet keeps CurrentRecord::moved from emitting during
    // it.
    ++m_quiet;
    m_records->close();
    m_records->setQuery(m_lastSql, m_lastValues);
    m_records->open();
    m_records->fetchAll();
    --m_quiet;
    // A search result has no paged total, so only paged and whole lists recount.
    if (!m_found)
        count();
    // the record shown where it still is; gone, the one now at its place
    if (!m_current.relocate())
        m_current.setRow(m_records->recordCount() > 0 ? std::min(std::max(at, 0), m_records->recordCount() - 1) : -1);
    Q_EMIT listChanged();
    Q_EMIT currentChanged();
}

QVariantMap ListController::storedRow(const QVariant& key)
{
    QStringList where;
    QVariantList values;
    // No type or own-row narrowing: a stored row is read even when the list's current filter hides
    // it, with the same join columns as the list.
    addBaseConditions(where, values, false, false);
    where << m_d.table + u'.' + m_d.keyColumn + QStringLiteral(" = ?");
    values << key;
    RecordSet row(m_db);
    row.setReadOnly(true);
    row.setQuery(selectFrom() + QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")), values);
    row.open();
    // An empty map means the key no longer exists under the flag condition.
    return row.recordCount() > 0 ? row.record(0) : QVariantMap();
}

void ListController::setCurrent(int row)
{
    // Out-of-range rows and the row already shown change nothing and emit nothing.
    if (row < 0 || row >= m_records->recordCount() || row == current())
        return;
    m_current.setRow(row);
    Q_EMIT currentChanged();
}

void ListController::first()
{
    setCurrent(0);
}

void ListController::prior()
{
    setCurrent(current() - 1);
}

void ListController::next()
{
    // At the last row read, one more packet is fetched so the move can go past it; if none comes,
    // setCurrent() ignores the move.
    if (current() + 1 >= m_records->recordCount())
        m_records->fetchPacket();
    setCurrent(current() + 1);
}

void ListController::last()
{
    // Every packet is read first, so the true last row is reached rather than the last one loaded.
    m_records->fetchAll();
    setCurrent(m_records->recordCount() - 1);
}

QVariantMap ListController::currentRow() const
{
    const int row = current();
    if (row < 0)
        return {};
    return m_records->record(row);
}

bool ListController::printAllowed() const
{
    // Checked silently (logged false), so asking whether print is allowed leaves no trace.
    return !denied(m_d.printCode, false);
}

bool ListController::exportAllowed()
{
    // Uses denied()'s default for logging, which is why this check is not const.
    return !denied(m_d.exportCode);
}

// ---------------------------------------------------------------------------------------------
// the edit dialog

ListEditController::ListEditController(ListController& list, QObject* parent) : QObject(parent), m_list(list)
{
    // While editing, list moves do not replace what the user has typed.
    connect(&m_list, &ListController::currentChanged, this, [this] {
        if (!m_editing)
            loadCurrent();
    });
    loadCurrent();
}

void ListEditController::loadCurrent()
{
    m_row = m_list.currentRow();
    // m_seen is what remove() compares with the stored row, so a delete applies only to what was
    // last shown.
    m_seen = m_row;
    Q_EMIT rowChanged();
}

void ListEditController::show(Mode mode)
{
    // The dialog starts from the current row in View; if newRecord() or edit() refuses, it stays
    // in View.
    m_mode = Mode::View;
    loadCurrent();
    if (mode == Mode::New)
        newRecord();
    else if (mode == Mode::Edit)
        edit();
    Q_EMIT stateChanged();
}

QString ListEditController::caption() const
{
    if (!m_editing)
        return descriptor().viewCaption;
    return m_mode == Mode::Edit ? descriptor().editCaption : descriptor().newCaption;
}

ListEditActions ListEditController::actions() const
{
    ListEditActions a;
    const bool browse = !m_editing;
    // Delete stays enabled without a row shown; remove() reports that case itself.
    a.newRecord = a.remove = browse;
    // commands on the row shown need one, never a neighbour in its place
    a.edit = browse && !m_row.isEmpty();
    a.copy = browse && !m_row.isEmpty() && !descriptor().copied.isEmpty();
    a.save = a.cancel = m_editing;
    a.first = a.prior = a.next = a.last = browse;
    a.print = browse && m_list.printAllowed();
    return a;
}

void ListEditController::setEditing(bool on)
{
    m_editing = on;
    Q_EMIT stateChanged();
}

void ListEditController::setValue(const QString& column, const QVariant& v)
{
    // Ignored outside edit and on read-only columns; no rowChanged is emitted for typed values.
    if (!m_editing || isReadOnly(column))
        return;
    m_row.insert(column, v);
}

bool ListEditController::isReadOnly(const QString& column) const
{
    if (!m_editing)
        return true;
    const ListDescriptor& d = descriptor();
    if (column.compare(QLatin1String("TypeName"), Qt::CaseInsensitive) == 0)
        return true; // set through the type tree
    if (column.compare(d.keyColumn, Qt::CaseInsensitive) == 0)
        return m_mode == Mode::Edit || (m_autoCode && bool(d.nextCode));
    // The name is locked in Edit only when nameEditable exists and returns false for this
    // database.
    if (column.compare(d.nameColumn, Qt::CaseInsensitive) == 0 && m_mode == Mode::Edit && d.nameEditable)
        return !d.nameEditable(m_list.database());
    return false;
}

void ListEditController::setAutoCode(bool on)
{
    if (m_autoCode == on)
        return;
    m_autoCode = on;
    Q_EMIT stateChanged();
}

void ListEditController::drawCode()
{
    const ListDescriptor& d = descriptor();
    // A code is drawn only for a new row with auto-code on; without a chosen type nothing is
    // drawn.
    if (!m_editing || m_mode != Mode::New || !m_autoCode || !d.nextCode)
        return;
    const QString type = m_row.value(d.typeColumn).toString();
    if (type.isEmpty())
        return;
    try {
        m_row.insert(d.keyColumn, d.nextCode(m_list.database(), type));
    } catch (const DbError& e) {
        // The key keeps its previous value; the row stays in edit.
        m_list.messages().error(e.message());
    }
}

void ListEditController::chooseType(const QString& typeCode, const QString& typeName)
{
    if (!m_editing)
        return;
    // TypeName is set with the code so the dialog shows the chosen type without reading it again.
    m_row.insert(descriptor().typeColumn, typeCode);
    m_row.insert(QStringLiteral("TypeName"), typeName);
    drawCode();
    Q_EMIT rowChanged();
}

bool ListEditController::newRecord()
{
    const ListDescriptor& d = descriptor();
    if (m_editing || m_list.denied(d.newCode))
        return false;
    // Taken before clearing so the new row can inherit the shown row's type.
    const QVariantMap shown = m_row;
    m_row.clear();
    if (!d.flagColumn.isEmpty())
        m_row.insert(d.flagColumn, d.flagValue);
    m_mode = Mode::New;
    m_editing = true;
    if (m_autoCode && d.nextCode) {
        // the type of the row shown before, and the next code of that type
        m_row.insert(d.typeColumn, shown.value(d.typeColumn));
        m_row.insert(QStringLiteral("TypeName"), shown.value(QStringLiteral("TypeName")));
        drawCode();
    }
    Q_EMIT stateChanged();
    Q_EMIT rowChanged();
    return true;
}

bool ListEditController::edit()
{
    const ListDescriptor& d = descriptor();
    if (m_editing || m_list.denied(d.editCode))
        return false;
    // The "no current record" message appears only when the list has rows; an empty list refuses
    // silently.
    if (m_row.isEmpty() || isEmptyValue(m_row.value(d.keyColumn))) {
        if (m_list.records().recordCount() > 0)
            m_list.messages().information(QString::fromUtf8(kNoCurrent));
        return false;
    }
    // What is edited is what is stored now; Save checks that it is still so.
    const QVariant key = m_row.value(d.keyColumn);
    try {
        // m_read is the stored row at edit time; save() refuses if the stored row no longer
        // matches it.
        m_read = readStored(key);
    } catch (const DbError& e) {
        m_list.messages().error(QStringLiteral("无法读取当前记录：") + e.message());
        return false;
    }
    if (m_read.isEmpty()) {
        m_list.messages().information(QStringLiteral("记录“%1”已不存在，可能已被其他操作员删除或合并。").arg(key.toString()));
        return false;
    }
    // The dialog edits the stored values, not the possibly older list row.
    m_row = m_read;
    m_mode = Mode::Edit;
    setEditing(true);
    Q_EMIT rowChanged();
    return true;
}

bool ListEditController::copy()
{
    const ListDescriptor& d = descriptor();
    if (m_editing || d.copied.isEmpty() || m_list.denied(d.copyCode))
        return false;
    if (m_row.isEmpty()) {
        if (m_list.records().recordCount() > 0)
            m_list.messages().information(QString::fromUtf8(kNoCurrent));
        return false;
    }
    QVariantMap copied;
    // Only the descriptor's copied columns are carried, and empty ones are dropped so they do not
    // overwrite defaults.
    for (const QString& column : d.copied) {
        const QVariant v = m_row.value(column);
        if (!isEmptyValue(v))
            copied.insert(column, v);
    }
    copied.insert(QStringLiteral("TypeName"), m_row.value(QStringLiteral("TypeName")));
    m_row.clear();
    if (!d.flagColumn.isEmpty())
        m_row.insert(d.flagColumn, d.flagValue);
    for (auto it = copied.cbegin(); it != copied.cend(); ++it)
        m_row.insert(it.key(), it.value());
    m_mode = Mode::New;
    m_editing = true;
    // With auto-code on, a fresh key is drawn for the copied type.
    drawCode();
    Q_EMIT stateChanged();
    Q_EMIT rowChanged();
    return true;
}

QVariantMap ListEditController::readStored(const QVariant& key, bool lock) const
{
    const ListDescriptor& d = descriptor();
    Database& db = const_cast<ListController&>(m_list).database();
    QString sql = QStringLiteral("SELECT * FROM ") + d.table;
    QVariantList values;
    if (!d.typeGroup.isEmpty() && !d.typeColumn.isEmpty()) {
        sql += QStringLiteral(" LEFT JOIN (SELECT TypeCode, TypeName FROM DicType WHERE TypeGroup = ?) b ON ") + d.table + u'.'
            + d.typeColumn + QStringLiteral(" = b.TypeCode");
        values << d.typeGroup;
    }
    sql += QStringLiteral(" WHERE ") + d.table + u'.' + d.keyColumn + QStringLiteral(" = ?");
    values << key;
    // On PostgreSQL a locking read holds the row until the surrounding transaction ends, so the
    // compare in save() and the update see the same row.
    if (lock && db.engine() == Engine::PostgreSQL)
        sql += QStringLiteral(" FOR UPDATE OF ") + d.table;
    Query q(db, sql);
    q.bindAll(values).exec();
    QVariantMap row;
    if (q.next()) {
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i) {
            QString name = rec.fieldName(i);
            // Field names are turned into the schema's canonical spelling so map keys match the
            // descriptor's column names whatever case the driver returns.
            if (const Schema* s = db.schema())
                name = s->canonicalColumn(name);
            row.insert(name, q.value(i));
        }
    }
    return row;
}

// Rows match when both have the same size and, key by key, both values are null or both are
// non-null with compareValues equal and identical text; a key missing from b reads as an invalid,
// null value.
bool ListEditController::sameStored(const QVariantMap& a, const QVariantMap& b)
{
    if (a.size() != b.size())
        return false;
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        const QVariant& other = b.value(it.key());
        if (it.value().isNull() != other.isNull())
            return false;
        if (!it.value().isNull()
            && (RecordSet::compareValues(it.value(), other) != 0 || it.value().toString() != other.toString()))
            return false;
    }
    return true;
}

bool ListEditController::save()
{
    const ListDescriptor& d = descriptor();
    if (!m_editing)
        return false;
    Database& db = m_list.database();
    Messages& messages = m_list.messages();
    // Required columns are checked first; blank text counts as empty through isEmptyValue.
    for (const QString& column : d.required) {
        if (isEmptyValue(m_row.value(column))) {
            messages.information(d.requiredMessage);
            return false;
        }
    }
    if (d.saveCheck) {
        // A descriptor check may refuse with a message; an empty message lets the save go on.
        const QString message = d.saveCheck(db, *this);
        if (!message.isEmpty()) {
            messages.information(message);
            return false;
        }
    }
    // The key is stored as trimmed text, so " A01 " is saved and sought as "A01".
    const QVariant key = m_row.value(d.keyColumn).toString().trimmed();
    m_row.insert(d.keyColumn, key);
    // Unique values over the whole table; a stored row may keep its own.
    for (const UniqueCheck& u : d.unique) {
        QString sql
            = QStringLiteral("SELECT count(*) FROM ") + d.table + QStringLiteral(" WHERE ") + u.column + QStringLiteral(" = ?");
        QVariantList values{m_row.value(u.column)};
        // In Edit the row's own key is excluded, so a row may keep its own unique value.
        if (m_mode == Mode::Edit) {
            sql += QStringLiteral(" AND ") + d.keyColumn + QStringLiteral(" <> ?");
            values << key;
        }
        if (db.scalar(sql, values).toInt() > 0) {
            messages.information(u.message);
            return false;
        }
    }
    auto valueOf = [&](const QString& column) -> QVariant {
        const QVariant v = m_row.value(column);
        // Example: an empty number field is written as 0; "12.5" is written as the double 12.5.
        if (d.isNumber(column))
            return isEmptyValue(v) ? QVariant(0) : QVariant(v.toDouble());
        // The flag column is always written with the descriptor's value, whatever the row holds.
        if (!d.flagColumn.isEmpty() && column == d.flagColumn)
            return d.flagValue;
        return v.isNull() ? QVariant(QString()) : QVariant(v.toString());
    };
    QStringList columns = d.written;
    if (!d.flagColumn.isEmpty() && !columns.contains(d.flagColumn))
        columns.prepend(d.flagColumn);
    try {
        // A name or code longer than its column takes is refused before anything is written.
        if (const db::Table* table = db.schema() ? db.schema()->table(d.table) : nullptr)
            for (const QString& column : std::as_const(columns))
                if (const db::Column* c = table->column(column))
                    if (const QString problem = db::textTooLong(*table, *c, valueOf(column)); !problem.isEmpty())
                        throw DbError(problem);
        // The row and its pictures are stored together or not at all.
        Transaction transaction(db);
        if (m_mode == Mode::New) {
            QVariantList values;
            QStringList marks;
            for (const QString& column : std::as_const(columns)) {
                values << valueOf(column);
                marks << QStringLiteral("?");
            }
            db.exec(QStringLiteral("INSERT INTO ") + d.table + QStringLiteral(" (") + columns.join(u',')
                    + QStringLiteral(") VALUES (") + marks.join(u',') + u')',
                values);
        } else {
            QStringList sets;
            QVariantList values;
            for (const QString& column : std::as_const(columns)) {
                // The key is not in the SET list; it only selects the row.
                if (column.compare(d.keyColumn, Qt::CaseInsensitive) == 0)
                    continue;
                sets << column + QStringLiteral(" = ?");
                values << valueOf(column);
            }
            values << key;
            // Changed by another workstation since Edit read it: his change is not overwritten.
            const QVariantMap stored = readStored(key, true);
            if (stored.isEmpty() || !sameStored(stored, m_read)) {
                messages.error(stored.isEmpty()
                        ? QStringLiteral("保存失败：记录“%1”已不存在，可能已被其他操作员删除或合并。").arg(key.toString())
                        : QStringLiteral("保存失败：记录“%1”在您编辑期间已被其他操作员修改，所做的修改没有保存。"
                                         "请记下您的修改，取消后再试。")
                              .arg(key.toString()));
                return false;
            }
            const int updated = db.exec(QStringLiteral("UPDATE ") + d.table + QStringLiteral(" SET ") + sets.join(u',')
                    + QStringLiteral(" WHERE ") + d.keyColumn + QStringLiteral(" = ?"),
                values);
            if (updated == 0) {
                // Deleted or merged away meanwhile: nothing was written, and the user keeps
                // what he typed.
                messages.error(QStringLiteral("保存失败：记录“%1”已不存在，可能已被其他操作员删除或合并。").arg(key.toString()));
                return false;
            }
        }
        // Picture columns are written only when the descriptor reports that this database stores
        // them.
        if (!d.blobColumns.isEmpty() && d.blobsStored && d.blobsStored(db)) {
            QStringList sets;
            QVariantList values;
            for (const QString& column : d.blobColumns) {
                sets << column + QStringLiteral(" = ?");
                const QByteArray bytes = m_row.value(column).toByteArray();
                // Empty bytes are written as a null byte array rather than an empty one.
                values << (bytes.isEmpty() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(bytes));
            }
            values << key;
            db.exec(QStringLiteral("UPDATE ") + d.table + QStringLiteral(" SET ") + sets.join(u',') + QStringLiteral(" WHERE ")
                    + d.keyColumn + QStringLiteral(" = ?"),
                values);
        }
        transaction.commit();
    } catch (const DbError& e) {
        // Kept in edit with everything typed.
        messages.error(QStringLiteral("保存失败：") + e.message());
        return false;
    }
    // What is stored, as the list and the dialog show it from now on; a row the list's query
    // does not bring back is shown after the others.
    m_mode = Mode::View;
    m_editing = false;
    // The list is re-read whole to find the key; a row its query does not return is appended.
    if (!m_list.locateKey(key, true))
        m_list.showStored(m_list.storedRow(key)); // as the list reads its rows
    m_row = readStored(key);
    // m_seen takes the list's form of the row, the same form remove() reads with storedRow().
    m_seen = m_list.storedRow(key);
    Q_EMIT stateChanged();
    Q_EMIT rowChanged();
    return true;
}

// Rows match when both have the same keys and every value matches; byte arrays compare byte by
// byte, other values need compareValues equal and identical text.
bool ListEditController::sameRow(const QVariantMap& a, const QVariantMap& b)
{
    if (a.size() != b.size())
        return false;
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        const auto other = b.constFind(it.key());
        if (other == b.cend())
            return false;
        const QVariant& x = it.value();
        const QVariant& y = other.value();
        if (x.typeId() == QMetaType::QByteArray || y.typeId() == QMetaType::QByteArray) {
            if (x.toByteArray() != y.toByteArray())
                return false;
        } else if (RecordSet::compareValues(x, y) != 0 || x.toString() != y.toString()) {
            return false;
        }
    }
    return true;
}

void ListEditController::cancel()
{
    if (!m_editing)
        return;
    m_mode = Mode::View;
    m_editing = false;
    // Typed values are dropped and the list's current row is shown again.
    loadCurrent();
    Q_EMIT stateChanged();
}

bool ListEditController::remove()
{
    const ListDescriptor& d = descriptor();
    if (m_editing || m_list.denied(d.deleteCode))
        return false;
    Messages& messages = m_list.messages();
    // Without a shown row or key nothing is asked or deleted.
    if (m_row.isEmpty() || isEmptyValue(m_row.value(d.keyColumn))) {
        messages.information(QString::fromUtf8(kDeleteFailed));
        return false;
    }
    if (!messages.question(QString::fromUtf8(kDeleteQuestion)))
        return false;
    Database& db = m_list.database();
    const QVariant key = m_row.value(d.keyColumn);
    // The references are checked and the row deleted in one transaction that no other
    // workstation can add a reference into: a row saved meanwhile is either seen here or
    // waits for the delete and finds the row gone. No message is shown while it holds locks.
    int removed = 0;
    bool changed = false;
    const ReferenceCheck* referenced = nullptr;
    try {
        Transaction transaction(db);
        QStringList checked{d.table};
        for (const ReferenceCheck& r : d.references)
            checked << r.table;
        // The row's table and every referencing table are locked before counting, so no reference
        // can be added between the count and the delete.
        lockAgainstWriters(db, checked);
        for (const ReferenceCheck& r : d.references) {
            if (db.scalar(QStringLiteral("SELECT count(*) FROM ") + r.table + QStringLiteral(" WHERE ") + r.column
                          + QStringLiteral(" = ?"),
                      {key})
                    .toInt()
                > 0) {
                // The first reference found stops the search; its message is shown only after the
                // transaction has ended.
                referenced = &r;
                break;
            }
        }
        // Changed by another workstation since it was read: the user deletes only what he saw.
        const QVariantMap stored = referenced ? QVariantMap() : m_list.storedRow(key);
        if (!referenced && !stored.isEmpty() && !sameRow(stored, m_seen)) {
            changed = true;
        } else if (!referenced) {
            removed = db.exec(
                QStringLiteral("DELETE FROM ") + d.table + QStringLiteral(" WHERE ") + d.keyColumn + QStringLiteral(" = ?"),
                {key});
            transaction.commit();
        }
    } catch (const DbError& e) {
        messages.error(QStringLiteral("删除失败：") + e.message());
        return false;
    }
    if (referenced) {
        messages.information(referenced->message);
        return false;
    }
    if (changed) {
        messages.error(
            QStringLiteral("删除失败：记录“%1”在您查看之后已被其他操作员修改，没有删除。请刷新后查看。").arg(key.toString()));
        return false;
    }
    // Nothing deleted is reported, but the list is still read again below.
    if (removed == 0)
        messages.information(QString::fromUtf8(kDeleteFailed));
    // The index is taken before re-reading, so after the delete the row now at that place is
    // shown, or the last one when the list got shorter.
    const int at = m_list.current();
    m_list.refreshRows();
    if (m_list.records().recordCount() > 0)
        m_list.setCurrent(std::min(at, m_list.records().recordCount() - 1));
    m_mode = Mode::View;
    // The dialog shows the list's current row in View after the delete.
    loadCurrent();
    Q_EMIT stateChanged();
    return removed > 0;
}

void ListEditController::first()
{
    // Moves are blocked while editing, so typed values are not left behind.
    if (!m_editing)
        m_list.first();
}

void ListEditController::prior()
{
    if (!m_editing)
        m_list.prior();
}

void ListEditController::next()
{
    if (!m_editing)
        m_list.next();
}

void ListEditController::last()
{
    if (!m_editing)
        m_list.last();
}

void ListEditController::close()
{
    // Closing discards any edit in progress, just as Cancel does.
    cancel();
}

} // namespace lumeno::forms
