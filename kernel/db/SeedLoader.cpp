/*
 * Loads seed rows from tab-separated files into the tables of a database. readFolder turns each
 * .tsv file of a folder into a SeedTable through parse: the first data line names the columns,
 * each later line is one row, and backslash escapes are undone. load checks every column name
 * against the database's schema, converts each field to its column's type and inserts the rows one
 * by one through a single prepared statement. loadFolder does this for every file, in name order.
 */
#include "kernel/db/SeedLoader.h"

#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Query.h"
#include "kernel/db/Schema.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace lumeno::db {

namespace {

// A backslash followed by t or n becomes a tab or a newline, and followed by any other character
// yields that character, so a doubled backslash gives one; a lone trailing backslash is kept.
QVariant unescape(const QString& field)
{
    // The whole field written as backslash-N stands for NULL, which differs from an empty field,
    // an empty string.
    if (field == u"\\N")
        return {};
    if (!field.contains(u'\\'))
        return field;
    QString out;
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        if (field[i] == u'\\' && i + 1 < field.size()) {
            const QChar next = field[++i];
            out += next == u't' ? QChar(u'\t') : next == u'n' ? QChar(u'\n') : next;
        } else {
            out += field[i];
        }
    }
    return out;
}

QByteArray fileField(const QString& folder, const QString& name, const QString& table)
{
    // The name is resolved against the seed's folder, or against the working directory when the
    // seed has no folder.
    QFile file(QDir::cleanPath(QDir(folder.isEmpty() ? QStringLiteral(".") : folder).filePath(name)));
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("the seed of %1 names the file %2, which cannot be read").arg(table, file.fileName()));
    return file.readAll();
}

// A seed field in the type its column holds, so both engines receive a typed value.
QVariant typed(const QVariant& raw, ColumnType type, const SeedTable& seed)
{
    // NULL passes through untouched for every type.
    if (raw.isNull())
        return raw;
    const QString s = raw.toString();
    switch (type) {
    case ColumnType::Id:
    case ColumnType::Int:
    case ColumnType::BigInt:
        // An empty field becomes NULL for numbers, dates and date-times; text that does not read
        // as a number gives 0.
        return s.isEmpty() ? QVariant() : QVariant(s.toLongLong());
    case ColumnType::Number:
    case ColumnType::Float:
        return s.isEmpty() ? QVariant() : QVariant(s.toDouble());
    case ColumnType::Bool:
        // Only "1" or "true" in any case gives true; every other text, the empty one included,
        // gives false.
        return s == u"1" || s.compare(u"true", Qt::CaseInsensitive) == 0;
    case ColumnType::Date:
        return s.isEmpty() ? QVariant() : QVariant(QDate::fromString(s, QLatin1String(kDateFormat)));
    case ColumnType::DateTime:
        return s.isEmpty() ? QVariant() : QVariant(QDateTime::fromString(s, QLatin1String(kDateTimeFormat)));
    case ColumnType::Blob:
        // A blob written as "@name" is the content of that file; any other blob text is read as
        // base64.
        if (s.startsWith(u'@'))
            return fileField(seed.folder, s.mid(1), seed.table);
        return QByteArray::fromBase64(s.toLatin1());
    default:
        return s;
    }
}

} // namespace

// The first line that is neither blank nor starts with a hash is the header; every later data line
// must have exactly as many tab-separated fields.
SeedTable SeedLoader::parse(const QString& table, const QString& text, const QString& sourceName)
{
    SeedTable seed;
    seed.table = table;
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        // Drops the carriage return of a CRLF ending, so files written with either line ending
        // parse alike.
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList fields = line.split(u'\t');
        if (seed.columns.isEmpty()) {
            for (const QString& f : fields)
                seed.columns << f.trimmed();
            continue;
        }
        // The reported number is the line's position in the file, counted from 1, comment and
        // blank lines included.
        if (fields.size() != seed.columns.size())
            throw DbError(QStringLiteral("%1:%2: %3 fields where the header names %4")
                              .arg(sourceName.isEmpty() ? table : sourceName)
                              .arg(i + 1)
                              .arg(fields.size())
                              .arg(seed.columns.size()));
        QVariantList row;
        for (const QString& f : fields)
            row << unescape(f);
        seed.rows << row;
    }
    return seed;
}

QList<SeedTable> SeedLoader::readFolder(const QString& folder)
{
    QList<SeedTable> seeds;
    const QDir dir(folder);
    const QStringList files = dir.entryList({QStringLiteral("*.tsv")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            throw DbError(QStringLiteral("cannot read %1").arg(file.fileName()));
        // The table name is the file name without its last suffix, so "a.b.tsv" seeds table "a.b".
        seeds << parse(QFileInfo(name).completeBaseName(), QString::fromUtf8(file.readAll()), file.fileName());
        // Set after parse so that "@name" blob fields are later read relative to this folder.
        seeds.last().folder = dir.path();
    }
    return seeds;
}

int SeedLoader::load(Database& db, const SeedTable& seed)
{
    const Schema* schema = db.schema();
    if (!schema)
        throw DbError(QStringLiteral("no schema description to load %1 against").arg(seed.table));
    const Table* table = schema->table(seed.table);
    if (!table)
        throw DbError(QStringLiteral("seed for unknown table %1").arg(seed.table));
    // Every header name is resolved before any row is inserted, so an unknown column throws with
    // nothing written.
    QList<const Column*> columns;
    bool explicitIdentity = false;
    for (const QString& name : seed.columns) {
        const Column* c = table->column(name);
        if (!c)
            throw DbError(QStringLiteral("seed for unknown column %1.%2").arg(table->name, name));
        // Remembers whether the seed supplies identity values itself, for the reset below.
        explicitIdentity = explicitIdentity || c->type == ColumnType::Id;
        columns << c;
    }
    QStringList names;
    for (const Column* c : std::as_const(columns))
        names << c->name;
    const QString sql = QStringLiteral("INSERT INTO ") + table->name + QStringLiteral(" (") + names.join(QStringLiteral(", "))
        + QStringLiteral(") VALUES (") + QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", ")) + u')';
    QSqlQuery q(db.connection());
    if (!q.prepare(sql))
        throw DbError(QStringLiteral("cannot prepare the seed of %1").arg(table->name), sql);
    int count = 0;
    for (const QVariantList& row : seed.rows) {
        // The field count of each row matches the header's, as parse enforces, so field i belongs
        // to columns[i].
        for (int i = 0; i < row.size(); ++i)
            q.addBindValue(db.dialect().toDb(typed(row[i], columns[i]->type, seed)));
        // Rows are counted from 1 among data rows, so the row number differs from the file line
        // number.
        if (!q.exec())
            throw DbError(QStringLiteral("seed row %1 of %2: %3").arg(count + 1).arg(table->name, q.lastError().text()), sql);
        ++count;
    }
    // Only when a seeded column was the identity is the dialect's reset statement run, and only if
    // the dialect returns one.
    if (explicitIdentity) {
        const QString reset = db.dialect().resetIdentity(*table);
        if (!reset.isEmpty())
            db.exec(reset);
    }
    return count;
}

// Tables load in file-name order, and the first one that throws stops the loop with no count
// returned.
int SeedLoader::loadFolder(Database& db, const QString& folder)
{
    int count = 0;
    for (const SeedTable& seed : readFolder(folder))
        count += load(db, seed);
    return count;
}

} // namespace lumeno::db
