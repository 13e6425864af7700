// .xls workbooks of the older binary format, read cell by cell through FreeXL, which already
// decodes shared strings to UTF-8 and recognises date cells by their format.

#include "kernel/exchange/ExchangeError.h"
#include "kernel/exchange/Workbook.h"

#include <QDateTime>
#include <QFile>
#include <QTime>

#include <freexl.h>

namespace lumeno::exchange::detail {

namespace {

class XlsReader : public WorkbookReader {
public:
    explicit XlsReader(const QString& path)
    {
        const int rc = freexl_open(QFile::encodeName(path).constData(), &m_handle);
        if (rc != FREEXL_OK) {
            freexl_close(m_handle);
            m_handle = nullptr;
            throw ExchangeError(QStringLiteral("%1 不是可以读取的 Excel 工作簿（错误 %2）").arg(path).arg(rc));
        }
        unsigned int info = 0;
        if (freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) {
            freexl_close(m_handle);
            m_handle = nullptr;
            throw ExchangeError(QStringLiteral("%1 受密码保护，请先在 Excel 中取消密码再导入").arg(path));
        }
        if (freexl_get_info(m_handle, FREEXL_BIFF_DATEMODE, &info) == FREEXL_OK)
            m_1904 = info == FREEXL_BIFF_DATEMODE_1904;
        unsigned int count = 0;
        freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count);
        for (unsigned int i = 0; i < count; ++i) {
            const char* name = nullptr;
            freexl_get_worksheet_name(m_handle, static_cast<unsigned short>(i), &name);
            m_sheetNames << QString::fromUtf8(name ? name : "");
        }
    }
    ~XlsReader() override
    {
        if (m_handle)
            freexl_close(m_handle);
    }
    XlsReader(const XlsReader&) = delete;
    XlsReader& operator=(const XlsReader&) = delete;

    QStringList sheetNames() const override { return m_sheetNames; }
    bool dates1904() const override { return m_1904; }
    int selectedSheet() const override { return m_selected; }

    void selectSheet(int index) override
    {
        if (index < 0 || index >= m_sheetNames.size()
            || freexl_select_active_worksheet(m_handle, static_cast<unsigned short>(index)) != FREEXL_OK)
            throw ExchangeError(QStringLiteral("工作簿中没有第 %1 个工作表").arg(index + 1));
        m_selected = index;
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_worksheet_dimensions(m_handle, &rows, &columns) != FREEXL_OK)
            rows = columns = 0;
        m_rows = rows;
        m_columns = columns;
        m_next = 0;
    }

    int lastRow() override
    {
        // Trailing rows without any value do not count.
        for (unsigned int r = m_rows; r > 0; --r)
            if (!rowValues(r - 1).isEmpty())
                return int(r);
        return 0;
    }

    bool nextRow(int& rowNumber, QVariantList& values) override
    {
        while (m_selected >= 0 && m_next < m_rows) {
            const unsigned int r = m_next++;
            values = rowValues(r);
            if (!values.isEmpty()) {
                rowNumber = int(r) + 1;
                return true;
            }
        }
        values.clear();
        return false;
    }

private:
    QVariantList rowValues(unsigned int row) const
    {
        QVariantList values;
        for (unsigned short c = 0; c < m_columns; ++c) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(m_handle, row, c, &cell) != FREEXL_OK)
                continue;
            const QVariant v = valueOf(cell);
            if (v.isNull())
                continue;
            while (values.size() < c)
                values.append(QVariant());
            values.append(v);
        }
        return values;
    }

    static QVariant valueOf(const FreeXL_CellValue& cell)
    {
        switch (cell.type) {
        case FREEXL_CELL_INT:
            return double(cell.value.int_value);
        case FREEXL_CELL_DOUBLE:
            return cell.value.double_value;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT: {
            const QString s = QString::fromUtf8(cell.value.text_value);
            return s.isEmpty() ? QVariant() : QVariant(s);
        }
        case FREEXL_CELL_DATE: {
            const QDate d = QDate::fromString(QString::fromLatin1(cell.value.text_value), QStringLiteral("yyyy-MM-dd"));
            return d.isValid() ? QVariant(d) : QVariant(QString::fromLatin1(cell.value.text_value));
        }
        case FREEXL_CELL_DATETIME: {
            const QString text = QString::fromLatin1(cell.value.text_value);
            const QDateTime dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (!dt.isValid())
                return text;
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

    const void* m_handle = nullptr;
    QStringList m_sheetNames;
    bool m_1904 = false;
    int m_selected = -1;
    unsigned int m_rows = 0;
    unsigned short m_columns = 0;
    unsigned int m_next = 0;
};

} // namespace

std::unique_ptr<WorkbookReader> openXls(const QString& path)
{
    return std::make_unique<XlsReader>(path);
}

} // namespace lumeno::exchange::detail
