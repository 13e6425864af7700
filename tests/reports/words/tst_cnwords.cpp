// Amounts and dates in Chinese uppercase words: the documented examples, rounding of cents,
// signs, zero, amounts beyond the positional units, and every month and day.

#include "reports/words/CnWords.h"

#include <QRandomGenerator>
#include <QTest>

#include <limits>

using namespace lumeno::reports;

class TestCnWords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row pairs an amount in yuan with its expected words; an empty string marks input that
    // is rejected: 10^16, both infinities and NaN.
    void amount_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("words");
        // The documented examples.
        QTest::newRow("0.05") << 0.05 << "伍分";
        QTest::newRow("0.5") << 0.5 << "伍角";
        QTest::newRow("1") << 1.0 << "壹元整";
        QTest::newRow("5.05") << 5.05 << "伍元零伍分";
        QTest::newRow("5.5") << 5.5 << "伍元伍角";
        QTest::newRow("10") << 10.0 << "壹拾元整";
        QTest::newRow("10.5") << 10.5 << "壹拾元零伍角";
        QTest::newRow("105") << 105.0 << "壹佰零伍元整";
        QTest::newRow("1,001") << 1001.0 << "壹仟零壹元整";
        QTest::newRow("10,005") << 10005.0 << "壹万零伍元整";
        QTest::newRow("100,100") << 100100.0 << "壹拾万零壹佰元整";
        QTest::newRow("1,010,000") << 1010000.0 << "壹佰零壹万元整";
        QTest::newRow("1,100,000") << 1100000.0 << "壹佰壹拾万元整";
        QTest::newRow("10,000,001") << 10000001.0 << "壹仟万零壹元整";
        QTest::newRow("120,000,000") << 120000000.0 << "壹亿贰仟万元整";
        QTest::newRow("1,500,000,000") << 1500000000.0 << "壹拾伍亿元整";
        QTest::newRow("1,234.56") << 1234.56 << "壹仟贰佰叁拾肆元伍角陆分";
        QTest::newRow("-12.34") << -12.34 << "（负）壹拾贰元叁角肆分";
        // 0.125 is 12.5 cents, an exact half, which goes to the even 12 cents.
        QTest::newRow("0.125 half to even") << 0.125 << "壹角贰分";
        QTest::newRow("9,999,999,999.99") << 9999999999.99 << "玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分";

        // Rounding: an exact half goes to the even cent, anything else to the nearest.
        QTest::newRow("0.375 half up to even") << 0.375 << "叁角捌分";
        QTest::newRow("0.625 half down to even") << 0.625 << "陆角贰分";
        // 1.999 is 199.9 cents, which rounds to 200: two yuan with no jiao or fen, hence 整.
        QTest::newRow("1.999 rounds up") << 1.999 << "贰元整";
        // The yuan of an amount whose cents carry into a new digit.
        QTest::newRow("9.999 carries into tens") << 9.999 << "壹拾元整";
        QTest::newRow("99,999.999 carries into 拾万") << 99999.999 << "壹拾万元整";

        // Zero, and amounts that round to zero, have no sign and read 零元整.
        QTest::newRow("zero") << 0.0 << "零元整";
        QTest::newRow("negative zero") << -0.0 << "零元整";
        // -0.4 cents rounds to zero, and the sign is dropped just as for -0.0.
        QTest::newRow("negative below half a cent") << -0.004 << "零元整";
        QTest::newRow("negative cents") << -0.05 << "（负）伍分";

        // Zeros across the 万 and 亿 boundaries.
        QTest::newRow("1,001,000") << 1001000.0 << "壹佰万零壹仟元整";
        QTest::newRow("10,100,000") << 10100000.0 << "壹仟零壹拾万元整";
        QTest::newRow("101,000,000") << 101000000.0 << "壹亿零壹佰万元整";
        QTest::newRow("1,000,010,000") << 1000010000.0 << "壹拾亿零壹万元整";
        // Zeros inside the yuan and between yuan and fen each read as one 零.
        QTest::newRow("100,000,001.01") << 100000001.01 << "壹亿零壹元零壹分";

        // Beyond the twelve positional digits: 佰亿, 仟亿 and 万亿 by four-digit groups.
        QTest::newRow("12,345,678,901.23") << 12345678901.23 << "壹佰贰拾叁亿肆仟伍佰陆拾柒万捌仟玖佰零壹元贰角叁分";
        QTest::newRow("100,000,000,000") << 1e11 << "壹仟亿元整";
        QTest::newRow("1,000,000,000,000") << 1e12 << "壹万亿元整";
        // The empty 亿 group is skipped and, together with the zeros before 伍仟万, reads as a single
        // 零.
        QTest::newRow("1,000,050,000,000") << 1000050000000.0 << "壹万亿零伍仟万元整";
        QTest::newRow("-20,000,000,000.5") << -20000000000.5 << "（负）贰佰亿元零伍角";
        // 10^12 yuan is accepted and 10^16 is not; these rows do not fix where between them the
        // limit lies.
        QTest::newRow("10^16 is out of range") << 1e16 << "";
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "";
        QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity() << "";
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "";
    }
    void amount()
    {
        QFETCH(double, amount);
        QFETCH(QString, words);
        // The words must match exactly, so an extra or missing 零 or 整 fails the row.
        QCOMPARE(FloatToCnMoney(amount), words);
    }

    // CnMoneyFromCents takes whole cents, so nothing is rounded: 123456 cents reads 1234.56 yuan.
    void centsAreExact()
    {
        QCOMPARE(CnMoneyFromCents(123456), QStringLiteral("壹仟贰佰叁拾肆元伍角陆分"));
        QCOMPARE(CnMoneyFromCents(-5), QStringLiteral("（负）伍分"));
        QCOMPARE(CnMoneyFromCents(0), QStringLiteral("零元整"));
    }

    // The group rendering used above twelve digits must read like the positional rules below
    // them: every pattern of zero and non-zero digits, and random amounts.
    void groupsAgreeWithPositions()
    {
        // For every length from 1 to 12, each non-zero mask chooses which positions get a digit,
        // and the digit cycles through 1, 5 and 9 by position: with length 3 and mask 5 (binary
        // 101), position 2 gets digit (2+3)%3 = 2, which is 9, position 1 gets 0 and position 0
        // gets 1, so cents = 901.
        const QString digits = QStringLiteral("159");
        for (int len = 1; len <= 12; ++len) {
            for (int mask = 1; mask < (1 << len); ++mask) {
                qint64 cents = 0;
                for (int i = len - 1; i >= 0; --i)
                    cents = cents * 10 + ((mask >> i) & 1 ? digits.at((i + len) % 3).digitValue() : 0);
                if (cents == 0)
                    continue;
                QCOMPARE(detail::cnMoneyByGroups(cents), CnMoneyFromCents(cents));
            }
        }
        // The fixed seed repeats the same amounts on every run; each factor is at most 999,999, so
        // the product stays below 10^12 cents, within the twelve digits the positional rules
        // cover.
        QRandomGenerator rng(20180507);
        for (int i = 0; i < 20000; ++i) {
            const qint64 cents = qint64(rng.bounded(1, 1000000)) * qint64(rng.bounded(1, 1000000));
            QCOMPARE(detail::cnMoneyByGroups(cents), CnMoneyFromCents(cents));
        }
    }

    void dates_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("day");
        // The year is read digit by digit and always has four digits; the month and day get a
        // leading 零 below 10 and at the round tens.
        QTest::newRow("2018-05-07") << QDate(2018, 5, 7) << "贰零壹捌"
                                    << "零伍"
                                    << "零柒";
        QTest::newRow("2018-12-30") << QDate(2018, 12, 30) << "贰零壹捌"
                                    << "壹拾贰"
                                    << "零叁拾";
        QTest::newRow("2026-10-10") << QDate(2026, 10, 10) << "贰零贰陆"
                                    << "零壹拾"
                                    << "零壹拾";
        QTest::newRow("1999-11-15") << QDate(1999, 11, 15) << "壹玖玖玖"
                                    << "壹拾壹"
                                    << "壹拾伍";
        QTest::newRow("2000-01-20") << QDate(2000, 1, 20) << "贰零零零"
                                    << "零壹"
                                    << "零贰拾";
        QTest::newRow("2000-02-29") << QDate(2000, 2, 29) << "贰零零零"
                                    << "零贰"
                                    << "贰拾玖";
        QTest::newRow("2031-03-31") << QDate(2031, 3, 31) << "贰零叁壹"
                                    << "零叁"
                                    << "叁拾壹";
        QTest::newRow("year 5 keeps four digits") << QDate(5, 6, 1) << "零零零伍"
                                                  << "零陆"
                                                  << "零壹";
        // An invalid date yields empty strings for the year, month and day.
        QTest::newRow("invalid") << QDate() << ""
                                 << ""
                                 << "";
    }
    void dates()
    {
        QFETCH(QDate, date);
        QFETCH(QString, year);
        QFETCH(QString, month);
        QFETCH(QString, day);
        QCOMPARE(DateToCnYear(date), year);
        QCOMPARE(DateToCnMonth(date), month);
        QCOMPARE(DateToCnDate(date), day);
    }

    void everyMonthAndDay()
    {
        // Only month 10 among the two-digit months takes a leading 零: 零壹拾, but 壹拾壹 and 壹拾贰.
        const QStringList months
            = {QStringLiteral("零壹"), QStringLiteral("零贰"), QStringLiteral("零叁"), QStringLiteral("零肆"),
                QStringLiteral("零伍"), QStringLiteral("零陆"), QStringLiteral("零柒"), QStringLiteral("零捌"),
                QStringLiteral("零玖"), QStringLiteral("零壹拾"), QStringLiteral("壹拾壹"), QStringLiteral("壹拾贰")};
        for (int m = 1; m <= 12; ++m)
            QCOMPARE(DateToCnMonth(QDate(2024, m, 1)), months.at(m - 1));
        const QString units = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
        // January 2024 has 31 days, so each day number can be checked: 7 gives 零柒, 20 gives 零贰拾,
        // and 15 gives 壹拾 followed by 伍.
        for (int d = 1; d <= 31; ++d) {
            QString expected;
            if (d < 10)
                expected = QStringLiteral("零") + units.at(d);
            else if (d % 10 == 0) // 10, 20, 30: a 零 before them, as October gets
                expected = QStringLiteral("零") + units.at(d / 10) + QStringLiteral("拾");
            else
                expected = units.at(d / 10) + QStringLiteral("拾") + (d % 10 ? QString(units.at(d % 10)) : QString());
            QCOMPARE(DateToCnDate(QDate(2024, 1, d)), expected);
        }
    }
};

QTEST_GUILESS_MAIN(TestCnWords)
#include "tst_cnwords.moc"
