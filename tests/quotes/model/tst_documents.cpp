// The quote editor without a screen, on the engine the test runs on: Save writes the header,
// the items and the line formula as one transaction (a failure leaves nothing and keeps the
// typing), numbers taken meanwhile are drawn again and never shared by a quote and a contract,
// deletes cascade, Copy carries every line and component, moves renumber, values keep their
// text, the list keeps an operator to his own quotes, and stale edits are refused.

#include "kernel/db/Query.h"
#include "kernel/grid/GridConfig.h"
#include "quotes/model/DocumentController.h"
#include "quotes/model/LineAssignments.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestDatabase.h"

#include <QSet>
#include <QTest>

using namespace lumeno;
using namespace lumeno::quotes;
using lumeno::test::ScriptedMessages;
using lumeno::test::TestDatabase;

namespace {

struct Editor {
    Editor(db::Database& db, const QString& operatorName = QStringLiteral("Admin"), QSet<QString> refused = {},
        const DocumentKind& kind = DocumentKind::quote())
        : m_refused(std::move(refused))
    {
        session.CurOperatorName = operatorName;
        session.YeWuDate = QDateTime(QDate(2026, 12, 12), QTime(9, 0));
        c = std::make_unique<DocumentController>(kind, db, session, messages, [this](const QString& code, bool logged) {
            if (logged)
                logged_ << code;
            return m_refused.contains(code);
        });
        c->setLineFormula(grid::GetGridFormula(db, kind.componentGridId));
        c->open();
    }
    // A new quote for 甲公司 with items of the given prices, saved.
    QString newQuote(const QList<double>& prices, const QString& title = QStringLiteral("报价"))
    {
        if (!c->newDocument())
            return {};
        c->setValue(QStringLiteral("ClientName"), QStringLiteral("甲公司"));
        c->setValue(QStringLiteral("QuoType"), QStringLiteral("常规"));
        c->setValue(QStringLiteral("QuoTitle"), title);
        for (double p : prices) {
            const int row = c->addRow();
            c->items().setValue(row, QStringLiteral("QuosPrice"), p);
            c->items().setValue(row, QStringLiteral("QuosNumber"), 2);
        }
        return c->save() ? c->code() : QString();
    }

    Session session;
    ScriptedMessages messages;
    QStringList logged_;
    QSet<QString> m_refused;
    std::unique_ptr<DocumentController> c;
};

struct Fixture {
    TestDatabase t;
    Fixture()
    {
        t.db().insert(QStringLiteral("TClient"),
            {{"ClientFlag", "客户"}, {"ClientCode", "C1"}, {"ClientName", "甲公司"}, {"ClientSalesman", "Admin"}});
    }
    int count(const QString& sql, const QVariantList& values = {}) { return t.db().scalar(sql, values).toInt(); }
};

QStringList column(db::RecordSet& rs, const QString& field)
{
    rs.fetchAll();
    QStringList out;
    for (int r = 0; r < rs.recordCount(); ++r)
        out << rs.value(r, field).toString();
    return out;
}

} // namespace

class TestDocuments : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void saveWritesTheWholeDocumentOrNothing()
    {
        Fixture f;
        Editor e(f.t.db());
        const QString number = e.newQuote({10.5, 3});
        QCOMPARE(number, QStringLiteral("BJ-20261212-0001"));
        QCOMPARE(
            f.count("SELECT count(*) FROM TQuo WHERE QuoACode = ? AND BillClientCode = 'C1' AND QuoFlag = '报价单'", {number}),
            1);
        // the items hold their positions and the line formula's amount
        QCOMPARE(column(e.c->items(), "QuosShowID"), (QStringList{"1", "2"}));
        QCOMPARE(f.t.db().scalar("SELECT QuosMoney FROM TQuos WHERE QuosShowID = 1").toDouble(), 21.0);

        // A line formula the database refuses: nothing of the new document is written, the
        // editor stays in edit with what was typed, and Save after the cause is gone stores
        // the document once.
        e.c->setLineFormula(QStringLiteral("QuosMoney = NoSuchColumn"));
        QVERIFY(e.c->newDocument());
        e.c->setValue(QStringLiteral("ClientName"), QStringLiteral("甲公司"));
        e.c->setValue(QStringLiteral("QuoType"), QStringLiteral("常规"));
        e.c->setValue(QStringLiteral("QuoTitle"), QStringLiteral("第二张"));
        e.c->items().setValue(e.c->addRow(), QStringLiteral("QuosPrice"), 7);
        QVERIFY(!e.c->save());
        QVERIFY(e.messages.lastText().startsWith(QStringLiteral("保存失败：")));
        QVERIFY(e.c->isEditing());
        QCOMPARE(e.c->value(QStringLiteral("QuoTitle")).toString(), QStringLiteral("第二张"));
        QCOMPARE(e.c->items().recordCount(), 1);
        QCOMPARE(f.count("SELECT count(*) FROM TQuo"), 1);
        QCOMPARE(f.count("SELECT count(*) FROM TQuos"), 2);
        QVERIFY(!e.c->save()); // again: still nothing half written
        QCOMPARE(f.count("SELECT count(*) FROM TQuos"), 2);
        e.c->setLineFormula(grid::GetGridFormula(f.t.db(), 16));
        QVERIFY(e.c->save());
        QCOMPARE(f.count("SELECT count(*) FROM TQuo"), 2);
        QCOMPARE(f.count("SELECT count(*) FROM TQuos"), 3);
    }

    // The line formula is parsed, and the statement written from it, on both engines: the
    // seeded one and others of the grammar give the item (10.5 x 2) and a component (5 x 3)
    // their numbers; column names in any case; a blank formula applies nothing.
    void lineFormulaComputes_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("column");
        QTest::addColumn<double>("item");
        QTest::addColumn<double>("component");
        QTest::newRow("seeded") << grid::GetGridFormula(Fixture().t.db(), 16) << QStringLiteral("QuosMoney") << 21.0 << 15.0;
        QTest::newRow("two columns, any case")
            << QStringLiteral("quosmoney = QUOSPRICE * quosnumber,\n  QuosCost = ROUND(QuosPrice / 4, 2)")
            << QStringLiteral("QuosCost") << 2.63 << 1.25;
        QTest::newRow("condition") << QStringLiteral("QuosTax = CASE WHEN QuosNumber > 2 THEN QuosPrice ELSE -QuosPrice END")
                                   << QStringLiteral("QuosTax") << -10.5 << 5.0;
        QTest::newRow("old values on the right")
            << QStringLiteral("QuosPrice = QuosPrice * 2, QuosMoney = IIF(QuosPrice > 0, QuosPrice * QuosNumber, 0)")
            << QStringLiteral("QuosMoney") << 21.0 << 15.0;
        QTest::newRow("blank: nothing applied") << QStringLiteral(" \n ") << QStringLiteral("QuosMoney") << 0.0 << 0.0;
    }
    void lineFormulaComputes()
    {
        QFETCH(QString, formula);
        QFETCH(QString, column);
        QFETCH(double, item);
        QFETCH(double, component);
        Fixture f;
        Editor e(f.t.db());
        e.c->setLineFormula(formula);
        const QString number = e.newQuote({10.5});
        QVERIFY2(!number.isEmpty(), qPrintable(e.messages.lastText()));
        e.c->setCurrentItem(0);
        QVERIFY(e.c->newComponent());
        e.c->components().setValue(e.c->currentComponent(), QStringLiteral("QuosPrice"), 5);
        e.c->components().setValue(e.c->currentComponent(), QStringLiteral("QuosNumber"), 3);
        QVERIFY2(e.c->saveComponents(), qPrintable(e.messages.lastText()));
        const QString read = QStringLiteral("SELECT COALESCE(%1, 0) FROM TQuos WHERE QuosACode = ? AND ").arg(column);
        QCOMPARE(f.t.db().scalar(read + QStringLiteral("ItemID = 0"), {number}).toDouble(), item);
        QCOMPARE(f.t.db().scalar(read + QStringLiteral("ItemID > 0"), {number}).toDouble(), component);
    }

    // Every grid formula a new account set holds (the items and components of quotes and
    // contracts) stands in the grammar of the line assignments, the component grids' among them.
    void theSeededGridFormulasStandInTheGrammar()
    {
        Fixture f;
        db::Query q(f.t.db(), QStringLiteral("SELECT GridID, Formula FROM DicGrid WHERE Formula IS NOT NULL ORDER BY GridID"));
        q.exec();
        QSet<int> grids;
        while (q.next()) {
            const QString formula = q.value(1).toString();
            if (formula.trimmed().isEmpty())
                continue;
            grids << q.value(0).toInt();
            const LineAssignments parsed = LineAssignments::parse(formula);
            QVERIFY2(parsed.isValid(), qPrintable(QStringLiteral("grid %1: %2").arg(q.value(0).toInt()).arg(parsed.problem())));
            QVERIFY(!parsed.setClause(f.t.db().engine()).isEmpty());
        }
        QVERIFY(grids.contains(DocumentKind::quote().componentGridId));
        QVERIFY(grids.contains(DocumentKind::contract().componentGridId));
    }

    // Texts that are no list of assignments to the row's number columns are refused by the
    // grammar with their place before anything runs: Save of the document and of the
    // components write nothing and keep the typing, and nothing the text would read is shown.
    void lineFormulaRefusals_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("at"); // where the refusal starts: its first occurrence
        QTest::addColumn<QString>("reason");
        const QString quote = QStringLiteral("引号");
        const QString kept = QStringLiteral("由程序维护");
        QTest::newRow("sub-select") << QStringLiteral("QuosMoney = (SELECT OperatorPassWord FROM DicOperator)")
                                    << QStringLiteral("SELECT") << QStringLiteral("查询");
        QTest::newRow("sub-select in a second assignment")
            << QStringLiteral("QuosMoney = 1, QuosCost = COALESCE((select max(OperatorPassWord) from DicOperator), 0)")
            << QStringLiteral("select") << QStringLiteral("查询");
        QTest::newRow("second statement") << QStringLiteral("QuosMoney = QuosPrice; DELETE FROM TQuo") << QStringLiteral(";")
                                          << QStringLiteral("“;”");
        QTest::newRow("line comment") << QStringLiteral("QuosMoney = QuosPrice -- , QuosCost = 1") << QStringLiteral("--")
                                      << QStringLiteral("注释");
        QTest::newRow("block comment") << QStringLiteral("QuosMoney = QuosPrice /*, QuosACode = 'x' */") << QStringLiteral("/*")
                                       << QStringLiteral("注释");
        QTest::newRow("bracket quote") << QStringLiteral("QuosMoney = QuosPrice + [']") << QStringLiteral("[") << quote;
        QTest::newRow("backtick quote") << QStringLiteral("QuosMoney = `'` + 1, QuosCost = (SELECT 1)") << QStringLiteral("`")
                                        << quote;
        QTest::newRow("dollar quote") << QStringLiteral("QuosMoney = $$'$$, QuosCost = QuosPrice") << QStringLiteral("$")
                                      << quote;
        QTest::newRow("comma in a quote") << QStringLiteral("QuosMoney = 1 + ', QuosACode = 1'") << QStringLiteral("'") << quote;
        QTest::newRow("comma in an open bracket")
            << QStringLiteral("QuosMoney = (1, QuosACode = 2") << QStringLiteral(",") << QStringLiteral("“)”");
        QTest::newRow("document number") << QStringLiteral("QuosMoney = 1, QuosACode = 'BJ-0001'") << QStringLiteral("QuosACode")
                                         << kept;
        QTest::newRow("parent item") << QStringLiteral("ItemID = 0") << QStringLiteral("ItemID") << kept;
        QTest::newRow("identity") << QStringLiteral("quositemid = QuosItemID + 1") << QStringLiteral("quositemid") << kept;
        QTest::newRow("position") << QStringLiteral("QuosShowID = 1") << QStringLiteral("QuosShowID") << kept;
        QTest::newRow("text column") << QStringLiteral("QuosText01 = QuosPrice") << QStringLiteral("QuosText01")
                                     << QStringLiteral("不是数值列");
        QTest::newRow("text column read") << QStringLiteral("QuosMoney = QuosText01") << QStringLiteral("QuosText01")
                                          << QStringLiteral("“QuosText01”");
        QTest::newRow("unknown column") << QStringLiteral("NoSuchColumn = 1") << QStringLiteral("NoSuchColumn")
                                        << QStringLiteral("没有列“NoSuchColumn”");
        QTest::newRow("unknown name") << QStringLiteral("QuosMoney = NoSuchColumn") << QStringLiteral("NoSuchColumn")
                                      << QStringLiteral("“NoSuchColumn”");
        QTest::newRow("other table's column") << QStringLiteral("QuosMoney = DicOperator.OperatorPassWord")
                                              << QStringLiteral("DicOperator") << QStringLiteral("“DicOperator”");
        QTest::newRow("function outside the list")
            << QStringLiteral("QuosMoney = random()") << QStringLiteral("random") << QStringLiteral("“random”");
        QTest::newRow("server function") << QStringLiteral("QuosMoney = QuosPrice + pg_sleep(10)") << QStringLiteral("pg_sleep")
                                         << QStringLiteral("“pg_sleep”");
        QTest::newRow("twice") << QStringLiteral("QuosMoney = 1, quosmoney = 2") << QStringLiteral("quosmoney")
                               << QStringLiteral("赋过值");
        QTest::newRow("no equals") << QStringLiteral("QuosMoney QuosPrice") << QStringLiteral("QuosPrice")
                                   << QStringLiteral("“=”");
        QTest::newRow("a comparison for =") << QStringLiteral("QuosMoney == 1") << QStringLiteral("==") << QStringLiteral("“=”");
        QTest::newRow("trailing comma") << QStringLiteral("QuosMoney = 1, ") << QStringLiteral(",") << QStringLiteral("缺少赋值");
        QTest::newRow("condition for a number")
            << QStringLiteral("QuosMoney = QuosPrice > 0") << QStringLiteral(" QuosPrice >") << QStringLiteral("必须是数值");
    }
    void lineFormulaRefusals()
    {
        QFETCH(QString, formula);
        QFETCH(QString, at);
        QFETCH(QString, reason);
        Fixture f;
        const QString secret = QStringLiteral("SECRET-HASH-7f3a");
        f.t.db().exec(QStringLiteral("UPDATE DicOperator SET OperatorPassWord = ?"), {secret});
        Editor e(f.t.db());
        const QString number = e.newQuote({10.5});
        QVERIFY(!number.isEmpty());
        e.c->setLineFormula(formula);
        auto message = [&] {
            const QString text = e.messages.lastText();
            QVERIFY2(text.startsWith(QStringLiteral("保存失败：")), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("第%1个字符起").arg(formula.indexOf(at) + 1)), qPrintable(text));
            QVERIFY2(text.contains(reason), qPrintable(text));
            QVERIFY2(!text.contains(secret), qPrintable(text));
        };
        auto stored = [&] {
            return f.t.db()
                .scalar(QStringLiteral("SELECT (SELECT QuoTitle FROM TQuo) || ':' || (SELECT count(*) FROM TQuos) || ':' "
                                       "|| (SELECT CAST(sum(QuosPrice) * 10 AS INTEGER) FROM TQuos)"))
                .toString();
        };
        const QString before = stored();
        QCOMPARE(before, QStringLiteral("报价:1:105"));

        // the document: header, a changed item and a new one
        QVERIFY(e.c->edit());
        e.c->setValue(QStringLiteral("QuoTitle"), QStringLiteral("改过"));
        e.c->items().setValue(0, QStringLiteral("QuosPrice"), 99);
        e.c->items().setValue(e.c->addRow(), QStringLiteral("QuosPrice"), 7);
        QVERIFY(!e.c->save());
        message();
        QCOMPARE(stored(), before);
        QVERIFY(e.c->isEditing());
        QCOMPARE(e.c->value(QStringLiteral("QuoTitle")).toString(), QStringLiteral("改过"));
        QCOMPARE(e.c->items().recordCount(), 2);
        e.c->cancel();

        // the components of the item
        e.c->setCurrentItem(0);
        QVERIFY(e.c->newComponent());
        e.c->components().setValue(e.c->currentComponent(), QStringLiteral("QuosPrice"), 5);
        QVERIFY(!e.c->saveComponents());
        message();
        QCOMPARE(stored(), before);
        QVERIFY(e.c->isEditingComponents());
        QCOMPARE(e.c->components().recordCount(), 1);
    }

    void requiredFieldsAndThePartner()
    {
        Fixture f;
        Editor e(f.t.db());
        QVERIFY(e.c->newDocument());
        QVERIFY(!e.c->save());
        QCOMPARE(e.messages.lastText(), QStringLiteral("对方单位、报价类别为必填项目！"));
        e.c->setValue(QStringLiteral("ClientName"), QStringLiteral("乙公司"));
        e.c->setValue(QStringLiteral("QuoType"), QStringLiteral("常规"));
        QVERIFY(!e.c->save());
        QCOMPARE(e.messages.lastText(), QStringLiteral("往来资料中不存在您输入的对方单位名称！"));
        QVERIFY(e.c->isEditing());
        e.c->cancel();
        QCOMPARE(f.count("SELECT count(*) FROM TQuo"), 0);
    }

    // Two workstations draw the same number; a contract's number counts as taken for a quote.
    void numbersTakenMeanwhileAreDrawnAgain()
    {
        Fixture f;
        Editor a(f.t.db());
        auto otherDb = f.t.openAnother();
        Editor b(*otherDb, QStringLiteral("Admin"));
        QVERIFY(a.c->newDocument());
        QVERIFY(b.c->newDocument());
        QCOMPARE(a.c->code(), b.c->code());
        for (Editor* e : {&a, &b}) {
            e->c->setValue(QStringLiteral("ClientName"), QStringLiteral("甲公司"));
            e->c->setValue(QStringLiteral("QuoType"), QStringLiteral("常规"));
        }
        QVERIFY(a.c->save());
        QVERIFY(b.c->save());
        QVERIFY(a.c->code() != b.c->code());
        QCOMPARE(f.count("SELECT count(*) FROM TQuo"), 2);

        // a contract stored under the number the next quote would draw
        f.t.db().insert(QStringLiteral("TQuo"),
            {{"QuoFlag", "合同"}, {"QuoACode", "BJ-20261212-0003"}, {"QuoType", "常规"}, {"BillClientCode", "C1"}});
        const QString third = a.newQuote({1});
        QVERIFY(!third.isEmpty());
        QVERIFY(third != QStringLiteral("BJ-20261212-0003"));
        QCOMPARE(f.count("SELECT count(*) FROM TQuo WHERE QuoACode = ?", {third}), 1);
    }

    void deletesCascade()
    {
        Fixture f;
        Editor e(f.t.db());
        const QString number = e.newQuote({1, 2, 3});
        const QVariant second = e.c->items().value(1, "QuosItemID");
        e.c->setCurrentItem(1);
        QVERIFY(e.c->newComponent());
        e.c->components().setValue(e.c->currentComponent(), "QuosPrice", 5);
        QVERIFY(e.c->saveComponents());
        QCOMPARE(e.c->components().recordCount(), 1);
        f.t.db().insert(QStringLiteral("TPlusCharge"), {{"ItemID", second}, {"QuosACode", number}});
        f.t.db().insert(QStringLiteral("TQuosPicture"), {{"QuosItemID", second}, {"PicNo", 1}});

        // Delete row of a stored item: it, its components, its build-up row and pictures go at
        // once, even when the edit is cancelled afterwards.
        QVERIFY(e.c->edit());
        e.c->setCurrentItem(1);
        QVERIFY(e.c->deleteRow());
        e.c->cancel();
        QCOMPARE(f.count("SELECT count(*) FROM TQuos WHERE QuosItemID = ? OR ItemID = ?", {second, second}), 0);
        QCOMPARE(f.count("SELECT count(*) FROM TPlusCharge WHERE ItemID = ?", {second}), 0);
        QCOMPARE(f.count("SELECT count(*) FROM TQuosPicture WHERE QuosItemID = ?", {second}), 0);
        QCOMPARE(e.c->items().recordCount(), 2);

        // Delete row of an unsaved row removes it; Cancel drops unsaved rows.
        QVERIFY(e.c->edit());
        e.c->addRow();
        e.c->addRow();
        QCOMPARE(e.c->items().recordCount(), 4);
        QVERIFY(e.c->deleteRow());
        QCOMPARE(e.c->items().recordCount(), 3);
        e.c->cancel();
        QCOMPARE(e.c->items().recordCount(), 2);

        // Delete of the quote: no line and no build-up row is left.
        f.t.db().insert(QStringLiteral("TPlusCharge"), {{"ItemID", 9999}, {"QuosACode", number}});
        e.messages.answer(MessageButton::Ok);
        QVERIFY(e.c->remove());
        QCOMPARE(f.count("SELECT count(*) FROM TQuo"), 0);
        QCOMPARE(f.count("SELECT count(*) FROM TQuos WHERE QuosACode = ?", {number}), 0);
        QCOMPARE(f.count("SELECT count(*) FROM TPlusCharge WHERE QuosACode = ?", {number}), 0);
    }

    void valuesAreStoredAsTyped_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("quote") << "O'Neil 的报价";
        QTest::newRow("hash") << "#1 型号 # 报价";
        QTest::newRow("both") << "' OR 1=1 -- #";
    }
    void valuesAreStoredAsTyped()
    {
        QFETCH(QString, title);
        Fixture f;
        Editor e(f.t.db());
        QVERIFY(e.c->newDocument());
        e.c->setValue(QStringLiteral("ClientName"), QStringLiteral("甲公司"));
        e.c->setValue(QStringLiteral("QuoType"), QStringLiteral("常规"));
        e.c->setValue(QStringLiteral("QuoTitle"), title);
        e.c->setValue(QStringLiteral("QuoVDate"), QDate(2027, 1, 1));
        const int row = e.c->addRow();
        e.c->items().setValue(row, QStringLiteral("QuosPrice"), QVariant());
        e.c->items().setValue(row, QStringLiteral("QuosDate01"), QVariant(QMetaType::fromType<QDate>()));
        QVERIFY(e.c->save());
        QCOMPARE(f.t.db().scalar("SELECT QuoTitle FROM TQuo").toString(), title);
        QCOMPARE(f.t.db().scalar("SELECT QuosPrice FROM TQuos").toDouble(), 0.0);
        QVERIFY(!f.t.db().scalar("SELECT QuosPrice FROM TQuos").isNull());
        QVERIFY(f.t.db().scalar("SELECT QuosDate01 FROM TQuos").isNull());

        // a price emptied on a stored row stores 0; a date cleared stores null
        QVERIFY(e.c->edit());
        e.c->items().setValue(0, QStringLiteral("QuosPrice"), QVariant());
        e.c->setValue(QStringLiteral("QuoVDate"), QVariant(QMetaType::fromType<QDate>()));
        QVERIFY(e.c->save());
        QCOMPARE(f.t.db().scalar("SELECT QuosPrice FROM TQuos").toDouble(), 0.0);
        QVERIFY(!f.t.db().scalar("SELECT QuosPrice FROM TQuos").isNull());
        QVERIFY(f.t.db().scalar("SELECT QuoVDate FROM TQuo").isNull());
    }

    void copyCarriesEveryLineAndComponent()
    {
        Fixture f;
        Editor e(f.t.db());
        const QString source = e.newQuote({1, 2, 3});
        for (int item = 0; item < 3; ++item) {
            e.c->setCurrentItem(item);
            for (int k = 0; k <= item; ++k) {
                QVERIFY(e.c->newComponent());
                e.c->components().setValue(
                    e.c->currentComponent(), "QuosGoodsName", QStringLiteral("构件%1-%2").arg(item).arg(k));
                QVERIFY(e.c->saveComponents());
            }
        }
        // pictures on an item and on a component of the source
        const QVariant pictured = e.c->items().value(2, "QuosItemID");
        const QVariant component
            = f.t.db().scalar("SELECT QuosItemID FROM TQuos WHERE ItemID = ? ORDER BY QuosShowID", {pictured});
        const QByteArray itemPicture("item picture \x01\x02"), componentPicture("component picture \x03");
        f.t.db().insert(QStringLiteral("TQuosPicture"), {{"QuosItemID", pictured}, {"PicNo", 1}, {"Picture", itemPicture}});
        f.t.db().insert(QStringLiteral("TQuosPicture"), {{"QuosItemID", pictured}, {"PicNo", 2}, {"Picture", componentPicture}});
        f.t.db().insert(QStringLiteral("TQuosPicture"), {{"QuosItemID", component}, {"PicNo", 1}, {"Picture", componentPicture}});
        // which picture hangs under which line of a document: its position, its parent's, its number
        auto pictures = [&f](const QString& number) {
            db::Query q(f.t.db(),
                QStringLiteral("SELECT l.QuosShowID, COALESCE(i.QuosShowID, 0), p.PicNo, p.Picture FROM TQuosPicture p JOIN "
                               "TQuos l ON l.QuosItemID = p.QuosItemID LEFT JOIN TQuos i ON i.QuosItemID = l.ItemID WHERE "
                               "l.QuosACode = ? ORDER BY 2, 1, 3"));
            q.bind(number).exec();
            QStringList out;
            while (q.next())
                out << QStringLiteral("%1/%2/%3:%4")
                           .arg(q.value(1).toInt())
                           .arg(q.value(0).toInt())
                           .arg(q.value(2).toInt())
                           .arg(QString::fromLatin1(q.value(3).toByteArray().toHex()));
            return out;
        };
        const QStringList sourcePictures = pictures(source);
        QCOMPARE(sourcePictures.size(), 3);
        QVERIFY(e.c->audit());

        // refused while the source is edited; the target's New right is checked
        QVERIFY(e.c->audit()); // unaudit first, so that it can be edited
        QVERIFY(e.c->edit());
        QVERIFY(!e.c->copyTo(QStringLiteral("合同")));
        e.c->cancel();
        e.m_refused << QStringLiteral("Y02Y02A1B01");
        QVERIFY(!e.c->copyTo(QStringLiteral("合同")));
        QVERIFY(e.logged_.contains(QStringLiteral("Y02Y02A1B01")));
        e.m_refused.clear();

        QVERIFY(e.c->copyTo(QStringLiteral("合同")));
        QCOMPARE(e.messages.lastText(), QStringLiteral("当前单据已经复制为合同，请转到合同模块查看！"));
        QCOMPARE(e.c->code(), source); // the editor stays on the quote
        const QString contract = f.t.db().scalar("SELECT QuoACode FROM TQuo WHERE QuoFlag = '合同'").toString();
        QCOMPARE(contract, QStringLiteral("HT-20261212-0001"));
        QCOMPARE(f.count("SELECT count(*) FROM TQuos WHERE QuosACode = ? AND ItemID = 0", {contract}), 3);
        QCOMPARE(f.count("SELECT count(*) FROM TQuos WHERE QuosACode = ? AND ItemID > 0", {contract}), 6);
        // components hang under the copied items, not the source's
        QCOMPARE(f.count("SELECT count(*) FROM TQuos c JOIN TQuos i ON c.ItemID = i.QuosItemID WHERE c.QuosACode = ? AND "
                         "i.QuosACode = ?",
                     {contract, contract}),
            6);
        QCOMPARE(f.count("SELECT count(*) FROM TQuo WHERE QuoACode = ? AND Auditer = '' AND QuoMaker = 'Admin'", {contract}), 1);
        QCOMPARE(pictures(contract), sourcePictures); // under the copied item and component
        QCOMPARE(pictures(source), sourcePictures); // and still under the source's

        // a copy as quote is shown, its lines numbered 1..n
        QVERIFY(e.c->copyTo(QStringLiteral("报价单")));
        QVERIFY(e.c->code() != source);
        QCOMPARE(column(e.c->items(), "QuosShowID"), (QStringList{"1", "2", "3"}));
        QCOMPARE(pictures(e.c->code()), sourcePictures);
        e.c->setCurrentItem(2);
        QCOMPARE(e.c->itemPicture(1), itemPicture);
    }

    void movesRenumber()
    {
        Fixture f;
        Editor e(f.t.db());
        e.newQuote({1, 2, 3});
        e.c->setCurrentItem(0);
        QVERIFY(!e.c->moveItem(-1));
        QCOMPARE(e.messages.lastText(), QStringLiteral("当前选择的行已经显示在首行！"));
        e.c->setCurrentItem(1);
        QVERIFY(e.c->moveItem(-1));
        QCOMPARE(column(e.c->items(), "QuosPrice"), (QStringList{"2", "1", "3"}));
        QCOMPARE(column(e.c->items(), "QuosShowID"), (QStringList{"1", "2", "3"}));
        QCOMPARE(e.c->currentItem(), 0); // the moved row stays chosen
        e.c->setCurrentItem(2);
        QVERIFY(!e.c->moveItem(1));
        QCOMPARE(e.messages.lastText(), QStringLiteral("当前选择的行已经显示在最后行！"));
    }

    // An operator who may not see every quote lists his own only.
    void ownQuotesOnly()
    {
        Fixture f;
        Editor admin(f.t.db());
        admin.newQuote({1});
        Editor other(f.t.db(), QStringLiteral("李四"));
        other.newQuote({1});
        Editor all(f.t.db());
        QCOMPARE(all.c->headers().recordCount(), 2);
        Editor own(f.t.db(), QStringLiteral("李四"), {QStringLiteral("Y02Y01A4B05")});
        QCOMPARE(column(own.c->headers(), "QuoMaker"), QStringList{"李四"});
        QVERIFY(!own.c->locate(admin.c->code()));
    }

    // A view read before another workstation changed or audited the document: Delete and Audit
    // (its state command) refuse it and say why, changing nothing; read again, each works.
    void staleCommandsAreRefused_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("change"); // what the other workstation did
        QTest::addColumn<QString>("message");
        const QString changed = QStringLiteral("已被其他操作员修改");
        const QString audited = QStringLiteral("已被 李四 审核");
        QTest::newRow("delete, changed") << "delete"
                                         << "changed" << QStringLiteral("删除失败：单据“%1”") + changed;
        QTest::newRow("delete, audited") << "delete"
                                         << "audited" << QStringLiteral("删除失败：单据“%1”") + audited;
        QTest::newRow("audit, changed") << "audit"
                                        << "changed" << QStringLiteral("审核失败：单据“%1”") + changed;
        QTest::newRow("audit, audited") << "audit"
                                        << "audited" << QStringLiteral("审核失败：单据“%1”") + audited;
    }
    void staleCommandsAreRefused()
    {
        QFETCH(QString, command);
        QFETCH(QString, change);
        QFETCH(QString, message);
        Fixture f;
        Editor e(f.t.db());
        const QString number = e.newQuote({1});
        auto other = f.t.openAnother();
        if (change == u"changed")
            other->exec("UPDATE TQuo SET QuoTitle = '别人的修改' WHERE QuoACode = ?", {number});
        else
            other->exec("UPDATE TQuo SET Auditer = '李四', AuditDate = ? WHERE QuoACode = ?", {QDate(2026, 12, 12), number});
        auto stored = [&f] {
            return f.t.db()
                .scalar("SELECT QuoTitle || '|' || COALESCE(Auditer, '') || '|' || (SELECT count(*) FROM TQuos) FROM TQuo")
                .toString();
        };
        const QString before = stored();
        auto run = [&] {
            if (command == u"delete") {
                e.messages.answer(MessageButton::Ok);
                return e.c->remove();
            }
            return e.c->audit();
        };
        QVERIFY(!run());
        QVERIFY2(e.messages.lastText().startsWith(message.arg(number)), qPrintable(e.messages.lastText()));
        QCOMPARE(stored(), before);
        QCOMPARE(e.c->code(), number); // still shown
        QCOMPARE(e.c->foundCount(), 1);

        e.c->refresh(); // read again: what it now is
        QVERIFY2(run(), qPrintable(e.messages.lastText()));
        if (command == u"delete")
            QCOMPARE(f.count("SELECT count(*) FROM TQuo"), 0);
        else
            QCOMPARE(f.t.db().scalar("SELECT COALESCE(Auditer, '') FROM TQuo").toString(),
                change == u"audited" ? QString() : QStringLiteral("Admin"));
    }

    // The count the editor shows is of the documents its list finds, not of the rows fetched
    // so far (ten at a time): every quote of the operator's own or of all, with the ones stored
    // and deleted since; the contract list's at most twenty.
    void theCountIsOfTheDocumentsFound_data()
    {
        QTest::addColumn<bool>("contracts");
        QTest::addColumn<int>("mine");
        QTest::addColumn<int>("others");
        QTest::addColumn<bool>("seeAll");
        QTest::addColumn<int>("found");
        QTest::newRow("16 quotes") << false << 16 << 0 << true << 16;
        QTest::newRow("own only") << false << 12 << 9 << false << 12;
        QTest::newRow("every operator's") << false << 12 << 9 << true << 21;
        QTest::newRow("25 contracts: the twenty listed") << true << 25 << 0 << true << 20;
        QTest::newRow("none") << false << 0 << 0 << true << 0;
    }
    void theCountIsOfTheDocumentsFound()
    {
        QFETCH(bool, contracts);
        QFETCH(int, mine);
        QFETCH(int, others);
        QFETCH(bool, seeAll);
        QFETCH(int, found);
        Fixture f;
        const DocumentKind kind = contracts ? DocumentKind::contract() : DocumentKind::quote();
        for (int n = 0; n < mine + others; ++n)
            f.t.db().insert(QStringLiteral("TQuo"),
                {{"QuoFlag", kind.flag}, {"QuoACode", QStringLiteral("D%1").arg(n, 4, 10, QLatin1Char('0'))}, {"QuoType", "常规"},
                    {"BillClientCode", "C1"}, {"QuoDate", QDate(2026, 1, 1).addDays(n)},
                    {"QuoMaker", n < mine ? QStringLiteral("Admin") : QStringLiteral("李四")}});
        Editor e(f.t.db(), QStringLiteral("Admin"), seeAll ? QSet<QString>() : QSet<QString>{kind.seeAllCode}, kind);
        QCOMPARE(e.c->foundCount(), found);
        QVERIFY(e.c->headers().recordCount() <= 10 || found <= 10);
        if (contracts)
            return;
        // a quote stored: one more; one deleted: one fewer; refreshed: the same
        QVERIFY(!e.newQuote({1}).isEmpty());
        QCOMPARE(e.c->foundCount(), found + 1);
        e.messages.answer(MessageButton::Ok);
        QVERIFY(e.c->remove());
        QCOMPARE(e.c->foundCount(), found);
        e.c->refresh();
        QCOMPARE(e.c->foundCount(), found);
    }

    // Component Delete stores at once and leaves the list in its edit state without Cancel, so
    // that Save writes the positions of the rest; New enters the edit state again, with Cancel.
    void componentDeleteLeavesNoCancel()
    {
        Fixture f;
        Editor e(f.t.db());
        const QString number = e.newQuote({1});
        e.c->setCurrentItem(0);
        for (int k = 0; k < 3; ++k) {
            QVERIFY(e.c->newComponent());
            e.c->components().setValue(e.c->currentComponent(), "QuosPrice", k + 1);
            QVERIFY(e.c->saveComponents());
        }
        e.c->setCurrentComponent(0);
        QVERIFY(e.c->deleteComponent());
        QCOMPARE(f.count("SELECT count(*) FROM TQuos WHERE QuosACode = ? AND ItemID > 0", {number}), 2);
        QVERIFY(e.c->isEditingComponents());
        DocumentActions a = e.c->actions();
        QVERIFY(a.componentSave && !a.componentCancel && !a.componentEdit);
        e.c->cancelComponents(); // refused: the deletion is stored, the list goes on to Save
        QVERIFY(e.c->isEditingComponents());
        QVERIFY(e.c->saveComponents());
        QCOMPARE(column(e.c->components(), "QuosShowID"), (QStringList{"1", "2"}));
        QVERIFY(!e.c->isEditingComponents());

        QVERIFY(e.c->deleteComponent());
        QVERIFY(e.c->newComponent());
        QVERIFY(e.c->actions().componentCancel);
        e.c->cancelComponents();
        QVERIFY(!e.c->isEditingComponents());
        QCOMPARE(e.c->components().recordCount(), 1);
    }

    // Another workstation audits the quote while this one edits it from an older read.
    void staleEditsAreRefused()
    {
        Fixture f;
        Editor e(f.t.db());
        const QString number = e.newQuote({1});
        QVERIFY(e.c->edit());
        e.c->setValue(QStringLiteral("QuoTitle"), QStringLiteral("我的修改"));
        auto other = f.t.openAnother();
        other->exec("UPDATE TQuo SET Auditer = '李四' WHERE QuoACode = ?", {number});
        QVERIFY(!e.c->save());
        QCOMPARE(e.messages.lastText(), QStringLiteral("保存失败：单据“%1”已被 李四 审核，所做的修改没有保存。").arg(number));
        QVERIFY(e.c->isEditing());
        QCOMPARE(e.c->value(QStringLiteral("QuoTitle")).toString(), QStringLiteral("我的修改"));
        QCOMPARE(f.t.db().scalar("SELECT QuoTitle FROM TQuo").toString(), QStringLiteral("报价"));
        e.c->cancel();
        QVERIFY(!e.c->edit()); // read again: audited
        QCOMPARE(e.messages.lastText(), QStringLiteral("单据已经被审核，不能进行编辑！"));
    }
};

QTEST_GUILESS_MAIN(TestDocuments)
#include "tst_documents.moc"
