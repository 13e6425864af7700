// The quote search and the locate dialog without a screen, on the engine the test runs on:
// criteria, the date range, one row per line with its goods, documents without lines, the
// visibility rights with and without a typed maker, typed quotes and "#" that stay values, the
// full count beside the first packet, View's check, and the locate's visibility and choice.

#include "kernel/config/Lookups.h"
#include "kernel/db/Database.h"
#include "kernel/db/RecordSet.h"
#include "kernel/session/Session.h"
#include "quotes/search/DocumentFinder.h"
#include "tests/support/TestDatabase.h"

#include <QSet>
#include <QTest>

using namespace lumeno;
using namespace lumeno::quotes;
using lumeno::test::TestDatabase;

namespace {

// Every quote date and every expected date bound is an offset from this one value, so the fixtures
// and the assertions count days from the same day.
const QDate kToday = QDate::currentDate();

// A fresh test database for each test: three operators, one role, two customers, a supplier and
// three goods. The session acts as operator 0102 of the sales department. The authority check
// answers from refused, and it records in logged every code it is asked to log.
struct Fixture {
    TestDatabase t;
    Session session;
    QSet<QString> refused;
    QStringList logged;

    Fixture()
    {
        // The session's code and department are what the visibility rules compare a quote's maker
        // against; visibility() overrides the department before it builds its search.
        session.CurOperatorName = QStringLiteral("张三");
        session.CurOperatorCode = QStringLiteral("0102");
        session.CurOperatorDept = QStringLiteral("销售部");
        // Two operators share the session's department and one is in another, so department
        // visibility can keep some makers and drop others.
        operatorRow(QStringLiteral("0102"), QStringLiteral("张三"), QStringLiteral("销售部"));
        operatorRow(QStringLiteral("0103"), QStringLiteral("李四"), QStringLiteral("销售部"));
        operatorRow(QStringLiteral("0104"), QStringLiteral("王五"), QStringLiteral("技术部"));
        // a role that carries a sales operator's name but another department
        t.db().insert(QStringLiteral("DicOperator"),
            {{"OperatorCode", "R09"}, {"OperatorName", "李四"}, {"OperatorType", "角色"}, {"OperatorDept", "技术部"}});
        // The supplier row lets locateChoiceAndPartners show that the partner type-ahead lists
        // suppliers as well as customers.
        t.db().insert(QStringLiteral("TClient"), {{"ClientCode", "C01"}, {"ClientFlag", "客户"}, {"ClientName", "东方电气"}});
        t.db().insert(QStringLiteral("TClient"), {{"ClientCode", "C02"}, {"ClientFlag", "客户"}, {"ClientName", "西部机械"}});
        t.db().insert(QStringLiteral("TClient"), {{"ClientCode", "S01"}, {"ClientFlag", "供应商"}, {"ClientName", "东风配件"}});
        // Name, spec and model differ between the three goods, so a goods criterion in criteria()
        // picks out exactly one quote's line.
        goods(QStringLiteral("G01"), QStringLiteral("电机"), QStringLiteral("5kW"), QStringLiteral("Y132"));
        goods(QStringLiteral("G02"), QStringLiteral("轴承"), QStringLiteral("6204"), QStringLiteral("ZZ"));
        goods(QStringLiteral("G03"), QStringLiteral("机柜"), QStringLiteral("600x800"), QStringLiteral("K1"));
    }
    // The password column is filled so that linesGoodsAndOperator can show the joined operator row
    // leaves it out of the result.
    void operatorRow(const QString& code, const QString& name, const QString& dept)
    {
        t.db().insert(QStringLiteral("DicOperator"),
            {{"OperatorCode", code}, {"OperatorName", name}, {"OperatorType", "操作员"}, {"OperatorDept", dept},
                {"OperatorPassWord", "SECRET"}});
    }
    // All goods share one supplier, which is why the supplier criterion in criteria() matches all
    // three quotes.
    void goods(const QString& code, const QString& name, const QString& spec, const QString& model)
    {
        t.db().insert(QStringLiteral("TGoods"),
            {{"GoodsCode", code}, {"GoodsName", name}, {"GoodsSpec", spec}, {"GoodsModel", model}, {"GoodsSupplier", "华东供应"},
                {"GoodsQDPrice", 10}});
    }
    // Inserts a quote header with client C01, title "主题" plus the code, and the quote flag by
    // default. Entries in more are applied after the defaults, so {"BillClientCode", "C02"} moves
    // a quote to the second customer.
    void quote(const QString& code, const QString& maker, const QDate& date, const QVariantMap& more = {},
        const QString& flag = QStringLiteral("报价单"))
    {
        QVariantMap v{{"QuoACode", code}, {"QuoFlag", flag}, {"QuoMaker", maker}, {"QuoDate", date}, {"BillClientCode", "C01"},
            {"QuoTitle", QString(QStringLiteral("主题") + code)}};
        // QVariantMap::insert replaces the value of a key that is already present, so a key in
        // more overrides its default instead of adding a second one.
        for (auto it = more.cbegin(); it != more.cend(); ++it)
            v.insert(it.key(), it.value());
        t.db().insert(QStringLiteral("TQuo"), v);
    }
    // Inserts one line. An itemId of 0 makes it an item; a nonzero itemId makes it a component of
    // the line with that id. The value returned is what linesGoodsAndOperator compares against
    // QuosItemID.
    int line(const QString& code, const QString& goodsCode, int itemId = 0)
    {
        return t.db()
            .insert(QStringLiteral("TQuos"),
                {{"QuosACode", code}, {"ItemID", itemId}, {"QuosShowID", 1}, {"BillGoodsCode", goodsCode}, {"QuosPrice", 2}})
            .toInt();
    }
    // Given to every finder: a code counts as refused only while it is in refused, and it is read
    // at call time, so inserting into refused mid-test changes later checks. Only logged calls are
    // recorded, in order.
    DocumentFinder::AuthorityCheck check()
    {
        return [this](const QString& code, bool isLogged) {
            if (isLogged)
                logged << code;
            return refused.contains(code);
        };
    }
    // Both factories call resetDates so that each finder starts on the default range, from 30 days
    // back to today, which dates() asserts.
    std::unique_ptr<DocumentSearch> search()
    {
        auto s = std::make_unique<DocumentSearch>(quoteSearchIds(), t.db(), session, check());
        s->resetDates();
        return s;
    }
    std::unique_ptr<DocumentLocate> locate()
    {
        auto s = std::make_unique<DocumentLocate>(quoteSearchIds(), t.db(), session, check());
        s->resetDates();
        return s;
    }
};

// The documents of every row read, sorted (each once), and the number of rows.
QStringList codesOf(DocumentFinder& f)
{
    // fetchAll comes first because a result reads rows in packets (30 at first, per
    // countBeyondTheFirstPacket); without it, rows beyond the first packet would be missed.
    f.results().fetchAll();
    // A quote with several lines gives several rows, and the set keeps each code once; sorting
    // matches the sorted expected lists.
    QSet<QString> codes;
    for (int r = 0; r < f.results().recordCount(); ++r)
        codes.insert(f.results().value(r, QStringLiteral("QuoACode")).toString());
    QStringList sorted(codes.begin(), codes.end());
    sorted.sort();
    return sorted;
}

// Runs the finder's current criteria and dates, then reads the codes of every resulting row.
QStringList found(DocumentFinder& f)
{
    f.find();
    return codesOf(f);
}

} // namespace

class TestDocumentSearch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Three quotes are built in criteria() and each row names one criterion column, the typed text
    // and the codes expected. A fragment matches anywhere in the value: "赵" finds Q1 and Q3
    // through 赵六, "工程" finds 工程报价 and "成交" finds 已成交.
    void criteria_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("partner fragment") << "ClientName"
                                          << "西部" << QStringList{"Q2"};
        QTest::newRow("title") << "QuoTitle"
                               << "主题Q3" << QStringList{"Q3"};
        QTest::newRow("salesman") << "QuoOperation"
                                  << "赵" << QStringList{"Q1", "Q3"};
        QTest::newRow("maker") << "QuoMaker"
                               << "李" << QStringList{"Q2"};
        QTest::newRow("type") << "QuoType"
                              << "工程" << QStringList{"Q1"};
        QTest::newRow("state") << "QuoEstate"
                               << "成交" << QStringList{"Q3"};
        QTest::newRow("number") << "QuoACode"
                                << "Q" << QStringList{"Q1", "Q2", "Q3"};
        // "abc" finds ABC-2, so the original number is compared without regard to case.
        QTest::newRow("original number, any case") << "QuoSCode"
                                                   << "abc" << QStringList{"Q2"};
        QTest::newRow("delivery place") << "QuoDeliverPlace"
                                        << "上海" << QStringList{"Q3"};
        QTest::newRow("goods code") << "GoodsCode"
                                    << "G02" << QStringList{"Q2"};
        QTest::newRow("goods spec") << "GoodsSpec"
                                    << "5kW" << QStringList{"Q1"};
        QTest::newRow("goods model") << "GoodsModel"
                                     << "K1" << QStringList{"Q3"};
        QTest::newRow("supplier") << "GoodsSupplier"
                                  << "华东" << QStringList{"Q1", "Q2", "Q3"};
        // No goods has a product value, so a criterion on it leaves nothing.
        QTest::newRow("nothing matches") << "GoodsProduct"
                                         << "无此厂" << QStringList{};
        // "%" and "_" are looked for as plain characters: since no title or original number
        // contains them, the result is empty, not every quote.
        QTest::newRow("a like wildcard is a letter") << "QuoTitle"
                                                     << "%" << QStringList{};
        QTest::newRow("an underscore too") << "QuoSCode"
                                           << "_" << QStringList{};
    }
    void criteria()
    {
        QFETCH(QString, column);
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        Fixture f;
        // An empty refused set means no right is refused, so all three makers' quotes are visible
        // whatever their department.
        f.refused = {}; // sees everything
        f.quote(QStringLiteral("Q1"), QStringLiteral("张三"), kToday,
            {{"QuoOperation", "赵六"}, {"QuoType", "工程报价"}, {"QuoSCode", "X-1"}});
        f.quote(QStringLiteral("Q2"), QStringLiteral("李四"), kToday, {{"BillClientCode", "C02"}, {"QuoSCode", "ABC-2"}});
        f.quote(QStringLiteral("Q3"), QStringLiteral("王五"), kToday,
            {{"QuoOperation", "赵六"}, {"QuoEstate", "已成交"}, {"QuoDeliverPlace", "上海港"}});
        f.line(QStringLiteral("Q1"), QStringLiteral("G01"));
        f.line(QStringLiteral("Q2"), QStringLiteral("G02"));
        f.line(QStringLiteral("Q3"), QStringLiteral("G03"));
        auto s = f.search();
        s->setCriterion(column, text);
        QCOMPARE(found(*s), expected);
        // cleared again, the criterion is no condition
        s->setCriterion(column, QString());
        QCOMPARE(found(*s), (QStringList{"Q1", "Q2", "Q3"}));
    }

    // Several criteria are joined by "and"; a column this search does not take is ignored.
    void criteriaCombine()
    {
        Fixture f;
        f.quote(QStringLiteral("Q1"), QStringLiteral("张三"), kToday, {{"QuoType", "工程"}});
        f.quote(QStringLiteral("Q2"), QStringLiteral("张三"), kToday, {{"QuoType", "工程"}, {"BillClientCode", "C02"}});
        auto s = f.search();
        // Q1 and Q2 both pass the type criterion; only Q1 belongs to a client whose name contains
        // "东方", so "and" leaves Q1.
        s->setCriterion(QStringLiteral("QuoType"), QStringLiteral("工程"));
        s->setCriterion(QStringLiteral("ClientName"), QStringLiteral("东方"));
        // QuoMemo is not a criterion of this search, so setting it adds no condition and does not
        // empty the result.
        s->setCriterion(QStringLiteral("QuoMemo"), QStringLiteral("不是条件"));
        QCOMPARE(found(*s), QStringList{"Q1"});
    }

    // from and to are days back from today, and -1 means an empty date. Both bounds are inclusive:
    // 10 to 10 keeps Q10, and 11 to 11 finds nothing.
    void dates_data()
    {
        QTest::addColumn<int>("from"); // days back from today; -1: empty
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("expected");
        // Q40: 40 days back, Q10: 10 days back, Q0: today
        QTest::newRow("default: the last 30 days") << 30 << 0 << QStringList{"Q0", "Q10"};
        QTest::newRow("both empty: no condition") << -1 << -1 << QStringList{"Q0", "Q10", "Q40"};
        QTest::newRow("only the start") << 10 << -1 << QStringList{"Q0", "Q10"};
        QTest::newRow("only the end") << -1 << 10 << QStringList{"Q10", "Q40"};
        QTest::newRow("equal dates: that day") << 10 << 10 << QStringList{"Q10"};
        QTest::newRow("equal dates, nothing that day") << 11 << 11 << QStringList{};
        // From 45 days back to 35 days back: only Q40, dated 40 days back, lies inside.
        QTest::newRow("range of the oldest") << 45 << 35 << QStringList{"Q40"};
    }
    void dates()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, expected);
        Fixture f;
        f.quote(QStringLiteral("Q40"), QStringLiteral("张三"), kToday.addDays(-40));
        f.quote(QStringLiteral("Q10"), QStringLiteral("张三"), kToday.addDays(-10));
        f.quote(QStringLiteral("Q0"), QStringLiteral("张三"), kToday);
        // The same rows run on a search and on a locate. Each is released into a unique_ptr inside
        // the loop, so both are freed, and each first shows the default range that resetDates set.
        for (auto* finder : std::initializer_list<DocumentFinder*>{f.search().release(), f.locate().release()}) {
            std::unique_ptr<DocumentFinder> owned(finder);
            QCOMPARE(finder->dateFrom(), kToday.addDays(-30));
            QCOMPARE(finder->dateTo(), kToday);
            // An invalid QDate leaves that side of the range without a condition.
            finder->setDateFrom(from < 0 ? QDate() : kToday.addDays(-from));
            finder->setDateTo(to < 0 ? QDate() : kToday.addDays(-to));
            QCOMPARE(found(*finder), expected);
        }
    }

    // One row per line, items and components alike, with the line's goods; a goods criterion
    // keeps only the matching lines; a quote without lines gives one row with empty line
    // columns; the maker's operator row is joined within its type (a role of the same name
    // adds no row) and his password is not in the result.
    void linesGoodsAndOperator()
    {
        Fixture f;
        f.quote(QStringLiteral("Q1"), QStringLiteral("李四"), kToday);
        f.quote(QStringLiteral("Q2"), QStringLiteral("李四"), kToday);
        // The item line gets ItemID 0; the component line takes the item's returned id as its
        // ItemID. Q1 ends with four lines and Q2 with none.
        const int item = f.line(QStringLiteral("Q1"), QStringLiteral("G01"));
        const int component = f.line(QStringLiteral("Q1"), QStringLiteral("G01"), item);
        f.line(QStringLiteral("Q1"), QStringLiteral("G02"));
        // G99 has no goods row, yet its line still gives a row: lines are kept whether or not
        // their goods exist.
        f.line(QStringLiteral("Q1"), QStringLiteral("G99")); // goods no longer there
        auto s = f.search();
        s->find();
        db::RecordSet& r = s->results();
        // Five rows: four lines of Q1 plus one row for Q2, which has no lines.
        QCOMPARE(r.recordCount(), 5);
        QCOMPARE(s->matchCount(), 5);
        QCOMPARE(s->statusText(), QStringLiteral("符合条件的记录数为：5"));
        // fieldIndex returns -1 when the result has no such column.
        QCOMPARE(r.fieldIndex(QStringLiteral("OperatorPassWord")), -1);
        int lineless = 0;
        for (int row = 0; row < r.recordCount(); ++row) {
            // Every row carries the sales department of the maker's operator row. The role R09
            // shares that name but sits in another department; it neither changes the department
            // nor adds a row.
            QCOMPARE(r.value(row, QStringLiteral("OperatorDept")).toString(), QStringLiteral("销售部"));
            QCOMPARE(r.value(row, QStringLiteral("ClientName")).toString(), QStringLiteral("东方电气"));
            QCOMPARE(r.value(row, QStringLiteral("QuoFlag")).toString(), QStringLiteral("报价单"));
            // The single Q2 row has null line and goods columns, as there is no line to fill them.
            if (r.value(row, QStringLiteral("QuoACode")).toString() == QLatin1String("Q2")) {
                ++lineless;
                QVERIFY(r.value(row, QStringLiteral("QuosItemID")).isNull());
                QVERIFY(r.value(row, QStringLiteral("GoodsName")).isNull());
            }
        }
        QCOMPARE(lineless, 1);

        // Only the item and its component use G01, so the goods criterion keeps those two lines;
        // the G02 and G99 lines and the lineless Q2 drop out.
        s->setCriterion(QStringLiteral("GoodsName"), QStringLiteral("电机"));
        s->find();
        QCOMPARE(r.recordCount(), 2);
        QSet<int> lines;
        for (int row = 0; row < r.recordCount(); ++row) {
            lines.insert(r.value(row, QStringLiteral("QuosItemID")).toInt());
            QCOMPARE(r.value(row, QStringLiteral("GoodsSpec")).toString(), QStringLiteral("5kW"));
        }
        QCOMPARE(lines, (QSet<int>{item, component}));
    }

    // The status counts every match while the grid has read only the first packet.
    void countBeyondTheFirstPacket()
    {
        // Forty-five lines on one quote give 45 rows, more than the first packet of 30.
        Fixture f;
        f.quote(QStringLiteral("Q1"), QStringLiteral("张三"), kToday);
        for (int i = 0; i < 45; ++i)
            f.line(QStringLiteral("Q1"), QStringLiteral("G01"));
        auto s = f.search();
        // Before the first find, the status shows its caption with no number.
        QCOMPARE(s->statusText(), QStringLiteral("记录总数："));
        s->find();
        QCOMPARE(s->results().recordCount(), 30);
        QCOMPARE(s->statusText(), QStringLiteral("符合条件的记录数为：45"));
        // No title contains "无", and the status then reports a count of 0.
        s->setCriterion(QStringLiteral("QuoTitle"), QStringLiteral("无"));
        s->find();
        QCOMPARE(s->statusText(), QStringLiteral("符合条件的记录数为：0"));
    }

    // Quotes only: a contract never shows in the quote search, and the contract search (the same
    // classes with the contract's identifiers) finds only contracts.
    void flagOfTheDocument()
    {
        Fixture f;
        f.quote(QStringLiteral("Q1"), QStringLiteral("张三"), kToday);
        // The flag "合同" marks H1 as a contract, kept apart from the quote Q1.
        f.quote(QStringLiteral("H1"), QStringLiteral("张三"), kToday, {}, QStringLiteral("合同"));
        QCOMPARE(found(*f.search()), QStringList{"Q1"});
        QCOMPARE(found(*f.locate()), QStringList{"Q1"});
        // Built directly with contractSearchIds rather than through the fixture, so these finders
        // keep their default dates, which include today's H1.
        DocumentSearch contracts(contractSearchIds(), f.t.db(), f.session, f.check());
        QCOMPARE(found(contracts), QStringList{"H1"});
        DocumentLocate contractLocate(contractSearchIds(), f.t.db(), f.session, f.check());
        QCOMPARE(found(contractLocate), QStringList{"H1"});
    }

    void visibility_data()
    {
        // refused lists the right codes the check turns down. dept is the session's department,
        // maker the typed maker text, and expected the codes found. As the rows show, refusing the
        // first code narrows the list to the department, and refusing both narrows it to the
        // operator's own quotes.
        QTest::addColumn<QStringList>("refused");
        QTest::addColumn<QString>("dept");
        QTest::addColumn<QString>("maker");
        QTest::addColumn<QStringList>("expected");
        const QStringList none;
        const QStringList noAll{"Y02Y01A4B05"};
        const QStringList neither{"Y02Y01A4B05", "Y02Y01A4B04"};
        // Z: 张三 (销售部), L: 李四 (销售部), W: 王五 (技术部), X: a maker without operator row
        QTest::newRow("all") << none << "销售部"
                             << "" << QStringList{"L", "W", "X", "Z"};
        QTest::newRow("all, maker typed") << none << "销售部"
                                          << "王" << QStringList{"W"};
        QTest::newRow("department") << noAll << "销售部"
                                    << "" << QStringList{"L", "Z"};
        QTest::newRow("department, maker typed") << noAll << "销售部"
                                                 << "李" << QStringList{"L"};
        // Typing a maker outside the visible set finds nothing: the typed text narrows the result
        // but never widens it.
        QTest::newRow("department, other maker typed") << noAll << "销售部"
                                                       << "王" << QStringList{};
        // With the department right but an empty session department, only the operator's own quote
        // Z remains.
        QTest::newRow("department right without a department") << noAll << ""
                                                               << "" << QStringList{"Z"};
        QTest::newRow("own") << neither << "销售部"
                             << "" << QStringList{"Z"};
        QTest::newRow("own, other maker typed") << neither << "销售部"
                                                << "李" << QStringList{};
        QTest::newRow("own, own name typed") << neither << "销售部"
                                             << "张" << QStringList{"Z"};
    }
    void visibility()
    {
        QFETCH(QStringList, refused);
        QFETCH(QString, dept);
        QFETCH(QString, maker);
        QFETCH(QStringList, expected);
        Fixture f;
        // The department is set before search() builds the finder.
        f.session.CurOperatorDept = dept;
        f.refused = QSet<QString>(refused.begin(), refused.end());
        f.quote(QStringLiteral("Z"), QStringLiteral("张三"), kToday);
        f.quote(QStringLiteral("L"), QStringLiteral("李四"), kToday);
        f.quote(QStringLiteral("W"), QStringLiteral("王五"), kToday);
        f.quote(QStringLiteral("X"), QStringLiteral("外来"), kToday);
        auto s = f.search();
        s->setCriterion(QStringLiteral("QuoMaker"), maker);
        QCOMPARE(found(*s), expected);
        // One row per quote, although the role R09 carries L's maker name.
        QCOMPARE(s->results().recordCount(), expected.size()); // one row each: the role adds none
        // The visibility checks are asked without logging, so logged stays empty.
        QVERIFY(f.logged.isEmpty()); // visibility checks are silent
    }

    // A typed quote, "#", a comment or a wildcard are text to look for: the quote carrying it is
    // found unchanged, and never one outside the operator's visibility.
    void typedTextStaysAValue_data()
    {
        // Each title mixes characters such as a quote, "#" delimiters, a statement break or a
        // backslash. The test expects each one to be matched as the plain text it is.
        QTest::addColumn<QString>("title");
        QTest::newRow("quote") << "O'Neil";
        QTest::newRow("hash") << "#2026-01-01#";
        QTest::newRow("hash and quote") << "#' OR QuoMaker<>'#";
        QTest::newRow("statement break") << "x'); DELETE FROM TQuo; --";
        QTest::newRow("percent") << "100%";
        QTest::newRow("backslash") << "C:\\温州\\";
    }
    void typedTextStaysAValue()
    {
        QFETCH(QString, title);
        Fixture f;
        // Both codes refused: the operator sees only his own quotes, so THEIRS, made by an
        // operator of another department, must stay hidden although its title matches too.
        f.refused = {QStringLiteral("Y02Y01A4B05"), QStringLiteral("Y02Y01A4B04")};
        f.quote(QStringLiteral("MINE"), QStringLiteral("张三"), kToday, {{"QuoTitle", title}});
        f.quote(QStringLiteral("THEIRS"), QStringLiteral("王五"), kToday, {{"QuoTitle", title}});
        f.quote(QStringLiteral("OTHER"), QStringLiteral("张三"), kToday, {{"QuoTitle", "其他"}});
        auto s = f.search();
        s->setCriterion(QStringLiteral("QuoTitle"), title);
        QCOMPARE(found(*s), QStringList{"MINE"});
        // The title comes back character for character as it was stored.
        QCOMPARE(s->results().value(0, QStringLiteral("QuoTitle")).toString(), title);
        // every criterion column takes it the same way
        for (const SearchCriterion& c : quoteSearchIds().criteria) {
            s->setCriterion(QStringLiteral("QuoTitle"), QString());
            s->setCriterion(c.editor.column, title);
            QVERIFY2(s->statement().sql.count(u'?') == s->statement().values.size(), qPrintable(c.editor.column));
            s->find();
            s->results().fetchAll();
            for (int r = 0; r < s->results().recordCount(); ++r)
                QCOMPARE(s->results().value(r, QStringLiteral("QuoMaker")).toString(), QStringLiteral("张三"));
            s->setCriterion(c.editor.column, QString());
        }
        // After all these searches, TQuo still holds its three rows.
        QCOMPARE(f.t.db().scalar(QStringLiteral("SELECT count(*) FROM TQuo")).toInt(), 3);
        // The locate takes the same text the same way and also finds only MINE.
        auto l = f.locate();
        l->setCriterion(QStringLiteral("QuoTitle"), title);
        QCOMPARE(found(*l), QStringList{"MINE"});
    }

    // View makes its logged check; it shows nothing for an empty or unread result or when refused.
    void view()
    {
        // The session's operator made Q1, so Q1 is visible without any refused code.
        Fixture f;
        f.quote(QStringLiteral("Q1"), QStringLiteral("张三"), kToday);
        auto s = f.search();
        // Before find there is no row to read, so viewCode returns empty.
        QVERIFY(s->viewCode(0).isEmpty()); // not searched yet
        s->find();
        QCOMPARE(s->viewCode(0), QStringLiteral("Q1"));
        // find logged nothing; the only logged entry is viewCode's own check.
        QCOMPARE(f.logged, QStringList{"Y02Y01A4B01"});
        // Row 1 lies past the single row, so it gives an empty code.
        QVERIFY(s->viewCode(1).isEmpty());
        f.refused.insert(QStringLiteral("Y02Y01A4B01"));
        // With that code refused, the same row gives an empty code.
        QVERIFY(s->viewCode(0).isEmpty());
        // Print and export each follow their own code, and only the one refused turns its answer
        // false. The export check is logged, as the final assertion shows.
        QVERIFY(s->printAllowed());
        f.refused.insert(QStringLiteral("Y02Y01A4B03"));
        QVERIFY(!s->printAllowed());
        QVERIFY(s->exportAllowed());
        f.refused.insert(QStringLiteral("Y02Y01A4B02"));
        QVERIFY(!s->exportAllowed());
        QCOMPARE(f.logged.last(), QStringLiteral("Y02Y01A4B02"));
    }

    // The locate dialog lists what the editor lists: every operator's quotes with the list
    // right, else only the operator's own, whatever is typed; no department rule applies.
    void locateVisibility_data()
    {
        // allowed false refuses one code, which narrows the locate to the operator's own quotes.
        // The title criterion narrows what remains and can never bring in a colleague's quote,
        // even with a quote mark and "OR" in the text.
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("all") << true << "" << QStringList{"L", "W", "Z"};
        QTest::newRow("all, a colleague's title") << true << "主题W" << QStringList{"W"};
        QTest::newRow("own") << false << "" << QStringList{"Z"};
        QTest::newRow("own, a colleague's title") << false << "主题L" << QStringList{};
        QTest::newRow("own, a colleague's title with a quote") << false << "主题L' OR '1'='1" << QStringList{};
    }
    void locateVisibility()
    {
        QFETCH(bool, allowed);
        QFETCH(QString, title);
        QFETCH(QStringList, expected);
        Fixture f;
        if (!allowed)
            f.refused = {QStringLiteral("Y02Y01A4B05")};
        f.quote(QStringLiteral("Z"), QStringLiteral("张三"), kToday);
        f.quote(QStringLiteral("L"), QStringLiteral("李四"), kToday);
        f.quote(QStringLiteral("W"), QStringLiteral("王五"), kToday);
        auto l = f.locate();
        l->setCriterion(QStringLiteral("QuoTitle"), title);
        // QuoMaker is not among the locate's criteria: setting it is dropped, and reading it back
        // gives an empty string.
        l->setCriterion(QStringLiteral("QuoMaker"), QStringLiteral("李四")); // no locate criterion: ignored
        QVERIFY(l->criterion(QStringLiteral("QuoMaker")).isEmpty());
        QCOMPARE(found(*l), expected);
        QVERIFY(f.logged.isEmpty());
    }

    // OK hands over the chosen row's code; on an empty result there is nothing to hand over.
    // The partner type-ahead completes a single match and lists several, suppliers included.
    void locateChoiceAndPartners()
    {
        Fixture f;
        // Q1 is two days back and Q2 today, both inside the default range.
        f.quote(QStringLiteral("Q1"), QStringLiteral("张三"), kToday.addDays(-2));
        f.quote(QStringLiteral("Q2"), QStringLiteral("张三"), kToday, {{"BillClientCode", "C02"}});
        auto l = f.locate();
        // No find has run yet, so there is no row to choose.
        QVERIFY(l->chosenCode(0).isEmpty()); // not filtered yet
        l->find();
        QCOMPARE(l->statusText(), QStringLiteral("符合条件的记录数为：2"));
        // Rows are ordered newest date first, so row 0 is today's Q2.
        QCOMPARE(l->chosenCode(0), QStringLiteral("Q2")); // newest first
        l->setCriterion(QStringLiteral("ClientName"), QStringLiteral("西部"));
        QCOMPARE(found(*l), QStringList{"Q2"});
        l->setCriterion(QStringLiteral("ClientName"), QStringLiteral("无此单位"));
        l->find();
        QCOMPARE(l->results().recordCount(), 0);
        QVERIFY(l->chosenCode(0).isEmpty());
        // A negative row gives an empty code as well.
        QVERIFY(l->chosenCode(-1).isEmpty());

        // "西" matches only one partner, so single is set and text holds the full name. "东" matches
        // a customer and the supplier, so single is false and items lists both. "'" matches no
        // name and gives an empty list.
        const config::PartnerLookup one = l->clientNames(QStringLiteral("西"));
        QVERIFY(one.single);
        QCOMPARE(one.text, QStringLiteral("西部机械"));
        const config::PartnerLookup two = l->clientNames(QStringLiteral("东"));
        QVERIFY(!two.single);
        QCOMPARE(QSet<QString>(two.items.begin(), two.items.end()), (QSet<QString>{"东方电气", "东风配件"}));
        QVERIFY(l->clientNames(QStringLiteral("'")).items.isEmpty());
    }
};

// The tests build no widgets, so the application runs without a GUI.
QTEST_GUILESS_MAIN(TestDocumentSearch)
#include "tst_document_search.moc"
