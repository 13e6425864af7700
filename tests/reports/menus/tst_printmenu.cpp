// Print menus from DicPrint/DicPrints: entries in their order with their captions and hot
// keys, and printing an entry: its template read from the database, bound to the form's and
// the data module's datasets, prepared and shown; templates that cannot print are reported
// with the entry, its file and the reason.

#include "reports/engine/ReportDataSources.h"
#include "reports/engine/ReportTemplate.h"
#include "reports/menus/PrintMenu.h"
#include "reports/preview/ReportPreview.h"

#include "kernel/db/Database.h"
#include "kernel/db/RecordSet.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestDatabase.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QMenu>
#include <QTest>

using namespace lumeno::reports;
using lumeno::MessageIcon;
using lumeno::test::ScriptedMessages;
using lumeno::test::TestDatabase;

namespace {

// The quote list's menu is the one most tests fill; the car-use menu is print ID 1 and the cheque
// menu 9, written inline below.
constexpr int kQuoteList = 5; // the quote list's print ID
// After EmptyMenus this menu has no entries, so a TMPonChick on it builds an empty menu;
// kQuoteSearch + 100 gives a print ID whose entry must never appear in the quote list's menu.
constexpr int kQuoteSearch = 7;

// An account set whose print menus hold none of the default entries: each test writes its own.
struct EmptyMenus : TestDatabase {
    // Only DicPrints is emptied: the DicPrint rows of the menus stay, so the HotKey update in
    // automaticHotKeys still finds the quote list's row.
    EmptyMenus() { db().exec(QStringLiteral("DELETE FROM DicPrints")); }
};

// The mniID written here is the entry's number; the menu names its action "mni" plus that number,
// which captions() and PrintTemplate(chick, n) rely on. The file name defaults to empty, and the
// failure messages quote it.
void addEntry(lumeno::db::Database& db, int printId, int mniID, const QString& caption, const QString& hotkey = {},
    const QByteArray& templ = {}, const QString& file = {})
{
    db.insert(QStringLiteral("DicPrints"),
        {{"PrintID", printId}, {"mniID", mniID}, {"mniCaption", caption}, {"mniHotkey", hotkey}, {"mniFr3Name", file},
            {"mniFr3file", templ}});
}

// A quote with its amount in words and the company's name.
QByteArray quoteTemplate()
{
    // Each failure case derives from this template: half of its XML is damaged, replacing 报价列表
    // names an unknown dataset, and FloatToCnMoney fails when the word functions are off.
    ReportTemplate t;
    Band title = Band::defaults(BandType::ReportTitle);
    title.height = 10;
    ReportObject company = ReportObject::defaults(ObjectKind::Text);
    company.name = QStringLiteral("Company");
    company.rect = QRectF(0, 0, 190, 8);
    company.text = QStringLiteral("[企业资料.\"CoCnName\"]");
    title.objects << company;
    Band rows = Band::defaults(BandType::MasterData);
    rows.dataset = QStringLiteral("报价列表");
    ReportObject amount = ReportObject::defaults(ObjectKind::Text);
    amount.name = QStringLiteral("Amount");
    amount.rect = QRectF(0, 0, 190, 8);
    amount.text = QStringLiteral("[报价列表.\"QuoACode\"] [FloatToCnMoney(报价列表.\"QuoMoney\")]");
    rows.objects << amount;
    t.bands << title << rows;
    return t.toXml();
}

// Two quotes whose amounts test the words: 10005.0 prints as 壹万零伍元整, with one 零 for the empty
// hundreds and tens, and 0.5 as 伍角 alone.
std::shared_ptr<MemoryDataset> quotes()
{
    return std::make_shared<MemoryDataset>(QStringList{QStringLiteral("QuoACode"), QStringLiteral("QuoMoney")},
        QList<QVariantList>{{QStringLiteral("BJ001"), 10005.0}, {QStringLiteral("BJ002"), 0.5}});
}

// Pairs each action's object name with its text, so one comparison checks the entry number and the
// caption with its & hot key together.
QStringList captions(const QMenu& menu)
{
    QStringList out;
    for (const QAction* a : menu.actions())
        out << a->objectName() + u'=' + a->text();
    return out;
}

} // namespace

class TestPrintMenu : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Entries are inserted as 3, 1, 2 to show that the menu follows mniID, not insertion order.
    void entriesInTheirOrder()
    {
        EmptyMenus t;
        addEntry(t.db(), kQuoteList, 3, QStringLiteral("报价汇总"));
        addEntry(t.db(), kQuoteList, 1, QStringLiteral("报价单"));
        addEntry(t.db(), kQuoteList, 2, QStringLiteral("报价明细"), QStringLiteral("P"));
        addEntry(t.db(), kQuoteSearch + 100, 1, QStringLiteral("别的菜单"));
        ScriptedMessages messages;
        TMPonChick chick(kQuoteList, t.db(), messages);
        QMenu menu;
        // The own hot key P is appended to the caption as " &P".
        BuildPrintMenu(chick, &menu);
        QCOMPARE(captions(menu),
            (QStringList{QStringLiteral("mni1=报价单"), QStringLiteral("mni2=报价明细 &P"), QStringLiteral("mni3=报价汇总")}));

        // Entry 2 deleted: the others keep their numbers; building again replaces the items.
        t.db().exec(QStringLiteral("DELETE FROM DicPrints WHERE PrintID = ? AND mniID = ?"), {kQuoteList, 2});
        // Built again into the same menu: the old actions must go, or five would be listed.
        BuildPrintMenu(chick, &menu);
        QCOMPARE(captions(menu), (QStringList{QStringLiteral("mni1=报价单"), QStringLiteral("mni3=报价汇总")}));

        // A menu without entries builds no actions and shows no message.
        TMPonChick empty(kQuoteSearch, t.db(), messages);
        BuildPrintMenu(empty, &menu);
        QVERIFY(menu.actions().isEmpty());
        QVERIFY(messages.shown().isEmpty());
    }

    // With HotKey set on the DicPrint row, entries without their own key get one: "Quote" takes
    // &Q, so "Quote list" moves on to &u; an own key stays " &P"; the Chinese caption gets none.
    void automaticHotKeys()
    {
        EmptyMenus t;
        t.db().exec(QStringLiteral("UPDATE DicPrint SET HotKey = 1 WHERE PrintID = ?"), {kQuoteList});
        addEntry(t.db(), kQuoteList, 1, QStringLiteral("Quote"));
        addEntry(t.db(), kQuoteList, 2, QStringLiteral("Quote list"));
        addEntry(t.db(), kQuoteList, 3, QStringLiteral("报价明细"), QStringLiteral("P"));
        addEntry(t.db(), kQuoteList, 4, QStringLiteral("报价单"));
        ScriptedMessages messages;
        TMPonChick chick(kQuoteList, t.db(), messages);
        QMenu menu;
        BuildPrintMenu(chick, &menu);
        QCOMPARE(captions(menu),
            (QStringList{QStringLiteral("mni1=&Quote"), QStringLiteral("mni2=Q&uote list"), QStringLiteral("mni3=报价明细 &P"),
                QStringLiteral("mni4=报价单")}));
    }

    void printsFromTheMenu()
    {
        EmptyMenus t;
        addEntry(t.db(), kQuoteList, 1, QStringLiteral("报价单"), {}, quoteTemplate(), QStringLiteral("报价单.lrx"));
        lumeno::db::RecordSet company(t.db());
        company.setQuery(QStringLiteral("SELECT * FROM DicComp"));
        company.open();
        // The data module's datasets are shared; the form publishes its own list beside them.
        ReportDataSources shared;
        shared.publish(QStringLiteral("企业资料"), company);
        ReportDataSources form;
        form.publish(QStringLiteral("报价列表"), quotes());

        ScriptedMessages messages;
        TMPonChick chick(kQuoteList, t.db(), messages);
        chick.setFormDatasets(&form);
        chick.setSharedDatasets(&shared);
        QList<PreparedReport> shown;
        // With a handler the prepared report is handed over instead of a preview window opening.
        chick.setPreviewHandler([&shown](PreparedReport r) { shown << std::move(r); });
        QMenu menu;
        BuildPrintMenu(chick, &menu);
        menu.actions().first()->trigger();
        QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.lastText()));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].title, QStringLiteral("报价单"));
        // The company name comes from the DicComp row the test database brings.
        QCOMPARE(shown[0].pages[0].texts(QStringLiteral("Company")), QStringList{QStringLiteral("青岚机电设备有限公司")});
        QCOMPARE(shown[0].pages[0].texts(QStringLiteral("Amount")),
            (QStringList{QStringLiteral("BJ001 壹万零伍元整"), QStringLiteral("BJ002 伍角")}));

        // The form's dataset of a name wins over the data module's.
        form.publish(QStringLiteral("企业资料"),
            std::make_shared<MemoryDataset>(
                QStringList{QStringLiteral("CoCnName")}, QList<QVariantList>{{QStringLiteral("本表的企业")}}));
        // PrintTemplate prints an entry by its number directly, without a menu action.
        QVERIFY(PrintTemplate(chick, 1));
        QCOMPARE(shown[1].pages[0].texts(QStringLiteral("Company")), QStringList{QStringLiteral("本表的企业")});

        // Without a handler the preview window opens, owned by nobody here, and closes itself.
        chick.setPreviewHandler({});
        // With the handler cleared a PreviewWindow opens at top level; it is found by scanning the
        // top-level widgets and deletes itself on close, so closing it here frees it.
        QVERIFY(PrintTemplate(chick, 1));
        PreviewWindow* window = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<PreviewWindow*>(w))
                window = p;
        QVERIFY(window);
        QCOMPARE(window->preview()->pageCount(), 1);
        QVERIFY(window->testAttribute(Qt::WA_DeleteOnClose));
        window->close();
    }

    // The car-use register's menu as a new account set ships it, printed from the register's
    // own record set: the list report on its rows, with the company of the data module.
    void theShippedEntryPrintsTheRegister()
    {
        TestDatabase t;
        // Forty cars, the i-th dated 2026-01-01 plus i days with code DYC and i padded to seven
        // digits; fuel costs 100.5 × i sum to 100.5 × 820 = 82,410.00, the total checked at 877.
        for (int i = 1; i <= 40; ++i) {
            t.db().insert(QStringLiteral("TPrivateCar"),
                {{"PCarCode", QStringLiteral("DYC%1").arg(i, 7, 10, QChar(u'0'))}, {"PCarDate", QDate(2026, 1, 1).addDays(i)},
                    {"PCarMaker", "Admin"}, {"PCarType", "公务用车"}, {"PCarDept", "销售部"}, {"PCarDestination", "苏州"},
                    {"PCarFuelCosts", 100.5 * i}, {"PCarRoadToll", 20.0}});
        }
        lumeno::db::RecordSet cars(t.db()), company(t.db()), operatorRecord(t.db());
        // Newest first, so DYC0000040 heads page one: the report keeps the record set's order
        // rather than sorting again.
        cars.setQuery(
            QStringLiteral("SELECT * FROM TPrivateCar WHERE PCarMaker = ? ORDER BY PCarDate DESC"), {QStringLiteral("Admin")});
        company.setQuery(QStringLiteral("SELECT * FROM DicComp"));
        operatorRecord.setQuery(
            QStringLiteral("SELECT OperatorName FROM DicOperator WHERE OperatorName = ?"), {QStringLiteral("Admin")});
        for (lumeno::db::RecordSet* rs : {&cars, &company, &operatorRecord})
            rs->open();
        ReportDataSources shared, form;
        shared.publish(QStringLiteral("企业资料"), company);
        shared.publish(QStringLiteral("操作员资料"), operatorRecord);
        form.publish(QStringLiteral("用车登记表"), cars);

        ScriptedMessages messages;
        // Print ID 1 is the car-use menu; this TestDatabase keeps the entries a new account set
        // ships, so its one entry mni1 is the shipped template.
        TMPonChick chick(1, t.db(), messages);
        chick.setFormDatasets(&form);
        chick.setSharedDatasets(&shared);
        QList<PreparedReport> shown;
        chick.setPreviewHandler([&shown](PreparedReport r) { shown << std::move(r); });
        QMenu menu;
        BuildPrintMenu(chick, &menu);
        QCOMPARE(captions(menu), QStringList{QStringLiteral("mni1=用车登记表")});
        menu.actions().first()->trigger();
        QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.lastText()));
        QCOMPARE(shown.size(), 1);
        const PreparedReport& r = shown[0];
        QVERIFY2(r.warnings.isEmpty(), qPrintable(r.warnings.join(u'\n')));
        // Forty rows run onto a second page, where the sum and the count footer appear.
        QCOMPARE(r.pageCount(), 2);
        QCOMPARE(r.pages[0].texts(QStringLiteral("PCarCode")).first(), QStringLiteral("DYC0000040")); // as the form sorts
        QCOMPARE(r.pages[1].texts(QStringLiteral("SumPCarFuelCosts")), QStringList{QStringLiteral("82,410.00")});
        QCOMPARE(r.pages[1].texts(QStringLiteral("SumLabel")), QStringList{QStringLiteral("合计 40 条")});

        // LUMENO_SCREENSHOTS set to a folder: the preview of it is saved there.
        const QString folder = qEnvironmentVariable("LUMENO_SCREENSHOTS");
        // The window lives on the stack, so it closes when the block ends; nothing is saved
        // without the variable.
        if (!folder.isEmpty()) {
            PreviewWindow window(r, messages);
            window.resize(1100, 760);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.grab().save(QDir(folder).filePath(QStringLiteral("print-preview-car-use.png")));
        }
    }

    // One print menu serves several places: each offers the entries whose datasets it
    // publishes. An entry of the current record (the cheque papers) prints the cheque the
    // register shows, one paper, or asks for one to be chosen; the list entry prints them all.
    void currentRecordAndOfferedEntries()
    {
        // Three cheques PJ1 to PJ3 whose payees end in 1, 2 and 3.
        TestDatabase t;
        for (int i = 1; i <= 3; ++i)
            t.db().insert(QStringLiteral("TCheck"),
                {{"PjACode", QStringLiteral("PJ%1").arg(i)}, {"PjDate", QDate(2026, 12, i)}, {"PjMoney", 1000.0 * i},
                    {"PjSkComp", QStringLiteral("收款单位%1").arg(i)}, {"PjUse", "货款"}});
        lumeno::db::RecordSet cheques(t.db());
        cheques.setQuery(QStringLiteral("SELECT * FROM TCheck ORDER BY PjID"));
        cheques.open();
        int current = 1;
        ReportDataSources form, shown;
        form.publish(QStringLiteral("票据列表"), cheques);
        // The same record set seen one row at a time: the lambda's value picks the row, so current
        // = 1 gives the second cheque, payee 收款单位2.
        shown.publish(QStringLiteral("票据列表"), std::make_shared<CurrentRowDataset>(cheques, [&current] { return current; }));
        lumeno::db::RecordSet company(t.db()), operatorRecord(t.db());
        company.setQuery(QStringLiteral("SELECT * FROM DicComp"));
        operatorRecord.setQuery(
            QStringLiteral("SELECT OperatorName FROM DicOperator WHERE OperatorName = ?"), {QStringLiteral("Admin")});
        company.open();
        operatorRecord.open();
        ReportDataSources shared;
        shared.publish(QStringLiteral("企业资料"), company);
        shared.publish(QStringLiteral("操作员资料"), operatorRecord);
        ScriptedMessages messages;
        // Menu 9 holds the shipped cheque entries: two current-record papers and the list.
        TMPonChick chick(9, t.db(), messages);
        chick.setFormDatasets(&form);
        chick.setSharedDatasets(&shared);
        // The current-record entries bind to these datasets; the list entry keeps reading the
        // form's full set.
        chick.setCurrentDatasets(&shown);
        QList<PreparedReport> previews;
        chick.setPreviewHandler([&previews](PreparedReport r) { previews << std::move(r); });
        QMenu menu;
        BuildPrintMenu(chick, &menu);
        // the search results' entry reads a dataset the register does not publish
        QCOMPARE(captions(menu), (QStringList{"mni1=转账支票（套打）", "mni2=转账支票（白纸）", "mni3=票据打印登记表"}));

        QVERIFY(PrintTemplate(chick, 1));
        QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.lastText()));
        QCOMPARE(previews.last().pageCount(), 1);
        const QString all = previews.last().pages[0].texts(QStringLiteral("Payee")).join(u' ')
            + previews.last().pages[0].texts(QStringLiteral("StubPayee")).join(u' ');
        QVERIFY2(all.contains(QStringLiteral("收款单位2")) && !all.contains(QStringLiteral("收款单位1")), qPrintable(all));
        // Entry 3 reads the form's 票据列表 and so gets all three cheques.
        QVERIFY2(PrintTemplate(chick, 3), qPrintable(messages.lastText())); // the list: every cheque
        QVERIFY(previews.last().pageCount() >= 1);

        // With no row chosen the current-record entry refuses before preparing anything: no
        // preview is added and the message asks for a record.
        current = -1; // the cheque chosen is no longer shown
        const int before = int(previews.size());
        QVERIFY(!PrintTemplate(chick, 1));
        QCOMPARE(previews.size(), before);
        QCOMPARE(messages.lastText(), QStringLiteral("请先在列表中选择要打印的记录。"));

        // Without a record of its own shown (a search list), the current-record entries are not offered.
        TMPonChick listOnly(9, t.db(), messages);
        listOnly.setFormDatasets(&form);
        BuildPrintMenu(listOnly, &menu);
        QCOMPARE(captions(menu), QStringList{"mni3=票据打印登记表"});

        // The partners' shared menu: the client list offers the client report only, a supplier
        // dialog the supplier report only.
        for (const QString& dataset : {QStringLiteral("客户明细表"), QStringLiteral("供应商明细表")}) {
            ReportDataSources partners;
            partners.publish(dataset, cheques);
            TMPonChick place(3, t.db(), messages);
            place.setFormDatasets(&partners);
            BuildPrintMenu(place, &menu);
            QCOMPARE(menu.actions().size(), 1);
            QCOMPARE(menu.actions().first()->text(), dataset);
        }
    }

    // Each row gives the stored template, whether word functions are offered, the entry printed
    // and a part of the expected message.
    void failuresNameTheTemplate_data()
    {
        QTest::addColumn<QByteArray>("templ");
        QTest::addColumn<bool>("words");
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("reason");
        const QByteArray good = quoteTemplate();
        QTest::newRow("no template loaded") << QByteArray() << true << 1
                                            << "报表“报价单”（报价单.lrx）无法打印：还没有装入报表模板";
        QTest::newRow("damaged") << good.left(good.size() / 2) << true << 1 << "已损坏";
        QTest::newRow("another format") << QByteArray("<?xml version=\"1.0\"?><Workbook/>") << true << 1 << "不是报表模板";
        QTest::newRow("unknown dataset") << QByteArray(good).replace("报价列表", "不存在的表") << true << 1
                                         << "数据集“不存在的表”不存在";
        QTest::newRow("words not offered") << good << false << 1 << "未知的函数“FloatToCnMoney”";
        // Entry 9 does not exist, so the message names the menu and the number instead of a
        // template.
        QTest::newRow("entry gone") << good << true << 9 << "打印菜单 5 中没有第 9 项报表";
    }
    void failuresNameTheTemplate()
    {
        QFETCH(QByteArray, templ);
        QFETCH(bool, words);
        QFETCH(int, entry);
        QFETCH(QString, reason);
        EmptyMenus t;
        addEntry(t.db(), kQuoteList, 1, QStringLiteral("报价单"), {}, templ, QStringLiteral("报价单.lrx"));
        ReportDataSources form;
        form.publish(QStringLiteral("报价列表"), quotes());
        form.publish(QStringLiteral("企业资料"),
            std::make_shared<MemoryDataset>(
                QStringList{QStringLiteral("CoCnName")}, QList<QVariantList>{{QStringLiteral("甲")}}));
        ScriptedMessages messages;
        TMPonChick chick(kQuoteList, t.db(), messages);
        chick.setFormDatasets(&form);
        // Only the "words not offered" row turns them off, making FloatToCnMoney unknown.
        chick.setWordFunctions(words);
        int previews = 0;
        chick.setPreviewHandler([&previews](PreparedReport) { ++previews; });
        QVERIFY(!PrintTemplate(chick, entry));
        QCOMPARE(previews, 0);
        // Each failure shows exactly one error box and prepares nothing.
        QCOMPARE(messages.shown().size(), 1);
        QCOMPARE(messages.shown()[0].icon, MessageIcon::Error);
        QCOMPARE(messages.shown()[0].title, QStringLiteral("错误"));
        QVERIFY2(messages.lastText().contains(reason), qPrintable(messages.lastText()));
        // Only an existing entry can be named with its caption and file.
        if (entry == 1)
            QVERIFY(messages.lastText().startsWith(QStringLiteral("报表“报价单”（报价单.lrx）无法打印：")));
    }

    void itemsThatAreNotEntries()
    {
        // Content::Schema is passed to the test database here, as this test reads no menu entries.
        TestDatabase t(TestDatabase::Content::Schema);
        ScriptedMessages messages;
        TMPonChick chick(kQuoteList, t.db(), messages);
        // An action whose object name is not "mni" plus a number is not a menu entry;
        // PrintTemplate refuses it and names its text in the message.
        QAction stray(QStringLiteral("别的"));
        stray.setObjectName(QStringLiteral("actOther"));
        QVERIFY(!PrintTemplate(chick, &stray));
        QVERIFY(messages.lastText().contains(QStringLiteral("别的")));
    }
};

QTEST_MAIN(TestPrintMenu)
#include "tst_printmenu.moc"
