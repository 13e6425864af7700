// Import of workbooks into a grid's table on the engine the test runs on: the mapping model
// (row count, headers of the chosen sheet, stored choices offered again), a header present
// twice, unmapped and joined columns left out, values landing typed, all rows or none with
// the failing row named, cancelling, the partner kind of imported clients, the .xls reader,
// and the command's file step.

#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Query.h"
#include "kernel/exchange/ImportExcel.h"
#include "kernel/exchange/Workbook.h"
#include "tests/kernel/exchange/OpenPyxl.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace lumeno;
using namespace lumeno::exchange;
using lumeno::test::ScriptedMessages;
using lumeno::test::TestDatabase;
using lumeno::test::xlDate;
using lumeno::test::xlSheet;

namespace {

// Grid used by the employee-card tests; the first test checks that its mapping targets table TEAD.
constexpr int kCardsGrid = 26;
// Grid used by the goods tests, whose rows land in TGoods.
constexpr int kGoodsGrid = 4;

// Writes the sheets to a new workbook in the temporary directory through the openpyxl helper. A
// write failure only logs a warning, and the path is returned anyway. A broken write therefore
// shows up later as a failed comparison, not as an error here.
QString workbook(const QTemporaryDir& dir, const QString& name, const QList<QJsonObject>& sheets, int active = 0)
{
    const QString path = dir.filePath(name);
    QString error;
    if (!lumeno::test::writeWorkbook(path, sheets, active, &error))
        qWarning("openpyxl: %s", qPrintable(error));
    return path;
}

// Finds the mapping row of a database field by a linear scan of fields(), returning -1 when the
// grid has no such field. Callers index fields() with the result directly, so they rely on the
// field existing.
int fieldRow(const ImportMapping& m, const QString& field)
{
    for (int i = 0; i < m.fields().size(); ++i)
        if (m.fields()[i].fieldName == field)
            return i;
    return -1;
}

// Points one grid field at a workbook header. QVERIFY2 records a failure and returns from this
// helper only, so the calling test carries on after an unknown field name.
void map(ImportMapping& m, const QString& field, const QString& header)
{
    const int row = fieldRow(m, field);
    QVERIFY2(row >= 0, qPrintable(field));
    m.setXlsField(row, header);
}

int count(db::Database& db, const QString& table)
{
    // The table name is concatenated into the SQL, so only the fixed table names used in this file
    // are passed.
    return db.scalar(QStringLiteral("SELECT count(*) FROM ") + table).toInt();
}

// Ten employee cards with a column nobody maps.
QJsonObject tenCards()
{
    // The "备注" column is never mapped by any test, so it checks that extra workbook columns are
    // ignored.
    QList<QJsonArray> rows{{"职工编号", "姓名", "出生日期", "年龄", "备注", "入职日期"}};
    for (int i = 1; i <= 10; ++i) {
        // Row i gets code E01 to E10, padded to two digits, and a birth date of (1980+i, i, 10+i),
        // so i = 10 gives 1990-10-20. It also gets an age of 20+i and a join date of 2020-01-i.
        QJsonArray r{QStringLiteral("E%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("职工%1号").arg(i),
            xlDate(QDate(1980 + i, i, 10 + i)), 20 + i, QStringLiteral("不导入"), xlDate(QDate(2020, 1, i))};
        if (i == 7)
            r[3] = QStringLiteral(" 35 "); // a number typed as text
        if (i == 10)
            r[5] = QStringLiteral("2024/3/5"); // a date typed as text
        rows << r;
    }
    return xlSheet(QStringLiteral("职工"), rows);
}

} // namespace

// Each slot builds its own TestDatabase and QTemporaryDir, so no test sees rows, stored mappings
// or files left by another.
class TestImport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tenRowsLandTyped()
    {
        TestDatabase t;
        QTemporaryDir dir;
        const QString path = workbook(dir, QStringLiteral("职工.xlsx"), {tenCards()});
        ImportMapping m(t.db(), kCardsGrid);
        QCOMPARE(m.tableName(), QStringLiteral("TEAD"));
        // Before any workbook is opened, the count text already reads zero rows.
        QCOMPARE(m.rowCountText(), QStringLiteral("Excel中共有 0 条数据。"));
        m.openWorkbook(path);
        QCOMPARE(m.sheetNames(), QStringList{QStringLiteral("职工")});
        QCOMPARE(m.sheet(), 0);
        // The header row is not counted: eleven sheet rows give ten data rows.
        QCOMPARE(m.dataRowCount(), 10);
        QCOMPARE(m.rowCountText(), QStringLiteral("Excel中共有 10 条数据。"));
        // The leading empty string is the "no column" choice, followed by the headers in sheet
        // order.
        QCOMPARE(m.headerChoices(), (QStringList{"", "职工编号", "姓名", "出生日期", "年龄", "备注", "入职日期"}));

        map(m, QStringLiteral("EadCardID"), QStringLiteral("职工编号"));
        map(m, QStringLiteral("EadName"), QStringLiteral("姓名"));
        map(m, QStringLiteral("EadBDate"), QStringLiteral("出生日期"));
        map(m, QStringLiteral("EadAge"), QStringLiteral("年龄"));
        map(m, QStringLiteral("EadJoinDate"), QStringLiteral("入职日期"));
        ScriptedMessages messages;
        QList<int> progress;
        // The progress callback returns true to let the import continue; returning false cancels
        // it (see cancelledImportWritesNothing).
        const ImportResult r = m.import(messages, [&](int done, int total) {
            progress << done << total;
            return true;
        });
        QCOMPARE(r.status, ImportResult::Status::Imported);
        QCOMPARE(r.rows, 10);
        QCOMPARE(messages.lastText(), QStringLiteral("导入数据：10条"));
        QCOMPARE(messages.shown().last().icon, MessageIcon::Information);
        // The recorded list holds exactly one report, done 10 of total 10, for this ten-row sheet.
        QCOMPARE(progress, (QList<int>{10, 10}));

        db::Database& db = t.db();
        QCOMPARE(count(db, QStringLiteral("TEAD")), 10);
        db::Query q(db,
            QStringLiteral("SELECT EadCardID, EadName, EadBDate, EadAge, EadJoinDate, EadPosition FROM TEAD ORDER BY EadCardID"));
        q.exec();
        for (int i = 1; i <= 10; ++i) {
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("E%1").arg(i, 2, 10, QLatin1Char('0')));
            QCOMPARE(q.value(1).toString(), QStringLiteral("职工%1号").arg(i));
            // Dates written as workbook dates come back as QDate values, not text or serial
            // numbers.
            QCOMPARE(q.value(2), QVariant(QDate(1980 + i, i, 10 + i)));
            // Row 7's age was the text " 35 "; it is trimmed and stored as the integer 35.
            QCOMPARE(q.value(3).toInt(), i == 7 ? 35 : 20 + i);
            // Row 10's join date was the text "2024/3/5" and is parsed into 2024-03-05.
            QCOMPARE(q.value(4), QVariant(i == 10 ? QDate(2024, 3, 5) : QDate(2020, 1, i)));
            QVERIFY(q.value(5).isNull()); // the unmapped column stays empty
        }
        // Stored typed: dates compare as dates, ages sum as numbers.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM TEAD WHERE EadBDate > ?"), {QDate(1985, 12, 31)}).toInt(), 5);
        // Ages 21 to 30 sum to 10*20 + 55 = 255. Row 7 replaces 27 with 35, giving 263.
        QCOMPARE(db.scalar(QStringLiteral("SELECT sum(EadAge) FROM TEAD")).toInt(), 10 * 20 + 55 - 27 + 35);
        // typeof is SQLite's storage-class check, so on Postgres this check is skipped.
        if (!TestDatabase::onPostgres())
            QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM TEAD WHERE typeof(EadAge) = 'integer'")).toInt(), 10);

        // The choices were stored and are offered again.
        QCOMPARE(
            db.scalar(QStringLiteral("SELECT XLSField FROM DicGrids WHERE GridID = ? AND FieldName = ?"), {kCardsGrid, "EadName"})
                .toString(),
            QStringLiteral("姓名"));
        // A fresh mapping on the same database reads back the header choices stored by import().
        ImportMapping again(db, kCardsGrid);
        QCOMPARE(again.fields()[fieldRow(again, QStringLiteral("EadAge"))].xlsField, QStringLiteral("年龄"));
        // A field never mapped is stored or read back as an empty header, not as a leftover value.
        QCOMPARE(again.fields()[fieldRow(again, QStringLiteral("EadPosition"))].xlsField, QString());
    }

    void headerPresentTwiceMapsTwice()
    {
        TestDatabase t;
        QTemporaryDir dir;
        // "姓名" is both the second and the fourth header. Each data row leaves one of the cells the
        // test uses empty, which shows which column wins.
        const QString path = workbook(dir, QStringLiteral("twice.xlsx"),
            {xlSheet(QStringLiteral("Sheet1"),
                {{"编号", "姓名", "地址", "姓名"}, {"A1", "张", "北京", QJsonValue()}, {"A2", QJsonValue(), "上海", "李"},
                    {"A3", "王", QJsonValue(), "赵"}})});
        ImportMapping m(t.db(), kCardsGrid);
        m.openWorkbook(path);
        // The duplicate header is offered once in the choices.
        QCOMPARE(m.headerChoices(), (QStringList{"", "编号", "姓名", "地址"}));
        map(m, QStringLiteral("EadCardID"), QStringLiteral("编号"));
        map(m, QStringLiteral("EadName"), QStringLiteral("姓名"));
        map(m, QStringLiteral("EadAddress"), QStringLiteral("地址"));
        // One header may feed two fields: address and hometown both read column 2.
        map(m, QStringLiteral("EadHometown"), QStringLiteral("地址"));
        QList<QPair<QString, int>> pairs;
        for (const ImportPair& p : m.pairs())
            pairs.append({p.column, p.position});
        // Mapping EadName to the doubled header yields a pair for each of its positions, 1 and 3.
        QCOMPARE(pairs,
            (QList<QPair<QString, int>>{
                {"EadCardID", 0}, {"EadName", 1}, {"EadName", 3}, {"EadHometown", 2}, {"EadAddress", 2}}));

        QCOMPARE(m.run().rows, 3);
        db::Query q(t.db(), QStringLiteral("SELECT EadCardID, EadName, EadAddress, EadHometown FROM TEAD ORDER BY EadCardID"));
        q.exec();
        // The expected rows show how two columns feed one field. A1 keeps 张 from position 1
        // although position 3 is empty. A2 has position 1 empty and takes 李 from position 3. A3
        // has both cells filled and keeps 王 from position 1. A3's empty address reads back as an
        // empty string, whether it was stored as NULL or empty.
        const QList<QStringList> expected{{"A1", "张", "北京", "北京"}, {"A2", "李", "上海", "上海"}, {"A3", "王", "", ""}};
        for (const QStringList& e : expected) {
            QVERIFY(q.next());
            for (int c = 0; c < e.size(); ++c)
                QCOMPARE(q.value(c).toString(), e[c]);
        }
        // The mapping was not stored by a run without the Import button.
        QVERIFY(t.db()
                    .scalar(QStringLiteral("SELECT XLSField FROM DicGrids WHERE GridID = ? AND FieldName = ?"),
                        {kCardsGrid, "EadName"})
                    .isNull());
    }

    void chosenSheetGivesHeadersAndCount()
    {
        TestDatabase t;
        QTemporaryDir dir;
        // The workbook opens on its second sheet; the first is chosen at first.
        const QString path = workbook(dir, QStringLiteral("two.xlsx"),
            {xlSheet(QStringLiteral("说明"), {{"说明"}, {"第一行"}, {"第二行"}}),
                xlSheet(QStringLiteral("数据"), {{"职工编号", "职工姓名"}, {"B1", "甲"}, {"B2", "乙"}, {"B3", "丙"}})},
            1);
        ImportMapping m(t.db(), kCardsGrid);
        m.openWorkbook(path);
        QCOMPARE(m.sheetNames(), (QStringList{"说明", "数据"}));
        QCOMPARE(m.sheet(), 0);
        QCOMPARE(m.headers(), QStringList{QStringLiteral("说明")});
        // The first sheet has three rows; without its header that leaves two data rows.
        QCOMPARE(m.dataRowCount(), 2);
        m.selectSheet(1);
        QCOMPARE(m.headers(), (QStringList{"职工编号", "职工姓名"}));
        QCOMPARE(m.rowCountText(), QStringLiteral("Excel中共有 3 条数据。"));
        // mapByHeaders maps both headers of the second sheet to fields, so two pairs result.
        m.mapByHeaders();
        QCOMPARE(m.pairs().size(), 2);
        QCOMPARE(m.run().rows, 3);
        QCOMPARE(t.db().scalar(QStringLiteral("SELECT EadName FROM TEAD WHERE EadCardID = ?"), {"B3"}).toString(),
            QStringLiteral("丙"));

        // No sheet chosen: refused, but the mapping is stored first.
        m.selectSheet(-1);
        ScriptedMessages messages;
        const ImportResult r = m.import(messages);
        QCOMPARE(r.status, ImportResult::Status::NoSheet);
        QCOMPARE(messages.lastText(), QStringLiteral("请选择对应的数据表后再试"));
        // The three rows from the run above remain, and nothing was added by the refused import.
        QCOMPARE(count(t.db(), QStringLiteral("TEAD")), 3);
        QCOMPARE(t.db()
                     .scalar(QStringLiteral("SELECT XLSField FROM DicGrids WHERE GridID = ? AND FieldName = ?"),
                         {kCardsGrid, "EadCardID"})
                     .toString(),
            QStringLiteral("职工编号"));
    }

    void joinedAndUnmappedColumnsAreLeftOut()
    {
        TestDatabase t;
        QTemporaryDir dir;
        // The sheet has five headers, but only three of them become pairs below.
        const QString path = workbook(dir, QStringLiteral("goods.xlsx"),
            {xlSheet(QStringLiteral("商品"),
                {{"商品编号", "商品名称", "商品类别", "序号", "默认报价"}, {"G1", "螺栓", "五金", 99, 1.5}})});
        ImportMapping m(t.db(), kGoodsGrid);
        m.openWorkbook(path);
        m.mapByHeaders();
        // The looked-up type name and the identity are not filled from the workbook.
        QVERIFY(!m.fields()[fieldRow(m, QStringLiteral("TypeName"))].importable);
        QVERIFY(!m.fields()[fieldRow(m, QStringLiteral("GoodsID"))].importable);
        QCOMPARE(m.fields()[fieldRow(m, QStringLiteral("TypeName"))].xlsField, QString());
        // A non-importable field can still be given a header. That header is then reported as
        // skipped instead of becoming a pair.
        map(m, QStringLiteral("TypeName"), QStringLiteral("商品类别"));
        QCOMPARE(m.skippedFields(), QStringList{QStringLiteral("商品类别")});
        QStringList columns;
        for (const ImportPair& p : m.pairs())
            columns << p.column;
        // The pair list leaves out the looked-up TypeName and every column no field maps to.
        QCOMPARE(columns, (QStringList{"GoodsCode", "GoodsName", "GoodsQDPrice"}));
        QCOMPARE(m.run().rows, 1);
        db::Query q(t.db(), QStringLiteral("SELECT GoodsCode, GoodsName, GoodsQDPrice, GoodsQLPrice, GoodsType FROM TGoods"));
        q.exec();
        QVERIFY(q.next());
        QCOMPARE(q.value(2).toDouble(), 1.5);
        QCOMPARE(q.value(3).toDouble(), 0.0); // the column's default, not NULL
        // GoodsType stays NULL because the category column was not imported.
        QVERIFY(q.value(4).isNull());
        QVERIFY(q.value(0).toString() == u"G1" && q.value(1).toString() == u"螺栓");
    }

    void allRowsOrNone_data()
    {
        QTest::addColumn<int>("badRow"); // data row (from 1) that breaks
        QTest::addColumn<QString>("breakage");
        QTest::addColumn<QString>("reason");
        QTest::newRow("text in a number column") << 3 << "price"
                                                 << "“默认报价”（GoodsQDPrice，第 C 列）的值“贵”不是数字";
        QTest::newRow("code already taken") << 5 << "duplicate"
                                            << "数据库拒绝了这一行";
        QTest::newRow("required name missing") << 2 << "no name"
                                               << "数据库拒绝了这一行";
    }

    void allRowsOrNone()
    {
        QFETCH(int, badRow);
        QFETCH(QString, breakage);
        QFETCH(QString, reason);
        TestDatabase t;
        QTemporaryDir dir;
        QList<QJsonArray> rows{{"商品编号", "商品名称", "默认报价"}};
        for (int i = 1; i <= 5; ++i) {
            // Prices are i * 1.25, so every unbroken row converts cleanly.
            QJsonArray r{QStringLiteral("G%1").arg(i), QStringLiteral("商品%1").arg(i), i * 1.25};
            if (i == badRow && breakage == u"price")
                r[2] = QStringLiteral("贵");
            if (i == badRow && breakage == u"duplicate")
                r[0] = QStringLiteral("G2");
            if (i == badRow && breakage == u"no name")
                r[1] = QJsonValue();
            rows << r;
        }
        const QString path = workbook(dir, QStringLiteral("goods.xlsx"), {xlSheet(QStringLiteral("商品"), rows)});
        ImportMapping m(t.db(), kGoodsGrid);
        m.openWorkbook(path);
        m.mapByHeaders();
        ScriptedMessages messages;
        const int before = count(t.db(), QStringLiteral("TGoods"));
        const ImportResult r = m.import(messages);
        QCOMPARE(r.status, ImportResult::Status::Failed);
        // failedRow counts sheet rows with the header as row 1, so data row 3 is sheet row 4.
        QCOMPARE(r.failedRow, badRow + 1);
        // The table holds the same number of rows as before, so earlier rows that went in were
        // undone as well.
        QCOMPARE(count(t.db(), QStringLiteral("TGoods")), before);
        const QString text = messages.lastText();
        QCOMPARE(messages.shown().last().icon, MessageIcon::Error);
        QVERIFY2(text.startsWith(QStringLiteral("工作表“商品”第 %1 行导入失败：").arg(badRow + 1) + reason), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("所有数据均未导入")), qPrintable(text));
        // The row-specific reason is followed by a blank line and then the shared failure advice
        // text.
        QVERIFY2(text.endsWith(QStringLiteral("\r\n\r\n") + QString::fromUtf8(kImportFailedText)), qPrintable(text));
        QVERIFY(QString::fromUtf8(kImportFailedText)
                    .startsWith(QStringLiteral("导入操作失败，请尝试遵循一下步骤解决问题：\r\n\r\n1、")));

        // Mended, the same workbook goes in whole.
        QVERIFY(QFile::remove(path));
        // rows[0] is the header, so rows[badRow] is the broken data row. It gets a unique code, a
        // name and a whole price of 1.
        rows[badRow] = QJsonArray{QStringLiteral("G%1").arg(badRow), QStringLiteral("商品"), 1};
        workbook(dir, QStringLiteral("goods.xlsx"), {xlSheet(QStringLiteral("商品"), rows)});
        // Opening the same path again rereads the rewritten file. The mapping chosen by
        // mapByHeaders is kept, since it is not redone.
        m.openWorkbook(path);
        // The same messages object is reused; only the result row count matters here.
        QCOMPARE(m.import(messages).rows, 5);
        QCOMPARE(count(t.db(), QStringLiteral("TGoods")), before + 5);
    }

    // A fraction where the column holds whole numbers (an age of 23.5) is not rounded: the
    // import stops, names the cell, and writes none of the cards.
    void fractionsInAWholeNumberColumnAreRefused_data()
    {
        QTest::addColumn<QJsonValue>("age");
        QTest::addColumn<QString>("shown"); // empty: accepted
        QTest::newRow("number") << QJsonValue(23.5) << "23.5";
        QTest::newRow("text") << QJsonValue(QStringLiteral("23.5")) << "23.5";
        QTest::newRow("just below") << QJsonValue(23.999) << "23.999";
        QTest::newRow("negative") << QJsonValue(-0.5) << "-0.5";
        QTest::newRow("whole as a fraction") << QJsonValue(24.0) << "";
        QTest::newRow("whole as text") << QJsonValue(QStringLiteral("24.00")) << "";
    }
    void fractionsInAWholeNumberColumnAreRefused()
    {
        QFETCH(QJsonValue, age);
        QFETCH(QString, shown);
        TestDatabase t;
        QTemporaryDir dir;
        QJsonObject sheet = tenCards();
        QJsonArray rows = sheet.value(QStringLiteral("rows")).toArray();
        // Index 4 is the fourth data row, card E04, which sits on sheet row 5. Its index 3 is the
        // age column, column D.
        QJsonArray fourth = rows[4].toArray();
        fourth[3] = age;
        rows[4] = fourth;
        sheet[QStringLiteral("rows")] = rows;
        const QString path = workbook(dir, QStringLiteral("职工.xlsx"), {sheet});
        ImportMapping m(t.db(), kCardsGrid);
        m.openWorkbook(path);
        map(m, QStringLiteral("EadCardID"), QStringLiteral("职工编号"));
        map(m, QStringLiteral("EadName"), QStringLiteral("姓名"));
        map(m, QStringLiteral("EadAge"), QStringLiteral("年龄"));
        ScriptedMessages messages;
        const ImportResult r = m.import(messages);
        if (shown.isEmpty()) {
            // 24.0 as a number and "24.00" as text are both whole, so they are stored as 24.
            QCOMPARE(r.status, ImportResult::Status::Imported);
            QCOMPARE(
                t.db().scalar(QStringLiteral("SELECT EadAge FROM TEAD WHERE EadCardID = ?"), {QStringLiteral("E04")}).toInt(),
                24);
            return;
        }
        QCOMPARE(r.status, ImportResult::Status::Failed);
        // Data row 4 plus the header row gives sheet row 5.
        QCOMPARE(r.failedRow, 5);
        QVERIFY2(r.message.startsWith(QStringLiteral("工作表“职工”第 5 行导入失败：")), qPrintable(r.message));
        QVERIFY2(r.message.contains(QStringLiteral("（EadAge，第 D 列）的值“%1”不是整数").arg(shown)), qPrintable(r.message));
        // None of the other nine valid cards were written.
        QCOMPARE(count(t.db(), QStringLiteral("TEAD")), 0);
    }

    void cancelledImportWritesNothing()
    {
        TestDatabase t;
        QTemporaryDir dir;
        ImportMapping m(t.db(), kCardsGrid);
        m.openWorkbook(workbook(dir, QStringLiteral("职工.xlsx"), {tenCards()}));
        // After mapByHeaders, EadName is also set to "姓名" by hand, so the name field has a column.
        m.mapByHeaders();
        map(m, QStringLiteral("EadName"), QStringLiteral("姓名"));
        ScriptedMessages messages;
        // Returning false from the progress callback asks the import to stop.
        const ImportResult r = m.import(messages, [](int, int) { return false; });
        QCOMPARE(r.status, ImportResult::Status::Cancelled);
        QCOMPARE(messages.lastText(), QString::fromUtf8(kImportCancelledText));
        // Cancelling leaves the table empty.
        QCOMPARE(count(t.db(), QStringLiteral("TEAD")), 0);
    }

    void importedPartnersKeepTheirKind_data()
    {
        QTest::addColumn<int>("grid");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("flag");
        // The two grids both write to TClient. The flag column tells the kinds apart, and the test
        // checks that each grid writes its own kind.
        QTest::newRow("clients") << 9 << "客户编号"
                                 << "客户名称"
                                 << "客户";
        QTest::newRow("suppliers") << 10 << "供应编号"
                                   << "供应名称"
                                   << "供应商";
    }

    void importedPartnersKeepTheirKind()
    {
        QFETCH(int, grid);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, flag);
        TestDatabase t;
        QTemporaryDir dir;
        ImportMapping m(t.db(), grid);
        m.openWorkbook(workbook(dir, QStringLiteral("p.xlsx"),
            {xlSheet(QStringLiteral("往来"), {{code, name}, {"P1", "华东机电"}, {"P2", "华南五金"}})}));
        m.mapByHeaders();
        QCOMPARE(m.run().rows, 2);
        // Both imported codes must carry the flag of the grid they came through.
        QCOMPARE(t.db()
                     .scalar(QStringLiteral("SELECT count(*) FROM TClient WHERE ClientFlag = ? AND ClientCode IN (?, ?)"),
                         {flag, "P1", "P2"})
                     .toInt(),
            2);
    }

    void oldBinaryWorkbookImports()
    {
        TestDatabase t;
        ImportMapping m(t.db(), kCardsGrid);
        // The macro is a string literal, joined with the file name into one path to the binary
        // .xls sample.
        m.openWorkbook(QStringLiteral(LUMENO_EXCHANGE_TEST_DATA "/cards.xls"));
        // Both sheet names are read from the .xls file, in workbook order.
        QCOMPARE(m.sheetNames(), (QStringList{"工卡", "备注"}));
        QCOMPARE(m.rowCountText(), QStringLiteral("Excel中共有 3 条数据。"));
        m.mapByHeaders();
        // Seven of the sample's headers match grid fields by name.
        QCOMPARE(m.pairs().size(), 7);
        QCOMPARE(m.run().rows, 3);
        db::Query q(t.db(), QStringLiteral("SELECT EadName, EadBDate, EadAge, EadJoinDate FROM TEAD WHERE EadCardID = ?"));
        q.bind(QStringLiteral("E003")).exec();
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("王五"));
        // Dates in the .xls file come back as QDate values, as they do for .xlsx.
        QCOMPARE(q.value(1), QVariant(QDate(2000, 1, 31)));
        QCOMPARE(q.value(2).toInt(), 24);
        QCOMPARE(q.value(3), QVariant(QDate(2022, 11, 30)));
    }

    void importCommandAsksForTheWorkbook()
    {
        TestDatabase t;
        QTemporaryDir dir;
        ScriptedMessages messages;
        // With no file answered, the chooser gives nothing back. The command returns an empty
        // result and shows no message.
        QVERIFY(!ImportExcel(t.db(), messages, kCardsGrid)); // chooser cancelled
        QVERIFY(messages.shown().isEmpty());

        const QString text = dir.filePath(QStringLiteral("list.xlsx"));
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file is comma-separated text under an .xlsx name, so the check looks at the content,
        // not the extension.
        f.write("编号,名称\n");
        f.close();
        messages.answerFile(text);
        QVERIFY(!ImportExcel(t.db(), messages, kCardsGrid));
        QCOMPARE(messages.shown().last().icon, MessageIcon::Error);
        QVERIFY(messages.lastText().contains(QStringLiteral("不是 Excel 工作簿")));

        messages.answerFile(workbook(dir, QStringLiteral("职工.xlsx"), {tenCards()}));
        // A real workbook yields a mapping already opened on it, with its rows counted.
        const auto mapping = ImportExcel(t.db(), messages, kCardsGrid);
        QVERIFY(mapping);
        QCOMPARE(mapping->dataRowCount(), 10);

        // A grid whose table the account set does not have is refused before anything is read.
        t.db().exec(QStringLiteral("UPDATE DicGrid SET TableName = ? WHERE GridID = ?"), {"TNoSuch; DROP TABLE TEAD", 36});
        // The constructor throws DbError for that table name before any workbook is read.
        QVERIFY_THROWS_EXCEPTION(db::DbError, ImportMapping(t.db(), 36));
        // A grid id with no DicGrid row also makes the constructor throw.
        QVERIFY_THROWS_EXCEPTION(db::DbError, ImportMapping(t.db(), 999));
        // importRows throws DbError for a column name holding SQL text, even when it is called
        // directly without a mapping.
        QVERIFY_THROWS_EXCEPTION(db::DbError,
            importRows(t.db(), *WorkbookReader::open(mapping->workbookFile()), 0, QStringLiteral("TEAD"),
                {{QStringLiteral("EadName) VALUES (1); --"), 0, {}}}));
    }
};

// QTEST_GUILESS_MAIN runs the tests without a GUI application. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestImport)
#include "tst_import.moc"
