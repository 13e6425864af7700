// The quote search page and the locate dialog on a screen: their toolbar, editors and captions,
// Enter in a criterion, the status, View through its check to the handler, the print menu and
// its report dataset, Export, the partner chooser, and the locate's type-ahead and OK.

#include "kernel/db/Database.h"
#include "kernel/db/RecordSet.h"
#include "kernel/forms/ui/FormEditors.h"
#include "kernel/forms/ui/RegisterHost.h"
#include "kernel/grid/DataGrid.h"
#include "kernel/session/Session.h"
#include "masters/ui/MasterForms.h"
#include "quotes/search/CriteriaPanel.h"
#include "quotes/search/DocumentSearchForm.h"
#include "tests/support/Screenshot.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestDatabase.h"

#include "kernel/ui/DateEdit.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace lumeno;
using namespace lumeno::quotes;
using lumeno::test::ScriptedMessages;
using lumeno::test::TestDatabase;

namespace {

// Records what the forms ask of the window that shows them.
struct FakeHost : forms::RegisterHost {
    // buildPrintMenu fills printId and datasets; closePage fills closed.
    int printId = -1;
    forms::ReportDatasets datasets;
    QWidget* closed = nullptr;
    QWidget* openPage(const QString&, const QString&, const std::function<QWidget*(QWidget*)>&, QObject*) override
    {
        // No test here asks for a new page, so a null page is enough.
        return nullptr;
    }
    void closePage(QWidget* form) override { closed = form; }
    bool showOtherDict(const QString&, const QString&) override { return false; }
    bool hasOtherDict() const override { return false; }
    // Records the menu id and datasets, then adds one action so the menu is not empty; returning
    // true reports the menu as built.
    bool buildPrintMenu(int id, QMenu* menu, QWidget*, const forms::ReportDatasets& sets) override
    {
        printId = id;
        datasets = sets;
        menu->addAction(QStringLiteral("报价查询结果"));
        return true;
    }
};

// The session's operator, Admin, made two recent quotes, BJ-0001 today and BJ-0002 three days
// back; another maker's BJ-0003 is 40 days back, outside the default range. refused, logged and
// handed record the checks and hand-overs.
struct Fixture {
    TestDatabase t;
    Session session;
    ScriptedMessages messages;
    FakeHost host;
    QSet<QString> refused;
    QStringList logged;
    QStringList handed;

    Fixture()
    {
        session.CurOperatorName = QStringLiteral("Admin");
        session.CurOperatorDept = QStringLiteral("总经理室");
        t.db().insert(QStringLiteral("TClient"), {{"ClientCode", "C01"}, {"ClientFlag", "客户"}, {"ClientName", "东方电气"}});
        t.db().insert(QStringLiteral("TClient"), {{"ClientCode", "C02"}, {"ClientFlag", "客户"}, {"ClientName", "东方机械"}});
        t.db().insert(QStringLiteral("TClient"), {{"ClientCode", "C03"}, {"ClientFlag", "客户"}, {"ClientName", "西部重工"}});
        t.db().insert(QStringLiteral("TGoods"),
            {{"GoodsCode", "G01"}, {"GoodsName", "电机"}, {"GoodsSpec", "5kW"}, {"GoodsModel", "Y132"}});
        const QDate today = QDate::currentDate();
        // The titles carry a quote mark and "#" delimiters, so typing and export can be shown to
        // keep them unchanged.
        quote("BJ-0001", "C01", "Admin", today, "配电柜 O'Neil");
        quote("BJ-0002", "C03", "Admin", today.addDays(-3), "#机房改造#");
        quote("BJ-0003", "C02", "李四", today.addDays(-40), "旧报价");
        // BJ-0001 gets three lines and so three rows; BJ-0002 and BJ-0003 have no lines and give
        // one row each, five in all once the dates are cleared.
        for (int i = 0; i < 3; ++i)
            t.db().insert(QStringLiteral("TQuos"),
                {{"QuosACode", "BJ-0001"}, {"ItemID", 0}, {"QuosShowID", i + 1}, {"BillGoodsCode", "G01"}, {"QuosPrice", 100 + i},
                    {"QuosNumber", 2}, {"QuosMoney", 2 * (100 + i)}});
    }
    void quote(const char* code, const char* client, const char* maker, const QDate& date, const char* title)
    {
        t.db().insert(QStringLiteral("TQuo"),
            {{"QuoACode", code}, {"QuoFlag", "报价单"}, {"BillClientCode", client}, {"QuoMaker", maker}, {"QuoDate", date},
                {"QuoTitle", QString::fromUtf8(title)}, {"QuoType", "工程"}});
    }
    forms::FormServices services()
    {
        // The authority callback answers like the one in the other test: refused codes return
        // true, and logged calls are recorded.
        return {t.db(), session, messages,
            [this](const QString& code, bool isLogged) {
                if (isLogged)
                    logged << code;
                return refused.contains(code);
            },
            &host};
    }
    DocumentHandler handler()
    {
        // Records each code that View or OK hands over.
        return [this](const QString& code) { handed << code; };
    }
};

// Typed as an input method commits it: key clicks know no Chinese.
void type(QLineEdit* edit, const QString& text)
{
    // A commit delivers the whole string in one event, so type-ahead sees Chinese text as if typed
    // through an input method.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(edit, &commit);
}

template <typename T> T* child(QWidget* w, const QString& name)
{
    // A missing child ends the run with qFatal, so callers never get a null pointer.
    T* found = w->findChild<T*>(name);
    if (!found)
        qFatal("no %s", qPrintable(name));
    return found;
}

} // namespace

class TestDocumentSearchUi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void searchPage()
    {
        Fixture f;
        DocumentSearchForm form(quoteSearchIds(), f.services(), f.handler());
        form.resize(1200, 700);
        form.show();
        // The form and its widgets keep the object names the system gives them, and the tests
        // below find widgets by those names.
        QCOMPARE(form.objectName(), QStringLiteral("TfrmSeachQuote"));
        const QList<QPair<const char*, const char*>> toolbar = {{"btnFind", "查询 &F"}, {"btnView", "显示 &V"},
            {"btnExp", "导出 &E"}, {"btnPrint", "打印 &P"}, {"btnClose", "关闭 &C"}};
        for (const auto& [name, caption] : toolbar)
            QCOMPARE(form.action(QLatin1String(name))->text(), QString::fromUtf8(caption));
        // every criterion has its editor, named as the system names it, with its caption
        for (const SearchCriterion& c : quoteSearchIds().criteria) {
            QWidget* editor = form.criteria()->editors()->editor(c.editor.column);
            QVERIFY2(editor, qPrintable(c.editor.column));
            // Combo editors take the prefix "cbb" and all others "edt", followed by the column.
            const QString prefix = c.editor.kind == forms::EditorSpec::Combo ? QStringLiteral("cbb") : QStringLiteral("edt");
            QCOMPARE(editor->objectName(), prefix + c.editor.column);
            bool captioned = false;
            // A caption counts only when it is on a label whose buddy is this editor.
            for (QLabel* l : form.criteria()->findChildren<QLabel*>())
                captioned = captioned || (l->buddy() == editor && l->text() == c.editor.caption);
            QVERIFY2(captioned, qPrintable(c.editor.caption));
        }
        auto* from = child<ui::DateEdit>(&form, QStringLiteral("edtQuoBDate"));
        auto* to = child<ui::DateEdit>(&form, QStringLiteral("edtQuoEDate"));
        QCOMPARE(from->date(), QDate::currentDate().addDays(-30));
        QCOMPARE(to->date(), QDate::currentDate());
        QCOMPARE(form.status()->text(), QStringLiteral("记录总数："));
        QVERIFY(form.grid()->columnCount() > 10); // laid out from its configuration
        QCOMPARE(form.grid()->objectName(), QStringLiteral("dbgrdhSeachQuote"));
        // Before any search the grid shows its empty label.
        QVERIFY(child<QLabel>(form.grid(), QStringLiteral("lblEmpty"))->isVisible());

        // Print: menu 7 over the result under its report dataset name
        QCOMPARE(f.host.printId, 7);
        QCOMPARE(f.host.datasets.size(), 1);
        QCOMPARE(f.host.datasets[0].name, QStringLiteral("报价查询结果"));
        // The dataset must point at this search's own result set, compared by address.
        QCOMPARE(f.host.datasets[0].records, &form.search().results());
        QVERIFY(form.action(QStringLiteral("btnPrint"))->isEnabled());

        // Enter in a criterion runs the search: a typed quote is a letter like any other
        auto* title = child<QLineEdit>(&form, QStringLiteral("edtQuoTitle"));
        title->setFocus();
        // "O'Neil" is plain ASCII, so key clicks can type it; Return then runs the search, and
        // BJ-0001's three lines give the count of 3.
        QTest::keyClicks(title, QStringLiteral("O'Neil"));
        QTest::keyClick(title, Qt::Key_Return);
        QCOMPARE(form.status()->text(), QStringLiteral("符合条件的记录数为：3"));
        QVERIFY(!child<QLabel>(form.grid(), QStringLiteral("lblEmpty"))->isVisible());
        test::screenshot(&form, QStringLiteral("quote-search.png"));

        // View: the logged check, then the handler with the row's quote
        form.grid()->setCurrent(1);
        // Row 1 is one of BJ-0001's three lines, so View hands over BJ-0001.
        form.view();
        QCOMPARE(f.handed, QStringList{"BJ-0001"});
        QCOMPARE(f.logged, QStringList{"Y02Y01A4B01"});
        f.refused.insert(QStringLiteral("Y02Y01A4B01"));
        // With the View code refused, a double-click reaches no handler, and handed keeps its
        // single entry.
        Q_EMIT form.grid()->rowDoubleClicked(0);
        QCOMPARE(f.handed.size(), 1);

        // Enter in a date editor too; both dates emptied: every quote, the old one included
        title->clear();
        // The title is cleared in the edit, in the editors' value and in the search criterion, so
        // no copy of it remains for the next search.
        form.criteria()->editors()->setValue(QStringLiteral("QuoTitle"), QString());
        form.search().setCriterion(QStringLiteral("QuoTitle"), QString());
        // The clear buttons empty both dates, which leaves the search with invalid dates.
        child<QToolButton>(&form, QStringLiteral("btnClearQuoBDate"))->click();
        child<QToolButton>(&form, QStringLiteral("btnClearQuoEDate"))->click();
        QVERIFY(!form.search().dateFrom().isValid() && !form.search().dateTo().isValid());
        from->setFocus();
        // Enter in a date editor also runs the search: with no dates, the three rows of BJ-0001
        // plus BJ-0002 and the old BJ-0003 give 5.
        QTest::keyClick(from, Qt::Key_Enter);
        QCOMPARE(form.status()->text(), QStringLiteral("符合条件的记录数为：5"));

        // Close asks the window to close this page
        form.action(QStringLiteral("btnClose"))->trigger();
        // btnClose hands the form itself to the host's closePage.
        QCOMPARE(f.host.closed, &form);
    }

    // Print is disabled without its right; Export makes its logged check and writes the shown rows.
    void printAndExport()
    {
        Fixture f;
        // The print code is refused before the form is built, and the Print action is already
        // disabled at construction.
        f.refused.insert(QStringLiteral("Y02Y01A4B03"));
        DocumentSearchForm form(quoteSearchIds(), f.services(), f.handler());
        QVERIFY(!form.action(QStringLiteral("btnPrint"))->isEnabled());
        form.find();
        const QString path = f.t.folder() + QStringLiteral("/报价查询结果.csv");
        // The scripted messages answer the save dialog with this path.
        f.messages.answerFile(path, QString());
        form.action(QStringLiteral("btnExp"))->trigger();
        // Export's check is the only one logged.
        QCOMPARE(f.logged, QStringList{"Y02Y01A4B02"});
        QVERIFY(QFile::exists(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // The file holds the shown rows, with the "#" title exactly as stored.
        QVERIFY(text.contains(QStringLiteral("BJ-0001")));
        QVERIFY(text.contains(QStringLiteral("#机房改造#")));
    }

    // The partner editor's button drops the partner chooser down; its choice fills the editor.
    void partnerChooser()
    {
        Fixture f;
        DocumentSearchForm form(quoteSearchIds(), f.services(), f.handler());
        form.show();
        // The button next to the partner editor shows the chooser.
        child<QToolButton>(&form, QStringLiteral("btnClientName"))->click();
        QVERIFY(form.partnerChooser() && form.partnerChooser()->isVisible());
        Q_EMIT form.partnerChooser()->chosen(QStringLiteral("西部重工"));
        // The chosen name lands in the client box, which the search reads on find.
        QCOMPARE(form.criteria()->clientBox()->currentText(), QStringLiteral("西部重工"));
        form.find();
        // 西部重工 is BJ-0002's client, and that lineless quote gives one row.
        QCOMPARE(form.status()->text(), QStringLiteral("符合条件的记录数为：1"));
        form.partnerChooser()->hide();
    }

    void locateDialog()
    {
        Fixture f;
        // With this code refused, only Admin's own quotes can be listed.
        f.refused.insert(QStringLiteral("Y02Y01A4B05")); // the editor lists his own quotes only
        DocumentLocateDialog dialog(quoteSearchIds(), f.services(), f.handler());
        dialog.show();
        QCOMPARE(dialog.objectName(), QStringLiteral("TfrmFilterQuote"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("定位报价单"));
        QCOMPARE(child<QPushButton>(&dialog, QStringLiteral("btnFilter"))->text(), QStringLiteral("过滤 &F"));
        QCOMPARE(child<QPushButton>(&dialog, QStringLiteral("btnOK"))->text(), QStringLiteral("确定 &O"));
        QCOMPARE(child<QPushButton>(&dialog, QStringLiteral("btnCancel"))->text(), QStringLiteral("取消 &C"));
        // The locate's criteria cover the header only, so there is no goods editor.
        QVERIFY(!dialog.criteria()->editors()->editor(QStringLiteral("GoodsName"))); // header criteria only

        // type-ahead: several matches become the list, one match completes the text
        QComboBox* client = dialog.criteria()->clientBox();
        client->setFocus();
        // Two customers start with "东方": the text stays as typed and the list holds both.
        type(client->lineEdit(), QStringLiteral("东方"));
        QCOMPARE(client->currentText(), QStringLiteral("东方"));
        QCOMPARE(client->count(), 2);
        client->lineEdit()->clear();
        // Only one name starts with "西", so the text is completed to it.
        type(client->lineEdit(), QStringLiteral("西"));
        QCOMPARE(client->currentText(), QStringLiteral("西部重工"));

        // OK on an empty result: nothing happens, the dialog stays
        child<QPushButton>(&dialog, QStringLiteral("btnOK"))->click();
        QVERIFY(dialog.isVisible());
        // Return in the client editor filters with 西部重工 and finds BJ-0002 alone.
        QTest::keyClick(client->lineEdit(), Qt::Key_Return); // Enter filters
        QCOMPARE(dialog.status()->text(), QStringLiteral("符合条件的记录数为：1"));
        test::screenshot(&dialog, QStringLiteral("quote-locate.png"));
        QVERIFY(dialog.isVisible()); // Enter is no OK
        // Another operator's quote is not offered, whatever the dates
        dialog.criteria()->setClientName(QStringLiteral("东方机械"));
        child<QToolButton>(&dialog, QStringLiteral("btnClearQuoBDate"))->click();
        dialog.filter();
        QCOMPARE(dialog.locate().results().recordCount(), 0);
        QVERIFY(child<QLabel>(dialog.grid(), QStringLiteral("lblEmpty"))->isVisible());
        // A double-click on the empty result hands nothing over and keeps the dialog open.
        Q_EMIT dialog.grid()->rowDoubleClicked(0);
        QVERIFY(dialog.isVisible() && f.handed.isEmpty());

        dialog.criteria()->setClientName(QString());
        dialog.filter();
        // Two rows for Admin's two quotes, although BJ-0001 has three lines; BJ-0003 is still
        // excluded as another operator's.
        QCOMPARE(dialog.locate().results().recordCount(), 2);
        // Newest first: row 1 is BJ-0002, three days back.
        dialog.grid()->setCurrent(1);
        child<QPushButton>(&dialog, QStringLiteral("btnOK"))->click();
        // OK hands the chosen code over, accepts the dialog and hides it.
        QCOMPARE(f.handed, QStringList{"BJ-0002"});
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
    }
};

// The widgets need a full application, so the test uses QTEST_MAIN rather than the GUI-less main.
QTEST_MAIN(TestDocumentSearchUi)
#include "tst_document_search_ui.moc"
