// Substring searches on an account set with a large table of every searched kind (partners,
// goods, quotes and their lines, a register): for each search the first packet as the form
// gets it through its controller, against the plain LIKE statement (the text index left
// aside) in the same run, and a check that both find the same rows in the same order.
// Also the time the login takes to build the indexes of an account set made without them.
// Usage: bench_search [rows] [--plans] [--pg "host=... port=... user=... password=... dbname=..."]
//        (default 1,000,000 rows of each table, on SQLite; --plans prints how the engine runs each)

#include "bench/BenchSupport.h"
#include "bench/SilentMessages.h"
#include "kernel/config/Lookups.h"
#include "kernel/db/AccountSet.h"
#include "kernel/db/Database.h"
#include "kernel/db/RecordSet.h"
#include "kernel/db/Schema.h"
#include "kernel/db/TextSearch.h"
#include "kernel/forms/SearchController.h"
#include "kernel/session/Session.h"
#include "masters/model/MasterLists.h"
#include "quotes/picker/GoodsPickerModel.h"
#include "quotes/search/DocumentFinder.h"
#include "registers/model/RegisterCatalogue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>

using namespace lumeno;
using namespace lumeno::db;
using namespace lumeno::bench;

namespace {

// SQL with ? placeholders, and the values for them in placeholder order.
struct Statement {
    QString sql;
    QVariantList values;
};

// The rows of every table come from a series the engine generates itself.
class Filler {
public:
    // Keeps the database and the row count. Every expression it builds refers to a row number
    // column named i.
    Filler(Database& db, int rows) : m_db(db), m_rows(rows) { }

    // Builds one INSERT ... SELECT over the numbers 1 to m_rows: a recursive CTE on SQLite,
    // generate_series on PostgreSQL. columns and expressions must match in count and order. With
    // columns (A, B), expressions (x, y) and 3 rows, SQLite runs WITH RECURSIVE s(i) AS (SELECT 1
    // UNION ALL SELECT i + 1 FROM s WHERE i < 3) INSERT INTO T(A, B) SELECT x, y FROM s.
    void insert(const QString& table, const QStringList& columns, const QStringList& expressions)
    {
        QElapsedTimer timer;
        timer.start();
        const QString into = QStringLiteral("INSERT INTO ") + table + u'(' + columns.join(QStringLiteral(", ")) + u')';
        const QString select = QStringLiteral(" SELECT ") + expressions.join(QStringLiteral(", "));
        if (sqlite())
            m_db.exec(QStringLiteral("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < %1) ").arg(m_rows)
                + into + select + QStringLiteral(" FROM s"));
        else
            m_db.exec(into + select + QStringLiteral(" FROM generate_series(1, %1) AS s(i)").arg(m_rows));
        // elapsed() is in milliseconds; dividing by 1000 reports seconds.
        report(QStringLiteral("filled %1").arg(table), timer.elapsed() / 1000.0, QStringLiteral("s"));
    }
    // "<prefix>00000042" for the row number expression
    QString code(const QString& prefix, const QString& number = QStringLiteral("i")) const
    {
        // Pads the number to eight digits on both engines: prefix C with i = 42 gives C00000042.
        return sqlite() ? QStringLiteral("'%1' || printf('%08d', %2)").arg(prefix, number)
                        : QStringLiteral("'%1' || lpad((%2)::text, 8, '0')").arg(prefix, number);
    }
    QString text(const QString& number) const
    {
        // SQLite concatenates numbers as they are; PostgreSQL gets an explicit cast to text.
        return sqlite() ? QString(u'(' + number + u')') : QString(u'(' + number + QStringLiteral(")::text"));
    }
    static QString pick(const QStringList& words, const QString& number)
    {
        // With words {a, b} and i this gives CASE (i) % 2 WHEN 0 THEN 'a' WHEN 1 THEN 'b' END. The
        // words are put between quotes unescaped, so none may contain a quote.
        QString e = QStringLiteral("CASE (%1) % %2").arg(number).arg(words.size());
        for (int w = 0; w < words.size(); ++w)
            e += QStringLiteral(" WHEN %1 THEN '%2'").arg(w).arg(words[w]);
        return e + QStringLiteral(" END");
    }
    // Records are entered day by day: the dates grow with the rows, over about eight years.
    QString date() const
    {
        // Integer division spreads days 0 to 2900 over the rows, in row order. On PostgreSQL i is
        // widened to bigint first, since i * 2900 exceeds a 32-bit int once i passes about
        // 740,000.
        const QString day
            = (sqlite() ? QStringLiteral("(i * 2900 / %1)") : QStringLiteral("(i::bigint * 2900 / %1)")).arg(m_rows);
        return sqlite() ? QStringLiteral("date('2019-01-01', '+' || %1 || ' days')").arg(day)
                        : QStringLiteral("DATE '2019-01-01' + %1::int").arg(day);
    }

private:
    bool sqlite() const { return m_db.engine() == Engine::SQLite; }
    Database& m_db;
    int m_rows;
};

// Eight cities and ten materials, chosen by CASE on the row number.
const QStringList kCities = {QStringLiteral("上海"), QStringLiteral("苏州"), QStringLiteral("杭州"), QStringLiteral("深圳"),
    QStringLiteral("广州"), QStringLiteral("南京"), QStringLiteral("无锡"), QStringLiteral("宁波")};
const QStringList kMaterials = {QStringLiteral("不锈钢"), QStringLiteral("铸铁"), QStringLiteral("黄铜"),
    QStringLiteral("铝合金"), QStringLiteral("Carbon Steel"), QStringLiteral("碳钢"), QStringLiteral("尼龙"),
    QStringLiteral("橡胶"), QStringLiteral("钛合金"), QStringLiteral("PVC")};

void fill(Database& db, int rows)
{
    Filler f(db, rows);
    // Client names are city, a fixed word, the row number and a fixed suffix, so each number
    // appears in one name only. The flag alternates between two values; legal persons repeat every
    // 5000 rows and contacts every 7000.
    f.insert(QStringLiteral("TClient"),
        {QStringLiteral("ClientCode"), QStringLiteral("ClientFlag"), QStringLiteral("ClientName"), QStringLiteral("ClientLegal"),
            QStringLiteral("ClientContact")},
        {f.code(QStringLiteral("C")), Filler::pick({QStringLiteral("客户"), QStringLiteral("供应商")}, QStringLiteral("i")),
            Filler::pick(kCities, QStringLiteral("i")) + QStringLiteral(" || '机电设备' || ") + f.text(QStringLiteral("i"))
                + QStringLiteral(" || '有限公司'"),
            QStringLiteral("'法人' || ") + f.text(QStringLiteral("i % 5000")),
            QStringLiteral("'联系人' || ") + f.text(QStringLiteral("i % 7000"))});
    // Goods names are a material, a fixed word and the row number. Specs are M4 to M23 by 10 to
    // 99, and models run from X0 to X499.
    f.insert(QStringLiteral("TGoods"),
        {QStringLiteral("GoodsCode"), QStringLiteral("GoodsName"), QStringLiteral("GoodsType"), QStringLiteral("GoodsSpec"),
            QStringLiteral("GoodsModel"), QStringLiteral("GoodsUnits")},
        {f.code(QStringLiteral("G")),
            Filler::pick(kMaterials, QStringLiteral("i")) + QStringLiteral(" || '零件' || ") + f.text(QStringLiteral("i")),
            QStringLiteral("'01'"),
            QStringLiteral("'M' || ") + f.text(QStringLiteral("4 + i % 20")) + QStringLiteral(" || '×' || ")
                + f.text(QStringLiteral("10 + i % 90")),
            QStringLiteral("'X' || ") + f.text(QStringLiteral("i % 500")), QStringLiteral("'件'")});
    // The city of a title is picked by i / 3, so three consecutive quotes share a city. The client
    // code 1 + (i * 7) % rows always names a client row, because every table gets the same number
    // of rows.
    f.insert(QStringLiteral("TQuo"),
        {QStringLiteral("QuoFlag"), QStringLiteral("QuoACode"), QStringLiteral("QuoTitle"), QStringLiteral("QuoDate"),
            QStringLiteral("QuoMaker"), QStringLiteral("BillClientCode")},
        {QStringLiteral("'报价单'"), f.code(QStringLiteral("BJ")),
            Filler::pick(kCities, QStringLiteral("i / 3")) + QStringLiteral(" || '改造项目' || ") + f.text(QStringLiteral("i")),
            f.date(), QStringLiteral("'Admin'"), f.code(QStringLiteral("C"), QStringLiteral("1 + (i * 7) % %1").arg(rows))});
    // One line per quote, under the quote's own code, pointing at goods 1 + (i * 13) % rows.
    f.insert(QStringLiteral("TQuos"),
        {QStringLiteral("QuosACode"), QStringLiteral("BillGoodsCode"), QStringLiteral("QuosNumber")},
        {f.code(QStringLiteral("BJ")), f.code(QStringLiteral("G"), QStringLiteral("1 + (i * 13) % %1").arg(rows)),
            QStringLiteral("1 + i % 9")});
    // The first type is listed twice, so two rows in three get it. Destinations are a city, a
    // fixed word and the row number.
    f.insert(QStringLiteral("TPrivateCar"),
        {QStringLiteral("PCarCode"), QStringLiteral("PCarDate"), QStringLiteral("PCarMaker"), QStringLiteral("PCarType"),
            QStringLiteral("PCarDept"), QStringLiteral("PCarDestination"), QStringLiteral("PCarPlate")},
        {f.code(QStringLiteral("YC")), f.date(), QStringLiteral("'Admin'"),
            Filler::pick(
                {QStringLiteral("公务用车"), QStringLiteral("私车公用"), QStringLiteral("公务用车")}, QStringLiteral("i")),
            QStringLiteral("'销售部'"),
            Filler::pick(kCities, QStringLiteral("i")) + QStringLiteral(" || '路' || ") + f.text(QStringLiteral("i")),
            QStringLiteral("'沪A' || ") + f.text(QStringLiteral("i % 99999"))});
}

// The statement with the text index left aside: on SQLite the index's part of each condition
// goes (with its value), on PostgreSQL the planner is kept from the trigram indexes.
Statement plainOf(const Database& db, Statement s)
{
    // PostgreSQL statements are returned unchanged; there PlainScope keeps the planner from the
    // indexes instead.
    if (db.engine() != Engine::SQLite)
        return s;
    // Matches alias.column IN (SELECT rowid FROM fts_x WHERE fts_x MATCH ?) AND, where the
    // backreference makes both table names the same; the trailing AND means another condition
    // follows.
    static const QRegularExpression part(QStringLiteral(R"(\w+\.\w+ IN \(SELECT rowid FROM (fts_\w+) WHERE \1 MATCH \?\) AND )"));
    // After each removal the search starts again from the start of the changed SQL, until no part
    // is left.
    for (QRegularExpressionMatch m = part.match(s.sql); m.hasMatch(); m = part.match(s.sql)) {
        // Each part holds one placeholder, so the number of ? before it is the index of its value.
        // In a = ? AND t.x IN (... MATCH ?) AND t.x LIKE ? one ? comes first, so values[1] is
        // dropped.
        const int value = int(s.sql.left(m.capturedStart()).count(u'?'));
        s.sql.remove(m.capturedStart(), m.capturedLength());
        s.values.removeAt(value);
    }
    return s;
}

// Turns bitmap scans off on PostgreSQL for as long as it lives and resets them when destroyed; on
// SQLite it does nothing.
class PlainScope {
public:
    explicit PlainScope(Database& db) : m_db(db)
    {
        if (m_db.engine() == Engine::PostgreSQL)
            m_db.exec(QStringLiteral("SET enable_bitmapscan = off"));
    }
    ~PlainScope()
    {
        if (m_db.engine() == Engine::PostgreSQL)
            m_db.exec(QStringLiteral("RESET enable_bitmapscan"));
    }

private:
    Database& m_db;
};

// Runs a statement and reads `rows` rows (all when negative); returns the first column of each.
QStringList run(Database& db, const Statement& s, int rows)
{
    QSqlQuery q(db.connection());
    q.setForwardOnly(true);
    q.prepare(s.sql);
    for (const QVariant& v : s.values)
        q.addBindValue(db.dialect().toDb(v));
    // A failed statement is reported and gives an empty list, which the caller still compares.
    if (!q.exec())
        std::printf("statement failed: %s\n", qPrintable(q.lastError().text()));
    QStringList keys;
    const int columns = q.record().count();
    // A negative rows reads to the end; 0 reads nothing.
    for (int r = 0; (rows < 0 || r < rows) && q.next(); ++r) {
        // The other columns are read and discarded, as a copy would; only column 0 is kept as the
        // row's key for comparison.
        for (int c = 1; c < columns; ++c)
            q.value(c);
        keys << q.value(0).toString();
    }
    return keys;
}

// Counts cases whose rows differed; main turns it into the exit code. g_plans is set by --plans.
int g_failures = 0;
bool g_plans = false;

// How the engine runs a statement, one line per step.
void printPlan(Database& db, const Statement& s)
{
    QSqlQuery q(db.connection());
    if (db.engine() == Engine::SQLite) {
        q.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + s.sql);
        for (const QVariant& v : s.values)
            q.addBindValue(db.dialect().toDb(v));
        q.exec();
    } else {
        // the driver cannot prepare an EXPLAIN: the statement is prepared on the server and
        // explained with the values written out by the driver itself
        QString sql = s.sql;
        // Replaces each ? in turn with a numbered parameter: a = ? AND b = ? becomes a = $1 AND b
        // = $2.
        for (int n = 1; sql.contains(u'?'); ++n)
            sql.replace(sql.indexOf(u'?'), 1, QStringLiteral("$%1").arg(n));
        QStringList values;
        for (const QVariant& v : s.values) {
            const QVariant value = db.dialect().toDb(v);
            // A field typed after the converted value, so the driver formats each value as a
            // literal of that type.
            QSqlField field(QString(), value.metaType());
            field.setValue(value);
            values << db.connection().driver()->formatValue(field);
        }
        if (!q.exec(QStringLiteral("PREPARE bench_plan AS ") + sql))
            std::printf("    (no plan: %s)\n", qPrintable(q.lastError().text()));
        q.exec(QStringLiteral("EXPLAIN EXECUTE bench_plan(") + values.join(QStringLiteral(", ")) + u')');
    }
    // SQLite's plan text is in column 3; PostgreSQL gives one line of the plan per row in column
    // 0.
    while (q.next())
        std::printf("    %s\n", qPrintable(q.value(db.engine() == Engine::SQLite ? 3 : 0).toString()));
    if (db.engine() == Engine::PostgreSQL)
        QSqlQuery(db.connection()).exec(QStringLiteral("DEALLOCATE bench_plan"));
}

// One search: the form's own run, the statement it ran, and how many rows the plain run reads (-1
// for all).
struct Case {
    QString name;
    std::function<void()> firstPacket; // through the form's controller
    std::function<Statement()> statement; // what it ran
    int packet = RecordSet::kDefaultPacketRecords;
};

// Warms the case, then times it through the form, then times the plain statement for the same
// number of rows. After that it reads both results whole and compares them row by row, in order.
void measure(Database& db, const Case& c)
{
    c.firstPacket(); // warm
    const double indexed = medianMicros(5, c.firstPacket) / 1000.0;
    const Statement s = c.statement();
    const Statement p = plainOf(db, s);
    double plain = 0;
    {
        PlainScope scope(db);
        plain = medianMicros(3, [&] { run(db, p, c.packet); }) / 1000.0;
    }
    if (g_plans)
        printPlan(db, s);
    // The full indexed result, outside PlainScope so PostgreSQL may use its indexes.
    const QStringList found = run(db, s, -1);
    QStringList expected;
    {
        PlainScope scope(db);
        expected = run(db, p, -1);
    }
    const bool same = found == expected;
    // A text most rows hold is found by walking the statement's order, as the plain statement
    // does: only the time counts there.
    const bool walked = db.engine() == Engine::SQLite && p.sql == s.sql;
    // The target is under 100 ms and at least ten times faster than plain, unless the statement
    // was walked: 4 ms against 50 ms is 12.5x, so it is met.
    const bool met = indexed < 100.0 && (walked || plain >= 10.0 * indexed);
    if (!same)
        ++g_failures;
    // The ratio is printed as 0 when the indexed time is 0.
    std::printf("%-46s %9.1f ms  plain %9.1f ms  %7.1fx  rows %7lld  %s%s\n", qPrintable(c.name), indexed, plain,
        indexed > 0 ? plain / indexed : 0.0, qlonglong(found.size()), same ? "same rows" : "ROWS DIFFER",
        walked    ? "  (walked in order, as the plain statement)"
            : met ? ""
                  : "  (target not met)");
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    int rows = 1000000;
    QString pg;
    // Any argument other than the two flags is read as the row count; --pg needs a following
    // value.
    for (int a = 1; a < argc; ++a) {
        if (qstrcmp(argv[a], "--plans") == 0)
            g_plans = true;
        else if (qstrcmp(argv[a], "--pg") == 0 && a + 1 < argc)
            pg = QString::fromLocal8Bit(argv[++a]);
        else
            rows = std::atoi(argv[a]);
    }
    QTemporaryDir dir;
    std::unique_ptr<Database> made;
    // Without --pg the bench runs on a SQLite file in the temporary directory; with it, on a
    // server database dropped and made again.
    if (pg.isEmpty()) {
        made = std::make_unique<Database>(ConnectionInfo::sqlite(dir.filePath(QStringLiteral("bench.db"))), &Schema::account());
        made->open(Database::OpenMode::Create);
    } else {
        const ConnectionInfo server = ConnectionInfo::postgres(pg);
        {
            Database admin(server);
            admin.open();
            admin.exec(QStringLiteral("DROP DATABASE IF EXISTS lumeno_bench_search WITH (FORCE)"));
            // An explicit encoding needs template0 as the template.
            admin.exec(QStringLiteral("CREATE DATABASE lumeno_bench_search ENCODING 'UTF8' TEMPLATE template0"));
        }
        made = std::make_unique<Database>(server.withDatabase(QStringLiteral("lumeno_bench_search")), &Schema::account());
        made->open();
    }
    Database& db = *made;
    AccountSet::createAccountSet(db);
    std::printf("engine: %s, rows per table: %d\n", qPrintable(db.dialect().name()), rows);

    // An account set of an earlier version: the rows first, the indexes at the next login.
    for (const Table& t : Schema::account().tables())
        TextSearch::dropIndex(db, t.name);
    if (db.engine() == Engine::PostgreSQL)
        db.exec(QStringLiteral("DROP EXTENSION IF EXISTS pg_trgm CASCADE"));
    {
        // The whole fill is one transaction.
        Transaction tx(db);
        fill(db, rows);
        tx.commit();
    }
    {
        QElapsedTimer timer;
        timer.start();
        const TextSearch::State state = TextSearch::install(db);
        report(QStringLiteral("text indexes built at the first login"), timer.elapsed() / 1000.0, QStringLiteral("s"));
        if (state != TextSearch::State::Indexed)
            std::printf("the text indexes could not all be built\n");
        // Statistics are refreshed after the fill and the index build.
        db.exec(db.engine() == Engine::SQLite ? QStringLiteral("ANALYZE") : QStringLiteral("VACUUM ANALYZE"));
    }

    Session session;
    session.CurOperatorName = QStringLiteral("Admin");
    session.CurOperatorDept = QStringLiteral("销售部");
    SilentMessages messages;
    auto allowAll = [](const QString&, bool) { return false; };
    // With a million rows this is 500007.
    const QString rare = QString::number(rows / 2 + 7); // one row of each table holds it
    QList<Case> cases;

    // a register's search, newest first
    const forms::RegisterDescriptor& car = registers::privateCarRegister();
    auto carSearch = std::make_shared<forms::SearchController>(car, db, session, allowAll);
    // Every date range gets null dates, for each case of this controller.
    for (int r = 0; r < car.dateRanges().size(); ++r)
        carSearch->setDateRange(r, QDate(), QDate());
    // One rare text, and one that every row of one city holds, one row in eight.
    for (const QString& text : QStringList{QStringLiteral("路") + rare, QStringLiteral("杭州路")}) {
        cases << Case{QStringLiteral("register search 目的地 \"%1\"").arg(text),
            [carSearch, text] {
                carSearch->setCriterion(QStringLiteral("PCarDestination"), text);
                carSearch->find();
            },
            [carSearch, text] {
                carSearch->setCriterion(QStringLiteral("PCarDestination"), text);
                const auto s = carSearch->statement();
                return Statement{s.sql, s.values};
            }};
    }

    // the goods picker, in the order of the goods
    auto picker = std::make_shared<quotes::GoodsPickerModel>(db, messages);
    // A rare text; X499, the model of one row in 500; and a material with its word, held by one
    // row in ten.
    for (const QString& text : QStringList{QStringLiteral("零件") + rare, QStringLiteral("X499"), QStringLiteral("钛合金零件")}) {
        cases << Case{QStringLiteral("goods picker \"%1\"").arg(text), [picker, text] { picker->search(text); },
            [picker, text] {
                const auto s = picker->statement(text);
                return Statement{s.sql, s.values};
            },
            quotes::GoodsPickerModel::kPageRows};
    }

    // the partner chooser (name, legal person or contact) and the partner boxes' lookup
    auto partners = std::make_shared<RecordSet>(db);
    partners->setReadOnly(true);
    // A rare name part, and a contact held by one row in 7000.
    for (const QString& text : QStringList{QStringLiteral("设备") + rare + QStringLiteral("有"), QStringLiteral("联系人6999")}) {
        cases << Case{QStringLiteral("partner chooser \"%1\"").arg(text),
            [partners, &db, text] {
                QVariantList values;
                const QString sql = masters::partnerChooserSql(db, &values, text);
                // Closed before the new query and values are set, then opened again.
                partners->close();
                partners->setQuery(sql, values);
                partners->open();
            },
            [&db, text] {
                Statement s;
                s.sql = masters::partnerChooserSql(db, &s.values, text);
                return s;
            }};
    }
    {
        const QString text = QStringLiteral("电设备") + rare;
        // The lookup reads its whole result, so the plain run does too (-1).
        cases << Case{QStringLiteral("partner box lookup \"%1\"").arg(text),
            [&db, text] { config::FillClientCombo(db, text, false, false, QString()); },
            [&db, text] {
                // what the lookup runs, read whole as it reads it
                Statement s;
                const TextCondition c = TextSearch::contains(
                    db, QStringLiteral("TClient"), QStringLiteral("TClient"), QStringLiteral("ClientName"), text);
                s.sql = QStringLiteral("SELECT ClientName FROM TClient WHERE ") + c.sql
                    + QStringLiteral(" AND (ClientFlag = ? OR ClientFlag = ?) ORDER BY ClientName");
                s.values = c.values;
                s.values << QStringLiteral("客户") << QStringLiteral("供应商");
                return s;
            },
            -1};
    }

    // the quote search over header, partner and goods criteria (every row carries the count)
    auto quoteSearch = std::make_shared<quotes::DocumentSearch>(quotes::quoteSearchIds(), db, session, allowAll);
    // Null dates at both ends, set once for every quote case.
    quoteSearch->setDateFrom(QDate());
    quoteSearch->setDateTo(QDate());
    const QList<QPair<QString, QString>> quoteCriteria = {{QStringLiteral("QuoTitle"), QStringLiteral("项目") + rare},
        {QStringLiteral("ClientName"), QStringLiteral("设备") + rare + QStringLiteral("有")},
        {QStringLiteral("GoodsName"), QStringLiteral("零件") + rare}};
    for (const auto& [column, text] : quoteCriteria) {
        // Clears all three criteria before setting one. All quote cases share one search object,
        // so each case searches by its own column alone, whatever ran before.
        auto set = [quoteSearch, column, text] {
            for (const auto& other : {QStringLiteral("QuoTitle"), QStringLiteral("ClientName"), QStringLiteral("GoodsName")})
                quoteSearch->setCriterion(other, QString());
            quoteSearch->setCriterion(column, text);
        };
        cases << Case{QStringLiteral("quote search %1 \"%2\"").arg(column, text),
            [quoteSearch, set] {
                set();
                quoteSearch->find();
            },
            [quoteSearch, set] {
                set();
                const auto s = quoteSearch->statement();
                return Statement{s.sql, s.values};
            }};
    }

    // The header lines up with the columns printed by measure.
    std::printf("%-46s %12s  %15s  %8s\n", "search (first packet, median)", "indexed", "plain LIKE", "ratio");
    for (const Case& c : std::as_const(cases))
        measure(db, c);
    if (g_failures)
        std::printf("%d searches found other rows than the plain statement\n", g_failures);
    // Closes the bench database first: the admin connection below then drops it.
    made.reset();
    if (!pg.isEmpty()) {
        Database admin(ConnectionInfo::postgres(pg));
        admin.open();
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS lumeno_bench_search WITH (FORCE)"));
    }
    // The exit code is 1 when any search found rows other than the plain statement.
    return g_failures ? 1 : 0;
}
