// Logging in through a link: the refusals and their messages, what the session holds after
// a login, old stored passwords becoming hashes, refreshing a link's users, and a login to a
// PostgreSQL account set through a server link.

#include "kernel/crypto/PasswordCipher.h"
#include "kernel/crypto/PasswordHash.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Query.h"
#include "kernel/db/Schema.h"
#include "kernel/session/AppHome.h"
#include "shell/model/DataModule.h"
#include "shell/model/LinkStore.h"
#include "shell/model/LoginController.h"
#include "tests/support/TestDatabase.h"

#include <QTemporaryDir>
#include <QTest>

using namespace lumeno;
using namespace lumeno::db;
using namespace lumeno::shell;
using lumeno::test::TestDatabase;

namespace {

// A fresh home whose ensure() makes the default account set and the links file; account() opens a
// new connection to that default account set on each call.
struct Home {
    QTemporaryDir dir;
    AppHome home{dir.path()};
    Home() { home.ensure(); }
    // The caller owns the connection; the tests keep it in a block, so their inserts are done and
    // the file is closed before the login opens it.
    std::unique_ptr<Database> account()
    {
        auto db = std::make_unique<Database>(ConnectionInfo::sqlite(home.defaultAccountSet()), &Schema::account());
        db->open();
        return db;
    }
};

// OperatorType puts operators ("操作员") and roles ("角色") in the same table; stored goes into the
// password column as given (a hash, an old cipher text or empty), and every row gets the same
// department.
void addOperator(Database& db, const QString& code, const QString& name, const QString& type, const QString& stored, bool enabled,
    const QString& role = {})
{
    db.insert(QStringLiteral("DicOperator"),
        {{"OperatorCode", code}, {"OperatorName", name}, {"OperatorType", type}, {"OperatorPassWord", stored},
            {"OperatorEnabled", enabled}, {"OperatorRole", role}, {"OperatorDept", "销售部"}});
}

} // namespace

class TestLogin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void refusalsAndTheSessionOfALogin_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("message");
        // Every refusal except an empty user gives the same message, so a wrong password, a
        // disabled operator, a role's name and an unknown name cannot be told apart.
        const int bad = int(LoginController::Outcome::BadPassword);
        QTest::newRow("empty user") << ""
                                    << "" << int(LoginController::Outcome::EmptyUser) << "请选择登录用户！";
        QTest::newRow("wrong password") << "王工"
                                        << "nope" << bad << "用户密码错误，请重新输入！";
        QTest::newRow("disabled operator") << "停用"
                                           << "" << bad << "用户密码错误，请重新输入！";
        // "系统管理员" is a role in the seeded account set, and a role cannot log in even with an empty
        // password.
        QTest::newRow("a role's name") << "系统管理员"
                                       << "" << bad << "用户密码错误，请重新输入！";
        QTest::newRow("unknown name") << "nobody"
                                      << "" << bad << "用户密码错误，请重新输入！";
        QTest::newRow("admin, empty password") << "Admin"
                                               << "" << int(LoginController::Outcome::LoggedIn) << "";
        QTest::newRow("new hash") << "王工"
                                  << "秘密pw" << int(LoginController::Outcome::LoggedIn) << "";
        // 李工 is added after the link's user list was filled, and the login still finds him in the
        // account set itself.
        QTest::newRow("name not in the link's list") << "李工"
                                                     << "x1" << int(LoginController::Outcome::LoggedIn) << "";
    }
    void refusalsAndTheSessionOfALogin()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(int, outcome);
        QFETCH(QString, message);
        // Home always builds a SQLite default account set, so these cases have nothing to test on
        // the PostgreSQL run.
        if (TestDatabase::onPostgres())
            QSKIP("the default home is SQLite");
        Home h;
        {
            auto acc = h.account();
            Database& db = *acc;
            addOperator(db, QStringLiteral("0101"), QStringLiteral("王工"), QStringLiteral("操作员"),
                crypto::PasswordHash::hash(QStringLiteral("秘密pw")), true, QStringLiteral("系统管理员"));
            addOperator(db, QStringLiteral("0102"), QStringLiteral("停用"), QStringLiteral("操作员"), QString(), false);
            addOperator(db, QStringLiteral("0103"), QStringLiteral("李工"), QStringLiteral("操作员"),
                crypto::PasswordHash::hash(QStringLiteral("x1")), true);
        }
        LinkStore links(h.home);
        Session session;
        LoginController login(links, session);
        const QDateTime when(QDate(2026, 3, 4), QTime(15, 16, 17));
        // Link "01" is the seeded link to the default account set.
        const auto r = login.login(QStringLiteral("01"), user, password, when);
        QCOMPARE(int(r.outcome), outcome);
        QCOMPARE(r.message, message);
        // After any refusal the session must stay logged out; the checks below apply only to a
        // login.
        if (r.outcome != LoginController::Outcome::LoggedIn) {
            QVERIFY(!session.isLoggedIn());
            return;
        }
        QCOMPARE(session.CurOperatorName, user);
        QCOMPARE(session.YeWuDate, when); // the time of day is kept
        // DBMode is 1 for a SQLite link; the server test below expects 2.
        QCOMPARE(session.DBMode, 1);
        QCOMPARE(session.DBPath, h.home.defaultAccountSet());
        if (user == u"王工") {
            QCOMPARE(session.CurOperatorCode, QStringLiteral("0101"));
            QCOMPARE(session.CurOperatorDept, QStringLiteral("销售部"));
            // 王工 has the role "系统管理员", which resolves to a role row, so the role code is filled
            // in.
            QVERIFY(!session.CurRoleCode.isEmpty());
        }
        if (user == u"李工")
            QVERIFY(session.CurRoleCode.isEmpty()); // no role, no role code
        // The link store remembers the last user who logged in.
        QCOMPARE(links.apps().LastUser, user);
        // After a login the controller holds the open connection to the account set.
        QVERIFY(login.database());
    }

    // Operators and roles share the table and may share a name: the operator's role is the role
    // of that name, never the operator, and the operator's own record is his, not the role's.
    void theRoleIsFoundWithinItsType_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("operatorCode");
        QTest::addColumn<QString>("roleCode");
        // 小王's role is "销售", a name that an operator and a role both carry; the role code must be
        // the role's, R002.
        QTest::newRow("role named like an operator") << "小王"
                                                     << "0201"
                                                     << "R002";
        // Logging in as "销售" must find the operator 0200, not the role, and his role "系统管理员" gives
        // R001.
        QTest::newRow("operator named like a role") << "销售"
                                                    << "0200"
                                                    << "R001";
    }
    void theRoleIsFoundWithinItsType()
    {
        QFETCH(QString, user);
        QFETCH(QString, operatorCode);
        QFETCH(QString, roleCode);
        if (TestDatabase::onPostgres())
            QSKIP("the default home is SQLite");
        Home h;
        {
            auto acc = h.account();
            // The operator comes first by entry and by code, where a lookup by name alone finds him.
            addOperator(*acc, QStringLiteral("0200"), QStringLiteral("销售"), QStringLiteral("操作员"), QString(), true,
                QStringLiteral("系统管理员"));
            // The role of the same name, added after the operator and with a higher code, so a
            // lookup by name alone would return the operator.
            addOperator(*acc, QStringLiteral("R002"), QStringLiteral("销售"), QStringLiteral("角色"), QString(), true);
            addOperator(*acc, QStringLiteral("0201"), QStringLiteral("小王"), QStringLiteral("操作员"), QString(), true,
                QStringLiteral("销售"));
        }
        LinkStore links(h.home);
        Session session;
        LoginController login(links, session);
        const auto r = login.login(QStringLiteral("01"), user, QString(), QDateTime::currentDateTime());
        QVERIFY2(r.outcome == LoginController::Outcome::LoggedIn, qPrintable(r.message));
        QCOMPARE(session.CurOperatorCode, operatorCode);
        QCOMPARE(session.CurRoleCode, roleCode);

        DataModule data;
        // takeDatabase hands the login's connection over to the data module.
        data.attach(login.takeDatabase(), session);
        // Exactly one row, the operator's, even though a role shares his name.
        QCOMPARE(data.operatorRecord()->recordCount(), 1);
        QCOMPARE(data.operatorRecord()->value(0, QStringLiteral("OperatorCode")).toString(), operatorCode);
    }

    void oldCipherTextBecomesAHash()
    {
        if (TestDatabase::onPostgres())
            QSKIP("the default home is SQLite");
        Home h;
        // A password as earlier versions stored it, in the old cipher form and not as a hash.
        const QString old = crypto::PasswordCipher::EncryptPassword(u"abc12345");
        {
            auto acc = h.account();
            Database& db = *acc;
            addOperator(db, QStringLiteral("0201"), QStringLiteral("老用户"), QStringLiteral("操作员"), old, true);
        }
        LinkStore links(h.home);
        Session session;
        LoginController login(links, session);
        // A wrong password is refused, and the stored value is not converted.
        QCOMPARE(
            int(login.login(QStringLiteral("01"), QStringLiteral("老用户"), QStringLiteral("wrong"), QDateTime::currentDateTime())
                    .outcome),
            int(LoginController::Outcome::BadPassword));
        QCOMPARE(h.account()
                     ->scalar(QStringLiteral("SELECT OperatorPassWord FROM DicOperator WHERE OperatorCode = '0201'"))
                     .toString(),
            old);
        // The correct password is accepted against the old form, and the stored value is replaced
        // with a hash during this login.
        QCOMPARE(int(login
                         .login(QStringLiteral("01"), QStringLiteral("老用户"), QStringLiteral("abc12345"),
                             QDateTime::currentDateTime())
                         .outcome),
            int(LoginController::Outcome::LoggedIn));
        const QString now = h.account()
                                ->scalar(QStringLiteral("SELECT OperatorPassWord FROM DicOperator WHERE OperatorCode = '0201'"))
                                .toString();
        QVERIFY(crypto::PasswordHash::isHash(now));
        QVERIFY(crypto::PasswordHash::verify(now, QStringLiteral("abc12345")));

        // The password change checks the old one and stores a new hash.
        auto acc = h.account();
        Database& db = *acc;
        // changePassword returns the message to show, or an empty string once it has stored the
        // new password; each call here breaks one rule: the two new passwords differ, the new one
        // equals the old, the old one is wrong.
        QCOMPARE(changePassword(db, session, QStringLiteral("abc12345"), QStringLiteral("n1"), QStringLiteral("n2")),
            QStringLiteral("新设密码与验证密码不一致，请重新输入！"));
        QCOMPARE(changePassword(db, session, QStringLiteral("abc12345"), QStringLiteral("abc12345"), QStringLiteral("abc12345")),
            QStringLiteral("新设密码与原始密码一致，请重新输入！"));
        QCOMPARE(changePassword(db, session, QStringLiteral("bad"), QStringLiteral("n1"), QStringLiteral("n1")),
            QStringLiteral("用户密码错误，请重新输入！"));
        QCOMPARE(changePassword(db, session, QStringLiteral("abc12345"), QStringLiteral("新密码"), QStringLiteral("新密码")),
            QString());
        // The changed password works at the next login.
        QCOMPARE(
            int(login
                    .login(QStringLiteral("01"), QStringLiteral("老用户"), QStringLiteral("新密码"), QDateTime::currentDateTime())
                    .outcome),
            int(LoginController::Outcome::LoggedIn));
    }

    // Every stored value of earlier versions replaced in one go, each checked against its old
    // form; a Chinese one, whose old form kept only the low bytes, matches no text any more
    // (neither the password nor another text with its low bytes) and is listed for a reset.
    void legacyValuesConvertedInOneGo()
    {
        // TestDatabase runs on whichever engine the test runs on, unlike the SQLite-only Home.
        TestDatabase t;
        Database& db = t.db();
        addOperator(db, QStringLiteral("0201"), QStringLiteral("甲"), QStringLiteral("操作员"),
            crypto::PasswordCipher::EncryptPassword(u"abc12345"), true);
        addOperator(db, QStringLiteral("0202"), QStringLiteral("乙"), QStringLiteral("操作员"),
            crypto::PasswordCipher::EncryptPassword(u"密码"), true);
        // A lowercased old form on a disabled operator is converted too, so neither letter case
        // nor OperatorEnabled keeps a row out.
        addOperator(db, QStringLiteral("0203"), QStringLiteral("丙"), QStringLiteral("操作员"),
            crypto::PasswordCipher::EncryptPassword(u"xyz").toLower(), false);
        // A value that is already a hash must be left exactly as it is.
        const QString hashed = crypto::PasswordHash::hash(QStringLiteral("kept"));
        addOperator(db, QStringLiteral("0204"), QStringLiteral("丁"), QStringLiteral("操作员"), hashed, true);
        Session session;
        // The log row is written under the session's operator code.
        session.CurOperatorCode = QStringLiteral("0001");
        session.CurOperatorName = QStringLiteral("Admin");

        const LegacyConversion done = convertLegacyPasswords(db, session);
        // Three rows had the old form (甲, 乙, 丙); 乙 is converted like the others and also listed
        // for a reset.
        QCOMPARE(done.converted, 3);
        QCOMPARE(done.toReset, QStringList{QStringLiteral("乙")});
        auto stored = [&](const char* code) {
            return db
                .scalar(QStringLiteral("SELECT OperatorPassWord FROM DicOperator WHERE OperatorCode = ?"),
                    {QString::fromLatin1(code)})
                .toString();
        };
        QVERIFY(crypto::PasswordHash::isHash(stored("0201")));
        QVERIFY(crypto::PasswordHash::verify(stored("0201"), QStringLiteral("abc12345")));
        // A near miss, one character short, must not verify.
        QVERIFY(!crypto::PasswordHash::verify(stored("0201"), QStringLiteral("abc1234")));
        QVERIFY(crypto::PasswordHash::verify(stored("0203"), QStringLiteral("xyz")));
        // Keeps only the low 8 bits of each character, as the old form did for Chinese text.
        QString lowBytes;
        for (const QChar c : QStringLiteral("密码"))
            lowBytes.append(QChar(char16_t(c.unicode() & 0xFF)));
        // Neither the real password, another text with the same low bytes, nor the low bytes
        // themselves may open 乙's converted value.
        for (const QString& typed : {QStringLiteral("密码"), QStringLiteral("仆码"), lowBytes})
            QVERIFY2(!crypto::PasswordHash::verify(stored("0202"), typed), qPrintable(typed));
        QCOMPARE(stored("0204"), hashed);
        // A single SysLog row under code S01M03 records the run, with the count and the names to
        // reset in its remark.
        const QString remark = db.scalar(QStringLiteral("SELECT LogRemark FROM SysLog WHERE LogACode = ? AND LogOCode = ?"),
                                     {QStringLiteral("S01M03"), QStringLiteral("0001")})
                                   .toString();
        QVERIFY2(remark.contains(QStringLiteral("3 个")) && remark.contains(QStringLiteral("乙")), qPrintable(remark));

        // Nothing left to do: no second log row.
        QCOMPARE(convertLegacyPasswords(db, session).converted, 0);
        QCOMPARE(
            db.scalar(QStringLiteral("SELECT count(*) FROM SysLog WHERE LogACode = ?"), {QStringLiteral("S01M03")}).toInt(), 1);
    }

    // The conversion runs when an administrator logs in, and only then.
    void anAdministratorsLoginConverts()
    {
        if (TestDatabase::onPostgres())
            QSKIP("the default home is SQLite");
        Home h;
        const QString old = crypto::PasswordCipher::EncryptPassword(u"abc12345");
        const QString chinese = crypto::PasswordCipher::EncryptPassword(u"密码");
        {
            auto acc = h.account();
            addOperator(*acc, QStringLiteral("0201"), QStringLiteral("老用户"), QStringLiteral("操作员"), old, true);
            addOperator(*acc, QStringLiteral("0202"), QStringLiteral("老用户二"), QStringLiteral("操作员"), chinese, true);
            addOperator(*acc, QStringLiteral("0203"), QStringLiteral("职员"), QStringLiteral("操作员"), QString(), true);
        }
        LinkStore links(h.home);
        Session session;
        LoginController login(links, session);
        // 职员 has no role, so his login is not an administrator's and must leave the old values
        // alone.
        const auto clerk = login.login(QStringLiteral("01"), QStringLiteral("职员"), QString(), QDateTime::currentDateTime());
        QCOMPARE(int(clerk.outcome), int(LoginController::Outcome::LoggedIn));
        QVERIFY(clerk.notice.isEmpty());
        QCOMPARE(h.account()
                     ->scalar(QStringLiteral("SELECT OperatorPassWord FROM DicOperator WHERE OperatorCode = '0201'"))
                     .toString(),
            old);

        // Admin's login runs the conversion, and its notice names the operators whose passwords
        // must be reset.
        const auto admin = login.login(QStringLiteral("01"), QStringLiteral("Admin"), QString(), QDateTime::currentDateTime());
        QCOMPARE(int(admin.outcome), int(LoginController::Outcome::LoggedIn));
        QVERIFY2(admin.notice.contains(QStringLiteral("老用户二")), qPrintable(admin.notice));
        // A plain search for 老用户 would match inside 老用户二, so the check looks for it as a list item
        // followed by the separator; 老用户 was converted and must not be listed.
        QVERIFY(!admin.notice.contains(QStringLiteral("老用户、")));
        QCOMPARE(int(login
                         .login(QStringLiteral("01"), QStringLiteral("老用户"), QStringLiteral("abc12345"),
                             QDateTime::currentDateTime())
                         .outcome),
            int(LoginController::Outcome::LoggedIn));
        // 老用户二's Chinese password was converted into a value that no text matches, so even the
        // right password is refused.
        QCOMPARE(
            int(login
                    .login(QStringLiteral("01"), QStringLiteral("老用户二"), QStringLiteral("密码"), QDateTime::currentDateTime())
                    .outcome),
            int(LoginController::Outcome::BadPassword));
    }

    void linksPasswordsAndUsers()
    {
        if (TestDatabase::onPostgres())
            QSKIP("the default home is SQLite");
        Home h;
        LinkStore links(h.home);
        // A copy of link "01"; its user list holds only "Admin" at first.
        LinkRow row = *links.link(QStringLiteral("01"));
        QCOMPARE(row.LinksOperator, QStringLiteral("Admin"));
        row.LinksSetPassWord = LinkStore::hashLinkPassword(QStringLiteral("Guard"));
        // The second argument is the code of the row to replace.
        links.save(row, row.LinksCode);
        QVERIFY(links.link(QStringLiteral("01"))->LinksSetPassWord != u"Guard"); // never in the clear
        QVERIFY(!links.checkLinkPassword(QStringLiteral("01"), QStringLiteral("guard"))); // exact, case-sensitive
        QVERIFY(links.checkLinkPassword(QStringLiteral("01"), QStringLiteral("Guard")));

        {
            auto acc = h.account();
            Database& db = *acc;
            addOperator(db, QStringLiteral("0005"), QStringLiteral("赵"), QStringLiteral("操作员"), QString(), true);
            addOperator(db, QStringLiteral("0003"), QStringLiteral("钱"), QStringLiteral("操作员"), QString(), true);
            addOperator(db, QStringLiteral("0004"), QStringLiteral("孙"), QStringLiteral("操作员"), QString(), false);
        }
        // Only enabled operators are listed, in code order and not in the order they were added: 赵
        // was added before 钱 but has the higher code, and the disabled 孙 is left out.
        QCOMPARE(links.refreshUsers(QStringLiteral("01")), (QStringList{"Admin", "钱", "赵"}));
        // The link stores the refreshed list as one comma-joined text.
        QCOMPARE(links.link(QStringLiteral("01"))->LinksOperator, QStringLiteral("Admin,钱,赵"));

        // A link whose account set is gone: refreshing fails and keeps the list.
        LinkRow lost{QStringLiteral("02"), QStringLiteral("丢失"), {}, QStringLiteral("SQLite"), {}, 0, QStringLiteral("gone.db"),
            {}, QStringLiteral("x")};
        links.save(lost);
        // The refresh throws, and the list stored for the link stays "x".
        QVERIFY_THROWS_EXCEPTION(DbError, links.refreshUsers(QStringLiteral("02")));
        QCOMPARE(links.link(QStringLiteral("02"))->LinksOperator, QStringLiteral("x"));
        QVERIFY(QFile::exists(h.home.databaseFolder() + QStringLiteral("/gone.db")) == false); // never created by a look
        links.remove(QStringLiteral("02"));
        // Only the seeded link "01" is left.
        QCOMPARE(links.links().size(), 1);

        // The skin is chosen by its display name, and selectedSkin() returns the style name behind
        // it.
        links.selectSkin(QStringLiteral("深色风格"));
        QCOMPARE(links.selectedSkin(), QStringLiteral("FusionDark"));
        int selected = 0;
        for (const SkinRow& s : links.skins())
            selected += s.SkinSelected == 0;
        QCOMPARE(selected, 1);
    }

    void loginToAServerAccountSet()
    {
        // Needs a real PostgreSQL server; TestDatabase provides an account set there.
        if (!TestDatabase::onPostgres())
            QSKIP("needs the PostgreSQL test server");
        TestDatabase t; // an account set on the server
        Home h;
        LinkStore links(h.home);
        const ConnectionInfo server = t.info();
        // The link carries the server's host, port, database and user but no password.
        LinkRow row{QStringLiteral("09"), QStringLiteral("服务器帐套"), {}, QStringLiteral("PostgreSQL"), server.host,
            server.port, server.database, server.user, {}};
        links.save(row);
        Session session;
        LoginController login(links, session);
        // Without the server password (and no password file) the login asks for it.
        const auto first = login.login(QStringLiteral("09"), QStringLiteral("Admin"), QString(), QDateTime::currentDateTime());
        // With no password known, the login asks for one instead of refusing outright.
        QCOMPARE(int(first.outcome), int(LoginController::Outcome::ServerPasswordNeeded));
        // A wrong one is asked for again.
        const auto wrong = login.login(QStringLiteral("09"), QStringLiteral("Admin"), QString(), QDateTime::currentDateTime(),
            server.password + QStringLiteral("x"));
        QCOMPARE(int(wrong.outcome), int(LoginController::Outcome::ServerPasswordNeeded));
        const auto r = login.login(
            QStringLiteral("09"), QStringLiteral("Admin"), QString(), QDateTime::currentDateTime(), server.password);
        QVERIFY2(r.outcome == LoginController::Outcome::LoggedIn, qPrintable(r.message));
        QCOMPARE(session.DBMode, 2);
        // For a server account set DBPath describes the server and database, not a file.
        QCOMPARE(session.DBPath, QStringLiteral("PostgreSQL \"%1\" (Data:%2)").arg(server.host, server.database));
        // Refreshing the users of a server link needs the server password as well.
        QCOMPARE(links.refreshUsers(QStringLiteral("09"), server.password), QStringList{QStringLiteral("Admin")});
        QVERIFY(links.link(QStringLiteral("09"))->LinksOperator == u"Admin");
        // Takes the connection away from the login and destroys it at once, closing it within the
        // test body.
        login.takeDatabase().reset();
    }
};

QTEST_GUILESS_MAIN(TestLogin)
#include "tst_login.moc"
