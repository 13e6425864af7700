// The template manager "报表配置" without its window: the menus it lists, the toolbar's states
// in browse and edit, new entries numbered after the last, the editors, moving entries with
// their messages and the renumbering by position, deleting at once, loading a template file,
// writing back what the designer saved, and Test without the Chinese word functions.

#include "reports/engine/ReportDataSources.h"
#include "reports/engine/ReportTemplate.h"
#include "reports/manager/model/TemplateManager.h"

#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"
#include "kernel/db/RecordSet.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace lumeno::reports;
using lumeno::MessageIcon;
using lumeno::test::ScriptedMessages;
using lumeno::test::TestDatabase;
using Button = TemplateManager::Button;

namespace {

constexpr int kCarUse = 1; // the car-use register's print ID, the second menu listed

void addEntry(lumeno::db::Database& db, int printId, int mniID, const QString& caption, const QString& hotkey = {},
    const QByteArray& templ = {})
{
    db.insert(QStringLiteral("DicPrints"),
        {{"PrintID", printId}, {"mniID", mniID}, {"mniCaption", caption}, {"mniHotkey", hotkey},
            {"mniFr3Name", QString(caption + QStringLiteral(".lrx"))}, {"mniFr3file", templ}});
}

// "caption=mniID" of the menu's entries as stored, in their order.
QStringList stored(lumeno::db::Database& db, int printId)
{
    lumeno::db::RecordSet rs(db);
    rs.setQuery(QStringLiteral("SELECT mniCaption, mniID FROM DicPrints WHERE PrintID = ? ORDER BY mniID, PrintsID"), {printId});
    rs.open();
    QStringList out;
    for (int row = 0; row < rs.recordCount(); ++row)
        out << rs.value(row, 0).toString() + u'=' + rs.value(row, 1).toString();
    return out;
}

QStringList shown(const TemplateManager& m)
{
    QStringList out;
    for (int row = 0; row < m.entryCount(); ++row)
        out << m.entryCaption(row) + u'=' + QString::number(m.entryMniID(row));
    return out;
}

// A car-use list with the amount in words when `words` is set.
QByteArray carTemplate(bool words)
{
    ReportTemplate t;
    t.name = QStringLiteral("用车登记");
    Band rows = Band::defaults(BandType::MasterData);
    rows.name = QStringLiteral("Rows");
    rows.dataset = QStringLiteral("用车登记表");
    ReportObject text = ReportObject::defaults(ObjectKind::Text);
    text.name = QStringLiteral("Driver");
    text.rect = QRectF(0, 0, 100, 6);
    text.text = words ? QStringLiteral("[用车登记表.\"CarDriver\"] [FloatToCnMoney(12.5)]")
                      : QStringLiteral("[用车登记表.\"CarDriver\"]");
    rows.objects << text;
    t.bands << rows;
    return t.toXml();
}

// A manager on the car-use menu, its entries 1, 2, 3 ("一", "二", "三").
struct Fixture {
    TestDatabase t;
    ScriptedMessages messages;
    TemplateManager m{t.db(), messages};

    explicit Fixture(int entries = 3)
    {
        // The menu starts empty whatever entries a new account set brings.
        t.db().exec(QStringLiteral("DELETE FROM DicPrints WHERE PrintID = ?"), {kCarUse});
        const QStringList captions{QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")};
        for (int i = 0; i < entries; ++i)
            addEntry(t.db(), kCarUse, i + 1, captions[i]);
        m.open();
        for (int row = 0; row < m.menus().recordCount(); ++row) {
            if (m.menus().value(row, QStringLiteral("PrintID")).toInt() == kCarUse)
                m.selectMenu(row);
        }
    }
};

} // namespace

class TestTemplateManager : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The menus of DicPrint with PmShow = 1 in print-ID order; choosing one reads its entries.
    void listsTheShownMenus()
    {
        TestDatabase t;
        t.db().exec(QStringLiteral("UPDATE DicPrint SET PmShow = 0 WHERE PrintID = ?"), {3});
        t.db().exec(QStringLiteral("DELETE FROM DicPrints WHERE PrintID IN (0, 1)"));
        addEntry(t.db(), 0, 1, QStringLiteral("商品清单"));
        ScriptedMessages messages;
        TemplateManager m(t.db(), messages);
        m.open();
        QCOMPARE(m.menuRow(), 0);
        QCOMPARE(m.printId(), 0);
        QCOMPARE(m.menuName(), QStringLiteral("商品资料"));
        QCOMPARE(shown(m), QStringList{QStringLiteral("商品清单=1")});
        QCOMPARE(m.entryRow(), 0);
        QList<int> ids;
        for (int row = 0; row < m.menus().recordCount(); ++row)
            ids << m.menus().value(row, QStringLiteral("PrintID")).toInt();
        QVERIFY(!ids.contains(3));
        QVERIFY(std::is_sorted(ids.begin(), ids.end()));
        QVERIFY(m.selectMenu(1));
        QCOMPARE(m.printId(), 1);
        QCOMPARE(m.entryCount(), 0);
        QCOMPARE(m.entryRow(), -1);
    }

    void toolbarStates_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("browse");
        QTest::addColumn<bool>("edit");
        QTest::newRow("设计") << int(Button::Design) << true << true;
        QTest::newRow("测试") << int(Button::Test) << true << true;
        QTest::newRow("新建") << int(Button::New) << true << false;
        QTest::newRow("编辑") << int(Button::Edit) << true << false;
        QTest::newRow("关闭") << int(Button::Close) << true << false;
        QTest::newRow("上移") << int(Button::Up) << false << true;
        QTest::newRow("下移") << int(Button::Down) << false << true;
        QTest::newRow("删除") << int(Button::Delete) << false << true;
        QTest::newRow("保存") << int(Button::Save) << false << true;
    }
    void toolbarStates()
    {
        QFETCH(int, button);
        QFETCH(bool, browse);
        QFETCH(bool, edit);
        Fixture f;
        QVERIFY(!f.m.isEditing());
        QCOMPARE(f.m.isEnabled(Button(button)), browse);
        QVERIFY(!f.m.areEditorsEditable());
        QVERIFY(f.m.edit());
        QCOMPARE(f.m.isEnabled(Button(button)), edit);
        QVERIFY(f.m.areEditorsEditable());
        QVERIFY(f.m.save());
        QCOMPARE(f.m.isEnabled(Button(button)), browse);
    }

    // New numbers the entry after the others; the editors write caption, hot key and memo only
    // in the edit state, the hot key only from the drop-down's values; Save stores and browses.
    void newEntryAndTheEditors()
    {
        Fixture f(2);
        QVERIFY(!f.m.setEntryValue(QStringLiteral("mniCaption"), QStringLiteral("x"))); // browsing
        QVERIFY(f.m.newEntry());
        QVERIFY(f.m.isEditing());
        QVERIFY(!f.m.newEntry());
        QCOMPARE(f.m.entryRow(), 2);
        QCOMPARE(f.m.entryMniID(2), 3);
        QVERIFY(f.m.setEntryValue(QStringLiteral("mniCaption"), QStringLiteral("派车单")));
        QVERIFY(f.m.setEntryValue(QStringLiteral("mniHotkey"), QStringLiteral("p")));
        QVERIFY(f.m.setEntryValue(QStringLiteral("mniFr3Memo"), QStringLiteral("每月核对")));
        QVERIFY(!f.m.setEntryValue(QStringLiteral("mniHotkey"), QStringLiteral("D")));
        QVERIFY(!f.m.setEntryValue(QStringLiteral("mniHotkey"), QStringLiteral("AB")));
        QVERIFY(!f.m.setEntryValue(QStringLiteral("mniFr3Name"), QStringLiteral("x.lrx"))); // only through the plus button
        QVERIFY(!f.m.setEntryValue(QStringLiteral("mniID"), 9));
        QCOMPARE(stored(f.t.db(), kCarUse), (QStringList{"一=1", "二=2"}));
        QVERIFY(f.m.save());
        QVERIFY(!f.m.isEditing());
        QCOMPARE(stored(f.t.db(), kCarUse), (QStringList{"一=1", "二=2", "派车单=3"}));
        QCOMPARE(f.m.entryRow(), 2);
        QCOMPARE(
            f.t.db().scalar(QStringLiteral("SELECT mniHotkey FROM DicPrints WHERE mniCaption = ?"), {QStringLiteral("派车单")}),
            QVariant(QStringLiteral("P")));
        QCOMPARE(f.m.testItems().last().caption, QStringLiteral("派车单 &P"));
        QCOMPARE(f.m.testItems().last().name, QStringLiteral("mni3"));
        QCOMPARE(f.m.hotkeys().size(), 1 + 25 + 10);
        QVERIFY(!f.m.hotkeys().contains(QStringLiteral("D")));

        // Whether the entry prints the record shown or the list: the list, as the menu's first
        // entry does, until chosen.
        auto current = [&f](int mniID) {
            return f.t.db()
                .scalar(QStringLiteral("SELECT mniCurrent FROM DicPrints WHERE PrintID = ? AND mniID = ?"), {kCarUse, mniID})
                .toBool();
        };
        QVERIFY(!current(3));
        QVERIFY(f.m.edit());
        QVERIFY(f.m.setEntryValue(QStringLiteral("mniCurrent"), true));
        QVERIFY(f.m.save());
        QVERIFY(current(3));
        QVERIFY(!current(1));
    }

    // Up on the first entry and Down on the last show their message and change nothing.
    void upOnTheFirstAndDownOnTheLast_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QString>("message");
        QTest::newRow("up on the first") << 0 << true << "当前选择的菜单已经显示在首位！";
        QTest::newRow("down on the last") << 2 << false << "当前选择的菜单已经显示在最后！";
    }
    void upOnTheFirstAndDownOnTheLast()
    {
        QFETCH(int, row);
        QFETCH(bool, up);
        QFETCH(QString, message);
        Fixture f;
        QVERIFY(!(up ? f.m.moveUp() : f.m.moveDown())); // browsing: the buttons are off
        QVERIFY(f.messages.shown().isEmpty());
        QVERIFY(f.m.edit());
        f.m.setEntryRow(row);
        QVERIFY(!(up ? f.m.moveUp() : f.m.moveDown()));
        QCOMPARE(f.messages.shown().size(), 1);
        QCOMPARE(f.messages.shown()[0].text, message);
        QCOMPARE(f.messages.shown()[0].title, QStringLiteral("提示"));
        QCOMPARE(f.messages.shown()[0].icon, MessageIcon::Information);
        QCOMPARE(stored(f.t.db(), kCarUse), (QStringList{"一=1", "二=2", "三=3"}));
        QCOMPARE(f.m.entryRow(), row);
    }

    // Entry 2 of 1, 2, 3 deleted at once (no question): 1 and 3 stay as they are numbered.
    // Moving 3 up writes positions: it becomes 1 and the former first 2. Moving it down again
    // writes positions too, and the moved entry stays chosen.
    void deleteThenMoveRenumbersByPosition()
    {
        Fixture f;
        QVERIFY(f.m.edit());
        f.m.setEntryRow(1);
        QVERIFY(f.m.deleteEntry());
        QVERIFY(f.messages.shown().isEmpty());
        QCOMPARE(stored(f.t.db(), kCarUse), (QStringList{"一=1", "三=3"}));
        QCOMPARE(shown(f.m), (QStringList{"一=1", "三=3"}));
        QCOMPARE(f.m.entryRow(), 1);

        QVERIFY(f.m.moveUp());
        QCOMPARE(stored(f.t.db(), kCarUse), (QStringList{"三=1", "一=2"}));
        QCOMPARE(shown(f.m), (QStringList{"三=1", "一=2"}));
        QCOMPARE(f.m.entryRow(), 0);
        QCOMPARE(f.m.entryCaption(f.m.entryRow()), QStringLiteral("三"));
        QVERIFY(f.m.isEditing());

        QVERIFY(f.m.moveDown());
        QCOMPARE(stored(f.t.db(), kCarUse), (QStringList{"一=1", "三=2"}));
        QCOMPARE(f.m.entryCaption(f.m.entryRow()), QStringLiteral("三"));
        QCOMPARE(f.m.testItems().size(), 2);
        QCOMPARE(f.m.testItems()[1].name, QStringLiteral("mni2"));
    }

    // A new entry after a delete takes the next number after the highest, not a second 3.
    void newEntryAfterADeleteGetsAFreeNumber()
    {
        Fixture f;
        QVERIFY(f.m.edit());
        f.m.setEntryRow(1);
        QVERIFY(f.m.deleteEntry());
        QVERIFY(f.m.save());
        QCOMPARE(stored(f.t.db(), kCarUse), (QStringList{"一=1", "三=3"}));
        QVERIFY(f.m.newEntry());
        QCOMPARE(f.m.entryMniID(f.m.entryRow()), 4);
    }

    // Moving applies pending edits with it; a new entry moved before Save gets its place.
    void moveTakesPendingChangesAlong()
    {
        Fixture f(2);
        QVERIFY(f.m.newEntry());
        QVERIFY(f.m.setEntryValue(QStringLiteral("mniCaption"), QStringLiteral("新")));
        QVERIFY(f.m.moveUp());
        QCOMPARE(stored(f.t.db(), kCarUse), (QStringList{"一=1", "新=2", "二=3"}));
        QCOMPARE(f.m.entryCaption(f.m.entryRow()), QStringLiteral("新"));
        QVERIFY(!f.m.entries().hasPendingChanges());
    }

    // The menu cannot change under unsaved edits.
    void noOtherMenuWhileEditing()
    {
        Fixture f;
        const int row = f.m.menuRow();
        QVERIFY(f.m.edit());
        QVERIFY(!f.m.selectMenu(0));
        QCOMPARE(f.m.menuRow(), row);
        QVERIFY(f.m.save());
        QVERIFY(f.m.selectMenu(0));
    }

    // The plus button works in the edit state only: the file's name without its folder and
    // its whole content go into the entry at once; a file that is not a template is refused.
    void loadsATemplateFile()
    {
        Fixture f;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("派车单.lrx"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(carTemplate(false));
        file.close();
        f.messages.answerFile(path);
        QVERIFY(!f.m.loadTemplateFile()); // browsing: the plus button is off
        QVERIFY(f.m.edit());
        f.m.setEntryRow(1);
        QVERIFY(f.m.loadTemplateFile());
        const QVariantList row = {QStringLiteral("派车单.lrx"), carTemplate(false)};
        QCOMPARE(f.t.db().scalar(QStringLiteral("SELECT mniFr3Name FROM DicPrints WHERE mniCaption = ?"), {QStringLiteral("二")}),
            row[0]);
        QCOMPARE(f.t.db()
                     .scalar(QStringLiteral("SELECT mniFr3file FROM DicPrints WHERE mniCaption = ?"), {QStringLiteral("二")})
                     .toByteArray(),
            carTemplate(false));
        QCOMPARE(f.m.entryFileName(1), QStringLiteral("派车单.lrx"));
        QVERIFY(!f.m.entries().hasPendingChanges());

        const QString junk = dir.filePath(QStringLiteral("junk.lrx"));
        QFile other(junk);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("PK\x03\x04 a workbook");
        other.close();
        QVERIFY(!f.m.loadTemplateFile(junk));
        QVERIFY(f.messages.lastText().contains(QStringLiteral("junk.lrx")));
        QCOMPARE(f.m.entryTemplate(1), carTemplate(false));
        QVERIFY(!f.m.loadTemplateFile(dir.filePath(QStringLiteral("missing.lrx"))));
        f.messages.answerFile(QString()); // cancelled
        QVERIFY(!f.m.loadTemplateFile());
    }

    // What the designer saves goes into the entry's template at once and nothing else of the
    // entry; the edits pending beside it stay pending for Save.
    void designerSavesIntoTheEntry()
    {
        Fixture f;
        f.m.storeTemplate(0, carTemplate(false));
        QCOMPARE(f.t.db()
                     .scalar(QStringLiteral("SELECT mniFr3file FROM DicPrints WHERE mniCaption = ?"), {QStringLiteral("一")})
                     .toByteArray(),
            carTemplate(false));
        QCOMPARE(f.m.entryTemplate(0), carTemplate(false));
        QVERIFY(!f.m.entries().hasPendingChanges());

        QVERIFY(f.m.edit());
        f.m.setEntryRow(2);
        QVERIFY(f.m.setEntryValue(QStringLiteral("mniCaption"), QStringLiteral("叁")));
        f.m.storeTemplate(2, carTemplate(true));
        QCOMPARE(f.t.db()
                     .scalar(QStringLiteral("SELECT mniFr3file FROM DicPrints WHERE mniID = ? AND PrintID = ?"), {3, kCarUse})
                     .toByteArray(),
            carTemplate(true));
        QCOMPARE(stored(f.t.db(), kCarUse), (QStringList{"一=1", "二=2", "三=3"}));
        QVERIFY(f.m.entries().hasPendingChanges());
        QVERIFY(f.m.save());
        QCOMPARE(stored(f.t.db(), kCarUse), (QStringList{"一=1", "二=2", "叁=3"}));
        QCOMPARE(f.m.entryTemplate(2), carTemplate(true));

        // An entry deleted behind the manager's back is not saved into silently.
        f.t.db().exec(QStringLiteral("DELETE FROM DicPrints WHERE PrintID = ? AND mniID = ?"), {kCarUse, 1});
        QVERIFY_THROWS_EXCEPTION(lumeno::db::DbError, f.m.storeTemplate(0, carTemplate(true)));

        // A new entry goes into the database with its template.
        QVERIFY(f.m.newEntry());
        f.m.storeTemplate(3, carTemplate(false));
        QCOMPARE(f.t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM DicPrints WHERE PrintID = ?"), {kCarUse}).toInt(), 3);
    }

    // Test prints the entry as stored, against the datasets given for the menu, without the
    // Chinese word functions; failures name the entry, its file and the reason.
    void testPrintsWithoutTheWordFunctions()
    {
        Fixture f(0);
        addEntry(f.t.db(), kCarUse, 1, QStringLiteral("派车单"), QStringLiteral("P"), carTemplate(false));
        addEntry(f.t.db(), kCarUse, 2, QStringLiteral("大写"), {}, carTemplate(true));
        addEntry(f.t.db(), kCarUse, 3, QStringLiteral("空白"));
        QVERIFY(f.m.selectMenu(f.m.menuRow()));
        QCOMPARE(f.m.testItems().size(), 3);
        QCOMPARE(f.m.testItems()[0].caption, QStringLiteral("派车单 &P"));
        QCOMPARE(f.m.testItems()[0].name, QStringLiteral("mni1"));

        auto sources = std::make_shared<ReportDataSources>();
        sources->publish(QStringLiteral("用车登记表"),
            std::make_shared<MemoryDataset>(QStringList{QStringLiteral("CarDriver")},
                QList<QVariantList>{{QStringLiteral("王师傅")}, {QStringLiteral("李师傅")}}));
        QList<int> asked;
        f.m.setSourcesProvider([&](int printId) -> std::shared_ptr<const ReportDataSources> {
            asked << printId;
            return sources;
        });
        QList<PreparedReport> previews;
        const auto show = [&previews](PreparedReport r) { previews << std::move(r); };
        QVERIFY(f.m.test(1, show));
        QVERIFY2(f.messages.shown().isEmpty(), qPrintable(f.messages.lastText()));
        QCOMPARE(asked, QList<int>{kCarUse});
        QCOMPARE(previews.size(), 1);
        QCOMPARE(previews[0].pages[0].texts(QStringLiteral("Driver")), (QStringList{"王师傅", "李师傅"}));

        QVERIFY(!f.m.test(2, show));
        QVERIFY2(f.messages.lastText().startsWith(QStringLiteral("报表“大写”（大写.lrx）无法打印：")),
            qPrintable(f.messages.lastText()));
        QVERIFY2(f.messages.lastText().contains(QStringLiteral("FloatToCnMoney")), qPrintable(f.messages.lastText()));
        QVERIFY(!f.m.test(3, show));
        QVERIFY(f.messages.lastText().contains(QStringLiteral("还没有装入报表模板")));
        QVERIFY(!f.m.test(7, show));
        QCOMPARE(f.messages.lastText(), QStringLiteral("打印菜单 1 中没有第 7 项报表"));
        QCOMPARE(previews.size(), 1);
    }
};

QTEST_MAIN(TestTemplateManager)
#include "tst_templatemanager.moc"
