// The quote editor as the main window shows it, on demo data: opened from the navigation on
// the operator's quotes with their items and components, the states of both toolbars in browse
// and in edit, a new quote typed and saved through the page, Down on the last item appending
// a row, and its print menu. Screenshots with LUMENO_SCREENSHOTS.

#include "kernel/db/Database.h"
#include "kernel/forms/ui/FormEditors.h"
#include "kernel/grid/DataGrid.h"
#include "kernel/windows/ImportWindow.h"
#include "quotes/buildup/ui/BuildUpSheetWidget.h"
#include "quotes/search/DocumentSearchForm.h"
#include "quotes/ui/DocumentEditor.h"
#include "reports/preview/ReportPreview.h"
#include "shell/MainWindow.h"
#include "shell/Shell.h"
#include "tests/support/LoggedInApp.h"
#include "tests/support/Readable.h"
#include "tests/support/Screenshot.h"
#include "tools/datagen/DemoData.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>

using namespace lumeno;
using lumeno::test::unreadable;

namespace {

void fillDemo(db::Database& db)
{
    datagen::DemoOptions demo;
    demo.goods = 40;
    demo.clients = 10;
    demo.quotes = 12;
    demo.lines = 4;
    demo.components = 2;
    demo.registers = 0;
    datagen::generateDemoData(db, demo);
}

void showPage(QTabWidget* pages, const QString& caption)
{
    for (int i = 0; i < pages->count(); ++i)
        if (pages->tabText(i) == caption)
            pages->setCurrentIndex(i);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace

class TestQuoteEditorUi : public QObject {
    Q_OBJECT
private Q_SLOTS:

    // On the screens of small notebooks the build-up page reads whole: every line's caption and
    // editors at least as tall as their own minimum, each line under the one before, none cut
    // off, in a window of the size asked for; back on the item list, the header has its room
    // again.
    void buildUpReadsWholeOnShortScreens_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("1600x1000") << QSize(1600, 1000);
    }
    void buildUpReadsWholeOnShortScreens()
    {
        QFETCH(QSize, window);
        test::LoggedInApp app(fillDemo, window);
        shell::MainWindow* main = app.main();
        main->setWindowState(Qt::WindowNoState); // shown maximized: the screen's size, not the one asked for
        QCoreApplication::processEvents();
        main->resize(window);
        main->commandAction(QStringLiteral("nviQuote"))->trigger();
        auto* editor = main->tabs()->currentWidget()->findChild<quotes::DocumentEditor*>();
        QVERIFY(editor);
        auto* itemPages = editor->findChild<QTabWidget*>(QStringLiteral("pcTQuoItem"));
        auto* detail = editor->findChild<QTabWidget*>(QStringLiteral("tsTQuoItemsCS"));
        auto* header = editor->findChild<QTabWidget*>(QStringLiteral("rzpgcntrlQuote"));
        QVERIFY(itemPages && detail && header);
        QCoreApplication::processEvents();
        const int headerHeight = header->height();

        showPage(itemPages, QStringLiteral("项目参数"));
        showPage(detail, QStringLiteral("附加费用"));
        quotes::buildup::BuildUpSheetWidget* buildUp = editor->buildUp();
        QVERIFY(buildUp->sheet().newRow());
        QVERIFY(buildUp->sheet().recalculate());
        QVERIFY(buildUp->sheet().save());
        QCoreApplication::processEvents();
        QCOMPARE(main->size(), window);
        QVERIFY2(editor->height() >= editor->minimumSizeHint().height(),
            qPrintable(QStringLiteral("the editor is squeezed to %1 px").arg(editor->height())));
        int lastBottom = -1;
        for (int n = 1; n <= 11; ++n) {
            const QString nn = QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
            QList<QWidget*> line{buildUp->findChild<QLabel*>(QStringLiteral("lblXM") + nn),
                buildUp->findChild<QLineEdit*>(n == 1 ? QStringLiteral("edtProjCost") : QStringLiteral("edtPP%1Money").arg(n)),
                buildUp->findChild<QLineEdit*>(QStringLiteral("edtRemark") + nn)};
            if (auto* rate = buildUp->findChild<QLineEdit*>(QStringLiteral("edtPP%1").arg(n)))
                line << rate;
            if (n == 4)
                line << buildUp->findChild<QLineEdit*>(QStringLiteral("edtKeTi"));
            int top = INT_MAX, bottom = -1;
            for (QWidget* w : std::as_const(line)) {
                QVERIFY2(w, qPrintable(QStringLiteral("line %1").arg(n)));
                const QString why = unreadable(w, editor);
                QVERIFY2(why.isEmpty(), qPrintable(QStringLiteral("line %1: %2").arg(n).arg(why)));
                const QRect at(w->mapTo(buildUp, QPoint(0, 0)), w->size());
                top = std::min(top, at.top());
                bottom = std::max(bottom, at.bottom());
            }
            QVERIFY2(top > lastBottom, qPrintable(QStringLiteral("line %1 overlaps the line above").arg(n)));
            lastBottom = bottom;
        }
        QVERIFY(unreadable(buildUp->explanationView(), editor).isEmpty());
        test::screenshot(main,
            window == QSize(1280, 800) ? QStringLiteral("quote-buildup.png")
                                       : QStringLiteral("quote-buildup-%1x%2.png").arg(window.width()).arg(window.height()));

        showPage(itemPages, QStringLiteral("项目清单"));
        QCOMPARE(header->height(), headerHeight);
    }

    // The item detail's "汇算 &S" is there in browse for a stored item and not while the quote is
    // edited; a component saved while the build-up row is edited still works the item's price
    // out; the count at the foot is of the quotes the list finds, not of the rows fetched.
    void itemPriceAndCount()
    {
        test::LoggedInApp app([](db::Database& db) {
            datagen::DemoOptions demo;
            demo.goods = 40;
            demo.clients = 10;
            demo.quotes = 24;
            demo.lines = 3;
            demo.components = 2;
            demo.registers = 0;
            datagen::generateDemoData(db, demo);
        });
        shell::MainWindow* main = app.main();
        main->commandAction(QStringLiteral("nviQuote"))->trigger();
        auto* editor = main->tabs()->currentWidget()->findChild<quotes::DocumentEditor*>();
        QVERIFY(editor);
        quotes::DocumentController& c = editor->controller();
        db::Database& db = app.shell->context().db();
        const int quotes = db.scalar(QStringLiteral("SELECT count(*) FROM TQuo WHERE QuoFlag = '报价单'")).toInt();
        QVERIFY(quotes > 10);
        QCOMPARE(editor->findChild<QLabel*>(QStringLiteral("lblRecNo"))->text(), QStringLiteral("记录总数：%1").arg(quotes));

        QAction* price = editor->action(QStringLiteral("btnCalcQuoItem"));
        QVERIFY(price && price->isEnabled());
        QVERIFY(c.edit());
        QVERIFY(!price->isEnabled());
        c.cancel();
        QVERIFY(price->isEnabled());

        quotes::buildup::BuildUpSheet& sheet = editor->buildUp()->sheet();
        QVERIFY(sheet.edit());
        QVERIFY(sheet.isEditing());
        QVERIFY(c.editComponents());
        c.components().setValue(0, QStringLiteral("QuosPrice"), 50);
        c.components().setValue(0, QStringLiteral("QuosNumber"), 3);
        QVERIFY(c.saveComponents());
        const double expected
            = db.scalar(QStringLiteral("SELECT SUM(QuosPrice * QuosNumber) FROM TQuos WHERE ItemID = ?"), {c.currentItemId()})
                  .toDouble();
        QCOMPARE(db.scalar(QStringLiteral("SELECT QuosPrice FROM TQuos WHERE QuosItemID = ?"), {c.currentItemId()}).toDouble(),
            std::round(expected * 100) / 100);
        QCOMPARE(c.itemValue(QStringLiteral("QuosPrice")).toDouble(), std::round(expected * 100) / 100);
    }

    void onDemoData()
    {
        test::LoggedInApp app(fillDemo);
        shell::MainWindow* main = app.shell->mainWindow();
        main->resize(1280, 800);
        main->commandAction(QStringLiteral("nviQuote"))->trigger();
        auto* editor = main->tabs()->currentWidget()->findChild<quotes::DocumentEditor*>();
        QVERIFY(editor);
        QCOMPARE(main->tabs()->tabText(main->tabs()->currentIndex()), QStringLiteral("报价管理"));
        quotes::DocumentController& c = editor->controller();
        QVERIFY(c.headers().recordCount() > 0);
        QCOMPARE(c.value(QStringLiteral("QuoFlag")).toString(), QStringLiteral("报价单"));
        QCOMPARE(c.items().recordCount(), 4);
        QCOMPARE(c.components().recordCount(), 2);
        QCOMPARE(editor->headerEditors()->value(QStringLiteral("QuoACode")).toString(), c.code());
        // captions of the delivery and payment fields come from the grid configuration
        QStringList labels;
        for (const QLabel* label : editor->findChildren<QLabel*>())
            labels << label->text();
        for (const char* caption : {"交货方式：", "交货地点：", "付款方式：", "付款地点：", "文本01：", "数量06："})
            QVERIFY2(labels.contains(QString::fromUtf8(caption)), caption);
        const auto enabled = [editor](const char* name) { return editor->action(QLatin1String(name))->isEnabled(); };
        QVERIFY(enabled("btnNew") && enabled("btnEdit") && enabled("btnUpQuoItem") && !enabled("btnSave"));
        QVERIFY(enabled("btnNewQuoItems") && enabled("btnEditQuoItems") && !enabled("btnSaveQuoItems"));
        QVERIFY(editor->action(QStringLiteral("btnPrint"))->menu()->actions().size() >= 1);
        QCoreApplication::processEvents();
        test::screenshot(main, QStringLiteral("quote-editor.png"));

        // A component saved: the item's price is worked out again from its components.
        {
            db::Database& db = app.shell->context().db();
            QVERIFY(c.editComponents());
            c.components().setValue(0, QStringLiteral("QuosPrice"), 100);
            c.components().setValue(0, QStringLiteral("QuosNumber"), 2);
            QVERIFY(c.saveComponents());
            const double expected
                = db.scalar(QStringLiteral("SELECT SUM(QuosPrice * QuosNumber) FROM TQuos WHERE ItemID = ?"), {c.currentItemId()})
                      .toDouble();
            QCOMPARE(c.itemValue(QStringLiteral("QuosPrice")).toDouble(), std::round(expected * 100) / 100);
        }

        // The build-up sheet of the current item: a row from the default rates, worked out,
        // with how each amount came about.
        quotes::buildup::BuildUpSheetWidget* buildUp = editor->buildUp();
        QVERIFY(buildUp);
        auto* detail = qobject_cast<QTabWidget*>(editor->buildUpPage()->parentWidget()->parentWidget());
        QVERIFY(detail);
        auto* itemPages = qobject_cast<QTabWidget*>(detail->parentWidget()->parentWidget());
        QVERIFY(itemPages);
        itemPages->setCurrentWidget(detail);
        detail->setCurrentWidget(editor->buildUpPage());
        QVERIFY(buildUp->sheet().newRow());
        QVERIFY(buildUp->sheet().isEditing());
        QVERIFY2(buildUp->sheet().recalculate(), qPrintable(app.messages.lastText()));
        if (buildUp->sheet().isEditing())
            QVERIFY(buildUp->sheet().save());
        QVERIFY(buildUp->sheet().explain());
        QVERIFY(!buildUp->explanationView()->toPlainText().isEmpty());
        itemPages->setCurrentIndex(0);

        // Print menu 5 prints the quote shown, with its items and components.
        QAction* quoteEntry = editor->action(QStringLiteral("btnPrint"))->menu()->actions().value(1);
        QVERIFY(quoteEntry);
        quoteEntry->trigger();
        QVERIFY2(app.messages.shown().isEmpty(), qPrintable(app.messages.lastText()));
        reports::PreviewWindow* preview = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<reports::PreviewWindow*>(w))
                preview = p;
        QVERIFY(preview);
        const reports::PreparedReport& printed = preview->preview()->report();
        QVERIFY(printed.pageCount() >= 1);
        QStringList all;
        for (const auto& page : printed.pages)
            all += page.texts();
        QVERIFY2(all.join(u' ').contains(c.code()), qPrintable(all.join(u' ').left(300)));
        QVERIFY(!all.join(u' ').contains(c.headers().value(1, QStringLiteral("QuoACode")).toString()));
        preview->resize(1000, 760);
        test::screenshot(preview, QStringLiteral("quote-print-preview.png"));
        preview->close();

        // Edit: the header and the items take input; Down on the last item appends a row.
        QVERIFY(c.edit());
        QVERIFY(enabled("btnSave") && enabled("btnNewQuoItem") && !enabled("btnNew") && !enabled("btnNewQuoItems"));
        QTableView* items = editor->itemGrid()->view();
        editor->itemGrid()->setCurrent(c.items().recordCount() - 1);
        items->setFocus();
        QTest::keyClick(items, Qt::Key_Down);
        QCOMPARE(c.items().recordCount(), 5);
        QCOMPARE(c.currentItem(), 4);
        QCoreApplication::processEvents();
        test::screenshot(main, QStringLiteral("quote-editor-edit.png"));
        c.cancel();
        QCOMPARE(c.items().recordCount(), 4); // the unsaved row is dropped

        // The quote search, opened from the navigation: View shows the chosen quote in the
        // editor page, just that quote.
        main->commandAction(QStringLiteral("nviSeachQuote"))->trigger();
        auto* search = main->tabs()->currentWidget()->findChild<quotes::DocumentSearchForm*>();
        QVERIFY(search);
        search->search().setDateFrom({});
        search->search().setDateTo({});
        search->find();
        QVERIFY(search->search().results().recordCount() > 0);
        QCoreApplication::processEvents();
        test::screenshot(main, QStringLiteral("quote-search.png"));
        const QString chosen = search->search().results().value(0, QStringLiteral("QuoACode")).toString();
        search->grid()->setCurrent(0);
        search->view();
        QCOMPARE(main->tabs()->tabText(main->tabs()->currentIndex()), QStringLiteral("报价管理"));
        QCOMPARE(c.headers().recordCount(), 1);
        QCOMPARE(c.code(), chosen);
        test::screenshot(main, QStringLiteral("quote-editor-view.png"));

        // The items with their components out to a workbook, and into a new quote through the
        // mapping window: unsaved rows until Save.
        QVERIFY(enabled("btnExportQuoItemTree") && !enabled("btnImportQuoItem"));
        QTemporaryDir dir;
        const QString workbook = dir.filePath(QStringLiteral("items.xlsx"));
        app.messages.answerFile(workbook);
        editor->action(QStringLiteral("btnExportQuoItemTree"))->trigger();
        QVERIFY2(QFileInfo::exists(workbook), qPrintable(app.messages.lastText()));
        const int exportedItems = c.items().recordCount();
        QVERIFY(c.newDocument());
        QVERIFY(enabled("btnImportQuoItem") && !enabled("btnExportQuoItemTree"));
        app.messages.answerFile(workbook);
        bool windowSeen = false;
        QTimer::singleShot(0, main, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* window = qobject_cast<windows::ImportWindow*>(w)) {
                    windowSeen = true;
                    window->resize(560, 520);
                    test::screenshot(window, QStringLiteral("quote-import-items.png"));
                    window->importRows();
                }
        });
        editor->action(QStringLiteral("btnImportQuoItem"))->trigger();
        QVERIFY(windowSeen);
        QVERIFY2(app.messages.lastText().startsWith(QStringLiteral("已导入 %1 个项目").arg(exportedItems)),
            qPrintable(app.messages.lastText()));
        QCOMPARE(c.items().recordCount(), exportedItems);
        QCOMPARE(c.items().rowState(0), db::RecordSet::RowState::Inserted);
        QVERIFY(c.components().recordCount() > 0); // the first item's components, held for Save
        c.cancel();

        // A new quote typed through the page's editors.
        QVERIFY(c.newDocument());
        const QString partner
            = app.shell->context().db().scalar(QStringLiteral("SELECT ClientName FROM TClient ORDER BY ClientCode")).toString();
        c.setValue(QStringLiteral("ClientName"), partner);
        c.setValue(QStringLiteral("QuoType"), QStringLiteral("常规报价"));
        c.setValue(QStringLiteral("QuoTitle"), QStringLiteral("界面上新建的报价"));
        c.items().setValue(c.addRow(), QStringLiteral("QuosPrice"), 12.5);
        editor->action(QStringLiteral("btnSave"))->trigger();
        QVERIFY2(!c.isEditing(), qPrintable(app.messages.lastText()));
        QCOMPARE(editor->headerEditors()->value(QStringLiteral("QuoTitle")).toString(), QStringLiteral("界面上新建的报价"));
        QCOMPARE(app.shell->context()
                     .db()
                     .scalar(QStringLiteral("SELECT count(*) FROM TQuos WHERE QuosACode = ?"), {c.code()})
                     .toInt(),
            1);
    }
};

QTEST_MAIN(TestQuoteEditorUi)
#include "tst_quote_editor_ui.moc"
