#include "kernel/db/Database.h"

#include "kernel/db/DbError.h"
#include "kernel/db/Query.h"
#include "kernel/db/Schema.h"
#include "kernel/db/TextLimits.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>

namespace lumeno::db {

namespace {

QAtomicInt g_connectionSeq;
constexpr int kMaxIdleReaders = 4;

// PostgreSQL reports a five-character SQLSTATE, which may be all digits ("42501" reads as a
// number whose low byte is SQLite's busy code); SQLite's extended codes have at most four digits.
bool isSqlState(const QString& code)
{
    return code.size() == 5;
}

// SQLite's "busy" and "locked" (with their extended codes): another connection held the write
// lock for longer than the busy timeout.
bool isBusy(const QSqlError& error)
{
    const QString native = error.nativeErrorCode();
    bool ok = false;
    const int code = native.toInt(&ok);
    if (ok && !isSqlState(native) && ((code & 0xff) == 5 || (code & 0xff) == 6))
        return true;
    return error.databaseText().contains(QLatin1String("database is locked"));
}

QString driverText(const QSqlError& error)
{
    if (isBusy(error))
        return QString::fromUtf8(Database::kBusy);
    // insufficient_privilege: the server's role lacks a right on what the statement touches
    if (error.nativeErrorCode() == u"42501")
        return QStringLiteral("数据库拒绝了本次操作：登录数据库所用的角色没有相应的权限（%1）。请数据库管理员授予权限。")
            .arg(error.databaseText().trimmed());
    // A text longer than an index entry may be (written past the checks of the forms).
    if (error.nativeErrorCode() == u"54000" || error.databaseText().contains(QLatin1String("index row size")))
        return QStringLiteral("文字太长，超过了数据库索引允许的长度（名称、编号等最多 %1 个字符），请缩短后再保存。")
            .arg(kIndexedTextChars);
    QString text = error.driverText();
    const QString db = error.databaseText().trimmed();
    if (!db.isEmpty())
        text += QStringLiteral(": ") + db;
    return text.trimmed();
}

} // namespace

// ---- ConnectionInfo ------------------------------------------------------------------------

ConnectionInfo ConnectionInfo::sqlite(const QString& file)
{
    ConnectionInfo info;
    info.engine = Engine::SQLite;
    info.file = file;
    return info;
}

ConnectionInfo ConnectionInfo::postgres(const QString& conninfo)
{
    ConnectionInfo info;
    info.engine = Engine::PostgreSQL;
    QStringList extra;
    // keyword=value pairs separated by blanks; values may be single-quoted with \' escapes
    int i = 0;
    const int n = int(conninfo.size());
    while (i < n) {
        while (i < n && conninfo[i].isSpace())
            ++i;
        if (i >= n)
            break;
        const int eq = int(conninfo.indexOf(u'=', i));
        if (eq < 0)
            throw DbError(QStringLiteral("bad connection string near \"%1\"").arg(conninfo.mid(i)));
        const QString key = conninfo.mid(i, eq - i).trimmed();
        i = eq + 1;
        while (i < n && conninfo[i].isSpace())
            ++i;
        QString value;
        if (i < n && conninfo[i] == u'\'') {
            ++i;
            while (i < n && conninfo[i] != u'\'') {
                if (conninfo[i] == u'\\' && i + 1 < n)
                    ++i;
                value += conninfo[i++];
            }
            ++i;
        } else {
            while (i < n && !conninfo[i].isSpace())
                value += conninfo[i++];
        }
        if (key == u"host" || key == u"hostaddr")
            info.host = value;
        else if (key == u"port")
            info.port = value.toInt();
        else if (key == u"dbname")
            info.database = value;
        else if (key == u"user")
            info.user = value;
        else if (key == u"password")
            info.password = value;
        else
            extra << key + u'=' + value;
    }
    info.options = extra.join(u';');
    return info;
}

ConnectionInfo ConnectionInfo::withDatabase(const QString& name) const
{
    ConnectionInfo copy = *this;
    copy.database = name;
    return copy;
}

QString ConnectionInfo::displayPath() const
{
    if (engine == Engine::SQLite)
        return QFileInfo(file).absoluteFilePath();
    return QStringLiteral("PostgreSQL \"%1\" (Data:%2)").arg(host.isEmpty() ? QStringLiteral("localhost") : host, database);
}

// ---- ReaderLease ---------------------------------------------------------------------------

ReaderLease::ReaderLease(ReaderLease&& other) noexcept
    : m_owner(std::exchange(other.m_owner, nullptr))
    , m_name(std::move(other.m_name))
{
}

ReaderLease& ReaderLease::operator=(ReaderLease&& other) noexcept
{
    if (this != &other) {
        release();
        m_owner = std::exchange(other.m_owner, nullptr);
        m_name = std::move(other.m_name);
    }
    return *this;
}

ReaderLease::~ReaderLease()
{
    release();
}

QSqlDatabase ReaderLease::connection() const
{
    return QSqlDatabase::database(m_name, false);
}

void ReaderLease::discard()
{
    if (m_owner) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
        m_owner->dropIdleReaders(); // they met the same break
    }
    m_owner = nullptr;
}

void ReaderLease::release()
{
    if (m_owner)
        m_owner->releaseReader(m_name);
    m_owner = nullptr;
}

// ---- Database ------------------------------------------------------------------------------

Database::Database(ConnectionInfo info, const Schema* schema)
    : m_info(std::move(info))
    , m_schema(schema)
    , m_baseName(QStringLiteral("lumeno-%1").arg(g_connectionSeq.fetchAndAddRelaxed(1)))
    , m_name(m_baseName)
{
}

Database::~Database()
{
    close();
}

void Database::configure(QSqlDatabase& db) const
{
    if (m_info.engine == Engine::SQLite) {
        db.setDatabaseName(m_info.file);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    } else {
        db.setHostName(m_info.host);
        if (m_info.port > 0)
            db.setPort(m_info.port);
        db.setDatabaseName(m_info.database);
        db.setUserName(m_info.user);
        db.setPassword(m_info.password);
        QString options = m_info.options;
        if (!options.contains(QStringLiteral("connect_timeout")))
            options += (options.isEmpty() ? QString() : QStringLiteral(";")) + QStringLiteral("connect_timeout=5");
        db.setConnectOptions(options);
        db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    }
}

void Database::afterOpen(QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (m_info.engine == Engine::SQLite) {
        // A readable header is the first proof that the file is a database at all.
        if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
            throw DbError(QStringLiteral("%1 is not a database file (%2)").arg(m_info.file, driverText(q.lastError())));
        // WAL lets record sets read a consistent snapshot while the program writes.
        q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    } else {
        q.exec(QStringLiteral("SET client_min_messages TO warning"));
    }
}

void Database::open(OpenMode mode)
{
    if (isOpen())
        return;
    if (m_info.engine == Engine::SQLite) {
        const QFileInfo fi(m_info.file);
        if (mode == OpenMode::Existing && !fi.exists())
            throw DbError(QStringLiteral("the database file %1 does not exist").arg(fi.absoluteFilePath()));
        if (mode == OpenMode::Create) {
            const QDir dir = fi.absoluteDir();
            if (!dir.exists() && !QDir().mkpath(dir.absolutePath()))
                throw DbError(QStringLiteral("cannot create the folder %1").arg(dir.absolutePath()));
            if (!fi.exists() && !QFileInfo(dir.absolutePath()).isWritable())
                throw DbError(QStringLiteral("the folder %1 is not writable").arg(dir.absolutePath()));
        }
    }
    const QString driver = m_info.engine == Engine::SQLite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL");
    if (!QSqlDatabase::isDriverAvailable(driver))
        throw DbError(QStringLiteral("the Qt driver %1 is not installed").arg(driver));
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, m_name);
    configure(db);
    if (!db.open()) {
        const QString reason = driverText(db.lastError());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        if (m_info.engine == Engine::SQLite)
            throw DbError(QStringLiteral("cannot open %1: %2").arg(m_info.file, reason));
        throw DbError(QStringLiteral("cannot connect to PostgreSQL database \"%1\" on %2: %3")
                          .arg(m_info.database, m_info.host.isEmpty() ? QStringLiteral("localhost") : m_info.host, reason));
    }
    try {
        afterOpen(db);
    } catch (...) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        throw;
    }
    if (m_info.engine == Engine::SQLite && mode == OpenMode::Create)
        QFile::setPermissions(m_info.file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    m_opened = true;
    m_broken = false;
}

bool Database::isConnectionLost(const QSqlError& error)
{
    if (!error.isValid())
        return false;
    // The server's own codes: connection exceptions, and the server shutting down or crashed.
    const QString code = error.nativeErrorCode();
    if (code.startsWith(QLatin1String("08")) || code == u"57P01" || code == u"57P02" || code == u"57P03")
        return true;
    // libpq reports a connection gone under it without a code, in these words.
    static const char* const kPhrases[] = {"server closed the connection", "no connection to the server",
        "terminating connection", "could not send data to server", "could not receive data from server", "connection to server",
        "the database system is shutting down", "the database system is starting up", "SSL SYSCALL error",
        "SSL connection has been closed"};
    const QString text = error.databaseText() + u' ' + error.driverText();
    for (const char* phrase : kPhrases)
        if (text.contains(QLatin1String(phrase), Qt::CaseInsensitive))
            return true;
    return false;
}

bool Database::reconnect()
{
    if (m_info.engine != Engine::PostgreSQL || !m_opened || m_transactionDepth > 0)
        return false;
    // Whatever lived on the old connection is gone with it: statements prepared there are
    // prepared again on the new one (the generation tells them), the readers are let go, and
    // the settings made at open are made again. The program keeps nothing else on a connection:
    // its locks are taken inside transactions, and it makes no temporary tables.
    dropIdleReaders();
    // A new connection under a new name: statements of the old one keep their driver (closed),
    // so that nothing they do when they end reaches the new session.
    const QString old = m_name;
    ++m_generation;
    m_name = m_baseName + QStringLiteral("-g") + QString::number(m_generation);
    {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(old, m_name);
        configure(db);
        {
            QSqlDatabase previous = QSqlDatabase::database(old, false);
            previous.close();
        }
        QSqlDatabase::removeDatabase(old);
        m_broken = true;
        if (!db.open())
            return false;
        afterOpen(db);
    }
    m_broken = false;
    return true;
}

void Database::ensureConnected()
{
    if (!m_broken || m_transactionDepth > 0)
        return;
    if (!reconnect())
        throw DbError(QString::fromUtf8(kServerUnreachable));
}

DbError Database::connectionBroken(const QString& statement)
{
    m_broken = true;
    if (m_transactionDepth > 0) {
        // The transaction is lost with the connection; its scopes roll back and the next
        // statement outside it reconnects.
        m_rollbackOnly = true;
        return DbError(QString::fromUtf8(kConnectionLost), statement);
    }
    if (!reconnect())
        return DbError(QString::fromUtf8(kServerUnreachable), statement);
    return DbError(QString::fromUtf8(kConnectionLost), statement);
}

QStringList Database::addMissingColumns()
{
    QStringList added;
    if (!m_schema)
        return added;
    // A database made by an earlier version lacks the columns added since: each is added with
    // its default, so that older account sets keep working. Tables that do not exist yet are
    // left to their creation; a column that cannot be added (a read-only file, a key) stays
    // missing and is reported by the schema check.
    QHash<QString, QSet<QString>> present; // table -> columns, lower case; one statement
    {
        QSqlQuery q(connection());
        q.setForwardOnly(true);
        const QString sql = m_info.engine == Engine::SQLite
            ? QStringLiteral("SELECT m.name, p.name FROM sqlite_master m JOIN pragma_table_info(m.name) p WHERE m.type = 'table'")
            : QStringLiteral(
                "SELECT table_name, column_name FROM information_schema.columns WHERE table_schema = current_schema()");
        if (!q.exec(sql))
            return added;
        while (q.next())
            present[q.value(0).toString().toLower()].insert(q.value(1).toString().toLower());
    }
    const bool anyTable = !present.isEmpty(); // an empty database is created, not completed
    for (const Table& table : m_schema->tables()) {
        const auto it = present.constFind(table.name.toLower());
        if (it == present.cend() && anyTable) {
            // a table added since: created with its indexes
            Transaction transaction(*this);
            QSqlQuery q(connection());
            bool ok = q.exec(dialect().createTable(table));
            for (const QString& index : dialect().createIndexes(table))
                ok = ok && q.exec(index);
            if (ok) {
                transaction.commit();
                added << table.name;
            } else {
                qWarning("cannot add the table %s: %s", qPrintable(table.name), qPrintable(driverText(q.lastError())));
            }
            continue;
        }
        if (it == present.cend() || it->isEmpty())
            continue;
        for (const Column& column : table.columns) {
            if (it->contains(column.name.toLower()) || column.key || column.unique || column.type == ColumnType::Id
                || (column.notNull && column.defaultValue.isEmpty()))
                continue;
            QSqlQuery q(connection());
            if (q.exec(QStringLiteral("ALTER TABLE ") + table.name + QStringLiteral(" ADD COLUMN ")
                    + dialect().columnDefinition(column)))
                added << table.name + u'.' + column.name;
            else
                qWarning("cannot add the column %s.%s: %s", qPrintable(table.name), qPrintable(column.name),
                    qPrintable(driverText(q.lastError())));
        }
    }
    // The indexes described since (a list ordered by another column); one whose columns are
    // still missing, or a unique one the rows contradict, stays missing.
    QSet<QString> indexes;
    for (const QString& name : indexNames())
        indexes.insert(name.toLower());
    for (const Table& table : m_schema->tables()) {
        if (!present.contains(table.name.toLower()))
            continue;
        const QStringList statements = dialect().createIndexes(table);
        for (qsizetype i = 0; i < table.indexes.size() && i < statements.size(); ++i) {
            if (indexes.contains(table.indexes.at(i).name.toLower()))
                continue;
            QSqlQuery q(connection());
            if (q.exec(statements.at(i)))
                added << table.indexes.at(i).name;
            else
                qWarning(
                    "cannot add the index %s: %s", qPrintable(table.indexes.at(i).name), qPrintable(driverText(q.lastError())));
        }
    }
    return added;
}

void Database::close()
{
    dropIdleReaders();
    if (QSqlDatabase::contains(m_name)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    m_transactionDepth = 0;
    m_opened = false;
    m_broken = false;
}

bool Database::isOpen() const
{
    // A connection that a break left closed still belongs to an open account set: the next
    // statement opens it again.
    return m_opened && QSqlDatabase::contains(m_name);
}

QSqlDatabase Database::connection() const
{
    return QSqlDatabase::database(m_name, false);
}

int Database::exec(const QString& sql, const QVariantList& values)
{
    Query q(*this, sql);
    q.bindAll(values).exec();
    return q.rowsAffected();
}

QVariant Database::scalar(const QString& sql, const QVariantList& values)
{
    Query q(*this, sql);
    q.setForwardOnly(true);
    q.bindAll(values).exec();
    if (!q.next())
        return {};
    return q.value(0);
}

QVariant Database::insert(const QString& tableName, const QVariantMap& values)
{
    if (!m_schema)
        throw DbError(QStringLiteral("no schema description to check table %1 against").arg(tableName));
    const Table* table = m_schema->table(tableName);
    if (!table)
        throw DbError(QStringLiteral("unknown table %1").arg(tableName));
    QStringList columns;
    QVariantList bound;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const Column* c = table->column(it.key());
        if (!c)
            throw DbError(QStringLiteral("unknown column %1.%2").arg(table->name, it.key()));
        if (const QString problem = textTooLong(*table, *c, it.value()); !problem.isEmpty())
            throw DbError(problem);
        columns << c->name;
        bound << it.value();
    }
    const Column* id = table->identity();
    QString sql = QStringLiteral("INSERT INTO ") + table->name;
    if (columns.isEmpty())
        sql += QStringLiteral(" DEFAULT VALUES");
    else
        sql += QStringLiteral(" (") + columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
            + QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")) + u')';
    if (id)
        sql += dialect().returning(id->name);
    Query q(*this, sql);
    q.bindAll(bound).exec();
    if (!id)
        return {};
    if (engine() == Engine::PostgreSQL)
        return q.next() ? q.value(0) : QVariant();
    return q.lastInsertId();
}

QStringList Database::tableNames() const
{
    return connection().tables(QSql::Tables);
}

QStringList Database::columnNames(const QString& table) const
{
    QStringList names;
    const QSqlRecord rec = connection().record(engine() == Engine::PostgreSQL ? table.toLower() : table);
    for (int i = 0; i < rec.count(); ++i)
        names << rec.fieldName(i);
    return names;
}

bool Database::hasIndex(const QString& name) const
{
    QSqlQuery q(connection());
    q.setForwardOnly(true);
    q.prepare(engine() == Engine::SQLite
            ? QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND lower(name) = lower(?)")
            : QStringLiteral("SELECT 1 FROM pg_indexes WHERE schemaname = current_schema() AND lower(indexname) = lower(?)"));
    q.addBindValue(name);
    return q.exec() && q.next();
}

QStringList Database::indexNames() const
{
    QSqlQuery q(connection());
    if (engine() == Engine::SQLite)
        q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_%'"));
    else
        q.exec(QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()"));
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

void Database::beginTransaction()
{
    if (m_transactionDepth > 0) {
        ++m_transactionDepth;
        return;
    }
    ensureConnected();
    m_transactionDepth = 1;
    m_rollbackOnly = false;
    if (m_info.engine == Engine::SQLite) {
        // A writer takes the write lock when it starts: a deferred transaction that has read
        // cannot wait for another writer (SQLite refuses its upgrade at once, busy timeout or
        // not), so saves of several workstations queue here instead of failing half way.
        QSqlQuery q(connection());
        if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            m_transactionDepth = 0;
            const QSqlError error = q.lastError();
            throw DbError(
                isBusy(error) ? driverText(error) : QStringLiteral("cannot begin a transaction: %1").arg(driverText(error)));
        }
        return;
    }
    if (connection().transaction())
        return;
    m_transactionDepth = 0;
    QSqlError error = connection().lastError();
    if (isConnectionLost(error)) {
        // Nothing was done yet: begin again on a new connection.
        const DbError broken = connectionBroken({});
        if (m_broken)
            throw broken;
        if (connection().transaction()) {
            m_transactionDepth = 1;
            return;
        }
        error = connection().lastError();
        if (isConnectionLost(error))
            throw connectionBroken({});
    }
    throw DbError(QStringLiteral("cannot begin a transaction: %1").arg(driverText(error)));
}

void Database::commitTransaction()
{
    if (m_transactionDepth == 0)
        return;
    if (--m_transactionDepth > 0)
        return;
    if (m_rollbackOnly) {
        connection().rollback();
        throw DbError(QStringLiteral("the transaction was rolled back by an inner step that failed"));
    }
    if (!connection().commit()) {
        const QSqlError error = connection().lastError();
        if (isConnectionLost(error)) {
            m_broken = true;
            throw DbError(QString::fromUtf8(kConnectionLost));
        }
        connection().rollback();
        throw DbError(QStringLiteral("cannot commit: %1").arg(driverText(error)));
    }
}

void Database::rollbackTransaction()
{
    if (m_transactionDepth == 0)
        return;
    if (--m_transactionDepth > 0) {
        m_rollbackOnly = true;
        return;
    }
    if (m_broken)
        return; // the server rolled it back when the connection broke
    connection().rollback();
}

ReaderLease Database::acquireReader()
{
    if (!isOpen())
        throw DbError(QStringLiteral("the database is not open"));
    ensureConnected();
    QString name;
    if (!m_idleReaders.isEmpty()) {
        name = m_idleReaders.takeLast();
        if (!QSqlDatabase::database(name, false).isOpen()) {
            QSqlDatabase::removeDatabase(name);
            name.clear();
        }
    }
    if (name.isEmpty()) {
        name = m_name + QStringLiteral("-r") + QString::number(++m_readerSeq);
        QSqlDatabase db = QSqlDatabase::cloneDatabase(m_name, name);
        configure(db);
        if (!db.open()) {
            const QSqlError error = db.lastError();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            if (m_info.engine == Engine::PostgreSQL && isConnectionLost(error))
                throw DbError(QString::fromUtf8(kServerUnreachable));
            throw DbError(QStringLiteral("cannot open a reader connection: %1").arg(driverText(error)));
        }
        if (m_info.engine == Engine::PostgreSQL) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("SET client_min_messages TO warning"));
        }
    }
    return ReaderLease(this, name);
}

void Database::dropIdleReaders()
{
    for (const QString& name : std::as_const(m_idleReaders)) {
        {
            QSqlDatabase r = QSqlDatabase::database(name, false);
            r.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    m_idleReaders.clear();
}

void Database::releaseReader(const QString& name)
{
    if (!QSqlDatabase::contains(name))
        return;
    // A reader of a connection before the last reconnection met the same break.
    if (isOpen() && m_idleReaders.size() < kMaxIdleReaders && name.startsWith(m_name + QStringLiteral("-r"))) {
        m_idleReaders << name;
        return;
    }
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// ---- Transaction ---------------------------------------------------------------------------

Transaction::Transaction(Database& db) : m_db(db)
{
    m_db.beginTransaction();
}

Transaction::~Transaction()
{
    if (!m_done)
        m_db.rollbackTransaction();
}

void Transaction::commit()
{
    m_done = true;
    m_db.commitTransaction();
}

// ---- Query ---------------------------------------------------------------------------------

Query::Query(Database& db, const QString& sql) : Query(db, db.connection(), sql)
{
    m_mainConnection = true;
}

Query::Query(Database& db, const QSqlDatabase& connection, const QString& sql)
    : m_db(db)
    , m_sql(sql)
    , m_query(connection)
    , m_mainConnection(false)
    , m_generation(db.connectionGeneration())
{
}

namespace {

// What may run again after a reconnection without doing twice what it did: a plain read.
bool repeatable(const QString& sql)
{
    const QString text = sql.trimmed();
    return text.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive)
        && !text.contains(QLatin1String("nextval"), Qt::CaseInsensitive)
        && !text.contains(QLatin1String("setval"), Qt::CaseInsensitive);
}

} // namespace

bool Query::run()
{
    // Without values there is nothing to bind, and PostgreSQL prepares only plain DML.
    if (m_values.isEmpty())
        return m_query.exec(m_sql);
    if (!m_prepared) {
        if (!m_query.prepare(m_sql))
            return false;
        m_prepared = true;
    }
    for (int i = 0; i < m_values.size(); ++i)
        m_query.bindValue(i, m_values[i]);
    m_executed = true;
    return m_query.exec();
}

void Query::renew()
{
    const bool forwardOnly = m_query.isForwardOnly();
    m_query = QSqlQuery(m_db.connection());
    m_query.setForwardOnly(forwardOnly);
    m_prepared = false;
    m_generation = m_db.connectionGeneration();
}

Query& Query::bind(const QVariant& value)
{
    if (m_executed) { // run again with new values
        m_values.clear();
        m_executed = false;
    }
    m_values << m_db.dialect().toDb(value);
    return *this;
}

Query& Query::bindAll(const QVariantList& values)
{
    for (const auto& v : values)
        bind(v);
    return *this;
}

Query& Query::setForwardOnly(bool on)
{
    m_query.setForwardOnly(on);
    return *this;
}

Query& Query::exec()
{
    const bool server = m_db.engine() == Engine::PostgreSQL;
    if (m_mainConnection && server) {
        m_db.ensureConnected();
        if (m_generation != m_db.connectionGeneration())
            renew();
    }
    if (!run()) {
        const QSqlError error = m_query.lastError();
        if (!server || !Database::isConnectionLost(error))
            throw DbError(driverText(error), m_sql);
        if (!m_mainConnection)
            throw DbError(QString::fromUtf8(Database::kConnectionLost), m_sql);
        // The connection broke: a read outside a transaction runs once more on a new one;
        // a write is reported, never repeated (the server may or may not have done it).
        const bool again = !m_db.inTransaction() && repeatable(m_sql);
        const DbError broken = m_db.connectionBroken(m_sql);
        if (!again || m_generation == m_db.connectionGeneration() || !m_db.isConnected())
            throw broken;
        renew();
        if (!run()) {
            const QSqlError second = m_query.lastError();
            if (Database::isConnectionLost(second))
                throw m_db.connectionBroken(m_sql);
            throw DbError(driverText(second), m_sql);
        }
    }
    m_fieldTypes.clear();
    if (m_query.isSelect()) {
        const QSqlRecord rec = m_query.record();
        // The names a statement hands back are its text's: they are looked up in the
        // description once, not at every run of a prepared statement (an insert of many rows
        // that hands each row back runs it once a row).
        const bool known = m_columnTypes.size() == rec.count();
        const Schema* schema = known ? nullptr : m_db.schema();
        if (!known)
            m_columnTypes.clear();
        for (int i = 0; i < rec.count(); ++i) {
            m_fieldTypes << rec.field(i).metaType().id();
            if (!known) {
                const Column* c = schema ? schema->anyColumn(rec.fieldName(i)) : nullptr;
                m_columnTypes << (c ? int(c->type) + 1 : 0);
            }
        }
    } else {
        m_columnTypes.clear();
    }
    return *this;
}

QVariant Query::value(int index) const
{
    const QVariant v = m_query.value(index);
    if (index < m_columnTypes.size() && m_columnTypes[index] > 0)
        return m_db.dialect().fromDb(v, ColumnType(m_columnTypes[index] - 1));
    return m_db.dialect().fromDriver(v, index < m_fieldTypes.size() ? m_fieldTypes[index] : 0);
}

QVariant Query::value(const QString& name) const
{
    const int index = m_query.record().indexOf(name);
    if (index < 0)
        return {};
    return value(index);
}

} // namespace lumeno::db
