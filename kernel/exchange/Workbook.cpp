/*
 * Opens a workbook by its first bytes and wraps the format's reader so that running out of memory
 * while reading becomes an ExchangeError. The file also holds helpers that every reader shares:
 * serial numbers to dates and times, a cell's text as a header shows it, and the sorting of number
 * formats into numbers, dates and times.
 */
#include "kernel/exchange/Workbook.h"

#include "kernel/exchange/ExchangeError.h"

#include <QDateTime>
#include <QFile>
#include <QTime>

#include <cmath>
#include <new>

namespace lumeno::exchange {

namespace {

[[noreturn]] void outOfMemory(const QString& path)
{
    throw ExchangeError(QStringLiteral("内存不足，无法读取 Excel 工作簿 %1（文件过大或已损坏）").arg(path));
}

// Whatever the file holds, reading it ends in a message, never in the end of the program: an
// allocation that fails on the way (a workbook that unpacks to more than the machine holds)
// is reported like any other workbook that cannot be read.
class GuardedReader : public WorkbookReader {
public:
    GuardedReader(std::unique_ptr<WorkbookReader> inner, const QString& path) : m_inner(std::move(inner)) { m_fileName = path; }
    QStringList sheetNames() const override { return m_inner->sheetNames(); }
    int activeSheet() const override { return m_inner->activeSheet(); }
    bool dates1904() const override { return m_inner->dates1904(); }
    int selectedSheet() const override { return m_inner->selectedSheet(); }
    void selectSheet(int index) override
    {
        guarded([&] { m_inner->selectSheet(index); });
    }
    int lastRow() override
    {
        int last = 0;
        guarded([&] { last = m_inner->lastRow(); });
        return last;
    }
    bool nextRow(int& rowNumber, QVariantList& values) override
    {
        bool more = false;
        guarded([&] { more = m_inner->nextRow(rowNumber, values); });
        return more;
    }

private:
    // Only std::bad_alloc is turned into the out-of-memory message; any other exception passes
    // through unchanged.
    template <typename F> void guarded(F f)
    {
        try {
            f();
        } catch (const std::bad_alloc&) {
            outOfMemory(m_fileName);
        }
    }
    std::unique_ptr<WorkbookReader> m_inner;
};

} // namespace

std::unique_ptr<WorkbookReader> WorkbookReader::open(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ExchangeError(QStringLiteral("无法打开文件 %1：%2").arg(path, file.errorString()));
    // Eight bytes cover both checks below. The file is closed before the format's reader opens it
    // again by path.
    const QByteArray magic = file.read(8);
    file.close();
    std::unique_ptr<WorkbookReader> reader;
    // The ExchangeError for an unknown format is not caught here; only allocation failures while
    // opening are caught.
    try {
        if (magic.startsWith("PK\x03\x04"))
            reader = detail::openXlsx(path);
        else if (magic == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
            reader = detail::openXls(path);
        else
            throw ExchangeError(QStringLiteral("%1 不是 Excel 工作簿").arg(path));
    } catch (const std::bad_alloc&) {
        outOfMemory(path);
    }
    return std::make_unique<GuardedReader>(std::move(reader), path);
}

QDate WorkbookReader::serialDate(double serial, bool dates1904)
{
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466)
        return {};
    const qint64 days = qint64(std::floor(serial));
    if (dates1904)
        return QDate(1904, 1, 1).addDays(days);
    if (days < 1)
        return {};
    // The 1900 system counts a 29 February 1900 that never was.
    if (days < 60)
        return QDate(1899, 12, 31).addDays(days);
    // Serial 59 is 1899-12-31 plus 59 days, which is 28 February 1900. Serial 60 is also read as
    // 28 February. From serial 61 the base is a day earlier, so 61 is 1 March 1900.
    if (days == 60)
        return QDate(1900, 2, 28);
    return QDate(1899, 12, 30).addDays(days);
}

QVariant WorkbookReader::serialDateTime(double serial, bool dates1904, bool withTime)
{
    if (!std::isfinite(serial) || serial < 0)
        return {};
    double days = std::floor(serial);
    // The fraction of a day becomes milliseconds since midnight, so 0.5 gives 43200000, which is
    // 12:00:00.
    qint64 ms = std::llround((serial - days) * 86400000.0);
    // A fraction that rounds to a full day, such as 0.9999999999, becomes 00:00 of the next day.
    if (ms >= 86400000) {
        days += 1;
        ms -= 86400000;
    }
    const QDate date = serialDate(days, dates1904);
    if (!date.isValid())
        return {};
    if (!withTime)
        return date;
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

QString WorkbookReader::cellText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return {};
    case QMetaType::Double: {
        const double d = value.toDouble();
        // Whole numbers below 1e15 in magnitude print without a fraction, so 3.0 gives "3". Others
        // use up to 15 significant digits, so 1e15 gives "1e+15".
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    default:
        return value.toString();
    }
}

WorkbookReader::FormatKind WorkbookReader::formatKind(int numFmtId, const QString& formatCode)
{
    // Without a format code, only the built-in id decides, and any id not listed is a number.
    if (formatCode.isEmpty()) {
        // Built-in formats: the common ones, and the date formats of Chinese-language Excel.
        if ((numFmtId >= 14 && numFmtId <= 17) || (numFmtId >= 27 && numFmtId <= 31) || numFmtId == 36
            || (numFmtId >= 50 && numFmtId <= 54) || numFmtId == 57 || numFmtId == 58)
            return FormatKind::Date;
        if (numFmtId == 22)
            return FormatKind::DateTime;
        if ((numFmtId >= 18 && numFmtId <= 21) || (numFmtId >= 32 && numFmtId <= 35) || (numFmtId >= 45 && numFmtId <= 47)
            || numFmtId == 55 || numFmtId == 56)
            return FormatKind::Time;
        return FormatKind::Number;
    }
    // The code is scanned for date and time letters. 'm' is ambiguous: it means minutes after an
    // 'h' or before an 's', and a month otherwise.
    bool date = false;
    bool time = false;
    QChar last; // the last date or time letter seen: an 'm' after 'h' or before 's' is minutes
    bool pendingM = false;
    const QString code = formatCode;
    for (int i = 0; i < code.size(); ++i) {
        const QChar ch = code.at(i);
        if (ch == u';')
            break; // the first section decides
        if (ch == u'"') {
            const int end = code.indexOf(u'"', i + 1);
            i = end < 0 ? code.size() : end;
            continue;
        }
        if (ch == u'\\' || ch == u'_' || ch == u'*') {
            ++i;
            continue;
        }
        // A bracket holding only h, m or s letters, as in "[h]:mm", means elapsed time. Other
        // brackets, such as colours or conditions, are skipped.
        if (ch == u'[') {
            const int end = code.indexOf(u']', i + 1);
            const QString inner = code.mid(i + 1, end < 0 ? -1 : end - i - 1).toLower();
            if (!inner.isEmpty()
                && (inner.count(u'h') == inner.size() || inner.count(u'm') == inner.size()
                    || inner.count(u's') == inner.size())) {
                time = true; // elapsed hours, minutes or seconds: an m after them is minutes
                last = u'h';
            }
            i = end < 0 ? code.size() : end;
            continue;
        }
        // These markers are matched before the letters so that their 'm' is not read as a month.
        if (code.mid(i, 5).compare(u"AM/PM", Qt::CaseInsensitive) == 0) {
            time = true;
            i += 4;
            continue;
        }
        if (code.mid(i, 3).compare(u"A/P", Qt::CaseInsensitive) == 0) {
            time = true;
            i += 2;
            continue;
        }
        const QChar c = ch.toLower();
        if (c == u'y' || c == u'd') {
            if (pendingM)
                date = true;
            pendingM = false;
            date = true;
            last = c;
        } else if (c == u'h') {
            if (pendingM)
                date = true;
            pendingM = false;
            time = true;
            last = c;
        } else if (c == u's') {
            pendingM = false; // an 'm' before seconds is minutes
            time = true;
            last = c;
        } else if (c == u'm') {
            while (i + 1 < code.size() && code.at(i + 1).toLower() == u'm')
                ++i;
            // In "hh:mm" the m follows h and means minutes. In "mm:ss" it is held pending until
            // the 's' clears it, which makes the format time only. In "yyyy-mm-dd" it stays a
            // month.
            if (last == u'h')
                time = true;
            else
                pendingM = true;
            last = c;
        }
    }
    if (pendingM)
        date = true;
    if (date && time)
        return FormatKind::DateTime;
    if (date)
        return FormatKind::Date;
    if (time)
        return FormatKind::Time;
    return FormatKind::Number;
}

} // namespace lumeno::exchange
