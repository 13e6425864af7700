/*
 * Reads an .xls workbook through freexl and turns what it finds into the frames XlsStream.h lists,
 * each handed to the caller's sink as it is made. Run owns the library handle for one read: it
 * first checks the declared sheet sizes in the raw bytes, then opens the workbook, sends the
 * workbook's facts, and then sends the chosen sheet's rows. A refusal sends the 'X' frame and
 * throws Refused, which streamWorkbook catches, so nothing follows it. framed puts the length in
 * front of a payload for the pipe.
 */
#include "tools/lumeno-xls-reader/XlsStream.h"

#include <QDataStream>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include <freexl.h>

namespace lumeno::xlsreader {

namespace {

// Builds one payload: the kind as a single byte, then each value in the order given (the fold
// writes them left to right). The stream version is pinned so the reading side decodes the same
// layout.
template <typename... Values> QByteArray payload(char kind, const Values&... values)
{
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_6_4);
    stream << qint8(kind);
    ((stream << values), ...);
    return out;
}

// The workbook is refused: the reason goes out and reading stops.
struct Refused { };

// One read of one workbook; the destructor closes the library handle whether reading ends normally
// or by a refusal.
class Run {
public:
    explicit Run(const FrameSink& sink) : m_sink(sink) { }
    ~Run()
    {
        if (m_handle)
            freexl_close(m_handle);
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    template <typename... Values> void send(char kind, const Values&... values) { m_sink(payload(kind, values...)); }

    // Sends the reason and detail as the 'X' frame, then unwinds to streamWorkbook, so no 'L', 'R'
    // or 'E' frame follows.
    [[noreturn]] void refuse(Reason reason, const QString& detail = {})
    {
        send('X', qint8(reason), detail);
        throw Refused{};
    }

    void read(const QByteArray& path, int sheet);

private:
    void checkDeclaredSizes(const QString& path);
    QVariantList rowValues(unsigned int row, unsigned short columns) const;

    // Held by reference: the sink must outlive the Run, as the one passed to streamWorkbook does.
    const FrameSink& m_sink;
    const void* m_handle = nullptr;
};

// The declared size of each worksheet (its DIMENSION record), read from the compound file's
// workbook stream without decoding any cell. The library allocates a cell for every one the
// record declares, so a few kilobytes can ask for hundreds of megabytes: a sheet declaring far
// more cells than the file could describe is refused before the library sees it.
void Run::checkDeclaredSizes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return; // the library says why
    const qint64 size = file.size();
    // Every described cell takes at least a few bytes; blank cells between them take none, so
    // the bound is generous: a million cells, or sixteen per byte of the file.
    const qint64 allowed = qMax<qint64>(1 << 20, size * 16);
    // Only the first 64 MiB are searched; records beyond that are not checked here.
    const QByteArray bytes = file.read(qMin<qint64>(size, qint64(64) << 20));
    static const char kDimension[] = {0x00, 0x02, 0x0E, 0x00}; // record 0x0200, 14 bytes
    // Every match of the four-byte header is tried, the next search starting one byte on. A match
    // needs 18 bytes in the buffer (the 4 header bytes and 14 body bytes), so one cut off at the
    // end is ignored.
    for (qsizetype at = bytes.indexOf(QByteArrayView(kDimension, 4)); at >= 0 && at + 18 <= bytes.size();
         at = bytes.indexOf(QByteArrayView(kDimension, 4), at + 1)) {
        const auto u32 = [&](qsizetype i) {
            return quint32(uchar(bytes[i])) | quint32(uchar(bytes[i + 1])) << 8 | quint32(uchar(bytes[i + 2])) << 16
                | quint32(uchar(bytes[i + 3])) << 24;
        };
        const auto u16 = [&](qsizetype i) { return quint32(uchar(bytes[i])) | quint32(uchar(bytes[i + 1])) << 8; };
        // The record's fields are little-endian: first row and one-past-last row as 32-bit values,
        // then first column and one-past-last column as 16-bit values.
        const quint32 firstRow = u32(at + 4);
        const quint32 lastRow = u32(at + 8); // one past
        const quint32 firstColumn = u16(at + 12);
        const quint32 lastColumn = u16(at + 14); // one past
        // Inverted ranges are skipped rather than refused, so stray bytes that happen to match the
        // header do not refuse a sound file.
        if (lastRow < firstRow || lastColumn < firstColumn)
            continue;
        // The product counts from row and column 0. For example, a 10 000 byte file allows max(1
        // 048 576, 160 000) = 1 048 576 cells; a sheet declaring 100 000 rows by 256 columns asks
        // for 25 600 000 and is refused with the detail "100000 × 256".
        const qint64 cells = qint64(lastRow) * qint64(lastColumn);
        if (cells > allowed)
            refuse(DeclaredSize, QStringLiteral("%1 × %2").arg(lastRow).arg(lastColumn));
    }
}

// Maps one library cell to the value sent in an 'R' frame; a null result means the cell holds no
// value and is left out.
QVariant valueOf(const FreeXL_CellValue& cell)
{
    switch (cell.type) {
    case FREEXL_CELL_INT:
        // Integers go out as doubles, so every number reaches the reader as the same type.
        return double(cell.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return cell.value.double_value;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT: {
        const QString s = QString::fromUtf8(cell.value.text_value);
        // Empty text counts as no value, so a row of empty strings counts as empty.
        return s.isEmpty() ? QVariant() : QVariant(s);
    }
    case FREEXL_CELL_DATE: {
        const QDate d = QDate::fromString(QString::fromLatin1(cell.value.text_value), QStringLiteral("yyyy-MM-dd"));
        // Dates come from the library as text; text that does not parse as yyyy-MM-dd is passed on
        // as text.
        return d.isValid() ? QVariant(d) : QVariant(QString::fromLatin1(cell.value.text_value));
    }
    case FREEXL_CELL_DATETIME: {
        const QString text = QString::fromLatin1(cell.value.text_value);
        const QDateTime dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!dt.isValid())
            return text;
        // A date and time at exactly midnight goes out as a plain date.
        return dt.time() == QTime(0, 0) ? QVariant(dt.date()) : QVariant(dt);
    }
    case FREEXL_CELL_TIME: {
        const QTime t = QTime::fromString(QString::fromLatin1(cell.value.text_value), QStringLiteral("HH:mm:ss"));
        return t.isValid() ? QVariant(t) : QVariant(QString::fromLatin1(cell.value.text_value));
    }
    default:
        return {};
    }
}

// The values of one row, indexed by column. Cells the library cannot read, and cells with no
// value, are skipped. The list ends at the last value, so an empty list means the row holds
// nothing.
QVariantList Run::rowValues(unsigned int row, unsigned short columns) const
{
    QVariantList values;
    for (unsigned short c = 0; c < columns; ++c) {
        FreeXL_CellValue cell;
        if (freexl_get_cell_value(m_handle, row, c, &cell) != FREEXL_OK)
            continue;
        const QVariant v = valueOf(cell);
        if (v.isNull())
            continue;
        // Pads with nulls so each value keeps its column: values in columns 0 and 3 give [v0,
        // null, null, v3].
        while (values.size() < c)
            values.append(QVariant());
        values.append(v);
    }
    return values;
}

void Run::read(const QByteArray& path, int sheet)
{
    // Runs before freexl_open, so an oversized declaration is refused before the library allocates
    // for it.
    checkDeclaredSizes(QFile::decodeName(path));
    const int rc = freexl_open(path.constData(), &m_handle);
    if (rc != FREEXL_OK) {
        // Cleared so the destructor does not close a handle that was never opened.
        m_handle = nullptr;
        refuse(NotReadable, QString::number(rc));
    }
    unsigned int info = 0;
    if (freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        refuse(Password);
    bool dates1904 = false;
    if (freexl_get_info(m_handle, FREEXL_BIFF_DATEMODE, &info) == FREEXL_OK)
        dates1904 = info == FREEXL_BIFF_DATEMODE_1904;
    unsigned int count = 0;
    // If the query fails, count stays 0: the 'I' frame carries no names, and any sheet >= 0 is
    // then refused as NoSheet.
    freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count);
    QStringList names;
    for (unsigned int i = 0; i < count; ++i) {
        const char* name = nullptr;
        freexl_get_worksheet_name(m_handle, static_cast<unsigned short>(i), &name);
        names << QString::fromUtf8(name ? name : "");
    }
    send('I', dates1904, names);

    if (sheet >= 0) {
        // The index is checked against the names sent in 'I' before the library is asked to select
        // it.
        if (sheet >= names.size() || freexl_select_active_worksheet(m_handle, static_cast<unsigned short>(sheet)) != FREEXL_OK)
            refuse(NoSheet);
        unsigned int rows = 0;
        unsigned short columns = 0;
        // If the dimensions cannot be read, the sheet counts as empty and goes out as 'L' 0
        // followed by 'E'.
        if (freexl_worksheet_dimensions(m_handle, &rows, &columns) != FREEXL_OK)
            rows = columns = 0;
        // Trailing rows without any value do not count.
        unsigned int last = rows;
        // Scans up from the bottom for the last row holding a value.
        while (last > 0 && rowValues(last - 1, columns).isEmpty())
            --last;
        // `last` is a count of rows from row 0, so it equals the 1-based number of the last row
        // that holds a value.
        send('L', qint32(last));
        for (unsigned int r = 0; r < last; ++r) {
            const QVariantList values = rowValues(r, columns);
            if (!values.isEmpty())
                send('R', qint32(r + 1), values);
        }
    }
    // Reached only when nothing was refused, so 'E' marks a complete read.
    send('E');
}

} // namespace

// A refusal has already been reported through the sink by the time it is caught, so it is
// swallowed here and never reaches the caller.
void streamWorkbook(const QByteArray& path, int sheet, const FrameSink& sink)
{
    Run run(sink);
    try {
        run.read(path, sheet);
    } catch (const Refused&) {
    }
}

QByteArray framed(const QByteArray& payload)
{
    const quint32 size = quint32(payload.size());
    QByteArray out;
    out.reserve(payload.size() + 4);
    // The length is written big-endian, most significant byte first: a 300-byte payload is
    // preceded by 00 00 01 2C.
    out.append(char(size >> 24)).append(char(size >> 16)).append(char(size >> 8)).append(char(size));
    out.append(payload);
    return out;
}

} // namespace lumeno::xlsreader
