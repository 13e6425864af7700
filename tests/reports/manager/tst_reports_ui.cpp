// The report designer and the template manager as the main window opens them, on demo data:
// the quote's default template opened in the designer and previewed against the quotes; the
// car-use entry designed from the template manager, a field moved and a text changed, saved
// into its DicPrints entry and printed from the car-use register with the change. With
// LUMENO_SCREENSHOTS set to a folder, the windows are saved there as pictures.

#include "kernel/db/Database.h"
#include "kernel/db/Schema.h"
#include "kernel/forms/ui/RegisterForms.h"
#include "kernel/grid/DataGrid.h"
#include "kernel/session/AppHome.h"
#include "reports/designer/ui/DesignerCanvas.h"
#include "reports/designer/ui/DesignerWidget.h"
#include "reports/designer/ui/DesignerWindow.h"
#include "reports/designer/ui/PropertyPanel.h"
#include "reports/engine/ReportTemplate.h"
#include "reports/manager/model/TemplateManager.h"
#include "reports/manager/ui/TemplateManagerWindow.h"
#include "reports/preview/ReportPreview.h"
#include "shell/LoginWindow.h"
#include "shell/MainWindow.h"
#include "shell/Shell.h"
#include "tests/support/LoggedInApp.h"
#include "tests/support/Screenshot.h"
#include "tests/support/ScriptedMessages.h"
#include "tools/datagen/DemoData.h"
#include "wiring/Wiring.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace lumeno;
using namespace lumeno::reports;

namespace {

using test::screenshot;

// Runs `act` on the designer window the next command opens, once it shows, then closes it.
void onDesigner(std::function<void(DesignerWindow*)> act)
{
    QTimer::singleShot(0, [act = std::move(act)] {
        auto* window = qobject_cast<DesignerWindow*>(QApplication::activeModalWidget());
        QVERIFY(window);
        window->showNormal();
        window->resize(1360, 860);
        act(window);
        window->close();
    });
}

int objectIndex(const Band& band, const QString& name)
{
    for (int i = 0; i < band.objects.size(); ++i) {
        if (band.objects.at(i).name == name)
            return i;
    }
    return -1;
}

struct App : test::LoggedInApp {
    App()
        : test::LoggedInApp(
            [](db::Database& db) {
                datagen::DemoOptions demo;
                demo.goods = 40;
                demo.clients = 12;
                demo.quotes = 4;
                demo.lines = 5;
                demo.components = 2;
                demo.registers = 12;
                datagen::generateDemoData(db, demo);
            },
            QSize(1360, 820))
    {
    }
};

} // namespace

class TestReportsUi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // "报表设计" opens the designer window on files: its menus, the quote's default template with
    // the quotes' datasets chosen for it, and the preview page prepared from them.
    void designerWindowOnTheQuoteTemplate()
    {
        App app;
        QAction* open = app.command("mniRPDesigner");
        QVERIFY(open && open->isEnabled());
        bool ran = false;
        onDesigner([&](DesignerWindow* w) {
            ran = true;
            QStringList menus;
            for (QAction* a : w->menuBar()->actions())
                menus << a->text();
            QCOMPARE(menus, (QStringList{"文件", "编辑", "报表", "查看", "帮助"}));
            QCOMPARE(w->pages()->tabText(0), QStringLiteral("报表设计"));
            QCOMPARE(w->pages()->tabText(1), QStringLiteral("报表预览"));
            QVERIFY(w->designer()->openReport(QStringLiteral(LUMENO_REPORTS_DIR "/报价单.lrx")));
            QCOMPARE(w->printDataId(), 5); // the quote list's menu publishes what the template reads
            QCOMPARE(w->printDataBox()->currentData().toInt(), 5);
            DesignerDocument& doc = w->designer()->document();
            int items = -1;
            for (int b = 0; b < doc.bandCount(); ++b) {
                if (doc.band(b).dataset == QStringLiteral("报价项目"))
                    items = b;
            }
            QVERIFY(items >= 0);
            doc.select({ObjectRef{items, 0}, ObjectRef{items, 1}});
            QCoreApplication::processEvents();
            QCOMPARE(w->designer()->properties()->subject(), QStringLiteral("object"));
            screenshot(w, QStringLiteral("designer-quote.png"));

            w->pages()->setCurrentIndex(1);
            QVERIFY2(w->preview(), qPrintable(w->previewError()->text()));
            // Each of the three quotes (the fourth document is a contract) starts a page.
            QStringList numbers;
            for (const PreparedPage& page : w->preview()->report().pages)
                numbers << page.texts(QStringLiteral("QuoteNo"));
            QCOMPARE(numbers.size(), 3);
            QVERIFY(numbers[0].startsWith(QStringLiteral("报价编号：")));
            QVERIFY(app.messages.shown().isEmpty());
            QCoreApplication::processEvents();
            screenshot(w, QStringLiteral("designer-preview.png"));
        });
        open->trigger();
        QVERIFY(ran);
        QVERIFY2(app.messages.shown().isEmpty(), qPrintable(app.messages.lastText()));
    }

    // "报表配置": the menus and the entries of the car-use menu; Design opens its template, a field
    // moved and the title changed are saved into the entry, and the register's print menu
    // prints the changed template.
    void managerDesignsTheCarUseEntry()
    {
        App app;
        QAction* open = app.command("mniFr3Mng");
        QVERIFY(open && open->isEnabled());
        open->trigger();
        auto* window = app.main()->tabs()->currentWidget()->findChild<TemplateManagerWindow*>();
        QVERIFY(window);
        QCOMPARE(app.main()->tabs()->tabText(app.main()->tabs()->currentIndex()), QStringLiteral("报表配置"));
        TemplateManager& m = window->manager();
        const int carUse = m.menus().locate(QStringLiteral("PrintID"), 1);
        window->menuGrid()->setCurrent(carUse);
        QCOMPARE(m.printId(), 1);
        QCOMPARE(m.entryCount(), 1);
        QCOMPARE(window->captionEdit()->text(), QStringLiteral("用车登记表"));
        QCOMPARE(window->fileNameEdit()->text(), QStringLiteral("用车登记表.lrx"));
        QVERIFY(window->captionEdit()->isReadOnly());
        QVERIFY(!window->loadButton()->isEnabled());
        QCOMPARE(window->action(QStringLiteral("btnUpRecords"))->shortcut(), QKeySequence(Qt::Key_F7));
        QCOMPARE(window->action(QStringLiteral("btnDownRecords"))->shortcut(), QKeySequence(Qt::Key_F8));
        QCOMPARE(window->testMenu()->actions().size(), 1);
        QCoreApplication::processEvents();
        screenshot(app.main(), QStringLiteral("report-manager.png"));

        window->action(QStringLiteral("btnEdit"))->trigger();
        QVERIFY(!window->captionEdit()->isReadOnly());
        QVERIFY(window->loadButton()->isEnabled());
        QVERIFY(!window->menuGrid()->isEnabled());
        // F7 from the entries' grid clicks Up.
        app.main()->activateWindow();
        QApplication::setActiveWindow(app.main());
        window->entryGrid()->view()->setFocus();
        QTest::keyClick(window->entryGrid()->view(), Qt::Key_F7);
        QCOMPARE(app.messages.lastText(), QStringLiteral("当前选择的菜单已经显示在首位！"));
        QCoreApplication::processEvents();
        screenshot(app.main(), QStringLiteral("report-manager-edit.png"));
        window->action(QStringLiteral("btnSave"))->trigger();
        app.messages.clear();

        bool ran = false;
        window->setDesignerHook([&](DesignerWindow&) {
            onDesigner([&](DesignerWindow* w) {
                ran = true;
                QCOMPARE(w->printDataId(), 1);
                QVERIFY(w->windowTitle().contains(QStringLiteral("用车登记 - 用车登记表")));
                DesignerDocument& doc = w->designer()->document();
                QCOMPARE(doc.band(0).name, QStringLiteral("Title"));
                const int company = objectIndex(doc.band(0), QStringLiteral("Company"));
                const int title = objectIndex(doc.band(0), QStringLiteral("Title"));
                doc.select({ObjectRef{0, company}});
                QVERIFY(doc.moveSelection(QPointF(20, 0)));
                QVERIFY(doc.setObjectProperty(ObjectRef{0, title}, QStringLiteral("text"), QStringLiteral("用车登记表（车队）")));
                QVERIFY(w->designer()->save());
                QVERIFY(!doc.isModified());
                QCoreApplication::processEvents();
                screenshot(w, QStringLiteral("designer-from-manager.png"));
            });
        });
        window->action(QStringLiteral("btnDes"))->trigger();
        QVERIFY(ran);
        QVERIFY2(app.messages.shown().isEmpty(), qPrintable(app.messages.lastText()));
        const ReportTemplate stored = ReportTemplate::fromXml(m.entryTemplate(0));
        QCOMPARE(stored.bands[0].objects[objectIndex(stored.bands[0], QStringLiteral("Company"))].rect.x(), 20.0);

        // The car-use register built anew prints the changed template.
        QAction* carRegister = app.command("nviPrivateCar");
        QVERIFY(carRegister);
        carRegister->trigger();
        auto* form = app.main()->tabs()->currentWidget()->findChild<forms::RegisterForm*>();
        if (!form)
            form = qobject_cast<forms::RegisterForm*>(app.main()->tabs()->currentWidget());
        QVERIFY(form);
        QMenu* print = form->action(QStringLiteral("btnPrint"))->menu();
        QCOMPARE(print->actions().size(), 1);
        print->actions().first()->trigger();
        QVERIFY2(app.messages.shown().isEmpty(), qPrintable(app.messages.lastText()));
        PreviewWindow* preview = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* p = qobject_cast<PreviewWindow*>(w); p && p->isVisible())
                preview = p;
        }
        QVERIFY(preview);
        const PreparedPage& page = preview->preview()->report().pages.first();
        QCOMPARE(page.texts(QStringLiteral("Title")), QStringList{QStringLiteral("用车登记表（车队）")});
        preview->resize(1100, 800);
        preview->preview()->fitWidth();
        QCoreApplication::processEvents();
        screenshot(preview, QStringLiteral("report-manager-changed-print.png"));
        preview->close();
    }
};

QTEST_MAIN(TestReportsUi)
#include "tst_reports_ui.moc"
