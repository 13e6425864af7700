// The quote search and the goods picker on large account sets: the search's first packet with
// a like-criterion over 100,000 quotes (two lines each), and the picker's first page over
// 1,000,000 goods, each against the same statement run bare in the same run.
// Usage: bench_quote_search [quotes] [goods]   (default 100,000 and 1,000,000)

#include "bench/BenchSupport.h"
#include "bench/SilentMessages.h"
#include "kernel/db/AccountSet.h"
#include "kernel/db/Database.h"
#include "kernel/db/RecordSet.h"
#include "kernel/db/Schema.h"
#include "kernel/session/Session.h"
#include "quotes/picker/GoodsPickerModel.h"
#include "quotes/search/DocumentFinder.h"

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

// Fills goods first, then quotes with two lines each and one client, all in one transaction.
// ANALYZE then records statistics for the query planner, which both the timed code and the bare
// statements rely on.
void fill(const QString& file, int quotes, int goods)
{
    sqlite3* db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    // Every goods row has type '01' and a code of G plus seven digits.
    sqlite3_prepare_v2(db,
        "INSERT INTO TGoods (GoodsCode, GoodsName, GoodsType, GoodsSpec, GoodsModel, GoodsUnits, GoodsQDPrice)"
        " VALUES (?, ?, '01', ?, ?, '件', ?)",
        -1, &st, nullptr);
    char code[32], name[48], spec[24], model[24], title[48];
    for (int i = 1; i <= goods; ++i) {
        std::snprintf(code, sizeof code, "G%07d", i);
        std::snprintf(name, sizeof name, "商品%07d", i);
        std::snprintf(spec, sizeof spec, "M%d×%d", 4 + i % 20, 10 + i % 90);
        // Models repeat every 500 goods, from X0 to X499.
        std::snprintf(model, sizeof model, "X%d", i % 500);
        sqlite3_bind_text(st, 1, code, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, name, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, spec, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, model, -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(st, 5, (i % 1000) / 10.0);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    // The finalized goods statement's handle is reused for the quote header insert.
    sqlite3_prepare_v2(db,
        "INSERT INTO TQuo (QuoFlag, QuoACode, QuoTitle, QuoDate, QuoMaker, BillClientCode) VALUES ('报价单', ?, ?, ?, ?, 'C1')",
        -1, &st, nullptr);
    sqlite3_stmt* line = nullptr;
    sqlite3_prepare_v2(db,
        "INSERT INTO TQuos (QuosACode, ItemID, QuosShowID, BillGoodsCode, QuosPrice, QuosNumber) VALUES (?, 0, ?, ?, 1, 2)", -1,
        &line, nullptr);
    // Quote dates cycle over 700 days from 2024-01-01.
    const QDate start(2024, 1, 1);
    for (int i = 1; i <= quotes; ++i) {
        std::snprintf(code, sizeof code, "BJ%07d", i);
        std::snprintf(title, sizeof title, "主题%07d", i);
        // The QByteArray stays alive across the bind, and SQLITE_TRANSIENT copies it anyway.
        const QByteArray date = start.addDays(i % 700).toString(Qt::ISODate).toUtf8();
        sqlite3_bind_text(st, 1, code, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, title, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, date.constData(), -1, SQLITE_TRANSIENT);
        // Every third quote (i % 3 == 0) gets the other maker, and the rest get Admin. Both are
        // literals, hence SQLITE_STATIC.
        sqlite3_bind_text(st, 4, i % 3 ? "Admin" : "张三", -1, SQLITE_STATIC);
        sqlite3_step(st);
        sqlite3_reset(st);
        for (int l = 1; l <= 2; ++l) {
            // Line goods codes stay within 1..goods, for example i = 1, l = 1 gives 1 + 8 % goods
            // = 9, so "G0000009". The name buffer is reused for this.
            std::snprintf(name, sizeof name, "G%07d", 1 + (i * 7 + l) % goods);
            sqlite3_bind_text(line, 1, code, -1, SQLITE_TRANSIENT);
            // QuosShowID is 1 or 2, while ItemID is fixed at 0 in the statement.
            sqlite3_bind_int(line, 2, l);
            sqlite3_bind_text(line, 3, name, -1, SQLITE_TRANSIENT);
            sqlite3_step(line);
            sqlite3_reset(line);
        }
    }
    sqlite3_finalize(st);
    sqlite3_finalize(line);
    // The one client whose code, C1, every quote header carries in BillClientCode.
    sqlite3_exec(db, "INSERT INTO TClient (ClientCode, ClientFlag, ClientName) VALUES ('C1', '客户', '东方电气')", nullptr,
        nullptr, nullptr);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "ANALYZE", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The statement with its values, read bare: the first `rows` rows, every column.
double bare(Database& db, const QString& sql, const QVariantList& values, int rows)
{
    // Reads at most `rows` rows, or fewer if the result ends first, and every column of each.
    return medianMicros(7, [&] {
        QSqlQuery q(db.connection());
        q.setForwardOnly(true);
        q.prepare(sql);
        for (const QVariant& v : values)
            q.addBindValue(db.dialect().toDb(v));
        q.exec();
        const int columns = q.record().count();
        for (int r = 0; r < rows && q.next(); ++r)
            for (int c = 0; c < columns; ++c)
                q.value(c);
    });
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int quotes = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int goods = argc > 2 ? std::atoi(argv[2]) : 1000000;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.db"));
    {
        Database db(ConnectionInfo::sqlite(file), &Schema::account());
        db.open(Database::OpenMode::Create);
        AccountSet::createAccountSet(db);
    }
    fill(file, quotes, goods);
    std::printf("TQuo rows: %d (two lines each), TGoods rows: %d\n", quotes, goods);

    Database db(ConnectionInfo::sqlite(file), &Schema::account());
    db.open();
    Session session;
    session.CurOperatorName = QStringLiteral("Admin");
    SilentMessages messages;

    // The callback passed last answers false to every call.
    quotes::DocumentSearch search(quotes::quoteSearchIds(), db, session, [](const QString&, bool) { return false; });
    search.setDateFrom(QDate());
    search.setDateTo(QDate());
    // Titles are 主题 followed by the quote number in seven digits, so for example quote 1,234 has
    // 主题0001234, which contains 00012.
    search.setCriterion(QStringLiteral("QuoTitle"), QStringLiteral("00012"));
    const double found = medianMicros(7, [&] { search.find(); });
    // The statement is taken from the search after find has run, so the bare read uses the same
    // SQL and values. It is cut to the default packet size, the size of the first packet.
    const quotes::DocumentFinder::Statement s = search.statement();
    const double foundBare = bare(db, s.sql, s.values, db::RecordSet::kDefaultPacketRecords);
    report(QStringLiteral("quote search, like-criterion: first packet (median)"), found / 1000.0, QStringLiteral("ms"));
    report(QStringLiteral("same statement bare, first packet (median)"), foundBare / 1000.0, QStringLiteral("ms"));
    ratio(QStringLiteral("quote search / bare"), found, foundBare, 1.5);

    quotes::GoodsPickerModel picker(db, messages);
    // Three texts are tried: empty, then M7×, which begins the specs of goods with i % 20 == 3 (i
    // = 3 gives M7×13). The last is 商品09999, which begins the names of goods 999,900 to 999,999
    // with the defaults.
    for (const QString& text : {QString(), QStringLiteral("M7×"), QStringLiteral("商品09999")}) {
        const double page = medianMicros(7, [&] { picker.search(text); });
        const quotes::GoodsPickerModel::Statement p = picker.statement(text);
        // The bare read stops after one picker page of rows.
        const double pageBare = bare(db, p.sql, p.values, quotes::GoodsPickerModel::kPageRows);
        report(QStringLiteral("goods picker \"%1\": first page (median)").arg(text), page / 1000.0, QStringLiteral("ms"));
        report(QStringLiteral("same statement bare (median)"), pageBare / 1000.0, QStringLiteral("ms"));
        ratio(QStringLiteral("goods picker / bare"), page, pageBare, 3.0);
    }
    return 0;
}
