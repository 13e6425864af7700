/*
 * Implements the lumeno-admin command line. run() parses the arguments into one Options value,
 * dispatches on the command word to a handler, and returns the handler's exit code: 0 for success,
 * 1 for a failure, 2 for a usage error. Most handlers resolve the account set with accountSetOf(),
 * open it through openAccountSet(), and then call the database, exchange, report, build-up or
 * maintenance code. Exceptions a handler does not catch itself reach run(), which prints them,
 * masking any password taken from --pg in database and standard errors. Results go to out;
 * complaints and warnings go to err.
 */
#include "tools/lumeno-admin/AdminCommands.h"

#include "kernel/config/ConfigStore.h"
#include "kernel/db/AccountSet.h"
#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Query.h"
#include "kernel/db/RecordSet.h"
#include "kernel/db/Schema.h"
#include "kernel/exchange/ExportGrid.h"
#include "kernel/exchange/ImportExcel.h"
#include "kernel/session/AppHome.h"
#include "maintenance/model/BackupSchema.h"
#include "maintenance/model/Maintenance.h"
#include "quotes/buildup/model/BuildUpCalculator.h"
#include "reports/engine/FunctionRegistry.h"
#include "reports/engine/PrintSources.h"
#include "reports/engine/ReportEngine.h"
#include "reports/engine/ReportError.h"
#include "reports/engine/ReportPainter.h"
#include "tools/datagen/DemoData.h"
#include "tools/lumeno-admin/CopyAccountSet.h"

#include <QElapsedTimer>

#include <QFileInfo>
#include <QRegularExpression>

#include <exception>
#include <optional>

namespace lumeno::admin {

using namespace lumeno::db;

namespace {

// Printed to out for help, and to err with exit code 2 when parsing fails or the command is
// unknown.
const char* kUsage = "usage: lumeno-admin <command> [options]\n"
                     "\n"
                     "  init [--home DIR]                      create the application home, its link database\n"
                     "                                         and the default account set (LUMENO_HOME by default)\n"
                     "  init-account-set --sqlite FILE [--force]\n"
                     "  init-account-set --pg CONNINFO [--force]\n"
                     "                                         create an account set (schema and seed) in a new\n"
                     "                                         file or an empty PostgreSQL database\n"
                     "  copy-account-set --from-sqlite FILE --pg CONNINFO\n"
                     "                                         copy every table of a SQLite account set into an empty\n"
                     "                                         PostgreSQL database in one transaction (laid out first when\n"
                     "                                         it has no tables; one holding rows is refused), identities\n"
                     "                                         kept, then checked: row counts and the schema must agree\n"
                     "  check [--sqlite FILE | --pg CONNINFO | --home DIR]\n"
                     "                                         compare an account set with the schema description\n"
                     "  schema [--dialect sqlite|postgresql]   print the DDL of an account set\n"
                     "  authorities [ACCOUNT SET]              print the authority catalogue as a tree\n"
                     "  demo-data [ACCOUNT SET] --goods N --clients N --quotes N --lines N [--components N]\n"
                     "                                         add generated goods, partners, quotes and register rows\n"
                     "  export --grid N --out FILE [--format xlsx|csv|htm|rtf|txt] [ACCOUNT SET]\n"
                     "                                         write the rows of the grid's table with the grid's\n"
                     "                                         visible columns (format by default from FILE's suffix)\n"
                     "  import --grid N --file WORKBOOK [--sheet NAME] [--map auto] [ACCOUNT SET]\n"
                     "                                         insert the rows of a .xlsx or .xls sheet into the grid's\n"
                     "                                         table by the stored Excel column mapping, or with\n"
                     "                                         --map auto by headers equal to a caption or field name;\n"
                     "                                         all rows or none\n"
                     "  print --print-id N --entry M --pdf FILE [--filter COLUMN=VALUE ...] [--operator NAME] [ACCOUNT SET]\n"
                     "                                         render entry M of print menu N into a PDF file, with the\n"
                     "                                         data the printing form publishes (its list narrowed by\n"
                     "                                         the filters, the company and the operator, Admin by default)\n"
                     "  buildup --quote CODE [ACCOUNT SET]     work out the cost build-ups of a quote again with the\n"
                     "                                         stored formulas and rates (all rows or none)\n"
                     "  backup --out FOLDER [ACCOUNT SET]      a consistent copy of the live account set into FOLDER,\n"
                     "                                         named NAME-yyyyMMddHHmmss.db (SQLite) or .dump (pg_dump)\n"
                     "  restore --file BACKUP [ACCOUNT SET]    replace the account set by a backup after checking it\n"
                     "\n"
                     "ACCOUNT SET is --sqlite FILE, --pg CONNINFO or --home DIR (default: the home's default account set).\n"
                     "\n"
                     "CONNINFO is a libpq string such as \"host=127.0.0.1 port=5432 dbname=lumeno user=lumeno\";\n"
                     "a password is better kept in ~/.pgpass than on the command line.\n";

// Holds every option that any command takes, as filled in by parse(); each command reads only the
// fields it needs and ignores the rest.
struct Options {
    QString command;
    QString home;
    QString sqlite;
    QString fromSqlite;
    QString pg;
    QString dialect;
    bool force = false;
    datagen::DemoOptions demo;
    int grid = 0;
    QString format;
    QString outFile;
    QString file;
    QString sheet;
    QString map;
    // -1 means --print-id was not given, since 0 is a valid menu number. entry stays 0 until a
    // number of at least 1 is given.
    int printId = -1;
    int entry = 0;
    QString pdf;
    QStringList filters;
    QString operatorName;
    QString quote;
};

// The first argument is the command, and options follow in any order. A repeated option overwrites
// the earlier value, except --filter, which collects every value. An unknown option, a missing
// value or a bad number prints a message to err and yields nullopt. An empty argument list yields
// nullopt with no message.
std::optional<Options> parse(const QStringList& args, QTextStream& err)
{
    Options o;
    if (args.isEmpty())
        return std::nullopt;
    o.command = args[0];
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        // Consumes the argument after a and moves the loop index past it; returns false when a is
        // the last argument.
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
        } else if (a == u"--from-sqlite") {
            if (!take(o.fromSqlite))
                return std::nullopt;
        } else if (a == u"--pg") {
            if (!take(o.pg))
                return std::nullopt;
        } else if (a == u"--dialect") {
            if (!take(o.dialect))
                return std::nullopt;
        } else if (a == u"--force") {
            o.force = true;
        } else if (a == u"--grid") {
            QString text;
            if (!take(text))
                return std::nullopt;
            bool ok = false;
            o.grid = text.toInt(&ok);
            // Grid numbers must be positive: both "--grid 0" and "--grid x" are refused.
            if (!ok || o.grid <= 0) {
                err << "lumeno-admin: --grid needs a grid number, not " << text << "\n";
                return std::nullopt;
            }
        } else if (a == u"--format") {
            if (!take(o.format))
                return std::nullopt;
        } else if (a == u"--out") {
            if (!take(o.outFile))
                return std::nullopt;
        } else if (a == u"--file") {
            if (!take(o.file))
                return std::nullopt;
        } else if (a == u"--sheet") {
            if (!take(o.sheet))
                return std::nullopt;
        } else if (a == u"--map") {
            if (!take(o.map))
                return std::nullopt;
        } else if (a == u"--print-id" || a == u"--entry") {
            QString text;
            if (!take(text))
                return std::nullopt;
            bool ok = false;
            const int n = text.toInt(&ok);
            // --entry needs at least 1, while --print-id accepts 0 and up.
            if (!ok || n < (a == u"--entry" ? 1 : 0)) {
                err << "lumeno-admin: " << a << " needs a number, not " << text << "\n";
                return std::nullopt;
            }
            (a == u"--entry" ? o.entry : o.printId) = n;
        } else if (a == u"--pdf") {
            if (!take(o.pdf))
                return std::nullopt;
        } else if (a == u"--filter") {
            QString text;
            if (!take(text))
                return std::nullopt;
            // The '=' must follow at least one character: "=x" and "x" are refused, while "Code="
            // passes with an empty value.
            if (text.indexOf(u'=') <= 0) {
                err << "lumeno-admin: --filter needs COLUMN=VALUE, not " << text << "\n";
                return std::nullopt;
            }
            o.filters << text;
        } else if (a == u"--operator") {
            if (!take(o.operatorName))
                return std::nullopt;
        } else if (a == u"--quote") {
            if (!take(o.quote))
                return std::nullopt;
        } else if (a == u"--goods" || a == u"--clients" || a == u"--quotes" || a == u"--lines" || a == u"--components"
            || a == u"--registers") {
            QString text;
            if (!take(text))
                return std::nullopt;
            bool ok = false;
            const int n = text.toInt(&ok);
            // Zero is accepted, so "--registers 0" writes no register rows instead of the default
            // of one pass per two quotes.
            if (!ok || n < 0) {
                err << "lumeno-admin: " << a << " needs a count, not " << text << "\n";
                return std::nullopt;
            }
            // Chooses the demo count that receives the value. Any name not matched earlier is
            // --registers, the only other name that reaches this branch.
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
    // Without --home, the home comes from AppHome::resolve(). ensure() reports for each part
    // whether it had to create it.
    AppHome home = o.home.isEmpty() ? AppHome::resolve() : AppHome(o.home);
    const AppHome::Created created = home.ensure();
    out << "home: " << home.root() << (created.home ? " (created)" : "") << "\n";
    out << "link database: " << home.linksFile() << (created.links ? " (created)" : " (kept)") << "\n";
    out << "account set: " << home.defaultAccountSet() << (created.accountSet ? " (created)" : " (kept)") << "\n";
    return 0;
}

int initAccountSet(const Options& o, QTextStream& out, QTextStream& err)
{
    // Exactly one of --sqlite and --pg must be given; both or neither is a usage error.
    if (o.sqlite.isEmpty() == o.pg.isEmpty()) {
        err << "lumeno-admin: init-account-set needs either --sqlite FILE or --pg CONNINFO\n";
        return 2;
    }
    if (!o.sqlite.isEmpty()) {
        const QFileInfo fi(o.sqlite);
        // An existing empty file counts as new. A non-empty one needs --force, which is also
        // passed on to createAccountSet.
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

// Precedence is --pg, then --sqlite, then the default account set of --home or of the resolved
// home, so an explicit connection wins over --home.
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

// Prints DicAuthority in ID order, indented by the length of each ID, and ends with the number of
// entries.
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
        // Two spaces are added per level beyond the first two-character one: ID "01" gets none,
        // "0102" gets two, "010203" gets four.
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
    // Each progress line shows the seconds elapsed so far, and the flush makes it appear as soon
    // as its stage ends.
    const datagen::DemoCounts c = datagen::generateDemoData(db, o.demo, [&](const QString& line) {
        out << line << " (" << timer.elapsed() / 1000.0 << " s)\n";
        out.flush();
    });
    // an account set full of data is no longer new: its main window shows no first-use steps
    config::SetConfigValue(db, QString::fromLatin1(config::codes::kShowWelcome), false);
    out << "added " << c.goods << " goods, " << c.clients << " partners, " << c.quotes << " quotes and contracts with " << c.lines
        << " lines, " << c.registers << " register rows in " << timer.elapsed() / 1000.0 << " s\n";
    return 0;
}

// The cost build-ups of a quote worked out again with the stored formulas (after the formulas
// or rates changed, or for rows written by other means), all rows in one transaction.
int recalculateBuildUp(const Options& o, QTextStream& out, QTextStream& err)
{
    if (o.quote.isEmpty()) {
        err << "lumeno-admin: buildup needs --quote CODE\n";
        return 2;
    }
    Database db(accountSetOf(o), &Schema::account());
    openAccountSet(db);
    quotes::buildup::Calculator calculator(db);
    // The quote code is used as given; the calculator returns the number of build-up rows it
    // worked out.
    const int rows = calculator.recalculateQuote(o.quote);
    out << "recalculated " << rows << " build-up rows of " << o.quote << "\n";
    return 0;
}

// The administrator is told when the account set is reached as a PostgreSQL superuser.
void warnSuperuser(Database& db, QTextStream& err)
{
    // An empty warning means nothing is printed.
    if (const QString warning = maintenance::superuserWarning(db); !warning.isEmpty())
        err << "lumeno-admin: warning: " << warning << "\n";
}

// A consistent backup of the live account set into a folder, named as the backup window names it.
int backupAccountSet(const Options& o, QTextStream& out, QTextStream& err)
{
    if (o.outFile.isEmpty()) {
        err << "lumeno-admin: backup needs --out FOLDER\n";
        return 2;
    }
    Database db(accountSetOf(o), &Schema::account());
    openAccountSet(db);
    warnSuperuser(db, err);
    const maintenance::Outcome r = maintenance::backup(db, o.outFile);
    (r.ok ? out : err) << (r.ok ? QString() : QStringLiteral("lumeno-admin: ")) << r.message << "\n";
    if (r.ok)
        out << r.file << "\n";
    return r.ok ? 0 : 1;
}

// The account set replaced by a backup, after the backup was checked to be one.
int restoreAccountSet(const Options& o, QTextStream& out, QTextStream& err)
{
    if (o.file.isEmpty()) {
        err << "lumeno-admin: restore needs --file BACKUP\n";
        return 2;
    }
    Database db(accountSetOf(o), &Schema::account());
    openAccountSet(db);
    warnSuperuser(db, err);
    const maintenance::Outcome r = maintenance::restore(db, o.file);
    (r.ok ? out : err) << (r.ok ? QString() : QStringLiteral("lumeno-admin: ")) << r.message << "\n";
    return r.ok ? 0 : 1;
}

// The password a connection string carries (as written and unquoted), so that no message of
// the tool repeats it.
QStringList secretsOf(const Options& o)
{
    // Matches "password = value", where the value is either single-quoted with backslash escapes
    // inside, or a run of non-space characters. For a quoted value, both the text as written and
    // the unquoted password as ConnectionInfo::postgres reads it are collected: password='a b'
    // yields "'a b'" and "a b".
    static const QRegularExpression password(QStringLiteral("password\\s*=\\s*('(?:[^'\\\\]|\\\\.)*'|\\S+)"));
    QStringList secrets;
    for (auto it = password.globalMatch(o.pg); it.hasNext();) {
        const QString written = it.next().captured(1);
        secrets << written;
        if (written.startsWith(u'\''))
            secrets << ConnectionInfo::postgres(QStringLiteral("password=") + written).password;
    }
    // An empty password is no text to mask, so it is dropped from the list.
    secrets.removeAll(QString());
    return secrets;
}

// Replaces every occurrence of each secret with eight asterisks; text without a password passes
// unchanged.
QString withoutSecrets(QString text, const QStringList& secrets)
{
    for (const QString& s : secrets)
        text.replace(s, QStringLiteral("********"));
    return text;
}

// A SQLite account set moved onto a PostgreSQL server: every table copied in one transaction
// and checked before it is committed.
int copyToServer(const Options& o, QTextStream& out, QTextStream& err)
{
    // --sqlite and --home are refused here as well, so the source can come only from
    // --from-sqlite.
    if (o.fromSqlite.isEmpty() || o.pg.isEmpty() || !o.sqlite.isEmpty() || !o.home.isEmpty()) {
        err << "lumeno-admin: copy-account-set needs --from-sqlite FILE and --pg CONNINFO\n";
        return 2;
    }
    Database source(ConnectionInfo::sqlite(o.fromSqlite), &Schema::account());
    openAccountSet(source);
    Database target(ConnectionInfo::postgres(o.pg), &Schema::account());
    AccountSet::openCreatingPostgres(target);
    warnSuperuser(target, err);
    out << "copying " << source.info().displayPath() << " into " << target.info().displayPath() << "\n";
    out.flush();
    // Only DbError is caught here, so the note that the target is unchanged can be added; any
    // other exception reaches run().
    try {
        const CopyOutcome c = copyAccountSet(
            source, target,
            [&out](const QString& line) {
                out << "  " << line << "\n";
                out.flush();
            },
            [&err](const QString& line) { err << "lumeno-admin: warning: " << line << "\n"; });
        // The notes about tables laid out anew and missing text indexes come from the copy's
        // outcome flags.
        out << "copied " << c.rows << " rows of " << c.tables << " tables" << (c.laidOut ? " into tables laid out anew" : "")
            << " in " << QString::number(c.seconds, 'f', 1) << " s; the row counts and the schema check agree"
            << (c.searchIndexed ? "" : " (the searches run without their text indexes)") << "\n";
        return 0;
    } catch (const DbError& e) {
        err << "lumeno-admin: " << withoutSecrets(e.message(), secretsOf(o)) << "\n"
            << "lumeno-admin: nothing was copied: the transaction was rolled back and " << target.info().displayPath()
            << " holds what it held before\n";
        return 1;
    }
}

int check(const Options& o, QTextStream& out, QTextStream& err)
{
    const ConnectionInfo info = accountSetOf(o);
    Database db(info, &Schema::account());
    // Opened without openAccountSet(), so a database holding none of the tables is reported with
    // exit code 1 instead of being thrown.
    db.open();
    const Schema& schema = Schema::account();
    if (AccountSet::existingTables(db, schema).isEmpty()) {
        err << "lumeno-admin: " << info.displayPath() << " is not an account set (none of its tables exist)\n";
        return 1;
    }
    warnSuperuser(db, err);
    QStringList differences = AccountSet::check(db, schema);
    // every object of a SQLite account set, with its definition: a trigger or view added by
    // other means is no part of it
    if (info.engine == Engine::SQLite) {
        QString unreadable;
        // For SQLite, every stored object is also compared with its definition, and a message
        // about a file that could not be read is added as a difference.
        differences << maintenance::sqliteBackupDifferences(info.file, &unreadable, true);
        if (!unreadable.isEmpty())
            differences << unreadable;
    }
    // Both checks can report the same difference, so duplicates are removed before the count is
    // printed.
    differences.removeDuplicates();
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
    // Opens no database: the DDL comes from the schema description alone, for SQLite unless
    // "postgresql" or its alias "pg" is given.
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

int exportGrid(const Options& o, QTextStream& out, QTextStream& err)
{
    using namespace lumeno::exchange;
    if (o.grid <= 0 || o.outFile.isEmpty()) {
        err << "lumeno-admin: export needs --grid N and --out FILE\n";
        return 2;
    }
    // The format follows the output file's suffix unless --format overrides it; "html" is accepted
    // beside "htm".
    ExportFormat format = exportFormatOfFile(o.outFile);
    if (!o.format.isEmpty()) {
        const QString f = o.format.toLower();
        if (f == u"xlsx")
            format = ExportFormat::Excel;
        else if (f == u"csv")
            format = ExportFormat::Csv;
        else if (f == u"htm" || f == u"html")
            format = ExportFormat::Html;
        else if (f == u"rtf")
            format = ExportFormat::Rtf;
        else if (f == u"txt")
            format = ExportFormat::Text;
        else {
            err << "lumeno-admin: unknown format " << o.format << " (xlsx, csv, htm, rtf or txt)\n";
            return 2;
        }
    }
    Database db(accountSetOf(o), &Schema::account());
    openAccountSet(db);
    const QString tableName = db.scalar(QStringLiteral("SELECT TableName FROM DicGrid WHERE GridID = ?"), {o.grid}).toString();
    // The grid's table name must name a table of the schema; otherwise nothing is exported and the
    // exit code is 1.
    const Table* table = Schema::account().table(tableName);
    if (!table) {
        err << "lumeno-admin: grid " << o.grid << " has no table of the account set\n";
        return 1;
    }
    // The grid's visible columns that are columns of its table; looked-up columns come from the
    // form's own query and are left out here.
    QList<ExportColumn> columns;
    QStringList fields;
    // c is a copy, so its field can be rewritten to the schema's column name. columns may repeat a
    // field, while fields lists each column once for the SELECT.
    for (ExportColumn c : exportColumnsOfGrid(db, o.grid)) {
        const Column* column = table->column(c.field);
        if (!column || column->type == ColumnType::Blob) {
            err << "lumeno-admin: skipped " << c.caption << " (" << c.field << "): not a column of " << table->name << "\n";
            continue;
        }
        c.field = column->name;
        columns << c;
        if (!fields.contains(column->name))
            fields << column->name;
    }
    if (columns.isEmpty()) {
        err << "lumeno-admin: grid " << o.grid << " shows no column of " << table->name << "\n";
        return 1;
    }
    // The key columns give the rows a stable order; a table without a key is ordered by the
    // selected fields in grid order.
    QStringList order = table->keyColumns();
    if (order.isEmpty())
        order = fields;
    // Only the grid's own kind of rows where a table holds several (clients, suppliers).
    QStringList where;
    QVariantList values;
    // Each column and value pair from gridRowScope becomes a bound "column = ?" condition, and the
    // conditions are joined with AND.
    const QVariantMap scope = gridRowScope(db, o.grid, table->name);
    for (auto it = scope.cbegin(); it != scope.cend(); ++it) {
        where << it.key() + QStringLiteral(" = ?");
        values << it.value();
    }
    RecordSet rows(db);
    rows.setQuery(QStringLiteral("SELECT ") + fields.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + table->name
            + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")))
            + QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", ")),
        values);
    // Opened with its first packet only: the export streams the rest straight to the file, so a
    // table of any length is written in constant memory.
    rows.setReadOnly(true);
    rows.open();
    ExportOptions options;
    options.title = db.scalar(QStringLiteral("SELECT ShowText FROM DicGrid WHERE GridID = ?"), {o.grid}).toString();
    int written = 0;
    // Keeps the last count it was given and always returns true, so the export is never cancelled
    // from here.
    options.progress = [&written](int done, int) {
        written = done;
        return true;
    };
    if (!writeExport(rows, columns, format, o.outFile, options)) {
        err << "lumeno-admin: export cancelled\n";
        return 1;
    }
    out << "exported " << written << " rows of grid " << o.grid << " (" << table->name << ", " << columns.size()
        << " columns) to " << QFileInfo(o.outFile).absoluteFilePath() << "\n";
    return 0;
}

int importGrid(const Options& o, QTextStream& out, QTextStream& err)
{
    using namespace lumeno::exchange;
    if (o.grid <= 0 || o.file.isEmpty()) {
        err << "lumeno-admin: import needs --grid N and --file WORKBOOK\n";
        return 2;
    }
    // An empty value and "stored" both keep the stored mapping; only "auto" changes it.
    if (!o.map.isEmpty() && o.map != u"auto" && o.map != u"stored") {
        err << "lumeno-admin: --map takes auto or stored, not " << o.map << "\n";
        return 2;
    }
    Database db(accountSetOf(o), &Schema::account());
    openAccountSet(db);
    ImportMapping mapping(db, o.grid);
    mapping.openWorkbook(o.file);
    if (!o.sheet.isEmpty()) {
        // The sheet is looked up by name first. When no sheet has that name, a number counts from
        // 1: "--sheet 2" picks the second sheet unless a sheet is itself named "2".
        int index = mapping.sheetNames().indexOf(o.sheet);
        bool numbered = false;
        const int n = o.sheet.toInt(&numbered);
        if (index < 0 && numbered && n >= 1 && n <= mapping.sheetNames().size())
            index = n - 1;
        if (index < 0) {
            err << "lumeno-admin: the workbook has no sheet " << o.sheet
                << " (sheets: " << mapping.sheetNames().join(QStringLiteral(", ")) << ")\n";
            return 1;
        }
        mapping.selectSheet(index);
    }
    // A negative index means no sheet is selected, whether or not --sheet was given.
    if (mapping.sheet() < 0) {
        err << "lumeno-admin: " << kNoSheetText << "\n";
        return 1;
    }
    if (o.map == u"auto")
        mapping.mapByHeaders();
    // The pairs are read after mapByHeaders(), so they reflect the automatic mapping when it was
    // asked for.
    const QList<ImportPair> pairs = mapping.pairs();
    out << "sheet " << mapping.sheetNames().value(mapping.sheet()) << ": " << mapping.rowCountText() << "\n";
    for (const ImportField& f : mapping.fields()) {
        if (f.xlsField.isEmpty() || !f.importable)
            continue;
        QStringList at;
        // Collects the 1-based workbook column numbers whose header equals the field's mapped
        // header; a header that appears twice gives two numbers.
        for (const ImportPair& p : pairs)
            if (p.column == f.fieldName && mapping.headers().value(p.position) == f.xlsField)
                at << QString::number(p.position + 1);
        out << "  " << f.caption << " (" << f.fieldName << ") <- " << f.xlsField
            << (at.isEmpty() ? QStringLiteral(" (not in the sheet)") : QStringLiteral(" [column %1]").arg(at.join(u','))) << "\n";
    }
    for (const QString& skipped : mapping.skippedFields())
        err << "lumeno-admin: skipped " << skipped << ": not a column of " << mapping.tableName() << "\n";
    if (pairs.isEmpty()) {
        err << "lumeno-admin: no workbook column is mapped to a column of " << mapping.tableName()
            << " (choose the Excel columns in the import window, or use --map auto)\n";
        return 1;
    }
    // The import writes all rows or none, and only the Imported status gives exit code 0.
    const ImportResult result = mapping.run();
    (result.status == ImportResult::Status::Imported ? out : err) << result.message << "\n";
    return result.status == ImportResult::Status::Imported ? 0 : 1;
}

// A print-menu entry rendered as the form would print it, into a PDF file.
int printEntry(const Options& o, QTextStream& out, QTextStream& err)
{
    using namespace lumeno::reports;
    if (o.printId < 0 || o.entry <= 0 || o.pdf.isEmpty()) {
        err << "lumeno-admin: print needs --print-id N, --entry M and --pdf FILE\n";
        return 2;
    }
    Database db(accountSetOf(o), &Schema::account());
    openAccountSet(db);
    db.addMissingColumns(); // an account set of an earlier version: the print menus' columns added since
    const std::optional<PrintEntry> entry = readPrintEntry(db, o.printId, o.entry);
    if (!entry) {
        err << "lumeno-admin: print menu " << o.printId << " has no entry " << o.entry << "\n";
        return 1;
    }
    QList<PrintFilter> filters;
    // Splits at the first '=': the name is trimmed, and the value is kept as written, including
    // any further '='. "Code = A=B" gives the name "Code" and the value " A=B".
    for (const QString& f : o.filters)
        filters << PrintFilter{f.section(u'=', 0, 0).trimmed(), f.section(u'=', 1)};
    try {
        // An empty template is thrown as ReportError, so the same catch below formats it through
        // cannotPrintText.
        if (entry->templateXml.trimmed().isEmpty())
            throw ReportError(QStringLiteral("还没有装入报表模板"));
        const ReportTemplate reportTemplate = ReportTemplate::fromXml(entry->templateXml);
        const PrintData data(db, o.printId, filters, o.operatorName);
        // A list with no rows ends with exit code 1 before anything is rendered.
        if (data.listRows() == 0) {
            err << "lumeno-admin: nothing to print: the list of print menu " << o.printId << " holds no rows"
                << (filters.isEmpty() ? QString() : QStringLiteral(" that match the filter")) << "\n";
            return 1;
        }
        ReportEngine engine;
        // The Chinese word functions, the template and the data sources are all given to the
        // engine before prepare() lays out the pages.
        registerCnWordFunctions(engine.functions());
        engine.setTemplate(reportTemplate);
        data.sources().bindTo(engine);
        PreparedReport report = engine.prepare();
        // The print entry's caption becomes the title when the template gives none.
        if (report.title.isEmpty())
            report.title = entry->caption;
        for (const QString& w : std::as_const(report.warnings))
            err << "lumeno-admin: warning: " << w << "\n";
        writePdf(report, o.pdf);
        out << "printed " << entry->caption << " (" << (entry->fileName.isEmpty() ? QStringLiteral("-") : entry->fileName)
            << "), " << data.listRows() << " rows of the list, " << report.pageCount() << " pages, to "
            << QFileInfo(o.pdf).absoluteFilePath() << "\n";
        return 0;
    } catch (const ReportError& e) {
        err << "lumeno-admin: " << cannotPrintText(*entry, e.message()) << "\n";
    } catch (const DbError& e) {
        err << "lumeno-admin: " << cannotPrintText(*entry, e.message()) << "\n";
    }
    return 1;
}

} // namespace

int run(const QStringList& args, QTextStream& out, QTextStream& err)
{
    // Parsing runs before the try, so its failures are reported by parse() itself and never reach
    // the catch blocks.
    const std::optional<Options> o = parse(args, err);
    // On a parse failure the usage goes to err with code 2; for "help" or "--help" it goes to out
    // with code 0.
    if (!o || o->command == u"help" || o->command == u"--help") {
        (o && o->command != u"help" && o->command != u"--help" ? err : (o ? out : err)) << kUsage;
        return o ? 0 : 2;
    }
    try {
        if (o->command == u"init")
            return init(*o, out);
        if (o->command == u"init-account-set")
            return initAccountSet(*o, out, err);
        if (o->command == u"copy-account-set")
            return copyToServer(*o, out, err);
        if (o->command == u"check")
            return check(*o, out, err);
        if (o->command == u"schema")
            return schemaDdl(*o, out, err);
        if (o->command == u"authorities")
            return authorities(*o, out);
        if (o->command == u"demo-data")
            return demoData(*o, out);
        if (o->command == u"export")
            return exportGrid(*o, out, err);
        if (o->command == u"import")
            return importGrid(*o, out, err);
        if (o->command == u"print")
            return printEntry(*o, out, err);
        if (o->command == u"buildup")
            return recalculateBuildUp(*o, out, err);
        if (o->command == u"backup")
            return backupAccountSet(*o, out, err);
        if (o->command == u"restore")
            return restoreAccountSet(*o, out, err);
    } catch (const DbError& e) {
        // Database and standard exception texts are printed with the passwords of --pg masked,
        // while ExchangeError messages are printed as they are.
        err << "lumeno-admin: " << withoutSecrets(e.message(), secretsOf(*o)) << "\n";
        return 1;
    } catch (const exchange::ExchangeError& e) {
        err << "lumeno-admin: " << e.message() << "\n";
        return 1;
    } catch (const std::exception& e) {
        err << "lumeno-admin: " << withoutSecrets(QString::fromUtf8(e.what()), secretsOf(*o)) << "\n";
        return 1;
    }
    // Reached only when no command word matched; the usage follows the message, with code 2.
    err << "lumeno-admin: unknown command " << o->command << "\n" << kUsage;
    return 2;
}

} // namespace lumeno::admin
