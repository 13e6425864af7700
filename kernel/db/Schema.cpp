/*
 * Parses the line-based schema description into tables, columns and indexes, and answers name
 * lookups over the result. Schema::parse reads one line at a time: a table line opens a table, and
 * the column, index and unique lines after it attach to that table, each checked as it is read,
 * with any bad line thrown as a DbError that names the source and line. Each table keeps a
 * lower-case and an exact-spelling hash of its columns. Once every line is read, index() builds
 * the schema-wide column hashes that canonicalColumn and anyColumn use. account() and links() each
 * parse a compiled-in resource on first use and return that same instance afterwards.
 */
#include "kernel/db/Schema.h"

#include "kernel/db/DbError.h"

#include <QFile>
#include <QRegularExpression>

namespace lumeno::db {

namespace {

// Pairs the type word written in a description with its ColumnType; both parsing and
// columnTypeName read the same kTypes table, so a word and its name always agree.
struct TypeName {
    const char* name;
    ColumnType type;
};

constexpr TypeName kTypes[] = {
    {"id", ColumnType::Id},
    {"int", ColumnType::Int},
    {"bigint", ColumnType::BigInt},
    {"number", ColumnType::Number},
    {"float", ColumnType::Float},
    {"text", ColumnType::Text},
    {"memo", ColumnType::Memo},
    {"bool", ColumnType::Bool},
    {"date", ColumnType::Date},
    {"datetime", ColumnType::DateTime},
    {"blob", ColumnType::Blob},
};

// Throws a message shaped "source:line: what", for example "x.schema:7: unknown type foo"; an
// empty source name is reported as "schema".
[[noreturn]] void fail(const QString& source, int line, const QString& what)
{
    throw DbError(QStringLiteral("%1:%2: %3").arg(source.isEmpty() ? QStringLiteral("schema") : source).arg(line).arg(what));
}

// Derives an index name from its table and columns, for example table t with columns a and b:
// "ux_t_a_b" when unique, else "ix_t_a_b".
QString indexName(const QString& table, const QStringList& columns, bool unique)
{
    return (unique ? QStringLiteral("ux_") : QStringLiteral("ix_")) + table + u'_' + columns.join(u'_');
}

// A resource that cannot be opened throws; text that does not parse throws from Schema::parse with
// the path as its source name.
Schema loadResource(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("cannot read the schema description %1").arg(path));
    return Schema::parse(QString::fromUtf8(file.readAll()), path);
}

} // namespace

// Returns an empty string for a type that kTypes does not list.
QString columnTypeName(ColumnType type)
{
    for (const auto& t : kTypes)
        if (t.type == type)
            return QString::fromLatin1(t.name);
    return {};
}

// The pattern is anchored at both ends, so an empty name, a leading digit or any space, dot or
// quote is rejected.
bool isPlainIdentifier(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

const Column* Table::column(const QString& columnName) const
{
    // The hashes are used once they hold something; a table whose columns were filled without them
    // falls back to the case-insensitive scan below. The exact spelling is tried before the
    // lower-case form.
    if (!columnByLower.isEmpty() || columns.isEmpty()) {
        if (const auto exact = columnByName.constFind(columnName); exact != columnByName.cend())
            return &columns[*exact];
        const auto it = columnByLower.constFind(columnName.toLower());
        return it == columnByLower.cend() ? nullptr : &columns[*it];
    }
    for (const auto& c : columns)
        if (c.name.compare(columnName, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// The first column of type Id; parse refuses a second one, so there is at most one.
const Column* Table::identity() const
{
    for (const auto& c : columns)
        if (c.type == ColumnType::Id)
            return &c;
    return nullptr;
}

// A table with an identity is keyed by that column alone, and any columns flagged key are then
// ignored; without an identity the key is every column flagged key, in description order, and may
// be empty.
QStringList Table::keyColumns() const
{
    if (const Column* id = identity())
        return {id->name};
    QStringList keys;
    for (const auto& c : columns)
        if (c.key)
            keys << c.name;
    return keys;
}

QStringList Table::columnNames() const
{
    QStringList names;
    for (const auto& c : columns)
        names << c.name;
    return names;
}

Schema Schema::parse(const QString& text, const QString& sourceName)
{
    Schema schema;
    const QStringList lines = text.split(u'\n');
    Table* current = nullptr;
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        QString line = lines[i];
        QString comment;
        // Everything after a hash is dropped before the double dash is looked for, so a double
        // dash after a hash never yields a caption.
        if (int hash = line.indexOf(u'#'); hash >= 0)
            line.truncate(hash);
        // Text after a double dash becomes the caption of the table or column declared on that
        // line.
        if (int dash = line.indexOf(QStringLiteral("--")); dash >= 0) {
            comment = line.mid(dash + 2).trimmed();
            line.truncate(dash);
        }
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        // Commas count as spaces, so "index a, b" and "index a b" give the same words.
        QStringList words = line.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
        const QString head = words.takeFirst();

        if (head == u"table") {
            if (words.size() != 1 || !isPlainIdentifier(words[0]))
                fail(sourceName, lineNo, QStringLiteral("a table line names one table"));
            // Table names are unique regardless of case.
            if (schema.m_tableByLower.contains(words[0].toLower()))
                fail(sourceName, lineNo, QStringLiteral("table %1 is described twice").arg(words[0]));
            // The fields after name and caption are the columns, the indexes and the two column
            // hashes, all empty until later lines fill them.
            schema.m_tables.append(Table{words[0], comment, {}, {}, {}, {}});
            schema.m_tableByLower.insert(words[0].toLower(), int(schema.m_tables.size() - 1));
            // The pointer goes into m_tables, which grows only on a table line, and that line
            // always resets the pointer.
            current = &schema.m_tables.last();
            continue;
        }
        if (!current)
            fail(sourceName, lineNo, QStringLiteral("a column or index before the first table"));

        if (head == u"index" || head == u"unique") {
            if (words.isEmpty())
                fail(sourceName, lineNo, QStringLiteral("an index names its columns"));
            // An index may only name columns already declared above it in the same table.
            for (const auto& c : words)
                if (!current->column(c))
                    fail(sourceName, lineNo, QStringLiteral("index on unknown column %1.%2").arg(current->name, c));
            const bool unique = head == u"unique";
            current->indexes.append(Index{indexName(current->name, words, unique), current->name, words, unique});
            continue;
        }

        if (!isPlainIdentifier(head))
            fail(sourceName, lineNo, QStringLiteral("bad column name %1").arg(head));
        if (current->column(head))
            fail(sourceName, lineNo, QStringLiteral("column %1.%2 is described twice").arg(current->name, head));
        if (words.isEmpty())
            fail(sourceName, lineNo, QStringLiteral("column %1 has no type").arg(head));
        Column column;
        column.name = head;
        column.caption = comment;
        bool known = false;
        // Type words match case-sensitively, so "Int" is refused as unknown.
        for (const auto& t : kTypes)
            if (words[0] == QLatin1String(t.name)) {
                column.type = t.type;
                known = true;
            }
        if (!known)
            fail(sourceName, lineNo, QStringLiteral("unknown type %1").arg(words[0]));
        // identity() sees only the columns already appended, so this catches the second Id column
        // of a table.
        if (column.type == ColumnType::Id && current->identity())
            fail(sourceName, lineNo, QStringLiteral("table %1 has two identities").arg(current->name));
        // Flags may come in any order; "default" takes the next word as its value, and a "default"
        // with nothing after it is reported as an unknown flag.
        for (int w = 1; w < words.size(); ++w) {
            const QString& flag = words[w];
            if (flag == u"key")
                column.key = true;
            else if (flag == u"unique")
                column.unique = true;
            else if (flag == u"notnull")
                column.notNull = true;
            else if (flag == u"search")
                column.searched = true;
            else if (flag == u"secret")
                column.secret = true;
            else if (flag == u"default" && w + 1 < words.size())
                column.defaultValue = words[++w];
            else
                fail(sourceName, lineNo, QStringLiteral("unknown flag %1").arg(flag));
        }
        current->columns.append(column);
        // Duplicates were refused above, so each column's first position is the one the hashes
        // record.
        if (!current->columnByLower.contains(column.name.toLower())) {
            current->columnByLower.insert(column.name.toLower(), int(current->columns.size() - 1));
            current->columnByName.insert(column.name, int(current->columns.size() - 1));
        }
        // A column flagged unique also gets its own one-column unique index, named as an index
        // line would name it.
        if (column.unique)
            current->indexes.append(Index{indexName(current->name, {column.name}, true), current->name, {column.name}, true});
    }
    // Only runs after the last line, so the schema-wide hashes see every table.
    schema.index();
    return schema;
}

void Schema::index()
{
    m_columnByLower.clear();
    m_columnPosByLower.clear();
    m_columnPosExact.clear();
    for (int ti = 0; ti < m_tables.size(); ++ti) {
        const Table& t = m_tables[ti];
        for (int ci = 0; ci < t.columns.size(); ++ci) {
            const QString lower = t.columns[ci].name.toLower();
            // When two tables share a column name, the first table in description order wins in
            // all three hashes, and the exact hash holds only that first spelling.
            if (!m_columnByLower.contains(lower)) {
                m_columnByLower.insert(lower, t.columns[ci].name);
                m_columnPosByLower.insert(lower, {ti, ci});
                m_columnPosExact.insert(t.columns[ci].name, {ti, ci});
            }
        }
    }
}

// A function-local static, so the resource is parsed once on the first call; if that parse throws,
// the next call tries again.
const Schema& Schema::account()
{
    static const Schema schema = loadResource(QStringLiteral(":/lumeno/schema/account.schema"));
    return schema;
}

const Schema& Schema::links()
{
    static const Schema schema = loadResource(QStringLiteral(":/lumeno/schema/links.schema"));
    return schema;
}

const Table* Schema::table(const QString& name) const
{
    const auto it = m_tableByLower.constFind(name.toLower());
    return it == m_tableByLower.cend() ? nullptr : &m_tables[*it];
}

bool Schema::hasColumn(const QString& tableName, const QString& columnName) const
{
    const Table* t = table(tableName);
    return t && t->column(columnName);
}

// A name that no table declares comes back unchanged.
QString Schema::canonicalColumn(const QString& name) const
{
    return m_columnByLower.value(name.toLower(), name);
}

// Tries the exact spelling first and then the lower-case form, so a column spelled as described is
// found without folding.
const Column* Schema::anyColumn(const QString& name) const
{
    if (const auto exact = m_columnPosExact.constFind(name); exact != m_columnPosExact.cend())
        return &m_tables[exact->first].columns[exact->second];
    const auto it = m_columnPosByLower.constFind(name.toLower());
    if (it == m_columnPosByLower.cend())
        return nullptr;
    return &m_tables[it->first].columns[it->second];
}

QString Schema::canonicalTable(const QString& name) const
{
    const Table* t = table(name);
    return t ? t->name : name;
}

} // namespace lumeno::db
