// Report templates as XML: a round trip keeps every attribute, defaults are left out, and
// files that are not templates, of a newer version or damaged are refused with a reason.

#include "reports/engine/ReportError.h"
#include "reports/engine/ReportTemplate.h"

#include <QTemporaryDir>
#include <QTest>

using namespace lumeno::reports;

namespace {

// Every attribute away from its default.
ReportTemplate everything()
{
    ReportTemplate t;
    t.name = QStringLiteral("报价单");
    // The description holds XML-special characters and a newline, so escaping must survive the
    // round trip.
    t.description = QStringLiteral("含 <特殊> & \"引号\" 的说明\n第二行");
    t.page.paper = QStringLiteral("Custom");
    t.page.width = 187.5;
    t.page.height = 88.9;
    t.page.landscape = true;
    t.page.marginLeft = 5.25;
    // The default margin is 10, as paper() shows, so 0 counts as a change that must be written.
    t.page.marginTop = 0;
    t.page.marginRight = 7;
    t.page.marginBottom = 12.7;
    t.page.columns = 3;
    t.page.columnWidth = 60;
    t.page.columnGap = 2.5;
    t.page.rowGap = 1.5;

    ReportObject amount = ReportObject::defaults(ObjectKind::Text);
    amount.name = QStringLiteral("Amount");
    amount.rect = QRectF(120.1, 30.2, 60.3, 8.4);
    amount.text = QStringLiteral("[FloatToCnMoney(票据列表.\"BillMoney\")]");
    amount.format = QStringLiteral("#,##0.00");
    amount.font = {QStringLiteral("Noto Sans CJK SC"), 12.5, true, true, true};
    amount.color = QColor(0x12, 0x34, 0x56);
    amount.alignment = Qt::AlignRight | Qt::AlignBottom;
    amount.wordWrap = false;
    amount.canGrow = true;
    amount.frame = FrameLeft | FrameBottom;
    amount.penWidth = 0.5;
    // The alpha value 128 must survive the round trip along with the colour.
    amount.penColor = QColor(255, 0, 0, 128);
    amount.penStyle = Qt::DashDotLine;
    amount.fill = QColor(0xee, 0xee, 0xee);
    t.pageObjects << amount;

    Band header = Band::defaults(BandType::PageHeader);
    header.name = QStringLiteral("PageHeader1");
    header.height = 20;
    header.printOnFirstPage = false;
    ReportObject line = ReportObject::defaults(ObjectKind::Line);
    line.name = QStringLiteral("Rule");
    line.rect = QRectF(0, 19.5, 190, 0);
    line.penStyle = Qt::DotLine;
    ReportObject box = ReportObject::defaults(ObjectKind::Rect);
    box.name = QStringLiteral("Box");
    box.rect = QRectF(1, 1, 10, 10);
    // A rectangle's default frame is all sides, so FrameNone is a change that must be kept.
    box.frame = FrameNone;
    box.fill = QColor(Qt::yellow);
    header.objects << line << box;

    Band group = Band::defaults(BandType::GroupHeader);
    group.name = QStringLiteral("ByClient");
    group.condition = QStringLiteral("报价列表.\"QuoClient\"");
    group.repeatOnEveryPage = true;

    Band master = Band::defaults(BandType::MasterData);
    master.name = QStringLiteral("Quotes");
    master.height = 7.5;
    master.dataset = QStringLiteral("报价列表");
    master.startNewPage = true;
    ReportObject picture = ReportObject::defaults(ObjectKind::Picture);
    picture.name = QStringLiteral("Photo");
    picture.rect = QRectF(0, 0, 20, 20);
    picture.file = QStringLiteral("[商品明细表.\"GImagePath01\"]");
    picture.data = QStringLiteral("商品明细表.\"GImage01\"");
    picture.keepAspect = false;
    ReportObject code = ReportObject::defaults(ObjectKind::Barcode);
    code.name = QStringLiteral("Code");
    code.rect = QRectF(30, 0, 40, 15);
    code.text = QStringLiteral("[报价列表.\"QuoCode\"]");
    code.symbology = QStringLiteral("QRCode");
    code.showText = false;
    master.objects << picture << code;

    Band detail = Band::defaults(BandType::DetailData);
    detail.name = QStringLiteral("Items");
    detail.dataset = QStringLiteral("报价项目");
    detail.masterKey = QStringLiteral("QuoID");
    detail.detailKey = QStringLiteral("BillQuoID");

    // The Overlay band is left entirely at its defaults.
    t.bands << header << group << master << detail << Band::defaults(BandType::Overlay);
    return t;
}

} // namespace

class TestTemplate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTripKeepsEverything()
    {
        const ReportTemplate t = everything();
        const QByteArray xml = t.toXml();
        const ReportTemplate back = ReportTemplate::fromXml(xml);
        // Parts are compared one by one before the whole, so a failure names the part, and for
        // bands the band's name.
        QCOMPARE(back.page, t.page);
        QCOMPARE(back.pageObjects, t.pageObjects);
        QCOMPARE(back.bands.size(), t.bands.size());
        for (int i = 0; i < t.bands.size(); ++i)
            QVERIFY2(back.bands[i] == t.bands[i], qPrintable(t.bands[i].name));
        QVERIFY(back == t);
        // Writing the same template twice must give identical bytes, so the order of the output is
        // fixed.
        QCOMPARE(back.toXml(), xml); // and writing it again gives the same text

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("报价单.") + ReportTemplate::fileSuffix());
        // Saving and loading through a file must give the same template as fromXml does.
        t.save(path);
        QVERIFY(ReportTemplate::load(path) == t);
    }

    void defaultsAreLeftOut()
    {
        ReportTemplate t;
        Band b = Band::defaults(BandType::MasterData);
        b.dataset = QStringLiteral("d");
        ReportObject text = ReportObject::defaults(ObjectKind::Text);
        text.rect = QRectF(0, 0, 30, 5);
        text.text = QStringLiteral("x");
        ReportObject rect = ReportObject::defaults(ObjectKind::Rect);
        rect.rect = QRectF(0, 0, 30, 5);
        b.objects << text << rect;
        t.bands << b;
        const QString xml = QString::fromUtf8(t.toXml());
        // The root element always carries version 1.
        QVERIFY(xml.contains(QStringLiteral("<Report version=\"1\"")));
        // An untouched page is written as an empty Page element.
        QVERIFY(xml.contains(QStringLiteral("<Page/>")));
        // A zero x and y are left out, so only width, height and text remain.
        QVERIFY(xml.contains(QStringLiteral("<Text width=\"30\" height=\"5\" text=\"x\"/>")));
        QVERIFY(xml.contains(QStringLiteral("<Rect width=\"30\" height=\"5\"/>"))); // a rectangle's default frame is all sides
        QVERIFY(!xml.contains(QStringLiteral("font")));
        QVERIFY(!xml.contains(QStringLiteral("<Text>"))); // attributes only, no element text
        QVERIFY(ReportTemplate::fromXml(t.toXml()) == t);
        // Attributes left out come back from the defaults when read, the font family among them.
        QCOMPARE(ReportTemplate::fromXml(t.toXml()).bands[0].objects[0].font.family, QStringLiteral("WenQuanYi Micro Hei"));
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("reason");
        // Empty input is refused before any XML is parsed.
        QTest::newRow("empty") << QByteArray() << "空";
        QTest::newRow("other document") << QByteArray("<html/>") << "不是报表模板";
        QTest::newRow("no version") << QByteArray("<Report/>") << "版本";
        // The reason names the version it found.
        QTest::newRow("newer version") << QByteArray("<Report version=\"2\"/>") << "版本 2";
        QTest::newRow("unknown band") << QByteArray("<Report version=\"1\"><Band type=\"Sidebar\"/></Report>") << "Sidebar";
        QTest::newRow("unknown object") << QByteArray("<Report version=\"1\"><Band type=\"Summary\"><Chart/></Band></Report>")
                                        << "Chart";
        QTest::newRow("bad number") << QByteArray("<Report version=\"1\"><Band type=\"Summary\" height=\"ten\"/></Report>")
                                    << "height";
        QTest::newRow("bad colour") << QByteArray("<Report version=\"1\"><Page><Text color=\"blurple\"/></Page></Report>")
                                    << "color";
        // XML that ends before its elements close is reported as damaged.
        QTest::newRow("truncated") << QByteArray("<Report version=\"1\"><Band type=\"Summary\">") << "损坏";
    }
    void refusals()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, reason);
        try {
            ReportTemplate::fromXml(xml);
            QFAIL("accepted");
        } catch (const ReportError& e) {
            QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
        }
    }

    void paper()
    {
        PageSetup p;
        // The defaults are 210 x 297 with margins of 10, so the printable rectangle is 190 x 277.
        QCOMPARE(p.paperSize(), QSizeF(210, 297));
        QCOMPARE(p.printableRect(), QRectF(10, 10, 190, 277));
        p.landscape = true;
        // The paper name matches in lower case, and landscape swaps the sides to 210 x 148.
        p.paper = QStringLiteral("a5");
        QCOMPARE(p.paperSize(), QSizeF(210, 148));
        p.columns = 3;
        p.columnGap = 5;
        // The printable width is 210 - 20 = 190. Three columns with two gaps of 5 give (190 - 10)
        // / 3 = 60.
        QCOMPARE(p.cellWidth(), 60.0);
    }
};

QTEST_GUILESS_MAIN(TestTemplate)
#include "tst_template.moc"
