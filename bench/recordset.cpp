// Opening a record set on a large table: the time until the first packet of 30 rows is
// there, against a bare prepare/step loop over the same 30 rows; and the memory it takes.
// Usage: bench_recordset [rows]   (default 1,000,000)

#include "kernel/db/RecordSet.h"
#include "bench/BenchSupport.h"
#include "kernel/db/AccountSet.h"
#include "kernel/db/Database.h"
#include "kernel/db/Schema.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>

using namespace lumeno::db;
using namespace lumeno::bench;

namespace {

// One statement for both the record set and the bare loop, so both read the same rows in the same
// order, by GoodsID.
const char* kSelect = "SELECT * FROM TGoods ORDER BY GoodsID";

// Fills TGoods through the SQLite C API on its own connection to the file. All inserts run in one
// explicit transaction with one prepared statement, which is rebound and reset for each row, so
// the table is filled before any timing starts.
void fillGoods(const QString& file, int rows)
{
    sqlite3* db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
        "INSERT INTO TGoods (GoodsCode, GoodsName, GoodsType, GoodsSpec, GoodsModel, GoodsUnits, GoodsQDPrice) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)",
        -1, &st, nullptr);
    char code[32], name[64];
    for (int i = 1; i <= rows; ++i) {
        // Codes are unique and zero-padded: row 42 gives G0000042. Names repeat with a period of
        // 997.
        std::snprintf(code, sizeof code, "G%07d", i);
        std::snprintf(name, sizeof name, "不锈钢配电箱 %d 型", i % 997);
        // code and name are rewritten on every pass, so SQLite must copy them (SQLITE_TRANSIENT);
        // the literals bound below outlive the statement and are bound as SQLITE_STATIC.
        sqlite3_bind_text(st, 1, code, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, name, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, i % 3 ? "0101" : "0201", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 4, "600x800x250", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 5, "PZ30", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 6, "台", -1, SQLITE_STATIC);
        // Prices cycle through 100 to 599.
        sqlite3_bind_double(st, 7, 100.0 + i % 500);
        sqlite3_step(st);
        // reset makes the statement ready to step again; the next pass rebinds every parameter.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // With no argument a million rows are made. atoi gives 0 for text that is not a number, and
    // then no rows are filled.
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.db"));
    {
        // This inner Database only creates the schema and is closed at the end of the scope,
        // before fillGoods opens its own connection to the file.
        Database db(ConnectionInfo::sqlite(file), &Schema::account());
        db.open(Database::OpenMode::Create);
        AccountSet::create(db, Schema::account(), QString());
    }
    fillGoods(file, rows);
    std::printf("TGoods rows: %d\n", rows);

    Database db(ConnectionInfo::sqlite(file), &Schema::account());
    db.open();
    // Sampled after the database is open, so the growth reported later is what the record set and
    // its first packet add.
    const double before = residentMiB();

    // Cold: the first open also makes the reader connection.
    double cold = 0;
    {
        RecordSet rs(db);
        rs.setQuery(QString::fromLatin1(kSelect));
        rs.setPacketRecords(30);
        // Timed once, because only the first open is cold.
        cold = medianMicros(1, [&] { rs.open(); });
        // A table with fewer than 30 rows gives a shorter first packet, and that is reported here.
        if (rs.recordCount() != 30)
            std::printf("unexpected first packet: %d rows\n", rs.recordCount());
        report(QStringLiteral("resident after the first packet"), residentMiB(), QStringLiteral("MiB"));
        report(QStringLiteral("growth over the open database"), residentMiB() - before, QStringLiteral("MiB"));
    }
    // Each of the 31 runs builds, opens and destroys its own record set, so construction and
    // teardown are part of the measured time.
    const double warm = medianMicros(31, [&] {
        RecordSet rs(db);
        rs.setQuery(QString::fromLatin1(kSelect));
        rs.setPacketRecords(30);
        rs.open();
    });

    sqlite3* raw = nullptr;
    // A separate read-only connection to the same file, used only by the bare loop.
    sqlite3_open_v2(file.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    long long sink = 0;
    const double bare = medianMicros(31, [&] {
        sqlite3_stmt* st = nullptr;
        // Preparing inside the timed lambda puts the prepare cost in the baseline, as the record
        // set pays it on each open.
        sqlite3_prepare_v2(raw, kSelect, -1, &st, nullptr);
        const int columns = sqlite3_column_count(st);
        // Stops after 30 rows, or as soon as step returns anything other than SQLITE_ROW.
        for (int r = 0; r < 30 && sqlite3_step(st) == SQLITE_ROW; ++r)
            for (int c = 0; c < columns; ++c)
                sink += sqlite3_column_bytes(st, c); // reads every value, as a copy would
        sqlite3_finalize(st);
    });
    sqlite3_close(raw);

    report(QStringLiteral("record set: open + first packet of 30 (cold)"), cold, QStringLiteral("us"));
    report(QStringLiteral("record set: open + first packet of 30 (median)"), warm, QStringLiteral("us"));
    report(QStringLiteral("bare prepare/step over the same 30 rows (median)"), bare, QStringLiteral("us"));
    ratio(QStringLiteral("record set / bare loop"), warm, bare, 3.0);
    report(QStringLiteral("peak resident"), peakResidentMiB(), QStringLiteral("MiB"));
    // Prints a space only when the sum is 42 and nothing otherwise. The printf uses the summed
    // byte counts, so the reads in the bare loop have a visible effect.
    std::printf("%s", sink == 42 ? " " : "");
    return 0;
}
