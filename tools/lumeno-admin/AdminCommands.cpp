#include "tools/lumeno-admin/AdminCommands.h"

#include "kernel/db/AccountSet.h"
#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Schema.h"
#include "kernel/session/AppHome.h"

#include <QFileInfo>

#include <exception>
#include <optional>

namespace lumeno::admin {

using namespace lumeno::db;

namespace {

const char* kUsage = "usage: lumeno-admin <command> [options]\n"
                     "\n"
                     "  init [--home DIR]                      create the application home, its link database\n"
                     "                                         and the default account set (LUMENO_HOME by default)\n"
                     "  init-account-set --sqlite FILE [--force]\n"
                     "  init-account-set --pg CONNINFO [--force]\n"
                     "                                         create an account set (schema and seed) in a new\n"
                     "                                         file or an empty PostgreSQL database\n"
                     "  check [--sqlite FILE | --pg CONNINFO | --home DIR]\n"
                     "                                         compare an account set with the schema description\n"
                     "  schema [--dialect sqlite|postgresql]   print the DDL of an account set\n"
                     "\n"
                     "CONNINFO is a libpq string such as \"host=127.0.0.1 port=5432 dbname=lumeno user=lumeno\";\n"
                     "a password is better kept in ~/.pgpass than on the command line.\n";

struct Options {
    QString command;
    QString home;
    QString sqlite;
    QString pg;
    QString dialect;
    bool force = false;
};

std::optional<Options> parse(const QStringList& args, QTextStream& err)
{
    Options o;
    if (args.isEmpty())
        return std::nullopt;
    o.command = args[0];
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        auto take = [&](QString& into) {
            if (i + 1 >= args.size()) {
                err << "lumeno-admin: " << a << " needs a value\n";
                return false;
            }
            into = args[++i];
            return true;
        };
        if (a == u"--home") {
            if (!take(o.home))
                return std::nullopt;
        } else if (a == u"--sqlite") {
            if (!take(o.sqlite))
                return std::nullopt;
        } else if (a == u"--pg") {
            if (!take(o.pg))
                return std::nullopt;
        } else if (a == u"--dialect") {
            if (!take(o.dialect))
                return std::nullopt;
        } else if (a == u"--force") {
            o.force = true;
        } else {
            err << "lumeno-admin: unknown option " << a << "\n";
            return std::nullopt;
        }
    }
    return o;
}

int init(const Options& o, QTextStream& out)
{
    AppHome home = o.home.isEmpty() ? AppHome::resolve() : AppHome(o.home);
    const AppHome::Created created = home.ensure();
    out << "home: " << home.root() << (created.home ? " (created)" : "") << "\n";
    out << "link database: " << home.linksFile() << (created.links ? " (created)" : " (kept)") << "\n";
    out << "account set: " << home.defaultAccountSet() << (created.accountSet ? " (created)" : " (kept)") << "\n";
    return 0;
}

int initAccountSet(const Options& o, QTextStream& out, QTextStream& err)
{
    if (o.sqlite.isEmpty() == o.pg.isEmpty()) {
        err << "lumeno-admin: init-account-set needs either --sqlite FILE or --pg CONNINFO\n";
        return 2;
    }
    if (!o.sqlite.isEmpty()) {
        const QFileInfo fi(o.sqlite);
        if (fi.exists() && !o.force && fi.size() > 0) {
            err << "lumeno-admin: " << fi.absoluteFilePath() << " exists; use --force to replace its tables\n";
            return 1;
        }
        Database db(ConnectionInfo::sqlite(o.sqlite), &Schema::account());
        db.open(Database::OpenMode::Create);
        AccountSet::createAccountSet(db, o.force);
        out << "account set created: " << fi.absoluteFilePath() << " (" << Schema::account().tables().size() << " tables)\n";
        return 0;
    }
    Database db(ConnectionInfo::postgres(o.pg), &Schema::account());
    AccountSet::openCreatingPostgres(db);
    AccountSet::createAccountSet(db, o.force);
    out << "account set created: " << db.info().displayPath() << " (" << Schema::account().tables().size() << " tables)\n";
    return 0;
}

int check(const Options& o, QTextStream& out, QTextStream& err)
{
    ConnectionInfo info;
    if (!o.pg.isEmpty()) {
        info = ConnectionInfo::postgres(o.pg);
    } else if (!o.sqlite.isEmpty()) {
        info = ConnectionInfo::sqlite(o.sqlite);
    } else {
        const AppHome home = o.home.isEmpty() ? AppHome::resolve() : AppHome(o.home);
        info = ConnectionInfo::sqlite(home.defaultAccountSet());
    }
    Database db(info, &Schema::account());
    db.open();
    const Schema& schema = Schema::account();
    if (AccountSet::existingTables(db, schema).isEmpty()) {
        err << "lumeno-admin: " << info.displayPath() << " is not an account set (none of its tables exist)\n";
        return 1;
    }
    const QStringList differences = AccountSet::check(db, schema);
    if (differences.isEmpty()) {
        out << "ok: " << info.displayPath() << " matches the description (" << schema.tables().size() << " tables)\n";
        return 0;
    }
    for (const QString& d : differences)
        out << d << "\n";
    out << differences.size() << " difference(s) in " << info.displayPath() << "\n";
    return 1;
}

int schemaDdl(const Options& o, QTextStream& out, QTextStream& err)
{
    Engine engine = Engine::SQLite;
    if (o.dialect == u"postgresql" || o.dialect == u"pg")
        engine = Engine::PostgreSQL;
    else if (!o.dialect.isEmpty() && o.dialect != u"sqlite") {
        err << "lumeno-admin: unknown dialect " << o.dialect << "\n";
        return 2;
    }
    for (const QString& s : SqlDialect::of(engine).createStatements(Schema::account()))
        out << s << ";\n";
    return 0;
}

} // namespace

int run(const QStringList& args, QTextStream& out, QTextStream& err)
{
    const std::optional<Options> o = parse(args, err);
    if (!o || o->command == u"help" || o->command == u"--help") {
        (o && o->command != u"help" && o->command != u"--help" ? err : (o ? out : err)) << kUsage;
        return o ? 0 : 2;
    }
    try {
        if (o->command == u"init")
            return init(*o, out);
        if (o->command == u"init-account-set")
            return initAccountSet(*o, out, err);
        if (o->command == u"check")
            return check(*o, out, err);
        if (o->command == u"schema")
            return schemaDdl(*o, out, err);
    } catch (const DbError& e) {
        err << "lumeno-admin: " << e.message() << "\n";
        return 1;
    } catch (const std::exception& e) {
        err << "lumeno-admin: " << e.what() << "\n";
        return 1;
    }
    err << "lumeno-admin: unknown command " << o->command << "\n" << kUsage;
    return 2;
}

} // namespace lumeno::admin
