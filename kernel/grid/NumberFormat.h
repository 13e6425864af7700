#pragma once
// The display formats numbers carry in the program's descriptions ("0.##", "0.00", ",0;(,0)",
// ",0.00;(,0.00)", "#,##0.00"): how a number is shown by one, and how what a person types into
// an editor of that format is read back as a number.

#include <QString>

#include <optional>

namespace lumeno::grid {

class NumberFormat {
public:
    // An empty format shows a number as it is (shortest exact form, no grouping).
    explicit NumberFormat(const QString& format = {});

    // The number as the format shows it: grouping where the positive section has a ",", at
    // least as many decimals as its "0"s after the point and at most as many as its "0"s and
    // "#"s, a negative in parentheses where the negative section is written so.
    QString format(double value) const { return format(value, m_maxDecimals); }
    // The same, for an editor: decimals past the format's up to `keepDecimals` are shown when
    // they are not zeros, so that a stored value is never shown rounded where it is edited.
    QString format(double value, int keepDecimals) const;
    // What a person typed, read as a number: blanks and group separators ("," or the
    // locale's) are ignored, "." or "," is the decimal point (a single "," followed by other
    // than three digits, or by three digits and a point is never a group), a leading "-"
    // or surrounding parentheses make it negative. Empty or unreadable: nothing.
    static std::optional<double> parse(const QString& text);

    bool isEmpty() const { return m_empty; }
    bool grouped() const { return m_grouped; }
    int minDecimals() const { return m_minDecimals; }
    int maxDecimals() const { return m_maxDecimals; }
    bool negativeInParentheses() const { return m_parentheses; }

private:
    bool m_empty = true;
    bool m_grouped = false;
    int m_minDecimals = 0;
    int m_maxDecimals = 0;
    bool m_parentheses = false;
};

} // namespace lumeno::grid
