// The quote editor on a large account set.
//  - Saving a new quote of 1,000 items (Save: header, items, line formula in one transaction),
//    and a new quote of 1,000 items with 2 components each as a workbook import brings them
//    (one Save writes items and components), against one bare transaction inserting the same
//    rows with prepared statements; for comparison the same components saved one item at a
//    time through the component toolbar.
//  - Opening the editor on many quotes with their lines: the header list's first packet and
//    the first quote's item list, against the bare statements reading the same rows.
// Usage: bench_quotes [quotes] [lines per quote]   (default 100,000 and 10)

#include "bench/BenchSupport.h"
#include "bench/SilentMessages.h"
#include "kernel/db/AccountSet.h"
#include "kernel/db/Database.h"
#include "kernel/db/Schema.h"
#include "kernel/grid/GridConfig.h"
#include "quotes/model/DocumentController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace lumeno;
using namespace lumeno::db;
using namespace lumeno::bench;

namespace {

// Inserts one client and then each quote header followed by its lines through prepared sqlite3
// statements, all in one transaction. Quote codes are BJ- plus eight digits.
void fill(const QString& file, int quotes, int lines)
{
    sqlite3* db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "INSERT INTO TClient (ClientCode, ClientFlag, ClientName) VALUES ('C1', '客户', '甲公司')", nullptr, nullptr,
        nullptr);
    sqlite3_stmt* header = nullptr;
    sqlite3_stmt* line = nullptr;
    sqlite3_prepare_v2(db,
        "INSERT INTO TQuo (QuoFlag, QuoACode, QuoType, QuoTitle, BillClientCode, QuoDate, QuoMaker) VALUES ('报价单', ?, "
        "'常规', ?, 'C1', ?, 'Admin')",
        -1, &header, nullptr);
    sqlite3_prepare_v2(db,
        "INSERT INTO TQuos (QuosACode, ItemID, QuosShowID, BillGoodsCode, QuosGoodsName, QuosPrice, QuosNumber) VALUES (?, "
        "0, ?, ?, ?, ?, ?)",
        -1, &line, nullptr);
    char code[32], date[16], title[32], goods[16];
    for (int q = 1; q <= quotes; ++q) {
        std::snprintf(code, sizeof code, "BJ-%08d", q);
        // Dates always exist, with years 2020 to 2026 and days only up to 28. For example, q = 1
        // gives "2021-02-02".
        std::snprintf(date, sizeof date, "20%02d-%02d-%02d", 20 + q % 7, 1 + q % 12, 1 + q % 28);
        std::snprintf(title, sizeof title, "报价 %d", q);
        sqlite3_bind_text(header, 1, code, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(header, 2, title, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(header, 3, date, -1, SQLITE_TRANSIENT);
        sqlite3_step(header);
        sqlite3_reset(header);
        for (int l = 1; l <= lines; ++l) {
            // Goods codes cycle over 50,000 values and are written both as code and as goods name.
            // For example, q = 1, l = 1 gives "G000008".
            std::snprintf(goods, sizeof goods, "G%06d", (q * 7 + l) % 50000);
            sqlite3_bind_text(line, 1, code, -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(line, 2, l);
            sqlite3_bind_text(line, 3, goods, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(line, 4, goods, -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(line, 5, 10.0 + l);
            sqlite3_bind_double(line, 6, l);
            sqlite3_step(line);
            sqlite3_reset(line);
        }
    }
    sqlite3_finalize(header);
    sqlite3_finalize(line);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int quotes = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int lines = argc > 2 ? std::atoi(argv[2]) : 10;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.db"));
    {
        Database db(ConnectionInfo::sqlite(file), &Schema::account());
        db.open(Database::OpenMode::Create);
        AccountSet::createAccountSet(db);
    }
    fill(file, quotes, lines);
    std::printf("quotes: %d, lines: %d\n", quotes, quotes * lines);

    Database db(ConnectionInfo::sqlite(file), &Schema::account());
    db.open();
    Session session;
    session.CurOperatorName = QStringLiteral("Admin");
    // The business date is fixed on the same day that the bare header insert writes as QuoDate.
    session.YeWuDate = QDateTime(QDate(2026, 12, 12), QTime(9, 0));
    SilentMessages messages;
    // Returns false to every call.
    auto allowAll = [](const QString&, bool) { return false; };
    const quotes::DocumentKind kind = quotes::DocumentKind::quote();

    // --- opening the editor
    {
        // One untimed open comes first, so the timed runs all start from the same warmed state.
        quotes::DocumentController warm(kind, db, session, messages, allowAll);
        warm.open();
    }
    // Each of the 15 runs builds and opens a fresh controller.
    const double open = medianMicros(15, [&] {
        quotes::DocumentController editor(kind, db, session, messages, allowAll);
        editor.open();
    });
    // The bare side reads up to 10 header rows, newest first, and then up to 30 item rows of the
    // first quote found.
    const double bareOpen = medianMicros(15, [&] {
        QSqlQuery h(db.connection());
        h.setForwardOnly(true);
        h.prepare(QStringLiteral("SELECT * FROM TQuo LEFT JOIN TClient ON TClient.ClientCode = TQuo.BillClientCode WHERE "
                                 "TQuo.QuoFlag = ? ORDER BY TQuo.QuoDate DESC, TQuo.QuoID DESC"));
        h.addBindValue(QStringLiteral("报价单"));
        h.exec();
        QString first;
        const int hc = h.record().count();
        for (int r = 0; r < 10 && h.next(); ++r) {
            // Only the first header row's code is kept, and it selects the item list read next.
            if (r == 0)
                first = h.value(QStringLiteral("QuoACode")).toString();
            for (int c = 0; c < hc; ++c)
                h.value(c);
        }
        QSqlQuery i(db.connection());
        i.setForwardOnly(true);
        i.prepare(QStringLiteral("SELECT * FROM TQuos LEFT JOIN (SELECT * FROM TGoods LEFT JOIN (SELECT * FROM DicType WHERE "
                                 "DicType.TypeGroup = ?) b ON TGoods.GoodsType = b.TypeCode) g ON TQuos.BillGoodsCode = "
                                 "g.GoodsCode WHERE TQuos.QuosACode = ? AND TQuos.ItemID = 0 ORDER BY TQuos.QuosShowID, "
                                 "TQuos.QuosItemID"));
        i.addBindValue(QStringLiteral("商品"));
        i.addBindValue(first);
        i.exec();
        const int ic = i.record().count();
        for (int r = 0; r < 30 && i.next(); ++r)
            for (int c = 0; c < ic; ++c)
                i.value(c);
    });
    report(QStringLiteral("editor open: header packet and first item list (median)"), open / 1000.0, QStringLiteral("ms"));
    report(QStringLiteral("the bare statements, the same rows (median)"), bareOpen / 1000.0, QStringLiteral("ms"));
    ratio(QStringLiteral("editor open / bare statements"), open, bareOpen, 3.0);

    // --- saving a quote of 1,000 items with 2 components each
    const int items = 1000;
    QElapsedTimer timer;
    // One editor with the component grid's line formula is opened once and reused by every
    // item-only run and by the item-by-item component loop.
    quotes::DocumentController editor(kind, db, session, messages, allowAll);
    editor.setLineFormula(grid::GetGridFormula(db, kind.componentGridId));
    editor.open();
    // Each Save is timed on its own document, five times; the medians are compared.
    constexpr int kRuns = 5;
    // Sorts a copy and takes the element at size / 2, which is index 2 for five runs. An even
    // count takes the upper of the two middle values.
    auto median = [](QList<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    QList<double> itemSaves;
    for (int run = 0; run < kRuns; ++run) {
        // A new document each run, so every Save writes a fresh quote rather than updating the
        // previous one.
        editor.newDocument();
        editor.setValue(QStringLiteral("ClientName"), QStringLiteral("甲公司"));
        editor.setValue(QStringLiteral("QuoType"), QStringLiteral("常规"));
        for (int i = 0; i < items; ++i) {
            const int row = editor.addRow();
            // Goods codes G000000 to G000999, padded to six digits by arg.
            editor.items().setValue(row, QStringLiteral("BillGoodsCode"), QStringLiteral("G%1").arg(i, 6, 10, QChar(u'0')));
            editor.items().setValue(row, QStringLiteral("QuosPrice"), 10.5 + i);
            editor.items().setValue(row, QStringLiteral("QuosNumber"), 2);
        }
        // Only Save is timed, not filling the 1,000 rows.
        timer.start();
        if (!editor.save())
            std::printf("save failed\n");
        // nsecsElapsed / 1000 gives microseconds, which the report later divides by 1,000 again
        // for milliseconds.
        itemSaves << double(timer.nsecsElapsed()) / 1000.0;
    }
    const double saveItems = median(itemSaves);
    // items with their components, as an import hands them over, in one Save
    QList<double> allSaves;
    {
        // The imported items are built once, outside any timing, and handed to each of the five
        // runs.
        QList<quotes::ImportedItem> imported;
        for (int i = 0; i < items; ++i) {
            quotes::ImportedItem item;
            item.values = {{QStringLiteral("BillGoodsCode"), QStringLiteral("G%1").arg(i, 6, 10, QChar(u'0'))},
                {QStringLiteral("QuosPrice"), 10.5 + i}, {QStringLiteral("QuosNumber"), 2}};
            for (int k = 0; k < 2; ++k)
                item.components << QVariantMap{{QStringLiteral("QuosPrice"), 3.5}};
            imported << item;
        }
        quotes::DocumentController bulk(kind, db, session, messages, allowAll);
        bulk.setLineFormula(grid::GetGridFormula(db, kind.componentGridId));
        bulk.open();
        for (int run = 0; run < kRuns; ++run) {
            bulk.newDocument();
            bulk.setValue(QStringLiteral("ClientName"), QStringLiteral("甲公司"));
            bulk.setValue(QStringLiteral("QuoType"), QStringLiteral("常规"));
            // The items and their components are appended before the timer starts, so the timed
            // Save writes both.
            bulk.appendItems(imported);
            timer.restart();
            if (!bulk.save())
                std::printf("save failed\n");
            allSaves << double(timer.nsecsElapsed()) / 1000.0;
        }
    }
    const double saveAll = median(allSaves);
    // Loads all 1,000 rows of the last quote saved by this editor, so setCurrentItem can reach
    // every item.
    editor.items().fetchAll(); // as the grid scrolls to the end
    timer.restart();
    // Makes one saveComponents call per item, 1,000 in all, timed once as a whole rather than as a
    // median.
    for (int i = 0; i < items; ++i) {
        editor.setCurrentItem(i);
        for (int k = 0; k < 2; ++k) {
            editor.newComponent();
            editor.components().setValue(editor.currentComponent(), QStringLiteral("QuosPrice"), 3.5);
        }
        editor.saveComponents();
    }
    const double saveComponents = double(timer.nsecsElapsed()) / 1000.0;

    // The bare baseline stores the same rows as Save: every number column of the lines
    // written (0 where nothing was typed, as the editor's number fields store them) and the
    // amount the line formula gives, worked out here instead of by the database.
    QStringList zeroColumns;
    // Collects every Number or Float column of TQuos apart from price, quantity and money, so the
    // bare insert writes 0 into each of them.
    for (const Column& column : db.schema()->table(QStringLiteral("TQuos"))->columns)
        if ((column.type == ColumnType::Number || column.type == ColumnType::Float)
            && !QStringList{QStringLiteral("QuosPrice"), QStringLiteral("QuosNumber"), QStringLiteral("QuosMoney")}.contains(
                column.name))
            zeroColumns << column.name;
    // The first seven columns are fixed and the zero columns follow in the same order. The
    // placeholder count of 7 + n and the bind order in insert must match this list.
    const QString lineColumns = QStringLiteral("QuosACode, ItemID, QuosShowID, BillGoodsCode, QuosPrice, QuosNumber, QuosMoney, ")
        + zeroColumns.join(QStringLiteral(", "));
    const QString lineValues = QStringList(7 + zeroColumns.size(), QStringLiteral("?")).join(QStringLiteral(", "));
    int bareRun = 0;
    auto bareInsert = [&](int count, bool components) {
        // Each bare run writes its own quote number, BARE-1, BARE-2 and so on, so the ten runs
        // never collide.
        const QString number = QStringLiteral("BARE-%1").arg(++bareRun);
        QElapsedTimer t;
        // The clock starts before the transaction and the prepares, so both are counted, as they
        // are inside Save.
        t.start();
        QSqlDatabase c = db.connection();
        c.transaction();
        QSqlQuery h(c);
        h.prepare(QStringLiteral("INSERT INTO TQuo (QuoFlag, QuoACode, QuoType, BillClientCode, QuoDate, QuoMaker) VALUES "
                                 "('报价单', ?, '常规', 'C1', '2026-12-12', 'Admin')"));
        h.addBindValue(number);
        h.exec();
        QSqlQuery l(c);
        l.prepare(QStringLiteral("INSERT INTO TQuos (") + lineColumns + QStringLiteral(") VALUES (") + lineValues + u')');
        auto insert = [&](const QVariant& parent, int position, const QVariant& goods, double price, double quantity) {
            l.addBindValue(number);
            l.addBindValue(parent);
            l.addBindValue(position);
            l.addBindValue(goods);
            l.addBindValue(price);
            l.addBindValue(quantity);
            // Money is rounded to cents, for example 10.5 × 2 = 21.00. Components have quantity 0,
            // so their money is 0.
            l.addBindValue(std::round(price * quantity * 100) / 100);
            for (qsizetype z = 0; z < zeroColumns.size(); ++z)
                l.addBindValue(0);
            l.exec();
        };
        for (int i = 0; i < count; ++i) {
            insert(0, i + 1, QStringLiteral("G%1").arg(i, 6, 10, QChar(u'0')), 10.5 + i, 2);
            if (components) {
                // The item's new row id becomes the ItemID of its two components, and their
                // positions are 1 and 2.
                const QVariant item = l.lastInsertId();
                for (int k = 0; k < 2; ++k)
                    insert(item, k + 1, QVariant(QMetaType::fromType<QString>()), 3.5, 0);
            }
        }
        c.commit();
        // Returns the elapsed time in microseconds, including the commit.
        return double(t.nsecsElapsed()) / 1000.0;
    };
    QList<double> bareItemRuns, bareAllRuns;
    // The two kinds alternate run by run, five of each, and their medians are compared.
    for (int run = 0; run < kRuns; ++run) {
        bareItemRuns << bareInsert(items, false);
        bareAllRuns << bareInsert(items, true);
    }
    const double bareItems = median(bareItemRuns);
    const double bareAll = median(bareAllRuns);
    report(QStringLiteral("Save of a new quote of 1,000 items (median)"), saveItems / 1000.0, QStringLiteral("ms"));
    report(QStringLiteral("bare transaction, the same header and items (median)"), bareItems / 1000.0, QStringLiteral("ms"));
    ratio(QStringLiteral("Save / bare transaction"), saveItems, bareItems, 2.0);
    report(QStringLiteral("Save of a new quote of 1,000 items with 2 components each (median)"), saveAll / 1000.0,
        QStringLiteral("ms"));
    report(QStringLiteral("bare transaction, header, items and components (median)"), bareAll / 1000.0, QStringLiteral("ms"));
    ratio(QStringLiteral("Save with components / bare transaction"), saveAll, bareAll, 2.0);
    report(QStringLiteral("for comparison: the components saved item by item (1,000 component Saves)"), saveComponents / 1000.0,
        QStringLiteral("ms"));
    return 0;
}
