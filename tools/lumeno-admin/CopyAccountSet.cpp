#include "tools/lumeno-admin/CopyAccountSet.h"

#include "kernel/db/AccountSet.h"
#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Query.h"
#include "kernel/db/Schema.h"
#include "kernel/db/SqlDialect.h"
#include "kernel/db/TextSearch.h"
#include "kernel/numbering/BillNumbering.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSet>

#include <algorithm>
#include <map>
#include <memory>

namespace lumeno::admin {

using namespace lumeno::db;

namespace {

// A statement takes at most this many values, and a batch at most this many bytes of them
// (pictures): the server's limit on parameters is 65535, and a batch is held in memory.
constexpr int kValuesPerStatement = 20000;
constexpr int kRowsPerStatement = 100;
constexpr qint64 kBytesPerStatement = 8 * 1024 * 1024;

// The first few lines of a list, and how many more there are.
QString listed(const QStringList& lines, int shown = 8)
{
    QStringList out = lines.mid(0, shown);
    if (lines.size() > shown)
        out << QStringLiteral("and %1 more").arg(lines.size() - shown);
    return out.join(QStringLiteral("; "));
}

bool integral(ColumnType type)
{
    return type == ColumnType::Id || type == ColumnType::Int || type == ColumnType::BigInt;
}

// A value as the SQLite file holds it, in the form the server's column takes: what the program
// reads from the file is what it reads from the server afterwards. A text in a column of numbers
// or dates that says no number or date is handed on as text, for the server to refuse; an empty
// one is nothing (the program shows it as empty).
QVariant carried(const QVariant& raw, const Column& column)
{
    if (raw.isNull())
        return {};
    const bool text = raw.typeId() == QMetaType::QString || raw.typeId() == QMetaType::QByteArray;
    switch (column.type) {
    case ColumnType::Id:
    case ColumnType::Int:
    case ColumnType::BigInt:
    case ColumnType::Number:
    case ColumnType::Float: {
        if (!text)
            return raw; // an integer or a double as stored
        const QString written = raw.toString().trimmed();
        if (written.isEmpty())
            return {};
        bool ok = false;
        if (integral(column.type)) {
            const qlonglong n = written.toLongLong(&ok);
            return ok ? QVariant(n) : QVariant(written);
        }
        const double d = written.toDouble(&ok);
        return ok ? QVariant(d) : QVariant(written);
    }
    case ColumnType::Bool:
        return SqlDialect::of(Engine::SQLite).fromDb(raw, ColumnType::Bool);
    case ColumnType::Date:
    case ColumnType::DateTime: {
        if (text && raw.toString().trimmed().isEmpty())
            return {};
        const QVariant read = SqlDialect::of(Engine::SQLite).fromDb(raw, column.type);
        const bool valid = column.type == ColumnType::Date ? read.toDate().isValid() : read.toDateTime().isValid();
        return valid ? read : QVariant(raw.toString());
    }
    case ColumnType::Blob:
        return raw.typeId() == QMetaType::QString ? QVariant(raw.toString().toUtf8()) : QVariant(raw.toByteArray());
    case ColumnType::Text:
    case ColumnType::Memo:
        return raw.typeId() == QMetaType::QByteArray ? QVariant(QString::fromUtf8(raw.toByteArray())) : QVariant(raw.toString());
    }
    return raw;
}

qint64 sizeOf(const QVariant& v)
{
    if (v.typeId() == QMetaType::QByteArray)
        return 2 * v.toByteArray().size() + 8; // travels as hex text
    if (v.typeId() == QMetaType::QString)
        return 2 * v.toString().size() + 8;
    return 8;
}

// One table of the description as far as the source holds it: the described columns the file
// has (an account set of an earlier version may lack some; they keep their defaults).
struct TablePlan {
    const Table* table = nullptr;
    bool inSource = false;
    QList<const Column*> columns;
    qint64 sourceRows = 0;
    qint64 copied = 0;
};

QString insertStatement(const TablePlan& plan, int rows)
{
    QStringList names;
    for (const Column* c : plan.columns)
        names << c->name;
    const QString row = u'(' + QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", ")) + u')';
    return QStringLiteral("INSERT INTO ") + plan.table->name + QStringLiteral(" (") + names.join(QStringLiteral(", "))
        + QStringLiteral(") VALUES ") + QStringList(rows, row).join(QStringLiteral(", "));
}

// The insert statements of the table being copied, by rows per statement: each is prepared
// once. They outlive the transaction, so that a failed copy lets them go after its rollback
// (the server takes nothing more inside an aborted transaction).
using Statements = std::map<int, std::unique_ptr<Query>>;

// Copies one table's rows in batches of multi-row inserts.
void copyRows(Database& source, Database& target, TablePlan& plan, Statements& statements)
{
    statements.clear();
    const Table& t = *plan.table;
    QStringList names;
    for (const Column* c : std::as_const(plan.columns))
        names << c->name;
    QString select = QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + t.name;
    if (const QStringList keys = t.keyColumns(); !keys.isEmpty())
        select += QStringLiteral(" ORDER BY ") + keys.join(QStringLiteral(", "));
    Query read(source, select);
    read.setForwardOnly(true);
    read.exec();
    QSqlQuery& rows = read.raw();

    const int width = int(plan.columns.size());
    const int perStatement = std::clamp(kValuesPerStatement / std::max(1, width), 1, kRowsPerStatement);
    QVariantList pending;
    pending.reserve(perStatement * width);
    int pendingRows = 0;
    qint64 pendingBytes = 0;
    auto flush = [&] {
        if (pendingRows == 0)
            return;
        std::unique_ptr<Query>& insert = statements[pendingRows];
        if (!insert)
            insert = std::make_unique<Query>(target, insertStatement(plan, pendingRows));
        try {
            insert->bindAll(pending).exec();
        } catch (const DbError& e) {
            throw DbError(QStringLiteral("copying %1, rows %2-%3: %4")
                              .arg(t.name)
                              .arg(plan.copied + 1)
                              .arg(plan.copied + pendingRows)
                              .arg(e.message()));
        }
        plan.copied += pendingRows;
        pending.clear();
        pendingRows = 0;
        pendingBytes = 0;
    };
    while (rows.next()) {
        for (int i = 0; i < width; ++i) {
            pending << carried(rows.value(i), *plan.columns[i]);
            pendingBytes += sizeOf(pending.last());
        }
        ++pendingRows;
        if (pendingRows == perStatement || pendingBytes >= kBytesPerStatement)
            flush();
    }
    flush();
}

} // namespace

CopyOutcome copyAccountSet(Database& source, Database& target, const std::function<void(const QString&)>& progress,
    const std::function<void(const QString&)>& warning)
{
    if (source.engine() != Engine::SQLite || target.engine() != Engine::PostgreSQL)
        throw DbError(QStringLiteral("an account set is copied from a SQLite file into a PostgreSQL database"));
    const Schema& schema = Schema::account();
    QElapsedTimer clock;
    clock.start();
    CopyOutcome outcome;

    if (AccountSet::existingTables(source, schema).isEmpty())
        throw DbError(QStringLiteral("%1 is not an account set (none of its tables exist)").arg(source.info().displayPath()));
    // What the file holds beyond the description stays behind; what it lacks is left empty.
    for (const QString& d : AccountSet::check(source, schema)) {
        if (d.startsWith(QLatin1String("extra ")))
            warning(QStringLiteral("not copied, no part of the account set: %1").arg(d.mid(6)));
        else if (d.startsWith(QLatin1String("missing table ")) || d.startsWith(QLatin1String("missing column ")))
            warning(QStringLiteral("not in the source (an account set of an earlier version), left empty: %1").arg(d.mid(8)));
    }

    // The file's write lock for the whole copy: its rows are read as of one moment, and no
    // workstation stores anything into it meanwhile that the server would not get.
    Statements statements;
    Transaction reading(source);
    Transaction tx(target);

    if (AccountSet::isEmpty(target)) {
        // the tables now, their indexes once the rows are in (built once, not kept up row by row)
        for (const Table& t : schema.tables())
            target.exec(target.dialect().createTable(t));
        outcome.laidOut = true;
    } else {
        if (const QStringList differences = AccountSet::check(target, schema); !differences.isEmpty())
            throw DbError(QStringLiteral("%1 is not an empty account set (%2): copy into an empty database")
                              .arg(target.info().displayPath(), listed(differences)));
        QStringList holding;
        for (const Table& t : schema.tables())
            if (const qint64 n = target.scalar(QStringLiteral("SELECT count(*) FROM ") + t.name).toLongLong(); n > 0)
                holding << QStringLiteral("%1 %2 rows").arg(t.name).arg(n);
        if (!holding.isEmpty())
            throw DbError(QStringLiteral("%1 holds data (%2): copy into an empty database")
                              .arg(target.info().displayPath(), listed(holding)));
    }

    QList<TablePlan> plans;
    QSet<QString> sourceTables;
    for (const QString& name : AccountSet::existingTables(source, schema))
        sourceTables.insert(name.toLower());
    for (const Table& t : schema.tables()) {
        TablePlan plan;
        plan.table = &t;
        plan.inSource = sourceTables.contains(t.name.toLower());
        if (plan.inSource) {
            QSet<QString> present;
            for (const QString& c : source.columnNames(t.name))
                present.insert(c.toLower());
            for (const Column& c : t.columns)
                if (present.contains(c.name.toLower()))
                    plan.columns << &c;
            plan.sourceRows = source.scalar(QStringLiteral("SELECT count(*) FROM ") + t.name).toLongLong();
        }
        plans << plan;
    }

    for (TablePlan& plan : plans) {
        QElapsedTimer tableClock;
        tableClock.start();
        if (plan.inSource && !plan.columns.isEmpty())
            copyRows(source, target, plan, statements);
        outcome.rows += plan.copied;
        ++outcome.tables;
        progress(QStringLiteral("%1 %2 rows  %3 s")
                     .arg(plan.table->name, -24)
                     .arg(plan.copied, 9)
                     .arg(tableClock.elapsed() / 1000.0, 0, 'f', 2));
    }

    if (outcome.laidOut)
        for (const Table& t : schema.tables())
            for (const QString& statement : target.dialect().createIndexes(t))
                target.exec(statement);

    // The text indexes of the searches, built over the rows now there (the extension first,
    // when the role may create it).
    outcome.searchIndexed = TextSearch::install(target) == TextSearch::State::Indexed;
    if (!outcome.searchIndexed)
        warning(QStringLiteral("the server did not let the text search indexes be made (the pg_trgm extension): searches run "
                               "without them until a superuser runs CREATE EXTENSION pg_trgm; in this database and the "
                               "program is logged in to again"));

    // The copy must agree with its source table by table, and with the description.
    QStringList differences = AccountSet::check(target, schema);
    for (const TablePlan& plan : std::as_const(plans)) {
        const qint64 there = target.scalar(QStringLiteral("SELECT count(*) FROM ") + plan.table->name).toLongLong();
        if (there != plan.sourceRows || plan.copied != plan.sourceRows)
            differences << QStringLiteral("%1: %2 rows in the source, %3 copied, %4 in the target")
                               .arg(plan.table->name)
                               .arg(plan.sourceRows)
                               .arg(plan.copied)
                               .arg(there);
    }
    if (!differences.isEmpty())
        throw DbError(QStringLiteral("the copy does not agree with its source: %1").arg(listed(differences, 20)));

    // New rows take identities past the copied ones.
    for (const Table& t : schema.tables())
        if (const QString statement = target.dialect().resetIdentity(t); !statement.isEmpty())
            target.scalar(statement);
    statements.clear();
    tx.commit();

    // The indexes the drawing of document numbers walks (the login would make them otherwise);
    // outside the transaction, as they must be.
    numbering::ensureSerialIndexes(target);
    outcome.seconds = clock.elapsed() / 1000.0;
    return outcome;
}

} // namespace lumeno::admin
