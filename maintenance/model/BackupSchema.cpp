/*
 * Checks a backup against the account schema before it is restored. For an SQLite file,
 * sqliteBackupDifferences opens the file read-only and runs a quick integrity check. It then
 * builds the expected catalogue by running the schema's statements in an in-memory database and
 * compares sqlite_master entry by entry, accepting tables grown by ADD COLUMN and serial indexes.
 * For PostgreSQL, planDumpRestore sorts a pg_restore listing into entries to restore, entries to
 * accept and extra ones. dumpScriptDifferences compares each entry of a plain dump script with the
 * text the schema would give. Every list of differences is cut to kNamed entries.
 */
#include "maintenance/model/BackupSchema.h"

#include "kernel/db/Schema.h"
#include "kernel/db/SqlDialect.h"
#include "kernel/db/TextSearch.h"
#include "kernel/numbering/BillNumbering.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <sqlite3.h>

namespace lumeno::maintenance {

using db::Column;
using db::ColumnType;
using db::Engine;
using db::Schema;
using db::SqlDialect;
using db::Table;

namespace {

// Differences named in a refusal: enough to act on, not a page of them.
constexpr int kNamed = 20;

// Maps a sqlite_master type to the word used in messages. Any other type is shown as it is.
QString objectWord(const QString& type)
{
    if (type == u"table")
        return QStringLiteral("表");
    if (type == u"index")
        return QStringLiteral("索引");
    if (type == u"trigger")
        return QStringLiteral("触发器");
    if (type == u"view")
        return QStringLiteral("视图");
    return type;
}

// ---- SQLite --------------------------------------------------------------------------------

struct CatalogueRow {
    // hasSql separates a NULL sql column from an empty one. SQLite stores NULL sql for the indexes
    // it creates itself for UNIQUE and PRIMARY KEY constraints.
    QString type, name, table, sql;
    bool hasSql = false;
};
// type + lower-case name -> row (tables and indexes share one namespace, triggers another)
using Catalogue = QMap<QString, CatalogueRow>;

// SQLite names are case-insensitive, so the name is lowercased and the type kept. For example, an
// index named IX_Bill gets the key "index", a tab, then "ix_bill".
QString catalogueKey(const QString& type, const QString& name)
{
    return type + u'\t' + name.toLower();
}

class Connection {
public:
    Connection() = default;
    // sqlite3_close on a null handle does nothing, so an unopened Connection can be destroyed.
    ~Connection() { sqlite3_close(m_db); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool open(const QByteArray& name, int flags) { return sqlite3_open_v2(name.constData(), &m_db, flags, nullptr) == SQLITE_OK; }
    sqlite3* get() const { return m_db; }
    // sqlite3_open_v2 normally returns a handle even when opening fails, so the message comes from
    // that handle. The handle is null only when SQLite could not allocate it.
    QString error() const { return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory"); }

    // Any error is left on the handle for error() to read.
    bool exec(const QString& sql) { return sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK; }
    // The rows of a statement, every column as text (NULL as a null QString).
    bool select(const QString& sql, const QString& bound, QList<QStringList>* rows)
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
            return false;
        // The bytes are bound with SQLITE_STATIC, so value must stay alive until finalize. It is
        // declared before the stepping loop for that reason. A null bound leaves parameter 1
        // unbound.
        const QByteArray value = bound.toUtf8();
        if (!bound.isNull())
            sqlite3_bind_text(statement, 1, value.constData(), int(value.size()), SQLITE_STATIC);
        int rc = SQLITE_OK;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            QStringList row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
                row << (text ? QString::fromUtf8(text) : QString());
            }
            rows->append(row);
        }
        sqlite3_finalize(statement);
        // Returns true only if stepping ended with SQLITE_DONE. Rows read before an error remain
        // appended.
        return rc == SQLITE_DONE;
    }

    bool catalogue(Catalogue* rows)
    {
        QList<QStringList> found;
        if (!select(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master"), {}, &found))
            return false;
        for (const QStringList& r : std::as_const(found))
            rows->insert(catalogueKey(r[0], r[1]), CatalogueRow{r[0], r[1], r[2], r[3], !r[3].isNull()});
        return true;
    }

private:
    sqlite3* m_db = nullptr;
};

// What the program makes of the description in an empty database: the tables and their
// indexes, the text search tables with their triggers, and what the engine adds for them
// (identity counters, text index storage, planner statistics when analysed).
bool expectedCatalogue(Connection& memory, Catalogue* rows)
{
    if (!memory.open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE))
        return false;
    const SqlDialect& dialect = SqlDialect::of(Engine::SQLite);
    QStringList statements = dialect.createStatements(Schema::account());
    statements << db::TextSearch::createStatements(dialect, Schema::account());
    statements << QStringLiteral("ANALYZE");
    for (const QString& s : std::as_const(statements))
        if (!memory.exec(s))
            return false;
    return memory.catalogue(rows);
}

// The described table and column whose serial index (made at login for a numbering rule)
// bears this name; false when none does.
bool serialIndexOf(const QString& name, const Table** table, const Column** column)
{
    // The prefix and suffix test rejects most names cheaply before every column of every table is
    // tried. All comparisons are done in lower case.
    const QString lower = name.toLower();
    if (!lower.startsWith(u"ix_") || !lower.endsWith(u"_serial"))
        return false;
    for (const Table& t : Schema::account().tables())
        for (const Column& c : t.columns)
            if (numbering::serialIndexName(t.name, c.name).toLower() == lower) {
                *table = &t;
                *column = &c;
                return true;
            }
    return false;
}

// A table of an earlier version, completed at login by ALTER TABLE ... ADD COLUMN: the text
// SQLite keeps is the first CREATE TABLE with each added column appended. Made again in a
// scratch database for each split of the columns as they stand in the backup.
bool madeByAddingColumns(const Table& t, const QStringList& columns, const QString& sql)
{
    // The backup's columns must be exactly the described ones, in their backup order. Any unknown
    // column, or a different count, rules this out.
    QList<Column> ordered;
    for (const QString& name : columns) {
        const Column* c = t.column(name);
        if (!c)
            return false;
        ordered << *c;
    }
    if (ordered.size() != t.columns.size())
        return false;
    Connection scratch;
    if (!scratch.open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE))
        return false;
    const SqlDialect& dialect = SqlDialect::of(Engine::SQLite);
    // Each pass creates the first created columns and adds the rest one by one. For columns a, b,
    // c it tries CREATE(a,b,c), then CREATE(a,b) with ADD c, then CREATE(a) with ADD b and ADD c.
    // The stored text must equal the backup's text exactly.
    for (qsizetype created = ordered.size(); created >= 1; --created) {
        // keys and identities are never added afterwards
        const Column& last = ordered[created - 1];
        Table first;
        first.name = t.name;
        first.columns = ordered.mid(0, created);
        // The table is dropped before each pass, so every attempt starts from an empty scratch
        // database.
        QStringList statements = {QStringLiteral("DROP TABLE IF EXISTS ") + t.name, dialect.createTable(first)};
        for (qsizetype i = created; i < ordered.size(); ++i)
            statements << QStringLiteral("ALTER TABLE ") + t.name + QStringLiteral(" ADD COLUMN ")
                    + dialect.columnDefinition(ordered[i]);
        bool made = true;
        for (const QString& s : std::as_const(statements))
            made = made && scratch.exec(s);
        QList<QStringList> rows;
        if (made
            && scratch.select(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"), t.name, &rows)
            && rows.size() == 1 && rows[0][0] == sql)
            return true;
        // Once the last created column is a key or an identity, smaller splits would add that
        // column afterwards, so no further splits are tried.
        if (last.key || last.type == ColumnType::Id)
            break;
    }
    return false;
}

// A column that differs between the backup's table and the described one, in words; empty
// when the columns agree (the difference is elsewhere in the definition).
QString columnDifference(Connection& backup, Connection& memory, const Table& t)
{
    const QString sql = QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)");
    QList<QStringList> found, expected;
    if (!backup.select(sql, t.name, &found) || !memory.select(sql, t.name, &expected))
        return {};
    QHash<QString, QStringList> wanted;
    for (const QStringList& r : std::as_const(expected))
        wanted.insert(r[0].toLower(), r);
    QSet<QString> seen;
    for (const QStringList& r : std::as_const(found)) {
        seen.insert(r[0].toLower());
        const auto it = wanted.constFind(r[0].toLower());
        if (it == wanted.cend())
            return QStringLiteral("表 %1 多出列 %2").arg(t.name, r[0]);
        if (r[1].compare((*it)[1], Qt::CaseInsensitive) != 0)
            return QStringLiteral("表 %1 的列 %2 类型为 %3，应为 %4").arg(t.name, r[0], r[1], (*it)[1]);
        if (r.mid(2) != it->mid(2))
            return QStringLiteral("表 %1 的列 %2 的约束或默认值与本程序不同").arg(t.name, r[0]);
    }
    for (const QStringList& r : std::as_const(expected))
        if (!seen.contains(r[0].toLower()))
            return QStringLiteral("表 %1 缺少列 %2").arg(t.name, r[0]);
    return {};
}

// ---- PostgreSQL ----------------------------------------------------------------------------

QString pgType(const Column& c)
{
    switch (c.type) {
    case ColumnType::Id:
    case ColumnType::Int:
        return QStringLiteral("integer");
    case ColumnType::BigInt:
        return QStringLiteral("bigint");
    case ColumnType::Number:
        return QStringLiteral("numeric");
    case ColumnType::Float:
        return QStringLiteral("double precision");
    case ColumnType::Text:
    case ColumnType::Memo:
        return QStringLiteral("text");
    case ColumnType::Bool:
        return QStringLiteral("boolean");
    case ColumnType::Date:
        return QStringLiteral("date");
    case ColumnType::DateTime:
        return QStringLiteral("timestamp without time zone");
    case ColumnType::Blob:
        return QStringLiteral("bytea");
    }
    return {};
}

// Removes one pair of surrounding single quotes and undoubles the quotes inside, so 'it''s'
// becomes it's. A value shorter than two characters, or one not quoted at both ends, is returned
// unchanged.
QString unquoted(QString value)
{
    if (value.size() >= 2 && value.startsWith(u'\'') && value.endsWith(u'\''))
        return value.mid(1, value.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    return value;
}

// A default as the server prints it ("'-1'::integer", "'系统默认'::text", "false") and as the
// description writes it ("-1", "'系统默认'", "0" for a boolean), brought to one form.
QString dumpedDefault(const Column& c, QString value)
{
    const QString cast = QStringLiteral("::") + pgType(c);
    if (value.endsWith(cast))
        value.chop(cast.size());
    return unquoted(value);
}

QString describedDefault(const Column& c)
{
    // A boolean default becomes true only for 1 or true in any case; any other value becomes
    // false, matching what the server prints.
    QString value = c.defaultValue;
    if (c.type == ColumnType::Bool)
        value = (value == u"1" || value.compare(u"true", Qt::CaseInsensitive) == 0) ? QStringLiteral("true")
                                                                                    : QStringLiteral("false");
    return unquoted(value);
}

// A column line of CREATE TABLE as the server prints it, without the name: the type, NOT NULL
// and DEFAULT as the description makes them; false for anything else (a constraint, a
// generated or collated column, a default of another value).
bool sameColumn(const Table& t, const Column& c, const QString& definition)
{
    // The lazy groups split a line into type, optional DEFAULT and optional NOT NULL, in that
    // order. For example, numeric DEFAULT 0 NOT NULL gives numeric, 0 and NOT NULL. Anything after
    // the type that does not fit this form ends up inside the type or the default, and the
    // comparison then fails.
    static const QRegularExpression form(QStringLiteral("^(.+?)( DEFAULT (.+?))?( NOT NULL)?$"));
    const QRegularExpressionMatch m = form.match(definition);
    if (!m.hasMatch() || m.captured(1) != pgType(c))
        return false;
    // the columns of a primary key are NOT NULL by it
    const bool notNull = c.notNull || t.keyColumns().contains(c.name);
    if (m.hasCaptured(4) != notNull)
        return false;
    // A column without a default, and an identity column, whose sequence is set by its own ALTER
    // entry, must print no DEFAULT.
    if (c.defaultValue.isEmpty() || c.type == ColumnType::Id)
        return !m.hasCaptured(2);
    return m.hasCaptured(2) && dumpedDefault(c, m.captured(3)) == describedDefault(c);
}

const Table* describedTable(const QString& name)
{
    return Schema::account().table(name);
}

// The server prints names of the description folded, quoted when they are also words of its
// grammar; either way the same name.
QString plainNames(QString text)
{
    // Only all-lowercase identifiers are unquoted. A quoted name with capitals stays quoted and
    // will not match the expected text.
    static const QRegularExpression quoted(QStringLiteral("\"([a-z_][a-z0-9_]*)\""));
    return text.replace(quoted, QStringLiteral("\\1"));
}

QString identitySequence(const Table& t)
{
    // Example: table Bill with identity column ID gives bill_id_seq. Callers check that the table
    // has an identity, since identity() is dereferenced here.
    return (t.name + u'_' + t.identity()->name + QStringLiteral("_seq")).toLower();
}

QString expectedIdentity(const Table& t)
{
    const QString table = t.name.toLower();
    // The exact statement a dump prints for a GENERATED BY DEFAULT identity. It is compared after
    // whitespace is squeezed.
    return QStringLiteral("ALTER TABLE public.%1 ALTER COLUMN %2 ADD GENERATED BY DEFAULT AS IDENTITY ( SEQUENCE NAME "
                          "public.%3 START WITH 1 INCREMENT BY 1 NO MINVALUE NO MAXVALUE CACHE 1 );")
        .arg(table, t.identity()->name.toLower(), identitySequence(t));
}

QString expectedPrimaryKey(const Table& t)
{
    // Key columns A and B of table Bill give a constraint named bill_pkey with columns (a, b).
    return QStringLiteral("ALTER TABLE ONLY public.%1 ADD CONSTRAINT %1_pkey PRIMARY KEY (%2);")
        .arg(t.name.toLower(), t.keyColumns().join(QStringLiteral(", ")).toLower());
}

const db::Index* describedIndex(const QString& name, const Table** table)
{
    // Matches an index name case-insensitively across all described tables. *table is set only
    // when an index is found.
    for (const Table& t : Schema::account().tables())
        for (const db::Index& ix : t.indexes)
            if (ix.name.compare(name, Qt::CaseInsensitive) == 0) {
                *table = &t;
                return &ix;
            }
    return nullptr;
}

QString expectedIndex(const Table& t, const db::Index& ix)
{
    return QStringLiteral("%1 %2 ON public.%3 USING btree (%4);")
        .arg(ix.unique ? QStringLiteral("CREATE UNIQUE INDEX") : QStringLiteral("CREATE INDEX"), ix.name.toLower(),
            t.name.toLower(), ix.columns.join(QStringLiteral(", ")).toLower());
}

// A text search index the login makes (tx_<table>_<column> on a searched column).
bool isTextSearchIndex(const QString& name)
{
    for (const Table& t : Schema::account().tables())
        for (const QString& c : db::TextSearch::searchedColumns(t))
            if (QString(QStringLiteral("tx_") + t.name + u'_' + c).compare(name, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

// A name the restore may drop or make: a described table or index, an identity's sequence, a
// primary key, or a column of a described table.
bool isOurName(const QString& name)
{
    // Names are compared as given. Callers pass lowercase names captured by patterns that allow
    // only lowercase. Any column name of any described table counts as ours.
    for (const Table& t : Schema::account().tables()) {
        const QString table = t.name.toLower();
        if (name == table || name == table + QStringLiteral("_pkey") || (t.identity() && name == identitySequence(t))
            || t.column(name))
            return true;
        for (const db::Index& ix : t.indexes)
            if (ix.name.toLower() == name)
                return true;
    }
    return false;
}

QString squeezed(const QString& text)
{
    // Collapses runs of whitespace, line breaks included, into single spaces and trims the ends,
    // so a statement split over lines compares equal to the one-line expected text.
    return text.simplified();
}

} // namespace

QStringList sqliteBackupDifferences(const QString& file, QString* unreadable, bool inUse)
{
    // Immutable: the engine takes no lock and writes nothing (no journal, no change of mode).
    QByteArray uri = QUrl::fromLocalFile(file).toEncoded();
    // An immutable file is read with no locking. That is only valid when no other connection can
    // change the file, so a file in use is opened with a plain read-only mode.
    uri += inUse ? "?mode=ro" : "?mode=ro&immutable=1";
    Connection backup;
    // On each failure *unreadable is filled and an empty list returned, so callers must tell an
    // unreadable file from a matching one by that message.
    if (!backup.open(uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI)) {
        *unreadable = backup.error();
        return {};
    }
    Catalogue found;
    if (!backup.catalogue(&found)) {
        *unreadable = backup.error();
        return {};
    }
    {
        QList<QStringList> rows;
        if (!backup.select(QStringLiteral("PRAGMA quick_check"), {}, &rows)) {
            *unreadable = backup.error();
            return {};
        }
        // quick_check returns a single ok row for a sound file. Otherwise its first message is
        // shown.
        if (rows.size() != 1 || rows[0].value(0) != u"ok") {
            *unreadable = QStringLiteral("文件已损坏（%1）").arg(rows.value(0).value(0));
            return {};
        }
    }
    Connection memory;
    Catalogue expected;
    if (!expectedCatalogue(memory, &expected)) {
        *unreadable = memory.error();
        return {};
    }

    QStringList differences;
    for (const CatalogueRow& row : std::as_const(found)) {
        auto it = expected.constFind(catalogueKey(row.type, row.name));
        if (it == expected.cend() && row.type == u"index") {
            const Table* t = nullptr;
            const Column* c = nullptr;
            // A serial index made at login is not in the expected catalogue. It is created in the
            // in-memory database under the same name and the catalogue is read again, so its text
            // is then compared like any other entry.
            if (serialIndexOf(row.name, &t, &c)
                && memory.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS ") + numbering::serialIndexName(t->name, c->name)
                    + QStringLiteral(" ON ") + t->name + QStringLiteral(" (")
                    + numbering::serialExpression(Engine::SQLite, c->name) + u')')) {
                Catalogue now;
                if (memory.catalogue(&now))
                    expected = now;
                // The iterator is looked up again because the old one pointed into the map that
                // was just replaced.
                it = expected.constFind(catalogueKey(row.type, row.name));
            }
        }
        if (it == expected.cend()) {
            QString named = QStringLiteral("多出的%1 %2").arg(objectWord(row.type), row.name);
            if (row.type != u"table" && row.table.compare(row.name, Qt::CaseInsensitive) != 0)
                named += QStringLiteral("（在 %1 上）").arg(row.table);
            differences << named;
            continue;
        }
        // The entry matches when it belongs to the same table and has the same SQL text, a NULL
        // sql counting only as equal to another NULL.
        if (it->table.compare(row.table, Qt::CaseInsensitive) == 0 && it->hasSql == row.hasSql && it->sql == row.sql)
            continue;
        const Table* described = row.type == u"table" ? describedTable(row.name) : nullptr;
        if (described && it->table.compare(row.table, Qt::CaseInsensitive) == 0) {
            QList<QStringList> columns;
            QStringList names;
            // The backup's column order is read so that madeByAddingColumns can rebuild the
            // table's text in that order.
            if (backup.select(QStringLiteral("SELECT name FROM pragma_table_info(?)"), described->name, &columns))
                for (const QStringList& c : std::as_const(columns))
                    names << c[0];
            if (madeByAddingColumns(*described, names, row.sql))
                continue;
            const QString column = columnDifference(backup, memory, *described);
            differences << (column.isEmpty() ? QStringLiteral("表 %1 的定义与本程序不同").arg(row.name) : column);
            continue;
        }
        differences << QStringLiteral("%1 %2 的定义与本程序不同").arg(objectWord(row.type), row.name);
    }
    // What the description asks for must be there; the rest the program makes at login.
    for (const Table& t : Schema::account().tables()) {
        if (!found.contains(catalogueKey(QStringLiteral("table"), t.name))) {
            differences << QStringLiteral("缺少表 %1").arg(t.name);
            continue;
        }
        for (const db::Index& ix : t.indexes)
            if (!found.contains(catalogueKey(QStringLiteral("index"), ix.name)))
                differences << QStringLiteral("缺少索引 %1").arg(ix.name);
    }
    // At most 20 differences are returned. Missing tables come last, so they may be cut off when
    // there are many other differences.
    return differences.mid(0, kNamed);
}

DumpPlan planDumpRestore(const QString& listing)
{
    DumpPlan plan;
    QStringList selected;
    // "<id>; <table oid> <oid> <kind> <schema> <name...> <owner>"
    static const QRegularExpression entry(QStringLiteral("^(\\d+); (\\d+) (\\d+) (.*)$"));
    // kinds with more than one word first
    static const char* const kKinds[] = {"TABLE DATA", "SEQUENCE SET", "SEQUENCE OWNED BY", "FK CONSTRAINT", "DEFAULT ACL",
        "EVENT TRIGGER", "MATERIALIZED VIEW DATA", "MATERIALIZED VIEW", "DATABASE PROPERTIES", "LARGE OBJECT", "FOREIGN TABLE",
        "FOREIGN DATA WRAPPER", "FOREIGN SERVER", "USER MAPPING", "TEXT SEARCH CONFIGURATION", "TEXT SEARCH DICTIONARY",
        "TEXT SEARCH PARSER", "TEXT SEARCH TEMPLATE", "OPERATOR CLASS", "OPERATOR FAMILY", "PUBLICATION TABLE",
        "PUBLICATION TABLES IN SCHEMA", "STATISTICS DATA", "SHELL TYPE", "ROW SECURITY", "TABLE ATTACH", "INDEX ATTACH",
        "PROCEDURAL LANGUAGE", "ACCESS METHOD", "SERVER"};
    QSet<QString> tables;
    for (const QString& line : listing.split(u'\n')) {
        // Blank lines and comment lines starting with a semicolon carry no entry.
        if (line.trimmed().isEmpty() || line.startsWith(u';'))
            continue;
        const QRegularExpressionMatch m = entry.match(line);
        if (!m.hasMatch()) {
            plan.differences << QStringLiteral("无法识别的条目：%1").arg(line.trimmed());
            continue;
        }
        const QString rest = m.captured(4);
        QString kind;
        for (const char* k : kKinds)
            if (rest.startsWith(QString::fromLatin1(k) + u' ')) {
                kind = QString::fromLatin1(k);
                break;
            }
        if (kind.isEmpty())
            kind = rest.section(u' ', 0, 0);
        const QStringList words = rest.mid(kind.size()).split(u' ', Qt::SkipEmptyParts); // schema, names, owner
        const QString schema = words.value(0);
        const QString name = words.value(1);
        const QString what = kind + u' ' + words.mid(0, words.size() > 2 ? words.size() - 1 : words.size()).join(u' ');
        bool take = false;
        bool known = false;
        const Table* t = schema == u"public" ? describedTable(name) : nullptr;
        if ((kind == u"TABLE" || kind == u"TABLE DATA") && t) {
            known = take = true;
            tables.insert(t->name);
        } else if ((kind == u"SEQUENCE" || kind == u"SEQUENCE SET") && schema == u"public") {
            for (const Table& d : Schema::account().tables())
                if (d.identity() && identitySequence(d) == name)
                    known = take = true;
        } else if (kind == u"CONSTRAINT" && t && t->keyColumns().size() > 0
            && words.value(2) == t->name.toLower() + QStringLiteral("_pkey")) {
            known = take = true;
        } else if (kind == u"INDEX" && schema == u"public") {
            const Table* owner = nullptr;
            const Table* serialTable = nullptr;
            const Column* serialColumn = nullptr;
            if (describedIndex(name, &owner))
                known = take = true;
            else if (isTextSearchIndex(name) || serialIndexOf(name, &serialTable, &serialColumn))
                known = true; // made again after the restore
        } else if ((kind == u"EXTENSION" && schema == u"-" && name == u"pg_trgm")
            || (kind == u"COMMENT" && schema == u"-" && rest.startsWith(QStringLiteral("COMMENT - EXTENSION pg_trgm ")))
            || (kind == u"SCHEMA" && schema == u"-" && name == u"public")
            || ((kind == u"COMMENT" || kind == u"ACL") && schema == u"-"
                && rest.startsWith(kind + QStringLiteral(" - SCHEMA public ")))) {
            known = true; // the server's own, left as the account set's database has them
        }
        if (!known) {
            plan.differences << QStringLiteral("多出的对象 %1").arg(what);
            continue;
        }
        // Only taken lines go into restoreList, so accepted-only and extra entries are left out of
        // the restore.
        if (take)
            selected << line;
    }
    for (const Table& t : Schema::account().tables())
        if (!tables.contains(t.name))
            plan.differences << QStringLiteral("缺少表 %1").arg(t.name);
    plan.differences = plan.differences.mid(0, kNamed);
    // plan.tables comes from a QSet, so its order is unspecified.
    plan.tables = QStringList(tables.cbegin(), tables.cend());
    plan.restoreList = selected.join(u'\n') + u'\n';
    return plan;
}

QStringList dumpScriptDifferences(const QString& script)
{
    QStringList differences;
    // Entries: "-- Name: <name>; Type: <kind>; Schema: <schema>; Owner: <owner>" between "--"
    // lines, then the statements. What comes before the first is the tool's own settings
    // and, with --clean, the statements that drop what the entries make again.
    static const QRegularExpression header(QStringLiteral("^-- Name: (.*); Type: (.*); Schema: (.*); Owner: (.*)$"));
    static const QRegularExpression restrictKey(QStringLiteral("^\\\\(un)?restrict [A-Za-z0-9]+$"));
    struct Entry {
        QString name, kind, schema;
        QStringList lines;
    };
    QList<Entry> entries;
    QStringList before;
    for (const QString& line : script.split(u'\n')) {
        const QRegularExpressionMatch m = header.match(line);
        if (m.hasMatch()) {
            entries.append(Entry{m.captured(1), m.captured(2), m.captured(3), {}});
            continue;
        }
        // comments, and the tool's guard against commands of the script's reader
        if (line.startsWith(QStringLiteral("--")) || line.trimmed().isEmpty() || restrictKey.match(line).hasMatch())
            continue;
        (entries.isEmpty() ? before : entries.last().lines) << line;
    }
    // before the entries: the settings pg_restore writes, and the drops of the restored objects
    static const QRegularExpression allowed(
        QStringLiteral("^(SET (statement_timeout|lock_timeout|idle_in_transaction_session_timeout|client_encoding|"
                       "standard_conforming_strings|check_function_bodies|xmloption|client_min_messages|row_security|"
                       "default_tablespace|default_table_access_method) = [^;]*;|"
                       "SELECT pg_catalog\\.set_config\\('search_path', '', false\\);|"
                       "DROP (TABLE|INDEX|SEQUENCE) IF EXISTS public\\.([a-z0-9_]+);|"
                       "ALTER TABLE IF EXISTS ONLY public\\.([a-z0-9_]+) DROP CONSTRAINT IF EXISTS ([a-z0-9_]+);|"
                       "ALTER TABLE IF EXISTS public\\.([a-z0-9_]+) ALTER COLUMN ([a-z0-9_]+) DROP IDENTITY IF EXISTS;)$"));
    for (const QString& line : std::as_const(before)) {
        const QRegularExpressionMatch m = allowed.match(plainNames(line));
        bool ours = m.hasMatch();
        // Groups 4 to 8 capture object names: the dropped object, the constraint's table and name,
        // and the identity's table and column. Each non-empty one must be ours. Groups 1 to 3 hold
        // the whole line, the setting and the drop kind.
        for (int group = 4; ours && group <= m.lastCapturedIndex(); ++group)
            if (!m.captured(group).isEmpty() && !isOurName(m.captured(group)))
                ours = false;
        if (!ours)
            differences << QStringLiteral("不应有的语句：%1").arg(line.left(200));
    }
    for (const Entry& e : std::as_const(entries)) {
        QStringList lines;
        for (const QString& l : e.lines)
            if (l != u"SET default_tablespace = '';" && l != u"SET default_table_access_method = heap;")
                lines << plainNames(l);
        const QString body = squeezed(lines.join(u' '));
        // The last word of the entry name is the object itself. For a constraint the entry name is
        // the table followed by the constraint name.
        const QString name = e.name.section(u' ', -1);
        if (e.schema != u"public") {
            differences << QStringLiteral("多出的对象 %1 %2").arg(e.kind, e.name);
            continue;
        }
        // A table must be CREATE TABLE public.<lowercased name> ( followed by one column per line
        // and ending with );. Each column must be described, and the number of distinct columns
        // seen must equal the described count.
        if (e.kind == u"TABLE") {
            const Table* t = describedTable(e.name);
            bool same = t && lines.size() >= 2
                && lines.first() == QStringLiteral("CREATE TABLE public.%1 (").arg(t->name.toLower()) && lines.last() == u");";
            QString column;
            QSet<QString> seen;
            for (qsizetype i = 1; same && i + 1 < lines.size(); ++i) {
                // Example: a line "amount numeric DEFAULT 0 NOT NULL," gives the column amount and
                // the definition numeric DEFAULT 0 NOT NULL.
                QString def = lines[i].trimmed();
                if (def.endsWith(u','))
                    def.chop(1);
                const QString columnName = def.section(u' ', 0, 0);
                const Column* c = t->column(columnName);
                if (!c) {
                    column = QStringLiteral("表 %1 多出列 %2").arg(t->name, columnName);
                    same = false;
                } else if (!sameColumn(*t, *c, def.section(u' ', 1))) {
                    column = QStringLiteral("表 %1 的列 %2 与本程序不同（%3）").arg(t->name, c->name, def.section(u' ', 1));
                    same = false;
                }
                seen.insert(columnName.toLower());
            }
            if (same && seen.size() != t->columns.size()) {
                same = false;
                column = QStringLiteral("表 %1 缺少列").arg(t->name);
            }
            if (!same)
                differences << (column.isEmpty() ? QStringLiteral("表 %1 的定义与本程序不同").arg(e.name) : column);
            continue;
        }
        // Any other kind in public, for example a function, keeps same false and is reported as a
        // different definition.
        bool same = false;
        if (e.kind == u"SEQUENCE") {
            for (const Table& t : Schema::account().tables())
                if (t.identity() && identitySequence(t) == name)
                    same = body == squeezed(expectedIdentity(t));
        } else if (e.kind == u"CONSTRAINT") {
            const Table* t = describedTable(e.name.section(u' ', 0, 0));
            // expectedPrimaryKey already has single spaces, so it is compared without squeezing.
            same = t && body == expectedPrimaryKey(*t);
        } else if (e.kind == u"INDEX") {
            const Table* t = nullptr;
            const db::Index* ix = describedIndex(name, &t);
            same = ix && body == expectedIndex(*t, *ix);
        }
        if (!same)
            differences << QStringLiteral("%1 %2 的定义与本程序不同").arg(e.kind, e.name);
    }
    return differences.mid(0, kNamed);
}

} // namespace lumeno::maintenance
