// The office registers as the main window shows them on demo data: each opened from the
// navigation panel, in browse and in edit; the dispatch with its exchange and its second page;
// the dispatch search with results; the sample search opened on its own; cards and labels
// printed through their print menus into the preview. Screenshots with LUMENO_SCREENSHOTS.

#include "kernel/forms/ui/RegisterForms.h"
#include "kernel/grid/DataGrid.h"
#include "reports/preview/ReportPreview.h"
#include "tests/support/LoggedInApp.h"
#include "tests/support/Screenshot.h"
#include "tools/datagen/DemoData.h"

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace lumeno;

namespace {

// Returns the print preview for a form. It first searches the form's own children, then each
// top-level window, where the window may be the preview itself or contain one. It returns null
// when nothing matches, because every failed cast or search in the loop assigns null before the
// next window is tried.
reports::PreviewWindow* openPreview(QWidget* form)
{
    reports::PreviewWindow* preview = form->findChild<reports::PreviewWindow*>();
    if (!preview)
        for (QWidget* w : QApplication::topLevelWidgets())
            if ((preview = qobject_cast<reports::PreviewWindow*>(w)) || (preview = w->findChild<reports::PreviewWindow*>()))
                break;
    return preview;
}

} // namespace

// Runs a single test slot that walks the main window through every office register on generated
// data and saves screenshots along the way.
class TestOfficeUi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void registersOnDemoData()
    {
        // The lambda seeds the fresh database before login. The fixed 1500 x 950 size keeps the
        // screenshots at the same dimensions on every run.
        test::LoggedInApp app(
            [](db::Database& db) {
                datagen::DemoOptions demo;
                demo.clients = 6;
                demo.registers = 12;
                // The register checks below depend on these counts producing at least one record
                // in each register.
                datagen::generateDemoData(db, demo);
            },
            QSize(1500, 950));
        shell::MainWindow* main = app.main();
        main->show();
        // The window must be exposed before any screenshot or widget lookup, or the grabs would be
        // blank.
        QVERIFY(QTest::qWaitForWindowExposed(main));

        // Each entry holds the navigation command's name, the tab caption it must show, and the
        // file stem for its screenshots.
        struct Item {
            const char* nav;
            const char* caption;
            const char* shot;
        };
        const QList<Item> items = {{"nviSend", "货物寄送", "dispatch"}, {"nviLeave", "请假登记", "leave"},
            {"nviTravel", "出差申请", "travel"}, {"nviContactLetter", "联络函件", "letters"},
            {"nviStockList", "物料申购", "purchase-requests"}, {"nviSample", "样品管理", "samples"},
            {"nviEAD", "工卡打印", "employee-cards"}, {"nviLabel", "标签打印", "labels"}};
        // For each register: open it, check the caption and that it has records, capture browse
        // mode, enter edit mode and capture again, then cancel.
        for (const Item& item : items) {
            QAction* command = main->commandAction(QLatin1String(item.nav));
            QVERIFY2(command && command->isEnabled(), item.nav);
            command->trigger();
            QCOMPARE(main->tabs()->tabText(main->tabs()->currentIndex()), QString::fromUtf8(item.caption));
            auto* reg = main->tabs()->currentWidget()->findChild<forms::RegisterForm*>();
            QVERIFY2(reg, item.nav);
            forms::RegisterController& c = reg->controller();
            QVERIFY2(c.records().recordCount() > 0, item.nav);
            // Lets pending layout and paint events finish so the screenshot shows the settled
            // form.
            QCoreApplication::processEvents();
            test::screenshot(main, QStringLiteral("%1-register.png").arg(QLatin1String(item.shot)));
            QVERIFY(c.edit());
            QCoreApplication::processEvents();
            test::screenshot(main, QStringLiteral("%1-register-edit.png").arg(QLatin1String(item.shot)));
            // Cancel ends edit mode. The dispatch check further down expects its exchange action
            // disabled, which holds only outside edit mode.
            c.cancel();
        }

        // the dispatch: its second page and the exchange, enabled in edit only
        main->commandAction(QStringLiteral("nviSend"))->trigger();
        auto* send = main->tabs()->currentWidget()->findChild<forms::RegisterForm*>();
        QAction* exchange = send->action(QStringLiteral("btnExchange"));
        // In browse mode the exchange exists but is disabled.
        QVERIFY(exchange && !exchange->isEnabled());
        auto* pages = send->findChild<QTabWidget*>();
        QVERIFY(pages && pages->count() == 2);
        QCOMPARE(pages->tabText(1), QStringLiteral("自定义字段"));
        // A new record enters edit mode, which enables the exchange, and the check below requires
        // it to fill SendJjComp with a value.
        QVERIFY(send->controller().newRecord());
        QVERIFY(exchange->isEnabled());
        const QString company = send->controller().value(QStringLiteral("SendJjComp")).toString();
        QVERIFY(!company.isEmpty());
        exchange->trigger();
        // Triggering the exchange must carry the SendJjComp value over into SendSjComp.
        QCOMPARE(send->controller().value(QStringLiteral("SendSjComp")).toString(), company);
        send->controller().cancel();

        // the dispatch search with results
        send->find();
        // find() opens the search in a tab of its own, which becomes the current one.
        auto* search = main->tabs()->currentWidget()->findChild<forms::SearchForm*>();
        QVERIFY(search);
        QCOMPARE(main->tabs()->tabText(main->tabs()->currentIndex()), QStringLiteral("查询货物寄送记录"));
        QVERIFY(search->action(QStringLiteral("btnDelRow")) && search->action(QStringLiteral("btnExchange")));
        // Moves the start date two years back so the range takes in enough generated records.
        // With, say, 5 found, btnLast moves to row 4 and deleting it leaves 4, so the test needs
        // more than one.
        search->findChild<QDateEdit*>(QStringLiteral("edtBDate"))->setDate(QDate::currentDate().addYears(-2));
        search->find();
        const int found = search->controller().results().recordCount();
        QVERIFY(found > 1);
        search->action(QStringLiteral("btnLast"))->trigger();
        QCOMPARE(search->grid()->currentRow(), found - 1);
        search->action(QStringLiteral("btnDelRow"))->trigger();
        QCOMPARE(search->controller().results().recordCount(), found - 1);
        QCoreApplication::processEvents();
        test::screenshot(main, QStringLiteral("dispatch-search.png"));

        // the purchase search shows the lines of the request selected
        main->commandAction(QStringLiteral("nviStockList"))->trigger();
        main->tabs()->currentWidget()->findChild<forms::RegisterForm*>()->find();
        auto* purchases = main->tabs()->currentWidget()->findChild<forms::SearchForm*>();
        // Only a search with a lines grid can show the lines of the selected request.
        QVERIFY(purchases && purchases->linesGrid());
        purchases->findChild<QDateEdit*>(QStringLiteral("edtBDate"))->setDate(QDate::currentDate().addYears(-2));
        purchases->find();
        QVERIFY(purchases->controller().lines().recordCount() > 0);
        QCoreApplication::processEvents();
        test::screenshot(main, QStringLiteral("purchase-requests-search.png"));

        // the sample search, from the main window
        main->commandAction(QStringLiteral("nviSeachSample"))->trigger();
        QCOMPARE(main->tabs()->tabText(main->tabs()->currentIndex()), QStringLiteral("样品查询"));
        auto* samples = main->tabs()->currentWidget()->findChild<forms::SearchForm*>();
        QVERIFY(samples);
        // the "+" beside each date empties it: no condition on that side, every sample found
        QVERIFY(samples->controller().dateFrom().isValid() && samples->controller().dateTo().isValid());
        samples->find();
        // Fetching everything makes the record count cover the whole result and not just the rows
        // loaded so far.
        samples->controller().results().fetchAll();
        // This is the count under the default date range, captured before both bounds are cleared.
        const int lastMonth = samples->controller().results().recordCount();
        for (const char* side : {"btnClearBDate", "btnClearEDate"}) {
            auto* clear = samples->findChild<QToolButton*>(QLatin1String(side));
            QVERIFY2(clear && clear->text() == QStringLiteral("+"), side);
            clear->click();
        }
        QVERIFY(!samples->controller().dateFrom().isValid() && !samples->controller().dateTo().isValid());
        // A cleared start date also disables its editor.
        QVERIFY(!samples->findChild<QDateEdit*>(QStringLiteral("edtBDate"))->isEnabled());
        samples->find();
        samples->controller().results().fetchAll();
        int stored = 0;
        {
            // Opens a separate SQLite connection on the account set's file. The block closes it
            // once the count has been read.
            db::Database db(db::ConnectionInfo::sqlite(app.home.defaultAccountSet()), &db::Schema::account());
            db.open();
            stored = db.scalar(QStringLiteral("SELECT count(*) FROM TSample")).toInt();
        }
        QCOMPARE(samples->controller().results().recordCount(), stored);
        // More stored samples than were found under the default range shows that the range had
        // been filtering. The failure message gives both counts.
        QVERIFY2(stored > lastMonth, qPrintable(QStringLiteral("%1 of %2").arg(lastMonth).arg(stored)));
        QCoreApplication::processEvents();
        test::screenshot(main, QStringLiteral("samples-search.png"));

        // cards and labels through their print menus
        for (const char* nav : {"nviEAD", "nviLabel"}) {
            main->commandAction(QLatin1String(nav))->trigger();
            auto* reg = main->tabs()->currentWidget()->findChild<forms::RegisterForm*>();
            // Both print registers offer Import enabled and keep Audit hidden.
            QVERIFY(reg->action(QStringLiteral("btnImport")) && reg->action(QStringLiteral("btnImport"))->isEnabled());
            QVERIFY(!reg->action(QStringLiteral("btnAudit"))->isVisible());
            QMenu* menu = reg->action(QStringLiteral("btnPrint"))->menu();
            QVERIFY2(menu && !menu->actions().isEmpty(), nav);
            menu->actions().first()->trigger();
            // Lets the print command create its preview before the lookup runs.
            QCoreApplication::processEvents();
            reports::PreviewWindow* preview = openPreview(reg);
            // If no preview turned up, the failure message reports the application's last message.
            QVERIFY2(preview, qPrintable(app.messages.lastText()));
            QVERIFY(preview->preview()->report().pageCount() >= 1);
            preview->show();
            preview->resize(1200, 800);
            QVERIFY(QTest::qWaitForWindowExposed(preview));
            QCoreApplication::processEvents();
            test::screenshot(preview,
                QStringLiteral("%1-print-preview.png")
                    .arg(QLatin1String(nav) == QLatin1String("nviEAD") ? "employee-cards" : "labels"));
            // close() can delete a window that deletes itself on close. The QPointer then becomes
            // null, so deleteLater is called only on a live preview.
            QPointer<reports::PreviewWindow> shown = preview;
            preview->close();
            if (shown)
                shown->deleteLater();
            // Deletes the preview now, so the next pass of openPreview cannot find this one among
            // the top-level windows.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // No message box may have appeared at any point in the walk.
        QVERIFY2(app.messages.shown().isEmpty(), qPrintable(app.messages.lastText()));
    }
};

// Creates the application object and runs the slot. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TestOfficeUi)
#include "tst_office_ui.moc"
