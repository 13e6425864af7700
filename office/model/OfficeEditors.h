/*
 * Inline helpers that turn plain C strings into the forms::EditorSpec, BaseDataItem and
 * QStringList values the register builders need. Column names and formats are read as Latin-1, and
 * captions and list types as UTF-8.
 */
#pragma once
// Short ways to write the editors of the office registers.

#include "kernel/forms/RegisterDescriptor.h"

namespace lumeno::office::detail {

using K = forms::EditorSpec;

inline forms::EditorSpec editor(const char* column, const char* caption, K::Kind kind = K::Text, K::List list = K::NoList,
    const char* listType = "", bool plus = false, const char* format = "")
{
    return forms::EditorSpec{QString::fromLatin1(column), QString::fromUtf8(caption), kind, list, QString::fromUtf8(listType),
        plus, QString::fromLatin1(format)};
}

inline forms::EditorSpec other(const char* column, const char* caption, const char* type)
{
    // Gives a combo filled from the OtherWithKeys list of the given type.
    return editor(column, caption, K::Combo, K::OtherWithKeys, type);
}

inline forms::EditorSpec number(const char* column, const char* caption, const char* format)
{
    return editor(column, caption, K::Number, K::NoList, "", false, format);
}

inline forms::BaseDataItem base(const char* caption, const char* code, const char* type, const char* title)
{
    // The fifth field is always an empty QString.
    return forms::BaseDataItem{
        QString::fromUtf8(caption), QString::fromLatin1(code), QString::fromUtf8(type), QString::fromUtf8(title), QString()};
}

inline QStringList columns(std::initializer_list<const char*> names)
{
    QStringList list;
    for (const char* n : names)
        list << QString::fromLatin1(n);
    return list;
}

// The five standard editors with the register's captions.
inline QList<forms::EditorSpec> standardEditors(
    const QString& prefix, const char* codeCaption, const char* dateCaption = "单据日期：")
{
    // Returns a QByteArray. constData() points into that temporary, which lives until editor has
    // copied the text. The prefix "Sp" gives SpCode, SpDate, SpMaker, SpAuditor and SpAuditDate.
    auto col = [&](const char* suffix) { return (prefix + QLatin1String(suffix)).toLatin1(); };
    return {editor(col("Code").constData(), codeCaption), editor(col("Date").constData(), dateCaption, K::Date),
        editor(col("Maker").constData(), "制单人："), editor(col("Auditor").constData(), "审核人："),
        editor(col("AuditDate").constData(), "审核日期：", K::Date)};
}

} // namespace lumeno::office::detail
