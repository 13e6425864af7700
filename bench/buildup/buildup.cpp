// The cost build-up of a large quote: recalculating the build-up rows of 1,000 items (the
// seeded formulas, every line computed), each formula evaluated by the database over its row
// and the amounts written as bound numbers, in one transaction; against the same updates run
// bare in one transaction (the component total and lines (2), (3), (5) ... (11) per row, each
// an update of the row with the formula written in terms of its columns).
// Usage: bench_buildup [items] [--pg "host=... port=... user=... password=... dbname=..."]
// (default 1,000 items, on SQLite; with --pg in a database of its own on that server, dropped after)

#include "bench/BenchSupport.h"
#include "kernel/db/AccountSet.h"
#include "kernel/db/Database.h"
#include "kernel/db/Query.h"
#include "kernel/db/Schema.h"
#include "quotes/buildup/model/BuildUpCalculator.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

using namespace lumeno;
using namespace lumeno::db;
using namespace lumeno::bench;

namespace {

// Every item and build-up row belongs to this one quote; the bare timing also selects its rows by
// this code, written literally.
const QString kQuote = QStringLiteral("BJ-BENCH");
const QString kPgDatabase = QStringLiteral("lumeno_bench_buildup");

// Drops and recreates the benchmark's own database through a connection to the server the caller
// names; WITH (FORCE) ends any connections still open to it, and template0 is used so that UTF8
// can be chosen.
void recreate(const QString& pg)
{
    Database admin(ConnectionInfo::postgres(pg));
    admin.open();
    admin.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + kPgDatabase + QStringLiteral(" WITH (FORCE)"));
    admin.exec(QStringLiteral("CREATE DATABASE ") + kPgDatabase + QStringLiteral(" ENCODING 'UTF8' TEMPLATE template0"));
}

// Seeds one quote in one transaction. Each item gets an item row with ItemID 0, two components
// under it, and a build-up row with fixed rates and every line flag from 2 to kLines set. For item
// 0 the components give 100*2 + 100*3 = 500, so line (5) is 500 + 50 + 100 + 300 = 950, line (8)
// is 950 + 9.5 + 19 = 978.5, and line (11) is 978.5 + 48.925 + 127.205 = 1154.63.
void fill(Database& db, int items)
{
    Transaction t(db);
    db.insert(QStringLiteral("TQuo"), {{"QuoFlag", "报价单"}, {"QuoACode", kQuote}, {"QuoType", "常规"}});
    QVariantMap row{{"QuosACode", kQuote}, {"PP2", 0.1}, {"PP3", 0.2}, {"PP6", 0.01}, {"PP7", 0.02}, {"PP9", 0.05},
        {"PP10", 0.13}, {"PP4Money", 300.0}};
    for (int n = 2; n <= quotes::buildup::kLines; ++n)
        row.insert(quotes::buildup::flagColumn(n), true);
    for (int i = 0; i < items; ++i) {
        const QVariant item = db.insert(QStringLiteral("TQuos"), {{"QuosACode", kQuote}, {"ItemID", 0}, {"QuosShowID", i + 1}});
        for (int k = 0; k < 2; ++k)
            db.insert(QStringLiteral("TQuos"),
                {{"QuosACode", kQuote}, {"ItemID", item}, {"QuosShowID", k + 1}, {"QuosPrice", 100.0 + i},
                    {"QuosNumber", 2 + k}});
        // The same map is reused for every item; only ItemID changes, set to the key that insert
        // returned for the item row.
        row.insert(QStringLiteral("ItemID"), item);
        db.insert(QStringLiteral("TPlusCharge"), row);
    }
    t.commit();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    int items = 1000;
    QString pg;
    for (int a = 1; a < argc; ++a) {
        // Any argument other than --pg and its value is read as the item count.
        if (qstrcmp(argv[a], "--pg") == 0 && a + 1 < argc)
            pg = QString::fromLocal8Bit(argv[++a]);
        else
            items = std::atoi(argv[a]);
    }
    QTemporaryDir dir;
    std::unique_ptr<Database> made;
    if (pg.isEmpty()) {
        made = std::make_unique<Database>(ConnectionInfo::sqlite(dir.filePath(QStringLiteral("bench.db"))), &Schema::account());
        made->open(Database::OpenMode::Create);
    } else {
        recreate(pg);
        made = std::make_unique<Database>(ConnectionInfo::postgres(pg).withDatabase(kPgDatabase), &Schema::account());
        made->open();
    }
    Database& db = *made;
    AccountSet::createAccountSet(db);
    fill(db, items);
    std::printf("engine: %s, items: %d, components: %d\n", qPrintable(db.dialect().name()), items, items * 2);

    quotes::buildup::Calculator calculator(db);
    // A first run outside the timing, so the median leaves out one-off costs.
    calculator.recalculateQuote(kQuote); // warm
    const double recalc = medianMicros(7, [&] { calculator.recalculateQuote(kQuote); });
    // scalar reads the first row, the build-up of the first item, and keeps it to compare with the
    // bare result.
    const double computed11 = db.scalar(QStringLiteral("SELECT PP11Money FROM TPlusCharge ORDER BY PcID")).toDouble();

    // the same work as bare updates: the formulas in terms of the row's columns
    const QStringList lines{
        QStringLiteral("QuosCost = (SELECT COALESCE(SUM(COALESCE(c.QuosPrice,0)*COALESCE(c.QuosNumber,0)),0) FROM TQuos c "
                       "WHERE c.ItemID = TPlusCharge.ItemID)"),
        QStringLiteral("PP2Money = QuosCost*PP2"),
        QStringLiteral("PP3Money = QuosCost*PP3"),
        QStringLiteral("PP5Money = QuosCost+PP2Money+PP3Money+PP4Money"),
        QStringLiteral("PP6Money = PP5Money*PP6"),
        QStringLiteral("PP7Money = PP5Money*PP7"),
        QStringLiteral("PP8Money = PP5Money+PP6Money+PP7Money"),
        QStringLiteral("PP9Money = PP8Money*PP9"),
        QStringLiteral("PP10Money = PP8Money*PP10"),
        QStringLiteral("PP11Money = PP8Money+PP9Money+PP10Money"),
    };
    // The keys are read once before any timing, so the bare runs do nothing but the updates.
    QList<qint64> ids;
    {
        QSqlQuery q(db.connection());
        q.exec(QStringLiteral("SELECT PcID FROM TPlusCharge WHERE QuosACode = 'BJ-BENCH' ORDER BY PcID"));
        while (q.next())
            ids << q.value(0).toLongLong();
    }
    // Prepares the ten updates inside the timing and runs all of them on each row in list order,
    // since each line reads columns the earlier ones wrote; PP5Money, for example, needs PP2Money
    // and PP3Money.
    auto bare = [&] {
        QSqlDatabase c = db.connection();
        c.transaction();
        QList<std::shared_ptr<QSqlQuery>> statements;
        for (const QString& set : lines) {
            auto q = std::make_shared<QSqlQuery>(c);
            q->prepare(QStringLiteral("UPDATE TPlusCharge SET ") + set + QStringLiteral(" WHERE PcID = ?"));
            statements << q;
        }
        for (qint64 id : std::as_const(ids)) {
            for (auto& q : statements) {
                q->addBindValue(id);
                q->exec();
            }
        }
        c.commit();
    };
    // A warm run, as for the calculator.
    bare();
    const double baseline = medianMicros(7, bare);
    const double bare11 = db.scalar(QStringLiteral("SELECT PP11Money FROM TPlusCharge ORDER BY PcID")).toDouble();
    // Both ways must give the same line (11) for the first item; a difference is printed but does
    // not change the exit code.
    if (std::abs(bare11 - computed11) > 1e-6)
        std::printf("the two ways disagree: %.4f and %.4f\n", computed11, bare11);

    report(QStringLiteral("recalculate the build-up of every item (median)"), recalc / 1000.0, QStringLiteral("ms"));
    report(QStringLiteral("the bare updates, one transaction (median)"), baseline / 1000.0, QStringLiteral("ms"));
    report(QStringLiteral("per item"), recalc / items, QStringLiteral("us"));
    // The calculator is allowed at most twice the time of the bare updates.
    ratio(QStringLiteral("recalculate / bare updates"), recalc, baseline, 2.0);
    // Closes the benchmark's connection before its database is dropped on the server.
    made.reset();
    if (!pg.isEmpty()) {
        Database admin(ConnectionInfo::postgres(pg));
        admin.open();
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + kPgDatabase + QStringLiteral(" WITH (FORCE)"));
    }
    return 0;
}
