// The invoice sign-off register on the engine the test runs on: numbers of rule 7, at least one
// invoice, the invoices saved with their dispatch in one transaction under its final number and
// deleted with it, Cancel dropping every pending invoice, "增号复制", audit under one code, Copy,
// and the search with its visibility, its whole maker, its number of invoices and the selected
// dispatch's invoices.

#include "kernel/forms/RegisterController.h"
#include "kernel/forms/SearchController.h"
#include "registers/model/RegisterCatalogue.h"
#include "tests/support/RegisterFixture.h"

#include <QTest>

using namespace lumeno;
using namespace lumeno::forms;

namespace {

// Fixture over the sign-invoice register with 财务部 as its second argument. The tests use its
// register controller, test database, message stub, session and logs.
struct Fixture : test::RegisterFixture {
    Fixture() : RegisterFixture(registers::signInvoiceRegister(), QStringLiteral("财务部")) { }
    // Sets the three header fields that save refuses without. The default of two invoices stays
    // above the lower bound of one.
    void fillRequired(int invoices = 2)
    {
        reg->setValue(QStringLiteral("SiComp"), QStringLiteral("杭州电力工程有限公司"));
        reg->setValue(QStringLiteral("SiType"), QStringLiteral("增值税专用发票"));
        reg->setValue(QStringLiteral("SiInvoiceAmount"), invoices);
    }
    // Counts stored lines straight from the table, so the checks see what was committed and not
    // what the controller holds.
    int lineCount(const QString& code)
    {
        return t.db().scalar(QStringLiteral("SELECT count(*) FROM TSignInvoices WHERE SiCode = ?"), {code}).toInt();
    }
    // Writes a dispatch directly, bypassing the controller. SiInvoiceAmount is lines + 1, so FP-1
    // with 2 lines stores 3, which the invoice-count search row relies on. Line i gets number
    // code-i and money 100*(i+1): FP-1 gets FP-1-0 and FP-1-1, worth 100 + 200 = 300.
    void addDispatch(const QString& code, const QString& maker, int lines = 0, const QString& comp = QStringLiteral("本公司"))
    {
        t.db().insert(QStringLiteral("TSignInvoice"),
            {{"SiCode", code}, {"SiDate", QDate::currentDate()}, {"SiMaker", maker}, {"SiComp", comp},
                {"SiType", "增值税专用发票"}, {"SiInvoiceAmount", lines + 1}});
        for (int i = 0; i < lines; ++i)
            t.db().insert(QStringLiteral("TSignInvoices"),
                {{"SiCode", code}, {"SisInvNo", QStringLiteral("%1-%2").arg(code).arg(i)}, {"SisInvMoney", 100 * (i + 1)}});
    }
};

} // namespace

class TestSignInvoice : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // invoices is a QVariant so that a null, never-typed value can be tried beside 0 and -2. Only
    // the complete row saves.
    void requiredFields_data()
    {
        QTest::addColumn<QString>("comp");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QVariant>("invoices");
        QTest::addColumn<bool>("saved");
        QTest::newRow("complete") << "杭州电力"
                                  << "收据" << QVariant(1) << true;
        QTest::newRow("no invoice") << "杭州电力"
                                    << "收据" << QVariant(0) << false;
        QTest::newRow("fewer than none") << "杭州电力"
                                         << "收据" << QVariant(-2) << false;
        QTest::newRow("number left empty") << "杭州电力"
                                           << "收据" << QVariant() << false;
        QTest::newRow("no customer") << ""
                                     << "收据" << QVariant(3) << false;
        QTest::newRow("no type") << "杭州电力"
                                 << "" << QVariant(3) << false;
    }
    // A refused save shows one fixed message naming all three required fields, keeps the form in
    // edit and writes nothing to TSignInvoice.
    void requiredFields()
    {
        QFETCH(QString, comp);
        QFETCH(QString, type);
        QFETCH(QVariant, invoices);
        QFETCH(bool, saved);
        Fixture f;
        QVERIFY(f.reg->newRecord());
        f.reg->setValue(QStringLiteral("SiComp"), comp);
        f.reg->setValue(QStringLiteral("SiType"), type);
        f.reg->setValue(QStringLiteral("SiInvoiceAmount"), invoices);
        QCOMPARE(f.reg->save(), saved);
        QCOMPARE(
            f.messages.lastText(), saved ? QString() : QStringLiteral("登记类型、客户名称、发票数量(不能小于1)为必填项目！"));
        QCOMPARE(f.reg->isEditing(), !saved);
        QCOMPARE(f.t.db().scalar(QStringLiteral("SELECT count(*) FROM TSignInvoice")).toInt(), saved ? 1 : 0);
    }

    // A new dispatch with three invoices whose number is taken meanwhile: all three are stored
    // under the number drawn again; a new invoice starts on the business date.
    void linesFollowTheFinalNumber()
    {
        Fixture f;
        QVERIFY(f.reg->newRecord());
        const QString shown = f.reg->value(QStringLiteral("SiCode")).toString();
        QCOMPARE(shown, QStringLiteral("FP-20261212-0001"));
        QCOMPARE(f.reg->value(QStringLiteral("SiDeliveryDate")).toDate(), QDate(2026, 12, 12));
        f.fillRequired(3);
        for (int i = 0; i < 3; ++i) {
            const int line = f.reg->addRow();
            // Each new line takes the header's current code and starts on the same date as the
            // header's delivery date.
            QCOMPARE(f.reg->lines().value(line, QStringLiteral("SiCode")).toString(), shown);
            QCOMPARE(f.reg->lines().value(line, QStringLiteral("SisInvDate")).toDate(), QDate(2026, 12, 12));
            f.reg->lines().setValue(line, QStringLiteral("SisInvNo"), QStringLiteral("0001000%1").arg(i));
        }
        // Taking the shown number behind the controller's back forces save to draw the next one,
        // which ends in 0002 instead of 0001.
        f.t.db().insert(QStringLiteral("TSignInvoice"), {{"SiCode", shown}, {"SiMaker", "李四"}});
        QVERIFY(f.reg->save());
        const QString stored = f.reg->value(QStringLiteral("SiCode")).toString();
        QCOMPARE(stored, QStringLiteral("FP-20261212-0002"));
        QCOMPARE(f.lineCount(stored), 3);
        // No line is left under the number first shown; all three moved with the header.
        QCOMPARE(f.lineCount(shown), 0);
    }

    // The invoices go with their dispatch; the number drawn again for the next one shows none.
    void linesGoWithTheirDispatchAndNeverReturn()
    {
        Fixture f;
        QVERIFY(f.reg->newRecord());
        f.fillRequired();
        f.reg->addRow();
        f.reg->addRow();
        QVERIFY(f.reg->save());
        const QString code = f.reg->value(QStringLiteral("SiCode")).toString();
        QCOMPARE(f.lineCount(code), 2);
        // remove asks for confirmation, so the answer is queued before the call.
        f.messages.answer(MessageButton::Ok);
        QVERIFY(f.reg->remove());
        QCOMPARE(f.lineCount(code), 0);
        QVERIFY(f.reg->newRecord());
        // After the deletion the same number is drawn again. The checks that follow show that
        // neither the form nor the table brings back the deleted lines.
        QCOMPARE(f.reg->value(QStringLiteral("SiCode")).toString(), code);
        QCOMPARE(f.reg->lines().recordCount(), 0);
        f.fillRequired();
        QVERIFY(f.reg->save());
        QCOMPARE(f.lineCount(code), 0);
    }

    // Cancel drops every pending invoice (added, copied, changed, deleted) and the header's fields.
    void cancelDropsEveryPendingLine()
    {
        Fixture f;
        f.addDispatch(QStringLiteral("FP-1"), QStringLiteral("Admin"), 2);
        f.reg->open();
        QCOMPARE(f.reg->lines().recordCount(), 2);
        QVERIFY(f.reg->edit());
        f.reg->setValue(QStringLiteral("SiRecipient"), QStringLiteral("赵磊"));
        // Four kinds of pending line change follow: a changed amount, a copy, an added line and a
        // deleted line. cancel must undo all of them and the header's recipient too.
        f.reg->lines().setValue(0, QStringLiteral("SisInvMoney"), 999);
        QVERIFY(f.reg->copyRow(1) >= 0);
        f.reg->addRow();
        QVERIFY(f.reg->deleteRow(0));
        f.reg->cancel();
        QCOMPARE(f.reg->lines().recordCount(), 2);
        QVERIFY(f.reg->value(QStringLiteral("SiRecipient")).toString().isEmpty());
        QVERIFY(f.reg->edit());
        QVERIFY(f.reg->save());
        QCOMPARE(f.lineCount(QStringLiteral("FP-1")), 2);
        // 300 is FP-1's 100 + 200 from addDispatch, so the 999 edit was not saved by the later
        // save either.
        QCOMPARE(f.t.db().scalar(QStringLiteral("SELECT sum(SisInvMoney) FROM TSignInvoices")).toDouble(), 300.0);
    }

    // "增号复制": the same invoice again (same number), saved as a line of its own.
    void copyRowMakesAnIdenticalLine()
    {
        Fixture f;
        QVERIFY(f.reg->newRecord());
        f.fillRequired();
        const int line = f.reg->addRow();
        const QVariantMap values{{"SisInvNo", "00012345"}, {"SisInvCode", "3300201130"}, {"SisInvComp", "青岚机电"},
            {"SisInvMoney", 1000.0}, {"SisInvTax", 130.0}, {"SisInvTotal", 1130.0}, {"SisGoodsName", "配电柜"},
            {"SisGoodsCode", "PDG-1"}, {"SisGoodsSpec", "800x600"}, {"SisGoodsPrice", 500.0}, {"SisGoodsAmount", 2.0},
            {"SisMemo", "首批"}};
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            f.reg->lines().setValue(line, it.key(), it.value());
        const int copied = f.reg->copyRow(line);
        // The copy is inserted right after its source, and every field listed matches as text.
        QCOMPARE(copied, line + 1);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            QCOMPARE(f.reg->lines().value(copied, it.key()).toString(), it.value().toString());
        QVERIFY(f.reg->save());
        const QString code = f.reg->value(QStringLiteral("SiCode")).toString();
        QCOMPARE(f.lineCount(code), 2);
        // Two distinct SisID values show two separate rows, though both carry the same invoice
        // number.
        QCOMPARE(f.t.db().scalar(QStringLiteral("SELECT count(DISTINCT SisID) FROM TSignInvoices")).toInt(), 2);
        // The save left the form in browse, where copyRow returns -1.
        QCOMPARE(f.reg->copyRow(0), -1); // browse: nothing is copied
    }

    // Audit and unaudit under one code; an audited dispatch is not edited.
    void audit()
    {
        Fixture f;
        f.addDispatch(QStringLiteral("FP-1"), QStringLiteral("Admin"));
        f.reg->open();
        // audit toggles. The first call audits, shown by the caption turning to 反审 &A, and the
        // second call unaudits.
        QVERIFY(f.reg->audit());
        QCOMPARE(f.reg->actions().auditCaption, QStringLiteral("反审 &A"));
        QVERIFY(!f.reg->edit());
        QCOMPARE(f.messages.lastText(), QStringLiteral("单据已经被审核，不能进行编辑！"));
        QVERIFY(f.reg->audit());
        // f.logged must hold exactly these three entries in this order. The first and last are the
        // same code, as audit and unaudit share one.
        QCOMPARE(f.logged, (QStringList{"O03Y03A3B04", "O03Y03A3B02", "O03Y03A3B04"}));
        QVERIFY(f.reg->edit());
    }

    // Copy: the customer and the people, not the number of invoices, the dates or the invoices.
    void copy()
    {
        Fixture f;
        f.addDispatch(QStringLiteral("FP-1"), QStringLiteral("Admin"), 2, QStringLiteral("无锡自动化有限公司"));
        // The UPDATE has no WHERE and reaches only FP-1, the single dispatch at that point.
        f.t.db().exec(QStringLiteral("UPDATE TSignInvoice SET SiRecipient = ?, SiPeriod = ?, SiFeedbackDate = ?"),
            {QStringLiteral("赵磊"), QStringLiteral("2026年12月"), QDate(2026, 12, 1)});
        f.reg->open();
        QVERIFY(f.reg->copy());
        QCOMPARE(f.reg->value(QStringLiteral("SiComp")).toString(), QStringLiteral("无锡自动化有限公司"));
        QCOMPARE(f.reg->value(QStringLiteral("SiRecipient")).toString(), QStringLiteral("赵磊"));
        QCOMPARE(f.reg->value(QStringLiteral("SiPeriod")).toString(), QStringLiteral("2026年12月"));
        // Copy keeps the customer, recipient and period, but clears the feedback date, sets the
        // invoice count to 0 and takes no lines.
        QVERIFY(f.reg->value(QStringLiteral("SiFeedbackDate")).isNull());
        QCOMPARE(f.reg->value(QStringLiteral("SiInvoiceAmount")).toInt(), 0);
        QCOMPARE(f.reg->lines().recordCount(), 0);
    }

    // Each refused entry is added to the fixture's refused list, and the row names give the
    // narrowing expected. The "maker part" row finds nothing, so the maker matches only a whole
    // name. "number of invoices" 3 finds FP-1, which stored 2 + 1. "customer contains" finds all
    // three, as each took the default 本公司.
    void search_data()
    {
        QTest::addColumn<QString>("criterion");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("refused");
        QTest::addColumn<QStringList>("found");
        const QStringList none;
        // FP-1 by Admin (财务部, 2 invoices), FP-2 by 李四 (财务部), FP-3 by 王五 (销售部)
        const QStringList ownOnly = {"O03Y03A3B10B5", "O03Y03A3B10B4"};
        QTest::newRow("all records") << ""
                                     << "" << none << QStringList{"FP-1", "FP-2", "FP-3"};
        QTest::newRow("the department's") << ""
                                          << "" << QStringList{"O03Y03A3B10B5"} << QStringList{"FP-1", "FP-2"};
        QTest::newRow("own only") << ""
                                  << "" << ownOnly << QStringList{"FP-1"};
        QTest::newRow("maker whole") << "SiMaker"
                                     << "李四" << none << QStringList{"FP-2"};
        QTest::newRow("maker part") << "SiMaker"
                                    << "李" << none << none;
        QTest::newRow("number of invoices") << "SiInvoiceAmount"
                                            << "3" << none << QStringList{"FP-1"};
        QTest::newRow("customer contains") << "SiComp"
                                           << "本公" << none << QStringList{"FP-1", "FP-2", "FP-3"};
    }
    void search()
    {
        QFETCH(QString, criterion);
        QFETCH(QString, text);
        QFETCH(QStringList, refused);
        QFETCH(QStringList, found);
        Fixture f;
        // Gives each maker a department: 李四 and Admin in 财务部, 王五 in 销售部. Admin's row is updated in
        // place and not inserted.
        f.t.db().insert(QStringLiteral("DicOperator"),
            {{"OperatorCode", "0101"}, {"OperatorName", "李四"}, {"OperatorDept", "财务部"}, {"OperatorType", "操作员"}});
        f.t.db().insert(QStringLiteral("DicOperator"),
            {{"OperatorCode", "0102"}, {"OperatorName", "王五"}, {"OperatorDept", "销售部"}, {"OperatorType", "操作员"}});
        f.t.db().exec(QStringLiteral("UPDATE DicOperator SET OperatorDept = ? WHERE OperatorName = ?"),
            {QStringLiteral("财务部"), QStringLiteral("Admin")});
        f.addDispatch(QStringLiteral("FP-1"), QStringLiteral("Admin"), 2);
        f.addDispatch(QStringLiteral("FP-2"), QStringLiteral("李四"));
        f.addDispatch(QStringLiteral("FP-3"), QStringLiteral("王五"));
        for (const QString& r : refused)
            f.refused << r;
        SearchController search(registers::signInvoiceRegister(), f.t.db(), f.session, f.check());
        search.resetDates();
        if (!criterion.isEmpty())
            search.setCriterion(criterion, text);
        QVERIFY(search.find());
        QStringList codes;
        for (int r = 0; r < search.results().recordCount(); ++r)
            codes << search.results().value(r, QStringLiteral("SiCode")).toString();
        QCOMPARE(codes, found);
        // Only rows whose first result is FP-1 also load lines for row 0. Its second line, at
        // index 1, is numbered FP-1-1 by addDispatch.
        if (!found.isEmpty() && found.first() == QStringLiteral("FP-1")) {
            search.readLines(0);
            QCOMPARE(search.lines().recordCount(), 2);
            QCOMPARE(search.lines().value(1, QStringLiteral("SisInvNo")).toString(), QStringLiteral("FP-1-1"));
        }
    }

    // The number of invoices is a count: typed whole (groups and blanks tolerated), bound, and a
    // text or a fraction refused with a message that asks for a whole number of copies.
    void invoiceCountIsAWholeNumber_data()
    {
        // An empty refusal means the text is accepted and find must succeed. Any other refusal
        // text must match exactly and make find fail.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal"); // empty: found
        QTest::newRow("letters") << "abc"
                                 << "发票份数：“abc”不是数字，请输入发票份数（整数），例如 2。";
        QTest::newRow("fraction") << "2.5"
                                  << "发票份数：“2.5”不是整数，请输入发票份数（整数），例如 2。";
        QTest::newRow("whole") << "3"
                               << "";
        QTest::newRow("whole with blanks and a point") << " 3.00 "
                                                       << "";
    }
    void invoiceCountIsAWholeNumber()
    {
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        Fixture f;
        SearchController search(registers::signInvoiceRegister(), f.t.db(), f.session, f.check());
        search.setCriterion(QStringLiteral("SiInvoiceAmount"), typed);
        QCOMPARE(search.refusal(), refusal);
        QCOMPARE(search.find(), refusal.isEmpty());
        // An accepted count is bound as the integer 3 (qint64), both from "3" and from " 3.00 ",
        // not as text or a double.
        if (refusal.isEmpty())
            QCOMPARE(search.statement().values.last(), QVariant(qint64(3)));
    }
};

QTEST_GUILESS_MAIN(TestSignInvoice)
#include "tst_signinvoice.moc"
