#pragma once
// Logging in to an account set through a link: the checks and messages of the login window,
// the session values it fills, and the password change of the logged-in operator.

#include "kernel/db/Database.h"
#include "kernel/session/Session.h"
#include "shell/model/LinkStore.h"

#include <QDateTime>
#include <QStringList>

#include <memory>

namespace lumeno::shell {

class LoginController {
public:
    enum class Outcome { LoggedIn, EmptyUser, NoLink, BadPassword, ServerPasswordNeeded, ConnectionFailed };

    struct Result {
        Outcome outcome = Outcome::ConnectionFailed;
        QString message; // what the login window shows
        // Logged in: what an administrator is told after the stored passwords of earlier
        // versions were converted (empty when there was nothing to tell).
        QString notice;
    };

    static constexpr const char* kEmptyUser = "请选择登录用户！";
    static constexpr const char* kBadPassword = "用户密码错误，请重新输入！";

    LoginController(LinkStore& links, Session& session) : m_links(links), m_session(session) { }

    // Opens the link's account set, checks the operator and fills the session. The database
    // stays open after a failed password, as the shared connection does.
    Result login(const QString& linkCode, const QString& user, const QString& password, const QDateTime& loginDate,
        const QString& serverPassword = {});

    db::Database* database() const { return m_db.get(); }
    std::unique_ptr<db::Database> takeDatabase() { return std::move(m_db); }

private:
    LinkStore& m_links;
    Session& m_session;
    std::unique_ptr<db::Database> m_db;
    QString m_openKey;
    bool m_searchUnindexed = false; // the server cannot index the searches
};

// "修改登录密码": returns the message to show, or an empty text when the password was changed.
QString changePassword(db::Database& db, const Session& session, const QString& oldPassword, const QString& newPassword,
    const QString& checkPassword);

// The right to manage operators: who holds it is an administrator.
inline constexpr const char* kManageOperatorsRight = "S01M03";

struct LegacyConversion {
    int converted = 0; // stored values of earlier versions replaced by hashes
    QStringList toReset; // operators whose old value could not say what was typed: locked until reset
};

// Replaces every stored password of an earlier version (the DES cipher text) by a salted hash
// of what it deciphers to, after checking that it enciphers back to the stored value, in one
// transaction, and records it in the operation log in the name of the session's operator.
// The old form kept one byte per character, so a value whose text holds anything but printable
// ASCII (a Chinese password) cannot say what was typed: it is replaced by a hash of nothing
// anyone knows, and the operator is listed for an administrator to give a new password.
LegacyConversion convertLegacyPasswords(db::Database& db, const Session& session);

// Checks an operator's stored password; an old cipher text that matches is replaced by a hash.
bool verifyOperatorPassword(db::Database& db, const QString& operatorCode, const QString& stored, const QString& typed);

} // namespace lumeno::shell
