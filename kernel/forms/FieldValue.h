#pragma once
// What the controllers of the forms count as a field that is not filled in.

#include <QVariant>

namespace lumeno::forms {

// No value, or nothing but blanks.
inline bool isEmptyValue(const QVariant& v)
{
    return v.isNull() || v.toString().trimmed().isEmpty();
}

} // namespace lumeno::forms
