// lumeno-admin as administrators use it: laying out a home, creating account sets on either
// engine, checking one against the description, and clear refusals for bad input.

#include "kernel/db/Database.h"
#include "kernel/db/Schema.h"
#include "kernel/db/TextSearch.h"
#include "tests/support/AdminRun.h"
#include "tests/support/TestDatabase.h"
#include "tools/lumeno-admin/AdminCommands.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace lumeno::db;
using lumeno::test::TestDatabase;

namespace {

using Result = lumeno::test::AdminResult;

// Every case goes through this one wrapper around the shared runner, so a case passes only the
// arguments and reads back the exit code and the captured output and error text.
Result admin(const QStringList& args)
{
    return lumeno::test::runAdmin(args);
}

} // namespace

// Each slot runs the tool with a command line and judges it by exit code and output text. A code
// of 0 means the command did its work. A code of 1 means it refused an operation: a bad file, a
// connection that fails, or a target that is not empty. A code of 2 means bad usage: an unknown
// command, a missing value, or neither --sqlite nor --pg.
class TestAdmin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // backup and restore from the command line, on the engine the test runs on
    void backupAndRestoreRoundTrip()
    {
        // The fixture holds the database of the engine this run uses, and its connection info is
        // what the tool is pointed at, so the tool and the test read the same rows.
        TestDatabase t;
        QStringList target;
        // SQLite is named by its file. PostgreSQL is named by a key=value string built from the
        // same connection fields.
        if (t.engine() == Engine::SQLite) {
            target = {QStringLiteral("--sqlite"), t.info().file};
        } else {
            const ConnectionInfo& i = t.info();
            target = {QStringLiteral("--pg"),
                QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 password=%5")
                    .arg(i.host)
                    .arg(i.port)
                    .arg(i.database, i.user, i.password)};
        }
        // One known row lets the restore be judged by a count: 1 after backup, 0 after the delete,
        // 1 again only if the restore brought it back.
        t.db().insert(QStringLiteral("TClient"),
            {{QStringLiteral("ClientFlag"), QStringLiteral("客户")}, {QStringLiteral("ClientCode"), QStringLiteral("C1")},
                {QStringLiteral("ClientName"), QStringLiteral("甲")}});
        QTemporaryDir folder;
        Result r = admin(QStringList{QStringLiteral("backup"), QStringLiteral("--out"), folder.path()} + target);
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
        // The backup file's path is taken from the last line of standard output, so the tool must
        // print it last.
        const QString file = r.out.trimmed().split(u'\n').last();
        QVERIFY2(QFile::exists(file), qPrintable(r.out));
        // Emptying the table between backup and restore means a count of 1 can only come from the
        // backup file.
        t.db().exec(QStringLiteral("DELETE FROM TClient"));
        r = admin(QStringList{QStringLiteral("restore"), QStringLiteral("--file"), file} + target);
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
        QCOMPARE(t.db().scalar(QStringLiteral("SELECT count(*) FROM TClient")).toInt(), 1);
        // a file that is not a backup is refused and changes nothing
        r = admin(QStringList{QStringLiteral("restore"), QStringLiteral("--file"), folder.filePath(QStringLiteral("none.db"))}
            + target);
        // The path points at a file the folder never got. The restore must end with 1 and the
        // expected text on the error stream.
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("当前数据库没有改变")), qPrintable(r.err));
    }

    void initLaysOutTheHomeOnce()
    {
        // QSKIP ends the slot here on PostgreSQL runs.
        if (TestDatabase::onPostgres())
            QSKIP("the home is SQLite only");
        QTemporaryDir dir;
        const QString home = dir.filePath(QStringLiteral("home"));
        Result r = admin({QStringLiteral("init"), QStringLiteral("--home"), home});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(r.out.contains(QStringLiteral("(created)")));
        QVERIFY(QFile::exists(home + QStringLiteral("/Links.db")));
        QVERIFY(QFile::exists(home + QStringLiteral("/Database/Lumeno.db")));
        // The account set file must be readable by neither group nor others, so masking its
        // permissions with those two bits must leave an empty set.
        QCOMPARE(QFile::permissions(home + QStringLiteral("/Database/Lumeno.db")) & (QFile::ReadOther | QFile::ReadGroup),
            QFileDevice::Permissions());
        {
            // This scope ends the Database object before the second init runs against the same
            // home.
            Database links(ConnectionInfo::sqlite(home + QStringLiteral("/Links.db")), &Schema::links());
            links.open();
            // The link coded 01 names the account set by its file name alone, although the file
            // sits in the Database folder.
            QCOMPARE(
                links.scalar(QStringLiteral("SELECT LinksDB FROM Links WHERE LinksCode = ?"), {QStringLiteral("01")}).toString(),
                QStringLiteral("Lumeno.db"));
            QCOMPARE(links.scalar(QStringLiteral("SELECT LinksOperator FROM Links")).toString(), QStringLiteral("Admin"));
        }
        // A second init keeps what is there.
        r = admin({QStringLiteral("init"), QStringLiteral("--home"), home});
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.contains(QStringLiteral("(kept)")));

        // With the home laid out, check must pass and start its report with "ok:".
        r = admin({QStringLiteral("check"), QStringLiteral("--home"), home});
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
        QVERIFY(r.out.startsWith(QStringLiteral("ok:")));
    }

    void checkNamesWhatDiffers()
    {
        // On PostgreSQL the target is the fixture's empty database on the test server, named by
        // appending dbname to the server keys in LUMENO_TEST_PG.
        if (TestDatabase::onPostgres()) {
            TestDatabase t(TestDatabase::Content::Empty);
            const QString conninfo
                = QStringLiteral("%1 dbname=%2").arg(qEnvironmentVariable("LUMENO_TEST_PG"), t.info().database);
            Result r = admin({QStringLiteral("init-account-set"), QStringLiteral("--pg"), conninfo});
            QVERIFY2(r.code == 0, qPrintable(r.err));
            // Not empty any more: refused without --force, replaced with it.
            r = admin({QStringLiteral("init-account-set"), QStringLiteral("--pg"), conninfo});
            QCOMPARE(r.code, 1);
            QVERIFY2(r.err.contains(QStringLiteral("not empty")), qPrintable(r.err));
            r = admin({QStringLiteral("init-account-set"), QStringLiteral("--pg"), conninfo, QStringLiteral("--force")});
            QVERIFY2(r.code == 0, qPrintable(r.err));
            r = admin({QStringLiteral("check"), QStringLiteral("--pg"), conninfo});
            QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
            // The column is dropped through the fixture's own connection, which changes the same
            // database the tool checks. Check must then end with 1 and name the column on standard
            // output.
            t.db().exec(QStringLiteral("ALTER TABLE TGoods DROP COLUMN GoodsSpec"));
            r = admin({QStringLiteral("check"), QStringLiteral("--pg"), conninfo});
            QCOMPARE(r.code, 1);
            QVERIFY2(r.out.contains(QStringLiteral("missing column TGoods.GoodsSpec")), qPrintable(r.out));

            // A database that does not exist yet is created on the server.
            const QString fresh = t.info().database + QStringLiteral("_new");
            r = admin({QStringLiteral("init-account-set"), QStringLiteral("--pg"),
                QStringLiteral("%1 dbname=%2").arg(qEnvironmentVariable("LUMENO_TEST_PG"), fresh)});
            QVERIFY2(r.code == 0, qPrintable(r.err));
            Database server(TestDatabase::serverInfo());
            server.open();
            server.exec(QStringLiteral("DROP DATABASE ") + fresh + QStringLiteral(" WITH (FORCE)"));
            // Returning here keeps the SQLite half from running on a PostgreSQL pass.
            return;
        }
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("acc.db"));
        Result r = admin({QStringLiteral("init-account-set"), QStringLiteral("--sqlite"), file});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // The file now holds an account set, so a second init without --force is refused and the
        // message points at that option.
        r = admin({QStringLiteral("init-account-set"), QStringLiteral("--sqlite"), file});
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.contains(QStringLiteral("--force")));
        {
            // The block ends this Database object before the tool opens the same file.
            Database db(ConnectionInfo::sqlite(file));
            db.open();
            TextSearch::dropIndex(db, QStringLiteral("TGoods")); // its triggers read the column
            db.exec(QStringLiteral("ALTER TABLE TGoods DROP COLUMN GoodsSpec"));
        }
        r = admin({QStringLiteral("check"), QStringLiteral("--sqlite"), file});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.out.contains(QStringLiteral("missing column TGoods.GoodsSpec")), qPrintable(r.out));
    }

    void refusesBadInputClearly()
    {
        QTemporaryDir dir;
        // A 2048-byte file of 'z' with a database name is not SQLite, so check must say "not a
        // database" rather than treat it as empty.
        QFile text(dir.filePath(QStringLiteral("notes.db")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write(QByteArray(2048, 'z'));
        text.close();
        struct Case {
            QStringList args;
            int code;
            QString message;
        };
        // Each case gives the arguments, the expected exit code, and text the error stream must
        // contain. Paths under /proc cannot take new folders, which gives "cannot create the
        // folder". Nothing listens on loopback port 1, which gives "cannot connect". The last
        // three cases are usage errors and end with 2.
        const QList<Case> cases = {
            {{QStringLiteral("check"), QStringLiteral("--sqlite"), text.fileName()}, 1, QStringLiteral("not a database")},
            {{QStringLiteral("check"), QStringLiteral("--sqlite"), dir.filePath(QStringLiteral("none.db"))}, 1,
                QStringLiteral("does not exist")},
            {{QStringLiteral("init-account-set"), QStringLiteral("--sqlite"), QStringLiteral("/proc/forbidden/acc.db")}, 1,
                QStringLiteral("cannot create the folder")},
            {{QStringLiteral("init"), QStringLiteral("--home"), QStringLiteral("/proc/lumeno-home")}, 1,
                QStringLiteral("cannot create the folder")},
            {{QStringLiteral("check"), QStringLiteral("--pg"), QStringLiteral("host=127.0.0.1 port=1 dbname=x user=x")}, 1,
                QStringLiteral("cannot connect")},
            {{QStringLiteral("init-account-set")}, 2, QStringLiteral("either --sqlite")},
            {{QStringLiteral("frobnicate")}, 2, QStringLiteral("unknown command")},
            {{QStringLiteral("check"), QStringLiteral("--sqlite")}, 2, QStringLiteral("needs a value")},
        };
        for (const Case& c : cases) {
            const Result r = admin(c.args);
            // The failure text carries the command line, the code it got and the error stream, so
            // a failing case names itself.
            QVERIFY2(r.code == c.code, qPrintable(c.args.join(u' ') + QStringLiteral(" -> ") + QString::number(r.code) + r.err));
            QVERIFY2(r.err.contains(c.message), qPrintable(c.args.join(u' ') + QStringLiteral(": ") + r.err));
        }
        // An empty SQLite database is not an account set.
        const QString empty = dir.filePath(QStringLiteral("empty.db"));
        {
            // Create mode makes a new file. A table of another name makes it a real SQLite
            // database that lacks every account set table, which check must report as "not an
            // account set".
            Database db(ConnectionInfo::sqlite(empty));
            db.open(Database::OpenMode::Create);
            db.exec(QStringLiteral("CREATE TABLE Other (A integer)"));
        }
        const Result r = admin({QStringLiteral("check"), QStringLiteral("--sqlite"), empty});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("not an account set")), qPrintable(r.err));

        // This runs only on a PostgreSQL pass, where the test server's connection info is at hand.
        if (TestDatabase::onPostgres()) {
            // The throwaway server asks passwords over TCP: a wrong one is refused by name.
            lumeno::db::ConnectionInfo info = TestDatabase::serverInfo();
            // The host, port and user are right and only the password is wrong, so the refusal
            // must come from authentication rather than from reaching the server.
            const QString conninfo = QStringLiteral("host=%1 port=%2 dbname=postgres user=%3 password=wrong-password")
                                         .arg(info.host)
                                         .arg(info.port)
                                         .arg(info.user);
            const Result bad = admin({QStringLiteral("check"), QStringLiteral("--pg"), conninfo});
            QCOMPARE(bad.code, 1);
            QVERIFY2(bad.err.contains(QStringLiteral("password authentication failed")), qPrintable(bad.err));
        }
    }
};

// QTEST_GUILESS_MAIN runs the slots in order without a GUI application object.
QTEST_GUILESS_MAIN(TestAdmin)
#include "tst_admin.moc"
