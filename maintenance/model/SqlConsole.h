#pragma once
// The SQL console of the administrator: any statement run as typed (running it is what the
// console is for, for the holder of its right) on a connection of its own, so that a
// transaction begun there never holds the program's; each statement run is written to the
// operation log with its text. Each statement is bounded in time (a runaway recursive query is
// ended with a message and the console stays usable), and the operation log cannot be changed
// from the console (on SQLite an authorizer on the console's connection refuses it). Also the
// table and field lists and the library of example statements (TStatement).

#include "kernel/db/RecordSet.h"
#include "kernel/session/Session.h"

#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

namespace lumeno::db {
class Database;
}

namespace lumeno::maintenance {

inline constexpr const char* kConsoleRight = "S01M05F";
inline constexpr const char* kVirtualTable = "当前表为虚拟表名，并不存在，所以无法加载字段名。";
inline constexpr std::chrono::seconds kDefaultConsoleLimit{60};

class SqlConsole {
public:
    SqlConsole(db::Database& db, const Session& session);
    ~SqlConsole();

    struct Result {
        enum class Kind { Rows, Changed, Failed };
        Kind kind = Kind::Failed;
        int rows = 0; // rows read (a query, as far as read) or changed (any other statement)
        QString message;
    };
    // Runs the statement on the console's own connection; a query's rows are in query().
    Result run(const QString& statement);
    // The last query run (empty before).
    QSqlQuery& query() { return m_query; }
    void clear(); // "清空": the result is dropped

    // The time one statement may run before it is ended (kDefaultConsoleLimit unless changed).
    std::chrono::milliseconds limit() const { return m_limit; }
    void setLimit(std::chrono::milliseconds limit);

    // The field names of a table the grid configuration names; empty with *problem set to
    // "当前表为虚拟表名…" when the account set has no such table.
    QStringList fieldsOf(const QString& table, QString* problem = nullptr) const;

    db::Database& connection() { return *m_own; }

    struct Guard; // what the SQLite handlers of the console's connection share with it

private:
    QString limitText() const;

    db::Database& m_db;
    const Session& m_session;
    std::unique_ptr<db::Database> m_own;
    QSqlQuery m_query;
    std::chrono::milliseconds m_limit = kDefaultConsoleLimit;
    std::unique_ptr<Guard> m_guard;
};

// The library of example statements: browse and edit states, New, Edit, Copy, Delete, Save.
class StatementLibrary {
public:
    explicit StatementLibrary(db::Database& db);
    db::RecordSet& rows() { return m_rows; }
    bool isEditing() const { return m_editing; }
    int current() const { return m_current; }
    void setCurrent(int row);
    void open();
    bool newStatement();
    bool edit();
    bool copy(); // a new statement with the current one's title, content and remark
    bool remove(); // in edit, after the caller asked
    void save(); // throws DbError (the library stays in edit)
    void cancel();
    QString content() const; // SmContent of the current statement

private:
    db::RecordSet m_rows;
    bool m_editing = false;
    int m_current = -1;
};

} // namespace lumeno::maintenance
