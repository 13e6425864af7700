// The car-use register as the main window shows it: opened from the navigation, its search
// opened by Find and closed with it, View showing exactly the chosen record of another maker.

#include "kernel/db/Database.h"
#include "kernel/db/Schema.h"
#include "kernel/forms/ui/RegisterForms.h"
#include "kernel/grid/DataGrid.h"
#include "kernel/session/AppHome.h"
#include "shell/LoginWindow.h"
#include "shell/MainWindow.h"
#include "shell/Shell.h"
#include "tests/support/ScriptedMessages.h"
#include "wiring/Wiring.h"

#include <QComboBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace lumeno;

class TestRegisterUi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void registerSearchAndView()
    {
        QTemporaryDir dir;
        AppHome home(dir.path());
        home.ensure();
        {
            db::Database db(db::ConnectionInfo::sqlite(home.defaultAccountSet()), &db::Schema::account());
            db.open();
            const QDate today = QDate::currentDate();
            db.insert(QStringLiteral("TPrivateCar"),
                {{"PCarCode", "YC-A"}, {"PCarMaker", "Admin"}, {"PCarDate", today}, {"PCarType", "公务用车"}});
            db.insert(QStringLiteral("TPrivateCar"),
                {{"PCarCode", "YC-B"}, {"PCarMaker", "李四"}, {"PCarDate", today}, {"PCarType", "私车公用"}});
        }
        test::ScriptedMessages messages;
        shell::Shell shell(home, messages);
        wiring::wireAll(shell);
        shell.start(0);
        shell.loginWindow()->userCombo()->setCurrentText(QStringLiteral("Admin"));
        QVERIFY(shell.loginWindow()->tryLogin());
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
};

QTEST_MAIN(TestRegisterUi)
#include "tst_register_ui.moc"
