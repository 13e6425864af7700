#pragma once
// The first-use welcome of a new account set: what to set up first, each step a command of the
// main window. It shows while the company is still the shipped placeholder (or has no name)
// and the account set's setting "显示首次使用向导" is on; dismissing it turns the setting off.

#include <QList>
#include <QString>

namespace lumeno::db {
class Database;
}

namespace lumeno::shell {

struct WelcomeStep {
    QString caption; // the link's text
    QString explanation;
    QString command; // the object name of the main command it runs
};

const QList<WelcomeStep>& welcomeSteps();

// False also when the account set cannot be read (the welcome is never in the way).
bool welcomeWanted(db::Database& db);
// Turns the setting off; false when it could not be written.
bool dismissWelcome(db::Database& db);

} // namespace lumeno::shell
