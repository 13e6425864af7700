/*
 * Paints prepared pages, whose primitives are measured in millimetres, on any QPainter device by
 * multiplying every coordinate by pxPerMm. paintPage does all the drawing; renderPage wraps it
 * around a white image at a chosen dpi, and writePdf wraps it around a QPdfWriter at a fixed 1200
 * dpi, setting each page's layout before moving on to it. Font point sizes are scaled by the ratio
 * of pxPerMm to the device's own logical dpi, so text keeps its size on paper.
 */
#include "reports/engine/ReportPainter.h"

#include "reports/engine/ReportError.h"

#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

namespace lumeno::reports {

namespace {

// Turns a primitive's millimetre pen width into device units. A negative width or the NoPen style
// gives no outline at all, so a filled rectangle can be drawn without a border. Flat caps make a
// line stop exactly at its end points rather than running past them by half the pen width.
QPen penOf(const PagePrimitive& p, double pxPerMm)
{
    if (p.penWidth < 0 || p.penStyle == Qt::NoPen)
        return Qt::NoPen;
    QPen pen(p.penColor);
    pen.setWidthF(qMax(p.penWidth * pxPerMm, 0.0)); // 0: the thinnest line the device draws
    pen.setStyle(p.penStyle);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

// Scales position and size alike: at 10 px/mm, a 10×5 mm rect at (2,3) becomes (20,30,100,50).
QRectF scaled(const QRectF& r, double s)
{
    return QRectF(r.x() * s, r.y() * s, r.width() * s, r.height() * s);
}

} // namespace

void paintPage(QPainter& painter, const PreparedPage& page, double pxPerMm)
{
    // A painter with no device falls back to 96 dpi. Example: on a 96 dpi screen with pxPerMm =
    // 96/25.4 ≈ 3.78 the zoom is 1; a preview at twice that pxPerMm gives zoom 2, so a 10 pt font
    // is set at 20 pt.
    const int deviceDpi = painter.device() ? painter.device()->logicalDpiY() : 96;
    // Font sizes are in points on the device: scale them with the zoom of the view.
    const double zoom = pxPerMm * 25.4 / deviceDpi;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Each primitive is painted between save and restore, so its clip, pen, brush and scale do not
    // carry over to the next one. Its clip is intersected with any clip the caller already set.
    for (const PagePrimitive& p : page.items) {
        painter.save();
        if (!p.clip.isEmpty())
            painter.setClipRect(scaled(p.clip, pxPerMm), Qt::IntersectClip);
        switch (p.kind) {
        case PagePrimitive::Kind::Rect:
            painter.setPen(penOf(p, pxPerMm));
            painter.setBrush(p.fill.isValid() ? QBrush(p.fill) : QBrush(Qt::NoBrush));
            painter.drawRect(scaled(p.rect, pxPerMm));
            break;
        case PagePrimitive::Kind::Line:
            painter.setPen(penOf(p, pxPerMm));
            painter.drawLine(QLineF(p.line.p1() * pxPerMm, p.line.p2() * pxPerMm));
            break;
        case PagePrimitive::Kind::Image:
            if (!p.image.isNull())
                painter.drawImage(scaled(p.rect, pxPerMm), p.image);
            break;
        case PagePrimitive::Kind::Path:
            // Paths are kept in millimetres, so the painter itself is scaled instead of the path;
            // the restore after the switch undoes the scale. A path without a valid fill is
            // painted black.
            painter.scale(pxPerMm, pxPerMm);
            painter.fillPath(p.path, p.fill.isValid() ? p.fill : QColor(Qt::black));
            break;
        case PagePrimitive::Kind::Text: {
            // The text clip is widened by 0.2 mm on each side so that glyphs touching the box edge
            // are not cut. Each line is drawn at its own origin point, which QPainter treats as
            // the baseline.
            painter.setClipRect(scaled(p.rect.adjusted(-0.2, -0.2, 0.2, 0.2), pxPerMm), Qt::IntersectClip);
            QFont f = p.font;
            f.setPointSizeF(p.font.pointSizeF() * zoom);
            painter.setFont(f);
            painter.setPen(p.color);
            for (const TextLine& l : p.lines)
                painter.drawText(l.origin * pxPerMm, l.text);
            break;
        }
        }
        painter.restore();
    }
    painter.restore();
}

QImage renderPage(const PreparedPage& page, double dpi)
{
    const double pxPerMm = dpi / 25.4;
    // qMax(1, …) keeps a zero-sized page from producing a null image. Example: 210 mm at 300 dpi
    // is 210 × 11.811 ≈ 2480 px.
    QImage image(
        qMax(1, qRound(page.size.width() * pxPerMm)), qMax(1, qRound(page.size.height() * pxPerMm)), QImage::Format_RGB32);
    // The image records its resolution as well: 300 dpi / 0.0254 gives 11811 dots per metre.
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    paintPage(painter, page, pxPerMm);
    return image;
}

void writePdf(const PreparedReport& report, const QString& path)
{
    {
        // QPdfWriter reports no failure of its own: find out first whether the file can be made.
        QFile probe(path);
        // Opening the file for writing creates or empties it. The probe closes at the end of this
        // block, before QPdfWriter opens the same path.
        if (!probe.open(QIODevice::WriteOnly))
            throw ReportError(QStringLiteral("无法写入 PDF 文件 %1：%2").arg(path, probe.errorString()));
    }
    constexpr int kResolution = 1200;
    QPdfWriter writer(path);
    writer.setResolution(kResolution);
    writer.setCreator(QStringLiteral("Lumeno"));
    writer.setTitle(report.title.isEmpty() ? QFileInfo(path).completeBaseName() : report.title);
    auto layoutOf = [](const PreparedPage& page) {
        // A page's size is stored as it lies on the paper, already turned for landscape. QPageSize
        // expects portrait dimensions, so the size is turned back and the orientation supplies the
        // turn.
        const QSizeF portrait = page.landscape ? page.size.transposed() : page.size;
        return QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
            page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
    };
    // The first page's layout must be set before painting begins; every later page sets its layout
    // just before newPage. When there are no pages, the writer keeps its default layout and
    // nothing is painted.
    if (!report.pages.isEmpty())
        writer.setPageLayout(layoutOf(report.pages.first()));
    QPainter painter;
    if (!painter.begin(&writer))
        throw ReportError(QStringLiteral("无法写入 PDF 文件 %1").arg(path));
    // At 1200 dpi this is about 47.24 device pixels per millimetre.
    const double pxPerMm = kResolution / 25.4;
    for (int i = 0; i < report.pages.size(); ++i) {
        if (i > 0) {
            writer.setPageLayout(layoutOf(report.pages.at(i)));
            writer.newPage();
        }
        paintPage(painter, report.pages.at(i), pxPerMm);
    }
    painter.end();
}

} // namespace lumeno::reports
