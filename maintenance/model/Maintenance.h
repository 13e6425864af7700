#pragma once
// Keeping an account set: a consistent backup of the live account set and its restore, the
// compaction of its storage, and the clearing of chosen groups of data by the statements the
// account set keeps for it. SQLite account sets are copied by the engine itself (never a raw
// copy of an open file); PostgreSQL ones through the server's pg_dump and pg_restore.

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace lumeno::db {
class Database;
struct ConnectionInfo;
} // namespace lumeno::db

namespace lumeno::maintenance {

// What a step came to: done or not, and the text for the user (the engine's or the tool's
// words on failure).
struct Outcome {
    bool ok = false;
    QString message;
    QString file; // the file written (backup)
};

// --- backup and restore ---------------------------------------------------------------------

// "<account set>-<yyyyMMddHHmmss>.<ext>": the SQLite file's own base name and suffix ("db"
// when it has none), or the PostgreSQL database name with "dump".
QString backupFileName(const db::ConnectionInfo& info, const QDateTime& stamp);
// The backups of this account set in a folder, named as backupFileName writes them, newest first.
QStringList backupFiles(const QString& folder, const db::ConnectionInfo& info);

// Writes a backup of the live account set into the folder. SQLite: VACUUM INTO (a consistent
// snapshot also while another connection writes); PostgreSQL: pg_dump in its custom format.
Outcome backup(db::Database& db, const QString& folder, const QDateTime& stamp = QDateTime::currentDateTime());

// Empty when the file is a backup of an account set of this program for the database's engine,
// else the reason. Every object of the backup must be one the program makes, as it makes it
// (SQLite: every table, index, trigger and view of its catalogue with its definition;
// PostgreSQL: every entry of the dump and every statement a restore would run for it); the
// reason names what is extra or different.
QString checkBackup(const db::ConnectionInfo& info, const QString& file);

// Replaces the account set by a backup, after checking it. SQLite: the backup's pages are
// copied into the live account set by the engine (every connection sees the restored one), a
// copy of the replaced one kept until the restored one checks out, and put back otherwise.
// SQLite: the checked file is a private copy of the chosen one, brought to the live page size.
// PostgreSQL: pg_restore --clean of the checked entries only, in one transaction, without the
// dump's owners and grants (the account set's own role owns what it makes); the text search
// and serial indexes are made again afterwards.
Outcome restore(db::Database& db, const QString& file);

// A backup file is readable and writable by its owner only (it holds password hashes).
// Checking a file never writes to it: a SQLite backup is opened read-only and immutable.

// Set when the account set is reached as a PostgreSQL superuser (whom no right of the server
// holds back, and whose statements may run programs on the server): the words to warn with,
// naming the way to a role of its own. Empty otherwise.
QString superuserWarning(db::Database& db);

// The pg_dump / pg_restore of the client programs, or empty when they are not installed.
QString postgresTool(const QString& name);

// --- compaction -----------------------------------------------------------------------------

// SQLite: VACUUM, then an integrity check whose words are reported; PostgreSQL: VACUUM ANALYZE.
Outcome compact(db::Database& db);

// --- data clearing --------------------------------------------------------------------------

struct ClearAction {
    QVariant id; // CdID
    QString caption; // CdAction
    bool ticked = false; // CdF_Flag when read
    QString statement; // CdSQL
};

// The actions of DicClearData in their order.
QList<ClearAction> clearActions(db::Database& db);

struct ClearResult {
    bool ok = false;
    QString message;
    QList<QPair<QString, int>> removed; // caption, rows the action's statement removed
};

// Runs the statement of each action given (each its own, whatever order the table returns),
// all in one transaction: every one or none.
ClearResult clearData(db::Database& db, const QList<ClearAction>& actions);

} // namespace lumeno::maintenance
