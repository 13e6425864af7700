#pragma once
// The administration commands, callable from the command line front and from tests.

#include <QStringList>
#include <QTextStream>

namespace lumeno::admin {

// Runs one command line (without the program name); writes to out and err; returns the exit
// code: 0 done, 1 failed or differences found, 2 bad usage.
int run(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace lumeno::admin
