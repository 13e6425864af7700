#pragma once
// What a backup would bring back besides rows: its tables, indexes, triggers, views and (on
// PostgreSQL) every other object of the dump, each compared with what this program makes of
// the schema description, the text search and numbering indexes it adds at login included.
// A restore brings back a backup only when nothing is extra and nothing is made otherwise.

#include <QString>
#include <QStringList>

namespace lumeno::maintenance {

// SQLite: the backup opened read-only and immutable (nothing of the file is written, no journal
// beside it), its catalogue compared row by row with the catalogue the description makes. One
// line per difference naming the object; empty when it matches. `unreadable` receives the
// engine's words (and nothing is returned) when the file cannot be read as a database.
// `inUse`: the file is a live account set that others may be writing (`lumeno-admin check`): it
// is read through the engine's locks and journal instead, still read-only.
QStringList sqliteBackupDifferences(const QString& file, QString* unreadable, bool inUse = false);

// PostgreSQL, in two steps around the server's tools.
struct DumpPlan {
    QStringList differences; // entries of the listing that are no part of an account set
    // The listing lines to restore (for pg_restore -L): the tables, their identities, keys and
    // described indexes, and their rows. The text search and serial indexes are named by the
    // listing but made again by the program after the restore rather than taken from the dump.
    QString restoreList;
    QStringList tables; // the described tables the dump holds
};
// `listing`: pg_restore --list of the dump.
DumpPlan planDumpRestore(const QString& listing);
// `script`: pg_restore --clean --if-exists --schema-only --no-owner --no-privileges of the
// restore list as text; every statement it would run is compared with what the description
// makes. One line per difference naming the object.
QStringList dumpScriptDifferences(const QString& script);

} // namespace lumeno::maintenance
