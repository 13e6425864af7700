#pragma once
// The fence around one evaluation of stored formulas: a time limit that ends a runaway
// statement (a recursive price formula, a sleep) with a message, and read-only access, so that
// a price formula, free SQL for those who may change the settings, can read but never change
// the account set, its settings or what the connection reaches. A formula whose job is to
// write its own row (the items' line formula) gets the time limit and its one table.

#include <QElapsedTimer>
#include <QString>

#include <chrono>
#include <memory>

namespace lumeno::db {
class Database;
class DbError;
class Transaction;
} // namespace lumeno::db

namespace lumeno::quotes::buildup {

class EvaluationBound {
public:
    // PostgreSQL: a savepoint with the transaction read-only and a statement timeout in it,
    // rolled back (and with it both settings) when the bound ends; outside a transaction one
    // is opened for the evaluation and rolled back. SQLite: a progress handler that interrupts
    // the statement after the limit, and an authorizer that refuses writes, schema changes,
    // ATTACH, pragmas, transactions and load_extension while the statement is prepared.
    // One bound may hold many evaluations (every item of a recalculation): setting the
    // authorizer makes SQLite prepare every statement of the connection again, so a bound per
    // row would prepare the same statements again for each row, and on PostgreSQL each bound
    // costs two round trips. A bound inside another of the same kind shares the outer one's
    // settings, with the limit started again for its evaluation; inside one of the other kind
    // it is refused (DbError) rather than weakening either.
    explicit EvaluationBound(db::Database& db);
    // For a statement that writes rows of `updatedTable` from expressions over each row (the
    // line formula of the quote items): the same time limit, but no read-only rule and nothing
    // rolled back, since the writing is the statement's job; it runs inside the caller's
    // transaction (DbError when none is open on PostgreSQL), which keeps or drops what it wrote.
    // PostgreSQL: the statement timeout set for that transaction and put back when the bound
    // ends. SQLite: the progress handler, and an authorizer that lets the statement read and
    // update that table and nothing else (no other table, not even through a trigger).
    EvaluationBound(db::Database& db, const QString& updatedTable);
    ~EvaluationBound();
    EvaluationBound(const EvaluationBound&) = delete;
    EvaluationBound& operator=(const EvaluationBound&) = delete;

    // The reason to give for a statement that failed inside the bound: the limit or the
    // read-only rule in words when one of them ended it, else the database's own words.
    QString reason(const db::DbError& failure) const;
    // Whether the limit or the read-only rule ended the statement.
    bool stopped(const db::DbError& failure) const;

    // The time one evaluation may take (10 seconds unless changed; tests shorten it).
    static std::chrono::milliseconds limit();
    static void setLimit(std::chrono::milliseconds limit);

    struct State; // what the SQLite handlers share with the bound

private:
    db::Database& m_db;
    bool m_savepoint = false;
    bool m_restoreTimeout = false;
    QString m_timeout; // PostgreSQL's statement timeout before an updating bound
    std::unique_ptr<db::Transaction> m_transaction;
    std::unique_ptr<State> m_own; // set for the outermost bound, which installs and removes
    State* m_state = nullptr;
};

} // namespace lumeno::quotes::buildup
