#pragma once
// The one check every guarded command passes: does the logged-in operator, directly or through
// his role, hold the authority with the command's code; a logged check also tells or records.

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

namespace lumeno {
struct Session;
class Messages;
namespace db {
class Database;
}
} // namespace lumeno

namespace lumeno::authority {

// "您没有该操作权限，请联系管理员！", shown with "提示" and the information icon.
QString denialMessage();

class AuthorityCheck {
public:
    // The session is read at every check, so a change of operator takes effect at once.
    AuthorityCheck(db::Database& db, const Session& session, Messages& messages);
    ~AuthorityCheck();
    AuthorityCheck(const AuthorityCheck&) = delete;
    AuthorityCheck& operator=(const AuthorityCheck&) = delete;

    // True when the operator does NOT hold `code`: callers stop their command then.
    // Logged (showAndLog): a refusal shows the denial message, a grant writes one SysLog row.
    // Silent: neither; for enabling buttons, showing columns and restricting rows.
    bool NoAuthority(const QString& code, bool showAndLog = true);

    // The silent check in positive form.
    bool holds(const QString& code) { return !NoAuthority(code, false); }

    // The moment written into the log (the wall clock unless a test fixes it).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

private:
    struct Statements;
    Statements& statements();
    bool granted(const QString& code);
    void writeLog(const QString& code);

    db::Database& m_db;
    const Session& m_session;
    Messages& m_messages;
    std::function<QDateTime()> m_clock;
    // The two statements, prepared once per connection: checks run for every command and for
    // every button whose state depends on a right.
    std::unique_ptr<Statements> m_statements;
};

// One check without keeping a checker around.
bool NoAuthority(db::Database& db, const Session& session, Messages& messages, const QString& code, bool showAndLog = true);

} // namespace lumeno::authority
