// lumeno-admin copy-account-set: a SQLite account set moved onto the PostgreSQL server arrives
// row for row as the program reads it (pictures, dates, decimals, NULLs), with identities kept
// and new rows numbered past them; a target that holds anything is refused untouched, and a copy
// that fails half way leaves the target as it found it. The source is always a SQLite file; the
// target is the test server (the copy cases run in the PostgreSQL pass).

#include "kernel/db/AccountSet.h"
#include "kernel/db/Database.h"
#include "kernel/db/Query.h"
#include "kernel/db/Schema.h"
#include "kernel/db/TextSearch.h"
#include "tests/support/AdminRun.h"
#include "tests/support/TestDatabase.h"
#include "tests/tools/AccountSetRows.h"
#include "tools/datagen/DemoData.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace lumeno::db;
using lumeno::test::TestDatabase;

namespace {

using Result = lumeno::test::AdminResult;

// The identities the edge rows are given: past the demo rows, with a gap before them.
constexpr int kEdgeIdentity = 900000;

Result copy(const QString& file, const QString& conninfo)
{
    return lumeno::test::runAdmin(
        {QStringLiteral("copy-account-set"), QStringLiteral("--from-sqlite"), file, QStringLiteral("--pg"), conninfo});
}

QString conninfoOf(const TestDatabase& t)
{
    return QStringLiteral("%1 dbname=%2").arg(qEnvironmentVariable("LUMENO_TEST_PG"), t.info().database);
}

// A demo account set in a SQLite file, and in every table a row with a value of each column
// at its edge and a row with every column that may be empty left NULL.
void makeSource(const QString& file)
{
    Database db(ConnectionInfo::sqlite(file), &Schema::account());
    db.open(Database::OpenMode::Create);
    AccountSet::createAccountSet(db);
    lumeno::datagen::DemoOptions o;
    o.goods = 60;
    o.clients = 12;
    o.quotes = 8;
    o.lines = 3;
    o.components = 2;
    lumeno::datagen::generateDemoData(db, o);
    int identity = kEdgeIdentity;
    for (const Table& t : Schema::account().tables()) {
        db.insert(t.name, lumeno::test::edgeRow(t, 1, false, t.identity() ? identity++ : 0));
        db.insert(t.name, lumeno::test::edgeRow(t, 2, true));
    }
}

// What a refused copy must leave as it was: the tables, and the rows of each.
QStringList stateOf(Database& db)
{
    QStringList state = db.tableNames();
    state.sort();
    for (const QString& t : db.tableNames())
        if (isPlainIdentifier(t))
            state << t + u'=' + db.scalar(QStringLiteral("SELECT count(*) FROM ") + t).toString();
    return state;
}

// The password the test server's conninfo carries: no output of the tool may show it.
QString serverPassword()
{
    return TestDatabase::serverInfo().password;
}

void verifyNoSecret(const Result& r, const QString& secret)
{
    if (secret.isEmpty())
        return;
    QVERIFY2(!r.out.contains(secret) && !r.err.contains(secret), qPrintable(r.out + r.err));
}

} // namespace

class TestAdminCopy : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_source;

    // A copy of the source to spoil.
    QString sourceCopy(const QString& name)
    {
        const QString file = m_dir.filePath(name);
        QFile::remove(file);
        if (!QFile::copy(m_source, file))
            qFatal("cannot copy the source account set");
        return file;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_source = m_dir.filePath(QStringLiteral("source.db"));
        makeSource(m_source); // closed again: the file holds everything
    }

    // Refused before anything is written, with the usage or the reason, on either engine (the
    // source is looked at before the server is reached).
    void refusesBadUsageAndSources()
    {
        const QString notes = m_dir.filePath(QStringLiteral("notes.db"));
        {
            Database db(ConnectionInfo::sqlite(notes));
            db.open(Database::OpenMode::Create);
            db.exec(QStringLiteral("CREATE TABLE Notes (A integer)"));
        }
        const QString secret = QStringLiteral("hunter2-secret");
        const QString unreachable = QStringLiteral("host=127.0.0.1 port=1 dbname=x user=x password=") + secret;
        struct Case {
            QStringList args;
            int code;
            QString message;
        };
        const QString c = QStringLiteral("copy-account-set"), from = QStringLiteral("--from-sqlite"), pg = QStringLiteral("--pg");
        const QList<Case> cases = {
            {{c}, 2, QStringLiteral("needs --from-sqlite FILE and --pg CONNINFO")},
            {{c, from, m_source}, 2, QStringLiteral("needs --from-sqlite FILE and --pg CONNINFO")},
            {{c, QStringLiteral("--sqlite"), m_source, pg, unreachable}, 2, QStringLiteral("needs --from-sqlite")},
            {{c, from, m_dir.filePath(QStringLiteral("none.db")), pg, unreachable}, 1, QStringLiteral("does not exist")},
            {{c, from, notes, pg, unreachable}, 1, QStringLiteral("not an account set")},
            {{c, from, m_source, pg, unreachable}, 1, QStringLiteral("cannot connect")},
            // a connection string the server's library cannot read names the place, never the password
            {{c, from, m_source, pg, QStringLiteral("stray password=") + secret}, 1,
                QStringLiteral("missing \"=\" after \"stray\"")},
        };
        for (const Case& k : cases) {
            const Result r = lumeno::test::runAdmin(k.args);
            QVERIFY2(r.code == k.code, qPrintable(k.args.join(u' ') + QStringLiteral(" -> ") + QString::number(r.code) + r.err));
            QVERIFY2(r.err.contains(k.message), qPrintable(k.args.join(u' ') + QStringLiteral(": ") + r.err));
            verifyNoSecret(r, secret);
        }
    }

    // Every row of every table arrives as the program reads it, into a new database and into
    // one laid out empty beforehand; identities keep their values, new rows of every table with
    // an identity are numbered past the copied ones, and the searches have their text indexes.
    void copiesEveryRowUnchanged_data()
    {
        QTest::addColumn<int>("content");
        QTest::newRow("a database without tables") << int(TestDatabase::Content::Empty);
        QTest::newRow("an account set laid out empty") << int(TestDatabase::Content::Schema);
    }
    void copiesEveryRowUnchanged()
    {
        if (!TestDatabase::onPostgres())
            QSKIP("the target is the PostgreSQL test server");
        QFETCH(int, content);
        TestDatabase t{TestDatabase::Content(content)};
        t.db().close();
        QElapsedTimer clock;
        clock.start();
        const Result r = copy(m_source, conninfoOf(t));
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
        qInfo("copied in %lld ms", clock.elapsed());
        verifyNoSecret(r, serverPassword());
        // progress: a line per table with its rows
        for (const Table& table : Schema::account().tables())
            QVERIFY2(r.out.contains(QStringLiteral("\n  ") + table.name + u' '),
                qPrintable(table.name + QStringLiteral(": ") + r.out));
        QVERIFY2(r.out.contains(QStringLiteral("the row counts and the schema check agree")), qPrintable(r.out));
        // the test server's role is a superuser: the administrator is told
        QVERIFY2(r.err.contains(QStringLiteral("超级用户")), qPrintable(r.err));

        Database source(ConnectionInfo::sqlite(m_source), &Schema::account());
        source.open();
        auto target = t.openAnother();
        const QString difference = lumeno::test::firstDifference(source, *target);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QVERIFY2(AccountSet::check(*target, Schema::account()).isEmpty(),
            qPrintable(AccountSet::check(*target, Schema::account()).join(u'\n')));
        // a picture byte for byte, read the way the goods form reads it
        const Table& goods = *Schema::account().table(QStringLiteral("TGoods"));
        QCOMPARE(target
                     ->scalar(QStringLiteral("SELECT GImage01 FROM TGoods WHERE GoodsCode = ?"),
                         {lumeno::test::edgeRow(goods, 1, false).value(QStringLiteral("GoodsCode"))})
                     .toByteArray(),
            lumeno::test::everyByte(1));

        // one trigram index per searched column, all usable
        int searched = 0;
        for (const Table& table : Schema::account().tables())
            searched += int(TextSearch::searchedColumns(table).size());
        QVERIFY(searched > 0);
        QCOMPARE(target
                     ->scalar(QStringLiteral("SELECT count(*) FROM pg_indexes i JOIN pg_class c ON c.relname = i.indexname "
                                             "JOIN pg_index x ON x.indexrelid = c.oid "
                                             "WHERE i.schemaname = current_schema() AND i.indexdef LIKE ? AND x.indisvalid"),
                         {QStringLiteral("%gin_trgm_ops%")})
                     .toInt(),
            searched);

        // a new row in every table with an identity takes the next number past the copied ones
        for (const Table& table : Schema::account().tables()) {
            if (!table.identity())
                continue;
            const qint64 highest
                = source.scalar(QStringLiteral("SELECT max(%1) FROM %2").arg(table.identity()->name, table.name)).toLongLong();
            const QVariant id = target->insert(table.name, lumeno::test::edgeRow(table, 3, false));
            QVERIFY2(id.toLongLong() > highest,
                qPrintable(QStringLiteral("%1: %2 after %3").arg(table.name).arg(id.toLongLong()).arg(highest)));
        }
        Result check = lumeno::test::runAdmin({QStringLiteral("check"), QStringLiteral("--pg"), conninfoOf(t)});
        QVERIFY2(check.code == 0, qPrintable(check.out + check.err));
    }

    // A file of an earlier version lacks a column the description has, and one holds a table of
    // its own: the column arrives empty, the stray table stays behind, both are said, and the
    // copy checks out against the description.
    void copiesAnAccountSetOfAnEarlierVersion()
    {
        if (!TestDatabase::onPostgres())
            QSKIP("the target is the PostgreSQL test server");
        const QString older = sourceCopy(QStringLiteral("older.db"));
        {
            Database db(ConnectionInfo::sqlite(older), &Schema::account());
            db.open();
            TextSearch::dropIndex(db, QStringLiteral("TGoods")); // its triggers read the column
            db.exec(QStringLiteral("ALTER TABLE TGoods DROP COLUMN GoodsSpec"));
            db.exec(QStringLiteral("CREATE TABLE Scratch (Note text)"));
            db.exec(QStringLiteral("INSERT INTO Scratch VALUES ('kept in the file')"));
        }
        TestDatabase t{TestDatabase::Content::Empty};
        const Result r = copy(older, conninfoOf(t));
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
        QVERIFY2(r.err.contains(QStringLiteral("left empty: column TGoods.GoodsSpec")), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("not copied, no part of the account set: table Scratch")), qPrintable(r.err));
        auto target = t.openAnother();
        QVERIFY(AccountSet::check(*target, Schema::account()).isEmpty());
        QVERIFY(!target->tableNames().contains(QStringLiteral("scratch")));
        Database source(ConnectionInfo::sqlite(older), &Schema::account());
        source.open();
        QCOMPARE(target->scalar(QStringLiteral("SELECT count(*) FROM TGoods")),
            source.scalar(QStringLiteral("SELECT count(*) FROM TGoods")));
        QCOMPARE(target->scalar(QStringLiteral("SELECT count(*) FROM TGoods WHERE GoodsSpec IS NOT NULL")).toInt(), 0);
    }

    // A target that holds anything but empty tables of the account set is refused and left as
    // it was.
    void refusesATargetThatHoldsData_data()
    {
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<QString>("message");
        QTest::newRow("a new account set with its seed") << "seed"
                                                         << "holds data (DicStyle 4 rows";
        QTest::newRow("empty tables but one row") << "one client"
                                                  << "holds data (TClient 1 rows)";
        QTest::newRow("another program's table") << "other"
                                                 << "is not an empty account set (missing table DicStyle";
    }
    void refusesATargetThatHoldsData()
    {
        if (!TestDatabase::onPostgres())
            QSKIP("the target is the PostgreSQL test server");
        QFETCH(QString, setUp);
        QFETCH(QString, message);
        TestDatabase t{setUp == u"seed" ? TestDatabase::Content::AccountSet
                : setUp == u"other"     ? TestDatabase::Content::Empty
                                        : TestDatabase::Content::Schema};
        if (setUp == u"one client")
            t.db().insert(QStringLiteral("TClient"),
                {{QStringLiteral("ClientFlag"), QStringLiteral("客户")}, {QStringLiteral("ClientCode"), QStringLiteral("C1")},
                    {QStringLiteral("ClientName"), QStringLiteral("甲")}});
        if (setUp == u"other") {
            t.db().exec(QStringLiteral("CREATE TABLE Ledger (A integer)"));
            t.db().exec(QStringLiteral("INSERT INTO Ledger VALUES (1)"));
        }
        const QStringList before = stateOf(t.db());
        const Result r = copy(m_source, conninfoOf(t));
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("nothing was copied")), qPrintable(r.err));
        verifyNoSecret(r, serverPassword());
        QCOMPARE(stateOf(t.db()), before);
    }

    // A row the server refuses, in a table near the end, after many tables were copied: the
    // transaction is rolled back and the target is as it was, without the tables it was given.
    void failureHalfWayLeavesTheTargetEmpty_data()
    {
        QTest::addColumn<int>("content");
        QTest::newRow("a database without tables") << int(TestDatabase::Content::Empty);
        QTest::newRow("an account set laid out empty") << int(TestDatabase::Content::Schema);
    }
    void failureHalfWayLeavesTheTargetEmpty()
    {
        if (!TestDatabase::onPostgres())
            QSKIP("the target is the PostgreSQL test server");
        QFETCH(int, content);
        // the last table with a date column gets a date no server takes
        const QList<Table>& tables = Schema::account().tables();
        const Table* late = nullptr;
        const Column* date = nullptr;
        for (const Table& table : tables)
            for (const Column& c : table.columns)
                if (c.type == ColumnType::Date)
                    late = &table, date = &c;
        QVERIFY(late && late - tables.constData() > tables.size() / 2);
        const QString spoiled = sourceCopy(QStringLiteral("spoiled.db"));
        {
            Database db(ConnectionInfo::sqlite(spoiled), &Schema::account());
            db.open();
            QVERIFY(
                db.exec(QStringLiteral("UPDATE %1 SET %2 = ?").arg(late->name, date->name), {QStringLiteral("31.02.2026")}) > 0);
        }
        TestDatabase t{TestDatabase::Content(content)};
        const QStringList before = stateOf(t.db());
        const Result r = copy(spoiled, conninfoOf(t));
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("copying %1, rows 1-").arg(late->name)), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("nothing was copied")), qPrintable(r.err));
        // it got half way: the goods and the quotes were copied before
        QVERIFY2(r.out.contains(QRegularExpression(QStringLiteral("\n  TQuos +[1-9]"))), qPrintable(r.out));
        verifyNoSecret(r, serverPassword());
        QCOMPARE(stateOf(t.db()), before);
        if (content == int(TestDatabase::Content::Empty))
            QVERIFY(AccountSet::isEmpty(t.db()));
    }
};

QTEST_GUILESS_MAIN(TestAdminCopy)
#include "tst_admin_copy.moc"
