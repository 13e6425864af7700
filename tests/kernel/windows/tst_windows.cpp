// The kernel's windows driven without a screen: the log window's search, delete and clear;
// the bill settings' edit and save with its name check; the operator pages' states.

#include "kernel/authority/OperatorManager.h"
#include "kernel/db/Query.h"
#include "kernel/db/RecordSet.h"
#include "kernel/exchange/ImportExcel.h"
#include "kernel/grid/DataGrid.h"
#include "kernel/session/Session.h"
#include "kernel/windows/BillSetWindow.h"
#include "kernel/windows/DateFilterEdit.h"
#include "kernel/windows/ImportWindow.h"
#include "kernel/windows/LogWindow.h"
#include "kernel/windows/OperatorMngWindow.h"
#include "kernel/windows/PrintGrid.h"
#include "tests/kernel/exchange/OpenPyxl.h"
#include "tests/support/Screenshot.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestDatabase.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace lumeno;
using namespace lumeno::windows;
using lumeno::test::ScriptedMessages;
using lumeno::test::TestDatabase;

namespace {

// Each test builds its own fixture: a test database, a session signed in as Admin, scripted
// answers to message boxes, and a rights callback that records in `checked` every code asked with
// logging on and refuses exactly the codes put in `refused`.
struct Fixture {
    TestDatabase t;
    Session session;
    ScriptedMessages messages;
    QStringList refused;
    QStringList checked;
    // `context` is declared after the database, session, messages and both lists, so they are
    // constructed before it takes them; the lambda holds `this`, so it reads `refused` as the test
    // changes it later.
    WindowContext context{t.db(), session, messages, [this](const QString& code, bool logged) {
                              if (logged)
                                  checked << code;
                              return refused.contains(code);
                          }};
    Fixture()
    {
        session.CurOperatorName = QStringLiteral("Admin");
        session.CurOperatorCode = QStringLiteral("0001");
        // Tests that need a fixed business date overwrite this after construction.
        session.YeWuDate = QDateTime::currentDateTime();
    }
    void log(const char* code, const char* name, const QDateTime& when)
    {
        // The operator code and department are fixed; the name comes in as UTF-8 so Chinese names
        // can be passed as plain literals.
        t.db().insert(QStringLiteral("SysLog"),
            {{"LogDate", when}, {"LogOCode", "0001"}, {"LogOName", QString::fromUtf8(name)}, {"LogODept", "总经理室"},
                {"LogACode", QString::fromLatin1(code)}});
    }
};

} // namespace

class TestWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void logWindowSearchDeleteClear()
    {
        Fixture f;
        // Two rows on 1 May, the second at 23:59:59, and one on 2 May: a search from 1 May to 1
        // May must find both early and late rows, so the end date covers the whole day.
        f.log("S01M01", "Admin", QDateTime(QDate(2026, 5, 1), QTime(8, 0)));
        f.log("S01M02", "Admin", QDateTime(QDate(2026, 5, 1), QTime(23, 59, 59)));
        f.log("S01M03", "王工", QDateTime(QDate(2026, 5, 2), QTime(9, 0)));
        LogWindow window(f.context);
        // Nothing is queried until the first search.
        QCOMPARE(window.rows().isOpen(), false); // opens empty
        window.dateFrom()->setDate(QDate(2026, 5, 1));
        window.dateTo()->setDate(QDate(2026, 5, 1));
        QVERIFY(window.find());
        QCOMPARE(window.rows().recordCount(), 2); // the whole day
        QCOMPARE(window.countLabel()->text(), QStringLiteral("记录总数：2"));
        // The row shows the authority name looked up for its code, not only the code.
        QCOMPARE(window.rows().value(0, QStringLiteral("AuthorityName")).toString(), QStringLiteral("修改我的登录密码"));
        // The printed page carries the given title and the grid's column headers.
        const QString html = gridPrintHtml(*window.grid(), QStringLiteral("操作日志查询结果"));
        QVERIFY(html.contains(QStringLiteral("操作日志查询结果")) && html.contains(QStringLiteral("权限名称")));

        window.grid()->setCurrent(0);
        f.messages.answer(MessageButton::Ok);
        // The Ok queued above answers the delete confirmation.
        QVERIFY(window.removeRow());
        QCOMPARE(window.rows().recordCount(), 1);
        f.messages.answer(MessageButton::Cancel);
        // Cancel on the confirmation makes clear return false; its right was still checked and
        // logged, as the list below shows.
        QVERIFY(!window.clear());
        f.messages.answer(MessageButton::Ok);
        QVERIFY(window.clear());
        // Every command made its logged check first, in order.
        QCOMPARE(f.checked, (QStringList{"S01M05E01", "S01M05E02", "S01M05E03", "S01M05E03", "S01M05E01"}));
        // Two rows were left, one found and one from 2 May outside the search; both are gone, so
        // clear empties the whole log rather than the found rows.
        QCOMPARE(f.t.db().scalar(QStringLiteral("SELECT count(*) FROM SysLog")).toInt(), 0);

        // This refusal makes the window built next come up with its print action disabled.
        f.refused << QStringLiteral("S01M05E05");
        LogWindow restricted(f.context);
        QVERIFY(!restricted.printAction()->isEnabled());
    }

    // The text logged with a row (the statement run in the SQL console) is shown for the
    // current row, and follows it.
    void logWindowShowsTheLoggedStatement()
    {
        Fixture f;
        const QDateTime when(QDate(2026, 5, 1), QTime(8, 0));
        f.log("S01M01", "Admin", when);
        const QString statement = QStringLiteral("DELETE FROM TClient\nWHERE ClientCode = 'C1'");
        // A second row a minute later carries a multi-line statement in LogRemark.
        f.t.db().insert(QStringLiteral("SysLog"),
            {{"LogDate", when.addSecs(60)}, {"LogOCode", "0001"}, {"LogOName", "Admin"}, {"LogACode", "S01M05F"},
                {"LogRemark", statement}});
        LogWindow window(f.context);
        QVERIFY(window.find());
        QCOMPARE(window.rows().recordCount(), 2);
        // The test does not rely on row order; it finds the console row by its code.
        const int consoleRow = window.rows().value(0, QStringLiteral("LogACode")).toString() == u"S01M05F" ? 0 : 1;
        window.grid()->setCurrent(consoleRow);
        QCOMPARE(window.remark()->toPlainText(), statement);
        QVERIFY(window.remark()->isReadOnly());
        window.grid()->setCurrent(1 - consoleRow);
        // Moving to a row without a remark empties the box instead of keeping the previous text.
        QCOMPARE(window.remark()->toPlainText(), QString());
        window.grid()->setCurrent(consoleRow);
        f.messages.answer(MessageButton::Ok);
        QVERIFY(window.removeRow()); // the row shown after the delete has no text
        QCOMPARE(window.remark()->toPlainText(), QString());
    }

    // "删除 &D" deletes the row the user sees as current, then shows again what the last search
    // found; filters edited since that search change nothing.
    void logDeleteKeepsTheLastSearch()
    {
        Fixture f;
        const QDateTime when(QDate(2026, 5, 1), QTime(8, 0));
        // Four rows, two per operator, so each operator filter finds two.
        f.log("S01M01", "Admin", when);
        f.log("S01M02", "Admin", when.addSecs(60));
        f.log("S01M03", "王工", when.addSecs(120));
        f.log("S01M03", "王工", when.addSecs(180));
        LogWindow window(f.context);
        window.operatorName()->setCurrentText(QStringLiteral("Admin"));
        QVERIFY(window.find());
        QCOMPARE(window.rows().recordCount(), 2);
        window.operatorName()->setCurrentText(QStringLiteral("王工")); // edited, not searched
        window.grid()->setCurrent(1);
        // The id is taken before the delete so the table can be checked for exactly this row.
        const qlonglong chosen = window.rows().value(1, QStringLiteral("LogID")).toLongLong();
        f.messages.answer(MessageButton::Ok);
        QVERIFY(window.removeRow());
        QCOMPARE(f.t.db().scalar(QStringLiteral("SELECT count(*) FROM SysLog WHERE LogID = ?"), {chosen}).toInt(), 0);
        // The list is refreshed with the last search, Admin, not with the edited filter: one Admin
        // row is left.
        QCOMPARE(window.rows().recordCount(), 1);
        QCOMPARE(window.rows().value(0, QStringLiteral("LogOName")).toString(), QStringLiteral("Admin"));
        QCOMPARE(window.countLabel()->text(), QStringLiteral("记录总数：1"));
        // Only the chosen row of the four was deleted.
        QCOMPARE(f.t.db().scalar(QStringLiteral("SELECT count(*) FROM SysLog")).toInt(), 3);
    }

    // The authority names are offered in the drop-down itself: a name one command carries also
    // gives its code; a name several carry searches by the name.
    void logAuthorityNamesToChooseFrom_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("found");
        // A name carried by one command fills the code field with that command's code, and the
        // search finds its single row.
        QTest::newRow("one command") << "修改我的登录密码"
                                     << "S01M01" << 1;
        // Two commands carry this name: the code is emptied and the search by name finds both
        // rows.
        QTest::newRow("several commands") << "新建"
                                          << "" << 2;
        // An empty name empties the code too, and the search finds all four rows.
        QTest::newRow("none") << ""
                              << "" << 4;
    }
    void logAuthorityNamesToChooseFrom()
    {
        QFETCH(QString, name);
        QFETCH(QString, code);
        QFETCH(int, found);
        Fixture f;
        const QDateTime when(QDate(2026, 5, 1), QTime(8, 0));
        f.log("S01M01", "Admin", when);
        f.log("S01M02", "Admin", when);
        f.log("S03B01B02", "Admin", when); // 新建 (goods)
        f.log("S03B02B02", "Admin", when); // 新建 (clients)
        LogWindow window(f.context);
        QComboBox* names = window.authorityName();
        // The first item is empty, so no name can be chosen.
        QCOMPARE(names->itemText(0), QString());
        // Above zero: the name is a real item, not the empty first one.
        QVERIFY(names->findText(QStringLiteral("修改我的登录密码")) > 0);
        QStringList items;
        for (int i = 0; i < names->count(); ++i)
            items << names->itemText(i);
        QCOMPARE(items.count(QStringLiteral("新建")), 1); // each name once
        // A code left from an earlier choice; each case expects it replaced or emptied, never
        // kept.
        window.authorityCode()->setText(QStringLiteral("S01M02")); // an earlier choice
        window.chooseAuthorityName(name);
        QCOMPARE(window.authorityCode()->text(), code);
        QVERIFY(window.find());
        QCOMPARE(window.rows().recordCount(), found);
    }

    // Empty date filters mean no limit; their calendars open at the business date; a typed date
    // takes, and a wrong one is refused before the search.
    void logDateFilters()
    {
        Fixture f;
        // The calendars open at this date when no date is chosen.
        f.session.YeWuDate = QDateTime(QDate(2026, 5, 2), QTime(10, 0));
        f.log("S01M01", "Admin", QDateTime(QDate(2026, 5, 1), QTime(23, 0)));
        f.log("S01M02", "Admin", QDateTime(QDate(2026, 5, 2), QTime(9, 0)));
        LogWindow window(f.context);
        window.show();
        DateFilterEdit* from = window.dateFrom();
        // An empty filter gives an invalid date, which means no limit.
        QVERIFY(from->isEmpty() && !from->date().isValid());
        from->openCalendar();
        QCOMPARE(from->calendar()->yearShown(), 2026);
        QCOMPARE(from->calendar()->monthShown(), 5);
        QCOMPARE(from->calendar()->selectedDate(), QDate(2026, 5, 2));
        from->calendar()->setSelectedDate(QDate(2026, 5, 2));
        // Emitted as a click in the calendar would; the popup closes and the date is taken into
        // the field.
        Q_EMIT from->calendar()->activated(QDate(2026, 5, 2));
        QVERIFY(!from->popup()->isVisible());
        QCOMPARE(from->date(), QDate(2026, 5, 2));
        QVERIFY(window.find());
        // From 2 May with no end date: only the 09:00 row on 2 May.
        QCOMPARE(window.rows().recordCount(), 1);

        from->clear();
        // The to-date is typed key by key, as a user would, with the from-date cleared.
        QTest::keyClicks(window.dateTo()->lineEdit(), QStringLiteral("2026-05-01"));
        QCOMPARE(window.dateTo()->date(), QDate(2026, 5, 1));
        QVERIFY(window.find());
        QCOMPARE(window.rows().recordCount(), 1);
        // Up to 1 May finds only the 23:00 row of that day.
        QCOMPARE(window.rows().value(0, QStringLiteral("LogACode")).toString(), QStringLiteral("S01M01"));
        // A chosen date opens the calendar at that date.
        window.dateTo()->openCalendar();
        QCOMPARE(window.dateTo()->calendar()->selectedDate(), QDate(2026, 5, 1));
        // Closed before the next step so the popup does not stay open over the window.
        window.dateTo()->popup()->hide();

        window.dateTo()->lineEdit()->setText(QStringLiteral("2026-13-01"));
        // Month 13 is refused before searching: find returns false, a message is shown and the
        // previous result stays.
        QVERIFY(!window.find());
        QCOMPARE(f.messages.lastText(), QStringLiteral("请按“年-月-日”输入正确的日期，或留空！"));
        QCOMPARE(window.rows().recordCount(), 1); // the list stays as it was
    }

    void typedDatesInTheirForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        // Empty or blank text and impossible dates both parse to a null QDate, so parse alone
        // cannot tell an empty filter from a wrong one.
        QTest::newRow("empty") << "" << QDate();
        QTest::newRow("blanks") << "  " << QDate();
        QTest::newRow("dashes") << "2026-05-01" << QDate(2026, 5, 1);
        // Unpadded months and days, eight digits without separators, and slashes are all accepted.
        QTest::newRow("short") << "2026-5-1" << QDate(2026, 5, 1);
        QTest::newRow("digits") << "20260501" << QDate(2026, 5, 1);
        QTest::newRow("slashes") << "2026/5/1" << QDate(2026, 5, 1);
        QTest::newRow("no such day") << "2026-02-30" << QDate();
        QTest::newRow("words") << "yesterday" << QDate();
    }
    void typedDatesInTheirForms()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QCOMPARE(DateFilterEdit::parse(text), date);
    }

    void billSettingsEditAndSave()
    {
        Fixture f;
        BillSetWindow window(f.context);
        // The window opens read-only: edit is available, save is not.
        QVERIFY(window.editAction()->isEnabled());
        QVERIFY(!window.saveAction()->isEnabled());
        QVERIFY(window.rules().isReadOnly());
        window.edit();
        QVERIFY(window.isEditing() && !window.rules().isReadOnly());
        // The row of bill 2 is located by its id, not assumed at a position.
        const int row = window.rules().locate(QStringLiteral("BillID"), 2);
        window.rules().setValue(row, QStringLiteral("BillTableName"), QStringLiteral("TNoSuchTable"));
        // An unknown table name stops the save, and the message names the table.
        QVERIFY(!window.save());
        QVERIFY(f.messages.lastText().contains(QStringLiteral("TNoSuchTable")));
        window.rules().setValue(row, QStringLiteral("BillTableName"), QStringLiteral("TQuo"));
        window.rules().setValue(row, QStringLiteral("BillPrefix2"), QStringLiteral("BQ"));
        // With a known table the save succeeds, leaves edit mode and writes the new prefix to
        // DicBill.
        QVERIFY(window.save());
        QVERIFY(!window.isEditing());
        QCOMPARE(
            f.t.db().scalar(QStringLiteral("SELECT BillPrefix2 FROM DicBill WHERE BillID = 2")).toString(), QStringLiteral("BQ"));
    }

    void operatorPagesFollowTheirStates()
    {
        Fixture f;
        OperatorMngWindow window(f.context);
        OperatorPage* page = window.operators();
        // Browsing state: new is enabled, save is not, the fields are read-only and show the first
        // operator.
        QVERIFY(page->action(QStringLiteral("btnNew"))->isEnabled());
        QVERIFY(!page->action(QStringLiteral("btnSave"))->isEnabled());
        QVERIFY(page->field(QStringLiteral("OperatorName"))->isReadOnly());
        QCOMPARE(page->field(QStringLiteral("OperatorName"))->text(), QStringLiteral("Admin"));
        // The password box is empty even for an existing operator.
        QVERIFY(page->passwordEdit()->text().isEmpty()); // never shown
        QVERIFY(!page->clearPasswordBox()->isEnabled());
        // New switches to editing: the code becomes editable, the clear-password box is enabled,
        // and save and new swap their states.
        page->action(QStringLiteral("btnNew"))->trigger();
        QVERIFY(page->manager().isEditing());
        QVERIFY(!page->field(QStringLiteral("OperatorCode"))->isReadOnly());
        QVERIFY(page->clearPasswordBox()->isEnabled());
        // A fixed size gives the screenshot a stable layout.
        window.resize(1100, 700);
        lumeno::test::screenshot(&window, QStringLiteral("operator-management.png"));
        QVERIFY(page->action(QStringLiteral("btnSave"))->isEnabled());
        QVERIFY(!page->action(QStringLiteral("btnNew"))->isEnabled());
        QTest::keyClicks(page->field(QStringLiteral("OperatorCode")), QStringLiteral("0200"));
        QTest::keyClicks(page->field(QStringLiteral("OperatorName")), QStringLiteral("Newcomer"));
        // Selecting all rights before saving.
        page->action(QStringLiteral("mniSelectAll"))->trigger();
        page->action(QStringLiteral("btnSave"))->trigger();
        QCOMPARE(f.messages.lastText(), QStringLiteral("恭喜您，系统成功保存操作员及其权限！"));
        // The new operator gets one row with Authoritied above 1 for each row of DicAuthority.
        QCOMPARE(f.t.db()
                     .scalar(QStringLiteral("SELECT count(*) FROM DicAuthoritys WHERE UserCode = ? AND Authoritied > 1"),
                         {QStringLiteral("0200")})
                     .toInt(),
            f.t.db().scalar(QStringLiteral("SELECT count(*) FROM DicAuthority")).toInt());
        // The first logged right check of this window is S01M03A01.
        QCOMPARE(f.checked.first(), QStringLiteral("S01M03A01"));
    }

    // Names are unique within their type: an operator may be named like a role, not like
    // another operator, and the other way round.
    void duplicateNamesAreRefusedWithinTheirType_data()
    {
        QTest::addColumn<bool>("roles");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("saved");
        QTest::newRow("operator named like an operator") << false << "Admin" << false;
        // Blanks around the name are trimmed before comparing, so " Admin " clashes with Admin;
        // the message quotes the trimmed name.
        QTest::newRow("with blanks around") << false << " Admin " << false;
        // Operators and roles are stored together in DicOperator, yet names are compared only
        // within one type.
        QTest::newRow("operator named like a role") << false << "系统管理员" << true;
        QTest::newRow("role named like a role") << true << "系统管理员" << false;
        QTest::newRow("role named like an operator") << true << "Admin" << true;
    }
    void duplicateNamesAreRefusedWithinTheirType()
    {
        QFETCH(bool, roles);
        QFETCH(QString, name);
        QFETCH(bool, saved);
        Fixture f;
        OperatorMngWindow window(f.context);
        OperatorPage* page = roles ? window.roles() : window.operators();
        // Both pages write to DicOperator, so one count serves roles and operators.
        const int before = f.t.db().scalar(QStringLiteral("SELECT count(*) FROM DicOperator")).toInt();
        page->action(QStringLiteral("btnNew"))->trigger();
        QTest::keyClicks(page->field(QStringLiteral("OperatorCode")), QStringLiteral("0300"));
        // As typed (the key clicks of the test cannot type Chinese).
        page->field(QStringLiteral("OperatorName"))->setText(name);
        // setText does not emit textEdited, so the signal is sent by hand as typing would.
        Q_EMIT page->field(QStringLiteral("OperatorName"))->textEdited(name);
        QCOMPARE(page->save(), saved);
        QCOMPARE(f.t.db().scalar(QStringLiteral("SELECT count(*) FROM DicOperator")).toInt(), before + (saved ? 1 : 0));
        if (!saved) {
            const QString who = roles ? QStringLiteral("角色") : QStringLiteral("操作员");
            QCOMPARE(f.messages.lastText(),
                QStringLiteral("已存在名称为“%1”的%2，%2名称不能重复，请重新输入！").arg(name.trimmed(), who));
            // A refused save stays in editing so the user can correct the name.
            QVERIFY(page->manager().isEditing()); // the typing is kept
        }
        // The record being edited does not clash with itself.
        if (saved) {
            // Editing the saved record and saving it unchanged must not count its own name as a
            // clash.
            page->action(QStringLiteral("btnEdit"))->trigger();
            QVERIFY(page->save());
        }
    }

    // Types go into the trees their rows name: each tree's editor right is checked (and logged)
    // before anything is written, and one refusal writes nothing.
    void typesAreImportedWithTheirEditorsRights_data()
    {
        QTest::addColumn<QStringList>("refused");
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<int>("imported");
        // The goods tree's right is checked before the clients' tree's right.
        const QStringList both{"S02M01A01", "S02M02A01"};
        QTest::newRow("both rights") << QStringList() << both << 3;
        // The clients' right is refused after both were checked: nothing is imported, so all
        // checks come before any write.
        QTest::newRow("no right for the clients' tree") << QStringList{"S02M02A01"} << both << 0;
        // Refusing the goods' right stops at the first check; the clients' right is never asked.
        QTest::newRow("no right for the goods' tree") << QStringList{"S02M01A01"} << QStringList{"S02M01A01"} << 0;
    }
    void typesAreImportedWithTheirEditorsRights()
    {
        QFETCH(QStringList, refused);
        QFETCH(QStringList, checked);
        QFETCH(int, imported);
        Fixture f;
        f.refused = refused;
        QTemporaryDir dir;
        const QString book = dir.filePath(QStringLiteral("types.xlsx"));
        QString error;
        // One header row and three type rows; the clients' group name has a leading blank.
        QVERIFY2(lumeno::test::writeWorkbook(book,
                     {lumeno::test::xlSheet(QStringLiteral("类别"),
                         {QJsonArray{"类别分组", "类别编号", "类别名称"}, QJsonArray{"商品", "01", "电器"},
                             QJsonArray{" 客户", "01", "大客户"}, QJsonArray{"商品", "02", "仪表"}})},
                     0, &error),
            qPrintable(error));
        auto mapping = std::make_unique<exchange::ImportMapping>(f.t.db(), 36);
        mapping->openWorkbook(book);
        mapping->mapByHeaders();
        // Group names are trimmed and listed once each, in the order first seen: two goods rows
        // give one entry.
        QCOMPARE(importedTypeGroups(*mapping), (QStringList{"商品", "客户"}));
        // The window takes ownership of the mapping; afterwards it is reached only through
        // window.mapping().
        ImportWindow window(f.context, std::move(mapping));
        const int before = f.t.db().scalar(QStringLiteral("SELECT count(*) FROM DicType")).toInt();
        // importRows returns true only when rows were written.
        QCOMPARE(window.importRows(), imported > 0);
        QCOMPARE(f.checked, checked);
        QCOMPARE(f.t.db().scalar(QStringLiteral("SELECT count(*) FROM DicType")).toInt(), before + imported);
    }

    void importWindowMapsAndImports()
    {
        Fixture f;
        auto mapping = std::make_unique<exchange::ImportMapping>(f.t.db(), 26); // employee cards
        // The workbook holds two sheets and three data rows.
        mapping->openWorkbook(QStringLiteral(LUMENO_WINDOWS_TEST_DATA "/cards.xls"));
        ImportWindow window(f.context, std::move(mapping));
        QCOMPARE(window.sheets()->count(), 2);
        QCOMPARE(window.countLabel()->text(), QStringLiteral("Excel中共有 3 条数据。"));
        QVERIFY(window.fields()->rowCount() > 0);
        // Mapping by headers after the window is built, through the window, since the local
        // pointer was moved away.
        window.mapping().mapByHeaders();
        QVERIFY(window.importRows());
        QCOMPARE(f.messages.lastText(), QStringLiteral("导入数据：3条"));
        QCOMPARE(f.t.db().scalar(QStringLiteral("SELECT count(*) FROM TEAD")).toInt(), 3);
        // With no sheet chosen the import is refused with a message and writes nothing.
        window.chooseSheet(-1);
        QVERIFY(!window.importRows());
        QCOMPARE(f.messages.lastText(), QStringLiteral("请选择对应的数据表后再试"));
    }
};

QTEST_MAIN(TestWindows)
#include "tst_windows.moc"
