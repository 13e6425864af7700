#pragma once
// Pieces the register descriptors of this folder build their editors from.

#include "kernel/forms/RegisterDescriptor.h"

namespace lumeno::registers::parts {

// An editor of a column: caption, kind, list and its DicOther type, display format.
inline forms::EditorSpec editor(const char* column, const char* caption, forms::EditorSpec::Kind kind = forms::EditorSpec::Text,
    forms::EditorSpec::List list = forms::EditorSpec::NoList, const char* listType = "", const char* format = "")
{
    return forms::EditorSpec{QString::fromLatin1(column), QString::fromUtf8(caption), kind, list, QString::fromUtf8(listType),
        false, QString::fromLatin1(format)};
}

} // namespace lumeno::registers::parts
