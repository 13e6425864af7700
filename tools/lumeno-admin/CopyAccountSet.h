#pragma once
// Moving an account set from its SQLite file onto a PostgreSQL server: every table of the
// description copied into an empty database in one transaction, checked before it is committed.

#include <QString>
#include <QStringList>

#include <functional>

namespace lumeno::db {
class Database;
}

namespace lumeno::admin {

struct CopyOutcome {
    int tables = 0; // tables of the description copied
    qint64 rows = 0;
    bool laidOut = false; // the target had no tables and was laid out from the description
    bool searchIndexed = true; // the text search indexes are in place on the target
    double seconds = 0;
};

// Copies the account set open in `source` (SQLite) into `target` (PostgreSQL, open). The target
// is laid out from the description when it holds no tables; one that already has the tables is
// taken only when it matches the description and every table is empty. Rows go table by table
// with bound values, identities keep their values and the identity generators are moved past
// them. After the copy the row count of every table and the target's schema check must agree,
// else everything is rolled back. Throws DbError (nothing written) when refused or failed.
// `progress` hears a line per table; `warning` hears what the source holds that is not copied.
CopyOutcome copyAccountSet(db::Database& source, db::Database& target, const std::function<void(const QString&)>& progress,
    const std::function<void(const QString&)>& warning);

} // namespace lumeno::admin
