#include "kernel/numbering/BillNumbering.h"

#include "kernel/config/ConfigStore.h"
#include "kernel/config/Lookups.h"
#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Query.h"
#include "kernel/db/SqlDialect.h"

#include <algorithm>

namespace lumeno::numbering {

using db::Database;
using db::DbError;
using db::Query;

namespace {

constexpr int kDefaultGoodsCodeLength = 5;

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
// second prefix); a number whose tail is not an integer counts as 0.
qint64 highestSerial(Database& db, const TkxRecNo& rule, const QString& origin, bool containingPrefix2)
{
    // Names read from DicBill reach the statement only as the description spells them.
    const QString table = config::schemaTable(db, rule.BillTableName, origin);
    const QString field = config::schemaColumn(db, table, rule.BillRecNoField, origin);
    QString sql = QStringLiteral("SELECT ") + field + QStringLiteral(" FROM ") + table;
    QVariantList values;
    if (containingPrefix2) {
        sql += QStringLiteral(" WHERE ") + db.dialect().likeCondition(field);
        values << db::SqlDialect::containsPattern(rule.BillPrefix2);
    } else {
        sql += QStringLiteral(" WHERE ") + field + QStringLiteral(" IS NOT NULL");
    }
    Query q(db, sql);
    q.setForwardOnly(true);
    q.bindAll(values).exec();
    qint64 highest = 0;
    while (q.next())
        highest = std::max(highest, BillSerial(text(q.value(0))));
    return highest;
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
    const QString tail = number.mid(number.lastIndexOf(u'-') + 1);
    bool converted = false;
    const qint64 serial = tail.toLongLong(&converted, 10);
    if (ok)
        *ok = converted;
    return converted ? serial : 0;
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
