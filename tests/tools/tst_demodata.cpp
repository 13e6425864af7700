// Generated demo data: the counts asked for, lines that hang together as documents do, and a
// second run on the same account set adding rows instead of colliding with the first.

#include "kernel/db/Database.h"
#include "tests/support/TestDatabase.h"
#include "tools/datagen/DemoData.h"

#include <QTest>

using namespace lumeno::db;
using lumeno::datagen::DemoOptions;
using lumeno::test::TestDatabase;

class TestDemoData : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void generatesDocumentsThatHangTogether()
    {
        TestDatabase t;
        Database& db = t.db();
        DemoOptions o;
        o.goods = 40;
        o.clients = 10;
        o.quotes = 8;
        o.lines = 3;
        o.components = 2;
        for (int run = 1; run <= 2; ++run) {
            const auto c = lumeno::datagen::generateDemoData(db, o);
            QCOMPARE(c.goods, 40);
            QCOMPARE(c.lines, 8 * 3 * (1 + 2));
            QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM TGoods")).toInt(), 40 * run);
            QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM TQuo")).toInt(), 8 * run);
            // Every register gets a row per two quotes.
            for (const char* table : {"TPrivateCar", "TSend", "TCheck", "TContactLetter", "TSignInvoice", "TPayAndRec", "TLeave",
                     "TTravel", "TStockList", "TSample", "TWriteOffsBill", "TEAD", "TLabel"})
                QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM ") + QLatin1String(table)).toInt(), 4 * run);
            QCOMPARE(c.registers, 13 * 4);
        }
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM TQuo WHERE QuoFlag = ?"), {QStringLiteral("合同")}).toInt(), 4);
        // Values as the registers store them: paying or receiving in their words, write-offs
        // closed only once written off.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM TPayAndRec WHERE POrR NOT IN (?, ?)"),
                       {QStringLiteral("付款"), QStringLiteral("收款")})
                     .toInt(),
            0);
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM TWriteOffsBill WHERE WobCloseDate IS NOT NULL AND "
                                          "(WobWriteOffs IS NULL OR WobWriteOffs = '')"))
                     .toInt(),
            0);
        QVERIFY(db.scalar(QStringLiteral("SELECT count(*) FROM TWriteOffsBill WHERE WobCloseDate IS NOT NULL")).toInt() > 0);
        // Register lines belong to a header, and each header has lines.
        const struct {
            const char *lines, *header, *code;
        } registerLines[] = {{"TSignInvoices", "TSignInvoice", "SiCode"}, {"TPayAndRecs", "TPayAndRec", "PrCode"},
            {"TStockLists", "TStockList", "SlCode"}};
        for (const auto& r : registerLines) {
            const QString lines = QLatin1String(r.lines), header = QLatin1String(r.header), code = QLatin1String(r.code);
            QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM %1 l WHERE NOT EXISTS (SELECT 1 FROM %2 h WHERE h.%3 = l.%3)")
                                   .arg(lines, header, code))
                         .toInt(),
                0);
            QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM %2 h WHERE NOT EXISTS (SELECT 1 FROM %1 l WHERE l.%3 = h.%3)")
                                   .arg(lines, header, code))
                         .toInt(),
                0);
        }
        // Every component belongs to an item of its own document; every line to a document.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM TQuos c WHERE c.ItemID > 0 AND NOT EXISTS "
                                          "(SELECT 1 FROM TQuos i WHERE i.QuosItemID = c.ItemID AND i.ItemID = 0 "
                                          "AND i.QuosACode = c.QuosACode)"))
                     .toInt(),
            0);
        QCOMPARE(
            db.scalar(QStringLiteral(
                          "SELECT count(*) FROM TQuos l WHERE NOT EXISTS (SELECT 1 FROM TQuo h WHERE h.QuoACode = l.QuosACode)"))
                .toInt(),
            0);
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM TQuo h WHERE NOT EXISTS (SELECT 1 FROM TClient c WHERE "
                                          "c.ClientCode = h.BillClientCode)"))
                     .toInt(),
            0);
        QCOMPARE(db.scalar(QStringLiteral(
                               "SELECT count(*) FROM TGoods g WHERE NOT EXISTS (SELECT 1 FROM DicType t WHERE t.TypeGroup = ? "
                               "AND t.TypeCode = g.GoodsType)"),
                       {QStringLiteral("商品")})
                     .toInt(),
            0);
    }
};

QTEST_GUILESS_MAIN(TestDemoData)
#include "tst_demodata.moc"
