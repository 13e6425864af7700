#pragma once
// What a form receives from the shell: the session, the account set, the message service,
// the logged authority check and the window that owns it. No globals, no singletons.

#include "kernel/db/Database.h"
#include "kernel/session/Messages.h"
#include "kernel/session/Session.h"

#include <QString>

#include <functional>

class QWidget;

namespace lumeno::shell {

class DataModule;
class LinkStore;

struct AppContext {
    Session& session;
    Messages& messages;
    LinkStore& links;
    DataModule& data;
    // The logged check of a command: true when refused (the denial has been shown then).
    std::function<bool(const QString& code)> noAuthority;
    // The silent check (no message, no log): for buttons, columns and visible rows.
    std::function<bool(const QString& code)> silentNoAuthority;
    QWidget* mainWindow = nullptr;

    db::Database& db() const;
};

} // namespace lumeno::shell
