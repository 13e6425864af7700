/*
 * Decides whether picture bytes may be decoded, and decodes them. refusal() sniffs the format from
 * the content and, for SVG, walks the XML. It refuses a DTD, entity references and any href that
 * is neither a fragment nor a data: address. data: payloads are decoded and checked the same way,
 * one level deeper. fromData() and load() decode only bytes with no refusal.
 */
#include "kernel/pictures/Picture.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QUrl>
#include <QXmlStreamReader>

#include <optional>

namespace lumeno::pictures {

namespace {

// Depth starts at 0 for the outer document, so four nested data: levels pass and a fifth is
// refused.
constexpr int kMaxNesting = 4; // SVGs within data: addresses within SVGs
constexpr qint64 kMaxFile = 64 * 1024 * 1024;

QByteArray formatOf(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // The format comes from the bytes' content, not a name, and is lowered to compare.
    return QImageReader::imageFormat(&buffer).toLower();
}

// The bytes of a data: address; std::nullopt when it cannot be read.
std::optional<QByteArray> dataBytes(const QString& address)
{
    const qsizetype comma = address.indexOf(u',');
    if (comma < 0)
        return std::nullopt;
    const QString header = address.left(comma).toLower();
    const QByteArray payload = address.mid(comma + 1).toLatin1();
    // A ";base64" header means Base64; any other payload is read as percent-encoded text.
    if (header.endsWith(QStringLiteral(";base64"))) {
        const auto decoded = QByteArray::fromBase64Encoding(payload.trimmed());
        if (!decoded)
            return std::nullopt;
        return decoded.decoded;
    }
    return QByteArray::fromPercentEncoding(payload);
}

QString refusal(const QByteArray& bytes, int depth)
{
    const QByteArray format = formatOf(bytes);
    if (format == "svgz")
        return QStringLiteral("压缩的 SVG 图片不予显示");
    if (format != "svg")
        return {};
    if (depth > kMaxNesting)
        return QStringLiteral("SVG 图片中嵌套的图片层数过多");
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            return QStringLiteral("SVG 图片带有文档类型声明（DOCTYPE），不予显示");
        case QXmlStreamReader::EntityReference:
            return QStringLiteral("SVG 图片引用了实体 %1，不予显示").arg(xml.name());
        case QXmlStreamReader::StartElement:
            for (const QXmlStreamAttribute& a : xml.attributes()) {
                // With namespace processing name() is the local part, so both href and xlink:href
                // are checked.
                if (a.name().compare(QLatin1String("href"), Qt::CaseInsensitive) != 0)
                    continue;
                const QString target = a.value().trimmed().toString();
                if (target.startsWith(u'#'))
                    continue; // a part of the same document
                if (!target.startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
                    return QStringLiteral("SVG 图片引用了外部文件“%1”，不予显示").arg(target.left(200));
                const std::optional<QByteArray> inner = dataBytes(target);
                if (!inner)
                    return QStringLiteral("SVG 图片中嵌入的图片无法读取");
                const QString innerRefusal = refusal(*inner, depth + 1);
                if (!innerRefusal.isEmpty())
                    return innerRefusal;
            }
            break;
        default:
            break;
        }
    }
    // A reading error also ends the loop, so a truncated or malformed SVG is refused here.
    if (xml.hasError())
        return QStringLiteral("SVG 图片格式有误（%1），不予显示").arg(xml.errorString());
    return {};
}

} // namespace

QString refusal(const QByteArray& bytes)
{
    return refusal(bytes, 0);
}

QImage fromData(const QByteArray& bytes)
{
    if (bytes.isEmpty() || !refusal(bytes).isEmpty())
        return {};
    return QImage::fromData(bytes);
}

QImage load(const QString& path)
{
    QFile file(path);
    // Files over 64 MiB are refused before any byte is read.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFile)
        return {};
    return fromData(file.readAll());
}

} // namespace lumeno::pictures
