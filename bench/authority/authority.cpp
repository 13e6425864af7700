// Logged authority checks on a SQLite account set: 10,000 checks, each a rights query and a
// log insert, against the same two statements prepared once and run bare through QSqlQuery in
// the same process; the runs alternate and the medians are compared. Silent checks likewise.
// Usage: bench_authority [checks]   (default 10,000)

#include "bench/BenchSupport.h"
#include "kernel/authority/AuthorityCheck.h"
#include "kernel/authority/AuthorityCodes.h"
#include "kernel/db/AccountSet.h"
#include "kernel/db/Database.h"
#include "kernel/db/Schema.h"
#include "kernel/session/Session.h"
#include "tests/support/ScriptedMessages.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace lumeno;
using namespace lumeno::bench;

namespace {

// A right is granted when a row for the code has Authoritied above 1 under either the operator's
// own code or his role's code, so the role alone is enough for the seeded administrator.
const QString kSelect
    = QStringLiteral("SELECT 1 FROM DicAuthoritys WHERE AuthorityCode = ? AND Authoritied > 1 AND UserCode IN (?, ?)");
// Writes one log row per granted check, holding the operator's code, name and department and the
// authority code checked.
const QString kInsert
    = QStringLiteral("INSERT INTO SysLog (LogDate, LogOCode, LogOName, LogODept, LogACode) VALUES (?, ?, ?, ?, ?)");

double micros(const std::function<void()>& fn)
{
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

// Takes the vector by value, so sorting leaves the caller's samples as they were; with an even
// count the upper middle sample is taken.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // std::atoi turns a non-numeric argument into 0 checks per run.
    const int checks = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int rounds = 5;

    QTemporaryDir dir;
    // The account set is created afresh in a temporary directory on each start.
    db::Database db(db::ConnectionInfo::sqlite(dir.filePath(QStringLiteral("bench.db"))), &db::Schema::account());
    db.open(db::Database::OpenMode::Create);
    db::AccountSet::createAccountSet(db);

    // The seeded administrator: no rows of his own, every right through his role.
    Session session;
    session.CurOperatorCode = QStringLiteral("0001");
    session.CurOperatorName = QStringLiteral("Admin");
    session.CurOperatorDept = QStringLiteral("总经理室");
    session.CurRoleCode = QStringLiteral("R001");
    test::ScriptedMessages messages; // records what a refusal would show
    // This is the kernel check under test; the scripted message service keeps what a refusal would
    // show instead of showing it, and the count of those messages is printed.
    authority::AuthorityCheck check(db, session, messages);

    QStringList codes;
    // Every authority code is converted once, so the timed loops below only index the list.
    for (std::string_view c : authority::kAuthorityCodes)
        codes << QString::fromLatin1(c.data(), qsizetype(c.size()));

    QSqlQuery select(db.connection());
    QSqlQuery insert(db.connection());
    // The bare statements are prepared once, outside the timed loops; forward-only means the
    // result rows are not kept for scrolling back.
    select.setForwardOnly(true);
    if (!select.prepare(kSelect) || !insert.prepare(kInsert)) {
        std::printf("cannot prepare the bare statements\n");
        return 1;
    }
    // Mirrors one check: a grant is the existence of a matching row, and when logged is set a
    // granted check also inserts its log row.
    const auto bareCheck = [&](const QString& code, bool logged) {
        select.bindValue(0, code);
        select.bindValue(1, session.CurOperatorCode);
        select.bindValue(2, session.CurRoleCode);
        select.exec();
        const bool granted = select.next();
        // finish releases the active result, so the next exec of the same prepared select starts
        // clean.
        select.finish();
        if (granted && logged) {
            // The current time, cut to whole seconds and written in the database's date-time
            // format.
            insert.bindValue(0,
                QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch()).toString(QLatin1String(db::kDateTimeFormat)));
            insert.bindValue(1, session.CurOperatorCode);
            insert.bindValue(2, session.CurOperatorName);
            insert.bindValue(3, session.CurOperatorDept);
            insert.bindValue(4, code);
            insert.exec();
        }
        return granted;
    };

    int refused = 0;
    std::vector<double> kernelLogged, bareLogged, kernelSilent, bareSilent;
    // The four kinds run in turn each round, so a change in the machine's load touches all alike;
    // the median of each kind's five samples is kept.
    for (int r = 0; r < rounds; ++r) {
        // NoAuthority returns true on a refusal, so refused counts refusals; check i uses codes[i
        // % n], cycling through every code.
        kernelLogged.push_back(micros([&] {
            for (int i = 0; i < checks; ++i)
                refused += check.NoAuthority(codes[i % codes.size()], true);
        }));
        bareLogged.push_back(micros([&] {
            for (int i = 0; i < checks; ++i)
                refused += !bareCheck(codes[i % codes.size()], true);
        }));
        kernelSilent.push_back(micros([&] {
            for (int i = 0; i < checks; ++i)
                refused += check.NoAuthority(codes[i % codes.size()], false);
        }));
        bareSilent.push_back(micros([&] {
            for (int i = 0; i < checks; ++i)
                refused += !bareCheck(codes[i % codes.size()], false);
        }));
    }
    const int logRows = db.scalar(QStringLiteral("SELECT count(*) FROM SysLog")).toInt();

    std::printf("%d checks per run, %d rounds, median of each; %d refused, %d messages, %d log rows\n", checks, rounds, refused,
        int(messages.shown().size()), logRows);
    const double kl = median(kernelLogged), bl = median(bareLogged), ks = median(kernelSilent), bs = median(bareSilent);
    report(QStringLiteral("NoAuthority logged (select + log insert), per run"), kl / 1000.0, QStringLiteral("ms"));
    report(QStringLiteral("bare prepared select + insert, per run"), bl / 1000.0, QStringLiteral("ms"));
    report(QStringLiteral("NoAuthority logged, per check"), kl / checks, QStringLiteral("us"));
    report(QStringLiteral("bare select + insert, per check"), bl / checks, QStringLiteral("us"));
    ratio(QStringLiteral("logged check / bare statements"), kl, bl, 1.5);
    report(QStringLiteral("NoAuthority silent, per check"), ks / checks, QStringLiteral("us"));
    report(QStringLiteral("bare prepared select, per check"), bs / checks, QStringLiteral("us"));
    ratio(QStringLiteral("silent check / bare select"), ks, bs, 1.5);
    // Succeeds only if nothing was refused and each logged run wrote one row per check: there are
    // two logged runs a round, so 5 rounds of 10,000 checks must give 100,000 rows.
    return refused == 0 && logRows == 2 * rounds * checks ? 0 : 1;
}
