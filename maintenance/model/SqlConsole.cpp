#include "maintenance/model/SqlConsole.h"

#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Schema.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QSqlDriver>
#include <QSqlError>

#include <sqlite3.h>

#include <algorithm>

namespace lumeno::maintenance {

struct SqlConsole::Guard {
    sqlite3* handle = nullptr;
    QDeadlineTimer deadline{QDeadlineTimer::Forever}; // armed while a statement runs
    bool interrupted = false;
    QString refused; // what the authorizer refused, in words
};

namespace {

const char* const kLogTable = "SysLog";

sqlite3* sqliteHandle(db::Database& db)
{
    const QVariant handle = db.connection().driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(handle.data());
    return nullptr;
}

int progress(void* context)
{
    auto* guard = static_cast<SqlConsole::Guard*>(context);
    if (guard->deadline.hasExpired()) {
        guard->interrupted = true;
        return 1;
    }
    return 0;
}

bool isLogTable(const char* name)
{
    return name && qstricmp(name, kLogTable) == 0;
}

// Everything is allowed but a change of the operation log: rows written, the table dropped or
// altered (the names are as SQLite resolved them, whatever the quoting or the
// schema named in the statement). A trigger is refused whatever its table: its body is checked
// only when it fires, and fired by the program's own connection it would write the log
// unchecked. The schema made writable would let the console rewrite any of these.
int authorize(void* context, int action, const char* a, const char* b, const char*, const char*)
{
    auto* guard = static_cast<SqlConsole::Guard*>(context);
    const auto logChange = [] { return QStringLiteral("操作日志（表 %1）不能在后台管理中修改").arg(QLatin1String(kLogTable)); };
    QString refused;
    switch (action) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_TABLE:
        if (isLogTable(a))
            refused = logChange();
        break;
    case SQLITE_ALTER_TABLE:
        if (isLogTable(b))
            refused = logChange();
        break;
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_TEMP_TRIGGER:
        refused = QStringLiteral("触发器不能在后台管理中建立（它可能绕过检查修改操作日志）");
        break;
    case SQLITE_PRAGMA:
        if (a && qstricmp(a, "writable_schema") == 0)
            refused = QStringLiteral("PRAGMA writable_schema 不能在后台管理中使用");
        break;
    default:
        break;
    }
    if (refused.isEmpty())
        return SQLITE_OK;
    guard->refused = refused;
    return SQLITE_DENY;
}

} // namespace

SqlConsole::SqlConsole(db::Database& db, const Session& session)
    : m_db(db)
    , m_session(session)
    , m_own(std::make_unique<db::Database>(db.info(), db.schema()))
    , m_guard(std::make_unique<Guard>())
{
    m_own->open();
    m_guard->handle = sqliteHandle(*m_own);
    if (m_guard->handle) {
        sqlite3_progress_handler(m_guard->handle, 1000, progress, m_guard.get());
        sqlite3_set_authorizer(m_guard->handle, authorize, m_guard.get());
    }
    m_query = QSqlQuery(m_own->connection());
}

SqlConsole::~SqlConsole()
{
    m_query = QSqlQuery();
    if (m_guard->handle) {
        sqlite3_set_authorizer(m_guard->handle, nullptr, nullptr);
        sqlite3_progress_handler(m_guard->handle, 0, nullptr, nullptr);
    }
}

void SqlConsole::setLimit(std::chrono::milliseconds limit)
{
    m_limit = std::max(limit, std::chrono::milliseconds(1));
}

QString SqlConsole::limitText() const
{
    const qint64 ms = m_limit.count();
    return ms % 1000 == 0 ? QString::number(ms / 1000) : QString::number(double(ms) / 1000.0, 'f', 1);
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
    if (m_own->engine() == db::Engine::PostgreSQL) {
        // set again before each statement: one typed earlier may have changed it. In a
        // transaction the statement itself failed, this fails too, and so will the statement.
        QSqlQuery set(m_own->connection());
        set.exec(QStringLiteral("SET statement_timeout = %1").arg(m_limit.count()));
    }
    m_guard->interrupted = false;
    m_guard->refused.clear();
    m_guard->deadline = QDeadlineTimer(m_limit);
    struct Disarm {
        Guard& guard;
        ~Disarm() { guard.deadline = QDeadlineTimer(QDeadlineTimer::Forever); }
    } disarm{*m_guard};
    const auto failed = [&](const QSqlError& e) {
        if (m_guard->interrupted || e.nativeErrorCode() == u"57014")
            r.message = QStringLiteral("语句执行超过%1秒，已被中止。").arg(limitText());
        else if (!m_guard->refused.isEmpty())
            r.message = QStringLiteral("语句执行有误：") + m_guard->refused + u'。';
        else
            r.message = QStringLiteral("语句执行有误：") + (e.databaseText().isEmpty() ? e.text() : e.databaseText()).trimmed();
        m_query = QSqlQuery(m_own->connection());
        return r;
    };
    if (!m_query.exec(statement))
        return failed(m_query.lastError());
    if (m_query.isSelect()) {
        r.kind = Result::Kind::Rows;
        int n = 0;
        if (m_query.last())
            n = m_query.at() + 1;
        if (m_query.lastError().isValid()) {
            r.kind = Result::Kind::Failed;
            return failed(m_query.lastError());
        }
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
