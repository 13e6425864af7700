/*
 * Shows a report template as an editable page in a QGraphicsView whose scene units are
 * millimetres, scaled by zoom times the screen's pixels per millimetre. A single PageItem draws
 * the paper, the stacked bands, their objects, the page objects and the selection, reading
 * everything from DesignerDocument on each paint. Mouse presses go through hitTest into a Drag
 * kept in m_drag; while it lasts, paint previews it by offsetting copies of objects with
 * drag.delta(), and only mouseReleaseEvent writes the result to the document. Document changes
 * trigger relayout, and rulers repaint whenever the canvas emits viewChanged.
 */
#include "reports/designer/ui/DesignerCanvas.h"

#include "kernel/pictures/Picture.h"

#include "reports/engine/Barcode.h"
#include "reports/engine/ReportError.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QImage>
#include <QKeyEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionGraphicsItem>
#include <QWheelEvent>

#include <cmath>

namespace lumeno::reports {

namespace {

// One point is 1/72 inch, so 1 pt is about 0.353 mm.
constexpr double kPtToMm = 25.4 / 72.0;

// Title strips are coloured by band type, with two types per colour and every other type falling
// back to the last colour.
QColor bandColor(BandType type)
{
    switch (type) {
    case BandType::ReportTitle:
    case BandType::Summary:
        return QColor(0xd9, 0xe7, 0xf7);
    case BandType::PageHeader:
    case BandType::PageFooter:
        return QColor(0xe2, 0xef, 0xda);
    case BandType::MasterData:
    case BandType::DetailData:
        return QColor(0xfc, 0xe4, 0xd6);
    case BandType::Overlay:
        return QColor(0xe7, 0xe6, 0xe6);
    default:
        return QColor(0xff, 0xf2, 0xcc);
    }
}

QPen objectPen(const ReportObject& o)
{
    // The width floor keeps a zero width from becoming Qt's cosmetic one-pixel pen, so a thin line
    // still scales with zoom like everything else.
    QPen pen(o.penColor, qMax(0.05, o.penWidth), o.penStyle);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

void drawText(QPainter& p, const QRectF& box, const QString& text, const FontSpec& spec, const QColor& color, int flags)
{
    // Drawn in tenths of a millimetre so that a pixel-sized font keeps its size on paper.
    p.save();
    p.translate(box.topLeft());
    p.scale(0.1, 0.1);
    QFont font(spec.family);
    // The size is set in tenths of a millimetre: 9 pt gives 9 × 0.353 × 10 ≈ 31.75, rounded to 32.
    font.setPixelSize(qMax(1, int(std::lround(spec.size * kPtToMm * 10))));
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    const QRectF r(0, 0, box.width() * 10, box.height() * 10);
    // A box lower than one line (a text that grows when printed) shows its text shrunk to the
    // box on one line rather than strokes cut off across its neighbours.
    const double lineHeight = QFontMetricsF(font).height();
    // The +1 tolerance leaves a box about one line high alone, and the height test avoids scaling
    // to nothing. Example: line height 40 and box height 20 halve the pixel size.
    if (lineHeight > r.height() + 1 && r.height() > 0) {
        font.setPixelSize(qMax(1, int(font.pixelSize() * r.height() / lineHeight)));
        // Wrapping and any vertical alignment are dropped in favour of centring, so the shrunk
        // single line sits in the middle of the box.
        flags = (flags & ~(int(Qt::TextWordWrap) | int(Qt::AlignVertical_Mask))) | int(Qt::AlignVCenter);
    }
    p.setFont(font);
    p.setPen(color);
    // The clip is one unit (0.1 mm) larger on each side so glyph edges lying on the box border are
    // not cut.
    p.setClipRect(r.adjusted(-1, -1, 1, 1));
    p.drawText(r, flags, text);
    p.restore();
}

// Distance from a point to a segment.
double distanceToSegment(const QPointF& p, const QLineF& l)
{
    const QPointF d = l.p2() - l.p1();
    const double len2 = d.x() * d.x() + d.y() * d.y();
    // t is where the point projects onto the segment, clamped to its ends; a zero-length segment
    // uses its start point. Example: segment (0,0)-(10,0) and point (15,3) give t 1.5, clamped to
    // 1, so q is (10,0) and the distance is about 5.83.
    double t = len2 > 0 ? ((p.x() - l.x1()) * d.x() + (p.y() - l.y1()) * d.y()) / len2 : 0;
    t = qBound(0.0, t, 1.0);
    const QPointF q = l.p1() + t * d;
    return QLineF(p, q).length();
}

} // namespace

// Expects the painter already translated to the object's top-left, so everything here is drawn in
// object-local millimetres.
void paintDesignObject(QPainter& p, const ReportObject& o)
{
    const QRectF r(QPointF(0, 0), o.rect.size());
    p.save();
    switch (o.kind) {
    case ObjectKind::Line:
        p.setPen(objectPen(o));
        // A line runs from the rect's top-left to top-left plus size; a negative width or height
        // keeps the direction the user drew.
        p.drawLine(QPointF(0, 0), QPointF(o.rect.width(), o.rect.height()));
        break;
    case ObjectKind::Text:
    case ObjectKind::Rect:
    case ObjectKind::Picture:
    case ObjectKind::Barcode: {
        const QRectF box = r.normalized();
        if (o.fill.isValid())
            p.fillRect(box, o.fill);
        if (o.kind == ObjectKind::Text) {
            int flags = int(o.alignment);
            if (o.wordWrap)
                flags |= Qt::TextWordWrap;
            drawText(p, box, o.text, o.font, o.color, flags);
        } else if (o.kind == ObjectKind::Picture) {
            QImage image;
            // A path containing '[' is handled like an expression and not loaded; a missing or
            // unreadable file falls through to the crossed placeholder.
            if (!o.file.isEmpty() && !o.file.contains(u'[') && QFileInfo::exists(o.file))
                image = pictures::load(o.file);
            if (!image.isNull()) {
                QSizeF size = image.size();
                // The image is fitted into the box from its top-left corner rather than centred,
                // keeping proportions only when keepAspect is set.
                size.scale(box.size(), o.keepAspect ? Qt::KeepAspectRatio : Qt::IgnoreAspectRatio);
                p.drawImage(QRectF(box.topLeft(), size), image);
            } else {
                p.setPen(QPen(QColor(0x99, 0x99, 0x99), 0));
                p.drawLine(box.topLeft(), box.bottomRight());
                p.drawLine(box.topRight(), box.bottomLeft());
                FontSpec small;
                small.size = 8;
                // The placeholder caption is the object's data, else its file path, else a fixed
                // label.
                drawText(p, box, o.data.isEmpty() ? (o.file.isEmpty() ? QStringLiteral("图片") : o.file) : o.data, small,
                    QColor(0x55, 0x55, 0x55), Qt::AlignCenter | Qt::TextWordWrap);
            }
        } else if (o.kind == ObjectKind::Barcode) {
            // Expressions are shown with sample data: the bars show the symbology's look.
            const QString data = o.text.contains(u'[') ? QStringLiteral("123456789012") : o.text;
            try {
                // A symbology that rejects the data throws ReportError, which is drawn as a red
                // box naming the symbology and text instead of bars.
                const BarcodeDrawing drawing = drawBarcode(o.symbology, data, box, o.showText);
                p.fillPath(drawing.bars, o.color);
                if (o.showText) {
                    FontSpec small;
                    small.size = 7;
                    // The human-readable text takes the bottom 3 mm strip of the box.
                    drawText(p, QRectF(box.left(), box.bottom() - 3, box.width(), 3), o.text, small, o.color, Qt::AlignCenter);
                }
            } catch (const ReportError&) {
                p.setPen(QPen(Qt::red, 0));
                p.drawRect(box);
                FontSpec small;
                small.size = 7;
                drawText(p, box, o.symbology + QStringLiteral(": ") + o.text, small, Qt::red, Qt::AlignCenter | Qt::TextWordWrap);
            }
        }
        // Barcodes never get a frame. Each side bit is tested on its own, so any combination of
        // sides can be drawn.
        const int frame = o.kind == ObjectKind::Barcode ? int(FrameNone) : o.frame;
        if (frame != FrameNone) {
            p.setPen(objectPen(o));
            if (frame & FrameLeft)
                p.drawLine(box.topLeft(), box.bottomLeft());
            if (frame & FrameTop)
                p.drawLine(box.topLeft(), box.topRight());
            if (frame & FrameRight)
                p.drawLine(box.topRight(), box.bottomRight());
            if (frame & FrameBottom)
                p.drawLine(box.bottomLeft(), box.bottomRight());
        } else if (o.kind == ObjectKind::Text) {
            // An unframed text still shows where it is.
            p.setPen(QPen(QColor(0xbb, 0xbb, 0xbb), 0, Qt::DotLine));
            p.drawRect(box);
        }
        break;
    }
    }
    p.restore();
}

// The whole page as one item: the paper, the bands, the objects and what a drag shows.
class PageItem : public QGraphicsItem {
public:
    explicit PageItem(DesignerCanvas* canvas) : m_canvas(canvas) { }
    // Grows the paper by 2 mm up and left and 4 mm down and right, leaving room for the 1.2 mm
    // shadow and for frames and handles on the paper edge.
    QRectF boundingRect() const override { return m_canvas->paperRect().adjusted(-2, -2, 4, 4); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    // relayout calls this so the scene picks up the new boundingRect when the paper grows or
    // shrinks.
    void changed() { prepareGeometryChange(); }

private:
    DesignerCanvas* m_canvas;
};

// Paint order sets what lies on top: shadow and paper, margin frame, each band with its objects,
// page objects, selection frames and handles, and finally the rubber or placement rectangle.
void PageItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    QPainter& p = *painter;
    const DesignerDocument& doc = m_canvas->document();
    const ReportTemplate& t = doc.reportTemplate();
    const DesignerCanvas::Drag& drag = m_canvas->drag();
    const QRectF paper = m_canvas->paperRect();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);

    p.fillRect(paper.translated(1.2, 1.2), QColor(0x80, 0x80, 0x80));
    p.fillRect(paper, Qt::white);
    p.setPen(QPen(QColor(0xa0, 0xa0, 0xa0), 0, Qt::DashLine));
    // The paper height comes from paperRect, so the margin frame lengthens with the paper when the
    // bands outgrow it.
    p.drawRect(QRectF(t.page.marginLeft, t.page.marginTop, t.page.printableRect().width(),
        paper.height() - t.page.marginTop - t.page.marginBottom));

    const double grid = doc.gridSize();
    for (int b = 0; b < doc.bandCount(); ++b) {
        const Band& band = doc.band(b);
        QRectF title = m_canvas->bandTitleRect(b);
        QRectF body = m_canvas->bandBodyRect(b);
        if (drag.kind == DesignerCanvas::Drag::Kind::BandHeight && drag.band == b)
            body.setHeight(qMax(DesignerDocument::kMinBandHeight, doc.snap(band.height + drag.delta().y())));
        const bool current = doc.currentBand() == b;
        p.fillRect(title, current ? bandColor(band.type).darker(115) : bandColor(band.type));
        QString caption = DesignerDocument::bandCaption(band.type) + QStringLiteral("：") + band.name;
        if (!band.dataset.isEmpty())
            caption += QStringLiteral("（") + band.dataset + QStringLiteral("）");
        if (band.type == BandType::GroupHeader && !band.condition.isEmpty())
            caption += QStringLiteral("  ") + band.condition;
        FontSpec titleFont;
        titleFont.size = 8;
        titleFont.bold = current;
        drawText(
            p, title.adjusted(1, 0.6, -1, 0), caption, titleFont, QColor(0x30, 0x30, 0x30), Qt::AlignLeft | Qt::AlignVCenter);
        // Grid dots, when they are far enough apart to help.
        if (m_canvas->isGridVisible() && grid * m_canvas->pxPerMm() * m_canvas->zoom() >= 4) {
            // A grid under 2 mm is drawn at a multiple of at least 2 mm: 0.5 mm draws every 2 mm
            // and 0.3 mm every 2.1 mm. The 1e-6 allowances keep the last row and column despite
            // rounding in the repeated additions.
            const double step = grid < 2 ? grid * std::ceil(2 / grid) : grid;
            p.setPen(QPen(QColor(0xc8, 0xc8, 0xc8), 0));
            for (double y = body.top(); y <= body.bottom() + 1e-6; y += step) {
                for (double x = body.left(); x <= body.right() + 1e-6; x += step)
                    p.drawPoint(QPointF(x, y));
            }
        }
        p.setPen(QPen(QColor(0x90, 0x90, 0x90), 0));
        p.drawLine(body.bottomLeft(), body.bottomRight());
        p.drawLine(body.topRight(), body.bottomRight());
        // The height handle: a short thick mark in the middle of the bottom edge.
        p.setPen(QPen(QColor(0x40, 0x60, 0xa0), 0.8));
        p.drawLine(QPointF(body.center().x() - 4, body.bottom()), QPointF(body.center().x() + 4, body.bottom()));

        for (int i = 0; i < band.objects.size(); ++i) {
            const ObjectRef ref{b, i};
            // Copies the object so a drag preview never touches the document: a Move shifts every
            // selected object, while a Resize changes only the dragged one.
            ReportObject o = band.objects.at(i);
            if (drag.kind == DesignerCanvas::Drag::Kind::Move && doc.isSelected(ref))
                o.rect.translate(drag.delta());
            if (drag.kind == DesignerCanvas::Drag::Kind::Resize && drag.object == ref)
                o.rect = DesignerCanvas::resized(o.rect, drag.handle, drag.delta());
            p.save();
            p.translate(body.topLeft() + o.rect.topLeft());
            paintDesignObject(p, o);
            p.restore();
        }
    }
    // Page objects use paper coordinates with no band offset and are painted after the bands, so
    // they appear over them; hitTest tests them first for the same reason.
    for (int i = 0; i < t.pageObjects.size(); ++i) {
        ReportObject o = t.pageObjects.at(i);
        const ObjectRef ref{-1, i};
        if (drag.kind == DesignerCanvas::Drag::Kind::Move && doc.isSelected(ref))
            o.rect.translate(drag.delta());
        if (drag.kind == DesignerCanvas::Drag::Kind::Resize && drag.object == ref)
            o.rect = DesignerCanvas::resized(o.rect, drag.handle, drag.delta());
        p.save();
        p.translate(o.rect.topLeft());
        paintDesignObject(p, o);
        p.restore();
    }

    // Selection: a frame around every selected object, handles on the first one.
    const double hs = m_canvas->handleSize();
    for (int s = 0; s < doc.selection().size(); ++s) {
        const ObjectRef ref = doc.selection().at(s);
        // A Move shifts every frame, since only selected objects move. For a Resize, origin is the
        // band offset, which is re-added to the resized local rect.
        QRectF r = m_canvas->objectSceneRect(ref);
        if (drag.kind == DesignerCanvas::Drag::Kind::Move)
            r.translate(drag.delta());
        if (drag.kind == DesignerCanvas::Drag::Kind::Resize && drag.object == ref) {
            const QPointF origin = r.topLeft() - doc.object(ref)->rect.topLeft();
            r = DesignerCanvas::resized(doc.object(ref)->rect, drag.handle, drag.delta()).translated(origin);
        }
        const QRectF box = r.normalized();
        p.setPen(QPen(QColor(0x20, 0x60, 0xd0), 0, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box);
        if (doc.selection().size() == 1) {
            p.setPen(QPen(Qt::black, 0));
            p.setBrush(QColor(0x20, 0x60, 0xd0));
            // Handle order is clockwise from top-left, 0 to 7; resized() and hitTest use the same
            // numbering.
            const QList<QPointF> points{box.topLeft(), QPointF(box.center().x(), box.top()), box.topRight(),
                QPointF(box.right(), box.center().y()), box.bottomRight(), QPointF(box.center().x(), box.bottom()),
                box.bottomLeft(), QPointF(box.left(), box.center().y())};
            for (const QPointF& pt : points)
                p.drawRect(QRectF(pt.x() - hs / 2, pt.y() - hs / 2, hs, hs));
        }
    }
    // Rubber selection and object placement both preview the rectangle from the press point to the
    // current point.
    if (drag.kind == DesignerCanvas::Drag::Kind::Rubber || drag.kind == DesignerCanvas::Drag::Kind::Place) {
        p.setPen(QPen(QColor(0x20, 0x60, 0xd0), 0, Qt::DashLine));
        p.setBrush(QColor(0x20, 0x60, 0xd0, 30));
        p.drawRect(QRectF(drag.start, drag.current).normalized());
    }
}

// The page item is the only scene item. Document edits relayout because band heights and paper
// size may change, while a selection change needs only a repaint. applyZoom sets the initial
// millimetre transform.
DesignerCanvas::DesignerCanvas(DesignerDocument& document, QWidget* parent)
    : QGraphicsView(parent)
    , m_doc(document)
    , m_scene(new QGraphicsScene(this))
    , m_page(new PageItem(this))
{
    setObjectName(QStringLiteral("designerCanvas"));
    setScene(m_scene);
    m_scene->addItem(m_page);
    setBackgroundBrush(QColor(0x9a, 0xa3, 0xae));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setRenderHint(QPainter::Antialiasing);
    connect(&m_doc, &DesignerDocument::changed, this, &DesignerCanvas::relayout);
    connect(&m_doc, &DesignerDocument::selectionChanged, this, [this] { m_scene->update(); });
    relayout();
    applyZoom();
}

DesignerCanvas::~DesignerCanvas() = default;

double DesignerCanvas::pxPerMm() const
{
    // Screen pixels per millimetre: 96 logical dpi gives about 3.78.
    return logicalDpiX() / 25.4;
}

double DesignerCanvas::handleSize() const
{
    // Handles stay 6 screen pixels at any zoom; at 96 dpi and zoom 2 that is about 0.79 mm.
    return 6.0 / (pxPerMm() * m_zoom);
}

void DesignerCanvas::setZoom(double zoom)
{
    // Zoom stays between 0.25 and 8. An unchanged value emits nothing, so repeated wheel steps at
    // a limit are silent.
    zoom = qBound(0.25, zoom, 8.0);
    if (qFuzzyCompare(zoom, m_zoom))
        return;
    m_zoom = zoom;
    applyZoom();
    Q_EMIT zoomChanged(m_zoom);
}

void DesignerCanvas::applyZoom()
{
    const double s = m_zoom * pxPerMm();
    setTransform(QTransform::fromScale(s, s));
    Q_EMIT viewChanged();
}

void DesignerCanvas::setGridVisible(bool on)
{
    m_showGrid = on;
    m_scene->update();
}

void DesignerCanvas::setTool(Tool tool)
{
    if (tool == m_tool)
        return;
    m_tool = tool;
    setCursor(tool == Tool::Select ? Qt::ArrowCursor : Qt::CrossCursor);
    Q_EMIT toolChanged(tool);
}

QRectF DesignerCanvas::paperRect() const
{
    const ReportTemplate& t = m_doc.reportTemplate();
    const QSizeF paper = t.page.paperSize();
    // Bands stack from the top margin, each title strip followed by its body. Example: top margin
    // 10 and bands 20 and 30 high end at 10 + 2 × kTitleHeight + 50.
    double bottom = t.page.marginTop;
    for (int b = 0; b < m_doc.bandCount(); ++b)
        bottom += kTitleHeight + m_doc.band(b).height;
    // Bands taller than the paper lengthen it on screen, so that everything can be reached.
    return QRectF(0, 0, paper.width(), qMax(paper.height(), bottom + t.page.marginBottom));
}

QRectF DesignerCanvas::bandTitleRect(int band) const
{
    const ReportTemplate& t = m_doc.reportTemplate();
    // Sums the titles and bodies of all earlier bands, so this costs linear time in the band
    // index.
    double y = t.page.marginTop;
    for (int b = 0; b < band; ++b)
        y += kTitleHeight + m_doc.band(b).height;
    return QRectF(t.page.marginLeft, y, t.page.printableRect().width(), kTitleHeight);
}

QRectF DesignerCanvas::bandBodyRect(int band) const
{
    const QRectF title = bandTitleRect(band);
    // The body's size comes from the document's areaSize, not the title's width, so the two may
    // differ.
    const QSizeF area = m_doc.areaSize(band);
    return QRectF(title.left(), title.bottom(), area.width(), area.height());
}

QRectF DesignerCanvas::objectSceneRect(ObjectRef ref) const
{
    const ReportObject* o = m_doc.object(ref);
    // An unknown reference gives an empty rect. Page objects (band below 0) are already in paper
    // coordinates.
    if (!o)
        return {};
    if (ref.band < 0)
        return o->rect;
    return o->rect.translated(bandBodyRect(ref.band).topLeft());
}

QRectF DesignerCanvas::resized(const QRectF& rect, int handle, QPointF d)
{
    // Moves only the edges the handle owns and does not normalize, so dragging past the opposite
    // edge gives a negative size. Example: (0,0,10,5) with handle 4 and delta (2,1) gives
    // (0,0,12,6).
    double l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
    switch (handle) {
    case 0:
        l += d.x(), t += d.y();
        break;
    case 1:
        t += d.y();
        break;
    case 2:
        r += d.x(), t += d.y();
        break;
    case 3:
        r += d.x();
        break;
    case 4:
        r += d.x(), b += d.y();
        break;
    case 5:
        b += d.y();
        break;
    case 6:
        l += d.x(), b += d.y();
        break;
    case 7:
        l += d.x();
        break;
    default:
        break;
    }
    return QRectF(QPointF(l, t), QPointF(r, b));
}

// Priority order: handles of a single selected object, page objects top-most first, band objects
// from the last band and last object backwards, then band bottom edges, titles and bodies, then
// the paper, else None.
DesignerCanvas::Hit DesignerCanvas::hitTest(const QPointF& pos) const
{
    Hit hit;
    // A 4-screen-pixel tolerance in millimetres, so hits feel the same at every zoom.
    const double tolerance = 4.0 / (pxPerMm() * m_zoom);
    // Handles of a single selected object come first.
    if (m_doc.selection().size() == 1) {
        const QRectF box = objectSceneRect(m_doc.selection().first()).normalized();
        const QList<QPointF> points{box.topLeft(), QPointF(box.center().x(), box.top()), box.topRight(),
            QPointF(box.right(), box.center().y()), box.bottomRight(), QPointF(box.center().x(), box.bottom()), box.bottomLeft(),
            QPointF(box.left(), box.center().y())};
        // Square test around each handle, reaching half its size plus half the tolerance.
        const double reach = handleSize() / 2 + tolerance / 2;
        for (int i = 0; i < points.size(); ++i) {
            if (std::abs(pos.x() - points[i].x()) <= reach && std::abs(pos.y() - points[i].y()) <= reach) {
                hit.kind = Hit::Kind::Handle;
                hit.object = m_doc.selection().first();
                hit.handle = i;
                // A line's rectangle may be turned around: the handle follows the drawn corner.
                const QRectF raw = objectSceneRect(hit.object);
                // Reading the raw, unnormalized rect, a negative width or height turns the handle
                // hit into a plain object hit, so such a line is moved instead of resized.
                if (raw.width() < 0 || raw.height() < 0) {
                    hit.kind = Hit::Kind::Object;
                    hit.handle = -1;
                }
                return hit;
            }
        }
    }
    auto objectAt = [&](ObjectRef ref, const QRectF& r, const ReportObject& o) {
        // Lines are hit within tolerance of the diagonal they are painted along; other kinds use
        // their normalized rect grown by half the tolerance.
        if (o.kind == ObjectKind::Line)
            return distanceToSegment(pos, QLineF(r.topLeft(), r.bottomRight())) <= tolerance;
        return r.normalized().adjusted(-tolerance / 2, -tolerance / 2, tolerance / 2, tolerance / 2).contains(pos);
        Q_UNUSED(ref);
    };
    // Page objects lie over the bands; later objects over earlier ones.
    const ReportTemplate& t = m_doc.reportTemplate();
    for (int i = int(t.pageObjects.size()) - 1; i >= 0; --i) {
        if (objectAt({-1, i}, t.pageObjects.at(i).rect, t.pageObjects.at(i))) {
            hit.kind = Hit::Kind::Object;
            hit.object = {-1, i};
            hit.band = -1;
            hit.local = pos;
            return hit;
        }
    }
    for (int b = m_doc.bandCount() - 1; b >= 0; --b) {
        const QRectF body = bandBodyRect(b);
        const Band& band = m_doc.band(b);
        for (int i = int(band.objects.size()) - 1; i >= 0; --i) {
            if (objectAt({b, i}, band.objects.at(i).rect.translated(body.topLeft()), band.objects.at(i))) {
                hit.kind = Hit::Kind::Object;
                hit.object = {b, i};
                hit.band = b;
                hit.local = pos - body.topLeft();
                return hit;
            }
        }
    }
    // The bottom edge is tested before title and body, so pressing within tolerance of it, above
    // or below, drags the height rather than selecting.
    for (int b = 0; b < m_doc.bandCount(); ++b) {
        const QRectF body = bandBodyRect(b);
        if (std::abs(pos.y() - body.bottom()) <= tolerance && pos.x() >= body.left() && pos.x() <= body.right()) {
            hit.kind = Hit::Kind::BandHeight;
            hit.band = b;
            return hit;
        }
        if (bandTitleRect(b).contains(pos)) {
            hit.kind = Hit::Kind::BandTitle;
            hit.band = b;
            return hit;
        }
        if (body.contains(pos)) {
            hit.kind = Hit::Kind::BandBody;
            hit.band = b;
            hit.local = pos - body.topLeft();
            return hit;
        }
    }
    if (paperRect().contains(pos)) {
        hit.kind = Hit::Kind::Paper;
        hit.local = pos;
    }
    return hit;
}

// Called on every document change, since band heights or paper size may move the paper edge; the
// scene rect keeps a 10 mm border around the paper.
void DesignerCanvas::relayout()
{
    m_page->changed();
    const QRectF paper = paperRect();
    m_scene->setSceneRect(paper.adjusted(-10, -10, 10, 10));
    m_scene->update();
    Q_EMIT viewChanged();
}

void DesignerCanvas::updateCursor(const QPointF& scenePos)
{
    if (m_tool != Tool::Select) {
        viewport()->setCursor(Qt::CrossCursor);
        return;
    }
    const Hit hit = hitTest(scenePos);
    Qt::CursorShape shape = Qt::ArrowCursor;
    // Handles 0 and 4 get the falling diagonal, 2 and 6 the rising diagonal, 1 and 5 vertical, and
    // 3 and 7 horizontal.
    if (hit.kind == Hit::Kind::Handle)
        shape = hit.handle % 4 == 0                                       ? Qt::SizeFDiagCursor
            : hit.handle % 4 == 2                                         ? Qt::SizeBDiagCursor
            : hit.handle % 2 == 1 && (hit.handle == 1 || hit.handle == 5) ? Qt::SizeVerCursor
                                                                          : Qt::SizeHorCursor;
    else if (hit.kind == Hit::Kind::BandHeight)
        shape = Qt::SizeVerCursor;
    else if (hit.kind == Hit::Kind::Object)
        shape = Qt::SizeAllCursor;
    viewport()->setCursor(shape);
}

void DesignerCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    setFocus();
    const QPointF pos = mapToScene(event->position().toPoint());
    const Hit hit = hitTest(pos);
    m_drag = Drag{};
    m_drag.start = m_drag.current = pos;
    m_drag.modifiers = event->modifiers();
    // Shift or Ctrl extends the selection instead of replacing it.
    const bool extend = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);

    if (m_tool != Tool::Select) {
        // With a placing tool, a press on a band title or outside the paper starts nothing.
        if (hit.kind == Hit::Kind::BandBody || hit.kind == Hit::Kind::Object || hit.kind == Hit::Kind::Paper
            || hit.kind == Hit::Kind::BandHeight) {
            // Inside a band the object belongs to it; elsewhere on the paper it is a page object.
            int band = -1;
            for (int b = 0; b < m_doc.bandCount(); ++b) {
                // The last band whose body contains the point wins. The 0.001 mm extension lets a
                // press on a body's bottom edge still count as inside it.
                if (bandBodyRect(b).adjusted(0, 0, 0, 0.001).contains(pos))
                    band = b;
            }
            m_drag.kind = Drag::Kind::Place;
            m_drag.band = band;
        }
        m_scene->update();
        return;
    }
    switch (hit.kind) {
    case Hit::Kind::Handle:
        m_drag.kind = Drag::Kind::Resize;
        m_drag.object = hit.object;
        m_drag.handle = hit.handle;
        break;
    case Hit::Kind::Object:
        // An extending click only toggles and starts no move. A plain click on an unselected
        // object selects it alone, while one on an already selected object keeps the whole
        // selection so it all moves together.
        if (extend) {
            m_doc.toggleSelection(hit.object);
        } else {
            if (!m_doc.isSelected(hit.object))
                m_doc.select({hit.object});
            m_drag.kind = Drag::Kind::Move;
        }
        break;
    case Hit::Kind::BandHeight:
        m_drag.kind = Drag::Kind::BandHeight;
        m_drag.band = hit.band;
        m_doc.setCurrentBand(hit.band);
        break;
    case Hit::Kind::BandTitle:
        m_doc.clearSelection();
        m_doc.setCurrentBand(hit.band);
        break;
    case Hit::Kind::BandBody:
    case Hit::Kind::Paper:
        if (!extend)
            m_doc.clearSelection();
        // A press on the paper outside the bands leaves no current band.
        m_doc.setCurrentBand(hit.kind == Hit::Kind::BandBody ? hit.band : -1);
        m_drag.kind = Drag::Kind::Rubber;
        break;
    case Hit::Kind::None:
        m_doc.clearSelection();
        m_doc.setCurrentBand(-1);
        break;
    }
    m_scene->update();
}

void DesignerCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF pos = mapToScene(event->position().toPoint());
    if (m_drag.kind == Drag::Kind::None) {
        updateCursor(pos);
        QGraphicsView::mouseMoveEvent(event);
        return;
    }
    m_drag.current = pos;
    m_scene->update();
}

void DesignerCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_drag.kind == Drag::Kind::None) {
        QGraphicsView::mouseReleaseEvent(event);
        return;
    }
    // m_drag is cleared before the document is changed, so repaints caused by those changes do not
    // add the delta a second time.
    const Drag drag = m_drag;
    m_drag = Drag{};
    const QPointF d = drag.delta();
    // Under 3 screen pixels counts as a click and leaves the document unchanged, about 0.79 mm at
    // 96 dpi and zoom 1.
    const bool moved = QLineF(drag.start, drag.current).length() * pxPerMm() * m_zoom >= 3;
    switch (drag.kind) {
    case Drag::Kind::Move:
        if (moved)
            m_doc.moveSelection(d);
        break;
    case Drag::Kind::Resize:
        if (moved)
            m_doc.resizeObject(drag.object, resized(m_doc.object(drag.object)->rect, drag.handle, d));
        break;
    case Drag::Kind::BandHeight:
        if (moved)
            m_doc.setBandHeight(drag.band, m_doc.band(drag.band).height + d.y());
        break;
    case Drag::Kind::Rubber: {
        const QRectF area = QRectF(drag.start, drag.current).normalized();
        // An extending rubber drag adds to the current selection. A click without movement keeps
        // whatever the press left, already cleared unless extending.
        QList<ObjectRef> chosen
            = (drag.modifiers & (Qt::ShiftModifier | Qt::ControlModifier)) ? m_doc.selection() : QList<ObjectRef>{};
        if (moved) {
            for (const ObjectRef& r : m_doc.objectsIn(-1, area))
                chosen << r;
            for (int b = 0; b < m_doc.bandCount(); ++b) {
                const QRectF body = bandBodyRect(b);
                // Band objects are matched in body-local coordinates by shifting the area into
                // each band.
                for (const ObjectRef& r : m_doc.objectsIn(b, area.translated(-body.topLeft())))
                    chosen << r;
            }
            m_doc.select(chosen);
        }
        break;
    }
    case Drag::Kind::Place: {
        const QPointF origin = drag.band >= 0 ? bandBodyRect(drag.band).topLeft() : QPointF(0, 0);
        // The placed rect is relative to the band body, or to the paper for a page object.
        const QRectF r = QRectF(drag.start - origin, drag.current - origin);
        const ObjectKind kind = m_tool == Tool::Text ? ObjectKind::Text
            : m_tool == Tool::Line                   ? ObjectKind::Line
            : m_tool == Tool::Rect                   ? ObjectKind::Rect
            : m_tool == Tool::Picture                ? ObjectKind::Picture
                                                     : ObjectKind::Barcode;
        // A line keeps its drawn direction while other kinds are normalized; a plain click places
        // a zero-size rect at the press point.
        QRectF placed = moved ? (kind == ObjectKind::Line ? r : r.normalized()) : QRectF(r.topLeft(), QSizeF());
        // A line less than 2 mm out of level becomes exactly horizontal.
        if (kind == ObjectKind::Line && moved && std::abs(r.height()) < 2)
            placed.setHeight(0); // nearly level: level
        m_doc.addObject(drag.band, kind, placed);
        // Holding Shift keeps the tool for another placement.
        if (!(drag.modifiers & Qt::ShiftModifier))
            setTool(Tool::Select);
        break;
    }
    case Drag::Kind::None:
        break;
    }
    m_scene->update();
}

void DesignerCanvas::mouseDoubleClickEvent(QMouseEvent* event)
{
    const Hit hit = hitTest(mapToScene(event->position().toPoint()));
    if (hit.kind == Hit::Kind::Object) {
        m_doc.select({hit.object});
        Q_EMIT editRequested(hit.object);
        return;
    }
    QGraphicsView::mouseDoubleClickEvent(event);
}

// Arrow keys nudge or grow the selection, Delete removes it, and Escape first drops a placing tool
// and only then clears the selection.
void DesignerCanvas::keyPressEvent(QKeyEvent* event)
{
    double dx = 0, dy = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        dx = -1;
        break;
    case Qt::Key_Right:
        dx = 1;
        break;
    case Qt::Key_Up:
        dy = -1;
        break;
    case Qt::Key_Down:
        dy = 1;
        break;
    case Qt::Key_Delete:
        m_doc.deleteSelection();
        return;
    case Qt::Key_Escape:
        if (m_tool != Tool::Select)
            setTool(Tool::Select);
        else
            m_doc.clearSelection();
        return;
    default:
        QGraphicsView::keyPressEvent(event);
        return;
    }
    // With nothing selected, arrows go to the view and scroll it.
    if (m_doc.selection().isEmpty()) {
        QGraphicsView::keyPressEvent(event);
        return;
    }
    // A grid step, or a tenth of a millimetre with Ctrl; Shift makes the objects larger instead.
    const double step = event->modifiers() & Qt::ControlModifier ? 0.1 : m_doc.gridSize();
    if (event->modifiers() & Qt::ShiftModifier)
        m_doc.growSelection(dx * step, dy * step);
    else
        m_doc.nudgeSelection(dx * step, dy * step);
}

void DesignerCanvas::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // Each notch multiplies the zoom by 1.25 or 0.8, which undo each other, clamped by
        // setZoom. Without Ctrl the view scrolls.
        setZoom(m_zoom * (event->angleDelta().y() > 0 ? 1.25 : 0.8));
        return;
    }
    QGraphicsView::wheelEvent(event);
}

void DesignerCanvas::scrollContentsBy(int dx, int dy)
{
    QGraphicsView::scrollContentsBy(dx, dy);
    // Rulers follow scrolling through this signal.
    Q_EMIT viewChanged();
}

DesignerRuler::DesignerRuler(DesignerCanvas* canvas, Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent)
    , m_canvas(canvas)
    , m_orientation(orientation)
{
    setObjectName(orientation == Qt::Horizontal ? QStringLiteral("rulerTop") : QStringLiteral("rulerLeft"));
    // Any zoom, scroll or relayout of the canvas repaints the ruler.
    connect(canvas, &DesignerCanvas::viewChanged, this, qOverload<>(&QWidget::update));
}

QSize DesignerRuler::sizeHint() const
{
    return m_orientation == Qt::Horizontal ? QSize(100, 20) : QSize(24, 100);
}

void DesignerRuler::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0xf0, 0xf0, 0xf0));
    p.setPen(QColor(0x60, 0x60, 0x60));
    const double scale = m_canvas->zoom() * m_canvas->pxPerMm();
    // The paper's corner on this widget.
    const QPoint corner = mapFromGlobal(m_canvas->viewport()->mapToGlobal(m_canvas->mapFromScene(QPointF(0, 0))));
    const double start = m_orientation == Qt::Horizontal ? corner.x() : corner.y();
    const int length = m_orientation == Qt::Horizontal ? width() : height();
    const int thickness = m_orientation == Qt::Horizontal ? height() : width();
    // first and last are the millimetre marks at the ruler's two ends. Example: start -50 at scale
    // 3.78 gives first 13.
    const int first = int(std::floor(-start / scale));
    const int last = int(std::ceil((length - start) / scale));
    // Labels thin out as the scale drops: every 50 mm below 2 px/mm, every 20 mm below 5,
    // otherwise every 10.
    const int labelEvery = scale < 2 ? 50 : scale < 5 ? 20 : 10;
    QFont f = font();
    f.setPixelSize(9);
    p.setFont(f);
    // The mark range is clamped to -1000…5000 mm so extreme zoom or scrolling cannot loop without
    // bound.
    for (int mm = qMax(first, -1000); mm <= qMin(last, 5000); ++mm) {
        const double at = start + mm * scale;
        int tick = 0;
        // Every 10 mm gets a half-height tick, every 5 mm a third once scale reaches 2, and every
        // millimetre a fifth once it reaches 4. Marks left without a tick are skipped, labels
        // included.
        if (mm % 10 == 0)
            tick = thickness / 2;
        else if (mm % 5 == 0 && scale >= 2)
            tick = thickness / 3;
        else if (scale >= 4)
            tick = thickness / 5;
        if (tick == 0)
            continue;
        if (m_orientation == Qt::Horizontal)
            p.drawLine(QPointF(at, thickness), QPointF(at, thickness - tick));
        else
            p.drawLine(QPointF(thickness, at), QPointF(thickness - tick, at));
        if (mm % labelEvery == 0) {
            if (m_orientation == Qt::Horizontal)
                p.drawText(QPointF(at + 2, 10), QString::number(mm));
            else {
                p.save();
                // A vertical label is rotated to read bottom to top and ends 2 px before its tick.
                p.translate(10, at - 2);
                p.rotate(-90);
                p.drawText(QPointF(0, 0), QString::number(mm));
                p.restore();
            }
        }
    }
}

} // namespace lumeno::reports
