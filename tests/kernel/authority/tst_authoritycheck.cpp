// The authority check on the engine the test runs on: who holds a right (the operator's own
// rows and his role's add up; checked and partly checked grant), what a logged check shows or
// writes, what a silent one leaves alone, and that nothing about rights is remembered.

#include "kernel/authority/AuthorityCheck.h"
#include "kernel/authority/AuthorityCodes.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Query.h"
#include "kernel/session/Session.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestDatabase.h"

#include <QTest>

#include <memory>

using namespace lumeno;
using namespace lumeno::authority;
using lumeno::test::ScriptedMessages;
using lumeno::test::TestDatabase;

namespace {

const QString kCode = QStringLiteral("S01M05A");
const QString kCodeId = QStringLiteral("010501");

int logRows(db::Database& db)
{
    return db.scalar(QStringLiteral("SELECT count(*) FROM SysLog")).toInt();
}

void addHolder(db::Database& db, const QString& code, const QString& name, const QString& type, bool enabled = true,
    const QString& role = {})
{
    db.insert(QStringLiteral("DicOperator"),
        {{"OperatorCode", code}, {"OperatorName", name}, {"OperatorType", type}, {"OperatorEnabled", enabled},
            {"OperatorRole", role}, {"OperatorDept", QStringLiteral("销售部")}});
}

void grant(db::Database& db, const QString& holder, int state, const QString& code = kCode, const QString& id = kCodeId)
{
    db.insert(QStringLiteral("DicAuthoritys"),
        {{"UserCode", holder}, {"AuthorityID", id}, {"AuthorityCode", code}, {"AuthorityName", QStringLiteral("帐套属性")},
            {"Authoritied", state}});
}

} // namespace

class TestAuthorityCheck : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_t;
    ScriptedMessages m_messages;
    Session m_session;

    db::Database& database() { return m_t->db(); }

private Q_SLOTS:
    void initTestCase() { m_t = std::make_unique<TestDatabase>(); }
    void cleanupTestCase() { m_t.reset(); }

    void init()
    {
        m_messages.clear();
        m_session = Session();
        m_session.CurOperatorCode = QStringLiteral("T01");
        m_session.CurOperatorName = QStringLiteral("张三");
        m_session.CurOperatorDept = QStringLiteral("销售部");
        m_session.CurRoleCode = QStringLiteral("R9");
    }

    void cleanup()
    {
        const QVariantList test{QStringLiteral("T01"), QStringLiteral("T02"), QStringLiteral("R9"), QStringLiteral("")};
        database().exec(QStringLiteral("DELETE FROM DicAuthoritys WHERE UserCode IN (?, ?, ?, ?)"), test);
        database().exec(QStringLiteral("DELETE FROM DicOperator WHERE OperatorCode IN (?, ?, ?, ?)"), test);
        database().exec(QStringLiteral("DELETE FROM SysLog"));
    }

    void whoHoldsARight_data()
    {
        QTest::addColumn<int>("operatorState"); // 0: no row for the operator
        QTest::addColumn<int>("roleState"); // 0: no row for the role
        QTest::addColumn<bool>("hasRole");
        QTest::addColumn<bool>("roleEnabled");
        QTest::addColumn<bool>("granted");

        QTest::newRow("no row for either") << 0 << 0 << true << true << false;
        QTest::newRow("operator checked") << 2 << 0 << true << true << true;
        QTest::newRow("operator partly checked") << 3 << 0 << true << true << true;
        QTest::newRow("operator unchecked") << 1 << 0 << true << true << false;
        QTest::newRow("operator without, role checked") << 0 << 2 << true << true << true;
        QTest::newRow("operator unchecked, role partly checked") << 1 << 3 << true << true << true;
        QTest::newRow("operator checked, role unchecked") << 2 << 1 << true << true << true;
        QTest::newRow("both unchecked") << 1 << 1 << true << true << false;
        // Enabling governs the role lists and logging in, not the rights a role carries.
        QTest::newRow("disabled role still grants") << 0 << 2 << true << false << true;
        // The empty role code of an operator without a role names no holder, even a row with
        // an empty holder code.
        QTest::newRow("no role, a row without holder") << 0 << 2 << false << true << false;
    }

    void whoHoldsARight()
    {
        QFETCH(int, operatorState);
        QFETCH(int, roleState);
        QFETCH(bool, hasRole);
        QFETCH(bool, roleEnabled);
        QFETCH(bool, granted);

        const QString role = hasRole ? QStringLiteral("R9") : QString();
        addHolder(database(), QStringLiteral("R9"), QStringLiteral("销售角色"), QStringLiteral("角色"), roleEnabled);
        addHolder(database(), QStringLiteral("T01"), m_session.CurOperatorName, QStringLiteral("操作员"), true,
            hasRole ? QStringLiteral("销售角色") : QString());
        addHolder(database(), QStringLiteral("T02"), QStringLiteral("李四"), QStringLiteral("操作员"));
        m_session.CurRoleCode = role;
        if (operatorState)
            grant(database(), QStringLiteral("T01"), operatorState);
        if (roleState)
            grant(database(), hasRole ? role : QStringLiteral(""), roleState); // "": a row without holder
        grant(database(), QStringLiteral("T02"), 2); // another operator's right never counts
        grant(database(), QStringLiteral("T01"), 2, QStringLiteral("S01M05B"), QStringLiteral("010502")); // nor another code

        AuthorityCheck check(database(), m_session, m_messages);
        // Silent: answers and leaves no trace.
        QCOMPARE(check.NoAuthority(kCode, false), !granted);
        QCOMPARE(check.holds(kCode), granted);
        QCOMPARE(logRows(database()), 0);
        QVERIFY(m_messages.shown().isEmpty());

        // Logged: a grant writes exactly one row and shows nothing; a refusal shows the denial
        // and writes nothing.
        QCOMPARE(check.NoAuthority(kCode, true), !granted);
        QCOMPARE(logRows(database()), granted ? 1 : 0);
        if (granted) {
            QVERIFY(m_messages.shown().isEmpty());
        } else {
            QCOMPARE(m_messages.shown().size(), 1);
            const MessageRequest& box = m_messages.shown().first();
            QCOMPARE(box.text, QStringLiteral("您没有该操作权限，请联系管理员！"));
            QCOMPARE(box.title, QStringLiteral("提示"));
            QCOMPARE(box.icon, MessageIcon::Information);
            QCOMPARE(box.buttons, int(MessageButton::Ok));
        }
    }

    void grantedLogRowRecordsWhoWhatAndWhen()
    {
        grant(database(), QStringLiteral("T01"), 2);
        AuthorityCheck check(database(), m_session, m_messages);
        const QDateTime fixed(QDate(2026, 3, 9), QTime(23, 59, 58));
        check.setClock([&] { return fixed; });
        QVERIFY(!check.NoAuthority(kCode));

        db::Query q(database(), QStringLiteral("SELECT LogDate, LogOCode, LogOName, LogODept, LogACode FROM SysLog"));
        q.exec();
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toDateTime(), fixed);
        QCOMPARE(q.value(1).toString(), QStringLiteral("T01"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("张三"));
        QCOMPARE(q.value(3).toString(), QStringLiteral("销售部"));
        QCOMPARE(q.value(4).toString(), kCode);
        QVERIFY(!q.next());

        // Without a fixed clock the row carries the moment of the check, in whole seconds.
        const QDateTime before = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
        QVERIFY(!NoAuthority(database(), m_session, m_messages, kCode, true));
        const QDateTime after = QDateTime::currentDateTime();
        const QDateTime written
            = database().scalar(QStringLiteral("SELECT LogDate FROM SysLog WHERE LogDate <> ?"), {fixed}).toDateTime();
        QVERIFY2(written >= before && written <= after, qPrintable(written.toString(Qt::ISODate)));
        QCOMPARE(written.time().msec(), 0);
    }

    void nothingIsRemembered()
    {
        AuthorityCheck check(database(), m_session, m_messages);
        QVERIFY(!check.holds(kCode));
        grant(database(), QStringLiteral("R9"), 2);
        QVERIFY(check.holds(kCode)); // saved rights count at the next check
        database().exec(QStringLiteral("UPDATE DicAuthoritys SET Authoritied = ? WHERE UserCode = ?"), {1, QStringLiteral("R9")});
        QVERIFY(!check.holds(kCode));

        // A change of operator counts at once: the checker reads the session at every check.
        grant(database(), QStringLiteral("T02"), 3);
        m_session.CurOperatorCode = QStringLiteral("T02");
        QVERIFY(check.holds(kCode));
        m_session.clearLogin();
        QVERIFY(!check.holds(kCode));
    }

    void aReopenedDatabaseIsCheckedAnew()
    {
        grant(database(), QStringLiteral("T01"), 2);
        {
            AuthorityCheck check(database(), m_session, m_messages);
            QVERIFY(check.holds(kCode));
            database().close();
            QVERIFY_THROWS_EXCEPTION(lumeno::db::DbError, check.holds(kCode));
            database().open();
            QVERIFY(!check.NoAuthority(kCode, true));
            QCOMPARE(logRows(database()), 1);
            database().close();
        } // the checker outlives the connection it prepared its statements on
        database().open();
        QCOMPARE(logRows(database()), 1);
    }

    void emptyCodesGuardNothing()
    {
        // The administrator role holds every catalogue row, including the grouping rows that
        // carry no code: an empty code must still not pass.
        Session admin;
        admin.CurOperatorCode = QStringLiteral("0001");
        admin.CurOperatorName = QStringLiteral("Admin");
        admin.CurRoleCode = QStringLiteral("R001");
        AuthorityCheck check(database(), admin, m_messages);
        QVERIFY(check.NoAuthority(QString(), true));
        QCOMPARE(m_messages.lastText(), QStringLiteral("您没有该操作权限，请联系管理员！"));
        QCOMPARE(logRows(database()), 0);
    }

    void theSeededAdministratorHoldsEveryCode()
    {
        Session admin;
        admin.CurOperatorCode = QStringLiteral("0001");
        admin.CurOperatorName = QStringLiteral("Admin");
        admin.CurRoleCode = QStringLiteral("R001");
        AuthorityCheck check(database(), admin, m_messages);
        QStringList refused;
        for (std::string_view c : kAuthorityCodes) {
            const QString code = QString::fromLatin1(c.data(), qsizetype(c.size()));
            if (!check.holds(code))
                refused << code;
        }
        QCOMPARE(refused, QStringList());
        // Admin's own rows: none; without his role he holds nothing.
        admin.CurRoleCode.clear();
        QVERIFY(!check.holds(QStringLiteral("S01M01")));
    }
};

QTEST_GUILESS_MAIN(TestAuthorityCheck)
#include "tst_authoritycheck.moc"
