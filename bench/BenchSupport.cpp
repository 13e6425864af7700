/*
 * Timing and reporting helpers for the benchmarks. medianMicros times a callable on the steady
 * clock and returns the middle sorted sample. Both memory readers go through statusMiB, which
 * scans /proc/self/status. report and ratio print fixed-width lines so that every benchmark's
 * output lines up.
 */
#include "bench/BenchSupport.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace lumeno::bench {

double medianMicros(int runs, const std::function<void()>& fn)
{
    std::vector<double> times;
    times.reserve(runs);
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        fn();
        const auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    std::sort(times.begin(), times.end());
    // With an even count the upper of the two middle samples is taken, e.g. four runs give
    // times[2]; runs must be at least one.
    return times[times.size() / 2];
}

static double statusMiB(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray wanted(key);
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(wanted)) {
            // simplified() collapses the padding, so "VmRSS:   20480 kB" splits into three parts
            // and 20480 kB becomes 20.0 MiB.
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() >= 2)
                return parts[1].toDouble() / 1024.0;
        }
    }
    return -1;
}

double residentMiB()
{
    return statusMiB("VmRSS:");
}

double peakResidentMiB()
{
    return statusMiB("VmHWM:");
}

void report(const QString& name, double value, const QString& unit)
{
    std::printf("%-55s %12.1f %s\n", qPrintable(name), value, qPrintable(unit));
}

void ratio(const QString& name, double measured, double baseline, double target)
{
    const double r = baseline > 0 ? measured / baseline : 0;
    std::printf("%-55s %12.2fx  (target <= %.1fx: %s)\n", qPrintable(name), r, target, r <= target ? "met" : "NOT met");
}

} // namespace lumeno::bench
