// The shell's windows driven without a screen: tabs (one instance, re-activation, the
// container removed with its last tab), commands refused by their check, the navigation
// default, a change of operator, and the link dialogs' refusals.

#include "kernel/db/Database.h"
#include "kernel/db/Schema.h"
#include "kernel/session/AppHome.h"
#include "shell/LinkDialogs.h"
#include "shell/LoginWindow.h"
#include "shell/MainWindow.h"
#include "shell/Shell.h"
#include "tests/support/ScriptedMessages.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace lumeno;
using namespace lumeno::shell;
using lumeno::test::ScriptedMessages;

namespace {

struct Fixture {
    QTemporaryDir dir;
    AppHome home{dir.path()};
    ScriptedMessages messages;
    std::unique_ptr<Shell> shell;
    int created = 0;
    QStringList checked;
    QStringList refused;

    Fixture()
    {
        home.ensure();
        shell = std::make_unique<Shell>(home, messages);
        shell->registry().registerTab(QStringLiteral("TfrmQuote"), [this](AppContext&, QWidget* parent) {
            ++created;
            auto* w = new QLabel(QStringLiteral("quote"), parent);
            w->setObjectName(QStringLiteral("frmQuote"));
            return w;
        });
        shell->registry().registerTab(
            QStringLiteral("TfrmPact"), [](AppContext&, QWidget* parent) { return new QLabel(parent); });
        shell->setAuthorityCheck([this](AppContext&, const QString& code) {
            checked << code;
            return refused.contains(code);
        });
        shell->start(0);
    }
    bool login(const QString& user = QStringLiteral("Admin"))
    {
        shell->loginWindow()->userCombo()->setCurrentText(user);
        shell->loginWindow()->passwordEdit()->clear();
        return shell->loginWindow()->tryLogin();
    }
};

const Command& command(const QString& objectName)
{
    for (const Command& c : mainCommands())
        if (c.objectName == objectName)
            return c;
    qFatal("no command %s", qPrintable(objectName));
}

} // namespace

class TestShellUi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tabsOpenOnceAndTheContainerGoesWithTheLastTab()
    {
        Fixture f;
        QVERIFY(f.login());
        MainWindow* main = f.shell->mainWindow();
        QVERIFY(!main->tabs());
        main->run(command(QStringLiteral("nviQuote")));
        main->run(command(QStringLiteral("nviPact")));
        QCOMPARE(main->tabs()->count(), 2);
        QCOMPARE(main->tabs()->currentIndex(), 1);
        // The toolbar's button reaches the same form: re-activated, not created again.
        main->run(command(QStringLiteral("btnQuote")));
        QCOMPARE(f.created, 1);
        QCOMPARE(main->tabs()->count(), 2);
        QCOMPARE(main->tabs()->tabText(main->tabs()->currentIndex()), QStringLiteral("报价管理"));
        QCOMPARE(f.checked, (QStringList{"Y01Y01A1", "Y02Y02A1", "Y01Y01A1"}));

        QPointer<QTabWidget> first = main->tabs();
        main->closeTab(0);
        main->closeTab(0);
        QVERIFY(!main->tabs());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first.isNull());
        main->run(command(QStringLiteral("nviQuote")));
        QVERIFY(main->tabs());
        QCOMPARE(main->tabs()->tabPosition(), QTabWidget::South);
        QVERIFY(main->tabs()->tabsClosable());
        QCOMPARE(f.created, 2); // a fresh form after its tab was closed
    }

    void refusedCommandsOpenNothingAndUnbuiltFormsAreDisabled()
    {
        Fixture f;
        f.refused << QStringLiteral("Y01Y01A1");
        QVERIFY(f.login());
        MainWindow* main = f.shell->mainWindow();
        main->run(command(QStringLiteral("nviQuote")));
        QVERIFY(!main->tabs());
        QCOMPARE(f.created, 0);
        QVERIFY(main->commandAction(QStringLiteral("nviQuote"))->isEnabled());
        QVERIFY(!main->commandAction(QStringLiteral("nviSample"))->isEnabled()); // no form registered
        QVERIFY(!main->commandAction(QStringLiteral("mniAppSet"))->isVisible());
        main->revealAppSettings();
        QVERIFY(main->commandAction(QStringLiteral("mniAppSet"))->isVisible());
        QVERIFY(!main->commandAction(QStringLiteral("mniImportType"))->isVisible());
        main->revealHidden();
        QVERIFY(main->commandAction(QStringLiteral("mniImportType"))->isVisible());
        QVERIFY(!main->commandAction(QStringLiteral("mniReportCenter"))->isVisible()); // hidden for good
    }

    void navigationDefaultAndToggle()
    {
        Fixture f;
        {
            db::Database db(db::ConnectionInfo::sqlite(f.home.defaultAccountSet()), &db::Schema::account());
            db.open();
            db.exec(
                QStringLiteral("UPDATE SysConfig SET ConfigValue = ? WHERE ConfigCode = ?"), {true, QStringLiteral("S01QP002")});
        }
        QVERIFY(f.login());
        MainWindow* main = f.shell->mainWindow();
        QVERIFY(!main->isNavigationVisible());
        QCOMPARE(main->commandAction(QStringLiteral("btnHideNav"))->text(), QStringLiteral("显示导航"));
        main->toggleNavigation();
        QVERIFY(main->isNavigationVisible());
        QCOMPARE(main->commandAction(QStringLiteral("btnHideNav"))->text(), QStringLiteral("隐藏导航"));
    }

    void changeOfOperatorClosesTabsAndRefillsTheSession()
    {
        Fixture f;
        QVERIFY(f.login());
        MainWindow* main = f.shell->mainWindow();
        QCOMPARE(main->operatorLabel()->text(), QStringLiteral("操作员：Admin"));
        main->run(command(QStringLiteral("nviQuote")));
        QVERIFY(main->tabs());
        f.shell->changeOperator();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!main->tabs());
        QVERIFY(!f.shell->session().isLoggedIn());
        QVERIFY(main->isHidden());
        // The user box shows the name read at start-up, not the login just ended.
        QCOMPARE(f.shell->loginWindow()->userCombo()->currentText(), f.shell->session().LastLoginUser);
        {
            db::Database db(db::ConnectionInfo::sqlite(f.home.defaultAccountSet()), &db::Schema::account());
            db.open();
            db.insert(QStringLiteral("DicOperator"),
                {{"OperatorCode", "0777"}, {"OperatorName", "周"}, {"OperatorType", "操作员"}, {"OperatorPassWord", ""},
                    {"OperatorEnabled", true}});
        }
        QVERIFY(f.login(QStringLiteral("周")));
        QCOMPARE(f.shell->session().CurOperatorCode, QStringLiteral("0777"));
        QCOMPARE(main->operatorLabel()->text(), QStringLiteral("操作员：周"));
        // The business date picker writes the session's date.
        main->businessDatePicker()->setDateTime(QDateTime(QDate(2027, 1, 2), QTime(8, 0)));
        QCOMPARE(f.shell->session().YeWuDate.date(), QDate(2027, 1, 2));
    }

    void linkDialogRefusesBadSettings()
    {
        Fixture f;
        LinkDialog* dialog = f.shell->loginWindow()->linkDialog();
        const QString bad = QStringLiteral("您的设置有误！请重新配置。");

        dialog->startNew();
        QCOMPARE(dialog->codeEdit()->text(), QStringLiteral("02"));
        dialog->databaseEdit()->setText(QStringLiteral("missing.db"));
        QVERIFY(!dialog->testAndSave());
        QCOMPARE(f.messages.lastText(), bad);
        QVERIFY(!QFile::exists(f.home.databaseFolder() + QStringLiteral("/missing.db")));

        dialog->startNew();
        dialog->modeCombo()->setCurrentText(QStringLiteral("PostgreSQL"));
        QVERIFY(dialog->serverEdit()->isVisibleTo(dialog));
        dialog->serverEdit()->setText(QStringLiteral("127.0.0.1"));
        dialog->portEdit()->setValue(1);
        dialog->databaseEdit()->setText(QStringLiteral("nothing"));
        dialog->userEdit()->setText(QStringLiteral("nobody"));
        QVERIFY(!dialog->testAndSave());
        QCOMPARE(f.messages.lastText(), bad);
        QCOMPARE(f.shell->links().links().size(), 1); // nothing written

        // A working SQLite file is kept, with its protection hashed.
        dialog->startNew();
        dialog->nameEdit()->setText(QStringLiteral("第二帐套"));
        dialog->databaseEdit()->setText(QStringLiteral("Lumeno.db"));
        dialog->linkPasswordEdit()->setText(QStringLiteral("Lock"));
        QVERIFY(dialog->testAndSave());
        QCOMPARE(f.shell->links().links().size(), 2);
        QVERIFY(f.shell->links().checkLinkPassword(QStringLiteral("02"), QStringLiteral("Lock")));
    }

    void linkPasswordGuardsEditAndDelete()
    {
        Fixture f;
        LinkRow row = *f.shell->links().link(QStringLiteral("01"));
        row.LinksCode = QStringLiteral("03");
        row.LinksSetPassWord = LinkStore::hashLinkPassword(QStringLiteral("Secret"));
        f.shell->links().save(row);
        LoginWindow* login = f.shell->loginWindow();
        login->fillLinks();
        login->selectLink(QStringLiteral("03"));
        login->deleteLink(); // protected: asks first
        QCOMPARE(f.shell->links().links().size(), 2);
        LinkPasswordDialog* guard = login->linkPasswordDialog();
        guard->passwordEdit()->setText(QStringLiteral("secret"));
        guard->confirm();
        QCOMPARE(f.messages.lastText(), QStringLiteral("密码错误！"));
        QCOMPARE(f.messages.shown().last().title, QString());
        QCOMPARE(f.shell->links().links().size(), 2);
        guard->passwordEdit()->setText(QStringLiteral("Secret"));
        guard->confirm();
        QCOMPARE(f.shell->links().links().size(), 1);
        // An unprotected link goes at once, without a question.
        login->selectLink(QStringLiteral("01"));
        const int boxes = int(f.messages.shown().size());
        login->deleteLink();
        QCOMPARE(f.shell->links().links().size(), 0);
        QCOMPARE(int(f.messages.shown().size()), boxes);
    }
};

QTEST_MAIN(TestShellUi)
#include "tst_shell_ui.moc"
