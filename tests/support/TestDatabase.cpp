#include "tests/support/TestDatabase.h"

#include "kernel/db/AccountSet.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Schema.h"
#include "kernel/db/TextSearch.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>

#include <stdexcept>

namespace lumeno::test {

using namespace lumeno::db;

namespace {
QAtomicInt g_seq;

void fill(Database& db, TestDatabase::Content content)
{
    if (content == TestDatabase::Content::AccountSet)
        AccountSet::createAccountSet(db);
    else if (content == TestDatabase::Content::Schema)
        AccountSet::create(db, Schema::account(), QString());
}

// The name of the server's ready-made database for a content: it carries a digest of the
// statements that make the tables and of every compiled-in resource the seed may read (its rows,
// the report templates it loads), so a server kept between builds never hands out the tables or
// rows of an older build.
QString templateName(Database& db, TestDatabase::Content content)
{
    static const QByteArray resources = [] {
        QCryptographicHash digest(QCryptographicHash::Sha1);
        QStringList files;
        QDirIterator it(QStringLiteral(":/lumeno"), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        files.sort();
        for (const QString& f : files) {
            QFile file(f);
            if (file.open(QIODevice::ReadOnly)) {
                digest.addData(f.toUtf8());
                digest.addData(file.readAll());
            }
        }
        return digest.result();
    }();
    QCryptographicHash digest(QCryptographicHash::Sha1);
    digest.addData(QByteArray::number(int(content)));
    const Schema& schema = Schema::account();
    for (const QString& s : db.dialect().createStatements(schema))
        digest.addData(s.toUtf8());
    for (const QString& s : TextSearch::createStatements(db.dialect(), schema))
        digest.addData(s.toUtf8());
    if (content == TestDatabase::Content::AccountSet)
        digest.addData(resources);
    return QStringLiteral("lumeno_tpl_") + QString::fromLatin1(digest.result().toHex().left(16));
}

// Makes the database `name` on the server with the tables (and seed) of `content`. Laying out
// an account set takes hundreds of statements; the server copies a ready-made one in a fraction
// of that, so the first test to need a content makes it once as a template database and every
// later one (of any test program run against the same server) is a copy of it. An advisory lock
// keeps two programs from making the same template at once and from copying it while another
// connection is in it.
void createOnServer(const ConnectionInfo& server, const QString& name, TestDatabase::Content content)
{
    Database admin(server);
    admin.open();
    admin.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + name);
    if (content == TestDatabase::Content::Empty || qEnvironmentVariableIsSet("LUMENO_TEST_NO_TEMPLATE")) {
        admin.exec(QStringLiteral("CREATE DATABASE ") + name + QStringLiteral(" ENCODING 'UTF8' TEMPLATE template0"));
        if (content != TestDatabase::Content::Empty) {
            Database db(server.withDatabase(name), &Schema::account());
            db.open(Database::OpenMode::Create);
            fill(db, content);
        }
        return;
    }
    const QString tpl = templateName(admin, content);
    admin.scalar(QStringLiteral("SELECT pg_advisory_lock(hashtext(?))"), {tpl});
    try {
        if (admin.scalar(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = ?"), {tpl}).toInt() == 0) {
            // made under another name and renamed when complete: a program that dies half-way
            // leaves no template that looks finished
            const QString making = tpl + QStringLiteral("_making");
            admin.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + making + QStringLiteral(" WITH (FORCE)"));
            admin.exec(QStringLiteral("CREATE DATABASE ") + making + QStringLiteral(" ENCODING 'UTF8' TEMPLATE template0"));
            {
                Database db(server.withDatabase(making), &Schema::account());
                db.open(Database::OpenMode::Create);
                fill(db, content);
            }
            admin.exec(QStringLiteral("ALTER DATABASE ") + making + QStringLiteral(" RENAME TO ") + tpl);
        }
        admin.exec(QStringLiteral("CREATE DATABASE ") + name + QStringLiteral(" TEMPLATE ") + tpl);
    } catch (...) {
        admin.scalar(QStringLiteral("SELECT pg_advisory_unlock(hashtext(?))"), {tpl});
        throw;
    }
    admin.scalar(QStringLiteral("SELECT pg_advisory_unlock(hashtext(?))"), {tpl});
}
} // namespace

bool TestDatabase::onPostgres()
{
    return qEnvironmentVariable("LUMENO_TEST_ENGINE") == u"postgresql";
}

ConnectionInfo TestDatabase::serverInfo()
{
    const QString conninfo = qEnvironmentVariable("LUMENO_TEST_PG");
    if (conninfo.isEmpty())
        throw std::runtime_error("LUMENO_TEST_PG is not set: start the test server with scripts/test");
    ConnectionInfo info = ConnectionInfo::postgres(conninfo);
    if (info.database.isEmpty())
        info.database = QStringLiteral("postgres");
    return info;
}

TestDatabase::TestDatabase(Content content)
{
    if (onPostgres()) {
        const ConnectionInfo server = serverInfo();
        const QString name
            = QStringLiteral("lumeno_t%1_%2").arg(QCoreApplication::applicationPid()).arg(g_seq.fetchAndAddRelaxed(1));
        createOnServer(server, name, content);
        m_info = server.withDatabase(name);
        m_db = std::make_unique<Database>(m_info, &Schema::account());
        m_db->open();
        return;
    }
    m_info = ConnectionInfo::sqlite(m_dir.filePath(QStringLiteral("test.db")));
    m_db = std::make_unique<Database>(m_info, &Schema::account());
    m_db->open(Database::OpenMode::Create);
    fill(*m_db, content);
}

TestDatabase::~TestDatabase()
{
    m_db.reset();
    if (m_info.engine == Engine::PostgreSQL) {
        try {
            Database admin(serverInfo());
            admin.open();
            admin.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + m_info.database + QStringLiteral(" WITH (FORCE)"));
        } catch (const DbError&) {
            // left for the throwaway cluster to take with it
        }
    }
}

std::unique_ptr<Database> TestDatabase::openAnother() const
{
    auto other = std::make_unique<Database>(m_info, &Schema::account());
    other->open();
    return other;
}

} // namespace lumeno::test
