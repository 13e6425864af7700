// The seed of a new account set, on the engine the test runs on: the authority catalogue and
// the administrator's rights, grid layouts that name real columns, the numbering rules, the
// settings, and the shipped formulas computing what a user expects on a real quote.

#include "kernel/authority/AuthorityCodes.h"
#include "kernel/db/Query.h"
#include "kernel/db/Schema.h"
#include "tests/support/TestDatabase.h"

#include <QSet>
#include <QTest>

using namespace lumeno::db;
using lumeno::test::TestDatabase;

namespace {

// Runs the query with its positional values bound and returns the first column of every row as a
// string, in the order the query returns them; no rows gives an empty list.
QStringList column(Database& db, const QString& sql, const QVariantList& values = {})
{
    Query q(db, sql);
    q.bindAll(values).exec();
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

} // namespace

// All slots share one TestDatabase, created in initTestCase and dropped in cleanupTestCase; only
// the last slot inserts rows, into the quote tables, which the earlier slots do not read.
class TestSeed : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_t;

private Q_SLOTS:
    void initTestCase() { m_t = std::make_unique<TestDatabase>(); }
    void cleanupTestCase() { m_t.reset(); }

    void everyAuthorityOnceAndTheAdministratorHoldsThem()
    {
        Database& db = m_t->db();
        // Rows with an empty AuthorityCode are left out of the comparison.
        const QStringList codes = column(db, QStringLiteral("SELECT AuthorityCode FROM DicAuthority WHERE AuthorityCode <> ''"));
        QSet<QString> known;
        for (std::string_view c : lumeno::authority::kAuthorityCodes)
            known.insert(QString::fromLatin1(c.data(), qsizetype(c.size())));
        QCOMPARE(known.size(), 323);
        // The set has 323 distinct codes and the table returns 323 rows whose set equals it, so no
        // code is missing and none appears twice.
        QCOMPARE(codes.size(), 323);
        QCOMPARE(QSet<QString>(codes.cbegin(), codes.cend()), known);

        // A tree: every entry's parent (its ID less the last two characters) is there.
        const QStringList ids = column(db, QStringLiteral("SELECT AuthorityID FROM DicAuthority ORDER BY AuthorityID"));
        const QSet<QString> idSet(ids.cbegin(), ids.cend());
        QCOMPARE(idSet.size(), ids.size());
        for (const QString& id : ids) {
            QVERIFY2(id.size() % 2 == 0, qPrintable(id));
            if (id.size() > 2)
                QVERIFY2(idSet.contains(id.left(id.size() - 2)), qPrintable(id));
        }

        // The Admin operator's role name leads to the role row (type 角色) of that name, and the
        // role's code is the UserCode its grants are stored under.
        const QString role
            = db.scalar(QStringLiteral("SELECT OperatorRole FROM DicOperator WHERE OperatorName = ? AND OperatorType = ?"),
                    {QStringLiteral("Admin"), QStringLiteral("操作员")})
                  .toString();
        QCOMPARE(role, QStringLiteral("系统管理员"));
        QVERIFY(
            db.scalar(QStringLiteral("SELECT OperatorEnabled FROM DicOperator WHERE OperatorName = ?"), {QStringLiteral("Admin")})
                .toBool());
        const QString roleCode
            = db.scalar(QStringLiteral("SELECT OperatorCode FROM DicOperator WHERE OperatorName = ? AND OperatorType = ?"),
                    {role, QStringLiteral("角色")})
                  .toString();
        QVERIFY(!roleCode.isEmpty());
        // Only grants with Authoritied above 1 count here, and the role must hold exactly the
        // whole catalogue.
        const QStringList granted = column(db,
            QStringLiteral("SELECT AuthorityCode FROM DicAuthoritys WHERE UserCode = ? AND "
                           "Authoritied > 1 AND AuthorityCode <> ''"),
            {roleCode});
        QCOMPARE(QSet<QString>(granted.cbegin(), granted.cend()), known);
    }

    void gridLayoutsNameRealColumns()
    {
        Database& db = m_t->db();
        const Schema& schema = Schema::account();
        QList<int> wanted;
        // Grids 1 to 38 each need a DicGrid row whose table the account schema knows.
        for (int g = 1; g <= 38; ++g)
            wanted << g;
        for (int g : wanted) {
            const QString table = db.scalar(QStringLiteral("SELECT TableName FROM DicGrid WHERE GridID = ?"), {g}).toString();
            QVERIFY2(!table.isEmpty(), qPrintable(QStringLiteral("grid %1 has no DicGrid row").arg(g)));
            QVERIFY2(schema.table(table), qPrintable(QStringLiteral("grid %1: unknown table %2").arg(g).arg(table)));
            Query q(db, QStringLiteral("SELECT ShowID, FieldName FROM DicGrids WHERE GridID = ? ORDER BY ShowID"));
            q.bind(g).exec();
            int expected = 1;
            while (q.next()) {
                const QString field = q.value(1).toString();
                // A field may belong to the grid's own table or to any table in the schema, which
                // covers columns from joined tables.
                QVERIFY2(schema.hasColumn(table, field) || schema.anyColumn(field),
                    qPrintable(QStringLiteral("grid %1: %2 is no column of %3 or a joined table").arg(g).arg(field, table)));
                // ShowID must run 1, 2, 3 and so on with no gap or repeat; expected ends above 1
                // only when the grid has at least one column.
                QCOMPARE(q.value(0).toInt(), expected++);
            }
            QVERIFY2(expected > 1, qPrintable(QStringLiteral("grid %1 has no columns").arg(g)));
        }
    }

    void numberingRulesAndSettingsAreThere()
    {
        Database& db = m_t->db();
        const Schema& schema = Schema::account();
        // Each of these numbering rules must exist exactly once.
        for (int rule : {2, 3, 5, 6, 7, 8, 11, 13, 14, 15})
            QVERIFY2(db.scalar(QStringLiteral("SELECT count(*) FROM DicBill WHERE BillID = ?"), {rule}).toInt() == 1,
                qPrintable(QStringLiteral("rule %1").arg(rule)));
        for (const char* table : {"TSend", "TPrivateCar", "TLeave", "TTravel", "TSample"})
            QVERIFY2(
                db.scalar(QStringLiteral("SELECT count(*) FROM DicBill WHERE BillTableName = ?"), {QString::fromLatin1(table)})
                        .toInt()
                    >= 1,
                table);
        // Every rule's number field must be a real column of the table it numbers.
        Query q(db, QStringLiteral("SELECT BillID, BillTableName, BillRecNoField FROM DicBill"));
        q.exec();
        while (q.next())
            QVERIFY2(schema.hasColumn(q.value(1).toString(), q.value(2).toString()),
                qPrintable(QStringLiteral("rule %1 names %2.%3")
                               .arg(q.value(0).toInt())
                               .arg(q.value(1).toString(), q.value(2).toString())));
        // Quotes and contracts share a table and a number field: their prefixes keep them apart.
        const QString quote = db.scalar(QStringLiteral("SELECT BillPrefix2 FROM DicBill WHERE BillID = 2")).toString();
        const QString contract = db.scalar(QStringLiteral("SELECT BillPrefix2 FROM DicBill WHERE BillID = 3")).toString();
        QVERIFY(!quote.isEmpty() && quote != contract);

        // Each of these settings must exist exactly once; G01QP004 holds the integer 5.
        for (const char* code : {"S01QP001", "S01QP002", "F02QP001", "C01QP001", "C01QP002", "Y01QP001", "Y01QP002", "Y01QP003",
                 "Y01QP005", "Y02QP001", "Y02QP002", "Y02QP003", "Y02QP005", "G01QP001", "G01QP002", "G01QP003", "G01QP004"})
            QVERIFY2(db.scalar(QStringLiteral("SELECT count(*) FROM SysConfig WHERE ConfigCode = ?"), {QString::fromLatin1(code)})
                         .toInt()
                    == 1,
                code);
        QCOMPARE(db.scalar(QStringLiteral("SELECT ConfigInt FROM SysConfig WHERE ConfigCode = ?"), {QStringLiteral("G01QP004")})
                     .toInt(),
            5);
    }

    void shippedFormulasComputeAQuote()
    {
        // Worked quote: an item row (ItemID 0, quantity 2) with two components, 10 × 3 = 30 and 5
        // × 4 = 20, whose prices total 50.
        Database& db = m_t->db();
        // An item built from two components: 10 x 3 and 5 x 4.
        db.insert(QStringLiteral("TQuo"), {{"QuoACode", "T-0001"}, {"QuoFlag", "报价单"}});
        // The value returned by insert becomes the components' ItemID and is matched against
        // QuosItemID below, so it identifies the item row.
        const QVariant item = db.insert(QStringLiteral("TQuos"),
            {{"QuosACode", "T-0001"}, {"ItemID", 0}, {"QuosShowID", 1}, {"QuosPrice", 0}, {"QuosNumber", 2}});
        db.insert(QStringLiteral("TQuos"),
            {{"QuosACode", "T-0001"}, {"ItemID", item}, {"QuosShowID", 1}, {"QuosPrice", 10}, {"QuosNumber", 3}});
        db.insert(QStringLiteral("TQuos"),
            {{"QuosACode", "T-0001"}, {"ItemID", item}, {"QuosShowID", 2}, {"QuosPrice", 5}, {"QuosNumber", 4}});

        for (const char* code : {"Y01QP003", "Y02QP003"}) {
            const QString formula
                = db.scalar(QStringLiteral("SELECT ConfigText FROM SysConfig WHERE ConfigCode = ?"), {QString::fromLatin1(code)})
                      .toString();
            QVERIFY2(!formula.trimmed().isEmpty(), code);
            // The item price over the item's components, as the quote editor evaluates it.
            const QVariant price = db.scalar(QStringLiteral("SELECT ") + formula
                    + QStringLiteral(" AS QuosPrice FROM TQuos WHERE QuosACode = ? AND ItemID = ?"),
                {QStringLiteral("T-0001"), item});
            QCOMPARE(price.toDouble(), 50.0);
        }
        for (const char* code : {"Y01QP005", "Y02QP005"}) {
            const QString formula
                = db.scalar(QStringLiteral("SELECT ConfigText FROM SysConfig WHERE ConfigCode = ?"), {QString::fromLatin1(code)})
                      .toString();
            QVERIFY2(!formula.trimmed().isEmpty(), code);
            // The component total, evaluated on the item row itself.
            const QVariant cost = db.scalar(
                QStringLiteral("SELECT ") + formula + QStringLiteral(" AS ProjCost FROM TQuos WHERE QuosItemID = ?"), {item});
            QCOMPARE(cost.toDouble(), 50.0);
        }

        // The item price is set to the 50 the formulas gave, as it would be before the line
        // formulas run.
        db.exec(QStringLiteral("UPDATE TQuos SET QuosPrice = ? WHERE QuosItemID = ?"), {50.0, item});
        // Each grid's line formula is a SET clause, applied first to the items (ItemID 0) and then
        // to the components, grid by grid in the order 15 to 18.
        for (int grid : {15, 16, 17, 18}) {
            const QString formula = db.scalar(QStringLiteral("SELECT Formula FROM DicGrid WHERE GridID = ?"), {grid}).toString();
            QVERIFY2(!formula.trimmed().isEmpty(), qPrintable(QStringLiteral("grid %1 has no line formula").arg(grid)));
            // Applied after a save to the items and to the components of the document.
            db.exec(QStringLiteral("UPDATE TQuos SET ") + formula + QStringLiteral(" WHERE QuosACode = ? AND ItemID = 0"),
                {QStringLiteral("T-0001")});
            db.exec(QStringLiteral("UPDATE TQuos SET ") + formula + QStringLiteral(" WHERE QuosACode = ? AND ItemID > 0"),
                {QStringLiteral("T-0001")});
        }
        // The item's money is price 50 × quantity 2 = 100, and the components' money sums to 30 +
        // 20 = 50.
        QCOMPARE(db.scalar(QStringLiteral("SELECT QuosMoney FROM TQuos WHERE QuosItemID = ?"), {item}).toDouble(), 100.0);
        QCOMPARE(db.scalar(QStringLiteral("SELECT SUM(QuosMoney) FROM TQuos WHERE ItemID = ?"), {item}).toDouble(), 50.0);
    }
};

QTEST_GUILESS_MAIN(TestSeed)
#include "tst_seed.moc"
