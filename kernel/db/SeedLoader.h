#pragma once
// Loads seed rows (TSV files, one per table) into a database with bound inserts, checking
// every table and column against the schema description first.

#include <QString>
#include <QStringList>
#include <QVariant>

namespace lumeno::db {

class Database;

struct SeedTable {
    QString table;
    QStringList columns;
    QList<QVariantList> rows;
    // Where the file came from: a binary field "@name" reads the file of that name beside it
    // (a report template, a picture) instead of base64 text.
    QString folder;
};

class SeedLoader {
public:
    // Parses one file's text; throws DbError naming the source and line on malformed input.
    static SeedTable parse(const QString& table, const QString& text, const QString& sourceName = {});
    // Every "<Table>.tsv" under a folder (a resource path such as ":/lumeno/seed" or a directory).
    static QList<SeedTable> readFolder(const QString& folder);
    // Inserts the rows; the caller holds the transaction. Returns the number of rows.
    static int load(Database& db, const SeedTable& seed);
    static int loadFolder(Database& db, const QString& folder);
};

} // namespace lumeno::db
