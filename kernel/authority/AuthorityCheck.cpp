#include "kernel/authority/AuthorityCheck.h"

#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"
#include "kernel/session/Messages.h"
#include "kernel/session/Session.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

namespace lumeno::authority {

namespace {

// A right is held when the operator's own row or his role's row for the code is checked (2)
// or partly checked (3). Both holders are asked in one statement, so a role's rights add to
// the operator's and an unchecked row of one never hides a checked row of the other.
const QString kHeldSql = QStringLiteral("SELECT 1 FROM DicAuthoritys WHERE AuthorityCode = ? AND Authoritied > 1 "
                                        "AND UserCode IN (?, ?)");

const QString kLogSql = QStringLiteral("INSERT INTO SysLog (LogDate, LogOCode, LogOName, LogODept, LogACode) "
                                       "VALUES (?, ?, ?, ?, ?)");

// An empty code names nobody: it is bound as NULL, which equals no row (an operator without
// a role must not pick up rows that happen to carry an empty holder code).
QVariant holderValue(const QString& code)
{
    return code.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(code);
}

QDateTime wallClock()
{
    // The log keeps whole seconds.
    return QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
}

QString errorText(const QSqlQuery& q)
{
    const QSqlError e = q.lastError();
    return QString(e.driverText() + QStringLiteral(": ") + e.databaseText()).trimmed();
}

} // namespace

struct AuthorityCheck::Statements {
    explicit Statements(const QSqlDatabase& connection) : held(connection), log(connection) { }
    QSqlQuery held;
    QSqlQuery log;
};

QString denialMessage()
{
    return QStringLiteral("您没有该操作权限，请联系管理员！");
}

AuthorityCheck::AuthorityCheck(db::Database& db, const Session& session, Messages& messages)
    : m_db(db)
    , m_session(session)
    , m_messages(messages)
    , m_clock(wallClock)
{
}

AuthorityCheck::~AuthorityCheck() = default;

AuthorityCheck::Statements& AuthorityCheck::statements()
{
    // A statement belongs to the connection it was prepared on; once the database is closed
    // (the driver gone) or opened anew, prepare again on the connection in force.
    const QSqlDatabase connection = m_db.connection();
    const QSqlDriver* driver = connection.driver();
    if (!driver || !driver->isOpen()) {
        m_statements.reset();
        throw db::DbError(QStringLiteral("the account set is not open"));
    }
    if (m_statements && m_statements->held.driver() == driver)
        return *m_statements;
    m_statements.reset();
    auto fresh = std::make_unique<Statements>(connection);
    fresh->held.setForwardOnly(true);
    if (!fresh->held.prepare(kHeldSql))
        throw db::DbError(errorText(fresh->held), kHeldSql);
    if (!fresh->log.prepare(kLogSql))
        throw db::DbError(errorText(fresh->log), kLogSql);
    m_statements = std::move(fresh);
    return *m_statements;
}

bool AuthorityCheck::NoAuthority(const QString& code, bool showAndLog)
{
    if (!granted(code)) {
        if (showAndLog)
            m_messages.information(denialMessage());
        return true;
    }
    if (showAndLog)
        writeLog(code);
    return false;
}

bool AuthorityCheck::granted(const QString& code)
{
    // Catalogue rows that only group the tree carry no code; nothing is guarded by "".
    if (code.isEmpty() || m_session.CurOperatorCode.isEmpty())
        return false;
    QSqlQuery& q = statements().held;
    const db::SqlDialect& dialect = m_db.dialect();
    q.bindValue(0, dialect.toDb(code));
    q.bindValue(1, dialect.toDb(holderValue(m_session.CurOperatorCode)));
    q.bindValue(2, dialect.toDb(holderValue(m_session.CurRoleCode)));
    if (!q.exec())
        throw db::DbError(errorText(q), kHeldSql);
    const bool held = q.next();
    q.finish(); // no open cursor between checks
    return held;
}

void AuthorityCheck::writeLog(const QString& code)
{
    QSqlQuery& q = statements().log;
    const db::SqlDialect& dialect = m_db.dialect();
    q.bindValue(0, dialect.toDb(m_clock()));
    q.bindValue(1, dialect.toDb(m_session.CurOperatorCode));
    q.bindValue(2, dialect.toDb(m_session.CurOperatorName));
    q.bindValue(3, dialect.toDb(m_session.CurOperatorDept));
    q.bindValue(4, dialect.toDb(code));
    if (!q.exec())
        throw db::DbError(errorText(q), kLogSql);
    q.finish();
}

bool NoAuthority(db::Database& db, const Session& session, Messages& messages, const QString& code, bool showAndLog)
{
    return AuthorityCheck(db, session, messages).NoAuthority(code, showAndLog);
}

} // namespace lumeno::authority
