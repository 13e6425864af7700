#pragma once
// Creating a database from a schema description and its seed, and comparing a live database
// with its description: used by first start, the administration tool and the tests alike.

#include "kernel/db/Database.h"

#include <QStringList>

namespace lumeno::db {

class Schema;

class AccountSet {
public:
    static constexpr const char* kSeedFolder = ":/lumeno/seed";
    static constexpr const char* kLinkSeedFolder = ":/lumeno/links";

    // Creates every table and index of the description and loads the seed folder, all in one
    // transaction. A database that already holds tables is refused unless `force`, which drops
    // the described tables first.
    static void create(Database& db, const Schema& schema, const QString& seedFolder, bool force = false);
    // A new account set: the account-set description and the shipped seed.
    static void createAccountSet(Database& db, bool force = false);

    // Tables of the description that exist in the database.
    static QStringList existingTables(Database& db, const Schema& schema);
    static bool isEmpty(Database& db);

    // What differs between the live database and its description, one line per difference;
    // empty when they match.
    static QStringList check(Database& db, const Schema& schema);

    // Opens a PostgreSQL database, creating it first (from the server's maintenance database)
    // when it does not exist yet.
    static void openCreatingPostgres(Database& db);
};

} // namespace lumeno::db
