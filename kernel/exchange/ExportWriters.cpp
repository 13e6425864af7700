/*
 * Writes the visible columns of a record set as an Excel workbook, CSV, HTML, RTF or aligned plain
 * text. ExportTable is the shared row source. It either runs the record set's statement again,
 * forward-only, or walks the rows already in memory, turning each value into a number, date, bool
 * or text and adding up the sum columns as it goes. Each writer calls start, then next with
 * value(c) for every row and progress after each, then finished, and only then footer, since the
 * sums are complete only after the last row. The text writer calls start twice, once per pass.
 * Sink buffers the output and throws ExchangeError on a short write.
 */
#include "kernel/exchange/ExportWriters.h"

#include "kernel/db/Query.h"
#include "kernel/db/RecordSet.h"
#include "kernel/db/Schema.h"
#include "kernel/exchange/ExchangeError.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QIODevice>
#include <QLocale>
#include <QSqlError>
#include <QStringEncoder>
#include <QTime>

#include <xlsxwriter.h>

#include <cmath>
#include <memory>

namespace lumeno::exchange::detail {

using db::ColumnType;

namespace {

// The progress callback runs only when the count of rows written is a multiple of this, e.g. at
// rows 512 and 1024 but not 513.
constexpr int kProgressStep = 512;
// The worksheet row limit; writeXlsx keeps two rows of it for the header and footer.
constexpr int kExcelMaxRows = 1048576;
// Longest text a workbook cell takes; longer texts are cut to this many UTF-16 units.
constexpr int kExcelMaxText = 32767;
// Sink writes once its buffer holds at least 64 KiB; the extra 4096 reserved lets a piece that
// crosses the mark usually fit without growing the buffer.
constexpr int kFlushBytes = 1 << 16;

// Numeric column types: cells of these right-align in the text header, and their text values are
// parsed as numbers in cell().
bool isNumericType(ColumnType t)
{
    switch (t) {
    case ColumnType::Id:
    case ColumnType::Int:
    case ColumnType::BigInt:
    case ColumnType::Number:
    case ColumnType::Float:
        return true;
    default:
        return false;
    }
}

// For these types cell() turns floating values into whole numbers.
bool isIntegerType(ColumnType t)
{
    return t == ColumnType::Id || t == ColumnType::Int || t == ColumnType::BigInt;
}

// Numbers without a configured number of decimals: integral values without a fraction,
// others in the shortest form that keeps 15 significant digits.
QString generalNumber(double d)
{
    // Example: 12.0 gives "12" and 0.1 gives "0.1"; the 1e15 bound keeps the qint64 cast in range,
    // so 1e15 itself goes to the 'g' form as "1e+15".
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    return QString::number(d, 'g', 15);
}

// Buffered writing to a device: the writers produce many small pieces.
class Sink {
public:
    explicit Sink(QIODevice& out) : m_out(out) { m_buffer.reserve(kFlushBytes + 4096); }
    Sink& operator<<(const QByteArray& bytes)
    {
        m_buffer += bytes;
        if (m_buffer.size() >= kFlushBytes)
            flush();
        return *this;
    }
    Sink& operator<<(const char* bytes) { return *this << QByteArray(bytes); }
    // Every text passes as UTF-8, so the CSV, HTML, RTF and text files are all UTF-8 bytes.
    Sink& operator<<(const QString& text) { return *this << text.toUtf8(); }
    void flush()
    {
        // A short write throws with the device's error text; the buffer is cleared only after a
        // full write.
        if (!m_buffer.isEmpty() && m_out.write(m_buffer) != m_buffer.size())
            throw ExchangeError(QStringLiteral("写入文件失败：%1").arg(m_out.errorString()));
        m_buffer.clear();
    }

private:
    QIODevice& m_out;
    QByteArray m_buffer;
};

} // namespace

// Keeps only the visible columns and builds parallel lists (fields, types, numeric flags, sum
// flags) indexed by visible column number. Footer options refer to that numbering too.
ExportTable::ExportTable(
    db::RecordSet& rows, const QList<ExportColumn>& columns, const ExportOptions& options, const QString& title)
    : m_rows(rows)
    , m_title(title)
    , m_progress(options.progress)
{
    for (const ExportColumn& c : columns) {
        if (!c.visible)
            continue;
        m_columns << c;
        // An empty field name stores -1, and next() leaves such cells null.
        const int field = c.field.isEmpty() ? -1 : rows.fieldIndex(c.field);
        m_fields << field;
        // A column with no field counts as text, so it is never numeric or parsed.
        const ColumnType type = field >= 0 ? rows.fieldType(field) : ColumnType::Text;
        m_kinds << int(type);
        m_numeric << isNumericType(type);
        m_sums << c.sum;
        // Any sum column turns the footer on.
        m_hasFooter = m_hasFooter || c.sum;
    }
    m_sum.resize(m_columns.size());
    m_current.resize(m_columns.size());
    // The footer text applies only when it is not empty and its column is one of the visible ones;
    // e.g. footColumn 5 with three visible columns is ignored.
    if (!options.footText.isEmpty() && options.footColumn >= 0 && options.footColumn < m_columns.size()) {
        m_hasFooter = true;
        m_footColumn = options.footColumn;
        m_footText = options.footText;
    }
    // Changes and a local filter exist only in memory: such a list is read to its end and
    // written from there, as is a statement that cannot be run again.
    if (!rows.isFullyFetched() && (rows.hasPendingChanges() || rows.isFiltered() || !openStatement()))
        rows.fetchAll();
    // Without a statement the count comes from the rows in memory; with one, openStatement already
    // set it.
    if (!m_query)
        m_rowCount = rows.recordCount();
}

ExportTable::~ExportTable() = default;

// Prepares a forward-only copy of the record set's statement and counts its rows first. The count
// serves as the progress total and the workbook's row-limit check. Trailing semicolons are
// stripped because the SQL is wrapped as a subquery. E.g. "SELECT * FROM T;" is counted as "SELECT
// COUNT(*) FROM (SELECT * FROM T) AS exported_rows". A DbError drops the query and the lease, and
// returns false so the constructor reads the rows into memory instead.
bool ExportTable::openStatement()
{
    db::Database& db = m_rows.database();
    QString sql = m_rows.query().trimmed();
    while (sql.endsWith(u';'))
        sql = sql.chopped(1).trimmed();
    try {
        // Inside a transaction only the main connection sees what the transaction wrote.
        if (!db.inTransaction())
            m_lease = db.acquireReader();
        const QSqlDatabase connection = m_lease.isValid() ? m_lease.connection() : db.connection();
        db::Query count(db, connection, QStringLiteral("SELECT COUNT(*) FROM (") + sql + QStringLiteral(") AS exported_rows"));
        count.bindAll(m_rows.queryParams()).exec();
        // No count row means no statement; m_query stays empty.
        if (!count.next())
            return false;
        m_rowCount = count.value(0).toInt();
        m_query = std::make_unique<db::Query>(db, connection, sql);
        // Forward-only lets the driver hand rows over without keeping the ones already read.
        m_query->setForwardOnly(true);
    } catch (const db::DbError&) {
        m_query.reset();
        m_lease.release();
        return false;
    }
    return true;
}

// Must come before next(). It zeroes the sums and the memory row index and executes the statement
// again. That is why calling it a second time restarts the rows, as the text writer's two passes
// need.
void ExportTable::start()
{
    m_sum.fill(0);
    m_row = 0;
    if (m_query) {
        try {
            m_query->bindAll(m_rows.queryParams()).exec();
        } catch (const db::DbError& e) {
            throw ExchangeError(QStringLiteral("读取数据失败：%1").arg(e.message()));
        }
    }
}

// Fills m_current with the converted cells of the next row and adds them to the sums; returns
// false at the end.
bool ExportTable::next()
{
    const int columns = int(m_columns.size());
    if (m_query) {
        if (!m_query->next()) {
            // At the end of the statement the last error tells a read failure from running out of
            // rows. finish() releases the statement either way.
            const QSqlError error = m_query->raw().lastError();
            m_query->raw().finish();
            if (error.isValid())
                throw ExchangeError(QStringLiteral("读取数据失败：%1").arg(error.text()));
            return false;
        }
        for (int c = 0; c < columns; ++c)
            m_current[c] = m_fields[c] < 0 ? QVariant() : cell(m_query->value(m_fields[c]), c);
    } else {
        if (m_row >= m_rows.recordCount())
            return false;
        for (int c = 0; c < columns; ++c)
            m_current[c] = m_fields[c] < 0 ? QVariant() : cell(m_rows.value(m_row, m_fields[c]), c);
        ++m_row;
    }
    // Only Double and LongLong cells add to a sum; nulls and text are skipped. Numeric text in a
    // numeric column was already parsed by cell(), so it does count.
    for (int c = 0; c < columns; ++c) {
        if (!m_sums[c])
            continue;
        const int type = m_current[c].typeId();
        if (type == QMetaType::Double || type == QMetaType::LongLong)
            m_sum[c] += m_current[c].toDouble();
    }
    return true;
}

// The footer text's column takes precedence over a sum in the same column. A sum column with no
// numeric rows still gives 0.0.
QVariant ExportTable::footer(int c) const
{
    if (c == m_footColumn)
        return m_footText;
    return m_sums[c] ? QVariant(m_sum[c]) : QVariant();
}

// Brings a raw value to one of a few forms the writers handle: null, LongLong, Double, date,
// date-time, bool or text. Binary values become null. E.g. 3.0 in an Int column becomes LongLong
// 3, and an integer 5 in a Number column becomes Double 5.0.
QVariant ExportTable::cell(const QVariant& v, int c) const
{
    if (v.isNull())
        return {};
    const ColumnType type = ColumnType(m_kinds[c]);
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        if (isIntegerType(type))
            return v.toLongLong();
        return v.toDouble();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        // An amount column may hand back whole numbers as integers (SQLite's NUMERIC).
        if (type == ColumnType::Number || type == ColumnType::Float)
            return v.toDouble();
        return v.toLongLong();
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::Bool:
        return v;
    case QMetaType::QByteArray:
        return {}; // pictures and other binary values have no place in a list file
    case QMetaType::QString:
        if (isNumericType(type)) {
            bool ok = false;
            const double d = v.toString().toDouble(&ok);
            if (ok)
                return isIntegerType(type) ? QVariant(qlonglong(d)) : QVariant(d);
        }
        return v;
    default:
        return v.toString();
    }
}

// Text of a converted cell. A positive decimals count gives fixed places, e.g. LongLong 5 with 2
// decimals gives "5.00". Otherwise doubles take generalNumber's form, dates the database's date
// formats, and bools "是" or "否".
QString ExportTable::text(const QVariant& v, int c) const
{
    const int decimals = m_columns[c].decimals;
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        return {};
    case QMetaType::Double:
        return decimals > 0 ? QString::number(v.toDouble(), 'f', decimals) : generalNumber(v.toDouble());
    case QMetaType::LongLong:
        return decimals > 0 ? QString::number(v.toDouble(), 'f', decimals) : QString::number(v.toLongLong());
    case QMetaType::QDate:
        return v.toDate().toString(QLatin1String(db::kDateFormat));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QLatin1String(db::kDateTimeFormat));
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    default:
        return v.toString();
    }
}

// The total reported is at least the rows done, so when more rows arrive than were counted the
// progress never passes its total. Returns the callback's answer, false meaning cancel.
bool ExportTable::progress(int done) const
{
    if (!m_progress || done % kProgressStep != 0)
        return true;
    return m_progress(done, qMax(done, m_rowCount));
}

bool ExportTable::finished(int done) const
{
    // The count of the rows read tells the total at the end, should the stored rows have
    // changed since they were counted.
    return !m_progress || m_progress(done, done);
}

// Columns a text takes in a monospaced layout. Control characters, combining marks (U+0300 to
// U+036F) and the zero-width space count 0; CJK, Hangul, full-width forms and the listed emoji
// blocks count 2; everything else counts 1. Example: "合计A" is 2 + 2 + 1 = 5.
int displayWidth(QStringView text)
{
    int width = 0;
    for (const char32_t u : text.toUcs4()) {
        if (u < 0x20 || (u >= 0x7F && u < 0xA0) || (u >= 0x300 && u < 0x370) || u == 0x200B)
            continue;
        const bool wide = (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0x303E) || (u >= 0x3041 && u <= 0x33FF)
            || (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0xA000 && u <= 0xA4CF)
            || (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F)
            || (u >= 0xFF00 && u <= 0xFF60) || (u >= 0xFFE0 && u <= 0xFFE6) || (u >= 0x1F300 && u <= 0x1F64F)
            || (u >= 0x1F900 && u <= 0x1F9FF) || (u >= 0x20000 && u <= 0x3FFFD);
        width += wide ? 2 : 1;
    }
    return width;
}

QString worksheetName(const QString& title)
{
    QString name;
    for (const QChar ch : title)
        if (!QStringLiteral("[]:*?/\\").contains(ch) && ch.unicode() >= 0x20)
            name += ch;
    name = name.trimmed();
    while (name.startsWith(u'\''))
        name.remove(0, 1);
    while (name.endsWith(u'\''))
        name.chop(1);
    if (name.size() > 31)
        name.truncate(name.at(30).isHighSurrogate() ? 30 : 31);
    return name.isEmpty() ? QStringLiteral("Sheet1") : name;
}

// --- Excel workbook --------------------------------------------------------------------

namespace {

// Zero-based column index to its letters, as bijective base 26. Trace for 26: c becomes 27,
// (27-1)%26 = 0 gives 'A', then c = 26/26 = 1 gives 'A', so the result is "AA"; 0 gives "A" and 25
// gives "Z".
QByteArray columnLetters(int c)
{
    QByteArray s;
    for (++c; c > 0; c = (c - 1) / 26)
        s.prepend(char('A' + (c - 1) % 26));
    return s;
}

lxw_datetime excelDateTime(const QDate& d, const QTime& t = QTime(0, 0))
{
    // Milliseconds go into the fractional seconds, e.g. 12:00:05.250 gives second 5.25.
    return lxw_datetime{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
}

// The row passed is the one-based sheet row, used only in the message.
void check(lxw_error err, int row)
{
    if (err != LXW_NO_ERROR)
        throw ExchangeError(QStringLiteral("写入第 %1 行失败：%2").arg(row).arg(QString::fromUtf8(lxw_strerror(err))));
}

struct WorkbookDeleter {
    void operator()(lxw_workbook* wb) const { lxw_workbook_free(wb); }
};

} // namespace

bool writeXlsx(ExportTable& t, const QString& path)
{
    auto tooMany = [](int rows) {
        return ExchangeError(QStringLiteral("共有 %1 行数据，超过了 Excel 工作表的行数上限 %2，请改用 CSV 或文本格式导出。")
                                 .arg(rows)
                                 .arg(kExcelMaxRows));
    };
    // Checked before the file is created when the count is known. The loop checks again because
    // the statement may return more rows than it counted.
    if (t.rowCount() + 2 > kExcelMaxRows)
        throw tooMany(t.rowCount());
    const QByteArray file = QFile::encodeName(path);
    // Each row goes to a temporary file in the user's temporary folder as soon as the next
    // row starts, so that memory does not grow with the list: the rows must be written
    // strictly in order (a cell of an earlier row would be lost), header, rows, footer.
    const QByteArray tempDir = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(tempDir.constData());
    // The deleter frees the workbook when an error or a cancel leaves the function early. On
    // success it is released into workbook_close, which writes the file and frees it.
    std::unique_ptr<lxw_workbook, WorkbookDeleter> wb(workbook_new_opt(file.constData(), &options));
    if (!wb)
        throw ExchangeError(QStringLiteral("无法创建文件 %1").arg(path));
    const QByteArray sheetName = worksheetName(t.title()).toUtf8();
    lxw_worksheet* ws = workbook_add_worksheet(wb.get(), sheetName.constData());
    // When the library refuses the cleaned title as a name, it falls back to its own default name.
    if (!ws)
        ws = workbook_add_worksheet(wb.get(), nullptr);
    if (!ws)
        throw ExchangeError(QStringLiteral("无法创建工作表"));

    lxw_format* header = workbook_add_format(wb.get());
    format_set_bold(header);
    format_set_align(header, LXW_ALIGN_CENTER);
    format_set_bg_color(header, 0xF2F2F2);
    format_set_bottom(header, LXW_BORDER_THIN);
    lxw_format* date = workbook_add_format(wb.get());
    format_set_num_format(date, "yyyy-mm-dd");
    lxw_format* dateTime = workbook_add_format(wb.get());
    format_set_num_format(dateTime, "yyyy-mm-dd hh:mm:ss");
    lxw_format* footText = workbook_add_format(wb.get());
    format_set_bold(footText);
    format_set_top(footText, LXW_BORDER_THIN);

    const int columns = t.columnCount();
    // One format per number of decimals: the library looks a format up again on every cell
    // when another format of the same properties came first.
    QHash<int, lxw_format*> numberFormats;
    QHash<int, lxw_format*> footFormats;
    QVector<lxw_format*> number(columns, nullptr);
    QVector<lxw_format*> footNumber(columns, nullptr);
    // Decimals are clamped to 0 to 15 and share one format pair per value. For 0 the cell format
    // stays null, so the library's general format is used, while a bold bordered footer format
    // still exists. E.g. 2 decimals gives the pattern "0.00".
    for (int c = 0; c < columns; ++c) {
        const int decimals = qBound(0, t.column(c).decimals, 15);
        if (!footFormats.contains(decimals)) {
            const QByteArray pattern = "0." + QByteArray(decimals, '0');
            lxw_format* foot = workbook_add_format(wb.get());
            format_set_bold(foot);
            format_set_top(foot, LXW_BORDER_THIN);
            if (decimals > 0) {
                lxw_format* plain = workbook_add_format(wb.get());
                format_set_num_format(plain, pattern.constData());
                format_set_num_format(foot, pattern.constData());
                numberFormats.insert(decimals, plain);
            }
            footFormats.insert(decimals, foot);
        }
        number[c] = numberFormats.value(decimals);
        footNumber[c] = footFormats.value(decimals);
        // A width of 0 or less falls back to 80 pixels.
        const int width = t.column(c).width > 0 ? t.column(c).width : 80;
        worksheet_set_column_pixels(ws, lxw_col_t(c), lxw_col_t(c), uint32_t(width), nullptr);
    }

    for (int c = 0; c < columns; ++c) {
        const QByteArray caption = t.column(c).caption.toUtf8();
        check(worksheet_write_string(ws, 0, lxw_col_t(c), caption.constData(), header), 1);
    }
    // Freezes the header row so it stays visible while scrolling.
    worksheet_freeze_panes(ws, 1, 0);

    QByteArray utf8(4096, Qt::Uninitialized);
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    int rows = 0;
    t.start();
    while (t.next()) {
        const int r = rows++;
        // rows already counts the current row, so the limit is checked before any of its cells are
        // written.
        if (rows + 2 > kExcelMaxRows)
            throw tooMany(qMax(rows, t.rowCount()));
        // Data starts at zero-based sheet row 1, under the header.
        const lxw_row_t row = lxw_row_t(r + 1);
        for (int c = 0; c < columns; ++c) {
            const QVariant v = t.value(c);
            const lxw_col_t col = lxw_col_t(c);
            lxw_error err = LXW_NO_ERROR;
            switch (v.typeId()) {
            case QMetaType::UnknownType:
                break;
            case QMetaType::Double: {
                const double d = v.toDouble();
                // Infinite and NaN values are left blank.
                if (std::isfinite(d))
                    err = worksheet_write_number(ws, row, col, d, number[c]);
                break;
            }
            case QMetaType::LongLong:
                err = worksheet_write_number(ws, row, col, double(v.toLongLong()), number[c]);
                break;
            case QMetaType::QDate: {
                lxw_datetime dt = excelDateTime(v.toDate());
                err = worksheet_write_datetime(ws, row, col, &dt, date);
                break;
            }
            case QMetaType::QDateTime: {
                const QDateTime value = v.toDateTime();
                lxw_datetime dt = excelDateTime(value.date(), value.time());
                err = worksheet_write_datetime(ws, row, col, &dt, dateTime);
                break;
            }
            case QMetaType::Bool:
                err = worksheet_write_boolean(ws, row, col, v.toBool(), nullptr);
                break;
            default: {
                QString s = v.toString();
                if (s.isEmpty())
                    break;
                // The cut moves back one unit when it would split a surrogate pair.
                if (s.size() > kExcelMaxText)
                    s.truncate(s.at(kExcelMaxText - 1).isHighSurrogate() ? kExcelMaxText - 1 : kExcelMaxText);
                // One buffer for every text: the library copies what it is given.
                if (utf8.size() < s.size() * 3 + 1)
                    utf8.resize(s.size() * 3 + 1);
                *encoder.appendToBuffer(utf8.data(), s) = '\0';
                err = worksheet_write_string(ws, row, col, utf8.constData(), nullptr);
                break;
            }
            }
            // r + 2 is the one-based sheet row: one for the header and one for counting from 1.
            check(err, r + 2);
        }
        // A cancel returns without closing the workbook; the deleter frees it.
        if (!t.progress(rows))
            return false;
    }
    if (!t.finished(rows))
        return false;

    if (t.hasFooter()) {
        // The footer sits right under the last data row, at zero-based row rows + 1.
        const lxw_row_t row = lxw_row_t(rows + 1);
        for (int c = 0; c < columns; ++c) {
            const QVariant v = t.footer(c);
            lxw_error err = LXW_NO_ERROR;
            if (v.typeId() == QMetaType::Double) {
                // The sum stays live in the workbook; the computed value is stored with it.
                const QByteArray letters = columnLetters(c);
                // Example: three rows in column B give "=SUM(B2:B4)"; with no rows the formula is
                // "=0". The stored result is the sum that next() computed.
                const QByteArray formula = rows > 0
                    ? QByteArray("=SUM(" + letters + "2:" + letters + QByteArray::number(rows + 1) + ")")
                    : QByteArray("=0");
                err = worksheet_write_formula_num(ws, row, lxw_col_t(c), formula.constData(), footNumber[c], v.toDouble());
            } else if (v.typeId() == QMetaType::QString) {
                const QByteArray s = v.toString().toUtf8();
                err = worksheet_write_string(ws, row, lxw_col_t(c), s.constData(), footText);
            } else {
                err = worksheet_write_blank(ws, row, lxw_col_t(c), footText);
            }
            check(err, rows + 2);
        }
    }
    const lxw_error err = workbook_close(wb.release());
    if (err != LXW_NO_ERROR)
        throw ExchangeError(QStringLiteral("无法写入文件 %1：%2").arg(path, QString::fromUtf8(lxw_strerror(err))));
    return true;
}

// --- CSV -------------------------------------------------------------------------------

namespace {

// A text a spreadsheet would take for a formula (=, +, - or @ first) gets a leading apostrophe,
// so that opening the file runs nothing; numbers, negative ones included, stay as they are.
QString neutralised(const QString& s, const QVariant& value)
{
    if (s.isEmpty() || !(s.front() == u'=' || s.front() == u'+' || s.front() == u'-' || s.front() == u'@'))
        return s;
    const int type = value.typeId();
    if (type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt
        || type == QMetaType::ULongLong || type == QMetaType::Float)
        return s;
    bool number = false;
    QLocale::c().toDouble(s, &number);
    return number ? s : u'\'' + s;
}

// Quotes a field only when it holds a comma, quote or line break, doubling inner quotes: a"b,c
// becomes "a""b,c".
QString csvField(const QString& s)
{
    if (!s.contains(u',') && !s.contains(u'"') && !s.contains(u'\n') && !s.contains(u'\r'))
        return s;
    QString quoted = s;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

} // namespace

// Writes a UTF-8 byte order mark so spreadsheets read the Chinese text correctly, then the
// captions and one CRLF-ended line per row. No footer is written.
bool writeCsv(ExportTable& t, QIODevice& out)
{
    Sink sink(out);
    sink << "\xEF\xBB\xBF";
    const int columns = t.columnCount();
    QString line;
    for (int c = 0; c < columns; ++c)
        line += (c ? QStringLiteral(",") : QString()) + csvField(neutralised(t.column(c).caption, {}));
    sink << line << "\r\n";
    int rows = 0;
    t.start();
    while (t.next()) {
        line.clear();
        for (int c = 0; c < columns; ++c) {
            if (c)
                line += u',';
            const QVariant value = t.value(c);
            line += csvField(neutralised(t.text(value, c), value));
        }
        sink << line << "\r\n";
        if (!t.progress(++rows))
            return false;
    }
    sink.flush();
    return t.finished(rows);
}

// --- HTML ------------------------------------------------------------------------------

namespace {

// Escapes the text, then turns CRLF and LF into <br>; CRLF goes first so it gives one break, not
// two.
QString htmlText(const QString& s)
{
    QString e = s.toHtmlEscaped();
    e.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    e.replace(u'\n', QStringLiteral("<br>"));
    return e;
}

} // namespace

// Writes a standalone page with the title as heading and one table whose header, rows and footer
// go in thead, tbody and tfoot. The footer is written only after finished() reports that the
// export was not cancelled.
bool writeHtml(ExportTable& t, QIODevice& out)
{
    Sink sink(out);
    const int columns = t.columnCount();
    const QString title = htmlText(t.title());
    sink << "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n<title>" << title
         << "</title>\n<style>\n"
            "body { font-family: \"WenQuanYi Micro Hei\", \"Noto Sans CJK SC\", \"Microsoft YaHei\", sans-serif; font-size: "
            "10pt; }\n"
            "table { border-collapse: collapse; }\n"
            "th, td { border: 1px solid #999999; padding: 2px 6px; }\n"
            "th { background: #F2F2F2; }\n"
            "td.n { text-align: right; }\n"
            "tfoot td { font-weight: bold; }\n"
            "</style>\n</head>\n<body>\n<h3>"
         << title << "</h3>\n<table>\n<thead>\n<tr>";
    for (int c = 0; c < columns; ++c)
        sink << "<th>" << htmlText(t.column(c).caption) << "</th>";
    sink << "</tr>\n</thead>\n<tbody>\n";
    QString line;
    int rows = 0;
    t.start();
    while (t.next()) {
        line = QStringLiteral("<tr>");
        for (int c = 0; c < columns; ++c) {
            const QVariant v = t.value(c);
            // Alignment follows the value's type, so a blank cell in a numeric column is not
            // marked as numeric.
            const bool number = v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong;
            line += (number ? QStringLiteral("<td class=\"n\">") : QStringLiteral("<td>")) + htmlText(t.text(v, c))
                + QStringLiteral("</td>");
        }
        sink << line << "</tr>\n";
        if (!t.progress(++rows))
            return false;
    }
    if (!t.finished(rows))
        return false;
    sink << "</tbody>\n";
    if (t.hasFooter()) {
        sink << "<tfoot>\n<tr>";
        for (int c = 0; c < columns; ++c) {
            const QVariant v = t.footer(c);
            sink << (v.typeId() == QMetaType::Double ? "<td class=\"n\">" : "<td>") << htmlText(t.text(v, c)) << "</td>";
        }
        sink << "</tr>\n</tfoot>\n";
    }
    sink << "</table>\n</body>\n</html>\n";
    sink.flush();
    return true;
}

// --- RTF -------------------------------------------------------------------------------

namespace {

// Text in RTF: ASCII as it is (with the three special characters escaped), everything else
// as \uN? with N the UTF-16 unit as a signed 16-bit number and '?' for readers without Unicode.
QByteArray rtfText(const QString& s)
{
    QByteArray out;
    out.reserve(s.size() * 2);
    for (int i = 0; i < s.size(); ++i) {
        const ushort u = s.at(i).unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\r') {
            if (i + 1 < s.size() && s.at(i + 1) == u'\n')
                ++i;
            out += "\\line ";
        } else if (u == '\n') {
            out += "\\line ";
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u < 0x20) {
            continue;
        } else if (u < 0x80) {
            out += char(u);
        } else {
            out += "\\u";
            out += QByteArray::number(int(short(u)));
            out += '?';
        }
    }
    return out;
}

} // namespace

bool writeRtf(ExportTable& t, QIODevice& out)
{
    Sink sink(out);
    const int columns = t.columnCount();
    // Cell borders and right edges in twips (15 to a pixel at 96 dpi).
    QByteArray rowDef = "\\trowd\\trgaph60\\trleft0";
    int edge = 0;
    for (int c = 0; c < columns; ++c) {
        edge += qMax(t.column(c).width, 20) * 15;
        rowDef += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\cellx"
            + QByteArray::number(edge);
    }
    // One cell paragraph, left- or right-aligned, with optional bold switched off again before the
    // cell ends.
    auto cell = [](const QByteArray& text, bool right, bool bold) -> QByteArray {
        return QByteArray("\\pard\\intbl") + (right ? "\\qr" : "\\ql") + (bold ? "\\b " : " ") + text + (bold ? "\\b0" : "")
            + "\\cell ";
    };
    sink << "{\\rtf1\\ansi\\ansicpg936\\deff0\\uc1\n{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\n{\\info{\\title "
         << rtfText(t.title()) << "}}\n"
         << "\\paperw11906\\paperh16838\\margl720\\margr720\\margt720\\margb720\n"
         << "\\pard\\plain\\f0\\fs28\\b " << rtfText(t.title()) << "\\b0\\par\n\\pard\\plain\\f0\\fs20\n";
    // \trhdr marks the caption row to repeat at the top of each page.
    sink << rowDef << "\\trhdr\n";
    for (int c = 0; c < columns; ++c)
        sink << cell(rtfText(t.column(c).caption), false, true);
    sink << "\\row\n";
    QByteArray line;
    int rows = 0;
    t.start();
    while (t.next()) {
        line = rowDef + "\n";
        for (int c = 0; c < columns; ++c) {
            const QVariant v = t.value(c);
            const bool number = v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong;
            line += cell(rtfText(t.text(v, c)), number, false);
        }
        sink << line << "\\row\n";
        if (!t.progress(++rows))
            return false;
    }
    if (!t.finished(rows))
        return false;
    if (t.hasFooter()) {
        sink << rowDef << "\n";
        for (int c = 0; c < columns; ++c) {
            const QVariant v = t.footer(c);
            sink << cell(rtfText(t.text(v, c)), v.typeId() == QMetaType::Double, true);
        }
        sink << "\\row\n";
    }
    sink << "\\pard\\par\n}\n";
    sink.flush();
    return true;
}

// --- Plain text ------------------------------------------------------------------------

namespace {

// Line breaks and tabs become single spaces so each row stays on one line and widths measure
// correctly.
QString oneLine(QString s)
{
    s.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    s.replace(u'\n', u' ');
    s.replace(u'\r', u' ');
    s.replace(u'\t', u' ');
    return s;
}

// Numbers pad on the left to align right. Other texts pad on the right, except in the last column,
// where padding would only trail. Texts already at or over the width come back unchanged.
QString padded(const QString& s, int width, bool right, bool last)
{
    const int fill = width - displayWidth(s);
    if (fill <= 0)
        return s;
    if (right)
        return QString(fill, u' ') + s;
    return last ? s : s + QString(fill, u' ');
}

} // namespace

// Reads the rows twice: once for column widths and once to write, so nothing is kept in memory.
// The progress callback therefore sees the row count climb twice.
bool writeText(ExportTable& t, QIODevice& out)
{
    const int columns = t.columnCount();
    // First pass: the width of every column, so that the columns line up (the rows are read
    // twice rather than kept).
    QVector<int> widths(columns);
    for (int c = 0; c < columns; ++c)
        widths[c] = displayWidth(oneLine(t.column(c).caption));
    int rows = 0;
    t.start();
    while (t.next()) {
        for (int c = 0; c < columns; ++c)
            widths[c] = qMax(widths[c], displayWidth(oneLine(t.text(t.value(c), c))));
        if (!t.progress(++rows))
            return false;
    }
    if (t.hasFooter())
        for (int c = 0; c < columns; ++c)
            widths[c] = qMax(widths[c], displayWidth(oneLine(t.text(t.footer(c), c))));

    Sink sink(out);
    auto writeLine = [&](auto&& textOf, auto&& rightOf) {
        QString line;
        for (int c = 0; c < columns; ++c) {
            if (c)
                line += QStringLiteral("  ");
            line += padded(oneLine(textOf(c)), widths[c], rightOf(c), c == columns - 1);
        }
        // Drops trailing spaces, such as those left by blank last cells or the column separator.
        while (line.endsWith(u' '))
            line.chop(1);
        sink << line << "\n";
    };
    // The caption's alignment follows the column type, while data cells follow each value's type.
    writeLine([&](int c) { return t.column(c).caption; }, [&](int c) { return t.isNumericColumn(c); });
    QString rule;
    for (int c = 0; c < columns; ++c)
        rule += (c ? QStringLiteral("  ") : QString()) + QString(widths[c], u'-');
    sink << rule << "\n";
    rows = 0;
    t.start();
    while (t.next()) {
        writeLine([&](int c) { return t.text(t.value(c), c); },
            [&](int c) { return t.value(c).typeId() == QMetaType::Double || t.value(c).typeId() == QMetaType::LongLong; });
        if (!t.progress(++rows))
            return false;
    }
    if (!t.finished(rows))
        return false;
    if (t.hasFooter()) {
        sink << rule << "\n";
        writeLine(
            [&](int c) { return t.text(t.footer(c), c); }, [&](int c) { return t.footer(c).typeId() == QMetaType::Double; });
    }
    sink.flush();
    return true;
}

} // namespace lumeno::exchange::detail
