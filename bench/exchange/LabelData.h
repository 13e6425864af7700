#pragma once
// The data of the exchange benchmarks: an account set with its seed (grid 25, the labels,
// has twenty columns: nine texts, three dates, six numbers, two memos) and a label table of
// the requested size, filled directly through SQLite.

#include "bench/BenchSupport.h"
#include "kernel/db/AccountSet.h"
#include "kernel/db/Database.h"
#include "kernel/db/Schema.h"

#include <QDate>
#include <QProcess>
#include <QString>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace lumeno::bench {

constexpr int kLabelGrid = 25;

// Processor time of this process, in microseconds: on a machine shared with other work it
// moves far less than the wall clock.
inline double cpuMicros()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

struct Timing {
    double wall = 0; // microseconds, medians
    double cpu = 0;
};

// Runs each function `runs` times, alternating between them so that a change in the
// machine's load touches all alike; the medians of wall and processor time of each.
inline std::vector<Timing> alternate(int runs, const std::vector<std::function<void()>>& fns)
{
    std::vector<std::vector<double>> walls(fns.size()), cpus(fns.size());
    for (int r = 0; r < runs; ++r) {
        for (size_t i = 0; i < fns.size(); ++i) {
            const double c0 = cpuMicros();
            walls[i].push_back(medianMicros(1, fns[i]));
            cpus[i].push_back(cpuMicros() - c0);
        }
    }
    std::vector<Timing> out;
    for (size_t i = 0; i < fns.size(); ++i) {
        std::sort(walls[i].begin(), walls[i].end());
        std::sort(cpus[i].begin(), cpus[i].end());
        out.push_back({walls[i][walls[i].size() / 2], cpus[i][cpus[i].size() / 2]});
    }
    return out;
}

inline void createAccountSet(const QString& file)
{
    db::Database db(db::ConnectionInfo::sqlite(file), &db::Schema::account());
    db.open(db::Database::OpenMode::Create);
    db::AccountSet::createAccountSet(db);
}

inline void fillLabels(const QString& file, int rows)
{
    sqlite3* db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "DELETE FROM TLabel; BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
        "INSERT INTO TLabel (LbText01, LbText02, LbText03, LbText04, LbText05, LbText06, LbText07, LbText08, LbText09, "
        "LbDate01, LbDate02, LbDate03, LbNumber01, LbNumber02, LbNumber03, LbNumber04, LbNumber05, LbNumber06, LbMemo01, "
        "LbMemo02) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        -1, &st, nullptr);
    static const char* depts[] = {"生产部", "销售部", "财务部", "技术部", "仓储部"};
    static const char* units[] = {"台", "套", "件", "个", "箱"};
    char text[9][96];
    char dates[3][16];
    char memo[2][160];
    const QDate base(2020, 1, 1);
    for (int i = 1; i <= rows; ++i) {
        std::snprintf(text[0], sizeof text[0], "L%07d", i);
        std::snprintf(text[1], sizeof text[1], "不锈钢配电箱 %d 型", i % 997);
        std::snprintf(text[2], sizeof text[2], "%s", depts[i % 5]);
        std::snprintf(text[3], sizeof text[3], "%dx%dx%d", 400 + i % 7 * 100, 500 + i % 5 * 100, 200 + i % 3 * 50);
        std::snprintf(text[4], sizeof text[4], "PZ%d", 30 + i % 40);
        std::snprintf(text[5], sizeof text[5], "%s", units[i % 5]);
        std::snprintf(text[6], sizeof text[6], "客户%05d", i % 20000);
        std::snprintf(text[7], sizeof text[7], "B%012d", i * 7);
        std::snprintf(text[8], sizeof text[8], "华东区-%d", i % 13);
        for (int d = 0; d < 3; ++d)
            std::snprintf(
                dates[d], sizeof dates[d], "%s", base.addDays((i * (d + 1)) % 2000).toString(Qt::ISODate).toLatin1().constData());
        std::snprintf(memo[0], sizeof memo[0], "第 %d 批，按合同约定交货，含运输及安装调试。", i % 50);
        std::snprintf(memo[1], sizeof memo[1], "Remark %d: checked and packed", i);
        for (int c = 0; c < 9; ++c)
            sqlite3_bind_text(st, c + 1, text[c], -1, SQLITE_TRANSIENT);
        for (int d = 0; d < 3; ++d)
            sqlite3_bind_text(st, 10 + d, dates[d], -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(st, 13, 100.0 + i % 500);
        sqlite3_bind_double(st, 14, (i % 1000) * 0.25);
        sqlite3_bind_double(st, 15, i * 1.5);
        sqlite3_bind_int(st, 16, i % 100);
        sqlite3_bind_double(st, 17, 0.13);
        sqlite3_bind_double(st, 18, (i % 37) * 12.345);
        sqlite3_bind_text(st, 19, memo[0], -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 20, memo[1], -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Runs Debian's python with an inline script and the given arguments; returns the last line
// it prints (the script prints its own timing), or an empty text when it failed.
inline QString runPython(const QString& script, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return {};
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.last();
}

} // namespace lumeno::bench
