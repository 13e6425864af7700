#pragma once
// Reading Excel workbooks for the import: the sheets of a workbook and their rows as typed
// values, from .xlsx files (zip and XML) and from .xls files of the older binary format.

#include <QDate>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace lumeno::exchange {

class WorkbookReader {
public:
    virtual ~WorkbookReader() = default;

    // Opens a workbook by its content (a zip package or an older binary workbook), whatever
    // its name ends with. Throws ExchangeError with a message for the user.
    static std::unique_ptr<WorkbookReader> open(const QString& path);

    QString fileName() const { return m_fileName; }
    // Worksheet names in the workbook's order.
    virtual QStringList sheetNames() const = 0;
    // The sheet the workbook opens on (from 0).
    virtual int activeSheet() const { return 0; }
    // Whether serial dates count from 1904 (else from 1900).
    virtual bool dates1904() const { return false; }

    // Starts reading a sheet from its first row; throws ExchangeError for a bad index.
    virtual void selectSheet(int index) = 0;
    virtual int selectedSheet() const = 0;
    // The last row (from 1) of the selected sheet's used range; 0 for an empty sheet.
    virtual int lastRow() = 0;
    // The next row of the selected sheet that holds any cell: its number (from 1) and its
    // values by column (from 0; a gap is a null value). Cells are null, QString, double,
    // bool, QDate, QDateTime or QTime; dates are recognised by the cell's number format.
    // False after the last row.
    virtual bool nextRow(int& rowNumber, QVariantList& values) = 0;

    // The date of a serial day number in the workbook's date system (an invalid date when
    // out of range). Fractions of a day are the time of day.
    static QDate serialDate(double serial, bool dates1904);
    static QVariant serialDateTime(double serial, bool dates1904, bool withTime);
    // The text of a cell as a header shows it: numbers without a needless fraction.
    static QString cellText(const QVariant& value);
    // Whether an Excel number format shows a date or time: the built-in date formats, and
    // formats with y, m, d, h or s outside quotes, escapes and brackets (time-only when no
    // y or d appears, and no m except as minutes).
    enum class FormatKind { Number, Date, DateTime, Time };
    static FormatKind formatKind(int numFmtId, const QString& formatCode);

protected:
    QString m_fileName;
};

// How .xls workbooks are read: by a child process (the xls reader beside the program, else
// $LUMENO_XLS_READER) within a memory limit and a time limit for the whole reading of a sheet.
struct XlsReaderSettings {
    QString program; // empty: found as above
    qint64 memoryBytes = qint64(1) << 30;
    int timeoutMs = 120000;
};
void setXlsReaderSettings(const XlsReaderSettings& settings);
XlsReaderSettings xlsReaderSettings();

namespace detail {
std::unique_ptr<WorkbookReader> openXlsx(const QString& path);
std::unique_ptr<WorkbookReader> openXls(const QString& path);

// Where the frames of one run of the xls reader come from (tools/lumeno-xls-reader/XlsStream.h
// describes them): the child process, or a buffer when the reading runs in this process.
class XlsFrameSource {
public:
    explicit XlsFrameSource(QString path) : m_path(std::move(path)) { }
    virtual ~XlsFrameSource();
    XlsFrameSource(const XlsFrameSource&) = delete;
    XlsFrameSource& operator=(const XlsFrameSource&) = delete;

    // The next frame's payload and its kind. Throws ExchangeError ("damaged") when the source
    // ends without one or the length is absurd.
    char next(QByteArray& payload);

protected:
    // Exactly n bytes, or an ExchangeError.
    virtual QByteArray readExactly(qsizetype n) = 0;
    QString damaged() const;
    QString m_path;
};
// Starts a run on the workbook; sheet -1: the workbook's facts only.
using XlsRunFactory = std::function<std::unique_ptr<XlsFrameSource>(const QString& path, int sheet)>;
std::unique_ptr<WorkbookReader> openXlsFrom(const QString& path, XlsRunFactory start);
} // namespace detail

} // namespace lumeno::exchange
