// The configuration store and the lookups on the engine the test runs on: settings round
// trips by code (booleans stored as the engine's booleans), missing codes, setters that fail
// by their result, saves of several settings that hold whole or not at all, hints and their
// rotation, and the list fillers' items, keys and orders.

#include "kernel/config/ConfigStore.h"
#include "kernel/config/Lookups.h"
#include "kernel/config/TipsRotator.h"
#include "kernel/db/DbError.h"
#include "tests/support/TestDatabase.h"

#include <QTest>

using namespace lumeno::config;
using namespace lumeno::db;
using lumeno::test::TestDatabase;

namespace {

const QString kYes = QStringLiteral("Y01QP001"); // seeded true
const QString kNo = QStringLiteral("S01QP002"); // seeded false
const QString kLen = QStringLiteral("G01QP004"); // seeded 5
// The seeded text of this setting contains QuosPrice.
const QString kFormula = QStringLiteral("Y01QP003");
// No SysConfig row carries this code.
const QString kMissing = QStringLiteral("Z99QP999");

// The boolean is passed as a bound value, so the engine compares it with its own boolean type. A
// count of 1 shows the row was stored as that type, not as text.
int storedAs(Database& db, const QString& code, bool value)
{
    return db.scalar(QStringLiteral("SELECT count(*) FROM SysConfig WHERE ConfigCode = ? AND ConfigValue = ?"), {code, value})
        .toInt();
}

// Makes the database refuse any change of one setting's row, as a lost connection or a
// locked row would refuse it half way through a save.
void refuseUpdatesOf(Database& db, const QString& code)
{
    // SQLite aborts the UPDATE from a trigger through RAISE(ABORT).
    if (db.engine() == Engine::SQLite) {
        db.exec(QStringLiteral("CREATE TRIGGER refuse_setting BEFORE UPDATE ON SysConfig WHEN OLD.ConfigCode = '%1' "
                               "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END")
                    .arg(code));
        return;
    }
    // PostgreSQL triggers need a plpgsql function to raise the error; the trigger only fires for
    // the row of the given code.
    db.exec(QStringLiteral("CREATE FUNCTION refuse_setting() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused by the "
                           "test'; END $$ LANGUAGE plpgsql"));
    db.exec(QStringLiteral("CREATE TRIGGER refuse_setting BEFORE UPDATE ON SysConfig FOR EACH ROW WHEN (OLD.ConfigCode = "
                           "'%1') EXECUTE FUNCTION refuse_setting()")
                .arg(code));
}

// The four settings the multi-setting save writes besides the failing one. The defaulted ==
// compares every field, so one check covers all four.
struct Snapshot {
    bool navigation;
    QString formula;
    int length;
    QString lastFormula;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(Database& db)
{
    // Each field is read through the public getters, the same way the code under test reads
    // settings.
    return {GetConfigValue(db, kNo), GetConfigText(db, kFormula), GetConfigInt(db, kLen),
        GetConfigText(db, QStringLiteral("Y02QP005"))};
}

} // namespace

// Each test builds its own TestDatabase, so no init or cleanup slots are needed.
class TestConfig : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void seededSettingsRead()
    {
        TestDatabase t;
        QCOMPARE(GetConfigValue(t.db(), kYes), true);
        QCOMPARE(GetConfigValue(t.db(), kNo), false);
        QCOMPARE(GetConfigInt(t.db(), kLen), 5);
        QVERIFY(GetConfigText(t.db(), kFormula).contains(QStringLiteral("QuosPrice")));
    }

    void booleansRoundTrip()
    {
        TestDatabase t;
        Database& db = t.db();
        QVERIFY(SetConfigValue(db, kNo, true));
        QCOMPARE(GetConfigValue(db, kNo), true);
        QCOMPARE(storedAs(db, kNo, true), 1); // the engine's own boolean (1 / true), not a text
        QVERIFY(SetConfigValue(db, kNo, false));
        QCOMPARE(GetConfigValue(db, kNo), false);
        QCOMPARE(storedAs(db, kNo, false), 1);
        // Only the row of that code changes.
        QCOMPARE(GetConfigValue(db, kYes), true);
        // kYes still read true after the two writes to kNo, and only now changes.
        QVERIFY(SetConfigValue(db, kYes, false));
        QCOMPARE(GetConfigValue(db, kYes), false);
    }

    void integersAndTextsRoundTrip()
    {
        TestDatabase t;
        Database& db = t.db();
        // Zero, a negative number and the largest int must all come back unchanged.
        for (int v : {7, 0, -3, 2147483647}) {
            QVERIFY(SetConfigInt(db, kLen, v));
            QCOMPARE(GetConfigInt(db, kLen), v);
        }
        // A SQL comment marker, single quotes and CJK text round-trip as they are, so the value is
        // stored as a plain value.
        const QString formula = QStringLiteral("SUM(QuosPrice*QuosNumber) -- 'quoted' 单价");
        QVERIFY(SetConfigText(db, kFormula, formula));
        QCOMPARE(GetConfigText(db, kFormula), formula);
        // An empty text reads back as an empty string.
        QVERIFY(SetConfigText(db, kFormula, QString()));
        QCOMPARE(GetConfigText(db, kFormula), QString());
        // The integer column of a check-box row stays as it was (null reads 0).
        QCOMPARE(GetConfigInt(db, kYes), 0);
    }

    void missingCodesReadEmpty()
    {
        TestDatabase t;
        QCOMPARE(GetConfigText(t.db(), kMissing), QString());
        QCOMPARE(GetConfigInt(t.db(), kMissing), 0);
        QCOMPARE(GetConfigValue(t.db(), kMissing), false);
        // Null values read as the empty value of their type.
        t.db().insert(QStringLiteral("SysConfig"), {{"ConfigCode", "Z01QP001"}});
        QCOMPARE(GetConfigText(t.db(), QStringLiteral("Z01QP001")), QString());
        QCOMPARE(GetConfigInt(t.db(), QStringLiteral("Z01QP001")), 0);
        QCOMPARE(GetConfigValue(t.db(), QStringLiteral("Z01QP001")), false);
    }

    void settersFailByTheirResult()
    {
        TestDatabase t;
        Database& db = t.db();
        // No row has the code: nothing is written, and no row appears.
        QVERIFY(!SetConfigText(db, kMissing, QStringLiteral("x")));
        QVERIFY(!SetConfigInt(db, kMissing, 1));
        QVERIFY(!SetConfigValue(db, kMissing, true));
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM SysConfig WHERE ConfigCode = ?"), {kMissing}).toInt(), 0);

        // A database error is swallowed and answered with false.
        TestDatabase empty(TestDatabase::Content::Empty);
        QVERIFY(!SetConfigText(empty.db(), kFormula, QStringLiteral("x")));
        QVERIFY(!SetConfigInt(empty.db(), kLen, 6));
        QVERIFY(!SetConfigValue(empty.db(), kYes, true));
    }

    // A save of several settings fails at one of them after others were written: none of it
    // stays, and the failure names the setting.
    void aSaveHoldsWholeOrNotAtAll_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<bool>("refusedByTheDatabase");
        // Y02QP003 is refused by the trigger from refuseUpdatesOf.
        QTest::newRow("the database refuses a row") << QStringLiteral("Y02QP003") << true;
        // A code without a row also fails the whole save, although the single setters only return
        // false for it.
        QTest::newRow("a code without a row") << kMissing << false;
    }

    void aSaveHoldsWholeOrNotAtAll()
    {
        QFETCH(QString, failing);
        QFETCH(bool, refusedByTheDatabase);
        TestDatabase t;
        Database& db = t.db();
        if (refusedByTheDatabase)
            refuseUpdatesOf(db, failing);
        const Snapshot before = snapshot(db);
        using C = ConfigWrite::Column;
        // The failing write is fourth, so three writes have gone through before it and one comes
        // after.
        const QList<ConfigWrite> writes
            = {{kNo, C::Value, true}, {kFormula, C::Text, QStringLiteral("SUM(QuosPrice)")}, {kLen, C::Int, 9},
                {failing, C::Text, QStringLiteral("x")}, {QStringLiteral("Y02QP005"), C::Text, QStringLiteral("0")}};
        try {
            SaveConfig(db, writes);
            QFAIL("the save should have failed");
        } catch (const DbError& e) {
            // The message must name the failing code; otherwise QVERIFY2 prints the message.
            QVERIFY2(e.message().contains(failing), qPrintable(e.message()));
        }
        // After the failure no transaction is left open on the connection.
        QVERIFY(!db.inTransaction());
        // The three writes before the failure were undone, and the one after it never happened.
        QVERIFY(snapshot(db) == before);

        // Without the failing setting the same save holds, every setting of it.
        QList<ConfigWrite> good = writes;
        // Index 3 is the failing write.
        good.removeAt(3);
        SaveConfig(db, good);
        const Snapshot after = snapshot(db);
        // navigation holds kNo, which the save set to true.
        QCOMPARE(after.navigation, true);
        QCOMPARE(after.formula, QStringLiteral("SUM(QuosPrice)"));
        QCOMPARE(after.length, 9);
        QCOMPARE(after.lastFormula, QStringLiteral("0"));
    }

    void recordExists()
    {
        TestDatabase t;
        QVERIFY(RecordExists(t.db(), QStringLiteral("DicOperator"), QStringLiteral("OperatorName"), QStringLiteral("Admin")));
        // The quote and comment marker are taken as part of the value, so nothing matches.
        QVERIFY(!RecordExists(t.db(), QStringLiteral("DicOperator"), QStringLiteral("OperatorName"), QStringLiteral("admin'--")));
        // Lowercase table and field names are accepted, and the value may be an integer.
        QVERIFY(RecordExists(t.db(), QStringLiteral("dicbill"), QStringLiteral("billid"), 2));
        QVERIFY_THROWS_EXCEPTION(DbError, RecordExists(t.db(), QStringLiteral("NoSuchTable"), QStringLiteral("X"), 1));
        // A field given as an expression instead of a column name throws DbError.
        QVERIFY_THROWS_EXCEPTION(
            DbError, RecordExists(t.db(), QStringLiteral("DicBill"), QStringLiteral("BillID=BillID OR 1"), 1));
    }

    void tipsOfAGroupInEntryOrder()
    {
        TestDatabase t;
        const QStringList type = GetTipsList(t.db(), QStringLiteral("Type"));
        // The seeded group Type has three tips, in the order they were entered.
        QCOMPARE(type.size(), 3);
        QVERIFY(type.first().startsWith(QStringLiteral("点击“新建”")));
        QVERIFY(type.last().startsWith(QStringLiteral("每一级最多")));
        // An unknown group gives an empty list, not an error.
        QCOMPARE(GetTipsList(t.db(), QStringLiteral("NoSuchGroup")), QStringList());
    }

    void tipsRotateAndWrap()
    {
        TipsRotator r(QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        QStringList shown;
        for (int i = 0; i < 7; ++i)
            shown << r.tick().value();
        // Seven ticks over three tips wrap after the third: a b c a b c a.
        QCOMPARE(shown, (QStringList{"a", "b", "c", "a", "b", "c", "a"}));
        // setTips starts over with the new list; a single tip repeats on every tick.
        r.setTips({QStringLiteral("x")});
        QCOMPARE(r.tick().value(), QStringLiteral("x"));
        QCOMPARE(r.tick().value(), QStringLiteral("x"));

        TipsRotator none;
        // With no tips, tick returns no value.
        QVERIFY(!none.tick().has_value()); // the label stays as it is

        TestDatabase t;
        // load fills the rotator from the tips of one group, and its first tick gives the first
        // tip.
        TipsRotator loaded = TipsRotator::load(t.db(), QStringLiteral("Other"));
        QCOMPARE(loaded.tips().size(), 3);
        QCOMPARE(loaded.tick().value(), loaded.tips().first());
        QVERIFY(!TipsRotator::load(t.db(), QStringLiteral("NoSuchGroup")).tick().has_value());
    }

    void otherComboWithAndWithoutKeys()
    {
        TestDatabase t;
        Database& db = t.db();
        // Entry order, not alphabetical order.
        for (const char* name : {"zeta", "alpha", "mu"})
            db.insert(QStringLiteral("DicOther"), {{"OtherType", "测试字典"}, {"OtherName", QString::fromUtf8(name)}});
        db.insert(QStringLiteral("DicOther"), {{"OtherType", "别的字典"}, {"OtherName", "other"}});

        const ComboItems plain = FillOtherCombo(db, QStringLiteral("测试字典"), false);
        // The list starts with an empty item; without keys the key list is empty.
        QCOMPARE(plain.items, (QStringList{"", "zeta", "alpha", "mu"}));
        QCOMPARE(plain.keys, QStringList());
        const ComboItems keyed = FillOtherCombo(db, QStringLiteral("测试字典"), true);
        QCOMPARE(keyed.items, (QStringList{"", "zeta", "alpha", "mu"}));
        // With keys, each key is the item's own name, the empty first item included.
        QCOMPARE(keyed.keys, keyed.items);

        const ComboItems empty = FillOtherCombo(db, QStringLiteral("没有的字典"), true);
        // An unknown dictionary still gives the leading empty item, with an empty key when keys
        // are asked for.
        QCOMPARE(empty.items, QStringList{QString()});
        QCOMPARE(empty.keys, QStringList{QString()});

        // A seeded dictionary, in seed order.
        const ComboItems dept = FillOtherCombo(db, QStringLiteral("部门资料"), false);
        QCOMPARE(dept.items.value(0), QString());
        QCOMPARE(dept.items.value(1), QStringLiteral("总经理室"));
        QCOMPARE(dept.items.value(2), QStringLiteral("销售部"));
    }

    void operatorComboListsEnabledOperators()
    {
        TestDatabase t;
        Database& db = t.db();
        db.insert(QStringLiteral("DicOperator"),
            {{"OperatorCode", "0003"}, {"OperatorName", "王五"}, {"OperatorType", "操作员"}, {"OperatorEnabled", true}});
        db.insert(QStringLiteral("DicOperator"),
            {{"OperatorCode", "0002"}, {"OperatorName", "李四"}, {"OperatorType", "操作员"}, {"OperatorEnabled", true}});
        db.insert(QStringLiteral("DicOperator"),
            {{"OperatorCode", "0004"}, {"OperatorName", "停用"}, {"OperatorType", "操作员"}, {"OperatorEnabled", false}});
        db.insert(QStringLiteral("DicOperator"),
            {{"OperatorCode", "R002"}, {"OperatorName", "销售角色"}, {"OperatorType", "角色"}, {"OperatorEnabled", true}});

        const ComboItems keyed = FillOperatorCombo(db, true);
        // Sorted by operator code, not by entry order: 0002 comes before 0003 although inserted
        // later. The disabled 0004 and the role R002 are left out.
        QCOMPARE(keyed.items, (QStringList{"", "Admin", "李四", "王五"}));
        QCOMPARE(keyed.keys, keyed.items);
        const ComboItems plain = FillOperatorCombo(db, false);
        QCOMPARE(plain.items, keyed.items);
        // Without keys the items stay the same and the key list is empty.
        QVERIFY(plain.keys.isEmpty());
    }

    void distinctComboIsOrderedWithoutEmptyFirst()
    {
        TestDatabase t;
        Database& db = t.db();
        int n = 0;
        // Duplicates and a null unit are inserted to show they are merged and dropped.
        for (const char* unit : std::initializer_list<const char*>{"pcs", "box", "pcs", nullptr, "box", "m"})
            db.insert(QStringLiteral("TGoods"),
                {{"GoodsCode", QStringLiteral("G%1").arg(++n)}, {"GoodsName", QStringLiteral("goods %1").arg(n)},
                    {"GoodsUnits", unit ? QVariant(QString::fromUtf8(unit)) : QVariant()}});
        const ComboItems units = FillDistinctCombo(db, QStringLiteral("TGoods"), QStringLiteral("GoodsUnits"));
        // Sorted, each value once, no null and no leading empty item, unlike the other fillers.
        QCOMPARE(units.items, (QStringList{"box", "m", "pcs"}));
        QVERIFY(units.keys.isEmpty());

        // Numbers by value, not by text.
        const ComboItems ids = FillDistinctCombo(db, QStringLiteral("DicBill"), QStringLiteral("BillID"));
        QCOMPARE(ids.items.size(), 15);
        // Index 1 holding "2" shows numeric order; text order would put "10" there.
        QCOMPARE(ids.items.value(0), QStringLiteral("1"));
        QCOMPARE(ids.items.value(1), QStringLiteral("2"));
        QCOMPARE(ids.items.value(14), QStringLiteral("15"));

        // A table without rows gives an empty list.
        QCOMPARE(FillDistinctCombo(db, QStringLiteral("TClient"), QStringLiteral("ClientName")).items, QStringList());
        // A field that does not exist throws DbError.
        QVERIFY_THROWS_EXCEPTION(DbError, FillDistinctCombo(db, QStringLiteral("TGoods"), QStringLiteral("NoSuchField")));
        // A table name that is not a plain identifier throws DbError.
        QVERIFY_THROWS_EXCEPTION(DbError, FillDistinctCombo(db, QStringLiteral("TGoods;DROP"), QStringLiteral("GoodsUnits")));
        QVERIFY_THROWS_EXCEPTION(
            DbError, FillDistinctCombo(db, QStringLiteral("TGoods"), QStringLiteral("GoodsUnits FROM DicOperator --")));
    }
};

QTEST_GUILESS_MAIN(TestConfig)
#include "tst_config.moc"
