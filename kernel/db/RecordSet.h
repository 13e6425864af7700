#pragma once
// Rows of any SELECT held in memory for a grid or an editor: fetched in packets as the grid
// scrolls, edited in place with a change log, applied to one base table by key in a single
// transaction, and filtered, sorted and searched locally.

#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Schema.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSet>
#include <QVariant>

#include <functional>
#include <memory>

class QSqlQuery;

namespace lumeno::db {

class Query;

// An apply that the database refused: nothing of the apply was written, every change stays
// pending, and the row names the record (in the record set's current order) that failed.
class ApplyError : public DbError {
public:
    ApplyError(const QString& message, int row, const QString& statement = {}) : DbError(message, statement), m_row(row) { }
    int row() const { return m_row; }
    // A row that another connection changed or deleted after it was read: `stored` holds what
    // the base table holds now (empty when the row is gone).
    bool isStale() const { return m_stale; }
    QVariantMap stored() const { return m_stored; }
    static ApplyError stale(const QString& message, int row, const QVariantMap& stored)
    {
        ApplyError e(message, row);
        e.m_stale = true;
        e.m_stored = stored;
        return e;
    }

private:
    int m_row;
    bool m_stale = false;
    QVariantMap m_stored;
};

class RecordSet : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class RowState { Unchanged, Inserted, Modified, Deleted };

    struct Condition {
        enum Op { Equal, Like, Prefix, Contains };
        QString field;
        Op op = Equal;
        QVariant value;
    };
    using Predicate = std::function<bool(const RecordSet& rs, const QVector<QVariant>& values)>;

    enum LocateOption { NoLocateOptions = 0, CaseInsensitive = 1, PartialKey = 2 };
    Q_DECLARE_FLAGS(LocateOptions, LocateOption)

    static constexpr int kDefaultPacketRecords = 30;
    static constexpr const char* kStaleMessage = "该记录已被其他用户修改或删除，请刷新后重试。";

    explicit RecordSet(Database& db, QObject* parent = nullptr);
    ~RecordSet() override;

    // The statement and its bound values; takes effect at the next open().
    void setQuery(const QString& sql, const QVariantList& params = {});
    QString query() const { return m_sql; }
    QVariantList queryParams() const { return m_params; }
    Database& database() const { return m_db; }
    // Rows per packet; 0 or less fetches everything at open.
    void setPacketRecords(int rows) { m_packetRecords = rows; }
    int packetRecords() const { return m_packetRecords; }
    // Read a packet at a time outside a transaction on PostgreSQL, the first packet comes from
    // the statement with a LIMIT (planned for those rows: an order an index gives is walked
    // rather than every row found sorted), the rest, once asked for, from the whole statement.
    // For statements that take a LIMIT after them and whose rows may be many (a search, newest
    // first); without it the planner plans for the whole result. SQLite's planner weighs the
    // order itself: no effect there.
    void setFirstPacketApart(bool on) { m_firstPacketApart = on; }
    // The table applyUpdates writes to; key fields default to the table's identity or key.
    // Throws DbError for a table or field the schema does not describe.
    void setBaseTable(const QString& table, const QStringList& keyFields = {});
    QString baseTable() const { return m_baseTable; }
    // The fields that tell one record from another: the base table's key, or every field when
    // there is no base table.
    QStringList keyFields() const;
    // The key of a row (its values as read for a row changed since), and the row that holds a
    // key among the rows shown (fetching further packets while it is not found when `fetch`
    // is set); -1: none.
    QVariantList keyOf(int row) const;
    int rowOfKey(const QVariantList& key, bool fetch = true);
    void setReadOnly(bool on) { m_readOnly = on; }
    bool isReadOnly() const { return m_readOnly; }

    void open(); // runs the query and fetches the first packet; throws DbError
    void close(); // drops rows and pending changes
    bool isOpen() const { return m_open; }
    // Runs the query again; refuses while changes are pending.
    void refresh();

    bool fetchPacket(); // false when nothing more came
    void fetchAll();
    bool isFullyFetched() const { return !m_cursor; }

    int fieldCount() const { return int(m_fields.size()); }
    QString fieldName(int field) const { return m_fields.value(field); }
    QStringList fieldNames() const { return m_fields; }
    int fieldIndex(const QString& name) const; // case-insensitive; -1 when absent
    // What the schema says the field holds (for formatting); Text when unknown.
    ColumnType fieldType(int field) const { return m_fieldTypes.value(field, ColumnType::Text); }

    int recordCount() const { return int(m_view.size()); }
    QVariant value(int row, int field) const;
    QVariant value(int row, const QString& field) const;
    QVariantMap record(int row) const;
    void setValue(int row, int field, const QVariant& value);
    void setValue(int row, const QString& field, const QVariant& value);
    // A value this program has just stored by other means: taken as read, not as a change, so
    // that a later apply neither writes it again nor takes it for another workstation's.
    void setStoredValue(int row, const QString& field, const QVariant& value);
    // Appends a new record (logged as inserted) and returns its row.
    int appendRecord(const QVariantMap& values = {});
    // A row as stored, shown after the others without entering the change log (a row saved
    // elsewhere that the query would not bring back). Fields the record set lacks are ignored.
    int appendStoredRecord(const QVariantMap& values);
    void deleteRecord(int row);
    // Takes a row out of the record set without logging anything: a row this program has just
    // deleted from the database by other means, or a new row that is dropped.
    void forgetRecord(int row);
    RowState rowState(int row) const;

    bool hasPendingChanges() const;
    int pendingChangeCount() const;
    // Writes every pending change in one transaction: all of them or none. On refusal throws
    // ApplyError and keeps every change pending.
    void applyUpdates();
    // The two halves of applyUpdates, for a transaction of the caller's that covers several
    // record sets (a header and its lines): writeUpdates runs the statements and keeps every
    // change pending; once the caller has committed, acceptWritten takes them as stored.
    void writeUpdates();
    void acceptWritten();
    // Between writeUpdates and acceptWritten: the identity an inserted row was given; invalid
    // for a row that was not inserted (or a table without identity).
    QVariant writtenId(int row) const;
    // Whether an insert takes the whole stored row back (defaults and all, the default) or
    // just its identity: for a caller that reads the rows again after its save anyway.
    void setInsertReturnsRow(bool on) { m_insertReturnsRow = on; }
    void cancelUpdates();
    void revertRecord(int row);
    // Reads an unchanged row again from the base table by its key; false when it is no longer
    // stored (the row stays as it was). Throws DbError when the read fails.
    bool reloadRecord(int row);

    void setFilter(const QList<Condition>& conditions);
    void setFilterPredicate(Predicate predicate);
    void clearFilter();
    bool isFiltered() const { return !m_conditions.isEmpty() || bool(m_predicate); }

    struct SortKey {
        int field;
        Qt::SortOrder order = Qt::AscendingOrder;
    };
    // Sorting needs every row: fetches the rest first.
    void sortBy(const QList<SortKey>& keys);
    void clearSort();
    QList<SortKey> sortKeys() const { return m_sortKeys; }

    // The first row (from `from`) whose fields match; fetches further packets as needed. -1: none.
    int locate(const QStringList& fields, const QVariantList& values, LocateOptions options = NoLocateOptions, int from = 0);
    int locate(const QString& field, const QVariant& value, LocateOptions options = NoLocateOptions);

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    void sort(int column, Qt::SortOrder order) override;

    // Orders two values the way a user expects: empty first, numbers by value, dates by date,
    // text by the locale.
    static int compareValues(const QVariant& a, const QVariant& b);
    // LIKE with % and _ (backslash escapes), case-insensitive, as the engines match it.
    static bool likeMatch(const QString& text, const QString& pattern);

Q_SIGNALS:
    void opened();
    void applied();

private:
    struct Row {
        QVector<QVariant> values;
        QVector<QVariant> original; // empty until the row is first modified
        RowState state = RowState::Unchanged;
    };

    void checkRow(int row) const;
    void checkField(int field) const;
    int fetchRows(int limit); // appends up to limit rows (all when <= 0); returns count
    void closeCursor();
    void rebuildView();
    int appendRow(Row row); // at the end of the view; returns its view row
    // Rebuilds the view (and, when `change` returns a remap of storage rows, the storage) as a
    // layout change: persistent indexes stay with their records, and lose their row when the
    // record is no longer shown.
    void changeLayout(const std::function<QVector<int>()>& change);
    // The stored base-table row of a record, read by its key inside the caller's transaction
    // (locked where the engine can); empty when it is no longer stored.
    QVector<QVariant> readStored(const Row& row, const QList<int>& keyFieldIndexes, bool lock);
    // A statement prepared once while the record set writes (reused with new values); the
    // cache is emptied when the write ends.
    Query& statement(const QString& sql);
    // Runs `sql` with the parameters into m_cursor (on the main connection when `eager`, else
    // on a reader); once more on a new connection after a break where that is safe.
    void startCursor(bool eager, const QString& sql);
    // Starts the whole statement after a first packet read apart; false when there is none.
    bool startRest();
    QString skipKey(const QVector<QVariant>& values) const;
    // What the table made of the rows just inserted (storage row, identity), read back by
    // their identities; `columns` are the base columns, read into `fields`.
    void readBack(int identityField, const QStringList& columns, const QList<int>& fields,
        const QList<QPair<int, QVariant>>& inserted, QList<QPair<int, QVector<QVariant>>>& values);
    bool accepts(const Row& row) const;
    QVariant normalize(int field, const QVariant& raw) const;
    QVariant keyValue(const Row& row, int field) const;

    Database& m_db;
    QString m_sql;
    QVariantList m_params;
    int m_packetRecords = kDefaultPacketRecords;
    QString m_baseTable;
    QStringList m_keyFields;
    bool m_readOnly = false;
    QList<QPair<int, QVariant>> m_writtenIds; // identities of the rows written, until accepted
    QList<QPair<int, QVector<QVariant>>> m_writtenValues; // inserted rows as stored, until accepted
    bool m_written = false;
    bool m_insertReturnsRow = true;
    bool m_open = false;

    QStringList m_fields;
    QList<ColumnType> m_fieldTypes;
    QList<bool> m_typeKnown;
    QList<int> m_driverTypes;
    QList<int> m_baseColumn; // field -> 1 when it is a column of the base table
    QList<bool> m_plainField; // field needs no conversion from the driver's value

    QList<Row> m_rows; // storage, in fetch order, new rows at the end
    QVector<int> m_view; // rows shown, in order

    QList<Condition> m_conditions;
    Predicate m_predicate;
    QList<SortKey> m_sortKeys;

    std::unique_ptr<QSqlQuery> m_cursor;
    QHash<QString, std::shared_ptr<Query>> m_statements;
    ReaderLease m_lease;
    bool m_firstPacketApart = false;
    bool m_restPending = false; // the first packet read apart, the whole statement not yet run
    QList<QVector<QVariant>> m_forgottenApart; // rows of the first packet taken off the list
    // rows of the whole statement that the first packet already holds, passed over
    int m_skipRows = 0;
    bool m_skipByKey = false;
    QList<int> m_skipKeyFields;
    QSet<QString> m_skipKeys;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(RecordSet::LocateOptions)

} // namespace lumeno::db
