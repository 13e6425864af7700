// How rows flow through the bands. Details of details: the components of each item of each quote
// print under their item, follow the item's current row by their keys, number their lines and
// total per item; a footer closes the innermost detail still open; a detail can only follow an
// earlier detail of its block. Papers printed one per page (cheques): the page objects, the page
// footer and the overlay show the row of their own page, not the one that opened the next page.
// A text that grows pushes down what lies below it.

#include "reports/engine/ReportEngine.h"
#include "reports/engine/ReportError.h"

#include <QTest>

using namespace lumeno::reports;

namespace {

ReportObject text(const QString& name, const QString& content, double width = 150)
{
    ReportObject o = ReportObject::defaults(ObjectKind::Text);
    o.name = name;
    o.rect = QRectF(0, 0, width, 5);
    o.text = content;
    return o;
}

Band band(BandType type, const QString& name, const QList<ReportObject>& objects = {}, const QString& dataset = {})
{
    Band b = Band::defaults(type);
    b.name = name;
    b.height = 5;
    b.objects = objects;
    b.dataset = dataset;
    return b;
}

Band detail(const QString& name, const QString& dataset, const QString& masterKey, const QString& detailKey,
    const QString& masterBand, const QList<ReportObject>& objects)
{
    Band b = band(BandType::DetailData, name, objects, dataset);
    b.masterKey = masterKey;
    b.detailKey = detailKey;
    b.masterBand = masterBand;
    return b;
}

// Two quotes; Q1 has items 11 (two components) and 12 (none), Q2 has item 21 (one component).
// The rows of each dataset are deliberately not in their master's order.
struct Data {
    std::shared_ptr<MemoryDataset> quotes = std::make_shared<MemoryDataset>(
        QStringList{QStringLiteral("QuoACode")}, QList<QVariantList>{{QStringLiteral("Q1")}, {QStringLiteral("Q2")}});
    std::shared_ptr<MemoryDataset> items = std::make_shared<MemoryDataset>(
        QStringList{QStringLiteral("QuosItemID"), QStringLiteral("QuosACode"), QStringLiteral("Name"), QStringLiteral("Money")},
        QList<QVariantList>{{21, QStringLiteral("Q2"), QStringLiteral("柜体"), 300.10},
            {11, QStringLiteral("Q1"), QStringLiteral("配电柜"), 100.25},
            {12, QStringLiteral("Q1"), QStringLiteral("桥架"), 50}});
    std::shared_ptr<MemoryDataset> parts
        = std::make_shared<MemoryDataset>(QStringList{QStringLiteral("ItemID"), QStringLiteral("Name"), QStringLiteral("Money")},
            QList<QVariantList>{
                {11, QStringLiteral("断路器"), 10.10}, {21, QStringLiteral("钢板"), 7}, {11, QStringLiteral("接触器"), 0.2}});
};

ReportTemplate quoteTemplate()
{
    ReportTemplate t;
    t.bands << band(BandType::MasterData, QStringLiteral("Quotes"),
        {text(QStringLiteral("Quote"), QStringLiteral("[q.\"QuoACode\"]"))}, QStringLiteral("q"))
            << band(BandType::DetailHeader, QStringLiteral("ItemsHead"))
            << detail(QStringLiteral("Items"), QStringLiteral("i"), QStringLiteral("QuoACode"), QStringLiteral("QuosACode"), {},
                   {text(QStringLiteral("Item"), QStringLiteral("[Line#] [i.\"Name\"]"))})
            << band(BandType::DetailHeader, QStringLiteral("PartsHead"))
            << detail(QStringLiteral("Parts"), QStringLiteral("p"), QStringLiteral("QuosItemID"), QStringLiteral("ItemID"),
                   QStringLiteral("items"), {text(QStringLiteral("Part"), QStringLiteral("[Line#] [p.\"Name\"]"))})
            << band(BandType::DetailFooter, QStringLiteral("PartsFoot"),
                   {text(QStringLiteral("PartsSum"), QStringLiteral("[i.\"Name\"] [SUM(p.\"Money\")] [COUNT(Parts)]"))})
            << band(BandType::DetailFooter, QStringLiteral("ItemsFoot"),
                   {text(QStringLiteral("ItemsSum"), QStringLiteral("[SUM(i.\"Money\")]"))})
            << band(BandType::Summary, QStringLiteral("Total"),
                   {text(QStringLiteral("AllParts"), QStringLiteral("[SUM(p.\"Money\", Parts)] [COUNT(Parts)]"))});
    return t;
}

PreparedReport prepare(const ReportTemplate& t, const Data& d)
{
    ReportEngine engine;
    engine.setTemplate(t);
    engine.bindDataset(QStringLiteral("q"), d.quotes);
    engine.bindDataset(QStringLiteral("i"), d.items);
    engine.bindDataset(QStringLiteral("p"), d.parts);
    return engine.prepare();
}

} // namespace

class TestBandFlow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void componentsPrintUnderTheirItem()
    {
        const Data d;
        // Through the file format, so that the band's link is written and read back.
        const PreparedReport r = prepare(ReportTemplate::fromXml(quoteTemplate().toXml()), d);
        QVERIFY2(r.warnings.isEmpty(), qPrintable(r.warnings.join(u'\n')));
        QCOMPARE(r.pageCount(), 1);
        QStringList order;
        for (const BandPlacement& b : r.pages[0].bands)
            order << b.band;
        QCOMPARE(order.join(u' '),
            QStringLiteral("Quotes ItemsHead Items PartsHead Parts Parts PartsFoot Items ItemsFoot "
                           "Quotes ItemsHead Items PartsHead Parts PartsFoot ItemsFoot Total"));
        const PreparedPage& page = r.pages[0];
        QCOMPARE(page.texts(QStringLiteral("Item")),
            (QStringList{QStringLiteral("1 配电柜"), QStringLiteral("2 桥架"), QStringLiteral("1 柜体")}));
        QCOMPARE(page.texts(QStringLiteral("Part")),
            (QStringList{QStringLiteral("1 断路器"), QStringLiteral("2 接触器"), QStringLiteral("1 钢板")}));
        // The component totals start again with every item, the item totals with every quote.
        QCOMPARE(
            page.texts(QStringLiteral("PartsSum")), (QStringList{QStringLiteral("配电柜 10.3 2"), QStringLiteral("柜体 7 1")}));
        QCOMPARE(page.texts(QStringLiteral("ItemsSum")), (QStringList{QStringLiteral("150.25"), QStringLiteral("300.1")}));
        QCOMPARE(page.texts(QStringLiteral("AllParts")), QStringList{QStringLiteral("17.3 3")});
    }

    void anItemWithoutComponentsPrintsNoComponentBands()
    {
        Data d;
        d.parts = std::make_shared<MemoryDataset>(d.parts->fieldNames(), QList<QVariantList>{});
        const PreparedReport r = prepare(quoteTemplate(), d);
        QVERIFY2(r.warnings.isEmpty(), qPrintable(r.warnings.join(u'\n')));
        QCOMPARE(r.pages[0].placements(QStringLiteral("PartsHead")).size(), 0);
        QCOMPARE(r.pages[0].placements(QStringLiteral("PartsFoot")).size(), 0);
        QCOMPARE(r.pages[0].texts(QStringLiteral("Item")).size(), 3);
    }

    // A document's signatures as a band of their own after its items, once per quote; keys
    // need rows to match, so a detail without a dataset cannot have them.
    void aDetailWithoutDatasetPrintsOncePerRow()
    {
        const Data d;
        ReportTemplate t = quoteTemplate();
        t.bands.removeLast(); // the summary
        t.bands.removeAt(4); // the components with their header and footer
        t.bands.removeAt(3);
        t.bands.removeAt(3);
        t.bands << band(BandType::DetailData, QStringLiteral("Sign"),
            {text(QStringLiteral("Signer"), QStringLiteral("[q.\"QuoACode\"] 签字"))});
        const PreparedReport r = prepare(ReportTemplate::fromXml(t.toXml()), d);
        QVERIFY2(r.warnings.isEmpty(), qPrintable(r.warnings.join(u'\n')));
        QStringList order;
        for (const BandPlacement& b : r.pages[0].bands)
            order << b.band;
        QCOMPARE(order.join(u' '),
            QStringLiteral("Quotes ItemsHead Items Items ItemsFoot Sign Quotes ItemsHead Items ItemsFoot Sign"));
        QCOMPARE(r.pages[0].texts(QStringLiteral("Signer")), (QStringList{QStringLiteral("Q1 签字"), QStringLiteral("Q2 签字")}));

        t.bands.last().masterKey = QStringLiteral("QuoACode");
        t.bands.last().detailKey = QStringLiteral("QuoACode");
        try {
            prepare(t, d);
            QFAIL("matched a detail without rows by keys");
        } catch (const ReportError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("“Sign”")), qPrintable(e.message()));
        }
    }

    void aDetailFollowsOnlyAnEarlierDetailOfItsBlock_data()
    {
        QTest::addColumn<QString>("masterBand");
        QTest::addColumn<QString>("fault");
        QTest::newRow("unknown band") << QStringLiteral("Nothing") << QStringLiteral("“Nothing”");
        QTest::newRow("itself") << QStringLiteral("Parts") << QStringLiteral("“Parts”");
        QTest::newRow("another block") << QStringLiteral("Others") << QStringLiteral("“Others”");
    }

    void aDetailFollowsOnlyAnEarlierDetailOfItsBlock()
    {
        QFETCH(QString, masterBand);
        QFETCH(QString, fault);
        ReportTemplate t;
        t.bands << band(BandType::MasterData, QStringLiteral("Other"), {}, QStringLiteral("q"))
                << detail(QStringLiteral("Others"), QStringLiteral("i"), {}, {}, {}, {})
                << band(BandType::MasterData, QStringLiteral("Quotes"), {}, QStringLiteral("q"))
                << detail(QStringLiteral("Items"), QStringLiteral("i"), {}, {}, {}, {})
                << detail(QStringLiteral("Parts"), QStringLiteral("p"), {}, {}, masterBand, {});
        try {
            prepare(t, Data());
            QFAIL("prepared a detail that follows no earlier detail");
        } catch (const ReportError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("栏“Parts”")) && e.message().contains(fault), qPrintable(e.message()));
        }
    }

    void keysAreLookedUpInTheBandFollowed()
    {
        ReportTemplate t = quoteTemplate();
        // The components follow the items, so their master key is a field of the items: the
        // quote's number is not one.
        t.bands[4].masterKey = QStringLiteral("QuoACode");
        try {
            prepare(t, Data());
            QFAIL("a key of the quotes was looked up for the components");
        } catch (const ReportError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("“QuoACode”不存在")), qPrintable(e.message()));
        }
    }

    // Terms of any length, then the signatures: what lies below a grown text moves down with it,
    // what stands beside it stays, and the band takes the room it needs.
    void objectsBelowAGrownTextMoveDown()
    {
        ReportTemplate t;
        ReportObject terms = text(QStringLiteral("Terms"), QStringLiteral("[d.\"Terms\"]"), 100);
        terms.canGrow = true;
        ReportObject beside = text(QStringLiteral("Beside"), QStringLiteral("旁注"), 40);
        beside.rect.moveTo(120, 0);
        ReportObject sign = text(QStringLiteral("Sign"), QStringLiteral("签字"), 60);
        sign.rect.moveTo(0, 10);
        ReportObject farSign = text(QStringLiteral("FarSign"), QStringLiteral("日期"), 40);
        farSign.rect.moveTo(120, 10);
        ReportObject rule = ReportObject::defaults(ObjectKind::Line);
        rule.name = QStringLiteral("Rule");
        rule.rect = QRectF(0, 16, 160, 0);
        Band b = band(BandType::MasterData, QStringLiteral("Doc"), {terms, beside, sign, farSign, rule}, QStringLiteral("d"));
        b.height = 20;
        t.bands << b;
        ReportEngine engine;
        engine.setTemplate(t);
        const QString longTerms
            = QStringList(30, QStringLiteral("本合同一式两份，双方各执一份，自签字盖章之日起生效。")).join(QString());
        engine.bindDataset(QStringLiteral("d"),
            std::make_shared<MemoryDataset>(
                QStringList{QStringLiteral("Terms")}, QList<QVariantList>{{QStringLiteral("短条款")}, {longTerms}}));
        const PreparedReport r = engine.prepare();
        QVERIFY2(r.warnings.isEmpty(), qPrintable(r.warnings.join(u'\n')));
        const PreparedPage& page = r.pages[0];
        const QList<BandPlacement> docs = page.placements(QStringLiteral("Doc"));
        QCOMPARE(docs.size(), 2);
        auto top = [&page](const QString& object, int n) {
            QList<double> tops;
            for (const PagePrimitive& p : page.items) {
                if (p.object == object && p.kind != PagePrimitive::Kind::Rect)
                    tops << p.rect.top();
            }
            return tops.value(n);
        };
        // The short terms fit: everything where it was designed.
        QCOMPARE(docs[0].rect.height(), 20.0);
        QVERIFY(qAbs(top(QStringLiteral("Sign"), 0) - (docs[0].rect.top() + 10)) < 0.01);
        // The long terms grow by g: the signature and the rule under them move by g, the text
        // beside them and the date (below only the text beside) stay.
        const double g = docs[1].rect.height() - 20;
        QVERIFY2(g > 10, qPrintable(QString::number(g)));
        const double y = docs[1].rect.top();
        QVERIFY(qAbs(top(QStringLiteral("Sign"), 1) - (y + 10 + g)) < 0.01);
        QVERIFY(qAbs(top(QStringLiteral("Rule"), 1) - (y + 16 + g)) < 0.01);
        QVERIFY(qAbs(top(QStringLiteral("Beside"), 1) - y) < 0.01);
        QVERIFY(qAbs(top(QStringLiteral("FarSign"), 1) - (y + 10)) < 0.01);
    }

    // A header that fits at the foot of a page while its first row does not goes to the next
    // page with that row: for a master header, a detail header and a group header alike.
    void aHeaderIsNeverLeftAloneAtTheFootOfAPage_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("master header") << "master";
        QTest::newRow("detail header") << "detail";
        QTest::newRow("group header") << "group";
    }
    void aHeaderIsNeverLeftAloneAtTheFootOfAPage()
    {
        QFETCH(QString, kind);
        // Filler rows of 5 mm leave 7 mm of the 277 mm the page prints on (12 mm for the detail
        // case, whose master row takes 5 of them): room for the 5 mm header, not for its row too.
        const int fillers = kind == u"detail" ? 53 : 54;
        auto fill = std::make_shared<MemoryDataset>(QStringList{QStringLiteral("N")}, QList<QVariantList>{});
        for (int i = 0; i < fillers; ++i)
            fill->addRow({i});
        auto rows = std::make_shared<MemoryDataset>(QStringList{QStringLiteral("Key"), QStringLiteral("Grp")},
            QList<QVariantList>{{1, QStringLiteral("甲")}, {2, QStringLiteral("甲")}});
        auto masters = std::make_shared<MemoryDataset>(QStringList{QStringLiteral("Key")}, QList<QVariantList>{{1}});
        ReportTemplate t;
        t.bands << band(BandType::MasterData, QStringLiteral("Fill"), {text(QStringLiteral("N"), QStringLiteral("[f.\"N\"]"))},
            QStringLiteral("f"));
        const ReportObject row = text(QStringLiteral("Row"), QStringLiteral("[r.\"Key\"]"));
        QString header;
        QString data = QStringLiteral("Rows");
        if (kind == u"master") {
            header = QStringLiteral("Head");
            t.bands << band(BandType::MasterHeader, header, {text(QStringLiteral("H"), QStringLiteral("表头"))})
                    << band(BandType::MasterData, data, {row}, QStringLiteral("r"));
        } else if (kind == u"group") {
            header = QStringLiteral("Group");
            Band g = band(BandType::GroupHeader, header, {text(QStringLiteral("G"), QStringLiteral("[r.\"Grp\"]"))});
            g.condition = QStringLiteral("r.\"Grp\"");
            t.bands << g << band(BandType::MasterData, data, {row}, QStringLiteral("r"));
        } else {
            header = QStringLiteral("DetailHead");
            data = QStringLiteral("Details");
            t.bands << band(BandType::MasterData, QStringLiteral("Masters"), {text(QStringLiteral("M"), QStringLiteral("主"))},
                QStringLiteral("m"))
                    << band(BandType::DetailHeader, header, {text(QStringLiteral("D"), QStringLiteral("明细表头"))})
                    << detail(data, QStringLiteral("r"), QStringLiteral("Key"), QStringLiteral("Key"), {}, {row});
        }
        ReportEngine engine;
        engine.setTemplate(t);
        engine.bindDataset(QStringLiteral("f"), fill);
        engine.bindDataset(QStringLiteral("r"), rows);
        engine.bindDataset(QStringLiteral("m"), masters);
        const PreparedReport r = engine.prepare();
        QCOMPARE(r.pageCount(), 2);
        QCOMPARE(r.pages[0].placements(QStringLiteral("Fill")).size(), fillers);
        QVERIFY2(r.pages[0].placements(header).isEmpty(), qPrintable(kind));
        QCOMPARE(r.pages[1].placements(header).size(), 1);
        QCOMPARE(r.pages[1].placements(data).size(), kind == u"detail" ? 1 : 2); // the detail shows the master's row only
        QVERIFY(r.pages[1].placements(header).first().rect.bottom() <= r.pages[1].placements(data).first().rect.top() + 1e-6);
        if (kind == u"detail")
            QCOMPARE(r.pages[0].placements(QStringLiteral("Masters")).size(), 1); // the master row stays
    }

    void onePaperPerPageShowsItsOwnRow()
    {
        ReportTemplate t;
        t.page.paper = QStringLiteral("Custom");
        t.page.width = 200;
        t.page.height = 80;
        t.page.marginLeft = t.page.marginTop = t.page.marginRight = t.page.marginBottom = 0;
        ReportObject amount = text(QStringLiteral("Amount"), QStringLiteral("[FloatToCnMoney(c.\"Money\")]"));
        amount.rect = QRectF(20, 40, 150, 6);
        t.pageObjects << amount;
        Band paper = band(BandType::MasterData, QStringLiteral("Paper"),
            {text(QStringLiteral("Payee"), QStringLiteral("[c.\"Payee\"]"))}, QStringLiteral("c"));
        paper.startNewPage = true;
        t.bands << paper
                << band(BandType::PageFooter, QStringLiteral("Foot"),
                       {text(QStringLiteral("FootPayee"), QStringLiteral("[c.\"Payee\"]"))})
                << band(BandType::Overlay, QStringLiteral("Over"),
                       {text(QStringLiteral("OverPayee"), QStringLiteral("[c.\"Payee\"]"))});
        ReportEngine engine;
        registerCnWordFunctions(engine.functions());
        engine.setTemplate(t);
        engine.bindDataset(QStringLiteral("c"),
            std::make_shared<MemoryDataset>(QStringList{QStringLiteral("Payee"), QStringLiteral("Money")},
                QList<QVariantList>{
                    {QStringLiteral("甲公司"), 1}, {QStringLiteral("乙公司"), 10.5}, {QStringLiteral("丙公司"), 105}}));
        const PreparedReport r = engine.prepare();
        QVERIFY2(r.warnings.isEmpty(), qPrintable(r.warnings.join(u'\n')));
        QCOMPARE(r.pageCount(), 3);
        const QStringList payees = {QStringLiteral("甲公司"), QStringLiteral("乙公司"), QStringLiteral("丙公司")};
        const QStringList words = {QStringLiteral("壹元整"), QStringLiteral("壹拾元零伍角"), QStringLiteral("壹佰零伍元整")};
        for (int p = 0; p < 3; ++p) {
            const PreparedPage& page = r.pages[p];
            QCOMPARE(page.texts(QStringLiteral("Payee")), QStringList{payees[p]});
            QCOMPARE(page.texts(QStringLiteral("FootPayee")), QStringList{payees[p]});
            QCOMPARE(page.texts(QStringLiteral("OverPayee")), QStringList{payees[p]});
            QCOMPARE(page.texts(QStringLiteral("Amount")), QStringList{words[p]});
        }
    }
};

QTEST_MAIN(TestBandFlow)
#include "tst_bandflow.moc"
