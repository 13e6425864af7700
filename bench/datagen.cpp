// Generating demo goods: 1,000,000 rows through the generator, against a bare prepared
// insert loop of the same kind of rows in one transaction through SQLite's own API.
// Usage: bench_datagen [rows]   (default 1,000,000)

#include "bench/BenchSupport.h"
#include "kernel/db/AccountSet.h"
#include "kernel/db/Database.h"
#include "kernel/db/Schema.h"
#include "tools/datagen/DemoData.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>

using namespace lumeno::db;
using namespace lumeno::bench;

namespace {

// Makes an empty account set in a file of its own and returns the path, so both runs start from
// the same fresh state.
QString freshAccountSet(const QTemporaryDir& dir, const QString& name)
{
    const QString file = dir.filePath(name);
    Database db(ConnectionInfo::sqlite(file), &Schema::account());
    db.open(Database::OpenMode::Create);
    AccountSet::create(db, Schema::account(), QString());
    return file;
}

// Returns seconds. The journal settings are applied before the clock starts, so only the
// transaction is timed.
double bareLoop(const QString& file, int rows)
{
    sqlite3* db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    const auto start = std::chrono::steady_clock::now();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
        "INSERT INTO TGoods (GoodsCode, GoodsName, GoodsType, GoodsSpec, GoodsModel, GoodsUnits, GoodsQDPrice, "
        "GoodsInPrice) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        -1, &st, nullptr);
    // Per-row texts go into fixed buffers: "DG%08d" gives DG00000001 for row 1, and the model
    // cycles from M0 to M96.
    char code[32], model[16];
    for (int i = 1; i <= rows; ++i) {
        std::snprintf(code, sizeof code, "DG%08d", i);
        std::snprintf(model, sizeof model, "M%d", i % 97);
        // % and / bind left to right, so the price is 100 + (i % 50000) / 10.0: row 12345 gives
        // 1334.5 and an in-price of 934.15.
        const double price = 100.0 + i % 50000 / 10.0;
        // SQLITE_TRANSIENT makes SQLite copy the buffers that are rewritten each row; the literals
        // live for the whole program, so SQLITE_STATIC skips the copy.
        sqlite3_bind_text(st, 1, code, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, "低压配电柜", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 3, "0101", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 4, "800x600x2200", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 5, model, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 6, "台", -1, SQLITE_STATIC);
        sqlite3_bind_double(st, 7, price);
        sqlite3_bind_double(st, 8, price * 0.7);
        sqlite3_step(st);
        // reset lets the one prepared statement run again for the next row; the bound values stay
        // until they are rebound.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    // The clock stops after COMMIT, so the final write is counted.
    const auto end = std::chrono::steady_clock::now();
    sqlite3_close(db);
    return std::chrono::duration<double>(end - start).count();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir dir;

    // The bare loop runs first, on its own file, so the two runs do not share data.
    const double bare = bareLoop(freshAccountSet(dir, QStringLiteral("bare.db")), rows);

    Database db(ConnectionInfo::sqlite(freshAccountSet(dir, QStringLiteral("demo.db"))), &Schema::account());
    db.open();
    lumeno::datagen::DemoOptions options;
    options.goods = rows;
    // Only goods are generated, with no registers, so the two runs write comparable rows.
    options.registers = 0;
    const auto start = std::chrono::steady_clock::now();
    lumeno::datagen::generateDemoData(db, options);
    const double generated = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("goods rows: %d\n", rows);
    report(QStringLiteral("generator: goods with types"), generated, QStringLiteral("s"));
    report(QStringLiteral("bare prepared insert loop, one transaction"), bare, QStringLiteral("s"));
    ratio(QStringLiteral("generator / bare loop"), generated, bare, 2.0);
    return 0;
}
