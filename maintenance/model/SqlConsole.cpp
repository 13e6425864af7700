#include "maintenance/model/SqlConsole.h"

#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Schema.h"

#include <QDateTime>
#include <QSqlError>

namespace lumeno::maintenance {

SqlConsole::SqlConsole(db::Database& db, const Session& session)
    : m_db(db)
    , m_session(session)
    , m_own(std::make_unique<db::Database>(db.info(), db.schema()))
{
    m_own->open();
    m_query = QSqlQuery(m_own->connection());
}

SqlConsole::~SqlConsole()
{
    m_query = QSqlQuery();
}

void SqlConsole::clear()
{
    m_query = QSqlQuery(m_own->connection());
}

SqlConsole::Result SqlConsole::run(const QString& statement)
{
    Result r;
    // Written to the operation log on the program's connection, before it runs: what an
    // administrator tried stays on record also when it failed.
    try {
        m_db.exec(QStringLiteral("INSERT INTO SysLog (LogDate, LogOCode, LogOName, LogODept, LogACode, LogRemark) VALUES (?, ?, "
                                 "?, ?, ?, ?)"),
            {QDateTime::currentDateTime(), m_session.CurOperatorCode, m_session.CurOperatorName, m_session.CurOperatorDept,
                QString::fromUtf8(kConsoleRight), statement});
    } catch (const db::DbError& e) {
        r.message = QStringLiteral("无法写入操作日志，语句没有执行：") + e.message();
        return r;
    }
    m_query = QSqlQuery(m_own->connection());
    m_query.setForwardOnly(false);
    if (!m_query.exec(statement)) {
        const QSqlError e = m_query.lastError();
        r.message = QStringLiteral("语句执行有误：") + (e.databaseText().isEmpty() ? e.text() : e.databaseText()).trimmed();
        return r;
    }
    if (m_query.isSelect()) {
        r.kind = Result::Kind::Rows;
        int n = 0;
        if (m_query.last())
            n = m_query.at() + 1;
        m_query.seek(QSql::BeforeFirstRow);
        r.rows = n;
        r.message = QStringLiteral("查询完成，共 %1 行。").arg(n);
        return r;
    }
    r.kind = Result::Kind::Changed;
    r.rows = qMax(0, m_query.numRowsAffected());
    r.message = QStringLiteral("当前语句(Update/Inser into)无需返回结果，已经执行，影响 %1 行。").arg(r.rows);
    return r;
}

QStringList SqlConsole::fieldsOf(const QString& table, QString* problem) const
{
    // The name comes from the grid configuration: only a table of the account set is read.
    const db::Table* t = m_db.schema() ? m_db.schema()->table(table.trimmed()) : nullptr;
    if (!t) {
        if (problem)
            *problem = QString::fromUtf8(kVirtualTable);
        return {};
    }
    return t->columnNames();
}

// --- the library ----------------------------------------------------------------------------

StatementLibrary::StatementLibrary(db::Database& db) : m_rows(db)
{
    m_rows.setBaseTable(QStringLiteral("TStatement"));
    m_rows.setQuery(QStringLiteral("SELECT * FROM TStatement ORDER BY SmID"));
    m_rows.setPacketRecords(0);
}

void StatementLibrary::open()
{
    m_rows.open();
    m_editing = false;
    m_current = m_rows.recordCount() > 0 ? 0 : -1;
}

void StatementLibrary::setCurrent(int row)
{
    if (row >= -1 && row < m_rows.recordCount())
        m_current = row;
}

bool StatementLibrary::newStatement()
{
    if (m_editing)
        return false;
    m_editing = true;
    m_current = m_rows.appendRecord();
    return true;
}

bool StatementLibrary::edit()
{
    if (m_editing || m_current < 0)
        return false;
    m_editing = true;
    return true;
}

bool StatementLibrary::copy()
{
    if (m_editing || m_current < 0)
        return false;
    const QVariantMap from = m_rows.record(m_current);
    m_editing = true;
    m_current = m_rows.appendRecord({{QStringLiteral("SmTitle"), from.value(QStringLiteral("SmTitle"))},
        {QStringLiteral("SmContent"), from.value(QStringLiteral("SmContent"))},
        {QStringLiteral("SmMemo"), from.value(QStringLiteral("SmMemo"))}});
    return true;
}

bool StatementLibrary::remove()
{
    if (!m_editing || m_current < 0)
        return false;
    m_rows.deleteRecord(m_current);
    m_rows.applyUpdates();
    m_editing = false;
    m_current = qMin(m_current, m_rows.recordCount() - 1);
    return true;
}

void StatementLibrary::save()
{
    if (!m_editing)
        return;
    m_rows.applyUpdates();
    m_editing = false;
}

void StatementLibrary::cancel()
{
    m_rows.cancelUpdates();
    m_editing = false;
    m_current = qMin(m_current, m_rows.recordCount() - 1);
}

QString StatementLibrary::content() const
{
    return m_current >= 0 ? m_rows.value(m_current, QStringLiteral("SmContent")).toString() : QString();
}

} // namespace lumeno::maintenance
