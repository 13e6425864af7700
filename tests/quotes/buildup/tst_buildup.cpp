// The cost build-up on the engine the test runs on: the worked example through the sheet with
// its explanation, lines kept by their flag, formulas changed on the rate dialog counting at
// the next recalculation, one row per item, a refused formula leaving every amount as it was
// and naming its line, the item price over the components, the what-if that stores nothing,
// the rate and housing choices that reach the row only through Save, and the housing catalogue.

#include "kernel/db/Query.h"
#include "kernel/db/RecordSet.h"
#include "quotes/buildup/model/BuildUpFormula.h"
#include "quotes/buildup/model/BuildUpPrint.h"
#include "quotes/buildup/model/BuildUpSheet.h"
#include "quotes/buildup/model/EvaluationBound.h"
#include "quotes/buildup/model/HousingCatalogue.h"
#include "quotes/buildup/model/RateSets.h"
#include "reports/engine/PrintSources.h"
#include "reports/engine/ReportEngine.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestDatabase.h"

#include <QElapsedTimer>
#include <QSet>
#include <QTest>

using namespace lumeno;
using namespace lumeno::quotes::buildup;
using lumeno::test::ScriptedMessages;
using lumeno::test::TestDatabase;

namespace {

const QString kQuote = QStringLiteral("BJ-0001");

struct Fixture {
    TestDatabase t;
    db::Database& db = t.db();
    ScriptedMessages messages;
    Session session;
    QStringList logged;
    QSet<QString> refused;
    QVariant item; // an item of 1000.00 in components: 100 x 4 + 200 x 3

    Fixture()
    {
        session.CurOperatorName = QStringLiteral("Admin");
        db.insert(QStringLiteral("TQuo"), {{"QuoFlag", "报价单"}, {"QuoACode", kQuote}, {"QuoType", "常规"}});
        item = addItem({{100, 4}, {200, 3}});
        // the example's rates, every line computed
        db.exec(QStringLiteral("UPDATE DicCalc SET Tdefault = ?"), {false});
        db.insert(QStringLiteral("DicCalc"),
            {{"CName", "例"}, {"PP2", 0.1}, {"PP3", 0.2}, {"PP6", 0.01}, {"PP7", 0.02}, {"PP9", 0.05}, {"PP10", 0.13},
                {"IsCalc2", true}, {"IsCalc3", true}, {"IsCalc4", true}, {"IsCalc5", true}, {"IsCalc6", true}, {"IsCalc7", true},
                {"IsCalc8", true}, {"IsCalc9", true}, {"IsCalc10", true}, {"IsCalc11", true}, {"Tdefault", true}});
    }
    QVariant addItem(const QList<QPair<double, double>>& components)
    {
        const QVariant id = db.insert(QStringLiteral("TQuos"), {{"QuosACode", kQuote}, {"ItemID", 0}, {"QuosPrice", 1.0}});
        for (const auto& [price, number] : components)
            db.insert(
                QStringLiteral("TQuos"), {{"QuosACode", kQuote}, {"ItemID", id}, {"QuosPrice", price}, {"QuosNumber", number}});
        return id;
    }
    std::unique_ptr<BuildUpSheet> sheet(const QVariant& itemId)
    {
        auto s = std::make_unique<BuildUpSheet>(db, session, messages, [this](const QString& code, bool isLogged) {
            if (isLogged)
                logged << code;
            return refused.contains(code);
        });
        s->setItem(kQuote, itemId, false);
        return s;
    }
    // amounts (1) ... (11) as stored
    QList<double> stored(const QVariant& itemId)
    {
        db::Query q(db, QStringLiteral("SELECT * FROM TPlusCharge WHERE ItemID = ?"));
        q.bind(itemId).exec();
        QList<double> out;
        if (q.next())
            for (int n = 1; n <= kLines; ++n)
                out << q.value(amountColumn(n)).toDouble();
        return out;
    }
    int rows(const QVariant& itemId)
    {
        return db.scalar(QStringLiteral("SELECT count(*) FROM TPlusCharge WHERE ItemID = ?"), {itemId}).toInt();
    }
    void setFormula(int line, const QString& formula)
    {
        db.exec(QStringLiteral("UPDATE DicFjCaption SET %1 = ?").arg(formulaColumn(line)), {formula});
    }
};

QList<double> amounts(const Evaluation& e)
{
    QList<double> out;
    for (int n = 1; n <= kLines; ++n)
        out << e.row.amount[n];
    return out;
}

QList<double> shown(const BuildUpSheet& s)
{
    QList<double> out;
    for (int n = 1; n <= kLines; ++n)
        out << s.value(amountColumn(n)).toDouble();
    return out;
}

bool same(const QList<double>& a, const QList<double>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (std::abs(a[i] - b[i]) > 1e-9)
            return false;
    return true;
}

#define COMPARE_AMOUNTS(actual, expected)                                                                                        \
    do {                                                                                                                         \
        const auto a_ = (actual);                                                                                                \
        const auto e_ = (expected);                                                                                              \
        if (!same(a_, e_)) {                                                                                                     \
            QStringList as_, es_;                                                                                                \
            for (double v : a_)                                                                                                  \
                as_ << QString::number(v, 'f', 4);                                                                               \
            for (double v : e_)                                                                                                  \
                es_ << QString::number(v, 'f', 4);                                                                               \
            QFAIL(qPrintable(QStringLiteral("amounts %1, expected %2").arg(as_.join(u' '), es_.join(u' '))));                    \
        }                                                                                                                        \
    } while (false)

const QList<double> kExample{1000, 100, 200, 300, 1600, 16, 32, 1648, 82.4, 214.24, 1944.64};

// New, the housing price typed, Recalculate: the worked example.
void workExample(BuildUpSheet& s)
{
    QVERIFY(s.newRow());
    QVERIFY(s.setValue(QStringLiteral("PP4Money"), 300));
    QVERIFY(s.recalculate());
}

} // namespace

class TestBuildUp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void workedExampleWithItsExplanation()
    {
        Fixture f;
        auto s = f.sheet(f.item);
        QVERIFY(!s->hasRow());
        workExample(*s);
        COMPARE_AMOUNTS(shown(*s), kExample);
        COMPARE_AMOUNTS(f.stored(f.item), kExample);
        QVERIFY(s->isEditing()); // Recalculate leaves the state as it is
        QVERIFY(f.logged.contains(QStringLiteral("Y02Y01A5B06")));

        // the explanation is the recalculation's own evaluation
        const Evaluation& e = s->explanation();
        QCOMPARE(e.steps.size(), kLines);
        const QStringList expected{
            QStringLiteral("(1) = 元件合计 = 1000.00"),
            QStringLiteral("(2) = (1)*pp2 = 1000.00*0.1 = 100.00"),
            QStringLiteral("(3) = (1)*pp3 = 1000.00*0.2 = 200.00"),
            QStringLiteral("(4) = 300.00（手工录入此金额）"),
            QStringLiteral("(5) = (1)+(2)+(3)+(4) = 1000.00+100.00+200.00+300.00 = 1600.00"),
            QStringLiteral("(6) = (5)*pp6 = 1600.00*0.01 = 16.00"),
            QStringLiteral("(7) = (5)*pp7 = 1600.00*0.02 = 32.00"),
            QStringLiteral("(8) = (5)+(6)+(7) = 1600.00+16.00+32.00 = 1648.00"),
            QStringLiteral("(9) = (8)*pp9 = 1648.00*0.05 = 82.40"),
            QStringLiteral("(10) = (8)*pp10 = 1648.00*0.13 = 214.24"),
            QStringLiteral("(11) = (8)+(9)+(10) = 1648.00+82.40+214.24 = 1944.64"),
        };
        for (int n = 0; n < kLines; ++n)
            QCOMPARE(e.steps[n].text(), expected[n]);

        // explained afresh after Save: the same lines, nothing stored by explaining
        QVERIFY(s->save());
        auto again = f.sheet(f.item);
        QVERIFY(again->explain());
        for (int n = 0; n < kLines; ++n)
            QCOMPARE(again->explanation().steps[n].text(), expected[n]);
        COMPARE_AMOUNTS(f.stored(f.item), kExample);
    }

    // The internal cost sheet ("成本分析表", print menus 5 and 6) prints each line with how it
    // came about, the same texts as the sheet, from the editor's dataset and from PrintData.
    void theCostSheetPrintsEachLineWithItsExplanation()
    {
        Fixture f;
        f.db.insert(QStringLiteral("TClient"), {{"ClientFlag", "客户"}, {"ClientCode", "C1"}, {"ClientName", "甲公司"}});
        f.db.exec(QStringLiteral("UPDATE TQuo SET BillClientCode = 'C1'"));
        auto s = f.sheet(f.item);
        workExample(*s);
        QVERIFY(s->save());
        const QString five = QStringLiteral("(5) = (1)+(2)+(3)+(4) = 1000.00+100.00+200.00+300.00 = 1600.00");

        db::RecordSet lines(f.db);
        readBuildUpLines(f.db, lines, kQuote);
        QCOMPARE(lines.recordCount(), kLines);
        QCOMPARE(lines.value(4, QStringLiteral("LineNo")).toInt(), 5);
        QCOMPARE(lines.value(4, QStringLiteral("LineAmount")).toDouble(), 1600.0);
        QCOMPARE(lines.value(4, QStringLiteral("LineExplanation")).toString(), five);
        QVERIFY(!lines.value(4, QStringLiteral("LineCaption")).toString().isEmpty());
        QCOMPARE(lines.value(1, QStringLiteral("LineRate")).toDouble(), 0.1);

        registerBuildUpPrinting();
        for (const int printId : {5, 6}) {
            const std::optional<reports::PrintEntry> entry = reports::readPrintEntry(f.db, printId, 3);
            QVERIFY(entry && entry->caption == QStringLiteral("成本分析表"));
            const reports::PrintData data(f.db, printId, {{QStringLiteral("QuoACode"), kQuote}});
            reports::ReportEngine engine;
            engine.setTemplate(reports::ReportTemplate::fromXml(entry->templateXml));
            data.sources().bindTo(engine);
            const reports::PreparedReport printed = engine.prepare();
            QStringList texts;
            for (const auto& page : printed.pages)
                texts += page.texts();
            const QString all = texts.join(u'\n');
            QVERIFY2(all.contains(five), qPrintable(all.left(600)));
            QVERIFY(all.contains(QStringLiteral("(11) = (8)+(9)+(10) = 1648.00+82.40+214.24 = 1944.64")));
            QVERIFY(all.contains(QStringLiteral("1,944.64")));
        }
    }

    // A line whose flag is off keeps a typed amount, and the lines after it use it.
    void aLineWithItsFlagOffKeepsItsAmount()
    {
        Fixture f;
        f.db.insert(QStringLiteral("DicCalc"),
            {{"CName", "制造费手填"}, {"PP2", 0.1}, {"PP3", 0.2}, {"PP6", 0.01}, {"PP7", 0.02}, {"PP9", 0.05}, {"PP10", 0.13},
                {"IsCalc2", true}, {"IsCalc3", false}, {"IsCalc5", true}, {"IsCalc6", true}, {"IsCalc7", true}, {"IsCalc8", true},
                {"IsCalc9", true}, {"IsCalc10", true}, {"IsCalc11", true}});
        const QVariant cid = f.db.scalar(QStringLiteral("SELECT CID FROM DicCalc WHERE CName = '制造费手填'"));
        auto s = f.sheet(f.item);
        QVERIFY(s->newRow());
        QVERIFY(s->applyRateSet(cid));
        QVERIFY(s->setValue(QStringLiteral("PP3Money"), 500));
        QVERIFY(s->setValue(QStringLiteral("PP4Money"), 300));
        QVERIFY(s->recalculate());
        // (5) = 1000 + 100 + 500 + 300 = 1900, (8) = 1900 * 1.03 = 1957, (11) = 1957 * 1.18
        COMPARE_AMOUNTS(f.stored(f.item), (QList<double>{1000, 100, 500, 300, 1900, 19, 38, 1957, 97.85, 254.41, 2309.26}));
        QCOMPARE(s->explanation().steps[2].text(), QStringLiteral("(3) = 500.00（不按公式计算，保留原金额）"));
    }

    // A formula changed and confirmed on the rate dialog counts at the very next recalculation
    // of a sheet that stayed open; captions count when the sheet reads them again.
    void aChangedFormulaCountsAtTheNextRecalculation()
    {
        Fixture f;
        auto s = f.sheet(f.item);
        workExample(*s);
        RateSets dialog(f.db, f.messages, {}, false);
        dialog.open();
        QVERIFY(dialog.setCaptionValue(formulaColumn(2), QStringLiteral("pc1*pp2*2")));
        QVERIFY(dialog.setCaptionValue(captionColumn(2), QStringLiteral("(2).辅料")));
        QVERIFY(dialog.confirm());
        QCOMPARE(f.messages.lastText(), QString::fromUtf8(RateSets::kSaved));
        QVERIFY(s->recalculate());
        QCOMPARE(f.stored(f.item).at(1), 200.0);
        QCOMPARE(f.stored(f.item).at(4), 1700.0);
        QCOMPARE(s->captions().caption[2], QStringLiteral("(2).辅助材料费")); // read when the sheet was made
        s->readCaptions();
        QCOMPARE(s->captions().caption[2], QStringLiteral("(2).辅料"));

        // "默认" brings the default formula back (and says so only because it was stored)
        QVERIFY(dialog.restoreDefaults());
        QCOMPARE(f.messages.lastText(), QString::fromUtf8(RateSets::kDefaultsSaved));
        QVERIFY(s->recalculate());
        COMPARE_AMOUNTS(f.stored(f.item), kExample);
    }

    // New on an item that has its row makes no second row: the rates and flags come back to
    // the default set, the amounts stay; a second workstation's New finds the row too.
    // The sheet's commands by its states: Edit of an item without its row makes Edit's own
    // logged check before New's; Delete leaves the sheet in edit (Save or Cancel ends it); the
    // item price is worked out while the row is edited, and refused with the reason while the
    // quote itself is edited or the item is not saved.
    void commandsByTheSheetsStates()
    {
        Fixture f;
        auto s = f.sheet(f.item);
        f.refused << QStringLiteral("Y02Y01A5B03");
        QVERIFY(!s->edit());
        QCOMPARE(f.logged, QStringList{QStringLiteral("Y02Y01A5B03")});
        QCOMPARE(f.rows(f.item), 0);
        f.refused.clear();
        f.logged.clear();
        QVERIFY(s->edit());
        QCOMPARE(f.logged, (QStringList{QStringLiteral("Y02Y01A5B03"), QStringLiteral("Y02Y01A5B02")}));
        QVERIFY(s->isEditing());
        QCOMPARE(f.rows(f.item), 1);

        double told = -1;
        QObject::connect(s.get(), &BuildUpSheet::itemPriceChanged, [&told](double p) { told = p; });
        QVERIFY(s->actions().itemPrice);
        QVERIFY2(s->recalculateItemPrice(), qPrintable(f.messages.lastText()));
        QCOMPARE(told, 1000.0);
        QVERIFY(s->isEditing()); // the row's typing goes on

        f.messages.answer(MessageButton::Ok);
        QVERIFY(s->remove());
        QCOMPARE(f.rows(f.item), 0);
        QVERIFY(s->isEditing());
        BuildUpActions a = s->actions();
        QVERIFY(!a.newRow && !a.edit && !a.remove && a.save && a.cancel);
        QVERIFY(s->save());
        QVERIFY(!s->isEditing());
        QVERIFY(s->actions().newRow);

        s->setDocumentEditing(true);
        QVERIFY(!s->actions().itemPrice);
        told = -1;
        QVERIFY(!s->recalculateItemPrice());
        QCOMPARE(f.messages.lastText(), QString::fromUtf8(BuildUpSheet::kItemPriceWhileEditing));
        s->setItem(kQuote, QVariant(), false);
        QVERIFY(!s->recalculateItemPrice());
        QCOMPARE(f.messages.lastText(), QString::fromUtf8(BuildUpSheet::kItemPriceNotSaved));
        QCOMPARE(told, -1.0);
    }

    void newOnAnItemWithItsRowMakesNoSecondRow()
    {
        Fixture f;
        auto s = f.sheet(f.item);
        workExample(*s);
        QVERIFY(s->setValue(QStringLiteral("PP2"), 0.5));
        QVERIFY(s->save());
        QCOMPARE(f.db.scalar(QStringLiteral("SELECT PP2 FROM TPlusCharge WHERE ItemID = ?"), {f.item}).toDouble(), 0.5);
        QVERIFY(s->newRow());
        QVERIFY(s->save());
        auto other = f.sheet(f.item);
        QVERIFY(other->newRow());
        QCOMPARE(f.rows(f.item), 1);
        QCOMPARE(f.db.scalar(QStringLiteral("SELECT PP2 FROM TPlusCharge WHERE ItemID = ?"), {f.item}).toDouble(), 0.1);
        COMPARE_AMOUNTS(f.stored(f.item), kExample);

        // an item not saved yet has no row to make
        s->setItem(kQuote, QVariant(), false);
        QVERIFY(!s->actions().newRow && !s->actions().edit);
        QVERIFY(!s->newRow());
        // neither while the quote itself is edited
        s->setItem(kQuote, f.item, true);
        QVERIFY(!s->actions().newRow);
        // refused New: nothing made
        const QVariant fresh = f.addItem({});
        f.refused << QStringLiteral("Y02Y01A5B02");
        s->setItem(kQuote, fresh, false);
        QVERIFY(!s->newRow());
        QCOMPARE(f.rows(fresh), 0);
    }

    // A formula the database refuses, or that is not one expression of its own row, leaves
    // every amount (and the typing) as it was and names the line, its formula and the reason.
    // Line formulas: the row's names, numbers and plain arithmetic pass the check on both
    // engines and compute; anything else a server could run is refused before it runs.
    void lineFormulasAreArithmeticOverTheRow()
    {
        const struct {
            const char* formula;
            bool accepted;
        } cases[] = {
            {"ROUND(pc5*pp6, 2)", true}, {"CASE WHEN pp9 > 0 THEN pc8*pp9 ELSE 0 END", true},
            {"COALESCE(pc4, 0) + QuosCost + PP2Money", true}, {"CAST(pc1 AS REAL) * 1.1", true}, {"random()", false},
            {"pc1 + pg_sleep(1)", false}, {"current_setting('server_version_num')", false}, {"pc1 + NoSuchAmount", false},
            {"pc1(2)", false}, {"\"pg_read_file\"('/etc/passwd')", false}, {"pc1 + \"pg_sleep\" (1)", false},
            {"\"pc1\" * pp2", false}, {"pc1 * 'pg_sleep(1)'", false}, // a text is no value of the row
        };
        for (const auto& c : cases) {
            const QString problem = expressionProblem(QString::fromUtf8(c.formula), true);
            QVERIFY2(problem.isEmpty() == c.accepted, qPrintable(QString::fromUtf8(c.formula) + u' ' + problem));
        }
        Fixture f;
        auto s = f.sheet(f.item);
        f.setFormula(6, QStringLiteral("CASE WHEN pp6 > 0 THEN ROUND(pc5*pp6, 2) ELSE 0 END"));
        workExample(*s);
        COMPARE_AMOUNTS(shown(*s), kExample);
    }

    // Formulas a hostile colleague would store. Line formulas are refused by the grammar before
    // anything runs; the price formulas, free SQL by design, are stopped by the time limit or the
    // read-only rule, or refused for a result that is no number. None of them shows what it read
    // (an operator's password hash), changes a row or leaves a setting behind, and every amount
    // stays as it was.
    void hostileFormulas_data()
    {
        QTest::addColumn<QString>("where"); // "line" (line 8), or the price formula's code
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("reason"); // in the message on both engines ("" any)
        QTest::addColumn<QString>("reasonOnPostgres"); // instead, where PostgreSQL says another

        const QString line = QStringLiteral("line");
        const QString quote = QStringLiteral("引号");
        // quoting tricks that hid a quote from the old check on one engine or the other
        QTest::newRow("bracket quote") << line << QStringLiteral("pc5 + [']") << quote << QString();
        QTest::newRow("backtick quote") << line << QStringLiteral("pc5 + `'` + (select 1)") << quote << QString();
        QTest::newRow("dollar quote") << line << QStringLiteral("pc5 + $$'$$ + pc6") << quote << QString();
        QTest::newRow("dollar-quoted password")
            << line << QStringLiteral("$$'$$ || (select OperatorPassWord from DicOperator) || '$$'") << quote << QString();
        QTest::newRow("nested quotes") << line << QStringLiteral("pc5 + \"pc6'\"\"\" + 1") << quote << QString();
        QTest::newRow("unbalanced quote") << line << QStringLiteral("pc5 + 'pc6") << quote << QString();
        QTest::newRow("unbalanced bracket") << line << QStringLiteral("(pc5 + (pc6 * 2)") << QStringLiteral("括号") << QString();
        QTest::newRow("closing bracket") << line << QStringLiteral("pc5) + (select 1") << QStringLiteral("括号") << QString();
        QTest::newRow("sub-select") << line << QStringLiteral("(select OperatorPassWord from DicOperator)")
                                    << QStringLiteral("查询") << QString();
        QTest::newRow("pg_sleep") << line << QStringLiteral("pc5 + pg_sleep(10)") << QStringLiteral("“pg_sleep”") << QString();
        QTest::newRow("pg_terminate_backend") << line << QStringLiteral("pg_terminate_backend(1) * 0 + pc5")
                                              << QStringLiteral("“pg_terminate_backend”") << QString();
        QTest::newRow("set_config") << line << QStringLiteral("set_config(pc1, pc2, pc3)") << QStringLiteral("“set_config”")
                                    << QString();
        QTest::newRow("load_extension") << line << QStringLiteral("load_extension(pc1) + pc5")
                                        << QStringLiteral("“load_extension”") << QString();
        QTest::newRow("recursion") << line
                                   << QStringLiteral("(WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) "
                                                     "SELECT max(x) FROM c)")
                                   << QStringLiteral("查询") << QString();
        QTest::newRow("condition for a number") << line << QStringLiteral("pc5 > 0") << QStringLiteral("必须是数值") << QString();
        QTest::newRow("statement separator")
            << line << QStringLiteral("pc5; DELETE FROM TQuo") << QStringLiteral("“;”") << QString();
        QTest::newRow("comment") << line << QStringLiteral("pc5 /* + 1 */") << QStringLiteral("注释") << QString();

        // the component total (Y01QP005) and the item price (Y01QP003): free SQL, fenced
        const QString total = QStringLiteral("Y01QP005");
        const QString price = QStringLiteral("Y01QP003");
        const QString stopped = QStringLiteral("已被中止");
        QTest::newRow("price: recursion")
            << total << QStringLiteral("(WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT max(x) FROM c)")
            << stopped << QString();
        QTest::newRow("price: recursion of the item price")
            << price
            << QStringLiteral("SUM(QuosPrice) + (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) "
                              "SELECT max(x) FROM c)")
            << stopped << QString();
        QTest::newRow("price: a text result")
            << total << QStringLiteral("(SELECT OperatorPassWord FROM DicOperator ORDER BY 1 LIMIT 1)")
            << QStringLiteral("不是数值") << QString();
        QTest::newRow("price: a text made a number")
            << price << QStringLiteral("CAST((SELECT max(OperatorPassWord) FROM DicOperator) AS numeric)") << QString()
            << QString();
        QTest::newRow("price: a sleep") << total << QStringLiteral("(SELECT pg_sleep(10))") << QString() << stopped;
        QTest::newRow("price: a write") << total << QStringLiteral("(SELECT nextval(pg_get_serial_sequence('syslog', 'logid')))")
                                        << QString() << QStringLiteral("只能读取数据");
        QTest::newRow("price: load_extension")
            << total << QStringLiteral("load_extension('/nonexistent')") << QStringLiteral("load_extension") << QString();
    }
    void hostileFormulas()
    {
        QFETCH(QString, where);
        QFETCH(QString, formula);
        QFETCH(QString, reason);
        QFETCH(QString, reasonOnPostgres);
        const bool pg = test::TestDatabase::onPostgres();
        const QString expected = pg && !reasonOnPostgres.isEmpty() ? reasonOnPostgres : reason;
        Fixture f;
        const QString secret = QStringLiteral("SECRET-HASH-7f3a");
        f.db.exec(QStringLiteral("UPDATE DicOperator SET OperatorPassWord = ?"), {secret});
        auto s = f.sheet(f.item);
        workExample(*s);
        QVERIFY(s->save());
        // "汇算" is offered in the edit state, "汇算项目单价" in the browse state
        if (where != u"Y01QP003")
            QVERIFY(s->edit());
        const int quotes = f.db.scalar(QStringLiteral("SELECT count(*) FROM TQuo")).toInt();
        const auto limit = EvaluationBound::limit();
        EvaluationBound::setLimit(std::chrono::milliseconds(400));
        QElapsedTimer clock;
        clock.start();
        bool done = false;
        if (where == u"line") {
            QVERIFY2(!expressionProblem(formula, true).isEmpty(), "refused by the grammar before it runs");
            f.setFormula(8, formula);
            done = s->recalculate();
        } else {
            f.db.exec(QStringLiteral("UPDATE SysConfig SET ConfigText = ? WHERE ConfigCode = ?"), {formula, where});
            done = where == u"Y01QP003" ? s->recalculateItemPrice() : s->recalculate();
        }
        const qint64 took = clock.elapsed();
        EvaluationBound::setLimit(limit);
        const QString text = f.messages.lastText();
        QVERIFY2(!text.contains(secret), qPrintable(text));
        if (!expected.isEmpty()) {
            QVERIFY2(!done, qPrintable(formula));
            QVERIFY2(text.contains(expected), qPrintable(text));
        }
        if (!done)
            QVERIFY2(text.contains(where == u"line" ? QStringLiteral("第(8)行") : where), qPrintable(text));
        QVERIFY2(took < 5000, qPrintable(QString::number(took))); // bounded, far below the sleep
        // nothing changed, nothing left behind: the amounts, the rows, the connection's settings
        if (!done)
            COMPARE_AMOUNTS(f.stored(f.item), kExample);
        QCOMPARE(f.db.scalar(QStringLiteral("SELECT count(*) FROM TQuo")).toInt(), quotes);
        QCOMPARE(f.db.scalar(QStringLiteral("SELECT count(*) FROM TQuos WHERE QuosItemID = ?"), {f.item}).toInt(), 1);
        // the component total again in a recalculation of the whole quote, where one bound holds
        // the evaluations of every item and the writes come after it
        if (where == u"Y01QP005") {
            const QList<double> before = f.stored(f.item);
            EvaluationBound::setLimit(std::chrono::milliseconds(400));
            QString whole;
            try {
                Calculator(f.db).recalculateQuote(kQuote);
            } catch (const FormulaError& e) {
                whole = e.subject() + e.reason();
            } catch (const db::DbError& e) {
                whole = e.message();
            }
            EvaluationBound::setLimit(limit);
            QVERIFY2(!whole.contains(secret), qPrintable(whole));
            if (!expected.isEmpty())
                QVERIFY2(whole.contains(expected) && whole.contains(where), qPrintable(whole));
            if (!whole.isEmpty())
                COMPARE_AMOUNTS(f.stored(f.item), before);
            QCOMPARE(f.db.scalar(QStringLiteral("SELECT count(*) FROM TQuo")).toInt(), quotes);
        }
        if (pg) {
            QCOMPARE(f.db.scalar(QStringLiteral("SELECT current_setting('transaction_read_only')")).toString(), u"off");
            QCOMPARE(f.db.scalar(QStringLiteral("SELECT current_setting('statement_timeout')")).toString(), u"0");
        }
        f.db.exec(QStringLiteral("INSERT INTO TQuo (QuoFlag, QuoACode) VALUES ('报价单', 'BJ-after')")); // still writable
    }

    // A bound for a statement that writes its own table (the items' line formula): the time
    // limit stops it on both engines, what it wrote stays in the caller's transaction (no
    // savepoint takes it back) and the server's timeout is put back; on SQLite the authorizer
    // also keeps it to that one table. The server has no such fence: there the grammar is it.
    void updatingBound_data()
    {
        QTest::addColumn<QString>("statement"); // one parameter: the item's identity
        QTest::addColumn<QString>("reason"); // empty: it runs and what it wrote is kept
        QTest::addColumn<QString>("reasonOnPostgres");
        const QString stopped = QStringLiteral("已被中止");
        QTest::newRow("own row") << QStringLiteral("UPDATE TQuos SET QuosMoney = 12345 WHERE QuosItemID = ?") << QString()
                                 << QString();
        QTest::newRow("recursion") << QStringLiteral("UPDATE TQuos SET QuosMoney = (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL "
                                                     "SELECT x+1 FROM c) SELECT max(x) FROM c) WHERE QuosItemID = ?")
                                   << stopped << stopped;
        QTest::newRow("another table read") << QStringLiteral(
            "UPDATE TQuos SET QuosMoney = (SELECT count(*) FROM DicOperator) WHERE QuosItemID = ?")
                                            << QStringLiteral("读取表 DicOperator") << QString();
        QTest::newRow("another table written") << QStringLiteral("UPDATE TQuo SET QuoTitle = 'x' WHERE QuoACode IN "
                                                                 "(SELECT QuosACode FROM TQuos WHERE QuosItemID = ?)")
                                               << QStringLiteral("修改表 TQuo") << QString();
    }
    void updatingBound()
    {
        QFETCH(QString, statement);
        QFETCH(QString, reason);
        QFETCH(QString, reasonOnPostgres);
        const bool pg = test::TestDatabase::onPostgres();
        const QString expected = pg ? reasonOnPostgres : reason;
        Fixture f;
        const auto limit = EvaluationBound::limit();
        EvaluationBound::setLimit(std::chrono::milliseconds(400));
        QElapsedTimer clock;
        clock.start();
        QString text;
        {
            db::Transaction transaction(f.db);
            {
                EvaluationBound bound(f.db, QStringLiteral("TQuos"));
                try {
                    f.db.exec(statement, {f.item});
                } catch (const db::DbError& e) {
                    text = bound.reason(e);
                    QVERIFY(bound.stopped(e));
                }
            }
            if (text.isEmpty()) {
                if (pg)
                    QCOMPARE(f.db.scalar(QStringLiteral("SELECT current_setting('statement_timeout')")).toString(), u"0");
                transaction.commit();
            }
        }
        EvaluationBound::setLimit(limit);
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(expected.isEmpty() ? text.isEmpty() : text.contains(expected), qPrintable(text));
        if (statement.contains(u"12345"))
            QCOMPARE(
                f.db.scalar(QStringLiteral("SELECT QuosMoney FROM TQuos WHERE QuosItemID = ?"), {f.item}).toDouble(), 12345.0);
        // the connection writes as before: no authorizer, no timeout left behind
        f.db.exec(QStringLiteral("INSERT INTO TQuo (QuoFlag, QuoACode) VALUES ('报价单', 'BJ-after')"));
        QCOMPARE(f.db.scalar(QStringLiteral("SELECT count(*) FROM DicOperator")).toInt() > 0, true);
        if (pg)
            QCOMPARE(f.db.scalar(QStringLiteral("SELECT current_setting('statement_timeout')")).toString(), u"0");
    }

    // Bounds nest: one inside another of its kind shares it, and its end leaves the outer one's
    // fence standing (a whole recalculation is one bound with a bound per item inside); one of
    // the other kind inside is refused rather than widening or narrowing the outer one.
    void boundsNest()
    {
        Fixture f;
        const QString write = QStringLiteral("INSERT INTO TQuo (QuoFlag, QuoACode) VALUES ('报价单', 'BJ-nested')");
        {
            db::Transaction transaction(f.db); // never committed
            EvaluationBound outer(f.db);
            {
                EvaluationBound inner(f.db);
            }
            QVERIFY_THROWS_EXCEPTION(db::DbError, EvaluationBound(f.db, QStringLiteral("TQuos")));
            QString text;
            try {
                f.db.exec(write);
            } catch (const db::DbError& e) {
                QVERIFY(outer.stopped(e));
                text = outer.reason(e);
            }
            QVERIFY2(text.contains(QStringLiteral("只能读取数据")), qPrintable(text));
        }
        {
            db::Transaction transaction(f.db);
            EvaluationBound outer(f.db, QStringLiteral("TQuos"));
            QVERIFY_THROWS_EXCEPTION(db::DbError, EvaluationBound(f.db));
        }
        f.db.exec(write); // every bound over: the connection writes as before
        if (test::TestDatabase::onPostgres()) {
            QCOMPARE(f.db.scalar(QStringLiteral("SELECT current_setting('transaction_read_only')")).toString(), u"off");
            QCOMPARE(f.db.scalar(QStringLiteral("SELECT current_setting('statement_timeout')")).toString(), u"0");
        }
    }

    // The grammar keeps what the formulas did: the seeded lines, CASE, IIF, comparisons and the
    // short list of functions give the same numbers on both engines. Line (6) over (5) = 1600,
    // pp6 = 0.01.
    void goodFormulasCompute_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<double>("six");
        QTest::newRow("seeded") << defaultFormula(6) << 16.0;
        QTest::newRow("stored codes, any case") << QStringLiteral("PP5Money * PP6 + QuosCost * 0") << 16.0;
        QTest::newRow("iif") << QStringLiteral("IIF(pc5 > 1000, pc5*pp6, 0)") << 16.0;
        QTest::newRow("case, falling through")
            << QStringLiteral("CASE WHEN pc5 >= 2000 THEN 1 WHEN pc5 <> 1600 THEN 2 ELSE ROUND(pc5*pp6*1.234, 1) END") << 19.7;
        QTest::newRow("case without else") << QStringLiteral("CASE WHEN pc5 < 0 THEN 1 END") << 0.0;
        QTest::newRow("conditions joined") << QStringLiteral("iif(NOT pc5 < 0 AND (pc1 == 1000 OR pc1 != 1000), 16, 0)") << 16.0;
        QTest::newRow("min and max") << QStringLiteral("MAX(pc5*pp6, 20) - MIN(1, 2, 3)") << 19.0;
        QTest::newRow("abs and unary minus") << QStringLiteral("ABS(-pc5) / 100 + -(-0)") << 16.0;
        QTest::newRow("coalesce and cast") << QStringLiteral("COALESCE(pc5, 0) * pp6 + CAST(1 AS REAL) / 2") << 16.5;
        QTest::newRow("exponent") << QStringLiteral("pc5 * 1e-2 + .5 - 0.5") << 16.0;
    }
    void goodFormulasCompute()
    {
        QFETCH(QString, formula);
        QFETCH(double, six);
        QVERIFY2(expressionProblem(formula, true).isEmpty(), qPrintable(expressionProblem(formula, true)));
        Fixture f;
        f.setFormula(6, formula);
        auto s = f.sheet(f.item);
        workExample(*s);
        QCOMPARE(f.stored(f.item).at(5), six);
        QCOMPARE(f.stored(f.item).at(7), 1600 + six + 32);
    }

    // The program's own line formulas stand in the grammar: what a new account set holds is what
    // "默认" writes, and each of them parses and is evaluated by the engine over a sample row.
    void theProgramsOwnLineFormulasStandInTheGrammar()
    {
        Fixture f;
        Calculator calculator(f.db);
        for (int n = 1; n <= kLines; ++n) {
            const QString seeded = calculator.lineFormula(n);
            QCOMPARE(seeded, defaultFormula(n));
            if (seeded.isEmpty())
                continue; // lines (1) and (4) have none
            const LineFormula parsed = LineFormula::parse(seeded);
            QVERIFY2(parsed.isValid(), qPrintable(seeded + u' ' + parsed.problem()));
            QVERIFY2(calculator.tryLineFormula(n, seeded).isEmpty(), qPrintable(calculator.tryLineFormula(n, seeded)));
        }
    }

    // "确定" and "默认" on the formula page: the rate-set right always, the settings right when a
    // formula changes; a refusal stores nothing; each formula stored is logged with its old and
    // new text under the operator.
    void formulaChangesNeedTheirRightsAndAreLogged_data()
    {
        QTest::addColumn<QStringList>("refused");
        QTest::addColumn<bool>("formulaChanged"); // else only a caption
        QTest::addColumn<bool>("defaults"); // "默认" instead of "确定"
        QTest::addColumn<bool>("stored");
        const QString rates = QString::fromLatin1(RateSets::kFormulaPageCode);
        const QString settings = QString::fromLatin1(RateSets::kSettingsCode);
        QTest::newRow("both rights") << QStringList{} << true << false << true;
        QTest::newRow("no rate-set right") << QStringList{rates} << true << false << false;
        QTest::newRow("no rate-set right, caption") << QStringList{rates} << false << false << false;
        QTest::newRow("no settings right") << QStringList{settings} << true << false << false;
        QTest::newRow("no settings right, caption") << QStringList{settings} << false << false << true;
        QTest::newRow("defaults without the rate-set right") << QStringList{rates} << true << true << false;
        QTest::newRow("defaults without the settings right") << QStringList{settings} << true << true << false;
        QTest::newRow("defaults") << QStringList{} << true << true << true;
    }
    void formulaChangesNeedTheirRightsAndAreLogged()
    {
        QFETCH(QStringList, refused);
        QFETCH(bool, formulaChanged);
        QFETCH(bool, defaults);
        QFETCH(bool, stored);
        Fixture f;
        f.session.CurOperatorCode = QStringLiteral("0007");
        const QString old = QStringLiteral("pc5*pp6*2");
        f.setFormula(6, old);
        QStringList checked;
        RateSets dialog(
            f.db, f.messages,
            [&](const QString& code, bool logged) {
                if (logged)
                    checked << code;
                return refused.contains(code);
            },
            false);
        dialog.setSession(&f.session);
        dialog.open();
        const QString fresh = QStringLiteral("ROUND(pc5*pp6, 1)");
        QVERIFY(dialog.setCaptionValue(
            formulaChanged ? formulaColumn(6) : captionColumn(6), formulaChanged ? fresh : QStringLiteral("(6).包装")));
        QCOMPARE(defaults ? dialog.restoreDefaults() : dialog.confirm(), stored);
        QVERIFY(checked.contains(QString::fromLatin1(RateSets::kFormulaPageCode)));
        const QString now = f.db.scalar(QStringLiteral("SELECT FjGS06 FROM DicFjCaption")).toString();
        const QString expected = defaults ? defaultFormula(6) : fresh;
        QCOMPARE(now, stored && formulaChanged ? expected : old);
        const QVariant remark = f.db.scalar(QStringLiteral("SELECT LogRemark FROM SysLog WHERE LogOCode = '0007' AND "
                                                           "LogRemark IS NOT NULL"));
        if (stored && formulaChanged) {
            QVERIFY2(remark.toString().contains(old) && remark.toString().contains(expected)
                    && remark.toString().contains(QStringLiteral("第(6)行")),
                qPrintable(remark.toString()));
        } else {
            QVERIFY2(!remark.isValid() || remark.isNull(), qPrintable(remark.toString()));
        }
    }

    void aRefusedFormulaLeavesEveryAmount_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("reason");
        QTest::newRow("unknown name") << QStringLiteral("pc5+pc6+NoSuchAmount") << QString();
        QTest::newRow("second statement") << QStringLiteral("pc5; DELETE FROM TQuo") << QStringLiteral("不能含有“;”");
        QTest::newRow("comment") << QStringLiteral("pc5 -- ) + 1") << QStringLiteral("注释");
        QTest::newRow("other table") << QStringLiteral("(SELECT sum(QuosPrice) FROM TQuos)") << QStringLiteral("查询");
        QTest::newRow("brackets break out") << QStringLiteral("pc5) + (1") << QStringLiteral("括号");
        QTest::newRow("full-width") << QStringLiteral("pc5＋pc6") << QStringLiteral("半角");
        QTest::newRow("not a number") << QStringLiteral("'abc'") << QStringLiteral("不是数值");
        // a server function that runs query text would read any table
        QTest::newRow("query in a function")
            << QStringLiteral("pc5 + length(query_to_xml('select 1', true, true, ''))") << QStringLiteral("不能使用“length”");
    }
    void aRefusedFormulaLeavesEveryAmount()
    {
        QFETCH(QString, formula);
        QFETCH(QString, reason);
        Fixture f;
        auto s = f.sheet(f.item);
        workExample(*s);
        QVERIFY(s->save());
        QVERIFY(s->edit());
        f.db.exec(QStringLiteral("UPDATE TQuos SET QuosPrice = 300 WHERE ItemID = ? AND QuosPrice = 100"), {f.item});
        QVERIFY(s->setValue(QStringLiteral("PP4Money"), 400));
        f.setFormula(8, formula);
        QVERIFY(!s->recalculate());
        const QString text = f.messages.lastText();
        QVERIFY2(text.contains(QStringLiteral("第(8)行")) && text.contains(formula), qPrintable(text));
        if (!reason.isEmpty())
            QVERIFY2(text.contains(reason), qPrintable(text));
        // nothing of it stored: not the component total, not lines (2) ... (7), not the typing
        COMPARE_AMOUNTS(f.stored(f.item), kExample);
        QVERIFY(s->isEditing());
        QCOMPARE(s->value(QStringLiteral("PP4Money")).toDouble(), 400.0);

        // the rate dialog refuses it on "确定" already, and tells no success
        f.setFormula(8, defaultFormula(8));
        RateSets dialog(f.db, f.messages, {}, false);
        dialog.open();
        QVERIFY(dialog.setCaptionValue(formulaColumn(8), formula));
        f.messages.clear();
        QVERIFY(!dialog.confirm());
        QCOMPARE(f.messages.shown().size(), 1);
        QVERIFY2(f.messages.lastText().contains(QStringLiteral("第(8)行")), qPrintable(f.messages.lastText()));
        QCOMPARE(f.db.scalar(QStringLiteral("SELECT FjGS08 FROM DicFjCaption")).toString(), defaultFormula(8));
        // once the cause is gone the typing is recalculated and stored
        QVERIFY(s->recalculate());
        QCOMPARE(f.stored(f.item).at(0), 1800.0); // 300 x 4 + 200 x 3
        QCOMPARE(f.stored(f.item).at(3), 400.0);
    }

    // The item price over the components: an empty aggregate gives 0, a formula ending in a
    // name works, the price is stored in cents; inside a caller's transaction it is undone with it.
    void itemPrice_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QList<double>>("components"); // price, number, price, number, ...
        QTest::addColumn<double>("price");
        QTest::newRow("no components, bare sum") << QStringLiteral("SUM(QuosPrice*QuosNumber)") << QList<double>{} << 0.0;
        QTest::newRow("no components, seeded") << QString() << QList<double>{} << 0.0;
        QTest::newRow("seeded") << QString() << QList<double>{100, 4, 200, 3} << 1000.0;
        QTest::newRow("ends in a name") << QStringLiteral("QuosPrice*QuosNumber") << QList<double>{12.345, 2} << 24.69;
        QTest::newRow("no row at all") << QStringLiteral("QuosPrice*QuosNumber") << QList<double>{} << 0.0;
    }
    void itemPrice()
    {
        QFETCH(QString, formula);
        QFETCH(QList<double>, components);
        QFETCH(double, price);
        Fixture f;
        if (!formula.isEmpty())
            f.db.exec(QStringLiteral("UPDATE SysConfig SET ConfigText = ? WHERE ConfigCode = 'Y01QP003'"), {formula});
        QList<QPair<double, double>> parts;
        for (qsizetype i = 0; i + 1 < components.size(); i += 2)
            parts << qMakePair(components[i], components[i + 1]);
        const QVariant item = f.addItem(parts);
        auto s = f.sheet(item);
        double told = -1;
        QObject::connect(s.get(), &BuildUpSheet::itemPriceChanged, [&told](double p) { told = p; });
        QVERIFY(s->recalculateItemPrice());
        QCOMPARE(told, price);
        QCOMPARE(f.db.scalar(QStringLiteral("SELECT QuosPrice FROM TQuos WHERE QuosItemID = ?"), {item}).toDouble(), price);
        // the other item keeps its price
        QCOMPARE(f.db.scalar(QStringLiteral("SELECT QuosPrice FROM TQuos WHERE QuosItemID = ?"), {f.item}).toDouble(), 1.0);

        f.db.exec(QStringLiteral("UPDATE TQuos SET QuosPrice = 7 WHERE QuosItemID = ?"), {item});
        {
            db::Transaction callers(f.db);
            QCOMPARE(recalculateItemPrice(f.db, kQuote, item), price);
        } // rolled back with the caller's work
        QCOMPARE(f.db.scalar(QStringLiteral("SELECT QuosPrice FROM TQuos WHERE QuosItemID = ?"), {item}).toDouble(), 7.0);
    }

    void anUnsetPriceFormulaIsNamed()
    {
        Fixture f;
        f.db.exec(QStringLiteral("UPDATE SysConfig SET ConfigText = NULL WHERE ConfigCode IN ('Y01QP003', 'Y01QP005')"));
        auto s = f.sheet(f.item);
        QVERIFY(!s->recalculateItemPrice());
        QVERIFY2(f.messages.lastText().contains(QStringLiteral("Y01QP003")), qPrintable(f.messages.lastText()));
        QVERIFY(s->newRow());
        QVERIFY(!s->recalculate());
        QVERIFY2(f.messages.lastText().contains(QStringLiteral("Y01QP005")), qPrintable(f.messages.lastText()));

        // one the database refuses is named too, and nothing is stored
        f.db.exec(QStringLiteral("UPDATE SysConfig SET ConfigText = 'NoSuchColumn' WHERE ConfigCode = 'Y01QP005'"));
        QVERIFY(s->setValue(QStringLiteral("PP4Money"), 300));
        QVERIFY(!s->recalculate());
        QVERIFY2(f.messages.lastText().contains(QStringLiteral("Y01QP005")) && f.messages.lastText().contains(u"NoSuchColumn"),
            qPrintable(f.messages.lastText()));
        COMPARE_AMOUNTS(f.stored(f.item), (QList<double>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    }

    // A what-if recomputes every amount and the item price and stores nothing; kept, it goes
    // into the edited row and is stored by Save only.
    void whatIfStoresNothing()
    {
        Fixture f;
        auto s = f.sheet(f.item);
        workExample(*s);
        QVERIFY(s->save());
        const QVariant priceBefore = f.db.scalar(QStringLiteral("SELECT QuosPrice FROM TQuos WHERE QuosItemID = ?"), {f.item});
        QVERIFY(s->whatIf({{QStringLiteral("PP2"), 0.2}, {QStringLiteral("PP4Money"), 500}}));
        const Evaluation& w = s->whatIfResult();
        // (2) 200, (5) 1000+200+200+500 = 1900, (8) 1957, (9) 97.85, (10) 254.41, (11) 2309.26
        COMPARE_AMOUNTS(amounts(w), (QList<double>{1000, 200, 200, 500, 1900, 19, 38, 1957, 97.85, 254.41, 2309.26}));
        QVERIFY(w.hasItemPrice);
        QCOMPARE(w.itemPrice, 1000.0);
        COMPARE_AMOUNTS(f.stored(f.item), kExample);
        COMPARE_AMOUNTS(shown(*s), kExample);
        QCOMPARE(f.db.scalar(QStringLiteral("SELECT PP2 FROM TPlusCharge WHERE ItemID = ?"), {f.item}).toDouble(), 0.1);
        QCOMPARE(f.db.scalar(QStringLiteral("SELECT QuosPrice FROM TQuos WHERE QuosItemID = ?"), {f.item}), priceBefore);
        QVERIFY(!f.db.inTransaction());

        // a column that is not a value of the row is no what-if
        QVERIFY(!s->whatIf({{QStringLiteral("QuosACode"), QStringLiteral("X")}}));

        // kept: the edited row shows it, Cancel drops it, Save stores it
        QVERIFY(s->whatIf({{QStringLiteral("PP2"), 0.2}, {QStringLiteral("PP4Money"), 500}}));
        QVERIFY(s->keepWhatIf());
        QVERIFY(s->isEditing());
        QCOMPARE(s->value(QStringLiteral("PP11Money")).toDouble(), 2309.26);
        s->cancel();
        COMPARE_AMOUNTS(f.stored(f.item), kExample);
        QVERIFY(s->whatIf({{QStringLiteral("PP2"), 0.2}, {QStringLiteral("PP4Money"), 500}}));
        QVERIFY(s->keepWhatIf());
        QVERIFY(s->save());
        QCOMPARE(f.stored(f.item).at(10), 2309.26);
        QCOMPARE(f.db.scalar(QStringLiteral("SELECT PP2 FROM TPlusCharge WHERE ItemID = ?"), {f.item}).toDouble(), 0.2);
    }

    // The rate set and the housing chosen change the row only in its edit state, and only Save
    // stores them; neither changes an amount but line (4) until Recalculate.
    void choicesReachTheRowOnlyThroughSave()
    {
        Fixture f;
        auto s = f.sheet(f.item);
        workExample(*s);
        QVERIFY(s->save());
        const QVariant cid = f.db.scalar(QStringLiteral("SELECT CID FROM DicCalc WHERE CName = '小批量费率'"));
        QVERIFY(!s->applyRateSet(cid)); // browse
        QVERIFY(!s->applyHousing(QStringLiteral("壳"), 10));
        QVERIFY(!s->mayChooseRates());
        QVERIFY(s->edit());
        QVERIFY(s->mayChooseRates());
        QVERIFY(s->applyRateSet(cid));
        QVERIFY(s->applyHousing(QStringLiteral("A/B/C"), 450.5));
        QCOMPARE(s->value(QStringLiteral("PP2")).toDouble(), 0.08);
        QCOMPARE(f.db.scalar(QStringLiteral("SELECT PP2 FROM TPlusCharge WHERE ItemID = ?"), {f.item}).toDouble(), 0.1);
        QVERIFY(s->save());
        QCOMPARE(f.db.scalar(QStringLiteral("SELECT PP2 FROM TPlusCharge WHERE ItemID = ?"), {f.item}).toDouble(), 0.08);
        QCOMPARE(f.db.scalar(QStringLiteral("SELECT KeTi FROM TPlusCharge WHERE ItemID = ?"), {f.item}).toString(),
            QStringLiteral("A/B/C"));
        QList<double> expected = kExample;
        expected[3] = 450.5;
        COMPARE_AMOUNTS(f.stored(f.item), expected);

        // Delete asks first; Cancel keeps the row
        QVERIFY(s->edit());
        f.messages.answer(MessageButton::Cancel);
        QVERIFY(!s->remove());
        QCOMPARE(f.rows(f.item), 1);
        f.messages.answer(MessageButton::Ok);
        QVERIFY(s->remove());
        QCOMPARE(f.rows(f.item), 0);
        QVERIFY(s->isEditing() && !s->hasRow()); // the sheet keeps its state
    }

    // The rate sets: New and Edit enter the edit state, Delete warns (Cancel keeps the set),
    // Save stores; in selection mode the current set is chosen.
    void rateSets()
    {
        Fixture f;
        RateSets d(f.db, f.messages, {}, true);
        d.open();
        const int before = d.sets().recordCount();
        QVERIFY(d.actions().newSet && !d.actions().save && !d.actions().gridEditable);
        QVERIFY(d.newSet());
        QVERIFY(!d.actions().newSet && d.actions().save && d.actions().gridEditable);
        d.sets().setValue(d.current(), QStringLiteral("CName"), QStringLiteral("特价"));
        d.sets().setValue(d.current(), QStringLiteral("PP2"), 0.3);
        QVERIFY(d.save());
        QCOMPARE(f.db.scalar(QStringLiteral("SELECT PP2 FROM DicCalc WHERE CName = '特价'")).toDouble(), 0.3);
        d.setCurrent(d.sets().locate(QStringLiteral("CName"), QStringLiteral("特价")));
        QVariant chosen;
        QObject::connect(&d, &RateSets::selected, [&chosen](const QVariant& cid) { chosen = cid; });
        QCOMPARE(d.select(), f.db.scalar(QStringLiteral("SELECT CID FROM DicCalc WHERE CName = '特价'")));
        QCOMPARE(chosen, d.select());

        QVERIFY(d.edit());
        f.messages.answer(MessageButton::Cancel);
        QVERIFY(!d.remove());
        QCOMPARE(f.messages.shown().last().title, QStringLiteral("警告"));
        QCOMPARE(f.messages.shown().last().icon, MessageIcon::Warning);
        QCOMPARE(f.messages.shown().last().defaultButton, MessageButton::Cancel);
        QVERIFY(!d.isEditing());
        QVERIFY(d.edit());
        f.messages.answer(MessageButton::Ok);
        QVERIFY(d.remove());
        QCOMPARE(f.db.scalar(QStringLiteral("SELECT count(*) FROM DicCalc")).toInt(), before);

        RateSets managing(f.db, f.messages, {}, false);
        managing.open();
        QVERIFY(!managing.select().isValid());
    }

    // The eight ways of selecting a housing into the build-up row.
    void housingSelections_data()
    {
        QTest::addColumn<int>("way");
        QTest::addColumn<QString>("spec");
        QTest::addColumn<QString>("text");
        using S = HousingCatalogue::Selection;
        QTest::newRow("只选择规格") << int(S::Spec) << "B"
                                    << "B";
        QTest::newRow("只选择编号") << int(S::Code) << "B"
                                    << "K1";
        QTest::newRow("只选择名称") << int(S::Name) << "B"
                                    << "A";
        QTest::newRow("只选择型号") << int(S::Model) << "B"
                                    << "C";
        QTest::newRow("名称及规格") << int(S::NameSpec) << "B"
                                    << "A/B";
        QTest::newRow("名称及编号") << int(S::NameCode) << "B"
                                    << "A/K1";
        QTest::newRow("名称及型号") << int(S::NameModel) << "B"
                                    << "A/C";
        QTest::newRow("全部都填写") << int(S::All) << "B"
                                    << "A/B/C";
        QTest::newRow("全部都填写, no specification") << int(S::All) << ""
                                                      << "A//C";
    }
    void housingSelections()
    {
        QFETCH(int, way);
        QFETCH(QString, spec);
        QFETCH(QString, text);
        Fixture f;
        f.db.insert(QStringLiteral("TKeTi"),
            {{"KtType", "01"}, {"KtCode", "K1"}, {"KtName", "A"}, {"KtSpec", spec}, {"KtModel", "C"}, {"KtPrice", 1234.567}});
        HousingCatalogue c(f.db, f.messages, {}, true);
        c.open();
        QVERIFY(c.actions().select);
        const HousingChoice choice = c.choose(HousingCatalogue::Selection(way));
        QCOMPARE(choice.text, text);
        auto s = f.sheet(f.item);
        QVERIFY(s->newRow());
        QVERIFY(s->applyHousing(choice.text, choice.price));
        QVERIFY(s->save());
        QCOMPARE(f.db.scalar(QStringLiteral("SELECT KeTi FROM TPlusCharge WHERE ItemID = ?"), {f.item}).toString(), text);
        QCOMPARE(f.db.scalar(QStringLiteral("SELECT PP4Money FROM TPlusCharge WHERE ItemID = ?"), {f.item}).toDouble(), 1234.567);
    }

    void anEmptyCatalogueEmptiesLineFour()
    {
        Fixture f;
        HousingCatalogue c(f.db, f.messages, {}, true);
        c.open();
        const HousingChoice choice = c.choose(HousingCatalogue::Selection::All);
        auto s = f.sheet(f.item);
        workExample(*s);
        QVERIFY(s->applyHousing(choice.text, choice.price));
        QVERIFY(s->save());
        QVERIFY(f.db.scalar(QStringLiteral("SELECT KeTi FROM TPlusCharge WHERE ItemID = ?"), {f.item}).toString().isEmpty());
        QVERIFY(f.db.scalar(QStringLiteral("SELECT PP4Money FROM TPlusCharge WHERE ItemID = ?"), {f.item}).isNull());
        // an empty line 4 counts as 0 at the next recalculation
        QVERIFY(s->edit());
        QVERIFY(s->recalculate());
        QCOMPARE(f.stored(f.item).at(4), 1300.0);
    }

    // The catalogue: the type chosen is stored as its code, the tree filters by code prefix,
    // type and code are required, Delete wants a housing and asks first.
    void housingCatalogue()
    {
        Fixture f;
        for (const auto& [code, name] : {qMakePair("01", "机箱"), qMakePair("0101", "小机箱"), qMakePair("02", "机柜")})
            f.db.insert(QStringLiteral("DicType"), {{"TypeGroup", "壳体"}, {"TypeCode", code}, {"TypeName", name}});
        HousingCatalogue c(f.db, f.messages, {}, false);
        c.open();
        QCOMPARE(c.types().size(), 3);
        QVERIFY(!c.actions().select);
        auto add = [&](const QString& code, const QString& typeCode, const QString& typeName) {
            QVERIFY(c.newHousing());
            QVERIFY(c.setValue(QStringLiteral("KtCode"), code));
            if (!typeCode.isEmpty())
                QVERIFY(c.setType(typeCode, typeName));
            QVERIFY(c.save());
        };
        add(QStringLiteral("H1"), QStringLiteral("01"), QStringLiteral("机箱"));
        add(QStringLiteral("H2"), QStringLiteral("0101"), QStringLiteral("小机箱"));
        add(QStringLiteral("H3"), QStringLiteral("02"), QStringLiteral("机柜"));
        QCOMPARE(f.db.scalar(QStringLiteral("SELECT KtType FROM TKeTi WHERE KtCode = 'H2'")).toString(), QStringLiteral("0101"));

        // required: the type even when the code is filled
        QVERIFY(c.newHousing());
        QVERIFY(c.setValue(QStringLiteral("KtCode"), QStringLiteral("H4")));
        QVERIFY(!c.save());
        QCOMPARE(f.messages.lastText(), QString::fromUtf8(HousingCatalogue::kRequired));
        QVERIFY(c.isEditing());
        QVERIFY(c.setType(QStringLiteral("02"), QStringLiteral("机柜")));
        QVERIFY(c.save());

        c.open(); // read afresh, as the next opening does
        auto codes = [&c] {
            QStringList out;
            for (int r = 0; r < c.housings().recordCount(); ++r)
                out << c.housings().value(r, QStringLiteral("KtCode")).toString();
            return out;
        };
        c.filterByType(QStringLiteral("01-机箱"));
        QCOMPARE(codes(), (QStringList{"H1", "H2"}));
        c.filterByType(QStringLiteral("0101-小机箱"));
        QCOMPARE(codes(), (QStringList{"H2"}));
        QCOMPARE(c.value(QStringLiteral("TypeName")).toString(), QStringLiteral("小机箱"));
        c.filterByType(QString());
        QCOMPARE(codes().size(), 4);

        // Delete: asks; Cancel keeps; without a code there is nothing to delete
        QVERIFY(c.edit());
        f.messages.answer(MessageButton::Cancel);
        QVERIFY(!c.remove());
        QCOMPARE(f.db.scalar(QStringLiteral("SELECT count(*) FROM TKeTi")).toInt(), 4);
        f.messages.answer(MessageButton::Ok);
        QVERIFY(c.remove());
        QCOMPARE(f.db.scalar(QStringLiteral("SELECT count(*) FROM TKeTi")).toInt(), 3);
        HousingCatalogue empty(f.db, f.messages, {}, false);
        f.db.exec(QStringLiteral("DELETE FROM TKeTi"));
        empty.open();
        QVERIFY(!empty.remove());
        QCOMPARE(f.messages.lastText(), QString::fromUtf8(HousingCatalogue::kNothingToDelete));
    }
};

QTEST_MAIN(TestBuildUp) // the cost sheet lays out its text
#include "tst_buildup.moc"
