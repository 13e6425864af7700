/*
 * Turns a worksheet part, handed over in chunks by a read callback, into start, end and text
 * tokens without building a tree. fill() drops the bytes already consumed before it appends, so
 * only the current token and what follows stay in memory. next() records where the token's name,
 * attributes or text lie in that buffer, and name(), attribute() and appendText() read those
 * positions. The next call to next() may compact the buffer, so a token's accessors must be used
 * before moving on. A UTF-16 part is recognised from its first chunk and re-encoded to UTF-8, so
 * the rest of the scanner sees only UTF-8.
 */
#include "kernel/exchange/SheetScanner.h"

#include "kernel/exchange/ExchangeError.h"

#include <cstring>

namespace lumeno::exchange::detail {

namespace {

// This limit is checked by fill() against what remains after the consumed bytes are dropped, which
// is the token still being read.
constexpr qsizetype kMaxToken = 64 * 1024 * 1024;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A prefix is cut at the last colon, so "x:c" gives "c" and a name without a colon comes back
// whole.
QByteArrayView localPart(QByteArrayView name)
{
    const qsizetype colon = name.lastIndexOf(':');
    return colon < 0 ? name : name.sliced(colon + 1);
}

// Encodes in one to four bytes by range. For example, 169 is below 0x800 and gives 0xC2 0xA9.
void appendCodePoint(QByteArray& out, char32_t u)
{
    if (u < 0x80) {
        out += char(u);
    } else if (u < 0x800) {
        out += char(0xC0 | (u >> 6));
        out += char(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        out += char(0xE0 | (u >> 12));
        out += char(0x80 | ((u >> 6) & 0x3F));
        out += char(0x80 | (u & 0x3F));
    } else {
        out += char(0xF0 | (u >> 18));
        out += char(0x80 | ((u >> 12) & 0x3F));
        out += char(0x80 | ((u >> 6) & 0x3F));
        out += char(0x80 | (u & 0x3F));
    }
}

} // namespace

SheetScanner::SheetScanner(std::function<QByteArray()> read, QString part) : m_read(std::move(read)), m_part(std::move(part)) { }

void SheetScanner::broken(const char* what) const
{
    throw ExchangeError(QStringLiteral("Excel 工作簿的 %1 无法解析：%2").arg(m_part, QString::fromUtf8(what)));
}

// Returns false once the callback has handed out an empty chunk, and after that it never calls the
// callback again.
bool SheetScanner::fill()
{
    if (m_end)
        return false;
    if (m_pos > 0) {
        m_buf.remove(0, m_pos);
        m_pos = 0;
    }
    // What is kept is the token being read: one that large is no worksheet's.
    if (m_buf.size() > kMaxToken)
        broken("单个标记或文本过长");
    QByteArray chunk = m_read();
    if (chunk.isEmpty()) {
        m_end = true;
        return false;
    }
    // The encoding is decided from the first chunk only. A UTF-8 byte-order mark is removed, and a
    // UTF-16 byte-order mark or a '<' paired with a zero byte chooses that UTF-16 byte order.
    if (!m_started) {
        m_started = true;
        if (chunk.startsWith("\xEF\xBB\xBF"))
            chunk.remove(0, 3);
        else if (chunk.startsWith("\xFF\xFE") || (chunk.size() > 1 && chunk.at(0) == '<' && chunk.at(1) == '\0'))
            m_utf16.emplace(QStringDecoder::Utf16LE);
        else if (chunk.startsWith("\xFE\xFF") || (chunk.size() > 1 && chunk.at(0) == '\0' && chunk.at(1) == '<'))
            m_utf16.emplace(QStringDecoder::Utf16BE);
    }
    if (m_utf16) {
        QString text = m_utf16->decode(chunk);
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        chunk = text.toUtf8();
    }
    m_buf += chunk;
    return true;
}

// Both `from` and the result are offsets from m_pos, because fill() may move the buffer. After a
// miss, `from` jumps to the old end so searched bytes are not searched again. The result is -1
// when the part ends without c.
qsizetype SheetScanner::find(char c, qsizetype from)
{
    for (;;) {
        const qsizetype at = m_buf.indexOf(c, m_pos + from);
        if (at >= 0)
            return at - m_pos;
        from = m_buf.size() - m_pos;
        if (!fill())
            return -1;
    }
}

qsizetype SheetScanner::find(QByteArrayView pattern, qsizetype from)
{
    for (;;) {
        const qsizetype at = QByteArrayView(m_buf).indexOf(pattern, m_pos + from);
        if (at >= 0)
            return at - m_pos;
        // The search backs up by the pattern size minus one so that a pattern split across chunks
        // is still found. With "-->" and a buffer ending in "--", it resumes at those two dashes.
        from = qMax<qsizetype>(0, m_buf.size() - m_pos - pattern.size() + 1);
        if (!fill())
            return -1;
    }
}

SheetScanner::Token SheetScanner::next()
{
    // A self-closing element was given as Start by the previous call, so its End comes now without
    // reading.
    if (m_pendingEnd) {
        m_pendingEnd = false;
        --m_depth;
        return Token::End;
    }
    for (;;) {
        if (m_pos >= m_buf.size() && !fill())
            return Token::Done;
        if (m_buf.at(m_pos) != '<') {
            qsizetype lt = find('<', 0);
            if (lt < 0)
                lt = m_buf.size() - m_pos; // trailing text at the end of the part
            // m_textAt is taken only after find(), because find() may compact the buffer and reset
            // m_pos.
            m_textAt = m_pos;
            m_textLen = lt;
            m_cdata = false;
            m_pos += lt;
            return Token::Text;
        }
        // Enough bytes to tell the kinds of markup apart.
        while (m_buf.size() - m_pos < 9 && fill()) { }
        const QByteArrayView ahead = QByteArrayView(m_buf).sliced(m_pos);
        if (ahead.startsWith("<!--")) {
            const qsizetype end = find(QByteArrayView("-->"), 4);
            if (end < 0)
                broken("注释没有结束");
            m_pos += end + 3;
            continue;
        }
        if (ahead.startsWith("<![CDATA[")) {
            const qsizetype end = find(QByteArrayView("]]>"), 9);
            if (end < 0)
                broken("CDATA 没有结束");
            m_textAt = m_pos + 9;
            m_textLen = end - 9;
            m_cdata = true;
            m_pos += end + 3;
            return Token::Text;
        }
        if (ahead.startsWith("<?")) {
            const qsizetype end = find(QByteArrayView("?>"), 2);
            if (end < 0)
                broken("处理指令没有结束");
            m_pos += end + 2;
            continue;
        }
        if (ahead.startsWith("<!")) {
            const qsizetype end = find('>', 2);
            if (end < 0)
                broken("声明没有结束");
            m_pos += end + 1;
            continue;
        }
        // An element tag: its end is the first '>' outside quoted attribute values.
        qsizetype end = 1;
        char quote = 0;
        for (;;) {
            if (m_pos + end >= m_buf.size()) {
                if (!fill())
                    broken("标记没有结束");
                continue;
            }
            const char c = m_buf.at(m_pos + end);
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
            ++end;
        }
        // For <x:c r="A1"/>, the result is a Start named "c" with the attribute text r="A1" (the
        // trailing '/' is left out), and m_pendingEnd makes the next call return its End.
        const bool closing = m_buf.at(m_pos + 1) == '/';
        const bool selfClosing = !closing && m_buf.at(m_pos + end - 1) == '/';
        qsizetype nameAt = m_pos + (closing ? 2 : 1);
        qsizetype nameEnd = nameAt;
        const qsizetype tagEnd = m_pos + end - (selfClosing ? 1 : 0);
        while (nameEnd < tagEnd && !isSpace(m_buf.at(nameEnd)) && m_buf.at(nameEnd) != '/')
            ++nameEnd;
        const QByteArrayView full(m_buf.constData() + nameAt, nameEnd - nameAt);
        const QByteArrayView local = localPart(full);
        m_nameAt = nameAt + (full.size() - local.size());
        m_nameLen = local.size();
        m_attrAt = nameEnd;
        m_attrLen = closing ? 0 : tagEnd - nameEnd;
        m_pos += end + 1;
        // complete() needs this depth back at 0 after at least one Start.
        if (closing) {
            --m_depth;
            return Token::End;
        }
        ++m_depth;
        m_rootSeen = true;
        m_pendingEnd = selfClosing;
        return Token::Start;
    }
}

// Walks name="value" pairs and returns the raw value of the first pair whose local name matches,
// so "r" also matches "x:r". A name with no quoted value after it ends the search with an empty
// result.
QByteArrayView SheetScanner::attribute(QByteArrayView wanted) const
{
    const char* p = m_buf.constData() + m_attrAt;
    const char* end = p + m_attrLen;
    while (p < end) {
        while (p < end && isSpace(*p))
            ++p;
        const char* nameAt = p;
        while (p < end && *p != '=' && !isSpace(*p))
            ++p;
        const QByteArrayView name(nameAt, p - nameAt);
        while (p < end && (isSpace(*p) || *p == '='))
            ++p;
        if (p >= end || (*p != '"' && *p != '\''))
            return {};
        const char quote = *p++;
        const char* valueAt = p;
        while (p < end && *p != quote)
            ++p;
        const QByteArrayView value(valueAt, p - valueAt);
        ++p;
        if (!name.isEmpty() && localPart(name) == wanted)
            return value;
    }
    return {};
}

void SheetScanner::appendText(QByteArray& out) const
{
    const char* p = m_buf.constData() + m_textAt;
    const char* end = p + m_textLen;
    // CDATA, and any text with no '&' or '\r', is copied as it stands.
    if (m_cdata || (!std::memchr(p, '&', m_textLen) && !std::memchr(p, '\r', m_textLen))) {
        out.append(p, m_textLen);
        return;
    }
    while (p < end) {
        const char c = *p;
        if (c == '\r') {
            out += '\n'; // line ends read as one line feed
            p += (p + 1 < end && p[1] == '\n') ? 2 : 1;
        } else if (c == '&') {
            // Named references cover the five XML entities. Numeric ones are decimal, or
            // hexadecimal after 'x' or 'X', so "&#169;" and "&#xA9;" both give 169.
            const char* semi = static_cast<const char*>(std::memchr(p, ';', end - p));
            const QByteArrayView ref = semi ? QByteArrayView(p + 1, semi - p - 1) : QByteArrayView();
            bool known = true;
            if (ref == "lt")
                out += '<';
            else if (ref == "gt")
                out += '>';
            else if (ref == "amp")
                out += '&';
            else if (ref == "quot")
                out += '"';
            else if (ref == "apos")
                out += '\'';
            else if (ref.size() > 1 && ref.at(0) == '#') {
                bool ok = false;
                const uint u = ref.at(1) == 'x' || ref.at(1) == 'X' ? ref.sliced(2).toByteArray().toUInt(&ok, 16)
                                                                    : ref.sliced(1).toByteArray().toUInt(&ok, 10);
                // Zero, surrogates and values above 0x10FFFF are refused. A refused or unknown
                // reference, or an '&' with no ';' after it, is kept literally and scanning
                // resumes one byte later.
                known = ok && u > 0 && u <= 0x10FFFF && (u < 0xD800 || u > 0xDFFF);
                if (known)
                    appendCodePoint(out, char32_t(u));
            } else {
                known = false;
            }
            if (known) {
                p = semi + 1;
            } else {
                out += '&';
                ++p;
            }
        } else {
            const char* stop = p;
            while (stop < end && *stop != '&' && *stop != '\r')
                ++stop;
            out.append(p, stop - p);
            p = stop;
        }
    }
}

} // namespace lumeno::exchange::detail
