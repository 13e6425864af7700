// The cheque register as the main window shows it: the amount in words filled as the amount is
// typed, the password as dots (shown on demand to whom may edit) and never in the grid or its
// export, the grid read-only in both states, the search refusing an amount that is no number,
// and the print menu printing the paper shown on the pre-printed form. Screenshots with
// LUMENO_SCREENSHOTS.

#include "kernel/forms/ui/FormEditors.h"
#include "kernel/forms/ui/RegisterForms.h"
#include "kernel/grid/DataGrid.h"
#include "kernel/grid/GridModel.h"
#include "reports/preview/ReportPreview.h"
#include "tests/support/LoggedInApp.h"
#include "tests/support/Screenshot.h"
#include "tools/datagen/DemoData.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace lumeno;

namespace {

void fillDemo(db::Database& db)
{
    datagen::DemoOptions demo;
    demo.clients = 6;
    demo.registers = 12;
    datagen::generateDemoData(db, demo);
    db.insert(QStringLiteral("TCheck"),
        {{"PjACode", "PJ-20261201-0900"}, {"PjDate", QDate(2026, 11, 30)}, {"PjMaker", "Admin"}, {"PjSCode", "10203040"},
            {"PjType", "转账支票"}, {"PjMoney", 128650.5}, {"PjCnMoney", "壹拾贰万捌仟陆佰伍拾元零伍角"}, {"PjUse", "货款"},
            {"PjPassword", "8841-2203-5517"}, {"PjEntrustDate", QDate(2026, 10, 30)}, {"PjFkComp", "本公司"},
            {"PjFkBank", "工商银行杭州分行"}, {"PjFkZh", "1202 0210 0900 1234 567"}, {"PjSkComp", "杭州电力工程有限公司"},
            {"PjSkBank", "建设银行西湖支行"}, {"PjSkZh", "3300 1617 3530 5000 1234"}});
}

} // namespace

class TestChequeUi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void registerOnDemoData()
    {
        test::LoggedInApp app(fillDemo, QSize(1400, 860));
        shell::MainWindow* main = app.main();
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        main->commandAction(QStringLiteral("nviCheck"))->trigger();
        QCOMPARE(main->tabs()->tabText(main->tabs()->currentIndex()), QStringLiteral("票据打印"));
        auto* reg = main->tabs()->currentWidget()->findChild<forms::RegisterForm*>();
        QVERIFY(reg);
        forms::RegisterController& c = reg->controller();
        const int paper = c.records().locate(QStringLiteral("PjACode"), QStringLiteral("PJ-20261201-0900"));
        QVERIFY(paper >= 0);
        reg->grid()->setCurrent(paper);
        QCOMPARE(c.value(QStringLiteral("PjACode")).toString(), QStringLiteral("PJ-20261201-0900"));

        // The password: dots in the editor, left out of the grid (and so of its export).
        auto* password = reg->findChild<QLineEdit*>(QStringLiteral("edtPjPassword"));
        QVERIFY(password);
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QCOMPARE(reg->grid()->model()->columnOfField(QStringLiteral("PjPassword")), -1);
        QVERIFY(reg->grid()->model()->columnOfField(QStringLiteral("PjACode")) >= 0);
        auto* reveal = reg->findChild<QToolButton*>(QStringLiteral("btnShowPjPassword"));
        QVERIFY(reveal && reveal->isEnabled()); // Admin holds the edit right
        QVERIFY(!reg->grid()->isEditing());
        QCoreApplication::processEvents();
        test::screenshot(main, QStringLiteral("cheque-register.png"));

        // In edit the words follow the amount as it is typed; the grid stays read-only.
        QVERIFY(c.edit());
        QVERIFY(!reg->grid()->isEditing());
        auto* amount = reg->findChild<QAbstractSpinBox*>(QStringLiteral("edtPjMoney"));
        auto* words = reg->findChild<QLineEdit*>(QStringLiteral("edtPjCnMoney"));
        QVERIFY(amount && words);
        amount->setFocus();
        amount->selectAll();
        QTest::keyClicks(amount, QStringLiteral("1234.5"));
        QCOMPARE(words->text(), QStringLiteral("壹仟贰佰叁拾肆元伍角"));
        QCOMPARE(c.value(QStringLiteral("PjCnMoney")).toString(), QStringLiteral("壹仟贰佰叁拾肆元伍角"));
        reveal->setChecked(true);
        QCOMPARE(password->echoMode(), QLineEdit::Normal);
        QCoreApplication::processEvents();
        test::screenshot(main, QStringLiteral("cheque-register-edit.png"));
        reveal->setChecked(false);
        c.cancel();
        QCOMPARE(c.value(QStringLiteral("PjCnMoney")).toString(), QStringLiteral("壹拾贰万捌仟陆佰伍拾元零伍角"));
        QCOMPARE(words->text(), QStringLiteral("壹拾贰万捌仟陆佰伍拾元零伍角"));

        // The print menu: the paper shown on the pre-printed form, not the whole list.
        QMenu* menu = reg->action(QStringLiteral("btnPrint"))->menu();
        QVERIFY(menu && !menu->actions().isEmpty());
        QAction* onForm = nullptr;
        for (QAction* a : menu->actions())
            if (a->text().startsWith(QStringLiteral("转账支票（套打）")))
                onForm = a;
        QVERIFY(onForm);
        onForm->trigger();
        QCoreApplication::processEvents();
        reports::PreviewWindow* preview = reg->findChild<reports::PreviewWindow*>();
        if (!preview)
            for (QWidget* w : QApplication::topLevelWidgets())
                if ((preview = qobject_cast<reports::PreviewWindow*>(w)) || (preview = w->findChild<reports::PreviewWindow*>()))
                    break;
        QVERIFY2(preview, qPrintable(app.messages.lastText()));
        QCOMPARE(preview->preview()->report().pageCount(), 1);
        const QStringList printed = preview->preview()->report().pages.first().texts();
        QVERIFY(printed.contains(QStringLiteral("壹拾贰万捌仟陆佰伍拾元零伍角")));
        QVERIFY(printed.contains(QStringLiteral("零叁拾"))); // the 30th, with its 零
        preview->show();
        preview->resize(1200, 700);
        QVERIFY(QTest::qWaitForWindowExposed(preview));
        QCoreApplication::processEvents();
        test::screenshot(preview, QStringLiteral("cheque-print-preview.png"));
        preview->close();

        // The search: an amount that is no number is refused and says why.
        reg->find();
        auto* search = main->tabs()->currentWidget()->findChild<forms::SearchForm*>();
        QVERIFY(search);
        QCOMPARE(main->tabs()->tabText(main->tabs()->currentIndex()), QStringLiteral("查询票据打印记录"));
        QCOMPARE(search->grid()->model()->columnOfField(QStringLiteral("PjPassword")), -1);
        search->findChild<QDateEdit*>(QStringLiteral("edtBDate"))->setDate(QDate::currentDate().addYears(-2));
        search->controller().setCriterion(QStringLiteral("PjMoney"), QStringLiteral("abc"));
        search->find();
        QVERIFY(app.messages.lastText().contains(QStringLiteral("abc")));
        QVERIFY(!search->controller().results().isOpen());
        search->controller().setCriterion(QStringLiteral("PjMoney"), QStringLiteral("128,650.50"));
        search->find();
        QCOMPARE(search->controller().results().recordCount(), 1);
        search->controller().setCriterion(QStringLiteral("PjMoney"), QString());
        search->find();
        QVERIFY(search->controller().results().recordCount() > 1);
        QCoreApplication::processEvents();
        test::screenshot(main, QStringLiteral("cheque-search.png"));
    }
};

QTEST_MAIN(TestChequeUi)
#include "tst_cheque_ui.moc"
