#pragma once
// One open account set (or link database): a SQLite file or a PostgreSQL database behind
// Qt's drivers, with the dialect that goes with it, the schema description it follows,
// and a small pool of reader connections on which record sets fetch their packets.

#include "kernel/db/DbError.h"
#include "kernel/db/SqlDialect.h"

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class QSqlError;

namespace lumeno::db {

class Schema;

struct ConnectionInfo {
    Engine engine = Engine::SQLite;
    QString file; // SQLite
    QString host; // PostgreSQL
    int port = 0; // 0: the server's default
    QString database; // PostgreSQL database name
    QString user;
    QString password;
    QString options; // further libpq options (sslmode=..., connect_timeout=...)

    static ConnectionInfo sqlite(const QString& file);
    // A libpq keyword/value string: "host=... port=... dbname=... user=... password=...".
    static ConnectionInfo postgres(const QString& conninfo);
    // The same server, another database (administration: create and drop databases).
    ConnectionInfo withDatabase(const QString& name) const;
    // What the status bar shows: the file's full path, or PostgreSQL "host" (Data:name).
    QString displayPath() const;
};

class Database;

// A reader connection borrowed from the pool; returned when the lease ends.
class ReaderLease {
public:
    ReaderLease() = default;
    ReaderLease(Database* owner, QString name) : m_owner(owner), m_name(std::move(name)) { }
    ReaderLease(ReaderLease&& other) noexcept;
    ReaderLease& operator=(ReaderLease&& other) noexcept;
    ReaderLease(const ReaderLease&) = delete;
    ReaderLease& operator=(const ReaderLease&) = delete;
    ~ReaderLease();

    bool isValid() const { return m_owner != nullptr; }
    QSqlDatabase connection() const;
    void release();
    // Closes the connection instead of giving it back (it met a break).
    void discard();

private:
    Database* m_owner = nullptr;
    QString m_name;
};

class Database {
public:
    enum class OpenMode { Existing, Create };
    // What a statement that waited in vain for another workstation's write lock reports.
    static constexpr const char* kBusy = "账套正忙：其他工作站正在保存，请稍后再试。";
    // What a statement reports that met a break of the connection to the database server: the
    // connection is open again, but what the statement was to write was not written (or, in a
    // transaction, the whole transaction was rolled back).
    static constexpr const char* kConnectionLost = "与数据库服务器的连接已断开，本次操作没有完成，请重试。";
    // ... and when the server cannot be reached again.
    static constexpr const char* kServerUnreachable
        = "与数据库服务器的连接已断开，暂时无法重新连接。请检查网络和数据库服务器，稍后再试。";

    explicit Database(ConnectionInfo info, const Schema* schema = nullptr);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens the connection; throws DbError with a message a user can act on.
    void open(OpenMode mode = OpenMode::Existing);
    void close();
    bool isOpen() const;

    Engine engine() const { return m_info.engine; }
    const SqlDialect& dialect() const { return SqlDialect::of(m_info.engine); }
    const ConnectionInfo& info() const { return m_info; }
    QSqlDatabase connection() const;

    // The description this database follows (account set or link database); may be null.
    const Schema* schema() const { return m_schema; }
    void setSchema(const Schema* schema) { m_schema = schema; }

    // Runs one statement with bound values; returns the number of rows it touched.
    int exec(const QString& sql, const QVariantList& values = {});
    // First column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString& sql, const QVariantList& values = {});
    // Inserts one row with bound values and returns the new identity (if the table has one).
    QVariant insert(const QString& table, const QVariantMap& values);

    // Live structure, for checks: table names and column names as the engine reports them.
    QStringList tableNames() const;
    QStringList columnNames(const QString& table) const;
    // Adds the described tables, columns and indexes that the database lacks (an account set
    // made by an earlier version; the login does it); returns "table", "table.column" or the
    // index name of each added. Adds nothing it cannot.
    QStringList addMissingColumns();
    QStringList indexNames() const;
    // Whether an index of that name (any case) is in the account set: one bound lookup.
    bool hasIndex(const QString& name) const;

    bool inTransaction() const { return m_transactionDepth > 0; }

    ReaderLease acquireReader();

    // Whether an error says that the connection to the server is gone (the server stopped or
    // restarted, the network dropped it).
    static bool isConnectionLost(const QSqlError& error);
    // After a break, outside a transaction: the connection is opened again, set up as at open,
    // and the idle readers are let go. False (and the connection left closed) when the server
    // cannot be reached; the next statement tries again.
    bool reconnect();
    // Counts the reconnections: a statement prepared before the last one is prepared again.
    int connectionGeneration() const { return m_generation; }
    // Before a statement on the main connection: the connection a break left closed is opened
    // again (outside a transaction); throws DbError with kServerUnreachable when it cannot be.
    void ensureConnected();
    // A statement on the main connection met a break: reconnects when outside a transaction,
    // and returns the DbError to throw when the statement is not to be repeated.
    DbError connectionBroken(const QString& statement);
    // False while a break has left the connection closed.
    bool isConnected() const { return isOpen() && !m_broken; }

private:
    friend class Transaction;
    friend class ReaderLease;
    void beginTransaction();
    void commitTransaction();
    void rollbackTransaction();
    void releaseReader(const QString& name);
    void dropIdleReaders();
    void configure(QSqlDatabase& db) const;
    void afterOpen(QSqlDatabase& db);

    ConnectionInfo m_info;
    const Schema* m_schema = nullptr;
    QString m_baseName;
    QString m_name; // of the main connection; changes when it is opened again after a break
    int m_transactionDepth = 0;
    bool m_rollbackOnly = false;
    bool m_opened = false; // open() succeeded and close() was not called
    bool m_broken = false; // the connection met a break and is not open again yet
    int m_generation = 0;
    QStringList m_idleReaders;
    int m_readerSeq = 0;
};

// Begins a transaction (or joins the one in progress); rolls back unless committed.
// A nested scope that is left without commit marks the whole transaction for rollback.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Database& m_db;
    bool m_done = false;
};

} // namespace lumeno::db
