/*
 * Turns a LogFilter into one parameterised SELECT over SysLog joined to DicAuthority, and runs it,
 * deletes log rows, clears the log and lists operator names for the filter. logSearchStatement
 * appends SQL conditions and their values in the same order. searchLog binds those values and
 * reads the result columns by position.
 */
#include "kernel/authority/OperationLog.h"

#include "kernel/db/Database.h"
#include "kernel/db/Query.h"

namespace lumeno::authority {

Statement logSearchStatement(const LogFilter& filter)
{
    Statement st;
    st.sql = QStringLiteral("SELECT SysLog.LogID, SysLog.LogDate, SysLog.LogOCode, SysLog.LogOName, SysLog.LogODept, "
                            "SysLog.LogACode, DicAuthority.AuthorityName FROM SysLog "
                            "LEFT JOIN DicAuthority ON SysLog.LogACode = DicAuthority.AuthorityCode WHERE 1 = 1");
    // Each filter text that is not blank adds one equality and one value in step. Blank texts add
    // nothing, so an empty filter finds every row in LogID order.
    const auto equal = [&st](const char* column, const QString& text) {
        const QString value = text.trimmed();
        if (value.isEmpty())
            return;
        st.sql += QStringLiteral(" AND ") + QLatin1String(column) + QStringLiteral(" = ?");
        st.values << value;
    };
    equal("SysLog.LogOCode", filter.operatorCode);
    equal("SysLog.LogOName", filter.operatorName);
    equal("SysLog.LogODept", filter.operatorDept);
    equal("SysLog.LogACode", filter.authorityCode);
    equal("DicAuthority.AuthorityName", filter.authorityName);
    // LogDate holds a time of day: a range of days runs from the start of the first day to
    // the start of the day after the last, so equal dates find that whole day.
    if (filter.from.isValid()) {
        st.sql += QStringLiteral(" AND SysLog.LogDate >= ?");
        st.values << QDateTime(filter.from, QTime(0, 0));
    }
    if (filter.to.isValid()) {
        st.sql += QStringLiteral(" AND SysLog.LogDate < ?");
        // The bound is the next midnight with a strict less-than, so when from equals to the range
        // covers exactly that day.
        st.values << QDateTime(filter.to.addDays(1), QTime(0, 0));
    }
    st.sql += QStringLiteral(" ORDER BY SysLog.LogID");
    return st;
}

QList<LogEntry> searchLog(db::Database& db, const LogFilter& filter)
{
    const Statement st = logSearchStatement(filter);
    db::Query q(db, st.sql);
    q.setForwardOnly(true);
    q.bindAll(st.values).exec();
    QList<LogEntry> rows;
    while (q.next()) {
        LogEntry e;
        // Columns are read by position and must stay in the order of the SELECT built above.
        e.id = q.value(0).toLongLong();
        e.date = q.value(1).toDateTime();
        e.operatorCode = q.value(2).toString();
        e.operatorName = q.value(3).toString();
        e.operatorDept = q.value(4).toString();
        e.authorityCode = q.value(5).toString();
        e.authorityName = q.value(6).toString();
        rows << e;
    }
    return rows;
}

int deleteLogRows(db::Database& db, const QList<qint64>& logIds)
{
    // An empty list returns 0 without opening a transaction.
    if (logIds.isEmpty())
        return 0;
    int deleted = 0;
    db::Transaction tx(db);
    for (const qint64 id : logIds)
        deleted += db.exec(QStringLiteral("DELETE FROM SysLog WHERE LogID = ?"), {id});
    tx.commit();
    return deleted;
}

int clearLog(db::Database& db)
{
    // Deletes every row, whatever filter the window shows.
    return db.exec(QStringLiteral("DELETE FROM SysLog"));
}

QStringList logOperatorNames(db::Database& db)
{
    // Lists only rows typed 操作员, so roles are left out, and applies no enabled filter.
    db::Query q(db, QStringLiteral("SELECT OperatorName FROM DicOperator WHERE OperatorType = ? ORDER BY OperatorCode"));
    q.setForwardOnly(true);
    q.bind(QStringLiteral("操作员")).exec();
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

} // namespace lumeno::authority
