// The client and goods lists as the main window shows them: opened from the toolbar, narrowed by
// the type tree, the edit dialog saving what was typed and the list showing the stored row; the
// goods pages moved with the pager and a picture shown from the database. With
// LUMENO_SCREENSHOTS set to a folder, the windows are saved there as pictures.

#include "kernel/config/ConfigStore.h"
#include "kernel/db/Database.h"
#include "kernel/db/RecordSet.h"
#include "kernel/db/Schema.h"
#include "kernel/forms/ui/FormEditors.h"
#include "kernel/forms/ui/ListForms.h"
#include "kernel/grid/DataGrid.h"
#include "kernel/session/AppHome.h"
#include "masters/ui/MasterForms.h"
#include "reports/preview/ReportPreview.h"
#include "shell/LoginWindow.h"
#include "shell/MainWindow.h"
#include "shell/Shell.h"
#include "tests/support/LoggedInApp.h"
#include "tests/support/Screenshot.h"
#include "tests/support/ScriptedMessages.h"
#include "wiring/Wiring.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

using namespace lumeno;

namespace {

using test::screenshot;

// Runs `act` on the modal dialog the next command opens, then closes it.
void onModalDialog(std::function<void(forms::ListDialog*)> act)
{
    // The lambda runs at the first turn of the event loop, which is inside the modal loop of the
    // dialog the next trigger opens, so this must be called before that trigger; a failed QVERIFY
    // inside it returns from the lambda only, though the failure is still recorded.
    QTimer::singleShot(0, [act = std::move(act)] {
        // activeModalWidget gives the topmost modal window; if that is not a ListDialog the cast
        // yields null and the check fails.
        auto* dialog = qobject_cast<forms::ListDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        act(dialog);
        // Closing ends the dialog's modal loop, so the trigger that opened it can return to the
        // test.
        dialog->close();
    });
}

// Finds the line editor bound to the column and replaces its whole text: selectAll first, so the
// committed string takes the place of the old value instead of going in at the cursor.
void typeInto(forms::ListDialog* dialog, const QString& column, const QString& text)
{
    auto* edit = qobject_cast<QLineEdit*>(dialog->editors()->editor(column));
    QVERIFY2(edit, qPrintable(column));
    edit->selectAll();
    // typed through an input method, as Chinese text is
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(edit, &commit);
}

// Builds a 240×180 PNG in memory (a rectangle and a circle on a light ground), so the goods dialog
// has real picture bytes to decode into a non-null pixmap.
QByteArray samplePicture()
{
    QImage image(240, 180, QImage::Format_RGB32);
    image.fill(QColor("#dfe9f5"));
    QPainter p(&image);
    p.setBrush(QColor("#4f81bd"));
    p.drawRect(40, 60, 160, 60);
    p.setBrush(QColor("#c0504d"));
    p.drawEllipse(QPoint(120, 90), 22, 22);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // If saving fails the bytes stay empty, and the dialog's pixmap check further down then fails.
    image.save(&buffer, "PNG");
    return bytes;
}

// A logged-in application at a fixed 1280×760 window, so every screenshot has the same size;
// `fill` seeds the database before login.
struct App : test::LoggedInApp {
    template <typename Fill> explicit App(Fill fill) : test::LoggedInApp(fill, QSize(1280, 760)) { }
    forms::ListForm* open(const char* command)
    {
        shell::MainWindow* main = shell->mainWindow();
        QAction* action = main->commandAction(QLatin1String(command));
        // A missing or disabled command gives null instead of a trigger, so the caller's QVERIFY
        // reports it.
        if (!action || !action->isEnabled())
            return nullptr;
        action->trigger();
        // Relies on the command opening its form as the current tab; if that tab holds no ListForm
        // the result is null.
        return main->tabs()->currentWidget()->findChild<forms::ListForm*>();
    }
};

} // namespace

class TestMasterFormsUi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void clientListAndDialog()
    {
        App app([](db::Database& db) {
            // Types nest by code prefix: 0101 and 0102 sit under 01, which gives two top-level
            // items (01 and 02), with 0101 first under 01.
            const QList<QStringList> types = {{"01", "华东客户"}, {"0101", "上海"}, {"0102", "杭州"}, {"02", "华南客户"}};
            for (const QStringList& t : types)
                db.insert(QStringLiteral("DicType"), {{"TypeGroup", "客户"}, {"TypeCode", t[0]}, {"TypeName", t[1]}});
            const QList<QStringList> clients = {{"K001", "上海明远机械有限公司", "0101", "021-5566 7788"},
                {"K002", "杭州恒达贸易有限公司", "0102", "0571-8123 4567"},
                {"K003", "广州粤兴工贸有限公司", "02", "020-3344 1122"}, {"K004", "上海宏盛精密制造厂", "0101", "021-6677 8899"}};
            // Two clients are in 0101, one in 0102 and one in 02, so the tree filters below give
            // 4, 2 and 3 rows.
            for (const QStringList& c : clients)
                db.insert(QStringLiteral("TClient"),
                    {{"ClientFlag", "客户"}, {"ClientCode", c[0]}, {"ClientName", c[1]}, {"ClientType", c[2]},
                        {"ClientTel", c[3]}, {"ClientSalesman", "Admin"}});
        });
        forms::ListForm* list = app.open("btnClient");
        QVERIFY(list);
        QCOMPARE(list->controller().records().recordCount(), 4);
        QCOMPARE(list->tree()->topLevelItemCount(), 2);
        QTreeWidgetItem* east = list->tree()->topLevelItem(0);
        QCOMPARE(east->text(0), QStringLiteral("01-华东客户"));
        list->tree()->setCurrentItem(east->child(0)); // 0101-上海
        // Only type 0101 is chosen: K001 and K004.
        QCOMPARE(list->controller().records().recordCount(), 2);
        list->tree()->setCurrentItem(east);
        // The parent type takes in its children: 2 in 0101 plus 1 in 0102 gives 3, and K003 (type
        // 02) is left out.
        QCOMPARE(list->controller().records().recordCount(), 3);
        screenshot(app.shell->mainWindow(), QStringLiteral("client-list.png"));

        // Makes K002 the current row among the three shown; Edit at the end opens the dialog on
        // that row.
        list->grid()->setCurrent(list->controller().records().locate(QStringLiteral("ClientCode"), QStringLiteral("K002")));
        // Queued now, this runs inside the dialog that btnEdit opens further down.
        onModalDialog([&](forms::ListDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("编辑客户资料"));
            QVERIFY(dialog->action(QStringLiteral("btnSave"))->isEnabled());
            typeInto(dialog, QStringLiteral("ClientName"), QStringLiteral("杭州恒达贸易股份有限公司"));
            typeInto(dialog, QStringLiteral("ClientTel"), QStringLiteral("0571-8000 1000"));
            screenshot(dialog, QStringLiteral("client-dialog.png"));
            dialog->action(QStringLiteral("btnSave"))->trigger();
            // After a save the dialog switches to viewing: Save is disabled and the title changes.
            QVERIFY(!dialog->action(QStringLiteral("btnSave"))->isEnabled());
            QCOMPARE(dialog->windowTitle(), QStringLiteral("查看客户资料"));
            // The dialog's print menu offers the client report only, and prints this client.
            QMenu* menu = dialog->action(QStringLiteral("btnPrint"))->menu();
            QCOMPARE(menu->actions().size(), 1);
            QCOMPARE(menu->actions().first()->text(), QStringLiteral("客户明细表"));
            menu->actions().first()->trigger();
            // The preview is looked up as a child of the dialog; if it is missing, the message box
            // text that was shown is printed instead.
            auto* preview = dialog->findChild<reports::PreviewWindow*>();
            QVERIFY2(preview, qPrintable(app.messages.lastText()));
            QStringList printed;
            // Text is gathered from every page: K002 present and K001 absent shows the report
            // holds only the current client.
            for (const auto& page : preview->preview()->report().pages)
                printed += page.texts();
            QVERIFY(printed.join(u' ').contains(QStringLiteral("K002")));
            QVERIFY(!printed.join(u' ').contains(QStringLiteral("K001")));
            preview->close();
        });
        // Opens the dialog modally; the trigger returns only after the queued callback has closed
        // it.
        list->action(QStringLiteral("btnEdit"))->trigger();
        // Any message box shown during the round counts as a failure, and its last text is
        // printed.
        QVERIFY2(app.messages.shown().isEmpty(), qPrintable(app.messages.lastText()));
        // the list shows the stored row, still current
        const db::RecordSet& rows = list->controller().records();
        const int current = list->controller().current();
        QCOMPARE(rows.value(current, QStringLiteral("ClientCode")).toString(), QStringLiteral("K002"));
        QCOMPARE(rows.value(current, QStringLiteral("ClientName")).toString(), QStringLiteral("杭州恒达贸易股份有限公司"));
        // TypeName was not typed in the dialog; it follows from ClientType 0102 and the type
        // table, so the row shown is the one read back with its type name.
        QCOMPARE(rows.value(current, QStringLiteral("TypeName")).toString(), QStringLiteral("杭州"));
    }

    // 75 goods: odd numbers (38) go to type 01, even numbers (37) to type 02.
    void goodsPagesAndPicture()
    {
        const QByteArray picture = samplePicture();
        App app([&](db::Database& db) {
            db.insert(QStringLiteral("DicType"), {{"TypeGroup", "商品"}, {"TypeCode", "01"}, {"TypeName", "紧固件"}});
            db.insert(QStringLiteral("DicType"), {{"TypeGroup", "商品"}, {"TypeCode", "02"}, {"TypeName", "传动件"}});
            // One transaction around the 75 inserts, committed at the end.
            db::Transaction tx(db);
            for (int i = 1; i <= 75; ++i)
                db.insert(QStringLiteral("TGoods"),
                    {{"GoodsCode", QStringLiteral("G%1").arg(i, 4, 10, QLatin1Char('0'))},
                        {"GoodsName", i % 2 ? QStringLiteral("六角螺栓 M%1").arg(i) : QStringLiteral("同步带轮 %1齿").arg(i)},
                        {"GoodsType", i % 2 ? "01" : "02"}, {"GoodsSpec", QStringLiteral("GB/T 5782-%1").arg(i)},
                        {"GoodsUnits", i % 2 ? "件" : "只"}, {"GoodsQDPrice", 2.5 * i}});
            tx.commit();
            // Only G0001 gets a picture, in GImage01.
            db.exec(QStringLiteral("UPDATE TGoods SET GImage01 = ? WHERE GoodsCode = 'G0001'"), {picture});
            config::SetConfigValue(db, QStringLiteral("G01QP002"), true); // pictures kept in the database
        });
        forms::ListForm* list = app.open("btnGoods");
        QVERIFY(list);
        forms::ListController& c = list->controller();
        // With 30 rows per page, 75 goods make ceil(75/30) = 3 pages of 30, 30 and 15 rows.
        c.setPageSize(30);
        // Reloads from the start with the new page size.
        c.firstPage();
        QCOMPARE(c.pages(), 3);
        QCOMPARE(c.records().recordCount(), 30);
        list->findChild<QPushButton*>(QStringLiteral("btnNextPage"))->click();
        QCOMPARE(c.page(), 2);
        // Page 2 starts at the 31st goods.
        QCOMPARE(c.records().value(0, QStringLiteral("GoodsCode")).toString(), QStringLiteral("G0031"));
        list->findChild<QPushButton*>(QStringLiteral("btnLastPage"))->click();
        // The last page holds 75 − 60 = 15 rows.
        QCOMPARE(c.records().recordCount(), 15);
        // Back on the first page, so row 0 (chosen below) is the one whose picture the dialog
        // checks.
        c.firstPage();
        screenshot(app.shell->mainWindow(), QStringLiteral("goods-list.png"));

        list->grid()->setCurrent(0);
        onModalDialog([&](forms::ListDialog* dialog) {
            auto* goods = qobject_cast<masters::GoodsDialog*>(dialog);
            QVERIFY(goods);
            // True only when the setting stored in the fill above reaches the dialog.
            QVERIFY(goods->databasePictures());
            dialog->sheets()->setCurrentIndex(0);
            screenshot(dialog, QStringLiteral("goods-dialog.png"));
            // The picture can be on any sheet: select the one that contains picture(1), so the
            // screenshot shows it. If picture(1) is null no sheet matches and the check below
            // fails.
            for (int i = 0; i < dialog->sheets()->count(); ++i)
                if (dialog->sheets()->widget(i)->isAncestorOf(goods->picture(1)))
                    dialog->sheets()->setCurrentIndex(i);
            QVERIFY(goods->picture(1));
            // A non-null pixmap shows the stored PNG bytes were read and decoded.
            QVERIFY(!goods->picture(1)->pixmap().isNull());
            screenshot(dialog, QStringLiteral("goods-dialog-picture.png"));
        });
        // View opens the dialog modally on row 0; the queued callback runs there.
        list->action(QStringLiteral("btnView"))->trigger();
        QVERIFY2(app.messages.shown().isEmpty(), qPrintable(app.messages.lastText()));
    }
};

QTEST_MAIN(TestMasterFormsUi)
#include "tst_master_forms_ui.moc"
