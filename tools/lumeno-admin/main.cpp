// lumeno-admin: the administrators' command line front on the program's own kernel.

#include "tools/lumeno-admin/AdminCommands.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lumeno"));
    QCoreApplication::setOrganizationName(QStringLiteral("lumeno"));
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    QTextStream out(stdout);
    QTextStream err(stderr);
    const int rc = lumeno::admin::run(args, out, err);
    out.flush();
    err.flush();
    return rc;
}
