#pragma once
// What the kernel's own windows need from the program: the account set, the session, the
// message service and the logged authority check (true: refused).

#include <QString>

#include <functional>

namespace lumeno {
class Messages;
struct Session;
namespace db {
class Database;
}
} // namespace lumeno

namespace lumeno::windows {

struct WindowContext {
    db::Database& db;
    Session& session;
    Messages& messages;
    std::function<bool(const QString& code, bool logged)> noAuthority;

    bool refused(const QString& code, bool logged = true) const { return noAuthority && noAuthority(code, logged); }
};

} // namespace lumeno::windows
