#pragma once
// The SQL console of the administrator: any statement run as typed (running it is what the
// console is for, for the holder of its right) on a connection of its own, so that a
// transaction begun there never holds the program's; each statement run is written to the
// operation log with its text, whether it succeeds or fails. Each statement is bounded in time
// (a runaway recursive query is ended with a message and the console stays usable), and the
// operation log cannot be changed from the console (on SQLite an authorizer on the console's
// connection refuses it). Also the table and field lists and the library of example statements
// (TStatement).
//
// The log row of a statement never waits for the console's own transaction: outside a
// transaction it is written on the console's connection before the statement runs; inside one
// it is written in that transaction (it is committed with what the statement did), and rows a
// rollback took away are written again once the transaction has ended. A query's rows are read
// as they are shown, a packet at a time, each packet bounded by the same time limit.

#include "kernel/db/RecordSet.h"
#include "kernel/session/Session.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QList>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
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

class SqlConsole;

// The rows of the last query, read from the engine a packet at a time as the view asks for
// them (never all of them first).
class ConsoleRows : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kPacket = 256;

    explicit ConsoleRows(SqlConsole& console) : m_console(console) { }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent = {}) const override;
    void fetchMore(const QModelIndex& parent = {}) override;

    bool isComplete() const { return !m_pending; }
    // What ended the reading early (the time limit, an error of the engine); empty otherwise.
    QString problem() const { return m_problem; }
    // "查询完成，共 N 行。" once every row is read, else how many are read so far.
    QString summary() const;

Q_SIGNALS:
    void packetRead(); // after each packet (also one that ended the reading)

private:
    friend class SqlConsole;
    void start(QSqlQuery&& query); // a query just run, before its first row
    void reset(); // the rows dropped and the engine's statement finished

    SqlConsole& m_console;
    QSqlQuery m_query;
    QSqlRecord m_header;
    QList<QVariantList> m_rows;
    bool m_pending = false; // more rows may follow
    QString m_problem;
};

class SqlConsole {
public:
    SqlConsole(db::Database& db, const Session& session);
    ~SqlConsole();

    struct Result {
        enum class Kind { Rows, Changed, Failed };
        Kind kind = Kind::Failed;
        int rows = 0; // rows read so far (a query) or changed (any other statement)
        QString message;
    };
    // Runs the statement on the console's own connection; a query's rows are in rows().
    Result run(const QString& statement);
    ConsoleRows& rows() { return *m_rows; }
    void clear(); // "清空": the result is dropped

    // Whether a transaction begun in the console is open, as the engine says after the last
    // statement (Failed: a statement in it failed on PostgreSQL, which then takes only ROLLBACK).
    enum class Transaction { None, Open, Failed };
    Transaction transaction() const { return m_transaction; }
    // The words of the page's status line while one is open; empty otherwise.
    QString transactionText() const;

    // The time one statement may run before it is ended (kDefaultConsoleLimit unless changed).
    std::chrono::milliseconds limit() const { return m_limit; }
    void setLimit(std::chrono::milliseconds limit);

    // The field names of a table the grid configuration names; empty with *problem set to
    // "当前表为虚拟表名…" when the account set has no such table.
    QStringList fieldsOf(const QString& table, QString* problem = nullptr) const;

    db::Database& connection() { return *m_own; }

    struct Guard; // what the SQLite handlers of the console's connection share with it

private:
    friend class ConsoleRows;
    struct LogRow {
        QDateTime date;
        QString statement;
        QVariant id; // LogID, once written in the console's transaction
    };
    QString limitText() const;
    QString failure(const QSqlError& error) const;
    void arm();
    void disarm();
    Transaction probe();
    bool canWriteInside() const;
    void writeOutside(const LogRow& row); // throws DbError
    bool writeInside(LogRow& row);
    void flushInside();
    void transactionEnded();

    db::Database& m_db;
    const Session& m_session;
    std::unique_ptr<db::Database> m_own;
    std::unique_ptr<ConsoleRows> m_rows;
    std::chrono::milliseconds m_limit = kDefaultConsoleLimit;
    std::unique_ptr<Guard> m_guard;
    Transaction m_transaction = Transaction::None;
    QList<LogRow> m_inTransaction; // written in the open transaction
    QList<LogRow> m_unwritten; // waiting until the transaction can take them, or has ended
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
