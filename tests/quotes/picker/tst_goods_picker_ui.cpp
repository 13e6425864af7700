// The goods picker dropped down from a line grid's goods column: it opens only while the list
// is edited and the picker is enabled, searches, shows price, quantity and amount, and lands
// the accepted goods in the line through the column's assign-back fields; Esc lands nothing.

#include "kernel/db/Database.h"
#include "kernel/db/RecordSet.h"
#include "kernel/grid/DataGrid.h"
#include "kernel/grid/DropDownHost.h"
#include "kernel/session/Session.h"
#include "quotes/picker/GoodsPicker.h"
#include "tests/support/Screenshot.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using namespace lumeno;
using namespace lumeno::quotes;
using lumeno::test::ScriptedMessages;
using lumeno::test::TestDatabase;

namespace {

// Builds a quote with one line and 80 goods, opens that line joined to its goods, lays the line
// out in a grid and attaches the goods picker to it. Members are built in declaration order, so
// the database exists before the record set and picker model that take it.
struct Fixture {
    TestDatabase t;
    Session session;
    ScriptedMessages messages;
    db::RecordSet lines{t.db()};
    GoodsPickerModel goods{t.db(), messages};
    grid::DataGrid grid;
    // Stays null until the constructor attaches the picker; the tests reach the dropped-down
    // picker only through it.
    GoodsPickerLink* link = nullptr;

    Fixture()
    {
        // The operator name is the same as the QuoMaker of the quote inserted on the next line.
        session.CurOperatorName = QStringLiteral("Admin");
        t.db().insert(QStringLiteral("TQuo"), {{"QuoACode", "BJ-1"}, {"QuoFlag", "报价单"}, {"QuoMaker", "Admin"}});
        // The only line of the quote, with quantity 9 and price 1; the accepts below overwrite
        // them with 3 and 107.
        t.db().insert(QStringLiteral("TQuos"),
            {{"QuosACode", "BJ-1"}, {"ItemID", 0}, {"QuosShowID", 1}, {"QuosNumber", 9}, {"QuosPrice", 1}});
        // Codes G000 to G079 with price 100 plus the index. Only index 7 is named 变频电机, so a
        // search for 变频 finds exactly one row, priced 107. Eighty rows fill more than one page, as
        // the checks at the first search and after scrolling require.
        for (int i = 0; i < 80; ++i)
            t.db().insert(QStringLiteral("TGoods"),
                {{"GoodsCode", QStringLiteral("G%1").arg(i, 3, 10, QLatin1Char('0'))},
                    {"GoodsName", i == 7 ? QStringLiteral("变频电机") : QStringLiteral("配件%1").arg(i)}, {"GoodsSpec", "11kW"},
                    {"GoodsModel", "YVF"}, {"GoodsUnits", "台"}, {"GoodsQDPrice", 100 + i}, {"GoodsSupplier", "华东供应"},
                    {"GoodsProduct", "沪厂"}, {"GoodsBarcode", "690"}});
        // The left join puts the goods fields on the line, so the test can read back GoodsName,
        // GoodsSpec and GoodsSupplier after an accept.
        lines.setBaseTable(QStringLiteral("TQuos"));
        lines.setQuery(QStringLiteral("SELECT TQuos.*, TGoods.* FROM TQuos LEFT JOIN TGoods ON TGoods.GoodsCode = "
                                      "TQuos.BillGoodsCode WHERE TQuos.QuosACode = ? AND TQuos.ItemID = 0"),
            {QStringLiteral("BJ-1")});
        lines.open();
        grid.setRecordSet(&lines);
        // The goods column is found later by its field name, so the tests never rely on where this
        // layout places it.
        grid.applyLayout(grid::BuildGridLayout(t.db(), 15, false));
        grid.resize(900, 300);
        grid.show();
        // The returned link emits assigned after each accept and holds the current drop-down, or
        // null when none is open.
        link = attachGoodsPicker(&grid, goods, services());
    }
    forms::FormServices services()
    {
        return {t.db(), session, messages, [](const QString&, bool) { return false; }};
    }
    // Returns -1 when no column edits BillGoodsCode; opensOnlyWhileEdited checks for that before
    // using the index.
    int goodsColumn() const
    {
        for (int c = 0; c < grid.columnCount(); ++c)
            if (grid.column(c).fieldName == QLatin1String("BillGoodsCode"))
                return c;
        return -1;
    }
};

} // namespace

class TestGoodsPickerUi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Checks the gates in turn: browse mode, then a disabled link, then both satisfied. Only the
    // last click opens the picker.
    void opensOnlyWhileEdited()
    {
        Fixture f;
        const int column = f.goodsColumn();
        QVERIFY(column >= 0);
        QCOMPARE(f.grid.column(column).button, grid::ColumnButton::Picker);
        f.grid.setEditing(false); // browse: nothing
        f.grid.clickCellButton(0, column);
        QVERIFY(!f.link->picker());
        f.grid.setEditing(true);
        f.link->setEnabled(false);
        f.grid.clickCellButton(0, column);
        QVERIFY(!f.link->picker());
        f.link->setEnabled(true);
        f.grid.clickCellButton(0, column);
        QVERIFY(f.link->picker() && f.link->picker()->isVisible());
        QCOMPARE(f.link->picker()->objectName(), QStringLiteral("TfrmChooseGoodsForBill"));
        // nothing read before the first search; a double click there says so and accepts nothing
        QCOMPARE(f.link->picker()->grid()->recordSet()->rowCount(), 0);
        QTableView* empty = f.link->picker()->grid()->view();
        // Double-clicks inside the empty result grid. The picker shows the empty-candidates
        // message and stays open instead of accepting.
        QTest::mouseDClick(empty->viewport(), Qt::LeftButton, {}, QPoint(40, 20));
        QCOMPARE(f.messages.lastText(), QStringLiteral("候选内容为空，请通过查询或新建商品后再试。"));
        QVERIFY(f.link->picker()->isVisible());
    }

    // Walks one line through accept with Enter, accept with OK, and close with Esc, counting
    // assigned signals along the way.
    void searchAcceptAndAssignBack()
    {
        Fixture f;
        f.grid.setEditing(true);
        QSignalSpy assigned(f.link, &GoodsPickerLink::assigned);
        f.grid.clickCellButton(0, f.goodsColumn());
        GoodsPicker* picker = f.link->picker();
        auto* number = picker->findChild<QLineEdit*>(QStringLiteral("edtNumber"));
        auto* price = picker->findChild<QLineEdit*>(QStringLiteral("edtPrice"));
        auto* money = picker->findChild<QLineEdit*>(QStringLiteral("edtMoney"));
        // A fresh drop-down starts at quantity 1.
        QCOMPARE(number->text(), QStringLiteral("1"));
        // every goods, a page at a time as the grid scrolls to its end
        picker->search();
        QCOMPARE(picker->grid()->recordSet()->rowCount(), GoodsPickerModel::kPageRows);
        // The current row is the first goods, G000, so the price is 100 + 0.
        QCOMPARE(price->text(), QStringLiteral("100"));
        // Scrolling to the end makes the grid fetch the remaining pages until all 80 rows are
        // read.
        picker->grid()->view()->scrollToBottom();
        QCOMPARE(picker->grid()->recordSet()->rowCount(), 80);

        picker->searchBox()->setText(QStringLiteral("变频"));
        QTest::keyClick(picker->searchBox(), Qt::Key_Return);
        QCOMPARE(picker->grid()->recordSet()->rowCount(), 1);
        QCOMPARE(price->text(), QStringLiteral("107"));
        number->setFocus();
        number->selectAll();
        QTest::keyClicks(number, QStringLiteral("3"));
        // The amount is 107 × 3 = 321.
        QCOMPARE(money->text(), QStringLiteral("321"));
        test::screenshot(picker->window(), QStringLiteral("goods-picker.png"));
        // Enter in the grid accepts
        picker->grid()->view()->setFocus();
        QTest::keyClick(picker->grid()->view(), Qt::Key_Return);
        QCOMPARE(assigned.count(), 1);
        // QTRY_VERIFY keeps processing events until the link no longer holds a picker.
        QTRY_VERIFY(!f.link->picker()); // the drop-down is gone
        QCOMPARE(f.lines.value(0, QStringLiteral("BillGoodsCode")).toString(), QStringLiteral("G007"));
        QCOMPARE(f.lines.value(0, QStringLiteral("GoodsName")).toString(), QStringLiteral("变频电机"));
        QCOMPARE(f.lines.value(0, QStringLiteral("GoodsSpec")).toString(), QStringLiteral("11kW"));
        QCOMPARE(f.lines.value(0, QStringLiteral("QuosPrice")).toDouble(), 107.0);
        QCOMPARE(f.lines.value(0, QStringLiteral("QuosNumber")).toDouble(), 3.0);
        QCOMPARE(f.lines.value(0, QStringLiteral("GoodsSupplier")).toString(), QStringLiteral("华东供应"));

        // the next drop-down keeps the search; a cleared quantity leaves the line's quantity,
        // a cleared price hands back the default price
        f.grid.clickCellButton(0, f.goodsColumn());
        picker = f.link->picker();
        QCOMPARE(picker->searchBox()->text(), QStringLiteral("变频"));
        // The kept text 变频 still gives its single row.
        QCOMPARE(picker->grid()->recordSet()->rowCount(), 1);
        picker->findChild<QLineEdit*>(QStringLiteral("edtNumber"))->clear();
        // With no quantity, no QuosNumber is handed back, so the line keeps 3. With no price, the
        // goods' default price of 107 is handed back.
        f.goods.setQuantity(std::nullopt);
        f.goods.setPrice(std::nullopt);
        picker->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
        QCOMPARE(assigned.count(), 2);
        QCOMPARE(f.lines.value(0, QStringLiteral("QuosNumber")).toDouble(), 3.0);
        QCOMPARE(f.lines.value(0, QStringLiteral("QuosPrice")).toDouble(), 107.0);

        // Esc in the grid closes without handing anything back
        f.grid.clickCellButton(0, f.goodsColumn());
        picker = f.link->picker();
        // The price 1.0 would show on the line if Esc handed anything back. The line still reads
        // 107 afterwards.
        f.goods.setPrice(1.0);
        picker->grid()->view()->setFocus();
        QTest::keyClick(picker->grid()->view(), Qt::Key_Escape);
        QTRY_VERIFY(!f.link->picker());
        QCOMPARE(f.lines.value(0, QStringLiteral("QuosPrice")).toDouble(), 107.0);
        // Still two, so Esc emitted no assigned signal.
        QCOMPARE(assigned.count(), 2);
    }
};

// A full QApplication is used, since these tests show widgets, click buttons and send keys.
QTEST_MAIN(TestGoodsPickerUi)
#include "tst_goods_picker_ui.moc"
