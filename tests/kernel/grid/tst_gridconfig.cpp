// Grid configuration on the engine the test runs on: the grid and column rows as read, the
// values forms ask for by grid number, colour and number format texts, the layout a grid gets
// (show-all on and off, footer text beside sums, sort marking, missing rows), and the headless
// parts of the grid: the column model, the footer sums, the local filters and the search.

#include "kernel/db/Database.h"
#include "kernel/db/RecordSet.h"
#include "kernel/grid/FooterSums.h"
#include "kernel/grid/GridConfig.h"
#include "kernel/grid/GridFilter.h"
#include "kernel/grid/GridFind.h"
#include "kernel/grid/GridLayout.h"
#include "kernel/grid/GridModel.h"
#include "kernel/grid/NumberFormat.h"
#include "tests/support/TestDatabase.h"

#include <QDate>
#include <QTest>

using namespace lumeno::grid;
using lumeno::db::Database;
using lumeno::db::RecordSet;
using lumeno::test::TestDatabase;

namespace {

constexpr int kGrid = 901; // a grid number the seed does not use

// Inserts one DicGrid row for gridId with a caption, table TGoods and ShowFlag 1; any key in
// values replaces the default of the same name or adds a new field, since QVariantMap::insert
// overwrites.
void addGrid(Database& db, int gridId, const QVariantMap& values = {})
{
    QVariantMap row{
        {"GridID", gridId}, {"ShowText", QStringLiteral("测试网格")}, {"TableName", QStringLiteral("TGoods")}, {"ShowFlag", 1}};
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        row.insert(it.key(), it.value());
    db.insert(QStringLiteral("DicGrid"), row);
}

// Inserts one DicGrids column row that is shown, 80 pixels wide and owned by the "系统默认" user, with
// a caption made from the field name plus a suffix; values override these defaults key by key.
void addColumn(Database& db, int gridId, int showId, const QString& field, const QVariantMap& values = {})
{
    QVariantMap row{{"GridID", gridId}, {"ShowID", showId}, {"FieldName", field},
        {"Caption", QString(field + QStringLiteral("题"))}, {"Show", 1}, {"Width", 80}, {"GridUser", QStringLiteral("系统默认")}};
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        row.insert(it.key(), it.value());
    db.insert(QStringLiteral("DicGrids"), row);
}

// Runs a single-value query and reads the result as int, so a null or non-numeric result counts as
// 0.
int count(Database& db, const QString& sql, const QVariantList& values = {})
{
    return db.scalar(sql, values).toInt();
}

// Goods with prices 1.25, 2.50, 3.75 ... (i * 1.25) and names in two groups.
void addGoods(Database& db, int n)
{
    lumeno::db::Transaction tx(db);
    // Row i gets code G plus i padded to five digits (i = 7 gives G00007), the non-Latin name
    // group for odd i and Nut for even i, price i * 1.25 and tax i % 3, so taxes run 1, 2, 0, 1
    // for i = 1, 2, 3, 4.
    for (int i = 1; i <= n; ++i)
        db.exec(QStringLiteral("INSERT INTO TGoods (GoodsCode, GoodsName, GoodsQDPrice, GoodsTax) VALUES (?, ?, ?, ?)"),
            {QStringLiteral("G%1").arg(i, 5, 10, QLatin1Char('0')),
                (i % 2 ? QStringLiteral("螺栓%1") : QStringLiteral("Nut%1")).arg(i), i * 1.25, i % 3});
    tx.commit();
}

// Builds a column layout whose caption equals its field name and whose footer uses the same number
// format as its cells; every member other than these keeps its default.
GridColumnLayout col(const QString& field, const QString& format = {}, bool sum = false)
{
    GridColumnLayout c;
    c.fieldName = field;
    c.caption = field;
    c.displayFormat = format;
    c.sum = sum;
    c.footerFormat = format;
    return c;
}

} // namespace

// Each private slot is one test case; a slot ending in _data fills a table, and QTest runs the
// slot of the same name once per row.
class TestGridConfig : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row pairs a colour text with the colour HtmlToColor must give: the text is read in hex
    // pairs for red, green and blue, and a pair that is not hex, or is missing, counts as 0 rather
    // than making the colour invalid.
    void htmlToColor_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("canonical") << "#FDE9D9" << QColor(0xFD, 0xE9, 0xD9);
        QTest::newRow("no hash") << "C0504D" << QColor(0xC0, 0x50, 0x4D);
        QTest::newRow("lower case") << "#f7fbff" << QColor(0xF7, 0xFB, 0xFF);
        QTest::newRow("quoted") << "\"#102030\"" << QColor(0x10, 0x20, 0x30);
        QTest::newRow("three blanks removed") << "#   FF0000" << QColor(255, 0, 0);
        // With one blank the pairs are "F ", "F0" and "00", so red is 0 and green is 0xF0.
        QTest::newRow("single blank kept: its pair counts 0") << "#F F000" << QColor(0, 0xF0, 0);
        QTest::newRow("longer text: first six") << "#12345678" << QColor(0x12, 0x34, 0x56);
        // "FFF" splits into "FF" and "F", so green reads as 0x0F and blue, having no pair, is 0.
        QTest::newRow("short: missing pairs 0") << "#FFF" << QColor(0xFF, 0x0F, 0);
        // "-1" is not a hex pair, so red is 0 while "23" and "45" still give green and blue.
        QTest::newRow("sign is not hex") << "-12345" << QColor(0, 0x23, 0x45);
        QTest::newRow("junk pair 0") << "zz1122" << QColor(0, 0x11, 0x22);
        QTest::newRow("all junk: black") << "rgb(1,2,3)" << QColor(0, 0, 0);
        QTest::newRow("empty: black") << "" << QColor(0, 0, 0);
    }
    void htmlToColor()
    {
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        // Every case must give a valid colour, including the all-junk and empty texts, which come
        // out black.
        const QColor c = HtmlToColor(text);
        QVERIFY(c.isValid());
        QCOMPARE(c.rgb(), colour.rgb());
    }

    // Each colour must print as seven upper-case characters, "#" and six hex digits, and read back
    // to the same RGB; colours built from HSV or CMYK are compared only after conversion to RGB.
    void colorToHtmlRoundTrips()
    {
        for (const QColor& c : {QColor(Qt::black), QColor(Qt::white), QColor(0xC0, 0x50, 0x4D), QColor(1, 2, 3),
                 QColor::fromHsv(200, 120, 90), QColor::fromCmyk(10, 200, 30, 40)}) {
            const QString text = ColorToHtml(c);
            QCOMPARE(text.size(), 7);
            QCOMPARE(text, text.toUpper());
            QCOMPARE(HtmlToColor(text).rgb(), c.rgb());
        }
        // Texts already in upper case come back unchanged, while lower-case input comes back in
        // upper case.
        for (const QString& t : {QStringLiteral("#0A1B2C"), QStringLiteral("#FDE9D9"), QStringLiteral("#000000")})
            QCOMPARE(ColorToHtml(HtmlToColor(t)), t);
        QCOMPARE(ColorToHtml(HtmlToColor(QStringLiteral("#abcdef"))), QStringLiteral("#ABCDEF"));
        QCOMPARE(ColorToHtml(QColor()), QString()); // no colour: the default, not black
    }

    // DecimalFormat(n) gives "0." followed by n zeros, and the empty text, meaning no format, for
    // zero or negative n.
    void decimalFormat_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("format");
        QTest::newRow("0: none") << 0 << "";
        QTest::newRow("negative: none") << -2 << "";
        QTest::newRow("1") << 1 << "0.0";
        QTest::newRow("4") << 4 << "0.0000";
    }
    void decimalFormat()
    {
        QFETCH(int, n);
        QFETCH(QString, format);
        QCOMPARE(DecimalFormat(n), format);
    }

    // A huge count is capped: the text is "0." plus kMaxDecimals zeros, so its size is 2 +
    // kMaxDecimals.
    void decimalFormatStopsAtItsLimit() { QCOMPARE(DecimalFormat(2000000000).size(), 2 + kMaxDecimals); }

    // Each row gives a value, a display format and the exact text expected; an empty format prints
    // the value as it is, integers in full and large doubles without an exponent.
    void formatDisplay_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("text");
        QTest::newRow("two places") << QVariant(12.5) << "0.00"
                                    << "12.50";
        QTest::newRow("integer, places") << QVariant(7) << "0.0"
                                         << "7.0";
        QTest::newRow("no format: as it is") << QVariant(2.5) << ""
                                             << "2.5";
        QTest::newRow("no format: integer") << QVariant(qlonglong(123456789012)) << ""
                                            << "123456789012";
        QTest::newRow("no format: no exponent") << QVariant(1e21) << ""
                                                << "1000000000000000000000";
        QTest::newRow("grouping") << QVariant(1234567.891) << "#,##0.00"
                                  << "1,234,567.89";
        // -0.001 rounds to zero at two places and prints without a minus sign.
        QTest::newRow("negative zero") << QVariant(-0.001) << "0.00"
                                       << "0.00";
        // Dates and text ignore a number format: the date prints as year-month-day and the text
        // "12.5" is not padded to two places.
        QTest::newRow("date") << QVariant(QDate(2024, 3, 5)) << "0.00"
                              << "2024-03-05";
        QTest::newRow("text untouched by a number format") << QVariant(QStringLiteral("12.5")) << "0.00"
                                                           << "12.5";
        QTest::newRow("null") << QVariant() << "0.00"
                              << "";
        QTest::newRow("flag") << QVariant(true) << ""
                              << "是";
        // The format ",0.00;(,0.00)" groups thousands with two places; the section after ";" is
        // used for negatives, which wraps -1234.5 as (1,234.50).
        QTest::newRow("grouped, places, parentheses") << QVariant(161677.1) << ",0.00;(,0.00)"
                                                      << "161,677.10";
        QTest::newRow("negative in parentheses") << QVariant(-1234.5) << ",0.00;(,0.00)"
                                                 << "(1,234.50)";
        QTest::newRow("grouped, no places") << QVariant(1234567.4) << ",0;(,0)"
                                            << "1,234,567";
        QTest::newRow("grouped integer, negative") << QVariant(-12) << ",0;(,0)"
                                                   << "(12)";
        QTest::newRow("grouped, no negative section") << QVariant(-1234.5) << ",0.00"
                                                      << "-1,234.50";
        // "#" places are optional: 423493.9 keeps its one place and 3.0 shows none.
        QTest::newRow("optional places") << QVariant(423493.9) << "0.##"
                                         << "423493.9";
        QTest::newRow("optional places, whole") << QVariant(3.0) << "0.##"
                                                << "3";
        // A value that rounds to zero takes the positive section, so it gets no parentheses.
        QTest::newRow("negative zero in parentheses") << QVariant(-0.001) << ",0.00;(,0.00)"
                                                      << "0.00";
    }
    // What a person types into a number is read whichever separators he uses.
    void parseNumber_data()
    {
        // A lone comma is read as grouping before three digits (12,345 is 12345) and as the
        // decimal point before one (1,5 is 1.5); full-width separators work like the ASCII ones
        // and parentheses make the number negative.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("plain") << "1234.5" << QVariant(1234.5);
        QTest::newRow("grouped") << "1,234,567.25" << QVariant(1234567.25);
        QTest::newRow("grouped, no point") << "12,345" << QVariant(12345.0);
        QTest::newRow("decimal comma") << "1,5" << QVariant(1.5);
        QTest::newRow("full-width comma and point") << "1，234。5" << QVariant(1234.5);
        QTest::newRow("parentheses") << "(1,200.50)" << QVariant(-1200.5);
        QTest::newRow("minus, blanks") << " - 7 " << QVariant(-7.0);
        // Empty text, a letter after the digits or a second point give no value at all rather than
        // 0.
        QTest::newRow("empty") << "" << QVariant();
        QTest::newRow("letters") << "12a" << QVariant();
        QTest::newRow("two points") << "1.2.3" << QVariant();
    }
    // A valid QVariant in the row means a number must be read; an invalid one means parse must
    // return an empty optional.
    void parseNumber()
    {
        QFETCH(QString, typed);
        QFETCH(QVariant, value);
        const std::optional<double> read = NumberFormat::parse(typed);
        QCOMPARE(read.has_value(), value.isValid());
        if (read)
            QCOMPARE(*read, value.toDouble());
    }
    // Runs each formatDisplay_data row through FormatDisplay and compares the text exactly.
    void formatDisplay()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, format);
        QFETCH(QString, text);
        QCOMPARE(FormatDisplay(value, format), text);
    }

    // The first argument is the selected flag: selected cells get C0504D even when a colour is
    // passed; unselected cells with 1 or 3 get white, and with 2 get FDE9D9 unless a colour is
    // passed, which then replaces the tint. Selected cells use white text, others black.
    void rowPainterColours()
    {
        QCOMPARE(CellBackground(true, 1), QColor(0xC0, 0x50, 0x4D));
        QCOMPARE(CellBackground(true, 2, QColor(Qt::green)), QColor(0xC0, 0x50, 0x4D)); // selection wins
        QCOMPARE(CellBackground(false, 1), QColor(Qt::white));
        QCOMPARE(CellBackground(false, 3), QColor(Qt::white));
        QCOMPARE(CellBackground(false, 2), QColor(0xFD, 0xE9, 0xD9));
        QCOMPARE(CellBackground(false, 2, QColor(Qt::green)), QColor(Qt::green));
        QCOMPARE(CellText(true), QColor(Qt::white));
        QCOMPARE(CellText(false), QColor(Qt::black));
        // The same background value is expected from BuildGridLayout in layoutWithShowAllOnAndOff.
        QCOMPARE(look::kBackground, QColor(0xF7, 0xFB, 0xFF));
    }

    void seededRowsAndValuesByGridNumber()
    {
        // Each test gets its own seeded database from TestDatabase; grid 4 is the seeded goods
        // grid used below.
        TestDatabase t;
        Database& db = t.db();

        TDicGrid g;
        // ShowAll is set before loading to show that LoadDicGrid fills the stored fields and
        // leaves this one alone.
        g.ShowAll = true;
        QVERIFY(LoadDicGrid(db, g, 4));
        QCOMPARE(g.ShowAll, true); // the caller's flag stays
        QCOMPARE(g.GridID, 4);
        QCOMPARE(g.GridIDText, QStringLiteral("4"));
        QCOMPARE(g.ShowText, QStringLiteral("商品明细表"));
        QCOMPARE(g.TableName, QStringLiteral("TGoods"));
        QCOMPARE(g.FrozenCols, 2);
        // EhSumList -1 means no footer for this grid, the reading that footerText checks below.
        QCOMPARE(g.EhSumList, -1);
        QCOMPARE(g.EhSumListCol, QColor(0xFD, 0xE9, 0xD9));
        QVERIFY(g.ShowFlag);
        QVERIFY(g.EhColumnMove);

        // A failed load, for a negative number or an unknown grid, returns false and changes no
        // field, so GridID keeps its default -1.
        TDicGrid untouched;
        untouched.ShowText = QStringLiteral("before");
        QVERIFY(!LoadDicGrid(db, untouched, -1));
        QVERIFY(!LoadDicGrid(db, untouched, 999));
        QCOMPARE(untouched.ShowText, QStringLiteral("before"));
        QCOMPARE(untouched.GridID, -1);

        // Captions only from the rows of "系统默认".
        QCOMPARE(GetGridCaption(db, 4, QStringLiteral("GoodsName")), QStringLiteral("商品名称"));
        // A second caption row for the same field but another GridUser must not replace the
        // default user's caption.
        addColumn(db, 4, 0, QStringLiteral("GoodsName"), {{"Caption", "别人的标题"}, {"GridUser", "张三"}});
        QCOMPARE(GetGridCaption(db, 4, QStringLiteral("GoodsName")), QStringLiteral("商品名称"));
        QCOMPARE(GetGridCaption(db, 4, QStringLiteral("NoSuchField")), QString());
        // A field name carrying quotes and an OR clause finds nothing, the same as an unknown
        // field.
        QCOMPARE(GetGridCaption(db, 4, QStringLiteral("GoodsName' OR '1'='1")), QString());

        // Grid 15 of the seed has a formula; grid 4 and an unknown grid give the empty text.
        QVERIFY(!GetGridFormula(db, 15).isEmpty());
        QCOMPARE(GetGridFormula(db, 4), QString());
        QCOMPARE(GetGridFormula(db, 999), QString());

        // The seed stores 30 for grid 4; a stored 0 and a NULL column both read back as 60, a
        // positive count as itself, and -1 stays -1.
        QCOMPARE(GetPacketRecords(db, 4), 30);
        QVERIFY(SetPacketRecords(db, 4, 0));
        QCOMPARE(GetPacketRecords(db, 4), 60);
        QVERIFY(SetPacketRecords(db, 4, 250));
        QCOMPARE(GetPacketRecords(db, 4), 250);
        QVERIFY(SetPacketRecords(db, 4, -1));
        QCOMPARE(GetPacketRecords(db, 4), -1); // everything at once
        db.exec(QStringLiteral("UPDATE DicGrid SET PacketRec = NULL WHERE GridID = 4"));
        QCOMPARE(GetPacketRecords(db, 4), 60);
        // Setting an unknown grid fails, and the query below shows no row was created for it;
        // reading it gives the default 60.
        QVERIFY(!SetPacketRecords(db, 999, 10));
        QCOMPARE(GetPacketRecords(db, 999), 60);
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM DicGrid WHERE GridID = 999")), 0);
    }

    // shown and all are counted from DicGrids so the test follows the seed as it stands; it needs
    // at least one hidden column for grid 4.
    void layoutWithShowAllOnAndOff()
    {
        TestDatabase t;
        Database& db = t.db();
        const int shown = count(db, QStringLiteral("SELECT count(*) FROM DicGrids WHERE GridID = 4 AND Show = 1"));
        const int all = count(db, QStringLiteral("SELECT count(*) FROM DicGrids WHERE GridID = 4"));
        QVERIFY(shown > 0 && all > shown);

        // With show-all off only Show = 1 rows become columns, in ShowID order, so GoodsCode
        // leads.
        const GridLayout off = BuildGridLayout(db, 4, false);
        QCOMPARE(off.columns.size(), shown);
        for (const GridColumnLayout& c : off.columns)
            QVERIFY2(c.visible, qPrintable(c.fieldName)); // a hidden row gives no column at all
        QCOMPARE(off.columns.first().fieldName, QStringLiteral("GoodsCode"));
        QCOMPARE(off.columns.first().caption, QStringLiteral("商品编号"));

        // With show-all on every row becomes a column and hidden rows get visible false, so the
        // invisible columns number all - shown.
        const GridLayout on = BuildGridLayout(db, 4, true);
        QCOMPARE(on.columns.size(), all);
        int hidden = 0;
        for (const GridColumnLayout& c : on.columns)
            hidden += c.visible ? 0 : 1;
        QCOMPARE(hidden, all - shown);
        // ShowID order, hidden rows among the others where their ShowID puts them.
        db.exec(QStringLiteral("UPDATE DicGrids SET ShowID = 0 WHERE GridID = 4 AND FieldName = 'GoodsID'"));
        // Moving GoodsID to ShowID 0 puts it first only when hidden columns are included; without
        // them GoodsCode still leads.
        const GridLayout moved = BuildGridLayout(db, 4, true);
        QCOMPARE(moved.columns.first().fieldName, QStringLiteral("GoodsID"));
        QVERIFY(!moved.columns.first().visible);
        QCOMPARE(BuildGridLayout(db, 4, false).columns.first().fieldName, QStringLiteral("GoodsCode"));

        // The grid row exists, so flags is filled; grid 4's EhSumList of -1 hides the footer.
        QVERIFY(off.flags);
        QCOMPARE(off.flags->frozenCols, 2);
        QCOMPARE(off.flags->footerVisible, false);
        QVERIFY(off.flags->showRecNo);
        QCOMPARE(off.background, QColor(0xF7, 0xFB, 0xFF));
    }

    void columnDetails()
    {
        TestDatabase t;
        Database& db = t.db();
        // STFilter 1 on the grid row turns on filterList for its columns, checked here on the
        // first one.
        addGrid(db, kGrid, {{"STFilter", 1}});
        addColumn(db, kGrid, 1, QStringLiteral("GoodsCode"), {{"TitleButton", 1}, {"Width", 90}, {"ButtonStyle", 1}});
        // Pass fields are split at ";" with blanks trimmed, and the empty piece after the last ";"
        // is dropped.
        addColumn(db, kGrid, 2, QStringLiteral("GoodsName"),
            {{"ButtonStyle", 18}, {"DDPassFieldNames", " GoodsCode ; GoodsType;"},
                {"DDAssignBackFieldNames", "GoodsName;GoodsUnits"}});
        addColumn(db, kGrid, 3, QStringLiteral("GoodsQDPrice"), {{"DotSize", 2}, {"ButtonStyle", 2}, {"Color", "#00FF00"}});
        addColumn(db, kGrid, 4, QStringLiteral("TypeName"), {{"TrueField", 0}, {"DotSize", 0}, {"ButtonStyle", 7}});
        addColumn(db, kGrid, 5, QStringLiteral("GoodsTax"), {{"ReadOnly", 1}, {"Show", 0}});

        // Show-all is on, so the Show 0 column GoodsTax appears too, as the fifth column.
        const GridLayout l = BuildGridLayout(db, kGrid, true);
        QCOMPARE(l.columns.size(), 5);
        const GridColumnLayout& code = l.columns[0];
        QCOMPARE(code.width, 100); // a title button adds ten pixels
        QVERIFY(code.titleButton);
        // ButtonStyle 1, 18 and 2 map to Ellipsis, Picker and DropDown below, and 7 gives None.
        QCOMPARE(code.button, ColumnButton::Ellipsis);
        QVERIFY(!code.readOnly);
        QVERIFY(code.filterList);
        const GridColumnLayout& name = l.columns[1];
        QCOMPARE(name.button, ColumnButton::Picker);
        QCOMPARE(name.passFields, (QStringList{"GoodsCode", "GoodsType"}));
        QCOMPARE(name.assignBackFields, (QStringList{"GoodsName", "GoodsUnits"}));
        const GridColumnLayout& price = l.columns[2];
        // DotSize 2 becomes DecimalFormat(2), which is "0.00".
        QCOMPARE(price.displayFormat, QStringLiteral("0.00"));
        QCOMPARE(price.button, ColumnButton::DropDown);
        // The column's colour text is read with HtmlToColor; a row without one leaves the colour
        // invalid.
        QCOMPARE(price.color, QColor(0, 255, 0));
        // The row sets no SumField, so the column gets no sum.
        QVERIFY(!price.sum);
        const GridColumnLayout& type = l.columns[3];
        QCOMPARE(type.displayFormat, QString()); // DotSize 0: the field's own format
        QVERIFY(type.readOnly); // not a stored field
        QCOMPARE(type.button, ColumnButton::None);
        QVERIFY(!type.color.isValid());
        // ReadOnly 1 makes GoodsTax read-only, and Show 0 keeps it invisible.
        QVERIFY(l.columns[4].readOnly);
        QVERIFY(!l.columns[4].visible);
    }

    // sumList is EhSumList: -1 or lower hides the footer, while 0 or more shows it and names the
    // column that carries the footer text; with three columns, index 3 is out of range and no
    // column gets the text.
    void footerText_data()
    {
        QTest::addColumn<int>("sumList");
        QTest::addColumn<QString>("footText");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<int>("textColumn");
        QTest::newRow("text in the first column") << 0 << "合计" << true << 0;
        QTest::newRow("text in the last column") << 2 << "合计" << true << 2;
        QTest::newRow("column beyond the columns: no text") << 3 << "合计" << true << -1;
        QTest::newRow("empty text: none") << 0 << "" << true << -1;
        QTest::newRow("no footer") << -1 << "合计" << false << -1;
        QTest::newRow("below -1: no footer") << -7 << "合计" << false << -1;
    }
    void footerText()
    {
        QFETCH(int, sumList);
        QFETCH(QString, footText);
        QFETCH(bool, visible);
        QFETCH(int, textColumn);
        // Built in memory from a grid row and three column rows, with no database: one text
        // column, then the same sum column twice.
        TDicGrid g;
        g.EhSumList = sumList;
        g.EhFootText = footText;
        g.EhSumListCol = QColor(0xFD, 0xE9, 0xD9);
        DicGridsRow text;
        text.FieldName = QStringLiteral("GoodsCode");
        text.Show = true;
        DicGridsRow sum;
        sum.FieldName = QStringLiteral("GoodsQDPrice");
        sum.Show = true;
        sum.SumField = true;
        sum.DotSize = 2;
        const GridLayout l = BuildGridLayout(kGrid, g, {text, sum, sum});
        QVERIFY(l.flags);
        QCOMPARE(l.flags->footerVisible, visible);
        QCOMPARE(l.flags->footerTextColumn, textColumn);
        // footerText is filled only when a column takes it, so an out-of-range index, empty text
        // or a hidden footer gives the empty text.
        QCOMPARE(l.flags->footerText, textColumn >= 0 ? footText : QString());
        // Sum columns keep their sums beside the text.
        QVERIFY(l.columns[1].sum);
        // The footer format follows the column's DotSize of 2.
        QCOMPARE(l.columns[1].footerFormat, QStringLiteral("0.00"));
        // The footer colour is checked only when the footer is visible.
        if (visible)
            QCOMPARE(l.flags->footerColor, QColor(0xFD, 0xE9, 0xD9));
    }

    // Multi-sort marking forces sort marking on and adds title buttons; auto-sort alone marks
    // sorting without title buttons.
    void sortMarking_data()
    {
        QTest::addColumn<bool>("autoSort");
        QTest::addColumn<bool>("multiSort");
        QTest::addColumn<bool>("marking");
        QTest::addColumn<bool>("buttons");
        QTest::newRow("neither") << false << false << false << false;
        QTest::newRow("auto only") << true << false << true << false;
        QTest::newRow("multi implies marking") << false << true << true << true;
        QTest::newRow("both") << true << true << true << true;
    }
    void sortMarking()
    {
        QFETCH(bool, autoSort);
        QFETCH(bool, multiSort);
        QFETCH(bool, marking);
        QFETCH(bool, buttons);
        TDicGrid g;
        g.EhAutoSortMarking = autoSort;
        g.EhMultiSortMarking = multiSort;
        // An empty column list is enough here, since only grid-level flags are checked.
        const GridLayout l = BuildGridLayout(kGrid, g, {});
        QCOMPARE(l.flags->sortMarking, marking);
        QCOMPARE(l.flags->multiSortMarking, multiSort);
        QCOMPARE(l.flags->titleButtons, buttons);
    }

    void missingRows()
    {
        TestDatabase t;
        Database& db = t.db();
        // Column rows without a grid row: the columns, and no grid-level switches.
        addColumn(db, kGrid, 1, QStringLiteral("GoodsCode"));
        // flags stays empty, and filterList stays false because no grid row can turn it on.
        GridLayout l = BuildGridLayout(db, kGrid, false);
        QCOMPARE(l.columns.size(), 1);
        QVERIFY(!l.flags);
        QVERIFY(!l.columns[0].filterList);
        // A grid row without column rows: a grid without columns.
        addGrid(db, kGrid + 1, {{"RowSelect", 1}, {"FrozenCols", -3}});
        // The stored FrozenCols of -3 is raised to 0.
        l = BuildGridLayout(db, kGrid + 1, true);
        QVERIFY(l.columns.isEmpty());
        QVERIFY(l.flags);
        QVERIFY(l.flags->rowSelect);
        QCOMPARE(l.flags->frozenCols, 0);
        // A negative number: the common look only.
        l = BuildGridLayout(db, -1, true);
        // A negative grid number reads no rows: commonLookOnly is set with neither columns nor
        // flags.
        QVERIFY(l.commonLookOnly);
        QVERIFY(l.columns.isEmpty());
        QVERIFY(!l.flags);
        // Flags: 1 is on, anything else off.
        addGrid(db, kGrid + 2, {{"Editing", 2}, {"RowSelect", -1}, {"EhShowRecNo", 1}});
        // Editing 2 and RowSelect -1 both count as off.
        l = BuildGridLayout(db, kGrid + 2, false);
        QVERIFY(!l.flags->editing);
        QVERIFY(!l.flags->rowSelect);
        QVERIFY(l.flags->showRecNo);
        // A grid row without colour text: the default footer colour, not black.
        addGrid(db, kGrid + 3, {{"EhSumList", 0}});
        // EhSumList 0 shows the footer; the invalid footer colour leaves the default in place
        // instead of painting black.
        l = BuildGridLayout(db, kGrid + 3, false);
        QVERIFY(l.flags->footerVisible);
        QVERIFY(!l.flags->footerColor.isValid());
    }

    void modelShowsConfiguredColumns()
    {
        TestDatabase t;
        Database& db = t.db();
        // Three goods priced 1.25, 2.50 and 3.75.
        addGoods(db, 3);
        RecordSet rs(db);
        rs.setBaseTable(QStringLiteral("TGoods"));
        rs.setQuery(QStringLiteral("SELECT * FROM TGoods ORDER BY GoodsID"));
        GridModel m;
        // The model can take the record set before it opens; its column count follows the record
        // set once open.
        m.setRecordSet(&rs);
        QCOMPARE(m.columnCount(), 0); // not open: no fields yet
        rs.open();
        QCOMPARE(m.columnCount(), rs.fieldCount()); // unconfigured: every field
        QCOMPARE(m.headerData(0, Qt::Horizontal).toString(), rs.fieldName(0));

        // Field names are matched without regard to case, so "goodsqdprice" finds GoodsQDPrice.
        GridColumnLayout price = col(QStringLiteral("goodsqdprice"), QStringLiteral("0.00"));
        price.caption = QStringLiteral("报价|默认");
        GridColumnLayout joined = col(QStringLiteral("TypeName"));
        GridColumnLayout code = col(QStringLiteral("GoodsCode"));
        code.readOnly = true;
        // Once columns are set the model shows exactly these three, in this order, whatever fields
        // the statement returns.
        m.setColumns({price, joined, code});
        QCOMPARE(m.columnCount(), 3);
        QCOMPARE(m.rowCount(), 3);
        QCOMPARE(m.headerData(0, Qt::Horizontal).toString(), QStringLiteral("报价|默认"));
        m.setMultiLineTitles(true); // multi-line titles: "|" starts a line
        QCOMPARE(m.headerData(0, Qt::Horizontal).toString(), QStringLiteral("报价\n默认"));
        // The vertical header gives one-based record numbers, so row 1 shows 2.
        QCOMPARE(m.headerData(1, Qt::Vertical).toInt(), 2); // record numbers
        // DisplayRole applies the column's format to 2.5, while EditRole gives the raw number.
        QCOMPARE(m.data(m.index(1, 0)).toString(), QStringLiteral("2.50"));
        QCOMPARE(m.data(m.index(1, 0), Qt::EditRole).toDouble(), 2.5);
        QCOMPARE(m.fieldOf(1), -1); // the statement has no such field: empty cells
        QCOMPARE(m.data(m.index(0, 1)).toString(), QString());
        // A column without a field is never editable, nor is a read-only one; a refused setData
        // leaves the record value unchanged.
        QVERIFY(m.flags(m.index(0, 0)).testFlag(Qt::ItemIsEditable));
        QVERIFY(!m.flags(m.index(0, 1)).testFlag(Qt::ItemIsEditable));
        QVERIFY(!m.flags(m.index(0, 2)).testFlag(Qt::ItemIsEditable));
        QVERIFY(!m.setData(m.index(0, 2), QStringLiteral("X")));
        QCOMPARE(rs.value(0, QStringLiteral("GoodsCode")).toString(), QStringLiteral("G00001"));

        // Typed text becomes the field's kind, or is refused.
        QVERIFY(m.setData(m.index(0, 0), QStringLiteral("1,234.5")));
        // The typed text is read the way NumberFormat::parse reads it, so grouping commas are
        // accepted; text that does not parse is refused and the old value stays, and empty text
        // stores null.
        QCOMPARE(rs.value(0, QStringLiteral("GoodsQDPrice")).toDouble(), 1234.5);
        QVERIFY(!m.setData(m.index(0, 0), QStringLiteral("abc")));
        QCOMPARE(rs.value(0, QStringLiteral("GoodsQDPrice")).toDouble(), 1234.5);
        QVERIFY(m.setData(m.index(0, 0), QString()));
        QVERIFY(rs.value(0, QStringLiteral("GoodsQDPrice")).isNull());
        bool ok = true;
        // fromEditText takes a column index; column 1 is now GoodsID, an integer field, so blanks
        // around 42 are accepted but 4.2 sets ok to false.
        m.setColumns({col(QStringLiteral("GoodsMemo")), col(QStringLiteral("GoodsID"))});
        QCOMPARE(m.fromEditText(1, QStringLiteral(" 42 "), &ok).toInt(), 42);
        QVERIFY(ok);
        m.fromEditText(1, QStringLiteral("4.2"), &ok);
        QVERIFY(!ok);
        // Memo text shows its line break as a blank while memo drawing is on, and the fixed text
        // "(MEMO)" once it is turned off.
        rs.setValue(0, QStringLiteral("GoodsMemo"), QStringLiteral("第一行\n第二行"));
        QCOMPARE(m.data(m.index(0, 0)).toString(), QStringLiteral("第一行 第二行"));
        m.setDrawMemoText(false);
        QCOMPARE(m.data(m.index(0, 0)).toString(), QStringLiteral("(MEMO)"));

        // A record set that goes away leaves an empty grid, not a dangling one.
        {
            // The temporary set is destroyed at the closing brace while the model still points at
            // it; the model must then drop it, so rowCount is 0 and recordSet is null.
            RecordSet temporary(db);
            temporary.setQuery(QStringLiteral("SELECT * FROM TGoods"));
            temporary.open();
            m.setRecordSet(&temporary);
            QCOMPARE(m.rowCount(), 3);
        }
        QCOMPARE(m.rowCount(), 0);
        QVERIFY(!m.recordSet());
    }

    void footerSumsFollowPacketsAndEdits()
    {
        TestDatabase t;
        Database& db = t.db();
        // 100 goods whose prices sum to 1.25 * 5050 = 6312.5.
        addGoods(db, 100);
        const double total = db.scalar(QStringLiteral("SELECT SUM(GoodsQDPrice) FROM TGoods")).toDouble();
        RecordSet rs(db);
        rs.setBaseTable(QStringLiteral("TGoods"));
        // Packets of 30 rows, so opening fetches only the first 30 of the 100.
        rs.setPacketRecords(30);
        const QString sql = QStringLiteral("SELECT * FROM TGoods WHERE GoodsQDPrice > ? ORDER BY GoodsID");
        rs.setQuery(sql, {0});
        GridModel m;
        m.setRecordSet(&rs);
        m.setColumns({col(QStringLiteral("GoodsCode")), col(QStringLiteral("GoodsQDPrice"), QStringLiteral("0.00"), true)});
        // FooterSums reads the model's columns; only the column built with sum set to true has a
        // sum.
        FooterSums sums(&m);
        rs.open();
        QCOMPARE(rs.recordCount(), 30);
        QVERIFY(!sums.hasSum(0));
        QVERIFY(sums.hasSum(1));
        // The record set's own query gives the sum of every row from the start.
        QVERIFY(sums.usesDatabase());
        QCOMPARE(sums.sum(1), total);
        // sumText prints the sum with two places, the footer format of that column.
        QCOMPARE(sums.sumText(1), QString::number(total, 'f', 2));
        rs.fetchPacket(); // 60 rows
        QCOMPARE(sums.sum(1), total);
        // Pending changes are not in the database yet: the rows read so far, as changed.
        rs.setValue(0, QStringLiteral("GoodsQDPrice"), 101.25); // was 1.25
        QVERIFY(!sums.usesDatabase());
        // Goods 1 to 60 sum to 1.25 * 1830 = 2287.5, and raising row 0 from 1.25 to 101.25 adds
        // 100; rows not fetched are left out.
        QCOMPARE(sums.sum(1), 1.25 * 1830 + 100);
        rs.deleteRecord(1); // 2.50
        QCOMPARE(sums.sum(1), 1.25 * 1830 + 100 - 2.5);
        // The appended record's price of 10 joins the local sum.
        const int appended = rs.appendRecord({{"GoodsCode", "NEW"}, {"GoodsName", "新"}, {"GoodsQDPrice", 10}});
        QCOMPARE(sums.sum(1), 1.25 * 1830 + 100 - 2.5 + 10);
        // Reverting the append and cancelling the other updates leaves nothing pending, so the sum
        // comes from the database again and equals the full total.
        rs.revertRecord(appended);
        rs.cancelUpdates();
        QVERIFY(sums.usesDatabase());
        QCOMPARE(sums.sum(1), total);

        // With the statement: the database's sum for every row while some are not fetched.
        sums.setStatement(&db, sql, {0});
        QVERIFY(sums.usesDatabase());
        QCOMPARE(sums.sum(1), total);
        // A local filter narrows the rows: the footer sums what is shown.
        rs.setFilter({{QStringLiteral("GoodsTax"), RecordSet::Condition::Equal, 0}});
        QVERIFY(!sums.usesDatabase());
        rs.clearFilter();
        // With every row fetched the local rows are complete, so the sum still equals the full
        // total although the database is not used.
        rs.fetchAll();
        QVERIFY(!sums.usesDatabase());
        QCOMPARE(sums.sum(1), total);
        QCOMPARE(sums.sumText(1), QString::number(total, 'f', 2));

        // Field names from configuration rows: an unknown name never reaches the aggregate.
        RecordSet aliased(db);
        // The statement names GoodsQDPrice as Price, and the sum column asks for Price.
        aliased.setPacketRecords(10);
        const QString aliasSql = QStringLiteral("SELECT GoodsID, GoodsQDPrice AS Price FROM TGoods ORDER BY GoodsID");
        aliased.setQuery(aliasSql);
        GridModel m2;
        m2.setRecordSet(&aliased);
        m2.setColumns({col(QStringLiteral("Price"), {}, true)});
        FooterSums sums2(&m2);
        // Even with this statement set, usesDatabase stays false, so the footer falls back to the
        // fetched rows.
        sums2.setStatement(&db, aliasSql);
        aliased.open();
        QVERIFY(!sums2.usesDatabase());
        // The first packet holds goods 1 to 10, whose prices sum to 1.25 * 55 = 68.75.
        QCOMPARE(sums2.sum(0), 1.25 * 55); // the fetched rows
    }

    void localFiltersAndFind()
    {
        TestDatabase t;
        Database& db = t.db();
        addGoods(db, 40);
        RecordSet rs(db);
        // Packets of 15, so opening reads goods 1 to 15.
        rs.setPacketRecords(15);
        rs.setQuery(QStringLiteral("SELECT * FROM TGoods ORDER BY GoodsID"));
        GridModel m;
        m.setRecordSet(&rs);
        // GoodsSpec stays in the model but is not visible, so the search box has to skip it.
        GridColumnLayout hidden = col(QStringLiteral("GoodsSpec"));
        hidden.visible = false;
        m.setColumns(
            {col(QStringLiteral("GoodsCode")), col(QStringLiteral("GoodsName")), col(QStringLiteral("GoodsTax"), "0.0"), hidden});
        rs.open();
        // Only row 3, goods 4, gets the text "secret", and only in the hidden column.
        rs.setValue(3, QStringLiteral("GoodsSpec"), QStringLiteral("secret"));

        GridFilter f(&m);
        // Distinct shown texts of the fetched rows, numbers by value.
        QCOMPARE(f.distinctValues(2), (QStringList{"0.0", "1.0", "2.0"}));
        // Column 2 is GoodsTax with format "0.0": the taxes 1, 2 and 0 of the fetched rows show as
        // three distinct texts in value order.
        f.setColumnFilter(2, {GridFilter::ColumnFilter::Equal, QStringLiteral("1.0")});
        QCOMPARE(rs.recordCount(), 5); // 1, 4, 7, 10, 13
        QCOMPARE(f.distinctValues(2), (QStringList{"0.0", "1.0", "2.0"})); // the list stays while filtered
        rs.fetchAll(); // later packets are filtered as they arrive
        // Over goods 1 to 40 tax 1 holds for 1, 4, and so on up to 40, which makes 14 rows.
        QCOMPARE(rs.recordCount(), 14);
        f.setColumnFilter(1, {GridFilter::ColumnFilter::Contains, QStringLiteral("螺栓")});
        // Odd goods carry the non-Latin name group: 1, 7, 13, 19, 25, 31 and 37.
        QCOMPARE(rs.recordCount(), 7); // odd numbers among 1, 4, 7, ... 40
        f.clearColumnFilter(1);
        f.clearColumnFilter(2);
        QCOMPARE(rs.recordCount(), 40);
        // Clearing both column filters leaves the record set unfiltered, with all 40 rows.
        QVERIFY(!rs.isFiltered());

        // The search box: any shown column contains the text, case-insensitive.
        f.setSearchText(QStringLiteral("nut1"));
        QCOMPARE(rs.recordCount(), 5); // Nut10, Nut12, Nut14, Nut16, Nut18
        f.setSearchText(QStringLiteral("secret")); // hidden columns are not searched
        QCOMPARE(rs.recordCount(), 0);
        // clear drops the search text as well as any column filters.
        f.clear();
        QCOMPARE(rs.recordCount(), 40);

        // Find goes on into packets not fetched yet.
        RecordSet big(db);
        big.setPacketRecords(10);
        big.setQuery(QStringLiteral("SELECT * FROM TGoods ORDER BY GoodsID"));
        GridModel m2;
        m2.setRecordSet(&big);
        m2.setColumns({col(QStringLiteral("GoodsCode")), col(QStringLiteral("GoodsName")), hidden});
        big.open();
        FindOptions o;
        o.text = QStringLiteral("NUT34");
        // The case-insensitive search for "NUT34" reaches goods 34 at row 33, which forces packets
        // beyond the first 10 to be fetched.
        QCOMPARE(FindRow(m2, o, -1), 33);
        QVERIFY(big.recordCount() >= 34);
        // With matchCase set, the name Nut34 no longer matches the upper-case text.
        o.matchCase = true;
        QCOMPARE(FindRow(m2, o, -1), -1);
        o.matchCase = false;
        o.text = QStringLiteral("g0000");
        // Column 0 limits the search to GoodsCode; the start row itself is skipped, so from row 3
        // the next match is row 4.
        o.column = 0;
        QCOMPARE(FindRow(m2, o, 3), 4); // G00005
        // wholeField needs the whole code to equal the text, and no code is "g0000".
        o.wholeField = true;
        QCOMPARE(FindRow(m2, o, -1), -1);
        o.text = QStringLiteral("g00002");
        // Searching backward from row 10 finds G00002 at row 1; from row 1 nothing before it
        // matches, since the start row is not examined.
        o.forward = false;
        QCOMPARE(FindRow(m2, o, 10), 1);
        QCOMPARE(FindRow(m2, o, 1), -1);
    }
};

// Creates a core application, without a GUI, and runs every test slot of TestGridConfig.
QTEST_GUILESS_MAIN(TestGridConfig)
#include "tst_gridconfig.moc"
