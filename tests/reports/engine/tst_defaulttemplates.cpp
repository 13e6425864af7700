// The default templates a new account set brings in its print menus, printed as the forms
// would print them: every entry prepares on demo data without a warning, prints its rows and
// keeps clear of the page footer; the quote (header repeated on every page, totals, amount in
// words, components under their item), the contract (instalments, terms of any length before
// the signatures, over as many pages as they take), the cheque (one paper per page, amount and date in words, the figures in
// their boxes), labels and employee cards several to a page.

#include "reports/engine/PrintSources.h"
#include "reports/engine/ReportEngine.h"
#include "reports/engine/ReportError.h"
#include "reports/engine/ReportValue.h"
#include "reports/words/CnWords.h"

#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Query.h"
#include "kernel/db/SeedLoader.h"
#include "tests/support/TestDatabase.h"
#include "tools/datagen/DemoData.h"

#include <QFile>
#include <QTest>

#include <cmath>
#include <memory>

using namespace lumeno::reports;
using lumeno::db::Database;
using lumeno::test::TestDatabase;

namespace {

// Tolerance for comparing positions on prepared pages (in the page's units), used by layoutFault
// and by the top/bottom comparisons in the contract tests, so rounding in layout does not count as
// overlap.
constexpr double kEpsilon = 0.01;

// Quote code passed as the QuoACode filter to prints 5 and 6 and to itemCents; the quote tests
// depend on the demo data giving this quote its 30 lines.
const QString kFirstQuote = QStringLiteral("DBJ0000001");
// Contract code used as the QuoACode filter for prints 17 and 25, and as the key of the payment
// and warning rows inserted for it.
const QString kFirstContract = QStringLiteral("DHT0000004");

// Wraps a QDate parsed from an ISO "yyyy-MM-dd" string; a string that does not parse yields an
// invalid QDate inside the QVariant rather than an error.
QVariant date(const char* iso)
{
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// A few rows of every register, with their detail lines, whose values the tests below know.
void addRegisterRows(Database& db)
{
    // The demo generator runs with registers = 0, so these rows are the only register rows, and
    // counts and texts checked below (two cheques, 30 labels, 12 cards) come from here.
    db.insert(QStringLiteral("TPrivateCar"),
        {{"PCarCode", "DYC0000001"}, {"PCarDate", date("2026-02-03")}, {"PCarMaker", "Admin"}, {"PCarType", "公务用车"},
            {"PCarDept", "销售部"}, {"PCarDestination", "苏州"}, {"PCarPlate", "沪A12345"}});
    db.insert(QStringLiteral("TSend"),
        {{"SendCode", "DJS0000001"}, {"SendDate", date("2026-02-04")}, {"SendMaker", "Admin"}, {"SendType", "样品"},
            {"SendComp", "顺丰速运"}, {"SendGoods", "样品1"}, {"SendNumber", 2}});
    // First cheque: 128,650.50 dated 2026-01-15, with its amount in words stored by hand;
    // theChequeFillsItsPaper reads Words, Year/Month/Day and the digit boxes from this row.
    db.insert(QStringLiteral("TCheck"),
        {{"PjACode", "DPJ0000001"}, {"PjDate", date("2026-01-15")}, {"PjMaker", "Admin"}, {"PjSCode", "30200051 00012345"},
            {"PjType", "转账支票"}, {"PjMoney", 128650.5}, {"PjCnMoney", "人民币壹拾贰万捌仟陆佰伍拾元伍角整"}, {"PjUse", "货款"},
            {"PjPassword", "3821 5567 0921 4410"}, {"PjFkComp", "青岚机电设备有限公司"}, {"PjFkZh", "6200000000000000000"},
            {"PjFkBank", "华信商业银行苏州高新区支行"}, {"PjSkComp", "杭州电力工程有限公司"}, {"PjSkZh", "3301040000123456"},
            {"PjSkBank", "杭州银行城西支行"}});
    // Second cheque, 0.50 on 2026-10-30: checks a zero yuan figure, month 10 and day 30 written
    // with a leading 零.
    db.insert(QStringLiteral("TCheck"),
        {{"PjACode", "DPJ0000002"}, {"PjDate", date("2026-10-30")}, {"PjMaker", "Admin"}, {"PjType", "转账支票"},
            {"PjMoney", 0.5}, {"PjCnMoney", "伍角"}, {"PjUse", "邮费"}, {"PjSkComp", "苏州文具商行"}});
    // Thirty label rows: at 24 to a page the labels case expects (30 + 24 - 1) / 24 = 2 pages, the
    // first one full.
    for (int i = 1; i <= 30; ++i) {
        db.insert(QStringLiteral("TLabel"),
            {{"LbText01", QStringLiteral("配电柜 PDG-%1").arg(i, 3, 10, QChar(u'0'))}, {"LbText02", "规格：800×600×2200"},
                {"LbText03", "客户：杭州电力工程有限公司"}, {"LbText04", "合同：DHT0000004"},
                {"LbText05", QStringLiteral("箱号 %1/30").arg(i)}, {"LbDate01", date("2026-10-01")}});
    }
    // Twelve cards: at 10 to a page that gives (12 + 10 - 1) / 10 = 2 pages.
    for (int i = 1; i <= 12; ++i) {
        db.insert(QStringLiteral("TEAD"),
            {{"EadCardID", QStringLiteral("QL%1").arg(i, 4, 10, QChar(u'0'))}, {"EadName", QStringLiteral("职工%1").arg(i)},
                {"EadDept", "技术部"}, {"EadPosition", "工程师"}, {"EadJoinDate", date("2019-05-14")}});
    }
    db.insert(QStringLiteral("TContactLetter"),
        {{"CLCode", "DLH0000001"}, {"CLDate", date("2026-03-02")}, {"CLMaker", "Admin"}, {"CLType", "内部函件"},
            {"CLTheme", "交货计划调整"}, {"CLSubject", "客户要求提前交货"}});
    db.insert(QStringLiteral("TSignInvoice"),
        {{"SiCode", "DFP0000001"}, {"SiDate", date("2026-04-01")}, {"SiMaker", "Admin"}, {"SiComp", "杭州电力工程有限公司"},
            {"SiInvoiceAmount", 2}});
    // Two detail lines keyed by the header's SiCode, matching SiInvoiceAmount 2; money, tax and
    // total scale with i, e.g. i = 2 gives 2000, 260 and 2260.
    for (int i = 1; i <= 2; ++i) {
        db.insert(QStringLiteral("TSignInvoices"),
            {{"SiCode", "DFP0000001"}, {"SisInvNo", QStringLiteral("0012345%1").arg(i)}, {"SisInvDate", date("2026-03-28")},
                {"SisInvMoney", 1000.0 * i}, {"SisInvTax", 130.0 * i}, {"SisInvTotal", 1130.0 * i}});
    }
    db.insert(QStringLiteral("TPayAndRec"),
        {{"PrCode", "DSZ0000001"}, {"PrDate", date("2026-05-06")}, {"PrMaker", "Admin"}, {"POrR", "付"}, {"PrComp", "顺丰速运"},
            {"PrReason", "运费"}});
    // Three detail lines for the payment above, 120.5, 241 and 361.5, so the data band of that
    // form has rows to print.
    for (int i = 1; i <= 3; ++i) {
        db.insert(QStringLiteral("TPayAndRecs"),
            {{"PrCode", "DSZ0000001"}, {"PrsSummary", QStringLiteral("运费第%1批").arg(i)}, {"PrsMoney", 120.5 * i}});
    }
    db.insert(QStringLiteral("TLeave"),
        {{"LCode", "DQJ0000001"}, {"LDate", date("2026-06-01")}, {"LMaker", "Admin"}, {"LType", "年假"}, {"LName", "王芳"},
            {"LBeginTime", QDateTime(QDate(2026, 6, 2), QTime(8, 30))}, {"LDayAmount", 2.0}});
    db.insert(QStringLiteral("TTravel"),
        {{"TCode", "DCC0000001"}, {"TDate", date("2026-06-03")}, {"TMaker", "Admin"}, {"TType", "客户拜访"}, {"TName", "李强"},
            {"TBeginTime", QDateTime(QDate(2026, 6, 5), QTime(9, 0))}, {"TDayAmount", 3.0}});
    db.insert(QStringLiteral("TStockList"),
        {{"SlCode", "DSG0000001"}, {"SlDate", date("2026-07-01")}, {"SlMaker", "Admin"}, {"SlDept", "生产部"}});
    // Four detail lines for the purchase list; SlsMoney is 555 × i, matching SlsAmount 10 × i at
    // 55.5.
    for (int i = 1; i <= 4; ++i) {
        db.insert(QStringLiteral("TStockLists"),
            {{"SlCode", "DSG0000001"}, {"SlsGoodsName", QStringLiteral("钢板%1").arg(i)}, {"SlsAmount", 10.0 * i},
                {"SlsPrice", 55.5}, {"SlsMoney", 555.0 * i}});
    }
    db.insert(QStringLiteral("TSample"),
        {{"SpCode", "DYP0000001"}, {"SpDate", date("2026-07-08")}, {"SpMaker", "Admin"}, {"SpComp", "无锡自动化有限公司"},
            {"SpGoodsName", "控制柜样品"}, {"SpAmount", 2.0}, {"SpPrice", 800.0}, {"SpMoney", 1600.0}});
    db.insert(QStringLiteral("TWriteOffsBill"),
        {{"WobACode", "DHX0000001"}, {"WobDate", date("2026-08-01")}, {"WobMaker", "Admin"}, {"WobComp", "杭州电力工程有限公司"},
            {"WobTrack", true}});
    // Payment row linked to kFirstContract by QuoACode, so that contract's prints have a row in
    // this table.
    db.insert(QStringLiteral("TPactPAndRs"),
        {{"QuoACode", kFirstContract}, {"PprACode", "DSK0000001"}, {"PprDate", date("2026-09-01")}, {"PprType", "收款"},
            {"PprSJMoney", 50000.0}});
}

// One menu entry from the seed: the menu's print ID, the entry's number within it (mniID) and its
// caption, which names test rows and failure messages.
struct Entry {
    int printId = 0;
    int mniID = 0;
    QString caption;
};

// The entries of the shipped menus, read from the seed as a new account set gets them.
QList<Entry> seededEntries()
{
    // Read from the application's resources; if the seed cannot be opened the list is empty, so
    // everyEntryPrints gets no rows and everyPrintIdHasItsTemplates fails on the entry count.
    QFile f(QStringLiteral(":/lumeno/seed/DicPrints.tsv"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Parsed with the same loader a new account set uses, so the tests see the entries users get.
    const lumeno::db::SeedTable seed
        = lumeno::db::SeedLoader::parse(QStringLiteral("DicPrints"), QString::fromUtf8(f.readAll()), f.fileName());
    QList<Entry> entries;
    for (const QVariantList& row : seed.rows) {
        // A column missing from the seed gives indexOf -1, and value(-1) returns an empty
        // QVariant, so that field reads as 0 or an empty string.
        entries << Entry{row.value(seed.columns.indexOf(QStringLiteral("PrintID"))).toInt(),
            row.value(seed.columns.indexOf(QStringLiteral("mniID"))).toInt(),
            row.value(seed.columns.indexOf(QStringLiteral("mniCaption"))).toString()};
    }
    return entries;
}

// Cents to the printed money format, e.g. 3000050 becomes 30000.50 and then "30,000.50" with the
// "#,##0.00" pattern.
QString money(qint64 cents)
{
    return value::formatFloat(double(cents) / 100.0, QStringLiteral("#,##0.00"));
}

// What nobody wants on paper: a band cut at the page end, anything printed over the page footer.
QString layoutFault(const PreparedReport& r)
{
    // Returns the first fault found, as text naming the page from 1, or an empty string when every
    // page is clear.
    for (int p = 0; p < r.pageCount(); ++p) {
        const PreparedPage& page = r.pages[p];
        // Without a page footer band the limit is the page height, so items fail only when they
        // run off the paper.
        double footerTop = page.size.height();
        QString footer;
        for (const BandPlacement& b : page.bands) {
            if (b.clipped)
                return QStringLiteral("page %1: band %2 cut").arg(p + 1).arg(b.band);
            // If a page held more than one page footer band, the last one placed would set the
            // limit.
            if (b.type == BandType::PageFooter) {
                footerTop = b.rect.top();
                footer = b.band;
            }
        }
        for (const PagePrimitive& item : page.items) {
            // Items of the footer itself, and items carrying no band name, are not checked; others
            // may reach the footer's top within kEpsilon.
            if (!item.band.isEmpty() && item.band != footer && item.rect.bottom() > footerTop + kEpsilon)
                return QStringLiteral("page %1: %2.%3 below the footer").arg(p + 1).arg(item.band, item.object);
        }
    }
    return {};
}

// Names of the bands in placement order; page footers are dropped so that last() is the last body
// band, e.g. Signatures.
QStringList bandOrder(const PreparedPage& page)
{
    QStringList order;
    for (const BandPlacement& b : page.bands) {
        if (b.type != BandType::PageFooter)
            order << b.band;
    }
    return order;
}

// Top of the first text item of that object on the page, or -1 when the page has none.
double top(const PreparedPage& page, const QString& object)
{
    for (const PagePrimitive& p : page.items) {
        if (p.object == object && p.kind == PagePrimitive::Kind::Text)
            return p.rect.top();
    }
    return -1;
}

// Bottom of the first text item of that object, or -1 when absent, matching top().
double bottom(const PreparedPage& page, const QString& object)
{
    for (const PagePrimitive& p : page.items) {
        if (p.object == object && p.kind == PagePrimitive::Kind::Text)
            return p.rect.bottom();
    }
    return -1;
}

} // namespace

// One database is built in initTestCase and shared by all slots; some slots update or delete rows,
// and those changes stay in place for the slots declared after them.
class TestDefaultTemplates : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_t;

    Database& db() { return m_t->db(); }

    // Reads the entry's template, loads the rows of that print ID with the filters, registers the
    // Chinese words functions before the template is set, binds the sources and prepares; a
    // missing entry throws ReportError, whose message gives mniID first and printId second.
    PreparedReport print(int printId, int mniID, const QList<PrintFilter>& filters = {})
    {
        const std::optional<PrintEntry> entry = readPrintEntry(db(), printId, mniID);
        if (!entry)
            throw ReportError(QStringLiteral("no entry %1 in menu %2").arg(mniID).arg(printId));
        const PrintData data(db(), printId, filters);
        ReportEngine engine;
        registerCnWordFunctions(engine.functions());
        engine.setTemplate(ReportTemplate::fromXml(entry->templateXml));
        data.sources().bindTo(engine);
        return engine.prepare();
    }

    // Sums the quote's line amounts whose ItemID is 0, the rows theQuoteWithItsComponents expects
    // the total to count; each is rounded to whole cents before adding, so 0.1 and 0.2 give
    // exactly 30 cents.
    qint64 itemCents(const QString& code)
    {
        // The code is bound to the single placeholder; the query returns no row for an unknown
        // code, giving 0.
        lumeno::db::Query q(db(), QStringLiteral("SELECT QuosMoney FROM TQuos WHERE QuosACode = ? AND ItemID = 0"));
        q.bind(code).exec();
        qint64 cents = 0;
        while (q.next())
            cents += std::llround(q.value(0).toDouble() * 100);
        return cents;
    }

private Q_SLOTS:
    // Sizes chosen for the quote tests: 30 lines per quote give the 30 Items rows, and 2
    // components per line give the 60 Parts rows checked later.
    void initTestCase()
    {
        m_t = std::make_unique<TestDatabase>();
        lumeno::datagen::DemoOptions o;
        o.goods = 60;
        o.clients = 10;
        o.quotes = 8;
        o.lines = 30;
        o.components = 2;
        o.registers = 0;
        lumeno::datagen::generateDemoData(db(), o);
        addRegisterRows(db());
    }
    // Destroys the shared database after the last test.
    void cleanupTestCase() { m_t.reset(); }

    // Every print ID a form asks for has a menu with at least one template, and every shipped
    // entry belongs to a print ID whose data is known.
    void everyPrintIdHasItsTemplates()
    {
        // The forms ask for 25 print IDs; every one must have a caption in DicPrint and a first
        // entry (mniID 1) with a non-empty .lrx template.
        const QList<int> ids = printIds();
        QCOMPARE(ids.size(), 25);
        for (int id : ids) {
            const QString caption
                = db().scalar(QStringLiteral("SELECT PrintName FROM DicPrint WHERE PrintID = ?"), {id}).toString();
            QVERIFY2(!caption.isEmpty(), qPrintable(QString::number(id)));
            const std::optional<PrintEntry> first = readPrintEntry(db(), id, 1);
            QVERIFY2(first && !first->templateXml.isEmpty() && first->fileName.endsWith(u".lrx"), qPrintable(caption));
        }
        const QList<Entry> entries = seededEntries();
        // At least one seeded entry per print ID, and no entry pointing at a print ID outside
        // printIds().
        QVERIFY(entries.size() >= ids.size());
        for (const Entry& e : entries)
            QVERIFY2(ids.contains(e.printId), qPrintable(e.caption));
    }

    // One test row per seeded entry, named "printId-mniID caption".
    void everyEntryPrints_data()
    {
        QTest::addColumn<int>("printId");
        QTest::addColumn<int>("mniID");
        for (const Entry& e : seededEntries())
            QTest::addRow("%d-%d %s", e.printId, e.mniID, qPrintable(e.caption)) << e.printId << e.mniID;
    }

    void everyEntryPrints()
    {
        QFETCH(int, printId);
        QFETCH(int, mniID);
        const std::optional<PrintEntry> entry = readPrintEntry(db(), printId, mniID);
        QVERIFY(entry);
        // What the designer reads and writes back is the same template.
        const ReportTemplate t = ReportTemplate::fromXml(entry->templateXml);
        // Reading the XML, writing it back and reading it again must give an equal template, so
        // saving from the designer loses nothing.
        QCOMPARE(ReportTemplate::fromXml(t.toXml()), t);

        PreparedReport r;
        // Errors from the report engine or the database become a failure with the text a user
        // would see; any other exception is not caught here.
        try {
            r = print(printId, mniID);
        } catch (const ReportError& e) {
            QFAIL(qPrintable(cannotPrintText(*entry, e.message())));
        } catch (const lumeno::db::DbError& e) {
            QFAIL(qPrintable(cannotPrintText(*entry, e.message())));
        }
        QVERIFY2(r.warnings.isEmpty(), qPrintable(r.warnings.join(u'\n')));
        QVERIFY(r.pageCount() >= 1);
        const QString fault = layoutFault(r);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        // Each data band with a dataset printed rows.
        for (const Band& b : t.bands) {
            // Only data bands bound to a dataset are counted; their placements are summed over all
            // pages, since such a band is placed once per row printed.
            if (!isDataBand(b.type) || b.dataset.isEmpty())
                continue;
            int printed = 0;
            for (const PreparedPage& page : r.pages)
                printed += int(page.placements(b.name).size());
            QVERIFY2(printed > 0, qPrintable(b.name));
        }
    }

    void theQuote()
    {
        // Print 5 filtered to one quote; its 30 lines need at least two pages.
        const PreparedReport r = print(5, 1, {{QStringLiteral("QuoACode"), kFirstQuote}});
        QVERIFY2(r.warnings.isEmpty(), qPrintable(r.warnings.join(u'\n')));
        QVERIFY(r.pageCount() >= 2);
        const PreparedPage& first = r.pages[0];
        QCOMPARE(first.texts(QStringLiteral("Company")), QStringList{QStringLiteral("青岚机电设备有限公司")});
        QCOMPARE(first.texts(QStringLiteral("QuoteNo")), QStringList{QStringLiteral("报价编号：") + kFirstQuote});
        // The client line must hold more than its label alone, i.e. a client name was filled in.
        QVERIFY(first.texts(QStringLiteral("Client")).value(0).size() > QStringLiteral("客户名称：").size());

        int rows = 0;
        for (int p = 0; p < r.pageCount(); ++p) {
            const QStringList order = bandOrder(r.pages[p]);
            // Each Items placement is one line of the quote; the sum over the pages must come to
            // 30.
            const int items = int(order.count(QStringLiteral("Items")));
            rows += items;
            if (items > 0) {
                // The items' header comes before the first item of every page.
                QVERIFY2(order.indexOf(QStringLiteral("ItemsHead")) >= 0
                        && order.indexOf(QStringLiteral("ItemsHead")) < order.indexOf(QStringLiteral("Items")),
                    qPrintable(order.join(u' ')));
            }
            // Every page numbers itself, with the total page count filled in, e.g. "第 2 页 / 共 3
            // 页".
            QCOMPARE(r.pages[p].texts(QStringLiteral("PageNo")),
                QStringList{QStringLiteral("第 %1 页 / 共 %2 页").arg(p + 1).arg(r.pageCount())});
        }
        QCOMPARE(rows, 30);
        QStringList lines;
        for (const PreparedPage& page : r.pages)
            lines << page.texts(QStringLiteral("Line"));
        QCOMPARE(lines.first(), QStringLiteral("1"));
        QCOMPARE(lines.last(), QStringLiteral("30"));

        // Totals and amount in words are gathered from all pages and compared with one-element
        // lists, so each prints exactly once, with values from the same cents as itemCents.
        const qint64 cents = itemCents(kFirstQuote);
        const PreparedPage& last = r.pages.last();
        QStringList totals;
        for (const PreparedPage& page : r.pages)
            totals << page.texts(QStringLiteral("TotalMoney"));
        QCOMPARE(totals, QStringList{money(cents)});
        QStringList words;
        for (const PreparedPage& page : r.pages)
            words << page.texts(QStringLiteral("AmountWords"));
        QCOMPARE(words, QStringList{QStringLiteral("人民币（大写）：") + CnMoneyFromCents(cents)});
        // The terms, then the signatures, at the end.
        const QStringList order = bandOrder(last);
        QCOMPARE(order.last(), QStringLiteral("Signatures"));
        QCOMPARE(order.at(order.size() - 2), QStringLiteral("Terms"));
    }

    void theQuoteWithItsComponents()
    {
        // Print 6 lists each line followed by its components and a closing band.
        const PreparedReport r = print(6, 1, {{QStringLiteral("QuoACode"), kFirstQuote}});
        QVERIFY2(r.warnings.isEmpty(), qPrintable(r.warnings.join(u'\n')));
        QStringList order;
        for (const PreparedPage& page : r.pages)
            order << bandOrder(page);
        // With the repeated headers removed, every item is the run Items, Parts, Parts, PartsEnd,
        // so item i starts at start + 4 × i, e.g. item 2 at start + 8.
        order.removeAll(QStringLiteral("ItemsHead")); // repeated at the top of each page
        QCOMPARE(order.count(QStringLiteral("Items")), 30);
        QCOMPARE(order.count(QStringLiteral("Parts")), 60);
        const qsizetype start = order.indexOf(QStringLiteral("Items"));
        for (int i = 0; i < 30; ++i) {
            const QStringList run = order.mid(start + i * 4, 4);
            QCOMPARE(run,
                (QStringList{
                    QStringLiteral("Items"), QStringLiteral("Parts"), QStringLiteral("Parts"), QStringLiteral("PartsEnd")}));
        }
        // The components are not part of the quote's total.
        QStringList totals;
        for (const PreparedPage& page : r.pages)
            totals << page.texts(QStringLiteral("TotalMoney"));
        QCOMPARE(totals, QStringList{money(itemCents(kFirstQuote))});
    }

    void theContractWithInstalmentsAndLongTerms()
    {
        // Twenty-five copies of one clause form a paragraph long enough to wrap over many lines.
        const QString terms
            = QStringList(25, QStringLiteral("供方应按需方确认的图纸和技术协议组织生产，出厂前通知需方验收。")).join(QString());
        // Changes to this contract stay in the database for the tests that follow.
        db().exec(
            QStringLiteral("UPDATE TQuo SET QuoPrepayMents = ?, QuoPrepayMentsPC = ?, InstallMent01 = ?, InstallMenttPC01 = ?, "
                           "QuoParagraph01 = ?, QuoDeliverMode = ? WHERE QuoACode = ?"),
            {30000.0, 30.0, 70000.0, 70.0, terms, QStringLiteral("送货上门"), kFirstContract});
        const PreparedReport r = print(17, 1, {{QStringLiteral("QuoACode"), kFirstContract}});
        QVERIFY2(r.warnings.isEmpty(), qPrintable(r.warnings.join(u'\n')));
        const QString fault = layoutFault(r);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QStringList prepay, stage1, stage1Rate, delivery;
        const PreparedPage* clauses = nullptr;
        for (const PreparedPage& page : r.pages) {
            prepay << page.texts(QStringLiteral("PrepayMoney"));
            stage1 << page.texts(QStringLiteral("Stage1Money"));
            stage1Rate << page.texts(QStringLiteral("Stage1Rate"));
            delivery << page.texts(QStringLiteral("Delivery"));
            if (!page.placements(QStringLiteral("Clauses")).isEmpty())
                clauses = &page;
        }
        QCOMPARE(prepay, QStringList{QStringLiteral("30,000.00")});
        QCOMPARE(stage1, QStringList{QStringLiteral("70,000.00")});
        QCOMPARE(stage1Rate, QStringList{QStringLiteral("70%")});
        QVERIFY(delivery.value(0).contains(QStringLiteral("交货方式：送货上门")));
        QVERIFY(clauses);
        // The long terms are printed whole, and the closing clause follows them instead of
        // printing over them.
        QCOMPARE(clauses->texts(QStringLiteral("Paragraph1")).value(0).remove(u'\n'), terms);
        // A height above 20 mm shows the paragraph grew to hold its lines rather than keeping its
        // designed height.
        QVERIFY(bottom(*clauses, QStringLiteral("Paragraph1")) - top(*clauses, QStringLiteral("Paragraph1")) > 20);
        // The closing clause must start at or below the paragraph's bottom.
        QVERIFY(top(*clauses, QStringLiteral("Clause5")) >= bottom(*clauses, QStringLiteral("Paragraph1")) - kEpsilon);
        QCOMPARE(bandOrder(r.pages.last()).last(), QStringLiteral("Signatures"));
    }

    // Terms of several pages: the clauses continue from page to page between lines, every page
    // with its footer, and the signatures follow the last line.
    void theContractWithTermsOverSeveralPages()
    {
        // Three paragraphs of 40 numbered lines each, stored in QuoParagraph01 to 03, replacing
        // the text the previous test wrote.
        QStringList paragraphs;
        for (int n = 1; n <= 3; ++n) {
            QStringList lines;
            for (int i = 1; i <= 40; ++i)
                lines << QStringLiteral(
                    "%1.%2、供方应按需方确认的图纸和技术协议组织生产，出厂前通知需方验收，验收合格后方可发货。")
                             .arg(n)
                             .arg(i);
            paragraphs << lines.join(u'\n');
        }
        db().exec(QStringLiteral("UPDATE TQuo SET QuoParagraph01 = ?, QuoParagraph02 = ?, QuoParagraph03 = ? WHERE QuoACode = ?"),
            {paragraphs[0], paragraphs[1], paragraphs[2], kFirstContract});
        const PreparedReport r = print(17, 1, {{QStringLiteral("QuoACode"), kFirstContract}});
        QVERIFY2(r.warnings.isEmpty(), qPrintable(r.warnings.join(u'\n')));
        const QString fault = layoutFault(r);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        // Three empty strings, each gathering one paragraph's parts page by page.
        QStringList printed(3);
        int clausePages = 0;
        for (int p = 0; p < r.pageCount(); ++p) {
            const PreparedPage& page = r.pages[p];
            QCOMPARE(page.texts(QStringLiteral("PageNo")),
                QStringList{QStringLiteral("第 %1 页 / 共 %2 页").arg(p + 1).arg(r.pageCount())});
            if (page.placements(QStringLiteral("Clauses")).isEmpty())
                continue;
            ++clausePages;
            for (int n = 0; n < 3; ++n)
                printed[n] += page.texts(QStringLiteral("Paragraph%1").arg(n + 1)).join(QString());
        }
        // Three or more pages must carry the clauses band, i.e. the terms were split rather than
        // cut.
        QVERIFY2(clausePages >= 3, qPrintable(QString::number(clausePages)));
        for (int n = 0; n < 3; ++n)
            QCOMPARE(printed[n].remove(u'\n'), QString(paragraphs[n]).remove(u'\n'));
        const PreparedPage& last = r.pages.last();
        QCOMPARE(bandOrder(last).last(), QStringLiteral("Signatures"));
        QVERIFY(top(last, QStringLiteral("Clause5")) >= bottom(last, QStringLiteral("Paragraph3")) - kEpsilon);
        // On the last page the signatures band starts at or below the bottom of the clauses' last
        // part.
        QVERIFY(last.placements(QStringLiteral("Signatures")).first().rect.top()
            >= last.placements(QStringLiteral("Clauses")).first().rect.bottom() - kEpsilon);
    }

    // The contract's warning list: one row and its content line per warning, the finished mark
    // only on finished ones, and the count in the summary.
    void theWarningListOfAContract()
    {
        // Clears every warning row, so the three inserted below are the only ones listed.
        db().exec(QStringLiteral("DELETE FROM TPactWarning"));
        // Only the second warning is finished, giving the mark pattern "", "是", "" checked below.
        for (int i = 1; i <= 3; ++i)
            db().insert(QStringLiteral("TPactWarning"),
                {{"QuoACode", kFirstContract}, {"PwACode", QStringLiteral("DYJ000000%1").arg(i)}, {"PwDate", date("2026-09-01")},
                    {"PwType", "收款"}, {"PwTitle", QStringLiteral("第%1期款").arg(i)}, {"PwBDate", date("2026-09-01")},
                    {"PwEDate", date("2026-12-31")}, {"PwFinish", i == 2}, {"PwContent", QStringLiteral("催收第%1期款").arg(i)}});
        const PreparedReport r = print(25, 1, {{QStringLiteral("QuoACode"), kFirstContract}});
        QVERIFY2(r.warnings.isEmpty(), qPrintable(r.warnings.join(u'\n')));
        QVERIFY2(layoutFault(r).isEmpty(), qPrintable(layoutFault(r)));
        QStringList codes, finished, contents, totals;
        for (const PreparedPage& page : r.pages) {
            codes += page.texts(QStringLiteral("RowPwACode"));
            finished += page.texts(QStringLiteral("RowPwFinish"));
            contents += page.texts(QStringLiteral("RowPwContent"));
            totals += page.texts(QStringLiteral("Total"));
        }
        QCOMPARE(codes, (QStringList{"DYJ0000001", "DYJ0000002", "DYJ0000003"}));
        QCOMPARE(finished, (QStringList{"", "是", ""}));
        QCOMPARE(contents.last(), QStringLiteral("内容：催收第3期款"));
        QCOMPARE(totals, QStringList{QStringLiteral("共 3 条预警")});
    }

    // Both cheque papers: on the bank's printed form and on plain paper.
    void theChequeFillsItsPaper_data()
    {
        // The entry column is the mniID within print ID 9: the preprinted bank form and plain
        // paper.
        QTest::addColumn<int>("entry");
        QTest::newRow("转账支票（套打）") << 1;
        QTest::newRow("转账支票（白纸）") << 2;
    }
    void theChequeFillsItsPaper()
    {
        QFETCH(int, entry);
        // No filter: both cheques print, one page each, in the order they are listed.
        const PreparedReport r = print(9, entry);
        QVERIFY2(r.warnings.isEmpty(), qPrintable(r.warnings.join(u'\n')));
        QCOMPARE(r.pageCount(), 2); // one paper per page, in the register's order
        const PreparedPage& page = r.pages[0];
        // Page size checked in the same units as the band and item rectangles.
        QCOMPARE(page.size, QSizeF(240, 80));
        // The amount in words as stored with the paper, corrected by hand where the clerk did
        // (never worked out again from the figures).
        QCOMPARE(page.texts(QStringLiteral("Words")), QStringList{QStringLiteral("人民币壹拾贰万捌仟陆佰伍拾元伍角整")});
        // The date in words figure by figure: 2026 gives 贰零贰陆, month 01 gives 零壹, day 15 gives
        // 壹拾伍.
        QCOMPARE(page.texts(QStringLiteral("Year")), QStringList{QStringLiteral("贰零贰陆")});
        QCOMPARE(page.texts(QStringLiteral("Month")), QStringList{QStringLiteral("零壹")});
        QCOMPARE(page.texts(QStringLiteral("Day")), QStringList{QStringLiteral("壹拾伍")});
        QCOMPARE(page.texts(QStringLiteral("Payee")), QStringList{QStringLiteral("杭州电力工程有限公司")});
        // 128,650.50 in the boxes from 分 upwards, the currency sign before the first figure.
        const QStringList boxes
            = {QStringLiteral("0"), QStringLiteral("5"), QStringLiteral("0"), QStringLiteral("5"), QStringLiteral("6"),
                QStringLiteral("8"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("￥"), QString(), QString()};
        for (int k = 0; k < boxes.size(); ++k)
            QCOMPARE(page.texts(QStringLiteral("Digit%1").arg(k)).value(0), boxes[k]);
        // Half a yuan: the yuan figure is written as 0.
        const PreparedPage& second = r.pages[1];
        QCOMPARE(second.texts(QStringLiteral("Words")), QStringList{QStringLiteral("伍角")});
        // For 0.50: box 0 holds 0 (分), box 1 holds 5 (角), box 2 the yuan figure 0, and the sign
        // moves down to box 3.
        QCOMPARE(second.texts(QStringLiteral("Digit2")).value(0), QStringLiteral("0"));
        QCOMPARE(second.texts(QStringLiteral("Digit3")).value(0), QStringLiteral("￥"));
        // October is written 零壹拾 rather than 壹拾.
        QCOMPARE(second.texts(QStringLiteral("Month")), QStringList{QStringLiteral("零壹拾")});
        // Day 30 carries a 零 before it, so that nothing can be written in front.
        QCOMPARE(second.texts(QStringLiteral("Day")), QStringList{QStringLiteral("零叁拾")});
    }

    void labelsAndCardsSeveralToAPage_data()
    {
        // printId, the data band repeated per row, the cells expected on a full page, and how many
        // columns they form.
        QTest::addColumn<int>("printId");
        QTest::addColumn<QString>("band");
        QTest::addColumn<int>("perPage");
        QTest::addColumn<int>("across");
        QTest::newRow("labels") << 12 << QStringLiteral("Labels") << 24 << 3;
        QTest::newRow("employee cards") << 13 << QStringLiteral("Cards") << 10 << 2;
    }

    void labelsAndCardsSeveralToAPage()
    {
        QFETCH(int, printId);
        QFETCH(QString, band);
        QFETCH(int, perPage);
        QFETCH(int, across);
        const PreparedReport r = print(printId, 1);
        QVERIFY2(r.warnings.isEmpty(), qPrintable(r.warnings.join(u'\n')));
        // Page count from the rows the print source lists, rounded up: 30 labels at 24 give 2, 12
        // cards at 10 give 2.
        const int rows = PrintData(db(), printId).listRows();
        QCOMPARE(r.pageCount(), (rows + perPage - 1) / perPage);
        const QList<BandPlacement> cells = r.pages[0].placements(band);
        // The first page must be full, and each cell must lie inside the paper.
        QCOMPARE(cells.size(), perPage);
        QSet<int> columns;
        for (const BandPlacement& c : cells) {
            // Left edges rounded to whole units so cells in one column count once; the number of
            // distinct edges is the number of columns.
            columns.insert(qRound(c.rect.left()));
            QVERIFY(c.rect.right() <= r.pages[0].size.width());
            QVERIFY(c.rect.bottom() <= r.pages[0].size.height());
        }
        QCOMPARE(columns.size(), across);
    }
};

QTEST_MAIN(TestDefaultTemplates)
#include "tst_defaulttemplates.moc"
