#pragma once
// Realistic generated data for an account set: goods with types, clients and suppliers with
// types and dedicated operators, quotes and contracts with items and components, and register
// rows. Benchmarks and screenshots start from it.

#include <QString>

#include <functional>

namespace lumeno::db {
class Database;
}

namespace lumeno::datagen {

struct DemoOptions {
    int goods = 0;
    int clients = 0; // half clients, half suppliers
    int quotes = 0; // every fourth one is a contract
    int lines = 0; // items per quote
    int components = 0; // components per item
    int registers = -1; // rows per register; -1: one per two quotes
    quint32 seed = 20261212;
};

struct DemoCounts {
    qint64 types = 0, goods = 0, clients = 0, quotes = 0, lines = 0, registers = 0;
};

// Adds the rows in one transaction per table; codes continue after what is there, so it can
// run again on the same account set. `progress` hears a line per finished table.
DemoCounts generateDemoData(
    db::Database& db, const DemoOptions& options, const std::function<void(const QString&)>& progress = {});

} // namespace lumeno::datagen
