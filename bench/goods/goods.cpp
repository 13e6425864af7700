// The goods list on a large catalogue: the first page, the last page and a page in the middle,
// each against a bare LIMIT/OFFSET query reading the same page in the same run.
// Usage: bench_goods [rows] [page size]   (default 1,000,000 and 300)

#include "bench/BenchSupport.h"
#include "bench/SilentMessages.h"
#include "kernel/db/AccountSet.h"
#include "kernel/db/Database.h"
#include "kernel/db/RecordSet.h"
#include "kernel/db/Schema.h"
#include "kernel/forms/ListController.h"
#include "kernel/session/Messages.h"
#include "kernel/session/Session.h"
#include "masters/model/MasterLists.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>

using namespace lumeno;
using namespace lumeno::db;
using namespace lumeno::bench;

namespace {

// Writes the catalogue straight through the sqlite3 C interface, with one prepared INSERT stepped
// once per row inside a single BEGIN/COMMIT. This keeps the fill time small next to the benchmark
// itself. Row i gets a code made of a type prefix and i in seven digits, a name, a spec and a
// price.
void fill(const QString& file, int rows)
{
    sqlite3* db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
        "INSERT INTO TGoods (GoodsCode, GoodsName, GoodsType, GoodsSpec, GoodsUnits, GoodsQDPrice) VALUES (?, ?, ?, ?, '件', ?)",
        -1, &st, nullptr);
    // Six type codes taken in turn by i % 6. The same code is both the prefix of GoodsCode and the
    // GoodsType value.
    const char* types[] = {"01", "0101", "0102", "02", "0201", "03"};
    char code[32], name[48], spec[24];
    for (int i = 1; i <= rows; ++i) {
        // For example, i = 7 gives types[1] = "0101", so the code is "01010000007".
        std::snprintf(code, sizeof code, "%s%07d", types[i % 6], i);
        std::snprintf(name, sizeof name, "商品%07d", i);
        // Spec values cycle, for example i = 25 gives "M9×35" (4 + 25 % 20 = 9, 10 + 25 % 90 =
        // 35).
        std::snprintf(spec, sizeof spec, "M%d×%d", 4 + i % 20, 10 + i % 90);
        // SQLITE_TRANSIENT makes SQLite copy the buffers, which the next iteration overwrites. The
        // type string is a literal that outlives the statement, so it is bound SQLITE_STATIC.
        sqlite3_bind_text(st, 1, code, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, name, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, types[i % 6], -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 4, spec, -1, SQLITE_TRANSIENT);
        // Prices run from 0.0 to 99.9 in steps of 0.1 and repeat every 1,000 rows.
        sqlite3_bind_double(st, 5, (i % 1000) / 10.0);
        sqlite3_step(st);
        // The reset lets the same statement be stepped again, and each parameter is bound afresh
        // on the next pass.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Times the page read by a plain forward-only query with the dialect's limit clause, taking the
// median of seven runs. Every value of every row is read, so fetching is counted as it is on the
// list side.
double barePage(Database& db, qint64 offset, int size)
{
    return medianMicros(7, [&] {
        QSqlQuery q(db.connection());
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT * FROM TGoods LEFT JOIN (SELECT TypeCode, TypeName FROM DicType WHERE TypeGroup = ?) b "
                                 "ON TGoods.GoodsType = b.TypeCode ORDER BY TGoods.GoodsID")
            + db.dialect().limit(size, offset));
        // Binds the single placeholder, the TypeGroup of the DicType subquery.
        q.addBindValue(QStringLiteral("商品"));
        q.exec();
        const int columns = q.record().count();
        while (q.next())
            for (int c = 0; c < columns; ++c)
                q.value(c);
    });
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int size = argc > 2 ? std::atoi(argv[2]) : 300;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.db"));
    {
        // The account set is created in its own scope, so this connection is gone before fill
        // opens the file through sqlite3.
        Database db(ConnectionInfo::sqlite(file), &Schema::account());
        db.open(Database::OpenMode::Create);
        AccountSet::createAccountSet(db);
    }
    fill(file, rows);
    std::printf("TGoods rows: %d, page size %d\n", rows, size);

    // The file is reopened after the fill for the timed part.
    Database db(ConnectionInfo::sqlite(file), &Schema::account());
    db.open();
    Session session;
    session.CurOperatorName = QStringLiteral("Admin");
    SilentMessages messages;
    // The callback passed last answers false to every call.
    forms::ListController list(masters::goodsList(), db, session, messages, [](const QString&, bool) { return false; });
    list.open();
    list.setPageSize(size);
    // Page count rounds up. With the defaults, 1,000,000 rows and 300 per page give 3,334 pages,
    // and the last page holds 100 rows.
    const int pages = (rows + size - 1) / size;
    // The middle page is capped both at 1,700 and at the page count, so small catalogues still
    // name an existing page.
    const int middle = std::min(1700, pages);

    // Each timed pass moves to the page and fetches all its records, matching the bare query's
    // full read.
    const double first = medianMicros(7, [&] {
        list.firstPage();
        list.records().fetchAll();
    });
    const double firstBare = barePage(db, 0, size);
    report(QStringLiteral("goods list: first page (median)"), first / 1000.0, QStringLiteral("ms"));
    report(QStringLiteral("bare LIMIT/OFFSET, same page (median)"), firstBare / 1000.0, QStringLiteral("ms"));
    ratio(QStringLiteral("first page / bare"), first, firstBare, 3.0);

    const double last = medianMicros(7, [&] {
        list.lastPage();
        list.records().fetchAll();
    });
    // The offset is computed in qint64 so the product cannot overflow int. With the defaults it is
    // 3,333 × 300 = 999,900.
    const double lastBare = barePage(db, qint64(pages - 1) * size, size);
    report(QStringLiteral("goods list: last page (median)"), last / 1000.0, QStringLiteral("ms"));
    report(QStringLiteral("bare LIMIT/OFFSET, same page (median)"), lastBare / 1000.0, QStringLiteral("ms"));
    ratio(QStringLiteral("last page / bare"), last, lastBare, 3.0);

    const double go = medianMicros(7, [&] {
        list.goToPage(middle);
        list.records().fetchAll();
    });
    // The bare offset of (middle − 1) × size treats goToPage as counting from 1. Page 1,700 reads
    // from offset 509,700.
    const double goBare = barePage(db, qint64(middle - 1) * size, size);
    report(QStringLiteral("goods list: go to page %1 (median)").arg(middle), go / 1000.0, QStringLiteral("ms"));
    report(QStringLiteral("bare LIMIT/OFFSET, same page (median)"), goBare / 1000.0, QStringLiteral("ms"));
    ratio(QStringLiteral("go to page / bare"), go, goBare, 3.0);
    return 0;
}
