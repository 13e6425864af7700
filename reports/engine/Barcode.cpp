/*
 * Turns a symbology name and data into vector shapes fitted into a box. The name is matched
 * against a fixed table that gives the Zint symbology code. Zint encodes the UTF-8 data and
 * returns vector output in its own units. drawBarcode scales that output into the box, collecting
 * the dark shapes into one painter path and the human-readable strings into positioned text lines.
 */
#include "reports/engine/Barcode.h"

#include "reports/engine/ReportError.h"
#include "reports/engine/TextLayout.h"

#include <zint.h>

#include <memory>

namespace lumeno::reports {

namespace {

struct Symbology {
    const char* name;
    int zint;
    bool matrix; // keeps square modules
};

const Symbology kSymbologies[]
    = {{"Code128", BARCODE_CODE128, false}, {"Code39", BARCODE_CODE39, false}, {"Code93", BARCODE_CODE93, false},
        {"EAN13", BARCODE_EANX, false}, {"UPCA", BARCODE_UPCA, false}, {"ITF14", BARCODE_ITF14, false},
        {"Interleaved2of5", BARCODE_C25INTER, false}, {"Codabar", BARCODE_CODABAR, false}, {"QRCode", BARCODE_QRCODE, true},
        {"DataMatrix", BARCODE_DATAMATRIX, true}, {"PDF417", BARCODE_PDF417, false}, {"Aztec", BARCODE_AZTEC, true}};

const Symbology* findSymbology(const QString& name)
{
    for (const Symbology& s : kSymbologies) {
        if (name.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0)
            return &s;
    }
    return nullptr;
}

// Lets unique_ptr free the Zint symbol on every return and throw below.
struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

} // namespace

QStringList barcodeSymbologies()
{
    QStringList names;
    for (const Symbology& s : kSymbologies)
        names << QLatin1String(s.name);
    return names;
}

bool isKnownSymbology(const QString& name)
{
    return findSymbology(name) != nullptr;
}

BarcodeDrawing drawBarcode(const QString& symbology, const QString& data, const QRectF& box, bool showText)
{
    const Symbology* sym = findSymbology(symbology);
    if (!sym)
        throw ReportError(QStringLiteral("未知的条码类型“%1”").arg(symbology));
    // Empty data yields an empty drawing rather than an error, but only after an unknown symbology
    // has already thrown.
    if (data.isEmpty())
        return {};
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        throw ReportError(QStringLiteral("无法生成条码"));
    symbol->symbology = sym->zint;
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = showText ? 1 : 0;
    const QByteArray utf8 = data.toUtf8();
    const int rc = ZBarcode_Encode_and_Buffer_Vector(
        symbol.get(), reinterpret_cast<const unsigned char*>(utf8.constData()), int(utf8.size()), 0);
    // Zint warnings, which are below ZINT_ERROR, are accepted. Errors, and a result with no
    // vector, throw with Zint's own error text.
    if (rc >= ZINT_ERROR || !symbol->vector)
        throw ReportError(QStringLiteral("条码“%1”无法按 %2 编码：%3")
                              .arg(data, QLatin1String(sym->name), QString::fromLatin1(symbol->errtxt)));

    const zint_vector* v = symbol->vector;
    if (v->width <= 0 || v->height <= 0)
        return {};
    double sx = box.width() / v->width;
    double sy = box.height() / v->height;
    double ox = box.left();
    double oy = box.top();
    // The text of a linear symbol keeps the size Zint gives it against the module width; the
    // bars take the rest of the height.
    double textTop = oy + box.height(); // mm, where the text zone starts
    double textScale = sy; // mm per Zint unit inside the text zone
    double textZoneStart = v->height; // Zint units
    if (sym->matrix) {
        // Matrix symbols use the smaller scale on both axes and are centred. For example, a 30×20
        // mm box and a 21×21-unit symbol give s ≈ 0.952, a 20 mm square and a 5 mm left offset.
        const double s = qMin(sx, sy);
        ox += (box.width() - v->width * s) / 2;
        oy += (box.height() - v->height * s) / 2;
        sx = sy = textScale = s;
    } else if (showText && v->strings) {
        double barsBottom = 0;
        // The lowest rectangle edge marks where the bars end and the text zone starts.
        for (const zint_vector_rect* r = v->rectangles; r; r = r->next)
            barsBottom = qMax(barsBottom, double(r->y + r->height));
        const double zone = v->height - barsBottom;
        if (zone > 0 && barsBottom > 0) {
            // The text zone is sized by the horizontal scale, capped at 40% of the box, and the
            // bars take the rest. For example, a 60-unit symbol with bars ending at 50, sx = 0.5
            // and a 20 mm box give zoneMm = 5, textScale = 0.5 and sy = 0.3, with the text
            // starting 15 mm down.
            const double zoneMm = qMin(zone * sx, box.height() * 0.4);
            textScale = zoneMm / zone;
            sy = (box.height() - zoneMm) / barsBottom;
            textZoneStart = barsBottom;
            textTop = oy + barsBottom * sy;
        }
    }

    BarcodeDrawing d;
    // Winding fill keeps overlapping shapes filled, where odd-even filling would let the overlaps
    // cancel.
    d.bars.setFillRule(Qt::WindingFill);
    for (const zint_vector_rect* r = v->rectangles; r; r = r->next) {
        if (r->colour > 0 && r->colour != 7) // coloured or white modules are not bars
            continue;
        d.bars.addRect(QRectF(ox + r->x * sx, oy + r->y * sy, r->width * sx, r->height * sy));
    }
    for (const zint_vector_hexagon* h = v->hexagons; h; h = h->next) {
        const double radius = h->diameter / 2;
        QPolygonF hex;
        for (int i = 0; i < 6; ++i) {
            const double angle = (60.0 * i + 30.0 + h->rotation) * M_PI / 180.0;
            hex << QPointF(ox + (h->x + radius * std::cos(angle)) * sx, oy + (h->y + radius * std::sin(angle)) * sy);
        }
        d.bars.addPolygon(hex);
        d.bars.closeSubpath();
    }
    for (const zint_vector_circle* c = v->circles; c; c = c->next) {
        if (c->colour != 0)
            continue;
        d.bars.addEllipse(QPointF(ox + c->x * sx, oy + c->y * sy), c->diameter / 2 * sx, c->diameter / 2 * sy);
    }
    if (showText) {
        for (const zint_vector_string* s = v->strings; s; s = s->next) {
            FontSpec spec;
            // fsize times textScale gives millimetres, and 72/25.4 turns that into points, with a
            // minimum of 1. For example, fsize 7 at textScale 0.5 is 3.5 mm, about 9.9 pt.
            spec.size = qMax(1.0, s->fsize * textScale * 72.0 / 25.4);
            // Each string sets d.font again, so the drawing keeps the font of the last string.
            d.font = reportFont(spec);
            const QString text = QString::fromUtf8(reinterpret_cast<const char*>(s->text), s->length);
            const double width = textWidth(text, d.font);
            double x = ox + s->x * sx;
            if (s->halign == 0)
                x -= width / 2;
            else if (s->halign == 2)
                x -= width;
            // Strings at or below the bar bottom are placed in the text zone using the text scale;
            // the others use the bar scale.
            const double y = s->y >= textZoneStart ? textTop + (s->y - textZoneStart) * textScale : oy + s->y * sy;
            d.texts << TextLine{text, QPointF(x, y)};
        }
    }
    return d;
}

} // namespace lumeno::reports
