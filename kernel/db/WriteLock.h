#pragma once
// A check and the write that depends on it (no row refers to this one, so delete it) as one
// step that no writer of the checked tables can slip into from another workstation.

#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Schema.h"

#include <QStringList>

#include <algorithm>

namespace lumeno::db {

// Inside a transaction: keeps other connections from writing to `tables` until it ends, after
// waiting for the writers under way, so that what is read next sees their rows and nobody adds
// one before the commit. SQLite transactions hold the write lock from their start already; on
// PostgreSQL the tables are locked in a mode that admits readers and no other writer (taken in
// name order, so that two such steps cannot deadlock on each other). The names are checked
// against the schema.
inline void lockAgainstWriters(Database& db, QStringList tables)
{
    if (!db.inTransaction())
        throw DbError(QStringLiteral("a write lock needs a transaction"));
    if (db.engine() != Engine::PostgreSQL)
        return;
    for (QString& t : tables)
        t = t.toLower();
    std::sort(tables.begin(), tables.end());
    tables.removeDuplicates();
    for (const QString& t : std::as_const(tables)) {
        if (!db.schema() || !db.schema()->table(t))
            throw DbError(QStringLiteral("账套中没有表 %1").arg(t));
        db.exec(QStringLiteral("LOCK TABLE ") + t + QStringLiteral(" IN SHARE ROW EXCLUSIVE MODE"));
    }
}

} // namespace lumeno::db
