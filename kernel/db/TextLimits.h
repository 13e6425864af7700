#pragma once
// How long a text an indexed column takes. A PostgreSQL btree entry holds at most about 2,700
// bytes, and a longer name or code is refused by the server in its own words; SQLite has no
// such limit, so an account set written there could not move to a server. One rule for both
// engines: a `text` column that is a key, unique or part of an index holds at most
// kIndexedTextChars characters (four bytes each at worst, three such columns in one index
// still fit). Memos and unindexed texts take any length.

#include "kernel/db/Schema.h"

#include <QString>
#include <QVariant>

namespace lumeno::db {

inline constexpr int kIndexedTextChars = 255;

inline bool isIndexedText(const Table& table, const Column& column)
{
    if (column.type != ColumnType::Text)
        return false;
    if (column.key || column.unique)
        return true;
    for (const Index& index : table.indexes)
        if (index.columns.contains(column.name, Qt::CaseInsensitive))
            return true;
    return false;
}

// The column as a user knows it: its caption in the description (without a note in brackets),
// else its name.
inline QString fieldCaption(const Column& column)
{
    QString caption = column.caption;
    if (const qsizetype bracket = caption.indexOf(QLatin1String(" (")); bracket > 0)
        caption.truncate(bracket);
    caption = caption.trimmed();
    return caption.isEmpty() ? column.name : caption;
}

// Why `value` cannot be stored in the column; empty when it can.
inline QString textTooLong(const Table& table, const Column& column, const QVariant& value)
{
    // the cheap tests first: this runs for every field of every row written
    if (value.isNull() || column.type != ColumnType::Text)
        return {};
    const QString text = value.toString();
    if (text.size() <= kIndexedTextChars || !isIndexedText(table, column))
        return {};
    qsizetype length = 0; // characters, as the user counts them (an emoji is one)
    for (const char32_t c : text.toUcs4())
        length += c != 0; // a NUL is dropped when stored
    if (length <= kIndexedTextChars)
        return {};
    return QStringLiteral("“%1”最多可以输入 %2 个字符，现在有 %3 个，请缩短后再保存。")
        .arg(fieldCaption(column))
        .arg(kIndexedTextChars)
        .arg(length);
}

} // namespace lumeno::db
