#include "reports/words/CnWords.h"

#include <cmath>

namespace lumeno::reports {

namespace {

const QChar kDigits[10] = {u'零', u'壹', u'贰', u'叁', u'肆', u'伍', u'陆', u'柒', u'捌', u'玖'};
const QString kYuan = QStringLiteral("元");
const QString kWan = QStringLiteral("万");
const QString kZero = QStringLiteral("零");
const QString kWhole = QStringLiteral("整");
const QString kNegative = QStringLiteral("（负）");

// Twelve digits of cents are what the unit positions 0 to 11 cover (up to 9,999,999,999.99).
constexpr int kPositionalDigits = 12;
// Four-digit groups reach 万亿; 10^16 yuan and more have no words here.
constexpr qint64 kMaxCents = 1'000'000'000'000'000'000LL; // 10^18 cents = 10^16 yuan

qint64 pow10(int n)
{
    qint64 v = 1;
    while (n-- > 0)
        v *= 10;
    return v;
}

// The unit positions: the digit string S of the cents walked from the right. The whole-yuan
// part is taken from the rounded cents, so that 9.999 (1000 cents) still gets its "元".
QString cnMoneyByPositions(qint64 cents)
{
    const QString s = QString::number(cents);
    const qint64 yuan = cents / 100;
    const qint64 tenThousands = yuan / 10000;
    auto digitAt = [&s](int p) { return p < s.size() ? s.at(s.size() - 1 - p).digitValue() : 0; };

    QString r;
    bool zero = s.back() == u'0';
    for (int p = 0; p < s.size(); ++p) {
        const int d = digitAt(p);
        if (d == 0) {
            if (!zero)
                r.prepend(kZero);
            zero = true;
            continue;
        }
        QString unit;
        switch (p) {
        case 0:
            unit = QStringLiteral("分");
            break;
        case 1:
            unit = QStringLiteral("角");
            break;
        case 2:
            unit = kYuan;
            break;
        case 3:
        case 4:
        case 5:
        case 6:
            if (yuan % pow10(p - 2) == 0)
                r.prepend(kYuan);
            unit = QStringView(u"拾佰仟万").mid(p - 3, 1).toString();
            break;
        case 7:
            if (digitAt(6) != 0) {
                unit = QStringLiteral("拾");
            } else {
                if (yuan % 100000 == 0)
                    r.prepend(kYuan);
                unit = QStringLiteral("拾万");
            }
            break;
        case 8:
            if (digitAt(7) != 0 && digitAt(6) != 0) {
                unit = QStringLiteral("佰");
            } else {
                if (yuan % 1000000 == 0)
                    r.prepend(kYuan);
                if (tenThousands % 100 == 0)
                    r.prepend(kWan);
                unit = QStringLiteral("佰");
            }
            break;
        case 9:
            if (digitAt(8) != 0 && digitAt(7) != 0 && digitAt(6) != 0) {
                unit = QStringLiteral("仟");
            } else {
                if (yuan % 10000000 == 0)
                    r.prepend(kYuan);
                if (tenThousands % 1000 == 0)
                    r.prepend(kWan);
                unit = QStringLiteral("仟");
            }
            break;
        case 10:
            if (yuan % 100000000 == 0)
                r.prepend(kYuan);
            unit = QStringLiteral("亿");
            break;
        case 11:
            if (digitAt(10) != 0) {
                unit = QStringLiteral("拾");
            } else {
                if (yuan % 1000000000 == 0)
                    r.prepend(kYuan);
                unit = QStringLiteral("拾亿");
            }
            break;
        default:
            break;
        }
        r.prepend(unit);
        r.prepend(kDigits[d]);
        zero = false;
    }
    if (r.contains(u'角') || r.contains(u'分'))
        return r;
    return r + kWhole;
}

// 1 to 9999: a run of zeros gives one 零 when a non-zero digit follows it; trailing zeros none.
// Across a group boundary the same holds: 105,000 is 壹拾万零伍仟.
QString belowTenThousand(int n)
{
    static const QString units[4] = {QString(), QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("仟")};
    QString r;
    bool pendingZero = false;
    bool started = false;
    for (int i = 3; i >= 0; --i) {
        const int d = int(n / pow10(i) % 10);
        if (d == 0) {
            pendingZero = started;
            continue;
        }
        if (pendingZero)
            r += kZero;
        pendingZero = false;
        started = true;
        r += kDigits[d] + units[i];
    }
    return r;
}

QString integerWords(qint64 n)
{
    if (n >= 100000000) {
        const qint64 low = n % 100000000;
        QString r = integerWords(n / 100000000) + QStringLiteral("亿");
        if (low > 0)
            r += (low < 10000000 || n / 100000000 % 10 == 0 ? kZero : QString()) + integerWords(low);
        return r;
    }
    if (n >= 10000) {
        const int low = int(n % 10000);
        QString r = belowTenThousand(int(n / 10000)) + kWan;
        if (low > 0)
            r += (low < 1000 || n / 10000 % 10 == 0 ? kZero : QString()) + belowTenThousand(low);
        return r;
    }
    return belowTenThousand(int(n));
}

QString fourDigits(int year)
{
    return QStringLiteral("%1").arg(year, 4, 10, QChar(u'0'));
}

QString digitWords(const QString& digits)
{
    QString r;
    for (QChar c : digits)
        r += c.isDigit() ? kDigits[c.digitValue()] : c;
    return r;
}

// Months and days: below ten "零" and the digit; from ten the tens word with 拾 and the units
// digit unless it is 0.
QString smallNumberWords(int n)
{
    if (n < 10)
        return kZero + kDigits[n];
    QString r = kDigits[n / 10] + QStringLiteral("拾");
    if (n % 10 != 0)
        r += kDigits[n % 10];
    return r;
}

} // namespace

namespace detail {

QString cnMoneyByGroups(qint64 cents)
{
    const qint64 yuan = cents / 100;
    const int jiao = int(cents / 10 % 10);
    const int fen = int(cents % 10);
    if (cents == 0)
        return kZero + kYuan + kWhole;
    QString r;
    if (yuan > 0)
        r = integerWords(yuan) + kYuan;
    if (jiao == 0 && fen == 0)
        return r + kWhole;
    if (yuan > 0 && (yuan % 10 == 0 || jiao == 0))
        r += kZero;
    if (jiao != 0)
        r += kDigits[jiao] + QStringLiteral("角");
    if (fen != 0)
        r += kDigits[fen] + QStringLiteral("分");
    return r;
}

} // namespace detail

QString CnMoneyFromCents(qint64 cents)
{
    if (cents < 0) {
        if (cents <= -kMaxCents)
            return {};
        return kNegative + CnMoneyFromCents(-cents);
    }
    if (cents >= kMaxCents)
        return {};
    if (cents == 0)
        return kZero + kYuan + kWhole;
    if (QString::number(cents).size() <= kPositionalDigits)
        return cnMoneyByPositions(cents);
    return detail::cnMoneyByGroups(cents);
}

QString FloatToCnMoney(double amount)
{
    if (std::isnan(amount))
        return {};
    const bool negative = !(amount >= 0);
    // Extended precision for the product, ties to the even neighbour (the default rounding
    // mode): 0.125 gives 12 cents.
    const long double cents = std::nearbyint(std::fabs(static_cast<long double>(amount)) * 100.0L);
    if (!(cents < static_cast<long double>(kMaxCents)))
        return {};
    const auto whole = static_cast<qint64>(cents);
    // An amount that rounds to no cents has no sign: "（负）零元整" would be wrong.
    if (negative && whole != 0)
        return kNegative + CnMoneyFromCents(whole);
    return CnMoneyFromCents(whole);
}

QString DateToCnYear(const QDate& date)
{
    if (!date.isValid() || date.year() < 0)
        return {};
    return digitWords(fourDigits(date.year()));
}

QString DateToCnMonth(const QDate& date)
{
    if (!date.isValid())
        return {};
    // October keeps a leading 零 (零壹拾) so that nothing can be written in front of it.
    if (date.month() == 10)
        return kZero + smallNumberWords(10);
    return smallNumberWords(date.month());
}

QString DateToCnDate(const QDate& date)
{
    if (!date.isValid())
        return {};
    // Days 10, 20 and 30 keep a leading 零 (零壹拾, 零贰拾, 零叁拾), as October does, so that
    // nothing can be written in front of them; a bank refuses a bill filled otherwise.
    if (date.day() % 10 == 0)
        return kZero + smallNumberWords(date.day());
    return smallNumberWords(date.day());
}

} // namespace lumeno::reports
