#pragma once
// Inside the .xlsx reader: a scanner of worksheet XML, the bulk of any workbook, over its
// bytes as they come out of the zip, at a fraction of a general XML reader's cost per cell.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <functional>
#include <optional>

namespace lumeno::exchange::detail {

// Worksheets use a small part of XML: elements, attributes, text with character references.
// The scanner reads that part, passes over comments, processing instructions and
// declarations, takes CDATA as text, and transcodes UTF-16 parts to UTF-8 as it reads.
class SheetScanner {
public:
    enum class Token { Start, End, Text, Done };
    // `read` hands out the part's next chunk of bytes, empty at its end.
    explicit SheetScanner(std::function<QByteArray()> read, QString part);

    // The next token. A self-closing element gives Start, then End.
    Token next();
    // The local name (without a prefix) of the element that started or ended.
    QByteArrayView name() const { return QByteArrayView(m_buf.constData() + m_nameAt, m_nameLen); }
    // The raw value of an attribute of the element that started, by local name; empty when
    // it has none (attribute values of worksheets hold no references worth decoding).
    QByteArrayView attribute(QByteArrayView name) const;
    // Appends the text just read, references decoded and line ends normalised, as UTF-8.
    void appendText(QByteArray& out) const;
    // At the end: whether every element that started has ended (else the part was cut short).
    bool complete() const { return m_rootSeen && m_depth == 0; }

private:
    bool fill();
    qsizetype find(char c, qsizetype from);
    qsizetype find(QByteArrayView pattern, qsizetype from);
    [[noreturn]] void broken(const char* what) const;

    std::function<QByteArray()> m_read;
    QString m_part;
    QByteArray m_buf;
    qsizetype m_pos = 0;
    bool m_end = false;
    bool m_started = false;
    std::optional<QStringDecoder> m_utf16;
    // The current token, as positions in m_buf.
    qsizetype m_nameAt = 0;
    qsizetype m_nameLen = 0;
    qsizetype m_attrAt = 0;
    qsizetype m_attrLen = 0;
    qsizetype m_textAt = 0;
    qsizetype m_textLen = 0;
    bool m_cdata = false;
    bool m_pendingEnd = false;
    int m_depth = 0;
    bool m_rootSeen = false;
};

} // namespace lumeno::exchange::detail
