// Bill numbering on the engine the test runs on: the documented examples, every date-part kind,
// the serial continuing across dates, quotes and contracts kept apart in one table by their
// second prefixes, non-numeric tails counted as 0 by both variants, missing rules, names in
// DicBill the schema does not know refused, goods codes; the draw through the serial index
// giving what reading every number gives, the serial rule the same in SQL and here, and the
// serial indexes created for the rules and used by the draw.

#include "kernel/config/ConfigStore.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Query.h"
#include "kernel/numbering/BillNumbering.h"
#include "tests/support/TestDatabase.h"

#include <QSqlQuery>
#include <QTest>

#include <algorithm>
#include <optional>

using namespace lumeno::numbering;
using namespace lumeno::db;
using lumeno::test::TestDatabase;

namespace {

// A fixed bill date, so every expected number carries 20260315 or one of its shorter forms.
const QDate kDay(2026, 3, 15);

// Overwrites one DicBill rule, chosen by BillID: both prefixes, the date-part kind and the serial
// digit count.
void setRule(Database& db, int billId, const QString& prefix1, const QString& prefix2, int dateKind, int digits)
{
    db.exec(QStringLiteral("UPDATE DicBill SET BillPrefix1 = ?, BillPrefix2 = ?, BillDateLenght = ?, BillNumLenght = ?"
                           " WHERE BillID = ?"),
        {prefix1, prefix2, dateKind, digits, billId});
}

// Adds a TQuo row with only a number and a flag; the default flag is the same text as rule 2's
// caption.
void addQuote(Database& db, const QString& code, const QString& flag = QStringLiteral("报价单"))
{
    db.insert(QStringLiteral("TQuo"), {{"QuoACode", code}, {"QuoFlag", flag}});
}

void addSend(Database& db, const QString& code)
{
    db.insert(QStringLiteral("TSend"), {{"SendCode", code}});
}

// The highest serial as reading every number of TQuo finds it: those containing `containing`
// (every one when empty), BillSerial of each.
qint64 scannedHighest(Database& db, const QString& containing)
{
    Query q(db, QStringLiteral("SELECT QuoACode FROM TQuo WHERE QuoACode IS NOT NULL"));
    q.exec();
    // Numbers whose tail is no serial add 0 through BillSerial, so they never raise the highest.
    qint64 highest = 0;
    while (q.next()) {
        const QString number = q.value(0).toString();
        // An empty `containing` matches every string, which is how the table-wide comparison sees
        // every number.
        if (number.contains(containing, Qt::CaseInsensitive))
            highest = std::max(highest, BillSerial(number));
    }
    return highest;
}

void addGoods(Database& db, const QString& code)
{
    db.insert(QStringLiteral("TGoods"), {{"GoodsCode", code}, {"GoodsName", QString(QStringLiteral("g ") + code)}});
}

} // namespace

class TestNumbering : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstNumberWithBothPrefixes()
    {
        TestDatabase t;
        setRule(t.db(), 2, QStringLiteral("BJ"), QStringLiteral("Q"), 2, 4);
        TkxRecNo rule;
        // With no stored numbers the serial starts at 1, padded to four digits, after both
        // prefixes and the kind 2 date.
        QCOMPARE(MakeBillNoByID(t.db(), rule, 2, kDay), QStringLiteral("BJ-Q-20260315-0001"));
        // The rule was read into the object, the bill date kept.
        QCOMPARE(rule.BillCaption, QStringLiteral("报价单"));
        QCOMPARE(rule.BillPrefix1, QStringLiteral("BJ"));
        QCOMPARE(rule.BillPrefix2, QStringLiteral("Q"));
        QCOMPARE(rule.BillDateLenght, 2);
        QCOMPARE(rule.BillNumLenght, 4);
        QCOMPARE(rule.BillDigital, 2);
        QCOMPARE(rule.BillTableName, QStringLiteral("TQuo"));
        QCOMPARE(rule.BillRecNoField, QStringLiteral("QuoACode"));
        QCOMPARE(rule.BillDate, kDay);
        // By table name: the first rule of TQuo is rule 2.
        TkxRecNo byName;
        // The rule found this way fills byName just as the read by ID filled rule.
        QCOMPARE(MakeBillNo(t.db(), byName, QStringLiteral("TQuo"), kDay), QStringLiteral("BJ-Q-20260315-0001"));
        QCOMPARE(byName.BillCaption, QStringLiteral("报价单"));
    }

    void serialContinuesAcrossDates()
    {
        TestDatabase t;
        setRule(t.db(), 2, QStringLiteral("BJ"), QStringLiteral("Q"), 2, 4);
        addQuote(t.db(), QStringLiteral("BJ-Q-20251231-0041"));
        addQuote(t.db(), QStringLiteral("BJ-Q-20251230-0007"));
        TkxRecNo rule;
        // The highest stored serial is 41, though it carries an earlier date, so the new date gets
        // 42: the serial does not restart with the date.
        QCOMPARE(MakeBillNoByID(t.db(), rule, 2, kDay), QStringLiteral("BJ-Q-20260315-0042"));
        QCOMPARE(MakeBillNo(t.db(), rule, QStringLiteral("TQuo"), kDay), QStringLiteral("BJ-Q-20260315-0042"));
        // Nothing is drawn: the same number until one is stored.
        QCOMPARE(MakeBillNoByID(t.db(), rule, 2, kDay.addYears(1)), QStringLiteral("BJ-Q-20270315-0042"));
    }

    void emptyPrefixes()
    {
        TestDatabase t;
        setRule(t.db(), 5, QString(), QString(), 0, 3);
        TkxRecNo rule;
        // With both prefixes empty and kind 0, the separating hyphen still leads: '-' followed by
        // three digits.
        QCOMPARE(MakeBillNoByID(t.db(), rule, 5, kDay), QStringLiteral("-001"));
        QCOMPARE(MakeBillNo(t.db(), rule, QStringLiteral("TContactLetter"), kDay), QStringLiteral("-001"));
        // Prefix 2 alone stands in front; prefix 1 alone too.
        setRule(t.db(), 5, QString(), QStringLiteral("LL"), 0, 3);
        QCOMPARE(MakeBillNoByID(t.db(), rule, 5, kDay), QStringLiteral("LL-001"));
        setRule(t.db(), 5, QStringLiteral("LL"), QString(), 8, 3);
        // Prefix 1 alone leads, and kind 8 adds yymm, 2603.
        QCOMPARE(MakeBillNoByID(t.db(), rule, 5, kDay), QStringLiteral("LL-2603-001"));
        setRule(t.db(), 5, QString(), QString(), 2, 3);
        QCOMPARE(MakeBillNoByID(t.db(), rule, 5, kDay), QStringLiteral("-20260315-001"));
    }

    void longerSerialIsNotCut()
    {
        TestDatabase t;
        setRule(t.db(), 2, QStringLiteral("BJ"), QStringLiteral("Q"), 0, 2);
        addQuote(t.db(), QStringLiteral("BJ-Q-123"));
        addQuote(t.db(), QStringLiteral("BJ-Q-99"));
        TkxRecNo rule;
        // Two digits are asked for, but 123 is the highest, so 124 comes out whole; 99 loses by
        // value, not by text.
        QCOMPARE(MakeBillNoByID(t.db(), rule, 2, kDay), QStringLiteral("BJ-Q-124"));
        QCOMPARE(MakeBillNo(t.db(), rule, QStringLiteral("TQuo"), kDay), QStringLiteral("BJ-Q-124"));
    }

    void datePartKinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("number");
        // Kinds 1 to 8 format 2026-03-05 in the named forms; 0, 9 and -1 give no date part.
        QTest::newRow("0 none") << 0 << "JS-0001";
        QTest::newRow("1 yyyy-mm-dd") << 1 << "JS-2026-03-05-0001";
        QTest::newRow("2 yyyymmdd") << 2 << "JS-20260305-0001";
        QTest::newRow("3 yy-mm-dd") << 3 << "JS-26-03-05-0001";
        QTest::newRow("4 yymmdd") << 4 << "JS-260305-0001";
        QTest::newRow("5 yyyy-mm") << 5 << "JS-2026-03-0001";
        QTest::newRow("6 yyyymm") << 6 << "JS-202603-0001";
        QTest::newRow("7 yy-mm") << 7 << "JS-26-03-0001";
        QTest::newRow("8 yymm") << 8 << "JS-2603-0001";
        QTest::newRow("9 none") << 9 << "JS-0001";
        QTest::newRow("-1 none") << -1 << "JS-0001";
    }
    void datePartKinds()
    {
        QFETCH(int, kind);
        QFETCH(QString, number);
        TestDatabase t;
        setRule(t.db(), 1, QString(), QStringLiteral("JS"), kind, 4);
        TkxRecNo rule;
        QCOMPARE(MakeBillNo(t.db(), rule, QStringLiteral("TSend"), QDate(2026, 3, 5)), number);
        QCOMPARE(MakeBillNoByID(t.db(), rule, 1, QDate(2026, 3, 5)), number);
        // The hyphens of a date part do not disturb the serial of a stored number.
        addSend(t.db(), number);
        // Replaces the last digit with 2, turning the number just stored, ending in 0001, into the
        // one that follows it.
        const QString next = number.left(number.size() - 1) + u'2';
        QCOMPARE(MakeBillNo(t.db(), rule, QStringLiteral("TSend"), QDate(2026, 3, 5)), next);
        QCOMPARE(MakeBillNoByID(t.db(), rule, 1, QDate(2026, 3, 5)), next);
    }

    void quotesAndContractsKeepApart()
    {
        TestDatabase t; // seeded rules: 2 报价单 BJ, 3 合同 HT, both in TQuo.QuoACode
        // The BJ quotes' highest is 41 and the only HT contract has 7; by ID, each rule counts
        // only the numbers containing its own prefix text.
        addQuote(t.db(), QStringLiteral("BJ-20260101-0041"));
        addQuote(t.db(), QStringLiteral("BJ-20260102-0040"));
        addQuote(t.db(), QStringLiteral("HT-20260101-0007"), QStringLiteral("合同"));
        TkxRecNo quote;
        TkxRecNo pact;
        QCOMPARE(MakeBillNoByID(t.db(), quote, 2, kDay), QStringLiteral("BJ-20260315-0042"));
        QCOMPARE(MakeBillNoByID(t.db(), pact, 3, kDay), QStringLiteral("HT-20260315-0008"));
        QCOMPARE(pact.BillCaption, QStringLiteral("合同"));
        // By table name there is one rule for TQuo (the first, 2) and it sees every number.
        addQuote(t.db(), QStringLiteral("HT-20260101-0099"), QStringLiteral("合同"));
        // By table every TQuo number counts; HT's 99 is now the highest, so the BJ rule gets 0100.
        QCOMPARE(MakeBillNo(t.db(), quote, QStringLiteral("TQuo"), kDay), QStringLiteral("BJ-20260315-0100"));
        // The second prefix is matched as text, case-insensitively, anywhere in the number.
        addQuote(t.db(), QStringLiteral("old-bj-0050"));
        addQuote(t.db(), QStringLiteral("B_J-0900"));
        // old-bj-0050 contains BJ ignoring case, so 50 is now the highest BJ serial; B_J does not
        // contain BJ, so its 900 is ignored, giving 0051.
        QCOMPARE(MakeBillNoByID(t.db(), quote, 2, kDay), QStringLiteral("BJ-20260315-0051"));
    }

    void nonNumericTailCountsAsZero()
    {
        TestDatabase t;
        addSend(t.db(), QStringLiteral("JS-20260101-00A3"));
        addSend(t.db(), QStringLiteral("JS-20260101-"));
        addSend(t.db(), QStringLiteral("JS-20260101-0003"));
        addSend(t.db(), QStringLiteral("手工编号"));
        TkxRecNo rule;
        // MakeBillNo used to stop with a conversion error here; it now counts such tails as 0.
        QCOMPARE(MakeBillNo(t.db(), rule, QStringLiteral("TSend"), kDay), QStringLiteral("JS-20260315-0004"));
        QCOMPARE(MakeBillNoByID(t.db(), rule, 1, kDay), QStringLiteral("JS-20260315-0004"));

        // A second database holding only a non-numeric tail: the highest is 0, so the next is
        // 0001.
        TestDatabase only;
        addSend(only.db(), QStringLiteral("JS-20260101-XYZ"));
        QCOMPARE(MakeBillNo(only.db(), rule, QStringLiteral("TSend"), kDay), QStringLiteral("JS-20260315-0001"));
        QCOMPARE(MakeBillNoByID(only.db(), rule, 1, kDay), QStringLiteral("JS-20260315-0001"));

        bool ok = true;
        // BillSerial reads the text after the last hyphen, or the whole text when there is none;
        // the optional flag reports whether that text was a number.
        QCOMPARE(BillSerial(QStringLiteral("A-B-0042"), &ok), 42);
        QVERIFY(ok);
        QCOMPARE(BillSerial(QStringLiteral("17"), &ok), 17);
        QVERIFY(ok);
        QCOMPARE(BillSerial(QStringLiteral("A-4x"), &ok), 0);
        QVERIFY(!ok);
        QCOMPARE(BillSerial(QStringLiteral("A-"), &ok), 0);
        QVERIFY(!ok);
    }

    void drawEqualsReadingEveryNumber_data()
    {
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QStringList>("deleted");
        QTest::addColumn<QString>("quote"); // the next number of rule 2 (prefix BJ)
        QTest::addColumn<QString>("anyOfTable"); // the next by the table, over every number

        // HT's 90 counts only in the table-wide draw, giving 0091 there and 0042 for BJ.
        QTest::newRow("several prefixes") << QStringList{"BJ-20260101-0041", "HT-20260101-0090", "BJ-20251231-0007"}
                                          << QStringList{} << "BJ-20260315-0042"
                                          << "BJ-20260315-0091";
        // A higher serial on an older date still wins: 120 gives 121.
        QTest::newRow("back-dated higher serial")
            << QStringList{"BJ-20260301-0005", "BJ-20250101-0120", "BJ-20260310-0006"} << QStringList{} << "BJ-20260315-0121"
            << "BJ-20260315-0121";
        // Only 0003 is a serial here; signs, exponents, hex, inner blanks, fullwidth digits and
        // decimals all count 0, so 0004 follows.
        QTest::newRow("tails that are no serial") << QStringList{"BJ-20260101-00A3", "BJ-20260101-", "BJ-20260101-+7",
            "BJ-20260101-1e3", "BJ-20260101-0x10", "BJ-20260101-3 4", "BJ-20260101-0003", "BJ-20260101-２０００",
            "BJ-20260101-12.5"} << QStringList{} << "BJ-20260315-0004"
                                                  << "BJ-20260315-0004";
        // bj手工-0500 contains BJ ignoring case and ends in 500, which beats 100 and 3, so 501
        // follows.
        QTest::newRow("typed higher number, other case")
            << QStringList{"BJ-20260101-0003", "bj手工-0500", "BJ-0100"} << QStringList{} << "BJ-20260315-0501"
            << "BJ-20260315-0501";
        // Deleted rows no longer count: with 11 and 400 gone, 10 is the highest both ways.
        QTest::newRow("deleted highest no longer counts")
            << QStringList{"BJ-20260101-0010", "BJ-20260102-0011", "HT-20260101-0400"}
            << QStringList{"BJ-20260102-0011", "HT-20260101-0400"} << "BJ-20260315-0011"
            << "BJ-20260315-0011";
        // Blanks around the digits are allowed, so 44 counts and 45 follows.
        QTest::newRow("blanks around the serial")
            << QStringList{"BJ-20260101- 0044 ", "BJ-20260101-0043"} << QStringList{} << "BJ-20260315-0045"
            << "BJ-20260315-0045";
        // Nineteen digits and values beyond 64 bits count 0, while leading zeros may run past
        // eighteen digits, so 12 is the highest and 13 follows.
        QTest::newRow("long digit strings") << QStringList{"BJ-1234567890123456789", "BJ-000000000000000000000000000012",
            "HT-99999999999999999999999"} << QStringList{}
                                            << "BJ-20260315-0013"
                                            << "BJ-20260315-0013";
        // Eighteen nines less one is still a serial, so the next is eighteen nines, longer than
        // the four digits asked for.
        QTest::newRow("eighteen digits") << QStringList{"BJ-999999999999999998", "BJ-20260101-0001"} << QStringList{}
                                         << "BJ-20260315-999999999999999999"
                                         << "BJ-20260315-999999999999999999";
        // The bare 123 is its own serial but lacks BJ, so only the table-wide draw sees it and
        // gives 0124; the lone hyphen counts 0.
        QTest::newRow("without a hyphen") << QStringList{"123", "BJ-20260101-0002", "-"} << QStringList{} << "BJ-20260315-0003"
                                          << "BJ-20260315-0124";
        // With only contracts stored, the BJ rule starts at 1 while the table draw continues from
        // 9.
        QTest::newRow("only contracts") << QStringList{"HT-20260101-0009", "HT-20260101-0008"} << QStringList{}
                                        << "BJ-20260315-0001"
                                        << "BJ-20260315-0010";
        QTest::newRow("no numbers") << QStringList{} << QStringList{} << "BJ-20260315-0001"
                                    << "BJ-20260315-0001";
    }
    void drawEqualsReadingEveryNumber()
    {
        QFETCH(QStringList, numbers);
        QFETCH(QStringList, deleted);
        QFETCH(QString, quote);
        QFETCH(QString, anyOfTable);
        TestDatabase t;
        Database& db = t.db();
        for (const QString& number : numbers)
            addQuote(db, number);
        for (const QString& number : deleted)
            db.exec(QStringLiteral("DELETE FROM TQuo WHERE QuoACode = ?"), {number});
        TkxRecNo rule;
        // Outside a transaction (New), inside (the draw again in Save), and once more with the
        // index there: always what reading every number gives.
        for (int pass = 0; pass < 3; ++pass) {
            // Pass 1 opens a transaction that lasts until the optional is destroyed at the end of
            // that pass.
            std::optional<Transaction> transaction;
            if (pass == 1)
                transaction.emplace(db);
            const QString byId = MakeBillNoByID(db, rule, 2, kDay);
            // ComposeBillNo given the scanned highest must produce the same number as the draw, on
            // each pass.
            QCOMPARE(byId, ComposeBillNo(rule, scannedHighest(db, QStringLiteral("BJ"))));
            QCOMPARE(byId, quote);
            const QString byTable = MakeBillNo(db, rule, QStringLiteral("TQuo"), kDay);
            QCOMPARE(byTable, ComposeBillNo(rule, scannedHighest(db, QString())));
            QCOMPARE(byTable, anyOfTable);
        }
        // After the passes, the TQuo serial index exists under the name serialIndexName gives.
        QVERIFY(
            db.indexNames().contains(serialIndexName(QStringLiteral("TQuo"), QStringLiteral("QuoACode")), Qt::CaseInsensitive));
    }

    void serialRuleSameInSql_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<qint64>("serial");
        QTest::newRow("plain") << "BJ-20260101-0042" << qint64(42);
        QTest::newRow("no hyphen") << "17" << qint64(17);
        QTest::newRow("zero") << "BJ-0000" << qint64(0);
        QTest::newRow("letters") << "BJ-4x" << qint64(0);
        QTest::newRow("empty tail") << "BJ-" << qint64(0);
        QTest::newRow("empty") << "" << qint64(0);
        QTest::newRow("hyphens only") << "--" << qint64(0);
        QTest::newRow("plus sign") << "BJ-+5" << qint64(0);
        QTest::newRow("decimal") << "BJ-5.0" << qint64(0);
        QTest::newRow("exponent") << "BJ-1e3" << qint64(0);
        QTest::newRow("inner blank") << "BJ-1 2" << qint64(0);
        // Spaces around the digits are trimmed, but a tab counts the whole tail as 0.
        QTest::newRow("blanks around") << "BJ-  0042  " << qint64(42);
        QTest::newRow("tab") << "BJ-\t42" << qint64(0);
        QTest::newRow("fullwidth digits") << "BJ-４２" << qint64(0);
        QTest::newRow("chinese before") << "手工编号-0500" << qint64(500);
        QTest::newRow("chinese tail") << "BJ-五" << qint64(0);
        QTest::newRow("18 digits") << "BJ-999999999999999999" << qint64(999999999999999999LL);
        // Eighteen digits are the most that count, so nineteen read 0; leading zeros do not count
        // toward that limit.
        QTest::newRow("19 digits") << "BJ-1000000000000000000" << qint64(0);
        QTest::newRow("leading zeros beyond 18") << "BJ-00000000000000000000000000000000007" << qint64(7);
        QTest::newRow("beyond 64 bits") << "BJ-99999999999999999999999" << qint64(0);
    }
    void serialRuleSameInSql()
    {
        QFETCH(QString, number);
        QFETCH(qint64, serial);
        QCOMPARE(BillSerial(number), serial);
        // An empty database is enough: the SQL expression is evaluated on one bound text value in
        // a derived table and must give what BillSerial gives.
        TestDatabase t(TestDatabase::Content::Empty);
        const QVariant inSql = t.db().scalar(QStringLiteral("SELECT ") + serialExpression(t.engine(), QStringLiteral("v"))
                + QStringLiteral(" FROM (SELECT CAST(? AS TEXT) AS v) s"),
            {number});
        QCOMPARE(inSql.toLongLong(), serial);
    }

    void serialIndexesOfTheRules()
    {
        TestDatabase t;
        Database& db = t.db();
        const QString quotes = serialIndexName(QStringLiteral("TQuo"), QStringLiteral("QuoACode"));
        // ensureSerialIndexes returns only the names it created in this call, hence the empty list
        // on the second call.
        const QStringList created = ensureSerialIndexes(db);
        QVERIFY(created.contains(quotes));
        QVERIFY(created.contains(serialIndexName(QStringLiteral("TPayAndRec"), QStringLiteral("PrCode"))));
        QCOMPARE(created.count(quotes), 1); // quotes and contracts share it
        QCOMPARE(ensureSerialIndexes(db), QStringList()); // each once
        for (const QString& name : created)
            QVERIFY2(db.indexNames().contains(name, Qt::CaseInsensitive), qPrintable(name));

        // The draw's statement walks the index (the engine sees the same expression).
        const QString draw = QStringLiteral("SELECT QuoACode FROM TQuo WHERE ")
            + db.dialect().likeCondition(QStringLiteral("QuoACode")) + QStringLiteral(" ORDER BY ")
            + serialExpression(db.engine(), QStringLiteral("QuoACode")) + QStringLiteral(" DESC") + db.dialect().limit(1);
        QString plan;
        {
            if (t.engine() == Engine::PostgreSQL)
                db.exec(QStringLiteral("SET enable_seqscan = off")); // an empty table is read whole otherwise
            // EXPLAIN takes no parameters on PostgreSQL: the pattern is written in.
            QSqlQuery q(db.connection());
            // SQLite's EXPLAIN QUERY PLAN gives each step's text in column 3; the EXPLAIN of the
            // other engines gives it in column 0.
            QVERIFY(q.exec((t.engine() == Engine::SQLite ? QStringLiteral("EXPLAIN QUERY PLAN ") : QStringLiteral("EXPLAIN "))
                + QString(draw).replace(u'?', QStringLiteral("'%BJ%'"))));
            while (q.next())
                plan += q.value(t.engine() == Engine::SQLite ? 3 : 0).toString() + u'\n';
        }
        // The plan must name the serial index and show no separate sort, so the ORDER BY is served
        // by the index.
        QVERIFY2(plan.contains(quotes, Qt::CaseInsensitive), qPrintable(plan));
        QVERIFY2(!plan.contains(QStringLiteral("TEMP B-TREE")) && !plan.contains(QStringLiteral("Sort")), qPrintable(plan));

        // A rule moved to another column gets its index at its next draw outside a transaction;
        // inside one, the draw goes without it.
        db.exec(QStringLiteral("UPDATE DicBill SET BillRecNoField = ? WHERE BillID = 1"), {QStringLiteral("SendNo")});
        // SendCode holds serial 100, but SendNo, the rule's new column, holds 7; drawing 8 shows
        // that the draw reads SendNo.
        addSend(db, QStringLiteral("JS-20260101-0100"));
        db.exec(QStringLiteral("UPDATE TSend SET SendNo = ?"), {QStringLiteral("JS-20260101-0007")});
        const QString moved = serialIndexName(QStringLiteral("TSend"), QStringLiteral("SendNo"));
        TkxRecNo rule;
        {
            Transaction transaction(db);
            // Inside a transaction the draw still gives 8 but creates no index, as the check after
            // the block shows.
            QCOMPARE(MakeBillNoByID(db, rule, 1, kDay), QStringLiteral("JS-20260315-0008"));
        }
        QVERIFY(!db.indexNames().contains(moved, Qt::CaseInsensitive));
        // Outside a transaction the same draw creates the index for the moved column.
        QCOMPARE(MakeBillNoByID(db, rule, 1, kDay), QStringLiteral("JS-20260315-0008"));
        QVERIFY(db.indexNames().contains(moved, Qt::CaseInsensitive));
    }

    void missingRule()
    {
        TestDatabase t;
        TkxRecNo rule;
        // A leftover caption, to show that a missing rule clears the object.
        rule.BillCaption = QStringLiteral("left over");
        // An unknown BillID gives the string -1; the rule fields are reset, but BillDate keeps the
        // date passed in.
        QCOMPARE(MakeBillNoByID(t.db(), rule, 99, kDay), QStringLiteral("-1"));
        QCOMPARE(rule.BillCaption, QString());
        QCOMPARE(rule.BillTableName, QString());
        QCOMPARE(rule.BillNumLenght, 0);
        QCOMPARE(rule.BillDate, kDay);
        QCOMPARE(MakeBillNo(t.db(), rule, QStringLiteral("TNoRule"), kDay), QStringLiteral("-1"));
    }

    void namesFromDicBillAreChecked_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        // Each row puts a name in DicBill that the schema lacks: unknown, belonging to another
        // table, carrying extra statement text, or empty.
        QTest::newRow("unknown table") << "TNoSuchTable"
                                       << "SendCode";
        QTest::newRow("unknown field") << "TSend"
                                       << "NoSuchField";
        QTest::newRow("field of another table") << "TSend"
                                                << "QuoACode";
        QTest::newRow("statement in the table name") << "TSend; DELETE FROM TSend"
                                                     << "SendCode";
        QTest::newRow("statement in the field name") << "TSend"
                                                     << "SendCode FROM TSend; DELETE FROM TSend --";
        QTest::newRow("empty table") << ""
                                     << "SendCode";
    }
    void namesFromDicBillAreChecked()
    {
        QFETCH(QString, table);
        QFETCH(QString, field);
        TestDatabase t;
        addSend(t.db(), QStringLiteral("JS-20260101-0001"));
        t.db().exec(QStringLiteral("UPDATE DicBill SET BillTableName = ?, BillRecNoField = ? WHERE BillID = 1"), {table, field});
        TkxRecNo rule;
        // The draw by ID throws DbError; the draw by table is tried only when the table name is
        // not empty.
        QVERIFY_THROWS_EXCEPTION(DbError, MakeBillNoByID(t.db(), rule, 1, kDay));
        if (!table.isEmpty())
            QVERIFY_THROWS_EXCEPTION(DbError, MakeBillNo(t.db(), rule, table, kDay));
        // TSend still holds its one row, so no statement text from the names was run.
        QCOMPARE(t.db().scalar(QStringLiteral("SELECT count(*) FROM TSend")).toInt(), 1);
        // Names in another spelling are taken as the schema spells them.
        t.db().exec(QStringLiteral("UPDATE DicBill SET BillTableName = ?, BillRecNoField = ? WHERE BillID = 1"),
            {QStringLiteral("tsend"), QStringLiteral("SENDCODE")});
        // Case differences are accepted; the stored JS-20260101-0001 gives 0002.
        QCOMPARE(MakeBillNoByID(t.db(), rule, 1, kDay), QStringLiteral("JS-20260315-0002"));
    }

    void goodsCodes()
    {
        TestDatabase t; // G01QP004 is 5
        Database& db = t.db();
        const QString prefix = QStringLiteral("0101");
        // By default five digits follow the prefix: 0101 and 00001.
        QCOMPARE(MakeGoodsCode(db, prefix, QStringLiteral("TGoods"), QStringLiteral("GoodsCode")), QStringLiteral("010100001"));
        addGoods(db, QStringLiteral("010100017"));
        QCOMPARE(MakeGoodsCode(db, prefix, QStringLiteral("TGoods"), QStringLiteral("GoodsCode")), QStringLiteral("010100018"));
        // Codes of another length or another prefix do not count.
        addGoods(db, QStringLiteral("01010099"));
        addGoods(db, QStringLiteral("0101000999"));
        addGoods(db, QStringLiteral("010200050"));
        // Only codes as long as the prefix plus five digits and starting with the prefix count;
        // the 8- and 10-character codes and the 0102 code are skipped.
        QCOMPARE(MakeGoodsCode(db, prefix, QStringLiteral("TGoods"), QStringLiteral("GoodsCode")), QStringLiteral("010100018"));
        // The most recently added matching row decides, not the highest code.
        addGoods(db, QStringLiteral("010100030"));
        addGoods(db, QStringLiteral("010100005"));
        // 010100005 was added last, so 0006 follows, though 030 is higher.
        QCOMPARE(MakeGoodsCode(db, prefix, QStringLiteral("TGoods"), QStringLiteral("GoodsCode")), QStringLiteral("010100006"));
        // The serial grows past n digits rather than being cut.
        addGoods(db, QStringLiteral("010199999"));
        // 99999 + 1 is 100000, six digits, so the code grows by one character.
        QCOMPARE(MakeGoodsCode(db, prefix, QStringLiteral("TGoods"), QStringLiteral("GoodsCode")), QStringLiteral("0101100000"));
        // The prefix matches literally.
        QCOMPARE(MakeGoodsCode(db, QStringLiteral("01_1"), QStringLiteral("TGoods"), QStringLiteral("GoodsCode")),
            QStringLiteral("01_100001"));
    }

    void goodsCodeLengthSetting()
    {
        TestDatabase t;
        Database& db = t.db();
        // Setting G01QP004 to 6 gives six digits after the prefix.
        QVERIFY(lumeno::config::SetConfigInt(db, QStringLiteral("G01QP004"), 6));
        QCOMPARE(MakeGoodsCode(db, QStringLiteral("AB"), QStringLiteral("TGoods"), QStringLiteral("GoodsCode")),
            QStringLiteral("AB000001"));
        addGoods(db, QStringLiteral("AB000041"));
        addGoods(db, QStringLiteral("AB00042")); // five characters: not a code of this length
        QCOMPARE(MakeGoodsCode(db, QStringLiteral("AB"), QStringLiteral("TGoods"), QStringLiteral("GoodsCode")),
            QStringLiteral("AB000042"));
        // A missing or zero setting gives five digits.
        db.exec(QStringLiteral("DELETE FROM SysConfig WHERE ConfigCode = ?"), {QStringLiteral("G01QP004")});
        // With five digits, AB00042 now has the right length, and its 42 gives 43; AB000041 is now
        // too long to count.
        QCOMPARE(MakeGoodsCode(db, QStringLiteral("AB"), QStringLiteral("TGoods"), QStringLiteral("GoodsCode")),
            QStringLiteral("AB00043"));
        // A matching code whose tail is not a number stops with an error.
        addGoods(db, QStringLiteral("CD0000X"));
        QVERIFY_THROWS_EXCEPTION(
            DbError, MakeGoodsCode(db, QStringLiteral("CD"), QStringLiteral("TGoods"), QStringLiteral("GoodsCode")));
        // Table and field are checked against the schema.
        QVERIFY_THROWS_EXCEPTION(
            DbError, MakeGoodsCode(db, QStringLiteral("AB"), QStringLiteral("TNoSuch"), QStringLiteral("GoodsCode")));
        QVERIFY_THROWS_EXCEPTION(
            DbError, MakeGoodsCode(db, QStringLiteral("AB"), QStringLiteral("TGoods"), QStringLiteral("NoField")));
        QVERIFY_THROWS_EXCEPTION(
            DbError, MakeGoodsCode(db, QStringLiteral("AB"), QStringLiteral("TSend"), QStringLiteral("SendCode")));
    }

    void composedWithoutDatabase()
    {
        TkxRecNo rule;
        rule.BillPrefix1 = QStringLiteral("BJ");
        rule.BillPrefix2 = QStringLiteral("Q");
        rule.BillDateLenght = 2;
        rule.BillNumLenght = 4;
        rule.BillDate = kDay;
        // A highest of 0 gives serial 1; a highest of 41 gives 42, each padded to four digits.
        QCOMPARE(ComposeBillNo(rule, 0), QStringLiteral("BJ-Q-20260315-0001"));
        QCOMPARE(ComposeBillNo(rule, 41), QStringLiteral("BJ-Q-20260315-0042"));
        rule.BillNumLenght = 0;
        // A digit count of 0 means no padding: 9 + 1 gives 10.
        QCOMPARE(ComposeBillNo(rule, 9), QStringLiteral("BJ-Q-20260315-10"));
        // An invalid date gives an empty date part.
        QCOMPARE(BillDatePart(2, QDate()), QString());
    }
};

// Runs the slots without a GUI application.
QTEST_GUILESS_MAIN(TestNumbering)
#include "tst_numbering.moc"
