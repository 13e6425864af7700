// The car-use register on a large table: opening it (the operator's own records, newest first)
// until the first packet is there, against a bare query fetching the same 30 rows; and the
// search with a like-criterion, against the same statement run in a bare loop.
// The income and expense register: saving a record with 200 lines (one transaction) against
// a bare transaction inserting the same rows, and opening it on as many records against a bare
// query for its first packet.
// Usage: bench_register [rows]   (default 1,000,000)

#include "bench/BenchSupport.h"
#include "bench/SilentMessages.h"
#include "kernel/db/AccountSet.h"
#include "kernel/db/Database.h"
#include "kernel/db/Schema.h"
#include "kernel/forms/RegisterController.h"
#include "kernel/forms/SearchController.h"
#include "kernel/numbering/BillNumbering.h"
#include "kernel/session/Messages.h"
#include "registers/model/RegisterCatalogue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace lumeno;
using namespace lumeno::db;
using namespace lumeno::bench;

namespace {

// Fills TPrivateCar in one transaction with one reused statement. Every row gets the maker
// 'Admin', the operator name the session uses below, so all rows count as the operator's own
// records.
void fill(const QString& file, int rows)
{
    sqlite3* db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
        "INSERT INTO TPrivateCar (PCarCode, PCarDate, PCarMaker, PCarType, PCarDept, PCarDestination, PCarPlate) "
        "VALUES (?, ?, 'Admin', ?, '销售部', ?, ?)",
        -1, &st, nullptr);
    // Six destinations, picked by i % 6.
    const char* places[] = {"上海", "苏州", "杭州", "深圳", "广州", "南京"};
    char code[32], date[16], plate[16];
    for (int i = 1; i <= rows; ++i) {
        std::snprintf(code, sizeof code, "YC%08d", i);
        // Years run from 20 to 26 after the century prefix, months from 1 to 12 and days from 1 to
        // 28, so every generated date is a valid calendar day.
        std::snprintf(date, sizeof date, "20%02d-%02d-%02d", 20 + i % 7, 1 + i % 12, 1 + i % 28);
        // Plate numbers run from 0 to 99998, padded to five digits, so plates repeat after 99999
        // rows.
        std::snprintf(plate, sizeof plate, "沪A%05d", i % 99999);
        sqlite3_bind_text(st, 1, code, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, date, -1, SQLITE_TRANSIENT);
        // Picks one of two types; i % 3 is nonzero for two rows in three.
        sqlite3_bind_text(st, 3, i % 3 ? "公务用车" : "私车公用", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 4, places[i % 6], -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 5, plate, -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Fills TPayAndRec in the same way. The maker is again 'Admin'. Type, department and reason are
// constants in the SQL, and only code, date, direction and partner vary.
void fillPayAndRec(const QString& file, int rows)
{
    sqlite3* db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
        "INSERT INTO TPayAndRec (PrCode, PrDate, PrMaker, POrR, PrComp, PrType, PrResponsiDept, PrReason) "
        "VALUES (?, ?, 'Admin', ?, ?, '费用报销', '财务部', '差旅')",
        -1, &st, nullptr);
    const char* partners[] = {"杭州电力工程有限公司", "苏州机电设备有限公司", "无锡自动化有限公司"};
    char code[32], date[16];
    for (int i = 1; i <= rows; ++i) {
        // Codes are zero-padded to eight digits, so their text order equals their number order.
        // The open below relies on this when it orders by PrCode.
        std::snprintf(code, sizeof code, "SZ%08d", i);
        std::snprintf(date, sizeof date, "20%02d-%02d-%02d", 20 + i % 7, 1 + i % 12, 1 + i % 28);
        sqlite3_bind_text(st, 1, code, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, date, -1, SQLITE_TRANSIENT);
        // The direction alternates between two values with the parity of i.
        sqlite3_bind_text(st, 3, i % 2 ? "付款" : "收款", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 4, partners[i % 3], -1, SQLITE_STATIC);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Takes the vector by value, so sorting does not touch the caller's samples. For an even count it
// returns the upper of the two middle values; for 9 runs it is the fifth smallest. An empty vector
// gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // atoi turns a non-numeric argument into 0 rows.
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.db"));
    {
        // This scope creates the account set and closes it before the raw fills open their own
        // connections.
        Database db(ConnectionInfo::sqlite(file), &Schema::account());
        db.open(Database::OpenMode::Create);
        AccountSet::createAccountSet(db);
    }
    fill(file, rows);
    fillPayAndRec(file, rows);
    std::printf("TPrivateCar rows of the operator: %d\n", rows);
    std::printf("TPayAndRec rows of the operator: %d\n", rows);

    Database db(ConnectionInfo::sqlite(file), &Schema::account());
    db.open();
    // As the login does on an account set of an earlier version: the indexes the draws of
    // numbers walk, built once from the rows there are.
    {
        QElapsedTimer timer;
        timer.start();
        // The call returns the names of the indexes it created; their count goes into the report
        // label, and the time is in milliseconds.
        const QStringList created = numbering::ensureSerialIndexes(db);
        report(QStringLiteral("serial indexes built at the first login (%1 of them)").arg(created.size()),
            double(timer.elapsed()), QStringLiteral("ms"));
        // what SQLite does once no reader holds the old rows: measured is the steady state
        db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    Session session;
    // Matches the PCarMaker and PrMaker written by the fills, so every row passes the operator's
    // own-records condition.
    session.CurOperatorName = QStringLiteral("Admin");
    session.CurOperatorDept = QStringLiteral("总经理室");
    SilentMessages messages;
    // Answers false to every call, whatever the text and the flag.
    auto allowAll = [](const QString&, bool) { return false; };
    const forms::RegisterDescriptor& d = registers::privateCarRegister();

    // Opened once outside the timing, so costs paid only on first use do not land in the 15 timed
    // opens.
    forms::RegisterController warmup(d, db, session, messages, allowAll);
    warmup.open();
    // Every run constructs and opens its own controller.
    const double open = medianMicros(15, [&] {
        forms::RegisterController reg(d, db, session, messages, allowAll);
        reg.open();
    });
    // Written by hand for the bare query: the operator's rows ordered by date, then by ID, both
    // descending.
    const QString sql = QStringLiteral("SELECT * FROM TPrivateCar WHERE PCarMaker = ? ORDER BY PCarDate DESC, PCarID DESC");
    const double bare = medianMicros(15, [&] {
        QSqlQuery q(db.connection());
        // Forward-only, so the query does not keep rows for scrolling back.
        q.setForwardOnly(true);
        q.prepare(sql);
        q.addBindValue(QStringLiteral("Admin"));
        q.exec();
        const int columns = q.record().count();
        // Reads every column of the first 30 rows and discards the values, as copying them into a
        // packet would.
        for (int r = 0; r < 30 && q.next(); ++r)
            for (int c = 0; c < columns; ++c)
                q.value(c);
    });
    report(QStringLiteral("register: open, first packet of 30 (median)"), open, QStringLiteral("us"));
    report(QStringLiteral("bare query, the same 30 rows (median)"), bare, QStringLiteral("us"));
    ratio(QStringLiteral("register open / bare query"), open, bare, 3.0);

    forms::SearchController search(d, db, session, allowAll);
    search.setCriterion(QStringLiteral("PCarDestination"), QStringLiteral("杭州"));
    // Taken once, after the criterion is set, and reused by both bare loops below.
    const forms::SearchController::Statement s = search.statement();
    // What the user waits for: the first packet of the result, as the grid shows it.
    const double firstPacket = medianMicros(5, [&] { search.find(); });
    const double bareFirst = medianMicros(5, [&] {
        QSqlQuery q(db.connection());
        q.setForwardOnly(true);
        q.prepare(s.sql);
        for (const QVariant& v : s.values)
            q.addBindValue(db.dialect().toDb(v));
        q.exec();
        const int columns = q.record().count();
        for (int r = 0; r < 30 && q.next(); ++r)
            for (int c = 0; c < columns; ++c)
                q.value(c);
    });
    // medianMicros values are divided by 1000 to report milliseconds.
    report(QStringLiteral("search with a like-criterion, first packet (median)"), firstPacket / 1000.0, QStringLiteral("ms"));
    report(QStringLiteral("the same statement, first 30 rows in a bare loop (median)"), bareFirst / 1000.0, QStringLiteral("ms"));
    ratio(QStringLiteral("search first packet / bare loop"), firstPacket, bareFirst, 1.5);
    // Every row of the result read into the list (as scrolling to the end does).
    const double searched = medianMicros(5, [&] {
        search.find();
        // fetchAll after find puts the reading of the whole result into each timed run.
        search.results().fetchAll();
    });
    // Read after the last timed run, so it is the count that fetchAll reached.
    int found = search.results().recordCount();
    const double bareSearch = medianMicros(5, [&] {
        QSqlQuery q(db.connection());
        q.setForwardOnly(true);
        q.prepare(s.sql);
        for (const QVariant& v : s.values)
            q.addBindValue(db.dialect().toDb(v));
        q.exec();
        const int columns = q.record().count();
        // No row limit here: the bare loop reads the whole result, like fetchAll.
        while (q.next())
            for (int c = 0; c < columns; ++c)
                q.value(c);
    });
    std::printf("search rows found: %d\n", found);
    report(QStringLiteral("search with a like-criterion, all rows (median)"), searched / 1000.0, QStringLiteral("ms"));
    report(QStringLiteral("the same statement in a bare loop (median)"), bareSearch / 1000.0, QStringLiteral("ms"));
    ratio(QStringLiteral("search, all rows / bare loop"), searched, bareSearch, 1.5);

    // The income and expense register: a record with 200 lines saved as the register saves it
    // (number drawn again, record and lines in one transaction) ...
    const forms::RegisterDescriptor& pr = registers::payAndRecRegister();
    constexpr int kLines = 200;
    // The same calendar day is passed to the number draw below.
    session.YeWuDate = QDateTime(QDate(2026, 12, 12), QTime(9, 0));
    // A new record with the header a clerk fills in.
    const auto newPayAndRec = [](forms::RegisterController& reg) {
        reg.open();
        reg.newRecord();
        reg.setValue(QStringLiteral("PrComp"), QStringLiteral("杭州电力工程有限公司"));
        reg.setValue(QStringLiteral("PrType"), QStringLiteral("费用报销"));
        reg.setValue(QStringLiteral("PrResponsiDept"), QStringLiteral("财务部"));
    };
    std::vector<double> saves;
    // Nine runs, each on a fresh controller. The timer starts only after the lines are added, so
    // only save is measured.
    for (int run = 0; run < 9; ++run) {
        forms::RegisterController reg(pr, db, session, messages, allowAll);
        newPayAndRec(reg);
        for (int l = 0; l < kLines; ++l) {
            // addRow returns the index of the new line, which lines().setValue then addresses.
            const int line = reg.addRow();
            reg.lines().setValue(line, QStringLiteral("PrsSummary"), QStringLiteral("差旅费"));
            // Amounts run from 100 to 299 over the 200 lines.
            reg.lines().setValue(line, QStringLiteral("PrsMoney"), 100.0 + l);
        }
        QElapsedTimer timer;
        timer.start();
        // A refused save is reported, but its time still goes into saves.
        if (!reg.save())
            std::printf("save refused\n");
        // nsecsElapsed / 1000 gives microseconds; the report divides the median by 1000 again to
        // give milliseconds.
        saves.push_back(double(timer.nsecsElapsed()) / 1000.0);
    }
    // The part of it that depends on the size of the table: drawing the number.
    const double draw = medianMicros(15, [&] {
        // A fresh rule for each draw. The result of the draw is discarded; only its time counts.
        numbering::TkxRecNo rule;
        numbering::MakeBillNoByID(db, rule, pr.billRuleId, QDate(2026, 12, 12));
    });
    report(QStringLiteral("income and expense: draw of the next number (median)"), draw, QStringLiteral("us"));
    // Header-only saves, timed the same way, to show what the 200 lines add.
    std::vector<double> bareHeaderSaves;
    for (int run = 0; run < 9; ++run) {
        forms::RegisterController reg(pr, db, session, messages, allowAll);
        newPayAndRec(reg);
        QElapsedTimer timer;
        timer.start();
        // The result is ignored here; only the time is kept.
        reg.save();
        bareHeaderSaves.push_back(double(timer.nsecsElapsed()) / 1000.0);
    }
    report(QStringLiteral("income and expense: save a record without lines (median)"), median(bareHeaderSaves) / 1000.0,
        QStringLiteral("ms"));
    // ... against a bare transaction inserting the same record and lines.
    std::vector<double> bareSaves;
    for (int run = 0; run < 9; ++run) {
        // Each run gets its own code, BARE-0 to BARE-8, and its header and 200 lines all carry
        // that code.
        const QString code = QStringLiteral("BARE-%1").arg(run);
        QElapsedTimer timer;
        // The timer starts before the Transaction is made, so beginning and committing are both
        // inside the measurement.
        timer.start();
        Transaction transaction(db);
        QSqlQuery header(db.connection());
        header.prepare(QStringLiteral("INSERT INTO TPayAndRec (PrCode, PrDate, PrMaker, POrR, PrComp, PrType, PrResponsiDept) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?)"));
        // Seven values, bound in the column order of the INSERT above.
        for (const QVariant& v : QVariantList{code, QStringLiteral("2026-12-12"), QStringLiteral("Admin"), QStringLiteral("付款"),
                 QStringLiteral("杭州电力工程有限公司"), QStringLiteral("费用报销"), QStringLiteral("财务部")})
            header.addBindValue(v);
        header.exec();
        QSqlQuery line(db.connection());
        // Prepared once; each line only rebinds the three positions and executes again.
        line.prepare(QStringLiteral("INSERT INTO TPayAndRecs (PrCode, PrsSummary, PrsMoney) VALUES (?, ?, ?)"));
        for (int l = 0; l < kLines; ++l) {
            line.bindValue(0, code);
            line.bindValue(1, QStringLiteral("差旅费"));
            line.bindValue(2, 100.0 + l);
            line.exec();
        }
        transaction.commit();
        bareSaves.push_back(double(timer.nsecsElapsed()) / 1000.0);
    }
    report(QStringLiteral("income and expense: save a record with 200 lines (median)"), median(saves) / 1000.0,
        QStringLiteral("ms"));
    report(QStringLiteral("bare transaction inserting the same rows (median)"), median(bareSaves) / 1000.0, QStringLiteral("ms"));
    // Compares the two medians in microseconds.
    ratio(QStringLiteral("save with 200 lines / bare transaction"), median(saves), median(bareSaves), 2.0);

    // Opening it on the operator's records, until the first packet is there.
    forms::RegisterController prWarmup(pr, db, session, messages, allowAll);
    prWarmup.open();
    const double prOpen = medianMicros(15, [&] {
        forms::RegisterController reg(pr, db, session, messages, allowAll);
        reg.open();
    });
    const double prBare = medianMicros(15, [&] {
        QSqlQuery q(db.connection());
        q.setForwardOnly(true);
        // Ordered by code, newest first; the zero-padded codes make text order follow the number.
        q.prepare(QStringLiteral("SELECT * FROM TPayAndRec WHERE PrMaker = ? ORDER BY PrCode DESC"));
        q.addBindValue(QStringLiteral("Admin"));
        q.exec();
        const int columns = q.record().count();
        for (int r = 0; r < 30 && q.next(); ++r)
            for (int c = 0; c < columns; ++c)
                q.value(c);
    });
    report(QStringLiteral("income and expense: open, first packet of 30 (median)"), prOpen, QStringLiteral("us"));
    report(QStringLiteral("bare query, the same 30 rows (median)"), prBare, QStringLiteral("us"));
    ratio(QStringLiteral("income and expense open / bare query"), prOpen, prBare, 3.0);
    return 0;
}
