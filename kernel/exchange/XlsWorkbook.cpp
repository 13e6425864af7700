// .xls workbooks of the older binary format. The library that decodes them has crashed and
// taken hundreds of megabytes on crafted files, so it runs in a short-lived child process (the
// xls reader next to the program) under a memory and a time limit, and the cells come back
// over a pipe as they are read: a crash there is a damaged workbook, never the program's end.

#include "kernel/exchange/ExchangeError.h"
#include "kernel/exchange/Workbook.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTime>

#include <sys/resource.h>

namespace lumeno::exchange {

namespace {

using detail::XlsFrameSource;
using detail::XlsRunFactory;

XlsReaderSettings& settings()
{
    static XlsReaderSettings s;
    return s;
}

QString readerProgram()
{
    if (!settings().program.isEmpty())
        return settings().program;
    const QString env = qEnvironmentVariable("LUMENO_XLS_READER");
    if (!env.isEmpty())
        return env;
    const QString dir = QCoreApplication::applicationDirPath();
    const QStringList candidates{
        dir + QStringLiteral("/lumeno-xls-reader"), dir + QStringLiteral("/../libexec/lumeno/lumeno-xls-reader")};
    for (const QString& candidate : candidates)
        if (QFileInfo(candidate).isExecutable())
            return candidate;
#ifdef LUMENO_XLS_READER_BUILD_PATH
    // Programs of the build tree that are not beside it (tests, the admin tool).
    if (QFileInfo(QStringLiteral(LUMENO_XLS_READER_BUILD_PATH)).isExecutable())
        return QStringLiteral(LUMENO_XLS_READER_BUILD_PATH);
#endif
    return {};
}

QString damaged(const QString& path)
{
    return QStringLiteral("Excel 工作簿 %1 已损坏，无法读取").arg(path);
}

// One run of the reader: started on the file (and a sheet), read frame by frame.
class ReaderRun : public XlsFrameSource {
public:
    ReaderRun(const QString& path, int sheet) : XlsFrameSource(path)
    {
        const QString program = readerProgram();
        if (program.isEmpty())
            throw ExchangeError(QStringLiteral("找不到读取 .xls 工作簿的程序 lumeno-xls-reader，请重新安装本程序"));
        QStringList args{path};
        if (sheet >= 0)
            args << QString::number(sheet);
        const qint64 memory = settings().memoryBytes;
        const int seconds = qMax(1, settings().timeoutMs / 1000 + 1);
        m_process.setChildProcessModifier([memory, seconds] {
        // Runs in the child between fork and exec: plain system calls only.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
            if (memory > 0) {
                const struct rlimit as = {rlim_t(memory), rlim_t(memory)};
                setrlimit(RLIMIT_AS, &as);
            }
#else
            (void)memory;
#endif
            const struct rlimit cpu = {rlim_t(seconds), rlim_t(seconds + 1)};
            setrlimit(RLIMIT_CPU, &cpu);
            const struct rlimit core = {0, 0};
            setrlimit(RLIMIT_CORE, &core);
        });
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(program, args, QIODevice::ReadOnly);
        if (!m_process.waitForStarted(settings().timeoutMs))
            throw ExchangeError(QStringLiteral("无法启动读取 .xls 工作簿的程序 %1：%2").arg(program, m_process.errorString()));
        m_deadline = QDeadlineTimer(settings().timeoutMs);
    }
    ~ReaderRun() override
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(1000);
        }
    }
    ReaderRun(const ReaderRun&) = delete;
    ReaderRun& operator=(const ReaderRun&) = delete;

private:
    QByteArray readExactly(qsizetype n) override
    {
        QByteArray out;
        while (out.size() < n) {
            if (m_process.bytesAvailable() == 0) {
                if (m_deadline.hasExpired())
                    throw ExchangeError(QStringLiteral("读取 Excel 工作簿 %1 超时（超过 %2 秒），文件可能已损坏")
                                            .arg(m_path)
                                            .arg(settings().timeoutMs / 1000));
                if (!m_process.waitForReadyRead(int(qMin<qint64>(m_deadline.remainingTime(), 1000)))
                    && m_process.state() == QProcess::NotRunning && m_process.bytesAvailable() == 0)
                    throw ExchangeError(damaged());
                continue;
            }
            out += m_process.read(n - out.size());
        }
        return out;
    }

    QProcess m_process;
    QDeadlineTimer m_deadline;
};

// Past the frame's kind, in the reader's stream version.
void openPayload(QDataStream& in)
{
    in.setVersion(QDataStream::Qt_6_4);
    in.skipRawData(1);
}

// Lists of values read from a frame: the count is believed only as far as the frame can hold
// it, and each value only of a kind the reader sends (a damaged stream could otherwise ask
// for a list of a hundred million entries, or a value holding another list, before a single
// byte of it is read). False when the frame is damaged.
bool readValue(QDataStream& in, QVariant& value)
{
    const QByteArray head = in.device()->peek(4);
    if (head.size() != 4)
        return false;
    const quint32 type
        = quint32(uchar(head[0])) << 24 | quint32(uchar(head[1])) << 16 | quint32(uchar(head[2])) << 8 | quint32(uchar(head[3]));
    switch (type) {
    case QMetaType::UnknownType:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        break;
    default:
        return false;
    }
    in >> value;
    return in.status() == QDataStream::Ok;
}

template <typename List, typename ReadOne> bool readList(QDataStream& in, List& list, qint64 smallestItem, ReadOne readOne)
{
    list.clear();
    quint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok || qint64(count) * smallestItem > in.device()->bytesAvailable())
        return false;
    for (quint32 i = 0; i < count; ++i) {
        typename List::value_type item;
        if (!readOne(in, item))
            return false;
        list.append(item);
    }
    return true;
}

bool readValues(QDataStream& in, QVariantList& values)
{
    // A value is at least its type and its null flag.
    return readList(in, values, 5, readValue);
}

bool readNames(QDataStream& in, QStringList& names)
{
    // A name is at least its length.
    return readList(in, names, 4, [](QDataStream& s, QString& name) {
        s >> name;
        return s.status() == QDataStream::Ok;
    });
}

// Reads the first frame of a run: the workbook's facts, or why it is refused.
void readInfo(XlsFrameSource& run, const QString& path, bool& dates1904, QStringList& names)
{
    QByteArray payload;
    const char kind = run.next(payload);
    QDataStream in(payload);
    openPayload(in);
    if (kind == 'X') {
        qint8 reason = 0;
        QString detail;
        in >> reason >> detail;
        switch (reason) {
        case 2:
            throw ExchangeError(QStringLiteral("%1 受密码保护，请先在 Excel 中取消密码再导入").arg(path));
        case 3:
            throw ExchangeError(QStringLiteral("%1 不是可以读取的 Excel 工作簿（工作表声明的大小 %2 与文件不符，文件可能已损坏）")
                                    .arg(path, detail));
        case 4:
            throw ExchangeError(QStringLiteral("工作簿中没有这个工作表"));
        default:
            throw ExchangeError(QStringLiteral("%1 不是可以读取的 Excel 工作簿（错误 %2）").arg(path, detail));
        }
    }
    if (kind != 'I')
        throw ExchangeError(damaged(path));
    in >> dates1904;
    if (in.status() != QDataStream::Ok || !readNames(in, names))
        throw ExchangeError(damaged(path));
}

class XlsReader : public WorkbookReader {
public:
    XlsReader(const QString& path, XlsRunFactory start) : m_path(path), m_start(std::move(start))
    {
        const std::unique_ptr<XlsFrameSource> run = m_start(path, -1);
        readInfo(*run, path, m_1904, m_sheetNames);
    }

    QStringList sheetNames() const override { return m_sheetNames; }
    bool dates1904() const override { return m_1904; }
    int selectedSheet() const override { return m_selected; }

    void selectSheet(int index) override
    {
        if (index < 0 || index >= m_sheetNames.size())
            throw ExchangeError(QStringLiteral("工作簿中没有第 %1 个工作表").arg(index + 1));
        m_run.reset();
        m_done = false;
        m_previousRow = 0;
        std::unique_ptr<XlsFrameSource> run = m_start(m_path, index);
        bool dates1904 = false;
        QStringList names;
        readInfo(*run, m_path, dates1904, names);
        QByteArray payload;
        if (run->next(payload) != 'L')
            throw ExchangeError(damaged(m_path));
        QDataStream in(payload);
        openPayload(in);
        qint32 last = 0;
        in >> last;
        if (in.status() != QDataStream::Ok || last < 0)
            throw ExchangeError(damaged(m_path));
        m_lastRow = last;
        m_run = std::move(run);
        m_selected = index;
    }

    int lastRow() override { return m_selected < 0 ? 0 : m_lastRow; }

    bool nextRow(int& rowNumber, QVariantList& values) override
    {
        values.clear();
        if (!m_run || m_done)
            return false;
        QByteArray payload;
        const char kind = m_run->next(payload);
        if (kind == 'E') {
            m_done = true;
            m_run.reset();
            return false;
        }
        if (kind != 'R')
            throw ExchangeError(damaged(m_path));
        QDataStream in(payload);
        openPayload(in);
        qint32 row = 0;
        in >> row;
        if (in.status() != QDataStream::Ok || !readValues(in, values))
            throw ExchangeError(damaged(m_path));
        if (row <= m_previousRow || row > m_lastRow)
            throw ExchangeError(damaged(m_path));
        m_previousRow = row;
        rowNumber = row;
        return true;
    }

private:
    QString m_path;
    XlsRunFactory m_start;
    QStringList m_sheetNames;
    bool m_1904 = false;
    int m_selected = -1;
    int m_lastRow = 0;
    int m_previousRow = 0;
    bool m_done = false;
    std::unique_ptr<XlsFrameSource> m_run;
};

} // namespace

void setXlsReaderSettings(const XlsReaderSettings& s)
{
    settings() = s;
}

XlsReaderSettings xlsReaderSettings()
{
    return settings();
}

namespace detail {

std::unique_ptr<WorkbookReader> openXls(const QString& path)
{
    return openXlsFrom(path, [](const QString& file, int sheet) { return std::make_unique<ReaderRun>(file, sheet); });
}

std::unique_ptr<WorkbookReader> openXlsFrom(const QString& path, XlsRunFactory start)
{
    return std::make_unique<XlsReader>(path, std::move(start));
}

XlsFrameSource::~XlsFrameSource() = default;

char XlsFrameSource::next(QByteArray& payload)
{
    const QByteArray head = readExactly(4);
    const quint32 size
        = quint32(uchar(head[0])) << 24 | quint32(uchar(head[1])) << 16 | quint32(uchar(head[2])) << 8 | quint32(uchar(head[3]));
    if (size == 0 || size > (64u << 20))
        throw ExchangeError(damaged());
    payload = readExactly(qsizetype(size));
    return payload.at(0);
}

QString XlsFrameSource::damaged() const
{
    return lumeno::exchange::damaged(m_path);
}

} // namespace detail

} // namespace lumeno::exchange
