#pragma once
// Amounts and dates in Chinese financial uppercase words (壹贰叁…), the form printed on
// contracts, receipts and cheques because it cannot be altered by adding strokes.

#include <QDate>
#include <QString>

namespace lumeno::reports {

// An amount in yuan: cents rounded half to even, "（负）" before a negative amount, "整" when
// there are neither 角 nor 分. Zero gives "零元整". An amount that is not a number, or of
// ten thousand million million yuan or more, gives an empty text.
QString FloatToCnMoney(double amount);
// The same words for an exact amount in cents.
QString CnMoneyFromCents(qint64 cents);

// The year digit by digit (2018: 贰零壹捌), the month (5: 零伍, 12: 壹拾贰) and the day
// (7: 零柒, 15: 壹拾伍); October and the days 10, 20 and 30 are 零壹拾, 零贰拾, 零叁拾. An invalid date gives an empty text.
QString DateToCnYear(const QDate& date);
QString DateToCnMonth(const QDate& date);
QString DateToCnDate(const QDate& date);

namespace detail {
// The amount words built by four-digit groups (万, 亿, 万亿); used above the range the unit
// positions cover, and checked against the positional rules below it. cents >= 0.
QString cnMoneyByGroups(qint64 cents);
} // namespace detail

} // namespace lumeno::reports
