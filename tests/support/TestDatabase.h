#pragma once
// A fresh database for one test: a SQLite file in a temporary folder, or, when the test runs
// on PostgreSQL (LUMENO_TEST_ENGINE=postgresql), a new database on the server LUMENO_TEST_PG
// names, dropped again when the test is done.

#include "kernel/db/Database.h"

#include <QTemporaryDir>

#include <memory>

namespace lumeno::test {

class TestDatabase {
public:
    enum class Content { Empty, Schema, AccountSet };

    explicit TestDatabase(Content content = Content::AccountSet);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    db::Database& db() { return *m_db; }
    db::Engine engine() const { return m_info.engine; }
    const db::ConnectionInfo& info() const { return m_info; }
    // Another connection to the same database, as a second workstation would have.
    std::unique_ptr<db::Database> openAnother() const;
    QString folder() const { return m_dir.path(); }

    static bool onPostgres();
    // The server of the PostgreSQL runs (its maintenance database).
    static db::ConnectionInfo serverInfo();

private:
    QTemporaryDir m_dir;
    db::ConnectionInfo m_info;
    std::unique_ptr<db::Database> m_db;
};

} // namespace lumeno::test
