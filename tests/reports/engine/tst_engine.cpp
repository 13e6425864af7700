// Preparing reports: a 200-line list from a record set (pages, repeated headers, nothing below
// the footer, page subtotals, the grand total, the page total filled in afterwards), details
// that follow their master, groups, label grids, bands too tall for a page, templates that do
// not match their data, barcodes and pictures, and the PDF file that comes out.

#include "reports/engine/ReportEngine.h"
#include "reports/engine/ReportError.h"
#include "reports/engine/ReportPainter.h"
#include "reports/engine/TextLayout.h"

#include "kernel/db/Database.h"
#include "kernel/db/RecordSet.h"
#include "tests/support/TestDatabase.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <numeric>

using namespace lumeno::reports;
using lumeno::test::TestDatabase;

namespace {

// Names the record set of detail lines that the list, the master-detail test and the fields inside
// the expressions all refer to, so the expressions in the templates only resolve when
// bindRecordSet uses these exact names.
const QString kDetails = QStringLiteral("收支登记明细表");
// Names the record set of bills (one row per PrCode) that the master-detail test binds as the
// master.
const QString kBills = QStringLiteral("收支登记列表");

// Builds a text object from the engine's defaults for ObjectKind::Text, so every field not set
// here (alignment, font, wrapping, growth) keeps its default; an empty format leaves the value
// unformatted.
ReportObject text(const QString& name, const QRectF& rect, const QString& content, const QString& format = {})
{
    ReportObject o = ReportObject::defaults(ObjectKind::Text);
    o.name = name;
    o.rect = rect;
    o.text = content;
    o.format = format;
    return o;
}

// Builds a band from Band::defaults for its type, so flags such as repeatOnEveryPage and
// startNewPage start at their defaults; an empty dataset suits bands that are not bound to data.
Band band(BandType type, const QString& name, double height, const QList<ReportObject>& objects = {}, const QString& dataset = {})
{
    Band b = Band::defaults(type);
    b.name = name;
    b.height = height;
    b.objects = objects;
    b.dataset = dataset;
    return b;
}

qint64 centsOf(int line)
{
    return qint64(line) * 1000 + (line * 37) % 100;
}

// Reads an amount back from a shown text such as "本页小计：1,234.56": everything after the full-width
// colon, trimmed, without thousands separators, becomes 123456 cents; rounding keeps 0.29 * 100
// from landing one cent low.
qint64 cents(const QString& shown)
{
    QString digits = shown.section(u'：', 1).trimmed();
    digits.remove(u',');
    return std::llround(digits.toDouble() * 100);
}

// The list: page header, column titles repeated on every page, 5 mm rows, the page subtotal
// and page number in the footer, the grand total in words in the summary.
ReportTemplate listTemplate()
{
    // The page is left at its default, which the tests below expect to be A4 portrait with 10 mm
    // top and bottom margins.
    ReportTemplate t;
    t.name = QStringLiteral("收支明细");
    // [TotalPages#] can only be known once every page is laid out, so the title on page 1 already
    // reading "共5页" shows the engine fills it in afterwards.
    t.bands << band(BandType::PageHeader, QStringLiteral("Head"), 15,
        {text(QStringLiteral("Title"), {0, 0, 190, 8}, QStringLiteral("收支明细 第[Page#]页/共[TotalPages#]页"))});
    Band columns = band(BandType::MasterHeader, QStringLiteral("Columns"), 10,
        {text(QStringLiteral("ColSummary"), {15, 0, 100, 8}, QStringLiteral("摘要")),
            text(QStringLiteral("ColMoney"), {120, 0, 60, 8}, QStringLiteral("金额"))});
    // Repeating the column titles on every page costs 10 mm per page, which is part of the
    // 48-rows-per-page count.
    columns.repeatOnEveryPage = true;
    // The money field is formatted with thousands separators and right-aligned; cents() strips the
    // separators again when totals are read back.
    ReportObject money = text(
        QStringLiteral("Money"), {120, 0, 60, 5}, QStringLiteral("[收支登记明细表.\"PrsMoney\"]"), QStringLiteral("#,##0.00"));
    money.alignment = Qt::AlignRight | Qt::AlignVCenter;
    t.bands << columns
            << band(BandType::MasterData, QStringLiteral("Rows"), 5,
                   {text(QStringLiteral("Line"), {0, 0, 15, 5}, QStringLiteral("[Line#]")),
                       text(QStringLiteral("Summary"), {15, 0, 100, 5}, QStringLiteral("[收支登记明细表.\"PrsSummary\"]")),
                       money},
                   kDetails)
            << band(BandType::Summary, QStringLiteral("Total"), 20,
                   {text(QStringLiteral("GrandTotal"), {0, 0, 190, 8},
                        QStringLiteral("合计：[SUM(收支登记明细表.\"PrsMoney\", Rows)]"), QStringLiteral("0.00")),
                       text(QStringLiteral("Words"), {0, 10, 190, 8},
                           QStringLiteral("大写：[FloatToCnMoney(SUM(收支登记明细表.\"PrsMoney\", Rows))]"))})
            << band(BandType::PageFooter, QStringLiteral("Foot"), 12,
                   {text(QStringLiteral("PageTotal"), {0, 0, 120, 6},
                        QStringLiteral("本页小计：[SUM(收支登记明细表.\"PrsMoney\", Rows)]"), QStringLiteral("0.00")),
                       text(QStringLiteral("PageNo"), {120, 0, 70, 6}, QStringLiteral("第 [Page#] 页"))});
    return t;
}

// Inserts count detail lines numbered from `from` under one bill code, all in one transaction;
// e.g. i = 49 gives summary "摘要0049" and money 49013 / 100.0 = 490.13.
void fillDetails(lumeno::db::Database& db, const QString& code, int from, int count)
{
    // Without the commit the transaction leaves the inserted lines out, and the report would find
    // no rows.
    lumeno::db::Transaction tx(db);
    for (int i = from; i < from + count; ++i)
        db.insert(QStringLiteral("TPayAndRecs"),
            {{"PrCode", code}, {"PrsSummary", QStringLiteral("摘要%1").arg(i, 4, 10, QChar(u'0'))},
                {"PrsMoney", centsOf(i) / 100.0}});
    tx.commit();
}

// Prepares a template against in-memory datasets; the Chinese money-word functions are registered
// before the template is set, so FloatToCnMoney in an expression is known when the template is
// checked.
PreparedReport prepare(const ReportTemplate& t, const QList<std::pair<QString, std::shared_ptr<ReportDataset>>>& data)
{
    ReportEngine engine;
    registerCnWordFunctions(engine.functions());
    engine.setTemplate(t);
    for (const auto& [name, ds] : data)
        engine.bindDataset(name, ds);
    return engine.prepare();
}

std::shared_ptr<MemoryDataset> clients()
{
    auto d
        = std::make_shared<MemoryDataset>(QStringList{QStringLiteral("Client"), QStringLiteral("Amount")}, QList<QVariantList>{});
    for (int i = 0; i < 3; ++i)
        d->addRow({QStringLiteral("甲公司"), 1.10 + i});
    for (int i = 0; i < 60; ++i)
        d->addRow({QStringLiteral("乙公司"), 0.10 * (i + 1)});
    for (int i = 0; i < 2; ++i)
        d->addRow({QStringLiteral("丙公司"), 100 + i});
    return d;
}

// Runs an external tool and returns its standard output; a timeout after 60 s or a non-zero exit
// returns "<failed: …>" with the error output, so the following checks fail and print what the
// tool said.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<failed: %1>").arg(QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TestEngine : public QObject {
    Q_OBJECT
private:
    PreparedReport m_list; // the 200-line list, prepared once from the database

private Q_SLOTS:
    // The database, its record set and the engine live only in this method; prepare() runs while
    // they exist and only the prepared pages are kept for the tests that follow.
    void initTestCase()
    {
        TestDatabase t(TestDatabase::Content::Schema);
        fillDetails(t.db(), QStringLiteral("SZ0001"), 1, 200);
        lumeno::db::RecordSet rs(t.db());
        rs.setQuery(QStringLiteral("SELECT * FROM TPayAndRecs ORDER BY PrsID"));
        rs.open(); // the first packet only: the report reads the rest
        ReportEngine engine;
        registerCnWordFunctions(engine.functions());
        engine.setTemplate(listTemplate());
        // Binding under kDetails is what lets the field references and SUMs of listTemplate()
        // resolve to this record set.
        engine.bindRecordSet(kDetails, rs);
        m_list = engine.prepare();
    }

    void listPagesAndRepeatedHeaders()
    {
        const PreparedReport& r = m_list;
        // Any warning would mean some value or band of the list could not be placed as written, so
        // the page checks below start from a report without any.
        QVERIFY2(r.warnings.isEmpty(), qPrintable(r.warnings.join(u'\n')));
        // 277 mm printable: 15 page header + 10 column titles + 12 footer leave 240 mm = 48 rows.
        QCOMPARE(r.pageCount(), 5);
        // 200 lines at 48 per page give four full pages and 200 − 4 * 48 = 8 rows on the fifth.
        const QList<int> rowsPerPage = {48, 48, 48, 48, 8};
        int line = 0;
        for (int p = 0; p < r.pageCount(); ++p) {
            const PreparedPage& page = r.pages[p];
            QCOMPARE(page.size, QSizeF(210, 297));
            QCOMPARE(page.bands[0].band, QStringLiteral("Head"));
            // The page header starts at the 10 mm top margin and the repeated column titles
            // directly under it at 10 + 15 = 25 mm, on every page and not just the first.
            QCOMPARE(page.bands[0].rect.top(), 10.0);
            QCOMPARE(page.bands[1].band, QStringLiteral("Columns"));
            QCOMPARE(page.bands[1].rect.top(), 25.0);
            const QStringList lines = page.texts(QStringLiteral("Line"));
            QCOMPARE(lines.size(), rowsPerPage[p]);
            for (const QString& l : lines)
                QCOMPARE(l.toInt(), ++line); // every row once, in order
            // Each title carries its own page number and the final page count, both filled in.
            QCOMPARE(page.texts(QStringLiteral("Title")), QStringList{QStringLiteral("收支明细 第%1页/共5页").arg(p + 1)});
        }
        QCOMPARE(line, 200);
        QCOMPARE(r.pages[1].texts(QStringLiteral("Summary")).first(), QStringLiteral("摘要0049"));
        QCOMPARE(r.pages[0].texts(QStringLiteral("Money")).at(1), QStringLiteral("20.74"));
        // The 20 mm summary follows the last 8 rows on page 5 (35 + 40 = 75 mm to 95 mm), so it
        // fits there and appears exactly once.
        QCOMPARE(r.pages[4].placements(QStringLiteral("Total")).size(), 1);
    }

    // Documents printed together (a quote per master row): with the reset, each counts its own
    // pages ("第1页/共2页", "第1页/共1页"); without it, pages run on through the batch.
    void pageNumbersPerDocument_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::addColumn<QStringList>("numbers");
        QTest::newRow("reset per document") << true << QStringList{"1/2", "2/2", "1/1", "1/3", "2/3", "3/3"};
        QTest::newRow("one run") << false << QStringList{"1/6", "2/6", "3/6", "4/6", "5/6", "6/6"};
    }
    // Each document band starts a new page, and its detail rows, 200 mm each, leave room for one
    // row per page: 10 + 200 mm fit in the 267 mm above the 10 mm footer, a second 200 mm row does
    // not. A, B and C therefore take 2, 1 and 3 pages, six in all.
    void pageNumbersPerDocument()
    {
        QFETCH(bool, reset);
        QFETCH(QStringList, numbers);
        ReportTemplate t;
        t.bands << band(BandType::PageFooter, QStringLiteral("Foot"), 10,
            {text(QStringLiteral("PageNo"), {0, 0, 100, 6}, QStringLiteral("[Page#]/[TotalPages#]"))});
        Band doc = band(BandType::MasterData, QStringLiteral("Doc"), 10,
            {text(QStringLiteral("Code"), {0, 0, 100, 6}, QStringLiteral("[d.\"Code\"]"))}, QStringLiteral("d"));
        // Forcing a new page per master row is what keeps each document on pages of its own, so
        // that per-document numbering has clean boundaries.
        doc.startNewPage = true;
        doc.resetPageNumbers = reset;
        t.bands << doc;
        // Each document's lines fill as many pages as it has: 1, 2 and 3 tall blocks.
        Band lines = band(BandType::DetailData, QStringLiteral("Lines"), 200, {}, QStringLiteral("l"));
        // Details are matched to their document through the Code field on both sides; the detail
        // band has no objects, only its height.
        lines.masterKey = QStringLiteral("Code");
        lines.detailKey = QStringLiteral("Code");
        t.bands << lines;
        ReportEngine engine;
        engine.setTemplate(t);
        engine.bindDataset(QStringLiteral("d"),
            std::make_shared<MemoryDataset>(QStringList{QStringLiteral("Code")},
                QList<QVariantList>{{QStringLiteral("A")}, {QStringLiteral("B")}, {QStringLiteral("C")}}));
        engine.bindDataset(QStringLiteral("l"),
            std::make_shared<MemoryDataset>(QStringList{QStringLiteral("Code")},
                QList<QVariantList>{{QStringLiteral("A")}, {QStringLiteral("A")}, {QStringLiteral("B")}, {QStringLiteral("C")},
                    {QStringLiteral("C")}, {QStringLiteral("C")}}));
        // Pages without a PageNo text would add an empty string through value(0) and make the
        // comparison fail.
        const PreparedReport r = engine.prepare();
        QStringList shown;
        for (const PreparedPage& page : r.pages)
            shown << page.texts(QStringLiteral("PageNo")).value(0);
        QCOMPARE(shown, numbers);
        // Written and read back, the template keeps the switch.
        QCOMPARE(ReportTemplate::fromXml(t.toXml()).bands[1].resetPageNumbers, reset);
    }

    // On every page of the list the footer sits at 297 − 10 − 12 = 275 mm, directly above the
    // bottom margin, and every other band and every printed item ends at or above that line; the
    // 1e-6 allows for floating-point sums of band heights.
    void nothingBelowTheFooter()
    {
        for (const PreparedPage& page : m_list.pages) {
            const auto footers = page.placements(QStringLiteral("Foot"));
            QCOMPARE(footers.size(), 1);
            const double footerTop = footers[0].rect.top();
            QCOMPARE(footerTop, 297.0 - 10 - 12);
            for (const BandPlacement& b : page.bands) {
                if (b.band != QStringLiteral("Foot"))
                    QVERIFY2(b.rect.bottom() <= footerTop + 1e-6, qPrintable(b.band));
            }
            // Items of the footer itself must start at or below its top, so a footer object is
            // never drawn up into the body.
            for (const PagePrimitive& item : page.items) {
                if (item.band != QStringLiteral("Foot"))
                    QVERIFY2(item.rect.bottom() <= footerTop + 1e-6, qPrintable(item.object));
                else
                    QVERIFY(item.rect.top() >= footerTop - 1e-6);
            }
        }
    }

    // Walks the pages in order, adding up centsOf for as many running line numbers as each page
    // shows, and compares that with the page's own subtotal; the subtotals together must equal the
    // sum of all 200 lines.
    void pageSubtotalsAndGrandTotal()
    {
        int line = 0;
        qint64 all = 0;
        for (const PreparedPage& page : m_list.pages) {
            qint64 expected = 0;
            for (int i = 0; i < page.texts(QStringLiteral("Line")).size(); ++i)
                expected += centsOf(++line);
            // SUM over Rows in the page footer covers only the rows on that page, not everything
            // up to it.
            QCOMPARE(cents(page.texts(QStringLiteral("PageTotal")).value(0)), expected);
            all += expected;
        }
        qint64 sum = 0;
        for (int i = 1; i <= 200; ++i)
            sum += centsOf(i);
        QCOMPARE(all, sum);
        const PreparedPage& last = m_list.pages.last();
        // 20109900 cents follows from centsOf: 1000 * (1 + … + 200) = 20100000 plus 2 * 4950 for
        // the two-digit parts.
        QCOMPARE(sum, 20109900);
        QCOMPARE(last.texts(QStringLiteral("GrandTotal")), QStringList{QStringLiteral("合计：201099.00")});
        // The amount in words comes from FloatToCnMoney over the same SUM as the grand total.
        QCOMPARE(last.texts(QStringLiteral("Words")), QStringList{QStringLiteral("大写：贰拾万零壹仟零玖拾玖元整")});
    }

    void pdfHasTheTextOnItsPage()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed");
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("收支明细.pdf"));
        writePdf(m_list, pdf);
        const QString info = run(QStringLiteral("pdfinfo"), {pdf});
        // A4 is 595.28 x 841.89 points, so pdfinfo may round the height to 841 or 842; the pattern
        // accepts both and any decimals.
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+5\\n"))), qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)"))),
            qPrintable(info));
        // "-f 2 -l 2" limits extraction to page 2 and "-" sends the text to standard output, which
        // run() returns.
        const QString page2 = run(QStringLiteral("pdftotext"),
            {QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"), QStringLiteral("2"), pdf, QStringLiteral("-")});
        QVERIFY2(page2.contains(QStringLiteral("收支明细 第2页/共5页")), qPrintable(page2));
        QVERIFY(page2.contains(QStringLiteral("摘要0049")));
        QVERIFY(page2.contains(QStringLiteral("摘要0096")));
        QVERIFY(!page2.contains(QStringLiteral("摘要0048")));
        // The amount in words belongs to the summary, which only page 5 carries.
        QVERIFY(!page2.contains(QStringLiteral("大写")));
        const QString page5
            = run(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("5"), pdf, QStringLiteral("-")});
        QVERIFY2(page5.contains(QStringLiteral("大写：贰拾万零壹仟零玖拾玖元整")), qPrintable(page5));
    }

    // Landscape swaps the page to 297 x 210 mm, which the PDF must keep as 842 x 595 points.
    void landscapePdf()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
            QSKIP("pdfinfo is not installed");
        ReportTemplate t;
        t.page.landscape = true;
        t.bands << band(
            BandType::ReportTitle, QStringLiteral("T"), 10, {text(QStringLiteral("x"), {0, 0, 50, 8}, QStringLiteral("横向"))});
        const PreparedReport r = prepare(t, {});
        QCOMPARE(r.pages[0].size, QSizeF(297, 210));
        QTemporaryDir dir;
        writePdf(r, dir.filePath(QStringLiteral("l.pdf")));
        const QString info = run(QStringLiteral("pdfinfo"), {dir.filePath(QStringLiteral("l.pdf"))});
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+84[12](\\.\\d+)? x 595(\\.\\d+)? pts"))),
            qPrintable(info));
        // Writing into a folder that does not exist reports a ReportError and does not fail
        // silently.
        QVERIFY_THROWS_EXCEPTION(ReportError, writePdf(r, dir.filePath(QStringLiteral("no/such/folder/x.pdf"))));
    }

    // Three bills, SZ02 without lines; detail lines inserted out of bill order (SZ03, SZ01, SZ03)
    // so that only matching by key, not row order, can put them under the right bill.
    void detailsFollowTheirMaster()
    {
        TestDatabase t(TestDatabase::Content::Schema);
        for (const QString& code : {QStringLiteral("SZ01"), QStringLiteral("SZ02"), QStringLiteral("SZ03")})
            t.db().insert(QStringLiteral("TPayAndRec"), {{"PrCode", code}, {"PrComp", QString(code + QStringLiteral("公司"))}});
        fillDetails(t.db(), QStringLiteral("SZ03"), 1, 2);
        fillDetails(t.db(), QStringLiteral("SZ01"), 3, 2);
        fillDetails(t.db(), QStringLiteral("SZ03"), 5, 1);
        lumeno::db::RecordSet bills(t.db());
        bills.setQuery(QStringLiteral("SELECT * FROM TPayAndRec ORDER BY PrCode"));
        bills.open();
        lumeno::db::RecordSet items(t.db());
        items.setQuery(QStringLiteral("SELECT * FROM TPayAndRecs ORDER BY PrsID"));
        items.open();

        ReportTemplate tpl;
        Band detail = band(BandType::DetailData, QStringLiteral("Items"), 5,
            {text(QStringLiteral("Item"), {0, 0, 100, 5}, QStringLiteral("[Line#]. [收支登记明细表.\"PrsSummary\"]"))}, kDetails);
        detail.masterKey = QStringLiteral("PrCode");
        // The detail key is written in lower case while the field is PrCode, and the test still
        // expects no warnings, so the field is found regardless of case.
        detail.detailKey = QStringLiteral("prcode");
        tpl.bands << band(BandType::MasterData, QStringLiteral("Bills"), 6,
            {text(QStringLiteral("Bill"), {0, 0, 100, 6}, QStringLiteral("[收支登记列表.\"PrCode\"] [收支登记列表.\"PrComp\"]"))},
            kBills)
                  << band(BandType::DetailHeader, QStringLiteral("ItemsHead"), 5) << detail
                  << band(BandType::DetailFooter, QStringLiteral("ItemsFoot"), 5,
                         {text(
                             QStringLiteral("Sub"), {0, 0, 100, 5}, QStringLiteral("小计：[SUM(收支登记明细表.\"PrsMoney\")]"))})
                  << band(BandType::MasterFooter, QStringLiteral("BillsFoot"), 5,
                         {text(QStringLiteral("Count"), {0, 0, 100, 5}, QStringLiteral("[COUNT(Bills)] 张，[COUNT(Items)] 行"))});
        ReportEngine engine;
        engine.setTemplate(tpl);
        engine.bindRecordSet(kBills, bills);
        engine.bindRecordSet(kDetails, items);
        const PreparedReport r = engine.prepare();
        QVERIFY2(r.warnings.isEmpty(), qPrintable(r.warnings.join(u'\n')));
        QCOMPARE(r.pageCount(), 1);
        QStringList order;
        for (const BandPlacement& b : r.pages[0].bands)
            order << b.band;
        // SZ02 has no lines, so it gets neither detail header nor detail footer; the master footer
        // follows the last bill once.
        QCOMPARE(order.join(u' '),
            QStringLiteral("Bills ItemsHead Items Items ItemsFoot Bills Bills ItemsHead Items Items Items ItemsFoot BillsFoot"));
        QCOMPARE(r.pages[0].texts(QStringLiteral("Bill")),
            (QStringList{QStringLiteral("SZ01 SZ01公司"), QStringLiteral("SZ02 SZ02公司"), QStringLiteral("SZ03 SZ03公司")}));
        // [Line#] restarts for each bill: 1 and 2 under SZ01, then 1 to 3 under SZ03.
        QCOMPARE(r.pages[0].texts(QStringLiteral("Item")),
            (QStringList{QStringLiteral("1. 摘要0003"), QStringLiteral("2. 摘要0004"), QStringLiteral("1. 摘要0001"),
                QStringLiteral("2. 摘要0002"), QStringLiteral("3. 摘要0005")}));
        const QStringList subs = r.pages[0].texts(QStringLiteral("Sub"));
        QCOMPARE(subs.size(), 2);
        QCOMPARE(cents(subs[0]), centsOf(3) + centsOf(4));
        QCOMPARE(cents(subs[1]), centsOf(1) + centsOf(2) + centsOf(5));
        // COUNT(Bills) counts all three bills, including the one without lines, and COUNT(Items)
        // all five lines.
        QCOMPARE(r.pages[0].texts(QStringLiteral("Count")), QStringList{QStringLiteral("3 张，5 行")});
    }

    // Groups rows by client, repeats the client header on a new page, and checks group subtotals,
    // per-page totals and the total carried from the pages before.
    void groupsWithRepeatedHeadersAndRunningTotals()
    {
        ReportTemplate t;
        t.page.marginTop = t.page.marginBottom = 10;
        Band header = band(BandType::GroupHeader, QStringLiteral("ByClient"), 8,
            {text(QStringLiteral("Client"), {0, 0, 100, 8}, QStringLiteral("[d.\"Client\"]"))});
        header.condition = QStringLiteral("d.\"Client\"");
        // Repeating the group header makes 乙's rows on page 2 start under its client name again,
        // right after the page header.
        header.repeatOnEveryPage = true;
        // SUM with scope Report in the page header adds the rows printed before this page, which
        // is the carried total.
        t.bands << band(BandType::PageHeader, QStringLiteral("Head"), 10,
            {text(QStringLiteral("Carried"), {0, 0, 100, 8}, QStringLiteral("承前页：[SUM(d.\"Amount\", Rows, Report)]"),
                QStringLiteral("0.00"))})
                << header
                << band(BandType::MasterData, QStringLiteral("Rows"), 5,
                       {text(QStringLiteral("Line"), {0, 0, 20, 5}, QStringLiteral("[Line#]"))}, QStringLiteral("d"))
                << band(BandType::GroupFooter, QStringLiteral("ClientFoot"), 6,
                       {text(QStringLiteral("ClientTotal"), {0, 0, 100, 6}, QStringLiteral("小计：[SUM(d.\"Amount\")]"),
                           QStringLiteral("0.00"))})
                << band(BandType::PageFooter, QStringLiteral("Foot"), 10,
                       {text(QStringLiteral("PageTotal"), {0, 0, 100, 6}, QStringLiteral("本页：[SUM(d.\"Amount\")]"),
                           QStringLiteral("0.00"))})
                << band(BandType::Summary, QStringLiteral("Sum"), 10,
                       {text(QStringLiteral("All"), {0, 0, 100, 6},
                           QStringLiteral("合计：[FormatFloat('0.00', SUM(d.\"Amount\"))] / [COUNT(Rows)]"))});
        // The condition d."Client" starts a new group whenever the client value changes, which is
        // why clients() adds rows client by client.
        const PreparedReport r = prepare(t, {{QStringLiteral("d"), clients()}});
        QVERIFY2(r.warnings.isEmpty(), qPrintable(r.warnings.join(u'\n')));
        QCOMPARE(r.pageCount(), 2);

        // Page 1 (body 20 to 277 mm): 甲 (8 + 3*5 + 6 mm), 乙's header and 44 rows; page 2 the rest.
        const QStringList firstLines = r.pages[0].texts(QStringLiteral("Line"));
        // [Line#] restarts in each group, so 乙's first row reads 1 again after 甲's three.
        QCOMPARE(firstLines.mid(0, 4),
            (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("1")}));
        // The body runs from 20 to 277 mm, 257 mm: 甲 takes 8 + 15 + 6 = 29 mm and 乙's header 8 mm,
        // leaving 220 mm for 220 / 5 = 44 rows.
        QCOMPARE(firstLines.size(), 3 + 44);
        // bands[0] is the page header, so the repeated group header is the second band on page 2.
        QCOMPARE(r.pages[1].bands[1].band, QStringLiteral("ByClient")); // repeated under the page header
        QCOMPARE(r.pages[1].texts(QStringLiteral("Client")).first(), QStringLiteral("乙公司"));
        // Numbering in a group continues across the page break: 乙's rows on page 2 start at 45.
        QCOMPARE(r.pages[1].texts(QStringLiteral("Line")).first(), QStringLiteral("45"));
        QCOMPARE(r.pages[1].texts(QStringLiteral("Client")).last(), QStringLiteral("丙公司"));
        QCOMPARE(r.pages[1].texts(QStringLiteral("Line")).last(), QStringLiteral("2"));

        // Each group footer appears once, after the group's last row, even when the group spans
        // two pages.
        QStringList totals = r.pages[0].texts(QStringLiteral("ClientTotal")) + r.pages[1].texts(QStringLiteral("ClientTotal"));
        QCOMPARE(
            totals, (QStringList{QStringLiteral("小计：6.30"), QStringLiteral("小计：183.00"), QStringLiteral("小计：201.00")}));
        // Page 1 holds 甲 and 乙's first 44 rows; the carried total on page 2 is exactly that.
        const double page1 = 6.30 + 0.10 * (44 * 45 / 2);
        // Page 1 adds 6.30 for 甲 and 0.10 * (1 + … + 44) = 99.00 for 乙, 105.30 in all.
        QCOMPARE(r.pages[0].texts(QStringLiteral("PageTotal")).first(), QStringLiteral("本页：%1").arg(page1, 0, 'f', 2));
        // Nothing comes before page 1, so its carried total is zero, formatted "0.00".
        QCOMPARE(r.pages[0].texts(QStringLiteral("Carried")).first(), QStringLiteral("承前页：0.00"));
        QCOMPARE(r.pages[1].texts(QStringLiteral("Carried")).first(), QStringLiteral("承前页：%1").arg(page1, 0, 'f', 2));
        // The summary adds all 65 rows to 390.30; FormatFloat with '0.00' formats that sum, and
        // COUNT(Rows) counts every row.
        QCOMPARE(r.pages[1].texts(QStringLiteral("All")).first(), QStringLiteral("合计：390.30 / 65"));
    }

    // Three columns 5 mm apart share the 190 mm between the margins, (190 − 2 * 5) / 3 = 60 mm
    // each, so cells start at x = 10, 75 and 140; rows are 30 mm plus a 2 mm gap, at y = 10, 42
    // and 74.
    void labelGrid()
    {
        ReportTemplate t;
        t.page.columns = 3;
        t.page.columnGap = 5;
        t.page.rowGap = 2;
        auto d = std::make_shared<MemoryDataset>(QStringList{QStringLiteral("Name")}, QList<QVariantList>{});
        for (int i = 1; i <= 7; ++i)
            d->addRow({QStringLiteral("标签%1").arg(i)});
        t.bands << band(BandType::MasterData, QStringLiteral("Label"), 30,
            {text(QStringLiteral("Name"), {0, 0, 60, 10}, QStringLiteral("[d.\"Name\"]"))}, QStringLiteral("d"))
                << band(BandType::Summary, QStringLiteral("After"), 5);
        const PreparedReport r = prepare(t, {{QStringLiteral("d"), d}});
        const auto cells = r.pages[0].placements(QStringLiteral("Label"));
        QCOMPARE(cells.size(), 7);
        const QList<QPointF> expected = {{10, 10}, {75, 10}, {140, 10}, {10, 42}, {75, 42}, {140, 42}, {10, 74}};
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(cells[i].rect.topLeft(), expected[i]);
            QCOMPARE(cells[i].rect.width(), 60.0);
        }
        // The summary after the grid starts below the last grid row plus its gap: 74 + 30 + 2 =
        // 106 mm.
        QCOMPARE(r.pages[0].placements(QStringLiteral("After")).first().rect.top(), 106.0);
        QCOMPARE(r.pages[0].texts(QStringLiteral("Name")).last(), QStringLiteral("标签7"));

        // Rows of 30 + 2 mm: eight fit on a page (the last ends at 264 mm), the ninth starts page 2.
        for (int i = 8; i <= 30; ++i)
            d->addRow({QStringLiteral("标签%1").arg(i)});
        const PreparedReport more = prepare(t, {{QStringLiteral("d"), d}});
        // Eight rows fit between 10 and 287 mm (the eighth starts at 10 + 7 * 32 = 234 and ends at
        // 264; a ninth would end at 296), so page 1 holds 8 * 3 = 24 labels.
        QCOMPARE(more.pages[0].placements(QStringLiteral("Label")).size(), 24);
        // The 25th label starts page 2 at the top-left cell again.
        QCOMPARE(more.pages[1].placements(QStringLiteral("Label")).first().rect.topLeft(), QPointF(10, 10));
    }

    void oversizedBandsAreCutNotRepeated_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("band taller than a page") << "band";
        // A growing text continues on the next pages between its lines (tst_bandsplit); one
        // whose single line is taller than a page has nowhere to be split.
        QTest::newRow("text whose line is taller than a page") << "text";
        QTest::newRow("repeated header taller than a page") << "header";
        QTest::newRow("page footer taller than a page") << "footer";
    }
    // Each case makes something taller than the 277 mm between the margins: the data band (400
    // mm), a growing text line, the repeated header (300 mm) or the page footer (500 mm). The
    // report must still end, warn, and keep every band and item above 287 mm.
    void oversizedBandsAreCutNotRepeated()
    {
        QFETCH(QString, what);
        auto d = std::make_shared<MemoryDataset>(QStringList{QStringLiteral("Text")}, QList<QVariantList>{});
        for (int i = 0; i < 3; ++i)
            d->addRow({QStringList(300, QStringLiteral("很长的一行文字")).join(u'\n')});
        ReportTemplate t;
        // Only the "band" case makes the data band itself too tall; the others keep it at 10 mm.
        Band rows = band(BandType::MasterData, QStringLiteral("Rows"), what == u"band" ? 400 : 10, {}, QStringLiteral("d"));
        if (what == u"text") {
            ReportObject grow = text(QStringLiteral("Grow"), {0, 0, 100, 10}, QStringLiteral("[d.\"Text\"]"));
            grow.canGrow = true;
            grow.font.size = 800; // 330 mm a line
            rows.objects << grow;
        } else {
            rows.objects << text(QStringLiteral("Short"), {0, 0, 100, 10}, QStringLiteral("行"));
        }
        Band header = band(BandType::MasterHeader, QStringLiteral("Columns"), what == u"header" ? 300 : 10);
        header.repeatOnEveryPage = true;
        t.bands << band(BandType::PageHeader, QStringLiteral("Head"), 20) << header << rows
                << band(BandType::PageFooter, QStringLiteral("Foot"), what == u"footer" ? 500 : 20);
        const PreparedReport r = prepare(t, {{QStringLiteral("d"), d}});
        // A page count of at most four for three rows shows the oversized part is cut once per
        // page and not carried onto page after page.
        QVERIFY(r.pageCount() <= 4);
        QVERIFY(!r.warnings.isEmpty());
        // The first warning must name what did not fit, either overflowing the page or the page
        // footer.
        QVERIFY2(r.warnings.first().contains(QStringLiteral("超出")) || r.warnings.first().contains(QStringLiteral("页尾")),
            qPrintable(r.warnings.first()));
        // Every band and every item ends at or above 287 mm, the bottom margin of the default A4
        // page, so nothing is printed into the margin.
        for (const PreparedPage& page : r.pages) {
            for (const PagePrimitive& item : page.items)
                QVERIFY(item.rect.bottom() <= 287 + 1e-6);
            for (const BandPlacement& b : page.bands)
                QVERIFY(b.rect.bottom() <= 287 + 1e-6);
        }
        if (what == u"band" || what == u"text") {
            // In the band and text cases each of the three rows takes a page of its own and is
            // marked as clipped.
            QCOMPARE(r.pageCount(), 3); // one cut row per page
            QVERIFY(r.pages[0].placements(QStringLiteral("Rows")).first().clipped);
        }
    }

    // A long text in a narrow box that cannot grow shows its first lines; only those are laid
    // out, so two thousand such rows take moments, not minutes, and show what a full layout shows.
    void aNarrowBoxLaysOutOnlyWhatItShows()
    {
        // A memo of several thousand characters mixing Chinese and spaced words, so line breaking
        // has both kinds of break points.
        const QString memo = QStringList(400, QStringLiteral("很长的备注文字 with words")).join(u' ');
        const QFont font = reportFont(FontSpec{});
        const QRectF box(10, 20, 12, 9);
        // The full layout uses the same box widened to 5000 mm of height, so it lays out every
        // line; the flags passed equal those used for the shown layout.
        const LaidOutText full
            = layoutText(memo, font, QRectF(box.topLeft(), QSizeF(box.width(), 5000)), Qt::AlignLeft, true, false);
        // The same text in the 9 mm high box must report overflow and keep only the lines that
        // fit.
        const LaidOutText shown = layoutText(memo, font, box, Qt::AlignLeft, true, false);
        QVERIFY(shown.overflow);
        QVERIFY(!shown.lines.isEmpty());
        // The full layout has more than twenty times as many lines as the box shows, so laying out
        // only what is shown is a real saving.
        QVERIFY(full.lines.size() > 20 * shown.lines.size());
        // The lines shown must be the first lines of the full layout, with the same text and the
        // same origins.
        for (int i = 0; i < shown.lines.size(); ++i) {
            QCOMPARE(shown.lines[i].text, full.lines[i].text);
            QCOMPARE(shown.lines[i].origin, full.lines[i].origin);
        }
        // The last shown line's baseline plus its descent stays inside the box, with 0.01 mm
        // allowed for rounding.
        QVERIFY(shown.lines.last().origin.y() + shown.lines.last().descent <= box.bottom() + 0.01);

        auto d = std::make_shared<MemoryDataset>(QStringList{QStringLiteral("Memo")}, QList<QVariantList>{});
        for (int i = 0; i < 2000; ++i)
            d->addRow({memo});
        ReportObject narrow = text(QStringLiteral("Memo"), {0, 0, 12, 9}, QStringLiteral("[d.\"Memo\"]"));
        narrow.wordWrap = true;
        ReportTemplate t;
        t.bands << band(BandType::MasterData, QStringLiteral("Rows"), 10, {narrow}, QStringLiteral("d"));
        QElapsedTimer clock;
        clock.start();
        const PreparedReport r = prepare(t, {{QStringLiteral("d"), d}});
        // 2000 rows of this memo must prepare in under 6 seconds, which only holds if each box
        // lays out no more than it shows.
        QVERIFY2(clock.elapsed() < 6000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(r.pages[0].texts(QStringLiteral("Memo")).mid(0, shown.lines.size()).size(), shown.lines.size());
    }

    // Each row names which kind of faulty template to build and a part of the message check() must
    // report for it.
    void templatesThatDoNotFit_data()
    {
        QTest::addColumn<QString>("bandType");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("reason");
        QTest::newRow("unknown dataset") << "MasterData"
                                         << "[无此表.\"Amount\"]"
                                         << "数据集“无此表”不存在";
        QTest::newRow("unknown field") << "MasterData"
                                       << "[d.\"Nope\"]"
                                       << "字段“Nope”在数据集“d”中不存在";
        QTest::newRow("parse error") << "MasterData"
                                     << "合计 [d.\"Amount\" * ]"
                                     << "栏“Rows”的对象“Bad”的文本";
        // Counting from 1 over the whole text, the 18th character is the closing bracket, which
        // comes where the operand after "*" was expected.
        QTest::newRow("parse error position") << "MasterData"
                                              << "合计 [d.\"Amount\" * ]"
                                              << "第 18 个字符";
        QTest::newRow("unknown function") << "MasterData"
                                          << "[Foo(1)]"
                                          << "未知的函数“Foo”";
        QTest::newRow("unknown band in a total") << "Summary"
                                                 << "[SUM(d.\"Amount\", Nowhere)]"
                                                 << "数据栏“Nowhere”不存在";
        QTest::newRow("group total without groups") << "Summary"
                                                    << "[SUM(d.\"Amount\", Rows, Group)]"
                                                    << "没有分组";
        // The detail band comes before the only master band.
        QTest::newRow("detail before master") << "DetailData"
                                              << "x"
                                              << "必须放在主数据栏之后";
        // A group footer with no group header before it.
        QTest::newRow("group footer without header") << "GroupFooter"
                                                     << "x"
                                                     << "没有对应的分组头";
        QTest::newRow("second summary") << "SummaryTwice"
                                        << "x"
                                        << "重复";
        // The master band is bound to "zz", which is never bound.
        QTest::newRow("unknown band dataset") << "MasterDataZ"
                                              << "x"
                                              << "数据集“zz”不存在";
        QTest::newRow("unknown symbology") << "Barcode"
                                           << "123"
                                           << "条码类型“Code999”未知";
        // The master key Amount exists in d, the detail key Missing does not.
        QTest::newRow("detail key missing") << "DetailKey"
                                            << "x"
                                            << "明细字段“Missing”不存在";
    }
    // Builds the template for the case; every case binds the same clients() dataset under "d", so
    // only the template is wrong. check() must reject it with a ReportError whose message holds
    // the expected part, and prepare() must refuse it too.
    void templatesThatDoNotFit()
    {
        QFETCH(QString, bandType);
        QFETCH(QString, content);
        QFETCH(QString, reason);
        ReportTemplate t;
        const ReportObject bad = text(QStringLiteral("Bad"), {0, 0, 50, 5}, content);
        Band rows = band(BandType::MasterData, QStringLiteral("Rows"), 5, {}, QStringLiteral("d"));
        if (bandType == u"MasterData") {
            rows.objects << bad;
            t.bands << rows;
        } else if (bandType == u"Summary") {
            t.bands << rows << band(BandType::Summary, QStringLiteral("S"), 5, {bad});
        } else if (bandType == u"DetailData") {
            t.bands << band(BandType::DetailData, QStringLiteral("Items"), 5, {}, QStringLiteral("d")) << rows;
        } else if (bandType == u"GroupFooter") {
            t.bands << rows << band(BandType::GroupFooter, QStringLiteral("GF"), 5);
        } else if (bandType == u"SummaryTwice") {
            t.bands << rows << band(BandType::Summary, QStringLiteral("S1"), 5)
                    << band(BandType::Summary, QStringLiteral("S2"), 5);
        } else if (bandType == u"MasterDataZ") {
            rows.dataset = QStringLiteral("zz");
            t.bands << rows;
        } else if (bandType == u"Barcode") {
            ReportObject code = ReportObject::defaults(ObjectKind::Barcode);
            code.symbology = QStringLiteral("Code999");
            code.text = content;
            rows.objects << code;
            t.bands << rows;
        } else if (bandType == u"DetailKey") {
            Band items = band(BandType::DetailData, QStringLiteral("Items"), 5, {}, QStringLiteral("d"));
            items.masterKey = QStringLiteral("Amount");
            items.detailKey = QStringLiteral("Missing");
            t.bands << rows << items;
        }
        ReportEngine engine;
        engine.setTemplate(t);
        engine.bindDataset(QStringLiteral("d"), clients());
        try {
            // check() validates the template against the bound datasets without preparing pages.
            engine.check();
            QFAIL("accepted");
        } catch (const ReportError& e) {
            QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
        }
        // prepare() must not produce pages from a template that check() rejects.
        QVERIFY_THROWS_EXCEPTION(ReportError, engine.prepare());
    }

    // Three rows: 10 / 2 prints 5, 5 / 0 is a division by zero, and 1 divided by the text "两" is
    // not a number.
    void valuesThatCannotBeComputedBecomeWarnings()
    {
        auto d = std::make_shared<MemoryDataset>(QStringList{QStringLiteral("Qty"), QStringLiteral("Money")},
            QList<QVariantList>{{2, 10.0}, {0, 5.0}, {QStringLiteral("两"), 1.0}});
        ReportTemplate t;
        t.bands << band(BandType::MasterData, QStringLiteral("Rows"), 5,
            {text(QStringLiteral("Price"), {0, 0, 50, 5}, QStringLiteral("单价 [d.\"Money\" / d.\"Qty\"]"))},
            QStringLiteral("d"));
        const PreparedReport r = prepare(t, {{QStringLiteral("d"), d}});
        // A value that cannot be computed is left empty while the rest of the text stays, and the
        // preparation goes on with the next row.
        QCOMPARE(r.pages[0].texts(QStringLiteral("Price")),
            (QStringList{QStringLiteral("单价 5"), QStringLiteral("单价"), QStringLiteral("单价")}));
        // One warning per failed value, in row order: division by zero first, then the text that
        // is not a number.
        QCOMPARE(r.warnings.size(), 2);
        QVERIFY(r.warnings[0].contains(QStringLiteral("除数为零")));
        QVERIFY(r.warnings[1].contains(QStringLiteral("不是数字")));
    }

    // A barcode of the default symbology, an EAN13 whose value is not digits, a QR code and a
    // picture from a PNG field; the band sits at the 10 mm margins, so object positions move by
    // (10, 10).
    void barcodesAndPictures()
    {
        // A 40 x 20 red picture, encoded as PNG into a byte array, is the Photo field's value.
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        auto d = std::make_shared<MemoryDataset>(QStringList{QStringLiteral("Code"), QStringLiteral("Photo")},
            QList<QVariantList>{{QStringLiteral("LM-2026-001"), png}});

        ReportObject code = ReportObject::defaults(ObjectKind::Barcode);
        code.name = QStringLiteral("Code");
        code.rect = QRectF(10, 0, 60, 20);
        code.text = QStringLiteral("[d.\"Code\"]");
        // The copies keep the code's text and size and change only name, symbology and position.
        ReportObject ean = code;
        ean.name = QStringLiteral("Ean");
        // EAN13 needs digits, so this value cannot be encoded; the test expects a warning about it
        // and no path.
        ean.symbology = QStringLiteral("EAN13");
        ean.rect.moveTop(25);
        ReportObject qr = code;
        qr.name = QStringLiteral("Qr");
        qr.symbology = QStringLiteral("qrcode");
        qr.rect = QRectF(80, 0, 40, 20);
        ReportObject photo = ReportObject::defaults(ObjectKind::Picture);
        photo.name = QStringLiteral("Photo");
        photo.rect = QRectF(130, 0, 30, 30);
        photo.data = QStringLiteral("d.\"Photo\"");
        ReportTemplate t;
        t.bands << band(BandType::MasterData, QStringLiteral("Rows"), 50, {code, ean, qr, photo}, QStringLiteral("d"));
        const PreparedReport r = prepare(t, {{QStringLiteral("d"), d}});

        // Only Code and Qr produce paths; each must fit its moved box, Code at (20, 10, 60, 20)
        // and Qr at (90, 10, 40, 20), within 0.01 mm.
        int paths = 0;
        for (const PagePrimitive& p : r.pages[0].items) {
            if (p.kind == PagePrimitive::Kind::Path) {
                ++paths;
                QVERIFY(!p.path.isEmpty());
                const QRectF box = p.object == u"Code" ? QRectF(20, 10, 60, 20) : QRectF(90, 10, 40, 20);
                QVERIFY(box.adjusted(-0.01, -0.01, 0.01, 0.01).contains(p.path.boundingRect()));
                if (p.object == u"Qr") // square modules, centred
                    QCOMPARE(qRound(p.path.boundingRect().width() * 10), qRound(p.path.boundingRect().height() * 10));
            }
            if (p.kind == PagePrimitive::Kind::Image) {
                // The 40 x 20 picture scaled into the 30 x 30 box keeps its 2:1 ratio as 30 x 15,
                // centred vertically: 10 + (30 − 15) / 2 = 17.5.
                QCOMPARE(p.rect, QRectF(140, 17.5, 30, 15)); // 2:1 kept inside 30 x 30
                QCOMPARE(p.image.size(), QSize(40, 20));
            }
        }
        QCOMPARE(paths, 2);
        // The Code barcode also prints its value as text.
        QCOMPARE(r.pages[0].texts(QStringLiteral("Code")), QStringList{QStringLiteral("LM-2026-001")});
        // The unprintable EAN13 is the only warning, and it names the symbology.
        QCOMPARE(r.warnings.size(), 1);
        QVERIFY2(r.warnings[0].contains(QStringLiteral("EAN13")), qPrintable(r.warnings[0]));
    }

    // Pictures by path come only from the picture folder; a path elsewhere, written in the
    // template or read from a data field, is refused with a warning and prints nothing.
    void picturesOnlyFromThePictureFolder_data()
    {
        QTest::addColumn<QString>("file"); // the object's file text; FOLDER, OUTSIDE stand for the places
        QTest::addColumn<QString>("field"); // a path read from data, or empty
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("warning"); // what is said when it is not shown
        QTest::newRow("name in the folder") << "logo.png"
                                            << "" << true << "";
        QTest::newRow("full path in the folder") << "FOLDER/logo.png"
                                                 << "" << true << "";
        QTest::newRow("subfolder") << "sub/logo.png"
                                   << "" << true << "";
        QTest::newRow("from a field, in the folder") << ""
                                                     << "logo.png" << true << "";
        QTest::newRow("outside, full path") << "OUTSIDE/secret.png"
                                            << "" << false << "不在图片文件夹";
        QTest::newRow("outside through ..") << "../outside/secret.png"
                                            << "" << false << "不在图片文件夹";
        QTest::newRow("outside from a field") << ""
                                              << "OUTSIDE/secret.png" << false << "不在图片文件夹";
        QTest::newRow("link in the folder pointing out") << "link.png"
                                                         << "" << false << "不在图片文件夹";
        QTest::newRow("a resource") << ":/lumeno/images/Logo.png"
                                    << "" << false << "不在图片文件夹";
        // an SVG in the folder draws itself, never a file it names
        QTest::newRow("svg in the folder") << "plain.svg"
                                           << "" << true << "";
        QTest::newRow("svg in the folder naming a file outside") << "embeds.svg"
                                                                 << "" << false << "不予显示";
    }
    // Builds a picture folder with a subfolder, an outside folder, a link inside pointing out, and
    // two SVGs, then prints one picture object whose path comes from the row's file text or from a
    // data field. A picture shown gives one image and no warning; a refused one gives no image and
    // exactly one warning.
    void picturesOnlyFromThePictureFolder()
    {
        QFETCH(QString, file);
        QFETCH(QString, field);
        QFETCH(bool, shown);
        QFETCH(QString, warning);
        QTemporaryDir dir;
        // Both the picture folder and the outside folder lie in one temporary directory, so
        // "../outside" from the folder reaches the outside one.
        const QString folder = dir.filePath(QStringLiteral("Images"));
        const QString outside = dir.filePath(QStringLiteral("outside"));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/sub")) && QDir().mkpath(outside));
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(Qt::red);
        const QStringList pictures{folder + QStringLiteral("/logo.png"), folder + QStringLiteral("/sub/logo.png"),
            outside + QStringLiteral("/secret.png")};
        for (const QString& path : pictures)
            QVERIFY(picture.save(path));
        // The link lies in the folder but resolves to the outside picture, so the target, not the
        // link's location, must decide.
        QVERIFY(QFile::link(outside + QStringLiteral("/secret.png"), folder + QStringLiteral("/link.png")));
        const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                               "width=\"40\" height=\"20\"><rect width=\"40\" height=\"20\" fill=\"#0000ff\"/>";
        // embeds.svg gets an image element that names the outside picture by its full path;
        // plain.svg gets nothing added.
        const QByteArray embedding = "<image width=\"40\" height=\"20\" xlink:href=\"" + outside.toUtf8() + "/secret.png\"/>";
        for (const auto& [name, inside] : {std::pair<QString, QByteArray>{QStringLiteral("plain.svg"), {}},
                 std::pair<QString, QByteArray>{QStringLiteral("embeds.svg"), embedding}}) {
            QFile f(folder + u'/' + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(svg + inside + "</svg>");
        }
        // Replaces the placeholders FOLDER and OUTSIDE with the real paths; the text is taken by
        // value, so the row's own string is not changed.
        auto place = [&](QString text) {
            return text.replace(QStringLiteral("FOLDER"), folder).replace(QStringLiteral("OUTSIDE"), outside);
        };
        // The row always has a Path value, empty when the case uses the object's file text.
        auto d = std::make_shared<MemoryDataset>(QStringList{QStringLiteral("Path")}, QList<QVariantList>{{place(field)}});
        ReportObject photo = ReportObject::defaults(ObjectKind::Picture);
        photo.name = QStringLiteral("Photo");
        photo.rect = QRectF(10, 0, 30, 30);
        photo.file = place(file);
        // The field is used only when the case gives one.
        if (!field.isEmpty())
            photo.data = QStringLiteral("d.\"Path\"");
        ReportTemplate t;
        t.bands << band(BandType::MasterData, QStringLiteral("Rows"), 40, {photo}, QStringLiteral("d"));
        ReportEngine engine;
        engine.setTemplate(t);
        engine.bindDataset(QStringLiteral("d"), d);
        // The folder must be set before prepare(), since every path is judged against it while
        // pictures are loaded.
        engine.setPictureFolder(folder);
        const PreparedReport r = engine.prepare();
        const bool image = std::any_of(r.pages[0].items.begin(), r.pages[0].items.end(),
            [](const PagePrimitive& p) { return p.kind == PagePrimitive::Kind::Image; });
        QCOMPARE(image, shown);
        QCOMPARE(r.warnings.size(), shown ? 0 : 1);
        if (!shown)
            QVERIFY2(r.warnings[0].contains(warning), qPrintable(r.warnings[0]));
    }

    // Renders page 1 of the list at 72 dpi: 210 / 25.4 * 72 = 595.3 and 297 / 25.4 * 72 = 841.9
    // pixels, rounded to 595 x 842.
    void paintingDrawsOnThePaper()
    {
        const QImage img = renderPage(m_list.pages[0], 72);
        QCOMPARE(img.size(), QSize(qRound(210 / 25.4 * 72), qRound(297 / 25.4 * 72)));
        // Something dark in the title line, nothing in the right margin.
        auto darkIn = [&img](const QRectF& mm) {
            for (int y = int(mm.top() / 25.4 * 72); y < int(mm.bottom() / 25.4 * 72); ++y)
                for (int x = int(mm.left() / 25.4 * 72); x < int(mm.right() / 25.4 * 72); ++x)
                    if (qGray(img.pixel(x, y)) < 128)
                        return true;
            return false;
        };
        QVERIFY(darkIn(QRectF(10, 10, 80, 8)));
        // The strip from 201 to 210 mm lies in the right margin, where nothing of the page is
        // drawn.
        QVERIFY(!darkIn(QRectF(201, 0, 9, 297)));
    }
};

QTEST_MAIN(TestEngine)
#include "tst_engine.moc"
