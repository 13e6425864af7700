#pragma once
// What differs between the two engines an account set can live on: column types and
// identities in DDL, case-insensitive matching, row limits, null-safe comparison, and the
// form in which dates, times and booleans are handed to and read back from the driver.

#include "kernel/db/Schema.h"

#include <QString>
#include <QVariant>

namespace lumeno::db {

enum class Engine { SQLite, PostgreSQL };

class SqlDialect {
public:
    static const SqlDialect& of(Engine engine);

    Engine engine() const { return m_engine; }
    QString name() const; // "SQLite" or "PostgreSQL"

    // DDL
    QString columnType(ColumnType type) const;
    QString columnDefinition(const Column& column) const;
    QString createTable(const Table& table) const;
    QStringList createIndexes(const Table& table) const;
    QStringList createStatements(const Schema& schema) const;
    // After rows were loaded with explicit identities: moves the generator past them.
    QString resetIdentity(const Table& table) const; // empty when nothing is needed

    // Matching: "<column> LIKE ? ESCAPE '\'" (ILIKE on PostgreSQL); both case-insensitive.
    QString likeCondition(const QString& column) const;
    static QString escapeLike(const QString& text);
    static QString containsPattern(const QString& text) { return u'%' + escapeLike(text) + u'%'; }
    static QString prefixPattern(const QString& text) { return escapeLike(text) + u'%'; }

    // "<column> IS ?" / "<column> IS NOT DISTINCT FROM ?": equal, with NULL equal to NULL.
    QString nullSafeEquals(const QString& column) const;

    // " LIMIT n" with an optional " OFFSET m"; the caller orders by a unique tie-break.
    QString limit(qint64 rows, qint64 offset = 0) const;

    // Appended to an INSERT to get the new identity back in the same round trip
    // (empty on SQLite, which reports it through the driver).
    QString returning(const QString& identityColumn) const;

    // Values on their way into a statement: dates and date-times as ISO text on SQLite,
    // date-times without a time zone shift on both, booleans as 0/1 on SQLite.
    QVariant toDb(const QVariant& value) const;
    // Values read back, given what the description says the column holds.
    QVariant fromDb(const QVariant& value, ColumnType type) const;
    // Values read back without a description, given the driver's field type: PostgreSQL
    // numerics arrive as exact text and become numbers; date-times lose the driver's zone tag.
    QVariant fromDriver(const QVariant& value, int fieldMetaType) const;

private:
    explicit SqlDialect(Engine engine) : m_engine(engine) { }
    Engine m_engine;
};

// The text forms used for dates and date-times wherever they are stored as text.
inline constexpr const char* kDateFormat = "yyyy-MM-dd";
inline constexpr const char* kDateTimeFormat = "yyyy-MM-dd HH:mm:ss";

} // namespace lumeno::db
