/*
 * Logs an operator into an account set and looks after operator passwords. LoginController::login
 * resolves the link, then opens or reuses a connection to its account set and brings that set's
 * columns and indexes up to date. It then matches the operator by name and password and fills the
 * session. For an administrator it also runs convertLegacyPasswords over operators still stored in
 * the old reversible form. verifyOperatorPassword rehashes an outdated hash as soon as it is
 * verified, and changePassword replaces the logged-in operator's hash after checking the old
 * password.
 */
#include "shell/model/LoginController.h"

#include "kernel/crypto/PasswordCipher.h"
#include "kernel/crypto/PasswordHash.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Query.h"
#include "kernel/db/Schema.h"
#include "kernel/db/TextSearch.h"
#include "kernel/numbering/BillNumbering.h"

#include <QRandomGenerator>

namespace lumeno::shell {

using namespace lumeno::db;

namespace {

// Whether a failed connection to a server may be cured by a password: the server's and the
// client library's words for it (in the languages they may be set to), and any failure while
// no password was given at all, since a server may word its refusal in any language.
bool mayNeedPassword(const QString& message, bool passwordGiven)
{
    // Any of these, anywhere in the message and ignoring case, means the server asked for a
    // password; 28P01 is PostgreSQL's SQLSTATE for an invalid password. With no match, only a
    // failure with no password given counts, so a refusal after a password was given is reported
    // as a plain connection failure.
    static const QStringList words{QStringLiteral("password authentication failed"), QStringLiteral("no password supplied"),
        QStringLiteral("28P01"), QStringLiteral("认证失败"), QStringLiteral("没有提供密码"), QStringLiteral("口令")};
    for (const QString& w : words)
        if (message.contains(w, Qt::CaseInsensitive))
            return true;
    return !passwordGiven;
}

} // namespace

LegacyConversion convertLegacyPasswords(Database& db, const Session& session)
{
    LegacyConversion result;
    // The rows are collected and the query closed before the transaction opens, so no read is
    // still running while the table is written.
    struct Row {
        QString code;
        QString name;
        QString stored;
    };
    QList<Row> legacy;
    {
        Query q(db, QStringLiteral("SELECT OperatorCode, OperatorName, OperatorPassWord FROM DicOperator ORDER BY OperatorCode"));
        q.setForwardOnly(true);
        q.exec();
        // Only values the hash module recognises as old cipher text are collected; converted
        // hashes are passed over.
        while (q.next())
            if (crypto::PasswordHash::isLegacyCipherText(q.value(2).toString()))
                legacy.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    }
    // With nothing to convert there is no transaction and no log row, and converted stays 0.
    if (legacy.isEmpty())
        return result;
    const QString key = crypto::passwordKeyText();
    Transaction transaction(db);
    for (const Row& row : std::as_const(legacy)) {
        QString plain = crypto::PasswordCipher::DecryptPassword(row.stored, key);
        // A password counts as recoverable only if it decrypts to printable ASCII (0x20 to 0x7E),
        // e.g. "abc1"; an empty result or any control or non-ASCII character marks it unknown.
        bool known = !plain.isEmpty();
        for (const QChar c : std::as_const(plain))
            known = known && c.unicode() >= 0x20 && c.unicode() < 0x7F;
        if (known) {
            QString back;
            try {
                // Re-encrypting must give back the stored text, ignoring case. A CipherError
                // leaves back empty, and the comparison then fails for any non-empty stored text.
                back = crypto::PasswordCipher::EncryptPassword(plain, key);
            } catch (const crypto::CipherError&) {
            }
            known = back.compare(row.stored, Qt::CaseInsensitive) == 0;
        }
        if (!known) {
            // Nobody can type what this hash is made of: the operator waits for a new password.
            QByteArray secret(32, Qt::Uninitialized);
            // 32 random bytes, filled as eight 32-bit words, become 64 hex characters that no one
            // knows, so the operator cannot log in until a new password is set.
            QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(secret.data()), secret.size() / 4);
            plain = QString::fromLatin1(secret.toHex());
            result.toReset << row.name;
        }
        // The old stored value is part of the WHERE clause, so a row changed since it was read is
        // left alone.
        db.exec(QStringLiteral("UPDATE DicOperator SET OperatorPassWord = ? WHERE OperatorCode = ? AND OperatorPassWord = ?"),
            {crypto::PasswordHash::hash(plain), row.code, row.stored});
        // The plain text is cleared as soon as it has been hashed.
        plain.fill(u'\0');
        // Every processed row is counted, including those that need a reset.
        ++result.converted;
    }
    QString remark = QStringLiteral("早期版本保存的 %1 个操作员密码已转换为加盐散列").arg(result.converted);
    if (!result.toReset.isEmpty())
        remark += QStringLiteral("；无法还原、需要重新设置密码的操作员：") + result.toReset.join(QStringLiteral("、"));
    // The log row goes in with the updates in the same transaction. It is stamped with the current
    // time to the whole second and filed under the manage-operators right with the session's
    // operator.
    db.exec(QStringLiteral(
                "INSERT INTO SysLog (LogDate, LogOCode, LogOName, LogODept, LogACode, LogRemark) VALUES (?, ?, ?, ?, ?, ?)"),
        {QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch()), session.CurOperatorCode, session.CurOperatorName,
            session.CurOperatorDept, QString::fromLatin1(kManageOperatorsRight), remark});
    transaction.commit();
    return result;
}

bool verifyOperatorPassword(Database& db, const QString& operatorCode, const QString& stored, const QString& typed)
{
    // A wrong password changes nothing.
    if (!crypto::PasswordHash::verify(stored, typed))
        return false;
    // An older hash form is rehashed now, because the typed plain text is available only at this
    // moment.
    if (crypto::PasswordHash::needsUpgrade(stored))
        db.exec(QStringLiteral("UPDATE DicOperator SET OperatorPassWord = ? WHERE OperatorCode = ?"),
            {crypto::PasswordHash::hash(typed), operatorCode});
    return true;
}

LoginController::Result LoginController::login(const QString& linkCode, const QString& user, const QString& password,
    const QDateTime& loginDate, const QString& serverPassword)
{
    if (user.isEmpty())
        return {Outcome::EmptyUser, QString::fromUtf8(kEmptyUser)};
    const auto link = m_links.link(linkCode);
    if (!link)
        return {Outcome::NoLink, QStringLiteral("请选择登录链接！")};
    // The last user is recorded before any connection is tried, so the name is remembered even
    // when the login fails.
    m_links.setLastUser(user);

    const ConnectionInfo info = m_links.connectionFor(*link, serverPassword);
    const QString key = info.displayPath() + u'|' + info.user;
    // A connection is reused only for the same display path and user. A given server password
    // always forces a fresh connection, so that password really gets tried.
    if (!m_db || !m_db->isOpen() || key != m_openKey || !serverPassword.isEmpty()) {
        // The old connection is dropped before the new one is tried, so a failed open leaves none
        // open.
        m_db.reset();
        auto db = std::make_unique<Database>(info, &Schema::account());
        try {
            db->open();
        } catch (const DbError& e) {
            // Only a server link can ask for a password; a SQLite failure is always
            // ConnectionFailed.
            if (link->isServer() && mayNeedPassword(e.message(), !serverPassword.isEmpty()))
                return {Outcome::ServerPasswordNeeded, e.message()};
            return {Outcome::ConnectionFailed, e.message()};
        }
        // an account set made by an earlier version gets the columns added since
        db->addMissingColumns();
        // the indexes the drawing of document numbers walks
        numbering::ensureSerialIndexes(*db);
        // and the text indexes of its searches (built once from the rows it holds)
        m_searchUnindexed = TextSearch::install(*db) == TextSearch::State::WithoutIndex && !TextSearch::available(*db);
        // The connection is kept and keyed only after every upgrade step has returned, so a throw
        // from one of them leaves m_db empty and the next login opens afresh. m_searchUnindexed is
        // true when the install left no index and text search is not available.
        m_db = std::move(db);
        m_openKey = key;
    }

    Query q(*m_db,
        QStringLiteral("SELECT OperatorCode, OperatorPassWord, OperatorRole, OperatorDept FROM DicOperator "
                       "WHERE OperatorName = ? AND OperatorType = ? AND OperatorEnabled = ? ORDER BY OperatorCode"));
    // OperatorType 操作员 excludes the role rows that share DicOperator.
    q.bind(user).bind(QStringLiteral("操作员")).bind(true).exec();
    QString code, role, dept;
    bool found = false;
    // Rows come in code order, so of two operators with the same name the lower code is tried
    // first.
    while (q.next()) {
        // Names are not unique by constraint: any enabled operator of that name whose password fits.
        if (verifyOperatorPassword(*m_db, q.value(0).toString(), q.value(1).toString(), password)) {
            code = q.value(0).toString();
            role = q.value(2).toString();
            dept = q.value(3).toString();
            found = true;
            break;
        }
    }
    // An unknown name and a wrong password give the same answer.
    if (!found)
        return {Outcome::BadPassword, QString::fromUtf8(kBadPassword)};

    m_session.CurOperatorName = user;
    m_session.CurOperatorCode = code;
    m_session.CurOperatorDept = dept;
    // OperatorRole holds a role's name. The role code is taken from the lowest-coded row of type
    // 角色 with that name.
    m_session.CurRoleCode = role.isEmpty()
        ? QString()
        : m_db->scalar(QStringLiteral("SELECT OperatorCode FROM DicOperator WHERE OperatorName = ? AND OperatorType = ? "
                                      "ORDER BY OperatorCode"),
                  {role, QStringLiteral("角色")})
              .toString();
    m_session.YeWuDate = loginDate;
    // 1 for a SQLite file, 2 for a server.
    m_session.DBMode = link->isServer() ? 2 : 1;
    m_session.DBPath = info.displayPath();
    m_session.LinkCode = link->LinksCode;
    m_session.LinkDB = link->LinksDB;
    m_session.LinkServer = link->LinksServer;
    m_session.LinkUser = link->LinksUser;

    // An administrator opening the account set converts what earlier versions stored, so that
    // no operator's password stays readable until that operator logs in again.
    Result done{Outcome::LoggedIn, {}, {}};
    // Counts grants of the manage-operators right above level 1 to the operator or to its role.
    // With no role, the second value is a null string, and UserCode IN (code, NULL) can then match
    // only the operator's own code.
    const bool administrator = m_db->scalar(QStringLiteral("SELECT count(*) FROM DicAuthoritys WHERE AuthorityCode = ? "
                                                           "AND Authoritied > 1 AND UserCode IN (?, ?)"),
                                       {QString::fromLatin1(kManageOperatorsRight), m_session.CurOperatorCode,
                                           m_session.CurRoleCode.isEmpty() ? QVariant(QMetaType::fromType<QString>())
                                                                           : QVariant(m_session.CurRoleCode)})
                                   .toInt()
        > 0;
    if (administrator) {
        const LegacyConversion conversion = convertLegacyPasswords(*m_db, m_session);
        // The notice names the operators whose old password could not be recovered.
        if (!conversion.toReset.isEmpty())
            done.notice = QStringLiteral("早期版本保存的操作员密码已转换。以下操作员的原密码含有无法还原的字符，"
                                         "请在“管理操作员”中为其重新设置密码：%1")
                              .arg(conversion.toReset.join(QStringLiteral("、")));
        // only an administrator can have the server's extension installed
        if (m_searchUnindexed)
            done.notice
                += (done.notice.isEmpty() ? QString() : QStringLiteral("\n\n")) + QString::fromUtf8(TextSearch::kSlowNotice);
    }
    return done;
}

QString changePassword(
    Database& db, const Session& session, const QString& oldPassword, const QString& newPassword, const QString& checkPassword)
{
    // Checked in this order: the confirmation differs, the new password equals the old, the old
    // password is wrong. The first two need no database.
    if (newPassword != checkPassword)
        return QStringLiteral("新设密码与验证密码不一致，请重新输入！");
    if (newPassword == oldPassword)
        return QStringLiteral("新设密码与原始密码一致，请重新输入！");
    Query q(db,
        QStringLiteral("SELECT OperatorCode, OperatorPassWord FROM DicOperator WHERE OperatorName = ? AND OperatorType = ? "
                       "AND OperatorEnabled = ?"));
    q.bind(session.CurOperatorName).bind(QStringLiteral("操作员")).bind(true).exec();
    QString code;
    // The first enabled operator with the session's name whose hash fits the old password is the
    // one changed.
    while (q.next()) {
        if (crypto::PasswordHash::verify(q.value(1).toString(), oldPassword)) {
            code = q.value(0).toString();
            break;
        }
    }
    // A wrong old password gives the same message as a failed login.
    if (code.isEmpty())
        return QString::fromUtf8(LoginController::kBadPassword);
    db.exec(QStringLiteral("UPDATE DicOperator SET OperatorPassWord = ? WHERE OperatorCode = ?"),
        {crypto::PasswordHash::hash(newPassword), code});
    // An empty string means the password was changed.
    return {};
}

} // namespace lumeno::shell
