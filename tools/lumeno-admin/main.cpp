// lumeno-admin: the administrators' command line front on the program's own kernel.

#include "quotes/buildup/model/BuildUpPrint.h"
#include "tools/lumeno-admin/AdminCommands.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char* argv[])
{
    // Printing lays out text with the fonts of the GUI library, which needs no screen offscreen.
    std::unique_ptr<QCoreApplication> app;
    if (argc > 1 && std::strcmp(argv[1], "print") == 0) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    // Prints of the cost build-up carry how each amount came about, as in the program.
    lumeno::quotes::buildup::registerBuildUpPrinting();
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
