#pragma once
// "Column contains the typed text" for every search of the program, served by a text index:
// SQLite keeps an FTS5 table with the trigram tokenizer beside each table with searched
// columns, PostgreSQL a pg_trgm GIN index on each of them. Which columns are searched is the
// schema description's `search` flag; what a search finds is exactly what LIKE '%text%'
// finds, case and escaping rules included.

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace lumeno::db {

class Database;
class Schema;
class SqlDialect;
struct Table;

// A condition for a WHERE clause with the values its placeholders take, in order.
struct TextCondition {
    QString sql;
    QVariantList values;
    // Read a page at a time (Reading::FirstPage, SQLite): the text is held by so many rows
    // that the statement finds its first page sooner by walking its order than through the
    // text index, and the condition leaves the index aside.
    bool common = false;
};

class TextSearch {
public:
    // The longest text a search takes: both engines refuse much longer patterns with a raw
    // engine text, so it is refused before the statement on both alike.
    static constexpr int kMaxLength = 10000;
    static constexpr const char* kTooLong = "查询内容太长：最多只能输入 10000 个字，请缩短后再查询。";
    // What an administrator is told at login when the server cannot index the searches.
    static constexpr const char* kSlowNotice = "数据库服务器没有安装 pg_trgm 扩展，模糊查询无法使用索引，数据多时查询会较慢。"
                                               "请数据库管理员在此账套的数据库中执行 CREATE EXTENSION pg_trgm; 后重新登录。";

    // How the statement that holds the condition reads the table.
    enum class Reading {
        All, // every row it finds (or sorts them first)
        // In the order of an index, stopping after a page: a text that very many rows hold is
        // found sooner by walking that order than by collecting every row the text index names,
        // so the condition asks the text index first how common the text is.
        FirstPage,
    };

    // "Any of `columns` of `table` (read through `alias`, the table's own name when empty)
    // contains `text`". Columns of the description that are not flagged as searched, and texts
    // too short for the index, get the plain LIKE condition. Throws DbError(kTooLong) when the
    // text is longer than kMaxLength, and DbError when the table or a column is not described.
    static TextCondition contains(const Database& db, const QString& table, const QString& alias, const QStringList& columns,
        const QString& text, Reading reading = Reading::All);
    static TextCondition contains(const Database& db, const QString& table, const QString& alias, const QString& column,
        const QString& text, Reading reading = Reading::All)
    {
        return contains(db, table, alias, QStringList{column}, text, reading);
    }
    // A FirstPage reading of a table of n rows leaves the text index aside for a text that at
    // least max(kCommonFloor, sqrt(kCommonPage * n)) rows hold: the walk in order then reaches a
    // page after about kCommonPage * n / matches rows, no more than the rows the index names.
    static constexpr int kCommonFloor = 2000;
    static constexpr int kCommonPage = 50;
    // Throws DbError(kTooLong) when the text cannot be searched for.
    static void checkLength(const QString& text);

    // The columns of a table flagged as searched, in the order the description gives them.
    static QStringList searchedColumns(const Table& table);
    // The FTS5 table that indexes a table on SQLite.
    static QString indexTable(const QString& table);
    // True for the names of those tables and of the tables the engine keeps for them.
    static bool isIndexTable(const QString& name);

    // The index statements of the tables of the description for an empty account set
    // (SQLite: the FTS5 tables and their triggers; PostgreSQL: the GIN indexes, which need the
    // extension first, see install).
    static QStringList createStatements(const SqlDialect& dialect, const Schema& schema);

    // Makes the indexes of a new account set, whose tables are empty (on PostgreSQL as far as
    // the server allows, see install). Throws DbError when the engine refuses on SQLite.
    static void create(Database& db, const Schema& schema);

    enum class State { Indexed, WithoutIndex };
    // Makes what the description asks for and the database lacks: an account set of an earlier
    // version, or a search flag added since, gets its indexes built from the rows it holds;
    // one that has them all is left as it is after a look at the catalogue. On PostgreSQL the
    // extension is created when the server allows it; WithoutIndex when it does not (the
    // searches then run unindexed, as correct but slower). Never throws: a step the database
    // refuses is logged and the searches fall back to what is there.
    static State install(Database& db);
    // True when the server has what the indexes need (always on SQLite).
    static bool available(Database& db);
    // Removes the text index of one table with its triggers (SQLite; PostgreSQL drops a
    // column's index with the column): what an account set of an earlier version lacked.
    static void dropIndex(Database& db, const QString& table);
    // Rebuilds every SQLite text index from its table (after a repair or a copy of the file
    // that may have renumbered rows); nothing to do on PostgreSQL, whose indexes follow their
    // tables. Throws DbError when the engine refuses.
    static void rebuild(Database& db);
};

} // namespace lumeno::db
