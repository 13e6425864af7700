// Help and first use: every form the main window opens has its page in the shipped help
// document, F1 opens the page of the form in front (tab, dialog, search page, login), and a new
// account set greets its first user with the steps to set up, until the company has a name.

#include "kernel/config/ConfigStore.h"
#include "kernel/db/Database.h"
#include "kernel/forms/ui/RegisterForms.h"
#include "shell/HelpWindow.h"
#include "shell/MainWindow.h"
#include "shell/model/Commands.h"
#include "shell/model/HelpTopics.h"
#include "shell/model/Welcome.h"
#include "tests/support/LoggedInApp.h"
#include "tests/support/Screenshot.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace lumeno;

namespace {

// Targets that run a program or an action of the window itself, not a form.
bool opensNoForm(const QString& target)
{
    // An empty target also counts as opening no form. These commands are skipped when every
    // command is checked for a help page.
    static const QStringList none = {QStringLiteral("toggleNavigation"), QStringLiteral("exit"), QStringLiteral("calculator"),
        QStringLiteral("notepad"), QStringLiteral("feedback"), QStringLiteral("homePage")};
    return target.isEmpty() || none.contains(target);
}

// Sends F1 to the widget a real key press would reach. If a modal dialog has focus inside it, the
// focused widget gets the key. A modal whose focus is elsewhere gets the key itself. With no
// modal, the key goes to the focused widget, or else to the active window.
void pressF1()
{
    QWidget* to = QApplication::activeModalWidget();
    if (to && QApplication::focusWidget() && QApplication::focusWidget()->window() == to)
        to = QApplication::focusWidget();
    if (!to)
        to = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    // With nothing to receive the key, the test fails and returns here.
    QVERIFY(to);
    QTest::keyClick(to, Qt::Key_F1);
}

} // namespace

class TestHelpUi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyFormHasItsPage()
    {
        const QStringList defined = shell::anchorsDefinedIn(shell::shippedHelpDocument());
        // More than twenty anchors shows that the shipped document was parsed at all, so the
        // contains checks below do not pass or fail against an empty list.
        QVERIFY(defined.size() > 20);
        for (const QString& anchor : shell::helpAnchors())
            QVERIFY2(defined.contains(anchor), qPrintable(QStringLiteral("no section \"%1\" in the help").arg(anchor)));
        for (const shell::Command& c : shell::mainCommands()) {
            if (opensNoForm(c.target) || c.kind == shell::CommandKind::Separator || c.kind == shell::CommandKind::Submenu)
                continue;
            const QString anchor = shell::helpAnchor(c.target);
            QVERIFY2(!anchor.isEmpty(), qPrintable(c.target));
            QVERIFY2(defined.contains(anchor), qPrintable(c.target + QStringLiteral(" → ") + anchor));
            // A command that opens a tab must give the same page whether it is looked up by its
            // command or by its tab name.
            if (!c.tabName.isEmpty())
                QCOMPARE(shell::helpAnchor(c.tabName), anchor);
        }
        // Names that are not menu commands also resolve to pages: the register's search page, the
        // import variant with its number, and the dictionary target with its caption. A plain
        // button name has no page.
        QCOMPARE(shell::helpAnchor(QStringLiteral("TsSeachPrivateCar")), QStringLiteral("car-use"));
        QCOMPARE(shell::helpAnchor(QStringLiteral("import:4")), QStringLiteral("exchange"));
        QCOMPARE(
            shell::helpAnchor(QStringLiteral("otherDict:商品单位|商品资料管理 - [商品单位]")), QStringLiteral("dictionaries"));
        QVERIFY(shell::helpAnchor(QStringLiteral("btnNew")).isEmpty());
    }

    void f1OpensThePageOfTheFormInFront()
    {
        // Seeds one car-use record before logging in.
        test::LoggedInApp app([](db::Database& db) {
            db.insert(QStringLiteral("TPrivateCar"),
                {{"PCarCode", "YC-A"}, {"PCarMaker", "Admin"}, {"PCarDate", QDate::currentDate()}, {"PCarType", "公务用车"}});
        });
        shell::MainWindow* main = app.main();
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        // The main window is made active so that pressF1, with no modal and no focus, sends the
        // key to it.
        QApplication::setActiveWindow(main);

        // nothing open: the main window's page
        pressF1();
        QVERIFY(main->helpWindow());
        QCOMPARE(main->helpWindow()->currentTopic(), QStringLiteral("main"));
        main->helpWindow()->close();
        // Processing events lets the close take effect before the next press reuses the help
        // window.
        QApplication::processEvents();

        struct Case {
            const char* command;
            const char* anchor;
        };
        const Case tabs[] = {{"btnQuote", "quotes"}, {"nviPrivateCar", "car-use"}, {"btnGoods", "goods"}};
        for (const Case& c : tabs) {
            QVERIFY(main->runCommand(QLatin1String(c.command)));
            QApplication::setActiveWindow(main);
            // Focus is moved into the new tab so the key reaches that form, not the main window
            // frame.
            main->tabs()->currentWidget()->setFocus();
            pressF1();
            QVERIFY(main->helpWindow());
            QCOMPARE(main->helpWindow()->currentTopic(), QLatin1String(c.anchor));
            if (c.anchor == QLatin1String("quotes"))
                test::screenshot(main->helpWindow(), QStringLiteral("help-quote-editor.png"));
        }
        // the register's search page, opened by Find, is the register's page
        QVERIFY(main->runCommand(QStringLiteral("nviPrivateCar")));
        auto* reg = main->tabs()->currentWidget()->findChild<forms::RegisterForm*>();
        QVERIFY(reg);
        // Opens the register's search page inside the same tab; F1 there must still give the
        // register's page.
        reg->find();
        QApplication::setActiveWindow(main);
        main->tabs()->currentWidget()->setFocus();
        pressF1();
        QCOMPARE(main->helpWindow()->currentTopic(), QStringLiteral("car-use"));
        test::screenshot(main->helpWindow(), QStringLiteral("help-window.png"));
        // the section is in view, and the contents follow
        QVERIFY(main->helpWindow()->browser()->verticalScrollBar()->value() > 0);
        QCOMPARE(main->helpWindow()->contents()->currentItem()->data(0, Qt::UserRole).toString(), QStringLiteral("car-use"));

        // a dialog a command opened: its page, pressed while the dialog waits
        QString inDialog;
        // runCommand blocks while the modal dialog runs its own event loop. A zero-delay timer
        // fires inside that loop, presses F1 and closes both the help window and the dialog so
        // that runCommand can return. With no modal, the lambda does nothing, inDialog stays empty
        // and the comparison fails.
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog)
                return;
            pressF1();
            inDialog = main->helpWindow() ? main->helpWindow()->currentTopic() : QString();
            main->helpWindow()->close();
            dialog->close();
        });
        QVERIFY(main->runCommand(QStringLiteral("mniBillSet")));
        QCOMPARE(inDialog, QStringLiteral("bill-settings"));

        // the about box keeps F1 for itself
        bool aboutOpened = false;
        // aboutOpened proves that F1 was really pressed inside the about box; the final check then
        // requires that no help window became visible.
        QTimer::singleShot(0, [&] {
            QWidget* about = QApplication::activeModalWidget();
            if (!about)
                return;
            aboutOpened = true;
            pressF1();
            about->close();
        });
        QVERIFY(main->runCommand(QStringLiteral("mniAboutUs")));
        QVERIFY(aboutOpened);
        QVERIFY(!main->helpWindow() || !main->helpWindow()->isVisible());
    }

    void aNewAccountSetGreetsUntilTheCompanyHasAName()
    {
        // An empty seed leaves the company without a name, so the welcome panel is shown.
        test::LoggedInApp app([](db::Database&) {});
        shell::MainWindow* main = app.main();
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        QFrame* welcome = main->welcome();
        QVERIFY(welcome->isVisible());
        test::screenshot(main, QStringLiteral("main-window-welcome.png"));
        // one link per step, each running its command
        for (const shell::WelcomeStep& step : shell::welcomeSteps()) {
            // Each step needs a link named lnkWelcome plus its command, and a window action for
            // that command.
            auto* link = welcome->findChild<QLabel*>(QStringLiteral("lnkWelcome") + step.command);
            QVERIFY2(link, qPrintable(step.command));
            QVERIFY(main->commandAction(step.command));
        }
        QString opened;
        QTimer::singleShot(0, [&] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                opened = dialog->objectName();
                dialog->close();
            }
        });
        // Emits the link signal directly, as a click on the link would; the timer records which
        // modal opened and closes it.
        Q_EMIT welcome->findChild<QLabel*>(QStringLiteral("lnkWelcomemniCompany"))->linkActivated(QStringLiteral("mniCompany"));
        QCOMPARE(opened, QStringLiteral("frmCompany"));
        QVERIFY(welcome->isVisible()); // closed without a name: still there

        // the company named: gone after the next command
        app.shell->context().db().exec(QStringLiteral("UPDATE DicComp SET CoCnName = ?"), {QStringLiteral("东方精工机械厂")});
        // The panel is checked only when a command runs, so any command, here the navigation
        // toggle, hides it once the company has a name.
        QVERIFY(main->runCommand(QStringLiteral("btnHideNav")));
        QVERIFY(!welcome->isVisible());
        QVERIFY(!shell::welcomeWanted(app.shell->context().db()));
    }

    void dismissedStaysAway()
    {
        test::LoggedInApp app([](db::Database&) {});
        shell::MainWindow* main = app.main();
        main->show();
        QVERIFY(main->welcome()->isVisible());
        // Dismissing stores the show-welcome setting as false in the account set's configuration.
        // prepareShow, which runs at login, must then leave the panel hidden even though the
        // company still has no name.
        main->welcome()->findChild<QPushButton*>(QStringLiteral("btnWelcomeDismiss"))->click();
        QVERIFY(!main->welcome()->isVisible());
        QVERIFY(!config::GetConfigValue(app.shell->context().db(), QString::fromLatin1(config::codes::kShowWelcome)));
        main->prepareShow(); // the next login
        QVERIFY(!main->welcome()->isVisible());
    }
};

QTEST_MAIN(TestHelpUi)
#include "tst_help_ui.moc"
