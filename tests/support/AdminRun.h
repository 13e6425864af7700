#pragma once
// lumeno-admin run in the test's own process, with what it printed, and the arguments that
// name a test's account set on the engine under test.

#include "tests/support/TestDatabase.h"
#include "tools/lumeno-admin/AdminCommands.h"

#include <QStringList>
#include <QTextStream>

namespace lumeno::test {

struct AdminResult {
    int code;
    QString out;
    QString err;
};

inline AdminResult runAdmin(const QStringList& args)
{
    QString out, err;
    QTextStream o(&out), e(&err);
    const int code = lumeno::admin::run(args, o, e);
    o.flush();
    e.flush();
    return {code, out, err};
}

// "--sqlite FILE" or "--pg CONNINFO" for the account set of `t`.
inline QStringList accountSetArgs(const TestDatabase& t)
{
    if (TestDatabase::onPostgres())
        return {QStringLiteral("--pg"),
            QStringLiteral("%1 dbname=%2").arg(qEnvironmentVariable("LUMENO_TEST_PG"), t.info().database)};
    return {QStringLiteral("--sqlite"), t.info().file};
}

} // namespace lumeno::test
