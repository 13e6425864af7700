// The car-use register as the main window shows it: opened from the navigation, its search
// opened by Find and closed with it, View showing exactly the chosen record of another maker;
// on demo data, the states of its toolbar in browse and in edit and its print menu.

#include "kernel/db/Database.h"
#include "kernel/db/Schema.h"
#include "kernel/forms/ui/RegisterForms.h"
#include "kernel/grid/DataGrid.h"
#include "kernel/grid/GridModel.h"
#include "kernel/session/AppHome.h"
#include "shell/LoginWindow.h"
#include "shell/MainWindow.h"
#include "shell/Shell.h"
#include "tests/support/LoggedInApp.h"
#include "tests/support/Screenshot.h"
#include "tests/support/ScriptedMessages.h"
#include "tools/datagen/DemoData.h"
#include "wiring/Wiring.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace lumeno;

using LoggedIn = test::LoggedInApp;

class TestRegisterUi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void registerSearchAndView()
    {
        LoggedIn app([](db::Database& db) {
            const QDate today = QDate::currentDate();
            db.insert(QStringLiteral("TPrivateCar"),
                {{"PCarCode", "YC-A"}, {"PCarMaker", "Admin"}, {"PCarDate", today}, {"PCarType", "公务用车"}});
            db.insert(QStringLiteral("TPrivateCar"),
                {{"PCarCode", "YC-B"}, {"PCarMaker", "李四"}, {"PCarDate", today}, {"PCarType", "私车公用"}});
        });
        shell::Shell& shell = *app.shell;
        shell::MainWindow* main = shell.mainWindow();
        QAction* open = main->commandAction(QStringLiteral("nviPrivateCar"));
        QVERIFY(open->isEnabled());
        open->trigger();
        auto* reg = main->tabs()->currentWidget()->findChild<forms::RegisterForm*>();
        QVERIFY(reg);
        QCOMPARE(reg->controller().records().recordCount(), 1); // the operator's own record

        reg->find();
        QCOMPARE(main->tabs()->count(), 2);
        QCOMPARE(main->tabs()->tabText(main->tabs()->currentIndex()), QStringLiteral("查询用车登记记录"));
        auto* search = main->tabs()->currentWidget()->findChild<forms::SearchForm*>();
        QVERIFY(search);
        search->find();
        QCOMPARE(search->controller().results().recordCount(), 2); // the administrator sees all records
        const int other = search->controller().results().locate(QStringLiteral("PCarCode"), QStringLiteral("YC-B"));
        search->grid()->setCurrent(other);
        forms::RegisterForm* shown = search->view();
        QCOMPARE(shown, reg); // the open register, now with just that record
        QCOMPARE(reg->controller().records().recordCount(), 1);
        QCOMPARE(reg->controller().value(QStringLiteral("PCarMaker")).toString(), QStringLiteral("李四"));

        // The search page belongs to the register that opened it.
        main->closeForm(reg);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!main->tabs() || main->tabs()->count() == 0);
    }
    // The user chooses a record with the mouse, sorts by a column title, deletes: the record
    // deleted is the one chosen, not the one the sort put at its old row.
    void deleteAfterASortDeletesTheChosenRecord()
    {
        LoggedIn app([](db::Database& db) {
            const QDate today = QDate::currentDate();
            const QList<std::pair<const char*, const char*>> cars = {{"YC-A", "沪A3"}, {"YC-B", "沪A2"}, {"YC-C", "沪A1"}};
            int day = 0;
            for (const auto& [code, plate] : cars)
                db.insert(QStringLiteral("TPrivateCar"),
                    {{"PCarCode", code}, {"PCarMaker", "Admin"}, {"PCarDate", today.addDays(-day++)}, {"PCarPlate", plate},
                        {"PCarType", "公务用车"}});
        });
        shell::MainWindow* main = app.shell->mainWindow();
        main->resize(1280, 800);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        main->commandAction(QStringLiteral("nviPrivateCar"))->trigger();
        auto* reg = main->tabs()->currentWidget()->findChild<forms::RegisterForm*>();
        QVERIFY(reg);
        QCoreApplication::processEvents();
        QTableView* view = reg->grid()->view();
        auto rowOf = [reg](const char* code) {
            return reg->controller().records().locate(QStringLiteral("PCarCode"), QString::fromLatin1(code));
        };
        QCOMPARE(rowOf("YC-A"), 0); // newest first
        const int plateColumn = reg->grid()->model()->columnOfField(QStringLiteral("PCarPlate"));
        QVERIFY(plateColumn >= 0);

        // a click on YC-C's row, then on the plate's title
        const QRect cell = view->visualRect(view->model()->index(rowOf("YC-C"), plateColumn));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(reg->controller().value(QStringLiteral("PCarCode")).toString(), QStringLiteral("YC-C"));
        QHeaderView* header = view->horizontalHeader();
        const int x = header->sectionViewportPosition(plateColumn) + header->sectionSize(plateColumn) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
        QCOMPARE(rowOf("YC-C"), 0); // sorted by plate: the chosen record moved
        QCOMPARE(reg->controller().value(QStringLiteral("PCarCode")).toString(), QStringLiteral("YC-C"));
        QCOMPARE(view->currentIndex().row(), 0);
        test::screenshot(main, QStringLiteral("car-use-register-sorted.png"));

        app.messages.answer(MessageButton::Ok);
        reg->action(QStringLiteral("btnDel"))->trigger();
        db::Database& db = app.shell->context().db();
        QCOMPARE(
            db.scalar(QStringLiteral("SELECT count(*) FROM TPrivateCar WHERE PCarCode = ?"), {QStringLiteral("YC-C")}).toInt(),
            0);
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM TPrivateCar")).toInt(), 2);
        QCOMPARE(reg->controller().records().recordCount(), 2);
    }

    // On demo data: browse and edit enable what each state allows, the print menu offers the
    // shipped entry, and the search finds every row. Screenshots with LUMENO_SCREENSHOTS.
    void onDemoData()
    {
        LoggedIn app([](db::Database& db) {
            datagen::DemoOptions demo;
            demo.registers = 45; // more than a packet: the list keeps reading as it scrolls
            datagen::generateDemoData(db, demo);
        });
        shell::Shell& shell = *app.shell;
        test::ScriptedMessages& messages = app.messages;
        shell::MainWindow* main = shell.mainWindow();
        main->resize(1280, 800);
        main->commandAction(QStringLiteral("nviPrivateCar"))->trigger();
        auto* reg = main->tabs()->currentWidget()->findChild<forms::RegisterForm*>();
        QVERIFY(reg);
        QCOMPARE(reg->controller().records().recordCount(), 30); // the first packet
        const auto enabled = [reg](const char* name) { return reg->action(QLatin1String(name))->isEnabled(); };
        QVERIFY(enabled("btnNew") && enabled("btnEdit") && enabled("btnPrint") && !enabled("btnSave"));
        QCOMPARE(reg->action(QStringLiteral("btnPrint"))->menu()->actions().size(), 1);
        QCoreApplication::processEvents();
        test::screenshot(main, QStringLiteral("car-use-register.png"));

        // The letters of the captions are keys: Alt+E edits, Alt+U (取消 &U) cancels.
        main->show();
        QApplication::setActiveWindow(main);
        reg->grid()->view()->setFocus();
        QTest::keyClick(reg->grid()->view(), Qt::Key_E, Qt::AltModifier);
        QVERIFY(reg->controller().isEditing());
        QTest::keyClick(reg->grid()->view(), Qt::Key_U, Qt::AltModifier);
        QVERIFY(!reg->controller().isEditing());
        QVERIFY(reg->controller().edit());
        QCoreApplication::processEvents();
        QVERIFY(enabled("btnSave") && enabled("btnCancel") && !enabled("btnNew") && !enabled("btnPrint"));
        test::screenshot(main, QStringLiteral("car-use-register-edit.png"));
        reg->controller().cancel();
        QVERIFY(enabled("btnNew") && !enabled("btnSave"));

        reg->find();
        auto* search = main->tabs()->currentWidget()->findChild<forms::SearchForm*>();
        QVERIFY(search);
        // the demo rows fall within the past year
        search->findChild<QDateEdit*>(QStringLiteral("edtBDate"))->setDate(QDate::currentDate().addYears(-1));
        search->find();
        QCOMPARE(search->controller().results().recordCount(), 30);
        // Without a start date every older record counts as well; the end date still holds.
        search->findChild<QCheckBox*>(QStringLiteral("chkBDate"))->setChecked(false);
        QVERIFY(!search->findChild<QDateEdit*>(QStringLiteral("edtBDate"))->isEnabled());
        QVERIFY(!search->controller().dateFrom().isValid());
        search->find();
        QCOMPARE(search->controller().results().recordCount(), 30);
        search->findChild<QDateEdit*>(QStringLiteral("edtEDate"))->setDate(QDate::currentDate().addYears(-2));
        search->find();
        QCOMPARE(search->controller().results().recordCount(), 0);
        search->findChild<QCheckBox*>(QStringLiteral("chkEDate"))->setChecked(false);
        search->find();
        QCOMPARE(search->controller().results().recordCount(), 30);
        search->findChild<QCheckBox*>(QStringLiteral("chkBDate"))->setChecked(true);
        search->findChild<QCheckBox*>(QStringLiteral("chkEDate"))->setChecked(true);
        search->findChild<QDateEdit*>(QStringLiteral("edtEDate"))->setDate(QDate::currentDate());
        search->find();
        QCoreApplication::processEvents();
        test::screenshot(main, QStringLiteral("car-use-search.png"));
        QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.lastText()));

        // A change of operator with both pages open and rows still to read lets the account
        // set go only after the pages; the next login opens the register again.
        shell.changeOperator();
        QVERIFY(!main->tabs());
        QVERIFY(shell.loginWindow()->tryLogin());
        main->commandAction(QStringLiteral("nviPrivateCar"))->trigger();
        reg = main->tabs()->currentWidget()->findChild<forms::RegisterForm*>();
        QVERIFY(reg);
        reg->controller().records().fetchAll();
        QCOMPARE(reg->controller().records().recordCount(), 45);
        reg->find();
        // The program may end with the register and its search page open: the main window goes
        // with both when the shell does.
    }
};

QTEST_MAIN(TestRegisterUi)
#include "tst_register_ui.moc"
