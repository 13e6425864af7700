// An SVG picture is drawn only when it is self-contained: one that names a file of the machine
// (a PNG beside it, /etc/hostname, through an entity or an SVG inside a data: address) draws
// nothing of it, and the plain pictures still draw.

#include "kernel/pictures/Picture.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace lumeno;

namespace {

const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlue = qRgb(0, 0, 255);

QByteArray png(QRgb colour)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A blue square with `inside` drawn over it.
QByteArray svg(const QByteArray& inside, const QByteArray& prologue = {})
{
    return prologue
        + "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"8\" "
          "height=\"8\"><rect width=\"8\" height=\"8\" fill=\"#0000ff\"/>"
        + inside + "</svg>";
}

// The bytes gzip-compressed, as a .svgz file holds them.
QByteArray gzip(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char ch : bytes) {
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc = ~crc;
    const QByteArray zlib = qCompress(bytes).mid(4); // without Qt's length: a zlib stream
    QByteArray out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    out += zlib.mid(2, zlib.size() - 6); // the deflate data between the zlib header and checksum
    for (const quint32 word : {crc, quint32(bytes.size())})
        for (int b = 0; b < 4; ++b)
            out += char((word >> (8 * b)) & 0xFF);
    return out;
}

QByteArray dataAddress(const QByteArray& mime, const QByteArray& bytes)
{
    return "data:" + mime + ";base64," + bytes.toBase64();
}

} // namespace

class TestPicture : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_outside; // a red PNG outside any picture folder

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_outside = m_dir.filePath(QStringLiteral("outside.png"));
        QFile f(m_outside);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(png(kRed));
    }

    void svgReferences_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("drawn");
        QTest::addColumn<bool>("embedsTheFile"); // what an unguarded reader draws: the red file

        const QByteArray file = m_outside.toUtf8();
        const QByteArray image = "<image width=\"8\" height=\"8\" ";
        QTest::newRow("plain svg") << svg({}) << true << false;
        QTest::newRow("a part of itself") << svg("<defs><rect id=\"r\" width=\"2\" height=\"2\" fill=\"#0000ff\"/></defs>"
                                                 "<use xlink:href=\"#r\"/>")
                                          << true << false;
        QTest::newRow("embedded png") << svg(image + "xlink:href=\"" + dataAddress("image/png", png(kBlue)) + "\"/>") << true
                                      << false;
        QTest::newRow("png file by path") << svg(image + "xlink:href=\"" + file + "\"/>") << false << true;
        QTest::newRow("png file by address") << svg(image + "xlink:href=\"file://" + file + "\"/>") << false << false;
        QTest::newRow("png file, plain href") << svg(image + "href=\"" + file + "\"/>") << false << false;
        QTest::newRow("relative file") << svg(image + "xlink:href=\"outside.png\"/>") << false << false;
        QTest::newRow("system file") << svg(image + "xlink:href=\"/etc/hostname\"/>") << false << false;
        QTest::newRow("web address") << svg(image + "xlink:href=\"http://localhost/x.png\"/>") << false << false;
        QTest::newRow("entity") << svg(
            "<text>&host;</text>", "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY host SYSTEM \"/etc/hostname\">]>")
                                << false << false;
        QTest::newRow("svg in a data address naming the file")
            << svg(image + "xlink:href=\"" + dataAddress("image/svg+xml", svg(image + "xlink:href=\"" + file + "\"/>")) + "\"/>")
            << false << false;
        QTest::newRow("compressed svg naming the file") << gzip(svg(image + "xlink:href=\"" + file + "\"/>")) << false << true;
        QTest::newRow("png") << png(kBlue) << true << false;
    }
    void svgReferences()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, drawn);
        QFETCH(bool, embedsTheFile);

        if (embedsTheFile) // the case is a real one: without the guard the file is drawn
            QCOMPARE(QImage::fromData(bytes).pixel(4, 4), kRed);
        const QImage image = pictures::fromData(bytes);
        QCOMPARE(!image.isNull(), drawn);
        QCOMPARE(pictures::refusal(bytes).isEmpty(), drawn); // every case not drawn is refused, with a reason
        if (drawn)
            QCOMPARE(image.pixel(4, 4), kBlue);

        // the same bytes read from a file
        const QString path = m_dir.filePath(QStringLiteral("picture"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        QCOMPARE(!pictures::load(path).isNull(), drawn);
    }
};

QTEST_GUILESS_MAIN(TestPicture)
#include "tst_picture.moc"
