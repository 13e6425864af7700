// Items from a workbook into the quote being edited, and the items with their components out
// to a workbook that reads back unchanged: goods found by code or by name, unknown goods
// created, replaced or kept as typed, and the imported items with their components written
// by the document's Save, all of it or nothing.

#include "kernel/db/Query.h"
#include "kernel/exchange/ImportExcel.h"
#include "kernel/grid/GridConfig.h"
#include "quotes/model/DocumentController.h"
#include "quotes/workbook/ItemWorkbook.h"
#include "tests/kernel/exchange/OpenPyxl.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestDatabase.h"

#include <QTemporaryDir>
#include <QTest>

using namespace lumeno;
using namespace lumeno::quotes;
using lumeno::test::ScriptedMessages;
using lumeno::test::TestDatabase;

namespace {

// Grid id shared by the export and the import mapping, so the columns written under headers are
// the same columns read back by header.
constexpr int kItemGrid = 15;

// A test database with one client and five goods, a session and a quote controller already opened.
// The controller is declared after t, session and messages, so it is built after them and
// destroyed before them.
struct Fixture {
    TestDatabase t;
    Session session;
    ScriptedMessages messages;
    std::unique_ptr<DocumentController> c;
    QTemporaryDir dir;

    Fixture()
    {
        db::Database& db = t.db();
        db.insert(QStringLiteral("TClient"), {{"ClientFlag", "客户"}, {"ClientCode", "C1"}, {"ClientName", "甲公司"}});
        // H1 and H2 share the name 支架, so finding goods by that name cannot settle on one code.
        for (const auto& [code, name] :
            QList<QPair<QString, QString>>{{"G1", "螺栓"}, {"G2", "螺母"}, {"G3", "垫片"}, {"H1", "支架"}, {"H2", "支架"}})
            db.insert(QStringLiteral("TGoods"), {{"GoodsCode", code}, {"GoodsName", name}});
        session.CurOperatorName = QStringLiteral("Admin");
        session.YeWuDate = QDateTime(QDate(2026, 12, 12), QTime(9, 0));
        // The callback passed here returns false for any text it is given.
        c = std::make_unique<DocumentController>(
            DocumentKind::quote(), db, session, messages, [](const QString&, bool) { return false; });
        // Reads the line formula from the component grid's configuration;
        // importedComponentsAreSavedWithTheDocument swaps in a broken one to make Save fail.
        c->setLineFormula(grid::GetGridFormula(db, DocumentKind::quote().componentGridId));
        c->open();
    }

    // Fills in client and type on a new document; itemsWithComponentsReadBackUnchanged calls it
    // twice, the second time to start the copy that takes the import.
    void startQuote()
    {
        QVERIFY(c->newDocument());
        c->setValue(QStringLiteral("ClientName"), QStringLiteral("甲公司"));
        c->setValue(QStringLiteral("QuoType"), QStringLiteral("常规"));
    }

    // The workbook's rows through the item grid's mapping, matched by headers.
    std::unique_ptr<ItemWorkbookImport> read(const QString& path)
    {
        // Uses the same grid as the export, so mapByHeaders finds every exported column. The sheet
        // name passed to read is what error messages quote, as in "工作表“清单”第 2 行".
        exchange::ImportMapping mapping(t.db(), kItemGrid);
        mapping.openWorkbook(path);
        mapping.mapByHeaders();
        auto import = std::make_unique<ItemWorkbookImport>(t.db(), mapping.headers(), mapping.fields());
        import->read(mapping.readRows(), mapping.sheetNames().value(mapping.sheet()));
        return import;
    }

    QString workbook(const QList<QJsonArray>& rows)
    {
        // The file name is fixed, so each call overwrites the previous workbook in the fixture's
        // directory.
        const QString path = dir.filePath(QStringLiteral("bom.xlsx"));
        QString error;
        // A failure is only logged; the test carries on with the path.
        if (!lumeno::test::writeWorkbook(path, {lumeno::test::xlSheet(QStringLiteral("清单"), rows)}, 0, &error))
            qWarning("openpyxl: %s", qPrintable(error));
        return path;
    }

    // Every stored column of a document's lines, the links replaced by the item's position:
    // what must come back unchanged.
    QStringList lines(const QString& code)
    {
        // The self-join gives each component its item's position; rows whose ItemID is 0 get no
        // parent. Example: an item at position 1 with two components sorts as (1, 0, 1), then (1,
        // itemId, 1) and (1, itemId, 2), so each item comes right before its own components.
        db::Query q(t.db(),
            QStringLiteral("SELECT q.*, p.QuosShowID AS ParentPosition FROM TQuos q LEFT JOIN TQuos p ON q.ItemID <> 0 AND "
                           "p.QuosItemID = q.ItemID WHERE q.QuosACode = ? ORDER BY COALESCE(p.QuosShowID, q.QuosShowID), "
                           "q.ItemID, q.QuosShowID"));
        q.bind(code).exec();
        QStringList out;
        while (q.next()) {
            const QSqlRecord r = q.record();
            QStringList cells;
            for (int i = 0; i < r.count(); ++i) {
                const QString name = r.fieldName(i).toLower();
                // These ids differ between the source and the copy; ParentPosition carries the
                // link instead.
                if (name == u"quositemid" || name == u"quosacode" || name == u"itemid")
                    continue;
                QVariant v = q.value(i);
                // Doubles are printed to 15 significant digits, so both documents write the same
                // value the same way.
                cells << name + u'=' + (v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 15) : v.toString());
            }
            // One string per line; comparing the lists also compares their order.
            out << cells.join(u'|');
        }
        return out;
    }
};

} // namespace

class TestItemWorkbook : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void itemsWithComponentsReadBackUnchanged()
    {
        Fixture f;
        f.startQuote();
        // The items cover quotes and # in text, a date, a goods name typed over the goods' own,
        // and an item with no goods code at all.
        const QList<QVariantMap> items = {
            {{"BillGoodsCode", "G1"}, {"QuosPrice", 10.25}, {"QuosNumber", 3}, {"QuosMemo", "含'引号'与#号"},
                {"QuosText01", "甲"}, {"QuosDate01", QDate(2026, 12, 1)}, {"ProjPicNo", "T-01"}},
            {{"BillGoodsCode", "G2"}, {"QuosPrice", 0.125}, {"QuosNumber", 1000}, {"QuosGoodsName", "螺母（镀锌）"}},
            {{"QuosGoodsName", "不在商品资料中的项目"}, {"QuosPrice", 7}, {"QuosNumber", 1}},
        };
        for (const QVariantMap& item : items) {
            const int row = f.c->addRow();
            for (auto it = item.cbegin(); it != item.cend(); ++it)
                f.c->items().setValue(row, it.key(), it.value());
        }
        // Saved first, because the export reads the stored rows of this code.
        QVERIFY(f.c->save());
        const QString source = f.c->code();
        // components under the first two items, through the component toolbar
        for (const auto& [item, prices] : QList<QPair<int, QList<double>>>{{0, {1.5, 2.75}}, {1, {0.5}}}) {
            f.c->setCurrentItem(item);
            for (double price : prices) {
                QVERIFY(f.c->newComponent());
                f.c->components().setValue(f.c->currentComponent(), QStringLiteral("BillGoodsCode"), QStringLiteral("G3"));
                f.c->components().setValue(f.c->currentComponent(), QStringLiteral("QuosPrice"), price);
                f.c->components().setValue(f.c->currentComponent(), QStringLiteral("QuosNumber"), 4);
            }
            // Saves the components of the current item, so it runs once for each item that
            // setCurrentItem chose.
            QVERIFY(f.c->saveComponents());
        }

        const QString path = f.dir.filePath(QStringLiteral("items.xlsx"));
        QVERIFY(exportItemWorkbook(f.t.db(), source, kItemGrid, path));

        f.startQuote();
        const auto import = f.read(path);
        QCOMPARE(import->itemCount(), 3);
        QCOMPARE(import->componentCount(), 3);
        QVERIFY(import->unknownGoods().isEmpty());
        // appendItems returns how many items it appended.
        QCOMPARE(f.c->appendItems(import->items()), 3);
        // the unsaved first item shows the components it will store
        f.c->setCurrentItem(0);
        // Nothing is stored yet; the two components come from what the item holds for Save.
        QCOMPARE(f.c->components().recordCount(), 2);
        QVERIFY(f.c->save());
        const QString copy = f.c->code();
        QVERIFY(copy != source);
        // Every column apart from the ids must match, line for line and in the same order.
        QCOMPARE(f.lines(copy), f.lines(source));
    }

    void goodsAreFoundByCodeOrNameAndTheUnknownChosen()
    {
        Fixture f;
        const QJsonArray header{"层次", "项目编号", "项目名称", "项目规格", "项目单价", "项目数量"};
        // The header is workbook row 1, so the data starts at row 2. The two X-9 rows are rows 4
        // and 5, which are the rows of unknown[0].
        const QString path = f.workbook({header, QJsonArray{"项目", "G1", "", "", 5, 1}, // by code
            QJsonArray{"构件", "", "螺母", "", 1, 2}, // by name
            QJsonArray{"项目", "X-9", "新零件", "M8", 3, 1}, // unknown: created under its code
            QJsonArray{"构件", "X-9", "新零件", "M8", 1, 1}, // the same unknown goods
            QJsonArray{"项目", "", "支架", "", 2, 1}, // two goods of that name: the user chooses
            QJsonArray{"项目", "", "", "", 8, 1}, // no goods at all: taken as typed
            QJsonArray{"", "G2", "", "", 4, 1}}); // no level: an item
        const auto import = f.read(path);
        // The items are G1, X-9, 支架, the blank row and G2, which makes five. The components are 螺母
        // and X-9, which makes two.
        QCOMPARE(import->itemCount(), 5);
        QCOMPARE(import->componentCount(), 2);
        QList<UnknownGoods>& unknown = import->unknownGoods();
        // The X-9 rows merge into one entry and 支架 is the other. The row with neither code nor
        // name is not among the unknowns.
        QCOMPARE(unknown.size(), 2);
        QCOMPARE(unknown[0].rows, (QList<int>{4, 5}));
        QCOMPARE(unknown[0].action, UnknownGoods::Action::Create);
        QCOMPARE(unknown[0].spec, QStringLiteral("M8"));
        QCOMPARE(unknown[1].action, UnknownGoods::Action::AsTyped); // without a code nothing can be created

        // choices that cannot hold are refused with the reason
        const struct {
            UnknownGoods::Action action;
            QString code;
            QString refusal; // empty: accepted
        } cases[] = {
            {UnknownGoods::Action::Create, QString(), QStringLiteral("请为要新建的商品“新零件”填写商品编号。")},
            {UnknownGoods::Action::Create, QStringLiteral("G1"), QStringLiteral("商品编号“G1”已经存在")},
            {UnknownGoods::Action::UseExisting, QStringLiteral("NOPE"), QStringLiteral("商品资料中没有编号为“NOPE”的商品")},
            {UnknownGoods::Action::Create, QStringLiteral("X-9"), QString()},
        };
        // Each case overwrites unknown[0]'s choice in turn; the last case leaves Create with X-9,
        // which is accepted.
        for (const auto& k : cases) {
            unknown[0].action = k.action;
            unknown[0].chosenCode = k.code;
            const QString problem = import->checkChoices();
            // startsWith, because a refusal may go on after the reason.
            QVERIFY2(k.refusal.isEmpty() ? problem.isEmpty() : problem.startsWith(k.refusal), qPrintable(problem));
        }
        // Resolves the ambiguous 支架 to H2, one of the two goods of that name.
        unknown[1].action = UnknownGoods::Action::UseExisting;
        unknown[1].chosenCode = QStringLiteral("H2");
        QVERIFY(import->checkChoices().isEmpty());
        import->createGoods();
        // The new goods take the name and spec from the workbook row.
        QCOMPARE(f.t.db().scalar("SELECT GoodsName || '/' || GoodsSpec FROM TGoods WHERE GoodsCode = 'X-9'").toString(),
            QStringLiteral("新零件/M8"));

        QStringList codes;
        for (const ImportedItem& item : import->items()) {
            QStringList line{item.values.value("BillGoodsCode").toString()};
            for (const QVariantMap& c : item.components)
                line << c.value("BillGoodsCode").toString();
            codes << line.join(u'+');
        }
        // Each item is followed by its components. 螺母 was found by name as G2, 支架 became H2, and
        // the row typed without goods stays empty.
        QCOMPARE(codes, (QStringList{"G1+G2", "X-9+X-9", "H2", "", "G2"}));
    }

    void aSheetThatIsNotABillOfItemsIsRefusedWithItsRow()
    {
        Fixture f;
        const QJsonArray header{"层次", "项目编号"};
        // With the header on row 1, the stray component is on row 2 and the unknown level 子项 is on
        // row 3.
        for (const auto& [rows, row] :
            QList<QPair<QList<QJsonArray>, int>>{{{header, QJsonArray{"构件", "G1"}}, 2}, // a component before any item
                {{header, QJsonArray{"项目", "G1"}, QJsonArray{"子项", "G2"}}, 3}}) { // a level it does not know
            try {
                f.read(f.workbook(rows));
                // Reached only when read does not throw.
                QFAIL("no error");
            } catch (const exchange::ImportError& e) {
                QCOMPARE(e.row(), row);
                QVERIFY2(e.message().contains(QStringLiteral("工作表“清单”第 %1 行").arg(row)), qPrintable(e.message()));
            }
        }
    }

    // Imported items hold their components until Save; Save writes all of it or nothing, Cancel
    // and Delete row drop them.
    void importedComponentsAreSavedWithTheDocument()
    {
        Fixture f;
        // Each item is priced 10 × 2, and each component is G3 at price p × 3.
        auto item = [](const QString& goods, QList<double> componentPrices) {
            ImportedItem i;
            i.values = {{"BillGoodsCode", goods}, {"QuosPrice", 10}, {"QuosNumber", 2}};
            for (double p : componentPrices)
                i.components << QVariantMap{{"BillGoodsCode", "G3"}, {"QuosPrice", p}, {"QuosNumber", 3}};
            return i;
        };
        f.startQuote();
        QCOMPARE(f.c->appendItems({item("G1", {1, 2}), item("G2", {}), item("G1", {5})}), 3);
        f.c->setCurrentItem(2);
        // Deleting the third item also drops its component priced 5.
        QVERIFY(f.c->deleteRow()); // an unsaved row: gone with its components

        // The formula names a column that does not exist, so Save fails.
        f.c->setLineFormula(QStringLiteral("QuosMoney = NoSuchColumn"));
        QVERIFY(!f.c->save());
        // Nothing from the failed Save is written, neither items nor components.
        QCOMPARE(f.t.db().scalar("SELECT count(*) FROM TQuos").toInt(), 0);
        QCOMPARE(f.c->pendingComponents(0).size(), 2); // kept for the next Save
        // A working formula, read from grid configuration 16.
        f.c->setLineFormula(grid::GetGridFormula(f.t.db(), 16));
        QVERIFY(f.c->save());
        db::Query q(f.t.db(),
            QStringLiteral("SELECT p.QuosShowID, c.QuosShowID, c.QuosMoney FROM TQuos c JOIN TQuos p ON p.QuosItemID = c.ItemID "
                           "WHERE c.QuosACode = ? ORDER BY p.QuosShowID, c.QuosShowID"));
        q.bind(f.c->code()).exec();
        QStringList stored;
        while (q.next())
            stored << QStringLiteral("%1.%2=%3").arg(q.value(0).toInt()).arg(q.value(1).toInt()).arg(q.value(2).toDouble());
        // Component 1 gives 1 × 3 = 3 and component 2 gives 2 × 3 = 6. Item 2 (G2) has no
        // components, so only item 1 appears.
        QCOMPARE(stored, (QStringList{"1.1=3", "1.2=6"})); // positions 1..n, the line formula applied
        // Two items plus two components.
        QCOMPARE(f.t.db().scalar("SELECT count(*) FROM TQuos").toInt(), 4);

        // Cancel drops what was imported
        QVERIFY(f.c->edit());
        f.c->appendItems({item("G2", {7})});
        // Cancel drops the appended G2 and its component priced 7: the table still holds 4 rows
        // and the list is back to 2 items.
        f.c->cancel();
        QCOMPARE(f.t.db().scalar("SELECT count(*) FROM TQuos").toInt(), 4);
        QCOMPARE(f.c->items().recordCount(), 2);
    }
};

// No widgets are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestItemWorkbook)
#include "tst_item_workbook.moc"
