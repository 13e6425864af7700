// The contract editor, its payment and warning sheets, the warning window with the status-bar
// line that opens it, and the contract search, as the main window shows them on demo data.
// Screenshots with LUMENO_SCREENSHOTS.

#include "contracts/ui/ContractSheetWidget.h"
#include "contracts/ui/WarningWindow.h"
#include "kernel/db/Database.h"
#include "kernel/forms/ui/FormEditors.h"
#include "kernel/grid/DataGrid.h"
#include "quotes/search/CriteriaPanel.h"
#include "quotes/search/DocumentSearchForm.h"
#include "quotes/ui/DocumentEditor.h"
#include "shell/MainWindow.h"
#include "shell/Shell.h"
#include "tests/support/LoggedInApp.h"
#include "tests/support/Readable.h"
#include "tests/support/Screenshot.h"
#include "tools/datagen/DemoData.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>

using namespace lumeno;
using lumeno::test::unreadable;

namespace {

// Null when the editor has no tab widget of that object name.
QTabWidget* headerPages(quotes::DocumentEditor* editor)
{
    return editor->findChild<QTabWidget*>(QStringLiteral("rzpgcntrlQuote"));
}

// Matches the whole caption exactly; -1 when no tab carries it.
int tabIndex(QTabWidget* tabs, const QString& caption)
{
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == caption)
            return i;
    return -1;
}

// These counts fix the numbers checked later: each contract opens with 4 item lines, and the
// current item has 2 components.
void fillDemo(db::Database& db)
{
    datagen::DemoOptions demo;
    demo.goods = 40;
    demo.clients = 10;
    demo.quotes = 24; // six contracts
    demo.lines = 4;
    demo.components = 2;
    demo.registers = 0;
    datagen::generateDemoData(db, demo);
}

} // namespace

class TestContractEditorUi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // On the screens of small notebooks a contract's warning sheet lists five warnings at least,
    // each row whole inside the list, the list itself not cut off, in a window of the size asked
    // for; leaving the sheet gives the item list its room back.
    void warningsReadOnShortScreens_data()
    {
        // The 1280x800 row also gives the screenshot its plain name, without the size in it.
        QTest::addColumn<QSize>("window");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("1600x1000") << QSize(1600, 1000);
    }
    void warningsReadOnShortScreens()
    {
        QFETCH(QSize, window);
        // Runs on the database before the main window appears. It adds five warnings to the newest
        // contract by date, then by ID, which is the one the editor opens on. 7 is that contract's
        // 2 demo warnings plus these 5.
        test::LoggedInApp app([](db::Database& db) {
            fillDemo(db);
            const QString shown = db.scalar(QStringLiteral("SELECT QuoACode FROM TQuo WHERE QuoFlag = '合同' ORDER BY "
                                                           "QuoDate DESC, QuoID DESC"))
                                      .toString();
            for (int n = 1; n <= 5; ++n)
                db.insert(QStringLiteral("TPactWarning"),
                    {{QStringLiteral("PwACode"), QStringLiteral("YJ-EXTRA-%1").arg(n)}, {QStringLiteral("QuoACode"), shown},
                        {QStringLiteral("PwTitle"), QStringLiteral("追加预警%1").arg(n)}, {QStringLiteral("PwOverAll"), false},
                        {QStringLiteral("PwFinish"), false}});
        });
        shell::MainWindow* main = app.main();
        main->setWindowState(Qt::WindowNoState); // shown maximized: the screen's size, not the one asked for
        QCoreApplication::processEvents();
        // Resized only after the state change above has been processed, so the size asked for is
        // the one the window keeps.
        main->resize(window);
        main->commandAction(QStringLiteral("nviPact"))->trigger();
        auto* editor = main->tabs()->currentWidget()->findChild<quotes::DocumentEditor*>();
        QVERIFY(editor);
        auto* itemPages = editor->findChild<QTabWidget*>(QStringLiteral("pcTQuoItem"));
        QCoreApplication::processEvents();
        // Taken before the warning sheet is shown; it is compared after leaving the sheet to prove
        // the item list gets its room back.
        const int itemsHeight = itemPages->height();
        auto* warnings = editor->findChild<contracts::ContractSheetWidget*>(QStringLiteral("tsTPactWarning"));
        QVERIFY(warnings);
        QCOMPARE(warnings->sheet().records().recordCount(), 7);
        headerPages(editor)->setCurrentIndex(tabIndex(headerPages(editor), QStringLiteral("预警")));
        // Events are processed twice so that relayouts queued while the first batch was handled
        // also run before any size is measured.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // Showing the warning sheet must not grow the window beyond the size asked for.
        QCOMPARE(main->size(), window);
        QVERIFY2(editor->height() >= editor->minimumSizeHint().height(),
            qPrintable(QStringLiteral("the editor is squeezed to %1 px").arg(editor->height())));
        QTableView* list = warnings->grid()->view();
        // unreadable returns a description of what cannot be read, empty when nothing; that same
        // text is the failure message.
        QVERIFY2(unreadable(warnings->grid(), editor).isEmpty(), qPrintable(unreadable(warnings->grid(), editor)));
        // For each of the first five rows, the whole row lies inside the viewport and is at least
        // one font line tall. For example, in a 150 px viewport a row at 120..143 passes, and one
        // ending at 150 fails.
        for (int r = 0; r < 5; ++r) {
            const QRect row = list->visualRect(list->model()->index(r, 0));
            QVERIFY2(row.top() >= 0 && row.bottom() < list->viewport()->height() && row.height() >= list->fontMetrics().height(),
                qPrintable(QStringLiteral("row %1 at %2..%3 of a list %4 px tall")
                               .arg(r + 1)
                               .arg(row.top())
                               .arg(row.bottom())
                               .arg(list->viewport()->height())));
        }
        test::screenshot(main,
            window == QSize(1280, 800) ? QStringLiteral("contract-warnings.png")
                                       : QStringLiteral("contract-warnings-%1x%2.png").arg(window.width()).arg(window.height()));

        headerPages(editor)->setCurrentIndex(0);
        QCoreApplication::processEvents();
        QCOMPARE(itemPages->height(), itemsHeight);
    }

    void onDemoData()
    {
        // fillDemo is handed over as the seeding function, with no extra warnings this time.
        test::LoggedInApp app(fillDemo);
        shell::MainWindow* main = app.main();
        main->resize(1400, 860);
        QCoreApplication::processEvents();

        // the line at login: the due warnings, one click away
        auto* line = main->findChild<QPushButton*>(QStringLiteral("btnDueWarnings"));
        QVERIFY(line);
        QVERIFY(!line->isHidden());
        // The count 6 must agree with the warning window's queue below, and it drops to 5 once one
        // warning is finished.
        QCOMPARE(line->text(), QStringLiteral("您有 6 条到期的合同预警，单击查看"));
        test::screenshot(main, QStringLiteral("main-window-due-warnings.png"));

        main->commandAction(QStringLiteral("nviPact"))->trigger();
        QCOMPARE(main->tabs()->tabText(main->tabs()->currentIndex()), QStringLiteral("合同管理"));
        auto* editor = main->tabs()->currentWidget()->findChild<quotes::DocumentEditor*>();
        QVERIFY(editor);
        QCOMPARE(editor->objectName(), QStringLiteral("TfrmPact"));
        quotes::DocumentController& c = editor->controller();
        // The six contracts of the demo data; the quotes are not listed.
        QCOMPARE(c.headers().recordCount(), 6);
        QCOMPARE(c.value(QStringLiteral("QuoFlag")).toString(), QStringLiteral("合同"));
        // The 4 lines and 2 components come from demo.lines and demo.components.
        QCOMPARE(c.items().recordCount(), 4);
        QCOMPARE(c.components().recordCount(), 2);

        // the contract's sheets: payments and warnings after the basic sheet, contract captions,
        // the contacts; no build-up, item detail or pictures
        QTabWidget* pages = headerPages(editor);
        QCOMPARE(pages->tabText(1), QStringLiteral("收付记录"));
        QCOMPARE(pages->tabText(2), QStringLiteral("预警"));
        QVERIFY(tabIndex(pages, QStringLiteral("合同条款3")) > 0);
        QVERIFY(!editor->findChild<QWidget*>(QStringLiteral("tsPlusChargePage")));
        QVERIFY(!editor->findChild<QWidget*>(QStringLiteral("imgPicture1")));
        QVERIFY(!editor->findChild<QWidget*>(QStringLiteral("rzgrp2")));
        QStringList labels;
        for (const QLabel* label : editor->findChildren<QLabel*>())
            labels << label->text();
        // Each caption ends in the full-width colon, which must be matched exactly.
        for (const char* caption :
            {"合同类别：", "经办人：", "合同主题：", "对方联系人：", "联系电话：", "企业电话：", "企业传真："})
            QVERIFY2(labels.contains(QString::fromUtf8(caption)), caption);
        QVERIFY(!editor->headerEditors()->value(QStringLiteral("QuoClientContact")).toString().isEmpty());
        QStringList base;
        auto* baseList = editor->findChild<QListWidget*>(QStringLiteral("rzgrp1"));
        for (int i = 0; i < baseList->count(); ++i)
            base << baseList->item(i)->text();
        for (const char* item : {"合同类别", "收付类别", "预警类别", "处理进程", "雇员资料"})
            QVERIFY2(base.contains(QString::fromUtf8(item)), item);
        QVERIFY(editor->action(QStringLiteral("btnPrint"))->menu()->actions().size() >= 1);
        QCoreApplication::processEvents();
        test::screenshot(main, QStringLiteral("contract-editor.png"));

        // 收付记录: the contract's two payments, the first audited
        auto* payments = editor->findChild<contracts::ContractSheetWidget*>(QStringLiteral("tsTPactPAndRs"));
        QVERIFY(payments);
        QCOMPARE(payments->sheet().records().recordCount(), 2);
        // The first payment is already audited, so its button offers to undo the audit; selecting
        // row 1 below shows the opposite caption.
        QCOMPARE(payments->action(QStringLiteral("btnAuditPpr"))->text(), QStringLiteral("反审 &A"));
        payments->grid()->setCurrent(1);
        QCOMPARE(payments->action(QStringLiteral("btnAuditPpr"))->text(), QStringLiteral("审核 &A"));
        QVERIFY(payments->action(QStringLiteral("btnPrintPpr"))->menu()->actions().size() >= 1);
        pages->setCurrentIndex(1);
        QCoreApplication::processEvents();
        test::screenshot(main, QStringLiteral("contract-payments.png"));

        // a payment typed and saved through the sheet; the header waits meanwhile
        payments->action(QStringLiteral("btnNewPpr"))->trigger();
        QVERIFY(payments->sheet().isEditing());
        // While a payment is being typed, the header's navigation is disabled, so the contract
        // cannot change under it.
        QVERIFY(!editor->action(QStringLiteral("btnNext"))->isEnabled());
        QVERIFY(payments->action(QStringLiteral("btnSavePpr"))->isEnabled());
        // The amount is set both in the visible editor and in the sheet's record, so the two agree
        // when save runs.
        payments->editors()->setValue(QStringLiteral("PprSJMoney"), 880);
        payments->sheet().setValue(QStringLiteral("PprSJMoney"), 880);
        payments->action(QStringLiteral("btnSavePpr"))->trigger();
        QVERIFY(!payments->sheet().isEditing());
        // The demo's two payments plus the one just saved.
        QCOMPARE(payments->sheet().records().recordCount(), 3);
        QVERIFY(editor->action(QStringLiteral("btnNext"))->isEnabled());

        // 预警
        auto* warnings = editor->findChild<contracts::ContractSheetWidget*>(QStringLiteral("tsTPactWarning"));
        QVERIFY(warnings);
        QCOMPARE(warnings->sheet().records().recordCount(), 2);
        pages->setCurrentIndex(2);
        QCoreApplication::processEvents();

        // a new contract not yet saved takes no payments
        editor->action(QStringLiteral("btnNew"))->trigger();
        QVERIFY(c.isEditing());
        QVERIFY(!payments->action(QStringLiteral("btnNewPpr"))->isEnabled());
        QVERIFY(!warnings->action(QStringLiteral("btnNewPw"))->isEnabled());
        // An unsaved contract has no rows under it, so both sheets are emptied and their new
        // buttons are disabled.
        QCOMPARE(payments->sheet().records().recordCount(), 0);
        editor->action(QStringLiteral("btnCancel"))->trigger();
        // Cancelling returns the editor to the previous contract, and its three payments come
        // back.
        QCOMPARE(payments->sheet().records().recordCount(), 3);

        // the warning window from the status line: the due warnings, the chosen one in detail
        bool seen = false;
        // The zero-delay timer fires inside the modal loop that line->click() starts below. A
        // failed QVERIFY only returns from this lambda, which leaves seen false, and the check
        // after the click then fails the test.
        QTimer::singleShot(0, main, [&] {
            auto* window = qobject_cast<contracts::WarningWindow*>(QApplication::activeModalWidget());
            QVERIFY(window);
            struct Closer { // closed also when a check fails
                QDialog* w;
                ~Closer() { w->reject(); }
            } closer{window};
            QCOMPARE(window->windowTitle(), QStringLiteral("合同预警"));
            QCOMPARE(window->board().queue().recordCount(), 6);
            QCOMPARE(window->pages()->tabText(window->pages()->currentIndex()), QStringLiteral("队列"));
            window->resize(1200, 700);
            QCoreApplication::processEvents();
            test::screenshot(window, QStringLiteral("contract-warning-window.png"));
            window->queueGrid()->setCurrent(1);
            // Selecting queue row 1 loads that warning into the detail.
            QCOMPARE(window->detail().value(QStringLiteral("PwACode")), window->board().queue().value(1, "PwACode"));
            // Page 0 holds the detail of the chosen warning.
            window->pages()->setCurrentIndex(0);
            QCoreApplication::processEvents();
            test::screenshot(window, QStringLiteral("contract-warning-detail.png"));
            // "完成": off the queue at once
            QAction* finish = window->detailPage()->toolbar()->findChild<QAction*>(QStringLiteral("btnFinishPw"));
            QVERIFY(finish && finish->isEnabled());
            finish->trigger();
            QVERIFY(window->detail().value(QStringLiteral("PwFinish")).toBool());
            // Finishing removes the warning from the queue at once: 6 becomes 5.
            QCOMPARE(window->board().queue().recordCount(), 5);
            // the search finds the finished one too
            window->pages()->setCurrentIndex(2);
            window->runSearch();
            // The search also finds the finished warning that has left the queue.
            QCOMPARE(window->board().found().recordCount(), 12);
            QCoreApplication::processEvents();
            test::screenshot(window, QStringLiteral("contract-warning-search.png"));
            // Escape closes the window; the Closer's reject then runs on a window that is already
            // closed.
            QTest::keyClick(window, Qt::Key_Escape);
            seen = true;
        });
        line->click();
        QVERIFY(seen);
        QCOMPARE(line->text(), QStringLiteral("您有 5 条到期的合同预警，单击查看"));

        // 合同查询 with View into the editor
        main->commandAction(QStringLiteral("nviSeachPact"))->trigger();
        auto* search = main->tabs()->currentWidget()->findChild<quotes::DocumentSearchForm*>();
        QVERIFY(search);
        QCOMPARE(search->objectName(), QStringLiteral("TfrmSeachPact"));
        // Going 400 days back covers every demo document; showDates makes the criteria panel show
        // the dates that were set.
        search->search().setDateFrom(QDate::currentDate().addDays(-400));
        search->criteria()->showDates();
        search->find();
        // Six contracts, twelve matching rows each.
        QCOMPARE(search->search().matchCount(), 6 * 12);
        QCoreApplication::processEvents();
        test::screenshot(main, QStringLiteral("contract-search.png"));
        search->grid()->setCurrent(20);
        // The code is read before view() so it can be compared with the contract the editor opens.
        const QString chosen = search->search().codeAt(20);
        search->view();
        QCOMPARE(main->tabs()->tabText(main->tabs()->currentIndex()), QStringLiteral("合同管理"));
        // View opens the editor on the chosen contract alone, not on the recent list.
        QCOMPARE(c.headers().recordCount(), 1);
        QCOMPARE(c.code(), chosen);
    }
};

QTEST_MAIN(TestContractEditorUi)
#include "tst_contract_editor_ui.moc"
