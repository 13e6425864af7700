// The database server stopped and started under a running program. The test runs a cluster of
// its own (the shared test server cannot be stopped under the other tests), opens an account set
// on it through the kernel as the shell does, and stops and starts the server between commands:
// the command that meets the break says so in the user's words and loses nothing typed, the next
// command after the start works again; a read that meets the break outside a transaction runs
// again on a new connection, a write is reported and never repeated, and a transaction that
// meets it is rolled back. Only on PostgreSQL (an embedded file has no connection to lose).

#include "kernel/db/AccountSet.h"
#include "kernel/db/Query.h"
#include "kernel/db/Schema.h"
#include "kernel/forms/ListController.h"
#include "kernel/forms/RegisterController.h"
#include "masters/model/MasterLists.h"
#include "registers/model/RegisterCatalogue.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestDatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace lumeno;
using namespace lumeno::forms;
using lumeno::test::ScriptedMessages;

namespace {

// A loopback port nobody listens on now (0 when none could be found).
int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// A throwaway cluster on a free loopback port, run as the postgres user when the test runs as
// root (initdb refuses root).
class PrivateCluster {
public:
    bool start(QString& why)
    {
        QDir lib(QStringLiteral("/usr/lib/postgresql"));
        QStringList versions = lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        std::sort(versions.begin(), versions.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
        if (versions.isEmpty() || !QFileInfo(lib.filePath(versions.last() + QStringLiteral("/bin/pg_ctl"))).isExecutable()) {
            why = QStringLiteral("no PostgreSQL server programs under /usr/lib/postgresql");
            return false;
        }
        m_bin = lib.filePath(versions.last() + QStringLiteral("/bin/"));
        m_dir = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/lumeno-reconnect-XXXXXX"));
        if (!m_dir->isValid()) {
            why = QStringLiteral("no temporary folder");
            return false;
        }
        m_asRoot = ::getuid() == 0;
        if (m_asRoot) {
            QFile::setPermissions(m_dir->path(),
                QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                    | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
            if (QProcess::execute(QStringLiteral("chown"), {QStringLiteral("postgres:"), m_dir->path()}) != 0) {
                why = QStringLiteral("cannot hand the cluster's folder to the postgres user");
                return false;
            }
        }
        QString output;
        if (!run(QStringLiteral("initdb"),
                {QStringLiteral("-D"), data(), QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("--auth=trust"),
                    QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8")},
                &output)) {
            why = QStringLiteral("initdb failed: ") + output;
            return false;
        }
        m_port = freePort();
        if (m_port == 0) {
            why = QStringLiteral("no free port");
            return false;
        }
        if (!startServer()) {
            why = QStringLiteral("the server did not start");
            return false;
        }
        return true;
    }

    bool startServer()
    {
        return run(QStringLiteral("pg_ctl"),
            {QStringLiteral("-D"), data(), QStringLiteral("-w"), QStringLiteral("-l"),
                m_dir->filePath(QStringLiteral("server.log")), QStringLiteral("-o"),
                QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off").arg(m_port).arg(m_dir->path()),
                QStringLiteral("start")});
    }

    bool stopServer(const QString& mode = QStringLiteral("fast"))
    {
        return run(QStringLiteral("pg_ctl"),
            {QStringLiteral("-D"), data(), QStringLiteral("-m"), mode, QStringLiteral("-w"), QStringLiteral("stop")});
    }

    void remove()
    {
        if (m_dir && QFileInfo::exists(data()))
            stopServer(QStringLiteral("immediate"));
        m_dir.reset();
    }

    db::ConnectionInfo info(const QString& database) const
    {
        return db::ConnectionInfo::postgres(
            QStringLiteral("host=127.0.0.1 port=%1 user=postgres dbname=%2 connect_timeout=3").arg(m_port).arg(database));
    }

private:
    QString data() const { return m_dir->filePath(QStringLiteral("data")); }

    bool run(const QString& program, const QStringList& args, QString* output = nullptr) const
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        if (m_asRoot)
            p.start(QStringLiteral("runuser"),
                QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), m_bin + program} + args);
        else
            p.start(m_bin + program, args);
        const bool finished = p.waitForFinished(120000);
        if (output)
            *output = QString::fromLocal8Bit(p.readAll());
        return finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    QString m_bin;
    std::unique_ptr<QTemporaryDir> m_dir;
    bool m_asRoot = false;
    int m_port = 0;
};

// Words the driver or the server would have said: none may reach the user.
bool soundsRaw(const QString& text)
{
    static const QRegularExpression raw(
        QStringLiteral("server|connection|terminat|FATAL|socket|refused|QPSQL|PGRES"), QRegularExpression::CaseInsensitiveOption);
    return raw.match(text).hasMatch();
}

const QString kBreak = QStringLiteral("与数据库服务器的连接已断开");

} // namespace

class TestReconnect : public QObject {
    Q_OBJECT
private:
    PrivateCluster m_cluster;
    int m_databases = 0;

    // A new account set on the private cluster, opened as the shell opens one.
    std::unique_ptr<db::Database> newAccountSet()
    {
        const QString name = QStringLiteral("lumeno_reconnect_%1").arg(++m_databases);
        {
            db::Database admin(m_cluster.info(QStringLiteral("postgres")));
            admin.open();
            admin.exec(QStringLiteral("CREATE DATABASE ") + name + QStringLiteral(" ENCODING 'UTF8' TEMPLATE template0"));
        }
        auto database = std::make_unique<db::Database>(m_cluster.info(name), &db::Schema::account());
        database->open(db::Database::OpenMode::Create);
        db::AccountSet::createAccountSet(*database);
        return database;
    }

    int count(const QString& database, const QString& sql, const QVariantList& values = {})
    {
        db::Database other(m_cluster.info(database), &db::Schema::account());
        other.open();
        return other.scalar(sql, values).toInt();
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!test::TestDatabase::onPostgres())
            QSKIP("an embedded account set has no server connection to lose");
        QString why;
        if (!m_cluster.start(why))
            QSKIP(qPrintable(QStringLiteral("no private PostgreSQL cluster: ") + why));
    }

    void cleanupTestCase() { m_cluster.remove(); }

    // A register's Save and a list's opening while the server is stopped, then after it started.
    void commandsAcrossAStop()
    {
        const std::unique_ptr<db::Database> database = newAccountSet();
        const RegisterDescriptor& d = registers::payAndRecRegister();
        Session session;
        session.CurOperatorName = QStringLiteral("Admin");
        session.CurOperatorCode = QStringLiteral("0001");
        session.CurOperatorDept = QStringLiteral("财务部");
        session.YeWuDate = QDateTime(QDate(2026, 12, 12), QTime(9, 30));
        ScriptedMessages messages;
        const auto allowed = [](const QString&, bool) { return false; };
        RegisterController reg(d, *database, session, messages, allowed);
        reg.open();
        ListController list(masters::clientList(), *database, session, messages, allowed);
        list.open();
        const int clients = list.records().recordCount();

        // a text editor of the register to type into
        QString column;
        QVERIFY(reg.newRecord());
        for (const EditorSpec& e : d.editors)
            if ((e.kind == EditorSpec::Text || e.kind == EditorSpec::Memo) && e.items.isEmpty() && !reg.isReadOnly(e.column)
                && e.column != d.codeColumn() && e.column != d.makerColumn() && e.column != d.visibilityDeptColumn) {
                column = e.column;
                break;
            }
        QVERIFY(!column.isEmpty());
        const auto fill = [&](const QString& text) {
            for (const QString& r : d.required)
                if (!reg.isReadOnly(r))
                    reg.setValue(r, QStringLiteral("必填"));
            if (!d.visibilityDeptColumn.isEmpty())
                reg.setValue(d.visibilityDeptColumn, QStringLiteral("财务部"));
            for (const EditorSpec& e : d.editors)
                if (e.kind == EditorSpec::Number && !reg.isReadOnly(e.column))
                    reg.setValue(e.column, 1);
            reg.setValue(column, text);
        };
        fill(QStringLiteral("停机之前"));
        QVERIFY2(reg.save(), qPrintable(messages.lastText()));

        // typed while the server goes away; saved after it went
        messages.clear();
        const QString typed = QStringLiteral("断线时输入的内容");
        QVERIFY(reg.newRecord());
        fill(typed);
        QVERIFY(m_cluster.stopServer());
        QVERIFY(!reg.save());
        QVERIFY2(messages.lastText().contains(kBreak) && !soundsRaw(messages.lastText()), qPrintable(messages.lastText()));
        QVERIFY(reg.isEditing());
        QCOMPARE(reg.value(column).toString(), typed);

        try {
            list.open();
            QFAIL("the list opened without its server");
        } catch (const db::DbError& e) {
            QVERIFY2(e.message().contains(kBreak) && !soundsRaw(e.message()), qPrintable(e.message()));
        }

        QVERIFY(m_cluster.startServer());
        messages.clear();
        QVERIFY2(reg.save(), qPrintable(messages.lastText()));
        QVERIFY(!reg.isEditing());
        list.open();
        QCOMPARE(list.records().recordCount(), clients);
        // each saved once: the one before the stop and the one typed during it
        QCOMPARE(
            count(database->info().database,
                QStringLiteral("SELECT count(*) FROM ") + d.table + QStringLiteral(" WHERE ") + column + QStringLiteral(" = ?"),
                {typed}),
            1);
        QCOMPARE(count(database->info().database, QStringLiteral("SELECT count(*) FROM ") + d.table), 2);
    }

    // What meets a restart of the server: the statement run right after it, in or out of a
    // transaction; what is in the table afterwards; and the next statement works.
    void statementMeetingARestart_data()
    {
        QTest::addColumn<bool>("write");
        QTest::addColumn<bool>("inTransaction");
        QTest::addColumn<bool>("reported");
        QTest::addColumn<int>("rows"); // in the table afterwards (one row was there before)
        QTest::newRow("a read runs again") << false << false << false << 1;
        QTest::newRow("a write is reported, not repeated") << true << false << true << 1;
        QTest::newRow("a read in a transaction fails it") << false << true << true << 1;
        QTest::newRow("a write in a transaction fails it") << true << true << true << 1;
    }
    void statementMeetingARestart()
    {
        QFETCH(bool, write);
        QFETCH(bool, inTransaction);
        QFETCH(bool, reported);
        QFETCH(int, rows);
        const std::unique_ptr<db::Database> database = newAccountSet();
        db::Database& db = *database;
        const QString insert = QStringLiteral("INSERT INTO DicType (TypeGroup, TypeCode, TypeName) VALUES ('T', ?, ?)");
        const QString countRows = QStringLiteral("SELECT count(*) FROM DicType WHERE TypeGroup = 'T'");
        db.exec(insert, {QStringLiteral("01"), QStringLiteral("之前")});
        // a statement prepared before the restart, run after it
        db::Query read(db, countRows + QStringLiteral(" AND TypeCode <> ?"));
        read.bind(QStringLiteral("x")).exec();

        QString message;
        {
            std::unique_ptr<db::Transaction> transaction;
            if (inTransaction) {
                transaction = std::make_unique<db::Transaction>(db);
                db.exec(insert, {QStringLiteral("02"), QStringLiteral("事务中")});
            }
            QVERIFY(m_cluster.stopServer());
            QVERIFY(m_cluster.startServer());
            try {
                if (write)
                    db.exec(insert, {QStringLiteral("03"), QStringLiteral("断线时")});
                else
                    QCOMPARE(read.bind(QStringLiteral("x")).exec().next() ? read.value(0).toInt() : -1, 1);
                if (transaction)
                    transaction->commit();
            } catch (const db::DbError& e) {
                message = e.message();
            }
        }
        QCOMPARE(!message.isEmpty(), reported);
        if (reported)
            QVERIFY2(message.contains(kBreak) && !soundsRaw(message), qPrintable(message));
        QCOMPARE(count(db.info().database, countRows), rows);

        // the next command works, on a connection set up as at open
        db.exec(insert, {QStringLiteral("04"), QStringLiteral("之后")});
        QCOMPARE(db.scalar(countRows).toInt(), rows + 1);
        QCOMPARE(read.bind(QStringLiteral("x")).exec().next() ? read.value(0).toInt() : -1, rows + 1);
        QCOMPARE(db.scalar(QStringLiteral("SHOW client_min_messages")).toString(), QStringLiteral("warning"));
    }

    // While the server stays away every command says so, and none waits long for it.
    void serverAway()
    {
        const std::unique_ptr<db::Database> database = newAccountSet();
        db::Database& db = *database;
        QVERIFY(m_cluster.stopServer());
        for (int attempt = 0; attempt < 3; ++attempt) {
            QElapsedTimer clock;
            clock.start();
            try {
                db.scalar(QStringLiteral("SELECT count(*) FROM DicType"));
                QFAIL("a read without its server");
            } catch (const db::DbError& e) {
                QVERIFY2(e.message().contains(kBreak) && !soundsRaw(e.message()), qPrintable(e.message()));
            }
            QVERIFY(clock.elapsed() < 10000);
            QVERIFY(db.isOpen());
        }
        QVERIFY(m_cluster.startServer());
        QVERIFY(db.scalar(QStringLiteral("SELECT count(*) FROM DicType")).toInt() >= 0);
    }
};

QTEST_GUILESS_MAIN(TestReconnect)
#include "tst_reconnect.moc"
