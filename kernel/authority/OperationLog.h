#pragma once
// The operation log: the rows granted, logged checks left in SysLog, searched by every filter
// of the log window, deleted row by row or cleared; statements carry their values bound.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace lumeno::db {
class Database;
}

namespace lumeno::authority {

// What the log window filters by. Empty texts and null dates do not filter; texts match whole
// values (surrounding blanks ignored). The dates are days: `to` includes the whole last day.
struct LogFilter {
    QString operatorCode; // LogOCode
    QString operatorName; // LogOName
    QString operatorDept; // LogODept
    QString authorityCode; // LogACode
    QString authorityName; // the catalogue's AuthorityName of LogACode
    QDate from;
    QDate to;
};

struct Statement {
    QString sql;
    QVariantList values;
};

// The search as one statement, in log order, with the columns of the log grid:
// LogID, LogDate, LogOCode, LogOName, LogODept, LogACode, AuthorityName.
// For the window's record set (setQuery(sql, values)).
Statement logSearchStatement(const LogFilter& filter);

struct LogEntry {
    qint64 id = 0;
    QDateTime date;
    QString operatorCode;
    QString operatorName;
    QString operatorDept;
    QString authorityCode;
    QString authorityName;
};

// Runs the search and returns its rows.
QList<LogEntry> searchLog(db::Database& db, const LogFilter& filter);

// Deletes the rows with these LogIDs in one transaction; returns how many went.
int deleteLogRows(db::Database& db, const QList<qint64>& logIds);
// Empties the log; returns how many rows went.
int clearLog(db::Database& db);

// The names the window's operator filter offers: every operator, enabled or not, by code.
QStringList logOperatorNames(db::Database& db);

} // namespace lumeno::authority
