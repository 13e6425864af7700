#include "tests/support/TestDatabase.h"

#include "kernel/db/AccountSet.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Schema.h"

#include <QAtomicInt>
#include <QCoreApplication>

#include <stdexcept>

namespace lumeno::test {

using namespace lumeno::db;

namespace {
QAtomicInt g_seq;
}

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
        {
            Database admin(server);
            admin.open();
            admin.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + name);
            admin.exec(QStringLiteral("CREATE DATABASE ") + name + QStringLiteral(" ENCODING 'UTF8' TEMPLATE template0"));
        }
        m_info = server.withDatabase(name);
    } else {
        m_info = ConnectionInfo::sqlite(m_dir.filePath(QStringLiteral("test.db")));
    }
    m_db = std::make_unique<Database>(m_info, &Schema::account());
    m_db->open(Database::OpenMode::Create);
    if (content == Content::AccountSet)
        AccountSet::createAccountSet(*m_db);
    else if (content == Content::Schema)
        AccountSet::create(*m_db, Schema::account(), QString());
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
