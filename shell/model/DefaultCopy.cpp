/*
 * Copies one table from a default SQLite account set into the open database. The rows are first
 * read on a throwaway read-only connection. They can then be shown as one insert statement per
 * row. Finally they are swapped in by deleting the table's rows and loading the read ones inside a
 * transaction. CopyFromDefault drives the order ask, read, show, write, and turns any DbError into
 * an error box.
 */
#include "shell/model/DefaultCopy.h"

#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Schema.h"
#include "kernel/session/Messages.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace lumeno::shell {

using namespace lumeno::db;

namespace {

// A read-only connection of its own, removed again when the reading is done.
class ReadOnlyFile {
public:
    // A UUID in the connection name keeps two readers, or a reader and any other named connection,
    // from sharing one registration.
    explicit ReadOnlyFile(const QString& file) : m_name(QStringLiteral("lumeno-readonly-") + QUuid::createUuid().toString())
    {
        // Checked before any connection is registered, so a missing file gets its own message.
        if (!QFileInfo::exists(file))
            throw DbError(QStringLiteral("默认帐套 %1 不存在").arg(file));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(file);
        // Read-only, so the default set is never written; the busy timeout waits up to ten seconds
        // for another writer's lock.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=10000"));
        if (!db.open())
            throw DbError(QStringLiteral("无法打开默认帐套 %1：%2").arg(file, db.lastError().text()));
    }
    ~ReadOnlyFile()
    {
        {
            // This handle lives in its own block so that no QSqlDatabase copy is still alive when
            // removeDatabase runs.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    QSqlDatabase connection() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

QString shown(const QVariant& v)
{
    // For display only: a null stays bare, any other value is quoted, e.g. 5 becomes '5'.
    return v.isNull() ? QStringLiteral("NULL") : u'\'' + v.toString() + u'\'';
}

} // namespace

SeedTable ReadAccountSetRows(const QString& file, const QString& table)
{
    const Table* t = Schema::account().table(table);
    if (!t)
        throw DbError(QStringLiteral("帐套中没有表 %1").arg(table));
    SeedTable rows;
    rows.table = t->name;
    for (const Column& c : t->columns)
        if (c.type != ColumnType::Id)
            rows.columns << c.name;
    ReadOnlyFile source(file);
    {
        // The query lives in an inner block so it is destroyed before source's destructor removes
        // its connection.
        QSqlQuery q(source.connection());
        q.setForwardOnly(true);
        // Rows come in identity order when the table has one, so the copy keeps their sequence;
        // e.g. columns A, B of table T with identity ID give SELECT A, B FROM T ORDER BY ID.
        const QString sql = QStringLiteral("SELECT ") + rows.columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
            + t->name + (t->identity() ? QStringLiteral(" ORDER BY ") + t->identity()->name : QString());
        if (!q.exec(sql))
            throw DbError(QStringLiteral("无法读取默认帐套 %1 的 %2：%3").arg(file, t->name, q.lastError().text()), sql);
        while (q.next()) {
            QVariantList row;
            // Values are taken by position, so each row lines up with rows.columns.
            for (int i = 0; i < rows.columns.size(); ++i)
                row << q.value(i);
            rows.rows << row;
        }
    }
    return rows;
}

int ReplaceRows(Database& db, const SeedTable& rows)
{
    Transaction tx(db);
    // The commit is reached only after both the delete and the load have returned, so an exception
    // from either leaves the transaction uncommitted.
    db.exec(QStringLiteral("DELETE FROM ") + rows.table);
    const int written = SeedLoader::load(db, rows);
    tx.commit();
    return written;
}

bool CopyFromDefault(Database& db, Messages& messages, const QString& defaultFile, const DefaultCopy& copy)
{
    if (!messages.question(copy.question, QStringLiteral("提示")))
        return false;
    try {
        const SeedTable rows = ReadAccountSetRows(defaultFile, copy.table);
        // One information box per row, all before the write; a table of 20 rows shows 20 boxes in
        // turn.
        if (copy.showStatements)
            for (const QVariantList& row : rows.rows) {
                QStringList values;
                for (const QVariant& v : row)
                    values << shown(v);
                messages.information(QStringLiteral("Insert into ") + rows.table + QStringLiteral(" (") + rows.columns.join(u',')
                        + QStringLiteral(") values(") + values.join(u',') + u')',
                    QStringLiteral("提示"));
            }
        ReplaceRows(db, rows);
    } catch (const DbError& e) {
        messages.error(e.message());
        return false;
    }
    messages.information(copy.done);
    return true;
}

} // namespace lumeno::shell
