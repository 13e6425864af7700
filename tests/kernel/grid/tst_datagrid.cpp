// The data grid and the grid style window on a screen (offscreen), on the engine the test runs
// on: a grid laid out from the database with show-all on and off, packets fetched as the user
// scrolls with the footer's sums, the row painter's colours, sorting by title click, the filter
// row and the search box, the find dialog, edit buttons and pickers, and the style window.

#include "kernel/db/Database.h"
#include "kernel/db/RecordSet.h"
#include "kernel/grid/ApplyGridConfig.h"
#include "kernel/grid/DataGrid.h"
#include "kernel/grid/FooterSums.h"
#include "kernel/grid/GridExport.h"
#include "kernel/grid/GridModel.h"
#include "kernel/grid/GridStyleWindow.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestDatabase.h"

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

using namespace lumeno::grid;
using lumeno::db::Database;
using lumeno::db::RecordSet;
using lumeno::test::ScriptedMessages;
using lumeno::test::TestDatabase;

namespace {

// Grid number under which the tests add their own DicGrid and DicGrids rows. Grids 1 and 4 are
// read without being added here, so the test database already holds them.
constexpr int kGrid = 901;

// Inserts n goods in one transaction. Codes are zero-padded to five digits (i = 7 gives "G00007").
// Odd i get the non-Latin name and even i get "Nut<i>". Price is i × 1.25 (i = 3 gives 3.75), tax
// cycles 1, 2, 0, and units stay empty. Later tests rely on these exact values.
void addGoods(Database& db, int n)
{
    lumeno::db::Transaction tx(db);
    for (int i = 1; i <= n; ++i)
        db.exec(QStringLiteral(
                    "INSERT INTO TGoods (GoodsCode, GoodsName, GoodsQDPrice, GoodsTax, GoodsUnits) VALUES (?, ?, ?, ?, ?)"),
            {QStringLiteral("G%1").arg(i, 5, 10, QLatin1Char('0')),
                (i % 2 ? QStringLiteral("螺栓%1") : QStringLiteral("Nut%1")).arg(i), i * 1.25, i % 3, QString()});
    tx.commit();
}

// Starts from a shown DicGrid row on TGoods. QVariantMap::insert replaces an existing key, so the
// caller's values override these defaults.
void addGrid(Database& db, int gridId, const QVariantMap& values)
{
    QVariantMap row{
        {"GridID", gridId}, {"ShowText", QStringLiteral("测试网格")}, {"TableName", QStringLiteral("TGoods")}, {"ShowFlag", 1}};
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        row.insert(it.key(), it.value());
    db.insert(QStringLiteral("DicGrid"), row);
}

// Defaults to a shown column, 90 wide, captioned with its field name. Caller values replace any of
// these keys.
void addColumn(Database& db, int gridId, int showId, const QString& field, const QVariantMap& values = {})
{
    QVariantMap row{{"GridID", gridId}, {"ShowID", showId}, {"FieldName", field}, {"Caption", field}, {"Show", 1}, {"Width", 90},
        {"GridUser", QStringLiteral("系统默认")}};
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        row.insert(it.key(), it.value());
    db.insert(QStringLiteral("DicGrids"), row);
}

// Also used to read a single integer column, such as FlatFlag, not only counts.
int count(Database& db, const QString& sql, const QVariantList& values = {})
{
    return db.scalar(sql, values).toInt();
}

// A goods record set with a grid bound to it. rs is declared before grid, so it is built first and
// destroyed last, which keeps the pointer the grid holds valid for the grid's whole life.
struct Goods {
    RecordSet rs;
    DataGrid grid;
    explicit Goods(Database& db, int packet = 0) : rs(db)
    {
        rs.setBaseTable(QStringLiteral("TGoods"));
        rs.setPacketRecords(packet);
        rs.setQuery(QStringLiteral("SELECT * FROM TGoods ORDER BY GoodsID"));
        grid.setRecordSet(&rs);
        // A fixed size, so pixel positions, the rows that fit on screen and the scroll range are
        // the same on every run.
        grid.resize(900, 420);
    }
    void show()
    {
        grid.show();
        // Waits until the window is really on screen, then drains pending events so layout and
        // painting are done before any grab or simulated click.
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QCoreApplication::processEvents();
    }
};

// The colour the grid shows in the middle of a cell (an empty one, so no text is in the way).
QColor cellColour(DataGrid& grid, const QImage& image, int row, int column)
{
    // visualRect is in viewport coordinates, but the image is a grab of the whole grid, so the
    // cell's centre is mapped into grid coordinates before the pixel is read.
    QTableView* v = grid.view();
    const QRect r = v->visualRect(grid.model()->index(row, column));
    const QPoint at = v->viewport()->mapTo(&grid, r.center());
    return image.pixelColor(at);
}

} // namespace

// Each slot builds its own TestDatabase, so no data or grid state carries over from one test to
// the next.
class TestDataGrid : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layoutFromTheDatabaseWithShowAllOnAndOff()
    {
        TestDatabase t;
        Database& db = t.db();
        addGoods(db, 20);
        // Expected counts come from grid 4's own DicGrids rows rather than fixed numbers, so the
        // test follows whatever the test database defines.
        const int shown = count(db, QStringLiteral("SELECT count(*) FROM DicGrids WHERE GridID = 4 AND Show = 1"));
        const int all = count(db, QStringLiteral("SELECT count(*) FROM DicGrids WHERE GridID = 4"));
        Goods g(db);
        g.rs.open();
        QCOMPARE(g.grid.columnCount(), g.rs.fieldCount()); // before any layout: every field
        QVERIFY(!g.grid.hasCommonLook());

        // Without a TDicGrid argument only the Show = 1 rows become columns, as the count check
        // below shows.
        ApplyGridConfig(db, &g.grid, 4);
        g.show();
        QVERIFY(g.grid.hasCommonLook());
        QCOMPARE(g.grid.columnCount(), shown);
        for (int c = 0; c < shown; ++c)
            QVERIFY(g.grid.isColumnVisible(c));
        QCOMPARE(g.grid.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("商品名称"));
        // Width 160, two frozen columns and the other flags below all come from grid 4's
        // configuration.
        QCOMPARE(g.grid.columnWidth(1), 160);
        QCOMPARE(g.grid.frozenColumns(), 2);
        QVERIFY(g.grid.frozenView()->isVisible());
        // With two frozen columns, the frozen view keeps columns 0 and 1 and hides column 2
        // onward.
        QVERIFY(!g.grid.frozenView()->isColumnHidden(1));
        QVERIFY(g.grid.frozenView()->isColumnHidden(2));
        QVERIFY(g.grid.isRecordNumberVisible());
        QVERIFY(g.grid.isRowSelect());
        QCOMPARE(g.grid.view()->selectionBehavior(), QAbstractItemView::SelectRows);
        QVERIFY(g.grid.areColumnsMovable());
        QVERIFY(g.grid.isFilterRowVisible());
        QVERIFY(g.grid.view()->horizontalHeader()->findChild<QComboBox*>(QStringLiteral("cbbFilter0")));
        QVERIFY(!g.grid.isFooterVisible());
        QVERIFY(!g.grid.isEditing());
        QCOMPARE(g.grid.view()->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(g.grid.view()->palette().color(QPalette::Base), QColor(0xF7, 0xFB, 0xFF));
        // Row 1 is the second record, with price 2 × 1.25 = 2.5, shown with two decimals.
        QCOMPARE(g.grid.model()->data(g.grid.model()->index(1, 6)).toString(), QStringLiteral("2.50")); // DotSize 2

        // Moved by the user; laid out again: the configured order.
        g.grid.moveColumn(0, 5);
        QCOMPARE(g.grid.visualIndex(0), 5);
        // ShowAll turns every DicGrids row into a column, with the Show = 0 ones hidden. Laying
        // out again also undoes the user's move.
        TDicGrid everything;
        everything.ShowAll = true;
        ApplyGridConfig(db, everything, &g.grid, 4);
        QCOMPARE(g.grid.visualIndex(0), 0);
        QCOMPARE(g.grid.columnCount(), all);
        int hidden = 0;
        for (int c = 0; c < all; ++c)
            hidden += g.grid.isColumnVisible(c) ? 0 : 1;
        QCOMPARE(hidden, all - shown);
        const int goodsId = g.grid.model()->columnOfField(QStringLiteral("GoodsID"));
        QVERIFY(!g.grid.isColumnVisible(goodsId));
        // The hidden GoodsID column still carries its configured width of 60.
        QCOMPARE(g.grid.columnWidth(goodsId), 60); // a hidden column keeps the width it would have

        // The common look only: the columns stay as they are.
        ApplyGridConfig(db, &g.grid, -1);
        QCOMPARE(g.grid.columnCount(), all);
        // A grid number without rows: a grid without columns.
        ApplyGridConfig(db, &g.grid, 950);
        QCOMPARE(g.grid.columnCount(), 0);
    }

    void packetsAndFooterSums()
    {
        TestDatabase t;
        Database& db = t.db();
        addGoods(db, 1200);
        // The footer colour is stored as a hex string and compared below as QColor(0xDD, 0xEE,
        // 0xFF). PacketRec 50 sets the packet size.
        addGrid(db, kGrid,
            {{"EhSumList", 0}, {"EhFootText", QStringLiteral("合计")}, {"EhSumListCol", QStringLiteral("#DDEEFF")},
                {"PacketRec", 50}, {"EhShowRecNo", 1}});
        addColumn(db, kGrid, 1, QStringLiteral("GoodsCode"));
        addColumn(db, kGrid, 2, QStringLiteral("GoodsQDPrice"), {{"SumField", 1}, {"DotSize", 2}});
        addColumn(db, kGrid, 3, QStringLiteral("GoodsTax"), {{"SumField", 1}});
        const double total = db.scalar(QStringLiteral("SELECT SUM(GoodsQDPrice) FROM TGoods")).toDouble();

        // GetPacketRecords reads PacketRec, which is 50 here, so the record set fetches in packets
        // of 50.
        Goods g(db, GetPacketRecords(db, kGrid));
        ApplyGridConfig(db, &g.grid, kGrid);
        g.rs.open();
        g.show();
        // Only the first packet: the view asks for more as the user scrolls.
        QCOMPARE(g.rs.recordCount(), 50);
        QVERIFY(!g.rs.isFullyFetched());
        QVERIFY(g.grid.isFooterVisible());
        QCOMPARE(g.grid.footerColor(), QColor(0xDD, 0xEE, 0xFF));
        QCOMPARE(g.grid.footerText(0), QStringLiteral("合计"));
        // The totals of every row from the start, read from the database while rows remain
        // unfetched.
        const int taxes = db.scalar(QStringLiteral("SELECT SUM(GoodsTax) FROM TGoods")).toInt();
        // Sums come from the database, not the 50 fetched rows. 1.25 × (1 + … + 1200) = 1.25 ×
        // 720600 = 900750.00. For tax, 400 rows each of 0, 1 and 2 give 1200.
        QCOMPARE(g.grid.footerText(1), QString::number(total, 'f', 2));
        QCOMPARE(g.grid.footerText(2), QString::number(taxes)); // no format of its own

        QScrollBar* bar = g.grid.view()->verticalScrollBar();
        // Scrolling to the end makes the view fetch more. Each fetch adds a whole packet of 50,
        // and not everything is fetched.
        bar->setValue(bar->maximum());
        QTRY_VERIFY(g.rs.recordCount() > 50);
        QVERIFY(g.rs.recordCount() < 1200);
        QCOMPARE(g.rs.recordCount() % 50, 0);

        // Once every row is local, the footer still shows the same total, and sums() holds it as a
        // number.
        g.rs.fetchAll();
        QCOMPARE(g.rs.recordCount(), 1200);
        QCOMPARE(g.grid.footerText(1), QString::number(total, 'f', 2));
        QCOMPARE(g.grid.sums()->sum(1), total);

        // Told a statement of its own, the footer sums what that one selects.
        Goods whole(db, 50);
        ApplyGridConfig(db, &whole.grid, kGrid);
        // The sum statement covers GoodsID 1 to 50, independent of what the record set fetched.
        whole.grid.setSumStatement(&db, QStringLiteral("SELECT * FROM TGoods WHERE GoodsID <= 50"));
        whole.rs.open();
        QCOMPARE(whole.rs.recordCount(), 50);
        QCOMPARE(whole.grid.footerText(1), QStringLiteral("1593.75")); // 1.25 * (1 + ... + 50)
    }

    // An export writes what the screen shows: columns in their moved order, hidden ones left
    // out, widths, decimals and sums as shown, the footer text in its column.
    void exportTakesTheColumnsAsShown()
    {
        TestDatabase t;
        Database& db = t.db();
        addGoods(db, 3);
        addGrid(db, kGrid, {{"EhSumList", 0}, {"EhFootText", QStringLiteral("合计")}});
        addColumn(db, kGrid, 1, QStringLiteral("GoodsCode"));
        addColumn(db, kGrid, 2, QStringLiteral("GoodsName"));
        addColumn(db, kGrid, 3, QStringLiteral("GoodsQDPrice"), {{"SumField", 1}, {"DotSize", 2}});
        addColumn(db, kGrid, 4, QStringLiteral("GoodsTax"));
        Goods g(db);
        ApplyGridConfig(db, &g.grid, kGrid);
        g.rs.open();
        const int code = g.grid.model()->columnOfField(QStringLiteral("GoodsCode"));
        const int name = g.grid.model()->columnOfField(QStringLiteral("GoodsName"));
        const int tax = g.grid.model()->columnOfField(QStringLiteral("GoodsTax"));
        // Moving the name column to the code column's visual place puts the name first.
        g.grid.moveColumn(g.grid.visualIndex(name), g.grid.visualIndex(code)); // the name first
        g.grid.setColumnVisible(tax, false);
        g.grid.setColumnWidth(name, 200);

        // shownExport lists hidden columns too, with visible false. The loop keeps only the
        // visible ones.
        const ShownExport shown = shownExport(g.grid);
        QStringList visible;
        for (const lumeno::exchange::ExportColumn& c : shown.columns)
            if (c.visible)
                visible << c.field;
        QCOMPARE(visible, (QStringList{"GoodsName", "GoodsCode", "GoodsQDPrice"}));
        // The first exported column is the name, carrying the width set just above.
        QCOMPARE(shown.columns.first().width, 200);
        // Looks up the price entry by field name, since its place in the list follows the moved
        // order.
        const auto price = std::find_if(shown.columns.cbegin(), shown.columns.cend(),
            [](const lumeno::exchange::ExportColumn& c) { return c.field == u"GoodsQDPrice"; });
        QVERIFY(price->sum);
        QCOMPARE(price->decimals, 2);
        // The footer text stays with the code column, now the second shown.
        QCOMPARE(shown.footText, QStringLiteral("合计"));
        // The footer text belongs to the code column, the first configured one, which is now
        // second in shown order after the name.
        QCOMPARE(shown.footColumn, 1);
    }

    void rowPainterColours()
    {
        TestDatabase t;
        Database& db = t.db();
        addGoods(db, 6);
        Goods g(db);
        ApplyGridConfig(db, &g.grid, 4);
        g.rs.open();
        g.show();
        const int units = g.grid.model()->columnOfField(QStringLiteral("GoodsUnits"));
        QVERIFY(units >= 0);
        // The units column is empty for every record (see addGoods), so the cell centre shows only
        // the background colour.
        g.grid.setCurrent(2, units);
        QCoreApplication::processEvents();
        const QImage image = g.grid.grab().toImage();
        // Rows alternate between white and the configured even-row colour. Row index 0 is record
        // 1.
        QCOMPARE(cellColour(g.grid, image, 0, units), QColor(Qt::white)); // record 1: odd
        QCOMPARE(cellColour(g.grid, image, 1, units), QColor(0xFD, 0xE9, 0xD9)); // record 2: even
        // Row select is on in grid 4, so the whole current row takes the selection colour,
        // including this empty cell.
        QCOMPARE(cellColour(g.grid, image, 2, units), QColor(0xC0, 0x50, 0x4D)); // selected
        QCOMPARE(cellColour(g.grid, image, 3, units), QColor(0xFD, 0xE9, 0xD9)); // record 4
        QCOMPARE(cellColour(g.grid, image, 4, units), QColor(Qt::white));
        // Below the last row: the grid's background.
        QTableView* v = g.grid.view();
        // 20 pixels below the last of the six rows is past every row, where the grid's base colour
        // shows, as set in the palette.
        const QRect last = v->visualRect(g.grid.model()->index(5, units));
        const QPoint below = v->viewport()->mapTo(&g.grid, QPoint(last.center().x(), last.bottom() + 20));
        QCOMPARE(image.pixelColor(below), QColor(0xF7, 0xFB, 0xFF));
        // Selected text is white: some pixel of the selected code cell is white.
        const int code = g.grid.model()->columnOfField(QStringLiteral("GoodsName"));
        const QRect cell = v->visualRect(g.grid.model()->index(2, code));
        bool white = false;
        // The loop stops at the first white pixel.
        for (int x = cell.left(); x < cell.right() && !white; ++x)
            white = image.pixelColor(v->viewport()->mapTo(&g.grid, QPoint(x, cell.center().y()))) == QColor(Qt::white);
        QVERIFY(white);
    }

    void sortingByTitleClick()
    {
        TestDatabase t;
        Database& db = t.db();
        addGoods(db, 30);
        // 30 goods in packets of 10, so only part of the data is loaded before sorting.
        Goods g(db, 10);
        ApplyGridConfig(db, &g.grid, 4); // sort marking on, multi-sort off
        g.rs.open();
        g.show();
        GridModel* m = g.grid.model();
        const int name = m->columnOfField(QStringLiteral("GoodsName"));
        const int tax = m->columnOfField(QStringLiteral("GoodsTax"));
        const int price = m->columnOfField(QStringLiteral("GoodsQDPrice"));

        g.grid.clickTitle(price);
        // Sorting is done locally, so a title click first fetches all 30 rows.
        QVERIFY(g.rs.isFullyFetched()); // local sorting needs every row
        QCOMPARE(g.grid.sortKeys().size(), 1);
        // Ascending, the cheapest is record 1 at 1.25. Descending, the dearest is record 30 at 30
        // × 1.25 = 37.50.
        QCOMPARE(m->displayText(0, price), QStringLiteral("1.25"));
        g.grid.clickTitle(price); // again: the other way round
        QCOMPARE(g.grid.sortKeys().first().order, Qt::DescendingOrder);
        QCOMPARE(m->displayText(0, price), QStringLiteral("37.50"));
        // With multi-sort off, Ctrl+click acts like a plain click and replaces the key with tax
        // ascending.
        g.grid.clickTitle(tax, Qt::ControlModifier); // without multi-sort Ctrl changes nothing
        QCOMPARE(g.grid.sortKeys(), (QList<DataGrid::SortKey>{{tax, Qt::AscendingOrder}}));

        // Multi-sort marking: Ctrl+click on a title (a real click) adds a key.
        GridFlags f = g.grid.flags();
        f.multiSortMarking = true;
        g.grid.setFlags(f);
        QSignalSpy sorted(&g.grid, &DataGrid::sortChanged);
        QHeaderView* header = g.grid.view()->horizontalHeader();
        // A point 10 pixels into the price section and 8 pixels down, inside the header's height,
        // so the click lands on that title.
        const QPoint title(header->sectionViewportPosition(price) + 10, 8);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::ControlModifier, title);
        // The real click emits sortChanged once and passes both keys to the record set.
        QCOMPARE(sorted.count(), 1);
        QCOMPARE(g.grid.sortKeys(), (QList<DataGrid::SortKey>{{tax, Qt::AscendingOrder}, {price, Qt::AscendingOrder}}));
        QCOMPARE(g.rs.sortKeys().size(), 2);
        // Tax 0 means i divisible by 3 (3, 6, …, 30). By price the first two are 3 × 1.25 = 3.75
        // and 6 × 1.25 = 7.50.
        QCOMPARE(m->displayText(0, tax), QStringLiteral("0.00"));
        QCOMPARE(m->displayText(0, price), QStringLiteral("3.75"));
        QCOMPARE(m->displayText(1, price), QStringLiteral("7.50"));
        // Ctrl+clicking the same title flips only that key. Within tax 0 the dearest is record 30
        // at 37.50.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::ControlModifier, title);
        QCOMPARE(g.grid.sortKeys().last().order, Qt::DescendingOrder);
        QCOMPARE(m->displayText(0, price), QStringLiteral("37.50"));
        g.grid.clickTitle(name); // a plain click: that key only
        QCOMPARE(g.grid.sortKeys().size(), 1);

        // No sort marking: titles do nothing, and the marks go.
        f.sortMarking = false;
        f.multiSortMarking = false;
        g.grid.setFlags(f);
        QVERIFY(g.grid.sortKeys().isEmpty());
        g.grid.clickTitle(price);
        QVERIFY(g.grid.sortKeys().isEmpty());
        QVERIFY(g.rs.sortKeys().isEmpty());
    }

    void filterRowSearchBoxAndFind()
    {
        TestDatabase t;
        Database& db = t.db();
        addGoods(db, 60);
        // 60 goods in packets of 20, so the filter first acts on 20 fetched rows.
        Goods g(db, 20);
        ApplyGridConfig(db, &g.grid, 4); // the filter row is on
        g.rs.open();
        g.show();
        const int tax = g.grid.model()->columnOfField(QStringLiteral("GoodsTax"));
        // Each filter combo is named "cbbFilter" plus its column number.
        auto* combo = g.grid.view()->horizontalHeader()->findChild<FilterCombo*>(QStringLiteral("cbbFilter%1").arg(tax));
        QVERIFY(combo);
        // The item count is checked only after the popup has opened and closed once.
        combo->showPopup();
        combo->hidePopup();
        // One "all" entry followed by the three distinct tax values, formatted with two decimals.
        QCOMPARE(combo->count(), 4); // all, then 0.00, 1.00, 2.00
        QCOMPARE(combo->itemText(2), QStringLiteral("1.00"));
        // Entry 2 is tax 1.00. Among records 1 to 20, i % 3 == 1 holds for 1, 4, 7, 10, 13, 16 and
        // 19, which is 7 rows.
        Q_EMIT combo->activated(2);
        QCOMPARE(g.rs.recordCount(), 7); // i % 3 == 1 among the 20 fetched
        // After fetching everything the filter still holds. Of 1 to 60, records 1, 4, …, 58 match,
        // which is 20 rows.
        g.rs.fetchAll();
        QCOMPARE(g.rs.recordCount(), 20);
        QCOMPARE(combo->currentText(), QStringLiteral("1.00"));
        // Entry 0 is "all", so the filter is dropped and all 60 rows return.
        Q_EMIT combo->activated(0);
        QCOMPARE(g.rs.recordCount(), 60);

        // The search box filters while typing, over the shown columns.
        g.grid.setSearchPanelVisible(true);
        QVERIFY(g.grid.isSearchPanelVisible());
        // Lowercase input matches "Nut" names, so matching ignores case. Only even records carry
        // Nut names, giving 50, 52, 54, 56 and 58. Record 5 has the other name.
        QTest::keyClicks(g.grid.searchEdit(), QStringLiteral("nut5"));
        QCOMPARE(g.rs.recordCount(), 5); // Nut50 ... Nut58
        // Hiding the panel also drops its filter.
        g.grid.setSearchPanelVisible(false);
        QCOMPARE(g.rs.recordCount(), 60);

        // The find dialog only where the grid row allows it.
        QTest::keyClick(g.grid.view(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(!g.grid.findDialog());
        GridFlags f = g.grid.flags();
        f.dialogFind = true;
        g.grid.setFlags(f);
        // The search starts from the first row.
        g.grid.setCurrent(0);
        QTest::keyClick(g.grid.view(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(g.grid.findDialog());
        QVERIFY(g.grid.findDialog()->isVisible());
        // "NUT34" finds record 34, an even record named Nut34, at row 33, again ignoring case.
        g.grid.findDialog()->setText(QStringLiteral("NUT34"));
        QVERIFY(g.grid.findDialog()->findNext());
        QCOMPARE(g.grid.currentRow(), 33);
        // A failed search leaves the current row where it was and puts the searched text in the
        // note.
        g.grid.findDialog()->setText(QStringLiteral("没有这个"));
        QVERIFY(!g.grid.findDialog()->findNext());
        QCOMPARE(g.grid.currentRow(), 33);
        QVERIFY(g.grid.findDialog()->note().contains(QStringLiteral("没有这个")));
    }

    // A list of found rows: after the rows are read again (a search run, a filter) a row is
    // current, the one that was where it still is, else the first; a double click where there
    // is no row says so.
    void foundRowsHaveACurrentRow()
    {
        TestDatabase t;
        Database& db = t.db();
        addGoods(db, 30);
        Goods g(db, 10);
        // Only with this switch does the grid pick a current row when its rows are read again.
        g.grid.setFirstRowCurrentOnReset(true);
        g.show();
        // Before the record set opens there is no row.
        QCOMPARE(g.grid.currentRow(), -1);
        g.rs.open();
        QCOMPARE(g.grid.currentRow(), 0);
        g.grid.setCurrent(4);
        // Row 4 is GoodsID 5. In the new descending query over IDs 12 to 1 it sits at row 7, and
        // the grid follows the record, not the row number.
        const QVariant chosen = g.rs.value(4, QStringLiteral("GoodsCode"));
        g.rs.setQuery(QStringLiteral("SELECT * FROM TGoods WHERE GoodsID <= 12 ORDER BY GoodsID DESC"));
        g.rs.open();
        QCOMPARE(g.rs.value(g.grid.currentRow(), QStringLiteral("GoodsCode")), chosen); // still there
        // GoodsID 5 is not among IDs above 20, so the first row becomes current.
        g.rs.setQuery(QStringLiteral("SELECT * FROM TGoods WHERE GoodsID > 20 ORDER BY GoodsID"));
        g.rs.open();
        QCOMPARE(g.grid.currentRow(), 0); // gone: the first
        g.rs.setQuery(QStringLiteral("SELECT * FROM TGoods WHERE GoodsID < 0"));
        g.rs.open();
        QCOMPARE(g.grid.currentRow(), -1);
        QSignalSpy empty(&g.grid, &DataGrid::emptyDoubleClicked);
        // The point (20, 20) lies over no row, since the set is empty, so the double click emits
        // emptyDoubleClicked once.
        QTest::mouseDClick(g.grid.view()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(empty.count(), 1);

        // where a controller keeps the current record itself the grid leaves it alone
        Goods own(db, 10);
        own.rs.open();
        QCOMPARE(own.grid.currentRow(), -1);
    }

    void editButtonsAndPickers()
    {
        TestDatabase t;
        Database& db = t.db();
        addGoods(db, 3);
        // Editing 1 is what later makes isEditing true and lets cells be edited.
        addGrid(db, kGrid, {{"Editing", 1}});
        addColumn(db, kGrid, 1, QStringLiteral("GoodsCode"), {{"ButtonStyle", 1}});
        addColumn(db, kGrid, 2, QStringLiteral("GoodsName"),
            {{"ButtonStyle", 18}, {"DDPassFieldNames", QStringLiteral("GoodsCode;GoodsQDPrice")},
                {"DDAssignBackFieldNames", QStringLiteral("GoodsName;GoodsUnits")}});
        addColumn(db, kGrid, 3, QStringLiteral("GoodsUnits"), {{"ButtonStyle", 2}});
        // TypeName has TrueField 0. Editing it is refused further down.
        addColumn(db, kGrid, 4, QStringLiteral("TypeName"), {{"TrueField", 0}});
        Goods g(db);
        ApplyGridConfig(db, &g.grid, kGrid);
        g.rs.open();
        g.show();
        QVERIFY(g.grid.isEditing());

        // The ellipsis button, clicked where it is drawn.
        QSignalSpy edit(&g.grid, &DataGrid::editButtonClicked);
        QTableView* v = g.grid.view();
        const QRect cell = v->visualRect(g.grid.model()->index(1, 0));
        // The click is 5 pixels inside the cell's right edge, where the button is drawn. The
        // signal carries row 1 and column 0.
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 5, cell.center().y()));
        QCOMPARE(edit.count(), 1);
        QCOMPARE(edit.first().at(0).toInt(), 1);
        QCOMPARE(edit.first().at(1).toInt(), 0);

        // The picker column asks for its picker and takes back what it chose.
        QSignalSpy picker(&g.grid, &DataGrid::pickerRequested);
        // Row 2 is record 3, so the request passes its code G00003 and price 3 × 1.25 = 3.75, in
        // the order DDPassFieldNames lists them.
        g.grid.clickCellButton(2, 1);
        QCOMPARE(picker.count(), 1);
        const auto request = picker.first().at(0).value<PickerRequest>();
        QCOMPARE(request.row, 2);
        QCOMPARE(request.passFields, (QStringList{"GoodsCode", "GoodsQDPrice"}));
        QCOMPARE(request.passValues.at(0).toString(), QStringLiteral("G00003"));
        QCOMPARE(request.passValues.at(1).toDouble(), 3.75);
        QCOMPARE(request.assignBackFields, (QStringList{"GoodsName", "GoodsUnits"}));
        // showDropDown receives a newly created label to show.
        auto* content = new QLabel(QStringLiteral("picker"));
        DropDownHost* host = g.grid.showDropDown(content, 2, 1);
        QVERIFY(host->isVisible());
        // Values are assigned by position to DDAssignBackFieldNames: the first goes to GoodsName,
        // the second to GoodsUnits. They are written before the drop-down is accepted.
        g.grid.assignBack(2, 1, {QStringLiteral("六角螺栓"), QStringLiteral("套")});
        host->accept();
        QCOMPARE(g.rs.value(2, QStringLiteral("GoodsName")).toString(), QStringLiteral("六角螺栓"));
        QCOMPARE(g.rs.value(2, QStringLiteral("GoodsUnits")).toString(), QStringLiteral("套"));

        // A drop-down button with a pick list.
        g.grid.setPickList(2, {QStringLiteral("个"), QStringLiteral("台")});
        g.grid.clickCellButton(0, 2);
        QVERIFY(g.grid.dropDown());
        auto* list = g.grid.dropDown()->findChild<QListWidget*>();
        QVERIFY(list);
        QSignalSpy closed(g.grid.dropDown(), &DropDownHost::closed);
        // Clicking item 1 closes the drop-down with true and writes that item's text into row 0's
        // units.
        Q_EMIT list->itemClicked(list->item(1));
        QCOMPARE(closed.count(), 1);
        QCOMPARE(closed.first().at(0).toBool(), true);
        QCOMPARE(g.rs.value(0, QStringLiteral("GoodsUnits")).toString(), QStringLiteral("台"));

        // In-place editing through the cell editor; not in a column that is not stored.
        const QModelIndex code = g.grid.model()->index(0, 0);
        v->setCurrentIndex(code);
        v->edit(code);
        // The open editor is found as the index widget of the cell.
        auto* editor = qobject_cast<QLineEdit*>(v->indexWidget(code));
        QVERIFY(editor);
        editor->setText(QStringLiteral("G-EDIT"));
        // commitEdit writes the editor's text into the record set and removes the editor.
        g.grid.commitEdit();
        QCOMPARE(g.rs.value(0, QStringLiteral("GoodsCode")).toString(), QStringLiteral("G-EDIT"));
        QVERIFY(!v->indexWidget(code));
        const QModelIndex type = g.grid.model()->index(0, 3);
        v->setCurrentIndex(type);
        // The warning is declared beforehand so the test expects it instead of failing on it. No
        // editor opens for the TrueField 0 column.
        QTest::ignoreMessage(QtWarningMsg, "edit: editing failed");
        v->edit(type);
        QVERIFY(!v->indexWidget(type));
        // Only after applyUpdates does the database see the edits. One row holding both the new
        // code and the picked unit shows that both changes to record 1 were written.
        g.rs.applyUpdates();
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM TGoods WHERE GoodsCode = 'G-EDIT' AND GoodsUnits = '台'")), 1);
    }

    void gridStyleWindow()
    {
        TestDatabase t;
        Database& db = t.db();
        // Collects each message the window shows, so texts and counts can be checked.
        ScriptedMessages messages;
        // The window lives in a tab page, so its close action has a tab to close.
        QTabWidget tabs;
        auto* page = new QWidget;
        tabs.addTab(page, QStringLiteral("网格风格"));
        auto* w = new GridStyleWindow(db, messages, page);
        (new QVBoxLayout(page))->addWidget(w);
        tabs.resize(1100, 760);
        tabs.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tabs));

        QCOMPARE(w->objectName(), QStringLiteral("frmGridStyle"));
        QCOMPARE(w->captionLabel()->text(), QStringLiteral("网格风格"));
        QVERIFY(!w->hintLabel()->text().isEmpty()); // the first hint of "GridStyle" on show
        // Before any grid is chosen, the column grid shows the columns of grid 1.
        QCOMPARE(w->columnGrid()->columnCount(), count(db, QStringLiteral("SELECT count(*) FROM DicGrids WHERE GridID = 1")));
        QVERIFY(w->action(QStringLiteral("btnEdit"))->isEnabled());
        QVERIFY(!w->action(QStringLiteral("btnSave"))->isEnabled());
        QVERIFY(!w->action(QStringLiteral("btnBackOffice"))->isVisible());

        // Edit without a grid: the message.
        w->action(QStringLiteral("btnEdit"))->trigger();
        QCOMPARE(messages.lastText(), QStringLiteral("请先选择目标表。"));

        // The chooser drops down with the offered grids and a search box.
        DropDownHost* host = w->openChooser();
        auto* chooser = qobject_cast<GridChooser*>(host->content());
        QVERIFY(chooser);
        // QTRY_COMPARE polls until the chooser's record set holds every grid with ShowFlag 1.
        QTRY_COMPARE(chooser->grid()->recordSet()->recordCount(),
            count(db, QStringLiteral("SELECT count(*) FROM DicGrid WHERE ShowFlag = 1")));
        // Setting the search text narrows the list to a single grid, and choosing it loads grid 4
        // into the fields below.
        chooser->grid()->searchEdit()->setText(QStringLiteral("商品明细"));
        QCOMPARE(chooser->grid()->recordSet()->recordCount(), 1);
        chooser->chooseRow(0);
        QCOMPARE(w->controller().gridId(), 4);
        QCOMPARE(w->field(QStringLiteral("cbbShowText"))->text(), QStringLiteral("商品明细表"));
        QCOMPARE(w->field(QStringLiteral("edtTableName"))->text(), QStringLiteral("TGoods"));
        QCOMPARE(w->frozenColumns()->value(), 2);
        QVERIFY(w->check(QStringLiteral("RowSelect"))->isChecked());
        // The check shows the stored value but cannot be changed until editing starts.
        QVERIFY(!w->check(QStringLiteral("RowSelect"))->isEnabled());
        QCOMPARE(w->field(QStringLiteral("edtColorText"))->text(), QStringLiteral("#FDE9D9"));
        // The preview shows every column, hidden ones too.
        QCOMPARE(w->previewGrid()->columnCount(), count(db, QStringLiteral("SELECT count(*) FROM DicGrids WHERE GridID = 4")));
        QVERIFY(!w->previewGrid()->contextMenu());

        // Edit, change, save.
        w->action(QStringLiteral("btnEdit"))->trigger();
        QVERIFY(w->captionLabel()->text().endsWith(QStringLiteral("[编辑中...]")));
        QVERIFY(w->action(QStringLiteral("btnSave"))->isEnabled());
        QVERIFY(w->check(QStringLiteral("FlatFlag"))->isEnabled());
        QVERIFY(w->field(QStringLiteral("edtTableName"))->isReadOnly());
        QVERIFY(!w->field(QStringLiteral("edtFootText"))->isReadOnly());
        QVERIFY(w->columnGrid()->isEditing());
        QCOMPARE(w->previewGrid()->contextMenu(), w->previewMenu());
        w->check(QStringLiteral("FlatFlag"))->setChecked(true);
        w->check(QStringLiteral("EhShowRecNo"))->setChecked(false);
        w->footerCheck()->setChecked(true);
        w->sumListColumn()->setValue(0);
        w->field(QStringLiteral("edtFootText"))->setText(QStringLiteral("合计"));
        w->setFooterColour(QColor(0x11, 0x22, 0x33));
        // Saving writes to grid 4's DicGrid row, restores the caption and redraws the preview with
        // the new footer and record-number settings.
        w->action(QStringLiteral("btnSave"))->trigger();
        QCOMPARE(w->captionLabel()->text(), QStringLiteral("网格风格"));
        QCOMPARE(count(db, QStringLiteral("SELECT FlatFlag FROM DicGrid WHERE GridID = 4")), 1);
        QCOMPARE(count(db, QStringLiteral("SELECT EhShowRecNo FROM DicGrid WHERE GridID = 4")), 0);
        QCOMPARE(count(db, QStringLiteral("SELECT EhSumList FROM DicGrid WHERE GridID = 4")), 0);
        QCOMPARE(
            db.scalar(QStringLiteral("SELECT EhSumListCol FROM DicGrid WHERE GridID = 4")).toString(), QStringLiteral("#112233"));
        QVERIFY(w->previewGrid()->isFooterVisible());
        QCOMPARE(w->previewGrid()->footerText(0), QStringLiteral("合计"));
        QVERIFY(!w->previewGrid()->isRecordNumberVisible());
        // The only message shown is the one from the earlier Edit, so saving raised none.
        QVERIFY(messages.shown().size() == 1);

        // F12 shows the back-office button.
        tabs.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&tabs));
        w->columnGrid()->view()->setFocus();
        QTest::keyClick(w->columnGrid()->view(), Qt::Key_F12);
        QVERIFY(w->action(QStringLiteral("btnBackOffice"))->isVisible());
        QTest::keyClick(w->columnGrid()->view(), Qt::Key_F12);
        QVERIFY(!w->action(QStringLiteral("btnBackOffice"))->isVisible());

        // "关闭 &C" closes the tab it lives in.
        QSignalSpy closing(&tabs, &QTabWidget::tabCloseRequested);
        w->action(QStringLiteral("btnClose"))->trigger();
        QCOMPARE(closing.count(), 1);
        QCOMPARE(closing.first().at(0).toInt(), 0);
    }
};

// Creates the application and runs each private slot as a test.
QTEST_MAIN(TestDataGrid)
#include "tst_datagrid.moc"
