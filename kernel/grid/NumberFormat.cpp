/*
 * Reads a display format once into grouping, least and most decimals and a parentheses flag, which
 * format() applies; parse() is static and reads typed text without any format. Grouping and
 * decimals come from the section before the first ";", the parentheses only from the second.
 */
#include "kernel/grid/NumberFormat.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace lumeno::grid {

NumberFormat::NumberFormat(const QString& format)
{
    const QString text = format.trimmed();
    if (text.isEmpty())
        return;
    m_empty = false;
    // A format without ";" leaves the negative section empty, so negatives get a minus sign.
    const QString positive = text.section(u';', 0, 0);
    const QString negative = text.section(u';', 1, 1).trimmed();
    m_grouped = positive.contains(u',');
    m_parentheses = negative.startsWith(u'(') && negative.endsWith(u')');
    const qsizetype point = positive.indexOf(u'.');
    // Without a point both decimal counts stay 0: ",0" shows whole numbers only.
    if (point < 0)
        return;
    for (qsizetype i = point + 1; i < positive.size(); ++i) {
        const QChar c = positive.at(i);
        // For "0.0#": the "0" finds both counts 0 and raises each to 1, then the "#" raises most
        // to 2. In "0.#0" the "0" meets most 1 and least 0, so only most grows.
        if (c == u'0') {
            // a "0" after a "#" still counts as a place that may stay empty
            if (m_maxDecimals == m_minDecimals)
                ++m_minDecimals;
            ++m_maxDecimals;
        } else if (c == u'#') {
            ++m_maxDecimals;
        } else {
            break;
        }
    }
}

QString NumberFormat::format(double value, int keepDecimals) const
{
    if (!std::isfinite(value))
        return {};
    if (m_empty)
        return QString::number(value, 'f', QLocale::FloatingPointShortest);
    const int places = std::max(m_maxDecimals, keepDecimals);
    QString digits = QString::number(std::fabs(value), 'f', places);
    // places beyond the least the format asks for are shown only when they are not zeros
    if (places > m_minDecimals) {
        qsizetype end = digits.size();
        const qsizetype point = digits.indexOf(u'.');
        // "1234.50" with least 1 becomes "1234.5"; "12.00" with least 0 trims to "12." and then
        // loses its point.
        while (end > point + 1 + m_minDecimals && digits.at(end - 1) == u'0')
            --end;
        if (end == point + 1)
            end = point;
        digits.truncate(end);
    }
    // The sign is decided on the rounded digits, so -0.004 under "0.00" shows "0.00", not "-0.00".
    const bool negative
        = value < 0 && std::any_of(digits.cbegin(), digits.cend(), [](QChar c) { return c.isDigit() && c != u'0'; });
    if (m_grouped) {
        const qsizetype point = digits.indexOf(u'.');
        qsizetype i = point < 0 ? digits.size() : point;
        // "1234.5" has its point at 4, so one comma goes in at 1, giving "1,234.5".
        while (i > 3) {
            i -= 3;
            digits.insert(i, u',');
        }
    }
    if (!negative)
        return digits;
    return m_parentheses ? QString(u'(' + digits + u')') : QString(u'-' + digits);
}

std::optional<double> NumberFormat::parse(const QString& typed)
{
    // simplified() turns every run of blanks into one space, and those spaces are then removed.
    QString text = typed.simplified().remove(u' ');
    if (text.isEmpty())
        return std::nullopt;
    bool negative = false;
    if (text.startsWith(u'(') && text.endsWith(u')')) {
        negative = true;
        text = text.mid(1, text.size() - 2);
    }
    if (text.startsWith(u'-')) {
        negative = !negative;
        text.remove(0, 1);
    } else if (text.startsWith(u'+')) {
        text.remove(0, 1);
    }
    text.replace(QChar(0xFF0C), u','); // full-width comma and point, as an input method types them
    text.replace(QChar(0x3002), u'.');
    text.replace(QChar(0xFF0E), u'.');
    const qsizetype commas = text.count(u',');
    if (commas > 0) {
        const qsizetype lastComma = text.lastIndexOf(u',');
        const bool hasPoint = text.contains(u'.');
        const QString tail = text.mid(lastComma + 1);
        // "1,5" and "0,25" are decimals; "1,500", "1,234,567.8" and "12,345" are groups
        if (!hasPoint && commas == 1 && tail.size() != 3)
            text.replace(u',', u'.');
        else
            text.remove(u',');
    }
    if (text.isEmpty() || text == QStringLiteral("."))
        return std::nullopt;
    // Letters, a second sign or an exponent all reject the text here, before conversion.
    for (const QChar c : std::as_const(text))
        if (!c.isDigit() && c != u'.')
            return std::nullopt;
    if (text.count(u'.') > 1)
        return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok)
        return std::nullopt;
    return negative ? -value : value;
}

} // namespace lumeno::grid
