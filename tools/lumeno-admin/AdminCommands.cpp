#include "tools/lumeno-admin/AdminCommands.h"

#include "kernel/db/AccountSet.h"
#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Query.h"
#include "kernel/db/Schema.h"
#include "kernel/session/AppHome.h"
#include "tools/datagen/DemoData.h"

#include <QElapsedTimer>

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
                     "  authorities [ACCOUNT SET]              print the authority catalogue as a tree\n"
                     "  demo-data [ACCOUNT SET] --goods N --clients N --quotes N --lines N [--components N]\n"
                     "                                         add generated goods, partners, quotes and register rows\n"
                     "\n"
                     "ACCOUNT SET is --sqlite FILE, --pg CONNINFO or --home DIR (default: the home's default account set).\n"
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
    datagen::DemoOptions demo;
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
        } else if (a == u"--goods" || a == u"--clients" || a == u"--quotes" || a == u"--lines" || a == u"--components"
            || a == u"--registers") {
            QString text;
            if (!take(text))
                return std::nullopt;
            bool ok = false;
            const int n = text.toInt(&ok);
            if (!ok || n < 0) {
                err << "lumeno-admin: " << a << " needs a count, not " << text << "\n";
                return std::nullopt;
            }
            int& field = a == u"--goods" ? o.demo.goods
                : a == u"--clients"      ? o.demo.clients
                : a == u"--quotes"       ? o.demo.quotes
                : a == u"--lines"        ? o.demo.lines
                : a == u"--components"   ? o.demo.components
                                         : o.demo.registers;
            field = n;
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

ConnectionInfo accountSetOf(const Options& o)
{
    if (!o.pg.isEmpty())
        return ConnectionInfo::postgres(o.pg);
    if (!o.sqlite.isEmpty())
        return ConnectionInfo::sqlite(o.sqlite);
    const AppHome home = o.home.isEmpty() ? AppHome::resolve() : AppHome(o.home);
    return ConnectionInfo::sqlite(home.defaultAccountSet());
}

// Opens an existing account set; refuses a database that holds none of its tables.
void openAccountSet(Database& db)
{
    db.open();
    if (AccountSet::existingTables(db, Schema::account()).isEmpty())
        throw DbError(QStringLiteral("%1 is not an account set (none of its tables exist)").arg(db.info().displayPath()));
}

int authorities(const Options& o, QTextStream& out)
{
    Database db(accountSetOf(o), &Schema::account());
    openAccountSet(db);
    Query q(db,
        QStringLiteral(
            "SELECT AuthorityID, AuthorityCode, AuthorityName, AuthorityRemark FROM DicAuthority ORDER BY AuthorityID"));
    q.exec();
    int rows = 0;
    while (q.next()) {
        const QString id = q.value(0).toString();
        const QString code = q.value(1).toString();
        const QString remark = q.value(3).toString();
        out << QString(qMax(0, int(id.size()) / 2 - 1) * 2, u' ') << id << "  " << q.value(2).toString();
        if (!code.isEmpty())
            out << "  [" << code << "]";
        if (!remark.isEmpty())
            out << "  (" << remark << ")";
        out << "\n";
        ++rows;
    }
    out << rows << " entries\n";
    return 0;
}

int demoData(const Options& o, QTextStream& out)
{
    Database db(accountSetOf(o), &Schema::account());
    openAccountSet(db);
    QElapsedTimer timer;
    timer.start();
    const datagen::DemoCounts c = datagen::generateDemoData(db, o.demo, [&](const QString& line) {
        out << line << " (" << timer.elapsed() / 1000.0 << " s)\n";
        out.flush();
    });
    out << "added " << c.goods << " goods, " << c.clients << " partners, " << c.quotes << " quotes and contracts with " << c.lines
        << " lines, " << c.registers << " register rows in " << timer.elapsed() / 1000.0 << " s\n";
    return 0;
}

int check(const Options& o, QTextStream& out, QTextStream& err)
{
    const ConnectionInfo info = accountSetOf(o);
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
        if (o->command == u"authorities")
            return authorities(*o, out);
        if (o->command == u"demo-data")
            return demoData(*o, out);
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
