// The README's "Several workstations" run as written against the test server: its shell blocks
// (a role owning the database and no superuser, the password in ~/.pgpass, a new account set or
// the SQLite one moved over) with the server's host, port and superuser put in for the
// placeholders the README names, then a login through the program's login controller as that
// role, the password coming from ~/.pgpass alone. The role and database the README names
// (lumeno) are made and dropped on the test server, which is a throwaway cluster.

#include "kernel/crypto/PasswordHash.h"
#include "kernel/db/Database.h"
#include "kernel/db/Schema.h"
#include "kernel/db/TextSearch.h"
#include "kernel/session/AppHome.h"
#include "kernel/session/Session.h"
#include "maintenance/model/Maintenance.h"
#include "shell/model/LinkStore.h"
#include "shell/model/LoginController.h"
#include "tests/support/AdminRun.h"
#include "tests/support/TestDatabase.h"
#include "tests/tools/AccountSetRows.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace lumeno;
using namespace lumeno::db;
using lumeno::test::TestDatabase;

namespace {

const QString kRole = QStringLiteral("lumeno"); // the role and database the README makes
const QString kRolePassword = QStringLiteral("Wk-st4tion-pw7");
const QString kAdminPassword = QStringLiteral("管理员pw-1");

struct Run {
    int code = -1;
    QString out;
    QString err;
};

// The README's shell blocks under their marker comments, by name, without the indentation of
// the list item they stand in.
QMap<QString, QString> readmeBlocks(const QString& text)
{
    static const QRegularExpression block(QStringLiteral("<!-- several-workstations: (\\w+) -->\\n( *)```sh\\n(.*?)\\n\\2```"),
        QRegularExpression::DotMatchesEverythingOption);
    QMap<QString, QString> blocks;
    for (auto it = block.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString indent = m.captured(2);
        QStringList lines = m.captured(3).split(u'\n');
        for (QString& line : lines)
            if (line.startsWith(indent))
                line.remove(0, indent.size());
        blocks.insert(m.captured(1), lines.join(u'\n') + u'\n');
    }
    return blocks;
}

} // namespace

class TestAdminReadme : public QObject {
    Q_OBJECT
    QTemporaryDir m_home; // the workstation user's HOME
    QString m_section;
    QMap<QString, QString> m_blocks;

    QString workstationHome() const { return m_home.filePath(QStringLiteral(".local/share/lumeno/lumeno")); }

    static void dropAccountSet()
    {
        Database server(TestDatabase::serverInfo());
        server.open();
        server.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + kRole + QStringLiteral(" WITH (FORCE)"));
        server.exec(QStringLiteral("DROP ROLE IF EXISTS ") + kRole);
    }

    // One block in bash as a user would paste it, in the workstation user's HOME with
    // lumeno-admin on the PATH; the superuser's password is what psql would ask for.
    Run runBlock(const QString& name, bool asSuperuser = false) const
    {
        const ConnectionInfo server = TestDatabase::serverInfo();
        QString script = m_blocks.value(name);
        const QList<QPair<QString, QString>> placeholders
            = {{QStringLiteral("HOST"), server.host}, {QStringLiteral("PORT"), QString::number(server.port)},
                {QStringLiteral("SUPERUSER"), server.user}, {QStringLiteral("ROLE_PASSWORD"), kRolePassword}};
        for (const auto& [placeholder, value] : placeholders)
            script.replace(QRegularExpression(QStringLiteral("\\b") + placeholder + QStringLiteral("\\b")), value);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* v :
            {"PGPASSWORD", "PGPASSFILE", "PGUSER", "PGHOST", "PGPORT", "PGDATABASE", "PGSERVICE", "LUMENO_HOME", "XDG_DATA_HOME"})
            env.remove(QString::fromLatin1(v));
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("PATH"), QStringLiteral(LUMENO_ADMIN_DIR ":") + env.value(QStringLiteral("PATH")));
        if (asSuperuser)
            env.insert(QStringLiteral("PGPASSWORD"), server.password);
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(m_home.path());
        p.start(QStringLiteral("bash"),
            {QStringLiteral("-e"), QStringLiteral("-o"), QStringLiteral("pipefail"), QStringLiteral("-c"), script});
        if (!p.waitForFinished(300000))
            p.kill();
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
    }

private Q_SLOTS:
    void initTestCase()
    {
        QFile readme(QStringLiteral(LUMENO_README));
        QVERIFY2(readme.open(QIODevice::ReadOnly), LUMENO_README);
        const QString text = QString::fromUtf8(readme.readAll());
        const qsizetype start = text.indexOf(QLatin1String("\n## Several workstations\n"));
        QVERIFY2(start >= 0, "the README has no section \"Several workstations\"");
        const qsizetype end = text.indexOf(QLatin1String("\n## "), start + 1);
        m_section = text.mid(start, end < 0 ? -1 : end - start);
        m_blocks = readmeBlocks(m_section);
        QCOMPARE(QStringList(m_blocks.keys()),
            (QStringList{QStringLiteral("move"), QStringLiteral("new"), QStringLiteral("pgpass"), QStringLiteral("server")}));
        // the placeholders the test puts in are the ones the section names
        for (const char* placeholder : {"HOST", "PORT", "SUPERUSER", "ROLE_PASSWORD"})
            QVERIFY2(m_section.contains(QLatin1String(placeholder)), placeholder);
        QVERIFY(m_blocks.value(QStringLiteral("server")).contains(QStringLiteral("'ROLE_PASSWORD'")));
        if (!TestDatabase::onPostgres())
            return;
        // the login in this process reads the workstation user's ~/.pgpass, and nothing else
        qputenv("HOME", m_home.path().toLocal8Bit());
        for (const char* v : {"PGPASSWORD", "PGPASSFILE", "PGUSER", "PGSERVICE"})
            qunsetenv(v);
    }

    void cleanupTestCase()
    {
        if (TestDatabase::onPostgres())
            dropAccountSet();
    }

    void readmeStepsGiveAWorkingAccountSet_data()
    {
        QTest::addColumn<QString>("accountSet");
        QTest::newRow("a new account set") << "new";
        QTest::newRow("the SQLite account set moved over") << "move";
    }
    void readmeStepsGiveAWorkingAccountSet()
    {
        if (!TestDatabase::onPostgres())
            QSKIP("the README's steps run against the PostgreSQL test server");
        QFETCH(QString, accountSet);
        dropAccountSet();
        QFile::remove(m_home.filePath(QStringLiteral(".pgpass")));
        QDir(m_home.filePath(QStringLiteral(".local"))).removeRecursively();

        // The workstation as it was: the program's home with its SQLite account set, in use
        // (demo data, a goods picture, an administrator's own password).
        AppHome home(workstationHome());
        home.ensure();
        const bool move = accountSet == u"move";
        if (move) {
            const lumeno::test::AdminResult demo
                = lumeno::test::runAdmin({QStringLiteral("demo-data"), QStringLiteral("--sqlite"), home.defaultAccountSet(),
                    QStringLiteral("--goods"), QStringLiteral("40"), QStringLiteral("--clients"), QStringLiteral("8"),
                    QStringLiteral("--quotes"), QStringLiteral("6"), QStringLiteral("--lines"), QStringLiteral("3")});
            QVERIFY2(demo.code == 0, qPrintable(demo.err));
            Database file(ConnectionInfo::sqlite(home.defaultAccountSet()), &Schema::account());
            file.open();
            const Table& goods = *Schema::account().table(QStringLiteral("TGoods"));
            file.insert(goods.name, lumeno::test::edgeRow(goods, 1, false));
            file.exec(QStringLiteral("UPDATE DicOperator SET OperatorPassWord = ? WHERE OperatorName = ?"),
                {crypto::PasswordHash::hash(kAdminPassword), QStringLiteral("Admin")});
        }

        const QStringList steps = {QStringLiteral("server"), QStringLiteral("pgpass"), accountSet};
        for (const QString& step : steps) {
            const Run r = runBlock(step, step == u"server");
            QVERIFY2(r.code == 0, qPrintable(step + QStringLiteral(": ") + r.out + r.err));
            QVERIFY2(!r.out.contains(kRolePassword) && !r.err.contains(kRolePassword), qPrintable(r.out + r.err));
            // the role is no superuser: nothing warns
            QVERIFY2(!r.err.contains(QStringLiteral("超级用户")), qPrintable(r.err));
            if (step == u"move")
                QVERIFY2(r.out.contains(QStringLiteral("the row counts and the schema check agree")), qPrintable(r.out));
        }
        QCOMPARE(QFile::permissions(m_home.filePath(QStringLiteral(".pgpass")))
                & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
            QFileDevice::Permissions());

        const ConnectionInfo server = TestDatabase::serverInfo();
        if (move) { // every row of the file on the server, read through ~/.pgpass
            ConnectionInfo onServer = server.withDatabase(kRole);
            onServer.user = kRole;
            onServer.password.clear();
            Database target(onServer, &Schema::account());
            target.open();
            Database file(ConnectionInfo::sqlite(home.defaultAccountSet()), &Schema::account());
            file.open();
            const QString difference = lumeno::test::firstDifference(file, target);
            QVERIFY2(difference.isEmpty(), qPrintable(difference));
        }

        // The link typed into the link dialog, then the login window's refresh and login.
        shell::LinkStore links(home);
        links.save({QStringLiteral("02"), QStringLiteral("服务器帐套"), {}, QString::fromLatin1(shell::LinkRow::kModePostgreSQL),
            server.host, server.port, kRole, kRole, {}});
        QVERIFY(links.refreshUsers(QStringLiteral("02")).contains(QStringLiteral("Admin")));
        Session session;
        shell::LoginController login(links, session);
        const auto r = login.login(
            QStringLiteral("02"), QStringLiteral("Admin"), move ? kAdminPassword : QString(), QDateTime::currentDateTime());
        QVERIFY2(r.outcome == shell::LoginController::Outcome::LoggedIn, qPrintable(r.message));
        QVERIFY2(r.notice.isEmpty(), qPrintable(r.notice)); // the searches are indexed: nothing to tell
        Database& db = *login.database();
        QCOMPARE(session.DBMode, 2);
        QCOMPARE(session.DBPath, QStringLiteral("PostgreSQL \"%1\" (Data:%2)").arg(server.host, kRole));
        QCOMPARE(db.scalar(QStringLiteral("SELECT current_user")).toString(), kRole);
        QVERIFY(maintenance::superuserWarning(db).isEmpty());
        QVERIFY(TextSearch::available(db));
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM TGoods")).toInt(), move ? 41 : 0);
        login.takeDatabase().reset();
        dropAccountSet();
    }
};

QTEST_GUILESS_MAIN(TestAdminReadme)
#include "tst_admin_readme.moc"
