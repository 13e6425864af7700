// The income and expense register as the main window shows it: paying or receiving as two
// buttons, the lines below the records with the summary's pick list, "结案 &O" beside Audit,
// the bank chooser's button shown in edit only, and the search with its choices. Screenshots
// with LUMENO_SCREENSHOTS.

#include "kernel/forms/ui/RegisterForms.h"
#include "kernel/grid/DataGrid.h"
#include "kernel/grid/GridModel.h"
#include "tests/support/LoggedInApp.h"
#include "tests/support/Screenshot.h"
#include "tools/datagen/DemoData.h"

#include <QDateEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace lumeno;

// Single GUI test that reaches the register only through the main window's command, so it depends
// on the seed below and on the tab that command opens becoming current.
class TestPayAndRecUi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One long slot in three phases: browse checks, then a new record saved and closed, then the
    // search opened from the register. Each phase relies on the state the previous one left, so
    // moving steps around breaks the later checks.
    void registerOnDemoData()
    {
        // The seed runs before the window opens. The two DicOther rows of type 收支摘要 are what the
        // summary column's pick list must later contain, and the TBankAccount row gives the bank
        // chooser an account to offer.
        test::LoggedInApp app(
            [](db::Database& db) {
                datagen::DemoOptions demo;
                demo.clients = 6;
                demo.registers = 12;
                datagen::generateDemoData(db, demo);
                db.insert(QStringLiteral("DicOther"), {{"OtherType", "收支摘要"}, {"OtherName", "差旅费"}});
                db.insert(QStringLiteral("DicOther"), {{"OtherType", "收支摘要"}, {"OtherName", "办公用品"}});
                db.insert(QStringLiteral("TBankAccount"),
                    {{"BaType", "基本户"}, {"BaBankName", "工商银行杭州分行"}, {"BaBankAccount", "本公司"},
                        {"BaBankNo", "1202 0210 0900"}});
            },
            QSize(1400, 900));
        shell::MainWindow* main = app.main();
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        // The command opens the register in a tab that becomes current, which is why the form is
        // looked up under currentWidget and not taken from the trigger.
        main->commandAction(QStringLiteral("nviPayAndRec"))->trigger();
        auto* reg = main->tabs()->currentWidget()->findChild<forms::RegisterForm*>();
        QVERIFY(reg);
        forms::RegisterController& c = reg->controller();
        QVERIFY(reg->linesGrid());
        QVERIFY(reg->action(QStringLiteral("btnLook")));
        // Comparing with the controller's closingCaption, not a literal, checks that the toolbar
        // text follows the controller's state.
        QCOMPARE(reg->action(QStringLiteral("btnLook"))->text(), c.actions().closingCaption);
        auto* choose = reg->findChild<QToolButton*>(QStringLiteral("btnChoosePrBankName"));
        QVERIFY(choose && choose->isHidden()); // browse
        // A negative column means the lines model has no such field, so it is checked before the
        // pick list is read with it.
        const int summary = reg->linesGrid()->model()->columnOfField(QStringLiteral("PrsSummary"));
        QVERIFY(summary >= 0);
        const QStringList summaries = reg->linesGrid()->pickList(summary);
        QVERIFY(summaries.contains(QStringLiteral("差旅费")) && summaries.contains(QStringLiteral("办公用品")));
        QVERIFY(!reg->grid()->isEditing());

        // newRecord puts the header into edit. The chooser button hidden in browse must now show,
        // as checked after the radio click.
        QVERIFY(c.newRecord());
        auto* pay = reg->findChild<QRadioButton*>(QStringLiteral("rbPOrR0"));
        auto* receive = reg->findChild<QRadioButton*>(QStringLiteral("rbPOrR1"));
        QVERIFY(pay && receive);
        QVERIFY(pay->isChecked()); // "付" at New
        // Clicking the second radio button writes 收款 into POrR, so the choice is bound to the
        // field and not only displayed.
        receive->click();
        QCOMPARE(c.value(QStringLiteral("POrR")).toString(), QStringLiteral("收款"));
        QVERIFY(!choose->isHidden());
        c.setValue(QStringLiteral("PrComp"), QStringLiteral("杭州电力工程有限公司"));
        c.setValue(QStringLiteral("PrType"), QStringLiteral("费用报销"));
        c.setValue(QStringLiteral("PrResponsiDept"), QStringLiteral("财务部"));
        // addRow returns the new line's index, and the line values are set through the controller
        // by that index.
        const int line = c.addRow();
        c.lines().setValue(line, QStringLiteral("PrsSummary"), QStringLiteral("差旅费"));
        c.lines().setValue(line, QStringLiteral("PrsMoney"), 1280.5);
        QVERIFY(reg->linesGrid()->isEditing());
        // Values set through the controller do not refresh the editors by themselves. The signal
        // makes them reread, and processEvents lets them repaint before the screenshot.
        Q_EMIT c.currentChanged(); // the editors show what was set above
        QCoreApplication::processEvents();
        test::screenshot(main, QStringLiteral("income-expense-register-edit.png"));
        QVERIFY(c.save());
        // After save the form is back in browse, where choose refuses even a default spec.
        QVERIFY(reg->choose(forms::ChooserSpec()) == false); // browse: no chooser
        // Closing flips the caption to 反结 &O, the opposite of closingCaption checked earlier.
        QVERIFY(c.toggleClosing());
        QCOMPARE(reg->action(QStringLiteral("btnLook"))->text(), QStringLiteral("反结 &O"));
        QCoreApplication::processEvents();
        test::screenshot(main, QStringLiteral("income-expense-register.png"));

        reg->find();
        // find opened the search in a new current tab, titled 查询收支 as checked below.
        auto* search = main->tabs()->currentWidget()->findChild<forms::SearchForm*>();
        QVERIFY(search);
        QCOMPARE(main->tabs()->tabText(main->tabs()->currentIndex()), QStringLiteral("查询收支"));
        auto* all = search->findChild<QRadioButton*>(QStringLiteral("rbPrClosedDate2"));
        auto* closed = search->findChild<QRadioButton*>(QStringLiteral("rbPrClosedDate1"));
        QVERIFY(all && closed && all->isChecked());
        // Moving the begin date two years back widens the range before filtering, so the dates do
        // not exclude records the two finds below count.
        search->findChild<QDateEdit*>(QStringLiteral("edtBDate"))->setDate(QDate::currentDate().addYears(-2));
        closed->click();
        search->find();
        // Only the record closed above is closed, so the closed filter gives one row. Its results
        // carry the line fields, which is why PrsSummary can be read from row 0.
        QCOMPARE(search->controller().results().recordCount(), 1); // the one just closed, with its line
        QCOMPARE(search->controller().results().value(0, QStringLiteral("PrsSummary")).toString(), QStringLiteral("差旅费"));
        all->click();
        search->find();
        // With all chosen again, the demo registers count too, so there is more than one row.
        QVERIFY(search->controller().results().recordCount() > 1);
        QCoreApplication::processEvents();
        test::screenshot(main, QStringLiteral("income-expense-search.png"));
        // Ends with no message box shown during the whole run. On failure the last message's text
        // is printed.
        QVERIFY2(app.messages.shown().isEmpty(), qPrintable(app.messages.lastText()));
    }
};

QTEST_MAIN(TestPayAndRecUi)
#include "tst_payandrec_ui.moc"
