#pragma once
// The description of every table of an account set (and of the link database), read from
// the schema files in resources/: DDL for both engines comes from it, and so does every
// check of a table or column name that arrives from configuration rows.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace lumeno::db {

enum class ColumnType { Id, Int, BigInt, Number, Float, Text, Memo, Bool, Date, DateTime, Blob };

QString columnTypeName(ColumnType type);

struct Column {
    QString name;
    ColumnType type = ColumnType::Text;
    bool key = false;
    bool unique = false;
    bool notNull = false;
    bool searched = false; // substring searches run over it: it gets a text index
    bool secret = false; // a credential: read only where it is set or checked, never by a search or a print
    QString defaultValue; // as written in the description: a number or a quoted text
    QString caption;
};

struct Index {
    QString name;
    QString table;
    QStringList columns;
    bool unique = false;
};

struct Table {
    QString name;
    QString caption;
    QList<Column> columns;
    QList<Index> indexes;
    QHash<QString, int> columnByLower; // lower-case name -> position in columns
    QHash<QString, int> columnByName; // the name as described -> position in columns

    const Column* column(const QString& name) const; // case-insensitive
    const Column* identity() const;
    QStringList keyColumns() const; // identity, else the key columns
    QStringList columnNames() const;
};

class Schema {
public:
    // Parses a description; throws SchemaError (a DbError) with the line number on bad input.
    static Schema parse(const QString& text, const QString& sourceName = {});

    static const Schema& account(); // the account set, from the compiled-in resources
    static const Schema& links(); // the link database

    const QList<Table>& tables() const { return m_tables; }
    const Table* table(const QString& name) const; // case-insensitive
    bool hasColumn(const QString& table, const QString& column) const;

    // The spelling the description gives a column name (PostgreSQL hands names back folded).
    QString canonicalColumn(const QString& name) const;
    // The first description of a column of that name in any table (names carry their table's
    // prefix, so one name means one kind of value); null when no table has it.
    const Column* anyColumn(const QString& name) const;
    QString canonicalTable(const QString& name) const;

private:
    void index();

    QList<Table> m_tables;
    QHash<QString, int> m_tableByLower;
    QHash<QString, QString> m_columnByLower;
    QHash<QString, QPair<int, int>> m_columnPosByLower;
    QHash<QString, QPair<int, int>> m_columnPosExact; // SQLite hands names back as written
};

// A name that will be written into a statement: letters, digits and underscores only.
bool isPlainIdentifier(const QString& name);

} // namespace lumeno::db
