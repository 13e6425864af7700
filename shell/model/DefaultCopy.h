#pragma once
// Copies of a table from the home's default account set into the account set in use (the
// program settings' "增量SysConfig" and "同步DicAuthority"): the rows are read first, on a
// read-only connection, and written afterwards in one short transaction.

#include "kernel/db/SeedLoader.h"

namespace lumeno {
class Messages;
}
namespace lumeno::db {
class Database;
}

namespace lumeno::shell {

// Every row of `table` in the SQLite account set `file`, opened read-only, with the columns
// the schema describes (the identity left out: the copy numbers its rows anew). Throws DbError
// when the file cannot be read.
db::SeedTable ReadAccountSetRows(const QString& file, const QString& table);

// Replaces every row of the table with `rows`, in one transaction. Returns the rows written.
int ReplaceRows(db::Database& db, const db::SeedTable& rows);

struct DefaultCopy {
    QString table; // "SysConfig", "DicAuthority"
    QString question; // asked first; Cancel copies nothing
    QString done; // shown when the copy is written
    bool showStatements = false; // each row's insert is shown before anything is written
};

// Asks, reads the rows from `defaultFile`, shows them when asked to, then writes them: no
// transaction is open while a box is up. A failure is shown and leaves the table as it was.
// True when the rows were written.
bool CopyFromDefault(db::Database& db, Messages& messages, const QString& defaultFile, const DefaultCopy& copy);

} // namespace lumeno::shell
