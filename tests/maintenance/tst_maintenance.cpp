// Keeping an account set, on the engine the test runs on: a backup taken while another
// workstation writes holds only what was committed and restores to an account set that passes
// the schema check; restore refuses what is not a backup of an account set and leaves the
// current one as it was; compaction keeps every row; clearing runs each action's own statement,
// all of them or none.

#include "kernel/db/AccountSet.h"
#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Schema.h"
#include "maintenance/model/Maintenance.h"
#include "maintenance/model/SqlConsole.h"
#include "tests/support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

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

bool toolsPresent()
{
    return TestDatabase::onPostgres() ? !postgresTool(QStringLiteral("pg_dump")).isEmpty() : true;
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
