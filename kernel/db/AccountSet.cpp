/*
 * Builds, compares and opens account-set databases against a Schema. create refuses a non-empty
 * database unless forced and installs the schema on the connection. Then, in one transaction, it
 * drops the described tables when forced and creates tables, text indexes and seed rows, restoring
 * the previous schema if anything throws. check lists the differences between the live database
 * and a schema as readable lines. openCreatingPostgres creates a missing PostgreSQL database
 * before opening it. userTables is the shared view of live tables, without engine-internal and
 * text-index tables.
 */
#include "kernel/db/AccountSet.h"

#include "kernel/db/DbError.h"
#include "kernel/db/Schema.h"
#include "kernel/db/SeedLoader.h"
#include "kernel/db/TextSearch.h"

#include <QSet>

namespace lumeno::db {

namespace {

// Lower-cased copies let live names match schema names whatever their case.
QSet<QString> lowered(const QStringList& names)
{
    QSet<QString> set;
    for (const QString& n : names)
        set.insert(n.toLower());
    return set;
}

QStringList userTables(Database& db)
{
    QStringList tables;
    // the text indexes are the engine's business, not tables of the account set
    for (const QString& t : db.tableNames())
        if (!t.startsWith(QStringLiteral("sqlite_")) && !TextSearch::isIndexTable(t))
            tables << t;
    return tables;
}

} // namespace

void AccountSet::create(Database& db, const Schema& schema, const QString& seedFolder, bool force)
{
    const QStringList existing = userTables(db);
    // With force this refusal is skipped. Tables the schema does not describe still survive, since
    // only existingTables are dropped below.
    if (!existing.isEmpty() && !force)
        throw DbError(
            QStringLiteral("the database is not empty (%1 tables, e.g. %2); use --force to replace the described tables")
                .arg(existing.size())
                .arg(existing.first()));
    const Schema* previous = db.schema();
    db.setSchema(&schema);
    try {
        Transaction tx(db);
        if (force) {
            for (const Table& t : schema.tables())
                TextSearch::dropIndex(db, t.name);
            for (const QString& t : existingTables(db, schema))
                db.exec(QStringLiteral("DROP TABLE ") + schema.canonicalTable(t));
        }
        for (const QString& statement : db.dialect().createStatements(schema))
            db.exec(statement);
        // the text indexes, before the seed so that its rows are indexed as they arrive
        TextSearch::create(db, schema);
        if (!seedFolder.isEmpty())
            SeedLoader::loadFolder(db, seedFolder);
        tx.commit();
    } catch (...) {
        // The connection gets back the schema it had before, so a failed create leaves the earlier
        // description in place. On success the new schema stays set.
        db.setSchema(previous);
        throw;
    }
}

void AccountSet::createAccountSet(Database& db, bool force)
{
    create(db, Schema::account(), QString::fromLatin1(kSeedFolder), force);
}

QStringList AccountSet::existingTables(Database& db, const Schema& schema)
{
    QStringList found;
    for (const QString& t : userTables(db))
        if (schema.table(t))
            found << schema.canonicalTable(t);
    return found;
}

bool AccountSet::isEmpty(Database& db)
{
    return userTables(db).isEmpty();
}

QStringList AccountSet::check(Database& db, const Schema& schema)
{
    QStringList differences;
    const QStringList live = userTables(db);
    const QSet<QString> liveSet = lowered(live);
    for (const Table& t : schema.tables()) {
        // A missing table is reported once, and its columns and indexes are not checked.
        if (!liveSet.contains(t.name.toLower())) {
            differences << QStringLiteral("missing table %1").arg(t.name);
            continue;
        }
        const QStringList liveColumns = db.columnNames(t.name);
        const QSet<QString> columnSet = lowered(liveColumns);
        for (const Column& c : t.columns)
            if (!columnSet.contains(c.name.toLower()))
                differences << QStringLiteral("missing column %1.%2").arg(t.name, c.name);
        for (const QString& c : liveColumns)
            if (!t.column(c))
                differences << QStringLiteral("extra column %1.%2").arg(t.name, c);
    }
    for (const QString& t : live)
        if (!schema.table(t))
            differences << QStringLiteral("extra table %1").arg(t);
    const QSet<QString> indexes = lowered(db.indexNames());
    for (const Table& t : schema.tables()) {
        if (!liveSet.contains(t.name.toLower()))
            continue;
        for (const Index& ix : t.indexes)
            if (!indexes.contains(ix.name.toLower()))
                differences
                    << QStringLiteral("missing index %1 on %2 (%3)").arg(ix.name, t.name, ix.columns.join(QStringLiteral(", ")));
    }
    return differences;
}

void AccountSet::openCreatingPostgres(Database& db)
{
    try {
        db.open();
        return;
    } catch (const DbError& e) {
        // Only a missing database leads to creation; any other open failure propagates unchanged.
        if (!e.message().contains(QStringLiteral("does not exist")))
            throw;
    }
    const ConnectionInfo info = db.info();
    // The name is pasted into CREATE DATABASE, so it must be a plain identifier.
    if (!isPlainIdentifier(info.database))
        throw DbError(
            QStringLiteral("\"%1\" is not a database name this tool creates (letters, digits, underscores)").arg(info.database));
    {
        // The maintenance Database lives only in this block, so it is destroyed before db opens
        // again.
        Database maintenance(info.withDatabase(QStringLiteral("postgres")));
        maintenance.open();
        maintenance.exec(
            QStringLiteral("CREATE DATABASE ") + info.database + QStringLiteral(" ENCODING 'UTF8' TEMPLATE template0"));
    }
    db.open();
}

} // namespace lumeno::db
