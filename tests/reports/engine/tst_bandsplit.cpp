// Texts of any length: a band holding a text that grows (a contract's terms) and does not fit
// in the rest of the page continues on the next pages, split between lines, under the page
// header and the repeated column headers and above the page footer of every page, with nothing
// lost and nothing printed twice; what follows it prints right after its last line. Read back
// from the prepared pages and from the PDF.

#include "reports/engine/ReportEngine.h"
#include "reports/engine/ReportPainter.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <numeric>

using namespace lumeno::reports;

namespace {

constexpr double kEps = 1e-6;

ReportObject text(const QString& name, const QRectF& rect, const QString& content)
{
    ReportObject o = ReportObject::defaults(ObjectKind::Text);
    o.name = name;
    o.rect = rect;
    o.text = content;
    return o;
}

Band band(BandType type, const QString& name, double height, const QList<ReportObject>& objects = {})
{
    Band b = Band::defaults(type);
    b.name = name;
    b.height = height;
    b.objects = objects;
    return b;
}

// A4 with 10 mm margins. The document's first band takes `lead` mm of the first page; the
// terms follow under a column header repeated on every page, then a closing line.
ReportTemplate termsTemplate(double lead, const QString& memo)
{
    ReportTemplate t;
    t.bands << band(BandType::PageHeader, QStringLiteral("Head"), 12,
        {text(QStringLiteral("HeadText"), {0, 0, 190, 8}, QStringLiteral("合同条款 第[Page#]页/共[TotalPages#]页"))});
    Band doc = band(BandType::MasterData, QStringLiteral("Doc"), lead,
        {text(QStringLiteral("Title"), {0, 0, 190, 8}, QStringLiteral("[d.\"Title\"]"))});
    doc.dataset = QStringLiteral("d");
    Band cols = band(BandType::DetailHeader, QStringLiteral("Cols"), 8,
        {text(QStringLiteral("ColText"), {0, 0, 190, 8}, QStringLiteral("条款"))});
    cols.repeatOnEveryPage = true;
    ReportObject terms = text(QStringLiteral("Memo"), {4, 6, 176, 1}, memo);
    terms.canGrow = true;
    terms.frame = FrameAll;
    ReportObject rule = ReportObject::defaults(ObjectKind::Line);
    rule.name = QStringLiteral("Rule");
    rule.rect = QRectF(0, 16, 190, 0);
    t.bands << doc << cols
            << band(BandType::DetailData, QStringLiteral("Terms"), 20,
                   {text(QStringLiteral("Heading"), {0, 0, 190, 6}, QStringLiteral("四、其他约定")), terms,
                       text(QStringLiteral("Sign"), {0, 9, 190, 6}, QStringLiteral("签字：")), rule})
            << band(BandType::Summary, QStringLiteral("After"), 10,
                   {text(QStringLiteral("AfterText"), {0, 0, 190, 8}, QStringLiteral("以下无正文"))})
            << band(BandType::PageFooter, QStringLiteral("Foot"), 10,
                   {text(QStringLiteral("FootText"), {0, 0, 190, 8}, QStringLiteral("第 [Page#] 页"))});
    return t;
}

PreparedReport prepare(const ReportTemplate& t, const QString& terms)
{
    ReportEngine engine;
    engine.setTemplate(t);
    engine.bindDataset(QStringLiteral("d"),
        std::make_shared<MemoryDataset>(QStringList{QStringLiteral("Title"), QStringLiteral("Terms")},
            QList<QVariantList>{{QStringLiteral("购销合同"), terms}}));
    return engine.prepare();
}

QString numberedLines(int count, const QString& tail = {})
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("第%1条 双方按约定履行义务%2").arg(i, 3, 10, QChar(u'0')).arg(tail);
    return lines.join(u'\n');
}

const PagePrimitive* primitive(const PreparedPage& page, const QString& object)
{
    for (const PagePrimitive& p : page.items) {
        if (p.object == object && p.kind == PagePrimitive::Kind::Text)
            return &p;
    }
    return nullptr;
}

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<failed: %1>").arg(QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TestBandSplit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void longTextsContinueOnTheNextPages_data()
    {
        QTest::addColumn<double>("lead"); // mm of the first page taken before the terms
        QTest::addColumn<QString>("memo"); // the text of the memo in the template
        QTest::addColumn<QString>("terms"); // the terms in the data
        QTest::addColumn<int>("pages"); // 0: as many as the terms need, at least three

        const QString field = QStringLiteral("[d.\"Terms\"]");
        const QString sentence
            = QStringLiteral("供方应按需方确认的图纸和技术协议组织生产，出厂前通知需方验收，验收合格后方可发货。");
        QTest::newRow("200 lines from the middle of a page") << 100.0 << field << numberedLines(200) << 0;
        QTest::newRow("200 lines from the top of a page") << 8.0 << field << numberedLines(200) << 0;
        QTest::newRow("one paragraph wrapped into many lines")
            << 100.0 << field << QStringList(120, sentence).join(QString()) << 0;
        QTest::newRow("blank lines between paragraphs")
            << 100.0 << field << QStringList(60, sentence + QStringLiteral("\n\n")).join(QString()) << 0;
        QTest::newRow("a little more than the rest of the page") << 220.0 << field << numberedLines(15) << 2;
        QTest::newRow("fits in the rest of the page") << 100.0 << field << numberedLines(10) << 1;
        // Completed once the pages are counted: every part of the text from the whole.
        QTest::newRow("200 lines reading the page count")
            << 60.0 << numberedLines(200, QStringLiteral("（共[TotalPages#]页）")) << QString() << 0;
    }

    void longTextsContinueOnTheNextPages()
    {
        QFETCH(double, lead);
        QFETCH(QString, memo);
        QFETCH(QString, terms);
        QFETCH(int, pages);
        const PreparedReport r = prepare(termsTemplate(lead, memo), terms);
        QVERIFY2(r.warnings.isEmpty(), qPrintable(r.warnings.join(u'\n')));
        const int n = r.pageCount();
        if (pages > 0)
            QCOMPARE(n, pages);
        else
            QVERIFY2(n >= 3, qPrintable(QString::number(n)));
        QString expected = memo == u"[d.\"Terms\"]" ? terms : memo;
        expected.replace(QStringLiteral("[TotalPages#]"), QString::number(n));

        QStringList lines; // of the memo, page after page
        int termsPages = 0;
        for (int p = 0; p < n; ++p) {
            const PreparedPage& page = r.pages[p];
            const QString where = QStringLiteral("page %1").arg(p + 1);
            // The page header and footer on every page, with the number of pages filled in.
            QCOMPARE(page.placements(QStringLiteral("Head")).size(), 1);
            QCOMPARE(page.placements(QStringLiteral("Foot")).size(), 1);
            QCOMPARE(
                page.texts(QStringLiteral("HeadText")), QStringList{QStringLiteral("合同条款 第%1页/共%2页").arg(p + 1).arg(n)});
            const double footerTop = page.placements(QStringLiteral("Foot")).first().rect.top();
            QCOMPARE(footerTop, 297.0 - 10 - 10);
            for (const BandPlacement& b : page.bands)
                QVERIFY2(!b.clipped, qPrintable(where + u' ' + b.band));

            const QList<BandPlacement> parts = page.placements(QStringLiteral("Terms"));
            QCOMPARE(parts.size(), 1); // one part on every page, none left empty
            ++termsPages;
            // Under the column header, which is repeated on every page the terms run onto.
            const QList<BandPlacement> cols = page.placements(QStringLiteral("Cols"));
            QCOMPARE(cols.size(), 1);
            QVERIFY(qAbs(parts[0].rect.top() - cols[0].rect.bottom()) < kEps);
            if (p == 0) // where it starts, not on a page of its own
                QVERIFY(qAbs(page.placements(QStringLiteral("Doc")).first().rect.bottom() - cols[0].rect.top()) < kEps);
            // Nothing of the terms over the column header or below the footer, no line cut.
            for (const PagePrimitive& item : page.items) {
                if (item.band != u"Terms")
                    continue;
                QVERIFY2(item.rect.top() >= parts[0].rect.top() - kEps && item.rect.bottom() <= footerTop + kEps,
                    qPrintable(where + u' ' + item.object));
                for (const TextLine& l : item.lines) {
                    QVERIFY2(l.origin.y() - l.ascent >= item.rect.top() - kEps
                            && l.origin.y() + l.descent <= item.rect.bottom() + kEps,
                        qPrintable(where + u' ' + l.text));
                }
            }
            const PagePrimitive* part = primitive(page, QStringLiteral("Memo"));
            QVERIFY(part);
            QVERIFY(!part->lines.isEmpty());
            for (const TextLine& l : part->lines)
                lines << l.text;
            if (p < n - 1) {
                // A page is left only when the next line does not fit on it (or the blank
                // line and the line after it).
                const TextLine& last = part->lines.last();
                const double lineHeight = last.ascent + last.descent;
                const int slack = expected.contains(QStringLiteral("\n\n")) ? 2 : 1;
                QVERIFY2(footerTop - (last.origin.y() + last.descent) < slack * lineHeight, qPrintable(where));
                QCOMPARE(page.placements(QStringLiteral("After")).size(), 0);
                QCOMPARE(page.texts(QStringLiteral("Sign")).size(), 0);
            }
        }
        QCOMPARE(termsPages, n);
        QCOMPARE(r.pages[0].texts(QStringLiteral("Heading")), QStringList{QStringLiteral("四、其他约定")});
        // Nothing lost, nothing twice, in order: line by line where the terms have short lines,
        // the same characters where they wrap.
        QCOMPARE(lines.join(QString()), QString(expected).remove(u'\n'));
        if (expected.startsWith(u'第'))
            QCOMPARE(lines, expected.split(u'\n'));

        // The rest of the band and what follows it, right after the last line on the last page.
        const PreparedPage& last = r.pages.last();
        const PagePrimitive* memoPart = primitive(last, QStringLiteral("Memo"));
        const PagePrimitive* sign = primitive(last, QStringLiteral("Sign"));
        QVERIFY(sign);
        QVERIFY(sign->rect.top() >= memoPart->rect.bottom() - kEps);
        QVERIFY(sign->rect.top() - memoPart->rect.bottom() < 3 + kEps); // as designed: 3 mm below the memo
        const BandPlacement termsPart = last.placements(QStringLiteral("Terms")).first();
        const QList<BandPlacement> after = last.placements(QStringLiteral("After"));
        QCOMPARE(after.size(), 1);
        QVERIFY(qAbs(after[0].rect.top() - termsPart.rect.bottom()) < kEps);
        QVERIFY(termsPart.rect.bottom() >= sign->rect.bottom() - kEps);
    }

    // A band without a text that grows goes to the next page whole, as before. A text whose
    // one line is taller than a page cannot be split between lines: what stands above it stays,
    // and the text is cut at the end of the next page, once, with a warning; what follows it
    // goes on.
    void bandsThatAreNotSplit_data()
    {
        QTest::addColumn<bool>("canGrow");
        QTest::addColumn<double>("fontSize");
        QTest::addColumn<int>("memoPage"); // from 0
        QTest::addColumn<bool>("cut");
        QTest::newRow("fixed text band moves to the next page") << false << 10.0 << 1 << false;
        QTest::newRow("a line taller than a page is cut") << true << 800.0 << 2 << true; // 330 mm a line
    }

    void bandsThatAreNotSplit()
    {
        QFETCH(bool, canGrow);
        QFETCH(double, fontSize);
        QFETCH(int, memoPage);
        QFETCH(bool, cut);
        ReportTemplate t = termsTemplate(200, QStringLiteral("[d.\"Terms\"]"));
        Band& terms = t.bands[3];
        QCOMPARE(terms.name, QStringLiteral("Terms"));
        terms.height = 80;
        terms.objects[1].canGrow = canGrow;
        terms.objects[1].rect.setHeight(70);
        terms.objects[1].font.size = fontSize;
        const PreparedReport r = prepare(t, numberedLines(12));
        QCOMPARE(r.pageCount(), memoPage + (cut ? 2 : 1));
        QCOMPARE(r.pages[0].placements(QStringLiteral("Terms")).size(), 0);
        const QList<BandPlacement> parts = r.pages[memoPage].placements(QStringLiteral("Terms"));
        QCOMPARE(parts.size(), 1);
        QCOMPARE(parts[0].clipped, cut);
        QCOMPARE(r.warnings.isEmpty(), !cut);
        QCOMPARE(r.pages.last().texts(QStringLiteral("AfterText")), QStringList{QStringLiteral("以下无正文")});
        if (cut) {
            QCOMPARE(r.pages[1].texts(QStringLiteral("Heading")), QStringList{QStringLiteral("四、其他约定")});
            QCOMPARE(r.pages[1].texts(QStringLiteral("Memo")).size(), 0);
            QVERIFY(r.warnings.first().contains(QStringLiteral("超出")));
            for (const PreparedPage& page : r.pages) {
                for (const PagePrimitive& item : page.items)
                    QVERIFY(item.rect.bottom() <= 287 + kEps);
            }
        } else {
            QCOMPARE(parts[0].rect.height(), 80.0);
            QCOMPARE(r.pages[memoPage].texts(QStringLiteral("Memo")).value(0), numberedLines(12));
        }
    }

    void pdfHasEveryLineOnce()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed");
        const PreparedReport r = prepare(termsTemplate(100, QStringLiteral("[d.\"Terms\"]")), numberedLines(200));
        QVERIFY(r.pageCount() >= 3);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("条款.pdf"));
        writePdf(r, pdf);
        const QStringList pages = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).split(u'\f');
        QVERIFY2(pages.size() >= r.pageCount(), qPrintable(pages.join(u'\n')));
        const QRegularExpression numbered(QStringLiteral("第(\\d{3})条\\s*双方按约定履行义务"));
        QList<int> seen;
        for (int p = 0; p < r.pageCount(); ++p) {
            const QString& page = pages.at(p);
            QVERIFY2(page.contains(QStringLiteral("合同条款 第%1页/共%2页").arg(p + 1).arg(r.pageCount())), qPrintable(page));
            QVERIFY2(page.contains(QRegularExpression(QStringLiteral("第\\s*%1\\s*页").arg(p + 1))), qPrintable(page));
            int onPage = 0;
            for (auto it = numbered.globalMatch(page); it.hasNext();) {
                seen << it.next().captured(1).toInt();
                ++onPage;
            }
            QVERIFY2(onPage > 0, qPrintable(page));
            QCOMPARE(page.contains(QStringLiteral("以下无正文")), p == r.pageCount() - 1);
        }
        QList<int> all(200);
        std::iota(all.begin(), all.end(), 1);
        QCOMPARE(seen, all);
    }
};

QTEST_MAIN(TestBandSplit)
#include "tst_bandsplit.moc"
