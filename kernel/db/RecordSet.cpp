/*
 * Serves a query's result as a Qt table model and writes its edits back to one base table.
 * `open()` runs the statement. Rows are read in packets on a reader borrowed from the database's
 * pool, or all at once on the main connection when packets are off or a transaction is in
 * progress. Each row keeps its state and, once changed, its values as read. A view of storage
 * indexes, filtered and sorted in memory, is what the model shows. `writeUpdates()` writes every
 * pending change in one transaction, refusing rows another workstation changed meanwhile.
 * `acceptWritten()` then makes the written state the held state; `applyUpdates()` does both in
 * that order.
 */
#include "kernel/db/RecordSet.h"

#include "kernel/db/Query.h"
#include "kernel/db/TextLimits.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <utility>

namespace lumeno::db {

namespace {

// Bool counts as a number here, so `compareValues` takes true as 1 and false as 0 against other
// numbers.
bool isNumeric(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// Two values count as the same only when they compare equal and also print the same. Text "01" and
// the number 1 compare equal through the numeric parse in `compareValues`, but their texts differ,
// so they are not the same. Two nulls are the same; a null and a non-null never are.
bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return RecordSet::compareValues(a, b) == 0 && a.toString() == b.toString();
}

// The driver's text, followed by ": " and the server's own message when the server gave one.
QString errorText(const QSqlError& e)
{
    QString t = e.driverText();
    const QString d = e.databaseText().trimmed();
    if (!d.isEmpty())
        t += QStringLiteral(": ") + d;
    return t;
}

} // namespace

RecordSet::RecordSet(Database& db, QObject* parent) : QAbstractTableModel(parent), m_db(db) { }

RecordSet::~RecordSet()
{
    closeCursor();
}

void RecordSet::setQuery(const QString& sql, const QVariantList& params)
{
    m_sql = sql;
    m_params = params;
}

// Throws when there is no schema, the table is unknown, or a key column is unknown to it. With no
// key fields given, the table's own key columns are used. Each key name is replaced by the
// schema's spelling. On a set that is already open, the base-column flags are worked out again for
// the fields read, so writes and reads of stored rows follow the new table.
void RecordSet::setBaseTable(const QString& table, const QStringList& keyFields)
{
    const Schema* schema = m_db.schema();
    if (!schema)
        throw DbError(QStringLiteral("no schema description to check table %1 against").arg(table));
    const Table* t = schema->table(table);
    if (!t)
        throw DbError(QStringLiteral("unknown table %1").arg(table));
    QStringList keys = keyFields.isEmpty() ? t->keyColumns() : keyFields;
    for (QString& k : keys) {
        const Column* c = t->column(k);
        if (!c)
            throw DbError(QStringLiteral("unknown key column %1.%2").arg(t->name, k));
        k = c->name;
    }
    m_baseTable = t->name;
    m_keyFields = keys;
    if (m_open) {
        for (int f = 0; f < m_fields.size(); ++f)
            m_baseColumn[f] = t->column(m_fields[f]) ? 1 : 0;
    }
}

// `close()` comes first, so any unsaved change is dropped, and the whole open is one model reset.
void RecordSet::open()
{
    close();
    beginResetModel();
    try {
        // Inside a transaction only the main connection sees the transaction's own writes, so all
        // rows are read there at once instead of in packets on a reader.
        const bool eager = m_packetRecords <= 0 || m_db.inTransaction();
        // The first packet apart: a statement of its own that asks for one row more than a
        // packet tells whether there is more to read.
        const bool apart = m_firstPacketApart && !eager && m_db.engine() == Engine::PostgreSQL;
        // With packets of 100 the statement gets " LIMIT 101". The 101st row only shows that more
        // rows exist.
        startCursor(eager, apart ? m_sql + QStringLiteral(" LIMIT %1").arg(m_packetRecords + 1) : m_sql);
        const QSqlRecord rec = m_cursor->record();
        const Schema* schema = m_db.schema();
        const Table* base = (schema && !m_baseTable.isEmpty()) ? schema->table(m_baseTable) : nullptr;
        for (int i = 0; i < rec.count(); ++i) {
            // A field's name and type come from the base table's column of that name, else from
            // any described column of that name, else from the driver as Text. The name then takes
            // the schema's spelling.
            QString name = rec.fieldName(i);
            const Column* column = nullptr;
            if (base)
                column = base->column(name);
            if (!column && schema)
                column = schema->anyColumn(name);
            if (column)
                name = column->name;
            m_fields << name;
            m_fieldTypes << (column ? column->type : ColumnType::Text);
            m_typeKnown << (column != nullptr);
            m_driverTypes << rec.field(i).metaType().id();
            m_baseColumn << ((base && base->column(name)) ? 1 : 0);
            // Text arrives as text from both drivers: no conversion on the hot path.
            const int driverType = m_driverTypes.last();
            // Plain fields are copied from the driver as they come. All other fields go through
            // `normalize` to get the schema's type.
            m_plainField << (column
                    ? (column->type == ColumnType::Text || column->type == ColumnType::Memo)
                    : (driverType == QMetaType::QString || driverType == QMetaType::Int || driverType == QMetaType::LongLong));
        }
        m_open = true;
        if (apart) {
            // the rest, when it is asked for, comes from the whole statement
            m_restPending = fetchRows(m_packetRecords + 1) > m_packetRecords;
            if (m_restPending)
                m_rows.removeLast();
            closeCursor();
        } else {
            fetchRows(eager ? 0 : m_packetRecords);
        }
        rebuildView();
    } catch (...) {
        closeCursor();
        m_fields.clear();
        m_fieldTypes.clear();
        m_typeKnown.clear();
        m_driverTypes.clear();
        m_baseColumn.clear();
        m_plainField.clear();
        m_rows.clear();
        m_view.clear();
        m_open = false;
        endResetModel();
        throw;
    }
    endResetModel();
    Q_EMIT opened();
}

// The log of a finished write is dropped even when there is nothing else to clear. The early
// return spares views a reset on a set that is already empty.
void RecordSet::close()
{
    m_written = false;
    m_writtenIds.clear();
    m_writtenValues.clear();
    if (!m_open && m_rows.isEmpty() && m_fields.isEmpty())
        return;
    beginResetModel();
    closeCursor();
    m_restPending = false;
    m_forgottenApart.clear();
    m_skipRows = 0;
    m_skipKeys.clear();
    m_rows.clear();
    m_view.clear();
    m_fields.clear();
    m_fieldTypes.clear();
    m_typeKnown.clear();
    m_driverTypes.clear();
    m_baseColumn.clear();
    m_plainField.clear();
    m_open = false;
    endResetModel();
}

// Refuses while changes are pending, because reopening would drop them. The filter and sort keys
// are saved before `open()` and put back afterwards. `sortBy` reads every row before sorting;
// without sort keys an active filter is applied again through a fresh view.
void RecordSet::refresh()
{
    if (hasPendingChanges())
        throw DbError(QStringLiteral("the record set has changes that were not saved"));
    const auto conditions = m_conditions;
    const auto predicate = m_predicate;
    const auto sortKeys = m_sortKeys;
    open();
    if (!conditions.isEmpty() || predicate) {
        m_conditions = conditions;
        m_predicate = predicate;
    }
    if (!sortKeys.isEmpty())
        sortBy(sortKeys);
    else if (isFiltered()) {
        beginResetModel();
        rebuildView();
        endResetModel();
    }
}

// On a failure, the retry happens only on PostgreSQL and only when the error says the connection
// is gone. Any other failure throws at once with the driver's text and the statement.
void RecordSet::startCursor(bool eager, const QString& sql)
{
    // Each try starts from a fresh connection: the main one after `ensureConnected`, or a newly
    // borrowed reader. The statement is prepared forward-only, and every parameter is passed
    // through the dialect's `toDb`.
    const auto start = [&] {
        QSqlDatabase connection;
        if (eager) {
            // Inside a transaction only the main connection sees what the transaction wrote.
            m_db.ensureConnected();
            connection = m_db.connection();
        } else {
            m_lease = m_db.acquireReader();
            connection = m_lease.connection();
        }
        m_cursor = std::make_unique<QSqlQuery>(connection);
        m_cursor->setForwardOnly(true);
        if (!m_cursor->prepare(sql))
            return false;
        for (const auto& p : std::as_const(m_params))
            m_cursor->addBindValue(m_db.dialect().toDb(p));
        return m_cursor->exec();
    };
    if (start())
        return;
    const QSqlError error = m_cursor->lastError();
    if (m_db.engine() != Engine::PostgreSQL || !Database::isConnectionLost(error))
        throw DbError(errorText(error), sql);
    // The connection broke under the read: it runs once more on a new connection (outside a
    // transaction; inside one the transaction is lost and says so).
    m_cursor.reset();
    if (eager) {
        // On the main connection `connectionBroken` reconnects when no transaction is open. The
        // read is repeated only if that succeeded outside a transaction; otherwise the
        // broken-connection error it returned is thrown.
        const DbError broken = m_db.connectionBroken(sql);
        if (m_db.inTransaction() || !m_db.isConnected())
            throw broken;
    } else {
        // A reader that met a break is closed instead of going back to the pool, so the second try
        // borrows another.
        m_lease.discard();
    }
    if (!start()) {
        const QSqlError second = m_cursor->lastError();
        // When the second try also finds the connection gone, the user gets the standard
        // lost-connection message instead of the driver's text.
        if (Database::isConnectionLost(second))
            throw DbError(QString::fromUtf8(Database::kConnectionLost), sql);
        throw DbError(errorText(second), sql);
    }
}

// The cursor is dropped before the reader is given back, so no live statement is left on a pooled
// connection.
void RecordSet::closeCursor()
{
    m_cursor.reset();
    m_lease.release();
}

// Does nothing unless a first packet was read apart and more rows are still waiting. It clears
// that flag before starting, so the rest is fetched only once.
bool RecordSet::startRest()
{
    if (!m_restPending || !m_open)
        return false;
    m_restPending = false;
    // The rows already read are passed over by their keys (by their place where the rows have
    // none): a row another workstation added or removed meanwhile neither shows twice nor
    // takes another's place.
    // (rows taken off the list meanwhile stay off it; rows added here were never read)
    QList<const QVector<QVariant>*> read;
    // Rows added here are left out, since they were never read. Changed rows count with their
    // values as read, because the rerun statement returns the stored values.
    for (const Row& row : std::as_const(m_rows))
        if (row.state != RowState::Inserted)
            read << (row.original.isEmpty() ? &row.values : &row.original); // as read
    for (const QVector<QVariant>& values : std::as_const(m_forgottenApart))
        read << &values;
    m_skipRows = int(read.size());
    m_skipKeys.clear();
    QList<int> keys;
    for (const QString& k : std::as_const(m_keyFields))
        keys << fieldIndex(k);
    // Rows are passed over by key only when every key field was read. Otherwise the first
    // `m_skipRows` rows of the rerun are passed over by position.
    m_skipByKey = !keys.isEmpty() && !keys.contains(-1);
    if (m_skipByKey) {
        m_skipKeyFields = keys;
        for (const QVector<QVariant>* values : std::as_const(read))
            m_skipKeys.insert(skipKey(*values));
    }
    m_forgottenApart.clear();
    startCursor(false, m_sql);
    return true;
}

// Joins the key fields' texts, each followed by the 0x1f unit separator. Keys "A" and "1" give
// "A\x1f1\x1f", which cannot collide with "A1" and empty.
QString RecordSet::skipKey(const QVector<QVariant>& values) const
{
    QString key;
    for (const int f : m_skipKeyFields)
        key += values[f].toString() + QChar(u'\x1f');
    return key;
}

// Fields whose type the schema gives are converted to that type. Other fields are converted
// according to the type the driver reported at open.
QVariant RecordSet::normalize(int field, const QVariant& raw) const
{
    if (m_typeKnown[field])
        return m_db.dialect().fromDb(raw, m_fieldTypes[field]);
    return m_db.dialect().fromDriver(raw, m_driverTypes[field]);
}

// A limit of 0 or less reads to the end. The count returned covers only rows appended, not rows
// passed over.
int RecordSet::fetchRows(int limit)
{
    if (!m_cursor)
        return 0;
    const int columns = int(m_fields.size());
    int count = 0;
    while ((limit <= 0 || count < limit)) {
        // At the end of the result, or on an error, the cursor is closed and the reader returned
        // before any throw. A connection lost mid-read on PostgreSQL is not retried, because rows
        // already handed out could not be matched again.
        if (!m_cursor->next()) {
            const QSqlError err = m_cursor->lastError();
            closeCursor();
            if (err.isValid() && m_db.engine() == Engine::PostgreSQL && Database::isConnectionLost(err))
                throw DbError(QString::fromUtf8(Database::kConnectionLost), m_sql);
            if (err.isValid())
                throw DbError(errorText(err), m_sql);
            break;
        }
        Row row;
        row.values.resize(columns);
        for (int f = 0; f < columns; ++f)
            row.values[f] = m_plainField[f] ? m_cursor->value(f) : normalize(f, m_cursor->value(f));
        // With key skipping, a row is passed over only if its key was among those already read;
        // removing it from the set also stops a second row with that key from being passed over.
        // Without keys, each of the first `m_skipRows` rows is passed over whatever it holds.
        if (m_skipRows > 0 && (m_skipByKey ? m_skipKeys.remove(skipKey(row.values)) : true)) {
            --m_skipRows; // read with the first packet
            continue;
        }
        m_rows.append(std::move(row));
        ++count;
    }
    return count;
}

// Starts the rest of an apart first packet when no cursor is open. Returns false once nothing more
// can be read.
bool RecordSet::fetchPacket()
{
    if (!m_cursor && !startRest())
        return false;
    const int first = int(m_rows.size());
    const int fetched = fetchRows(m_packetRecords <= 0 ? 0 : m_packetRecords);
    if (fetched == 0)
        return false;
    // New rows that pass the filter are added to the end of the view. They are not sorted in,
    // which is why `sortBy` reads everything first.
    QVector<int> added;
    for (int r = first; r < m_rows.size(); ++r)
        if (accepts(m_rows[r]))
            added << r;
    if (!added.isEmpty()) {
        beginInsertRows({}, int(m_view.size()), int(m_view.size() + added.size() - 1));
        m_view += added;
        endInsertRows();
    }
    return true;
}

void RecordSet::fetchAll()
{
    while (fetchPacket()) { }
}

// Case-insensitive linear search over the field names; -1 when absent.
int RecordSet::fieldIndex(const QString& name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Row numbers here and in the other accessors are view rows, not storage indexes.
void RecordSet::checkRow(int row) const
{
    if (row < 0 || row >= m_view.size())
        throw DbError(QStringLiteral("no record %1 (the record set holds %2)").arg(row).arg(m_view.size()));
}

void RecordSet::checkField(int field) const
{
    if (field < 0 || field >= m_fields.size())
        throw DbError(QStringLiteral("no field %1").arg(field));
}

QVariant RecordSet::value(int row, int field) const
{
    checkRow(row);
    checkField(field);
    return m_rows[m_view[row]].values[field];
}

QVariant RecordSet::value(int row, const QString& field) const
{
    const int f = fieldIndex(field);
    if (f < 0)
        throw DbError(QStringLiteral("no field %1").arg(field));
    return value(row, f);
}

QVariantMap RecordSet::record(int row) const
{
    checkRow(row);
    QVariantMap map;
    const Row& r = m_rows[m_view[row]];
    for (int f = 0; f < m_fields.size(); ++f)
        map.insert(m_fields[f], r.values[f]);
    return map;
}

// The row and field are view coordinates. A change that leaves the value and its type as they were
// does nothing and emits no signal. Without the type check, a value that equals the held one but
// has another type would still be stored.
void RecordSet::setValue(int row, int field, const QVariant& given)
{
    checkRow(row);
    checkField(field);
    // A value is kept as the engines store it. A time to the second: a value held with milliseconds
    // would differ from its own stored row, and the next save would take it for another
    // workstation's change.
    QVariant value = given;
    // A null text is stored as NULL: held as a null text it would not be the same as its row.
    if (value.typeId() == QMetaType::QString && value.toString().isNull())
        value = QVariant(QMetaType::fromType<QString>());
    if (value.typeId() == QMetaType::QDateTime) {
        QDateTime at = value.toDateTime();
        if (at.isValid() && at.time().msec() != 0) {
            // 12:30:15.250 becomes 12:30:15.
            at.setTime(QTime(at.time().hour(), at.time().minute(), at.time().second()));
            value = at;
        }
    }
    Row& r = m_rows[m_view[row]];
    if (sameValue(r.values[field], value) && r.values[field].typeId() == value.typeId())
        return;
    // The values as read are saved only on the first change. An inserted row stays Inserted, and a
    // row already modified keeps its first saved values.
    if (r.state == RowState::Unchanged) {
        r.original = r.values;
        r.state = RowState::Modified;
    }
    r.values[field] = value;
    const QModelIndex ix = index(row, field);
    Q_EMIT dataChanged(ix, ix);
}

void RecordSet::setValue(int row, const QString& field, const QVariant& value)
{
    const int f = fieldIndex(field);
    if (f < 0)
        throw DbError(QStringLiteral("no field %1").arg(field));
    setValue(row, f, value);
}

// Sets a value as if it had been read from the table. The saved original changes too, so the row
// gains no pending change, and the stale check of the next save compares with the new value.
void RecordSet::setStoredValue(int row, const QString& field, const QVariant& value)
{
    checkRow(row);
    const int f = fieldIndex(field);
    if (f < 0)
        throw DbError(QStringLiteral("no field %1").arg(field));
    Row& r = m_rows[m_view[row]];
    r.values[f] = value;
    if (!r.original.isEmpty())
        r.original[f] = value;
    const QModelIndex ix = index(row, f);
    Q_EMIT dataChanged(ix, ix);
}

// The new row goes to the end of the view whatever the filter or sort keys say. The view row it
// got is returned.
int RecordSet::appendRow(Row row)
{
    m_rows.append(std::move(row));
    const int at = int(m_view.size());
    beginInsertRows({}, at, at);
    m_view.append(int(m_rows.size() - 1));
    endInsertRows();
    return at;
}

// Adds a row that counts as already stored, so it is never inserted. Names that match no field are
// ignored.
int RecordSet::appendStoredRecord(const QVariantMap& values)
{
    if (!m_open)
        throw DbError(QStringLiteral("the record set is not open"));
    Row r;
    r.values.resize(m_fields.size());
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (const int f = fieldIndex(it.key()); f >= 0)
            r.values[f] = it.value();
    }
    r.state = RowState::Unchanged;
    return appendRow(std::move(r));
}

int RecordSet::appendRecord(const QVariantMap& values)
{
    if (!m_open)
        throw DbError(QStringLiteral("the record set is not open"));
    Row r;
    r.values.resize(m_fields.size());
    // Date and datetime fields start as typed nulls. A field left unset then holds the same null
    // type that a read of its column gives.
    for (int f = 0; f < m_fields.size(); ++f) {
        if (m_typeKnown[f] && m_fieldTypes[f] == ColumnType::Date)
            r.values[f] = QVariant(QMetaType::fromType<QDate>());
        else if (m_typeKnown[f] && m_fieldTypes[f] == ColumnType::DateTime)
            r.values[f] = QVariant(QMetaType::fromType<QDateTime>());
    }
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const int f = fieldIndex(it.key());
        // Unlike `appendStoredRecord`, a name that matches no field is an error here.
        if (f < 0)
            throw DbError(QStringLiteral("no field %1").arg(it.key()));
        r.values[f] = it.value();
    }
    r.state = RowState::Inserted;
    return appendRow(std::move(r));
}

void RecordSet::deleteRecord(int row)
{
    checkRow(row);
    const int storage = m_view[row];
    Row& r = m_rows[storage];
    beginRemoveRows({}, row, row);
    // Rows after the removed one shift down by one in storage, so every view index above it is
    // lowered to match.
    if (r.state == RowState::Inserted) {
        // Never stored: forget it altogether.
        m_rows.removeAt(storage);
        m_view.removeAt(row);
        for (int& v : m_view)
            if (v > storage)
                --v;
    } else {
        // A deleted row stays in storage, out of the view, holding its values as read. The save
        // needs them to find the stored row and check it is unchanged.
        if (r.state == RowState::Unchanged)
            r.original = r.values;
        r.state = RowState::Deleted;
        m_view.removeAt(row);
    }
    endRemoveRows();
}

// Takes a row out of the set without writing anything.
void RecordSet::forgetRecord(int row)
{
    checkRow(row);
    const int storage = m_view[row];
    // While the rest of an apart first packet is still waiting, the row's values as read are kept,
    // so `startRest` passes over it instead of bringing it back.
    if (const Row& r = m_rows[storage]; m_restPending && r.state != RowState::Inserted)
        m_forgottenApart << (r.original.isEmpty() ? r.values : r.original);
    beginRemoveRows({}, row, row);
    m_rows.removeAt(storage);
    m_view.removeAt(row);
    for (int& v : m_view)
        if (v > storage)
            --v;
    endRemoveRows();
}

RecordSet::RowState RecordSet::rowState(int row) const
{
    checkRow(row);
    return m_rows[m_view[row]].state;
}

bool RecordSet::hasPendingChanges() const
{
    return std::any_of(m_rows.cbegin(), m_rows.cend(), [](const Row& r) { return r.state != RowState::Unchanged; });
}

int RecordSet::pendingChangeCount() const
{
    return int(std::count_if(m_rows.cbegin(), m_rows.cend(), [](const Row& r) { return r.state != RowState::Unchanged; }));
}

// The values as read win over the current ones, so a row whose key was edited still finds its
// stored row.
QVariant RecordSet::keyValue(const Row& row, int field) const
{
    const auto& source = row.original.isEmpty() ? row.values : row.original;
    return source[field];
}

// Queries are held through shared pointers, so a reference handed out stays valid when the hash
// grows. `writeUpdates` relies on this for `lastQuery`.
Query& RecordSet::statement(const QString& sql)
{
    std::shared_ptr<Query>& q = m_statements[sql];
    if (!q)
        q = std::make_shared<Query>(m_db, sql);
    return *q;
}

// With no key set, every field read serves as the key.
QStringList RecordSet::keyFields() const
{
    return m_keyFields.isEmpty() ? m_fields : m_keyFields;
}

QVariantList RecordSet::keyOf(int row) const
{
    checkRow(row);
    const Row& r = m_rows[m_view[row]];
    QVariantList key;
    for (const QString& name : keyFields()) {
        const int f = fieldIndex(name);
        key << (f >= 0 ? keyValue(r, f) : QVariant());
    }
    return key;
}

// Returns -1 when the key does not fit the key fields, is empty, or is all nulls, or when a key
// field was not read. With `fetch`, further packets are read until the key is found or the rows
// run out.
int RecordSet::rowOfKey(const QVariantList& key, bool fetch)
{
    const QStringList fields = keyFields();
    if (key.size() != fields.size() || key.isEmpty()
        || std::all_of(key.cbegin(), key.cend(), [](const QVariant& v) { return v.isNull(); }))
        return -1;
    QList<int> idx;
    for (const QString& name : fields) {
        const int f = fieldIndex(name);
        if (f < 0)
            return -1;
        idx << f;
    }
    for (int row = 0;; ++row) {
        while (row >= m_view.size()) {
            if (!fetch || !fetchPacket())
                return -1;
        }
        const Row& r = m_rows[m_view[row]];
        bool match = true;
        for (int k = 0; match && k < idx.size(); ++k)
            match = sameValue(keyValue(r, idx[k]), key[k]);
        if (match)
            return row;
    }
}

// Non-base fields are selected as NULL so each column stays at its field's place. On PostgreSQL
// `lock` adds FOR UPDATE, which holds the row against other writers until the transaction ends. An
// empty result means the row is gone.
QVector<QVariant> RecordSet::readStored(const Row& row, const QList<int>& keyFieldIndexes, bool lock)
{
    QStringList columns;
    for (int f = 0; f < m_fields.size(); ++f)
        columns << (m_baseColumn[f] ? m_fields[f] : QStringLiteral("NULL"));
    QStringList where;
    QVariantList bound;
    for (int i = 0; i < m_keyFields.size(); ++i) {
        where << m_keyFields[i] + QStringLiteral(" = ?");
        bound << keyValue(row, keyFieldIndexes[i]);
    }
    QString sql = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + m_baseTable
        + QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    if (lock && m_db.engine() == Engine::PostgreSQL)
        sql += QStringLiteral(" FOR UPDATE");
    Query& q = statement(sql);
    q.bindAll(bound).exec();
    if (!q.next())
        return {};
    QVector<QVariant> values(m_fields.size());
    for (int f = 0; f < m_fields.size(); ++f)
        if (m_baseColumn[f])
            values[f] = m_plainField[f] ? q.value(f) : normalize(f, q.value(f));
    // The statement is finished so the cached query can be bound and run again.
    q.raw().finish();
    return values;
}

// Returns true without reading when the row has pending changes, so they are kept. Returns false
// when the stored row is gone. Only base columns are refreshed.
bool RecordSet::reloadRecord(int row)
{
    checkRow(row);
    if (m_baseTable.isEmpty())
        throw DbError(QStringLiteral("the record set has no base table to read its rows from"));
    const int storage = m_view[row];
    Row& r = m_rows[storage];
    if (r.state != RowState::Unchanged)
        return true;
    QList<int> keys;
    for (const QString& k : std::as_const(m_keyFields)) {
        keys << fieldIndex(k);
        if (keys.last() < 0)
            throw DbError(QStringLiteral("the key field %1 is not among the fields read").arg(k));
    }
    const QVector<QVariant> stored = readStored(r, keys, false);
    if (stored.isEmpty())
        return false;
    for (int f = 0; f < m_fields.size(); ++f)
        if (m_baseColumn[f])
            r.values[f] = stored[f];
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    return true;
}

// Each persistent index is remembered by its storage row before `change` runs. After it, the index
// is mapped to the storage row's new view row. A non-empty `remap` turns old storage indexes into
// new ones; an empty one means storage was not touched. Indexes whose row left the view become
// invalid.
void RecordSet::changeLayout(const std::function<QVector<int>()>& change)
{
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QVector<int> storageOf;
    storageOf.reserve(before.size());
    for (const QModelIndex& ix : before)
        storageOf << (ix.row() >= 0 && ix.row() < m_view.size() ? m_view[ix.row()] : -1);
    const QVector<int> remap = change();
    QVector<int> viewRowOf(m_rows.size(), -1);
    for (int v = 0; v < m_view.size(); ++v)
        viewRowOf[m_view[v]] = v;
    QModelIndexList after;
    after.reserve(before.size());
    for (int i = 0; i < before.size(); ++i) {
        int storage = storageOf[i];
        if (storage >= 0 && !remap.isEmpty())
            storage = remap.value(storage, -1);
        const int row = storage >= 0 ? viewRowOf.value(storage, -1) : -1;
        after << (row >= 0 ? index(row, before[i].column()) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void RecordSet::applyUpdates()
{
    writeUpdates();
    acceptWritten();
}

// The log of the last write is cleared first, so `writtenId` and `acceptWritten` only ever see a
// write that committed. Nothing is checked when nothing is pending, not even read-only.
void RecordSet::writeUpdates()
{
    m_writtenIds.clear();
    m_writtenValues.clear();
    m_written = false;
    if (!hasPendingChanges())
        return;
    if (m_readOnly)
        throw DbError(QStringLiteral("the record set is read-only"));
    if (m_baseTable.isEmpty())
        throw DbError(QStringLiteral("the record set has no base table to apply its changes to"));
    const Table* table = m_db.schema()->table(m_baseTable);
    const SqlDialect& dialect = m_db.dialect();
    const Column* identity = table->identity();
    const int identityField = identity ? fieldIndex(identity->name) : -1;

    QList<int> keyFieldIndexes;
    for (const QString& k : std::as_const(m_keyFields)) {
        const int f = fieldIndex(k);
        keyFieldIndexes << f;
    }
    // Deleted rows are not in the view, so errors on them report view row -1.
    auto viewRowOf = [this](int storage) { return int(m_view.indexOf(storage)); };
    auto keyCondition = [&](const Row& row, int storage, QStringList& where, QVariantList& bound) {
        for (int i = 0; i < m_keyFields.size(); ++i) {
            if (keyFieldIndexes[i] < 0)
                throw ApplyError(
                    QStringLiteral("the key field %1 is not among the fields read").arg(m_keyFields[i]), viewRowOf(storage));
            where << m_keyFields[i] + QStringLiteral(" = ?");
            bound << keyValue(row, keyFieldIndexes[i]);
        }
    };

    // Locks and reads the stored row, then compares every base column with the row as read. A row
    // that is gone counts as stale unless `goneIsFine`. A stale row throws with the stored values
    // so the user can see what changed. Without key fields nothing is checked.
    auto checkNotStale = [&](const Row& row, int storage, const QList<int>& keys, bool goneIsFine) {
        if (keys.isEmpty())
            return;
        for (int i = 0; i < keys.size(); ++i)
            if (keys[i] < 0)
                throw ApplyError(
                    QStringLiteral("the key field %1 is not among the fields read").arg(m_keyFields[i]), viewRowOf(storage));
        const QVector<QVariant> stored = readStored(row, keys, true);
        if (stored.isEmpty() && goneIsFine)
            return;
        bool same = !stored.isEmpty();
        for (int f = 0; same && f < m_fields.size(); ++f)
            if (m_baseColumn[f] && !sameValue(stored[f], row.original[f]))
                same = false;
        if (same)
            return;
        QVariantMap now;
        for (int f = 0; f < m_fields.size() && !stored.isEmpty(); ++f)
            if (m_baseColumn[f])
                now.insert(m_fields[f], stored[f]);
        throw ApplyError::stale(QString::fromUtf8(kStaleMessage), viewRowOf(storage), now);
    };

    // The base columns an insert hands back.
    QStringList returnedColumns;
    QList<int> returnedFields;
    for (int f = 0; f < m_fields.size(); ++f)
        if (m_baseColumn[f]) {
            returnedColumns << m_fields[f];
            returnedFields << f;
        }

    // Texts too long for their column are refused before anything is written.
    QVector<const Column*> columnOf(m_fields.size(), nullptr);
    for (int f = 0; f < m_fields.size(); ++f)
        if (m_baseColumn[f])
            columnOf[f] = table->column(m_fields[f]);
    // Only columns an insert fills or an update changes are measured, so a stored value that was
    // already too long does not block an unrelated save.
    for (int s = 0; s < m_rows.size(); ++s) {
        const Row& row = m_rows[s];
        if (row.state != RowState::Inserted && row.state != RowState::Modified)
            continue;
        for (int f = 0; f < m_fields.size(); ++f) {
            if (!m_baseColumn[f] || (row.state == RowState::Modified && sameValue(row.values[f], row.original[f])))
                continue;
            const Column* column = columnOf[f];
            if (const QString problem = column ? textTooLong(*table, *column, row.values[f]) : QString(); !problem.isEmpty())
                throw ApplyError(problem, viewRowOf(s));
        }
    }

    QList<QPair<int, QVariant>> newIds;
    QList<QPair<int, QVector<QVariant>>> newValues;
    // A table with an identity hands its new rows back all at once, by their identities, after
    // the last insert: one statement instead of a result set per row.
    const bool readBackAfter = m_insertReturnsRow && identityField >= 0;
    QList<QPair<int, QVariant>> inserted; // storage row, identity
    // Statements of the same text are prepared once for the whole write.
    struct StatementCache {
        QHash<QString, std::shared_ptr<Query>>& cache;
        // Leaving the scope in any way clears the statement cache, so the prepared statements of
        // this write do not outlive it.
        ~StatementCache() { cache.clear(); }
    } statements{m_statements};
    QVector<bool> lastFilled;
    bool lastWantId = false;
    QString lastInsert;
    Query* lastQuery = nullptr;
    {
        // Joins a transaction already in progress. Any throw below leaves it uncommitted, so
        // nothing of this save is kept.
        Transaction tx(m_db);
        for (int s = 0; s < m_rows.size(); ++s) {
            const Row& row = m_rows[s];
            if (row.state == RowState::Unchanged)
                continue;
            QString sql;
            QVariantList bound;
            try {
                if (row.state == RowState::Inserted) {
                    // The columns a row fills; rows filling the same ones share their statement
                    // text (new lines usually all do), so it is built once.
                    QVector<bool> filled(m_fields.size());
                    for (int f = 0; f < m_fields.size(); ++f) {
                        filled[f] = m_baseColumn[f] && !row.values[f].isNull();
                        if (filled[f])
                            bound << row.values[f];
                    }
                    // An identity is asked back only when the row gives none of its own.
                    const bool wantId = identityField >= 0 && row.values[identityField].isNull();
                    // Consecutive rows filling the same columns reuse the last statement and its
                    // prepared query, so only the values are bound again.
                    if (filled != lastFilled || wantId != lastWantId || lastInsert.isEmpty()) {
                        QStringList columns;
                        for (int f = 0; f < m_fields.size(); ++f)
                            if (filled[f])
                                columns << m_fields[f];
                        sql = QStringLiteral("INSERT INTO ") + table->name;
                        if (columns.isEmpty())
                            sql += QStringLiteral(" DEFAULT VALUES");
                        else
                            sql += QStringLiteral(" (") + columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
                                + QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")) + u')';
                        // What the table made of the row (its identity, defaults included) comes
                        // back with the insert: it is what the record set holds from now on, and
                        // what a later save compares with. Without it, just the identity.
                        if (m_insertReturnsRow && !readBackAfter)
                            sql += QStringLiteral(" RETURNING ") + returnedColumns.join(QStringLiteral(", "));
                        else if (wantId)
                            sql += dialect.returning(identity->name);
                        lastFilled = filled;
                        lastWantId = wantId;
                        lastInsert = sql;
                        lastQuery = &statement(sql);
                    } else {
                        sql = lastInsert;
                    }
                    Query& q = *lastQuery;
                    q.bindAll(bound).exec();
                    if (readBackAfter) {
                        // A row that gave its own identity is read back by that value. Otherwise
                        // the identity comes from the returned row, or from the driver's last
                        // insert id when nothing came back.
                        const QVariant id = !wantId ? row.values[identityField] : q.next() ? q.value(0) : q.lastInsertId();
                        inserted.append({s, id});
                        if (wantId)
                            newIds.append({s, id});
                    } else if (!m_insertReturnsRow) {
                        if (wantId)
                            newIds.append({s, q.next() ? q.value(0) : q.lastInsertId()});
                    } else if (q.next()) {
                        QVector<QVariant> stored(m_fields.size());
                        for (int i = 0; i < returnedFields.size(); ++i) {
                            const int f = returnedFields[i];
                            stored[f] = m_plainField[f] ? q.value(i) : normalize(f, q.value(i));
                        }
                        if (wantId)
                            newIds.append({s, stored[identityField]});
                        newValues.append({s, stored});
                    } else if (wantId) {
                        newIds.append({s, q.lastInsertId()});
                    }
                    q.raw().finish();
                } else if (row.state == RowState::Modified) {
                    // The whole row must still be as it was read: a change made meanwhile by
                    // another workstation (an audit, say) is never overwritten unseen.
                    checkNotStale(row, s, keyFieldIndexes, false);
                    QStringList sets;
                    QStringList checks;
                    QVariantList checkValues;
                    for (int f = 0; f < m_fields.size(); ++f) {
                        if (!m_baseColumn[f] || sameValue(row.values[f], row.original[f]))
                            continue;
                        sets << m_fields[f] + QStringLiteral(" = ?");
                        bound << row.values[f];
                        // Only what this row changed must still be as it was read.
                        if (m_fieldTypes[f] != ColumnType::Blob && m_fieldTypes[f] != ColumnType::Memo) {
                            checks << dialect.nullSafeEquals(m_fields[f]);
                            checkValues << row.original[f];
                        }
                    }
                    // A row whose every change was put back holds nothing to write and is passed
                    // over.
                    if (sets.isEmpty())
                        continue;
                    QStringList where;
                    keyCondition(row, s, where, bound);
                    where += checks;
                    bound += checkValues;
                    sql = QStringLiteral("UPDATE ") + table->name + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "))
                        + QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
                    Query& q = statement(sql);
                    q.bindAll(bound).exec();
                    // The WHERE holds the key and each changed column's value as read. No row
                    // touched means the key or one of those values changed meanwhile.
                    if (q.rowsAffected() == 0)
                        throw ApplyError::stale(QString::fromUtf8(kStaleMessage), viewRowOf(s), {});
                } else if (row.state == RowState::Deleted) {
                    // A row gone meanwhile is what was wanted; one changed meanwhile is not
                    // deleted unseen.
                    checkNotStale(row, s, keyFieldIndexes, true);
                    QStringList where;
                    keyCondition(row, s, where, bound);
                    sql = QStringLiteral("DELETE FROM ") + table->name + QStringLiteral(" WHERE ")
                        + where.join(QStringLiteral(" AND "));
                    Query& q = statement(sql);
                    q.bindAll(bound).exec();
                }
            } catch (const ApplyError&) {
                throw;
            } catch (const DbError& e) {
                throw ApplyError(e.message(), viewRowOf(s), e.statement().isEmpty() ? sql : e.statement());
            }
        }
        // The read-back runs inside the same transaction, so on PostgreSQL it sees rows written by
        // this transaction.
        if (!inserted.isEmpty())
            readBack(identityField, returnedColumns, returnedFields, inserted, newValues);
        tx.commit();
    }
    // Only the log is set here; the rows keep their states until `acceptWritten`. Until then, a
    // failure in an enclosing transaction still leaves every change pending.
    m_writtenIds = newIds;
    m_writtenValues = newValues;
    m_written = true;
}

// Reads back the inserted rows by their identities, in chunks. 1200 rows take three statements of
// 500, 500 and 200 identities. The rows found are added to `values` as storage row and values.
void RecordSet::readBack(int identityField, const QStringList& allColumns, const QList<int>& allFields,
    const QList<QPair<int, QVariant>>& inserted, QList<QPair<int, QVector<QVariant>>>& values)
{
    // A few hundred identities a statement keeps well inside both engines' limits on values.
    constexpr int kChunk = 500;
    // A text column given a text in every row holds it as given on both engines, and a column
    // without a default given nothing in every row holds nothing: only the other columns (the
    // identity, defaults, numbers and dates the engine may have converted) are read.
    const Table* table = m_db.schema()->table(m_baseTable);
    QStringList columns;
    QList<int> fields;
    QList<int> asGiven;
    for (int i = 0; i < allFields.size(); ++i) {
        const int f = allFields[i];
        const Column* column = table->column(m_fields[f]);
        const bool text = m_typeKnown[f] && (m_fieldTypes[f] == ColumnType::Text || m_fieldTypes[f] == ColumnType::Memo);
        const bool noDefault = column && column->defaultValue.isEmpty();
        // The identity is always read, because it is never counted as given. A text column counts
        // as given only when every inserted row gave it a non-null text. A column without a
        // default counts as given only when every row left it null.
        bool texts = f != identityField && text;
        bool nothing = f != identityField && noDefault;
        for (qsizetype r = 0; (texts || nothing) && r < inserted.size(); ++r) {
            const QVariant& v = m_rows[inserted[r].first].values[f];
            texts = texts && !v.isNull() && v.typeId() == QMetaType::QString;
            nothing = nothing && v.isNull();
        }
        const bool given = texts || nothing;
        if (given) {
            asGiven << f;
        } else {
            columns << allColumns[i];
            fields << f;
        }
    }
    // The identity's place among the read columns, where each result row's identity is found.
    const int identityAt = int(fields.indexOf(identityField));
    QHash<qint64, QVector<QVariant>> stored;
    for (qsizetype from = 0; from < inserted.size(); from += kChunk) {
        const qsizetype count = std::min<qsizetype>(kChunk, inserted.size() - from);
        QVariantList ids;
        for (qsizetype i = from; i < from + count; ++i)
            ids << inserted[i].second;
        const QString sql = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
            + m_baseTable + QStringLiteral(" WHERE ") + m_fields[identityField] + QStringLiteral(" IN (")
            + QStringList(count, QStringLiteral("?")).join(QStringLiteral(", ")) + u')';
        Query& q = statement(sql);
        q.setForwardOnly(true);
        q.bindAll(ids).exec();
        // read as the record set reads its rows
        QSqlQuery& raw = q.raw();
        while (raw.next()) {
            QVector<QVariant> row(m_fields.size());
            for (int i = 0; i < fields.size(); ++i) {
                const int f = fields[i];
                row[f] = m_plainField[f] ? raw.value(i) : normalize(f, raw.value(i));
            }
            // Rows are matched by identity as a 64-bit number, so the identity's type as read does
            // not need to match the type it was bound with.
            stored.insert(raw.value(identityAt).toLongLong(), row);
        }
        q.raw().finish();
    }
    for (const auto& [storage, id] : inserted) {
        auto it = stored.find(id.toLongLong());
        // An inserted row the read did not find keeps the values it was given.
        if (it == stored.end())
            continue;
        for (const int f : std::as_const(asGiven)) {
            const QVariant& given = m_rows[storage].values[f];
            if (!given.isNull()) {
                (*it)[f] = given;
            } else { // the null a read of the column gives
                // A null of the type the driver reported for the column, converted as a read would
                // convert it. The row then holds exactly what a reload would give.
                const QVariant raw{QMetaType(m_driverTypes.value(f))};
                (*it)[f] = m_plainField[f] ? raw : normalize(f, raw);
            }
        }
        values.append({storage, *it});
    }
}

// Answers only between `writeUpdates` and `acceptWritten`, and only for rows whose identity the
// table made. Returns an invalid value otherwise.
QVariant RecordSet::writtenId(int row) const
{
    if (!m_written || row < 0 || row >= m_view.size())
        return {};
    const int storage = m_view[row];
    for (const auto& [s, id] : m_writtenIds)
        if (s == storage)
            return id;
    return {};
}

// Does nothing unless the last `writeUpdates` committed. Identities and returned values go into
// their rows first, while storage indexes still match the log. Only then are deleted rows dropped
// and the storage compacted.
void RecordSet::acceptWritten()
{
    if (!m_written)
        return;
    m_written = false;
    const Table* table = m_db.schema()->table(m_baseTable);
    const Column* identity = table ? table->identity() : nullptr;
    const int identityField = identity ? fieldIndex(identity->name) : -1;
    // Written: the log is now the stored state.
    for (const auto& [storage, id] : std::as_const(m_writtenIds))
        m_rows[storage].values[identityField] = id;
    for (const auto& [storage, values] : std::as_const(m_writtenValues))
        for (int f = 0; f < m_fields.size(); ++f)
            if (m_baseColumn[f])
                m_rows[storage].values[f] = values[f];
    m_writtenValues.clear();
    changeLayout([this] {
        QList<Row> kept;
        kept.reserve(m_rows.size());
        QVector<int> remap(m_rows.size(), -1);
        for (int s = 0; s < m_rows.size(); ++s) {
            Row& r = m_rows[s];
            if (r.state == RowState::Deleted)
                continue;
            r.state = RowState::Unchanged;
            r.original.clear();
            remap[s] = int(kept.size());
            kept.append(std::move(r));
        }
        m_rows = std::move(kept);
        QVector<int> view;
        view.reserve(m_view.size());
        // View rows keep their order; the remap drops the deleted rows and renumbers the others.
        for (int v : std::as_const(m_view))
            if (remap[v] >= 0)
                view << remap[v];
        m_view = view;
        return remap;
    });
    Q_EMIT applied();
}

// Rows added are dropped and changed or deleted rows get their values as read back. The view is
// rebuilt, so deleted rows return wherever the filter and sort keys place them.
void RecordSet::cancelUpdates()
{
    m_written = false;
    m_writtenIds.clear();
    m_writtenValues.clear();
    if (!hasPendingChanges())
        return;
    changeLayout([this] {
        QList<Row> kept;
        QVector<int> remap(m_rows.size(), -1);
        for (int s = 0; s < m_rows.size(); ++s) {
            Row& r = m_rows[s];
            if (r.state == RowState::Inserted)
                continue;
            if (!r.original.isEmpty())
                r.values = r.original;
            r.original.clear();
            r.state = RowState::Unchanged;
            remap[s] = int(kept.size());
            kept.append(std::move(r));
        }
        m_rows = std::move(kept);
        rebuildView();
        return remap;
    });
}

// An added row is removed altogether. A modified row gets its values as read back. An unchanged
// row is left alone.
void RecordSet::revertRecord(int row)
{
    checkRow(row);
    const int storage = m_view[row];
    Row& r = m_rows[storage];
    if (r.state == RowState::Inserted) {
        deleteRecord(row);
        return;
    }
    if (r.state == RowState::Modified) {
        r.values = r.original;
        r.original.clear();
        r.state = RowState::Unchanged;
        Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
}

// Matches like SQL LIKE, case-insensitive and over the whole text: % stands for any run of
// characters, _ for one, and a backslash makes the next character literal. "A\_%" matches "a_b"
// but not "ab". A trailing lone backslash is taken literally.
bool RecordSet::likeMatch(const QString& text, const QString& pattern)
{
    QString re;
    re.reserve(pattern.size() * 2 + 2);
    re += u'^';
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar ch = pattern[i];
        if (ch == u'\\' && i + 1 < pattern.size()) {
            re += QRegularExpression::escape(QString(pattern[++i]));
        } else if (ch == u'%') {
            re += QStringLiteral(".*");
        } else if (ch == u'_') {
            re += u'.';
        } else {
            re += QRegularExpression::escape(QString(ch));
        }
    }
    re += u'$';
    const QRegularExpression rx(re, QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return rx.match(text).hasMatch();
}

// Deleted rows are never shown. A condition on a field that was not read rejects every row. Equal
// goes through `compareValues`, so an empty text equals a null. The other operators treat a null
// as empty text. The predicate, if set, is checked last.
bool RecordSet::accepts(const Row& row) const
{
    if (row.state == RowState::Deleted)
        return false;
    for (const Condition& c : m_conditions) {
        const int f = fieldIndex(c.field);
        if (f < 0)
            return false;
        const QVariant& v = row.values[f];
        const QString text = v.isNull() ? QString() : v.toString();
        const QString wanted = c.value.toString();
        switch (c.op) {
        case Condition::Equal:
            if (compareValues(v, c.value) != 0)
                return false;
            break;
        case Condition::Like:
            if (!likeMatch(text, wanted))
                return false;
            break;
        case Condition::Prefix:
            if (!text.startsWith(wanted, Qt::CaseInsensitive))
                return false;
            break;
        case Condition::Contains:
            if (!text.contains(wanted, Qt::CaseInsensitive))
                return false;
            break;
        }
    }
    return !m_predicate || m_predicate(*this, row.values);
}

void RecordSet::rebuildView()
{
    m_view.clear();
    m_view.reserve(m_rows.size());
    for (int s = 0; s < m_rows.size(); ++s)
        if (accepts(m_rows[s]))
            m_view << s;
    // The sort is stable, so rows whose keys are all equal keep their storage order.
    if (!m_sortKeys.isEmpty()) {
        std::stable_sort(m_view.begin(), m_view.end(), [this](int a, int b) {
            for (const SortKey& k : std::as_const(m_sortKeys)) {
                const int c = compareValues(m_rows[a].values[k.field], m_rows[b].values[k.field]);
                if (c != 0)
                    return k.order == Qt::AscendingOrder ? c < 0 : c > 0;
            }
            return false;
        });
    }
}

void RecordSet::setFilter(const QList<Condition>& conditions)
{
    // Fields are checked only on an open set. On a closed one the conditions are kept as given,
    // and `accepts` rejects rows for any field that does not exist.
    for (const Condition& c : conditions)
        if (m_open && fieldIndex(c.field) < 0)
            throw DbError(QStringLiteral("no field %1 to filter on").arg(c.field));
    changeLayout([&] {
        m_conditions = conditions;
        rebuildView();
        // Storage is left as it is, so the empty remap keeps persistent indexes on their rows.
        return QVector<int>();
    });
}

void RecordSet::setFilterPredicate(Predicate predicate)
{
    changeLayout([&] {
        m_predicate = std::move(predicate);
        rebuildView();
        return QVector<int>();
    });
}

void RecordSet::clearFilter()
{
    changeLayout([this] {
        m_conditions.clear();
        m_predicate = nullptr;
        rebuildView();
        return QVector<int>();
    });
}

void RecordSet::sortBy(const QList<SortKey>& keys)
{
    for (const SortKey& k : keys)
        checkField(k.field);
    // Sorting is done in memory, so every remaining row is read first. Otherwise later packets
    // would be appended unsorted.
    fetchAll();
    changeLayout([&] {
        m_sortKeys = keys;
        rebuildView();
        return QVector<int>();
    });
}

void RecordSet::clearSort()
{
    changeLayout([this] {
        m_sortKeys.clear();
        rebuildView();
        return QVector<int>();
    });
}

// Returns -1, 0 or 1. Nulls and empty texts sort first and equal each other. Two numbers compare
// as doubles, and two dates or two datetimes compare by time. A number against text is compared
// numerically when both parse: 10 against "9" gives 1. Anything else compares as locale-aware
// text, so "10" sorts before "9".
int RecordSet::compareValues(const QVariant& a, const QVariant& b)
{
    const bool an = a.isNull() || (a.typeId() == QMetaType::QString && a.toString().isEmpty());
    const bool bn = b.isNull() || (b.typeId() == QMetaType::QString && b.toString().isEmpty());
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    if (isNumeric(a) && isNumeric(b)) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QDate && b.typeId() == QMetaType::QDate) {
        const QDate x = a.toDate(), y = b.toDate();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (isNumeric(a) != isNumeric(b)) {
        bool ok1 = false, ok2 = false;
        const double x = a.toString().toDouble(&ok1);
        const double y = b.toString().toDouble(&ok2);
        if (ok1 && ok2)
            return x < y ? -1 : (x > y ? 1 : 0);
    }
    const int c = a.toString().localeAwareCompare(b.toString());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Searches the view from view row `from` onwards, reading more packets until a match or the end;
// -1 when nothing matches. A wanted text, or either option, compares the field as text: PartialKey
// matches by prefix, CaseInsensitive ignores case. Other values compare through `compareValues`.
int RecordSet::locate(const QStringList& fields, const QVariantList& values, LocateOptions options, int from)
{
    if (fields.size() != values.size())
        throw DbError(QStringLiteral("locate needs one value per field"));
    QList<int> idx;
    for (const QString& f : fields) {
        const int i = fieldIndex(f);
        if (i < 0)
            throw DbError(QStringLiteral("no field %1 to locate on").arg(f));
        idx << i;
    }
    const Qt::CaseSensitivity cs = options.testFlag(CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    auto matches = [&](int row) {
        const Row& r = m_rows[m_view[row]];
        for (int k = 0; k < idx.size(); ++k) {
            const QVariant& v = r.values[idx[k]];
            const QVariant& want = values[k];
            if (want.typeId() == QMetaType::QString || options.testFlag(PartialKey) || options.testFlag(CaseInsensitive)) {
                const QString text = v.isNull() ? QString() : v.toString();
                const QString w = want.toString();
                const bool ok = options.testFlag(PartialKey) ? text.startsWith(w, cs) : text.compare(w, cs) == 0;
                if (!ok)
                    return false;
            } else if (compareValues(v, want) != 0) {
                return false;
            }
        }
        return true;
    };
    for (int row = std::max(0, from);; ++row) {
        while (row >= m_view.size()) {
            if (!fetchPacket())
                return -1;
        }
        if (matches(row))
            return row;
    }
}

int RecordSet::locate(const QString& field, const QVariant& value, LocateOptions options)
{
    return locate(QStringList{field}, QVariantList{value}, options);
}

int RecordSet::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_view.size());
}

int RecordSet::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

// Only display and edit roles carry data, both giving the held value as it is.
QVariant RecordSet::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_view.size() || index.column() >= m_fields.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_rows[m_view[index.row()]].values[index.column()];
    return {};
}

// Rejected on read-only sets and for roles other than edit. A value equal to the held one still
// returns true.
bool RecordSet::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || m_readOnly || !index.isValid())
        return false;
    setValue(index.row(), index.column(), value);
    return true;
}

QVariant RecordSet::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return m_fields.value(section);
    // Row headers count from 1.
    return section + 1;
}

Qt::ItemFlags RecordSet::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!m_readOnly && index.isValid())
        f |= Qt::ItemIsEditable;
    return f;
}

// True while a cursor is open or the rest of an apart first packet is still waiting.
bool RecordSet::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_open && (m_cursor != nullptr || m_restPending);
}

void RecordSet::fetchMore(const QModelIndex& parent)
{
    if (!parent.isValid())
        fetchPacket();
}

// A negative column clears the sort. Otherwise the set is sorted on that one column, which reads
// all remaining rows first.
void RecordSet::sort(int column, Qt::SortOrder order)
{
    if (column < 0)
        clearSort();
    else
        sortBy({SortKey{column, order}});
}

} // namespace lumeno::db
