#pragma once
// Values in report expressions: what counts as a number, a date or a text, how two values
// compare, and how a value is shown in a text object (display formats).

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

namespace lumeno::reports::value {

bool isNull(const QVariant& v);
// A value held as a number (not a text that happens to look like one).
bool isNumber(const QVariant& v);
bool isDateLike(const QVariant& v);
bool isText(const QVariant& v);

// Numbers, booleans and texts that read as a number (C locale, surrounding blanks allowed);
// null is 0. Anything else has no number.
std::optional<double> toNumber(const QVariant& v);
// Dates, date-times, ISO texts, and day numbers counted from 1899-12-30 (the day-number form
// in which dates travel through older report functions).
QDateTime toDateTime(const QVariant& v);
bool toBool(const QVariant& v);

// -1, 0, 1: numbers by value, dates by time, texts by code point; null before anything.
int compare(const QVariant& a, const QVariant& b);

// The default display: numbers without needless digits (15 significant), dates as
// yyyy-MM-dd, date-times as yyyy-MM-dd HH:mm:ss, binary data as nothing.
QString toText(const QVariant& v);

// A display format applied to a value: for numbers a picture such as "#,##0.00", "0.##",
// "¥#,##0.00" or "0.00;(0.00);-" (positive;negative;zero); for dates Qt's date pattern such as
// "yyyy年M月d日". Texts and values without a format show as toText.
QString format(const QVariant& v, const QString& pattern);
QString formatFloat(double number, const QString& pattern);

// Rounds half away from zero at `digits` decimals as the number reads in decimal (15
// significant digits), so that 2.675 gives 2.68 although its binary value lies below it.
double roundHalfAway(double number, int digits);

} // namespace lumeno::reports::value
