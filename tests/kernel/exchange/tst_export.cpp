// Export of a list on the engine the test runs on: every format read back by an independent
// reader (the workbook by openpyxl) with Chinese text, numbers, dates and the footer intact;
// the extension rule; the Export button's dialog step; and cancelled exports leaving nothing.

#include "kernel/db/Database.h"
#include "kernel/db/RecordSet.h"
#include "kernel/exchange/ExchangeError.h"
#include "kernel/exchange/ExportGrid.h"
#include "kernel/exchange/Workbook.h"
#include "tests/kernel/exchange/OpenPyxl.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cctype>
#include <functional>
#include <memory>

using namespace lumeno;
using namespace lumeno::exchange;
using lumeno::db::RecordSet;
using lumeno::test::ScriptedMessages;
using lumeno::test::TestDatabase;

// QTest data columns and QFETCH need ExportFormat registered as a metatype; ListState below is
// registered for the same reason.
Q_DECLARE_METATYPE(lumeno::exchange::ExportFormat)

// How the list stands when it is exported.
enum class ListState {
    PartlyRead, // the first packet only: the rest streams from the statement
    Sorted, // every row in memory, in a local order
    Changed, // an edited row not saved yet: the rows come from memory, the edit with them
    Filtered, // a local filter that only memory knows
};
Q_DECLARE_METATYPE(ListState)

namespace {

// An invalid date is passed as a null variant typed QDate, so the row is inserted with no date
// instead of a date value; the other columns take the arguments as given.
void addLabel(db::Database& db, const QString& a, const QString& b, double n1, double n2, const QDate& d, const QString& memo)
{
    db.insert(QStringLiteral("TLabel"),
        {{"LbText01", a}, {"LbText02", b}, {"LbNumber01", n1}, {"LbNumber02", n2},
            {"LbDate01", d.isValid() ? QVariant(d) : QVariant(QMetaType::fromType<QDate>())}, {"LbMemo01", memo}});
}

// Three rows chosen to strain each writer: a comma and double quotes for CSV, a line break, RTF
// and HTML specials ({, \, <, &), full-width letters that take two display columns in the text
// format, fractional and negative numbers, and a missing date. Every memo is 隐藏 and sits in a
// column that is not exported.
void fillLabels(db::Database& db)
{
    addLabel(db, QStringLiteral("钢板, \"特厚\""), QStringLiteral("不锈钢配电箱"), 1234.5, 3, QDate(2024, 1, 5),
        QStringLiteral("隐藏"));
    addLabel(db, QStringLiteral("多行\n文本"), QStringLiteral("ABC {x} \\ <b>&"), 0.1, -7, QDate(), QStringLiteral("隐藏"));
    addLabel(db, QStringLiteral("宽字符ＡＢＣ"), QStringLiteral("数字"), 100, 2.25, QDate(2026, 12, 31), QStringLiteral("隐藏"));
}

std::unique_ptr<RecordSet> openLabels(db::Database& db)
{
    auto rs = std::make_unique<RecordSet>(db);
    rs->setQuery(
        QStringLiteral("SELECT LbID, LbText01, LbText02, LbNumber01, LbNumber02, LbDate01, LbMemo01 FROM TLabel ORDER BY LbID"));
    // With three rows and packets of two, the record set holds only two rows after open, so
    // writeExport has to fetch the third row itself.
    rs->setPacketRecords(2); // the export fetches the rest itself
    rs->open();
    return rs;
}

// The third value false keeps 备注 out of every format, the fifth value true gives 数量 and 单价 a
// footer sum, and the last is the grid width in pixels. NoSuchField is not in the query, so its
// column is written with empty cells.
QList<ExportColumn> labelColumns()
{
    return {
        {QStringLiteral("编号"), QStringLiteral("LbText01"), true, 0, false, 100},
        {QStringLiteral("名称"), QStringLiteral("LbText02"), true, 0, false, 160},
        {QStringLiteral("数量"), QStringLiteral("LbNumber01"), true, 2, true, 80},
        {QStringLiteral("单价"), QStringLiteral("LbNumber02"), true, 0, true, 80},
        {QStringLiteral("日期"), QStringLiteral("LbDate01"), true, 0, false, 90},
        {QStringLiteral("备注"), QStringLiteral("LbMemo01"), false, 0, false, 200},
        {QStringLiteral("缺失"), QStringLiteral("NoSuchField"), true, 0, false, 60},
    };
}

ExportOptions labelOptions()
{
    ExportOptions o;
    o.title = QStringLiteral("标签列表");
    // footColumn 0 puts the footer text 合计 in the first column, the one without a sum.
    o.footText = QStringLiteral("合计");
    o.footColumn = 0;
    return o;
}

// What a reader of the text formats should find: header, rows, footer.
QList<QStringList> expectedTable(bool footer, bool oneLine)
{
    QList<QStringList> t{
        {"编号", "名称", "数量", "单价", "日期", "缺失"},
        {"钢板, \"特厚\"", "不锈钢配电箱", "1234.50", "3", "2024-01-05", ""},
        {oneLine ? "多行 文本" : "多行\n文本", "ABC {x} \\ <b>&", "0.10", "-7", "", ""},
        {"宽字符ＡＢＣ", "数字", "100.00", "2.25", "2026-12-31", ""},
    };
    if (footer)
        t.append({"合计", "", "1334.60", "-1.75", "", ""});
    return t;
}

// A doubled quote inside quotes yields one quote, and a quote ends the quoted part. Commas split
// fields and only CRLF ends a row, so a bare line break stays inside its field. A last row without
// CRLF is never appended, which is why the tests also check that the file ends with CRLF.
QList<QStringList> parseCsv(const QString& text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << field;
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            row << field;
            rows << row;
            row.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    return rows;
}

QList<QStringList> parseHtml(const QString& html)
{
    QList<QStringList> rows;
    // Non-greedy patterns with dot matching line breaks: each <tr> is taken up to its own </tr>,
    // and each th or td cell up to its own closing tag, even when the text contains line breaks.
    static const QRegularExpression tr(QStringLiteral("<tr>(.*?)</tr>"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression cell(
        QStringLiteral("<t[hd][^>]*>(.*?)</t[hd]>"), QRegularExpression::DotMatchesEverythingOption);
    for (auto r = tr.globalMatch(html); r.hasNext();) {
        QStringList row;
        const QString inner = r.next().captured(1);
        for (auto c = cell.globalMatch(inner); c.hasNext();) {
            QString s = c.next().captured(1);
            s.replace(QStringLiteral("<br>"), QStringLiteral("\n"));
            s.replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(QStringLiteral("&gt;"), QStringLiteral(">"));
            // &amp; is decoded last, so text that contained a literal &lt; (written as &amp;lt;)
            // comes back as &lt; rather than <.
            s.replace(QStringLiteral("&quot;"), QStringLiteral("\"")).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
            row << s;
        }
        rows << row;
    }
    return rows;
}

// The table of an RTF document as a word processor reads it, and its title.
QList<QStringList> parseRtf(const QByteArray& rtf, QString* title)
{
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    QString titleText;
    const int body = rtf.indexOf("\\trowd");
    const int titleAt = rtf.indexOf("{\\title ");
    // The lambda shares `row` and `rows` with parseRtf. `out` collects either the title or the
    // current cell, and `table` chooses whether \cell and \row count and whether a closing brace
    // ends the decoding.
    auto decode = [&](int from, int to, QString& out, bool table) {
        for (int i = from; i < to; ++i) {
            const char c = rtf.at(i);
            if (c == '\\') {
                const char n = i + 1 < to ? rtf.at(i + 1) : 0;
                if (n == '\\' || n == '{' || n == '}') {
                    out += QLatin1Char(n);
                    ++i;
                    continue;
                }
                int j = i + 1;
                while (j < to && std::isalpha(uchar(rtf.at(j))))
                    ++j;
                const QByteArray word = rtf.mid(i + 1, j - i - 1);
                int k = j;
                while (k < to && (rtf.at(k) == '-' || std::isdigit(uchar(rtf.at(k)))))
                    ++k;
                // The parameter follows the word and may be negative. One blank after it is a
                // delimiter, not text, so it is consumed.
                const int number = rtf.mid(j, k - j).toInt();
                if (k < to && rtf.at(k) == ' ')
                    ++k;
                // The position is set to k - 1 because the for loop adds one.
                i = k - 1;
                if (word == "u") {
                    out += QChar(ushort(short(number)));
                    if (i + 1 < to && rtf.at(i + 1) == '?')
                        ++i;
                } else if (word == "line") {
                    out += u'\n';
                } else if (table && word == "cell") {
                    row << out;
                    out.clear();
                } else if (table && word == "row") {
                    rows << row;
                    row.clear();
                }
            } else if (c == '{' || c == '}' || c == '\n' || c == '\r') {
                // In title mode the first closing brace ends the {\title ...} group, so nothing
                // after it is added to the title.
                if (!table && c == '}')
                    return;
            } else {
                out += QLatin1Char(c);
            }
        }
    };
    // The offset 8 skips the eight characters of "{\title ", so decoding starts at the title text.
    // It runs up to the table's \trowd.
    if (titleAt >= 0)
        decode(titleAt + 8, body, titleText, false);
    if (title)
        *title = titleText;
    if (body >= 0)
        decode(body, rtf.size(), cell, true);
    return rows;
}

// Columns in the test data: ASCII one, everything else (Chinese, full-width) two.
int width(const QString& s)
{
    int w = 0;
    for (const QChar c : s)
        w += c.unicode() < 0x80 ? 1 : 2;
    return w;
}

// Cuts a line into cells at the display positions of the columns.
QStringList sliceLine(const QString& line, const QList<int>& widths)
{
    QStringList cells;
    int pos = 0; // display position
    int i = 0; // index in the line
    for (int c = 0; c < widths.size(); ++c) {
        const int end = pos + widths[c];
        QString cell;
        while (i < line.size() && pos < end) {
            cell += line.at(i);
            pos += width(QString(line.at(i)));
            ++i;
        }
        cells << cell.trimmed();
        // the two blanks between columns
        for (int k = 0; k < 2 && i < line.size(); ++k, ++i, ++pos)
            if (line.at(i) != u' ')
                return cells << QStringLiteral("<misaligned>");
    }
    return cells;
}

// A list longer than every buffer of the export: the progress step, a packet of the record
// set, the writers' output buffer and a row of the workbook's temporary file.
constexpr int kLongList = 2600;

// All 2600 inserts run in one transaction and are committed together. Every 7th name is empty,
// every 5th date is missing, 数量 is i * 0.25, and 单价 runs from -5 to 5 as i % 11 - 5.
void fillLongList(db::Database& db)
{
    db::Transaction tx(db);
    for (int i = 1; i <= kLongList; ++i)
        addLabel(db, QStringLiteral("行%1").arg(i, 5, 10, QLatin1Char('0')),
            i % 7 == 0 ? QString() : QStringLiteral("名称 %1").arg(i), i * 0.25, i % 11 - 5,
            i % 5 == 0 ? QDate() : QDate(2020, 1, 1).addDays(i), {});
    tx.commit();
}

// The rows the export of the long list must hold (header, rows, footer), as the text
// formats show them; `keep` chooses the rows, `edited` replaces a name.
QList<QStringList> expectedLongList(
    const std::function<bool(int)>& keep, bool descending, int editedRow = 0, const QString& edited = {})
{
    QList<QStringList> t{{"编号", "名称", "数量", "单价", "日期", "缺失"}};
    double sum1 = 0;
    double sum2 = 0;
    for (int k = 1; k <= kLongList; ++k) {
        const int i = descending ? kLongList + 1 - k : k;
        if (!keep(i))
            continue;
        const QDate d = i % 5 == 0 ? QDate() : QDate(2020, 1, 1).addDays(i);
        QString name = i % 7 == 0 ? QString() : QStringLiteral("名称 %1").arg(i);
        if (i == editedRow)
            name = edited;
        // Labels are padded to five digits, so row 3 is 行00003. This is why the Like filter %3
        // keeps exactly the rows with i % 10 == 3.
        t.append({QStringLiteral("行%1").arg(i, 5, 10, QLatin1Char('0')), name, QString::number(i * 0.25, 'f', 2),
            QString::number(i % 11 - 5), d.isValid() ? d.toString(Qt::ISODate) : QString(), QString()});
        sum1 += i * 0.25;
        sum2 += i % 11 - 5;
    }
    t.append({"合计", "", QString::number(sum1, 'f', 2), QString::number(sum2), "", ""});
    return t;
}

// A workbook's cells as the text formats would show them (numbers with the columns'
// decimals), read by the program's own reader.
QList<QStringList> workbookAsText(const QString& path, const QList<int>& decimals)
{
    auto reader = WorkbookReader::open(path);
    reader->selectSheet(0);
    QList<QStringList> rows;
    int number = 0;
    QVariantList values;
    int expectedNumber = 1;
    while (reader->nextRow(number, values)) {
        if (number != expectedNumber++)
            return {{QStringLiteral("row %1 missing").arg(expectedNumber - 1)}};
        QStringList row;
        for (int c = 0; c < decimals.size(); ++c) {
            const QVariant v = values.value(c);
            if (v.typeId() == QMetaType::Double)
                row << (decimals[c] > 0 ? QString::number(v.toDouble(), 'f', decimals[c]) : WorkbookReader::cellText(v));
            else if (v.typeId() == QMetaType::QDate)
                row << v.toDate().toString(Qt::ISODate);
            else
                row << v.toString();
        }
        rows << row;
    }
    return rows;
}

} // namespace

class TestExport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void workbookReadsBack()
    {
        TestDatabase t;
        fillLabels(t.db());
        auto rs = openLabels(t.db());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("标签.xlsx"));
        QVERIFY(writeExport(*rs, labelColumns(), ExportFormat::Excel, path, labelOptions()));

        QString error;
        const QJsonObject book = lumeno::test::readWorkbook(path, false, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QJsonArray sheets = book.value("sheets").toArray();
        QCOMPARE(sheets.size(), 1);
        const QJsonObject sheet = sheets.at(0).toObject();
        QCOMPARE(sheet.value("title").toString(), QStringLiteral("标签列表"));
        // The freeze at A2 keeps the header row in view. The hidden memo column is absent, so F is
        // 缺失.
        QCOMPARE(sheet.value("freeze").toString(), QStringLiteral("A2"));
        const QJsonArray rows = sheet.value("rows").toArray();
        QCOMPARE(rows.size(), 5); // header, three rows, footer

        auto cell = [&](int r, int c) { return rows.at(r).toArray().at(c).toArray(); };
        auto typeOf = [&](int r, int c) { return cell(r, c).at(0).toString(); };
        const QStringList header{"编号", "名称", "数量", "单价", "日期", "缺失"};
        QCOMPARE(rows.at(0).toArray().size(), header.size()); // the hidden column is not written
        for (int c = 0; c < header.size(); ++c)
            QCOMPARE(cell(0, c).at(1).toString(), header[c]);

        QCOMPARE(cell(1, 0).at(1).toString(), QStringLiteral("钢板, \"特厚\""));
        QCOMPARE(cell(2, 0).at(1).toString(), QStringLiteral("多行\n文本"));
        QCOMPARE(cell(2, 1).at(1).toString(), QStringLiteral("ABC {x} \\ <b>&"));
        QCOMPARE(cell(3, 0).at(1).toString(), QStringLiteral("宽字符ＡＢＣ"));
        // Numbers are numbers with the column's format, dates are dates.
        const double n1[] = {1234.5, 0.1, 100};
        const double n2[] = {3, -7, 2.25};
        const QJsonArray formats = sheet.value("formats").toArray();
        // 数量 has two decimals and gets the format 0.00, while 单价 with none stays General. The 缺失
        // column, column 5, reads as empty in every data row.
        for (int r = 1; r <= 3; ++r) {
            QVERIFY2(typeOf(r, 2) == u"float" || typeOf(r, 2) == u"int", qPrintable(typeOf(r, 2)));
            QCOMPARE(cell(r, 2).at(1).toDouble(), n1[r - 1]);
            QCOMPARE(cell(r, 3).at(1).toDouble(), n2[r - 1]);
            QCOMPARE(formats.at(r).toArray().at(2).toString(), QStringLiteral("0.00"));
            QCOMPARE(formats.at(r).toArray().at(3).toString(), QStringLiteral("General"));
            QCOMPARE(typeOf(r, 5), QStringLiteral("none"));
        }
        // openpyxl reads the date cells as datetimes at midnight; the yyyy-mm-dd format is what
        // shows them as dates. The second row has no date and reads as none.
        QCOMPARE(typeOf(1, 4), QStringLiteral("datetime"));
        QCOMPARE(cell(1, 4).at(1).toString(), QStringLiteral("2024-01-05T00:00:00"));
        QCOMPARE(formats.at(1).toArray().at(4).toString(), QStringLiteral("yyyy-mm-dd"));
        QCOMPARE(typeOf(2, 4), QStringLiteral("none"));
        QCOMPARE(cell(3, 4).at(1).toString(), QStringLiteral("2026-12-31T00:00:00"));

        // Footer: the text, and live sums over the data rows.
        QCOMPARE(cell(4, 0).at(1).toString(), QStringLiteral("合计"));
        // The footer holds formulas over rows 2 to 4. The second read with dataOnly gets their
        // stored values, so the writer must store the computed sums along with the formulas.
        QCOMPARE(cell(4, 2).at(1).toString(), QStringLiteral("=SUM(C2:C4)"));
        QCOMPARE(cell(4, 3).at(1).toString(), QStringLiteral("=SUM(D2:D4)"));
        QCOMPARE(formats.at(4).toArray().at(2).toString(), QStringLiteral("0.00"));
        const QJsonObject values = lumeno::test::readWorkbook(path, true, &error);
        const QJsonArray footer = values.value("sheets").toArray().at(0).toObject().value("rows").toArray().at(4).toArray();
        QCOMPARE(footer.at(2).toArray().at(1).toDouble(), 1334.6);
        QCOMPARE(footer.at(3).toArray().at(1).toDouble(), -1.75);

        // Column widths follow the grid's (in pixels; wider column, wider width).
        const QJsonObject widths = sheet.value("widths").toObject();
        // Grid widths are 160 for 名称, 100 for 编号 and 60 for 缺失, so B, A and F must come out in
        // that order.
        QVERIFY2(widths.value("B").toDouble() > widths.value("A").toDouble(), qPrintable(QJsonDocument(widths).toJson()));
        QVERIFY(widths.value("A").toDouble() > widths.value("F").toDouble());
    }

    void textFormatsReadBack_data()
    {
        QTest::addColumn<ExportFormat>("format");
        QTest::newRow("csv") << ExportFormat::Csv;
        QTest::newRow("htm") << ExportFormat::Html;
        QTest::newRow("rtf") << ExportFormat::Rtf;
        QTest::newRow("txt") << ExportFormat::Text;
    }

    void textFormatsReadBack()
    {
        QFETCH(ExportFormat, format);
        TestDatabase t;
        fillLabels(t.db());
        auto rs = openLabels(t.db());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.") + exportExtension(format));
        QVERIFY(writeExport(*rs, labelColumns(), format, path, labelOptions()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();

        switch (format) {
        case ExportFormat::Csv: {
            // The byte order mark is stripped before parsing, and the trailing CRLF is needed for
            // parseCsv to keep the last row.
            QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
            QVERIFY(bytes.endsWith("\r\n"));
            // Plain data: no footer row.
            QCOMPARE(parseCsv(QString::fromUtf8(bytes.mid(3))), expectedTable(false, false));
            break;
        }
        case ExportFormat::Html: {
            const QString html = QString::fromUtf8(bytes);
            QVERIFY(html.contains(QStringLiteral("<meta charset=\"utf-8\">")));
            QVERIFY(html.contains(QStringLiteral("<title>标签列表</title>")));
            QVERIFY(html.contains(QStringLiteral("ABC {x} \\ &lt;b&gt;&amp;")));
            QCOMPARE(parseHtml(html), expectedTable(true, false));
            break;
        }
        case ExportFormat::Rtf: {
            QVERIFY(bytes.startsWith("{\\rtf1"));
            // Seven-bit text throughout: Chinese travels as \uN? escapes.
            for (const char c : bytes)
                QVERIFY(uchar(c) < 0x80);
            // Escaped braces are subtracted from the counts, so the remaining braces, the RTF
            // groups, must open and close equally.
            QCOMPARE(bytes.count('{') - bytes.count("\\{"), bytes.count('}') - bytes.count("\\}"));
            QString title;
            QCOMPARE(parseRtf(bytes, &title), expectedTable(true, false));
            QCOMPARE(title, QStringLiteral("标签列表"));
            break;
        }
        case ExportFormat::Text: {
            const QStringList lines = QString::fromUtf8(bytes).split(u'\n', Qt::SkipEmptyParts);
            const QList<QStringList> expected = expectedTable(true, true);
            // Each column is as wide as its widest entry among header, rows and footer, in display
            // columns; the footer is included because the text format writes it.
            QList<int> widths(expected.first().size(), 0);
            for (const QStringList& row : expected)
                for (int c = 0; c < row.size(); ++c)
                    widths[c] = qMax(widths[c], width(row[c]));
            QCOMPARE(lines.size(), expected.size() + 2); // and the two rules
            QList<QStringList> got;
            for (int i = 0; i < lines.size(); ++i) {
                if (i == 1 || i == lines.size() - 2) {
                    QVERIFY2(lines[i].startsWith(QString(widths[0], u'-') + QStringLiteral("  -")), qPrintable(lines[i]));
                    continue;
                }
                got << sliceLine(lines[i], widths);
            }
            QCOMPARE(got, expected);
            // Numbers end at the right edge of their column.
            QVERIFY2(lines[2].contains(QStringLiteral("1234.50  ") + QString(widths[3] - 1, u' ') + u'3'), qPrintable(lines[2]));
            break;
        }
        case ExportFormat::Excel:
            break;
        }
    }

    // Texts a spreadsheet would run as formulas are written with a leading apostrophe; numbers,
    // negative ones and numbers kept as text included, and texts with the sign elsewhere are not.
    void csvCellsThatLookLikeFormulas_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("number");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("numberWritten");
        // The number column uses two decimals only in the -0.5 case, so that row expects -0.50 and
        // the others expect whole numbers. Numbers never get the apostrophe, even when negative.
        QTest::newRow("formula") << "=HYPERLINK(\"http://x\")" << -7.0 << "'=HYPERLINK(\"http://x\")"
                                 << "-7";
        QTest::newRow("plus") << "+cmd|' /C calc'!A0" << 3.0 << "'+cmd|' /C calc'!A0"
                              << "3";
        QTest::newRow("minus") << "-2+3" << -0.5 << "'-2+3"
                               << "-0.50";
        QTest::newRow("at") << "@SUM(1)" << 0.0 << "'@SUM(1)"
                            << "0";
        QTest::newRow("negative number as text") << "-12.5" << 1.0 << "-12.5"
                                                 << "1";
        QTest::newRow("sign inside") << "A=B-C" << 2.0 << "A=B-C"
                                     << "2";
        // =1,2 is both prefixed and quoted because of its comma; parseCsv removes the quotes, so
        // the row shows only the apostrophe.
        QTest::newRow("quoted as well") << "=1,2" << 2.0 << "'=1,2"
                                        << "2";
    }
    void csvCellsThatLookLikeFormulas()
    {
        QFETCH(QString, text);
        QFETCH(double, number);
        QFETCH(QString, written);
        QFETCH(QString, numberWritten);
        TestDatabase t;
        addLabel(t.db(), text, QStringLiteral("名"), number, number, QDate(), QString());
        auto rs = openLabels(t.db());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f.csv"));
        const QList<ExportColumn> columns{{QStringLiteral("编号"), QStringLiteral("LbText01"), true, 0, false, 100},
            {QStringLiteral("数量"), QStringLiteral("LbNumber01"), true, number == -0.5 ? 2 : 0, false, 80}};
        QVERIFY(writeExport(*rs, columns, ExportFormat::Csv, path));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QStringList> rows = parseCsv(QString::fromUtf8(f.readAll().mid(3)));
        QCOMPARE(rows.value(1), (QStringList{written, numberWritten}));
    }

    // The record set holds no rows. CSV then gives the header alone, and the workbook gives the
    // header and a footer whose sum, read with dataOnly, is 0.
    void emptyListWritesHeaderOnly()
    {
        TestDatabase t;
        auto rs = openLabels(t.db());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("empty.csv"));
        QVERIFY(writeExport(*rs, labelColumns(), ExportFormat::Csv, path));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(parseCsv(QString::fromUtf8(f.readAll().mid(3))), expectedTable(false, false).mid(0, 1));
        const QString book = dir.filePath(QStringLiteral("empty.xlsx"));
        QVERIFY(writeExport(*rs, labelColumns(), ExportFormat::Excel, book, labelOptions()));
        const QJsonObject read = lumeno::test::readWorkbook(book, true);
        const QJsonArray rows = read.value("sheets").toArray().at(0).toObject().value("rows").toArray();
        QCOMPARE(rows.size(), 2); // header and the footer
        QCOMPARE(rows.at(1).toArray().at(2).toArray().at(1).toDouble(), 0.0);
    }

    // As the rows show, a name is kept when it already ends with the format's extension in any
    // case, and a dot is not needed (datacsv is kept). Any other ending, including .xls or .html,
    // gets the extension appended.
    void extensionRule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<ExportFormat>("format");
        QTest::addColumn<QString>("expected");
        QTest::newRow("workbook appended") << "报表" << ExportFormat::Excel << "报表.xlsx";
        QTest::newRow("workbook any case") << "report.XlsX" << ExportFormat::Excel << "report.XlsX";
        QTest::newRow("old workbook name") << "report.xls" << ExportFormat::Excel << "report.xls.xlsx";
        QTest::newRow("csv kept") << "a.CSV" << ExportFormat::Csv << "a.CSV";
        QTest::newRow("other suffix") << "a.txt" << ExportFormat::Csv << "a.txt.csv";
        QTest::newRow("html") << "page" << ExportFormat::Html << "page.htm";
        QTest::newRow("html long suffix") << "page.html" << ExportFormat::Html << "page.html.htm";
        QTest::newRow("rtf kept") << "dir/doc.Rtf" << ExportFormat::Rtf << "dir/doc.Rtf";
        QTest::newRow("text appended") << "清单" << ExportFormat::Text << "清单.txt";
        QTest::newRow("last letters only") << "datacsv" << ExportFormat::Csv << "datacsv";
        QTest::newRow("short name") << "tx" << ExportFormat::Text << "tx.txt";
    }

    void extensionRule()
    {
        QFETCH(QString, name);
        QFETCH(ExportFormat, format);
        QFETCH(QString, expected);
        QCOMPARE(withExportExtension(name, format), expected);
    }

    // Filter numbers 1 to 5 equal the ExportFormat values, and each filter lists its extension.
    // Filter 0 and a name without a suffix both give Excel. Choosing a format from a file name
    // accepts .html, unlike the extension rule.
    void formatsOfFiltersAndNames()
    {
        const QStringList filters = QString::fromUtf8(kExportFilter).split(QStringLiteral(";;"));
        QCOMPARE(filters.size(), 5);
        for (int i = 1; i <= 5; ++i) {
            const ExportFormat f = exportFormatOfFilter(i);
            QCOMPARE(int(f), i);
            QVERIFY2(filters[i - 1].contains(QStringLiteral("*.") + exportExtension(f)), qPrintable(filters[i - 1]));
            QCOMPARE(exportFormatOfFile(QStringLiteral("x.") + exportExtension(f).toUpper()), f);
        }
        QCOMPARE(exportFormatOfFilter(0), ExportFormat::Excel);
        QCOMPARE(exportFormatOfFile(QStringLiteral("no suffix")), ExportFormat::Excel);
        QCOMPARE(exportFormatOfFile(QStringLiteral("a.html")), ExportFormat::Html);
    }

    // Grid 4's exported columns are exactly its rows with Show = 1. Setting ShowID to 0 moves
    // GoodsQDPrice first, carrying its caption and two decimals. Show = 0 drops GoodsName even
    // though SumField is set, and a grid without rows gives no columns.
    void columnsOfConfiguredGrid()
    {
        TestDatabase t;
        const QList<ExportColumn> columns = exportColumnsOfGrid(t.db(), 4);
        QCOMPARE(columns.size(),
            t.db().scalar(QStringLiteral("SELECT count(*) FROM DicGrids WHERE GridID = ? AND Show = ?"), {4, 1}).toInt());
        QCOMPARE(columns.first().caption, QStringLiteral("商品编号"));
        QCOMPARE(columns.first().field, QStringLiteral("GoodsCode"));
        // Reordering the configuration reorders the export; hidden columns stay out.
        t.db().exec(QStringLiteral("UPDATE DicGrids SET ShowID = ? WHERE GridID = ? AND FieldName = ?"), {0, 4, "GoodsQDPrice"});
        t.db().exec(QStringLiteral("UPDATE DicGrids SET Show = ?, SumField = ? WHERE GridID = ? AND FieldName = ?"),
            {0, 1, 4, "GoodsName"});
        const QList<ExportColumn> moved = exportColumnsOfGrid(t.db(), 4);
        QCOMPARE(moved.first().field, QStringLiteral("GoodsQDPrice"));
        QCOMPARE(moved.first().caption, QStringLiteral("默认报价"));
        QCOMPARE(moved.first().decimals, 2);
        QCOMPARE(moved.size(), columns.size() - 1);
        for (const ExportColumn& c : moved)
            QVERIFY(c.field != u"GoodsName");
        QVERIFY(exportColumnsOfGrid(t.db(), 999).isEmpty());
    }

    void exportButtonDialog()
    {
        TestDatabase t;
        fillLabels(t.db());
        QTemporaryDir dir;
        ScriptedMessages messages;
        // The record set gets a query but is never opened. The export refuses it with an error box
        // before any file dialog, and the queued answer is still there when chooseSaveFile is
        // called directly afterwards.
        RecordSet closed(t.db());
        closed.setQuery(QStringLiteral("SELECT * FROM TLabel"));
        messages.answerFile(dir.filePath(QStringLiteral("never")));
        QCOMPARE(ExportGrid(messages, closed, labelColumns(), QStringLiteral("标签")), QString());
        QCOMPARE(messages.shown().size(), 1);
        QCOMPARE(messages.lastText(), QStringLiteral("请先查询资料！"));
        QCOMPARE(messages.shown().last().title, QStringLiteral("错误"));
        QCOMPARE(messages.shown().last().icon, MessageIcon::Error);
        messages.clear();
        QCOMPARE(messages.chooseSaveFile({}, {}, {}), dir.filePath(QStringLiteral("never"))); // not asked for a file

        auto rs = openLabels(t.db());
        // Cancelled dialog: nothing written.
        QCOMPARE(ExportGrid(messages, *rs, labelColumns(), QStringLiteral("标签")), QString());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());

        // No extension: the dialog's first filter, the workbook.
        messages.answerFile(dir.filePath(QStringLiteral("标签")));
        // The bare name 标签 gets the workbook's extension, and the file starts with the zip
        // signature.
        const QString book = ExportGrid(messages, *rs, labelColumns(), QStringLiteral("标签"));
        QCOMPARE(book, dir.filePath(QStringLiteral("标签.xlsx")));
        QFile f(book);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.read(4).startsWith("PK"));
        f.close();

        // A chosen suffix chooses the format and is kept.
        messages.answerFile(dir.filePath(QStringLiteral("标签.CSV")));
        QCOMPARE(ExportGrid(messages, *rs, labelColumns(), QString()), dir.filePath(QStringLiteral("标签.CSV")));
        QFile csv(dir.filePath(QStringLiteral("标签.CSV")));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        QVERIFY(csv.readAll().startsWith("\xEF\xBB\xBF编号,名称"));
        // The CSV name came with its own suffix, so no question or message was shown.
        QVERIFY(messages.shown().isEmpty());

        // The filter the user chose decides, and its extension is appended to a bare name.
        messages.answerFile(dir.filePath(QStringLiteral("报表")), QStringLiteral("Comma separated values (*.csv)"));
        QCOMPARE(ExportGrid(messages, *rs, labelColumns(), QString()), dir.filePath(QStringLiteral("报表.csv")));
        QFile chosenCsv(dir.filePath(QStringLiteral("报表.csv")));
        QVERIFY(chosenCsv.open(QIODevice::ReadOnly));
        QVERIFY(chosenCsv.readAll().startsWith("\xEF\xBB\xBF"));

        // The appended extension names a file the dialog did not ask about: asked here.
        messages.answerFile(dir.filePath(QStringLiteral("标签")));
        messages.answer(MessageButton::Cancel);
        QCOMPARE(ExportGrid(messages, *rs, labelColumns(), QString()), QString());
        QCOMPARE(messages.shown().size(), 1);
        QVERIFY(messages.lastText().contains(QStringLiteral("标签.xlsx")));
        QCOMPARE(messages.shown().last().icon, MessageIcon::Question);
        messages.answerFile(dir.filePath(QStringLiteral("标签")));
        messages.answer(MessageButton::Ok);
        QCOMPARE(ExportGrid(messages, *rs, labelColumns(), QString()), dir.filePath(QStringLiteral("标签.xlsx")));
        messages.clear();

        // A folder that cannot be written: the failure is shown, nothing is returned.
        messages.answerFile(dir.filePath(QStringLiteral("none/sub/标签.txt")));
        QCOMPARE(ExportGrid(messages, *rs, labelColumns(), QString()), QString());
        QCOMPARE(messages.shown().size(), 1);
        QCOMPARE(messages.shown().last().icon, MessageIcon::Error);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("none"))));
    }

    void cancelLeavesNoPartialFile_data()
    {
        QTest::addColumn<ExportFormat>("format");
        for (const ExportFormat f :
            {ExportFormat::Excel, ExportFormat::Csv, ExportFormat::Html, ExportFormat::Rtf, ExportFormat::Text})
            QTest::newRow(qPrintable(exportExtension(f))) << f;
    }

    void cancelLeavesNoPartialFile()
    {
        QFETCH(ExportFormat, format);
        TestDatabase t;
        {
            db::Transaction tx(t.db());
            // 1200 rows give a first progress report at 512 rows with the total known. The
            // callback returns false on its second call, which cancels the export partway through
            // the rows.
            for (int i = 0; i < 1200; ++i)
                addLabel(t.db(), QStringLiteral("行%1").arg(i), QStringLiteral("名称"), i, 1, QDate(2024, 1, 1), {});
            tx.commit();
        }
        auto rs = openLabels(t.db());
        QTemporaryDir dir;
        ExportOptions options;
        QList<QPair<int, int>> calls;
        options.progress = [&](int done, int total) {
            calls.append({done, total});
            return calls.size() < 2; // cancel at the second report, halfway
        };
        // A file already there stays as it was.
        const QString kept = dir.filePath(QStringLiteral("kept.") + exportExtension(format));
        {
            QFile f(kept);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("earlier export");
        }
        // A cancelled export returns false and leaves the existing file's bytes untouched.
        QVERIFY(!writeExport(*rs, labelColumns(), format, kept, options));
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls[0], qMakePair(512, 1200));
        QFile f(kept);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("earlier export"));
        f.close();
        const QString fresh = dir.filePath(QStringLiteral("fresh.") + exportExtension(format));
        calls.clear();
        QVERIFY(!writeExport(*rs, labelColumns(), format, fresh, options));
        // With QDir::Hidden in the listing, no hidden temporary file may remain either; the only
        // file is the kept one.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(kept).fileName()});

        // Run to the end, the progress reaches the total.
        calls.clear();
        options.progress = [&](int done, int total) {
            calls.append({done, total});
            return true;
        };
        QVERIFY(writeExport(*rs, labelColumns(), format, fresh, options));
        // The last report equals the total, so a progress bar fed by these calls ends full.
        QCOMPARE(calls.last(), qMakePair(1200, 1200));
        QVERIFY(QFileInfo(fresh).size() > 0);
    }

    // Every row of a list longer than any buffer comes back from every format, in the list's
    // order, whether the rows stream from the statement or come from memory (sorted, edited or
    // filtered locally); a list read only in part stays as it was.
    void longListReadsBackWhole_data()
    {
        // Five formats by four states give twenty rows. Every one of them compares the whole file
        // with expectedLongList.
        QTest::addColumn<ExportFormat>("format");
        QTest::addColumn<ListState>("state");
        const std::pair<ListState, const char*> states[] = {{ListState::PartlyRead, "partly read"}, {ListState::Sorted, "sorted"},
            {ListState::Changed, "changed"}, {ListState::Filtered, "filtered"}};
        for (const ExportFormat f :
            {ExportFormat::Excel, ExportFormat::Csv, ExportFormat::Html, ExportFormat::Rtf, ExportFormat::Text})
            for (const auto& [state, name] : states)
                QTest::addRow("%s %s", qPrintable(exportExtension(f)), name) << f << state;
    }

    void longListReadsBackWhole()
    {
        QFETCH(ExportFormat, format);
        QFETCH(ListState, state);
        // The filled database is built on the first row and reused by all twenty, then released in
        // cleanupTestCase.
        if (!m_longList) { // one for all the cases: none of them stores anything
            m_longList = std::make_unique<TestDatabase>();
            fillLongList(m_longList->db());
        }
        RecordSet rs(m_longList->db());
        // LbNumber01 is i * 0.25, so > 0 keeps every row. The statement takes a bound parameter,
        // so the export's own fetching has to run the same parameterized query.
        rs.setQuery(QStringLiteral("SELECT LbID, LbText01, LbText02, LbNumber01, LbNumber02, LbDate01, LbMemo01 FROM TLabel "
                                   "WHERE LbNumber01 > ? ORDER BY LbID"),
            {0});
        rs.open();
        // Only the default packet is in memory after open, since 2600 rows exceed it.
        QCOMPARE(rs.recordCount(), RecordSet::kDefaultPacketRecords);
        std::function<bool(int)> keep = [](int) { return true; };
        bool descending = false;
        int editedRow = 0;
        const QString edited = QStringLiteral("改过的名称");
        switch (state) {
        case ListState::PartlyRead:
            break;
        case ListState::Sorted:
            rs.sortBy({{rs.fieldIndex(QStringLiteral("LbID")), Qt::DescendingOrder}});
            descending = true;
            break;
        case ListState::Changed:
            // Record index 3 is the fourth in LbID order, whose label number is 4. Its new name is
            // in memory only, and the export must write it.
            rs.setValue(3, QStringLiteral("LbText02"), edited);
            editedRow = 4;
            break;
        case ListState::Filtered:
            rs.setFilter({{QStringLiteral("LbText01"), RecordSet::Condition::Like, QStringLiteral("%3")}});
            keep = [](int i) { return i % 10 == 3; };
            break;
        }
        const QList<QStringList> expected = expectedLongList(keep, descending, editedRow, edited);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("长列表.") + exportExtension(format));
        // In the PartlyRead case the export reads the rest of the rows without adding them to the
        // record set, so afterwards the count is still one packet and it is not fully fetched.
        QVERIFY(writeExport(rs, labelColumns(), format, path, labelOptions()));
        if (state == ListState::PartlyRead) {
            QCOMPARE(rs.recordCount(), RecordSet::kDefaultPacketRecords);
            QVERIFY(!rs.isFullyFetched());
        }

        QList<QStringList> got;
        if (format == ExportFormat::Excel) {
            // Only 数量 has two decimals, matching labelColumns; the other numbers are shown through
            // cellText.
            got = workbookAsText(path, {0, 0, 2, 0, 0, 0});
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            switch (format) {
            case ExportFormat::Csv:
                got = parseCsv(QString::fromUtf8(bytes.mid(3)));
                // CSV writes no footer, so the expected footer is appended to make the row counts
                // and the rows comparable.
                got.append(expected.last()); // plain data: no footer
                break;
            case ExportFormat::Html:
                got = parseHtml(QString::fromUtf8(bytes));
                break;
            case ExportFormat::Rtf:
                got = parseRtf(bytes, nullptr);
                break;
            case ExportFormat::Text: {
                QList<int> widths(expected.first().size(), 0);
                for (const QStringList& row : expected)
                    for (int c = 0; c < row.size(); ++c)
                        widths[c] = qMax(widths[c], width(row[c]));
                const QStringList lines = QString::fromUtf8(bytes).split(u'\n', Qt::SkipEmptyParts);
                for (int i = 0; i < lines.size(); ++i)
                    if (i != 1 && i != lines.size() - 2) // the rules
                        got << sliceLine(lines[i], widths);
                break;
            }
            case ExportFormat::Excel:
                break;
            }
        }
        QCOMPARE(got.size(), expected.size());
        for (int r = 0; r < expected.size(); ++r)
            QCOMPARE(got[r], expected[r]);
    }

    // Frees the long-list database shared by all rows of longListReadsBackWhole.
    void cleanupTestCase() { m_longList.reset(); }

private:
    std::unique_ptr<TestDatabase> m_longList;
};

QTEST_GUILESS_MAIN(TestExport)
#include "tst_export.moc"
