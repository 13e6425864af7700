// .xlsx workbooks: the zip package read part by part; the workbook, relationships, shared
// strings and styles parsed once with the XML stream reader; a worksheet streamed row by row
// through the worksheet scanner, so that a large sheet is never held in memory whole.

#include "kernel/exchange/ExchangeError.h"
#include "kernel/exchange/SheetScanner.h"
#include "kernel/exchange/Workbook.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QTime>
#include <QVector>
#include <QXmlStreamReader>

#include <unzip.h>

#include <charconv>
#include <cmath>
#include <memory>

namespace lumeno::exchange::detail {

namespace {

// Each read of a part asks the zip library for up to this many unpacked bytes (256 KiB); the
// buffer is then shrunk to what was actually read.
constexpr int kChunk = 256 * 1024;

// Bounds on what a package may unpack to: a few kilobytes of zip can expand to gigabytes, and
// everything below is read on the workstation that chose the file.
constexpr qint64 kMaxSheetBytes = qint64(1) << 30; // one worksheet or the shared strings, unpacked
constexpr qint64 kMaxPartBytes = qint64(64) << 20; // the workbook, its relationships, its styles
// Checked as each shared string closes, before it is stored, so at most this many strings are ever
// kept.
constexpr int kMaxSharedStrings = 2000000;
constexpr qint64 kMaxSharedChars = 100000000; // all shared strings together
constexpr int kMaxCellText = 32767; // characters in one cell, as Excel itself allows

// Builds the message for a package whose structure is unusable, such as an archive that won't open
// or a part the workbook needs but lacks.
QString broken(const QString& path, const QString& what)
{
    return QStringLiteral("%1 不是可以读取的 Excel 工作簿（%2）").arg(path, what);
}

// One part of the package, read in chunks. Each stream has its own handle on the archive,
// so that a sheet can be scanned while another stream of it is being read.
class ZipStream {
public:
    // A part that isn't in the archive is not an error: the handle is closed, exists() stays false
    // and read() returns nothing, so each caller decides whether the part was required. The 2
    // passed to unzLocateFile makes the name match without regard to case.
    ZipStream(const QString& archive, const QString& part, qint64 limit) : m_part(part), m_limit(limit)
    {
        m_zip = unzOpen64(QFile::encodeName(archive).constData());
        if (!m_zip)
            throw ExchangeError(broken(archive, QStringLiteral("无法打开压缩包")));
        if (unzLocateFile(m_zip, part.toUtf8().constData(), 2) != UNZ_OK) {
            unzClose(m_zip);
            m_zip = nullptr;
            return;
        }
        // The archive is closed here by hand because the destructor does not run for an object
        // whose constructor throws.
        if (unzOpenCurrentFile(m_zip) != UNZ_OK) {
            unzClose(m_zip);
            throw ExchangeError(broken(archive, QStringLiteral("无法读取 %1").arg(part)));
        }
        m_open = true;
    }
    // The current file is closed before the archive that holds it.
    ~ZipStream()
    {
        if (m_open)
            unzCloseCurrentFile(m_zip);
        if (m_zip)
            unzClose(m_zip);
    }
    ZipStream(const ZipStream&) = delete;
    ZipStream& operator=(const ZipStream&) = delete;

    // True only when the part was both found and opened.
    bool exists() const { return m_open; }
    // The next chunk; empty at the end. Throws on a damaged part.
    QByteArray read()
    {
        if (!m_open)
            return {};
        QByteArray chunk(kChunk, Qt::Uninitialized);
        // A negative count is the zip library's error code. Zero means the part has ended, which
        // callers see as an empty chunk.
        const int n = unzReadCurrentFile(m_zip, chunk.data(), unsigned(chunk.size()));
        if (n < 0)
            throw ExchangeError(QStringLiteral("Excel 工作簿已损坏（解压失败，错误 %1）").arg(n));
        // The limit counts unpacked bytes, so a small zip that inflates hugely is stopped early.
        // With the 64 MiB part limit, 256 full chunks reach exactly 64 MiB and pass, and the 257th
        // pushes the total over and throws.
        m_total += n;
        if (m_total > m_limit)
            throw ExchangeError(QStringLiteral("Excel 工作簿的 %1 解压后超过 %2 MB，无法导入").arg(m_part).arg(m_limit >> 20));
        chunk.resize(n);
        return chunk;
    }

private:
    // Null whenever the archive is not open; the destructor tests it before closing.
    unzFile m_zip = nullptr;
    bool m_open = false;
    // Used only to name the part in error messages.
    QString m_part;
    qint64 m_limit;
    qint64 m_total = 0;
};

// An XML part read through the stream reader, fed chunk by chunk.
class XmlPart {
public:
    // Parts other than worksheets and shared strings get the 64 MiB limit by default;
    // readSharedStrings passes the larger sheet limit.
    XmlPart(const QString& archive, const QString& part, qint64 limit = kMaxPartBytes)
        : m_stream(archive, part, limit)
        , m_part(part)
    {
    }
    bool exists() const { return m_stream.exists(); }

    // The stream reader is fed lazily. When it stops for want of input, one more chunk is added
    // and reading resumes. Any other error means the XML is malformed. An empty chunk means the
    // part ended before the document did. Calling this on a part that does not exist therefore
    // throws "incomplete", so callers check exists() first.
    QXmlStreamReader::TokenType next()
    {
        for (;;) {
            const QXmlStreamReader::TokenType token = m_xml.readNext();
            if (token != QXmlStreamReader::Invalid)
                return token;
            if (m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
                throw ExchangeError(QStringLiteral("Excel 工作簿的 %1 无法解析：%2").arg(m_part, m_xml.errorString()));
            const QByteArray chunk = m_stream.read();
            if (chunk.isEmpty())
                throw ExchangeError(QStringLiteral("Excel 工作簿的 %1 不完整").arg(m_part));
            m_xml.addData(chunk);
        }
    }
    // Gives callers the name, attributes and text of the token that next() just returned.
    QXmlStreamReader& xml() { return m_xml; }

private:
    ZipStream m_stream;
    QString m_part;
    QXmlStreamReader m_xml;
};

struct Relationship {
    QString type;
    QString target; // resolved to a part name
};

// Keeps the trailing slash so a relative target can be appended directly. For example,
// "xl/workbook.xml" gives "xl/", and a name with no slash gives the package root, "".
QString folderOf(const QString& part)
{
    const int slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash + 1);
}

// A target starting with '/' is taken from the package root; any other target is relative to base.
// ".." removes one folder but never climbs above the root, and "." and empty pieces are dropped.
// Example: base "xl/worksheets/" with "../media/a.png" gives "xl/media/a.png".
QString resolvePart(const QString& base, const QString& target)
{
    QString path = target.startsWith(u'/') ? target.mid(1) : base + target;
    QStringList out;
    for (const QString& piece : path.split(u'/', Qt::SkipEmptyParts)) {
        if (piece == u"..") {
            if (!out.isEmpty())
                out.removeLast();
        } else if (piece != u".") {
            out << piece;
        }
    }
    return out.join(u'/');
}

// The relationships of a part, by id; targets resolved against the part's folder.
QHash<QString, Relationship> relationshipsOf(const QString& archive, const QString& part)
{
    QHash<QString, Relationship> rels;
    const QString base = folderOf(part);
    // The relationships of "xl/workbook.xml" live in "xl/_rels/workbook.xml.rels". An empty part,
    // used for the package itself, gives "_rels/.rels".
    XmlPart xml(archive, base + QStringLiteral("_rels/") + part.mid(base.size()) + QStringLiteral(".rels"));
    // A part without relationships yields an empty table, not an error.
    if (!xml.exists())
        return rels;
    while (xml.next() != QXmlStreamReader::EndDocument) {
        if (xml.xml().isStartElement() && xml.xml().name() == u"Relationship") {
            const QXmlStreamAttributes a = xml.xml().attributes();
            // External targets point outside the package, so they are never parts that can be
            // opened.
            if (a.value(QLatin1String("TargetMode")) == u"External")
                continue;
            // When an Id appears twice, the later entry replaces the earlier one.
            rels.insert(a.value(QLatin1String("Id")).toString(),
                {a.value(QLatin1String("Type")).toString(), resolvePart(base, a.value(QLatin1String("Target")).toString())});
        }
    }
    return rels;
}

constexpr int kMaxColumns = 16384; // XFD, the last column a worksheet has
constexpr int kMaxRows = 1048576;

// The column (from 0) of a reference such as "AB12", and its row; throws for a reference past
// a worksheet's last column, which would otherwise make a row of any length.
int columnOfReference(QByteArrayView ref, int* row = nullptr)
{
    int col = 0;
    qsizetype i = 0;
    for (; i < ref.size(); ++i) {
        const char ch = ref.at(i);
        if (ch >= 'A' && ch <= 'Z')
            col = col * 26 + (ch - 'A' + 1);
        else if (ch >= 'a' && ch <= 'z')
            col = col * 26 + (ch - 'a' + 1);
        else
            break;
        if (col > kMaxColumns)
            throw ExchangeError(QStringLiteral("Excel 工作簿中有无效的单元格引用 %1")
                                    .arg(QString::fromLatin1(ref.first(qMin<qsizetype>(ref.size(), 20)))));
    }
    if (row) {
        qint64 r = 0;
        // Reading stops once r passes kMaxRows, so r never overflows, and the row is clamped to
        // kMaxRows. With no digits the row is 0.
        for (; i < ref.size() && ref.at(i) >= '0' && ref.at(i) <= '9' && r <= kMaxRows; ++i)
            r = r * 10 + (ref.at(i) - '0');
        *row = int(qMin<qint64>(r, kMaxRows));
    }
    return col - 1;
}

// Parses a leading decimal integer and ignores whatever follows it, so "12x" gives 12. The
// fallback is returned for empty text, a leading '+' or space, or a value outside int.
int toInt(QByteArrayView text, int fallback)
{
    int v = 0;
    const auto r = std::from_chars(text.begin(), text.end(), v);
    return r.ec == std::errc() ? v : fallback;
}

// A worksheet being read: its own stream of the package and the scanner over it.
struct SheetCursor {
    // stream is declared before scanner, so it is built first; the scanner's source lambda reads
    // from it through this. Each cursor has its own archive handle, so lastRow can scan a sheet
    // with a second cursor without moving the one nextRow is reading.
    SheetCursor(const QString& archive, const QString& part)
        : stream(archive, part, kMaxSheetBytes)
        , scanner([this] { return stream.read(); }, part)
    {
    }
    ZipStream stream;
    SheetScanner scanner;
};

class XlsxReader : public WorkbookReader {
public:
    // Order matters: the package relationships name the main workbook part (falling back to
    // "xl/workbook.xml"), the workbook's own relationships are then needed to map sheets to parts,
    // and shared strings and styles must be loaded before any cell is read.
    explicit XlsxReader(const QString& path) : m_path(path)
    {
        const QHash<QString, Relationship> packageRels = relationshipsOf(path, QString());
        QString workbookPart = QStringLiteral("xl/workbook.xml");
        for (const Relationship& r : packageRels)
            if (r.type.endsWith(u"/officeDocument"))
                workbookPart = r.target;
        const QHash<QString, Relationship> rels = relationshipsOf(path, workbookPart);
        readWorkbook(workbookPart, rels);
        // Shared strings and styles are read once, up front; worksheets are streamed only when
        // selected.
        for (const Relationship& r : rels) {
            if (r.type.endsWith(u"/sharedStrings"))
                readSharedStrings(r.target);
            else if (r.type.endsWith(u"/styles"))
                readStyles(r.target);
        }
    }

    QStringList sheetNames() const override { return m_sheetNames; }
    int activeSheet() const override { return m_active; }
    bool dates1904() const override { return m_1904; }
    int selectedSheet() const override { return m_selected; }

    // Selecting a sheet, even the current one again, opens a fresh stream and resets the row
    // state, so nextRow restarts from the top of that sheet.
    void selectSheet(int index) override
    {
        if (index < 0 || index >= m_sheetParts.size())
            throw ExchangeError(QStringLiteral("工作簿中没有第 %1 个工作表").arg(index + 1));
        m_selected = index;
        m_sheet = std::make_unique<SheetCursor>(m_path, m_sheetParts[index]);
        if (!m_sheet->stream.exists())
            throw ExchangeError(broken(m_path, QStringLiteral("缺少工作表 %1").arg(m_sheetNames[index])));
        m_rowNo = 0;
        m_done = false;
        m_inData = false;
    }

    // The result is cached per sheet index. For "A1:D250" the answer is 250, read from the
    // dimension without scanning the rows. A single-cell dimension such as "A1" has no colon, and
    // a range with no row digits gives 0; both fall back to scanning the whole sheet.
    int lastRow() override
    {
        if (m_selected < 0)
            return 0;
        if (const auto known = m_lastRows.constFind(m_selected); known != m_lastRows.cend())
            return *known;
        // The used range the sheet declares, else the last row it holds.
        SheetCursor cursor(m_path, m_sheetParts[m_selected]);
        SheetScanner& x = cursor.scanner;
        int last = 0;
        bool declared = false;
        SheetScanner::Token t;
        for (t = x.next(); t != SheetScanner::Token::Done; t = x.next()) {
            if (t != SheetScanner::Token::Start)
                continue;
            // Only the first dimension element is considered; later ones are ignored.
            if (!declared && x.name() == "dimension") {
                const QByteArrayView ref = x.attribute("ref");
                const qsizetype colon = ref.indexOf(':');
                int row = 0;
                columnOfReference(colon < 0 ? ref : ref.sliced(colon + 1), &row);
                if (row > 0 && colon >= 0) {
                    m_lastRows.insert(m_selected, row);
                    return row;
                }
                declared = true; // a single cell: rely on the rows themselves
            } else if (x.name() == "row") {
                const QByteArrayView r = x.attribute("r");
                // Rows are numbered as nextRow numbers them, so last is the number of the final
                // row element met.
                last = r.isEmpty() ? last + 1 : toInt(r, last + 1);
            }
        }
        // A scan that stopped short must not be cached as the sheet's real size.
        if (!x.complete())
            throw ExchangeError(QStringLiteral("Excel 工作簿的工作表 %1 不完整").arg(m_sheetNames.value(m_selected)));
        m_lastRows.insert(m_selected, last);
        return last;
    }

    // Cell state lives in members because a cell's start, text and end arrive as separate tokens.
    // Each call returns the next row holding at least one value, padded with nulls by column. For
    // example, values in B and D give [null, B, null, D]. Once the sheet data ends, every later
    // call returns false.
    bool nextRow(int& rowNumber, QVariantList& values) override
    {
        values.clear();
        if (!m_sheet || m_done)
            return false;
        SheetScanner& x = m_sheet->scanner;
        // Starting at -1 gives a first cell that has no reference column 0.
        int col = -1;
        for (;;) {
            switch (x.next()) {
            case SheetScanner::Token::Done:
                m_done = true;
                if (m_inData || !x.complete()) // stopped short: a damaged part, not a shorter sheet
                    throw ExchangeError(QStringLiteral("Excel 工作簿的工作表 %1 不完整").arg(m_sheetNames.value(m_selected)));
                return false;
            case SheetScanner::Token::Start: {
                const QByteArrayView name = x.name();
                if (name == "c") {
                    const QByteArrayView ref = x.attribute("r");
                    col = ref.isEmpty() ? col + 1 : columnOfReference(ref);
                    // A reference can name at most column 16383, but cells without references
                    // count up one by one, and that count is checked here.
                    if (col >= kMaxColumns)
                        throw ExchangeError(QStringLiteral("Excel 工作簿的一行超过了 %1 列").arg(kMaxColumns));
                    m_cellType = typeOf(x.attribute("t"));
                    const QByteArrayView style = x.attribute("s");
                    // An unreadable style index falls back to style 0.
                    m_cellStyle = style.isEmpty() ? 0 : toInt(style, 0);
                    m_text.resize(0); // keeps its capacity for the next cell
                    m_hasValue = false;
                } else if (name == "v") {
                    m_collect = true;
                    m_hasValue = true;
                } else if (name == "t") {
                    // Phonetic runs inside an inline string are left out of the cell's text.
                    m_collect = m_inline && !m_phonetic;
                    m_hasValue = m_hasValue || m_inline;
                } else if (name == "is") {
                    m_inline = true;
                } else if (name == "rPh") {
                    m_phonetic = true;
                } else if (name == "row") {
                    const QByteArrayView r = x.attribute("r");
                    // A row without a number follows the previous one. The column count restarts
                    // at each row.
                    m_rowNo = r.isEmpty() ? m_rowNo + 1 : toInt(r, m_rowNo + 1);
                    col = -1;
                } else if (name == "sheetData") {
                    // Stays true while inside the sheet data; if the scanner ends while it is
                    // still true, the sheet was cut off.
                    m_inData = true;
                }
                break;
            }
            case SheetScanner::Token::Text:
                if (m_collect) {
                    x.appendText(m_text);
                    // UTF-8 takes at most three bytes per character counted as Excel counts
                    // them: past that the text is too long whatever it holds.
                    if (m_text.size() > 3 * kMaxCellText)
                        cellTooLong(col);
                }
                break;
            case SheetScanner::Token::End: {
                const QByteArrayView name = x.name();
                // Collecting stops at the value's end, so whitespace between elements is not added
                // to the text.
                if (name == "v" || name == "t") {
                    m_collect = false;
                } else if (name == "c") {
                    // Counting bytes first is cheap. Only text over the limit in bytes is decoded
                    // to count UTF-16 characters, since 20000 Chinese characters take 60000 bytes
                    // yet are within the limit.
                    if (m_text.size() > kMaxCellText && QString::fromUtf8(m_text).size() > kMaxCellText)
                        cellTooLong(col);
                    // A cell whose reference has no letters gets column -1 and is dropped.
                    if (m_hasValue && col >= 0) {
                        const QVariant v = cellValue();
                        // Null values take no slot, so a row whose cells are all empty is never
                        // returned.
                        if (!v.isNull()) {
                            // A cell that lands left of one already placed, or on a repeated
                            // column, overwrites that slot instead of appending.
                            while (values.size() < col)
                                values.append(QVariant());
                            if (values.size() == col)
                                values.append(v);
                            else
                                values[col] = v;
                        }
                    }
                } else if (name == "is") {
                    m_inline = false;
                } else if (name == "rPh") {
                    m_phonetic = false;
                } else if (name == "row") {
                    // An empty row is skipped and the loop moves on to the next one.
                    if (!values.isEmpty()) {
                        rowNumber = m_rowNo;
                        return true;
                    }
                } else if (name == "sheetData") {
                    // Anything after the sheet data is never scanned.
                    m_inData = false;
                    m_done = true;
                    return false;
                }
                break;
            }
            }
        }
    }

private:
    // Turns the 0-based column into letters. For column 27, c=28 gives 'B', then c=1 gives 'A', so
    // the name is "AB". Column -1 gives no letters.
    [[noreturn]] void cellTooLong(int col) const
    {
        QString letters;
        for (int c = col + 1; c > 0; c = (c - 1) / 26)
            letters.prepend(QChar(u'A' + (c - 1) % 26));
        throw ExchangeError(QStringLiteral("Excel 工作簿的工作表 %1 的单元格 %2%3 超过 %4 个字符")
                                .arg(m_sheetNames.value(m_selected), letters)
                                .arg(m_rowNo)
                                .arg(kMaxCellText));
    }

    // Error covers every unrecognised t value as well as error cells; their text is kept as it
    // stands.
    enum class CellType { Number, Shared, Inline, Formula, Boolean, Error, Date };

    // A cell with no t attribute is a number.
    static CellType typeOf(QByteArrayView t)
    {
        if (t.isEmpty() || t == "n")
            return CellType::Number;
        if (t == "s")
            return CellType::Shared;
        if (t == "inlineStr")
            return CellType::Inline;
        if (t == "str")
            return CellType::Formula;
        if (t == "b")
            return CellType::Boolean;
        if (t == "d")
            return CellType::Date;
        return CellType::Error;
    }

    // Text is trimmed only for parsing. Inline, formula and error text is returned untrimmed.
    // Shared strings are looked up by index, and a bad index or an empty string gives null.
    // Booleans accept "1" or "true". ISO dates that don't parse come back as text, and dates at
    // midnight come back as plain dates.
    QVariant cellValue() const
    {
        const QByteArrayView text = QByteArrayView(m_text).trimmed();
        switch (m_cellType) {
        case CellType::Shared: {
            const int index = toInt(text, -1);
            if (index < 0 || index >= m_strings.size())
                return {};
            const QString& s = m_strings[index];
            return s.isEmpty() ? QVariant() : QVariant(s);
        }
        case CellType::Inline:
        case CellType::Formula:
        case CellType::Error:
            return m_text.isEmpty() ? QVariant() : QVariant(QString::fromUtf8(m_text));
        case CellType::Boolean:
            return QVariant(text == "1" || text.compare("true", Qt::CaseInsensitive) == 0);
        case CellType::Date: {
            const QString iso = QString::fromLatin1(text);
            const QDateTime dt = QDateTime::fromString(iso, Qt::ISODateWithMs);
            if (!dt.isValid())
                return iso;
            if (dt.time() == QTime(0, 0))
                return dt.date();
            // The value is rebuilt from its date and time alone, in local time, so any zone
            // written in the text is dropped.
            return QDateTime(dt.date(), dt.time());
        }
        case CellType::Number:
            break;
        }
        if (text.isEmpty())
            return {};
        double d = 0;
        // from_chars rejects a leading '+', so it is skipped: "+5" reads as 5. The whole text must
        // parse; "12abc" comes back as the string "12abc".
        const char* begin = text.begin() + (text.startsWith('+') ? 1 : 0);
        const auto parsed = std::from_chars(begin, text.end(), d);
        if (parsed.ec != std::errc() || parsed.ptr != text.end())
            return QString::fromUtf8(m_text);
        // The style index is a position in the styles' cellXfs list. A missing or out-of-range
        // style is treated as a plain number.
        const FormatKind kind
            = m_cellStyle >= 0 && m_cellStyle < m_styleKinds.size() ? m_styleKinds[m_cellStyle] : FormatKind::Number;
        if (kind == FormatKind::Number)
            return d;
        // With a time format, 0.5 gives 43200000 ms, which is 12:00. The modulo turns a value that
        // rounds up to a full day into 00:00. Values of 1 or more, or below 0, fall through to
        // date handling.
        if (kind == FormatKind::Time && d >= 0 && d < 1)
            return QTime::fromMSecsSinceStartOfDay(int(std::llround(d * 86400000.0)) % 86400000);
        // A day with a time only where there is one: a date format on a whole day is a date,
        // and a date-time is made only when needed (it is the costly kind).
        const double days = std::floor(d);
        const QDate date = serialDate(days, m_1904);
        // A serial number with no valid date stays a number.
        if (!date.isValid())
            return d;
        if (d == days)
            return date;
        const QVariant dt = serialDateTime(d, m_1904, true);
        const QDateTime value = dt.toDateTime();
        // A date-time that comes out at midnight is returned as a date.
        return value.time() == QTime(0, 0) ? QVariant(value.date()) : dt;
    }

    // Sheet names and parts are appended together, so their indexes match. Only sheets whose
    // relationship is a worksheet are listed. The relationship id is matched by its local name
    // "id" with any namespace. A missing activeTab reads as 0.
    void readWorkbook(const QString& part, const QHash<QString, Relationship>& rels)
    {
        XmlPart xml(m_path, part);
        if (!xml.exists())
            throw ExchangeError(broken(m_path, QStringLiteral("缺少 %1").arg(part)));
        while (xml.next() != QXmlStreamReader::EndDocument) {
            QXmlStreamReader& x = xml.xml();
            if (!x.isStartElement())
                continue;
            if (x.name() == u"sheet") {
                QString name;
                QString id;
                for (const QXmlStreamAttribute& a : x.attributes()) {
                    if (a.name() == u"name")
                        name = a.value().toString();
                    else if (a.name() == u"id" && !a.namespaceUri().isEmpty())
                        id = a.value().toString();
                }
                const auto rel = rels.constFind(id);
                // Chart sheets and dialog sheets have no rows to import.
                if (rel == rels.cend() || !rel->type.endsWith(u"/worksheet"))
                    continue;
                m_sheetNames << name;
                m_sheetParts << rel->target;
            } else if (x.name() == u"workbookPr") {
                const QStringView v = x.attributes().value(QLatin1String("date1904"));
                m_1904 = v == u"1" || v == u"true";
            } else if (x.name() == u"workbookView") {
                m_active = x.attributes().value(QLatin1String("activeTab")).toInt();
            }
        }
        // An active tab outside the listed sheets, or a workbook with none, gives 0.
        if (m_active < 0 || m_active >= m_sheetNames.size())
            m_active = 0;
    }

    // Each si string joins its t runs, which may be several in rich text, and leaves out phonetic
    // runs. Strings are stored in order, so a cell's s value is its index here. Without this part,
    // every shared-string cell reads as null.
    void readSharedStrings(const QString& part)
    {
        XmlPart xml(m_path, part, kMaxSheetBytes);
        if (!xml.exists())
            return;
        QString text;
        qint64 total = 0;
        bool collect = false;
        bool phonetic = false;
        for (;;) {
            const QXmlStreamReader::TokenType token = xml.next();
            if (token == QXmlStreamReader::EndDocument)
                break;
            QXmlStreamReader& x = xml.xml();
            if (token == QXmlStreamReader::StartElement) {
                if (x.name() == u"si")
                    text.clear();
                else if (x.name() == u"t")
                    collect = !phonetic;
                else if (x.name() == u"rPh")
                    phonetic = true;
            } else if (token == QXmlStreamReader::Characters) {
                if (collect) {
                    text += x.text();
                    if (text.size() > kMaxCellText)
                        throw ExchangeError(QStringLiteral("Excel 工作簿的第 %1 个共享字符串超过 %2 个字符")
                                                .arg(m_strings.size() + 1)
                                                .arg(kMaxCellText));
                }
            } else if (token == QXmlStreamReader::EndElement) {
                if (x.name() == u"t")
                    collect = false;
                else if (x.name() == u"rPh")
                    phonetic = false;
                else if (x.name() == u"si") {
                    // The total counts UTF-16 characters across all strings, checked before the
                    // string is stored.
                    total += text.size();
                    if (m_strings.size() >= kMaxSharedStrings || total > kMaxSharedChars)
                        throw ExchangeError(QStringLiteral("Excel 工作簿的共享字符串过多（最多 %1 个、共 %2 个字符），无法导入")
                                                .arg(kMaxSharedStrings)
                                                .arg(kMaxSharedChars));
                    m_strings << text;
                }
            }
        }
    }

    // Each xf inside cellXfs is classified as it is met, so its position matches a cell's s
    // attribute. Custom codes from numFmt are known only if they come earlier in the part; an id
    // with no code gets an empty one.
    void readStyles(const QString& part)
    {
        XmlPart xml(m_path, part);
        if (!xml.exists())
            return;
        QHash<int, QString> codes;
        bool inCellXfs = false;
        for (;;) {
            const QXmlStreamReader::TokenType token = xml.next();
            if (token == QXmlStreamReader::EndDocument)
                break;
            QXmlStreamReader& x = xml.xml();
            if (token == QXmlStreamReader::StartElement) {
                if (x.name() == u"numFmt") {
                    const QXmlStreamAttributes a = x.attributes();
                    codes.insert(a.value(QLatin1String("numFmtId")).toInt(), a.value(QLatin1String("formatCode")).toString());
                } else if (x.name() == u"cellXfs") {
                    // Restricting to cellXfs skips the xf elements of other lists, which cells do
                    // not index.
                    inCellXfs = true;
                } else if (inCellXfs && x.name() == u"xf") {
                    const int id = x.attributes().value(QLatin1String("numFmtId")).toInt();
                    m_styleKinds << formatKind(id, codes.value(id));
                }
            } else if (token == QXmlStreamReader::EndElement && x.name() == u"cellXfs") {
                inCellXfs = false;
            }
        }
    }

    QString m_path;
    QStringList m_sheetNames;
    // Parallel to m_sheetNames: the part holding each listed sheet.
    QStringList m_sheetParts;
    int m_active = 0;
    bool m_1904 = false;
    QStringList m_strings;
    QVector<FormatKind> m_styleKinds;

    int m_selected = -1;
    std::unique_ptr<SheetCursor> m_sheet;
    // Filled by lastRow. Reselecting a sheet keeps the cached value.
    QHash<int, int> m_lastRows; // by sheet, once known
    int m_rowNo = 0;
    bool m_done = false;
    bool m_inData = false;
    // The cell being read.
    CellType m_cellType = CellType::Number;
    int m_cellStyle = 0;
    QByteArray m_text; // UTF-8
    bool m_collect = false;
    bool m_hasValue = false;
    bool m_inline = false;
    bool m_phonetic = false;
};

} // namespace

// The constructor reads the workbook, shared strings and styles at once, so their errors are
// thrown from here.
std::unique_ptr<WorkbookReader> openXlsx(const QString& path)
{
    return std::make_unique<XlsxReader>(path);
}

} // namespace lumeno::exchange::detail
