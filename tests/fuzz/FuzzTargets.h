#pragma once
// The entry points the fuzzers drive and the test suite replays: one input through the xlsx
// reader, the report expression parser and evaluator, or the report template parser. An
// input the code refuses with its own error is fine; anything else (a crash, a sanitizer
// report, an exception of another kind) is a finding.

#include <QByteArray>
#include <QStringList>

namespace lumeno::fuzz {

QStringList targets();
// Runs one input through `target`; false for an unknown target.
bool runOne(const QString& target, const QByteArray& data);

} // namespace lumeno::fuzz
