/*
 * Converts, compares and shows report values held in QVariant. The type tests pick the branch of
 * every conversion, and toNumber and toDateTime feed compare, which tries numbers, dates, number
 * against text and plain text in turn. Numbers with a display format go from format to
 * formatFloat, which picks a section of the pattern, parses it into a Picture and renders it with
 * applyPicture. roundHalfAway does the rounding both there and in formatFloat's sign test, so the
 * shown digits and the sign agree.
 */
#include "reports/engine/ReportValue.h"

#include <QLocale>

#include <cmath>

namespace lumeno::reports::value {

namespace {

// Day zero of the serial day numbers toDateTime accepts: serial 1 is the day after it, and serial
// 0.5 is noon of it.
const QDate kDayZero(1899, 12, 30);

int typeId(const QVariant& v)
{
    return v.metaType().id();
}

// One section of a number picture: literal text around a run of 0 # , . placeholders.
struct Picture {
    QString prefix;
    QString suffix;
    int minInteger = 0;
    int minDecimals = 0;
    int maxDecimals = 0;
    bool grouping = false;
    bool percent = false;
    // False when the section has no 0 or #: the whole section is then literal text shown in place
    // of the number, as the "-" of a zero section.
    bool valid = false;
};

// Finds the first and last placeholder, takes what lies outside them as prefix and suffix, and
// counts the placeholders between. For "¥#,##0.00" that gives prefix "¥", grouping, minInteger 1
// and two fixed decimals.
Picture parsePicture(const QString& section)
{
    Picture p;
    int first = -1;
    int last = -1;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (c == u'0' || c == u'#') {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0) {
        p.prefix = section;
        return p;
    }
    // A separator right before the first placeholder belongs to the number (".00").
    while (first > 0 && (section.at(first - 1) == u'.' || section.at(first - 1) == u','))
        --first;
    p.valid = true;
    p.prefix = section.left(first);
    p.suffix = section.mid(last + 1);
    p.percent = p.suffix.contains(u'%') || p.prefix.contains(u'%');
    bool afterPoint = false;
    for (int i = first; i <= last; ++i) {
        const QChar c = section.at(i);
        if (c == u'.') {
            afterPoint = true;
        } else if (c == u',') {
            // A comma after the point is ignored; any comma before it only switches grouping on,
            // and grouping is always by three.
            if (!afterPoint)
                p.grouping = true;
        } else if (c == u'0') {
            if (afterPoint) {
                ++p.minDecimals;
                ++p.maxDecimals;
            } else {
                ++p.minInteger;
            }
        } else if (c == u'#') {
            if (afterPoint)
                ++p.maxDecimals;
        }
    }
    return p;
}

// Expects a non-negative magnitude, because the callers strip the sign. With "0.##", 2.5 reads
// "2.50" at two decimals, the zeros are cut to "5" and the result is "2.5"; 3 gives "3.00" and
// then just "3".
QString applyPicture(double magnitude, const Picture& p)
{
    if (!p.valid)
        return p.prefix;
    if (p.percent)
        magnitude *= 100;
    QString digits = QString::number(roundHalfAway(magnitude, p.maxDecimals), 'f', p.maxDecimals);
    QString integer = digits;
    QString decimals;
    const int point = digits.indexOf(u'.');
    if (point >= 0) {
        integer = digits.left(point);
        decimals = digits.mid(point + 1);
    }
    while (decimals.size() > p.minDecimals && decimals.endsWith(u'0'))
        decimals.chop(1);
    // With no 0 before the point a zero integer part disappears: "#.00" shows 0.5 as ".50".
    if (integer == QLatin1String("0") && p.minInteger == 0)
        integer.clear();
    while (integer.size() < p.minInteger)
        integer.prepend(u'0');
    if (p.grouping) {
        // Inserting from the right keeps the earlier indexes valid: "1234567" becomes "1234,567"
        // and then "1,234,567".
        for (int i = integer.size() - 3; i > 0; i -= 3)
            integer.insert(i, u',');
    }
    QString number = integer;
    if (!decimals.isEmpty())
        number += u'.' + decimals;
    if (number.isEmpty())
        number = QStringLiteral("0");
    return p.prefix + number + p.suffix;
}

} // namespace

bool isNull(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

// A null numeric variant counts as no number, so the conversions treat it as null; booleans and
// texts are never numbers here.
bool isNumber(const QVariant& v)
{
    switch (typeId(v)) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return !v.isNull();
    default:
        return false;
    }
}

bool isDateLike(const QVariant& v)
{
    const int t = typeId(v);
    return !v.isNull() && (t == QMetaType::QDate || t == QMetaType::QDateTime);
}

bool isText(const QVariant& v)
{
    return typeId(v) == QMetaType::QString && !v.isNull();
}

// Blank text reads as 0, like null. A date, or a text that does not parse, gives no number, and
// compare then falls back to text order.
std::optional<double> toNumber(const QVariant& v)
{
    if (isNull(v))
        return 0.0;
    if (isNumber(v))
        return v.toDouble();
    if (typeId(v) == QMetaType::Bool)
        return v.toBool() ? 1.0 : 0.0;
    if (typeId(v) == QMetaType::QString || typeId(v) == QMetaType::QByteArray) {
        const QString s = v.toString().trimmed();
        if (s.isEmpty())
            return 0.0;
        bool ok = false;
        const double d = QLocale::c().toDouble(s, &ok);
        if (ok)
            return d;
    }
    return std::nullopt;
}

// Text tries ISO date-time, ISO date, "yyyy-MM-dd HH:mm:ss" and "yyyy/M/d" in that order and takes
// the first that parses; anything else is invalid, which compare treats as not a date.
QDateTime toDateTime(const QVariant& v)
{
    switch (typeId(v)) {
    case QMetaType::QDate:
        return v.toDate().startOfDay();
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QString: {
        const QString s = v.toString().trimmed();
        QDateTime dt = QDateTime::fromString(s, Qt::ISODate);
        if (!dt.isValid())
            dt = QDate::fromString(s, Qt::ISODate).startOfDay();
        if (!dt.isValid())
            dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!dt.isValid())
            dt = QDate::fromString(s, QStringLiteral("yyyy/M/d")).startOfDay();
        return dt;
    }
    default:
        break;
    }
    // Numbers are serial days: the whole part counts days from kDayZero and the fraction becomes
    // milliseconds, so 1.5 is noon of the following day, and floor makes -0.5 noon of the day
    // before. Beyond 3 million days either way the result is invalid.
    if (isNumber(v)) {
        const double serial = v.toDouble();
        if (!std::isfinite(serial) || std::fabs(serial) > 3.0e6)
            return {};
        const double days = std::floor(serial);
        const qint64 msecs = qint64(std::llround((serial - days) * 86400000.0));
        return kDayZero.addDays(qint64(days)).startOfDay().addMSecs(msecs);
    }
    return {};
}

// Blank text, "0" and "false" in any case are false and every other text is true, so "no" counts
// as true. Other types go to QVariant::toBool.
bool toBool(const QVariant& v)
{
    if (isNull(v))
        return false;
    if (typeId(v) == QMetaType::Bool)
        return v.toBool();
    if (isNumber(v))
        return v.toDouble() != 0;
    if (typeId(v) == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        return !(s.isEmpty() || s == QLatin1String("0") || s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
    }
    return v.toBool();
}

// Tries in order: null first, numbers and booleans by value, dates when either side is one and
// both convert, numbers against numeric text, then case-sensitive text. So 10 against "abc" has no
// second number and compares "10" with "abc" as text.
int compare(const QVariant& a, const QVariant& b)
{
    const bool an = isNull(a);
    const bool bn = isNull(b);
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    if ((isNumber(a) || typeId(a) == QMetaType::Bool) && (isNumber(b) || typeId(b) == QMetaType::Bool)) {
        const double x = *toNumber(a);
        const double y = *toNumber(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (isDateLike(a) || isDateLike(b)) {
        const QDateTime x = toDateTime(a);
        const QDateTime y = toDateTime(b);
        if (x.isValid() && y.isValid())
            return x < y ? -1 : (x > y ? 1 : 0);
    }
    // A number against a text that reads as a number compares by value ("10" = 10).
    if (isNumber(a) || isNumber(b)) {
        const auto x = toNumber(a);
        const auto y = toNumber(b);
        if (x && y)
            return *x < *y ? -1 : (*x > *y ? 1 : 0);
    }
    const int c = a.toString().compare(b.toString());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

QString toText(const QVariant& v)
{
    if (isNull(v))
        return {};
    switch (typeId(v)) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (std::isnan(d) || std::isinf(d))
            return QString::number(d);
        if (std::fabs(d) >= 1e15)
            return QString::number(d, 'f', 0);
        // 15 significant digits hide the binary noise of sums such as 0.1 + 0.2.
        QString s = QString::number(d, 'g', 15);
        // Small values come out in exponent form, 1e-7 giving "1e-07", so they are redone with 15
        // fixed decimals and the trailing zeros and point are cut, giving "0.0000001".
        if (s.contains(u'e')) {
            s = QString::number(d, 'f', 15);
            while (s.endsWith(u'0'))
                s.chop(1);
            if (s.endsWith(u'.'))
                s.chop(1);
        }
        return s;
    }
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QByteArray:
        return {};
    default:
        return v.toString();
    }
}

// With "0.00;(0.00);-", -3 uses the second section and shows "(3.00)" with no sign added, and 0
// uses the third, which has no placeholders and shows "-". With fewer sections, the first section
// shows the value and the sign is added here.
QString formatFloat(double number, const QString& pattern)
{
    if (pattern.isEmpty())
        return toText(number);
    const QStringList sections = pattern.split(u';');
    if (number == 0 && sections.size() >= 3)
        return applyPicture(0, parsePicture(sections.at(2)));
    if (number < 0 && sections.size() >= 2)
        return applyPicture(-number, parsePicture(sections.at(1)));
    const Picture p = parsePicture(sections.at(0));
    const QString shown = applyPicture(std::fabs(number), p);
    // A negative amount that rounds to zero at the shown decimals has no sign.
    if (number < 0 && p.valid && roundHalfAway(-number * (p.percent ? 100 : 1), p.maxDecimals) != 0)
        return u'-' + shown;
    return shown;
}

// Trace of 2.675 at 2 digits: one integer digit leaves 14 decimals, "2.67500000000000" keeps
// "267", the next digit '5' raises it to 268, and 268 / 100 = 2.68. Non-finite numbers and
// negative digits come back unchanged.
double roundHalfAway(double number, int digits)
{
    if (!std::isfinite(number) || digits < 0)
        return number;
    const double magnitude = std::fabs(number);
    const int integerDigits = magnitude < 1 ? 1 : int(std::floor(std::log10(magnitude))) + 1;
    const int shownDecimals = 15 - integerDigits;
    if (shownDecimals <= digits)
        return number; // no digit beyond the fifteenth to round away
    // The decimal reading of the number, then the digit after the last kept one decides.
    const QString decimal = QString::number(magnitude, 'f', shownDecimals);
    const int point = decimal.indexOf(u'.');
    const QString kept = decimal.left(point) + decimal.mid(point + 1, digits);
    const QChar next = decimal.at(point + 1 + digits);
    qint64 units = kept.toLongLong();
    if (next >= u'5')
        ++units;
    const double result = double(units) / std::pow(10.0, digits);
    return number < 0 ? -result : result;
}

// Only numbers and dates use the pattern. A number held as text, such as "12", and a boolean are
// shown by toText, unformatted.
QString format(const QVariant& v, const QString& pattern)
{
    if (pattern.isEmpty() || isNull(v))
        return toText(v);
    if (isNumber(v))
        return formatFloat(v.toDouble(), pattern);
    if (typeId(v) == QMetaType::QDate)
        return v.toDate().toString(pattern);
    if (typeId(v) == QMetaType::QDateTime)
        return v.toDateTime().toString(pattern);
    return toText(v);
}

} // namespace lumeno::reports::value
