#pragma once
// Small helpers for the benchmarks: repeated timing with the median, resident memory.

#include <QString>

#include <functional>

namespace lumeno::bench {

// Runs fn `runs` times and returns the median wall time in microseconds.
double medianMicros(int runs, const std::function<void()>& fn);
// Resident set and its peak, in MiB, from /proc/self/status.
double residentMiB();
double peakResidentMiB();
void report(const QString& name, double value, const QString& unit);
void ratio(const QString& name, double measured, double baseline, double target);

} // namespace lumeno::bench
