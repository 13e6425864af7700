// The data layer on the engine the test runs on: a new account set matches its description,
// values keep their type and precision, matching is case-insensitive with escapes, identities
// are never reused, document numbers are unique, and transactions keep all or nothing.

#include "kernel/db/AccountSet.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Query.h"
#include "kernel/db/Schema.h"
#include "kernel/db/TextSearch.h"
#include "tests/support/TestDatabase.h"

#include <QDate>
#include <QDateTime>
#include <QTest>

using namespace lumeno::db;
using lumeno::test::TestDatabase;

// The test slots share no state: most build their own TestDatabase, so the order in which QTest
// runs them does not matter.
class TestDatabaseLayer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newAccountSetMatchesItsDescription()
    {
        TestDatabase t;
        // check compares the live tables with Schema::account() and returns one text line per
        // difference, so an empty list means the two agree.
        QCOMPARE(AccountSet::check(t.db(), Schema::account()), QStringList());
        QVERIFY(!AccountSet::isEmpty(t.db()));
        // A second create on a filled database is refused, not merged.
        QVERIFY_THROWS_EXCEPTION(DbError, AccountSet::createAccountSet(t.db()));

        TextSearch::dropIndex(t.db(), QStringLiteral("TQuo")); // its triggers read the column
        // Three kinds of drift are made here: a missing column, a missing table and an extra
        // column.
        t.db().exec(QStringLiteral("ALTER TABLE TQuo DROP COLUMN QuoTitle"));
        t.db().exec(QStringLiteral("DROP TABLE TQuosPicture"));
        t.db().exec(QStringLiteral("ALTER TABLE TGoods ADD COLUMN GoodsExtra text"));
        const QStringList diff = AccountSet::check(t.db(), Schema::account());
        // Missing columns are reported as Table.Column under the name the description uses, so an
        // exact, case-sensitive match is enough.
        QVERIFY2(diff.contains(QStringLiteral("missing column TQuo.QuoTitle")), qPrintable(diff.join(u'\n')));
        // The extra column was added unquoted, and PostgreSQL folds unquoted names to lower case,
        // so the report is searched across all lines without regard to case.
        QVERIFY2(diff.join(u'\n').contains(QStringLiteral("extra column TGoods.GoodsExtra"), Qt::CaseInsensitive),
            qPrintable(diff.join(u'\n')));
    }

    // An account set made before columns were added gets them, with their defaults.
    void olderAccountSetsGainNewColumns()
    {
        TestDatabase t;
        // Dropping a column, an index and a table makes the data look like an account set made
        // before these existed.
        t.db().exec(QStringLiteral("ALTER TABLE DicPrints DROP COLUMN mniCurrent"));
        TextSearch::dropIndex(t.db(), QStringLiteral("TQuo")); // an earlier version had none
        t.db().exec(QStringLiteral("ALTER TABLE TQuo DROP COLUMN QuoTitle"));
        t.db().exec(QStringLiteral("DROP TABLE TQuosPicture"));
        t.db().exec(QStringLiteral("DROP INDEX ix_TPayAndRec_PrMaker_PrCode"));
        // The rows are counted before the column is added back, so the check below can show that
        // every existing row received the default.
        const int entries = t.db().scalar(QStringLiteral("SELECT count(*) FROM DicPrints")).toInt();
        QVERIFY(entries > 0);
        // The repair is run through a second connection, as a newly started program would open the
        // file.
        auto reopened = t.openAnother();
        // The result names each thing it restored: columns as Table.Column, and tables and indexes
        // by name alone.
        QCOMPARE(reopened->addMissingColumns(),
            (QStringList{QStringLiteral("DicPrints.mniCurrent"), QStringLiteral("TQuo.QuoTitle"), QStringLiteral("TQuosPicture"),
                QStringLiteral("ix_TPayAndRec_PrMaker_PrCode")}));
        QVERIFY(reopened->indexNames().contains(QStringLiteral("ix_TPayAndRec_PrMaker_PrCode"), Qt::CaseInsensitive));
        QCOMPARE(AccountSet::check(*reopened, Schema::account()), QStringList());
        // With mniCurrent restored as false on all rows, this count equals the one taken before.
        QCOMPARE(
            reopened->scalar(QStringLiteral("SELECT count(*) FROM DicPrints WHERE mniCurrent = ?"), {false}).toInt(), entries);
        // A second run finds nothing missing, so calling it on every open adds nothing twice.
        QVERIFY(reopened->addMissingColumns().isEmpty()); // nothing left to add
    }

    void valuesKeepTypeAndPrecision()
    {
        // Each count of 1 below relies on these tables holding only the rows inserted here.
        TestDatabase t(TestDatabase::Content::Schema);
        Database& db = t.db();
        const QDate day(2026, 12, 12);
        const QDateTime moment(QDate(2026, 12, 12), QTime(23, 59, 58));
        db.insert(QStringLiteral("TQuo"),
            {{"QuoACode", "BJ-1"}, {"QuoFlag", "报价单"}, {"QuoDate", day}, {"QuoMoney", 0.1}, {"QuoTaxRate", 1234567.891}});
        db.insert(QStringLiteral("SysLog"), {{"LogDate", moment}, {"LogACode", "S01M01"}});
        db.insert(QStringLiteral("DicOperator"),
            {{"OperatorCode", "0009"}, {"OperatorName", "王"}, {"OperatorType", "操作员"}, {"OperatorEnabled", false}});

        // QuoTitle is not set by the insert, so it must read back as null rather than as an empty
        // string.
        Query q(db, QStringLiteral("SELECT QuoDate, QuoMoney, QuoTaxRate, QuoTitle FROM TQuo WHERE QuoACode = ?"));
        q.bind(QStringLiteral("BJ-1")).exec();
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toDate(), day);
        QCOMPARE(q.value(1).toDouble(), 0.1);
        QCOMPARE(q.value(2).toDouble(), 1234567.891);
        QVERIFY(q.value(3).isNull());

        // Dates compare as dates on both engines, bound as values.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM TQuo WHERE QuoDate BETWEEN ? AND ?"), {day, day}).toInt(), 1);
        // The stored moment keeps its seconds, 23:59:58, when read back.
        QCOMPARE(db.scalar(QStringLiteral("SELECT LogDate FROM SysLog")).toDateTime(), moment);
        // A day range over a date-time column ends at the end of the last day.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM SysLog WHERE LogDate >= ? AND LogDate < ?"),
                       {QDateTime(day, QTime(0, 0)), QDateTime(day.addDays(1), QTime(0, 0))})
                     .toInt(),
            1);
        QCOMPARE(db.scalar(QStringLiteral("SELECT OperatorEnabled FROM DicOperator WHERE OperatorCode = ?"), {"0009"}).toBool(),
            false);
        // Binding false must match the stored false, whether the engine keeps it as an integer or
        // as a boolean.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM DicOperator WHERE OperatorEnabled = ?"), {false}).toInt(), 1);
    }

    void likeIsCaseInsensitiveWithEscapes()
    {
        TestDatabase t(TestDatabase::Content::Schema);
        Database& db = t.db();
        // Three Latin names differ in case and contain the LIKE wildcards % and _. The fourth name
        // is non-Latin and is used for the prefix case.
        for (const char* name : {"Steel 50% off", "steel 500", "STEEL_BAR", "钢材"})
            db.insert(QStringLiteral("TGoods"), {{"GoodsCode", QString::fromUtf8(name)}, {"GoodsName", QString::fromUtf8(name)}});
        const QString sql
            = QStringLiteral("SELECT count(*) FROM TGoods WHERE ") + db.dialect().likeCondition(QStringLiteral("GoodsName"));
        QCOMPARE(db.scalar(sql, {SqlDialect::containsPattern(QStringLiteral("STEEL"))}).toInt(), 3);
        // With % escaped, only "Steel 50% off" contains a literal "0%". As a wildcard it would
        // also match "steel 500", giving 2.
        QCOMPARE(db.scalar(sql, {SqlDialect::containsPattern(QStringLiteral("0%"))}).toInt(), 1);
        QCOMPARE(db.scalar(sql, {SqlDialect::containsPattern(QStringLiteral("l_b"))}).toInt(), 1);
        QCOMPARE(db.scalar(sql, {SqlDialect::prefixPattern(QStringLiteral("钢"))}).toInt(), 1);
        // A value with a quote is a value, not SQL.
        QCOMPARE(db.scalar(sql, {SqlDialect::containsPattern(QStringLiteral("' OR '1'='1"))}).toInt(), 0);
    }

    void identitiesAreNeverReused()
    {
        TestDatabase t(TestDatabase::Content::Schema);
        Database& db = t.db();
        QList<qlonglong> ids;
        for (int i = 0; i < 3; ++i)
            ids << db.insert(QStringLiteral("TPrivateCar"), {{"PCarCode", QStringLiteral("YC%1").arg(i)}}).toLongLong();
        // Identities are handed out in order: the second insert follows the first by one.
        QCOMPARE(ids[1], ids[0] + 1);
        db.exec(QStringLiteral("DELETE FROM TPrivateCar WHERE PCarID = ?"), {ids[2]});
        const qlonglong next = db.insert(QStringLiteral("TPrivateCar"), {{"PCarCode", QStringLiteral("YC9")}}).toLongLong();
        // If ids are 1, 2 and 3 and 3 is deleted, the next must be 4, not 3 again.
        QVERIFY(next > ids[2]);
        // The insert helper checks names against the description before they reach SQL.
        QVERIFY_THROWS_EXCEPTION(DbError, db.insert(QStringLiteral("TPrivateCar"), {{"PCarCode; DROP TABLE TQuo", 1}}));
        // An unknown table name is refused in the same way as an unknown column.
        QVERIFY_THROWS_EXCEPTION(DbError, db.insert(QStringLiteral("NoSuchTable"), {{"A", 1}}));
    }

    void documentNumbersAreUnique()
    {
        TestDatabase t(TestDatabase::Content::Schema);
        t.db().insert(QStringLiteral("TQuo"), {{"QuoACode", "BJ-7"}, {"QuoFlag", "报价单"}});
        QVERIFY_THROWS_EXCEPTION(DbError, t.db().insert(QStringLiteral("TQuo"), {{"QuoACode", "BJ-7"}, {"QuoFlag", "报价单"}}));
        // The refused second insert left no row behind.
        QCOMPARE(t.db().scalar(QStringLiteral("SELECT count(*) FROM TQuo")).toInt(), 1);
    }

    void transactionsKeepAllOrNothing()
    {
        TestDatabase t(TestDatabase::Content::Schema);
        Database& db = t.db();
        {
            Transaction outer(db);
            db.insert(QStringLiteral("TQuo"), {{"QuoACode", "A"}, {"QuoFlag", "合同"}});
            {
                // An inner Transaction on the same connection nests in the outer one rather than
                // starting its own.
                Transaction inner(db);
                db.insert(QStringLiteral("TQuo"), {{"QuoACode", "B"}, {"QuoFlag", "合同"}});
                // left without commit: the whole transaction must go
            }
            // Once the inner scope has rolled back, committing the outer transaction throws
            // instead of storing A alone.
            QVERIFY_THROWS_EXCEPTION(DbError, outer.commit());
        }
        // Neither A nor B was stored.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM TQuo")).toInt(), 0);
        {
            Transaction tx(db);
            db.insert(QStringLiteral("TQuo"), {{"QuoACode", "C"}, {"QuoFlag", "合同"}});
            tx.commit();
        }
        {
            Transaction tx(db);
            db.insert(QStringLiteral("TQuo"), {{"QuoACode", "D"}, {"QuoFlag", "合同"}});
        } // destroyed without commit
        // Only C remains: D was rolled back when its Transaction went out of scope.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM TQuo")).toInt(), 1);
        // After a refused commit and an abandoned transaction, no transaction is left open on the
        // connection.
        QVERIFY(!db.inTransaction());
    }

    void clearErrorsForBadConnections()
    {
        // open must fail on a folder that does not exist rather than create the file.
        Database missing(ConnectionInfo::sqlite(QStringLiteral("/nonexistent/folder/x.db")));
        try {
            missing.open();
            QFAIL("opened a missing file");
        } catch (const DbError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("does not exist")), qPrintable(e.message()));
        }
        // This database is used only for its folder, where the junk file is written.
        TestDatabase t(TestDatabase::Content::Empty);
        const QString junk = t.folder() + QStringLiteral("/junk.db");
        QFile f(junk);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 4096 bytes of 'x' have no valid SQLite header, so opening reports "not a database".
        f.write(QByteArray(4096, 'x'));
        f.close();
        Database notDb(ConnectionInfo::sqlite(junk));
        try {
            notDb.open();
            QFAIL("opened a file that is not a database");
        } catch (const DbError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("not a database")), qPrintable(e.message()));
        }
        // Nothing listens on port 1 of loopback, and connect_timeout=2 limits how long the attempt
        // waits.
        Database unreachable(ConnectionInfo::postgres(QStringLiteral("host=127.0.0.1 port=1 dbname=x user=x connect_timeout=2")));
        try {
            unreachable.open();
            QFAIL("connected to a closed port");
        } catch (const DbError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("cannot connect")), qPrintable(e.message()));
        }
    }

    void parsesConnectionStrings()
    {
        const ConnectionInfo c = ConnectionInfo::postgres(
            QStringLiteral("host=db.local port=5433 dbname=acc user=me password='p w\\'d' sslmode=require"));
        QCOMPARE(c.host, QStringLiteral("db.local"));
        QCOMPARE(c.port, 5433);
        QCOMPARE(c.database, QStringLiteral("acc"));
        // The quotes are removed, the backslash escape becomes a quote, and the space inside is
        // kept.
        QCOMPARE(c.password, QStringLiteral("p w'd"));
        // Keys that have no field of their own are kept in options.
        QCOMPARE(c.options, QStringLiteral("sslmode=require"));
        // The display text shows the host and the database but never the password.
        QCOMPARE(c.displayPath(), QStringLiteral("PostgreSQL \"db.local\" (Data:acc)"));
    }
};

// The tests need no widgets, so a core application is enough to run them.
QTEST_GUILESS_MAIN(TestDatabaseLayer)
#include "tst_database.moc"
