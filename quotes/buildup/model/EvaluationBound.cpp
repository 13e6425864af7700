#include "quotes/buildup/model/EvaluationBound.h"

#include "kernel/db/Database.h"

#include <QDeadlineTimer>
#include <QSqlDriver>

#include <sqlite3.h>

#include <atomic>

namespace lumeno::quotes::buildup {

using namespace lumeno::db;

struct EvaluationBound::State {
    sqlite3* handle = nullptr;
    QDeadlineTimer deadline;
    bool interrupted = false;
    QString denied; // what the authorizer refused, in words
    QByteArray updatedTable; // set: the one table the statement may read and update
};

namespace {

std::atomic<qint64> g_limitMs{10000};
thread_local EvaluationBound::State* t_current = nullptr; // the outermost bound's

const QString kSavepoint = QStringLiteral("lumeno_formula");

sqlite3* sqliteHandle(Database& db)
{
    const QVariant handle = db.connection().driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(handle.data());
    return nullptr;
}

int progress(void* context)
{
    auto* state = static_cast<EvaluationBound::State*>(context);
    if (state->deadline.hasExpired()) {
        state->interrupted = true;
        return 1;
    }
    return 0;
}

int authorize(void* context, int action, const char* a, const char* b, const char*, const char*)
{
    auto* state = static_cast<EvaluationBound::State*>(context);
    const bool updating = !state->updatedTable.isEmpty();
    const bool ownTable = updating && a && qstricmp(a, state->updatedTable.constData()) == 0;
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_READ:
        if (!updating || ownTable)
            return SQLITE_OK;
        state->denied = QStringLiteral("读取表 %1").arg(QString::fromUtf8(a ? a : ""));
        return SQLITE_DENY;
    case SQLITE_FUNCTION: // the name comes second
        if (b && qstrnicmp(b, "load_extension", 15) != 0)
            return SQLITE_OK;
        state->denied = QStringLiteral("load_extension");
        return SQLITE_DENY;
    case SQLITE_UPDATE:
        if (ownTable)
            return SQLITE_OK;
        [[fallthrough]];
    case SQLITE_INSERT:
    case SQLITE_DELETE:
        state->denied = QStringLiteral("修改表 %1").arg(QString::fromUtf8(a ? a : ""));
        return SQLITE_DENY;
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        state->denied = QStringLiteral("ATTACH");
        return SQLITE_DENY;
    case SQLITE_PRAGMA:
        state->denied = QStringLiteral("PRAGMA %1").arg(QString::fromUtf8(a ? a : ""));
        return SQLITE_DENY;
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
        state->denied = QStringLiteral("事务");
        return SQLITE_DENY;
    default:
        state->denied = QStringLiteral("修改数据库结构");
        return SQLITE_DENY;
    }
}

QString limitText()
{
    const qint64 ms = g_limitMs.load();
    return ms % 1000 == 0 ? QString::number(ms / 1000) : QString::number(double(ms) / 1000.0, 'f', 1);
}

} // namespace

EvaluationBound::EvaluationBound(Database& db) : EvaluationBound(db, QString()) { }

EvaluationBound::EvaluationBound(Database& db, const QString& updatedTable) : m_db(db)
{
    const QByteArray table = updatedTable.toUtf8();
    if (t_current) {
        // Inside a bound of the same kind: its settings hold; the limit starts again for this
        // evaluation, and what ended a statement is this evaluation's own.
        if (t_current->updatedTable != table)
            throw DbError(QStringLiteral("公式的计算范围不能套在另一种计算范围之内"));
        m_state = t_current;
        m_state->deadline = QDeadlineTimer(g_limitMs.load());
        m_state->interrupted = false;
        m_state->denied.clear();
        return;
    }
    m_own = std::make_unique<State>();
    m_state = m_own.get();
    m_state->deadline = QDeadlineTimer(g_limitMs.load());
    m_state->updatedTable = table;
    const QString ms = QString::number(g_limitMs.load());
    if (db.engine() == Engine::PostgreSQL && table.isEmpty()) {
        // both settings LOCAL: the rollback at the end (of the savepoint, or of the transaction
        // the bound opened) takes them back; one round trip to set, one to take back
        const QString settings = QStringLiteral("SELECT set_config('transaction_read_only', 'on', true), "
                                                "set_config('statement_timeout', '%1', true)")
                                     .arg(ms);
        if (!db.inTransaction()) {
            m_transaction = std::make_unique<Transaction>(db); // never committed
            db.exec(settings);
        } else {
            db.exec(QStringLiteral("SAVEPOINT ") + kSavepoint + QStringLiteral("; ") + settings);
            m_savepoint = true;
        }
    } else if (db.engine() == Engine::PostgreSQL) {
        // A savepoint would take the update back with it; the setting is the transaction's own
        // (LOCAL) and put back at the end, so that the rest of the caller's transaction keeps
        // the timeout it had.
        if (!db.inTransaction())
            throw DbError(QStringLiteral("更新表 %1 的公式只能在事务中计算").arg(updatedTable));
        // the setting read before it is changed: the CTE's row is made before the outer one
        m_timeout = db.scalar(QStringLiteral("WITH before AS MATERIALIZED (SELECT current_setting('statement_timeout') AS t) "
                                             "SELECT t, set_config('statement_timeout', '%1', true) FROM before")
                                  .arg(ms))
                        .toString();
        m_restoreTimeout = true;
    } else {
        m_state->handle = sqliteHandle(db);
        if (m_state->handle) {
            sqlite3_progress_handler(m_state->handle, 1000, progress, m_state);
            // Setting an authorizer makes the connection prepare each of its statements again
            // at its next step; the statements prepared in the bound keep its checks after it.
            sqlite3_set_authorizer(m_state->handle, authorize, m_state);
        }
    }
    t_current = m_state;
}

EvaluationBound::~EvaluationBound()
{
    if (!m_own)
        return;
    t_current = nullptr;
    if (m_state->handle) {
        sqlite3_set_authorizer(m_state->handle, nullptr, nullptr);
        sqlite3_progress_handler(m_state->handle, 0, nullptr, nullptr);
    }
    if (m_savepoint) {
        try {
            m_db.exec(QStringLiteral("ROLLBACK TO SAVEPOINT %1; RELEASE SAVEPOINT %1").arg(kSavepoint));
        } catch (const DbError&) {
            // the connection broke: the transaction is gone with it and says so at its next statement
        }
    }
    if (m_restoreTimeout) {
        try {
            m_db.exec(QStringLiteral("SELECT set_config('statement_timeout', ?, true)"), {m_timeout});
        } catch (const DbError&) {
            // the statement failed and took the transaction with it: its rollback puts the setting back
        }
    }
    m_transaction.reset();
}

bool EvaluationBound::stopped(const DbError& failure) const
{
    if (m_state->interrupted || !m_state->denied.isEmpty())
        return true;
    const QString words = failure.message();
    return m_db.engine() == Engine::PostgreSQL
        && (words.contains(QLatin1String("statement timeout")) || words.contains(QLatin1String("read-only transaction")));
}

QString EvaluationBound::reason(const DbError& failure) const
{
    const QString words = failure.message();
    const bool pg = m_db.engine() == Engine::PostgreSQL;
    if (m_state->interrupted || (pg && words.contains(QLatin1String("statement timeout"))))
        return QStringLiteral("计算超过%1秒仍未完成，已被中止（公式可能含有递归或过大的查询）").arg(limitText());
    if (!m_state->denied.isEmpty() && !m_state->updatedTable.isEmpty())
        return QStringLiteral("公式只能读写表 %1 的本行，不能执行“%2”")
            .arg(QString::fromUtf8(m_state->updatedTable), m_state->denied);
    if (!m_state->denied.isEmpty())
        return QStringLiteral("公式只能读取数据，不能执行“%1”").arg(m_state->denied);
    if (pg && words.contains(QLatin1String("read-only transaction")))
        return QStringLiteral("公式只能读取数据，不能修改数据或设置");
    // PostgreSQL quotes the text it could not read as a number: whatever the formula read
    if (pg && words.contains(QLatin1String("invalid input syntax"))) {
        const qsizetype quoted = words.indexOf(QLatin1String(": \""));
        return quoted > 0 ? words.left(quoted) : QStringLiteral("结果不是数值");
    }
    return words;
}

std::chrono::milliseconds EvaluationBound::limit()
{
    return std::chrono::milliseconds(g_limitMs.load());
}

void EvaluationBound::setLimit(std::chrono::milliseconds limit)
{
    g_limitMs.store(limit.count());
}

} // namespace lumeno::quotes::buildup
