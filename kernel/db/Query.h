#pragma once
// A statement with every value bound: the only way the program hands values to SQL.

#include "kernel/db/Database.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace lumeno::db {

class Query {
public:
    Query(Database& db, const QString& sql);
    // On another connection of the same database (a reader from the pool).
    Query(Database& db, const QSqlDatabase& connection, const QString& sql);

    Query& bind(const QVariant& value); // next positional '?'
    Query& bindAll(const QVariantList& values);
    // Throws DbError. On PostgreSQL, outside a transaction, a statement on the main connection
    // that meets a break of the connection reconnects; a SELECT then runs again, anything else
    // reports the break and is not repeated.
    Query& exec();
    Query& setForwardOnly(bool on);

    bool next() { return m_query.next(); }
    // Values come back in the type the schema gives the field (a date as QDate on both
    // engines, a boolean as bool, a number as a number), else as the driver hands them.
    QVariant value(int index) const;
    QVariant value(const QString& name) const;
    QSqlRecord record() const { return m_query.record(); }
    int rowsAffected() const { return m_query.numRowsAffected(); }
    QVariant lastInsertId() const { return m_query.lastInsertId(); }
    QSqlQuery& raw() { return m_query; }
    const QString& text() const { return m_sql; }

private:
    bool run();
    void renew(); // a new statement on the main connection as it is now

    Database& m_db;
    QString m_sql;
    QSqlQuery m_query;
    QVariantList m_values;
    bool m_prepared = false;
    bool m_executed = false; // the next bind starts new values
    bool m_mainConnection = true;
    int m_generation = 0; // of the main connection, when made
    QList<int> m_fieldTypes;
    QList<int> m_columnTypes; // ColumnType + 1 where the schema knows the field, else 0
};

} // namespace lumeno::db
