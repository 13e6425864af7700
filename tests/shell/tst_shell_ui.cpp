// The shell's windows driven without a screen: tabs (one instance, re-activation, the
// container removed with its last tab), commands refused by their check, the navigation
// default, a change of operator, and the link dialogs' refusals.

#include "kernel/config/ConfigStore.h"
#include "kernel/db/AccountSet.h"
#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Schema.h"
#include "kernel/session/AppHome.h"
#include "shell/DesktopTools.h"
#include "shell/LinkDialogs.h"
#include "shell/LoginWindow.h"
#include "shell/MainWindow.h"
#include "shell/SettingsWindows.h"
#include "shell/Shell.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestDatabase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace lumeno;
using namespace lumeno::shell;
using lumeno::test::ScriptedMessages;

namespace {

// Gives each test a fresh home in a temporary folder and a started Shell built on it. The shell
// has two tab forms registered and its command check replaced by a lambda. The lambda records each
// code it is given and refuses the codes listed in `refused`, so the shell is ready to be driven
// from its login window.
struct Fixture {
    QTemporaryDir dir;
    // Declared after dir, and members are built in declaration order, so the temporary directory
    // already exists when home takes its path.
    AppHome home{dir.path()};
    // Records each message the shell shows, readable through lastText() and shown(), and gives the
    // button answers that tests queue with answer() before the call that asks.
    ScriptedMessages messages;
    // Held by pointer because the Shell may only be built in the constructor body, after
    // home.ensure() has run.
    std::unique_ptr<Shell> shell;
    // Counts the runs of the TfrmQuote factory. Tests compare it to tell a newly built form from
    // an existing tab that was activated again.
    int created = 0;
    // Every code the check received, in call order, including calls that end in refusal or a
    // thrown failure.
    QStringList checked;
    // Codes for which the check returns true. The shell treats that as a refusal, so the command
    // opens nothing.
    QStringList refused;
    bool failing = false; // the check meets a database failure

    Fixture()
    {
        // The home's folders and files must exist before the Shell is constructed on them.
        home.ensure();
        shell = std::make_unique<Shell>(home, messages);
        // The only counted factory. It names its widget so the form can be found by object name,
        // and parents it to the widget the shell passes in.
        shell->registry().registerTab(QStringLiteral("TfrmQuote"), [this](AppContext&, QWidget* parent) {
            ++created;
            auto* w = new QLabel(QStringLiteral("quote"), parent);
            w->setObjectName(QStringLiteral("frmQuote"));
            return w;
        });
        // A second form type, so two different tabs can be open at once. Its runs are not counted.
        shell->registry().registerTab(
            QStringLiteral("TfrmPact"), [](AppContext&, QWidget* parent) { return new QLabel(parent); });
        // Replaces the shell's own rights check for every Fixture test. Tests that need the
        // account set's real rights build their Shell without a Fixture.
        shell->setAuthorityCheck([this](AppContext&, const QString& code) {
            // Recorded before the throw, so a failing check still appears in `checked`.
            checked << code;
            if (failing)
                throw db::DbError(QStringLiteral("database is locked"));
            return refused.contains(code);
        });
        // The return value is ignored here. aDamagedLinkDatabaseAtStart shows that start can fail,
        // but a freshly ensured home takes the normal path.
        shell->start(0);
    }
    // A second account set in the home's Database folder, reached by link "02".
    void addSecondAccountSet()
    {
        {
            // Scoped so this connection to the new file ends before the link row pointing at it is
            // saved and later opened by a login.
            db::Database second(
                db::ConnectionInfo::sqlite(home.databaseFolder() + QStringLiteral("/Second.db")), &db::Schema::account());
            // Create mode makes the file; createAccountSet then fills it so a login on link "02"
            // can succeed.
            second.open(db::Database::OpenMode::Create);
            db::AccountSet::createAccountSet(second);
        }
        // Copies link "01" so every field the test does not set keeps the working values of the
        // default link. Only the code, name and database file differ. This dereference requires
        // link "01" to exist.
        LinkRow row = *shell->links().link(QStringLiteral("01"));
        row.LinksCode = QStringLiteral("02");
        row.LinksName = QStringLiteral("第二帐套");
        row.LinksDB = QStringLiteral("Second.db");
        shell->links().save(row);
    }
    // The home's default account set, on a connection of the test's own.
    db::Database& defaultDb()
    {
        // Opened once on first use and then reused, so repeated calls in one test share a single
        // connection.
        if (!defaultAccountSet) {
            defaultAccountSet
                = std::make_unique<db::Database>(db::ConnectionInfo::sqlite(home.defaultAccountSet()), &db::Schema::account());
            defaultAccountSet->open();
        }
        return *defaultAccountSet;
    }
    // Owns the connection that defaultDb() opens. It is released with the Fixture.
    std::unique_ptr<db::Database> defaultAccountSet;
    // Logs in through the login window exactly as a user would: the chosen name, an empty
    // password, and the result of tryLogin.
    bool login(const QString& user = QStringLiteral("Admin"))
    {
        shell->loginWindow()->userCombo()->setCurrentText(user);
        // Cleared so that a password typed by an earlier login in the same test cannot carry over.
        shell->loginWindow()->passwordEdit()->clear();
        return shell->loginWindow()->tryLogin();
    }
};

// Finds the command with this object name among mainCommands(), so tests run the same Command
// objects the menus and toolbar use.
const Command& command(const QString& objectName)
{
    for (const Command& c : mainCommands())
        if (c.objectName == objectName)
            return c;
    // qFatal aborts the whole test binary, so a misspelled command name stops every remaining test
    // instead of failing one.
    qFatal("no command %s", qPrintable(objectName));
}

} // namespace

class TestShellUi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init before each test function. On the PostgreSQL run, every test except the
    // server link case is skipped here.
    void init()
    {
        // The windows run on the SQLite home; the PostgreSQL run only adds the server link case.
        if (lumeno::test::TestDatabase::onPostgres()
            && QString::fromLatin1(QTest::currentTestFunction()) != u"serverLinkToAnEmptyDatabase")
            QSKIP("covered by the SQLite run");
    }

    void serverLinkToAnEmptyDatabase()
    {
        // Skipped on SQLite because this case needs a real server database with no account set in
        // it.
        if (!lumeno::test::TestDatabase::onPostgres())
            QSKIP("needs the PostgreSQL test server");
        lumeno::test::TestDatabase empty(lumeno::test::TestDatabase::Content::Empty);
        // The connection settings of that empty database, typed into the dialog below field by
        // field.
        const db::ConnectionInfo server = empty.info();
        Fixture f;
        LinkDialog* dialog = f.shell->loginWindow()->linkDialog();
        // startNew readies the dialog for a new link. Choosing PostgreSQL afterwards switches it
        // to the server fields.
        dialog->startNew();
        dialog->modeCombo()->setCurrentText(QStringLiteral("PostgreSQL"));
        dialog->serverEdit()->setText(server.host);
        dialog->portEdit()->setValue(server.port);
        dialog->databaseEdit()->setText(server.database);
        dialog->userEdit()->setText(server.user);
        dialog->passwordEdit()->setText(server.password);
        f.messages.answer(MessageButton::Cancel); // declined: refused, nothing created
        QVERIFY(!dialog->testAndSave());
        QVERIFY(db::AccountSet::isEmpty(empty.db()));
        // The same settings a second time, now agreed. The dialog fills the empty database and
        // saves the link.
        f.messages.answer(MessageButton::Ok);
        QVERIFY(dialog->testAndSave());
        // Counts at least two operators rather than an exact number, so the test only depends on
        // the filled account set holding several seeded operators.
        QVERIFY(empty.db().scalar(QStringLiteral("SELECT count(*) FROM DicOperator")).toInt() >= 2);
        // "02" is the code startNew proposes when the only link is "01" (see
        // linkDialogRefusesBadSettings).
        const auto link = f.shell->links().link(QStringLiteral("02"));
        QVERIFY(link && link->isServer());
        QCOMPARE(link->LinksDB, server.database);
    }

    void tabsOpenOnceAndTheContainerGoesWithTheLastTab()
    {
        Fixture f;
        QVERIFY(f.login());
        MainWindow* main = f.shell->mainWindow();
        // Before any form is opened there is no tab container at all, so tabs() is null.
        QVERIFY(!main->tabs());
        main->run(command(QStringLiteral("nviQuote")));
        main->run(command(QStringLiteral("nviPact")));
        QCOMPARE(main->tabs()->count(), 2);
        // The tab just opened becomes current: the Pact tab at index 1.
        QCOMPARE(main->tabs()->currentIndex(), 1);
        // The toolbar's button reaches the same form: re-activated, not created again.
        main->run(command(QStringLiteral("btnQuote")));
        // btnQuote ran the same form as nviQuote. The factory count stays at 1 and the existing
        // Quote tab became current again.
        QCOMPARE(f.created, 1);
        QCOMPARE(main->tabs()->count(), 2);
        QCOMPARE(main->tabs()->tabText(main->tabs()->currentIndex()), QStringLiteral("报价管理"));
        // The check runs on every command, including one that only re-activates an open tab.
        // nviQuote and btnQuote pass the same code.
        QCOMPARE(f.checked, (QStringList{"Y01Y01A1", "Y02Y02A1", "Y01Y01A1"}));

        // A QPointer becomes null once the widget is deleted, which lets the test see the old
        // container actually go.
        QPointer<QTabWidget> first = main->tabs();
        // Both closes use index 0 because after the first close the remaining tab moves down to
        // index 0.
        main->closeTab(0);
        main->closeTab(0);
        QVERIFY(!main->tabs());
        // The container is deleted through a posted DeferredDelete event, so those events must be
        // delivered before the QPointer can show null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first.isNull());
        main->run(command(QStringLiteral("nviQuote")));
        QVERIFY(main->tabs());
        // A container created again gets the same setup as the first: tabs at the bottom, each
        // with a close button.
        QCOMPARE(main->tabs()->tabPosition(), QTabWidget::South);
        QVERIFY(main->tabs()->tabsClosable());
        QCOMPARE(f.created, 2); // a fresh form after its tab was closed
    }

    void refusedCommandsOpenNothingAndUnbuiltFormsAreDisabled()
    {
        Fixture f;
        // The code that nviQuote sends to the check (see the first test), so this command is
        // refused.
        f.refused << QStringLiteral("Y01Y01A1");
        QVERIFY(f.login());
        MainWindow* main = f.shell->mainWindow();
        main->run(command(QStringLiteral("nviQuote")));
        QVERIFY(!main->tabs());
        QCOMPARE(f.created, 0);
        // A refused command stays enabled. Refusal happens when the command runs, not by disabling
        // its action.
        QVERIFY(main->commandAction(QStringLiteral("nviQuote"))->isEnabled());
        QVERIFY(!main->commandAction(QStringLiteral("nviSample"))->isEnabled()); // no form registered
        // These items work without any registered tab form, so they stay enabled. QVERIFY2 reports
        // the failing item's name.
        for (const char* builtIn : {"mniAccount", "mniChangePassWord", "mniAboutUs", "mniCalc", "mniHelpFile"})
            QVERIFY2(main->commandAction(QString::fromLatin1(builtIn))->isEnabled(), builtIn);
        // Hidden until revealAppSettings, which both shows and enables it.
        QVERIFY(!main->commandAction(QStringLiteral("mniAppSet"))->isVisible());
        main->revealAppSettings();
        QVERIFY(main->commandAction(QStringLiteral("mniAppSet"))->isVisible());
        QVERIFY(main->commandAction(QStringLiteral("mniAppSet"))->isEnabled());
        QVERIFY(!main->commandAction(QStringLiteral("mniImportType"))->isVisible());
        // revealHidden shows some hidden items but leaves mniReportCenter hidden, as the next line
        // checks.
        main->revealHidden();
        QVERIFY(main->commandAction(QStringLiteral("mniImportType"))->isVisible());
        QVERIFY(!main->commandAction(QStringLiteral("mniReportCenter"))->isVisible()); // hidden for good
    }

    // Captions are the windows' own texts: the product title is the main window's caption and
    // is not appended to any other (the platform appends the application's display name).
    void captionsAreTheTextsAlone()
    {
        Fixture f;
        QCOMPARE(f.shell->loginWindow()->windowTitle(), QStringLiteral("系统登录"));
        QVERIFY(f.login());
        // Compared with links().apps().title() rather than a fixed text, and the next line rules
        // out the case where both are empty.
        QCOMPARE(f.shell->mainWindow()->windowTitle(), f.shell->links().apps().title());
        QVERIFY(!f.shell->links().apps().title().isEmpty());
        // Equal names here mean the shell set no separate display name. Any such name would
        // otherwise be added to every window's caption.
        QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
        AccountWindow account(f.shell->context());
        QCOMPARE(account.windowTitle(), QStringLiteral("帐套属性"));
    }

    void navigationDefaultAndToggle()
    {
        Fixture f;
        {
            // Changes the default account set on a connection of its own, scoped to end before the
            // login reads the setting.
            db::Database db(db::ConnectionInfo::sqlite(f.home.defaultAccountSet()), &db::Schema::account());
            db.open();
            // With S01QP002 stored as true, the main window starts with navigation hidden after
            // login.
            db.exec(
                QStringLiteral("UPDATE SysConfig SET ConfigValue = ? WHERE ConfigCode = ?"), {true, QStringLiteral("S01QP002")});
        }
        QVERIFY(f.login());
        MainWindow* main = f.shell->mainWindow();
        QVERIFY(!main->isNavigationVisible());
        // The btnHideNav action's text follows the current state. After the toggle below it
        // changes along with visibility.
        QCOMPARE(main->commandAction(QStringLiteral("btnHideNav"))->text(), QStringLiteral("显示导航"));
        main->toggleNavigation();
        QVERIFY(main->isNavigationVisible());
        QCOMPARE(main->commandAction(QStringLiteral("btnHideNav"))->text(), QStringLiteral("隐藏导航"));
    }

    // A check that cannot read the rights or write the log is reported as the command's failure
    // and opens nothing; the next command works again.
    void aFailingCheckIsReported()
    {
        Fixture f;
        QVERIFY(f.login());
        MainWindow* main = f.shell->mainWindow();
        // Set only after login, so login itself is not affected and only the next command's check
        // throws.
        f.failing = true;
        main->run(command(QStringLiteral("nviQuote")));
        QCOMPARE(f.created, 0);
        // The text of the thrown DbError is what the user sees.
        QCOMPARE(f.messages.lastText(), QStringLiteral("database is locked"));
        // Clearing the flag is enough: the earlier failure left nothing behind that stops the same
        // command from opening its form.
        f.failing = false;
        main->run(command(QStringLiteral("nviQuote")));
        QCOMPARE(f.created, 1);
    }

    // A link whose account set cannot be opened is explained in the user's words, the driver's
    // after them.
    void aMissingAccountSetIsExplained()
    {
        Fixture f;
        // The link still names the default file, but the file is gone before the login tries to
        // open it.
        QVERIFY(QFile::remove(f.home.defaultAccountSet()));
        QVERIFY(!f.login());
        // Only the start of the message is fixed, because the driver's own text follows it.
        // QVERIFY2 prints the whole message on failure.
        QVERIFY2(f.messages.lastText().startsWith(QStringLiteral("无法连接所选链接的帐套")), qPrintable(f.messages.lastText()));
        QVERIFY(!QFileInfo::exists(f.home.defaultAccountSet())); // never created by a login
    }

    // A damaged link database at start is a question, not the end of the program: declined,
    // start says so (the program then ends normally); agreed, the login window comes with a
    // new link database.
    void aDamagedLinkDatabaseAtStart()
    {
        // Built by hand instead of with a Fixture, because the fixture's start must not run before
        // the links file is damaged.
        QTemporaryDir dir;
        AppHome home(dir.path());
        home.ensure();
        {
            QFile links(home.linksFile());
            QVERIFY(links.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // Overwrites the links file with 8192 bytes of 'x', so the file is no longer a
            // readable link database.
            links.write(QByteArray(8192, 'x'));
        }
        ScriptedMessages messages;
        {
            // Scoped so this Shell is destroyed before the second one is built on the same home.
            Shell shell(home, messages);
            // Queued before start because start asks its question from inside the call.
            messages.answer(MessageButton::Cancel);
            QVERIFY(!shell.start(0));
            QVERIFY(!shell.loginWindow());
        }
        // A fresh Shell on the same damaged home. Declining above left the file for this start to
        // meet again.
        Shell shell(home, messages);
        messages.answer(MessageButton::Ok);
        QVERIFY(shell.start(0));
        QVERIFY(shell.loginWindow() && shell.loginWindow()->isVisible());
        // The new link database holds exactly one link, and Admin can log in through it.
        QCOMPARE(shell.links().links().size(), 1);
        shell.loginWindow()->userCombo()->setCurrentText(QStringLiteral("Admin"));
        QVERIFY(shell.loginWindow()->tryLogin());
    }

    void changeOfOperatorClosesTabsAndRefillsTheSession()
    {
        Fixture f;
        QVERIFY(f.login());
        MainWindow* main = f.shell->mainWindow();
        // The label joins its fixed prefix with the logged-in operator's name.
        QCOMPARE(main->operatorLabel()->text(), QStringLiteral("操作员：Admin"));
        main->run(command(QStringLiteral("nviQuote")));
        QVERIFY(main->tabs());
        f.shell->changeOperator();
        // The tab container is deleted through a posted event, so those events are delivered
        // before checking that tabs() is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!main->tabs());
        // After changeOperator the session is logged out and the main window is hidden until the
        // next login.
        QVERIFY(!f.shell->session().isLoggedIn());
        QVERIFY(main->isHidden());
        // The user box shows the name read at start-up, not the login just ended.
        QCOMPARE(f.shell->loginWindow()->userCombo()->currentText(), f.shell->session().LastLoginUser);
        {
            db::Database db(db::ConnectionInfo::sqlite(f.home.defaultAccountSet()), &db::Schema::account());
            db.open();
            // Adds operator 0777 with an empty password directly in the account set. It exists
            // only for the second login below.
            db.insert(QStringLiteral("DicOperator"),
                {{"OperatorCode", "0777"}, {"OperatorName", "周"}, {"OperatorType", "操作员"}, {"OperatorPassWord", ""},
                    {"OperatorEnabled", true}});
        }
        QVERIFY(f.login(QStringLiteral("周")));
        // The session now holds the new operator's code, and the label shows the new name.
        QCOMPARE(f.shell->session().CurOperatorCode, QStringLiteral("0777"));
        QCOMPARE(main->operatorLabel()->text(), QStringLiteral("操作员：周"));
        // The business date picker writes the session's date.
        main->businessDatePicker()->setDateTime(QDateTime(QDate(2027, 1, 2), QTime(8, 0)));
        // Only the date is compared. The picker was given 08:00, and the test makes no claim about
        // the time part.
        QCOMPARE(f.shell->session().YeWuDate.date(), QDate(2027, 1, 2));
    }

    void theAccountSetsRightsGuardCommands()
    {
        // No Fixture: this Shell keeps its own check, so commands are judged by the account set's
        // rights, not by a test lambda.
        QTemporaryDir dir;
        AppHome home(dir.path());
        home.ensure();
        {
            db::Database db(db::ConnectionInfo::sqlite(home.defaultAccountSet()), &db::Schema::account());
            db.open();
            // Operator 0888 is added without granting any rights, so its commands are refused.
            db.insert(QStringLiteral("DicOperator"),
                {{"OperatorCode", "0888"}, {"OperatorName", "新人"}, {"OperatorType", "操作员"}, {"OperatorPassWord", ""},
                    {"OperatorEnabled", true}});
        }
        ScriptedMessages messages;
        Shell shell(home, messages);
        int created = 0;
        // Only TfrmQuote is registered, so the counter covers the one command used here.
        shell.registry().registerTab(QStringLiteral("TfrmQuote"), [&created](AppContext&, QWidget* parent) {
            ++created;
            return new QLabel(parent);
        });
        shell.start(0);
        shell.loginWindow()->userCombo()->setCurrentText(QStringLiteral("新人"));
        QVERIFY(shell.loginWindow()->tryLogin());
        shell.mainWindow()->run(command(QStringLiteral("nviQuote")));
        QCOMPARE(created, 0);
        // The refusal message comes from the shell's own check, and the form factory never ran.
        QCOMPARE(messages.lastText(), QStringLiteral("您没有该操作权限，请联系管理员！"));
        // Switching to Admin in the same Shell shows that the refusal belonged to the operator,
        // not the command.
        shell.changeOperator();
        shell.loginWindow()->userCombo()->setCurrentText(QStringLiteral("Admin"));
        QVERIFY(shell.loginWindow()->tryLogin());
        shell.mainWindow()->run(command(QStringLiteral("nviQuote")));
        QCOMPARE(created, 1);
        // The allowed command left exactly one SysLog row with its code and Admin's name. The
        // filter leaves out any rows written for the refused attempt.
        QCOMPARE(shell.context()
                     .db()
                     .scalar(QStringLiteral("SELECT count(*) FROM SysLog WHERE LogACode = ? AND LogOName = ?"),
                         {QStringLiteral("Y01Y01A1"), QStringLiteral("Admin")})
                     .toInt(),
            1);
    }

    void linkDialogRefusesBadSettings()
    {
        Fixture f;
        LinkDialog* dialog = f.shell->loginWindow()->linkDialog();
        // The one refusal text that each bad setting below must produce.
        const QString bad = QStringLiteral("您的设置有误！请重新配置。");

        dialog->startNew();
        // With only link "01" present, startNew proposes "02" as the new code.
        QCOMPARE(dialog->codeEdit()->text(), QStringLiteral("02"));
        dialog->databaseEdit()->setText(QStringLiteral("missing.db"));
        QVERIFY(!dialog->testAndSave());
        QCOMPARE(f.messages.lastText(), bad);
        // Refusing a SQLite file that does not exist does not create it in the home's Database
        // folder.
        QVERIFY(!QFile::exists(f.home.databaseFolder() + QStringLiteral("/missing.db")));

        dialog->startNew();
        dialog->modeCombo()->setCurrentText(QStringLiteral("PostgreSQL"));
        // The server field shows only after PostgreSQL is chosen as the mode.
        QVERIFY(dialog->serverEdit()->isVisibleTo(dialog));
        dialog->serverEdit()->setText(QStringLiteral("127.0.0.1"));
        // Together with the host, database and user below, these settings must fail the dialog's
        // test.
        dialog->portEdit()->setValue(1);
        dialog->databaseEdit()->setText(QStringLiteral("nothing"));
        dialog->userEdit()->setText(QStringLiteral("nobody"));
        QVERIFY(!dialog->testAndSave());
        QCOMPARE(f.messages.lastText(), bad);
        QCOMPARE(f.shell->links().links().size(), 1); // nothing written

        // A working SQLite file is kept, with its protection hashed.
        dialog->startNew();
        dialog->nameEdit()->setText(QStringLiteral("第二帐套"));
        // A file that the dialog opens successfully in the home's Database folder, so this save
        // goes through.
        dialog->databaseEdit()->setText(QStringLiteral("Lumeno.db"));
        dialog->linkPasswordEdit()->setText(QStringLiteral("Lock"));
        QVERIFY(dialog->testAndSave());
        QCOMPARE(f.shell->links().links().size(), 2);
        // checkLinkPassword confirms that the typed "Lock" matches what was saved.
        QVERIFY(f.shell->links().checkLinkPassword(QStringLiteral("02"), QStringLiteral("Lock")));
        // Edited with the field left empty it stays; the clear box removes it.
        dialog->startEdit(QStringLiteral("02"));
        QVERIFY(dialog->testAndSave());
        // An empty password still fails the check after an edit with the field empty, so the
        // protection stayed.
        QVERIFY(!f.shell->links().checkLinkPassword(QStringLiteral("02"), QString()));
        dialog->startEdit(QStringLiteral("02"));
        dialog->clearLinkPasswordBox()->setChecked(true);
        QVERIFY(dialog->testAndSave());
        // With the clear box checked, the stored value is empty again.
        QVERIFY(f.shell->links().link(QStringLiteral("02"))->LinksSetPassWord.isEmpty());
    }

    void linkPasswordGuardsEditAndDelete()
    {
        Fixture f;
        // Link "03" is a copy of "01" with a hashed password, so two links exist and only "03" is
        // protected.
        LinkRow row = *f.shell->links().link(QStringLiteral("01"));
        row.LinksCode = QStringLiteral("03");
        // Hashed through LinkStore, so the stored field matches what the dialog stores.
        row.LinksSetPassWord = LinkStore::hashLinkPassword(QStringLiteral("Secret"));
        f.shell->links().save(row);
        LoginWindow* login = f.shell->loginWindow();
        // Reloads the login window's list so that "03" can be selected.
        login->fillLinks();
        login->selectLink(QStringLiteral("03"));
        login->deleteLink(); // protected: asks first
        QCOMPARE(f.shell->links().links().size(), 2);
        LinkPasswordDialog* guard = login->linkPasswordDialog();
        // The case differs from "Secret", so the comparison fails and nothing is deleted.
        guard->passwordEdit()->setText(QStringLiteral("secret"));
        const qsizetype before = f.messages.shown().size();
        QTest::keyClick(guard->passwordEdit(), Qt::Key_Return); // Enter: one answer, once
        QCOMPARE(f.messages.shown().size(), before + 1);
        QCOMPARE(f.messages.lastText(), QStringLiteral("密码错误！"));
        // The wrong-password message is shown with an empty title.
        QCOMPARE(f.messages.shown().last().title, QString());
        QCOMPARE(f.shell->links().links().size(), 2);
        guard->passwordEdit()->setText(QStringLiteral("Secret"));
        // The correct password deletes "03" and leaves only "01".
        guard->confirm();
        QCOMPARE(f.shell->links().links().size(), 1);
        // An unprotected link goes at once, without a question.
        login->selectLink(QStringLiteral("01"));
        const int boxes = int(f.messages.shown().size());
        login->deleteLink();
        QCOMPARE(f.shell->links().links().size(), 0);
        // Deleting the unprotected link showed no message box at all.
        QCOMPARE(int(f.messages.shown().size()), boxes);
    }

    void accountPropertiesWriteEverySetting()
    {
        Fixture f;
        QVERIFY(f.login());
        db::Database& db = f.shell->context().db();
        AccountWindow window(f.shell->context());
        QVERIFY(!window.check(QStringLiteral("S01QP001"))->isVisibleTo(&window)); // hidden check boxes
        // A new account set starts with a goods code length of 5.
        QCOMPARE(window.goodsCodeLength()->value(), 5);
        window.check(QStringLiteral("S01QP002"))->setChecked(true);
        window.memo(QStringLiteral("Y01QP003"))->setPlainText(QStringLiteral("SUM(QuosPrice)"));
        // 3 is below the minimum of 5. The save warns, then stores 5 instead of 3, as the check
        // below confirms.
        window.goodsCodeLength()->setValue(3);
        QVERIFY(window.save());
        QCOMPARE(f.messages.lastText(), QStringLiteral("商品编号的长度不能低于5，系统将自动设置长度为5。"));
        // The save wrote all three kinds of setting: a flag, a text and an integer.
        QVERIFY(config::GetConfigValue(db, QStringLiteral("S01QP002")));
        QCOMPARE(config::GetConfigText(db, QStringLiteral("Y01QP003")), QStringLiteral("SUM(QuosPrice)"));
        QCOMPARE(config::GetConfigInt(db, QStringLiteral("G01QP004")), 5);
        // the formula changed is logged with its old and new text; those left alone are not
        const QString logged
            = db.scalar(QStringLiteral("SELECT LogRemark FROM SysLog WHERE LogRemark LIKE ?"), {QStringLiteral("%Y01QP003%")})
                  .toString();
        // The log remark ends with an arrow followed by the new formula in quotation marks.
        // QVERIFY2 prints the whole remark on failure.
        QVERIFY2(logged.endsWith(QStringLiteral("→ “SUM(QuosPrice)”")), qPrintable(logged));
        // Y01QP005 was never edited, so no log row mentions it.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM SysLog WHERE LogRemark LIKE ?"), {QStringLiteral("%Y01QP005%")})
                     .toInt(),
            0);
    }

    // The database refuses one setting half way through the save: the failure is shown, not a
    // success, the window stays open with what the user typed, and no setting changed.
    void aFailedAccountSaveKeepsTheWindowAndEverySetting()
    {
        Fixture f;
        QVERIFY(f.login());
        db::Database& db = f.shell->context().db();
        // A SQLite trigger aborts any update of the Y02QP003 row with the given message. Settings
        // saved before it in the same save must not persist.
        db.exec(QStringLiteral("CREATE TRIGGER refuse_setting BEFORE UPDATE ON SysConfig WHEN OLD.ConfigCode = 'Y02QP003' "
                               "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
        const QString formula = config::GetConfigText(db, QStringLiteral("Y01QP003"));
        AccountWindow window(f.shell->context());
        // Shown so that isVisible can tell whether confirm closed the dialog.
        window.show();
        window.check(QStringLiteral("S01QP002"))->setChecked(true);
        window.memo(QStringLiteral("Y01QP003"))->setPlainText(QStringLiteral("SUM(QuosPrice)"));
        window.memo(QStringLiteral("Y02QP003"))->setPlainText(QStringLiteral("SUM(QuosNumber)"));
        // 8 is at or above the minimum of 5, so no warning about the length is shown.
        window.goodsCodeLength()->setValue(8);
        // confirm, unlike save, also decides whether the dialog closes.
        window.confirm();
        QVERIFY(window.isVisible());
        // The failure is shown with the error icon and carries the database's own message.
        QCOMPARE(f.messages.shown().last().icon, MessageIcon::Error);
        QVERIFY2(f.messages.lastText().contains(QStringLiteral("disk I/O error")), qPrintable(f.messages.lastText()));
        // The window still holds the typed formula, so the user can try again without retyping.
        QCOMPARE(window.memo(QStringLiteral("Y01QP003"))->toPlainText(), QStringLiteral("SUM(QuosPrice)"));
        // S01QP002 is still false and the formula and length keep their earlier values, so no part
        // of the failed save stayed.
        QVERIFY(!config::GetConfigValue(db, QStringLiteral("S01QP002")));
        QCOMPARE(config::GetConfigText(db, QStringLiteral("Y01QP003")), formula);
        QCOMPARE(config::GetConfigInt(db, QStringLiteral("G01QP004")), 5);

        db.exec(QStringLiteral("DROP TRIGGER refuse_setting"));
        // With the trigger gone, the same window and its typed values save. The dialog closes as
        // accepted.
        window.confirm();
        QVERIFY(!window.isVisible());
        QCOMPARE(window.result(), int(QDialog::Accepted));
        QCOMPARE(config::GetConfigText(db, QStringLiteral("Y02QP003")), QStringLiteral("SUM(QuosNumber)"));
        QCOMPARE(config::GetConfigInt(db, QStringLiteral("G01QP004")), 8);
    }

    // "意见反馈" and "访问主页" open the addresses the account set's settings give; without one the
    // item says that none is set.
    void feedbackAndHomePageAddresses_data()
    {
        // Each row selects feedback or home page, the address given, the URL expected to be opened
        // (empty for none), and the message expected back.
        QTest::addColumn<bool>("feedback");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("message");
        const QString noFeedback = QString::fromUtf8(DesktopTools::kNoFeedbackAddress);
        const QString noHome = QString::fromUtf8(DesktopTools::kNoHomePage);
        // Empty and blank-only addresses both count as none, and nothing is opened.
        QTest::newRow("feedback, none") << true << ""
                                        << "" << noFeedback;
        QTest::newRow("feedback, blanks") << true << "  "
                                          << "" << noFeedback;
        // Surrounding blanks are trimmed, and an address without a scheme used for feedback opens
        // with mailto:.
        QTest::newRow("feedback, mail address") << true << " service@example.com "
                                                << "mailto:service@example.com"
                                                << "";
        QTest::newRow("feedback, web form") << true << "https://example.com/form"
                                            << "https://example.com/form"
                                            << "";
        QTest::newRow("home page, none") << false << ""
                                         << "" << noHome;
        QTest::newRow("home page, without scheme") << false << "www.example.com"
                                                   << "http://www.example.com"
                                                   << "";
        QTest::newRow("home page, full") << false << "https://example.com/"
                                         << "https://example.com/"
                                         << "";
    }
    void feedbackAndHomePageAddresses()
    {
        QFETCH(bool, feedback);
        QFETCH(QString, address);
        QFETCH(QString, opened);
        QFETCH(QString, message);
        QStringList urls;
        // The second callable records every URL it is given and reports success. The test compares
        // that list with the row's expected URL.
        const DesktopTools tools([](const QString&) { return false; },
            [&urls](const QString& url) {
                urls << url;
                return true;
            });
        // The returned text is the message to show. It is empty when an address was opened.
        QCOMPARE(feedback ? tools.feedback(address) : tools.homePage(address), message);
        QCOMPARE(urls, opened.isEmpty() ? QStringList() : QStringList{opened});
    }

    // The addresses are settings of the account set, empty in a new one, kept by "帐套属性".
    void theAddressesAreAccountSettings()
    {
        Fixture f;
        QVERIFY(f.login());
        MainWindow* main = f.shell->mainWindow();
        // Triggered through the actions, so the path from the menu to the settings read is tested.
        main->commandAction(QStringLiteral("mniFeedback"))->trigger();
        QCOMPARE(f.messages.lastText(), QString::fromUtf8(DesktopTools::kNoFeedbackAddress));
        main->commandAction(QStringLiteral("mniHomePage"))->trigger();
        QCOMPARE(f.messages.lastText(), QString::fromUtf8(DesktopTools::kNoHomePage));

        AccountWindow window(f.shell->context());
        // Empty in a new account set. The spaces typed next are trimmed when saved.
        QVERIFY(window.line(QStringLiteral("S01QP003"))->text().isEmpty());
        window.line(QStringLiteral("S01QP003"))->setText(QStringLiteral(" service@example.com "));
        window.line(QStringLiteral("S01QP004"))->setText(QStringLiteral("https://example.com/"));
        QVERIFY(window.save());
        db::Database& db = f.shell->context().db();
        QCOMPARE(config::GetConfigText(db, QStringLiteral("S01QP003")), QStringLiteral("service@example.com"));
        QCOMPARE(config::GetConfigText(db, QStringLiteral("S01QP004")), QStringLiteral("https://example.com/"));

        // An account set made before the addresses were settings saves the others all the same.
        db.exec(QStringLiteral("DELETE FROM SysConfig WHERE ConfigCode IN (?, ?)"),
            {QStringLiteral("S01QP003"), QStringLiteral("S01QP004")});
        AccountWindow older(f.shell->context());
        // With the setting's row deleted, its field is disabled, yet the save below still writes
        // the other settings.
        QVERIFY(!older.line(QStringLiteral("S01QP003"))->isEnabled());
        older.check(QStringLiteral("S01QP002"))->setChecked(true);
        QVERIFY(older.save());
        QVERIFY(config::GetConfigValue(db, QStringLiteral("S01QP002")));
    }

    void programSettingsKeepProductDataAndRepairTheAccountSet()
    {
        Fixture f;
        // The account set in use is a second one; the home's default one has tuned values.
        f.addSecondAccountSet();
        f.defaultDb().exec(
            QStringLiteral("UPDATE SysConfig SET ConfigInt = ? WHERE ConfigCode = ?"), {6, QStringLiteral("G01QP004")});
        f.defaultDb().exec(QStringLiteral("UPDATE DicAuthority SET AuthorityName = ? WHERE AuthorityCode = ?"),
            {QStringLiteral("我的密码"), QStringLiteral("S01M01")});
        // The list is filled again so that "02" can be selected before logging in.
        f.shell->loginWindow()->fillLinks();
        f.shell->loginWindow()->selectLink(QStringLiteral("02"));
        QVERIFY(f.login());
        QCOMPARE(f.shell->session().LinkCode, QStringLiteral("02"));
        db::Database& db = f.shell->context().db();
        MainWindow* main = f.shell->mainWindow();
        // revealHidden alone leaves mniAppSet hidden, as checked after the save.
        main->revealHidden();
        AppSetWindow window(f.shell->context(), main);
        window.version()->setText(QStringLiteral("2.0"));
        window.saveProduct();
        // The new version is kept in the link database's product data.
        QCOMPARE(f.shell->links().apps().Version, QStringLiteral("2.0"));
        // The new title is the main window's caption, and no other window's.
        QCOMPARE(main->windowTitle(), f.shell->links().apps().title());
        // The session's title follows the main window's new caption.
        QCOMPARE(f.shell->session().AppTitle, main->windowTitle());
        QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
        QVERIFY(!main->commandAction(QStringLiteral("mniAppSet"))->isVisible());

        // The settings come back from the home's default account set, after a question.
        config::SetConfigInt(db, QStringLiteral("G01QP004"), 9);
        // The S01QP002 row is removed so the sync must add it back. The row count comparison below
        // depends on this.
        db.exec(QStringLiteral("DELETE FROM SysConfig WHERE ConfigCode = ?"), {QStringLiteral("S01QP002")});
        // Declined, the sync changes nothing, so the value stays at 9.
        f.messages.answer(MessageButton::Cancel);
        window.syncSysConfig();
        QCOMPARE(config::GetConfigInt(db, QStringLiteral("G01QP004")), 9);
        f.messages.answer(MessageButton::Ok);
        window.syncSysConfig();
        QCOMPARE(config::GetConfigInt(db, QStringLiteral("G01QP004")), 6); // as tuned there, not the seed's 5
        // After the sync both account sets hold the same number of settings rows, so the deleted
        // row came back.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM SysConfig")).toInt(),
            f.defaultDb().scalar(QStringLiteral("SELECT count(*) FROM SysConfig")).toInt());
        QCOMPARE(f.messages.lastText(), QStringLiteral("恭喜您，账套属性同步完成！"));
        // The name is changed here so the authority sync has to restore the name from the default
        // account set.
        db.exec(QStringLiteral("UPDATE DicAuthority SET AuthorityName = ? WHERE AuthorityCode = ?"),
            {QStringLiteral("x"), QStringLiteral("S01M01")});
        f.messages.answer(MessageButton::Ok);
        window.syncAuthorities();
        QCOMPARE(db.scalar(QStringLiteral("SELECT AuthorityName FROM DicAuthority WHERE AuthorityCode = ?"),
                       {QStringLiteral("S01M01")})
                     .toString(),
            QStringLiteral("我的密码"));
        QCOMPARE(f.messages.lastText(), QStringLiteral("恭喜您，权限同步完成！"));

        // Names are unique in this schema, so old imported clients cannot repeat: nothing goes.
        auto client = [&](const char* code, const char* name, const char* tel) {
            // Each client's name is the given character followed by its code, so all three names
            // differ.
            db.insert(QStringLiteral("TClient"),
                {{"ClientCode", QString::fromLatin1(code)}, {"ClientFlag", "客户"},
                    {"ClientName", QString(QString::fromUtf8(name) + QString::fromLatin1(code))},
                    {"ClientTel", QString::fromLatin1(tel)}});
        };
        client("LS-OLD-1", "甲", "1");
        client("LS-OLD-2", "乙", "2");
        client("C-NEW", "丙", "3");
        // The two old clients are given the same phone number, so only their names tell them
        // apart.
        db.exec(QStringLiteral("UPDATE TClient SET ClientTel = ? WHERE ClientCode LIKE ?"),
            {QStringLiteral("9"), QStringLiteral("LS-OLD-%")});
        window.repairDuplicateClients();
        // All three clients remain, and repairDuplicateClients still reports its completion
        // message.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM TClient")).toInt(), 3);
        QCOMPARE(f.messages.lastText(), QStringLiteral("完成！"));
        QCOMPARE(
            db.scalar(QStringLiteral("SELECT count(*) FROM TClient WHERE ClientCode = ?"), {QStringLiteral("C-NEW")}).toInt(), 1);
    }
};

QTEST_MAIN(TestShellUi)
#include "tst_shell_ui.moc"
