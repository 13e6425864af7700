#include "maintenance/model/Maintenance.h"

#include "maintenance/model/BackupSchema.h"

#include "kernel/db/AccountSet.h"
#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Query.h"
#include "kernel/db/Schema.h"
#include "kernel/db/TextSearch.h"
#include "kernel/numbering/BillNumbering.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

namespace lumeno::maintenance {

using db::ConnectionInfo;
using db::Engine;

namespace {

const QString kStampFormat = QStringLiteral("yyyyMMddHHmmss");

QString baseNameOf(const ConnectionInfo& info)
{
    return info.engine == Engine::SQLite ? QFileInfo(info.file).completeBaseName() : info.database;
}

QString suffixOf(const ConnectionInfo& info)
{
    if (info.engine != Engine::SQLite)
        return QStringLiteral("dump");
    const QString suffix = QFileInfo(info.file).suffix();
    return suffix.isEmpty() ? QStringLiteral("db") : suffix;
}

// A libpq conninfo value, quoted when it needs to be.
QString conninfoValue(const QString& value)
{
    if (!value.isEmpty() && !value.contains(QRegularExpression(QStringLiteral("[\\s'\\\\]"))))
        return value;
    QString quoted = value;
    quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + quoted + u'\'';
}

// The connection for the server's tools, without the password (it goes in their environment,
// never on a command line another user could read).
QString toolConninfo(const ConnectionInfo& info)
{
    QStringList parts;
    if (!info.host.isEmpty())
        parts << QStringLiteral("host=") + conninfoValue(info.host);
    if (info.port > 0)
        parts << QStringLiteral("port=") + QString::number(info.port);
    parts << QStringLiteral("dbname=") + conninfoValue(info.database);
    if (!info.user.isEmpty())
        parts << QStringLiteral("user=") + conninfoValue(info.user);
    for (const QString& option : info.options.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype eq = option.indexOf(u'=');
        if (eq > 0)
            parts << option.left(eq) + u'=' + conninfoValue(option.mid(eq + 1));
    }
    return parts.join(u' ');
}

// Runs one of the server's tools; the outcome with its own words on failure.
Outcome runTool(const ConnectionInfo& info, const QString& name, const QStringList& arguments)
{
    const QString program = postgresTool(name);
    if (program.isEmpty())
        return {false,
            QStringLiteral("没有找到 PostgreSQL 的客户端程序 %1，请安装与服务器版本相同的 postgresql-client 后再试。").arg(name),
            {}};
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!info.password.isEmpty())
        environment.insert(QStringLiteral("PGPASSWORD"), info.password);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForStarted())
        return {false, QStringLiteral("无法启动 %1：%2").arg(program, process.errorString()), {}};
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString words = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        return {false, QStringLiteral("%1 失败：%2").arg(name, words.isEmpty() ? process.errorString() : words), {}};
    }
    return {true, {}, {}};
}

QString sqlError(const QSqlQuery& q)
{
    const QSqlError e = q.lastError();
    return (e.databaseText().isEmpty() ? e.text() : e.databaseText()).trimmed();
}

// A new empty file readable by its owner only, made before anything is written into it: a
// backup holds the operators' password hashes and the cheque passwords, like the account set.
// VACUUM INTO and pg_dump both write into an empty file they find and keep its mode.
bool createOwnerOnly(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// A copy of a file into a new owner-only file.
bool copyOwnerOnly(const QString& from, const QString& to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly) || !createOwnerOnly(to))
        return false;
    QFile target(to);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QFile::remove(to);
        return false;
    }
    while (!source.atEnd()) {
        const QByteArray block = source.read(1 << 20);
        if (block.isEmpty() || target.write(block) != block.size()) {
            target.close();
            QFile::remove(to);
            return false;
        }
    }
    return target.flush();
}

// The standard output of one of the server's tools, or its words on failure.
bool toolOutput(const QString& name, const QStringList& arguments, QString* output)
{
    const QString program = postgresTool(name);
    if (program.isEmpty()) {
        *output = QStringLiteral("没有找到 PostgreSQL 的客户端程序 %1").arg(name);
        return false;
    }
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *output = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        if (output->isEmpty())
            *output = process.errorString();
        return false;
    }
    *output = QString::fromUtf8(process.readAllStandardOutput());
    return true;
}

QString namedDifferences(const QStringList& differences)
{
    return QStringLiteral("其结构与本程序的帐套不符：%1").arg(differences.join(QStringLiteral("；")));
}

// A dump checked entry by entry, with the list of what a restore takes from it.
struct DumpCheck {
    QString problem;
    DumpPlan plan;
};

DumpCheck checkDump(const QString& file)
{
    DumpCheck check;
    QString listing;
    if (!toolOutput(QStringLiteral("pg_restore"), {QStringLiteral("--list"), file}, &listing)) {
        check.problem = listing;
        return check;
    }
    check.plan = planDumpRestore(listing);
    if (check.plan.tables.isEmpty()) {
        check.problem = QStringLiteral("其中没有本程序的数据表");
        return check;
    }
    if (!check.plan.differences.isEmpty()) {
        check.problem = namedDifferences(check.plan.differences);
        return check;
    }
    // The statements the restore would run for those entries, each compared with what the
    // description makes (an entry's text is the dump's, not the server's).
    QTemporaryFile list;
    if (!list.open() || list.write(check.plan.restoreList.toUtf8()) < 0 || !list.flush()) {
        check.problem = QStringLiteral("无法写入临时文件");
        return check;
    }
    QString script;
    if (!toolOutput(QStringLiteral("pg_restore"),
            {QStringLiteral("--clean"), QStringLiteral("--if-exists"), QStringLiteral("--schema-only"),
                QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"), QStringLiteral("--use-list=") + list.fileName(),
                QStringLiteral("--file=-"), file},
            &script)) {
        check.problem = script;
        return check;
    }
    if (const QStringList differences = dumpScriptDifferences(script); !differences.isEmpty())
        check.problem = namedDifferences(differences);
    return check;
}

QString checkSqliteBackup(const QString& file)
{
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly) || !f.read(16).startsWith("SQLite format 3"))
            return QStringLiteral("它不是一个 SQLite 数据库文件");
    }
    QString unreadable;
    const QStringList differences = sqliteBackupDifferences(file, &unreadable);
    if (!unreadable.isEmpty())
        return unreadable;
    int missing = 0;
    for (const QString& d : differences)
        if (d.startsWith(QStringLiteral("缺少表 ")))
            ++missing;
    if (missing > 0 && missing == differences.size() && missing >= std::min<qsizetype>(db::Schema::account().tables().size(), 20))
        return QStringLiteral("其中没有本程序的数据表");
    return differences.isEmpty() ? QString() : namedDifferences(differences);
}

// The private copy of a SQLite backup brought to the page size of the live account set: the
// engine copies pages into an account set in WAL mode only from a file of its page size.
QString preparePageSize(db::Database& db, const QString& copy)
{
    const int pageSize = db.scalar(QStringLiteral("PRAGMA page_size")).toInt();
    sqlite3* handle = nullptr;
    QString words;
    if (sqlite3_open_v2(QFile::encodeName(copy).constData(), &handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        words = QString::fromUtf8(sqlite3_errmsg(handle));
    } else {
        sqlite3_stmt* statement = nullptr;
        int current = 0;
        if (sqlite3_prepare_v2(handle, "PRAGMA page_size", -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW)
            current = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
        // a file in WAL mode keeps its page size through VACUUM
        QByteArray change = "PRAGMA journal_mode=DELETE;";
        if (pageSize > 0 && current != pageSize)
            change += " PRAGMA page_size=" + QByteArray::number(pageSize) + "; VACUUM;";
        if (sqlite3_exec(handle, change.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            words = QString::fromUtf8(sqlite3_errmsg(handle));
    }
    sqlite3_close(handle);
    return words;
}

} // namespace

QString superuserWarning(db::Database& db)
{
    if (db.engine() != Engine::PostgreSQL)
        return {};
    bool superuser = false;
    try {
        superuser = db.scalar(QStringLiteral("SELECT rolsuper FROM pg_roles WHERE rolname = current_user")).toBool();
    } catch (const db::DbError&) {
        return {};
    }
    if (!superuser)
        return {};
    return QStringLiteral("当前账套以数据库超级用户（%1）连接：超级用户不受任何权限限制，账套中的语句可以读写服务器上的文件、"
                          "运行操作系统命令。请为账套建立一个普通角色（CREATE ROLE lumeno LOGIN PASSWORD '…'; "
                          "ALTER DATABASE %2 OWNER TO lumeno;）并以它连接。")
        .arg(db.info().user.isEmpty() ? QStringLiteral("postgres") : db.info().user, db.info().database);
}

QString backupFileName(const ConnectionInfo& info, const QDateTime& stamp)
{
    return baseNameOf(info) + u'-' + stamp.toString(kStampFormat) + u'.' + suffixOf(info);
}

QStringList backupFiles(const QString& folder, const ConnectionInfo& info)
{
    const QRegularExpression name(QStringLiteral("^") + QRegularExpression::escape(baseNameOf(info))
        + QStringLiteral("-\\d{14}\\.") + QRegularExpression::escape(suffixOf(info)) + u'$');
    QStringList files;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files))
        if (name.match(f.fileName()).hasMatch())
            files << f.absoluteFilePath();
    // the stamp sorts as the time it names
    std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) { return a > b; });
    return files;
}

QString postgresTool(const QString& name)
{
    QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty()) {
        // Debian keeps the versioned client programs here; the newest reads the older formats.
        QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        std::sort(versions.begin(), versions.end(), [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
        for (const QString& v : versions) {
            const QString candidate = QStringLiteral("/usr/lib/postgresql/%1/bin/%2").arg(v, name);
            if (QFileInfo(candidate).isExecutable())
                return candidate;
        }
    }
    return found;
}

Outcome backup(db::Database& db, const QString& folder, const QDateTime& stamp)
{
    const ConnectionInfo& info = db.info();
    if (!QFileInfo(folder).isDir())
        return {false, QStringLiteral("备份失败：文件夹“%1”不存在。").arg(QDir::toNativeSeparators(folder)), {}};
    const QString target = QDir(folder).filePath(backupFileName(info, stamp));
    // Written beside the target and put in its place once complete: a failed backup leaves
    // nothing behind, and a backup of the same second replaces the earlier one only when done.
    const QString part = target + QStringLiteral(".part");
    QFile::remove(part);
    if (!createOwnerOnly(part))
        return {false, QStringLiteral("备份失败：无法写入“%1”。").arg(QDir::toNativeSeparators(part)), {}};
    Outcome outcome;
    if (info.engine == Engine::SQLite) {
        QSqlQuery q(db.connection());
        if (!q.prepare(QStringLiteral("VACUUM INTO ?"))) {
            outcome = {false, QStringLiteral("备份失败：") + sqlError(q), {}};
        } else {
            q.addBindValue(part);
            outcome = q.exec() ? Outcome{true, {}, {}} : Outcome{false, QStringLiteral("备份失败：") + sqlError(q), {}};
        }
    } else {
        outcome = runTool(info, QStringLiteral("pg_dump"),
            {QStringLiteral("--format=custom"), QStringLiteral("--no-password"), QStringLiteral("--file=") + part,
                QStringLiteral("--dbname=") + toolConninfo(info)});
        if (!outcome.ok)
            outcome.message = QStringLiteral("备份失败：") + outcome.message;
    }
    if (!outcome.ok) {
        QFile::remove(part);
        return outcome;
    }
    QFile::remove(target);
    if (!QFile::rename(part, target)) {
        QFile::remove(part);
        return {false, QStringLiteral("备份失败：无法写入“%1”。").arg(QDir::toNativeSeparators(target)), {}};
    }
    return {true, QStringLiteral("备份成功！文件备份在") + QDir::toNativeSeparators(target), target};
}

QString checkBackup(const ConnectionInfo& info, const QString& file)
{
    if (!QFileInfo(file).isFile())
        return QStringLiteral("文件“%1”不存在").arg(QDir::toNativeSeparators(file));
    return info.engine == Engine::SQLite ? checkSqliteBackup(file) : checkDump(file).problem;
}

Outcome restore(db::Database& db, const QString& file)
{
    const ConnectionInfo info = db.info();
    auto refused = [](const QString& problem) {
        return Outcome{
            false, QStringLiteral("恢复失败：所选文件不是本程序的帐套备份（%1），当前数据库没有改变。").arg(problem), {}};
    };
    if (!QFileInfo(file).isFile())
        return refused(QStringLiteral("文件“%1”不存在").arg(QDir::toNativeSeparators(file)));
    if (info.engine != Engine::SQLite) {
        const DumpCheck check = checkDump(file);
        if (!check.problem.isEmpty())
            return refused(check.problem);
        // Only the checked entries, made by the account set's own role: no owner or grants of
        // the role that made the dump, nothing the description does not make.
        QTemporaryFile list;
        if (!list.open() || list.write(check.plan.restoreList.toUtf8()) < 0 || !list.flush())
            return {false, QStringLiteral("恢复失败：无法写入临时文件，当前数据库没有改变。"), {}};
        Outcome o = runTool(info, QStringLiteral("pg_restore"),
            {QStringLiteral("--clean"), QStringLiteral("--if-exists"), QStringLiteral("--no-owner"),
                QStringLiteral("--no-privileges"), QStringLiteral("--use-list=") + list.fileName(),
                QStringLiteral("--single-transaction"), QStringLiteral("--no-password"),
                QStringLiteral("--dbname=") + toolConninfo(info), file});
        if (!o.ok)
            return {false, QStringLiteral("恢复失败，当前数据库没有改变：") + o.message, {}};
        // The text search and serial indexes went with their tables: made again from the rows.
        db::TextSearch::install(db);
        numbering::ensureSerialIndexes(db);
        return {true, QStringLiteral("数据库已经成功恢复。"), {}};
    }
    // SQLite: the backup's pages are copied into the live account set by the engine, in one
    // write transaction, so every connection to it (other workstations' included) sees the
    // restored account set and none goes on writing into a file that was moved away. A copy of
    // the replaced account set is kept until the restored one has been checked.
    if (db.inTransaction())
        return {false, QStringLiteral("恢复失败：有尚未结束的事务，请先保存或取消正在编辑的数据，当前数据库没有改变。"), {}};
    // What is checked is what is restored: a private copy, taken first; the chosen file is
    // only read.
    const QString stamp = QDateTime::currentDateTime().toString(kStampFormat);
    const QString privateCopy = info.file + QStringLiteral(".restoring-") + stamp;
    QFile::remove(privateCopy);
    if (!copyOwnerOnly(file, privateCopy))
        return {false, QStringLiteral("恢复失败：无法复制所选文件，当前数据库没有改变。"), {}};
    struct RemoveCopy {
        QString path;
        ~RemoveCopy() { QFile::remove(path); }
    } removeCopy{privateCopy};
    if (const QString problem = checkSqliteBackup(privateCopy); !problem.isEmpty())
        return refused(problem);
    if (const QString words = preparePageSize(db, privateCopy); !words.isEmpty())
        return {false, QStringLiteral("恢复失败：%1，当前数据库没有改变。").arg(words), {}};
    const QString kept = info.file + QStringLiteral(".replaced-") + stamp;
    {
        QFile::remove(kept);
        if (!createOwnerOnly(kept))
            return {false, QStringLiteral("恢复失败：无法保留当前数据库的副本，当前数据库没有改变。"), {}};
        QSqlQuery q(db.connection());
        if (!q.prepare(QStringLiteral("VACUUM INTO ?"))) {
            QFile::remove(kept);
            return {false, QStringLiteral("恢复失败：无法保留当前数据库的副本（%1），当前数据库没有改变。").arg(sqlError(q)), {}};
        }
        q.addBindValue(kept);
        if (!q.exec()) {
            QFile::remove(kept);
            return {false, QStringLiteral("恢复失败：无法保留当前数据库的副本（%1），当前数据库没有改变。").arg(sqlError(q)), {}};
        }
    }
    auto copyInto = [&db](const QString& from) -> QString {
        sqlite3* target = nullptr;
        const QVariant handle = db.connection().driver()->handle();
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
            target = *static_cast<sqlite3* const*>(handle.data());
        if (!target)
            return QStringLiteral("无法取得数据库连接");
        sqlite3* source = nullptr;
        if (sqlite3_open_v2(from.toUtf8().constData(), &source, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            const QString words = QString::fromUtf8(sqlite3_errmsg(source));
            sqlite3_close(source);
            return words;
        }
        QString words;
        sqlite3_backup* copy = sqlite3_backup_init(target, "main", source, "main");
        if (!copy) {
            words = QString::fromUtf8(sqlite3_errmsg(target));
        } else {
            int rc = SQLITE_OK;
            for (int waited = 0; waited < 200; ++waited) { // other workstations may hold the file a moment
                rc = sqlite3_backup_step(copy, -1);
                if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
                    break;
                sqlite3_sleep(50);
            }
            sqlite3_backup_finish(copy);
            if (rc != SQLITE_DONE)
                words = rc == SQLITE_BUSY || rc == SQLITE_LOCKED ? QStringLiteral("数据库正被其他工作站使用，请稍后再试")
                                                                 : QString::fromUtf8(sqlite3_errstr(rc));
        }
        sqlite3_close(source);
        return words;
    };
    if (const QString words = copyInto(privateCopy); !words.isEmpty()) {
        QFile::remove(kept);
        return {false, QStringLiteral("恢复失败：%1，当前数据库没有改变。").arg(words), {}};
    }
    // The restored account set must hold up as one before the copy of the replaced one goes.
    QString problem;
    try {
        if (!db::AccountSet::check(db, db::Schema::account()).isEmpty())
            problem = QStringLiteral("结构与本程序的帐套不符");
        else // the backup's copy may have renumbered rows, or come from a version without them
            db::TextSearch::rebuild(db);
    } catch (const db::DbError& e) {
        problem = e.message();
    }
    if (!problem.isEmpty()) {
        const QString words = copyInto(kept);
        if (words.isEmpty())
            QFile::remove(kept);
        return {false,
            words.isEmpty() ? QStringLiteral("恢复失败：恢复的数据库不可用（%1），已换回原来的数据库。").arg(problem)
                            : QStringLiteral("恢复失败：恢复的数据库不可用（%1），原来的数据库保存在“%2”。").arg(problem, kept),
            {}};
    }
    QFile::remove(kept);
    return {true, QStringLiteral("数据库已经成功恢复。"), {}};
}

Outcome compact(db::Database& db)
{
    if (db.inTransaction())
        return {false, QStringLiteral("压缩数据库出错：有尚未结束的事务，请先保存或取消正在编辑的数据。"), {}};
    if (db.info().engine == Engine::SQLite) {
        QSqlQuery q(db.connection());
        if (!q.exec(QStringLiteral("VACUUM")))
            return {false, QStringLiteral("压缩数据库出错：") + sqlError(q), {}};
        // VACUUM may renumber the rows of a table without an identity, which the text indexes
        // refer to; and a damaged index is repaired by filling it again from its table.
        try {
            db::TextSearch::rebuild(db);
        } catch (const db::DbError& e) {
            return {false, QStringLiteral("压缩完成，但查询索引无法重建：") + e.message(), {}};
        }
        QStringList problems;
        if (!q.exec(QStringLiteral("PRAGMA integrity_check")))
            return {false, QStringLiteral("压缩完成，但完整性检查无法进行：") + sqlError(q), {}};
        while (q.next())
            if (q.value(0).toString() != u"ok")
                problems << q.value(0).toString();
        if (!problems.isEmpty())
            return {false, QStringLiteral("压缩完成，但完整性检查发现问题：\n") + problems.mid(0, 20).join(u'\n'), {}};
        return {true, QStringLiteral("数据库压缩成功！完整性检查通过。"), {}};
    }
    QSqlQuery q(db.connection());
    if (!q.exec(QStringLiteral("VACUUM ANALYZE")))
        return {false, QStringLiteral("压缩数据库出错：") + sqlError(q), {}};
    return {true, QStringLiteral("数据库压缩成功！（VACUUM ANALYZE 已完成）"), {}};
}

QList<ClearAction> clearActions(db::Database& db)
{
    db::Query q(db, QStringLiteral("SELECT CdID, CdAction, CdF_Flag, CdSQL FROM DicClearData ORDER BY CdID"));
    q.exec();
    QList<ClearAction> actions;
    while (q.next())
        actions << ClearAction{q.value(0), q.value(1).toString(), q.value(2).toBool(), q.value(3).toString()};
    return actions;
}

ClearResult clearData(db::Database& db, const QList<ClearAction>& actions)
{
    ClearResult result;
    QString running;
    try {
        db::Transaction transaction(db);
        for (const ClearAction& a : actions) {
            running = a.caption;
            // The account set's own clearing statements: running them is what this window is for.
            const int rows = db.exec(a.statement);
            result.removed << qMakePair(a.caption, rows);
        }
        transaction.commit();
    } catch (const db::DbError& e) {
        result.removed.clear();
        result.message = QStringLiteral("清除失败：“%1”没有完成（%2），所有数据均未清除。").arg(running, e.message());
        return result;
    }
    result.ok = true;
    QStringList lines;
    for (const auto& [caption, rows] : std::as_const(result.removed))
        lines << QStringLiteral("已经%1（%2 行）").arg(caption).arg(rows);
    lines << QStringLiteral("您选择的数据已经被清除，请重新启动系统。");
    result.message = lines.join(u'\n');
    return result;
}

} // namespace lumeno::maintenance
