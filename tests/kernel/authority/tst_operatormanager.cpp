// The operator management tab's two pages without a screen: the states, a new operator saved
// with a password and rights, the rights of one holder not leaking into the next, a refused
// command, a failed save keeping what was typed, and the delete refusals.

#include "kernel/authority/AuthorityCheck.h"
#include "kernel/authority/OperatorManager.h"
#include "kernel/crypto/PasswordHash.h"
#include "kernel/db/Query.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestDatabase.h"

#include <QTest>

using namespace lumeno;
using namespace lumeno::authority;
using lumeno::test::ScriptedMessages;
using lumeno::test::TestDatabase;

// Each slot builds its own TestDatabase, so a saved operator or a failed save in one slot never
// reaches the next. The seeded data holds the operator Admin (0001) and one role, 系统管理员.
class TestOperatorManager : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newOperatorWithPasswordAndRights()
    {
        TestDatabase t;
        ScriptedMessages messages;
        QStringList checks;
        // The callback is asked with an authority code. Returning false lets the command proceed.
        // This one returns false and records every code it is asked.
        OperatorManager ops(
            t.db(), messages,
            [&](const QString& c) {
                checks << c;
                return false;
            },
            OperatorManager::Kind::Operator);
        ops.open();
        QCOMPARE(ops.list().recordCount(), 1); // Admin
        QVERIFY(!ops.isEditing());
        QVERIFY(ops.add());
        QVERIFY(ops.isEditing() && ops.isNew());
        // Opening asks nothing. `add()` asks exactly once, for S01M03A01.
        QCOMPARE(checks, QStringList{QStringLiteral("S01M03A01")});
        // With no code and no name the save fails but stays in edit mode, so the user can go on
        // typing.
        QVERIFY(!ops.save()); // code and name required
        QVERIFY(ops.isEditing());
        ops.list().setValue(ops.current(), QStringLiteral("OperatorCode"), QStringLiteral("0100"));
        ops.list().setValue(ops.current(), QStringLiteral("OperatorName"), QStringLiteral("陈会计"));
        ops.list().setValue(ops.current(), QStringLiteral("OperatorRole"), QStringLiteral("系统管理员"));
        // Only S01M01 is ticked here.
        ops.rights().setChecked(ops.rights().indexOfCode(QStringLiteral("S01M01")), true);
        // The password is stored as a hash: `verify` checks the stored value against the typed
        // text.
        QVERIFY(ops.save(QStringLiteral("口令123")));
        QCOMPARE(messages.lastText(), QStringLiteral("恭喜您，系统成功保存操作员及其权限！"));
        QVERIFY(!ops.isEditing());
        const QString stored = t.db()
                                   .scalar(QStringLiteral("SELECT OperatorPassWord FROM DicOperator WHERE OperatorCode = ?"),
                                       {QStringLiteral("0100")})
                                   .toString();
        QVERIFY(crypto::PasswordHash::verify(stored, QStringLiteral("口令123")));
        // A new operator is saved enabled without being asked to.
        QVERIFY(t.db()
                    .scalar(QStringLiteral("SELECT OperatorEnabled FROM DicOperator WHERE OperatorCode = ?"),
                        {QStringLiteral("0100")})
                    .toBool());
        const int catalogue = t.db().scalar(QStringLiteral("SELECT count(*) FROM DicAuthority")).toInt();
        // One rights row per catalogue entry, not just the ticked one: the save writes every row
        // of the tree.
        QCOMPARE(t.db()
                     .scalar(QStringLiteral("SELECT count(*) FROM DicAuthoritys WHERE UserCode = ?"), {QStringLiteral("0100")})
                     .toInt(),
            catalogue);

        // Editing without a new password keeps the stored one.
        QVERIFY(ops.edit());
        // `save()` with no arguments keeps the stored hash unchanged.
        QVERIFY(ops.save());
        QCOMPARE(t.db()
                     .scalar(QStringLiteral("SELECT OperatorPassWord FROM DicOperator WHERE OperatorCode = ?"),
                         {QStringLiteral("0100")})
                     .toString(),
            stored);
        // Asked to, it empties a forgotten password: the operator logs in with none.
        QVERIFY(ops.edit());
        // The second argument empties the stored password, even though the first argument is
        // empty.
        QVERIFY(ops.save(QString(), true));
        QCOMPARE(t.db()
                     .scalar(QStringLiteral("SELECT OperatorPassWord FROM DicOperator WHERE OperatorCode = ?"),
                         {QStringLiteral("0100")})
                     .toString(),
            QString());

        // Back on Admin: his own rows, not what the new operator's tree showed.
        ops.setCurrent(0);
        // Row 0 is Admin.
        QCOMPARE(ops.currentCode(), QStringLiteral("0001"));
        // State 1 means unchecked. The tree was reloaded from Admin's rows rather than keeping the
        // new operator's ticked S01M01.
        QCOMPARE(ops.rights().state(ops.rights().indexOfCode(QStringLiteral("S01M01"))), 1);
    }

    // A role manager whose check refuses only S01M03B01, the code that `add()` asks for roles.
    void refusalsAndCancel()
    {
        TestDatabase t;
        ScriptedMessages messages;
        OperatorManager roles(
            t.db(), messages, [](const QString& c) { return c == u"S01M03B01"; }, OperatorManager::Kind::Role);
        roles.open();
        QVERIFY(!roles.add()); // refused by its check
        QVERIFY(!roles.isEditing());

        // Editing asks a different code, which this callback does not refuse.
        QVERIFY(roles.edit());
        roles.list().setValue(roles.current(), QStringLiteral("OperatorRemark"), QStringLiteral("改了"));
        // `cancel()` drops the typed remark and leaves edit mode.
        roles.cancel();
        QVERIFY(!roles.isEditing());
        QVERIFY(roles.list().value(roles.current(), QStringLiteral("OperatorRemark")).toString() != u"改了");

        // The administrator role is named by Admin: refused with its message, nothing deleted.
        messages.answer(MessageButton::Ok);
        // The role is the one named by Admin, so removal is refused with the in-use message. The
        // role count stays 1.
        QVERIFY(!roles.remove());
        QCOMPARE(messages.lastText(), QStringLiteral("该角色已经被使用，不能删除！"));
        QCOMPARE(t.db()
                     .scalar(QStringLiteral("SELECT count(*) FROM DicOperator WHERE OperatorType = ?"), {QStringLiteral("角色")})
                     .toInt(),
            1);
        // The question answered with Cancel does nothing.
        QVERIFY(!roles.remove());
    }

    // Admin's code 0001 is reused to make the save fail on the database side.
    void aDuplicateCodeKeepsTheEdit()
    {
        TestDatabase t;
        ScriptedMessages messages;
        OperatorManager ops(
            t.db(), messages, [](const QString&) { return false; }, OperatorManager::Kind::Operator);
        ops.open();
        QVERIFY(ops.add());
        ops.list().setValue(ops.current(), QStringLiteral("OperatorCode"), QStringLiteral("0001")); // Admin's code
        ops.list().setValue(ops.current(), QStringLiteral("OperatorName"), QStringLiteral("重复"));
        QVERIFY(!ops.save());
        // The failure is reported as "保存失败：" followed by further text.
        QVERIFY(messages.lastText().startsWith(QStringLiteral("保存失败：")));
        QVERIFY(ops.isEditing());
        // Edit mode and the typed name survive the failure.
        QCOMPARE(ops.list().value(ops.current(), QStringLiteral("OperatorName")).toString(), QStringLiteral("重复"));
        // Admin has no rights rows of his own, so a count of 0 shows the failed save wrote no
        // rights under the duplicate code.
        QCOMPARE(t.db()
                     .scalar(QStringLiteral("SELECT count(*) FROM DicAuthoritys WHERE UserCode = ?"), {QStringLiteral("0001")})
                     .toInt(),
            0);
        // Changing only the code lets the same edit save.
        ops.list().setValue(ops.current(), QStringLiteral("OperatorCode"), QStringLiteral("0002"));
        QVERIFY(ops.save());
    }
};

QTEST_GUILESS_MAIN(TestOperatorManager)
#include "tst_operatormanager.moc"
