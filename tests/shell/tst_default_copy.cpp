// The program settings' copies from the home's default account set ("增量SysConfig",
// "同步DicAuthority") into the account set in use, on the engine the test runs on: what is
// copied is the default account set as its administrator tuned it, not the factory seed; the
// question comes first; no transaction is open while a box is up; a failure changes nothing.

#include "kernel/db/AccountSet.h"
#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Schema.h"
#include "shell/model/DefaultCopy.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestDatabase.h"

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using namespace lumeno;
using namespace lumeno::db;
using namespace lumeno::shell;
using lumeno::test::ScriptedMessages;
using lumeno::test::TestDatabase;

namespace {

// Notes, for every box, whether the account set in use had a transaction open.
class WatchingMessages : public ScriptedMessages {
public:
    explicit WatchingMessages(Database& db) : m_db(db) { }
    MessageButton show(const MessageRequest& request) override
    {
        if (m_db.inTransaction())
            ++boxesInTransaction;
        return ScriptedMessages::show(request);
    }
    int boxesInTransaction = 0;

private:
    Database& m_db;
};

// A default account set whose administrator changed settings and the authority catalogue.
struct DefaultAccountSet {
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("Lumeno.db"));
    DefaultAccountSet()
    {
        Database db(ConnectionInfo::sqlite(file), &Schema::account());
        db.open(Database::OpenMode::Create);
        AccountSet::createAccountSet(db);
        db.exec(QStringLiteral("UPDATE SysConfig SET ConfigInt = ? WHERE ConfigCode = ?"), {7, QStringLiteral("G01QP004")});
        db.exec(QStringLiteral("UPDATE SysConfig SET ConfigValue = ? WHERE ConfigCode = ?"), {true, QStringLiteral("S01QP002")});
        db.exec(QStringLiteral("UPDATE SysConfig SET ConfigText = ? WHERE ConfigCode = ?"),
            {QStringLiteral("SUM(QuosPrice) * 1.1"), QStringLiteral("Y01QP003")});
        db.exec(QStringLiteral("UPDATE DicAuthority SET AuthorityName = ? WHERE AuthorityCode = ?"),
            {QStringLiteral("改过的名称"), QStringLiteral("S01M01")});
        db.exec(QStringLiteral("DELETE FROM DicAuthority WHERE AuthorityCode = ?"), {QStringLiteral("S01M02")});
    }
};

// What the test compares of a table: every row's copied columns, in key order.
QStringList rowsOf(Database& db, const QString& table)
{
    const QString sql = table == u"SysConfig"
        ? QStringLiteral("SELECT ConfigCode, ConfigInt, ConfigValue, ConfigText FROM SysConfig ORDER BY ConfigCode")
        : QStringLiteral("SELECT AuthorityID, AuthorityCode, AuthorityName FROM DicAuthority ORDER BY AuthorityID");
    QStringList rows;
    QSqlQuery q(db.connection());
    if (!q.exec(sql))
        return {QStringLiteral("query failed")};
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i) {
            const QVariant v = q.value(i);
            // Booleans as the engine keeps them (0/1 or false/true) compare as the same.
            cells << (v.isNull()                    ? QStringLiteral("NULL")
                    : v.typeId() == QMetaType::Bool ? QString::number(int(v.toBool()))
                                                    : v.toString());
        }
        rows << cells.join(u'|');
    }
    return rows;
}

DefaultCopy copyOf(const QString& table)
{
    return table == u"SysConfig" ? DefaultCopy{table, QStringLiteral("账套属性？"), QStringLiteral("账套属性同步完成"), true}
                                 : DefaultCopy{table, QStringLiteral("权限？"), QStringLiteral("权限同步完成"), false};
}

} // namespace

class TestDefaultCopy : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void copiesTheDefaultAccountSetAsTuned_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("settings") << QStringLiteral("SysConfig");
        QTest::newRow("authority catalogue") << QStringLiteral("DicAuthority");
    }
    void copiesTheDefaultAccountSetAsTuned()
    {
        QFETCH(QString, table);
        DefaultAccountSet source;
        TestDatabase t;
        Database& db = t.db();
        const QStringList factory = rowsOf(db, table);
        QStringList tuned;
        {
            Database s(ConnectionInfo::sqlite(source.file), &Schema::account());
            s.open();
            tuned = rowsOf(s, table);
        }
        QVERIFY(tuned != factory);

        WatchingMessages messages(db);
        messages.answer(MessageButton::Cancel);
        QVERIFY(!CopyFromDefault(db, messages, source.file, copyOf(table)));
        QCOMPARE(messages.shown().size(), 1); // the question, and nothing after it
        QCOMPARE(messages.shown().first().text, copyOf(table).question);
        QCOMPARE(rowsOf(db, table), factory);

        messages.clear();
        messages.answer(MessageButton::Ok);
        QVERIFY(CopyFromDefault(db, messages, source.file, copyOf(table)));
        QCOMPARE(rowsOf(db, table), tuned);
        QCOMPARE(messages.lastText(), copyOf(table).done);
        QCOMPARE(messages.boxesInTransaction, 0);
        QVERIFY(!db.inTransaction());
        if (copyOf(table).showStatements) // one box per row, all shown before the write
            QCOMPARE(int(messages.shown().size()), 2 + int(tuned.size()));
        else
            QCOMPARE(int(messages.shown().size()), 2);
    }

    // Logged in to the default account set itself, the copy reads the file it writes to.
    void theDefaultAccountSetInUse()
    {
        DefaultAccountSet source;
        Database db(ConnectionInfo::sqlite(source.file), &Schema::account());
        db.open();
        const QStringList before = rowsOf(db, QStringLiteral("SysConfig"));
        for (const QString& table : {QStringLiteral("DicAuthority"), QStringLiteral("SysConfig")}) {
            ScriptedMessages messages;
            messages.answer(MessageButton::Ok);
            QVERIFY(CopyFromDefault(db, messages, source.file, copyOf(table)));
            QCOMPARE(messages.lastText(), copyOf(table).done);
        }
        QCOMPARE(rowsOf(db, QStringLiteral("SysConfig")), before);
    }

    void anUnreadableDefaultChangesNothing_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("missing");
        QTest::newRow("settings, no file") << QStringLiteral("SysConfig") << true;
        QTest::newRow("settings, not a database") << QStringLiteral("SysConfig") << false;
        QTest::newRow("authorities, not a database") << QStringLiteral("DicAuthority") << false;
    }
    void anUnreadableDefaultChangesNothing()
    {
        QFETCH(QString, table);
        QFETCH(bool, missing);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Lumeno.db"));
        if (!missing) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
        }
        TestDatabase t;
        const QStringList before = rowsOf(t.db(), table);
        ScriptedMessages messages;
        messages.answer(MessageButton::Ok);
        QVERIFY(!CopyFromDefault(t.db(), messages, file, copyOf(table)));
        QCOMPARE(messages.shown().last().icon, MessageIcon::Error);
        QCOMPARE(rowsOf(t.db(), table), before);
        QVERIFY(!missing || !QFile::exists(file)); // reading never creates the file
    }
};

QTEST_GUILESS_MAIN(TestDefaultCopy)
#include "tst_default_copy.moc"
