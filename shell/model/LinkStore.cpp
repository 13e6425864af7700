/*
 * Reads and writes the link database, the SQLite file in the program's home that lists the account
 * sets and holds the product data, skins and pictures. Every method opens its own Database through
 * open(), which lives only for that call. Calls therefore share no connection and need no order
 * among them. connectionFor turns a stored link into connection details, and refreshUsers uses
 * these to read an account set's operators back into its link row.
 */
#include "shell/model/LinkStore.h"

#include "kernel/crypto/PasswordHash.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Query.h"
#include "kernel/db/Schema.h"

#include <QDir>

namespace lumeno::shell {

using namespace lumeno::db;

namespace {

// Reads by column name, so it suits any query that selects kLinkColumns; a null LinksPort comes
// back as 0.
LinkRow readLink(const Query& q)
{
    LinkRow r;
    r.LinksCode = q.value(QStringLiteral("LinksCode")).toString();
    r.LinksName = q.value(QStringLiteral("LinksName")).toString();
    r.LinksSetPassWord = q.value(QStringLiteral("LinksSetPassWord")).toString();
    r.LinksMode = q.value(QStringLiteral("LinksMode")).toString();
    r.LinksServer = q.value(QStringLiteral("LinksServer")).toString();
    r.LinksPort = q.value(QStringLiteral("LinksPort")).toInt();
    r.LinksDB = q.value(QStringLiteral("LinksDB")).toString();
    r.LinksUser = q.value(QStringLiteral("LinksUser")).toString();
    r.LinksOperator = q.value(QStringLiteral("LinksOperator")).toString();
    return r;
}

// Shared by the selects and the insert, so the insert's values must follow this column order.
const QString kLinkColumns = QStringLiteral(
    "LinksCode, LinksName, LinksSetPassWord, LinksMode, LinksServer, LinksPort, LinksDB, LinksUser, LinksOperator");

} // namespace

QString AppsRow::title() const
{
    // E.g. SoftName "A", Version "2" and EmitDate "E" give "A(通用版) v2(E)".
    return SoftName + QStringLiteral("(通用版)") + QStringLiteral(" v") + Version + u'(' + EmitDate + u')';
}

std::unique_ptr<Database> LinkStore::open() const
{
    // Opened against the links schema and returned open; each caller keeps it only for its own
    // operation.
    auto db = std::make_unique<Database>(ConnectionInfo::sqlite(m_home.linksFile()), &Schema::links());
    db->open();
    return db;
}

QList<LinkRow> LinkStore::links() const
{
    auto db = open();
    Query q(*db, QStringLiteral("SELECT ") + kLinkColumns + QStringLiteral(" FROM Links ORDER BY LinksCode"));
    q.exec();
    QList<LinkRow> rows;
    while (q.next())
        rows << readLink(q);
    return rows;
}

std::optional<LinkRow> LinkStore::link(const QString& code) const
{
    auto db = open();
    // Only the first matching row is read; an unknown code gives nullopt.
    Query q(*db, QStringLiteral("SELECT ") + kLinkColumns + QStringLiteral(" FROM Links WHERE LinksCode = ?"));
    q.bind(code).exec();
    if (!q.next())
        return std::nullopt;
    return readLink(q);
}

QString LinkStore::hashLinkPassword(const QString& plain)
{
    return crypto::PasswordHash::hash(plain);
}

void LinkStore::save(const LinkRow& row, const QString& originalCode)
{
    // Checked before anything is opened, so a blank code writes nothing. The code, server,
    // database and user are stored trimmed; the name, password field and operator list are not.
    if (row.LinksCode.trimmed().isEmpty())
        throw DbError(QStringLiteral("链接编号不能为空！"));
    auto db = open();
    // A port of 0 or less is stored as null, which readLink turns back into 0. LinksSetPassWord is
    // written exactly as the row holds it.
    const QVariantList values = {row.LinksCode.trimmed(), row.LinksName, row.LinksSetPassWord, row.LinksMode,
        row.LinksServer.trimmed(), row.LinksPort > 0 ? QVariant(row.LinksPort) : QVariant(), row.LinksDB.trimmed(),
        row.LinksUser.trimmed(), row.LinksOperator};
    Transaction tx(*db);
    // The existence test runs inside the transaction, so the test and the write see the same rows.
    // If originalCode is given and found, that row is updated, and a different LinksCode renames
    // it. If originalCode is empty or unknown, a new row is inserted.
    const bool exists = !originalCode.isEmpty()
        && db->scalar(QStringLiteral("SELECT count(*) FROM Links WHERE LinksCode = ?"), {originalCode}).toInt() > 0;
    if (exists) {
        // The WHERE value follows the nine column values.
        QVariantList bound = values;
        bound << originalCode;
        db->exec(
            QStringLiteral("UPDATE Links SET LinksCode = ?, LinksName = ?, LinksSetPassWord = ?, LinksMode = ?, LinksServer = ?, "
                           "LinksPort = ?, LinksDB = ?, LinksUser = ?, LinksOperator = ? WHERE LinksCode = ?"),
            bound);
    } else {
        db->exec(QStringLiteral("INSERT INTO Links (") + kLinkColumns + QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            values);
    }
    tx.commit();
}

void LinkStore::remove(const QString& code)
{
    auto db = open();
    // An unknown code deletes no row.
    db->exec(QStringLiteral("DELETE FROM Links WHERE LinksCode = ?"), {code});
}

bool LinkStore::checkLinkPassword(const QString& code, const QString& typed) const
{
    // An unknown link code fails the check.
    const auto row = link(code);
    if (!row)
        return false;
    // A link without a stored hash accepts any typed text, the empty text included.
    if (row->LinksSetPassWord.isEmpty())
        return true;
    return crypto::PasswordHash::verify(row->LinksSetPassWord, typed);
}

ConnectionInfo LinkStore::connectionFor(const LinkRow& row, const QString& serverPassword) const
{
    // Every mode other than PostgreSQL is taken as SQLite. LinksDB is resolved against the home's
    // database folder; an absolute LinksDB stays as it is, since QDir::absoluteFilePath returns
    // absolute names unchanged.
    if (!row.isServer())
        return ConnectionInfo::sqlite(QDir(m_home.databaseFolder()).absoluteFilePath(row.LinksDB.trimmed()));
    ConnectionInfo info;
    info.engine = Engine::PostgreSQL;
    info.host = row.LinksServer.trimmed();
    info.port = row.LinksPort;
    info.database = row.LinksDB.trimmed();
    info.user = row.LinksUser.trimmed();
    info.password = serverPassword;
    return info;
}

QStringList LinkStore::refreshUsers(const QString& code, const QString& serverPassword)
{
    const auto row = link(code);
    if (!row)
        throw DbError(QStringLiteral("no link %1").arg(code));
    QStringList names;
    {
        Database account(connectionFor(*row, serverPassword), &Schema::account());
        account.open();
        Query q(account,
            QStringLiteral("SELECT OperatorName FROM DicOperator WHERE OperatorType = ? AND OperatorEnabled = ? "
                           "ORDER BY OperatorCode"));
        // Only enabled rows of type 操作员 count, so role rows sharing the table are left out.
        q.bind(QStringLiteral("操作员")).bind(true).exec();
        while (q.next())
            names << q.value(0).toString();
    }
    auto db = open();
    // Stored comma-joined, e.g. operators a, b and c give "a,b,c"; with no operators the field
    // becomes empty.
    db->exec(QStringLiteral("UPDATE Links SET LinksOperator = ? WHERE LinksCode = ?"), {names.join(u','), code});
    return names;
}

AppsRow LinkStore::apps() const
{
    auto db = open();
    // Only the row with the lowest AppsID is read; the dialect supplies the row-limit clause.
    Query q(*db,
        QStringLiteral("SELECT SoftName, Version, EmitDate, DBVersion, LastUser FROM Apps ORDER BY AppsID")
            + db->dialect().limit(1));
    q.exec();
    // With no Apps row, every field of the result stays empty.
    AppsRow a;
    if (q.next()) {
        a.SoftName = q.value(0).toString();
        a.Version = q.value(1).toString();
        a.EmitDate = q.value(2).toString();
        a.DBVersion = q.value(3).toString();
        a.LastUser = q.value(4).toString();
    }
    return a;
}

void LinkStore::setLastUser(const QString& user)
{
    auto db = open();
    // There is no WHERE clause, so every Apps row gets the name.
    db->exec(QStringLiteral("UPDATE Apps SET LastUser = ?"), {user});
}

QList<SkinRow> LinkStore::skins() const
{
    auto db = open();
    Query q(*db, QStringLiteral("SELECT SkinName, SkinCaption, SkinSelected, mniName FROM Skins ORDER BY mniName"));
    q.exec();
    QList<SkinRow> rows;
    while (q.next())
        rows << SkinRow{q.value(0).toString(), q.value(1).toString(), q.value(2).toInt(), q.value(3).toString()};
    return rows;
}

QString LinkStore::selectedSkin() const
{
    auto db = open();
    // SkinSelected 0 marks the chosen skin, as selectSkin sets it.
    return db->scalar(QStringLiteral("SELECT SkinName FROM Skins WHERE SkinSelected = 0")).toString();
}

void LinkStore::selectSkin(const QString& caption)
{
    auto db = open();
    Transaction tx(*db);
    // The chosen caption gets 0 and every other row -1, and both updates commit together. A
    // caption that no row has leaves every row at -1.
    db->exec(QStringLiteral("UPDATE Skins SET SkinSelected = 0 WHERE SkinCaption = ?"), {caption});
    db->exec(QStringLiteral("UPDATE Skins SET SkinSelected = -1 WHERE SkinCaption <> ?"), {caption});
    tx.commit();
}

QByteArray LinkStore::picture(const QString& field) const
{
    // The field name is pasted into the SQL text, so only these three names are accepted.
    static const QStringList allowed = {QStringLiteral("ImgsLogo"), QStringLiteral("ImgsLogin"), QStringLiteral("ImgsAboutUs")};
    if (!allowed.contains(field))
        throw DbError(QStringLiteral("no picture field %1").arg(field));
    auto db = open();
    // Taken from the first Imgs row by ImgsID.
    return db->scalar(QStringLiteral("SELECT ") + field + QStringLiteral(" FROM Imgs ORDER BY ImgsID") + db->dialect().limit(1))
        .toByteArray();
}

} // namespace lumeno::shell
