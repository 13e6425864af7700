// The operation log on the engine the test runs on: every filter of the log window, days that
// include their last second, values that stay values, and deleting rows or the whole log.

#include "kernel/authority/OperationLog.h"
#include "kernel/db/Database.h"
#include "tests/support/TestDatabase.h"

#include <QTest>

#include <memory>

using namespace lumeno;
using namespace lumeno::authority;
using lumeno::test::TestDatabase;

namespace {

// One SysLog row as text. `fill()` parses the time with Qt::ISODate and decodes the other fields
// as UTF-8. The times sit on day edges: the last second of the 8th, the first and last second of
// the 9th, and the first second of the 10th. A date filter that drops the last second of a day, or
// leaks into the next one, therefore changes the expected id lists.
struct Row {
    const char* when;
    const char* code;
    const char* name;
    const char* dept;
    const char* authority;
};

// LogIDs 1..7 in this order.
const Row kRows[] = {
    {"2026-03-08 23:59:59", "0001", "Admin", "总经理室", "S01M05E"},
    {"2026-03-09 00:00:00", "0002", "张三", "销售部", "Y01Y01A1"},
    {"2026-03-09 09:30:15", "0002", "张三", "销售部", "Y01Y01A1B01"},
    {"2026-03-09 23:59:59", "0003", "O'Brien", "财务部", "S01M05E"},
    {"2026-03-10 00:00:00", "0001", "Admin", "总经理室", "Y01Y01A1"},
    {"2026-03-12 12:00:00", "0003", "O'Brien", "财务部", "O03Y03A1"},
    {"2026-03-12 12:00:01", "0002", "张三", "销售部", "NOT-IN-CATALOGUE"},
};

// Reduces a result to its LogIDs, so a case checks both which rows match and their order, and
// nothing else.
QList<qint64> ids(const QList<LogEntry>& rows)
{
    QList<qint64> out;
    for (const LogEntry& e : rows)
        out << e.id;
    return out;
}

} // namespace

class TestOperationLog : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_t;

    db::Database& database() { return m_t->db(); }

    // Empties SysLog before inserting, so calling this again gives the same seven rows and never
    // duplicates them.
    void fill()
    {
        database().exec(QStringLiteral("DELETE FROM SysLog"));
        // LogIDs are written explicitly: the pre-increment makes the first row 1 and the last 7,
        // matching the ids the data rows expect.
        qint64 id = 0;
        for (const Row& r : kRows)
            database().insert(QStringLiteral("SysLog"),
                {{"LogID", ++id}, {"LogDate", QDateTime::fromString(QString::fromLatin1(r.when), Qt::ISODate)},
                    {"LogOCode", QString::fromUtf8(r.code)}, {"LogOName", QString::fromUtf8(r.name)},
                    {"LogODept", QString::fromUtf8(r.dept)}, {"LogACode", QString::fromUtf8(r.authority)}});
    }

private Q_SLOTS:
    // One database serves every slot in this class. Any slot that changes SysLog must put the
    // seven rows back before it returns.
    void initTestCase()
    {
        m_t = std::make_unique<TestDatabase>();
        fill();
    }
    void cleanupTestCase() { m_t.reset(); }

    // Each row pairs a LogFilter with the LogIDs it must return, in log order. Fields left out of
    // the designated initializer are treated as no filter.
    void search_data()
    {
        QTest::addColumn<LogFilter>("filter");
        QTest::addColumn<QList<qint64>>("expected");

        const QDate d8(2026, 3, 8), d9(2026, 3, 9), d10(2026, 3, 10), d12(2026, 3, 12);
        QTest::newRow("no filter: everything in log order") << LogFilter{} << QList<qint64>{1, 2, 3, 4, 5, 6, 7};
        QTest::newRow("operator code") << LogFilter{.operatorCode = "0003"} << QList<qint64>{4, 6};
        QTest::newRow("operator name") << LogFilter{.operatorName = "张三"} << QList<qint64>{2, 3, 7};
        QTest::newRow("department") << LogFilter{.operatorDept = "总经理室"} << QList<qint64>{1, 5};
        QTest::newRow("authority code") << LogFilter{.authorityCode = "S01M05E"} << QList<qint64>{1, 4};
        // SysLog stores no authority name. Rows 2 and 5 match only because their code Y01Y01A1 is
        // looked up in the catalogue.
        QTest::newRow("authority name from the catalogue") << LogFilter{.authorityName = "报价业务"} << QList<qint64>{2, 5};
        // The value is trimmed before it is compared: " 0001 " matches rows 1 and 5.
        QTest::newRow("blanks around a value") << LogFilter{.operatorCode = " 0001 "} << QList<qint64>{1, 5};
        QTest::newRow("blank texts do not filter") << LogFilter{.operatorName = "  "} << QList<qint64>{1, 2, 3, 4, 5, 6, 7};
        QTest::newRow("a quote is part of the value") << LogFilter{.operatorName = "O'Brien"} << QList<qint64>{4, 6};
        // The text is taken as a name and matches nothing. The condition inside it never widens
        // the result to all seven rows.
        QTest::newRow("a value is never SQL") << LogFilter{.operatorName = "x' OR '1'='1"} << QList<qint64>{};
        QTest::newRow("several filters at once")
            << LogFilter{.operatorCode = "0002", .authorityCode = "Y01Y01A1B01"} << QList<qint64>{3};
        // From the 9th to the 9th gives rows 2 (00:00:00), 3 and 4 (23:59:59). Row 1 (the 8th,
        // 23:59:59) and row 5 (the 10th, 00:00:00) stay out.
        QTest::newRow("equal start and end: that whole day") << LogFilter{.from = d9, .to = d9} << QList<qint64>{2, 3, 4};
        QTest::newRow("a range of days includes its last day") << LogFilter{.from = d9, .to = d10} << QList<qint64>{2, 3, 4, 5};
        QTest::newRow("start only") << LogFilter{.from = d10} << QList<qint64>{5, 6, 7};
        QTest::newRow("end only") << LogFilter{.to = d8} << QList<qint64>{1};
        // The 11th has no rows, even though rows exist on the 12th.
        QTest::newRow("a day without rows") << LogFilter{.from = d10.addDays(1), .to = d10.addDays(1)} << QList<qint64>{};
        // A reversed range is not swapped: it matches nothing.
        QTest::newRow("end before start") << LogFilter{.from = d12, .to = d9} << QList<qint64>{};
        QTest::newRow("dates with another filter")
            << LogFilter{.operatorName = "张三", .from = d9, .to = d9} << QList<qint64>{2, 3};
    }

    // Runs every data row twice: once through `searchLog` for the ids, and once through the
    // statement text.
    void search()
    {
        QFETCH(LogFilter, filter);
        QFETCH(QList<qint64>, expected);
        QCOMPARE(ids(searchLog(database(), filter)), expected);
        // The statement the window's record set runs binds every value.
        const Statement st = logSearchStatement(filter);
        // The statement text has no single quote for any data row, including O'Brien and the
        // quoted SQL one. Every value therefore travels as a bound parameter.
        QVERIFY(!st.sql.contains(u'\''));
    }

    // The name "新建" comes from the catalogue entry for Y01Y01A1B01.
    void rowsCarryTheirColumns()
    {
        const QList<LogEntry> rows = searchLog(database(), LogFilter{.authorityCode = "Y01Y01A1B01"});
        QCOMPARE(rows.size(), 1);
        const LogEntry& e = rows.first();
        QCOMPARE(e.id, qint64(3));
        QCOMPARE(e.date, QDateTime(QDate(2026, 3, 9), QTime(9, 30, 15)));
        QCOMPARE(e.operatorCode, QStringLiteral("0002"));
        QCOMPARE(e.operatorName, QStringLiteral("张三"));
        QCOMPARE(e.operatorDept, QStringLiteral("销售部"));
        QCOMPARE(e.authorityName, QStringLiteral("新建"));
        // A code the catalogue does not know still shows its row, without a name.
        const QList<LogEntry> unknown = searchLog(database(), LogFilter{.authorityCode = "NOT-IN-CATALOGUE"});
        QCOMPARE(unknown.size(), 1);
        // An unmatched catalogue lookup keeps the row and leaves its name empty.
        QVERIFY(unknown.first().authorityName.isEmpty());
    }

    void deleteSelectedRowsThenClear()
    {
        // Id 99 does not exist, so asking for 2, 4 and 99 deletes 2 rows. An empty list deletes
        // nothing and returns 0.
        QCOMPARE(deleteLogRows(database(), {2, 4, 99}), 2);
        QCOMPARE(deleteLogRows(database(), {}), 0);
        QCOMPARE(ids(searchLog(database(), {})), (QList<qint64>{1, 3, 5, 6, 7}));
        // `clearLog` returns the number of rows it removed: the 5 left after the deletion above.
        QCOMPARE(clearLog(database()), 5);
        QCOMPARE(ids(searchLog(database(), {})), QList<qint64>{});
        // Restores ids 1..7, because the database is shared with the slots that follow.
        fill();
    }

    // Both inserted operators stay in the shared database once this slot ends.
    void operatorNamesForTheFilter()
    {
        database().insert(QStringLiteral("DicOperator"),
            {{"OperatorCode", "0009"}, {"OperatorName", "停用者"}, {"OperatorType", "操作员"}, {"OperatorEnabled", false}});
        database().insert(QStringLiteral("DicOperator"),
            {{"OperatorCode", "0005"}, {"OperatorName", "王五"}, {"OperatorType", "操作员"}, {"OperatorEnabled", true}});
        // Every operator by code, disabled ones too; roles are not operators.
        QCOMPARE(logOperatorNames(database()), (QStringList{"Admin", "王五", "停用者"}));
    }
};

QTEST_GUILESS_MAIN(TestOperationLog)
#include "tst_operationlog.moc"
