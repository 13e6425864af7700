#include "kernel/numbering/BillNumbering.h"

#include "kernel/config/ConfigStore.h"
#include "kernel/config/Lookups.h"
#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Query.h"
#include "kernel/db/SqlDialect.h"

#include <QSet>
#include <QStringList>

namespace lumeno::numbering {

using db::Database;
using db::DbError;
using db::Query;

namespace {

constexpr int kDefaultGoodsCodeLength = 5;
// Serials of more digits (leading zeros aside) would not fit a 64-bit integer on every engine.
constexpr int kMaxSerialDigits = 18;

QString text(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

// Reads the rule into `rule` (all fields but the bill date); false, with the fields empty and
// zero, when DicBill has no such rule.
bool readRule(Database& db, TkxRecNo& rule, const QString& where, const QVariant& value)
{
    Query q(db,
        QStringLiteral("SELECT BillCaption, BillPrefix1, BillPrefix2, BillDigital, BillDateLenght, BillNumLenght,"
                       " BillTableName, BillRecNoField FROM DicBill WHERE ")
            + where + QStringLiteral(" ORDER BY BillID") + db.dialect().limit(1));
    q.setForwardOnly(true);
    q.bind(value).exec();
    const QDate billDate = rule.BillDate;
    rule = TkxRecNo{};
    rule.BillDate = billDate;
    if (!q.next())
        return false;
    rule.BillCaption = text(q.value(0));
    rule.BillPrefix1 = text(q.value(1));
    rule.BillPrefix2 = text(q.value(2));
    rule.BillDigital = q.value(3).toInt();
    rule.BillDateLenght = q.value(4).toInt();
    rule.BillNumLenght = q.value(5).toInt();
    rule.BillTableName = text(q.value(6));
    rule.BillRecNoField = text(q.value(7));
    return true;
}

// The highest serial among the rule's numbers (all of the table's, or those that contain the
// second prefix). The index on the serial expression hands the numbers over from the highest
// serial down, so the first one that matches is the answer; without the index the same
// statement is still right, only slower.
qint64 highestSerial(Database& db, const TkxRecNo& rule, const QString& origin, bool containingPrefix2)
{
    // Names read from DicBill reach the statement only as the description spells them.
    const QString table = config::schemaTable(db, rule.BillTableName, origin);
    const QString field = config::schemaColumn(db, table, rule.BillRecNoField, origin);
    if (!db.inTransaction())
        ensureSerialIndex(db, table, field);
    QString sql = QStringLiteral("SELECT ") + field + QStringLiteral(" FROM ") + table;
    QVariantList values;
    if (containingPrefix2) {
        sql += QStringLiteral(" WHERE ") + db.dialect().likeCondition(field);
        values << db::SqlDialect::containsPattern(rule.BillPrefix2);
    } else {
        sql += QStringLiteral(" WHERE ") + field + QStringLiteral(" IS NOT NULL");
    }
    sql += QStringLiteral(" ORDER BY ") + serialExpression(db.engine(), field) + QStringLiteral(" DESC") + db.dialect().limit(1);
    Query q(db, sql);
    q.setForwardOnly(true);
    q.bindAll(values).exec();
    return q.next() ? BillSerial(text(q.value(0))) : 0;
}

bool isSerialDigits(QStringView tail)
{
    if (tail.isEmpty())
        return false;
    for (QChar ch : tail)
        if (ch < u'0' || ch > u'9')
            return false;
    return true;
}

QString padded(qint64 value, int digits)
{
    const QString s = QString::number(value);
    if (digits <= s.size())
        return s;
    return QString(digits - s.size(), u'0') + s;
}

} // namespace

QString BillDatePart(int kind, const QDate& date)
{
    static const char* const formats[] = {"yyyy-MM-dd", "yyyyMMdd", "yy-MM-dd", "yyMMdd", "yyyy-MM", "yyyyMM", "yy-MM", "yyMM"};
    if (kind < 1 || kind > 8 || !date.isValid())
        return {};
    return date.toString(QLatin1String(formats[kind - 1]));
}

qint64 BillSerial(const QString& number, bool* ok)
{
    // The same rule as serialExpression: the two must agree on every text, or the draw that
    // the index serves would stop at another number than the highest.
    QStringView tail = QStringView(number).mid(number.lastIndexOf(u'-') + 1);
    while (!tail.isEmpty() && tail.front() == u' ')
        tail = tail.mid(1);
    while (!tail.isEmpty() && tail.back() == u' ')
        tail.chop(1);
    QStringView significant = tail;
    while (!significant.isEmpty() && significant.front() == u'0')
        significant = significant.mid(1);
    const bool converted = isSerialDigits(tail) && significant.size() <= kMaxSerialDigits;
    if (ok)
        *ok = converted;
    return converted ? significant.toLongLong() : 0;
}

QString serialExpression(db::Engine engine, const QString& field)
{
    if (engine == db::Engine::PostgreSQL) {
        const QString tail = QStringLiteral("btrim(substring(%1 from '[^-]*$'), ' ')").arg(field);
        return QStringLiteral("(CASE WHEN %1 ~ '^[0-9]+$' AND length(ltrim(%1, '0')) <= %2 THEN CAST(%1 AS bigint) ELSE 0 END)")
            .arg(tail)
            .arg(kMaxSerialDigits);
    }
    // rtrim() with every character of the text but "-" cuts the text back to its last "-".
    const QString tail = QStringLiteral("trim(substr(%1, length(rtrim(%1, replace(%1, '-', ''))) + 1))").arg(field);
    return QStringLiteral("(CASE WHEN %1 <> '' AND %1 NOT GLOB '*[^0-9]*' AND length(ltrim(%1, '0')) <= %2"
                          " THEN CAST(%1 AS INTEGER) ELSE 0 END)")
        .arg(tail)
        .arg(kMaxSerialDigits);
}

QString serialIndexName(const QString& table, const QString& field)
{
    return QStringLiteral("ix_") + table + u'_' + field + QStringLiteral("_serial");
}

namespace {

bool ensureSerialIndex(Database& db, const QString& table, const QString& field, const QSet<QString>* present)
{
    const QString name = serialIndexName(table, field);
    if (present ? present->contains(name.toLower()) : db.hasIndex(name))
        return false;
    try {
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS ") + name + QStringLiteral(" ON ") + table + QStringLiteral(" (")
            + serialExpression(db.engine(), field) + u')');
    } catch (const DbError& e) {
        // Another workstation may be creating it, or this login may not own the table: the
        // draw stays right without it.
        qWarning("cannot create the index %s: %s", qPrintable(name), qPrintable(e.message()));
        return false;
    }
    return true;
}

} // namespace

bool ensureSerialIndex(Database& db, const QString& table, const QString& field)
{
    return ensureSerialIndex(db, table, field, nullptr);
}

QStringList ensureSerialIndexes(Database& db)
{
    QList<QPair<QString, QString>> pairs;
    {
        Query q(db, QStringLiteral("SELECT DISTINCT BillTableName, BillRecNoField FROM DicBill"));
        q.setForwardOnly(true);
        q.exec();
        while (q.next())
            pairs.append({text(q.value(0)), text(q.value(1))});
    }
    // the catalogue read once for every rule
    QSet<QString> present;
    for (const QString& name : db.indexNames())
        present.insert(name.toLower());
    QStringList created;
    for (const auto& [tableName, fieldName] : std::as_const(pairs)) {
        try {
            const QString table = config::schemaTable(db, tableName, QStringLiteral("numbering rules (DicBill)"));
            const QString field = config::schemaColumn(db, table, fieldName, QStringLiteral("numbering rules (DicBill)"));
            if (ensureSerialIndex(db, table, field, &present)) {
                created << serialIndexName(table, field);
                present.insert(created.last().toLower());
            }
        } catch (const DbError& e) {
            qWarning("%s", qPrintable(e.message())); // the draw of that rule reports it
        }
    }
    return created;
}

QString ComposeBillNo(const TkxRecNo& rule, qint64 highest)
{
    QString prefix = rule.BillPrefix1;
    if (prefix.isEmpty())
        prefix = rule.BillPrefix2;
    else if (!rule.BillPrefix2.isEmpty())
        prefix += u'-' + rule.BillPrefix2;
    const QString datePart = BillDatePart(rule.BillDateLenght, rule.BillDate);
    const QString serial = padded(highest + 1, rule.BillNumLenght);
    if (datePart.isEmpty())
        return prefix + u'-' + serial;
    return prefix + u'-' + datePart + u'-' + serial;
}

QString MakeBillNo(Database& db, TkxRecNo& rule, const QString& tableName, const QDate& billDate)
{
    rule.BillDate = billDate;
    const bool found = readRule(db, rule, QStringLiteral("BillTableName = ?"), tableName);
    const qint64 highest
        = found ? highestSerial(db, rule, QStringLiteral("numbering rule for %1 (DicBill)").arg(tableName), false) : 0;
    return ComposeBillNo(rule, highest);
}

QString MakeBillNoByID(Database& db, TkxRecNo& rule, int billId, const QDate& billDate)
{
    rule.BillDate = billDate;
    const bool found = readRule(db, rule, QStringLiteral("BillID = ?"), billId);
    const qint64 highest = found ? highestSerial(db, rule, QStringLiteral("numbering rule %1 (DicBill)").arg(billId), true) : 0;
    return ComposeBillNo(rule, highest);
}

void lockNumbers(Database& db, const QString& tableName)
{
    if (db.engine() != db::Engine::PostgreSQL)
        return;
    if (!db.inTransaction())
        throw DbError(QStringLiteral("the numbers of %1 are locked only inside a transaction").arg(tableName));
    db.scalar(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(?))"),
        QVariantList{QString(QStringLiteral("numbers.") + tableName.toLower())});
}

QString MakeGoodsCode(Database& db, const QString& prefix, const QString& tableName, const QString& codeField)
{
    const QString table = config::schemaTable(db, tableName);
    const QString field = config::schemaColumn(db, table, codeField);
    const QString idField = config::schemaColumn(db, table, QStringLiteral("GoodsID"));

    int n = config::GetConfigInt(db, QLatin1String(config::codes::kGoodsCodeLength));
    if (n <= 0) // a missing setting reads 0; a serial of no digits could never advance
        n = kDefaultGoodsCodeLength;

    // The prefix matches literally; each "_" stands for one character of the serial.
    const QString pattern = db::SqlDialect::escapeLike(prefix) + QString(n, u'_');
    const QVariant id = db.scalar(QStringLiteral("SELECT max(") + idField + QStringLiteral(") FROM ") + table
            + QStringLiteral(" WHERE ") + db.dialect().likeCondition(field),
        {pattern});
    if (id.isNull())
        return prefix + QString(n - 1, u'0') + u'1';

    const QString code = text(db.scalar(QStringLiteral("SELECT ") + field + QStringLiteral(" FROM ") + table
            + QStringLiteral(" WHERE ") + idField + QStringLiteral(" = ?"),
        {id}));
    bool ok = false;
    const qint64 serial = code.right(n).toLongLong(&ok, 10);
    if (!ok)
        throw DbError(QStringLiteral("the goods code %1 does not end in a number of %2 digits").arg(code).arg(n));
    return prefix + padded(serial + 1, n);
}

} // namespace lumeno::numbering
