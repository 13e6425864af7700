// lumeno-admin export and import on the engine the test runs on: a grid's table written in
// each format with the grid's visible columns, a workbook imported by the stored mapping or
// by headers, and clear refusals (bad options, unknown sheet, nothing mapped, a failing row).

#include "kernel/db/Database.h"
#include "tests/kernel/exchange/OpenPyxl.h"
#include "tests/support/AdminRun.h"
#include "tests/support/TestDatabase.h"
#include "tools/lumeno-admin/AdminCommands.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using lumeno::test::TestDatabase;
using lumeno::test::xlDate;
using lumeno::test::xlSheet;

namespace {

using Result = lumeno::test::AdminResult;

// Appends accountSetArgs(t) to the command's own arguments, so each lumeno-admin run works on this
// test's database. The result carries the exit code and the output and error text that the tests
// search.
Result admin(const QStringList& args, const TestDatabase& t)
{
    return lumeno::test::runAdmin(args + lumeno::test::accountSetArgs(t));
}

// Two cards for TEAD. E1 fills every field the tests look for. E2 has only an age and a name
// holding a comma and double quotes, which the CSV writer must quote and the workbook must keep as
// plain text.
void addCards(lumeno::db::Database& db)
{
    db.insert(QStringLiteral("TEAD"),
        {{"EadCardID", "E1"}, {"EadName", "张三"}, {"EadBDate", QDate(1990, 5, 17)}, {"EadAge", 34}, {"EadDept", "生产部"}});
    db.insert(QStringLiteral("TEAD"), {{"EadCardID", "E2"}, {"EadName", "李四, \"小\""}, {"EadAge", 36}});
}

} // namespace

class TestExchangeAdmin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void exportEachFormat_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("expected"); // a piece of the file
        QTest::newRow("csv") << "csv" << QByteArray("\xEF\xBB\xBF职工编号,职工姓名,性别,出生日期,年龄,所属部门");
        QTest::newRow("htm") << "htm" << QByteArray("<title>工卡打印</title>");
        QTest::newRow("rtf") << "rtf" << QByteArray("\\u24352?\\u19977?"); // 张三
        QTest::newRow("txt") << "txt" << QByteArray("E1        张三              1990-05-17    34  生产部");
        QTest::newRow("xlsx") << "xlsx" << QByteArray("PK");
    }

    void exportEachFormat()
    {
        QFETCH(QString, format);
        QFETCH(QByteArray, expected);
        TestDatabase t;
        addCards(t.db());
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("cards.out"));
        // The file's suffix is .out for every format, so only --format chooses the writer. The
        // report counts the two cards and the 18 columns that grid 26 exports.
        const Result r = admin({"export", "--grid", "26", "--format", format, "--out", out}, t);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(r.out.contains(QStringLiteral("exported 2 rows of grid 26 (TEAD, 18 columns)")));
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY2(bytes.contains(expected), bytes.left(400).constData());
        if (format == u"xlsx") {
            // The reader goes by the name's suffix.
            const QString copy = dir.filePath(QStringLiteral("copy.xlsx"));
            QVERIFY(QFile::copy(out, copy));
            // Cells come back as [type, value] pairs and row 0 is the header. In row 2, E2's name
            // in column 1 must survive without CSV quoting; in row 1, E1's age in column 4 must
            // read as an int, not text.
            const QJsonObject book = lumeno::test::readWorkbook(copy, false);
            const QJsonArray rows = book.value("sheets").toArray().at(0).toObject().value("rows").toArray();
            QCOMPARE(rows.size(), 3);
            QCOMPARE(rows.at(2).toArray().at(1).toArray().at(1).toString(), QStringLiteral("李四, \"小\""));
            QCOMPARE(rows.at(1).toArray().at(4).toArray(), (QJsonArray{"int", 34}));
        }
    }

    void exportLeavesOutLookedUpColumns()
    {
        TestDatabase t;
        // Grid 4 lists TGoods. Its 商品类别 column from TypeName is reported as skipped on the error
        // stream. The price 1.5 appears with two decimals as 1.50, after three empty fields.
        t.db().insert(QStringLiteral("TGoods"), {{"GoodsCode", "G1"}, {"GoodsName", "螺栓"}, {"GoodsQDPrice", 1.5}});
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("goods.csv"));
        const Result r = admin({"export", "--grid", "4", "--out", out}, t);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(r.err.contains(QStringLiteral("skipped 商品类别 (TypeName)")));
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF商品编号,商品名称,商品规格"));
        QVERIFY(bytes.contains("\r\nG1,螺栓,,,,1.50,"));
    }

    // Clients and suppliers share a table: each grid exports its own kind only.
    void clientsAndSuppliersExportApart()
    {
        TestDatabase t;
        t.db().insert(QStringLiteral("TClient"), {{"ClientFlag", "客户"}, {"ClientCode", "C1"}, {"ClientName", "甲客户"}});
        t.db().insert(QStringLiteral("TClient"), {{"ClientFlag", "供应商"}, {"ClientCode", "S1"}, {"ClientName", "乙供应商"}});
        QTemporaryDir dir;
        // Each tuple holds the grid, the partner its file must contain and the one it must not.
        // Grid 9 keeps the 客户 row of TClient and grid 10 keeps the 供应商 row.
        for (const auto& [grid, kept, left] : {std::tuple{"9", "甲客户", "乙供应商"}, std::tuple{"10", "乙供应商", "甲客户"}}) {
            const QString out = dir.filePath(QStringLiteral("partners%1.csv").arg(QLatin1String(grid)));
            const Result r = admin({"export", "--grid", grid, "--out", out}, t);
            QVERIFY2(r.code == 0, qPrintable(r.err));
            QFile f(out);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(f.readAll());
            QVERIFY2(text.contains(QString::fromUtf8(kept)), qPrintable(text));
            QVERIFY2(!text.contains(QString::fromUtf8(left)), qPrintable(text));
        }
    }

    void importByHeadersAndByStoredMapping()
    {
        TestDatabase t;
        QTemporaryDir dir;
        const QString book = dir.filePath(QStringLiteral("cards.xlsx"));
        // The first sheet, 说明, has no header the import can map. On 工卡 the headers 职工编号, 职工姓名,
        // 出生日期 and 年龄 are grid captions, while 工号 is used later only through the stored mapping.
        QVERIFY(lumeno::test::writeWorkbook(book,
            {xlSheet(QStringLiteral("说明"), {{"说明"}}),
                xlSheet(QStringLiteral("工卡"),
                    {{"职工编号", "职工姓名", "出生日期", "年龄", "工号"}, {"E1", "张三", xlDate(QDate(1990, 5, 17)), 34, "X1"},
                        {"E2", "李四", xlDate(QDate(1988, 12, 3)), 36, "X2"}})}));

        // An unknown sheet name fails with exit code 1, and the message lists the workbook's
        // sheets in their order.
        Result r = admin({"import", "--grid", "26", "--file", book, "--sheet", "nope", "--map", "auto"}, t);
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.contains(QStringLiteral("sheets: 说明, 工卡")));

        // The first sheet has nothing that maps.
        r = admin({"import", "--grid", "26", "--file", book, "--map", "auto"}, t);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("no workbook column is mapped")), qPrintable(r.err));

        // Named by title, 工卡 is read with its headers matched to captions. The report shows each
        // match with its one-based workbook column, and E2's date is stored as a date.
        r = admin({"import", "--grid", "26", "--file", book, "--sheet", "工卡", "--map", "auto"}, t);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(r.out.contains(QStringLiteral("Excel中共有 2 条数据。")));
        QVERIFY(r.out.contains(QStringLiteral("出生日期 (EadBDate) <- 出生日期 [column 3]")));
        QVERIFY(r.out.contains(QStringLiteral("导入数据：2条")));
        QCOMPARE(
            t.db().scalar(QStringLiteral("SELECT EadBDate FROM TEAD WHERE EadCardID = ?"), {"E2"}), QVariant(QDate(1988, 12, 3)));
        // Headers by caption were not stored as the grid's mapping.
        QCOMPARE(t.db()
                     .scalar(QStringLiteral("SELECT count(*) FROM DicGrids WHERE GridID = ? AND XLSField IS NOT NULL"), {26})
                     .toInt(),
            0);

        // The stored mapping, as the import window leaves it; the sheet by its number.
        t.db().exec(
            QStringLiteral("UPDATE DicGrids SET XLSField = ? WHERE GridID = ? AND FieldName = ?"), {"工号", 26, "EadCardID"});
        t.db().exec(
            QStringLiteral("UPDATE DicGrids SET XLSField = ? WHERE GridID = ? AND FieldName = ?"), {"职工姓名", 26, "EadName"});
        // --sheet 2 picks 工卡 by its one-based position. Without --map the stored XLSField values
        // decide, and only card number and name are mapped, to 工号 and 职工姓名, so the new rows X1 and
        // X2 have no birth date.
        r = admin({"import", "--grid", "26", "--file", book, "--sheet", "2"}, t);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(
            t.db()
                .scalar(QStringLiteral("SELECT count(*) FROM TEAD WHERE EadCardID IN (?, ?) AND EadBDate IS NULL"), {"X1", "X2"})
                .toInt(),
            2);
    }

    void failingImportWritesNothing()
    {
        TestDatabase t;
        QTemporaryDir dir;
        const QString book = dir.filePath(QStringLiteral("goods.xlsx"));
        QVERIFY(lumeno::test::writeWorkbook(
            book, {xlSheet(QStringLiteral("商品"), {{"商品编号", "商品名称"}, {"G1", "甲"}, {"G2", "乙"}, {"G1", "丙"}})}));
        const Result r = admin({"import", "--grid", "4", "--file", book, "--map", "auto"}, t);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("工作表“商品”第 4 行导入失败")), qPrintable(r.err));
        QVERIFY(r.err.contains(QStringLiteral("4、联系软件供应商")));
        QCOMPARE(t.db().scalar(QStringLiteral("SELECT count(*) FROM TGoods")).toInt(), 0);
    }

    void badUsage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        // Exit code 2 marks arguments rejected before any data is read. Code 1 marks failures
        // while running, such as grid 99 having no table or the workbook not opening.
        QTest::newRow("export without out") << QStringList{"export", "--grid", "26"} << 2 << "needs --grid N and --out FILE";
        QTest::newRow("unknown format") << QStringList{"export", "--grid", "26", "--out", "x", "--format", "pdf"} << 2
                                        << "unknown format pdf";
        QTest::newRow("grid not a number") << QStringList{"export", "--grid", "x"} << 2 << "needs a grid number";
        QTest::newRow("grid without a table")
            << QStringList{"export", "--grid", "99", "--out", "/tmp/x.csv"} << 1 << "grid 99 has no table";
        QTest::newRow("import without file") << QStringList{"import", "--grid", "26"} << 2 << "needs --grid N and --file";
        QTest::newRow("unknown map") << QStringList{"import", "--grid", "26", "--file", "x", "--map", "guess"} << 2
                                     << "--map takes auto or stored";
        QTest::newRow("missing workbook") << QStringList{"import", "--grid", "26", "--file", "/nonexistent/x.xlsx"} << 1
                                          << "无法打开文件";
    }

    void badUsage()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        TestDatabase t;
        const Result r = admin(args, t);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(TestExchangeAdmin)
#include "tst_exchange_admin.moc"
