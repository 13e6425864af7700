#pragma once
// The program as a UI test drives it: a home in a temporary folder whose account set the test
// prepares, the shell with every form wired, logged in as Admin. For tests that link wiring.

#include "kernel/db/Database.h"
#include "kernel/db/Schema.h"
#include "kernel/session/AppHome.h"
#include "shell/LoginWindow.h"
#include "shell/MainWindow.h"
#include "shell/Shell.h"
#include "tests/support/ScriptedMessages.h"
#include "wiring/Wiring.h"

#include <QComboBox>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace lumeno::test {

struct LoggedInApp {
    QTemporaryDir dir;
    AppHome home{dir.path()};
    ScriptedMessages messages;
    std::unique_ptr<shell::Shell> shell;

    explicit LoggedInApp(const std::function<void(db::Database&)>& fill, QSize windowSize = QSize(1280, 800))
    {
        home.ensure();
        {
            db::Database db(db::ConnectionInfo::sqlite(home.defaultAccountSet()), &db::Schema::account());
            db.open();
            fill(db);
        }
        shell = std::make_unique<shell::Shell>(home, messages);
        wiring::wireAll(*shell);
        shell->start(0);
        shell->loginWindow()->userCombo()->setCurrentText(QStringLiteral("Admin"));
        if (!shell->loginWindow()->tryLogin())
            qFatal("login failed");
        shell->mainWindow()->resize(windowSize);
    }
    shell::MainWindow* main() const { return shell->mainWindow(); }
    QAction* command(const char* name) const { return main()->commandAction(QLatin1String(name)); }
};

} // namespace lumeno::test
