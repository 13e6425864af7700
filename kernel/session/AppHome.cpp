/*
 * Places the program's per-user home and builds what it must hold. resolve() takes LUMENO_HOME,
 * else the platform's application data folder, else a folder under the home directory, and every
 * other path is derived from that root. ensure() makes the folders owner-only and creates the
 * default account set. It then refreshes the help document and creates the links database, which
 * lists the new account set's operators, so that order matters. linksProblem(), setLinksAside()
 * and RecoverDamagedLinks() find a damaged links database, move it aside and let ensure() make a
 * new one.
 */
#include "kernel/session/AppHome.h"

#include "kernel/db/AccountSet.h"
#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Query.h"
#include "kernel/db/Schema.h"
#include "kernel/session/Messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace lumeno {

using namespace lumeno::db;

namespace {

// Owner read, write and search only, that is 0700.
constexpr QFileDevice::Permissions kOwnerDir = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
    | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// What the home holds (account sets, link passwords, pictures) is the owner's alone: a folder
// or file found open to the group or to others, from an older version or an unpacked backup,
// is closed as a new one would be. Only what the user owns is changed.
void ownerOnly(const QString& path)
{
    const QFileInfo info(path);
    // Nothing changes for a missing path, for one owned by another user, or for one already closed
    // to group and others.
    if (!info.exists() || info.ownerId() != ::getuid() || !(info.permissions() & kOthers))
        return;
    // Owner bits stay as they were: 0755 becomes 0700, and 0644 becomes 0600.
    QFile::setPermissions(path, info.permissions() & ~kOthers);
}

void makeFolder(const QString& path)
{
    // An existing folder is only closed to others; its owner bits are not reset.
    if (QFileInfo(path).isDir()) {
        ownerOnly(path);
        return;
    }
    if (!QDir().mkpath(path))
        throw DbError(QStringLiteral("cannot create the folder %1").arg(path));
    // Only the last folder is set; parents that mkpath() made keep their default permissions.
    QFile::setPermissions(path, kOwnerDir);
}

} // namespace

// A relative root is taken from the current directory, and ".." parts are resolved.
AppHome::AppHome(QString root) : m_root(QDir::cleanPath(QDir(root).absolutePath())) { }

AppHome AppHome::resolve()
{
    const QString env = qEnvironmentVariable("LUMENO_HOME");
    if (!env.isEmpty())
        return AppHome(env);
    QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (data.isEmpty())
        data = QDir::homePath() + QStringLiteral("/.local/share/lumeno");
    return AppHome(data);
}

QString AppHome::linksFile() const
{
    return m_root + QStringLiteral("/Links.db");
}

QString AppHome::databaseFolder() const
{
    return m_root + QStringLiteral("/Database");
}

QString AppHome::imagesFolder() const
{
    return m_root + QStringLiteral("/Images");
}

QString AppHome::defaultAccountSet() const
{
    return databaseFolder() + u'/' + QLatin1String(kDefaultDatabase);
}

QString AppHome::helpFile() const
{
    return m_root + QStringLiteral("/帮助文件.html");
}

QString AppHome::linksProblem() const
{
    // A missing links file is no problem: ensure() will create one.
    if (!QFileInfo::exists(linksFile()))
        return {};
    try {
        Database links(ConnectionInfo::sqlite(linksFile()), &Schema::links());
        links.open();
        // Reading every table the program reads finds a damaged page as well as a lost table.
        for (const Table& t : Schema::links().tables())
            links.scalar(QStringLiteral("SELECT count(*) FROM ") + t.name);
    } catch (const DbError& e) {
        return e.message();
    }
    return {};
}

QString AppHome::setLinksAside(const QDateTime& when) const
{
    const QString aside = linksFile() + QStringLiteral(".damaged-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // An aside name already in use throws instead of overwriting that file; the names differ by
    // the second.
    if (QFileInfo::exists(aside) || !QFile::rename(linksFile(), aside))
        throw DbError(QStringLiteral("无法将 %1 改名为 %2").arg(linksFile(), aside));
    // The WAL and shared-memory files follow the database under the same suffix, so a new links
    // file cannot take up their journal; failures to rename them are ignored.
    for (const char* journal : {"-wal", "-shm"}) {
        const QString from = linksFile() + QLatin1String(journal);
        if (QFileInfo::exists(from))
            QFile::rename(from, aside + QLatin1String(journal));
    }
    return aside;
}

bool RecoverDamagedLinks(AppHome& home, Messages& messages)
{
    const QString problem = home.linksProblem();
    if (problem.isEmpty())
        return true;
    // Declining leaves everything in place and returns false; true means the links file is
    // readable or was replaced.
    if (!messages.question(QStringLiteral("链接数据库 %1 已损坏，程序无法读取其中的帐套链接和产品信息。\n（%2）\n\n"
                                          "是否保留损坏的文件（改名另存），并新建一个链接数据库继续运行？新的链接数据库只含"
                                          "默认帐套的链接，其他链接需要重新添加。")
                               .arg(home.linksFile(), problem),
            QStringLiteral("错误")))
        return false;
    try {
        const QString aside = home.setLinksAside();
        // ensure() now finds no links file and builds a new one with the default link.
        home.ensure();
        messages.information(QStringLiteral("已新建链接数据库，损坏的文件保留为 %1。").arg(aside));
    } catch (const std::exception& e) {
        messages.error(QStringLiteral("无法新建链接数据库：") + QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

AppHome::Created AppHome::ensure()
{
    Created created;
    // Recorded before makeFolder(), since afterwards the folder always exists.
    created.home = !QFileInfo(m_root).isDir();
    makeFolder(m_root);
    // Checked before any subfolder or file is made.
    if (!QFileInfo(m_root).isWritable())
        throw DbError(QStringLiteral("the folder %1 is not writable").arg(m_root));
    makeFolder(databaseFolder());
    makeFolder(imagesFolder());
    for (const QString& file : {defaultAccountSet(), linksFile()})
        ownerOnly(file);

    if (!QFileInfo::exists(defaultAccountSet())) {
        // The account set is built under ".new"; a leftover from an earlier failed start is
        // removed first.
        const QString partial = defaultAccountSet() + QStringLiteral(".new");
        QFile::remove(partial);
        {
            // The inner scope closes the connection before the files are moved.
            Database db(ConnectionInfo::sqlite(partial), &Schema::account());
            db.open(Database::OpenMode::Create);
            AccountSet::createAccountSet(db);
            // Checkpointing the WAL into the main file and leaving WAL mode make the one file
            // complete, so removing "-wal" and "-shm" loses nothing.
            db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            db.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        }
        // Renamed only when complete, so a failed first start never leaves half an account set.
        QFile::remove(partial + QStringLiteral("-wal"));
        QFile::remove(partial + QStringLiteral("-shm"));
        if (!QFile::rename(partial, defaultAccountSet()))
            throw DbError(QStringLiteral("cannot create %1").arg(defaultAccountSet()));
        QFile::setPermissions(defaultAccountSet(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        created.accountSet = true;
    }

    // The help document grows with the program: a newer shipped copy replaces the old one.
    QFile shippedHelp(QStringLiteral(":/lumeno/help/帮助文件.html"));
    if (shippedHelp.open(QIODevice::ReadOnly)) {
        const QByteArray help = shippedHelp.readAll();
        QFile current(helpFile());
        // The comparison is byte for byte, so any difference, local edits included, is
        // overwritten; a failed write is skipped silently.
        if (!current.open(QIODevice::ReadOnly) || current.readAll() != help) {
            current.close();
            QFile out(helpFile());
            if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                out.write(help);
        }
    }

    // Made after the account set, because the default link reads its operators from it.
    if (!QFileInfo::exists(linksFile())) {
        Database links(ConnectionInfo::sqlite(linksFile()), &Schema::links());
        links.open(Database::OpenMode::Create);
        AccountSet::create(links, Schema::links(), QString::fromLatin1(AccountSet::kLinkSeedFolder));
        // The default link lists the operators of the account set just made.
        QStringList operators;
        {
            Database account(ConnectionInfo::sqlite(defaultAccountSet()), &Schema::account());
            account.open();
            Query q(account,
                QStringLiteral("SELECT OperatorName FROM DicOperator WHERE OperatorType = ? AND OperatorEnabled = ? "
                               "ORDER BY OperatorCode"));
            // Enabled operators of that type only, in code order.
            q.bind(QStringLiteral("操作员")).bind(true).exec();
            while (q.next())
                operators << q.value(0).toString();
        }
        // The shipped pictures are the fallback when the home's Images folder has none.
        QVariantMap pictures;
        for (const auto& [field, file] :
            {std::pair{"ImgsLogo", "Logo.png"}, std::pair{"ImgsLogin", "Login.png"}, std::pair{"ImgsAboutUs", "AboutUs.png"}}) {
            QFile picture(QStringLiteral(":/lumeno/images/") + QLatin1String(file));
            if (picture.open(QIODevice::ReadOnly))
                pictures.insert(QLatin1String(field), picture.readAll());
        }
        links.insert(QStringLiteral("Imgs"), pictures);
        // The default link: SQLite, the default account set's file name, no password and the
        // operators joined by commas.
        links.insert(QStringLiteral("Links"),
            {{QStringLiteral("LinksCode"), QString::fromLatin1(kDefaultLinkCode)},
                {QStringLiteral("LinksName"), QString::fromUtf8(kDefaultLinkName)},
                {QStringLiteral("LinksSetPassWord"), QString()}, {QStringLiteral("LinksMode"), QStringLiteral("SQLite")},
                {QStringLiteral("LinksDB"), QString::fromLatin1(kDefaultDatabase)},
                {QStringLiteral("LinksOperator"), operators.join(u',')}});
        created.links = true;
    }
    // Each flag is true only for what this call created.
    return created;
}

} // namespace lumeno
