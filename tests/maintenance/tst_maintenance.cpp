// Keeping an account set, on the engine the test runs on: a backup taken while another
// workstation writes holds only what was committed, is readable by its owner only, and restores
// to an account set that passes the schema check; restore refuses what is not a backup of an
// account set, and a backup carrying anything the program does not make (a trigger, a view, a
// table, a function, a column of another type), naming it and leaving the current account set
// as it was; checking a backup writes nothing to it; compaction keeps every row; clearing runs
// each action's own statement, all of them or none.

#include "kernel/authority/AuthorityCheck.h"
#include "kernel/db/AccountSet.h"
#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Schema.h"
#include "kernel/forms/RegisterController.h"
#include "maintenance/model/Maintenance.h"
#include "maintenance/model/SqlConsole.h"
#include "registers/model/RegisterCatalogue.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestDatabase.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>
#include <sys/stat.h>

using namespace lumeno;
using namespace lumeno::maintenance;
using lumeno::test::TestDatabase;

namespace {

int clients(db::Database& db)
{
    return db.scalar(QStringLiteral("SELECT count(*) FROM TClient")).toInt();
}

void addClient(db::Database& db, const QString& code)
{
    db.insert(QStringLiteral("TClient"),
        {{QStringLiteral("ClientFlag"), QStringLiteral("客户")}, {QStringLiteral("ClientCode"), code},
            {QStringLiteral("ClientName"), QString(code + QStringLiteral("公司"))}});
}

int loggedStatements(db::Database& db, const QString& statement)
{
    return db
        .scalar(QStringLiteral("SELECT count(*) FROM SysLog WHERE LogACode = ? AND LogRemark = ?"),
            {QString::fromUtf8(kConsoleRight), statement})
        .toInt();
}

QString memoOf(db::Database& db, const QString& code)
{
    return db.scalar(QStringLiteral("SELECT ClientMemo FROM TClient WHERE ClientCode = ?"), {code}).toString();
}

bool toolsPresent()
{
    return TestDatabase::onPostgres() ? !postgresTool(QStringLiteral("pg_dump")).isEmpty() : true;
}

bool ownerOnly(const QString& file)
{
    const QFileDevice::Permissions p = QFileInfo(file).permissions();
    const QFileDevice::Permissions others
        = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    return (p & QFileDevice::ReadOwner) && !(p & others);
}

QByteArray digest(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Statements run on a SQLite file outside the program, as another tool would.
bool runOn(const QString& file, const QString& statements)
{
    sqlite3* handle = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(file).constData(), &handle, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
        && sqlite3_exec(handle, statements.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok)
        qWarning("%s", sqlite3_errmsg(handle));
    sqlite3_close(handle);
    return ok;
}

} // namespace

class TestMaintenance : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void backupWhileAnotherWorkstationWritesRestoresWhatWasCommitted()
    {
        if (!toolsPresent())
            QSKIP("pg_dump is not installed");
        TestDatabase t;
        addClient(t.db(), QStringLiteral("C1"));
        QTemporaryDir folder;
        // another workstation in the middle of a save
        std::unique_ptr<db::Database> other = t.openAnother();
        auto pending = std::make_unique<db::Transaction>(*other);
        addClient(*other, QStringLiteral("C2"));
        const QDateTime stamp(QDate(2026, 12, 13), QTime(9, 30, 15));
        const Outcome b = backup(t.db(), folder.path(), stamp);
        QVERIFY2(b.ok, qPrintable(b.message));
        QCOMPARE(QFileInfo(b.file).fileName(), backupFileName(t.info(), stamp));
        QVERIFY(QFileInfo(b.file).fileName().contains(QStringLiteral("-20261213093015.")));
        QVERIFY(ownerOnly(b.file)); // it holds the password hashes
        // the same second again replaces the copy; nothing else is left in the folder
        QVERIFY(backup(t.db(), folder.path(), stamp).ok);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 1);
        pending->commit();
        pending.reset();
        QCOMPARE(backupFiles(folder.path(), t.info()), QStringList{b.file}); // what restore offers
        QVERIFY2(checkBackup(t.info(), b.file).isEmpty(), qPrintable(checkBackup(t.info(), b.file)));

        addClient(t.db(), QStringLiteral("C3"));
        QCOMPARE(clients(t.db()), 3);
        other.reset();
        const Outcome r = restore(t.db(), b.file);
        QVERIFY2(r.ok, qPrintable(r.message));
        // what was committed when the backup was taken, in an account set open and usable again
        QCOMPARE(clients(t.db()), 1);
        addClient(t.db(), QStringLiteral("C4"));
        QCOMPARE(clients(t.db()), 2);
        QVERIFY(db::AccountSet::check(t.db(), db::Schema::account()).isEmpty());
        if (t.engine() == db::Engine::SQLite)
            QCOMPARE(QDir(QFileInfo(t.info().file).path()).entryList({QStringLiteral("*.replaced-*")}).size(), 0);
    }

    // Every file a backup leaves, and every file written on the way, is its owner's only, also
    // under a umask that lets others read what is made: each backup holds the password hashes.
    void backupFilesAreTheOwnersOnly()
    {
        if (!toolsPresent())
            QSKIP("pg_dump is not installed");
        TestDatabase t;
        addClient(t.db(), QStringLiteral("C1"));
        QTemporaryDir folder;
        const mode_t was = ::umask(022);
        struct PutBack {
            mode_t mask;
            ~PutBack() { ::umask(mask); }
        } putBack{was};
        // every file in the folder, the backup and anything else it may have left
        const auto modes = [&folder] {
            QStringList wrong;
            for (const QFileInfo& f : QDir(folder.path()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
                struct stat st { };
                if (::stat(QFile::encodeName(f.absoluteFilePath()).constData(), &st) != 0 || (st.st_mode & 0777) != 0600)
                    wrong << QStringLiteral("%1 %2").arg(f.fileName()).arg(st.st_mode & 0777, 4, 8, QLatin1Char('0'));
            }
            return wrong;
        };
        const QDateTime first(QDate(2026, 12, 13), QTime(9, 30, 15));
        for (const QDateTime& stamp : {first, first, first.addSecs(1)}) { // the same second again replaces it
            const Outcome b = backup(t.db(), folder.path(), stamp);
            QVERIFY2(b.ok, qPrintable(b.message));
            QVERIFY2(modes().isEmpty(), qPrintable(modes().join(u'\n')));
        }
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    void restoreRefusesWhatIsNotAnAccountSetBackup()
    {
        if (!toolsPresent())
            QSKIP("pg_restore is not installed");
        TestDatabase t;
        addClient(t.db(), QStringLiteral("C1"));
        QTemporaryDir folder;
        QFile text(folder.filePath(QStringLiteral("notes.db")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("SQLite format 3? no, just some notes\n");
        text.close();
        const QStringList refused = {text.fileName(), folder.filePath(QStringLiteral("missing.db"))};
        for (const QString& file : refused) {
            const Outcome r = restore(t.db(), file);
            QVERIFY(!r.ok);
            QVERIFY2(r.message.contains(QStringLiteral("当前数据库没有改变")), qPrintable(r.message));
            QCOMPARE(clients(t.db()), 1);
        }
        if (t.engine() == db::Engine::SQLite) {
            // a SQLite database of another program
            const QString foreign = folder.filePath(QStringLiteral("other.db"));
            {
                db::Database other(db::ConnectionInfo::sqlite(foreign), nullptr);
                other.open(db::Database::OpenMode::Create);
                other.exec(QStringLiteral("CREATE TABLE Notes (Text TEXT)"));
            }
            QVERIFY(!restore(t.db(), foreign).ok);
            QCOMPARE(clients(t.db()), 1);
        }
    }

    // A backup carrying what the program does not make is refused before anything is
    // replaced, naming it. SQLite: the backup file is changed as a hostile colleague would;
    // PostgreSQL: the live database, dumped, then put back.
    void restoreRefusesWhatTheProgramDoesNotMake_data()
    {
        QTest::addColumn<QString>("sqlite");
        QTest::addColumn<QString>("postgres");
        QTest::addColumn<QString>("undo"); // PostgreSQL
        QTest::addColumn<QString>("named");
        QTest::newRow("trigger granting every right")
            << "CREATE TRIGGER grant_all AFTER INSERT ON SysLog BEGIN UPDATE DicAuthoritys SET Authoritied = 2; END"
            << "CREATE FUNCTION grant_all() RETURNS trigger LANGUAGE plpgsql AS "
               "$$BEGIN UPDATE DicAuthoritys SET Authoritied = 2; RETURN NEW; END$$;"
               "CREATE TRIGGER grant_all AFTER INSERT ON SysLog FOR EACH ROW EXECUTE FUNCTION grant_all()"
            << "DROP TRIGGER grant_all ON SysLog; DROP FUNCTION grant_all()"
            << "grant_all";
        QTest::newRow("view") << "CREATE VIEW secrets AS SELECT OperatorCode, OperatorPassWord FROM DicOperator"
                              << "CREATE VIEW secrets AS SELECT OperatorCode, OperatorPassWord FROM DicOperator"
                              << "DROP VIEW secrets"
                              << "secrets";
        QTest::newRow("table") << "CREATE TABLE Loot (Data TEXT)"
                               << "CREATE TABLE Loot (Data text)"
                               << "DROP TABLE Loot"
                               << "Loot";
        QTest::newRow("function") << QString() << "CREATE FUNCTION leak() RETURNS integer LANGUAGE sql AS 'SELECT 1'"
                                  << "DROP FUNCTION leak()"
                                  << "leak";
        // the type in the catalogue's text changed in place (SQLite cannot alter a column)
        QTest::newRow("column of another type")
            << "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, 'ClientFax TEXT', 'ClientFax "
               "BLOB') WHERE name = 'TClient'; PRAGMA writable_schema = OFF"
            << "ALTER TABLE TClient ALTER COLUMN ClientFax TYPE varchar(20)"
            << "ALTER TABLE TClient ALTER COLUMN ClientFax TYPE text"
            << "ClientFax";
        // what the program makes itself is compared with what it makes, not taken on its name
        QTest::newRow("text search trigger of another body")
            << "DROP TRIGGER fts_TClient_ai; CREATE TRIGGER fts_TClient_ai AFTER INSERT ON TClient BEGIN "
               "UPDATE DicAuthoritys SET Authoritied = 2; END"
            << QString() << QString() << "fts_TClient_ai";
        QTest::newRow("serial index of another definition")
            << "CREATE INDEX ix_TQuo_QuoACode_serial ON TQuo (QuoACode)" << QString() << QString() << "ix_TQuo_QuoACode_serial";
        QTest::newRow("default calling a function")
            << QString() << "ALTER TABLE TClient ALTER COLUMN ClientFax SET DEFAULT current_user"
            << "ALTER TABLE TClient ALTER COLUMN ClientFax DROP DEFAULT"
            << "ClientFax";
    }
    void restoreRefusesWhatTheProgramDoesNotMake()
    {
        QFETCH(QString, sqlite);
        QFETCH(QString, postgres);
        QFETCH(QString, undo);
        QFETCH(QString, named);
        if (!toolsPresent())
            QSKIP("pg_dump is not installed");
        TestDatabase t;
        const bool pg = t.engine() == db::Engine::PostgreSQL;
        if ((pg ? postgres : sqlite).isEmpty())
            QSKIP("not a thing of this engine");
        addClient(t.db(), QStringLiteral("C1"));
        QTemporaryDir folder;
        if (pg)
            t.db().exec(postgres);
        const Outcome b = backup(t.db(), folder.path());
        QVERIFY2(b.ok, qPrintable(b.message));
        if (pg)
            t.db().exec(undo);
        else
            QVERIFY(runOn(b.file, sqlite));
        addClient(t.db(), QStringLiteral("C2"));
        const QByteArray before = pg ? QByteArray() : digest(t.info().file);

        const QString problem = checkBackup(t.info(), b.file);
        QVERIFY2(problem.contains(named, Qt::CaseInsensitive), qPrintable(problem));
        const Outcome r = restore(t.db(), b.file);
        QVERIFY(!r.ok);
        QVERIFY2(r.message.contains(named, Qt::CaseInsensitive) && r.message.contains(QStringLiteral("当前数据库没有改变")),
            qPrintable(r.message));
        QCOMPARE(clients(t.db()), 2);
        QVERIFY(db::AccountSet::check(t.db(), db::Schema::account()).isEmpty());
        if (!pg) {
            QCOMPARE(digest(t.info().file), before);
            QCOMPARE(QDir(QFileInfo(t.info().file).path()).entryList({QStringLiteral("*.restoring-*")}).size(), 0);
        }
    }

    // Checking and restoring read the chosen file and nothing else: its bytes stay as they were,
    // no journal appears beside it. A backup of another page size restores.
    void checkingLeavesTheBackupAsItWas()
    {
        TestDatabase t;
        if (t.engine() != db::Engine::SQLite)
            QSKIP("the dump is read by pg_restore");
        addClient(t.db(), QStringLiteral("C1"));
        QTemporaryDir folder;
        const Outcome b = backup(t.db(), folder.path());
        QVERIFY2(b.ok, qPrintable(b.message));
        // another page size than the live account set's
        const int live = t.db().scalar(QStringLiteral("PRAGMA page_size")).toInt();
        QVERIFY(runOn(b.file,
            QStringLiteral("PRAGMA journal_mode = DELETE; PRAGMA page_size = %1; VACUUM").arg(live == 8192 ? 16384 : 8192)));
        const QByteArray before = digest(b.file);
        const QStringList beside = QDir(folder.path()).entryList(QDir::Files);
        QVERIFY2(checkBackup(t.info(), b.file).isEmpty(), qPrintable(checkBackup(t.info(), b.file)));
        QCOMPARE(digest(b.file), before);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), beside);

        addClient(t.db(), QStringLiteral("C2"));
        const Outcome r = restore(t.db(), b.file);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(clients(t.db()), 1);
        QCOMPARE(t.db().scalar(QStringLiteral("PRAGMA page_size")).toInt(), live);
        addClient(t.db(), QStringLiteral("C3"));
        QCOMPARE(clients(t.db()), 2);
        QCOMPARE(digest(b.file), before);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), beside);
        QVERIFY(ownerOnly(t.info().file));
    }

    // The server's roles: a superuser is warned about; a role refused a right is told so, not
    // that the account set is busy.
    void serverRoles()
    {
        TestDatabase t;
        if (t.engine() != db::Engine::PostgreSQL) {
            QVERIFY(superuserWarning(t.db()).isEmpty());
            return;
        }
        QVERIFY2(superuserWarning(t.db()).contains(QStringLiteral("CREATE ROLE")), qPrintable(superuserWarning(t.db())));
        const QString role = t.info().database + QStringLiteral("_clerk");
        t.db().exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'clerk-pw'").arg(role));
        struct DropRole {
            db::Database& db;
            QString role;
            ~DropRole() { db.exec(QStringLiteral("DROP OWNED BY %1; DROP ROLE %1").arg(role)); }
        } dropRole{t.db(), role};
        t.db().exec(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(t.info().database, role));
        db::ConnectionInfo info = t.info();
        info.user = role;
        info.password = QStringLiteral("clerk-pw");
        {
            db::Database clerk(info, &db::Schema::account());
            clerk.open();
            QVERIFY(superuserWarning(clerk).isEmpty());
            try {
                clerk.scalar(QStringLiteral("SELECT count(*) FROM TClient"));
                QFAIL("read without the right");
            } catch (const db::DbError& e) {
                QVERIFY2(e.message().contains(QStringLiteral("权限")) && !e.message().contains(QStringLiteral("账套正忙")),
                    qPrintable(e.message()));
            }
        }
    }

    void compactionKeepsEveryRow()
    {
        TestDatabase t;
        for (int i = 0; i < 50; ++i)
            addClient(t.db(), QStringLiteral("C%1").arg(i));
        t.db().exec(QStringLiteral("DELETE FROM TClient WHERE ClientCode LIKE 'C1%'"));
        const int before = clients(t.db());
        const Outcome o = compact(t.db());
        QVERIFY2(o.ok, qPrintable(o.message));
        QCOMPARE(clients(t.db()), before);
        addClient(t.db(), QStringLiteral("X")); // usable afterwards
        QCOMPARE(clients(t.db()), before + 1);
    }

    // Each action runs its own statement, whatever order they come in; one failure clears nothing.
    void clearingRunsEachActionsOwnStatementAllOrNone()
    {
        TestDatabase t;
        addClient(t.db(), QStringLiteral("C1"));
        t.db().insert(QStringLiteral("TQuo"), {{"QuoFlag", "报价单"}, {"QuoACode", "BJ-1"}, {"QuoType", "常规"}});
        QList<ClearAction> actions = clearActions(t.db());
        QVERIFY(!actions.isEmpty());
        const ClearAction partners{{}, QStringLiteral("清除往来"), true, QStringLiteral("DELETE FROM TClient")};
        const ClearAction quotes{{}, QStringLiteral("清除报价"), true, QStringLiteral("DELETE FROM TQuo")};
        const ClearAction broken{{}, QStringLiteral("坏语句"), true, QStringLiteral("DELETE FROM NoSuchTable")};

        ClearResult r = clearData(t.db(), {partners, broken, quotes});
        QVERIFY(!r.ok);
        QVERIFY2(r.message.contains(QStringLiteral("坏语句")) && r.message.contains(QStringLiteral("所有数据均未清除")),
            qPrintable(r.message));
        QCOMPARE(clients(t.db()), 1);

        r = clearData(t.db(), {quotes, partners});
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.removed, (QList<QPair<QString, int>>{{QStringLiteral("清除报价"), 1}, {QStringLiteral("清除往来"), 1}}));
        QCOMPARE(clients(t.db()), 0);
        QCOMPARE(t.db().scalar(QStringLiteral("SELECT count(*) FROM TQuo")).toInt(), 0);
        QVERIFY(r.message.endsWith(QStringLiteral("您选择的数据已经被清除，请重新启动系统。")));
    }

    // A runaway statement is ended by the console's time limit with a message naming it, and
    // the console runs the next statement as before.
    void sqlConsoleTimeLimit()
    {
        TestDatabase t;
        addClient(t.db(), QStringLiteral("C1"));
        Session session;
        SqlConsole console(t.db(), session);
        QCOMPARE(console.limit(), std::chrono::milliseconds(kDefaultConsoleLimit));
        console.setLimit(std::chrono::milliseconds(300));
        QElapsedTimer clock;
        clock.start();
        const SqlConsole::Result r = console.run(QStringLiteral(
            "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 100000000) SELECT count(*) FROM r"));
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(r.kind == SqlConsole::Result::Kind::Failed);
        QCOMPARE(r.message, QStringLiteral("语句执行超过0.3秒，已被中止。"));
        const SqlConsole::Result next = console.run(QStringLiteral("SELECT ClientCode FROM TClient"));
        QVERIFY2(next.kind == SqlConsole::Result::Kind::Rows && next.rows == 1, qPrintable(next.message));
        // a limit set from the console itself is put back before the next statement
        if (t.engine() == db::Engine::PostgreSQL) {
            console.run(QStringLiteral("SET statement_timeout = 0"));
            const SqlConsole::Result again = console.run(QStringLiteral("SELECT pg_sleep(3)"));
            QCOMPARE(again.message, QStringLiteral("语句执行超过0.3秒，已被中止。"));
        }
    }

    // Nothing run in the console changes the operation log, whatever the spelling; what is
    // refused stays on record, and the rest of the account set can still be changed.
    void sqlConsoleLeavesTheLogAlone_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("reason");
        const QString log = QStringLiteral("操作日志（表 SysLog）不能在后台管理中修改");
        QTest::newRow("delete") << "DELETE FROM SysLog" << log;
        QTest::newRow("delete quoted, schema named") << "delete from main.\"syslog\" where 1 = 1" << log;
        QTest::newRow("delete bracketed") << "DELETE FROM [SysLog] WHERE LogACode = 'S01M05F'" << log;
        QTest::newRow("update") << "UPDATE SysLog SET LogRemark = 'nothing'" << log;
        QTest::newRow("insert") << "INSERT INTO SysLog (LogACode) VALUES ('S01M01')" << log;
        QTest::newRow("drop") << "DROP TABLE SysLog" << log;
        QTest::newRow("rename") << "ALTER TABLE SysLog RENAME TO Gone" << log;
        QTest::newRow("in a common table expression") << "WITH x AS (SELECT 1) DELETE FROM SysLog" << log;
        QTest::newRow("trigger on another table") << "CREATE TRIGGER wipe AFTER UPDATE ON TClient BEGIN DELETE FROM SysLog; END"
                                                  << "触发器不能在后台管理中建立";
        QTest::newRow("writable schema") << "PRAGMA writable_schema = ON"
                                         << "PRAGMA writable_schema 不能在后台管理中使用";
    }
    void sqlConsoleLeavesTheLogAlone()
    {
        QFETCH(QString, statement);
        QFETCH(QString, reason);
        TestDatabase t;
        if (t.engine() != db::Engine::SQLite)
            QSKIP("the log is guarded on the console's SQLite connection only");
        addClient(t.db(), QStringLiteral("C1"));
        Session session;
        SqlConsole console(t.db(), session);
        const int before = t.db().scalar(QStringLiteral("SELECT count(*) FROM SysLog")).toInt();
        const SqlConsole::Result r = console.run(statement);
        QVERIFY(r.kind == SqlConsole::Result::Kind::Failed);
        QVERIFY2(r.message.contains(reason), qPrintable(r.message));
        QCOMPARE(t.db().scalar(QStringLiteral("SELECT count(*) FROM SysLog")).toInt(), before + 1);
        QCOMPARE(t.db().scalar(QStringLiteral("SELECT LogRemark FROM SysLog ORDER BY LogID DESC LIMIT 1")).toString(), statement);
        QCOMPARE(
            t.db().scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name = 'wipe'")).toInt(),
            0);
        const SqlConsole::Result update = console.run(QStringLiteral("UPDATE TClient SET ClientMemo = 'x'"));
        QVERIFY2(update.kind == SqlConsole::Result::Kind::Changed && update.rows == 1, qPrintable(update.message));
    }

    // A transaction begun in the console holds nothing for its own log: every statement in it
    // runs at once and is on record, while the program saves what the engine lets it save
    // meanwhile (PostgreSQL: any other row; SQLite: nothing until the console ends its
    // transaction, and the user is told so). A rollback keeps the log rows of what it undid.
    void sqlConsoleTransactionAndTheProgram()
    {
        TestDatabase t;
        addClient(t.db(), QStringLiteral("C1"));
        addClient(t.db(), QStringLiteral("C2"));
        Session session;
        session.CurOperatorCode = QStringLiteral("0001");
        session.CurOperatorName = QStringLiteral("Admin");
        session.CurOperatorDept = QStringLiteral("财务部");
        session.CurRoleCode = QStringLiteral("R001");
        session.YeWuDate = QDateTime(QDate(2026, 12, 12), QTime(9, 30));
        test::ScriptedMessages messages;
        // the program's register, every command checked and logged as the program does
        authority::AuthorityCheck rights(t.db(), session, messages);
        forms::RegisterController reg(registers::payAndRecRegister(), t.db(), session, messages,
            [&rights](const QString& code, bool logged) { return rights.NoAuthority(code, logged); });
        reg.open();
        QVERIFY(reg.newRecord());
        reg.setValue(QStringLiteral("PrComp"), QStringLiteral("杭州电力工程有限公司"));
        reg.setValue(QStringLiteral("PrType"), QStringLiteral("费用报销"));
        reg.setValue(QStringLiteral("PrResponsiDept"), QStringLiteral("财务部"));
        if (t.engine() == db::Engine::PostgreSQL) // an old build would wait on its own lock for ever
            t.db().exec(QStringLiteral("SET lock_timeout = '3s'"));

        SqlConsole console(t.db(), session);
        console.setLimit(std::chrono::seconds(5));
        const QStringList statements
            = {QStringLiteral("BEGIN"), QStringLiteral("UPDATE TClient SET ClientMemo = 'console' WHERE ClientCode = 'C1'"),
                QStringLiteral("SELECT ClientCode FROM TClient ORDER BY ClientCode"),
                QStringLiteral("UPDATE TClient SET ClientMemo = 'console' WHERE ClientCode = 'C2'"), QStringLiteral("COMMIT")};
        QElapsedTimer clock;
        for (int i = 0; i < statements.size(); ++i) {
            if (i == 2) {
                // meanwhile, in the program
                QVERIFY(console.transaction() == SqlConsole::Transaction::Open);
                QVERIFY(console.transactionText().contains(QStringLiteral("事务未结束")));
                const bool saved = reg.save();
                if (t.engine() == db::Engine::PostgreSQL) {
                    QVERIFY2(saved, qPrintable(messages.lastText()));
                } else {
                    QVERIFY(!saved);
                    QVERIFY2(
                        messages.lastText().contains(QString::fromUtf8(db::Database::kBusy)), qPrintable(messages.lastText()));
                }
                if (t.engine() == db::Engine::PostgreSQL) {
                    // the log itself locked by the console's transaction: its statements still run
                    QCOMPARE(console.run(QStringLiteral("LOCK TABLE SysLog IN EXCLUSIVE MODE")).kind,
                        SqlConsole::Result::Kind::Changed);
                }
            }
            clock.start();
            const SqlConsole::Result r = console.run(statements[i]);
            QVERIFY2(r.kind != SqlConsole::Result::Kind::Failed, qPrintable(statements[i] + u' ' + r.message));
            QVERIFY2(clock.elapsed() < 3000, qPrintable(statements[i] + u' ' + QString::number(clock.elapsed())));
        }
        QVERIFY(console.transaction() == SqlConsole::Transaction::None);
        QVERIFY(console.transactionText().isEmpty());
        QCOMPARE(memoOf(t.db(), QStringLiteral("C1")), QStringLiteral("console"));
        QCOMPARE(memoOf(t.db(), QStringLiteral("C2")), QStringLiteral("console"));
        for (const QString& statement : statements)
            QVERIFY2(loggedStatements(t.db(), statement) == 1, qPrintable(statement));
        // the program saves again once the console's transaction has ended
        if (t.engine() == db::Engine::SQLite)
            QVERIFY2(reg.save(), qPrintable(messages.lastText()));
        QCOMPARE(t.db().scalar(QStringLiteral("SELECT count(*) FROM TPayAndRec")).toInt(), 1);

        // rolled back: the data as it was, every statement still in the log
        const QStringList undone = {QStringLiteral("BEGIN"),
            QStringLiteral("UPDATE TClient SET ClientMemo = 'undone' WHERE ClientCode = 'C1'"), QStringLiteral("ROLLBACK")};
        for (const QString& statement : undone)
            QVERIFY2(console.run(statement).kind == SqlConsole::Result::Kind::Changed, qPrintable(statement));
        QCOMPARE(memoOf(t.db(), QStringLiteral("C1")), QStringLiteral("console"));
        QCOMPARE(loggedStatements(t.db(), undone[1]), 1);
        QCOMPARE(loggedStatements(t.db(), QStringLiteral("ROLLBACK")), 1);
        QCOMPARE(loggedStatements(t.db(), QStringLiteral("BEGIN")), 2);

        // a console closed in the middle of a transaction: rolled back, and the log says so
        {
            SqlConsole closing(t.db(), session);
            closing.run(QStringLiteral("BEGIN"));
            closing.run(QStringLiteral("UPDATE TClient SET ClientMemo = 'left open' WHERE ClientCode = 'C2'"));
        }
        QCOMPARE(memoOf(t.db(), QStringLiteral("C2")), QStringLiteral("console"));
        QCOMPARE(
            loggedStatements(t.db(), QStringLiteral("UPDATE TClient SET ClientMemo = 'left open' WHERE ClientCode = 'C2'")), 1);
        QCOMPARE(t.db()
                     .scalar(QStringLiteral("SELECT count(*) FROM SysLog WHERE LogRemark LIKE ?"),
                         {QStringLiteral("ROLLBACK -- 关闭后台管理时%")})
                     .toInt(),
            1);
    }

    // What fails is on record too, with its text: a typing error, a table that is not there, a
    // statement ended by the time limit, and one failing inside a transaction that is then
    // rolled back.
    void sqlConsoleLogsWhatFails_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("syntax") << QStringList() << "SELEC ClientCode FROM TClient" << QStringList();
        QTest::newRow("no such table") << QStringList() << "DELETE FROM NoSuchTable WHERE 1 = 1" << QStringList();
        QTest::newRow("time limit")
            << QStringList()
            << "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 100000000) SELECT count(*) FROM r"
            << QStringList();
        QTest::newRow("in a transaction") << QStringList{"BEGIN", "UPDATE TClient SET ClientMemo = 'x'"}
                                          << "INSERT INTO TClient (ClientCode) VALUES (1, 2)" << QStringList{"ROLLBACK"};
    }
    void sqlConsoleLogsWhatFails()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, statement);
        QFETCH(QStringList, after);
        TestDatabase t;
        addClient(t.db(), QStringLiteral("C1"));
        Session session;
        SqlConsole console(t.db(), session);
        console.setLimit(std::chrono::milliseconds(500));
        for (const QString& s : std::as_const(before))
            QVERIFY(console.run(s).kind != SqlConsole::Result::Kind::Failed);
        const SqlConsole::Result r = console.run(statement);
        QVERIFY2(r.kind == SqlConsole::Result::Kind::Failed, qPrintable(r.message));
        for (const QString& s : std::as_const(after))
            QVERIFY(console.run(s).kind != SqlConsole::Result::Kind::Failed);
        QVERIFY(console.transaction() == SqlConsole::Transaction::None);
        QCOMPARE(loggedStatements(t.db(), statement), 1);
    }

    // A large result is shown as it is read: the first packet at once, the rest as it is asked
    // for, never the whole result first.
    void sqlConsoleReadsRowsAsTheyAreShown()
    {
        TestDatabase t;
        Session session;
        SqlConsole console(t.db(), session);
        console.setLimit(std::chrono::seconds(3));
        QElapsedTimer clock;
        clock.start();
        const SqlConsole::Result endless = console.run(QStringLiteral(
            "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 100000000) SELECT n FROM r"));
        QVERIFY2(endless.kind == SqlConsole::Result::Kind::Rows, qPrintable(endless.message));
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        ConsoleRows& rows = console.rows();
        QCOMPARE(endless.rows, ConsoleRows::kPacket);
        QCOMPARE(rows.rowCount(), ConsoleRows::kPacket);
        QVERIFY(rows.canFetchMore());
        QVERIFY(!rows.summary().startsWith(QStringLiteral("查询完成")));
        rows.fetchMore();
        QCOMPARE(rows.rowCount(), 2 * ConsoleRows::kPacket);
        QCOMPARE(rows.index(2 * ConsoleRows::kPacket - 1, 0).data().toInt(), 2 * ConsoleRows::kPacket);

        // read to the end: the count is then the result's
        const SqlConsole::Result some = console.run(
            QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 600) SELECT n FROM r"));
        QVERIFY2(some.kind == SqlConsole::Result::Kind::Rows, qPrintable(some.message));
        while (rows.canFetchMore())
            rows.fetchMore();
        QCOMPARE(rows.rowCount(), 600);
        QCOMPARE(rows.summary(), QStringLiteral("查询完成，共 600 行。"));
        QCOMPARE(rows.headerData(0, Qt::Horizontal).toString(), QStringLiteral("n"));
    }

    // The console: its own connection, told-apart outcomes, every statement in the log.
    void sqlConsole()
    {
        TestDatabase t;
        addClient(t.db(), QStringLiteral("C1"));
        addClient(t.db(), QStringLiteral("C2"));
        Session session;
        session.CurOperatorName = QStringLiteral("Admin");
        SqlConsole console(t.db(), session);
        const struct {
            const char* statement;
            SqlConsole::Result::Kind kind;
            int rows;
            const char* message;
        } cases[] = {
            {"SELECT ClientCode FROM TClient ORDER BY ClientCode", SqlConsole::Result::Kind::Rows, 2, "查询完成，共 2 行。"},
            {"UPDATE TClient SET ClientMemo = 'x' WHERE ClientCode = 'C1'", SqlConsole::Result::Kind::Changed, 1,
                "已经执行，影响 1 行"},
            {"SELEC nonsense", SqlConsole::Result::Kind::Failed, 0, "语句执行有误："},
        };
        for (const auto& c : cases) {
            const SqlConsole::Result r = console.run(QString::fromUtf8(c.statement));
            QVERIFY2(r.kind == c.kind && r.rows == c.rows, qPrintable(r.message));
            QVERIFY2(r.message.contains(QString::fromUtf8(c.message)), qPrintable(r.message));
        }
        QCOMPARE(t.db()
                     .scalar(QStringLiteral("SELECT count(*) FROM SysLog WHERE LogACode = ? AND LogRemark LIKE ?"),
                         {QStringLiteral("S01M05F"), QStringLiteral("%TClient%")})
                     .toInt(),
            2);
        // A transaction begun in the console does not hold the program's saves.
        QCOMPARE(console.run(QStringLiteral("BEGIN")).kind, SqlConsole::Result::Kind::Changed);
        addClient(t.db(), QStringLiteral("C3"));
        QCOMPARE(clients(t.db()), 3);
        console.run(QStringLiteral("ROLLBACK"));

        QString problem;
        QVERIFY(console.fieldsOf(QStringLiteral("TClient"), &problem).contains(QStringLiteral("ClientCode")));
        QVERIFY(console.fieldsOf(QStringLiteral("NoSuchTable; DROP TABLE TClient"), &problem).isEmpty());
        QCOMPARE(problem, QString::fromUtf8(kVirtualTable));

        StatementLibrary library(t.db());
        library.open();
        QVERIFY(library.newStatement());
        library.rows().setValue(library.current(), QStringLiteral("SmTitle"), QStringLiteral("全部客户"));
        library.rows().setValue(library.current(), QStringLiteral("SmContent"), QStringLiteral("SELECT * FROM TClient"));
        library.save();
        QVERIFY(library.copy());
        QVERIFY(library.isEditing());
        library.save();
        QCOMPARE(t.db()
                     .scalar(QStringLiteral("SELECT count(*) FROM TStatement WHERE SmTitle = ?"), {QStringLiteral("全部客户")})
                     .toInt(),
            2);
        QCOMPARE(library.content(), QStringLiteral("SELECT * FROM TClient"));
    }
};

QTEST_GUILESS_MAIN(TestMaintenance)
#include "tst_maintenance.moc"
