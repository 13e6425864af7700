// The bill write-off and invoice sign-off registers as the main window shows them, on demo
// data: "核销 &A" and "结案 &O" following the registration shown, the partner chooser beside
// the partner editors (shown in edit) handing back a name and answering "合并往来" with the
// merge page, "查询单据" opening the search over its three date ranges; the invoices below
// their dispatch with "增号复制", and the sign-off search with the selected dispatch's
// invoices. Screenshots with LUMENO_SCREENSHOTS.

#include "kernel/forms/ui/RegisterForms.h"
#include "kernel/grid/DataGrid.h"
#include "masters/ui/MasterForms.h"
#include "tests/support/LoggedInApp.h"
#include "tests/support/Screenshot.h"
#include "tools/datagen/DemoData.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace lumeno;

namespace {

// Seeds six clients and twelve registrations; the register's record count and the later search
// totals of thirteen both rest on the twelve.
void demo(db::Database& db)
{
    datagen::DemoOptions options;
    options.clients = 6;
    options.registers = 12;
    datagen::generateDemoData(db, options);
}

// Caption of the tab now in front, used to check which page each command or signal brought
// forward.
QString tabText(shell::MainWindow* main)
{
    return main->tabs()->tabText(main->tabs()->currentIndex());
}

} // namespace

// Drives both registers through the real main window and widgets, checking captions, enabled
// actions and the pages opened, and saving screenshots along the way.
class TestWriteOffInvoiceUi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Walks the write-off register from the menu command through a new registration, write-off and
    // close, then the merge page and the search reached from the group bar.
    void writeOffRegister()
    {
        // The demo seed is handed to the logged-in app along with the window size, so the main
        // window opens on a database holding twelve registrations; the counts below depend on that
        // twelve.
        test::LoggedInApp app(demo, QSize(1400, 900));
        shell::MainWindow* main = app.main();
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        main->commandAction(QStringLiteral("nviWriteOffsBill"))->trigger();
        auto* reg = main->tabs()->currentWidget()->findChild<forms::RegisterForm*>();
        QVERIFY(reg);
        QCOMPARE(tabText(main), QStringLiteral("单据核销"));
        forms::RegisterController& c = reg->controller();
        // Twelve is the number of registrations the demo seed writes.
        QCOMPARE(c.records().recordCount(), 12);
        QVERIFY(!reg->action(QStringLiteral("btnPrint"))->isEnabled()); // no entries on the register
        auto* choose = reg->findChild<QToolButton*>(QStringLiteral("btnChooseWobComp"));
        // The partner chooser button stays hidden while browsing and only appears once a record is
        // being edited.
        QVERIFY(choose && choose->isHidden());

        QVERIFY(c.newRecord());
        QVERIFY(!choose->isHidden());
        c.setValue(QStringLiteral("WobSCode"), QStringLiteral("SH999999"));
        c.setValue(QStringLiteral("WobType"), QStringLiteral("送货回单"));
        c.setValue(QStringLiteral("WobBillType"), QStringLiteral("送货单"));
        // the chooser drops down and hands back the name picked
        choose->click();
        auto* chooser = reg->findChild<masters::PartnerChooser*>();
        QVERIFY(chooser);
        QVERIFY(chooser->results().recordCount() > 0);
        // choose(0) hands back the name of the first partner in the chooser's results; the test
        // then raises the chosen signal itself rather than clicking in the drop-down.
        const QString partner = chooser->choose(0);
        Q_EMIT chooser->chosen(partner);
        // The popup is closed before the register is checked and photographed.
        chooser->hide();
        // The register's partner field now holds the name the chooser gave back.
        QCOMPARE(c.value(QStringLiteral("WobComp")).toString(), partner);
        c.setValue(QStringLiteral("WobTrack"), true);
        c.setValue(QStringLiteral("WobTrackNote"), QStringLiteral("客户要求月底前寄回签字的送货单"));
        Q_EMIT c.currentChanged(); // the editors show what was set above
        QCoreApplication::processEvents();
        test::screenshot(main, QStringLiteral("writeoff-register-edit.png"));
        QVERIFY(c.save());
        // Before the write-off the audit action offers to write off; afterwards the same action
        // offers to undo it.
        QCOMPARE(reg->action(QStringLiteral("btnAudit"))->text(), QStringLiteral("核销 &A"));
        QVERIFY(c.audit());
        QCOMPARE(reg->action(QStringLiteral("btnAudit"))->text(), QStringLiteral("反销 &A"));
        // Closing comes only after the write-off, so the order audit then close matters here; the
        // closing action then offers to reopen.
        QVERIFY(c.toggleClosing());
        QCOMPARE(reg->action(QStringLiteral("btnLook"))->text(), QStringLiteral("反结 &O"));
        // New stays enabled even with the current registration closed.
        QVERIFY(reg->action(QStringLiteral("btnNew"))->isEnabled());
        QCoreApplication::processEvents();
        test::screenshot(main, QStringLiteral("writeoff-register.png"));
        // No message box should have appeared so far; on failure the last one's text is printed.
        QVERIFY2(app.messages.shown().isEmpty(), qPrintable(app.messages.lastText()));

        // "合并往来" from the chooser's menu opens the merge page with the name
        Q_EMIT chooser->mergeRequested(partner);
        QCOMPARE(tabText(main), QStringLiteral("合并往来"));
        auto* merge = main->tabs()->currentWidget()->findChild<masters::MergePartnersPage*>();
        // The merge page may be the tab's own widget rather than a child of it, so both places are
        // tried.
        if (!merge)
            merge = qobject_cast<masters::MergePartnersPage*>(main->tabs()->currentWidget());
        QVERIFY(merge);
        QVERIFY(merge->results().recordCount() >= 0);

        // "查询单据" in the group bar opens the search
        auto* items = reg->findChild<QListWidget*>(QStringLiteral("rzgrp2"));
        // The group bar list holds exactly one entry, the search.
        QVERIFY(items && items->count() == 1);
        Q_EMIT items->itemActivated(items->item(0));
        QCOMPARE(tabText(main), QStringLiteral("查询单据核销记录"));
        auto* search = main->tabs()->currentWidget()->findChild<forms::SearchForm*>();
        QVERIFY(search);
        for (const char* name : {"edtBDate1", "edtEDate1", "edtBDate2", "edtEDate2"})
            QVERIFY2(search->findChild<QDateEdit*>(QLatin1String(name)), name);
        // The first extra date range starts unticked, so it does not filter until chosen.
        QVERIFY(!search->findChild<QCheckBox*>(QStringLiteral("chkBDate1"))->isChecked());
        QVERIFY(search->findChild<QToolButton*>(QStringLiteral("btnChooseWobComp")));
        // Pulling the registration start date two years back lets the search reach every demo
        // record.
        search->findChild<QDateEdit*>(QStringLiteral("edtBDate"))->setDate(QDate::currentDate().addYears(-2));
        search->find();
        // Thirteen is the twelve demo registrations plus the one saved above.
        QCOMPARE(search->controller().results().recordCount(), 13);
        QVERIFY(search->action(QStringLiteral("btnPrint"))->isEnabled()); // print menu 24
        QCoreApplication::processEvents();
        test::screenshot(main, QStringLiteral("writeoff-search.png"));
        QVERIFY2(app.messages.shown().isEmpty(), qPrintable(app.messages.lastText()));
    }

    // Walks the invoice sign-off register: a new dispatch with one invoice line copied twice,
    // saved through the toolbar, then found in the search with its three lines.
    void signInvoiceRegister()
    {
        test::LoggedInApp app(demo, QSize(1400, 900));
        shell::MainWindow* main = app.main();
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        main->commandAction(QStringLiteral("nviSignInvoice"))->trigger();
        auto* reg = main->tabs()->currentWidget()->findChild<forms::RegisterForm*>();
        QVERIFY(reg);
        QCOMPARE(tabText(main), QStringLiteral("发票签收"));
        forms::RegisterController& c = reg->controller();
        QVERIFY(reg->linesGrid());
        // The demo data already gives the current dispatch invoice lines.
        QVERIFY(c.lines().recordCount() > 0);
        QVERIFY(reg->findChild<QToolButton*>(QStringLiteral("btnChooseSiComp"))->isHidden());

        QVERIFY(c.newRecord());
        c.setValue(QStringLiteral("SiComp"), QStringLiteral("杭州电力工程有限公司"));
        c.setValue(QStringLiteral("SiType"), QStringLiteral("增值税专用发票"));
        c.setValue(QStringLiteral("SiInvoiceAmount"), 3);
        c.setValue(QStringLiteral("SiPeriod"), QStringLiteral("2026年12月"));
        // Adding a row makes it the grid's current row, which the following values are written to.
        reg->action(QStringLiteral("btnAddRow"))->trigger();
        const int line = reg->linesGrid()->currentRow();
        QVERIFY(line >= 0);
        c.lines().setValue(line, QStringLiteral("SisInvNo"), QStringLiteral("04412345"));
        c.lines().setValue(line, QStringLiteral("SisInvCode"), QStringLiteral("3300201130"));
        c.lines().setValue(line, QStringLiteral("SisInvMoney"), 10000.0);
        c.lines().setValue(line, QStringLiteral("SisInvTax"), 1300.0);
        c.lines().setValue(line, QStringLiteral("SisInvTotal"), 11300.0);
        c.lines().setValue(line, QStringLiteral("SisGoodsName"), QStringLiteral("低压配电柜"));
        // Each copy duplicates the current line; two copies of the one line give three, and the
        // last copy still carries the invoice number.
        reg->action(QStringLiteral("mniCopyRow"))->trigger();
        reg->action(QStringLiteral("mniCopyRow"))->trigger();
        QCOMPARE(c.lines().recordCount(), 3);
        QCOMPARE(c.lines().value(2, QStringLiteral("SisInvNo")).toString(), QStringLiteral("04412345"));
        // After copying, the lines grid remains in edit.
        QVERIFY(reg->linesGrid()->isEditing());
        Q_EMIT c.currentChanged();
        QCoreApplication::processEvents();
        test::screenshot(main, QStringLiteral("signinvoice-register-edit.png"));
        QVERIFY(reg->action(QStringLiteral("btnSave"))->isEnabled());
        // Saving through the toolbar action rather than the controller exercises the form's own
        // path; afterwards the record leaves edit and keeps its three lines.
        reg->action(QStringLiteral("btnSave"))->trigger();
        QVERIFY(!c.isEditing());
        QCOMPARE(c.lines().recordCount(), 3);
        QCoreApplication::processEvents();
        test::screenshot(main, QStringLiteral("signinvoice-register.png"));

        // The register's find opens the sign-off search in a tab of its own.
        reg->find();
        QCOMPARE(tabText(main), QStringLiteral("查询发票签收记录"));
        auto* search = main->tabs()->currentWidget()->findChild<forms::SearchForm*>();
        QVERIFY(search && search->linesGrid());
        search->findChild<QDateEdit*>(QStringLiteral("edtBDate"))->setDate(QDate::currentDate().addYears(-2));
        search->find();
        // Again twelve demo dispatches plus the one saved here.
        QCOMPARE(search->controller().results().recordCount(), 13);
        // the dispatch just saved is the last; its three invoices below it
        search->grid()->setCurrent(12);
        QCoreApplication::processEvents();
        QCOMPARE(search->controller().lines().recordCount(), 3);
        test::screenshot(main, QStringLiteral("signinvoice-search.png"));
        QVERIFY2(app.messages.shown().isEmpty(), qPrintable(app.messages.lastText()));
    }
};

// QTEST_MAIN creates a full application object, which the widgets under test need.
QTEST_MAIN(TestWriteOffInvoiceUi)
#include "tst_writeoff_invoice_ui.moc"
