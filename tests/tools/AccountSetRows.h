#pragma once
// Rows for every table of an account set that carry each kind of value to its edge, and the
// comparison of two account sets row by row as the program reads them.

#include "kernel/db/Database.h"
#include "kernel/db/Query.h"
#include "kernel/db/Schema.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QVariantMap>

namespace lumeno::test {

// Every byte value, NUL and 0xFF included, as a picture column would hold them.
inline QByteArray everyByte(int n)
{
    QByteArray bytes;
    for (int i = 0; i < 256 * 3; ++i)
        bytes.append(char((i + n) % 256));
    return bytes;
}

// A row of `table` with a value in every column (row `n` differs from the others in every
// value, so unique columns stay unique); with `nulls`, every column that may be empty is NULL.
// `identity` > 0 is given as the identity; else the table draws one.
inline QVariantMap edgeRow(const db::Table& table, int n, bool nulls, int identity = 0)
{
    using db::ColumnType;
    QVariantMap row;
    for (const db::Column& c : table.columns) {
        if (c.type == ColumnType::Id) {
            if (identity > 0)
                row.insert(c.name, identity);
            continue;
        }
        if (nulls && !c.notNull && !c.key)
            continue;
        QVariant v;
        switch (c.type) {
        case ColumnType::Id:
            break;
        case ColumnType::Int:
            v = -7 - n;
            break;
        case ColumnType::BigInt:
            v = qlonglong(9007199254740993LL) + n; // past a double's exact integers
            break;
        case ColumnType::Number:
            v = 1234.5678 + n / 100.0 * -3.01;
            break;
        case ColumnType::Float:
            v = 0.1 * n + 0.2; // 0.30000000000000004 for the first
            break;
        case ColumnType::Text:
            v = QStringLiteral("R%1 甲'乙\"丙\\ %_ 😀").arg(n);
            break;
        case ColumnType::Memo:
            v = QStringLiteral("第%1行\n第二行\t'引号' \\ ␀ 😀").arg(n);
            break;
        case ColumnType::Bool:
            v = n % 2 == 1;
            break;
        case ColumnType::Date:
            v = QDate(2024, 2, 28).addDays(n);
            break;
        case ColumnType::DateTime:
            v = QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58)).addSecs(n);
            break;
        case ColumnType::Blob:
            v = everyByte(n);
            break;
        }
        row.insert(c.name, v);
    }
    return row;
}

// A value as the program reads it, written out so that equal reads give equal text.
inline QString cellText(const db::Database& db, const QVariant& raw, db::ColumnType type)
{
    using db::ColumnType;
    if (raw.isNull())
        return QStringLiteral("NULL");
    const QVariant v = db.dialect().fromDb(raw, type);
    switch (type) {
    case ColumnType::Id:
    case ColumnType::Int:
    case ColumnType::BigInt:
        return QStringLiteral("i:") + QString::number(v.toLongLong());
    case ColumnType::Number:
    case ColumnType::Float:
        return QStringLiteral("n:") + QString::number(v.toDouble(), 'g', 17);
    case ColumnType::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case ColumnType::Date:
        return QStringLiteral("d:") + v.toDate().toString(Qt::ISODate);
    case ColumnType::DateTime:
        return QStringLiteral("t:") + v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    case ColumnType::Blob:
        return QStringLiteral("x:") + QString::fromLatin1(v.toByteArray().toHex());
    case ColumnType::Text:
    case ColumnType::Memo:
        return QStringLiteral("s:") + v.toString();
    }
    return v.toString();
}

// Every row of a table, each as the text of its described columns, sorted.
inline QStringList tableRows(db::Database& db, const db::Table& table)
{
    db::Query q(
        db, QStringLiteral("SELECT ") + table.columnNames().join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + table.name);
    q.setForwardOnly(true);
    q.exec();
    QStringList rows;
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < table.columns.size(); ++i)
            cells << table.columns[i].name + u'=' + cellText(db, q.raw().value(i), table.columns[i].type);
        rows << cells.join(QStringLiteral(" | "));
    }
    rows.sort();
    return rows;
}

// The first difference between two account sets, table by table and row by row; empty when
// every described table holds the same rows.
inline QString firstDifference(db::Database& a, db::Database& b)
{
    for (const db::Table& t : db::Schema::account().tables()) {
        const QStringList left = tableRows(a, t), right = tableRows(b, t);
        if (left.size() != right.size())
            return QStringLiteral("%1: %2 rows against %3").arg(t.name).arg(left.size()).arg(right.size());
        for (int i = 0; i < left.size(); ++i)
            if (left[i] != right[i])
                return QStringLiteral("%1, row %2:\n  %3\n  %4").arg(t.name).arg(i).arg(left[i], right[i]);
    }
    return {};
}

} // namespace lumeno::test
