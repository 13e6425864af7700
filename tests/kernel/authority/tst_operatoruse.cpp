// Deleting operators and roles on the engine the test runs on: an operator whose name business
// tables still record stays (the first listed place tells how often), a role an operator still
// names stays, and a configured place is checked against the account set before it is used.

#include "kernel/authority/OperatorUse.h"
#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"
#include "tests/support/TestDatabase.h"

#include <QTest>

#include <memory>

using namespace lumeno;
using namespace lumeno::authority;
using lumeno::test::TestDatabase;

namespace {

// The use check is by operator name, not code. Every place row below records this name.
const QString kName = QStringLiteral("张三");

// Besides the DicOperator row, each holder gets one granted S01M01 rights row. This lets the tests
// see rights deleted along with their holder, or kept when the delete is refused.
void addHolder(db::Database& db, const QString& code, const QString& name, const QString& type, bool enabled = true,
    const QString& role = {})
{
    db.insert(QStringLiteral("DicOperator"),
        {{"OperatorCode", code}, {"OperatorName", name}, {"OperatorType", type}, {"OperatorEnabled", enabled},
            {"OperatorRole", role}});
    db.insert(QStringLiteral("DicAuthoritys"),
        {{"UserCode", code}, {"AuthorityID", "0101"}, {"AuthorityCode", "S01M01"}, {"Authoritied", 2}});
}

// The function-local counter keeps running across slots, even though each slot gets a new
// database. Every quote still gets a distinct QuoACode.
void addQuote(db::Database& db, const QString& maker, const QString& auditor)
{
    static int seq = 0;
    db.insert(QStringLiteral("TQuo"),
        {{"QuoACode", QStringLiteral("BJ-%1").arg(++seq)}, {"QuoFlag", "报价单"}, {"QuoMaker", maker}, {"Auditer", auditor}});
}

// Same numbering scheme as `addQuote`, with its own counter.
void addDispatch(db::Database& db, const QString& maker)
{
    static int seq = 0;
    db.insert(QStringLiteral("TSend"), {{"SendCode", QStringLiteral("JS-%1").arg(++seq)}, {"SendMaker", maker}});
}

// The table and condition are spliced into the SQL as text. Only the values are bound. Callers
// pass fixed literals.
int count(db::Database& db, const QString& table, const QString& where, const QVariantList& values)
{
    return db.scalar(QStringLiteral("SELECT count(*) FROM ") + table + QStringLiteral(" WHERE ") + where, values).toInt();
}

} // namespace

// `init` and `cleanup` build and drop a database for every slot. The quotes, dispatches and
// DicCOperator rows added by one case never reach the next.
class TestOperatorUse : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_t;

    db::Database& database() { return m_t->db(); }

private Q_SLOTS:
    void init() { m_t = std::make_unique<TestDatabase>(); }
    void cleanup() { m_t.reset(); }

    // `recordCount` is the count at the first place that has rows, not the total across all
    // places.
    void operatorUse_data()
    {
        QTest::addColumn<int>("quotesMade");
        QTest::addColumn<int>("quotesAudited");
        QTest::addColumn<int>("dispatchesMade");
        QTest::addColumn<QString>("message"); // empty: not in use
        QTest::addColumn<int>("recordCount");

        QTest::newRow("nowhere") << 0 << 0 << 0 << QString() << 0;
        QTest::newRow("maker of two quotes") << 2 << 0 << 0 << "该操作员在报价单或合同中作为制单员出现了2次，不能删除！" << 2;
        QTest::newRow("auditor of one quote") << 0 << 1 << 0 << "该操作员在报价单或合同中作为审核员出现了1次，不能删除！" << 1;
        QTest::newRow("maker of three dispatches") << 0 << 0 << 3 << "该操作员在货物寄送中作为制单人出现了3次，不能删除！" << 3;
        // Places are visited by table and field; the first with rows speaks.
        QTest::newRow("several places") << 2 << 1 << 3 << "该操作员在报价单或合同中作为审核员出现了1次，不能删除！" << 1;
    }

    void operatorUse()
    {
        QFETCH(int, quotesMade);
        QFETCH(int, quotesAudited);
        QFETCH(int, dispatchesMade);
        QFETCH(QString, message);
        QFETCH(int, recordCount);

        // Each loop adds rows in only one place, so every data row decides which place is reached
        // first.
        for (int i = 0; i < quotesMade; ++i)
            addQuote(database(), kName, QStringLiteral("李四"));
        for (int i = 0; i < quotesAudited; ++i)
            addQuote(database(), QStringLiteral("李四"), kName);
        for (int i = 0; i < dispatchesMade; ++i)
            addDispatch(database(), kName);
        // Present in every case, "nowhere" included. Its count of 0 there shows the name is
        // matched exactly, not as a prefix.
        addDispatch(database(), QStringLiteral("张三丰")); // another name, however alike

        const OperatorUse use = CheckOperatorUsed(database(), kName);
        QCOMPARE(use.inUse, !message.isEmpty());
        QCOMPARE(use.message, message);
        QCOMPARE(use.recordCount, recordCount);
    }

    // Each row is a configured place that either names no real table or column of the account set,
    // or carries SQL in its name.
    void placesAreCheckedBeforeUse_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::newRow("unknown table") << "TNoSuchTable"
                                       << "QuoMaker";
        QTest::newRow("unknown field") << "TQuo"
                                       << "NoSuchField";
        QTest::newRow("statement in the field") << "TQuo"
                                                << "QuoMaker = QuoMaker OR QuoMaker";
        QTest::newRow("statement in the table") << "TQuo; DELETE FROM TQuo; --"
                                                << "QuoMaker";
    }

    void placesAreCheckedBeforeUse()
    {
        QFETCH(QString, table);
        QFETCH(QString, field);
        // One quote exists, so a DELETE smuggled in through the place would show up as a missing
        // row.
        addQuote(database(), QStringLiteral("李四"), QStringLiteral("李四"));
        database().insert(QStringLiteral("DicCOperator"), {{"CTableName", table}, {"COperatorField", field}, {"CShowText", "x"}});
        QVERIFY_THROWS_EXCEPTION(db::DbError, CheckOperatorUsed(database(), kName));
        // The check threw and TQuo still holds its quote, so no text from the bad place ran.
        QCOMPARE(database().scalar(QStringLiteral("SELECT count(*) FROM TQuo")).toInt(), 1);
        // Nor is a holder deleted on an unchecked list of places.
        addHolder(database(), QStringLiteral("T01"), kName, QStringLiteral("操作员"));
        // `deleteOperator` runs the same place check first. It throws and leaves T01 in place.
        QVERIFY_THROWS_EXCEPTION(db::DbError, deleteOperator(database(), QStringLiteral("T01")));
        QCOMPARE(count(database(), QStringLiteral("DicOperator"), QStringLiteral("OperatorCode = ?"), {"T01"}), 1);
    }

    void deletingAnOperator()
    {
        addHolder(database(), QStringLiteral("T01"), kName, QStringLiteral("操作员"));
        addHolder(database(), QStringLiteral("T02"), QStringLiteral("李四"), QStringLiteral("操作员"));
        // A quote made by 张三 with an empty auditor, so only the maker place has a row.
        addQuote(database(), kName, QString());

        // A refusal returns the use result instead of throwing. It deletes neither the operator
        // row nor his rights row.
        const OperatorUse refused = deleteOperator(database(), QStringLiteral("T01"));
        QVERIFY(refused.inUse);
        QCOMPARE(refused.message, QStringLiteral("该操作员在报价单或合同中作为制单员出现了1次，不能删除！"));
        QCOMPARE(count(database(), QStringLiteral("DicOperator"), QStringLiteral("OperatorCode = ?"), {"T01"}), 1);
        QCOMPARE(count(database(), QStringLiteral("DicAuthoritys"), QStringLiteral("UserCode = ?"), {"T01"}), 1);

        // A refusal inside the caller's transaction leaves that transaction usable.
        {
            // The refused delete runs inside an open transaction. The insert after it still
            // commits, which the count of 1 confirms.
            db::Transaction outer(database());
            QVERIFY(deleteOperator(database(), QStringLiteral("T01")).inUse);
            addDispatch(database(), QStringLiteral("李四"));
            outer.commit();
        }
        QCOMPARE(count(database(), QStringLiteral("TSend"), QStringLiteral("SendMaker = ?"), {"李四"}), 1);

        database().exec(QStringLiteral("DELETE FROM TQuo"));
        // With the quotes gone, the delete removes T01 and his rights, and leaves T02's rights.
        QVERIFY(!deleteOperator(database(), QStringLiteral("T01")).inUse);
        QCOMPARE(count(database(), QStringLiteral("DicOperator"), QStringLiteral("OperatorCode = ?"), {"T01"}), 0);
        QCOMPARE(count(database(), QStringLiteral("DicAuthoritys"), QStringLiteral("UserCode = ?"), {"T01"}), 0);
        QCOMPARE(count(database(), QStringLiteral("DicAuthoritys"), QStringLiteral("UserCode = ?"), {"T02"}), 1);

        // A code that no longer exists throws rather than returning a result. So does a role code
        // passed as an operator.
        QVERIFY_THROWS_EXCEPTION(db::DbError, deleteOperator(database(), QStringLiteral("T01"))); // gone
        QVERIFY_THROWS_EXCEPTION(db::DbError, deleteOperator(database(), QStringLiteral("R001"))); // a role
    }

    void deletingARole()
    {
        addHolder(database(), QStringLiteral("R9"), QStringLiteral("销售角色"), QStringLiteral("角色"));
        // Named by a disabled operator is still named.
        addHolder(database(), QStringLiteral("T01"), kName, QStringLiteral("操作员"), false, QStringLiteral("销售角色"));

        // The holding operator is disabled, yet the role still counts as used. Neither the role
        // row nor its rights row is deleted.
        const OperatorUse refused = deleteRole(database(), QStringLiteral("R9"));
        QVERIFY(refused.inUse);
        QCOMPARE(refused.message, QStringLiteral("该角色已经被使用，不能删除！"));
        QCOMPARE(count(database(), QStringLiteral("DicOperator"), QStringLiteral("OperatorCode = ?"), {"R9"}), 1);
        QCOMPARE(count(database(), QStringLiteral("DicAuthoritys"), QStringLiteral("UserCode = ?"), {"R9"}), 1);

        // Clearing the operator's role name is what frees the role.
        database().exec(QStringLiteral("UPDATE DicOperator SET OperatorRole = ? WHERE OperatorCode = ?"), {QString(), "T01"});
        // `CheckRoleUsed` takes the role's name, while `deleteRole` takes its code.
        QVERIFY(!CheckRoleUsed(database(), QStringLiteral("销售角色")).inUse);
        QVERIFY(!deleteRole(database(), QStringLiteral("R9")).inUse);
        QCOMPARE(count(database(), QStringLiteral("DicOperator"), QStringLiteral("OperatorCode = ?"), {"R9"}), 0);
        QCOMPARE(count(database(), QStringLiteral("DicAuthoritys"), QStringLiteral("UserCode = ?"), {"R9"}), 0);
        // Deleting the role leaves the rights of the operator who once named it.
        QCOMPARE(count(database(), QStringLiteral("DicAuthoritys"), QStringLiteral("UserCode = ?"), {"T01"}), 1);
        // An operator code passed to `deleteRole` throws.
        QVERIFY_THROWS_EXCEPTION(db::DbError, deleteRole(database(), QStringLiteral("T01"))); // an operator
    }

    void rolesOnOffer()
    {
        addHolder(database(), QStringLiteral("R9"), QStringLiteral("销售角色"), QStringLiteral("角色"));
        addHolder(database(), QStringLiteral("R8"), QStringLiteral("停用角色"), QStringLiteral("角色"), false);
        addHolder(database(), QStringLiteral("R7"), QStringLiteral("不是角色"), QStringLiteral("操作员"));
        // The disabled role R8 and the operator R7 are left out. The seeded role comes first,
        // matching the code order R001 before R9.
        QCOMPARE(enabledRoleNames(database()), (QStringList{"系统管理员", "销售角色"}));
    }
};

QTEST_GUILESS_MAIN(TestOperatorUse)
#include "tst_operatoruse.moc"
