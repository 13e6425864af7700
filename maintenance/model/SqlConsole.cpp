#include "maintenance/model/SqlConsole.h"

#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Schema.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

#include <sqlite3.h>

#include <algorithm>

namespace lumeno::maintenance {

struct SqlConsole::Guard {
    sqlite3* handle = nullptr;
    QDeadlineTimer deadline{QDeadlineTimer::Forever}; // armed while a statement runs
    bool interrupted = false;
    QString refused; // what the authorizer refused, in words
    bool logging = false; // the console writes its own log row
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
    if (guard->logging)
        return SQLITE_OK;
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

QString engineText(const QSqlError& e)
{
    return (e.databaseText().isEmpty() ? e.text() : e.databaseText()).trimmed();
}

} // namespace

// --- the rows of a query --------------------------------------------------------------------

int ConsoleRows::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ConsoleRows::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_header.count();
}

QVariant ConsoleRows::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_header.count())
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const QVariant& value = m_rows[index.row()][index.column()];
    if (value.typeId() == QMetaType::QByteArray && role == Qt::DisplayRole)
        return QStringLiteral("（%1 字节）").arg(value.toByteArray().size());
    return value;
}

QVariant ConsoleRows::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    return section < m_header.count() ? m_header.fieldName(section) : QVariant();
}

bool ConsoleRows::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_pending;
}

void ConsoleRows::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || !m_pending)
        return;
    QList<QVariantList> packet;
    m_console.arm();
    while (packet.size() < kPacket) {
        if (!m_query.next()) {
            m_pending = false;
            if (m_query.lastError().isValid())
                m_problem = m_console.failure(m_query.lastError());
            break;
        }
        QVariantList row;
        row.reserve(m_header.count());
        for (int c = 0; c < m_header.count(); ++c)
            row << m_query.value(c);
        packet << row;
    }
    m_console.disarm();
    if (!m_pending)
        m_query.finish();
    if (!packet.isEmpty()) {
        beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + packet.size()) - 1);
        m_rows << packet;
        endInsertRows();
    }
    Q_EMIT packetRead();
}

QString ConsoleRows::summary() const
{
    if (!m_problem.isEmpty())
        return m_problem + QStringLiteral("（已读出 %1 行）").arg(m_rows.size());
    if (m_pending)
        return QStringLiteral("已读出 %1 行，其余的行在向下翻看时读出。").arg(m_rows.size());
    return QStringLiteral("查询完成，共 %1 行。").arg(m_rows.size());
}

void ConsoleRows::start(QSqlQuery&& query)
{
    beginResetModel();
    m_query = std::move(query);
    m_header = m_query.record();
    m_rows.clear();
    m_pending = true;
    m_problem.clear();
    endResetModel();
    fetchMore();
}

void ConsoleRows::reset()
{
    beginResetModel();
    // Finishing the statement: on PostgreSQL the rows not read yet are taken off the connection
    // first (within the statement's time limit), so that a change it made is complete.
    m_query.finish();
    m_query = QSqlQuery();
    m_header = QSqlRecord();
    m_rows.clear();
    m_pending = false;
    m_problem.clear();
    endResetModel();
}

// --- the console ----------------------------------------------------------------------------

SqlConsole::SqlConsole(db::Database& db, const Session& session)
    : m_db(db)
    , m_session(session)
    , m_own(std::make_unique<db::Database>(db.info(), db.schema()))
    , m_rows(std::make_unique<ConsoleRows>(*this))
    , m_guard(std::make_unique<Guard>())
{
    m_own->open();
    m_guard->handle = sqliteHandle(*m_own);
    if (m_guard->handle) {
        sqlite3_progress_handler(m_guard->handle, 1000, progress, m_guard.get());
        sqlite3_set_authorizer(m_guard->handle, authorize, m_guard.get());
    }
}

SqlConsole::~SqlConsole()
{
    m_rows->reset();
    // A transaction left open goes with the connection; what it did is rolled back, and the
    // log says so beside the statements it had run.
    if (m_transaction != Transaction::None) {
        QSqlQuery(m_own->connection()).exec(QStringLiteral("ROLLBACK"));
        m_transaction = probe();
        if (m_transaction == Transaction::None) {
            m_unwritten << LogRow{
                QDateTime::currentDateTime(), QStringLiteral("ROLLBACK -- 关闭后台管理时，未结束的事务被回滚"), {}};
            transactionEnded();
        }
    }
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

QString SqlConsole::transactionText() const
{
    switch (m_transaction) {
    case Transaction::None:
        return {};
    case Transaction::Open:
        return m_own->engine() == db::Engine::SQLite
            ? QStringLiteral("事务未结束：修改尚未提交。在执行 COMMIT（提交）或 ROLLBACK（撤销）之前，"
                             "本程序和其他工作站都不能保存数据。")
            : QStringLiteral("事务未结束：修改尚未提交。在执行 COMMIT（提交）或 ROLLBACK（撤销）之前，"
                             "其中修改过的记录别人不能保存。");
    case Transaction::Failed:
        return QStringLiteral("事务中有语句出错，事务已不能提交：请执行 ROLLBACK（撤销）。");
    }
    return {};
}

void SqlConsole::clear()
{
    m_rows->reset();
}

void SqlConsole::arm()
{
    m_guard->interrupted = false;
    m_guard->refused.clear();
    m_guard->deadline = QDeadlineTimer(m_limit);
}

void SqlConsole::disarm()
{
    m_guard->deadline = QDeadlineTimer(QDeadlineTimer::Forever);
}

QString SqlConsole::failure(const QSqlError& e) const
{
    if (m_guard->interrupted || e.nativeErrorCode() == u"57014")
        return QStringLiteral("语句执行超过%1秒，已被中止。").arg(limitText());
    if (!m_guard->refused.isEmpty())
        return QStringLiteral("语句执行有误：") + m_guard->refused + u'。';
    return QStringLiteral("语句执行有误：") + engineText(e);
}

SqlConsole::Transaction SqlConsole::probe()
{
    if (m_guard->handle)
        return sqlite3_get_autocommit(m_guard->handle) ? Transaction::None : Transaction::Open;
    // In a transaction block the transaction began before this statement; outside one both
    // times are this statement's start. A failed block answers nothing but its state.
    QSqlQuery q(m_own->connection());
    if (!q.exec(QStringLiteral("SELECT now() <> statement_timestamp()")))
        return q.lastError().nativeErrorCode() == u"25P02" ? Transaction::Failed : Transaction::None;
    return q.next() && q.value(0).toBool() ? Transaction::Open : Transaction::None;
}

// Whether the console's transaction takes a log row without waiting: SQLite once it holds the
// write lock (before that, writing would take the lock only for the log); PostgreSQL while the
// transaction has not failed.
bool SqlConsole::canWriteInside() const
{
    if (m_transaction != Transaction::Open)
        return false;
    if (m_guard->handle)
        return sqlite3_txn_state(m_guard->handle, "main") == SQLITE_TXN_WRITE;
    return true;
}

void SqlConsole::writeOutside(const LogRow& row)
{
    m_db.insert(QString::fromLatin1(kLogTable),
        {{QStringLiteral("LogDate"), row.date}, {QStringLiteral("LogOCode"), m_session.CurOperatorCode},
            {QStringLiteral("LogOName"), m_session.CurOperatorName}, {QStringLiteral("LogODept"), m_session.CurOperatorDept},
            {QStringLiteral("LogACode"), QString::fromUtf8(kConsoleRight)}, {QStringLiteral("LogRemark"), row.statement}});
}

bool SqlConsole::writeInside(LogRow& row)
{
    const QVariantMap values = {{QStringLiteral("LogDate"), row.date}, {QStringLiteral("LogOCode"), m_session.CurOperatorCode},
        {QStringLiteral("LogOName"), m_session.CurOperatorName}, {QStringLiteral("LogODept"), m_session.CurOperatorDept},
        {QStringLiteral("LogACode"), QString::fromUtf8(kConsoleRight)}, {QStringLiteral("LogRemark"), row.statement}};
    const bool postgres = m_own->engine() == db::Engine::PostgreSQL;
    m_guard->logging = true;
    try {
        // a failed insert must not fail the transaction it is written in
        if (postgres)
            m_own->exec(QStringLiteral("SAVEPOINT lumeno_console_log"));
        row.id = m_own->insert(QString::fromLatin1(kLogTable), values);
        if (postgres)
            m_own->exec(QStringLiteral("RELEASE SAVEPOINT lumeno_console_log"));
    } catch (const db::DbError&) {
        if (postgres) {
            QSqlQuery undo(m_own->connection());
            undo.exec(QStringLiteral("ROLLBACK TO SAVEPOINT lumeno_console_log"));
            undo.exec(QStringLiteral("RELEASE SAVEPOINT lumeno_console_log"));
        }
        row.id.clear();
    }
    m_guard->logging = false;
    return row.id.isValid();
}

// The rows waiting for the transaction are written in it, now that it can take them.
void SqlConsole::flushInside()
{
    while (!m_unwritten.isEmpty() && canWriteInside()) {
        LogRow row = m_unwritten.first();
        if (!writeInside(row))
            return;
        m_unwritten.removeFirst();
        m_inTransaction << row;
    }
}

// The transaction has ended: the rows written in it that a rollback took away, and those that
// waited, are written now.
void SqlConsole::transactionEnded()
{
    QList<LogRow> rows;
    for (const LogRow& row : std::as_const(m_inTransaction)) {
        QSqlQuery q(m_own->connection());
        q.prepare(QStringLiteral("SELECT count(*) FROM SysLog WHERE LogID = ? AND LogRemark = ?"));
        q.addBindValue(row.id);
        q.addBindValue(row.statement);
        if (!q.exec() || !q.next() || q.value(0).toInt() == 0)
            rows << row;
    }
    m_inTransaction.clear();
    rows << m_unwritten;
    std::stable_sort(rows.begin(), rows.end(), [](const LogRow& a, const LogRow& b) { return a.date < b.date; });
    m_unwritten.clear();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        try {
            writeOutside(rows[i]);
        } catch (const db::DbError&) {
            m_unwritten << rows.mid(i); // tried again after the next statement
            return;
        }
    }
}

SqlConsole::Result SqlConsole::run(const QString& statement)
{
    Result r;
    m_rows->reset();
    m_transaction = probe();
    if (m_transaction == Transaction::None && (!m_inTransaction.isEmpty() || !m_unwritten.isEmpty()))
        transactionEnded();
    // The statement is on record before it runs (what an administrator tried stays on record
    // also when it failed), written where it waits for nothing the console holds.
    LogRow row{QDateTime::currentDateTime(), statement, {}};
    if (m_transaction == Transaction::None) {
        try {
            writeOutside(row);
        } catch (const db::DbError& e) {
            r.message = QStringLiteral("无法写入操作日志，语句没有执行：") + e.message();
            return r;
        }
    } else {
        m_unwritten << row;
        flushInside();
    }

    if (m_own->engine() == db::Engine::PostgreSQL && m_transaction != Transaction::Failed) {
        // set again before each statement: one typed earlier may have changed it
        QSqlQuery set(m_own->connection());
        set.exec(QStringLiteral("SET statement_timeout = %1").arg(m_limit.count()));
    }
    QSqlQuery query(m_own->connection());
    query.setForwardOnly(true); // rows come as they are read
    arm();
    const bool ran = query.exec(statement);
    disarm();
    bool rowsPending = false;
    if (!ran) {
        r.message = failure(query.lastError());
    } else if (query.isSelect()) {
        m_rows->start(std::move(query));
        r.rows = m_rows->rowCount();
        r.message = m_rows->summary();
        r.kind = !m_rows->problem().isEmpty() && r.rows == 0 ? Result::Kind::Failed : Result::Kind::Rows;
        rowsPending = !m_rows->isComplete();
    } else {
        r.kind = Result::Kind::Changed;
        r.rows = qMax(0, query.numRowsAffected());
        r.message = QStringLiteral("当前语句(Update/Inser into)无需返回结果，已经执行，影响 %1 行。").arg(r.rows);
    }
    // What the statement did to the transaction. PostgreSQL answers nothing while rows are
    // still to be read (a query does not end or begin a transaction).
    if (rowsPending && m_own->engine() == db::Engine::PostgreSQL)
        return r;
    const Transaction before = m_transaction;
    m_transaction = probe();
    if (m_transaction == Transaction::None) {
        if (before != Transaction::None)
            transactionEnded();
    } else {
        flushInside();
    }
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
