#include "kernel/db/TextSearch.h"

#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Schema.h"
#include "kernel/db/SqlDialect.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>

namespace lumeno::db {

namespace {

const QString kPrefix = QStringLiteral("fts_");

const Schema& schemaOf(const Database& db)
{
    return db.schema() ? *db.schema() : Schema::account();
}

// The trigram tokenizer indexes runs of three characters (code points): a shorter text has
// nothing to look up and is matched by the plain statement.
constexpr int kTrigram = 3;

bool indexable(const QString& text)
{
    return text.toUcs4().size() >= kTrigram;
}

// The key the index rows carry: the identity, else the rowid every SQLite table without one has.
QString rowKey(const Table& table)
{
    return table.identity() ? table.identity()->name : QStringLiteral("rowid");
}

// The index only narrows the rows, the LIKE decides: a phrase of the text's first characters is
// as good a filter for any real text, and keeps the phrase match cheap on a long text of one
// repeated character (the engine tries every place its first trigram occurs).
constexpr int kPhraseChars = 32;

// An FTS5 phrase restricted to the given columns: the text is one string token of the query
// language (double quotes doubled), so nothing typed is read as an operator.
QString phraseQuery(const QStringList& columns, const QString& text)
{
    const QList<uint> points = text.toUcs4();
    QString phrase = points.size() > kPhraseChars
        ? QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), kPhraseChars)
        : text;
    phrase.replace(u'"', QStringLiteral("\"\""));
    return u'{' + columns.join(u' ') + QStringLiteral("} : \"") + phrase + u'"';
}

struct TableIndex {
    QString name; // fts_<table>
    QStringList statements; // the virtual table, then its three triggers
    QStringList triggers;
};

TableIndex sqliteIndex(const Table& table, const QStringList& columns)
{
    TableIndex ix;
    ix.name = TextSearch::indexTable(table.name);
    const QString key = rowKey(table);
    const QString list = columns.join(QStringLiteral(", "));
    auto prefixed = [&columns](const char* row) {
        QStringList out;
        for (const QString& c : columns)
            out << QLatin1String(row) + u'.' + c;
        return out.join(QStringLiteral(", "));
    };
    QString create = QStringLiteral("CREATE VIRTUAL TABLE ") + ix.name + QStringLiteral(" USING fts5(") + list
        + QStringLiteral(", content='") + table.name + u'\'';
    if (table.identity())
        create += QStringLiteral(", content_rowid='") + key + u'\'';
    create += QStringLiteral(", tokenize='trigram')");
    const QString insertNew = QStringLiteral("INSERT INTO ") + ix.name + QStringLiteral("(rowid, ") + list
        + QStringLiteral(") VALUES (new.") + key + QStringLiteral(", ") + prefixed("new") + QStringLiteral(");");
    const QString deleteOld = QStringLiteral("INSERT INTO ") + ix.name + u'(' + ix.name + QStringLiteral(", rowid, ") + list
        + QStringLiteral(") VALUES ('delete', old.") + key + QStringLiteral(", ") + prefixed("old") + QStringLiteral(");");
    QStringList updated = columns;
    if (table.identity())
        updated << key;
    ix.triggers = {ix.name + QStringLiteral("_ai"), ix.name + QStringLiteral("_ad"), ix.name + QStringLiteral("_au")};
    ix.statements = {
        create,
        QStringLiteral("CREATE TRIGGER ") + ix.triggers[0] + QStringLiteral(" AFTER INSERT ON ") + table.name
            + QStringLiteral(" BEGIN ") + insertNew + QStringLiteral(" END"),
        QStringLiteral("CREATE TRIGGER ") + ix.triggers[1] + QStringLiteral(" AFTER DELETE ON ") + table.name
            + QStringLiteral(" BEGIN ") + deleteOld + QStringLiteral(" END"),
        QStringLiteral("CREATE TRIGGER ") + ix.triggers[2] + QStringLiteral(" AFTER UPDATE OF ")
            + updated.join(QStringLiteral(", ")) + QStringLiteral(" ON ") + table.name + QStringLiteral(" BEGIN ") + deleteOld
            + u' ' + insertNew + QStringLiteral(" END"),
    };
    return ix;
}

// Whether the index and its triggers stand in the file exactly as described (`made`: lower-case
// name -> statement as stored in sqlite_master).
bool madeAsDescribed(const TableIndex& ix, const QHash<QString, QString>& made)
{
    const QStringList names = QStringList{ix.name} + ix.triggers;
    for (int i = 0; i < names.size(); ++i)
        if (made.value(names[i].toLower()) != ix.statements[i])
            return false;
    return true;
}

QString ginIndexName(const QString& table, const QString& column)
{
    return QStringLiteral("tx_") + table + u'_' + column;
}

QString ginIndex(const QString& table, const QString& column)
{
    return QStringLiteral("CREATE INDEX ") + ginIndexName(table, column) + QStringLiteral(" ON ") + table
        + QStringLiteral(" USING gin (") + column + QStringLiteral(" gin_trgm_ops)");
}

QString sqlError(const QSqlQuery& q)
{
    return q.lastError().text();
}

// The tables whose index is in place, per connection: looked up in the catalogue on first use
// (an account set opened without the login's install may lack them, or hold them for other
// columns) and forgotten whenever this program changes them.
QHash<QString, QSet<QString>>& inPlaceByConnection()
{
    static QHash<QString, QSet<QString>> known;
    return known;
}

void forget(const Database& db)
{
    inPlaceByConnection().remove(db.connection().connectionName());
}

QSet<QString> inPlace(const Database& db)
{
    const QString connection = db.connection().connectionName();
    auto it = inPlaceByConnection().constFind(connection);
    if (it != inPlaceByConnection().cend())
        return *it;
    QHash<QString, QString> made; // lower-case name -> statement as stored
    QSqlQuery q(db.connection());
    q.setForwardOnly(true);
    if (q.exec(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type IN ('table', 'trigger') AND name LIKE 'fts%'")))
        while (q.next())
            made.insert(q.value(0).toString().toLower(), q.value(1).toString());
    QSet<QString> tables;
    for (const Table& t : schemaOf(db).tables()) {
        const QStringList columns = TextSearch::searchedColumns(t);
        if (columns.isEmpty())
            continue;
        if (madeAsDescribed(sqliteIndex(t, columns), made))
            tables.insert(t.name.toLower());
    }
    inPlaceByConnection().insert(connection, tables);
    return tables;
}

// Whether the text index names so many rows of the table that walking the table in an
// indexed order finds a page sooner (see TextSearch::kCommonFloor). Counts no further than that
// bound; a count that fails says "not common", which keeps the index's shape.
bool common(const Database& db, const Table& table, const QString& fts, const QString& phrase)
{
    QSqlQuery q(db.connection());
    q.setForwardOnly(true);
    // the highest key bounds the number of rows, and costs one step down the table's tree
    if (!q.exec(QStringLiteral("SELECT max(rowid) FROM ") + table.name) || !q.next())
        return false;
    const double rows = std::max(0.0, q.value(0).toDouble());
    const qint64 bound = std::max<qint64>(TextSearch::kCommonFloor, qint64(std::sqrt(TextSearch::kCommonPage * rows)));
    if (rows < double(bound))
        return false;
    q.finish();
    if (!q.prepare(QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM ") + fts + QStringLiteral(" WHERE ") + fts
            + QStringLiteral(" MATCH ? LIMIT ?)")))
        return false;
    q.addBindValue(phrase);
    q.addBindValue(bound);
    return q.exec() && q.next() && q.value(0).toLongLong() >= bound;
}

bool pgHasTrigram(Database& db)
{
    QSqlQuery q(db.connection());
    return q.exec(QStringLiteral("SELECT 1 FROM pg_extension WHERE extname = 'pg_trgm'")) && q.next();
}

} // namespace

void TextSearch::checkLength(const QString& text)
{
    if (text.size() > kMaxLength)
        throw DbError(QString::fromUtf8(kTooLong));
}

TextCondition TextSearch::contains(const Database& db, const QString& table, const QString& alias, const QStringList& columns,
    const QString& typed, Reading reading)
{
    checkLength(typed);
    // No stored text holds a NUL (PostgreSQL cannot, and the forms drop it); SQLite would read a
    // pattern only up to it.
    QString text = typed;
    text.remove(QChar(u'\0'));
    const Table* t = schemaOf(db).table(table);
    if (!t)
        throw DbError(QStringLiteral("unknown table %1").arg(table));
    const QString a = alias.isEmpty() ? t->name : alias;
    if (!isPlainIdentifier(a))
        throw DbError(QStringLiteral("bad table alias %1").arg(a));
    if (columns.isEmpty())
        throw DbError(QStringLiteral("no column to search in %1").arg(t->name));
    bool allSearched = true;
    QStringList names;
    for (const QString& column : columns) {
        const Column* c = t->column(column);
        if (!c)
            throw DbError(QStringLiteral("unknown column %1.%2").arg(t->name, column));
        allSearched = allSearched && c->searched;
        names << c->name;
    }
    const SqlDialect& dialect = db.dialect();
    const QString pattern = SqlDialect::containsPattern(text);
    TextCondition condition;
    QStringList likes;
    for (const QString& c : std::as_const(names)) {
        likes << dialect.likeCondition(a + u'.' + c);
        condition.values << pattern;
    }
    condition.sql = likes.size() == 1 ? likes.first() : u'(' + likes.join(QStringLiteral(" OR ")) + u')';
    // PostgreSQL reads its trigram indexes for the ILIKE itself. On SQLite the index narrows the
    // rows to those holding the text in any case of any letter, and the LIKE keeps its own rule
    // (only ASCII letters fold), so the rows are exactly the plain statement's.
    if (dialect.engine() == Engine::SQLite && allSearched && indexable(text) && inPlace(db).contains(t->name.toLower())) {
        const QString fts = indexTable(t->name);
        const QString phrase = phraseQuery(names, text);
        if (reading == Reading::FirstPage && common(db, *t, fts, phrase)) {
            condition.common = true;
            return condition;
        }
        condition.sql = u'(' + a + u'.' + rowKey(*t) + QStringLiteral(" IN (SELECT rowid FROM ") + fts + QStringLiteral(" WHERE ")
            + fts + QStringLiteral(" MATCH ?) AND ") + condition.sql + u')';
        condition.values.prepend(phrase);
    }
    return condition;
}

QStringList TextSearch::searchedColumns(const Table& table)
{
    QStringList columns;
    for (const Column& c : table.columns)
        if (c.searched)
            columns << c.name;
    return columns;
}

QString TextSearch::indexTable(const QString& table)
{
    return kPrefix + table;
}

bool TextSearch::isIndexTable(const QString& name)
{
    return name.startsWith(kPrefix, Qt::CaseInsensitive);
}

QStringList TextSearch::createStatements(const SqlDialect& dialect, const Schema& schema)
{
    QStringList statements;
    for (const Table& t : schema.tables()) {
        const QStringList columns = searchedColumns(t);
        if (columns.isEmpty())
            continue;
        if (dialect.engine() == Engine::SQLite) {
            statements << sqliteIndex(t, columns).statements;
        } else {
            for (const QString& c : columns)
                statements << ginIndex(t.name, c);
        }
    }
    return statements;
}

void TextSearch::create(Database& db, const Schema& schema)
{
    if (db.engine() == Engine::SQLite) {
        for (const QString& statement : createStatements(db.dialect(), schema))
            db.exec(statement);
        forget(db);
    } else {
        install(db);
    }
}

bool TextSearch::available(Database& db)
{
    return db.engine() == Engine::SQLite || pgHasTrigram(db);
}

TextSearch::State TextSearch::install(Database& db)
{
    const Schema& schema = schemaOf(db);
    if (db.engine() == Engine::SQLite) {
        forget(db);
        // What is there: the base tables, and the index tables and triggers with their text.
        QSet<QString> tables;
        QHash<QString, QString> made; // lower-case name -> statement as stored
        {
            QSqlQuery q(db.connection());
            q.setForwardOnly(true);
            if (!q.exec(QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE type IN ('table', 'trigger')"))) {
                qWarning("text search: cannot read the catalogue: %s", qPrintable(sqlError(q)));
                return State::WithoutIndex;
            }
            while (q.next()) {
                const QString name = q.value(1).toString().toLower();
                if (isIndexTable(name))
                    made.insert(name, q.value(2).toString());
                else if (q.value(0).toString() == u"table")
                    tables.insert(name);
            }
        }
        bool complete = true;
        for (const Table& t : schema.tables()) {
            const QStringList columns = searchedColumns(t);
            if (columns.isEmpty() || !tables.contains(t.name.toLower()))
                continue;
            const TableIndex ix = sqliteIndex(t, columns);
            if (madeAsDescribed(ix, made))
                continue;
            // Missing, or made for other columns: made again and filled from the table.
            try {
                Transaction tx(db);
                for (const QString& trigger : ix.triggers)
                    db.exec(QStringLiteral("DROP TRIGGER IF EXISTS ") + trigger);
                db.exec(QStringLiteral("DROP TABLE IF EXISTS ") + ix.name);
                for (const QString& statement : ix.statements)
                    db.exec(statement);
                db.exec(QStringLiteral("INSERT INTO ") + ix.name + u'(' + ix.name + QStringLiteral(") VALUES ('rebuild')"));
                tx.commit();
            } catch (const DbError& e) {
                qWarning("text search: cannot index %s: %s", qPrintable(t.name), qPrintable(e.message()));
                complete = false;
            }
        }
        return complete ? State::Indexed : State::WithoutIndex;
    }

    if (!pgHasTrigram(db)) {
        // Creating the extension takes the right to do so; within a transaction a refusal must
        // not spoil the rest of it.
        const bool nested = db.inTransaction();
        try {
            if (nested)
                db.exec(QStringLiteral("SAVEPOINT text_search"));
            db.exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm"));
            if (nested)
                db.exec(QStringLiteral("RELEASE SAVEPOINT text_search"));
        } catch (const DbError& e) {
            if (nested) {
                try {
                    db.exec(QStringLiteral("ROLLBACK TO SAVEPOINT text_search"));
                } catch (const DbError&) {
                }
            }
            qWarning("text search: the server does not let pg_trgm be created, searches run without an index: %s",
                qPrintable(e.message()));
            return State::WithoutIndex;
        }
    }
    QSet<QString> indexes;
    for (const QString& name : db.indexNames())
        indexes.insert(name.toLower());
    QSet<QString> tables;
    for (const QString& name : db.tableNames())
        tables.insert(name.toLower());
    bool complete = true;
    for (const Table& t : schema.tables()) {
        if (!tables.contains(t.name.toLower()))
            continue;
        for (const QString& c : searchedColumns(t)) {
            if (indexes.contains(ginIndexName(t.name, c).toLower()))
                continue;
            QSqlQuery q(db.connection());
            if (!q.exec(ginIndex(t.name, c))) {
                qWarning("text search: cannot index %s.%s: %s", qPrintable(t.name), qPrintable(c), qPrintable(sqlError(q)));
                complete = false;
            }
        }
    }
    return complete ? State::Indexed : State::WithoutIndex;
}

void TextSearch::dropIndex(Database& db, const QString& table)
{
    if (db.engine() != Engine::SQLite || !isPlainIdentifier(table))
        return;
    const QString fts = indexTable(table);
    for (const char* suffix : {"_ai", "_ad", "_au"})
        db.exec(QStringLiteral("DROP TRIGGER IF EXISTS ") + fts + QLatin1String(suffix));
    db.exec(QStringLiteral("DROP TABLE IF EXISTS ") + fts);
    forget(db);
}

void TextSearch::rebuild(Database& db)
{
    if (db.engine() != Engine::SQLite)
        return;
    // Anything missing is made first (and filled); what was there is filled again.
    install(db);
    const Schema& schema = schemaOf(db);
    QSet<QString> present;
    for (const QString& name : db.tableNames())
        present.insert(name.toLower());
    for (const Table& t : schema.tables()) {
        const QString fts = indexTable(t.name);
        if (!searchedColumns(t).isEmpty() && present.contains(fts.toLower()))
            db.exec(QStringLiteral("INSERT INTO ") + fts + u'(' + fts + QStringLiteral(") VALUES ('rebuild')"));
    }
}

} // namespace lumeno::db
